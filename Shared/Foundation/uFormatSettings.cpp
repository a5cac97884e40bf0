/*
 * Turns numbers, currency amounts, dates and times into text and parses numbers back, with the
 * separators, formats and names of a TFormatSettings. Floating-point output runs in stages:
 * ToDecimal makes a digit string, RoundDigits shortens it, and LayOutFixed or the scientific
 * branch of GeneralFormat writes it. Currency output stays in integer arithmetic throughout. Date
 * output first puts the settings' own month and day names into the format, then leaves the other
 * fields to the locale. One settings object, created on first use, serves as the program-wide
 * current settings, and TFormatSettingsScope swaps it for a limited time.
 */
#include "uFormatSettings.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// A finite double as decimal digits: value = 0.Digits x 10^Point. Digits carry no
// trailing zeros; empty digits mean zero.
struct DecimalDigits
{
    bool Negative = false;
    std::string Digits;
    // Place of the decimal point counted from the start of Digits, possibly outside them: 12.5 is
    // "125" with Point 2, and 0.005 is "5" with Point -2.
    int Point = 0;
};

// Gives zero a single form, no digits and Point 0, which the layout code recognises by the empty
// digits alone.
void StripTrailingZeros(DecimalDigits &d)
{
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    if (d.Digits.empty())
        d.Point = 0;
}

// 17 significant digits identify every double; rounding further is done on this text,
// half away from zero, as the platform's formatting does.
DecimalDigits ToDecimal(double value)
{
    // The value must be finite; callers deal with NaN and infinity first. For 1234.5 the text is
    // "1.2345000000000000e+03", which gives Digits "12345" and Point 4.
    DecimalDigits d;
    d.Negative = std::signbit(value);
    if (value == 0)
        return d;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.16e", std::fabs(value));
    const char *p = buffer;
    // Only digits are collected, so whatever decimal point character the C locale makes snprintf
    // write is skipped.
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            d.Digits.push_back(*p);
    }
    const int exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
    d.Point = exponent + 1;
    StripTrailingZeros(d);
    return d;
}

// Keeps `count` significant digits, rounding half away from zero.
void RoundDigits(DecimalDigits &d, int count)
{
    if (int(d.Digits.size()) <= count)
        return;
    // A negative count means that even the first digit lies more than one place beyond the last
    // one kept, so the value is below half a unit and becomes zero: 0.0006 at two decimals has
    // Point -3 and count -1. A count of 0 can still round up: 0.006 at two decimals becomes 0.01.
    if (count < 0) {
        d.Digits.clear();
        d.Point = 0;
        return;
    }
    const bool up = d.Digits[size_t(count)] >= '5';
    d.Digits.resize(size_t(count));
    if (up) {
        // Carries to the left through nines. 99.96 kept to three digits turns "999" into "000".
        int i = count - 1;
        for (; i >= 0; --i) {
            if (d.Digits[size_t(i)] == '9') {
                d.Digits[size_t(i)] = '0';
            } else {
                ++d.Digits[size_t(i)];
                break;
            }
        }
        // The carry ran past the first digit, or no digit was kept, so a leading 1 is added and
        // the point moves with it: "000" with Point 2 becomes "1000" with Point 3, which is 100.
        if (i < 0) {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Point;
        }
    }
    StripTrailingZeros(d);
}

QString NonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString GroupThousands(const QString &integerDigits, QChar separator)
{
    // A null separator means that the settings do not group digits.
    if (separator.isNull() || integerDigits.size() <= 3)
        return integerDigits;
    QString result;
    result.reserve(integerDigits.size() + integerDigits.size() / 3);
    // Length of the short first group. "1234567" has a lead of 1, so separators go before
    // positions 1 and 4; with a lead of 0 the i > 0 test keeps one from the front.
    const qsizetype lead = integerDigits.size() % 3;
    for (qsizetype i = 0; i < integerDigits.size(); ++i) {
        if (i > 0 && (i - lead) % 3 == 0)
            result.append(separator);
        result.append(integerDigits.at(i));
    }
    return result;
}

// Fixed notation of rounded digits: `decimals` < 0 writes only the digits there are.
QString LayOutFixed(const DecimalDigits &d, int decimals, const TFormatSettings &fs, bool group)
{
    const int count = int(d.Digits.size());
    QString integerPart;
    if (d.Point <= 0 || count == 0) {
        integerPart = QStringLiteral("0");
    } else {
        // Places between the last digit and the point are filled with zeros: "12" with Point 4
        // gives 1200.
        for (int i = 0; i < d.Point; ++i)
            integerPart.append(i < count ? QChar::fromLatin1(d.Digits[size_t(i)]) : QLatin1Char('0'));
    }
    QString fraction;
    if (count > 0) {
        // Starts below zero when the point lies left of the digits, each negative position adding
        // a zero: "5" with Point -1 gives the fraction "05".
        for (int i = d.Point; i < count; ++i)
            fraction.append(i < 0 ? QLatin1Char('0') : QChar::fromLatin1(d.Digits[size_t(i)]));
    }
    // Cutting here does not round, so the digits must already be rounded to the wanted decimals.
    if (decimals >= 0) {
        if (fraction.size() > decimals)
            fraction.truncate(decimals);
        while (fraction.size() < decimals)
            fraction.append(QLatin1Char('0'));
    }
    QString result;
    // A value rounded away to nothing loses its sign: -0.004 at two decimals gives 0.00, not
    // -0.00.
    if (d.Negative && count > 0)
        result.append(QLatin1Char('-'));
    result.append(group ? GroupThousands(integerPart, fs.ThousandSeparator) : integerPart);
    if (!fraction.isEmpty()) {
        result.append(fs.DecimalSeparator);
        result.append(fraction);
    }
    return result;
}

// The platform's general format with the given precision.
QString GeneralFormat(double value, int precision, const TFormatSettings &fs)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    DecimalDigits d = ToDecimal(value);
    RoundDigits(d, precision);
    if (d.Digits.empty())
        return QStringLiteral("0");
    // Taken after rounding, because a carry can raise it. At 15 digits, 999999999999999.9 becomes
    // 1 with exponent 15 and is written "1E15".
    const int exponent = d.Point - 1;
    // Fixed notation covers exponents from -4 up to precision - 1: 0.0001 stays as it is, while
    // 0.00001 becomes "1E-5".
    if (exponent >= -4 && exponent < precision)
        return LayOutFixed(d, -1, fs, false);
    QString result;
    if (d.Negative)
        result.append(QLatin1Char('-'));
    result.append(QChar::fromLatin1(d.Digits[0]));
    if (d.Digits.size() > 1) {
        result.append(fs.DecimalSeparator);
        result.append(QString::fromLatin1(d.Digits.data() + 1, qsizetype(d.Digits.size() - 1)));
    }
    result.append(QLatin1Char('E'));
    result.append(QString::number(exponent));
    return result;
}

// Compares with the ASCII ranges only, so digits of other scripts also give -1.
int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

quint64 Magnitude(qint64 value)
{
    // Negated as unsigned, since the lowest qint64 has no positive counterpart and negating it as
    // signed would overflow.
    return value < 0 ? 0 - quint64(value) : quint64(value);
}

// Removes the time-zone fields ("t" runs) from a Qt time format; the platform's long
// time has none.
QString WithoutTimeZone(const QString &format)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // Text inside quotes is literal, so a "t" there must survive. A doubled quote flips the
        // flag twice and leaves it unchanged.
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result.append(c);
            continue;
        }
        if (!quoted && c == QLatin1Char('t')) {
            while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t'))
                ++i;
            // The spaces that set the zone apart go with it: "HH:mm:ss t" becomes "HH:mm:ss".
            while (result.endsWith(QLatin1Char(' ')))
                result.chop(1);
            continue;
        }
        result.append(c);
    }
    return result.trimmed();
}

TFormatSettings &Storage()
{
    // Read from the default locale at the first call only; a later change of the default QLocale
    // does not reach these settings.
    static TFormatSettings settings = TFormatSettings::FromLocale(QLocale());
    return settings;
}

struct DecodedDateTime
{
    QDate Date;
    QTime Time;
};

DecodedDateTime Decode(double value)
{
    return {krd::DayNumberDate(value), krd::DayNumberTime(value)};
}

// An empty result, for a missing name or an index out of range, tells WithNames to leave the field
// to the locale.
QString NameOf(const QStringList &names, int index)
{
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

// The format with its month and day name fields replaced by the settings' names as quoted
// literals; without a date (or without names of its own) a field stays for the locale.
QString WithNames(const QString &format, const QDate &date, const TFormatSettings &fs)
{
    if (!date.isValid())
        return format;
    QString result;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format.at(i);
        // Literals are copied whole, so that an M or d inside them is not taken for a field.
        if (c == QLatin1Char('\'')) {
            // A quoted literal, '' inside it being one quote.
            qsizetype j = i + 1;
            while (j < n) {
                if (format.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && format.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed literal leaves j at n; the minimum then copies just the rest of the
            // format, and the loop ends.
            result.append(format.mid(i, std::min(j + 1, n) - i));
            i = j + 1;
            continue;
        }
        // The length of the run decides the field: three letters take the short name, four or more
        // the long one, and one or two stay numeric. With March, "d MMMM yyyy" becomes "d 'March'
        // yyyy". dayOfWeek() runs from Monday 1 to Sunday 7, so the remainder by 7 puts Sunday at
        // index 0, the order FromLocale fills the lists in.
        qsizetype run = 1;
        while (i + run < n && format.at(i + run) == c)
            ++run;
        QString name;
        if (c == QLatin1Char('M') && run >= 3)
            name = NameOf(run == 3 ? fs.ShortMonthNames : fs.LongMonthNames, date.month() - 1);
        else if (c == QLatin1Char('d') && run >= 3)
            name = NameOf(run == 3 ? fs.ShortDayNames : fs.LongDayNames, date.dayOfWeek() % 7);
        if (name.isEmpty()) {
            result.append(format.mid(i, run));
        } else {
            QString quoted = name;
            // An apostrophe within a name is doubled, or it would end the literal early and the
            // rest of the name would be read as fields.
            quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
            result.append(QLatin1Char('\'') + quoted + QLatin1Char('\''));
        }
        i += run;
    }
    return result;
}

} // namespace

TFormatSettings TFormatSettings::FromLocale(const QLocale &locale)
{
    TFormatSettings fs;
    const QString decimal = locale.decimalPoint();
    if (!decimal.isEmpty())
        fs.DecimalSeparator = decimal.at(0);
    const QString group = locale.groupSeparator();
    // A locale without a group separator gives a null character, which turns grouping off in
    // GroupThousands.
    fs.ThousandSeparator = group.isEmpty() ? QChar() : group.at(0);
    fs.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    fs.LongTimeFormat = WithoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    fs.Locale = locale;
    for (int month = 1; month <= 12; ++month) {
        fs.ShortMonthNames.append(locale.monthName(month, QLocale::ShortFormat));
        fs.LongMonthNames.append(locale.monthName(month, QLocale::LongFormat));
    }
    for (int day = 0; day < 7; ++day) {
        const int qtDay = day == 0 ? 7 : day;   // Qt counts from Monday, the names from Sunday
        fs.ShortDayNames.append(locale.dayName(qtDay, QLocale::ShortFormat));
        fs.LongDayNames.append(locale.dayName(qtDay, QLocale::LongFormat));
    }
    return fs;
}

const TFormatSettings &FormatSettings()
{
    return Storage();
}

// Replaces the content of the shared object in place, so a reference obtained earlier from
// FormatSettings shows the new values too.
void SetFormatSettings(const TFormatSettings &settings)
{
    Storage() = settings;
}

// FSaved is initialised before the body runs; after the call below, the settings to bring back
// would already be gone.
TFormatSettingsScope::TFormatSettingsScope(const TFormatSettings &settings)
    : FSaved(FormatSettings())
{
    SetFormatSettings(settings);
}

// Runs on an exception as well. Nested scopes end in reverse order, so each one brings back the
// settings it found.
TFormatSettingsScope::~TFormatSettingsScope()
{
    SetFormatSettings(FSaved);
}

QString FloatToStr(double value, const TFormatSettings &fs)
{
    // Fifteen digits hide the binary rounding noise of a double: 0.1 + 0.2 is written as 0.3.
    return GeneralFormat(value, 15, fs);
}

QString CurrToStr(Currency value, const TFormatSettings &fs)
{
    const quint64 magnitude = Magnitude(value.Raw());
    QString result;
    if (value.Raw() < 0)
        result.append(QLatin1Char('-'));
    result.append(QString::number(magnitude / quint64(Currency::Scale)));
    const quint64 fraction = magnitude % quint64(Currency::Scale);
    if (fraction != 0) {
        // Padded to four places before the zeros are trimmed. A remainder of 500 is "0500" and
        // becomes "05", as in 1.05; without the padding it would read as 1.5.
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        result.append(fs.DecimalSeparator);
        result.append(digits);
    }
    return result;
}

QString FormatFloatDigits(double value, int digits, const TFormatSettings &fs)
{
    constexpr int Precision = 10;
    digits = qBound(0, digits, 18);
    if (!std::isfinite(value))
        return NonFiniteText(value);
    DecimalDigits d = ToDecimal(value);
    // More than ten digits before the point exceed the precision, so the value leaves fixed
    // notation, and grouping with it: 12345678901 becomes "1.23456789E10".
    if (d.Point > Precision)
        return GeneralFormat(value, Precision, fs);
    // One rounding step: to the precision or to the requested decimals, whichever is first.
    RoundDigits(d, qMin(Precision, d.Point + digits));
    // Decimals beyond the ten kept digits are filled with zeros: 123456789.126 at two decimals has
    // the digits 1234567891 left and gives 123,456,789.10.
    return LayOutFixed(d, digits, fs, true);
}

QString FormatCurrDigits(Currency value, int digits, const TFormatSettings &fs)
{
    digits = qBound(0, digits, 18);
    quint64 magnitude = Magnitude(value.Raw());
    QString fraction;
    if (digits < 4) {
        // The raw amount has four decimals, so the divisor drops the unwanted ones. At two
        // decimals it is 100: raw 12345 leaves 45 and stays 123 (1.23), while raw 12350 leaves 50
        // and rounds to 124 (1.24).
        quint64 divisor = 1;
        for (int i = digits; i < 4; ++i)
            divisor *= 10;
        const quint64 remainder = magnitude % divisor;
        magnitude /= divisor;
        if (remainder * 2 >= divisor)
            ++magnitude;   // half away from zero, as the platform's formatting
        // Integer and fraction are split only after rounding, so that a carry reaches the integer
        // part: raw 19999 at two decimals becomes 200 and gives 2.00.
        quint64 unit = 1;
        for (int i = 0; i < digits; ++i)
            unit *= 10;
        if (digits > 0)
            fraction = QStringLiteral("%1").arg(magnitude % unit, digits, 10, QLatin1Char('0'));
        magnitude /= unit;
    } else {
        fraction = QStringLiteral("%1").arg(magnitude % quint64(Currency::Scale), 4, 10, QLatin1Char('0'));
        fraction.append(QString(digits - 4, QLatin1Char('0')));
        magnitude /= quint64(Currency::Scale);
    }
    QString result;
    // The sign depends on the rounded digits, not on the raw amount: raw -4 at two decimals is
    // written as 0.00.
    bool isZero = magnitude == 0;
    for (QChar c : fraction)
        isZero = isZero && c == QLatin1Char('0');
    if (value.Raw() < 0 && !isZero)
        result.append(QLatin1Char('-'));
    result.append(GroupThousands(QString::number(magnitude), fs.ThousandSeparator));
    if (!fraction.isEmpty()) {
        result.append(fs.DecimalSeparator);
        result.append(fraction);
    }
    return result;
}

QString DateToStr(TDate value, const TFormatSettings &fs)
{
    const QDate date = krd::DayNumberDate(value.Value);
    return date.isValid() ? fs.Locale.toString(date, WithNames(fs.ShortDateFormat, date, fs)) : QString();
}

QString TimeToStr(TTime value, const TFormatSettings &fs)
{
    const QTime time = krd::DayNumberTime(value.Value);
    return time.isValid() ? fs.Locale.toString(time, fs.LongTimeFormat) : QString();
}

QString DateTimeToStr(TDateTime value, const TFormatSettings &fs)
{
    const DecodedDateTime decoded = Decode(value.Value);
    if (!decoded.Date.isValid())
        return QString();
    QString result = fs.Locale.toString(decoded.Date, WithNames(fs.ShortDateFormat, decoded.Date, fs));
    // At midnight the time is left out, so a value without a time part reads as a plain date.
    if (decoded.Time.msecsSinceStartOfDay() != 0) {
        result.append(QLatin1Char(' '));
        result.append(fs.Locale.toString(decoded.Time, fs.LongTimeFormat));
    }
    return result;
}

QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &fs)
{
    const DecodedDateTime decoded = Decode(value.Value);
    if (!decoded.Date.isValid())
        return QString();
    return fs.Locale.toString(QDateTime(decoded.Date, decoded.Time), WithNames(format, decoded.Date, fs));
}

// Copies the text into a plain form for std::from_chars, with "." as the point, and leaves value
// untouched on failure. The settings' decimal separator is accepted once; a character that fits
// nowhere, such as a different grouping separator, makes the whole text fail.
bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &fs)
{
    const QString trimmed = text.trimmed();
    std::string buffer;
    buffer.reserve(size_t(trimmed.size()));
    qsizetype i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed.at(i) == QLatin1Char('+') || trimmed.at(i) == QLatin1Char('-'))) {
        // The sign is kept out of the buffer because from_chars does not accept a leading plus; it
        // is applied to the result at the end.
        negative = trimmed.at(i) == QLatin1Char('-');
        ++i;
    }
    int mantissaDigits = 0;
    int firstSignificant = -1;   // position of the first non-zero digit relative to the point
    int integerDigits = 0;
    bool inFraction = false;
    int fractionDigits = 0;
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            buffer.push_back(char(c.unicode()));
            ++mantissaDigits;
            if (inFraction)
                ++fractionDigits;
            else
                ++integerDigits;
            if (firstSignificant < 0 && c != QLatin1Char('0'))
                firstSignificant = inFraction ? -fractionDigits : integerDigits;
        } else if (!inFraction && c == fs.DecimalSeparator) {
            buffer.push_back('.');
            inFraction = true;
        } else {
            break;
        }
    }
    // ".5" and "5." pass, a separator or sign alone does not.
    if (mantissaDigits == 0)
        return false;
    long exponent = 0;
    if (i < trimmed.size() && (trimmed.at(i) == QLatin1Char('e') || trimmed.at(i) == QLatin1Char('E'))) {
        buffer.push_back('e');
        ++i;
        bool exponentNegative = false;
        if (i < trimmed.size() && (trimmed.at(i) == QLatin1Char('+') || trimmed.at(i) == QLatin1Char('-'))) {
            exponentNegative = trimmed.at(i) == QLatin1Char('-');
            buffer.push_back(exponentNegative ? '-' : '+');
            ++i;
        }
        int exponentDigits = 0;
        for (; i < trimmed.size() && trimmed.at(i) >= QLatin1Char('0') && trimmed.at(i) <= QLatin1Char('9'); ++i) {
            buffer.push_back(char(trimmed.at(i).unicode()));
            // Stops growing once it reaches a million, so a long run of digits cannot overflow it;
            // the buffer still receives every digit.
            if (exponent < 1000000)
                exponent = exponent * 10 + (trimmed.at(i).unicode() - u'0');
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
        if (exponentNegative)
            exponent = -exponent;
    }
    if (i != trimmed.size())
        return false;
    double result = 0;
    const auto [end, error] = std::from_chars(buffer.data(), buffer.data() + buffer.size(), result);
    if (end != buffer.data() + buffer.size())
        return false;
    // from_chars reports too large and too small with the same error, so the place of the first
    // non-zero digit plus the exponent decides: "1e400" gives 401 and fails, "1e-400" gives -399
    // and becomes zero.
    if (error == std::errc::result_out_of_range) {
        // Too large fails; too small is zero.
        if (firstSignificant >= 0 && firstSignificant + exponent > 0)
            return false;
        result = 0;
    } else if (error != std::errc()) {
        return false;
    }
    value = negative ? -result : result;
    return true;
}

bool TryStrToInt64(const QString &text, qint64 &value)
{
    // White space is skipped at the front only; after the number it makes the text fail. value is
    // written only on success.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text.at(i) == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // Nothing follows the sign or prefix, so "-", "$" and "0x" are refused here.
    if (i >= text.size())
        return false;
    quint64 magnitude = 0;
    if (hex) {
        int count = 0;
        for (; i < text.size(); ++i) {
            const int digit = HexDigitValue(text.at(i));
            if (digit < 0)
                return false;
            // Skip leading zeros so that "$0000000000000000FF" still fits.
            if (magnitude == 0 && digit == 0)
                continue;
            // Sixteen digits from the first non-zero one fill 64 bits exactly, so the
            // multiplication below cannot lose any. "$FFFFFFFFFFFFFFFF" gives -1.
            if (++count > 16)
                return false;
            magnitude = magnitude * 16 + quint64(digit);
        }
        // Hexadecimal text gives the bit pattern of the 64-bit value.
        value = negative ? qint64(0 - magnitude) : qint64(magnitude);
        return true;
    }
    constexpr quint64 MaxPositive = quint64(std::numeric_limits<qint64>::max());
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        const quint64 digit = quint64(c.unicode() - '0');
        // Tested before multiplying, so the magnitude cannot wrap. The limit is 2^63, one above
        // the largest positive value, because the lowest negative number needs it.
        if (magnitude > (MaxPositive + 1 - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    // Only a negative number may use that extra step: "-9223372036854775808" passes, and the same
    // digits without the minus fail.
    if (magnitude > MaxPositive + (negative ? 1 : 0))
        return false;
    value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}
