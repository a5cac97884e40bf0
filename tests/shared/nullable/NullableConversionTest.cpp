// Conversions of the optional value: from variants (per kind into every type), ZeroAsNull
// and EmptyAsNull, pointers, text forms, variant forms and day numbers.
#include "NullableTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace nullable_test;

namespace {

// Checks how QXNullable<T> is built from other values and how it is turned back into text,
// variants and day numbers. The asserts below settle at compile time which conversions are
// implicit, explicit or absent. The typed tests run once per type in AllTypes and share one table
// of outcomes: Row gives the line for an input, Column<T>() picks the cell, and the text in that
// cell decides whether an error, a null or a value is expected. The plain tests that follow use
// their own literal cases for pointers, text, variants and dates.
static_assert(std::is_convertible_v<qint32, QXNullable<qint32>>);
static_assert(std::is_convertible_v<std::nullptr_t, QXNullable<qint64>>);
static_assert(std::is_convertible_v<const char *, QXNullable<QString>>);
// Reading a variant can raise, so it has to be spelled out as a construction. The opposite
// direction, asserted two lines further down, is implicit.
static_assert(!std::is_convertible_v<Variant, QXNullable<qint32>>);
static_assert(std::is_constructible_v<QXNullable<qint32>, Variant>);
// Taking the value out raises on null, so a nullable never turns into a plain qint32 unnoticed.
static_assert(!std::is_convertible_v<QXNullable<qint32>, qint32>);
static_assert(std::is_convertible_v<QXNullable<qint32>, Variant>);
// Nullables of different value types do not mix, not even when the number would fit, as from
// qint32 to qint64.
static_assert(!std::is_convertible_v<QXNullable<qint32>, QXNullable<qint64>>);
static_assert(IsQXNullableV<QXNullable<TDate>> && !IsQXNullableV<TDate>);
// The value is followed by a flag and padded to the alignment of the value: 4 bytes become 8, and
// 8 bytes become 16.
static_assert(sizeof(QXNullable<qint32>) == 8 && sizeof(QXNullable<double>) == 16);

// One row per variant kind; one column per type in the order of AllTypes:
// "null", "cast" (raises "Invalid class typecast") or the Probe text of the result.
struct ConversionRow
{
    // Shown through SCOPED_TRACE, so that a failure inside the shared loops names its row.
    const char *name;
    Variant input;
    // The words "null" and "cast" are reserved as markers. An input whose Probe text equals one of
    // them could not be expressed in this table.
    const char *expected[10];
};

// Has to be kept equal to the number of rows by hand. Extra rows fail to compile, but a missing
// one would be zero-filled without a message.
constexpr int RowCount = 13;

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Other tests refer to rows by position, counted from 0 (row 6 is "Double 2.5"), so a
// new row belongs at the end, or those numbers have to move with it. The index is not checked.
// Some cells follow from ranges: 5000000000 does not fit 32 bits, and the largest Int64 does not
// fit a Currency, which keeps four decimals in its raw number.
const ConversionRow &Row(int i)
{
    //                    QString  Int64         Integer  Double        Currency      GUID    DateTime      Date          Time          Bool
    static const ConversionRow rows[RowCount] = {
        {"Empty", Variant(), {"null", "null", "null", "null", "null", "null", "null", "null", "null", "null"}},
        {"Null", Variant::Null(), {"null", "null", "null", "null", "null", "null", "null", "null", "null", "null"}},
        {"Int32 5", Variant(qint32(5)), {"cast", "5", "5", "5", "5", "cast", "5", "5", "5", "cast"}},
        {"Int64 5", Variant(qint64(5)), {"cast", "5", "5", "5", "5", "cast", "5", "5", "5", "cast"}},
        {"Int64 5e9", Variant(qint64(5000000000)),
         {"cast", "5000000000", "cast", "5000000000", "5000000000", "cast", "5000000000", "5000000000", "5000000000", "cast"}},
        {"Int64 max", Variant(std::numeric_limits<qint64>::max()),
         {"cast", "9223372036854775807", "cast", "9.2233720368547758e+18", "cast", "cast", "9.2233720368547758e+18",
          "9.2233720368547758e+18", "9.2233720368547758e+18", "cast"}},
        {"Double 2.5", Variant(2.5), {"cast", "cast", "cast", "2.5", "2.5", "cast", "2.5", "2.5", "2.5", "cast"}},
        {"Double 1e300", Variant(1e300), {"cast", "cast", "cast", "1.0000000000000001e+300", "cast", "cast",
                                          "1.0000000000000001e+300", "1.0000000000000001e+300", "1.0000000000000001e+300", "cast"}},
        {"Currency 2.5", Variant(Currency::FromRaw(25000)), {"cast", "cast", "cast", "2.5", "2.5", "cast", "2.5", "2.5", "2.5", "cast"}},
        {"Date", Variant(TDateTime(45000.25)),
         {"cast", "cast", "cast", "45000.25", "45000.25", "cast", "45000.25", "45000.25", "45000.25", "cast"}},
        {"String 12", Variant("12"), {"12", "cast", "cast", "cast", "cast", "cast", "cast", "cast", "cast", "cast"}},
        {"String empty", Variant(QString()), {"", "cast", "cast", "cast", "cast", "cast", "cast", "cast", "cast", "cast"}},
        {"Bool", Variant(true), {"cast", "cast", "cast", "cast", "cast", "cast", "cast", "cast", "cast", "True"}},
    };
    return rows[i];
}

template <typename T>
class NullableConversionTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(NullableConversionTest, AllTypes);

// Tries 13 inputs through three entry points for the current T. With T = qint32, the row "Int64
// 5e9" holds "cast" in column 2, so each entry point must raise; with T = double the same row must
// give 5000000000.
TYPED_TEST(NullableConversionTest, FromEachVariantKind)
{
    using T = TypeParam;
    using N = QXNullable<T>;
    for (int i = 0; i < RowCount; ++i) {
        const ConversionRow &row = Row(i);
        // Column<T>() is the position of T in AllTypes, so the columns of the table and that list
        // must keep the same order.
        const QString expected = QString::fromLatin1(row.expected[Column<T>()]);
        SCOPED_TRACE(row.name);
        // Every entry point goes through the same conversion.
        const std::function<N()> entries[] = {
            [&] { return N(row.input); },
            [&] { return N::Create(row.input); },
            [&] { return N::FromVariant(row.input); },
        };
        for (const auto &convert : entries) {
            if (expected == QLatin1String("cast")) {
                // The conversion runs inside the lambda because MessageOf has to catch what it
                // raises. Both the exception type and its text are compared.
                EXPECT_EQ(MessageOf<EInvalidCast>([&] { convert(); }), InvalidCast);
            } else if (expected == QLatin1String("null")) {
                EXPECT_TRUE(convert().IsNull());
            } else {
                const N n = convert();
                // Value access raises on null, so the test stops here instead of probing a result
                // that has no value.
                ASSERT_TRUE(n.HasValue());
                EXPECT_EQ(Probe(n), expected);
            }
        }
    }
}

// A failed assignment must not damage the value already held. The target starts as sample A, goes
// through two failing assignments with a comparison after each, and is finally cleared by a null
// pointer.
TYPED_TEST(NullableConversionTest, FailedConversionLeavesTargetAlone)
{
    using T = TypeParam;
    using N = QXNullable<T>;
    N target = Samples<T>::A();
    // A variant kind that never converts to T.
    const Variant foreign = std::is_same_v<T, QString> ? Variant(true) : Variant("x");
    // The exception comes from building the temporary on the right, before the assignment to
    // target begins.
    EXPECT_THROW(target = N(foreign), EInvalidCast);
    EXPECT_TRUE(target == N(Samples<T>::A()));
    int dummy = 0;
    // A non-null pointer is refused at run time, not by the compiler, which is why this line
    // builds for each T, including bool, to which C++ would otherwise convert a pointer.
    EXPECT_EQ(MessageOf([&] { target = &dummy; }), QStringLiteral("Cannot assign non-null pointer to nullable type."));
    EXPECT_TRUE(target == N(Samples<T>::A()));
    int *nil = nullptr;
    // A typed pointer variable that holds null acts like nullptr: it clears the target and raises
    // nothing.
    target = nil;
    EXPECT_TRUE(target.IsNull());
}

TYPED_TEST(NullableConversionTest, ZeroAsNullAndEmptyAsNull)
{
    using T = TypeParam;
    using N = QXNullable<T>;
    // Zero of every kind is null whatever T is.
    EXPECT_TRUE(N::ZeroAsNull(qint64(0)).IsNull());
    EXPECT_TRUE(N::ZeroAsNull(qint32(0)).IsNull());
    EXPECT_TRUE(N::ZeroAsNull(0.0).IsNull());
    // Negative zero compares equal to zero, so it becomes null as well.
    EXPECT_TRUE(N::ZeroAsNull(-0.0).IsNull());
    EXPECT_TRUE(N::ZeroAsNull(Currency()).IsNull());
    EXPECT_TRUE(N::ZeroAsNull(TDateTime()).IsNull());
    EXPECT_TRUE(N::ZeroAsNull(TDate()).IsNull());
    EXPECT_TRUE(N::ZeroAsNull(TTime()).IsNull());
    EXPECT_TRUE(N::EmptyAsNull(QString()).IsNull());

    // Otherwise the value goes through a variant of its own kind: the same outcome as the
    // conversion table's row for that kind.
    struct Case
    {
        // Position in the table of Row, counted from 0. The expected outcome is read from there
        // and not repeated here.
        int row;
        // Kept as a function so that the conversion runs only inside the checks below. Called
        // while the array is being built, a raising case would end the test early.
        std::function<N()> make;
    };
    const Case cases[] = {
        {3, [] { return N::ZeroAsNull(qint64(5)); }},
        {4, [] { return N::ZeroAsNull(qint64(5000000000)); }},
        {2, [] { return N::ZeroAsNull(qint32(5)); }},
        {6, [] { return N::ZeroAsNull(2.5); }},
        {8, [] { return N::ZeroAsNull(Currency::FromRaw(25000)); }},
        {9, [] { return N::ZeroAsNull(TDateTime(45000.25)); }},
        {6, [] { return N::ZeroAsNull(TDate(2.5)); }},   // a double variant, not a date variant
        {6, [] { return N::ZeroAsNull(TTime(2.5)); }},
        {10, [] { return N::EmptyAsNull(QStringLiteral("12")); }},
    };
    for (const Case &c : cases) {
        const ConversionRow &row = Row(c.row);
        const QString expected = QString::fromLatin1(row.expected[Column<T>()]);
        SCOPED_TRACE(row.name);
        // Two branches are enough, since the rows used here, 2 to 4, 6 and 8 to 10, have no "null"
        // cell. For example, ZeroAsNull(qint32(5)) with T = QString reads row 2, column 0, and
        // expects "cast".
        if (expected == QLatin1String("cast"))
            EXPECT_EQ(MessageOf<EInvalidCast>([&] { c.make(); }), InvalidCast);
        else
            EXPECT_EQ(Probe(c.make()), expected);
    }
}

TEST(NullableZeroAsNullTest, NaNIsNotZero)
{
    // NaN compares unequal to everything, zero included, so it passes the zero test and is kept as
    // a value.
    const QXNullable<double> n = QXNullable<double>::ZeroAsNull(std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE(n.HasValue());
    EXPECT_TRUE(std::isnan(n.Value()));
}

// For QString a char pointer is text and only a null one clears. For the other types tried here a
// non-null pointer is an error.
TEST(NullablePointerTest, NilClearsAndTextLiteralsAreText)
{
    QXNullable<QString> s = "abc";
    EXPECT_EQ(s.Value(), QStringLiteral("abc"));
    char buffer[] = "mutable";
    // A mutable char array decays to char *, not const char *, and must still be taken as text and
    // not as a foreign pointer.
    s = buffer;
    EXPECT_EQ(s.Value(), QStringLiteral("mutable"));
    // The bytes are read as UTF-8: C3 A9 becomes the single character U+00E9.
    s = QXNullable<QString>::Create("utf-8 \xC3\xA9");
    EXPECT_EQ(s.Value(), QString::fromUtf8("utf-8 \xC3\xA9"));
    s = nullptr;
    EXPECT_TRUE(s.IsNull());
    s = "x";
    const char *nilText = nullptr;
    // The null is known only at run time here, so the text conversion itself has to look for it
    // and must not produce an empty string.
    s = nilText;
    EXPECT_TRUE(s.IsNull());

    QXNullable<bool> b = true;
    const double d = 1;
    // C++ converts a pointer to bool by itself, which would store true. The error text shows that
    // the pointer rule wins.
    EXPECT_EQ(MessageOf([&] { b = &d; }), QStringLiteral("Cannot assign non-null pointer to nullable type."));
    EXPECT_TRUE(b.Value());
    // A string literal is a pointer for every other type.
    EXPECT_EQ(MessageOf([] { QXNullable<qint32> n = "5"; (void)n; }),
              QStringLiteral("Cannot assign non-null pointer to nullable type."));
    QXNullable<qint64> zero = 0;   // the literal 0 is a number here, not a nil pointer
    EXPECT_TRUE(zero.HasValue());
}

TEST(NullableTextTest, AsStringPerType)
{
    // Must stand before the array: the texts are produced while the cases are initialised, and
    // they depend on the decimal comma, the thousands dot and the date order set here.
    TFormatSettingsScope scope(FixedSettings());
    struct Case
    {
        QString actual;
        const char *expected;
    };
    // Without a digit count, or with a negative one, numbers are written without grouping: 1234,5.
    // With a count of 0 or more, floats and currencies get grouping and fixed decimals, so 1234.5
    // with 0 digits rounds to 1.235. Integers, text and date-times ignore the count. A date-time
    // on a whole day drops its time part.
    const Case cases[] = {
        {QXNullable<QString>("abc").AsString(), "abc"},
        {QXNullable<QString>("abc").AsString(2), "abc"},
        {QXNullable<qint64>(std::numeric_limits<qint64>::min()).AsString(), "-9223372036854775808"},
        {QXNullable<qint32>(1234567).AsString(), "1234567"},
        {QXNullable<qint32>(1234567).AsString(2), "1234567"},
        {QXNullable<double>(1234.5).AsString(), "1234,5"},
        {QXNullable<double>(1234.5).AsString(-1), "1234,5"},
        {QXNullable<double>(1234.5).AsString(2), "1.234,50"},
        {QXNullable<double>(0.1 + 0.2).AsString(), "0,3"},
        {QXNullable<double>(1.5e20).AsString(), "1,5E20"},
        {QXNullable<double>(1234567.8125).AsString(3), "1.234.567,813"},   // 10 digits, tie away from zero
        {QXNullable<Currency>(Currency::FromRaw(12345000)).AsString(), "1234,5"},
        {QXNullable<Currency>(Currency::FromRaw(12345000)).AsString(2), "1.234,50"},
        {QXNullable<Currency>(Currency::FromRaw(12345000)).AsString(0), "1.235"},
        {QXNullable<Currency>(Currency::FromRaw(12345000)).AsString(-1), "1234,5"},
        {QXNullable<TGUID>(Samples<TGUID>::B()).AsString(), "{01234567-89AB-4CDE-8F01-23456789ABCD}"},
        {QXNullable<TDateTime>(TDateTime(45121.5)).AsString(), "14-07-2023 12:00:00"},
        {QXNullable<TDateTime>(TDateTime(45121.0)).AsString(), "14-07-2023"},
        {QXNullable<TDateTime>(TDateTime(45121.5)).AsString(2), "14-07-2023 12:00:00"},
        {QXNullable<TDate>(TDate(45121)).AsString(), "14-07-2023"},
        {QXNullable<TTime>(TTime(0.75)).AsString(), "18:00:00"},
        {QXNullable<bool>(true).AsString(), "True"},
        {QXNullable<bool>(false).AsString(), "False"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
}

TEST(NullableVariantTest, AsVariantKinds)
{
    struct Case
    {
        Variant actual;
        Variant expected;
    };
    // Currency::FromRaw(25000) is 2.5, because the raw number counts ten-thousandths.
    const Case cases[] = {
        {QXNullable<QString>("a").AsVariant(), Variant("a")},
        {QXNullable<qint64>(5).AsVariant(), Variant(qint64(5))},
        {QXNullable<qint32>(5).AsVariant(), Variant(qint64(5))},   // integers travel as 64-bit
        {QXNullable<double>(2.5).AsVariant(), Variant(2.5)},
        {QXNullable<Currency>(Currency::FromRaw(25000)).AsVariant(), Variant(Currency::FromRaw(25000))},
        {QXNullable<TDateTime>(TDateTime(45000.25)).AsVariant(), Variant(TDateTime(45000.25))},
        {QXNullable<TDate>(TDate(45000)).AsVariant(), Variant(45000.0)},   // double, not date
        {QXNullable<TTime>(TTime(0.25)).AsVariant(), Variant(0.25)},
        {QXNullable<bool>(false).AsVariant(), Variant(false)},
        {Variant(QXNullable<qint32>(7)), Variant(qint64(7))},   // the implicit conversion is the same
        {Variant(QXNullable<TDate>()), Variant::Null()},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(c.actual.SameAs(c.expected)) << c.actual.ToString().toStdString();

    // A set GUID has no variant form and raises, while the null on the next line becomes a null
    // variant: null is handled before the type matters.
    EXPECT_EQ(MessageOf<EInvalidCast>([] { QXNullable<TGUID>(Samples<TGUID>::A()).AsVariant(); }), InvalidCast);
    EXPECT_TRUE(QXNullable<TGUID>().AsVariant().IsNull());

    // The variant form converts back into the same value.
    const QXNullable<TDate> date(TDate(45000));
    // The date travels as the double 45000.0, and a double variant is accepted for TDate, so
    // nothing is lost on the way back.
    EXPECT_EQ(QXNullable<TDate>(date.AsVariant()), date);
    const QXNullable<qint32> i(-3);
    // Here the variant holds a 64-bit integer, and -3 is within the 32-bit range that the way back
    // requires.
    EXPECT_EQ(QXNullable<qint32>(i.AsVariant()), i);
}

TEST(NullableDateTimeTest, AsDateTime)
{
    EXPECT_EQ(QXNullable<TDateTime>().AsDateTime(), EmptyDate);
    // Null gives the empty-date number even for a type whose set values have no day number. Only
    // the set qint32 at the end raises.
    EXPECT_EQ(QXNullable<QString>().AsDateTime(), -700000.0);
    EXPECT_EQ(QXNullable<TDateTime>(TDateTime(45000.25)).AsDateTime(), 45000.25);
    EXPECT_EQ(QXNullable<TDate>(TDate(45000)).AsDateTime(), 45000.0);
    EXPECT_EQ(QXNullable<TTime>(TTime(0.5)).AsDateTime(), 0.5);
    EXPECT_EQ(QXNullable<double>(-1.25).AsDateTime(), -1.25);
    EXPECT_EQ(QXNullable<Currency>(Currency::FromRaw(25000)).AsDateTime(), 2.5);
    EXPECT_EQ(MessageOf([] { QXNullable<qint32>(1).AsDateTime(); }), QStringLiteral("Type of T must be a float"));
}

} // namespace
