// The resources several screens share, over real HTTP against the demo world: the farm list
// and its order, the farm user's view, sessions by date, removing a session, animals,
// companies, samplers, and the rights of each.

#include "WorldTestSupport.h"

#include <QCollator>

#include <algorithm>

using namespace StandInTest;

namespace {

// Keeps the order and the duplicates of the array, so comparing two of these lists also compares
// their order. A row without the key gives 0.
QList<qint64> Ids(const QJsonArray &AArray, const QString &AKey)
{
    QList<qint64> ids;
    for (const QJsonValue &value : AArray)
        ids << static_cast<qint64>(value.toObject().value(AKey).toDouble());
    return ids;
}

// The Z is literal text and no time zone is applied, so the day sent is exactly the day given.
QString QueryDay(const QDate &ADate)
{
    return ADate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000Z");
}

} // namespace

// Sorts the stored farms itself and compares the server's list with the result place by place, for
// two fields in both directions.
TEST_F(TWorldTest, FarmListIsSortedByTheAskedFieldAndOrder)
{
    const QJsonArray farms = Store().Array(QStringLiteral("farms"));
    // With a handful of farms a wrong order has room to show; a list of one would pass in any
    // order.
    ASSERT_GE(farms.size(), 4);
    // Field and Order are sent as they stand, while Key and Descending drive the expected sort.
    // Field and Key differ because the request says FARMNAME where the stored farm says name.
    struct TCase
    {
        QString Field;
        QString Order;
        QString Key;
        bool Descending;
    };
    const TCase cases[] = {
        {QStringLiteral("UBN"), QStringLiteral("0"), QStringLiteral("UBN"), false},
        {QStringLiteral("UBN"), QStringLiteral("1"), QStringLiteral("UBN"), true},
        {QStringLiteral("FARMNAME"), QStringLiteral("0"), QStringLiteral("name"), false},
        {QStringLiteral("FARMNAME"), QStringLiteral("1"), QStringLiteral("name"), true},
    };
    // Names are compared by the rules of the locale and without regard to case; a plain string
    // comparison would put a lower-case name after all the upper-case ones.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (const TCase &c : cases) {
        QList<QJsonObject> expected;
        for (const QJsonValue &farm : farms)
            expected << farm.toObject();
        // Farms that compare equal keep their stored order. Descending turns the comparison round
        // instead of reversing the list, so equal farms stay in stored order there too, and the
        // server has to do the same to match row by row.
        std::stable_sort(expected.begin(), expected.end(), [&](const QJsonObject &A, const QJsonObject &B) {
            const int compared = collator.compare(A.value(c.Key).toString(), B.value(c.Key).toString());
            return c.Descending ? compared > 0 : compared < 0;
        });
        const THttpResult result =
            Call("GET", QStringLiteral("/farms/searchlist"), {{QStringLiteral("OrderField"), c.Field}, {QStringLiteral("Order"), c.Order}});
        ASSERT_EQ(result.Status, 200) << result.Body.toStdString();
        const QJsonArray rows = result.Array();
        // Must hold before the loop, which uses the same index in both lists.
        ASSERT_EQ(rows.size(), expected.size()) << c.Field.toStdString();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QJsonObject row = rows.at(i).toObject();
            EXPECT_EQ(row.value(QStringLiteral("ID")), expected.at(i).value(QStringLiteral("ID"))) << c.Field.toStdString() << i;
            // "Name" of the list is the farm's "name".
            EXPECT_EQ(row.value(QStringLiteral("Name")).toString(), expected.at(i).value(QStringLiteral("name")).toString());
            EXPECT_EQ(row.value(QStringLiteral("UBN")).toString(), expected.at(i).value(QStringLiteral("UBN")).toString());
        }
    }
    // Each of these two requests leaves the other parameter out. The list is also served without
    // any parameters, as the next test shows, so the 400 comes from the unknown value itself.
    EXPECT_EQ(Call("GET", QStringLiteral("/farms/searchlist"), {{QStringLiteral("OrderField"), QStringLiteral("PLACE")}}).Status, 400);
    EXPECT_EQ(Call("GET", QStringLiteral("/farms/searchlist"), {{QStringLiteral("Order"), QStringLiteral("down")}}).Status, 400);
}

// Asks for the same list as different users, without parameters, and compares the status and the
// farms each one gets.
TEST_F(TWorldTest, FarmUsersSeeTheirOwnFarmOnly)
{
    struct TCase
    {
        QString User;
        int Status;
        QList<qint64> Farms;   // empty: every farm
    };
    const TCase cases[] = {
        {QStringLiteral("farmer"), 200, {1}},
        {QStringLiteral("vandijk"), 200, {2}},
        {QStringLiteral("zuiderhoeve"), 401, {}},   // disabled
        {QStringLiteral("viewer"), 200, {}},
        {QStringLiteral("staff"), 200, {}},
    };
    for (const TCase &c : cases) {
        const THttpResult result = Call("GET", QStringLiteral("/farms/searchlist"), {}, c.User);
        ASSERT_EQ(result.Status, c.Status) << c.User.toStdString();
        // A refused user gets no list, so there is nothing more to compare.
        if (c.Status != 200)
            continue;
        // For a user who sees all farms the number of rows is compared with the store; for a farm
        // user the ids must match exactly.
        if (c.Farms.isEmpty())
            EXPECT_EQ(result.Array().size(), Store().Array(QStringLiteral("farms")).size()) << c.User.toStdString();
        else
            EXPECT_EQ(Ids(result.Array(), QStringLiteral("ID")), c.Farms) << c.User.toStdString();
    }
    // Another farm's sessions and animals are not theirs.
    EXPECT_EQ(Call("GET", QStringLiteral("/mpr"), {{QStringLiteral("FARMID"), QStringLiteral("2")}}, QStringLiteral("farmer")).Status, 403);
    EXPECT_EQ(Call("GET", QStringLiteral("/farms/animals"), {{QStringLiteral("FARMID"), QStringLiteral("2")}}, QStringLiteral("farmer")).Status, 403);
    // The same user and path with the own farm answers 200, which shows that the 403 above depends
    // on the farm asked for. It also shows that the date range may be left out.
    EXPECT_EQ(Call("GET", QStringLiteral("/mpr"), {{QStringLiteral("FARMID"), QStringLiteral("1")}}, QStringLiteral("farmer")).Status, 200);
}

// Works out the expected sessions of farm 1 from the store for each range, then checks the answer
// twice: which sessions it holds, and whether they come in date order.
TEST_F(TWorldTest, SessionsAreFilteredByTheDateRange)
{
    const QDate today = Day();
    struct TCase
    {
        const char *Name;
        QDate Start;
        QDate End;
    };
    // For today at 2020-11-20 the first range runs from 21 October to 20 November, and the future
    // starts on 21 November, so a session of today is not part of it. The last range lies nine to
    // ten years back: finding nothing must still answer 200.
    const TCase cases[] = {
        {"last month", today.addDays(-30), today},
        {"the whole world", today.addYears(-2), today.addMonths(2)},
        {"the future", today.addDays(1), today.addMonths(2)},
        {"an empty range", today.addYears(-10), today.addYears(-9)},
    };
    for (const TCase &c : cases) {
        QList<qint64> expected;
        for (const QJsonValue &value : Store().Array(QStringLiteral("mprs"))) {
            const QJsonObject session = value.toObject();
            const QDate date = QDate::fromString(session.value(QStringLiteral("MCDate")).toString(), QStringLiteral("yyyy-MM-dd"));
            // An invalid date would compare as earlier than the range and drop the session from
            // the expected list without a word.
            ASSERT_TRUE(date.isValid()) << session.value(QStringLiteral("MCDate")).toString().toStdString();
            // Both ends belong to the range. A session on the last day counts, although END is
            // sent as midnight at the start of that day.
            if (session.value(QStringLiteral("FarmID")).toInt() == 1 && date >= c.Start && date <= c.End)
                expected << session.value(QStringLiteral("MPRID")).toInteger();
        }
        const THttpResult result = Call("GET", QStringLiteral("/mpr"),
                                        {{QStringLiteral("FARMID"), QStringLiteral("1")},
                                         {QStringLiteral("START"), QueryDay(c.Start)},
                                         {QStringLiteral("END"), QueryDay(c.End)}});
        ASSERT_EQ(result.Status, 200) << c.Name;
        // The ids are compared sorted, because two sessions of one day have no fixed order between
        // them; the order by date is checked separately below.
        QList<qint64> got = Ids(result.Array(), QStringLiteral("MPRID"));
        std::sort(expected.begin(), expected.end());
        QList<qint64> sorted = got;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, expected) << c.Name;
        // Oldest first.
        QStringList dates;
        // Dates written as year, month, day sort as text in the order of time, so the strings can
        // be checked without parsing. Equal dates next to each other are accepted.
        for (const QJsonValue &value : result.Array())
            dates << value.toObject().value(QStringLiteral("MCDate")).toString();
        EXPECT_TRUE(std::is_sorted(dates.begin(), dates.end())) << c.Name;
    }
    // The demo farm 1 has a previous and a next milk test in the default range of the screen.
    const THttpResult around = Call("GET", QStringLiteral("/mpr"),
                                    {{QStringLiteral("FARMID"), QStringLiteral("1")},
                                     {QStringLiteral("START"), QueryDay(today.addMonths(2).addMonths(-24))},
                                     {QStringLiteral("END"), QueryDay(today.addMonths(2))}});
    ASSERT_EQ(around.Status, 200);
    // A session of today itself sets neither flag; there must be one on each side of it.
    bool before = false;
    bool after = false;
    for (const QJsonValue &value : around.Array()) {
        const QDate date = QDate::fromString(value.toObject().value(QStringLiteral("MCDate")).toString(), QStringLiteral("yyyy-MM-dd"));
        before |= date < today;
        after |= date > today;
    }
    EXPECT_TRUE(before && after);

    // A word, a date with month 13 and day 45, and an empty text. Each is tried as START and as
    // END with the other left out, so both are seen to be checked on their own. An empty value is
    // refused, while a parameter that is absent is not.
    for (const QString &bad : {QStringLiteral("yesterday"), QStringLiteral("2020-13-45T00:00:00.000Z"), QString()}) {
        EXPECT_EQ(Call("GET", QStringLiteral("/mpr"), {{QStringLiteral("FARMID"), QStringLiteral("1")}, {QStringLiteral("START"), bad}}).Status, 400)
            << bad.toStdString();
        EXPECT_EQ(Call("GET", QStringLiteral("/mpr"), {{QStringLiteral("FARMID"), QStringLiteral("1")}, {QStringLiteral("END"), bad}}).Status, 400)
            << bad.toStdString();
    }
    EXPECT_EQ(Call("GET", QStringLiteral("/mpr"), {{QStringLiteral("FARMID"), QStringLiteral("x")}}).Status, 400);
    // Farm 4 is the demo farm without sessions, so its list has no rows.
    EXPECT_EQ(Call("GET", QStringLiteral("/mpr"), {{QStringLiteral("FARMID"), QStringLiteral("4")}}).Array().size(), 0);
}

// Goes through the refusals first and deletes last, since the same session is used throughout: it
// has to survive every refused call before it can be removed.
TEST_F(TWorldTest, DeletingASessionNeedsAKnownSessionWithoutResultsAndTheWriteRight)
{
    // Looks in the store and not at an answer, so it shows what a call really changed.
    auto sessionExists = [&](qint64 AId) {
        return !Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), static_cast<double>(AId)).isEmpty();
    };
    // A session without results: farm 1's next one (no yields, no reports).
    qint64 free = -1;
    // Both ids start at -1, which stands for not found and is ruled out before the first call.
    qint64 withResults = -1;
    for (const QJsonValue &value : Store().Array(QStringLiteral("mprs"))) {
        const qint64 id = value.toObject().value(QStringLiteral("MPRID")).toInteger();
        // A session has results when a result file names it or when one of its yields holds a lab
        // result. Yields without a lab result do not count. The loop does not stop at a match, so
        // each id ends as the last session of its kind.
        bool results = false;
        for (const QJsonValue &file : Store().Array(QStringLiteral("resultfiles")))
            results |= file.toObject().value(QStringLiteral("MPRID")).toInteger() == id;
        for (const QJsonValue &daily : Store().Array(QStringLiteral("milkyields")))
            if (daily.toObject().value(QStringLiteral("MPRID")).toInteger() == id)
                for (const QJsonValue &yield : daily.toObject().value(QStringLiteral("Yields")).toArray())
                    results |= yield.toObject().value(QStringLiteral("MCResult")).isObject();
        (results ? withResults : free) = id;
    }
    // Without one session of each kind the calls below would go out with -1 and test something
    // else.
    ASSERT_GT(free, 0);
    ASSERT_GT(withResults, 0);

    // An unknown id answers 404, a missing one 400.
    EXPECT_EQ(Call("DELETE", QStringLiteral("/mpr"), {{QStringLiteral("MPRID"), QStringLiteral("9999")}}).Status, 404);
    EXPECT_EQ(Call("DELETE", QStringLiteral("/mpr"), {}).Status, 400);
    // The session could be deleted as far as its data goes, so these two refusals come from the
    // rights of the user.
    EXPECT_EQ(Call("DELETE", QStringLiteral("/mpr"), {{QStringLiteral("MPRID"), QString::number(free)}}, QStringLiteral("viewer")).Status, 403);
    EXPECT_EQ(Call("DELETE", QStringLiteral("/mpr"), {{QStringLiteral("MPRID"), QString::number(free)}}, QStringLiteral("farmer")).Status, 403);
    EXPECT_TRUE(sessionExists(free));

    // The session exists and the id is well formed; the results are what makes this a 400, with a
    // message for the user.
    const THttpResult refused = Call("DELETE", QStringLiteral("/mpr"), {{QStringLiteral("MPRID"), QString::number(withResults)}});
    EXPECT_EQ(refused.Status, 400);
    EXPECT_EQ(refused.Object().value(QStringLiteral("Kind")).toInt(), 4);   // error
    EXPECT_FALSE(refused.Object().value(QStringLiteral("Message")).toString().isEmpty());
    EXPECT_TRUE(sessionExists(withResults));

    // The id the viewer and the farmer were refused is now removed by staff, and a second attempt
    // finds nothing and answers 404.
    const THttpResult deleted = Call("DELETE", QStringLiteral("/mpr"), {{QStringLiteral("MPRID"), QString::number(free)}}, QStringLiteral("staff"));
    EXPECT_EQ(deleted.Status, 200) << deleted.Body.toStdString();
    EXPECT_FALSE(sessionExists(free));
    EXPECT_EQ(Call("DELETE", QStringLiteral("/mpr"), {{QStringLiteral("MPRID"), QString::number(free)}}).Status, 404);
}

// Compares the ids without sorting the answer, so the server itself has to deliver them in rising
// order.
TEST_F(TWorldTest, AnimalsOfAFarmInIdOrder)
{
    for (int farm = 1; farm <= 4; ++farm) {
        QList<qint64> expected;
        for (const QJsonValue &value : Store().Array(QStringLiteral("animals")))
            if (value.toObject().value(QStringLiteral("FARMID")).toInt() == farm)
                expected << value.toObject().value(QStringLiteral("ANIMALID")).toInteger();
        std::sort(expected.begin(), expected.end());
        const THttpResult result = Call("GET", QStringLiteral("/farms/animals"), {{QStringLiteral("FARMID"), QString::number(farm)}},
                                        QStringLiteral("viewer"));
        ASSERT_EQ(result.Status, 200);
        EXPECT_EQ(Ids(result.Array(), QStringLiteral("ANIMALID")), expected) << farm;
        // Farm 4 must be the one without animals. This also makes sure that the comparison for
        // farms 1 to 3 is not one of two empty lists.
        EXPECT_EQ(expected.isEmpty(), farm == 4);
    }
    EXPECT_EQ(Call("GET", QStringLiteral("/farms/animals"), {}).Status, 400);
    // A farm that does not exist answers 404, unlike farm 4 above, which exists without animals
    // and answers 200.
    EXPECT_EQ(Call("GET", QStringLiteral("/farms/animals"), {{QStringLiteral("FARMID"), QStringLiteral("77")}}).Status, 404);
}

TEST_F(TWorldTest, CompanyAndSamplerLists)
{
    const THttpResult companies = Call("GET", QStringLiteral("/company"));
    ASSERT_EQ(companies.Status, 200);
    const QJsonArray stored = Store().Array(QStringLiteral("companies"));
    // Equal sizes are needed before the loop reads both lists by the same index; the companies
    // must come in stored order.
    ASSERT_EQ(companies.Array().size(), stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QJsonObject row = companies.Array().at(i).toObject();
        EXPECT_EQ(row.value(QStringLiteral("CompanyName")), stored.at(i).toObject().value(QStringLiteral("CompanyName")));
        EXPECT_EQ(row.value(QStringLiteral("ID")), stored.at(i).toObject().value(QStringLiteral("ID")));
        // This key must stay out of the list.
        EXPECT_FALSE(row.contains(QStringLiteral("MetaValues")));
    }
    const THttpResult samplers = Call("GET", QStringLiteral("/samplerlist"));
    ASSERT_EQ(samplers.Status, 200);
    // The minimum keeps the next comparison from passing on two empty lists.
    EXPECT_GE(samplers.Array().size(), 3);
    EXPECT_EQ(samplers.Array().size(), Store().Array(QStringLiteral("samplers")).size());
}

// Reads are open to the read-only group; a group without farm rights gets 403 everywhere.
TEST_F(TWorldTest, RightsOfTheSharedResources)
{
    // Adds a group that holds a single right, which opens none of the reads below. The callback
    // works on a copy of the array, so the copy has to be assigned back or the new group is lost.
    Server().Store().Update(QStringLiteral("groups"), [](QJsonValue &AValue) {
        QJsonArray groups = AValue.toArray();
        groups.append(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TKRDGroup")}, {QStringLiteral("ID"), 9},
                                  {QStringLiteral("Enabled"), true}, {QStringLiteral("Name"), QStringLiteral("Nothing")},
                                  {QStringLiteral("Rights"), QJsonArray{10}}});
        AValue = groups;
    });
    // The 9 is the ID of the group just added, which is why the group comes first.
    Server().AddUser(QStringLiteral("nobody"), QStringLiteral("nobody"), 9);
    // Paths that need a farm get one here, so that a missing parameter cannot be the reason for a
    // failing status.
    const QList<QPair<QString, QList<QPair<QString, QString>>>> reads{
        {QStringLiteral("/farms/searchlist"), {}},
        {QStringLiteral("/samplerlist"), {}},
        {QStringLiteral("/mpr"), {{QStringLiteral("FARMID"), QStringLiteral("1")}}},
        {QStringLiteral("/farms/animals"), {{QStringLiteral("FARMID"), QStringLiteral("1")}}},
        {QStringLiteral("/company"), {}},
    };
    // The two requests differ only in the user, so a different status can only come from the
    // rights.
    for (const auto &read : reads) {
        EXPECT_EQ(Call("GET", read.first, read.second, QStringLiteral("viewer")).Status, 200) << read.first.toStdString();
        EXPECT_EQ(Call("GET", read.first, read.second, QStringLiteral("nobody")).Status, 403) << read.first.toStdString();
    }
}
