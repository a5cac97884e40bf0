// The weighted addition and the division of numeric members, the key copy and the key
// value.

#include "ConstraintTestObjects.h"

#include "uExceptions.h"

#include <cmath>

namespace {

// The fixed ID lets a test see whether the key took part in an operation; the members not set here
// keep their defaults.
std::unique_ptr<TTestTotals> Totals(qint32 ACount)
{
    auto totals = std::make_unique<TTestTotals>();
    totals->ID = 1;
    totals->Count = ACount;
    return totals;
}

// Hands back the message of an Exception, or a marker text if the action ends normally, so both
// outcomes can go into one comparison.
QString ThrownMessage(const std::function<void()> &AAction)
{
    try {
        AAction();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("<nothing thrown>");
}

// Describes Self + Weight x Other = Expected. Rounding comes after the sum: 3 + 0.5 x 3 is 4.5 and
// becomes 4, whereas rounding 1.5 to 2 first would give 5.
struct TAddCase
{
    qint64 Self;
    qint64 Other;
    double Weight;
    qint64 Expected;
};

// Integers are rounded half to even after the weighted addition.
const TAddCase IntegerAddCases[] = {
    {3, 3, 0.5, 4},     // 4.5
    {5, 3, 0.5, 6},     // 6.5
    {5, 5, 0.5, 8},     // 7.5
    {-3, 3, 0.5, -2},   // -1.5
    {10, 4, -1.0, 6},
    {1, 1, 0.25, 1},    // 1.25
    {0, 7, 1.0, 7},
};

} // namespace

// The same numbers go through plain and nullable members of both integer widths, which must agree
// on the result.
TEST(ValueOperationsTest, AddUpValuesRoundsIntegersHalfToEven)
{
    for (const TAddCase &c : IntegerAddCases) {
        SCOPED_TRACE(testing::Message() << c.Self << " + " << c.Weight << " x " << c.Other);
        TTestTotals self, other;
        self.Count = qint32(c.Self);
        // Scaled by 10^12, the halves become whole numbers, so no rounding is due and an exact
        // result can be asked for: 3 and 3 with weight 0.5 give 4500000000000.
        self.Big = c.Self * 1000000000000;
        self.NCount = qint32(c.Self);
        self.NBig = c.Self;
        other.Count = qint32(c.Other);
        other.Big = c.Other * 1000000000000;
        other.NCount = qint32(c.Other);
        other.NBig = c.Other;
        self.AddUpValues(other, c.Weight);
        EXPECT_EQ(self.Count, c.Expected);
        EXPECT_EQ(self.NCount.Value(), c.Expected);
        EXPECT_EQ(self.NBig.Value(), c.Expected);
        // Large values keep every digit.
        EXPECT_EQ(self.Big, c.Self * 1000000000000 + std::llround(c.Weight * double(c.Other) * 1e12));
    }
}

// One call covers the members that are not plain integers. Trace for weight 0.5: Weight is 1.25 +
// 1.25 = 2.5, NWeight is 0 + 2.0, and Amount is 10001.5 in raw units, which goes to the even
// 10002.
TEST(ValueOperationsTest, AddUpValuesFloatsCurrencyAndNulls)
{
    TTestTotals self, other;
    self.Weight = 1.25;
    other.Weight = 2.5;
    self.Amount = Currency::FromRaw(10001);   // 1.0001
    other.Amount = Currency::FromRaw(1);      // 0.0001 x 0.5 = 0.00005: 1.00015 rounds to even
    other.NWeight = 4.0;                      // self null: counts as 0
    self.NAmount = Currency::FromRaw(20000);  // other null: unchanged
    other.NCount = 3;                         // self null: 0 + 1.5 rounds to 2
    self.NBig = 9;                            // other null: unchanged
    // Dates and texts are given different values on both sides, so that any adding or copying
    // would be seen; both must stay as they are.
    self.Day = TDate(100.0);
    other.Day = TDate(5.0);                   // dates are no numbers to add
    self.Name = QStringLiteral("a");
    other.Name = QStringLiteral("b");

    self.AddUpValues(other, 0.5);
    EXPECT_DOUBLE_EQ(self.Weight, 2.5);
    EXPECT_EQ(self.Amount.Raw(), 10002);
    EXPECT_DOUBLE_EQ(self.NWeight.Value(), 2.0);
    EXPECT_EQ(self.NAmount.Value().Raw(), 20000);
    EXPECT_EQ(self.NCount.Value(), 2);
    EXPECT_EQ(self.NBig.Value(), 9);
    EXPECT_EQ(self.Day.Value().Value, 100.0);
    EXPECT_EQ(self.Name, QStringLiteral("a"));
    EXPECT_TRUE(other.NAmount.IsNull());   // the other object is left as it was

    // Currency halves round to even in the last decimal: 1.0002 + 0.00005.
    TTestTotals even, half;
    // This is the counterpart to 10001.5 above: 10002.5 must go down to 10002. Rounding halves up
    // would pass the first case but give 10003 here.
    even.Amount = Currency::FromRaw(10002);
    half.Amount = Currency::FromRaw(1);
    even.AddUpValues(half, 0.5);
    EXPECT_EQ(even.Amount.Raw(), 10002);
}

TEST(ValueOperationsTest, AddUpValuesSkipsKeyReadonlyAndExcludedMembers)
{
    auto self = Totals(1);
    auto other = Totals(2);
    // Both objects come with ID 1. Changing the other one to 50 means an added key would read 51
    // and a copied one 50, and either would be caught.
    other->ID = 50;
    // Fixed is left out by its own definition, while Excluded is left out because its name is
    // passed to the call.
    self->Fixed = 1;
    other->Fixed = 2;
    self->Excluded = 1;
    other->Excluded = 2;
    self->Big = 1;
    other->Big = 2;

    // Exact, case-sensitive keys: "big" does not exclude "Big".
    self->AddUpValues(*other, 1.0, {QStringLiteral("Excluded"), QStringLiteral("big")});
    EXPECT_EQ(self->ID.Value(), 1);
    EXPECT_EQ(self->Fixed, 1);
    EXPECT_EQ(self->Excluded, 1);
    // 1 + 1.0 x 2 = 3 shows that Big was added in spite of the \"big\" in the list. Unlike the
    // lookup of members by name, the exclusion list respects case.
    EXPECT_EQ(self->Big, 3);
    EXPECT_EQ(self->Count, 3);
}

TEST(ValueOperationsTest, AddUpValuesNeedsExactlyTheSameClass)
{
    auto self = Totals(3);
    TTestTotalsEx derived;
    derived.Count = 3;
    EXPECT_EQ(ThrownMessage([&] { self->AddUpValues(derived, 1.0); }), QStringLiteral("Adding type mismatch"));
    EXPECT_EQ(ThrownMessage([&] { derived.AddUpValues(*self, 1.0); }), QStringLiteral("Adding type mismatch"));
    TMPRICARFrequencyOverviewRequest unrelated;
    EXPECT_EQ(ThrownMessage([&] { self->AddUpValues(unrelated, 1.0); }), QStringLiteral("Adding type mismatch"));
    // The classes are compared before any value is changed, so after the exceptions both counts
    // still hold 3.
    EXPECT_EQ(self->Count, 3);
    EXPECT_EQ(derived.Count, 3);
}

namespace {

// Describes Count / Divider, rounded to ExpectedCount.
struct TDivideCase
{
    double Divider;
    qint32 Count;
    qint32 ExpectedCount;
};

// Fractional dividers show that the divider is used as given and not made an integer first: 7 /
// 0.5 is 14. Exact halves go to the even neighbour, so 5 / 2 gives 2 but 7 / 2 gives 4, and the
// sign does not change the size of the result.
const TDivideCase DivideCases[] = {
    {0.5, 7, 14},
    {0.5, -7, -14},
    {2.9, 8, 3},     // 2.76
    {2.9, -8, -3},
    {2.9, 4, 1},     // 1.38
    {2.0, 5, 2},     // 2.5 rounds to even
    {2.0, 7, 4},     // 3.5 rounds to even
    {-2.0, 7, -4},
};

} // namespace

TEST(ValueOperationsTest, DivideValuesByTheDividerItself)
{
    for (const TDivideCase &c : DivideCases) {
        SCOPED_TRACE(testing::Message() << c.Count << " / " << c.Divider);
        TTestTotals totals;
        totals.ID = 10;
        totals.Count = c.Count;
        totals.Big = c.Count;
        totals.NCount = c.Count;
        totals.NBig = c.Count;
        totals.Weight = 5.8;
        totals.Amount = Currency::FromInt(10);
        totals.NWeight = 1.0;
        // Fixed and Excluded start with the same number as Count, so the difference afterwards is
        // due to their being left out.
        totals.Fixed = c.Count;
        totals.Excluded = c.Count;

        totals.DivideValues(c.Divider, {QStringLiteral("Excluded")});
        EXPECT_EQ(totals.Count, c.ExpectedCount);
        EXPECT_EQ(totals.Big, c.ExpectedCount);
        EXPECT_EQ(totals.NCount.Value(), c.ExpectedCount);
        EXPECT_EQ(totals.NBig.Value(), c.ExpectedCount);
        EXPECT_DOUBLE_EQ(totals.Weight, 5.8 / c.Divider);
        EXPECT_DOUBLE_EQ(totals.NWeight.Value(), 1.0 / c.Divider);
        // Ten units are 100000 in raw form. Divided by 2.9 that is 34482.76, hence 34483; llrint
        // rounds by the current mode, which is half to even by default.
        EXPECT_EQ(totals.Amount.Raw(), std::llrint(100000.0 / c.Divider));
        EXPECT_TRUE(totals.NAmount.IsNull());   // nulls stay null
        EXPECT_EQ(totals.ID.Value(), 10);
        EXPECT_EQ(totals.Fixed, c.Count);
        EXPECT_EQ(totals.Excluded, c.Count);
    }
}

// The divider is checked before the first member is touched, so a refused call leaves plain and
// nullable members as they were.
TEST(ValueOperationsTest, DivideValuesByZeroFailsAndChangesNothing)
{
    // Negative zero compares equal to zero, but NaN compares unequal to everything, so a plain
    // test against 0 would let it through.
    for (double divider : {0.0, -0.0, std::nan("")}) {
        SCOPED_TRACE(divider);
        TTestTotals totals;
        totals.Count = 7;
        totals.Weight = 2.5;
        totals.NAmount = Currency::FromInt(3);
        const QString message = ThrownMessage([&] { totals.DivideValues(divider); });
        // Just the start of the message is compared, because the divider is written at its end and
        // differs from round to round.
        EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot divide the values by "))) << message.toStdString();
        EXPECT_EQ(totals.Count, 7);
        EXPECT_EQ(totals.Weight, 2.5);
        EXPECT_EQ(totals.NAmount.Value(), Currency::FromInt(3));
    }
    TTestTotals totals;
    EXPECT_EQ(ThrownMessage([&] { totals.DivideValues(0); }), QStringLiteral("Cannot divide the values by 0"));
}

namespace {

// The three small classes below add key kinds that TTestTotals, with its nullable 64-bit ID, does
// not cover. This one has a plain 32-bit key, which cannot be null.
class TKeyInt32 : public TSerializableObject
{
    KRD_SERIALIZABLE(TKeyInt32, TSerializableObject, "uConstraintTestObjects")
public:
    qint32 Key = 0;

private:
    static void DefineMembers(TMemberTable<TKeyInt32> &t) { t.Add("Key", &TKeyInt32::Key).Key(); }
};

// Key stands second in the table, so it has to be found by its mark and not by its position.
class TKeyNullable32 : public TSerializableObject
{
    KRD_SERIALIZABLE(TKeyNullable32, TSerializableObject, "uConstraintTestObjects")
public:
    QXNullable<qint32> Other;
    QXNullable<qint32> Key;

private:
    static void DefineMembers(TMemberTable<TKeyNullable32> &t)
    {
        t.Add("Other", &TKeyNullable32::Other);
        t.Add("Key", &TKeyNullable32::Key).Key();
    }
};

// A text key can be declared, but it has no integer form: reading it as a key value or copying
// into it must fail.
class TKeyText : public TSerializableObject
{
    KRD_SERIALIZABLE(TKeyText, TSerializableObject, "uConstraintTestObjects")
public:
    QString Key;

private:
    static void DefineMembers(TMemberTable<TKeyText> &t) { t.Add("Key", &TKeyText::Key).Key(); }
};

} // namespace

// The key value is a nullable integer whatever the width of the key. Null means that the key is
// null or that the class has none.
TEST(ValueOperationsTest, KeyFieldValueByKeyKind)
{
    TKeyNullable32 nullable32;
    EXPECT_TRUE(nullable32.KeyFieldValue().IsNull());   // a null 32-bit key is no key, as a 64-bit one
    nullable32.Key = -5;
    EXPECT_EQ(nullable32.KeyFieldValue().Value(), -5);

    TTestTotals nullable64;
    EXPECT_TRUE(nullable64.KeyFieldValue().IsNull());
    nullable64.ID = Q_INT64_C(9000000000);
    EXPECT_EQ(nullable64.KeyFieldValue().Value(), Q_INT64_C(9000000000));

    TKeyInt32 plain;
    // A plain key cannot tell \"not set\" from 0, so an untouched object reports 0 and not null.
    EXPECT_EQ(plain.KeyFieldValue().Value(), 0);
    plain.Key = 12;
    EXPECT_EQ(plain.KeyFieldValue().Value(), 12);

    TMPRICARFrequencyOverviewRequest noKey;
    noKey.StartYear = 2020;
    EXPECT_TRUE(noKey.KeyFieldValue().IsNull());

    // Unlike a class without a key, one with a key of the wrong type raises an exception when the
    // value is asked for.
    TKeyText text;
    EXPECT_EQ(ThrownMessage([&] { (void)text.KeyFieldValue(); }), QStringLiteral("Invalid Key Field Type"));
}

TEST(ValueOperationsTest, SetIDCopiesTheKey)
{
    // Same kind.
    TTestTotals target, source;
    source.ID = 77;
    // Count differs between the two objects so that a copy of more than the key would be noticed.
    source.Count = 5;
    target.SetID(source);
    EXPECT_EQ(target.ID.Value(), 77);
    EXPECT_EQ(target.Count, 0);   // only the key
    // Between two nullable keys null is a value like any other and replaces the 77 copied before.
    source.ID = nullptr;
    target.SetID(source);
    EXPECT_TRUE(target.ID.IsNull());

    // Integer keys of another width or nullability.
    TKeyNullable32 nullable32;
    // 41 travels from a nullable 32-bit key to a nullable 64-bit one, then to a plain 32-bit one
    // and back again.
    nullable32.Key = 41;
    target.SetID(nullable32);
    EXPECT_EQ(target.ID.Value(), 41);
    TKeyInt32 plain;
    plain.SetID(nullable32);
    EXPECT_EQ(plain.Key, 41);
    // Other precedes Key in the table; keeping its 3 shows that the copy went to the marked
    // member.
    nullable32.Other = 3;
    nullable32.SetID(plain);
    EXPECT_EQ(nullable32.Key.Value(), 41);
    EXPECT_EQ(nullable32.Other.Value(), 3);

    // A value that does not fit, a null into a plain key, or a text key: invalid cast.
    target.ID = Q_INT64_C(5000000000);
    // 5000000000 is above 2147483647, the largest 32-bit value. The copy must be refused rather
    // than cut down, for a truncated key would point to a different record.
    EXPECT_THROW(plain.SetID(target), EInvalidCast);
    EXPECT_THROW(nullable32.SetID(target), EInvalidCast);
    target.ID = nullptr;
    EXPECT_THROW(plain.SetID(target), EInvalidCast);
    // The refused copies leave the old key in place, so the 41 is still there after both
    // exceptions.
    EXPECT_EQ(plain.Key, 41);
    TKeyText text;
    EXPECT_THROW(text.SetID(plain), EInvalidCast);

    // No key on either side: nothing happens.
    TMPRICARFrequencyOverviewRequest noKey;
    noKey.StartYear = 2020;
    // A source without a key is not the same as a source with a null key: the latter threw above,
    // while this call returns quietly and keeps the 41.
    plain.SetID(noKey);
    EXPECT_EQ(plain.Key, 41);
    noKey.SetID(plain);
    EXPECT_EQ(noKey.StartYear.Value(), 2020);
}
