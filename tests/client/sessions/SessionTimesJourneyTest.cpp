// The milking times of a session as a user saves them: a session saved without a change keeps
// the times the server holds, on any day the server calls today, and the dialog shows the
// times it posts, also when the save fails.

#include "journey/DialogSweep.h"

#include "fClient.EditMPR.h"
#include "uClient.Clock.h"

#include <QDateTimeEdit>
#include <QJsonArray>

namespace {

using namespace Journey;

const char *const TimeKeys[] = {"MILKING1_START", "MILKING1_END", "MILKING2_START",
                                "MILKING2_END",   "MILKING3_START", "MILKING3_END"};

class SessionTimesJourneyTest : public TJourneyTest
{
protected:
    // A stored time to the minute, as the editors show it; empty for none.
    static QString Minute(const QJsonValue &AValue)
    {
        const QString text = AValue.toString();
        const QDateTime time = QDateTime::fromString(text.left(16), QStringLiteral("yyyy-MM-ddTHH:mm"));
        return time.isValid() ? time.toString(QStringLiteral("dd-MM-yyyy HH:mm")) : QString();
    }
    QStringList StoredTimes(qint64 AMPRID)
    {
        const QJsonObject session = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), double(AMPRID));
        QStringList times;
        for (const char *key : TimeKeys)
            times << Minute(session.value(QString::fromLatin1(key)));
        return times;
    }
    // The session as an older server or another program stores it: milking 1 in the morning,
    // milking 2 the evening before. Gives the session's day.
    QString StoreTheOtherWayRound(qint64 AMPRID)
    {
        QJsonObject session = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), double(AMPRID));
        const QString day = session.value(QStringLiteral("MCDate")).toString().left(10);
        const QString eve = QDate::fromString(day, Qt::ISODate).addDays(-1).toString(Qt::ISODate);
        session.insert(QStringLiteral("MILKING1_START"), day + QStringLiteral("T05:30:00.000"));
        session.insert(QStringLiteral("MILKING1_END"), day + QStringLiteral("T07:00:00.000"));
        session.insert(QStringLiteral("MILKING2_START"), eve + QStringLiteral("T16:30:00.000"));
        session.insert(QStringLiteral("MILKING2_END"), eve + QStringLiteral("T18:00:00.000"));
        Store().Upsert(QStringLiteral("mprs"), QStringLiteral("MPRID"), session);
        return day;
    }
};

// Every session of the demo world, saved with nothing changed (Edit, Save), keeps its six
// stored times: on the tests' day, on the real day and on another day the server is started
// with.
TEST_F(SessionTimesJourneyTest, EveryDemoSessionSavedUnchangedKeepsItsSixTimes)
{
    for (const QDate &today : {Day(), QDate::currentDate(), QDate(2026, 12, 13)}) {
        SCOPED_TRACE(today.toString(Qt::ISODate).toStdString());
        ASSERT_TRUE(Server().SetToday(today));
        TClientClockScope clock(QDateTime(today, QTime(9, 30)));
        const QJsonArray sessions = Store().Array(QStringLiteral("mprs"));
        ASSERT_FALSE(sessions.isEmpty());
        for (const QJsonValue &value : sessions) {
            const qint64 id = value.toObject().value(QStringLiteral("MPRID")).toInteger();
            const qint64 farm = value.toObject().value(QStringLiteral("FarmID")).toInteger();
            SCOPED_TRACE(id);
            const QStringList before = StoredTimes(id);
            const qsizetype posts = Requests("POST", QStringLiteral("/mpr/editform")).size();
            UseSession(id, farm, [&](TfrmEditMPR &ADialog) {
                Click(&ADialog, QStringLiteral("btnSave"));
                EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible(); }));
            });
            ASSERT_EQ(Requests("POST", QStringLiteral("/mpr/editform")).size(), posts + 1);
            EXPECT_EQ(StoredTimes(id), before);
        }
    }
}

// A session stored the other way round (milking 1 in the morning, milking 2 the evening
// before, as an older server or another program keeps it), saved with nothing changed, keeps
// its six stored times: whether the save goes out or is refused, no milking the user did not
// touch is moved.
TEST_F(SessionTimesJourneyTest, ASessionStoredTheOtherWayRoundSavedUnchangedKeepsItsSixTimes)
{
    StoreTheOtherWayRound(1);
    const QStringList before = StoredTimes(1);

    UseSession(1, 1, [&](TfrmEditMPR &ADialog) {
        const qsizetype said = FPresenter->Records.size();
        Click(&ADialog, QStringLiteral("btnSave"));
        EXPECT_TRUE(WaitUntil([&] {
            return !ADialog.isVisible() || FPresenter->Records.size() > said
                   || !Requests("POST", QStringLiteral("/mpr/editform")).isEmpty();
        }));
        WaitForServerQuiet([this] { return int(Requests({}, {}).size()); });
    });
    EXPECT_EQ(StoredTimes(1), before) << Messages().join(QLatin1Char('|')).toStdString();
}

// A time the user changed puts the milkings on their days; the editors show the times that
// went out, and still do after the server refused the save.
TEST_F(SessionTimesJourneyTest, TheDialogShowsTheTimesItPostedAfterAFailedSave)
{
    const QString day = StoreTheOtherWayRound(1);
    Server().AddFault(TStandInFault::Exception("POST", QStringLiteral("/mpr/editform"), QStringLiteral("boom"), QString()));

    UseSession(1, 1, [&](TfrmEditMPR &ADialog) {
        auto *end = Child<QDateTimeEdit>(&ADialog, QStringLiteral("dedtMilking1End"));
        ASSERT_NE(end, nullptr);
        Focus(end);
        SelectAllAndType(end->text().left(10) + QStringLiteral(" 07:15"));
        Click(&ADialog, QStringLiteral("btnSave"));
        ASSERT_TRUE(WaitUntil([&] { return !Requests("POST", QStringLiteral("/mpr/editform")).isEmpty(); }));
        ASSERT_TRUE(WaitUntil([&] { return Child<QWidget>(&ADialog, QStringLiteral("btnSave"))->isEnabled(); }));
        EXPECT_TRUE(ADialog.isVisible());
        const QJsonObject posted =
            BodyOf(Requests("POST", QStringLiteral("/mpr/editform")).last()).value(QStringLiteral("Data")).toObject();
        const char *const editors[] = {"dedtMilking1Start", "dedtMilking1End", "dedtMilking2Start", "dedtMilking2End"};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(TimeKeys[i]);
            EXPECT_EQ(Child<QDateTimeEdit>(&ADialog, QString::fromLatin1(editors[i]))->text(),
                      Minute(posted.value(QString::fromLatin1(TimeKeys[i]))));
        }
        EXPECT_EQ(Minute(posted.value(QStringLiteral("MILKING1_END"))), QDate::fromString(day, Qt::ISODate).toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" 07:15"));
    });
}

} // namespace
