// The demo world is dated relative to the server's "today": every demo date moves with the day,
// two runs on different days give the same relative world, and the control resource moves a
// running server.

#include "WorldTestSupport.h"

#include <functional>

using namespace StandInTest;

namespace {

// Numbers, nulls and other kinds give nothing, so in Compare a differing number can never pass as
// a moved date.
std::optional<QDateTime> AsDate(const QJsonValue &AValue)
{
    if (!AValue.isString())
        return std::nullopt;
    return StandInParseDateTime(AValue.toString());
}

// Walks two worlds side by side: every value the same, except dates, which lie ADays apart at
// the same time of day. Counts the dates that moved.
void Compare(const QJsonValue &A, const QJsonValue &B, qint64 ADays, const QString &APath, int &AMoved, QStringList &AFaults)
{
    // The branches below are chosen by the kind of A alone, so B must match before it is read as
    // an object or array.
    if (A.type() != B.type()) {
        AFaults << APath + QStringLiteral(": kinds differ");
        return;
    }
    // Stands ahead of the comparison because the same unresolved text in both worlds would be
    // equal and pass unseen.
    if (A.isString() && A.toString().startsWith(QLatin1Char('@')))
        AFaults << APath + QStringLiteral(": unresolved ") + A.toString();
    if (A.isObject()) {
        const QJsonObject a = A.toObject();
        const QJsonObject b = B.toObject();
        // The walk goes on after this fault; a key missing from B reads as undefined and is
        // reported again as a difference in kind.
        if (a.keys() != b.keys())
            AFaults << APath + QStringLiteral(": keys differ");
        for (auto it = a.begin(); it != a.end(); ++it)
            Compare(it.value(), b.value(it.key()), ADays, APath + QLatin1Char('.') + it.key(), AMoved, AFaults);
    } else if (A.isArray()) {
        const QJsonArray a = A.toArray();
        const QJsonArray b = B.toArray();
        if (a.size() != b.size()) {
            AFaults << APath + QStringLiteral(": sizes differ");
            return;
        }
        for (qsizetype i = 0; i < a.size(); ++i)
            Compare(a.at(i), b.at(i), ADays, QStringLiteral("%1[%2]").arg(APath).arg(i), AMoved, AFaults);
    } else if (A != B) {
        // Only unequal leaves get here, so equal values add nothing to AMoved. With ADays 42,
        // 08:30 on 2020-11-20 against 08:30 on 2021-01-01 counts as moved, while 09:00 on that
        // second day is a fault.
        const std::optional<QDateTime> a = AsDate(A);
        const std::optional<QDateTime> b = AsDate(B);
        if (!a || !b || a->date().daysTo(b->date()) != ADays || a->time() != b->time())
            AFaults << APath + QStringLiteral(": ") + A.toVariant().toString() + QStringLiteral(" / ") + B.toVariant().toString();
        else
            ++AMoved;
    }
}

} // namespace

TEST(StandInToday, OffsetTextsResolveForTheDay)
{
    const QDate day(2020, 11, 20);
    struct TCase
    {
        const char *Text;
        const char *Resolved;   // nullptr: no offset
    };
    // From 20 November, 20 days back is 31 October, 41 ahead is 31 December and 42 falls in the
    // next year, so month and year ends are both crossed. The last four must give nothing: a count
    // that is no number, hour 25, a missing @ and an unknown word.
    const TCase cases[] = {
        {"@today", "2020-11-20"},
        {"@today-20", "2020-10-31"},
        {"@today+41", "2020-12-31"},
        {"@today+42T08:30", "2021-01-01T08:30:00.000"},
        {"@today-1T23:59:30", "2020-11-19T23:59:30.000"},
        {"@time 06:05", "06:05:00.000"},
        {"@today+x", nullptr},
        {"@today-3T25:00", nullptr},
        {"today", nullptr},
        {"@tomorrow", nullptr},
    };
    for (const TCase &c : cases) {
        const std::optional<QString> resolved = StandInResolveOffset(QString::fromLatin1(c.Text), day);
        if (c.Resolved)
            EXPECT_EQ(resolved.value_or(QStringLiteral("<none>")), QString::fromLatin1(c.Resolved)) << c.Text;
        else
            EXPECT_FALSE(resolved.has_value()) << c.Text;
    }
}

TEST(StandInToday, TwoDaysGiveTheSameRelativeWorld)
{
    const QDate first(2020, 11, 20);
    // A leap day in another year, 1196 days after the first, so every value that differs must be a
    // date exactly that far apart.
    const QDate second(2024, 2, 29);
    TStandInStore a;
    TStandInStore b;
    QString error;
    ASSERT_TRUE(a.LoadDirectory(TStandInServer::DemoDataFolder(), &error, first)) << error.toStdString();
    ASSERT_TRUE(b.LoadDirectory(TStandInServer::DemoDataFolder(), &error, second)) << error.toStdString();
    // The loop below goes by the names in a, so a name found only in b would otherwise be missed.
    ASSERT_EQ(a.Names(), b.Names());
    int moved = 0;
    QStringList faults;
    for (const QString &name : a.Names())
        Compare(a.Value(name), b.Value(name), first.daysTo(second), name, moved, faults);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    // An empty fault list would also result if no date had moved at all, so a minimum count is
    // needed too.
    EXPECT_GT(moved, 100);
}

TEST_F(TWorldTest, TheWorldHasPreviousAndNextMilkTestsOnItsDay)
{
    // Whatever the day, each farm with sessions has one before and one after it; farm 4 has none.
    for (int farm = 1; farm <= 4; ++farm) {
        int before = 0;
        int after = 0;
        for (const QJsonValue &value : Store().Array(QStringLiteral("mprs"))) {
            const QJsonObject session = value.toObject();
            if (session.value(QStringLiteral("FarmID")).toInt() != farm)
                continue;
            // A session on the day itself counts as after, since only earlier dates count as
            // before.
            const QDate date = AsDate(session.value(QStringLiteral("MCDate")))->date();
            (date < Day() ? before : after) += 1;
        }
        // Farm 4 with past sessions only would still satisfy this line, so the next one demands
        // that it has none.
        EXPECT_EQ(before > 0 && after > 0, farm != 4) << farm;
        EXPECT_EQ(before + after == 0, farm == 4) << farm;
    }
}

TEST_F(TWorldTest, TheControlResourceMovesARunningWorld)
{
    const QUrl today = FThread->BaseUrl().resolved(QUrl(QStringLiteral("/__control/today")));
    EXPECT_EQ(Send(FManager, "GET", today).Object().value(QStringLiteral("today")).toString(), QStringLiteral("2020-11-20"));
    const QJsonObject before = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 1);
    const THttpResult moved = Send(FManager, "PUT", today, R"({"today":"2021-01-01"})");
    ASSERT_EQ(moved.Status, 200) << moved.Body.toStdString();
    EXPECT_EQ(Server().Today(), QDate(2021, 1, 1));
    const QJsonObject after = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 1);
    // Both sides come to 42 days, from 20 November 2020 to 1 January 2021.
    EXPECT_EQ(AsDate(before.value(QStringLiteral("MCDate")))->date().daysTo(AsDate(after.value(QStringLiteral("MCDate")))->date()),
              Day().daysTo(QDate(2021, 1, 1)));
    // 30 February does not exist: the request must be refused and the day set before must stay.
    EXPECT_EQ(Send(FManager, "PUT", today, R"({"today":"2021-02-30"})").Status, 400);
    EXPECT_EQ(Server().Today(), QDate(2021, 1, 1));
}

TEST(StandInToday, WithoutADayTheServerLivesOnTheRealDate)
{
    TStandInServerThread thread;
    ASSERT_TRUE(thread.Start());
    const QDate before = QDate::currentDate();
    const QDate today = thread.Server().Today();
    EXPECT_TRUE(today == before || today == QDate::currentDate());   // midnight may pass in between
}
