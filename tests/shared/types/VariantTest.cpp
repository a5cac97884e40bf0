// The tagged value: kinds, raw access, the platform conversions and the QVariant bridge.
#include "uExceptions.h"
#include "uFormatSettings.h"
#include "uVariant.h"

#include <gtest/gtest.h>

#include <QPoint>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Checks how a Variant reports its kind, hands out its raw value, converts to text and numbers,
// compares itself and passes through QVariant. The conversions take no settings argument and read
// the shared current ones, so tests that depend on separators or date patterns first install these
// fixed settings with a TFormatSettingsScope that lives until the test ends. Error cases go
// through a helper that turns the expected exception into its message, so type and wording are
// checked together.
TFormatSettings FixedSettings()
{
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char('.');
    fs.ShortDateFormat = QStringLiteral("dd-MM-yyyy");
    fs.LongTimeFormat = QStringLiteral("HH:mm:ss");
    return fs;
}

// The caller names the exception type E, and F is deduced from the callable. An exception that is
// not an E passes through and fails the test, and a call that throws nothing yields a marker text
// that matches no expected message.
template <typename E, typename F>
QString MessageOf(F &&f)
{
    try {
        f();
    } catch (const E &e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

TEST(VariantTest, KindsAndRawAccess)
{
    EXPECT_TRUE(Variant().IsEmpty());
    EXPECT_TRUE(Variant::Null().IsNull());
    EXPECT_FALSE(Variant::Null().IsEmpty());
    EXPECT_TRUE(Variant::Null().IsEmptyOrNull());

    struct Case
    {
        Variant value;
        TVarType type;
        bool numeric;
    };
    // Date and Bool are not numeric here although both convert to numbers further down. The plain
    // literal needs its own handling: C++ prefers the built-in conversion from pointer to bool
    // over one to QString, so without a const char* constructor it would become a Bool.
    const Case cases[] = {
        {Variant(qint32(5)), TVarType::Int32, true},
        {Variant(qint64(5)), TVarType::Int64, true},
        {Variant(2.5), TVarType::Double, true},
        {Variant(Currency::FromRaw(25000)), TVarType::Currency, true},
        {Variant(TDateTime(45000.5)), TVarType::Date, false},
        {Variant(QStringLiteral("x")), TVarType::String, false},
        {Variant("x"), TVarType::String, false},
        {Variant(true), TVarType::Bool, false},
        {Variant(), TVarType::Empty, false},
        {Variant::Null(), TVarType::Null, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.value.Type(), c.type);
        EXPECT_EQ(c.value.IsNumeric(), c.numeric);
    }

    EXPECT_EQ(Variant(qint32(5)).Int32(), 5);
    // A value beyond 32 bits, so that a truncated store or read would show.
    EXPECT_EQ(Variant(qint64(1) << 40).Int64(), qint64(1) << 40);
    EXPECT_EQ(Variant(2.5).Double(), 2.5);
    EXPECT_EQ(Variant(Currency::FromRaw(25000)).Curr().Raw(), 25000);
    EXPECT_EQ(Variant(TDateTime(45000.5)).Date().Value, 45000.5);
    EXPECT_EQ(Variant("abc").String(), QStringLiteral("abc"));
    EXPECT_TRUE(Variant(true).Bool());

    // Raw access of another kind is an invalid cast.
    const std::function<void()> wrong[] = {
        [] { Variant(qint64(5)).Int32(); }, [] { Variant(qint32(5)).Int64(); },
        [] { Variant(qint32(5)).Double(); }, [] { Variant(2.5).Curr(); },
        [] { Variant(2.5).Date(); }, [] { Variant(qint32(5)).String(); },
        [] { Variant(qint32(1)).Bool(); }, [] { Variant::Null().Int32(); },
    };
    // The raw accessors never convert, not even where nothing would be lost, as from Int32 to
    // Int64. Callers that do not know the kind need the To... conversions.
    for (const auto &f : wrong)
        EXPECT_EQ(MessageOf<EInvalidCast>(f), QStringLiteral("Invalid class typecast"));
}

TEST(VariantTest, ToString)
{
    TFormatSettingsScope scope(FixedSettings());
    // Empty and Null both turn into an empty text, although the numeric conversions treat them
    // differently.
    EXPECT_EQ(Variant().ToString(), QString());
    EXPECT_EQ(Variant::Null().ToString(), QString());
    EXPECT_EQ(Variant(qint32(-5)).ToString(), QStringLiteral("-5"));
    EXPECT_EQ(Variant(std::numeric_limits<qint64>::min()).ToString(), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(Variant(1.5).ToString(), QStringLiteral("1,5"));
    EXPECT_EQ(Variant(Currency::FromRaw(12500)).ToString(), QStringLiteral("1,25"));
    EXPECT_EQ(Variant(TDateTime(45121.5)).ToString(), QStringLiteral("14-07-2023 12:00:00"));
    EXPECT_EQ(Variant("text").ToString(), QStringLiteral("text"));
    EXPECT_EQ(Variant(true).ToString(), QStringLiteral("True"));
    EXPECT_EQ(Variant(false).ToString(), QStringLiteral("False"));
}

TEST(VariantTest, NumericConversions)
{
    TFormatSettingsScope scope(FixedSettings());
    struct Case
    {
        Variant value;
        qint64 asInt64;
        double asDouble;
    };
    // Fractions round half to even on the way to an integer: 2.5 gives 2 and 3.5 gives 4, for
    // Currency as well. Raw -25001 is -2.5001, already past the tie, so it gives -3. Empty counts
    // as 0, while Null throws.
    const Case cases[] = {
        {Variant(), 0, 0.0},
        {Variant(qint32(-7)), -7, -7.0},
        {Variant(qint64(1) << 40), qint64(1) << 40, double(qint64(1) << 40)},
        {Variant(2.5), 2, 2.5},     // half to even
        {Variant(3.5), 4, 3.5},
        {Variant(-2.5), -2, -2.5},
        {Variant(Currency::FromRaw(25000)), 2, 2.5},
        {Variant(Currency::FromRaw(35000)), 4, 3.5},
        {Variant(Currency::FromRaw(-25001)), -3, -2.5001},
        {Variant(TDateTime(45000.75)), 45001, 45000.75},
        {Variant("42"), 42, 42.0},
        {Variant(" 1,5 "), 2, 1.5},   // float text rounds for integers
        {Variant(true), -1, -1.0},    // the platform's variant Boolean is -1
        {Variant(false), 0, 0.0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.value.ToInt64(), c.asInt64) << c.value.ToString().toStdString();
        EXPECT_DOUBLE_EQ(c.value.ToDouble(), c.asDouble) << c.value.ToString().toStdString();
    }
    // Integer text may be hexadecimal, so $10 is 16.
    EXPECT_EQ(Variant("$10").ToInt64(), 16);
    EXPECT_EQ(Variant(qint64(-5)).ToInt32(), -5);
}

TEST(VariantTest, ConversionErrors)
{
    // The comma settings are what makes the text 1.5 invalid below.
    TFormatSettingsScope scope(FixedSettings());
    EXPECT_EQ(MessageOf<EVariantError>([] { Variant::Null().ToInt64(); }),
              QStringLiteral("Could not convert variant of type (Null) into type (Int64)"));
    // The message names the type the caller asked for, so ToInt32 cannot simply pass on the error
    // of ToInt64.
    EXPECT_EQ(MessageOf<EVariantError>([] { Variant::Null().ToInt32(); }),
              QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
    EXPECT_EQ(MessageOf<EVariantError>([] { Variant::Null().ToDouble(); }),
              QStringLiteral("Could not convert variant of type (Null) into type (Double)"));
    EXPECT_EQ(MessageOf<EVariantError>([] { Variant(qint64(1) << 40).ToInt32(); }),
              QStringLiteral("Overflow while converting variant of type (Int64) into type (Integer)"));
    EXPECT_EQ(MessageOf<EVariantError>([] { Variant(1e30).ToInt64(); }),
              QStringLiteral("Overflow while converting variant of type (Double) into type (Int64)"));
    // Casting NaN to an integer is undefined in C++, and comparisons with NaN are false, so a
    // check that only asks whether the value is too small or too large would let it through.
    EXPECT_EQ(MessageOf<EVariantError>([] { Variant(std::nan("")).ToInt64(); }),
              QStringLiteral("Overflow while converting variant of type (Double) into type (Int64)"));
    // Unreadable text raises EConvertError with the text quoted, not the EVariantError used for
    // Null and overflow.
    EXPECT_EQ(MessageOf<EConvertError>([] { Variant("abc").ToInt64(); }),
              QStringLiteral("'abc' is not a valid integer value"));
    EXPECT_EQ(MessageOf<EConvertError>([] { Variant("1.5").ToDouble(); }),
              QStringLiteral("'1.5' is not a valid floating point value"));
    // An empty string is invalid as a number, unlike an Empty variant, which converts to 0.
    EXPECT_EQ(MessageOf<EConvertError>([] { Variant("").ToInt32(); }), QStringLiteral("'' is not a valid integer value"));
}

TEST(VariantTest, SameAs)
{
    EXPECT_TRUE(Variant().SameAs(Variant()));
    EXPECT_TRUE(Variant::Null().SameAs(Variant::Null()));
    EXPECT_FALSE(Variant().SameAs(Variant::Null()));
    EXPECT_TRUE(Variant(qint32(5)).SameAs(Variant(qint32(5))));
    // The kind is part of the comparison, so equal numbers of different kinds are not the same.
    EXPECT_FALSE(Variant(qint32(5)).SameAs(Variant(qint64(5))));
    // Doubles are compared without tolerance: 0.1 + 0.2 is slightly above 0.3.
    EXPECT_FALSE(Variant(0.1 + 0.2).SameAs(Variant(0.3)));
    // The == operator would call NaN unequal to itself; here two NaN values are the same.
    EXPECT_TRUE(Variant(std::nan("")).SameAs(Variant(std::nan(""))));
    EXPECT_TRUE(Variant("a").SameAs(Variant(QStringLiteral("a"))));
    EXPECT_FALSE(Variant("a").SameAs(Variant("A")));
    EXPECT_TRUE(Variant(TDateTime(1.5)).SameAs(Variant(TDateTime(1.5))));
    EXPECT_FALSE(Variant(TDateTime(1.5)).SameAs(Variant(1.5)));
    EXPECT_TRUE(Variant(Currency::FromRaw(3)).SameAs(Variant(Currency::FromRaw(3))));
    EXPECT_FALSE(Variant(true).SameAs(Variant(false)));
}

TEST(VariantTest, QVariantBridge)
{
    EXPECT_FALSE(Variant().ToQVariant().isValid());
    EXPECT_FALSE(Variant::Null().ToQVariant().isValid());
    // Empty and Null both become an invalid QVariant, which comes back as Null, so Empty does not
    // survive the round trip.
    EXPECT_TRUE(Variant::FromQVariant(QVariant()).IsNull());

    // SameAs also compares the kind, so an Int32 has to come back as Int32 and not merely as an
    // equal number.
    const Variant roundTrip[] = {Variant(qint32(-3)), Variant(qint64(1) << 40), Variant(2.25),
                                 Variant(QStringLiteral("x")), Variant(true), Variant(TDateTime(45121.5))};
    for (const Variant &v : roundTrip)
        EXPECT_TRUE(Variant::FromQVariant(v.ToQVariant()).SameAs(v)) << v.ToString().toStdString();

    EXPECT_EQ(Variant(Currency::FromRaw(12500)).ToQVariant().toDouble(), 1.25);
    EXPECT_EQ(Variant::FromQVariant(QVariant(QDate(2023, 7, 14))).Date().Value, 45121.0);
    // A time alone becomes a Date holding just the day fraction: 6 of 24 hours is 0.25.
    EXPECT_EQ(Variant::FromQVariant(QVariant(QTime(6, 0))).Date().Value, 0.25);
    // The upper half of the unsigned 32-bit range does not fit Int32, hence the wider kind.
    EXPECT_EQ(Variant::FromQVariant(QVariant(uint(7))).Type(), TVarType::Int64);
    // This value exceeds the qint64 maximum and becomes a Double, which cannot hold all its
    // digits.
    EXPECT_EQ(Variant::FromQVariant(QVariant(std::numeric_limits<qulonglong>::max())).Type(), TVarType::Double);
    // A type without a counterpart throws; it does not silently turn into Null.
    EXPECT_THROW(Variant::FromQVariant(QVariant(QPoint(1, 2))), EVariantError);
}

} // namespace
