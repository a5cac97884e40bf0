#pragma once
// The number and date format settings that every text form of the client follows.
// Filled from the user's QLocale at start-up; tests replace them to fix separators
// and formats.

#include "uPlatformTypes.h"

#include <QChar>
#include <QLocale>
#include <QString>

struct TFormatSettings
{
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    // Qt date/time format strings (QLocale::toString forms).
    QString ShortDateFormat = QStringLiteral("dd-MM-yyyy");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");

    static TFormatSettings FromLocale(const QLocale &locale);
};

// The process-wide settings (initially from the default QLocale).
const TFormatSettings &FormatSettings();
void SetFormatSettings(const TFormatSettings &settings);

// Replaces the process-wide settings for the lifetime of the object (tests).
class TFormatSettingsScope
{
public:
    explicit TFormatSettingsScope(const TFormatSettings &settings);
    ~TFormatSettingsScope();
    TFormatSettingsScope(const TFormatSettingsScope &) = delete;
    TFormatSettingsScope &operator=(const TFormatSettingsScope &) = delete;

private:
    TFormatSettings FSaved;
};

// Text forms of the platform's formatting routines.
// General float format: up to 15 significant digits, no trailing zeros, exponent only
// for very large or small values, the decimal separator of the settings.
QString FloatToStr(double value, const TFormatSettings &fs = FormatSettings());
QString CurrToStr(Currency value, const TFormatSettings &fs = FormatSettings());
// Thousands separators and exactly `digits` decimals.
QString FormatFloatDigits(double value, int digits, const TFormatSettings &fs = FormatSettings());
QString FormatCurrDigits(Currency value, int digits, const TFormatSettings &fs = FormatSettings());
QString DateToStr(TDate value, const TFormatSettings &fs = FormatSettings());
QString TimeToStr(TTime value, const TFormatSettings &fs = FormatSettings());
// Short date, a blank and the long time; the time left out at exactly midnight.
QString DateTimeToStr(TDateTime value, const TFormatSettings &fs = FormatSettings());
// Text to number by the settings' decimal separator (no thousands separators);
// false when the text is not a number.
bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &fs = FormatSettings());
bool TryStrToInt64(const QString &text, qint64 &value);   // decimal, or "$"/"0x" hexadecimal
