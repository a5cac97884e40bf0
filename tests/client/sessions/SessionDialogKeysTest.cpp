// The session dialog as a user meets it, opened through its launcher on a session of the demo
// world: clicks only, judged by what the stand-in server received and stored.

#include "journey/Journey.h"

#include "cxtvnEditors.h"
#include "fClient.EditMPR.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QSet>

namespace {

using namespace Journey;

class SessionDialogKeysTest : public TJourneyTest
{
protected:
    static void ClickSave(TfrmEditMPR &ADialog)
    {
        Click(&ADialog, QStringLiteral("btnSave"));
        EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible(); }));
    }
    // Opens the session and clicks Save without changing anything.
    void SaveUntouched(qint64 AMPRID, qint64 AFarmID) { UseSession(AMPRID, AFarmID, ClickSave); }
    // Picks the next item of a combo with the keyboard; its text.
    static QString PickNext(TfrmEditMPR &ADialog, const QString &ACombo)
    {
        auto *combo = Child<QComboBox>(&ADialog, ACombo);
        if (!combo)
            return {};
        Focus(combo);
        Press(Qt::Key_Down);
        return combo->currentText();
    }
};

// A session stored as ICAR "B" with a sampler keeps it over untouched saves: each save posts
// the same sampler, and the store still has it.
TEST_F(SessionDialogKeysTest, SavingAnUntouchedSessionTwiceKeepsItsSampler)
{
    const QJsonObject before = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 2);
    ASSERT_EQ(before.value(QStringLiteral("ICAR")).toInt(), 1);
    ASSERT_EQ(before.value(QStringLiteral("SamplerID")).toInt(), 1);
    SaveUntouched(2, 1);
    SaveUntouched(2, 1);
    const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/mpr/editform"));
    ASSERT_EQ(posts.size(), 2);
    for (const QJsonObject &post : posts) {
        const QJsonObject session = BodyOf(post).value(QStringLiteral("Data")).toObject();
        EXPECT_EQ(session.value(QStringLiteral("SamplerID")).toInt(), 1);
        EXPECT_EQ(session.value(QStringLiteral("SamplerName")).toString(), QStringLiteral("Jan de Vries (car 1)"));
    }
    EXPECT_EQ(Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 2).value(QStringLiteral("SamplerID")).toInt(), 1);
}

// Choosing the milk method "Morning" sets the bottle filling to its first item; a filling the
// user picks after that is posted, stored, and shown when the session is opened again.
TEST_F(SessionDialogKeysTest, ABottleFillingPickedUnderTheMorningMethodIsKept)
{
    QJsonObject session = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 2);
    ASSERT_EQ(session.value(QStringLiteral("MILK_PRODUCTION")).toInt(), 1);
    session.insert(QStringLiteral("BOTTLEFILLING"), 2);
    Store().Upsert(QStringLiteral("mprs"), QStringLiteral("MPRID"), session);

    UseSession(2, 1, [](TfrmEditMPR &ADialog) {
        auto *filling = Child<QComboBox>(&ADialog, QStringLiteral("cbBottleFilling"));
        ASSERT_NE(filling, nullptr);
        EXPECT_EQ(filling->currentText(), QStringLiteral("Vertical"));
        EXPECT_EQ(PickNext(ADialog, QStringLiteral("cbMilkMethod")), QStringLiteral("Morning"));
        EXPECT_EQ(filling->currentText(), QStringLiteral("Horizontal"));
        EXPECT_TRUE(filling->isEnabled());
        EXPECT_EQ(PickNext(ADialog, QStringLiteral("cbBottleFilling")), QStringLiteral("Vertical"));
        ClickSave(ADialog);
    });
    const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/mpr/editform"));
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject posted = BodyOf(posts.last()).value(QStringLiteral("Data")).toObject();
    EXPECT_EQ(posted.value(QStringLiteral("MILK_PRODUCTION")).toInt(), 2);
    EXPECT_EQ(posted.value(QStringLiteral("BOTTLEFILLING")).toInt(), 2);
    EXPECT_EQ(Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 2).value(QStringLiteral("BOTTLEFILLING")).toInt(), 2);

    UseSession(2, 1, [](TfrmEditMPR &ADialog) {
        EXPECT_EQ(Child<QComboBox>(&ADialog, QStringLiteral("cbMilkMethod"))->currentText(), QStringLiteral("Morning"));
        EXPECT_EQ(Child<QComboBox>(&ADialog, QStringLiteral("cbBottleFilling"))->currentText(), QStringLiteral("Vertical"));
    });
}

// "Add missing animals" acts on the save: switched on with the keyboard it is posted on, and
// the server adds a row for every animal of the farm the session lacks. It is no stored
// setting: the session opens with it off, and an untouched save posts it off.
TEST_F(SessionDialogKeysTest, AddMissingAnimalsActsOnTheSaveAndOpensOffAgain)
{
    const auto rowsOf = [this](qint64 AMPRID) {
        QSet<qint64> animals;
        for (const QJsonValue &row : Store().Array(QStringLiteral("milkyields")))
            if (row.toObject().value(QStringLiteral("MPRID")).toInteger() == AMPRID)
                animals.insert(row.toObject().value(QStringLiteral("AnimalID")).toInteger());
        return animals;
    };
    QSet<qint64> farmAnimals;
    for (const QJsonValue &animal : Store().Array(QStringLiteral("animals")))
        if (animal.toObject().value(QStringLiteral("FARMID")).toInteger() == 1)
            farmAnimals.insert(animal.toObject().value(QStringLiteral("ANIMALID")).toInteger());
    ASSERT_TRUE(rowsOf(3).isEmpty());

    UseSession(3, 1, [](TfrmEditMPR &ADialog) {
        auto *toggle = Child<QCheckBox>(&ADialog, QStringLiteral("tsAddMissingAnimals"));
        ASSERT_NE(toggle, nullptr);
        EXPECT_FALSE(toggle->isChecked());
        Focus(toggle);
        Press(Qt::Key_Space);
        EXPECT_TRUE(toggle->isChecked());
        ClickSave(ADialog);
    });
    ASSERT_EQ(Requests("POST", QStringLiteral("/mpr/editform")).size(), 1);
    EXPECT_TRUE(BodyOf(Requests("POST", QStringLiteral("/mpr/editform")).last())
                    .value(QStringLiteral("Data")).toObject().value(QStringLiteral("AddMissingAnimals")).toBool());
    EXPECT_TRUE(rowsOf(3).contains(farmAnimals));

    UseSession(3, 1, [](TfrmEditMPR &ADialog) {
        EXPECT_FALSE(Child<QCheckBox>(&ADialog, QStringLiteral("tsAddMissingAnimals"))->isChecked());
        ClickSave(ADialog);
    });
    ASSERT_EQ(Requests("POST", QStringLiteral("/mpr/editform")).size(), 2);
    EXPECT_FALSE(BodyOf(Requests("POST", QStringLiteral("/mpr/editform")).last())
                     .value(QStringLiteral("Data")).toObject().value(QStringLiteral("AddMissingAnimals")).toBool());
}

// A second milking added to a one-milking session has no time: its editors show empty, and
// Save refuses it with the field named, as it refuses a milking before the one it follows.
// With both times typed the session is posted and stored with them, and opens with them.
TEST_F(SessionDialogKeysTest, ANewMilkingIsSavedOnlyWithItsTimesInOrder)
{
    const QJsonObject before = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 7);
    ASSERT_EQ(before.value(QStringLiteral("MilkingsCount")).toInt(), 1);
    const QDate day = QDate::fromString(before.value(QStringLiteral("MCDate")).toString().left(10), Qt::ISODate);
    ASSERT_TRUE(day.isValid());
    const QString date = day.toString(QStringLiteral("dd-MM-yyyy"));
    const auto messages = [this] {
        QStringList texts;
        for (const auto &record : FPresenter->Records)
            texts << record.Request.Message;
        return texts;
    };
    UseSession(7, 3, [&](TfrmEditMPR &ADialog) {
        auto *count = Child<QWidget>(&ADialog, QStringLiteral("sedtMilkingsCount"));
        auto *start = Child<QDateTimeEdit>(&ADialog, QStringLiteral("dedtMilking2Start"));
        auto *end = Child<QDateTimeEdit>(&ADialog, QStringLiteral("dedtMilking2End"));
        ASSERT_TRUE(count && start && end);
        EXPECT_FALSE(start->isVisible());
        Focus(count);
        Press(Qt::Key_Up);
        ASSERT_TRUE(start->isVisible());
        EXPECT_EQ(start->text().trimmed(), QString());
        EXPECT_EQ(end->text().trimmed(), QString());

        Click(&ADialog, QStringLiteral("btnSave"));
        EXPECT_TRUE(messages().contains(QStringLiteral("\"Milking 2: Start\" has no time.")));
        EXPECT_TRUE(ADialog.isVisible());
        EXPECT_TRUE(Requests("POST", QStringLiteral("/mpr/editform")).isEmpty());
        EXPECT_TRUE(Focused() == start || start->isAncestorOf(Focused()));
        // Entered and left without typing, a milking still has no time.
        Focus(end);
        Focus(count);
        EXPECT_EQ(end->text().trimmed(), QString());

        // Before milking 1 (05:30 to 07:00): refused, naming the field.
        Focus(start);
        SelectAllAndType(date + QStringLiteral(" 04:00"));
        Focus(end);
        SelectAllAndType(date + QStringLiteral(" 04:30"));
        Click(&ADialog, QStringLiteral("btnSave"));
        EXPECT_TRUE(messages().contains(QStringLiteral("\"Milking 2: Start\" lies before \"Milking 1: End\".")));
        EXPECT_TRUE(ADialog.isVisible());
        EXPECT_TRUE(Requests("POST", QStringLiteral("/mpr/editform")).isEmpty());

        Focus(start);
        SelectAllAndType(date + QStringLiteral(" 16:30"));
        Focus(end);
        SelectAllAndType(date + QStringLiteral(" 18:00"));
        ClickSave(ADialog);
    });
    const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/mpr/editform"));
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject posted = BodyOf(posts.last()).value(QStringLiteral("Data")).toObject();
    EXPECT_EQ(posted.value(QStringLiteral("MilkingsCount")).toInt(), 2);
    EXPECT_TRUE(posted.value(QStringLiteral("MILKING1_START")).toString().startsWith(day.toString(Qt::ISODate) + QStringLiteral("T05:30")));
    EXPECT_TRUE(posted.value(QStringLiteral("MILKING2_START")).toString().startsWith(day.toString(Qt::ISODate) + QStringLiteral("T16:30")));
    EXPECT_TRUE(posted.value(QStringLiteral("MILKING2_END")).toString().startsWith(day.toString(Qt::ISODate) + QStringLiteral("T18:00")));

    UseSession(7, 3, [&](TfrmEditMPR &ADialog) {
        EXPECT_EQ(Child<QDateTimeEdit>(&ADialog, QStringLiteral("dedtMilking2Start"))->text(), date + QStringLiteral(" 16:30"));
        EXPECT_EQ(Child<QDateTimeEdit>(&ADialog, QStringLiteral("dedtMilking2End"))->text(), date + QStringLiteral(" 18:00"));
    });
}

} // namespace
