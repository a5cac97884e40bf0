// Date texts at the ends of the calendar, times alone with a zone, zone offsets, Assign and
// null under an array key.

#include "../serialization/SerializationFixture.h"

#include <QTimeZone>

#include <cmath>
#include <cstdlib>

namespace {

constexpr double HalfMs = 0.5 / 86400000.0;

double Days(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return MakeDateTime(y, m, d, h, mi, s, ms).Value;
}

// Switches the process's zone for one test body.
void UseZone(const char *AZone)
{
    qputenv("TZ", AZone);
    tzset();
}

// The time of day of a value, in milliseconds.
qint64 MsOfDay(double AValue)
{
    const qint64 total = qint64(std::llround(AValue * 86400000.0));
    return ((total % 86400000) + 86400000) % 86400000;
}

} // namespace

TEST_F(SerializationTest, TheWriterKeepsYearsWithinTheCalendarAndTheReaderReadsThemBack)
{
    const double last = Days(9999, 12, 31, 23, 59, 59, 999);
    const double first = Days(1, 1, 1);
    struct
    {
        double Value;
        double Expected;   // what reads back
    } cases[] = {
        {last, last},
        {Days(9999, 12, 31, 23, 30), Days(9999, 12, 31, 23, 30)},
        {last + 1.0 / 24, last},          // 10000-01-01 00:59:59.999
        {last + 400.0, last},
        {1.0e12, last},
        {first, first},
        {Days(1, 1, 1, 0, 10), Days(1, 1, 1, 0, 10)},
        {first - 1.0, first},
        {-700000.0, first},               // the empty date
        {-1.0e12, first},
    };
    for (TJsonDateTimeBehavior behavior : {dtbNoTZ, dtbNormal, dtbNormalAsUTC}) {
        for (const auto &c : cases) {
            const QString text = JsonUtils::DateTimeToJSON(TDateTime(c.Value), dtfDateTime, behavior);
            SCOPED_TRACE(text.toStdString());
            const int dash = text.indexOf(QLatin1Char('-'));
            ASSERT_EQ(dash, 4);
            const int year = text.left(4).toInt();
            EXPECT_GE(year, 1);
            EXPECT_LE(year, 9999);
            double back = 0;
            ASSERT_NO_THROW(back = JsonUtils::JSONToDateTime(text, dtfDateTime).Value);
            // Under UTC the first moment is clamped in UTC (local mean time is 19:32 ahead of it),
            // so it reads back as that instant.
            if (behavior == dtbNormalAsUTC && c.Expected < first + 1.0 / 24) {
                EXPECT_EQ(text, QStringLiteral("0001-01-01T00:00:00.0Z"));
                EXPECT_TRUE(JsonUtils::DateTimeToJSON(TDateTime(back), dtfDateTime, dtbNoTZ)
                                .startsWith(QStringLiteral("0001-01-01T00:")));
            } else {
                EXPECT_NEAR(back, c.Expected, HalfMs);
            }
        }
    }
    EXPECT_EQ(JsonUtils::DateTimeToJSON(TDateTime(last + 1), dtfDateTime, dtbNoTZ),
              QStringLiteral("9999-12-31T23:59:59.999"));
    EXPECT_EQ(JsonUtils::DateTimeToJSON(TDateTime(last + 1), dtfDate, dtbNoTZ), QStringLiteral("9999-12-31"));
    EXPECT_EQ(JsonUtils::DateTimeToJSON(TDateTime(-700000.0), dtfDate, dtbNoTZ), QStringLiteral("0001-01-01"));
    EXPECT_EQ(JsonUtils::DateTimeToJSON(TDateTime(Days(1, 1, 1, 0, 10)), dtfDateTime, dtbNormalAsUTC),
              QStringLiteral("0001-01-01T00:00:00.0Z"));
}

TEST_F(SerializationTest, TheCommonNoEndDateReadsAsTheLastLocalMillisecond)
{
    const double last = Days(9999, 12, 31, 23, 59, 59, 999);
    // One hour east of UTC the instant lies past the calendar's end: it stays the last moment.
    for (const char *text : {"9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999-05:00"}) {
        SCOPED_TRACE(text);
        const double value = JsonUtils::JSONToDateTime(QString::fromLatin1(text), dtfDateTime).Value;
        EXPECT_NEAR(value, last, HalfMs);
        EXPECT_EQ(JsonUtils::DateTimeToJSON(TDateTime(value), dtfDateTime, dtbNoTZ),
                  QStringLiteral("9999-12-31T23:59:59.999"));
    }
    EXPECT_NEAR(JsonUtils::JSONToDateTime(QStringLiteral("0001-01-01T00:00:00.0+01:00"), dtfDateTime).Value,
                Days(1, 1, 1), HalfMs);
    // Through a payload member, in each behaviour.
    for (TJsonDateTimeBehavior behavior : {dtbNoTZ, dtbNormal, dtbNormalAsUTC}) {
        JsonDefaultDateTimeBehavior = behavior;
        auto a = Deserialize::CreateFromJSon<TSampleAnimal>(
            QStringLiteral(R"({"Born":"9999-12-31T23:59:59.999Z","NBorn":"0001-01-01T00:00:00.0Z"})"), false);
        ASSERT_TRUE(a);
        auto b = Deserialize::CreateFromJSon<TSampleAnimal>(Json(*a), false);
        ASSERT_TRUE(b) << qPrintable(Json(*a));
        EXPECT_NEAR(b->Born.Value, last, HalfMs);
        EXPECT_EQ(Json(*b), Json(*a));
    }
}

TEST_F(SerializationTest, AYearTheCalendarCannotHoldIsAnError)
{
    for (const char *text : {"10000-01-01T00:59:59.999", "10000-01-01", "-10000-01-01", "0000-12-31T23:00:00.0Z",
                             "123456-01-01"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(JsonUtils::JSONToDateTime(QString::fromLatin1(text), dtfDateTime), EConvertError);
    }
    // Digits without any dash are still no date at all.
    EXPECT_EQ(JsonUtils::JSONToDateTime(QStringLiteral("20200305"), dtfDateTime).Value, 0);
    EXPECT_EQ(JsonUtils::JSONToDateTime(QStringLiteral("202003050"), dtfDateTime).Value, 0);
    // An object reader gives no object for it; it never reads as day zero.
    EXPECT_FALSE(Deserialize::CreateFromJSon<TSampleAnimal>(QStringLiteral(R"({"Born":"10000-01-01T00:00:00.0"})"),
                                                            false));
}

TEST_F(SerializationTest, ZoneOffsetsBeyondFourteenHoursAreRefused)
{
    struct
    {
        const char *Text;
        bool Valid;
    } cases[] = {
        {"2020-03-05T12:00:00.0+14:00", true},  {"2020-03-05T12:00:00.0-12:00", true},
        {"2020-03-05T12:00:00.0-14:00", true},  {"2020-03-05T12:00:00.0+05:45", true},
        {"2020-03-05T12:00:00.0+14:01", false}, {"2020-03-05T12:00:00.0+65:00", false},
        {"2020-03-05T12:00:00.0-15:00", false}, {"2020-03-05T12:00:00.0+01:60", false},
        {"2020-03-05T12:00:00.0+9999", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        if (c.Valid)
            EXPECT_NO_THROW(JsonUtils::JSONToDateTime(QString::fromLatin1(c.Text), dtfDateTime));
        else
            EXPECT_THROW(JsonUtils::JSONToDateTime(QString::fromLatin1(c.Text), dtfDateTime), EConvertError);
    }
    EXPECT_NEAR(JsonUtils::JSONToDateTime(QStringLiteral("2020-03-05T12:00:00.0+14:00"), dtfDateTime).Value,
                Days(2020, 3, 4, 23), HalfMs);
}

// A time alone has no date, so it is converted with the offset its zone has today, not with
// the local mean time of 30 December 1899.
TEST_F(SerializationTest, ATimeAloneWithAZoneIsTheTimeTheSenderMeant)
{
    const int todayOffset = QTimeZone("Europe/Amsterdam").offsetFromUtc(QDateTime::currentDateTimeUtc());
    const qint64 expected = (12 * 3600 + todayOffset) * qint64(1000);
    EXPECT_EQ(MsOfDay(JsonUtils::JSONToDateTime(QStringLiteral("12:00:00Z"), dtfTime).Value), expected);
    EXPECT_EQ(MsOfDay(JsonUtils::JSONToDateTime(QStringLiteral("T12:00:00.0Z"), dtfDateTime).Value), expected);

    // A zone without summer time gives exact answers.
    UseZone("Asia/Kolkata");
    struct
    {
        const char *Text;
        int H, M, S, Ms;
    } cases[] = {
        {"12:00:00Z", 17, 30, 0, 0},
        {"12:00:00.0+05:30", 12, 0, 0, 0},
        {"07:08:09.5+01:00", 11, 38, 9, 5},
        {"20:00:00.0Z", 1, 30, 0, 0},   // past midnight: still a time of day
        {"07:08:09.5", 7, 8, 9, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        const double value = JsonUtils::JSONToDateTime(QString::fromLatin1(c.Text), dtfTime).Value;
        EXPECT_EQ(MsOfDay(value), ((c.H * 60 + c.M) * 60 + c.S) * qint64(1000) + c.Ms);
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 1);
    }
    // The writer uses the same rule, so every behaviour reads back to the same time.
    const TDateTime at(Days(1899, 12, 30, 7, 8, 9, 5));
    EXPECT_EQ(JsonUtils::DateTimeToJSON(at, dtfTime, dtbNormal), QStringLiteral("07:08:09.5+05:30"));
    EXPECT_EQ(JsonUtils::DateTimeToJSON(at, dtfTime, dtbNormalAsUTC), QStringLiteral("01:38:09.5Z"));
    for (TJsonDateTimeBehavior behavior : {dtbNoTZ, dtbNormal, dtbNormalAsUTC}) {
        const QString text = JsonUtils::DateTimeToJSON(at, dtfTime, behavior);
        EXPECT_NEAR(JsonUtils::JSONToDateTime(text, dtfTime).Value, at.Value, HalfMs) << qPrintable(text);
    }
}

TEST_F(SerializationTest, TheZoneFollowsTheProcessSetting)
{
    // The zone is looked up once, but a changed setting is still followed.
    const double value = Days(2020, 3, 5, 7, 8, 9, 5);
    EXPECT_EQ(JsonUtils::DateTimeToJSON(TDateTime(value), dtfDateTime, dtbNormal),
              QStringLiteral("2020-03-05T07:08:09.5+01:00"));
    UseZone("Asia/Kolkata");
    EXPECT_EQ(JsonUtils::DateTimeToJSON(TDateTime(value), dtfDateTime, dtbNormal),
              QStringLiteral("2020-03-05T07:08:09.5+05:30"));
    EXPECT_NEAR(JsonUtils::JSONToDateTime(QStringLiteral("2020-03-05T01:38:09.5Z"), dtfDateTime).Value, value, HalfMs);
    UseZone("UTC");
    EXPECT_EQ(JsonUtils::DateTimeToJSON(TDateTime(value), dtfDateTime, dtbNormal),
              QStringLiteral("2020-03-05T07:08:09.5Z"));
}

TEST_F(SerializationTest, AssignKeepsMembersTheSourceLeavesOut)
{
    TSampleAnimal target;
    target.NName = QStringLiteral("kept");
    target.NCount = 7;
    target.Created = MakeDateTime(2001, 1, 1);
    target.Breed = std::make_unique<TSampleCode>();
    target.Breed->Code = 3;
    target.Numbers = {1, 2};
    target.Name = QStringLiteral("old");

    TSampleAnimal source;
    source.Name = QStringLiteral("new");
    source.Count = 9;
    source.NCount = 8;
    source.Tags = {QStringLiteral("t")};
    target.Assign(source);

    // Written by the source: copied.
    EXPECT_EQ(target.Name, QStringLiteral("new"));
    EXPECT_EQ(target.Count, 9);
    EXPECT_EQ(target.NCount, QXNullable<qint32>(8));
    EXPECT_EQ(target.Tags, std::vector<QString>{QStringLiteral("t")});
    // Left out by the source (null, nil): kept.
    EXPECT_EQ(target.NName, QXNullable<QString>(QStringLiteral("kept")));
    EXPECT_EQ(target.Created, QXNullable<TDateTime>(MakeDateTime(2001, 1, 1)));
    ASSERT_TRUE(target.Breed);
    EXPECT_EQ(target.Breed->Code, 3);
    // An array is always read: the source's empty array empties it.
    EXPECT_TRUE(target.Numbers.empty());
}

TEST_F(SerializationTest, NullUnderAnArrayKeyFailsTheRead)
{
    for (const char *text : {R"({"Numbers":null})", R"({"Codes":null})", R"({"Tags":null})", R"({"Moments":null})"}) {
        SCOPED_TRACE(text);
        TSampleAnimal a;
        TJsonDocument doc;
        doc.Parse(text);
        EXPECT_THROW(Deserialize::DoProcessJSon(&a, doc, false), EJsonCastError);
        EXPECT_THROW(Deserialize::DoProcessJSon(&a, doc, true), EJsonCastError);
        // The object reader gives no object; the list reader lets the failure through.
        EXPECT_FALSE(Deserialize::CreateFromJSon<TSampleAnimal>(QString::fromLatin1(text), false));
        const QString list = QStringLiteral("[{},%1]").arg(QString::fromLatin1(text));
        EXPECT_THROW(Deserialize::CreateListFromJSon<TSampleAnimal>(list), EJsonCastError);
    }
    // An absent key is still an empty array.
    TSampleAnimal a;
    a.Numbers = {1};
    Deserialize::FromJSon(&a, QStringLiteral("{}"), true);
    EXPECT_TRUE(a.Numbers.empty());
    EXPECT_TRUE(Deserialize::CreateFromJSon<TSampleAnimal>(QStringLiteral(R"({"Numbers":[]})"), false));
}
