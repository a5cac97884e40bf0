// The text-forming routines: general float form, currency, fixed decimals with
// thousands separators, dates and times, and text to number.
#include "uFormatSettings.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Pins the exact texts that the number and date routines produce, and which input the two parsers
// accept. The helper builds settings with fixed date and time patterns, so the expected strings do
// not depend on the machine's locale. The number tests walk tables and print the row's text on a
// mismatch. Settings are mostly passed as an argument; only the scope test goes through the shared
// current settings, which it replaces and gets back within one test.
TFormatSettings Settings(QChar decimal, QChar thousands)
{
    TFormatSettings fs;
    fs.DecimalSeparator = decimal;
    fs.ThousandSeparator = thousands;
    fs.ShortDateFormat = QStringLiteral("dd-MM-yyyy");
    fs.LongTimeFormat = QStringLiteral("HH:mm:ss");
    return fs;
}

// The two constants swap the same two characters, so a routine that ignores its settings argument
// or mixes up the separators fails against one of them.
const TFormatSettings Point = Settings(QLatin1Char('.'), QLatin1Char(','));
const TFormatSettings Comma = Settings(QLatin1Char(','), QLatin1Char('.'));

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(FormatSettingsTest, FloatToStrGeneralForm)
{
    struct Case
    {
        double value;
        const char *point;
        const char *comma;
    };
    // The general form keeps 15 significant digits and drops trailing zeros, so 0.1 + 0.2, stored
    // as 0.30000000000000004, prints as 0.3. Exponent form starts at 1E15 upwards and below 0.0001
    // downwards; its exponent has no plus sign and no padding.
    const Case cases[] = {
        {0.0, "0", "0"},
        {-0.0, "0", "0"},
        {1.0, "1", "1"},
        {-1.5, "-1.5", "-1,5"},
        {0.1 + 0.2, "0.3", "0,3"},
        {123456.789, "123456.789", "123456,789"},
        {1.0 / 3.0, "0.333333333333333", "0,333333333333333"},
        {2.0 / 3.0, "0.666666666666667", "0,666666666666667"},
        {1e14, "100000000000000", "100000000000000"},
        {1e15, "1E15", "1E15"},
        {999999999999999.9, "1E15", "1E15"},   // rounds up into the exponent form
        {123456789012345678.0, "1.23456789012346E17", "1,23456789012346E17"},
        {1.5e20, "1.5E20", "1,5E20"},
        {0.0001, "0.0001", "0,0001"},
        {0.00001, "1E-5", "1E-5"},
        {-1.5e-7, "-1.5E-7", "-1,5E-7"},
        {0.125, "0.125", "0,125"},
        {NaN, "NAN", "NAN"},
        {Inf, "INF", "INF"},
        {-Inf, "-INF", "-INF"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FloatToStr(c.value, Point), QString::fromLatin1(c.point)) << c.point;
        EXPECT_EQ(FloatToStr(c.value, Comma), QString::fromLatin1(c.comma)) << c.comma;
    }
}

TEST(FormatSettingsTest, CurrToStr)
{
    struct Case
    {
        qint64 raw;
        const char *text;
    };
    // Raw values count ten-thousandths, so 15000 is 1.5 and 10 is 0.001. This form has no
    // thousands separators, even for 123456789. The minimum has no positive counterpart in qint64,
    // so code that negates it before printing the digits would overflow.
    const Case cases[] = {
        {0, "0"},
        {15000, "1,5"},
        {-5000, "-0,5"},
        {12345, "1,2345"},
        {10, "0,001"},
        {1234567890000, "123456789"},
        {std::numeric_limits<qint64>::min(), "-922337203685477,5808"},
        {std::numeric_limits<qint64>::max(), "922337203685477,5807"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CurrToStr(Currency::FromRaw(c.raw), Comma), QString::fromLatin1(c.text)) << c.text;
}

TEST(FormatSettingsTest, FormatFloatDigits)
{
    struct Case
    {
        double value;
        int digits;
        const char *text;
    };
    // Precision and decimals have to act in a single rounding: 2.675 cut to 10 digits first would
    // become 2.675000000, a tie, and then 2.68 instead of 2.67. A negative digit count acts like
    // 0, and a request for 20 decimals yields 18.
    const Case cases[] = {
        {1234567.891, 2, "1,234,567.89"},
        {-1234.5678, 2, "-1,234.57"},
        {100.0, 2, "100.00"},
        {0.125, 2, "0.13"},    // a decimal tie rounds away from zero
        {2.675, 2, "2.67"},    // the double lies below 2.675
        {0.006, 2, "0.01"},
        {0.004, 2, "0.00"},
        {-0.001, 2, "0.00"},   // no sign on a zero result
        {1234.5, 0, "1,235"},
        {0.123456789012345, 15, "0.123456789000000"},   // 10 significant digits
        {9999999999.5, 0, "10,000,000,000"},
        {12345678901.5, 2, "1.23456789E10"},   // longer than the precision: general form
        {5.0, -3, "5"},
        {1.0, 20, "1.000000000000000000"},
        {NaN, 2, "NAN"},
        {-Inf, 2, "-INF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloatDigits(c.value, c.digits, Point), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(FormatFloatDigits(1234567.891, 2, Comma), QStringLiteral("1.234.567,89"));
    TFormatSettings noGroups = Point;
    // A null character switches grouping off; it must not end up between the digits.
    noGroups.ThousandSeparator = QChar();
    EXPECT_EQ(FormatFloatDigits(1234567.891, 1, noGroups), QStringLiteral("1234567.9"));
}

TEST(FormatSettingsTest, FormatCurrDigits)
{
    struct Case
    {
        qint64 raw;
        int digits;
        const char *text;
    };
    // Rounding works on the raw integer with ties away from zero: 125 is 0.0125 and gives 0.013 at
    // three decimals. The 10-digit limit of FormatFloatDigits does not apply here, so the minimum
    // prints all 19 digits. Decimals beyond the four stored ones are filled with zeros, and -4
    // rounds to zero without a sign.
    const Case cases[] = {
        {12345678, 2, "1,234.57"},
        {125, 3, "0.013"},
        {-125, 3, "-0.013"},
        {-4, 2, "0.00"},
        {12340000, 6, "1,234.000000"},
        {5000, 0, "1"},
        {-15000, 0, "-2"},
        {std::numeric_limits<qint64>::min(), 4, "-922,337,203,685,477.5808"},
        {std::numeric_limits<qint64>::max(), 0, "922,337,203,685,478"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatCurrDigits(Currency::FromRaw(c.raw), c.digits, Point), QString::fromLatin1(c.text)) << c.text;
}

TEST(FormatSettingsTest, DateAndTimeTexts)
{
    const double ms = 1.0 / 86400000.0;
    // The date text ignores the fraction of the day, just as the time text below ignores the whole
    // days.
    EXPECT_EQ(DateToStr(TDate(45121.75), Point), QStringLiteral("14-07-2023"));
    EXPECT_EQ(TimeToStr(TTime(0.75), Point), QStringLiteral("18:00:00"));
    EXPECT_EQ(TimeToStr(TTime(45121.5), Point), QStringLiteral("12:00:00"));
    EXPECT_EQ(DateTimeToStr(TDateTime(45121.0), Point), QStringLiteral("14-07-2023"));
    EXPECT_EQ(DateTimeToStr(TDateTime(45121.5), Point), QStringLiteral("14-07-2023 12:00:00"));
    // Day 0 is 30-12-1899. The whole part -1 selects the day before it, and the fraction .25 still
    // counts forward from midnight, giving 06:00 and not 18:00.
    EXPECT_EQ(DateTimeToStr(TDateTime(-1.25), Point), QStringLiteral("29-12-1899 06:00:00"));
    // Rounded to exactly midnight: the next day, without time.
    EXPECT_EQ(DateTimeToStr(TDateTime(1.0 - 0.3 * ms), Point), QStringLiteral("31-12-1899"));
    // NaN stands for no date, so the result is an empty text and not an error.
    EXPECT_EQ(DateTimeToStr(TDateTime(NaN), Point), QString());

    TFormatSettings german = Point;
    // The pattern comes from ShortDateFormat but the month name comes from Locale, so both fields
    // matter for this text.
    german.Locale = QLocale(QLocale::German, QLocale::Germany);
    german.ShortDateFormat = QStringLiteral("d. MMMM yyyy");
    EXPECT_EQ(DateToStr(TDate(45121.0), german), QStringLiteral("14. Juli 2023"));
}

TEST(FormatSettingsTest, FromLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const TFormatSettings de = TFormatSettings::FromLocale(german);
    EXPECT_EQ(de.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(de.ThousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.ShortDateFormat, german.dateFormat(QLocale::ShortFormat));
    EXPECT_EQ(de.Locale, german);

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const TFormatSettings en = TFormatSettings::FromLocale(us);
    EXPECT_EQ(en.DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(en.ThousandSeparator, QLatin1Char(','));
    // The long time keeps everything but the time zone.
    EXPECT_FALSE(en.LongTimeFormat.contains(QLatin1Char('t')));
    // An empty format would pass both the check above and the prefix check below, so it has to be
    // ruled out separately.
    EXPECT_FALSE(en.LongTimeFormat.isEmpty());
    EXPECT_TRUE(us.timeFormat(QLocale::LongFormat).startsWith(en.LongTimeFormat));
}

TEST(FormatSettingsTest, ScopeReplacesAndRestores)
{
    // A copy, so it keeps the old values while the scope has others installed.
    const TFormatSettings before = FormatSettings();
    {
        TFormatSettings custom = Comma;
        custom.DecimalSeparator = QLatin1Char('#');
        TFormatSettingsScope scope(custom);
        EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('#'));
        // The overload without settings reads the shared current ones, so it sees the scope's
        // separator.
        EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1#5"));
    }
    EXPECT_EQ(FormatSettings().DecimalSeparator, before.DecimalSeparator);
    EXPECT_EQ(FormatSettings().ShortDateFormat, before.ShortDateFormat);
}

TEST(FormatSettingsTest, TryStrToFloat)
{
    struct Case
    {
        const char *text;
        bool ok;
        double value;
    };
    // Blanks around the number are skipped, but thousands separators are refused even where they
    // are placed correctly, as in 1.234,5. Digits on one side of the decimal separator are enough.
    // Underflow gives 0 and succeeds, while overflow fails.
    const Case cases[] = {
        {"12,5", true, 12.5},
        {"  12,5 ", true, 12.5},
        {"-1,5E3", true, -1500.0},
        {"1e-2", true, 0.01},
        {"1E+02", true, 100.0},
        {"+3", true, 3.0},
        {",5", true, 0.5},
        {"5,", true, 5.0},
        {"1e-400", true, 0.0},
        {"12.5", false, 0},
        {"1.234,5", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"abc", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"1e400", false, 0},
        {"--1", false, 0},
        {"1 2", false, 0},
        {",", false, 0},
        {"1,2,3", false, 0},
        {"12%", false, 0},
    };
    for (const Case &c : cases) {
        // No row expects -99, so a missing write on success shows up as well as a stray write on
        // failure.
        double value = -99;
        EXPECT_EQ(TryStrToFloat(QString::fromLatin1(c.text), value, Comma), c.ok) << c.text;
        // A failure leaves the output alone.
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -99) << c.text;
    }
    double value = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("12.5"), value, Point));
    EXPECT_EQ(value, 12.5);
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("12,5"), value, Point));
}

TEST(FormatSettingsTest, TryStrToInt64)
{
    struct Case
    {
        const char *text;
        bool ok;
        qint64 value;
    };
    // Leading blanks are allowed but trailing ones are not, unlike in TryStrToFloat. A sign goes
    // before the hexadecimal prefix. Hexadecimal text fills the 64 bits as a pattern, so sixteen F
    // digits give -1; leading zeros do not count towards the limit, but a value needing a 65th bit
    // fails.
    const Case cases[] = {
        {"0", true, 0},
        {"123", true, 123},
        {"-123", true, -123},
        {"+7", true, 7},
        {"  42", true, 42},
        {"9223372036854775807", true, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", true, std::numeric_limits<qint64>::min()},
        {"$FF", true, 255},
        {"0x1f", true, 31},
        {"0X1F", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFFFFFFFFFF", true, -1},
        {"$00000000000000000001", true, 1},
        {"42 ", false, 0},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"99999999999999999999", false, 0},
        {"$10000000000000000", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"$G", false, 0},
        {"12a", false, 0},
        {"1.5", false, 0},
        {"1e3", false, 0},
    };
    for (const Case &c : cases) {
        qint64 value = -99;
        EXPECT_EQ(TryStrToInt64(QString::fromLatin1(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -99) << c.text;
    }
    qint64 value = 0;
    // Unicode classes these characters as digits too, so a parser relying on QChar::isDigit would
    // accept them. Only 0 to 9 may count.
    EXPECT_FALSE(TryStrToInt64(QString::fromUtf8("\xEF\xBC\x91\xEF\xBC\x92"), value));   // full-width digits
}

} // namespace
