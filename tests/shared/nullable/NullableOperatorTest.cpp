// Operators of the optional value: which type supports which operator (with the two-null
// cases), then the results of equality, ordering, arithmetic and the logical and bitwise
// operators.
#include "NullableTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using namespace nullable_test;

namespace {

// V: gives a result; R: raises whatever the operands; S: raises when a side is set, two
// nulls give null.
enum class Rule { V, R, S };

// One row of expected behaviour per value type. The typed tests below pick their row with
// Column<T>() and derive from it whether an operator must raise. A change in what a type supports
// is therefore made in the table, not in the test bodies.
struct TypeRules
{
    // Operators that share a rule share a field: logical covers not, or, and, and exclusive or,
    // while bitOrAnd covers both | and &. Addition and subtraction are apart because text can be
    // added but not subtracted. The last field describes set values only, since a null gives the
    // empty-date number for each type.
    Rule order, add, subtract, logical, bitOrAnd, bitXor, asDateTime;
};

// Rows in the order of AllTypes.
constexpr TypeRules Rules[10] = {
    /* QString   */ {Rule::V, Rule::V, Rule::S, Rule::R, Rule::R, Rule::R, Rule::R},
    /* qint64    */ {Rule::V, Rule::V, Rule::V, Rule::R, Rule::R, Rule::R, Rule::R},
    /* qint32    */ {Rule::V, Rule::V, Rule::V, Rule::R, Rule::V, Rule::V, Rule::R},
    /* double    */ {Rule::V, Rule::V, Rule::V, Rule::R, Rule::R, Rule::R, Rule::V},
    /* Currency  */ {Rule::V, Rule::V, Rule::V, Rule::R, Rule::R, Rule::R, Rule::V},
    /* TGUID     */ {Rule::R, Rule::S, Rule::S, Rule::R, Rule::R, Rule::R, Rule::R},
    /* TDateTime */ {Rule::V, Rule::V, Rule::V, Rule::R, Rule::R, Rule::R, Rule::V},
    /* TDate     */ {Rule::V, Rule::V, Rule::V, Rule::R, Rule::R, Rule::R, Rule::V},
    /* TTime     */ {Rule::V, Rule::V, Rule::V, Rule::R, Rule::R, Rule::R, Rule::V},
    /* bool      */ {Rule::V, Rule::S, Rule::S, Rule::V, Rule::V, Rule::R, Rule::R},
};

// The fixture holds no state. It is a template only because a typed suite needs one to run its
// tests once for each type in AllTypes.
template <typename T>
class NullableRulesTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(NullableRulesTest, AllTypes);

// Runs each operator on four operand pairs and compares the outcome with the type's row in Rules.
// For TGUID, "+" has rule S: two nulls give null, and the other three pairs must raise. "<" has
// rule R there, so it raises for two nulls as well.
TYPED_TEST(NullableRulesTest, OperatorsSupportAndErrorTexts)
{
    using T = TypeParam;
    using N = QXNullable<T>;
    using Result = std::optional<N>;   // empty for operators that give a Boolean
    const TypeRules &rules = Rules[Column<T>()];
    // The ^ operator depends on the type: for bool it is the logical exclusive or, for the other
    // types the bitwise one. That is why bool supports ^ although its bitXor rule is R.
    const Rule logicalXor = std::is_same_v<T, bool> ? rules.logical : rules.bitXor;
    // The text for bool is never compared, because its logical rule is V and ^ does not raise
    // there.
    const QString xorText = std::is_same_v<T, bool> ? NotSupported : NotSupported + QStringLiteral(" (BitwiseXor)");

    struct Operation
    {
        const char *name;
        Rule rule;
        // Compared in full. Some operators append their name to the common text and others do not,
        // so the suffix is given per operation.
        QString message;
        bool alwaysSet;   // a supported result is set even for two nulls
        // One signature for unary and binary operators lets a single loop run them. The unary ones
        // ignore the second operand, so for them the pair {null, a} is simply another null input.
        std::function<Result(const N &, const N &)> run;
    };
    const Operation operations[] = {
        {"<", rules.order, NotSupported, false, [](const N &a, const N &b) { (void)(a < b); return Result(); }},
        {">", rules.order, NotSupported, false, [](const N &a, const N &b) { (void)(a > b); return Result(); }},
        {"<=", rules.order, NotSupported, false, [](const N &a, const N &b) { (void)(a <= b); return Result(); }},
        {">=", rules.order, NotSupported, false, [](const N &a, const N &b) { (void)(a >= b); return Result(); }},
        {"+", rules.add, NotSupported, false, [](const N &a, const N &b) { return Result(a + b); }},
        {"-", rules.subtract, NotSupported, false, [](const N &a, const N &b) { return Result(a - b); }},
        {"LogicalNot", rules.logical, NotSupported, true, [](const N &a, const N &) { return Result(N::LogicalNot(a)); }},
        {"!", rules.logical, NotSupported, true, [](const N &a, const N &) { return Result(!a); }},
        {"LogicalOr", rules.logical, NotSupported + QStringLiteral(" (LogicalOr)"), true,
         [](const N &a, const N &b) { return Result(N::LogicalOr(a, b)); }},
        {"||", rules.logical, NotSupported + QStringLiteral(" (LogicalOr)"), true,
         [](const N &a, const N &b) { return Result(a || b); }},
        {"LogicalAnd", rules.logical, NotSupported, true, [](const N &a, const N &b) { return Result(N::LogicalAnd(a, b)); }},
        {"&&", rules.logical, NotSupported, true, [](const N &a, const N &b) { return Result(a && b); }},
        {"ExclusiveOr", rules.logical, NotSupported, true, [](const N &a, const N &b) { return Result(N::ExclusiveOr(a, b)); }},
        {"BitwiseOr", rules.bitOrAnd, NotSupported + QStringLiteral(" (BitwiseOr)"), true,
         [](const N &a, const N &b) { return Result(N::BitwiseOr(a, b)); }},
        {"|", rules.bitOrAnd, NotSupported + QStringLiteral(" (BitwiseOr)"), true,
         [](const N &a, const N &b) { return Result(a | b); }},
        {"BitwiseAnd", rules.bitOrAnd, NotSupported + QStringLiteral(" (BitwiseAnd)"), true,
         [](const N &a, const N &b) { return Result(N::BitwiseAnd(a, b)); }},
        {"&", rules.bitOrAnd, NotSupported + QStringLiteral(" (BitwiseAnd)"), true,
         [](const N &a, const N &b) { return Result(a & b); }},
        {"BitwiseXor", rules.bitXor, NotSupported + QStringLiteral(" (BitwiseXor)"), true,
         [](const N &a, const N &b) { return Result(N::BitwiseXor(a, b)); }},
        {"^", logicalXor, xorText, true, [](const N &a, const N &b) { return Result(a ^ b); }},
    };

    const N null;
    const N a(Samples<T>::A());
    const N b(Samples<T>::B());
    // Covers null on both sides, on one side each, and on neither. Rule S needs the first pair to
    // be told apart from the rest.
    const std::pair<N, N> operands[] = {{null, null}, {null, a}, {a, null}, {a, b}};
    for (const Operation &op : operations) {
        for (const auto &[x, y] : operands) {
            const bool bothNull = x.IsNull() && y.IsNull();
            SCOPED_TRACE(::testing::Message() << op.name << " on " << ::testing::PrintToString(x) << ", "
                                              << ::testing::PrintToString(y));
            // A copy, because x refers to the array element that the operator itself receives. The
            // comparison at the end also works for null, as two nulls are equal.
            const N xBefore = x;
            // R raises for each of the four pairs, S for those with at least one set side. What
            // remains must succeed.
            if (op.rule == Rule::R || (op.rule == Rule::S && !bothNull)) {
                EXPECT_EQ(MessageOf([&] { op.run(x, y); }), op.message);
            } else {
                Result r;
                ASSERT_NO_THROW(r = op.run(x, y));
                // Comparisons return an empty optional, so for them the absence of an exception is
                // the whole check here.
                if (r) {
                    // Arithmetic gives null only for two nulls, so null + a is set. Logical and
                    // bitwise results are set even then: for qint32, null | null is 0 and not
                    // null.
                    EXPECT_EQ(r->HasValue(), op.alwaysSet || !bothNull);
                }
            }
            EXPECT_TRUE(x == xBefore) << "operands stay unchanged";
        }
    }
}

// Equality works for each type, including TGUID, which has no ordering.
TYPED_TEST(NullableRulesTest, EqualityNeverRaises)
{
    using T = TypeParam;
    using N = QXNullable<T>;
    const N null;
    const N a(Samples<T>::A());
    const N b(Samples<T>::B());
    struct Case
    {
        N x, y;
        bool equal;
    };
    // The last pair separates null from the default value: a set T(), such as 0 or an empty text,
    // is not equal to null.
    const Case cases[] = {{null, null, true}, {null, a, false}, {a, null, false},
                          {a, a, true},       {a, b, false},    {N(T()), null, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(c.x == c.y, c.equal) << ::testing::PrintToString(c.x) << " vs " << ::testing::PrintToString(c.y);
        // Inequality must be the exact opposite of equality in each case, also when one side is
        // null.
        EXPECT_EQ(c.x != c.y, !c.equal);
    }
}

// Follows a nullable through its states: null as a default member, set to sample A, cleared, set
// to sample B, and cleared again by nullptr.
TYPED_TEST(NullableRulesTest, ValueAndDefaults)
{
    using T = TypeParam;
    using N = QXNullable<T>;
    struct Holder
    {
        N member;
    };
    // The empty braces give no value for the member, so this shows that a nullable inside a struct
    // starts as null without an initialiser of its own.
    const Holder holder{};
    const N &null = holder.member;
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(null.HasValue());
    EXPECT_TRUE(null.GetValueOrDefault() == T());
    EXPECT_TRUE(null.GetValueOrDefault(Samples<T>::A()) == Samples<T>::A());
    EXPECT_EQ(null.AsString(), QString());
    EXPECT_EQ(null.AsString(2), QString());
    // Holds for each type, also for those where the same call on a set value raises further down.
    EXPECT_EQ(null.AsDateTime(), -700000.0);
    EXPECT_TRUE(null.AsVariant().IsNull());
    EXPECT_TRUE(Variant(null).IsNull());
    // Direct access to a null raises, both here and through the cast on the next line.
    // GetValueOrDefault is the way to read it without an exception.
    EXPECT_EQ(MessageOf([&] { null.Value(); }), NoValue);
    EXPECT_EQ(MessageOf([&] { (void)static_cast<T>(null); }), NoValue);

    N n = Samples<T>::A();
    EXPECT_TRUE(n.HasValue());
    EXPECT_TRUE(n.Value() == Samples<T>::A());
    EXPECT_TRUE(static_cast<T>(n) == Samples<T>::A());
    // The fallback is ignored while a value is set: the result is A and not the B passed in.
    EXPECT_TRUE(n.GetValueOrDefault(Samples<T>::B()) == Samples<T>::A());
    EXPECT_TRUE(N::Create(Samples<T>::B()).Value() == Samples<T>::B());

    const TypeRules &rules = Rules[Column<T>()];
    if (rules.asDateTime == Rule::R)
        EXPECT_EQ(MessageOf([&] { n.AsDateTime(); }), QStringLiteral("Type of T must be a float"));
    else
        EXPECT_NO_THROW(n.AsDateTime());

    n.Clear();
    EXPECT_TRUE(n.IsNull());
    // Sample A was held before Clear. Getting T() back shows that the former value no longer comes
    // through.
    EXPECT_TRUE(n.GetValueOrDefault() == T());
    n = Samples<T>::B();
    n = nullptr;   // assigning nil clears
    EXPECT_TRUE(n.IsNull());
}

// Doubles are equal within a tolerance that grows with their size but does not fall below 1e-12.
// Near 1e6 it is about 1e-6, so a gap of 1e-7 passes and one of 2e-6 does not.
TEST(NullableEqualityTest, DoubleTolerance)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double x, y;
        bool equal;
    };
    // The infinities need care: inf - inf is NaN, so a test on the difference alone would call two
    // equal infinities different, and a tolerance scaled by infinity would accept inf and -inf as
    // equal. The step of 65536 at 1e20 is far below the tolerance of about 1e8 there.
    const Case cases[] = {
        {0.1 + 0.2, 0.3, true},
        {1e-13, 0.0, true},          // within the absolute floor of 1e-12
        {1e-12, 0.0, true},
        {1e-11, 0.0, false},
        {1e6, 1e6 + 1e-7, true},     // within the relative 1e-12
        {1e6, 1e6 + 2e-6, false},
        {1e20, 1e20 + 65536.0, true},
        {-5.0, 5.0, false},
        {inf, inf, true},
        {inf, -inf, false},
        {nan, nan, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QXNullable<double>(c.x) == QXNullable<double>(c.y), c.equal) << c.x << " vs " << c.y;
        // Repeated with the sides swapped, because a tolerance scaled by one operand only could
        // give different answers.
        EXPECT_EQ(QXNullable<double>(c.y) == QXNullable<double>(c.x), c.equal) << c.y << " vs " << c.x;
    }
}

// The tolerance belongs to double alone. Dates, currency and text compare exactly, although dates
// hold a double too.
TEST(NullableEqualityTest, ExactTypes)
{
    const double day = 45000.5;
    // The next double after 45000.5 is about 7e-12 away. The tolerance for plain doubles would
    // call these two equal.
    EXPECT_FALSE(QXNullable<TDateTime>(TDateTime(day)) == QXNullable<TDateTime>(TDateTime(std::nextafter(day, 1e9))));
    // A gap of 1e-13 would likewise pass for two doubles, as it is under the floor of 1e-12.
    EXPECT_FALSE(QXNullable<TDate>(TDate(1.0)) == QXNullable<TDate>(TDate(1.0 + 1e-13)));
    // Raw 1 and 2 are 0.0001 and 0.0002, the smallest step a Currency can express.
    EXPECT_FALSE(QXNullable<Currency>(Currency::FromRaw(1)) == QXNullable<Currency>(Currency::FromRaw(2)));
    EXPECT_FALSE(QXNullable<QString>("a") == QXNullable<QString>("A"));
    EXPECT_TRUE(QXNullable<TGUID>(Samples<TGUID>::A()) == QXNullable<TGUID>(Samples<TGUID>::A()));

    // Empty text is a value, not null.
    const QXNullable<QString> empty = QXNullable<QString>::Create(QString());
    EXPECT_TRUE(empty.HasValue());
    // Together with the line below, this keeps the two routes apart: Create preserves an empty
    // text as a value, and EmptyAsNull turns it into null.
    EXPECT_FALSE(empty == QXNullable<QString>());
    EXPECT_TRUE(QXNullable<QString>::EmptyAsNull(QString()).IsNull());

    // Plain values compare through the conversion from T.
    const QXNullable<qint32> five = 5;
    EXPECT_TRUE(five == 5);
    // The plain value may also stand on the left, where it is converted to a nullable first.
    EXPECT_TRUE(5 == five);
    EXPECT_TRUE(five != 6);
    // The 0 becomes a set nullable, and a set value never equals null.
    EXPECT_FALSE(QXNullable<qint32>() == 0);
    const QXNullable<qint64> big = qint64(1) << 40;
    EXPECT_TRUE(big == (qint64(1) << 40));
    EXPECT_TRUE(QXNullable<QString>(QStringLiteral("x")) == "x");
}

// For ordering, a null counts as the default value, here 0. So null < 1 and null > -1 hold, and
// two nulls are neither less nor greater.
TEST(NullableOrderingTest, NullTakesPartAsDefault)
{
    using NI = QXNullable<qint32>;
    const NI null;
    struct Case
    {
        NI x, y;
        bool less, greater, lessEqual, greaterEqual;
    };
    const Case cases[] = {
        {null, 0, false, false, true, true},
        {null, 1, true, false, true, false},
        {null, -1, false, true, false, true},
        {3, null, false, true, false, true},
        {null, null, false, false, true, true},
        {-7, 3, true, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(c.x) << " vs " << ::testing::PrintToString(c.y));
        EXPECT_EQ(c.x < c.y, c.less);
        EXPECT_EQ(c.x > c.y, c.greater);
        EXPECT_EQ(c.x <= c.y, c.lessEqual);
        EXPECT_EQ(c.x >= c.y, c.greaterEqual);
    }
    // Both null <= 0 and null >= 0 hold in the table above, yet null == 0 does not. Code must
    // therefore not deduce equality from the two orderings.
    EXPECT_FALSE(null == 0);
}

TEST(NullableOrderingTest, PerType)
{
    using NS = QXNullable<QString>;
    // Ordinal by UTF-16 code unit: upper case before lower case, a surrogate pair
    // (U+10000) before U+FFFF.
    EXPECT_TRUE(NS("B") < NS("a"));
    EXPECT_TRUE(NS("Z") < NS("a"));
    // Null text is ordered as an empty string, which comes before any other text.
    EXPECT_TRUE(NS() < NS("a"));
    EXPECT_TRUE(NS("ab") > NS("a"));
    // In UTF-16 the first text starts with the unit D800, which is less than FFFF. Comparing code
    // points or UTF-8 bytes would give the opposite order.
    EXPECT_TRUE(NS(QString::fromUtf8("\xF0\x90\x80\x80")) < NS(QString::fromUtf8("\xEF\xBF\xBF")));

    EXPECT_TRUE(QXNullable<bool>(false) < QXNullable<bool>(true));
    EXPECT_TRUE(QXNullable<bool>() < QXNullable<bool>(true));
    EXPECT_TRUE(QXNullable<bool>() >= QXNullable<bool>(false));

    // Raw -1 is -0.0001, just below the zero that null stands for.
    EXPECT_TRUE(QXNullable<Currency>(Currency::FromRaw(-1)) < QXNullable<Currency>());
    EXPECT_TRUE(QXNullable<double>(0.5) > QXNullable<double>());
    // Date-times are ordered by the stored number, so -1.25 comes before -1.0.
    EXPECT_TRUE(QXNullable<TDateTime>(TDateTime(-1.25)) < QXNullable<TDateTime>(TDateTime(-1.0)));
    EXPECT_TRUE(QXNullable<TTime>(TTime(0.25)) <= QXNullable<TTime>(TTime(0.25)));
    EXPECT_TRUE(QXNullable<qint64>(std::numeric_limits<qint64>::min()) < QXNullable<qint64>());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An ordering with NaN is false, so <= cannot be written as the negation of >, which would
    // give true here.
    EXPECT_FALSE(QXNullable<double>(nan) <= QXNullable<double>(nan));
}

// Integer sums wrap around at the ends of the range and do not raise. Signed overflow is undefined
// in C++, so the operators have to avoid plain signed arithmetic for this to hold. A null counts
// as 0 when the other side is set: null - 5 is -5.
TEST(NullableArithmeticTest, IntegersWrap)
{
    using NI = QXNullable<qint32>;
    using NL = QXNullable<qint64>;
    constexpr qint32 maxInt = std::numeric_limits<qint32>::max();
    constexpr qint32 minInt = std::numeric_limits<qint32>::min();
    constexpr qint64 maxInt64 = std::numeric_limits<qint64>::max();
    constexpr qint64 minInt64 = std::numeric_limits<qint64>::min();
    struct Case
    {
        NI x, y;
        // These are nullables and not plain integers because two nulls must give null, not 0.
        NI sum, difference;
    };
    const Case cases[] = {
        {NI(), NI(), NI(), NI()},
        {NI(), 5, 5, -5},
        {5, NI(), 5, 5},
        {3, 5, 8, -2},
        {maxInt, 1, minInt, maxInt - 1},
        {minInt, -1, maxInt, minInt + 1},
        {minInt, 1, minInt + 1, maxInt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(c.x) << ", " << ::testing::PrintToString(c.y));
        EXPECT_EQ(c.x + c.y, c.sum);
        EXPECT_EQ(c.x - c.y, c.difference);
        // The named functions must give the same results as the operators, wrapping and nulls
        // included.
        EXPECT_EQ(NI::Add(c.x, c.y), c.sum);
        EXPECT_EQ(NI::Subtract(c.x, c.y), c.difference);
    }
    EXPECT_EQ(NL(maxInt64) + NL(1), NL(minInt64));
    EXPECT_EQ(NL(minInt64) - NL(1), NL(maxInt64));
    // Null counts as 0, and 0 minus the smallest value would be 2^63, one above the largest, so it
    // wraps back to the smallest.
    EXPECT_EQ(NL() - NL(minInt64), NL(minInt64));
    // The sum is 2147483648: 64-bit addition must not wrap at the 32-bit limit.
    EXPECT_EQ(NL(qint64(maxInt)) + NL(1), NL(qint64(maxInt) + 1));
}

TEST(NullableArithmeticTest, FloatKindsAndText)
{
    using NC = QXNullable<Currency>;
    // Compared through Raw to show that currency adds whole ten-thousandths: 1000 + 2000 is
    // exactly 3000.
    EXPECT_EQ((NC(Currency::FromRaw(1000)) + NC(Currency::FromRaw(2000))).Value().Raw(), 3000);   // exact 0.3
    EXPECT_EQ((NC() - NC(Currency::FromRaw(5))).Value().Raw(), -5);
    // The sum is really 0.30000000000000004. The check passes through the tolerance of the
    // nullable comparison.
    EXPECT_EQ(QXNullable<double>(0.1) + QXNullable<double>(0.2), QXNullable<double>(0.3));
    EXPECT_EQ((QXNullable<double>() - QXNullable<double>(2.5)).Value(), -2.5);
    // The plain doubles inside are compared here without tolerance, which works because 0.5, 0.25
    // and 0.75 are exact in binary.
    EXPECT_EQ((QXNullable<TDateTime>(TDateTime(45000.5)) + QXNullable<TDateTime>(TDateTime(0.25))).Value().Value, 45000.75);
    EXPECT_EQ((QXNullable<TDate>(TDate(45001)) - QXNullable<TDate>(TDate(45000))).Value().Value, 1.0);
    EXPECT_EQ((QXNullable<TTime>() + QXNullable<TTime>(TTime(0.5))).Value().Value, 0.5);
    EXPECT_TRUE((QXNullable<TTime>() + QXNullable<TTime>()).IsNull());

    using NS = QXNullable<QString>;
    EXPECT_EQ(NS("a") + NS("b"), NS("ab"));
    // A null side counts as empty text, so the other side comes back unchanged.
    EXPECT_EQ(NS() + NS("x"), NS("x"));
    EXPECT_EQ(NS("x") + NS(), NS("x"));
    EXPECT_TRUE((NS() + NS()).IsNull());
    // Text has no subtraction, yet two nulls give null without an error. With set operands, as in
    // the next line, it raises.
    EXPECT_TRUE((NS() - NS()).IsNull());
    EXPECT_EQ(MessageOf([] { (void)(NS("a") - NS("b")); }), NotSupported);
}

// A null counts as false in logical operations, and the result is always set. The expected values
// come from the plain bool operators, over all nine pairs of null, false and true.
TEST(NullableLogicalTest, BooleanTruthTable)
{
    using NB = QXNullable<bool>;
    const NB values[] = {NB(), NB(false), NB(true)};
    for (const NB &x : values) {
        const bool xv = x.GetValueOrDefault();
        EXPECT_EQ(!x, NB(!xv));
        EXPECT_EQ(NB::LogicalNot(x), NB(!xv));
        EXPECT_TRUE((!x).HasValue());
        for (const NB &y : values) {
            SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(x) << ", " << ::testing::PrintToString(y));
            const bool yv = y.GetValueOrDefault();
            // An overloaded || or && evaluates both operands, without the short cut of the
            // built-in ones. A right side that relies on the left being checked first is not
            // protected here.
            EXPECT_EQ(x || y, NB(xv || yv));
            EXPECT_EQ(x && y, NB(xv && yv));
            // For bool, ^ means ExclusiveOr. BitwiseXor, called by name below, raises for each
            // pair, two nulls included.
            EXPECT_EQ(x ^ y, NB(xv != yv));
            EXPECT_EQ(NB::ExclusiveOr(x, y), NB(xv != yv));
            EXPECT_EQ(x | y, NB(xv || yv));
            EXPECT_EQ(x & y, NB(xv && yv));
            EXPECT_EQ(MessageOf([&] { NB::BitwiseXor(x, y); }), NotSupported + QStringLiteral(" (BitwiseXor)"));
        }
    }
    // Boolean conversion for conditions reads the value.
    EXPECT_TRUE(bool(NB(true)));
    // A null used as a condition raises and does not count as false, although !NB() is true
    // without an error.
    EXPECT_EQ(MessageOf([] { (void)bool(NB()); }), NoValue);
}

// Bitwise operators read a null as 0 and give a set result, so null | null is 0.
TEST(NullableLogicalTest, IntegerBitwise)
{
    using NI = QXNullable<qint32>;
    struct Case
    {
        NI x, y;
        // Plain integers are enough here, since the results are never null, unlike the sums of the
        // arithmetic test.
        qint32 orResult, andResult, xorResult;
    };
    // With 12 (1100) and 10 (1010), or gives 1110 = 14, and gives 1000 = 8, xor gives 0110 = 6.
    // The rows with -1 have all bits set, so xor flips the other side: 15 becomes -16, and the
    // smallest value becomes the largest.
    const Case cases[] = {
        {NI(), NI(), 0, 0, 0},
        {NI(), 5, 5, 0, 5},
        {12, 10, 14, 8, 6},
        {-1, 0x0F, -1, 0x0F, -16},
        {std::numeric_limits<qint32>::min(), -1, -1, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(c.x) << ", " << ::testing::PrintToString(c.y));
        EXPECT_EQ(c.x | c.y, NI(c.orResult));
        EXPECT_EQ(c.x & c.y, NI(c.andResult));
        EXPECT_EQ(c.x ^ c.y, NI(c.xorResult));
        EXPECT_TRUE((c.x | c.y).HasValue());
    }
    // Of the two integer types only the 32-bit one has bitwise operators.
    EXPECT_EQ(MessageOf([] { QXNullable<qint64>::BitwiseOr(QXNullable<qint64>(1), QXNullable<qint64>(2)); }),
              NotSupported + QStringLiteral(" (BitwiseOr)"));
    // Unsupported logical operators raise even for two nulls, as does the GUID comparison below.
    // GUID addition is milder: two nulls give null.
    EXPECT_EQ(MessageOf([] { NI::LogicalOr(NI(), NI()); }), NotSupported + QStringLiteral(" (LogicalOr)"));
    EXPECT_EQ(MessageOf([] { (void)(QXNullable<TGUID>() > QXNullable<TGUID>()); }), NotSupported);
    EXPECT_TRUE((QXNullable<TGUID>() + QXNullable<TGUID>()).IsNull());
}

} // namespace
