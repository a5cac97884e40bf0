// Currency rounding, day numbers and their Qt forms, GUID text.
#include "uExceptions.h"
#include "uPlatformTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(CurrencyTest, FromDoubleRoundsHalfToEven)
{
    struct Case
    {
        double value;
        qint64 raw;
    };
    // Exact binary ties are the multiples of 1/32 with an odd count: they go to the even
    // ten-thousandth. Values just above or below a decimal tie round by their true value.
    const Case cases[] = {
        {0.03125, 312},        // 312.5 -> 312
        {0.09375, 938},        // 937.5 -> 938
        {0.15625, 1562},       // 1562.5 -> 1562
        {-0.03125, -312},
        {-0.09375, -938},
        {1.00005, 10001},      // the double lies above the tie
        {2.67, 26700},         // the double lies below 2.67
        {-2.67, -26700},
        {0.0, 0},
        {12345.6789, 123456789},
        {922337203685477.0, 9223372036854770000LL},
        {-922337203685477.0, -9223372036854770000LL},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Currency::FromDouble(c.value).Raw(), c.raw) << c.value;
}

// Below 2^52 ten-thousandths the rounding error of the double product decides; above it the
// product is rounded in extended precision. Both must agree with the exact product.
TEST(CurrencyTest, FromDoubleAgreesWithTheExactProduct)
{
    std::mt19937_64 random(20261213);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) {
        const int exponent = int(random() % 100) - 50;   // 2^-50 .. 2^49
        values.push_back(std::ldexp(double(random() >> 11) / double(1ULL << 53), exponent) * (i % 2 ? -1 : 1));
    }
    for (qint64 k = 0; k < 2000; ++k)   // ties and their neighbours, around 2^52 too
        for (const double base : {0.0, 450359962737.0, 900719925474.0}) {
            const double tie = base + (double(k) + 0.5) / 10000.0;
            values.insert(values.end(), {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)});
        }
    for (const double value : values) {
        const long double exact = static_cast<long double>(value) * 10000.0L;   // exact in 64 bits
        ASSERT_EQ(Currency::FromDouble(value).Raw(), static_cast<qint64>(std::nearbyintl(exact))) << value;
    }
}

TEST(CurrencyTest, FromDoubleRejectsOutOfRangeAndNonFinite)
{
    const double bad[] = {922337203685477.625, -922337203685478.0, 1e300,
                          std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double value : bad)
        EXPECT_THROW(Currency::FromDouble(value), EConvertError) << value;
}

TEST(CurrencyTest, ArithmeticIsExactAndWraps)
{
    EXPECT_EQ((Currency::FromRaw(1000) + Currency::FromRaw(2000)).Raw(), 3000);   // 0.1 + 0.2
    EXPECT_EQ((Currency::FromInt(1) - Currency::FromRaw(1)).Raw(), 9999);
    const Currency max = Currency::FromRaw(std::numeric_limits<qint64>::max());
    EXPECT_EQ((max + Currency::FromRaw(1)).Raw(), std::numeric_limits<qint64>::min());
    EXPECT_DOUBLE_EQ(Currency::FromRaw(-12345).ToDouble(), -1.2345);
}

struct DayCase
{
    QDate date;
    QTime time;
    double day;
};

TEST(DayNumberTest, EncodeAndDecode)
{
    // Negative day numbers keep the time of day counted forward from the day's start.
    const DayCase cases[] = {
        {QDate(1899, 12, 30), QTime(0, 0), 0.0},
        {QDate(1899, 12, 31), QTime(0, 0), 1.0},
        {QDate(1900, 1, 1), QTime(12, 0), 2.5},
        {QDate(1899, 12, 29), QTime(6, 0), -1.25},
        {QDate(1899, 12, 28), QTime(18, 0), -2.75},
        {QDate(1899, 12, 29), QTime(0, 0), -1.0},
        {QDate(2024, 2, 29), QTime(6, 0), 45351.25},
        {QDate(1, 1, 1), QTime(0, 0), -693593.0},
    };
    for (const DayCase &c : cases) {
        EXPECT_DOUBLE_EQ(krd::EncodeDayNumber(c.date, c.time), c.day) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(krd::DayNumberDate(c.day), c.date) << c.day;
        EXPECT_EQ(krd::DayNumberTime(c.day), c.time) << c.day;
    }
}

TEST(DayNumberTest, DecodeRoundsToTheMillisecond)
{
    const double ms = 1.0 / 86400000.0;
    struct Case
    {
        double day;
        QDate date;
        QTime time;
    };
    const Case cases[] = {
        {0.5 + 0.4 * ms, QDate(1899, 12, 30), QTime(12, 0)},
        {0.5 + 0.6 * ms, QDate(1899, 12, 30), QTime(12, 0, 0, 1)},
        {0.5 - 0.6 * ms, QDate(1899, 12, 30), QTime(11, 59, 59, 999)},
        // Rounding up to midnight moves to the next calendar day, also below day 0.
        {1.0 - 0.3 * ms, QDate(1899, 12, 31), QTime(0, 0)},
        {-1.0 - (1.0 - 0.3 * ms), QDate(1899, 12, 30), QTime(0, 0)},
        {-0.5, QDate(1899, 12, 30), QTime(12, 0)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(krd::DayNumberDate(c.day), c.date) << c.day;
        EXPECT_EQ(krd::DayNumberTime(c.day), c.time) << c.day;
    }
}

TEST(DayNumberTest, EmptyDateAndInvalidInput)
{
    const QDate empty = krd::DayNumberDate(EmptyDate);
    ASSERT_TRUE(empty.isValid());
    EXPECT_EQ(empty.toJulianDay(), 2415019 - 700000);
    EXPECT_EQ(krd::EncodeDayNumber(empty, QTime(0, 0)), EmptyDate);

    EXPECT_FALSE(krd::DayNumberDate(std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_FALSE(krd::DayNumberTime(std::numeric_limits<double>::infinity()).isValid());
    EXPECT_EQ(krd::EncodeDayNumber(QDate(), QTime(1, 0)), 0.0);
}

TEST(DayNumberTest, QtConversions)
{
    const QDateTime dt(QDate(2023, 7, 14), QTime(13, 45, 30, 250), Qt::LocalTime);
    const TDateTime day = DateTimeFromQt(dt);
    EXPECT_EQ(DateTimeToQt(day), dt);
    EXPECT_NEAR(day.Value, 45121.0 + (13 * 3600 + 45 * 60 + 30.25) / 86400.0, 1e-9);

    EXPECT_EQ(DateFromQt(QDate(2023, 7, 14)).Value, 45121.0);
    EXPECT_EQ(DateToQt(TDate(45121.75)), QDate(2023, 7, 14));
    EXPECT_EQ(TimeFromQt(QTime(18, 0)).Value, 0.75);
    EXPECT_EQ(TimeToQt(TTime(45121.75)), QTime(18, 0));

    // A UTC value is taken as the local wall-clock time it stands for.
    const QDateTime utc = dt.toUTC();
    EXPECT_EQ(DateTimeFromQt(utc).Value, day.Value);

    EXPECT_EQ(DateTimeFromQt(QDateTime()).Value, 0.0);
    EXPECT_EQ(TimeFromQt(QTime()).Value, 0.0);
}

TEST(GuidTest, TextIsUpperCaseWithBraces)
{
    const TGUID guid(QStringLiteral("{a1b2c3d4-e5f6-4711-8899-aabbccddeeff}"));
    EXPECT_EQ(GuidToString(guid), QStringLiteral("{A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF}"));
    EXPECT_EQ(GuidToString(TGUID()), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
}

} // namespace
