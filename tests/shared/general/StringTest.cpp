/*
 * Tests the text helpers: e-mail addresses, integer and floating point texts, conversion to and
 * from Windows-1252, and the filling of placeholders. Each group runs a table of inputs, and the
 * number tests set the separators per case. Inputs that must be refused stand beside accepted ones
 * that differ little, so the tables mark the exact limits of each helper.
 */
#include "uExceptions.h"
#include "uFormatSettings.h"
#include "uString.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {
TFormatSettings Settings(QChar decimal, QChar thousands)
{
    TFormatSettings fs;
    fs.DecimalSeparator = decimal;
    fs.ThousandSeparator = thousands;
    return fs;
}
} // namespace

TEST(String, IsValidEmail)
{
    struct Case { const char *text; bool valid; };
    // Blanks around the address are ignored, but the rest must be one address and nothing more.
    // The domain needs a dot, and its labels may not be empty or begin or end with a hyphen.
    const Case cases[] = {
        {"info@farm.nl", true},
        {"Info@Farm.NL", true},
        {"info@Farm.nl", true},
        {"  jan.de-vries+melk@mail.example.com \t", true},
        {"o'brien!#$%&*/=?^_`{|}~-@x.y", true},
        {"a@b-c.d", true},
        {"see x@y.nl now", false},
        {"x@y.nl now", false},
        {"mail: x@y.nl", false},
        {"info@farm", false},
        {"info@", false},
        {"@farm.nl", false},
        {"info@-farm.nl", false},
        {"info@farm-.nl", false},
        {"info@farm..nl", false},
        {".info@farm.nl", false},
        {"in..fo@farm.nl", false},
        {"info farm@x.nl", false},
        {"", false},
        {"   ", false},
        {"a@b.c\nd@e.f", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidEmail(QString::fromUtf8(c.text)), c.valid) << c.text;
    // Characters that fold to ASCII letters are no letters of an address.
    EXPECT_FALSE(IsValidEmail(QStringLiteral("\u017Fx@y.nl")));
    // The Kelvin sign folds to "k" and the long s above to "s", so a case-insensitive match using
    // Unicode folding would accept both.
    EXPECT_FALSE(IsValidEmail(QStringLiteral("x@\u212Ay.nl")));
}

TEST(String, IsIntegerText)
{
    struct Case { const char *text; bool integer; };
    // The limits are those of a signed 64-bit integer: 9223372036854775807 passes and one more is
    // refused. Both "$" and "0x" introduce hexadecimal digits.
    const Case cases[] = {
        {"0", true}, {"-17", true}, {"+5", true}, {"9223372036854775807", true}, {"-9223372036854775808", true},
        {"$FF", true}, {"0x10", true},
        {"", false}, {"1.5", false}, {"1,5", false}, {"abc", false}, {"12a", false},
        {"9223372036854775808", false}, {"-", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsIntegerText(QString::fromUtf8(c.text)), c.integer) << c.text;
}

TEST(String, TextToFloat)
{
    struct Case {
        const char *text;
        bool useLocale;
        char decimal;
        char thousands;
        double expected;   // NaN: the default (-1) is expected
    };
    const double NoNumber = std::nan("");
    // With useLocale the first thousand separator is removed: "1.234,5" becomes "1234,5" and reads
    // as 1234.5. Without it a comma and a point both count as decimal separator, so the same text
    // has two of them and is refused.
    const Case cases[] = {
        {" 12,5 %", false, ',', '.', 12.5},
        {"1.234,5", true, ',', '.', 1234.5},
        {"12.5", false, ',', '.', 12.5},
        {"12,5", false, '.', ',', 12.5},
        {"-3,75", false, '.', ',', -3.75},
        {"1 000,25", false, ',', '.', 1000.25},
        {"50%", false, '.', ',', 50},
        {"%5%", false, '.', ',', NoNumber},          // only the first "%" goes
        {"1,234.5", true, '.', ',', 1234.5},
        {"1,234,567.5", true, '.', ',', NoNumber},    // only the first separator goes
        {"1.234,5", false, ',', '.', NoNumber},       // "," then "." both become ","
        {"12,5", true, ',', '.', 12.5},
        {"1e3", false, '.', ',', 1000},
        {"abc", false, '.', ',', NoNumber},
        {"", false, '.', ',', NoNumber},
        {"   ", false, '.', ',', NoNumber},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TFormatSettingsScope scope(Settings(QLatin1Char(c.decimal), QLatin1Char(c.thousands)));
        const QString text = QString::fromUtf8(c.text);
        const double got = TextToFloat(text, c.useLocale, true, -1);
        // NaN never equals itself, so the marker has to be found with isnan and not with a
        // comparison.
        if (std::isnan(c.expected)) {
            EXPECT_EQ(got, -1);
            // The third argument picks the reaction to bad text: true returns the default, false
            // throws. Good text gives the same number either way.
            EXPECT_THROW(TextToFloat(text, c.useLocale, false, -1), EConvertError);
        } else {
            EXPECT_DOUBLE_EQ(got, c.expected);
            EXPECT_DOUBLE_EQ(TextToFloat(text, c.useLocale, false, -1), c.expected);
        }
    }
}

TEST(String, TextToFloatErrorMessage)
{
    TFormatSettingsScope scope(Settings(QLatin1Char('.'), QLatin1Char(',')));
    try {
        TextToFloat(QStringLiteral(" abc "), false, false, 0);
        // Reached only if nothing was thrown; without it a missing exception would pass unnoticed.
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        // The message quotes the trimmed text, so the blanks around abc are gone.
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' is not a valid floating point value"));
    }
}

TEST(String, Windows1252Codec)
{
    EXPECT_EQ(ToAnsi(QStringLiteral("abc")), QByteArray("abc"));
    EXPECT_EQ(ToAnsi(QStringLiteral("\u20AC\u201A\u0192\u2122\u0178\u00E9\u00FF\u00A0")),
              QByteArray("\x80\x82\x83\x99\x9F\xE9\xFF\xA0"));
    // Not in the code page: one '?' per character, also for a surrogate pair and for
    // the C1 controls whose byte means another character.
    EXPECT_EQ(ToAnsi(QStringLiteral("a\u0100b\U0001F600c\u0080d\u009Fe")), QByteArray("a?b?c?d?e"));
    // Halves of a surrogate pair without their partner. The x keeps them apart: side by side they
    // would form one character and give a single '?'.
    QString lone;
    lone.append(QChar(0xD800)).append(QLatin1Char('x')).append(QChar(0xDC00));
    EXPECT_EQ(ToAnsi(lone), QByteArray("?x?"));
    EXPECT_EQ(FromAnsi(QByteArray("\x80\x8A\x9C\xE9")), QStringLiteral("\u20AC\u0160\u0153\u00E9"));
    // Windows-1252 assigns no character to these five bytes. They decode to the control character
    // of the same number, which lets them survive the round trip below.
    EXPECT_EQ(FromAnsi(QByteArray("\x81\x8D\x8F\x90\x9D")), QStringLiteral("\u0081\u008D\u008F\u0090\u009D"));
    // The length is given because the zero byte in the middle is content and not the end.
    EXPECT_EQ(FromAnsi(QByteArray("a\0b", 3)), QString::fromUtf16(u"a\0b", 3));

    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString decoded = FromAnsi(all);
    ASSERT_EQ(decoded.size(), 256);
    // Equality over all 256 bytes shows that no two bytes decode to the same character, so
    // decoding loses nothing.
    EXPECT_EQ(ToAnsi(decoded), all);
    for (int b = 0; b < 256; ++b) {
        // Bytes 0x80 to 0x9F are the exception: 0x80, for one, decodes to U+20AC. For them the
        // test only demands that none turns into an ASCII character.
        if (b < 0x80 || b >= 0xA0)
            EXPECT_EQ(decoded.at(b).unicode(), b) << b;   // ASCII and Latin-1 upper half
        else
            EXPECT_GE(decoded.at(b).unicode(), 0x80) << b;
    }
}

TEST(String, FormatTextFillsEachPlaceholderInTurn)
{
    const struct
    {
        const char *Format;
        QStringList Values;
        const char *Expected;
    } cases[] = {
        {"Client: %s Server: %s", {QStringLiteral("3.0"), QStringLiteral("5.2")}, "Client: 3.0 Server: 5.2"},
        {"Cannot create the folder '%s'.", {QStringLiteral("/tmp/%s")}, "Cannot create the folder '/tmp/%s'."},
        {"%s and %s", {QStringLiteral("one")}, "one and %s"},
        {"no placeholder", {QStringLiteral("x")}, "no placeholder"},
        {"%s%s", {QString(), QStringLiteral("b")}, "b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatText(QString::fromUtf8(c.Format), c.Values), QString::fromUtf8(c.Expected)) << c.Format;
}
