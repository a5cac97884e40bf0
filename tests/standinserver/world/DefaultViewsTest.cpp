// The demo world fills every screen: each screen's first request, as the screen makes it when
// it opens (today is 2020-11-20), answers rows. Also the demo data the screens read codes from:
// status and remark codes apart, a description for every system setting, milkings that end after
// they start, and one session of a recorder's size.

#include "WorldTestSupport.h"

#include <QJsonDocument>

#include <functional>

using namespace StandInTest;

namespace {

// Puts a fixed midnight suffix behind the day instead of converting a date-time, so the machine's
// time zone cannot shift it: 20 November 2020 gives 2020-11-20T00:00:00.000Z.
QString QueryDay(const QDate &ADate)
{
    return ADate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000Z");
}

QByteArray JsonBody(const QJsonObject &AObject)
{
    return QJsonDocument(AObject).toJson(QJsonDocument::Compact);
}

// The body of a planning request. Its days go as plain ISO dates (2020-11-20), without the time
// part QueryDay adds, and the empty Samplers array names no sampler.
QJsonObject PlanningSearch(const QDate &AStart, const QDate &AEnd)
{
    return QJsonObject{{QStringLiteral("StartDate"), AStart.toString(Qt::ISODate)},
                       {QStringLiteral("EndDate"), AEnd.toString(Qt::ISODate)},
                       {QStringLiteral("Samplers"), QJsonArray()}};
}

// The rows of an answer: the array itself, or the array under a key of the object ("A.B" goes
// one object deeper).
QJsonArray RowsOf(const THttpResult &AResult, const QString &AKey)
{
    // A body that is not JSON parses to a null document, whose array and object are both empty, so
    // a broken answer counts as no rows.
    const QJsonDocument document = QJsonDocument::fromJson(AResult.Body);
    if (AKey.isEmpty())
        return document.array();
    // Goes down one key at a time: "MPRProgress.ProgressLines" first takes MPRProgress, then
    // ProgressLines inside it. A missing key or a value of another type turns into an empty object
    // on the next step, and so into an empty array at the end.
    QJsonValue value = document.object();
    for (const QString &part : AKey.split(QLatin1Char('.')))
        value = value.toObject().value(part);
    return value.toArray();
}

// Finds the first entry with the given code. The text is empty both for an unknown code and for an
// entry without a description, so a caller's isEmpty check covers the two cases at once.
QString Description(const QJsonArray &ACodes, const QJsonValue &ACode)
{
    // Both codes are read with toInt, which gives 0 for a missing or non-numeric value; callers
    // with optional codes therefore test for a value before they look it up.
    for (const QJsonValue &code : ACodes)
        if (code.toObject().value(QStringLiteral("code")).toInt() == ACode.toInt())
            return code.toObject().value(QStringLiteral("description1")).toString();
    return {};
}

} // namespace

// Adds nothing to TWorldTest; deriving from it gives these tests a suite name of their own with
// the same set-up.
class DefaultViewsTest : public TWorldTest
{
};

TEST_F(DefaultViewsTest, EveryScreensFirstRequestAnswersRows)
{
    const QDate today = Day();
    // With today at 2020-11-20 this is 2021-01-20, and the sessions page then starts 24 months
    // earlier, at 2019-01-20.
    const QDate sessionsEnd = today.addMonths(2);
    // One request and the place of its rows in the answer. Two entries may share a path and differ
    // in RowsKey or in dates, as the farm overview and the unplanned search do.
    struct TView
    {
        const char *Screen;
        QByteArray Verb;
        QString Path;
        QList<QPair<QString, QString>> Query;
        // An object without members means that the request has no body.
        QJsonObject Body;
        QString RowsKey;   // empty: the answer is the array of rows
    };
    // The dates are counted from today, so they move along with the world's day. For 2020-11-20
    // the completion overview asks for 3 to 17 November, planned for 20 November to 4 December,
    // unplanned for 21 November to 20 December and overdue for 21 October to 20 November.
    const TView views[] = {
        {"Farms: the farm list", "GET", QStringLiteral("/farms/searchlist"),
         {{QStringLiteral("OrderField"), QStringLiteral("UBN")}, {QStringLiteral("Order"), QStringLiteral("0")}}, {}, {}},
        {"Farms: the first farm's sessions", "GET", QStringLiteral("/farms/overviewform"),
         {{QStringLiteral("FARMID"), QStringLiteral("1")}}, {}, QStringLiteral("MPRList")},
        {"Farms: the first farm's progress band", "GET", QStringLiteral("/farms/overviewform"),
         {{QStringLiteral("FARMID"), QStringLiteral("1")}}, {}, QStringLiteral("MPRProgress.ProgressLines")},
        {"Farms: the animals page", "GET", QStringLiteral("/farms/animals"), {{QStringLiteral("FARMID"), QStringLiteral("1")}}, {}, {}},
        {"Farms: the sessions page", "GET", QStringLiteral("/mpr"),
         {{QStringLiteral("FARMID"), QStringLiteral("1")},
          {QStringLiteral("START"), QueryDay(sessionsEnd.addMonths(-24))},
          {QStringLiteral("END"), QueryDay(sessionsEnd)}},
         {}, {}},
        {"Completion overview", "GET", QStringLiteral("/mpr/overview/completion"),
         {{QStringLiteral("STARTDATE"), QueryDay(today.addDays(-17))}, {QStringLiteral("ENDDATE"), QueryDay(today.addDays(-3))}},
         {}, QStringLiteral("Items")},
        {"Completion overview: ICAR frequency", "POST", QStringLiteral("/mpr/overview/icarfrequency"), {},
         QJsonObject{{QStringLiteral("StartYear"), 2020}, {QStringLiteral("StartNumber"), 1}, {QStringLiteral("EndNumber"), 2},
                     {QStringLiteral("MPRType"), QJsonValue::Null}, {QStringLiteral("IncludeVacationMonth"), false}},
         QStringLiteral("Items")},
        {"Planning: planned", "POST", QStringLiteral("/planning/planned"), {}, PlanningSearch(today, today.addDays(14)),
         QStringLiteral("PlanningItems")},
        {"Planning: unplanned", "POST", QStringLiteral("/planning/unplanned"), {},
         PlanningSearch(today.addDays(1), today.addDays(30)), QStringLiteral("PlanningItems")},
        {"Planning: overdue", "POST", QStringLiteral("/planning/unplanned"), {}, PlanningSearch(today.addDays(-30), today),
         QStringLiteral("PlanningItems")},
        {"Printing: finished reports", "GET", QStringLiteral("/results"), {{QStringLiteral("PRINTED"), QStringLiteral("0")}}, {}, {}},
        {"Printing: expired reports", "GET", QStringLiteral("/results"), {}, {}, {}},
        {"Users", "GET", QStringLiteral("/users"), {}, {}, {}},
        {"Groups", "GET", QStringLiteral("/groups"), {}, {}, {}},
        {"System settings: live", "GET", QStringLiteral("/settings"), {{QStringLiteral("TESTMODE"), QStringLiteral("False")}}, {},
         QStringLiteral("Settings")},
        {"System settings: test", "GET", QStringLiteral("/settings"), {{QStringLiteral("TESTMODE"), QStringLiteral("True")}}, {},
         QStringLiteral("Settings")},
        {"System settings: conception services", "GET", QStringLiteral("/conceptionservices"), {}, {}, {}},
        {"Companies", "GET", QStringLiteral("/company"), {}, {}, {}},
    };
    for (const TView &view : views) {
        // An empty Body is sent as no bytes at all; JsonBody would turn it into the two characters
        // {}.
        const THttpResult answer =
            Call(view.Verb, view.Path, view.Query, QStringLiteral("admin"), view.Body.isEmpty() ? QByteArray() : JsonBody(view.Body));
        // A wrong status ends the test here, because the rows of an error answer mean nothing. An
        // empty screen below is only noted, so one run can list several of them.
        ASSERT_EQ(answer.Status, 200) << view.Screen << ": " << answer.Body.toStdString();
        EXPECT_FALSE(RowsOf(answer, view.RowsKey).isEmpty()) << view.Screen << " opens empty: " << answer.Body.left(300).toStdString();
    }
}

// Counts per session the animals that have both a weight and a bottle place, and keeps the largest
// count. One large session is enough; the others may be small.
TEST_F(DefaultViewsTest, OneSessionHasARecordersNumberOfAnimalsWithYieldsRacksAndBottles)
{
    // Starting from 0 makes a world without sessions fail the last check instead of passing
    // unseen.
    int largest = 0;
    for (const QJsonValue &value : Store().Array(QStringLiteral("mprs"))) {
        const QJsonObject session = value.toObject();
        const QString id = QString::number(session.value(QStringLiteral("MPRID")).toInteger());
        // The first ten characters are the date part, so a stored value with a time behind it is
        // read as well.
        const QDate day = QDate::fromString(session.value(QStringLiteral("MCDate")).toString().left(10), Qt::ISODate);
        const THttpResult answer =
            Call("GET", QStringLiteral("/mpr/animals"), {{QStringLiteral("MPRID"), id}, {QStringLiteral("DATE"), QueryDay(day)}});
        ASSERT_EQ(answer.Status, 200) << id.toStdString();
        int complete = 0;
        for (const QJsonValue &row : answer.Array()) {
            // The flags are gathered over all yields of one animal, so the weight may come from
            // one milking and the bottle from another.
            bool sampled = false;
            bool weighed = false;
            for (const QJsonValue &yield : row.toObject().value(QStringLiteral("Yields")).toArray()) {
                // A null or missing yield is not a number and does not count; a yield of 0 does.
                weighed = weighed || yield.toObject().value(QStringLiteral("Yield")).isDouble();
                // Rack and row must stand in the same yield, since half a place does not locate a
                // bottle.
                sampled = sampled
                          || (yield.toObject().value(QStringLiteral("RACK_NUMBER")).isDouble()
                              && yield.toObject().value(QStringLiteral("ROW_NR")).isDouble());
            }
            // For example, 45 animals of which 5 have no rack number give 40, which is just
            // enough.
            complete += sampled && weighed ? 1 : 0;
        }
        largest = std::max(largest, complete);
    }
    EXPECT_GE(largest, 40);
}

// Checks the two lists against the boundary of 50 first, then looks up the codes that other demo
// data takes from them.
TEST_F(DefaultViewsTest, StatusCodesStayClearOfTheRemarkCodes)
{
    // Batch entry stores a code below 50 as a remark and one of 50 or more as a status.
    const QJsonObject codes = Store().Object(QStringLiteral("codelists"));
    const QJsonArray statuses = codes.value(QStringLiteral("MCStatusProdCodes")).toArray();
    const QJsonArray remarks = codes.value(QStringLiteral("MCRemarkCodes")).toArray();
    // Without these two checks the loops below would pass on empty lists without having compared
    // anything.
    ASSERT_FALSE(statuses.isEmpty());
    ASSERT_FALSE(remarks.isEmpty());
    for (const QJsonValue &status : statuses)
        EXPECT_GE(status.toObject().value(QStringLiteral("code")).toInt(), 50) << status.toObject().value(QStringLiteral("description1")).toString().toStdString();
    for (const QJsonValue &remark : remarks)
        EXPECT_LT(remark.toObject().value(QStringLiteral("code")).toInt(), 50) << remark.toObject().value(QStringLiteral("description1")).toString().toStdString();
    // Every code the null list names is one of the two lists.
    for (const QJsonValue &entry : codes.value(QStringLiteral("MCNullRemStatCodes")).toArray()) {
        const QJsonValue code = entry.toObject().value(QStringLiteral("code"));
        // Fails only when neither list knows the code; one description is enough.
        EXPECT_FALSE(Description(statuses, code).isEmpty() && Description(remarks, code).isEmpty()) << code.toInt();
    }
    // Stored rows and animals use codes of their own list.
    for (const QJsonValue &value : Store().Array(QStringLiteral("milkyields"))) {
        const QJsonObject row = value.toObject();
        // A value of 0, null or a missing key means that the row has no status, so there is
        // nothing to look up.
        if (row.value(QStringLiteral("AnimalStatus")).toInt() > 0) {
            EXPECT_FALSE(Description(statuses, row.value(QStringLiteral("AnimalStatus"))).isEmpty());
        }
        if (row.value(QStringLiteral("MCRemark")).toInt() > 0) {
            EXPECT_FALSE(Description(remarks, row.value(QStringLiteral("MCRemark"))).isEmpty());
        }
    }
    for (const QJsonValue &value : Store().Array(QStringLiteral("animals"))) {
        // Here any number is looked up, 0 included; only an animal without a numeric status is
        // passed over.
        if (value.toObject().value(QStringLiteral("Status")).isDouble()) {
            EXPECT_FALSE(Description(statuses, value.toObject().value(QStringLiteral("Status"))).isEmpty());
        }
    }
}

TEST_F(DefaultViewsTest, EverySystemSettingHasADescriptionOfItsOwn)
{
    const QJsonArray descriptions = Store().Object(QStringLiteral("codelists")).value(QStringLiteral("Codelist")).toArray();
    QSet<QString> seen;
    for (const QJsonValue &value : Store().Array(QStringLiteral("settings"))) {
        const QJsonObject setting = value.toObject();
        // The setting carries a code in SettingType; its text stands in the general code list.
        const QString description = Description(descriptions, setting.value(QStringLiteral("SettingType")));
        EXPECT_FALSE(description.isEmpty()) << setting.value(QStringLiteral("ID")).toInt();
        // One description per setting of an environment, not a name shared by a kind of value.
        const QString key = description + (setting.value(QStringLiteral("IsTest")).toBool() ? QStringLiteral("/test") : QString());
        // The suffix keeps environments apart: a live and a test setting with the same description
        // give two keys, while two live ones collide here.
        EXPECT_FALSE(seen.contains(key)) << description.toStdString();
        // Added after the check, or each setting would find itself.
        seen.insert(key);
    }
}

// The order is strict: a milking that ends at the minute it starts fails too.
TEST_F(DefaultViewsTest, EveryMilkingEndsAfterItStarts)
{
    for (const QJsonValue &value : Store().Array(QStringLiteral("mprs"))) {
        const QJsonObject session = value.toObject();
        for (int milking = 1; milking <= 3; ++milking) {
            const QJsonValue start = session.value(QStringLiteral("MILKING%1_START").arg(milking));
            const QJsonValue end = session.value(QStringLiteral("MILKING%1_END").arg(milking));
            // A session with fewer than three milkings lacks some of these times; a pair with only
            // one time cannot be compared either.
            if (!start.isString() || !end.isString())
                continue;
            const auto from = StandInParseDateTime(start.toString());
            const auto to = StandInParseDateTime(end.toString());
            // Both texts must have been parsed before the next line dereferences the results.
            ASSERT_TRUE(from && to);
            EXPECT_LT(*from, *to) << "session " << session.value(QStringLiteral("MPRID")).toInt() << " milking " << milking;
        }
    }
}
