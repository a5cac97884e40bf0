/*
 * Pins down how C++ values become tagged arguments and how Format turns those arguments into text.
 * The first tests build arrays with CreateConstArray and check tags, copies and released
 * references; the rest feed such arrays to Format and compare whole results, from integers to
 * money and errors. Most formatting tests set their own separators through a TFormatSettingsScope
 * first, because numbers are written with the settings in force at the time of the call. The
 * tables hold the exact contract, so a changed row means changed behaviour for callers of Format.
 */
#include "uArrayHelper.h"
#include "uExceptions.h"
#include "uFormatSettings.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace {
// Sets just the two separators; the other settings keep the defaults of TFormatSettings.
TFormatSettings Settings(QChar decimal, QChar thousands)
{
    TFormatSettings fs;
    fs.DecimalSeparator = decimal;
    fs.ThousandSeparator = thousands;
    return fs;
}
} // namespace

TEST(ArrayHelper, TagsOfArguments)
{
    QObject object;
    int local = 0;
    auto shared = std::make_shared<int>(5);
    // The order matches the table of expected tags below. An unsigned 32-bit value is tagged
    // Int64, as it may not fit a signed 32-bit one; char pointers, std::string and QByteArray
    // share AnsiString, while QString has its own tag.
    const TConstArray a = CreateConstArray(qint32(1), short(2), 3u, qint64(4), quint64(5), true, 'c', QChar(0x20AC),
                                           2.5, 1.5f, Currency::FromInt(3), "text", std::string("std"),
                                           QByteArray("bytes"), QStringLiteral("qs"), Variant(7), &local, &object,
                                           &QObject::staticMetaObject, nullptr, shared);
    const TVarRecType expected[] = {
        TVarRecType::Integer, TVarRecType::Integer, TVarRecType::Int64, TVarRecType::Int64, TVarRecType::UInt64,
        TVarRecType::Boolean, TVarRecType::Char, TVarRecType::WideChar, TVarRecType::Extended, TVarRecType::Extended,
        TVarRecType::Currency, TVarRecType::AnsiString, TVarRecType::AnsiString, TVarRecType::AnsiString,
        TVarRecType::String, TVarRecType::Variant, TVarRecType::Pointer, TVarRecType::Object, TVarRecType::Class,
        TVarRecType::Pointer, TVarRecType::Interface,
    };
    // Fatal, since the loop uses the same index for both arrays.
    ASSERT_EQ(a.size(), std::size(expected));
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].Type(), expected[i]) << i;
    EXPECT_EQ(a[2].AsInt64(), 3);
    EXPECT_EQ(a[7].AsWideChar(), QChar(0x20AC));
    EXPECT_EQ(a[16].AsPointer(), &local);
    EXPECT_EQ(a[17].AsObject(), &object);
    EXPECT_EQ(a[20].AsInterface().get(), shared.get());
    EXPECT_EQ(shared.use_count(), 2);   // a counted reference
}

TEST(ArrayHelper, CopiesOutliveTheirSources)
{
    // Declared outside the block, so it is still there after its sources have been destroyed.
    TConstArray a;
    {
        char buffer[] = "resource";
        std::string text = "std text";
        QString qtext = QStringLiteral("qt text");
        a = CreateConstArray(buffer, text, qtext, Variant(QStringLiteral("variant")));
        // The sources are changed in place before they go out of scope, so an array that merely
        // pointed at them would show the changed letters.
        buffer[0] = 'X';
        text.assign("changed");
        qtext[0] = QLatin1Char('X');
    }
    EXPECT_EQ(a[0].AsAnsiString(), QByteArray("resource"));
    EXPECT_EQ(a[1].AsAnsiString(), QByteArray("std text"));
    EXPECT_EQ(a[2].AsString(), QStringLiteral("qt text"));
    EXPECT_EQ(a[3].AsVariant().String(), QStringLiteral("variant"));
    const TConstArray copy = a;
    EXPECT_EQ(Format(QStringLiteral("%s|%s|%s|%s"), copy), QStringLiteral("resource|std text|qt text|variant"));
}

TEST(ArrayHelper, InitializerListAndFinalize)
{
    auto shared = std::make_shared<int>(1);
    // The list is built from temporary records. They are gone after this statement, which is why
    // the count below is 2: the local pointer and the one in the array.
    TConstArray a = CreateConstArray({TVarRec(12), TVarRec("farms"), TVarRec(shared)});
    ASSERT_EQ(a.size(), 3u);
    // Indexes count from 0 and may run backwards: %1 takes "farms" and %0 takes 12.
    EXPECT_EQ(Format(QStringLiteral("/%1:s/%0:d"), a), QStringLiteral("/farms/12"));
    EXPECT_EQ(shared.use_count(), 2);
    FinalizeConstArray(a);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(shared.use_count(), 1);   // the reference was released
    EXPECT_TRUE(CreateConstArray().empty());
}

TEST(ArrayHelper, FormatIntegersAndTexts)
{
    struct Case { const char *format; TConstArray args; const char *expected; };
    // Precision on an integer is a minimum number of digits without the sign, so -12 with %.4d
    // gives "-0012". %u and %x follow the width of the argument: -1 gives 4294967295 as 32 bits
    // and 18446744073709551615 as 64 bits. An explicit index also moves the position for what
    // follows, so "%1:s %0:s %s" with a and b ends with argument 1 again: "b a b". A "*" takes the
    // width from the arguments, and a negative width aligns left.
    const Case cases[] = {
        {"%d", CreateConstArray(42), "42"},
        {"%5d|%-5d|", CreateConstArray(42, 42), "   42|42   |"},
        {"%.4d", CreateConstArray(-12), "-0012"},
        {"%d", CreateConstArray(std::numeric_limits<qint64>::min()), "-9223372036854775808"},
        {"%d", CreateConstArray(std::numeric_limits<qint32>::min()), "-2147483648"},
        {"%u", CreateConstArray(-1), "4294967295"},
        {"%u", CreateConstArray(qint64(-1)), "18446744073709551615"},
        {"%d", CreateConstArray(std::numeric_limits<quint64>::max()), "18446744073709551615"},
        {"%x", CreateConstArray(255), "FF"},
        {"%x", CreateConstArray(-1), "FFFFFFFF"},
        {"%X", CreateConstArray(qint64(-2)), "FFFFFFFFFFFFFFFE"},
        {"%.4x", CreateConstArray(10), "000A"},
        {"%d", CreateConstArray(Variant(qint64(5000000000LL))), "5000000000"},
        {"/farms/%s/animals", CreateConstArray("abc"), "/farms/abc/animals"},
        {"%s-%s-%s", CreateConstArray('A', QChar(0x20AC), std::string("\xC3\xBC")), "A-\xE2\x82\xAC-\xC3\xBC"},
        {"%s", CreateConstArray('\x80'), "\xE2\x82\xAC"},   // a char is a Windows-1252 character
        {"%.3s|%6s|%-6s|", CreateConstArray("abcdef", "ab", "ab"), "abc|    ab|ab    |"},
        {"%s", CreateConstArray(Variant(12)), "12"},
        {"%1:s %0:s %s", CreateConstArray("a", "b"), "b a b"},
        {"%0:s%s%s", CreateConstArray("a", "b", "c"), "abc"},
        {"%*d|%-*d|", CreateConstArray(5, 42, 3, 7), "   42|7  |"},
        {"%*d|", CreateConstArray(-4, 7), "7   |"},
        {"100%% of %s%%", CreateConstArray("x"), "100% of x%"},
        {"no placeholders", CreateConstArray(1), "no placeholders"},
        {"%p", CreateConstArray(nullptr), "0000000000000000"},
        {"%p", CreateConstArray(reinterpret_cast<void *>(0xABC)), "0000000000000ABC"},
    };
    // Fixes the separators, so the expected texts do not depend on the settings of the machine.
    TFormatSettingsScope scope(Settings(QLatin1Char('.'), QLatin1Char(',')));
    // Both texts are UTF-8 in the table; the euro sign is written there as the bytes E2 82 AC.
    for (const Case &c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.format;
}

TEST(ArrayHelper, FormatFloats)
{
    struct Case { const char *format; TConstArray args; const char *expected; };
    const double inf = std::numeric_limits<double>::infinity();
    // Currency counts in ten-thousandths, so FromRaw(25) is 0.0025. It is exact: FromRaw(12345)
    // rounds to 1.235, while the double 1.2345 lies just below the half and gives 1.234. For %e
    // the precision counts all digits, so %.3e leaves two after the point. A result that rounds to
    // zero loses its minus sign. %g changes to an exponent between 0.00001 and 0.000001, and also
    // when the whole part has more digits than the precision, as 1234 with %.3g.
    const Case cases[] = {
        {"%f", CreateConstArray(2.5), "2.50"},
        {"%.0f|%.0f", CreateConstArray(2.5, -2.5), "3|-3"},            // half away from zero
        {"%.2f", CreateConstArray(0.125), "0.13"},
        {"%.1f", CreateConstArray(0.15), "0.1"},                        // the double is 0.1499999...
        {"%.3f|%.3f", CreateConstArray(1.2345, Currency::FromRaw(12345)), "1.234|1.235"},
        {"%.2f", CreateConstArray(-0.001), "0.00"},
        {"%.2f", CreateConstArray(9.999), "10.00"},
        {"%8.3f|", CreateConstArray(3.14159), "   3.142|"},
        {"%n", CreateConstArray(1234567.891), "1,234,567.89"},
        {"%.0n", CreateConstArray(-999.5), "-1,000"},
        {"%n", CreateConstArray(Currency::FromRaw(std::numeric_limits<qint64>::min())), "-922,337,203,685,477.58"},
        {"%e", CreateConstArray(1234.5), "1.23450000000000E+003"},
        {"%.3e", CreateConstArray(-0.00012345), "-1.23E-004"},
        {"%.1e", CreateConstArray(0.0), "0E+000"},
        {"%g", CreateConstArray(12.5), "12.5"},
        {"%g", CreateConstArray(1e20), "1E20"},
        {"%g", CreateConstArray(0.00001), "0.00001"},
        {"%g", CreateConstArray(0.000001), "1E-6"},
        {"%g", CreateConstArray(1.0 / 3), "0.333333333333333"},
        {"%.3g", CreateConstArray(1234.0), "1.23E3"},
        {"%g", CreateConstArray(-0.0), "0"},
        {"%g", CreateConstArray(Variant(Currency::FromRaw(25))), "0.0025"},
        {"%f|%f|%g", CreateConstArray(inf, -inf, std::nan("")), "INF|-INF|NAN"},
    };
    TFormatSettingsScope scope(Settings(QLatin1Char('.'), QLatin1Char(',')));
    for (const Case &c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.format;
}

TEST(ArrayHelper, FormatFollowsFormatSettings)
{
    // The separators are the other way round than in the tests above, which shows that %f, %n, %g
    // and %e all take them from the settings.
    TFormatSettingsScope scope(Settings(QLatin1Char(','), QLatin1Char('.')));
    EXPECT_EQ(Format(QStringLiteral("%.2f %n %g %e"), CreateConstArray(12.5, 1234.5, 0.5, 2.0)),
              QStringLiteral("12,50 1.234,50 0,5 2,00000000000000E+000"));
}

TEST(ArrayHelper, FormatMoneyUsesLocaleCurrencyPattern)
{
    // A default-constructed QLocale is a copy of the current default, so it can be put back later.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    TFormatSettingsScope scope(Settings(QLatin1Char(','), QLatin1Char('.')));
    // Both texts are made before the default locale is restored, because the pattern is looked up
    // during the call.
    const QString positive = Format(QStringLiteral("%m"), CreateConstArray(1234.5));
    const QString negative = Format(QStringLiteral("%m"), CreateConstArray(Currency::FromInt(-1234)));
    QLocale::setDefault(saved);
    // Checks parts and not the whole text: the place of the symbol and the spaces around it come
    // from Qt's locale data.
    EXPECT_TRUE(positive.contains(QStringLiteral("1.234,50"))) << positive.toStdString();
    EXPECT_TRUE(positive.contains(QStringLiteral("\u20AC"))) << positive.toStdString();
    EXPECT_FALSE(positive.contains(QLatin1Char('-')));
    EXPECT_TRUE(negative.contains(QStringLiteral("1.234,00"))) << negative.toStdString();
    // Minus sign or the accounting parentheses, as the locale writes negative amounts.
    EXPECT_TRUE(negative.contains(QLatin1Char('-')) || negative.startsWith(QLatin1Char('('))) << negative.toStdString();
    EXPECT_NE(negative, positive);
}

TEST(ArrayHelper, FormatErrors)
{
    // The flag tells which of the two messages is expected: an argument that is not there, or a
    // format that is malformed or does not suit its argument.
    struct Case { const char *format; TConstArray args; bool missing; };
    // "%20x" in a URL reads as a hexadecimal number of width 20, so it asks for an argument.
    // "%2:s" with two arguments is one past the end. Types are not converted into each other: %f
    // refuses the integer 5, and %d refuses a Variant holding the text "5". Huge widths and
    // precisions are refused as well.
    const Case cases[] = {
        {"%d", TConstArray(), true},
        {"/farms%20x", TConstArray(), true},   // a "%" in a URL without arguments
        {"%s %s", CreateConstArray("a"), true},
        {"%2:s", CreateConstArray("a", "b"), true},
        {"%d", CreateConstArray(2.5), false},
        {"%f", CreateConstArray(5), false},
        {"%s", CreateConstArray(5), false},
        {"%s", CreateConstArray(true), false},
        {"%d", CreateConstArray(Variant(QStringLiteral("5"))), false},
        {"%p", CreateConstArray(5), false},
        {"%*d", CreateConstArray("x", 5), false},
        {"abc%", CreateConstArray(1), false},
        {"%k", CreateConstArray(1), false},
        {"%-", CreateConstArray(1), false},
        {"%99999999d", CreateConstArray(1), false},
        {"%.99999999f", CreateConstArray(1.0), false},
    };
    for (const Case &c : cases) {
        const QString format = QString::fromUtf8(c.format);
        try {
            Format(format, c.args);
            ADD_FAILURE() << "no exception for " << c.format;
        } catch (const EConvertError &e) {
            // The message quotes the format unchanged. One arg() call is enough and must stay the
            // only one, since a second would also replace a "%2" that came in with the format.
            const QString expected = c.missing ? QStringLiteral("No argument for format '%1'").arg(format)
                                               : QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format);
            EXPECT_EQ(e.Message(), expected) << c.format;
        }
    }
}
