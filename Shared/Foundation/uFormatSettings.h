#pragma once
// The number and date format settings that every text form of the client follows.
// Filled from the user's QLocale at start-up; tests replace them to fix separators
// and formats.

#include "uPlatformTypes.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

struct TFormatSettings
{
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    // Qt date/time format strings (QLocale::toString forms).
    QString ShortDateFormat = QStringLiteral("dd-MM-yyyy");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
    // Month and day names and AM/PM texts of the date and time formats.
    QLocale Locale = QLocale::c();
    // The names that "MMM", "MMMM", "ddd" and "dddd" show: 12 months from January, 7 days
    // from Sunday. Empty lists take the locale's names.
    QStringList ShortMonthNames;
    QStringList LongMonthNames;
    QStringList ShortDayNames;
    QStringList LongDayNames;

    static TFormatSettings FromLocale(const QLocale &locale);
};

// The process-wide settings (initially from the default QLocale). Read and replaced on
// the GUI thread only.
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
// Thousands separators and exactly `digits` decimals (clamped to 0..18); doubles keep 10
// significant digits and fall back to the general form when the integer part is longer.
QString FormatFloatDigits(double value, int digits, const TFormatSettings &fs = FormatSettings());
QString FormatCurrDigits(Currency value, int digits, const TFormatSettings &fs = FormatSettings());
QString DateToStr(TDate value, const TFormatSettings &fs = FormatSettings());
QString TimeToStr(TTime value, const TFormatSettings &fs = FormatSettings());
// The date and time by a Qt format string, with the settings' month and day names.
QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &fs = FormatSettings());
// Short date, a blank and the long time; the time left out at exactly midnight.
QString DateTimeToStr(TDateTime value, const TFormatSettings &fs = FormatSettings());
// Text to number by the settings' decimal separator (no thousands separators, optional
// exponent, surrounding blanks ignored); false when the text is not a number or overflows.
bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &fs = FormatSettings());
// Decimal with optional sign, or "$"/"0x" hexadecimal (up to 64 bits); leading blanks are skipped.
bool TryStrToInt64(const QString &text, qint64 &value);
