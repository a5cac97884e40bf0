/*
 * Tests the conversion of Variant values to numbers, their ordering, GUID texts, file version
 * lookup, the computer name and the search for command-line switches and values. Most tests walk a
 * table of inputs with expected results. Number tests that depend on separators install their own
 * format settings through a scope object, so the machine's locale does not decide the outcome.
 * Describe labels the failing Variant row. The version tests use the running executable as their
 * sample, and so need a version compiled into it.
 */
#include "uExceptions.h"
#include "uFormatSettings.h"
#include "uGeneral.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Only the two separators are replaced; the other fields keep what a default-constructed
// TFormatSettings holds.
TFormatSettings Settings(QChar decimal, QChar thousands)
{
    TFormatSettings fs;
    fs.DecimalSeparator = decimal;
    fs.ThousandSeparator = thousands;
    return fs;
}

// The type number stands before the text because the text alone is ambiguous: the integer 5 and
// the string "5" both print as 5, yet they compare differently.
QString Describe(const Variant &v)
{
    return QStringLiteral("%1:%2").arg(int(v.Type())).arg(v.ToString());
}
} // namespace

TEST(General, VarToIntAndVarToIntDef)
{
    struct Case { Variant value; qint32 expected; };
    // An expected 99 doubles as the mark for "not an integer", so 99 itself cannot serve as a real
    // value here. "$1F" is read as hexadecimal: 1 * 16 + 15 = 31. A fraction is refused and not
    // rounded, both as the text "2.5" and as the double 2.5.
    const Case cases[] = {
        {Variant(QStringLiteral("42")), 42},
        {Variant(QStringLiteral("-7")), -7},
        {Variant(QStringLiteral("$1F")), 31},
        {Variant(qint32(12)), 12},
        {Variant(qint64(2147483647)), 2147483647},
        {Variant(QStringLiteral("abc")), 99},
        {Variant(QStringLiteral("2.5")), 99},
        {Variant(2.5), 99},
        {Variant(qint64(2147483648LL)), 99},   // out of Integer range
        {Variant::Null(), 99},
        {Variant(), 99},
    };
    TFormatSettingsScope scope(Settings(QLatin1Char('.'), QLatin1Char(',')));
    for (const Case &c : cases) {
        SCOPED_TRACE(Describe(c.value).toStdString());
        EXPECT_EQ(VarToIntDef(c.value, 99), c.expected);
        // VarToInt takes no default and falls back to 0, so each row marked 99 must give 0 here.
        EXPECT_EQ(VarToInt(c.value), c.expected == 99 ? 0 : c.expected);
    }
}

TEST(General, VarToFloat)
{
    struct Case { Variant value; char decimal; double expected; };
    // Text is read with a comma or a point whichever of them is the decimal separator: "12,5"
    // under '.' and "12.5" under ',' both give 12.5. Blanks and a percent sign are dropped without
    // dividing by 100, so " 7 %" is 7. Unreadable text and Null give 0 and do not throw.
    const Case cases[] = {
        {Variant(3.25), '.', 3.25},
        {Variant(3.25), ',', 3.25},
        {Variant(QStringLiteral("12,5")), '.', 12.5},
        {Variant(QStringLiteral("12.5")), ',', 12.5},
        {Variant(QStringLiteral(" 7 %")), '.', 7},
        {Variant(qint32(-4)), '.', -4},
        {Variant(QStringLiteral("abc")), '.', 0},
        {Variant::Null(), '.', 0},
    };
    for (const Case &c : cases) {
        // The scope is built inside the loop because each row names its own decimal separator. The
        // thousand separator takes the other of the two characters, so they never coincide.
        TFormatSettingsScope scope(Settings(QLatin1Char(c.decimal), c.decimal == '.' ? QLatin1Char(',') : QLatin1Char('.')));
        SCOPED_TRACE(Describe(c.value).toStdString());
        EXPECT_DOUBLE_EQ(VarToFloat(c.value), c.expected);
    }
}

TEST(General, VarToIntegerDef)
{
    // Stricter than VarToIntDef: the default replaces Null only. Empty converts to 0 and
    // unreadable text throws, where VarToIntDef answers with the default in all three situations.
    EXPECT_EQ(VarToIntegerDef(Variant::Null(), 5), 5);
    EXPECT_EQ(VarToIntegerDef(Variant(qint32(7)), 5), 7);
    EXPECT_EQ(VarToIntegerDef(Variant(QStringLiteral("12")), 5), 12);
    EXPECT_EQ(VarToIntegerDef(Variant(), 5), 0);   // Empty is no Null
    EXPECT_THROW(VarToIntegerDef(Variant(QStringLiteral("abc")), 5), EConvertError);
}

TEST(General, CompareVariantsTable)
{
    struct Case { Variant a; Variant b; int expected; };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows fix the order of the kinds: empty or Null, numbers, dates, Booleans, texts. Numbers
    // of different types compare by exact value. Currency counts in steps of 0.0001, so raw 15000
    // equals 1.5. Converting the largest qint64, 2^63 - 1, to double would round it up to 2^63 and
    // wrongly report equality; the expected result is -1. NaN ranks above infinity and equals
    // itself, unlike the built-in comparison of doubles.
    const Case cases[] = {
        {Variant::Null(), Variant(qint32(5)), -1},
        {Variant(qint32(5)), Variant::Null(), 1},
        {Variant::Null(), Variant::Null(), 0},
        {Variant(), Variant::Null(), 0},
        {Variant(), Variant(QString()), -1},
        {Variant(qint32(3)), Variant(qint32(5)), -1},
        {Variant(qint32(5)), Variant(5.0), 0},
        {Variant(qint32(5)), Variant(Currency::FromInt(5)), 0},
        {Variant(1.5), Variant(Currency::FromRaw(15000)), 0},
        {Variant(qint64(-3)), Variant(-2.5), -1},
        {Variant(qint64(9007199254740993LL)), Variant(9007199254740992.0), 1},   // 2^53 + 1 > 2^53
        {Variant(qint64(std::numeric_limits<qint64>::max())), Variant(9223372036854775808.0), -1},
        {Variant(qint64(std::numeric_limits<qint64>::min())), Variant(-9223372036854775808.0), 0},
        {Variant(Currency::FromRaw(1)), Variant(0.0001), -1},   // the double 0.0001 is a little more
        {Variant(Currency::FromRaw(-1)), Variant(qint32(0)), -1},
        {Variant(-inf), Variant(qint64(std::numeric_limits<qint64>::min())), -1},
        {Variant(nan), Variant(inf), 1},
        {Variant(nan), Variant(nan), 0},
        {Variant(0.0), Variant(-0.0), 0},
        {Variant(qint32(5)), Variant(QStringLiteral("5")), -1},   // numbers before texts
        {Variant(qint32(100)), Variant(TDateTime(1.0)), -1},      // numbers before dates
        {Variant(TDateTime(45000.5)), Variant(TDateTime(45000.25)), 1},
        {Variant(TDateTime(2.0)), Variant(true), -1},             // dates before Booleans
        {Variant(false), Variant(true), -1},
        {Variant(true), Variant(QStringLiteral("")), -1},         // Booleans before texts
        {Variant(QStringLiteral("a")), Variant(QStringLiteral("b")), -1},
        {Variant(QStringLiteral("abc")), Variant(QStringLiteral("abc")), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((Describe(c.a) + QStringLiteral(" vs ") + Describe(c.b)).toStdString());
        EXPECT_EQ(CompareVariants(c.a, c.b), c.expected);
        // Swapping the operands must flip the sign, so each row also covers its mirror image and 0
        // stays 0.
        EXPECT_EQ(CompareVariants(c.b, c.a), -c.expected);
    }
}

// Antisymmetric and transitive over a mixed set, so std::sort is well defined.
TEST(General, CompareVariantsIsTotalOrder)
{
    // The set crowds values of different types together, where a rounding comparison would break
    // the order: 7 as qint32, as qint64 and as double are equal, 7.00001 lies just above them, and
    // Currency raw 70001 is 7.0001, a little higher again.
    const std::vector<Variant> values = {
        Variant(), Variant::Null(), Variant(qint32(0)), Variant(qint32(-1)), Variant(qint32(7)),
        Variant(qint64(7)), Variant(7.0), Variant(7.00001), Variant(Currency::FromRaw(70001)),
        Variant(qint64(std::numeric_limits<qint64>::max())), Variant(1e300), Variant(-1e300),
        Variant(std::numeric_limits<double>::quiet_NaN()), Variant(std::numeric_limits<double>::infinity()),
        Variant(Currency::FromRaw(std::numeric_limits<qint64>::min())), Variant(-0.5),
        Variant(TDateTime(0.0)), Variant(TDateTime(-1.5)), Variant(true), Variant(false),
        Variant(QStringLiteral("")), Variant(QStringLiteral("B")), Variant(QStringLiteral("a")),
        Variant(QStringLiteral("10")), Variant(QStringLiteral("\u00E9")), Variant(QStringLiteral("e")),
    };
    for (const Variant &a : values) {
        EXPECT_EQ(CompareVariants(a, a), 0) << Describe(a).toStdString();
        for (const Variant &b : values) {
            const int ab = CompareVariants(a, b);
            // The result must be exactly -1, 0 or 1. A merely negative or positive number would
            // pass the sort below but fail the tables that expect these values.
            ASSERT_TRUE(ab == -1 || ab == 0 || ab == 1);
            ASSERT_EQ(ab, -CompareVariants(b, a)) << Describe(a).toStdString() << " " << Describe(b).toStdString();
            for (const Variant &c : values) {
                // Ties count as well: if a equals b and b is not above c, then a may not be above
                // c. With 26 values this walks 26 * 26 * 26 = 17576 triples.
                if (ab <= 0 && CompareVariants(b, c) <= 0) {
                    ASSERT_LE(CompareVariants(a, c), 0)
                        << Describe(a).toStdString() << " " << Describe(b).toStdString() << " " << Describe(c).toStdString();
                }
            }
        }
    }
    std::vector<Variant> sorted = values;
    // The list starts with the empty values and ends with texts, so reversing it makes the sort
    // move both groups across the whole range.
    std::reverse(sorted.begin(), sorted.end());
    // A failed ASSERT above leaves the test, so the sort runs only with a comparison that passed.
    // With an inconsistent one the behaviour of std::sort is undefined.
    std::sort(sorted.begin(), sorted.end(), [](const Variant &a, const Variant &b) { return CompareVariants(a, b) < 0; });
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(CompareVariants(sorted[i - 1], sorted[i]), 0);
    EXPECT_TRUE(sorted.front().IsEmptyOrNull());
    EXPECT_EQ(sorted.back().Type(), TVarType::String);
}

TEST(General, NewGuidString)
{
    // Upper-case hexadecimal digits without braces: 32 digits and 4 hyphens make the 36 characters
    // checked below.
    static const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        const QString guid = NewGuidString();
        EXPECT_EQ(guid.size(), 36);
        EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
        // The braces complete the usual QUuid notation. A null result would mean that the text did
        // not parse or that the GUID was all zeros.
        EXPECT_FALSE(QUuid::fromString(QLatin1Char('{') + guid + QLatin1Char('}')).isNull());
        seen.insert(guid);
    }
    // The set drops duplicates, so 20 entries mean that no GUID came twice.
    EXPECT_EQ(seen.size(), 20);
}

TEST(General, FileVersionOfOwnExecutable)
{
    const QStringList parts = QStringLiteral(KRD_VERSION_TEXT).split(QLatin1Char('.'));
    // Has to be an ASSERT, since the lines below index parts[0] to parts[3].
    ASSERT_EQ(parts.size(), 4);
    // Starting at -1, a number no version part has, reveals an output that GetFileVersion left
    // unwritten.
    qint32 major = -1, minor = -1, release = -1, build = -1;
    ASSERT_TRUE(GetFileVersion(QCoreApplication::applicationFilePath(), major, minor, release, build));
    EXPECT_EQ(major, parts[0].toInt());
    EXPECT_EQ(minor, parts[1].toInt());
    EXPECT_EQ(release, parts[2].toInt());
    EXPECT_EQ(build, parts[3].toInt());
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath(), false), QStringLiteral(KRD_VERSION_TEXT));
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath(), true), parts[0] + QLatin1Char('.') + parts[1]);
    // The same file by a relative name.
    const QString relative = QDir::current().relativeFilePath(QCoreApplication::applicationFilePath());
    EXPECT_EQ(GetFileVersionText(relative, false), QStringLiteral(KRD_VERSION_TEXT));
}

TEST(General, FileWithoutVersionInformation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plain.exe"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text begins with the letters MZ, as a Windows executable does, so looking at the first
    // two bytes is not enough to accept the file.
    file.write("MZ not really a program");
    file.close();
    // Four ways to have no version: a file without one, a missing file, an empty name and a
    // folder.
    for (const QString &name : {path, dir.filePath(QStringLiteral("missing.exe")), QString(), dir.path()}) {
        SCOPED_TRACE(name.toStdString());
        qint32 major = 9, minor = 9, release = 9, build = 9;
        EXPECT_FALSE(GetFileVersion(name, major, minor, release, build));
        EXPECT_EQ(major, 0);
        EXPECT_EQ(minor, 0);
        EXPECT_EQ(release, 0);
        EXPECT_EQ(build, 0);
        EXPECT_TRUE(GetFileVersionText(name, false).isEmpty());
        EXPECT_TRUE(GetFileVersionText(name, true).isEmpty());
    }
}

TEST(General, LocalComputerName)
{
    // Checked apart from the comparison below, which would also pass if both names were empty.
    EXPECT_FALSE(GetLocalComputerName().isEmpty());
    EXPECT_EQ(GetLocalComputerName(), QSysInfo::machineHostName());
}

TEST(General, FindCmdLineSwitch)
{
    struct Case { QStringList params; bool found; };
    // A match needs one leading '-' or '/' and then the whole name, in upper or lower case.
    // "--testmode" fails because a hyphen is left before the name, and "/testmode:1" because text
    // follows it.
    const Case cases[] = {
        {{QStringLiteral("-testmode")}, true},
        {{QStringLiteral("/TESTMODE")}, true},
        {{QStringLiteral("x"), QStringLiteral("/TestMode"), QStringLiteral("y")}, true},
        {{QStringLiteral("testmode")}, false},
        {{QStringLiteral("--testmode")}, false},
        {{QStringLiteral("-testmodes")}, false},
        {{QStringLiteral("/testmode:1")}, false},
        {{QStringLiteral("\\testmode")}, false},
        {{}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindCmdLineSwitch(QStringLiteral("testmode"), c.params), c.found) << c.params.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(FindCmdLineSwitch(QStringLiteral("no-such-switch-here")));
    // The first entry of arguments() is the program itself; mid(1) drops it.
    EXPECT_EQ(CmdLineParams(), QCoreApplication::arguments().mid(1));
}

TEST(General, FindCmdLineValue)
{
    // The prefix carries its own slash and colon. All that follows it is the value, so
    // "/server:Host:8080" gives "Host:8080" with the second colon kept.
    const QString prefix = QStringLiteral("/server:");
    EXPECT_EQ(FindCmdLineValue(prefix, {QStringLiteral("/server:Host:8080")}), QStringLiteral("Host:8080"));
    EXPECT_EQ(FindCmdLineValue(prefix, {QStringLiteral("/SERVER:a"), QStringLiteral("-x"), QStringLiteral("/Server:b")}),
              QStringLiteral("b"));   // the last one wins
    // A prefix with nothing behind it is found and has an empty value. An optional without a value
    // would not equal QString(), so this differs from the "not found" results below.
    EXPECT_EQ(FindCmdLineValue(prefix, {QStringLiteral("/server:")}), QString());
    EXPECT_FALSE(FindCmdLineValue(prefix, {QStringLiteral("server:x"), QStringLiteral("/servers:y")}).has_value());
    EXPECT_FALSE(FindCmdLineValue(prefix, {}).has_value());
    EXPECT_FALSE(FindCmdLineValue(QStringLiteral("/no-such-prefix-here:")).has_value());
}
