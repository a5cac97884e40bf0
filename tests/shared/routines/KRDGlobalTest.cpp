// The product-wide routines: natural comparison, country codes, life numbers, client
// type names, the bottle-filling rule and the validation helpers.

#include "uKRD.Global.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this printer by argument-dependent lookup, which searches the global namespace
// where QString lives. It therefore has to stay outside the anonymous namespace below, or a failed
// comparison would no longer show the text readably. The quotes make empty texts and outer spaces
// visible, which matters for rows such as " NL ".
static inline void PrintTo(const QString &AText, std::ostream *AOut)
{
    *AOut << '"' << AText.toStdString() << '"';
}

namespace {

// CompareNatural is held to the sign of its result only, so each result is reduced to -1, 0 or 1
// before it is compared with a table row.
int Sign(int AValue)
{
    // Each comparison yields 0 or 1 as an int: -7 gives 0 - 1 = -1, 7 gives 1 - 0 = 1, and 0 gives
    // 0.
    return (AValue > 0) - (AValue < 0);
}

} // namespace

// Digit runs count as numbers and the rest goes by code unit. In "x1y2" against "x1y10" the runs 1
// and 1 are equal, so the comparison goes on to 2 against 10 and gives -1, where a plain text
// comparison would give 1.
TEST(KRDGlobal, CompareNatural)
{
    struct
    {
        QString S1;
        QString S2;
        int Expected;   // the sign
    } cases[] = {
        {QStringLiteral("10"), QStringLiteral("9"), 1},
        {QStringLiteral("abc"), QStringLiteral("abd"), -1},
        {QStringLiteral("x1y2"), QStringLiteral("x1y10"), -1},   // rests compared after equal first runs
        {QString(), QStringLiteral("a"), -1},
        {QString(), QString(), 0},
        {QStringLiteral("007"), QStringLiteral("7"), -1},   // equal numbers, single runs: the texts decide
        {QStringLiteral("7"), QStringLiteral("007"), 1},
        {QStringLiteral("a"), QStringLiteral("a1"), -1},    // "a" is not split: the texts decide
        {QStringLiteral("a1"), QStringLiteral("a"), 1},
        {QStringLiteral("a2"), QStringLiteral("a10"), -1},
        {QStringLiteral("Farm 9"), QStringLiteral("Farm 10"), -1},
        {QStringLiteral("B"), QStringLiteral("a"), -1},     // by code unit: upper case first
        {QStringLiteral("abc"), QStringLiteral("abc"), 0},
        {QStringLiteral("x007y"), QStringLiteral("x7y"), 0},   // equal numbers inside equal texts
        {QStringLiteral("1.5"), QStringLiteral("1.10"), -1},
        {QStringLiteral("2a"), QStringLiteral("10a"), -1},
        {QStringLiteral("a10b"), QStringLiteral("a9c"), 1},
        {QStringLiteral("12345678901234567890"), QStringLiteral("9"), 1},   // beyond 64 bits
        {QStringLiteral("a\u0663"), QStringLiteral("a10"), -1},  // Arabic-Indic three counts as 3
        {QStringLiteral("Zoo"), QStringLiteral("zoo"), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.S1 + QStringLiteral(" <> ") + c.S2));
        EXPECT_EQ(Sign(CompareNatural(c.S1, c.S2)), c.Expected);
        // Swapping the arguments must flip the sign, and a 0 must stay 0. Sorting relies on this,
        // so each row is checked in both directions.
        EXPECT_EQ(Sign(CompareNatural(c.S2, c.S1)), -c.Expected);
    }
}

TEST(KRDGlobal, CompareNaturalSortsGridTexts)
{
    QStringList texts = {QStringLiteral("Farm 10"), QStringLiteral("Farm 9"), QStringLiteral("a10"),
                         QStringLiteral("a2"), QStringLiteral("B"), QStringLiteral("Farm 100")};
    // The test must be "< 0": std::sort needs a strict order, in which equal texts answer false
    // both ways. With "<= 0" its behaviour would be undefined.
    std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) { return CompareNatural(a, b) < 0; });
    // "B", "F" and "a" follow each other by code unit, so upper case comes before lower case.
    // Within one prefix the number decides: 9, 10, 100.
    EXPECT_EQ(texts, QStringList({QStringLiteral("B"), QStringLiteral("Farm 9"), QStringLiteral("Farm 10"),
                                  QStringLiteral("Farm 100"), QStringLiteral("a2"), QStringLiteral("a10")}));
}

// White space around the code is ignored but not inside it, and case matters. The accepted codes
// are a fixed list of their own: "UK" is in it and "GB" is not, so a current ISO list cannot
// simply replace it.
TEST(KRDGlobal, IsCountryCode)
{
    struct
    {
        QString Text;
        bool Expected;
    } cases[] = {
        {QStringLiteral("NL"), true},     {QStringLiteral(" NL "), true},  {QStringLiteral("\tNL\r\n"), true},
        {QStringLiteral("nl"), false},    {QStringLiteral("GB"), false},   {QStringLiteral("UK"), true},
        {QStringLiteral("UA"), true},     {QStringLiteral("YU"), true},    {QStringLiteral("FX"), true},
        {QStringLiteral("AN"), true},     {QStringLiteral("TP"), true},    {QStringLiteral("PS"), false},
        {QStringLiteral("TL"), false},    {QStringLiteral("EL"), false},   {QStringLiteral("NLD"), false},
        {QStringLiteral("N"), false},     {QString(), false},              {QStringLiteral("N L"), false},
        {QStringLiteral("AF"), true},     {QStringLiteral("ZW"), true},    {QStringLiteral("SE"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.Text));
        EXPECT_EQ(IsCountryCode(c.Text), c.Expected);
    }
}

// SplitLifeNumber cuts by country, by length and, when there are any, by separators. In
// "SE1234-56-7" the separators set the parts and zeros fill them to six and four digits: 001234,
// 0056, 7. Without separators "SE123456789012" is cut by length into 7, 4 and 1 digits.
TEST(KRDGlobal, SplitLifeNumber)
{
    struct
    {
        QString Text;
        // False does not mean that nothing was filled in: "EL123456789012" is still split into
        // herd and animal, yet it is refused.
        bool Result;
        // The country is expected in upper case even for "nl123456789", and it is also expected in
        // the refused rows, except for the empty text.
        const char *Country;
        const char *Herd;
        const char *Animal;
        // Empty when the number has no check part, as in "BE12345678", which is used up by 1234
        // and 5678.
        const char *Check;
    } cases[] = {
        // Swedish: 13 characters, separators, the general rule, too short.
        {QStringLiteral("SE12345601234"), true, "SE", "123456", "0123", "4"},
        {QStringLiteral("SE1234-56-7"), true, "SE", "001234", "0056", "7"},
        {QStringLiteral("SE-123456-0123-4"), true, "SE", "123456", "0123", "4"},
        {QStringLiteral("se1234 56"), true, "SE", "001234", "0056", ""},
        {QStringLiteral("SE 1234"), false, "SE", "", "", ""},   // two parts: country only
        {QStringLiteral("SE-1-2-3-4"), true, "SE", "000001", "0002", "3"},
        {QStringLiteral("SE1234567890"), true, "SE", "123456", "7890", ""},
        {QStringLiteral("SE123456789012"), true, "SE", "1234567", "8901", "2"},
        {QStringLiteral("SE12"), false, "SE", "", "", ""},      // too short: the country is not repeated
        // Other countries of the table.
        {QStringLiteral("NL123456789"), true, "NL", "1234", "5678", "9"},
        {QStringLiteral("nl123456789"), true, "NL", "1234", "5678", "9"},
        {QStringLiteral("BE12345678"), true, "BE", "1234", "5678", ""},
        {QStringLiteral("DE0123456789"), true, "DE", "01234", "56789", ""},
        {QStringLiteral("AT123456789"), true, "AT", "12", "3456", "789"},
        {QStringLiteral("CH1234567890"), true, "CH", "12345", "6789", "0"},
        {QStringLiteral("IE1234567890"), true, "IE", "123456", "7890", ""},
        {QStringLiteral("IE123456789A"), true, "IE", "12345", "6789A", ""},
        {QStringLiteral("IT021000123456"), true, "IT", "021000", "123456", ""},
        {QStringLiteral("IT12345A678"), true, "IT", "12345A", "678", ""},
        {QStringLiteral("CZ123456789"), true, "CZ", "1", "234567", "89"},
        // EL is not a country code: split, but not a valid number.
        {QStringLiteral("EL123456789012"), false, "EL", "1234567", "89012", ""},
        // UK whose fourth character is 9: up to five digits before the last non-digit.
        {QStringLiteral("UK1912345X67"), true, "UK", "19", "12345", "X67"},
        {QStringLiteral("UK19A12B"), true, "UK", "19A", "12", "B"},
        {QStringLiteral("UK19AB"), false, "UK", "", "", ""},
        {QStringLiteral("UK1912"), false, "UK", "", "", ""},
        // Other UK numbers: the trailing digits, at most six.
        {QStringLiteral("UK123456700123"), true, "UK", "123456", "700123", ""},
        {QStringLiteral("UK A1234 5"), true, "UK", " A1234 ", "5", ""},
        {QStringLiteral("UK12345A"), false, "UK", "", "", ""},
        // Countries without a rule.
        {QStringLiteral("XX123456789"), false, "XX", "", "", ""},
        {QStringLiteral("US123456789"), false, "US", "", "", ""},
        {QStringLiteral("GB123456789"), false, "GB", "", "", ""},
        {QString(), false, "", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.Text));
        // All four outputs start with a leftover text, so a path that returns early without
        // writing one of them fails. "SE12", for example, must clear herd, animal and check
        // although it returns false.
        QString country = QStringLiteral("old"), herd = QStringLiteral("old"), animal = QStringLiteral("old"),
                check = QStringLiteral("old");
        EXPECT_EQ(SplitLifeNumber(c.Text, country, herd, animal, check), c.Result);
        EXPECT_EQ(country, QString::fromLatin1(c.Country));
        EXPECT_EQ(herd, QString::fromLatin1(c.Herd));
        EXPECT_EQ(animal, QString::fromLatin1(c.Animal));
        EXPECT_EQ(check, QString::fromLatin1(c.Check));
    }
}

// A Swedish number that can be split is written in groups joined by dashes: "1234-56-7" becomes
// SE, 001234, 0056 and 7. Other accepted countries get the code, a space and the number unchanged,
// so " 1234" leaves two spaces after "SE". A code that is not accepted exactly as written, such as
// "nl", gives an empty text, although SplitLifeNumber takes lower case.
TEST(KRDGlobal, FormatLifeNumber)
{
    struct
    {
        QString Country;
        QString Number;
        // False leaves out the last group: "SE-123456-0123-4" becomes "SE-123456-0123".
        bool WithCheck;
        QString Expected;
    } cases[] = {
        {QStringLiteral("SE"), QStringLiteral("12345601234"), true, QStringLiteral("SE-123456-0123-4")},
        {QStringLiteral("SE"), QStringLiteral("12345601234"), false, QStringLiteral("SE-123456-0123")},
        {QStringLiteral("SE"), QStringLiteral("1234-56-7"), true, QStringLiteral("SE-001234-0056-7")},
        {QStringLiteral("SE"), QStringLiteral("12"), true, QStringLiteral("SE 12")},   // not split: no double country
        {QStringLiteral("SE"), QStringLiteral(" 1234"), true, QStringLiteral("SE  1234")},
        {QStringLiteral("NL"), QStringLiteral("123456789"), true, QStringLiteral("NL 123456789")},
        {QStringLiteral("UK"), QStringLiteral("123456700123"), true, QStringLiteral("UK 123456700123")},
        {QStringLiteral("XX"), QStringLiteral("123456789"), true, QString()},
        {QStringLiteral("nl"), QStringLiteral("123456789"), true, QString()},
        {QStringLiteral("se"), QStringLiteral("12345601234"), true, QString()},
        {QStringLiteral("GB"), QStringLiteral("123456789"), false, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.Country + QLatin1Char('|') + c.Number));
        EXPECT_EQ(FormatLifeNumber(c.Country, c.Number, c.WithCheck), c.Expected);
    }
}

TEST(KRDGlobal, ClientTypeNames)
{
    EXPECT_EQ(ClientTypeName(0), QStringLiteral("ClientApp"));
    EXPECT_EQ(ClientTypeName(1), QStringLiteral("ResultsUploader"));
    // Codes without a name of their own, below or above the range, fall back to the name of code 0
    // instead of an empty text.
    EXPECT_EQ(ClientTypeName(5), QStringLiteral("ClientApp"));
    EXPECT_EQ(ClientTypeName(-1), QStringLiteral("ClientApp"));
    EXPECT_TRUE(IsResultsUploaderName(QStringLiteral("ResultsUploader")));
    // The name must match in case as well.
    EXPECT_FALSE(IsResultsUploaderName(QStringLiteral("resultsuploader")));
    EXPECT_FALSE(IsResultsUploaderName(QStringLiteral("ClientApp")));
    EXPECT_FALSE(IsResultsUploaderName(QString()));
}

TEST(KRDGlobal, MilkingPositionUsed)
{
    // Positions 1 to 4 per bottle-filling code.
    struct
    {
        qint32 Code;
        // Index 0 stands for position 1, hence the "pos - 1" below. Codes 5 and -1 use no position
        // at all, so an unknown code does not fall back to code 0.
        bool Used[4];
    } cases[] = {
        {0, {true, true, false, false}},  {1, {true, false, false, false}}, {2, {false, true, false, false}},
        {3, {false, false, true, false}}, {4, {true, true, true, true}},     {5, {false, false, false, false}},
        {-1, {false, false, false, false}},
    };
    for (const auto &c : cases) {
        for (int pos = 1; pos <= 4; ++pos) {
            SCOPED_TRACE(testing::Message() << "code " << c.Code << " position " << pos);
            EXPECT_EQ(MilkingPositionUsed(c.Code, pos), c.Used[pos - 1]);
        }
    }
}

// A warning still counts as OK, while a confirmation or question does not. vrkOK and vrkQuestion
// share mtInformation, so the kind cannot be worked out again from the dialog type.
TEST(KRDGlobal, ValidateKindsAndDialogTypes)
{
    struct
    {
        TValidateResultKind Kind;
        bool IsOk;
        TMsgDlgType DialogType;
    } cases[] = {
        {vrkOK, true, mtInformation},       {vrkWarning, true, mtWarning},
        {vrkConfirm, false, mtConfirmation}, {vrkQuestion, false, mtInformation},
        {vrkError, false, mtError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Kind));
        EXPECT_EQ(IsOkKind(c.Kind), c.IsOk);
        // The extra parentheses are needed: the preprocessor would otherwise split the macro
        // argument at the comma inside the braces.
        EXPECT_EQ((TKRDValidateResult{c.Kind, QString()}.IsOk()), c.IsOk);
        EXPECT_EQ(ValidateKindToDialogType(c.Kind), c.DialogType);
    }
    // A zero-initialised result must mean OK without a message, so vrkOK has to keep the value 0.
    const TKRDValidateResult zero{};
    EXPECT_EQ(zero.Kind, vrkOK);
    EXPECT_TRUE(zero.Message.isEmpty());
    EXPECT_EQ(int(tmtNone), 0);
    // Pins the number itself: a new enumerator placed before tmtAccount would shift it and fail
    // here.
    EXPECT_EQ(int(tmtAccount), 3);
}
