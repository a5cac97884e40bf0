// Saves inside a session whose answer never came, as a user meets them: the dialog says the
// change may have been saved, and a second Save looks at what the server holds before it
// sends again, so a rename is not done twice, a swap not undone and an added animal not
// stored twice.

#include "journey/Journey.h"

#include "fClient.EditMPRAnimals.h"
#include "fClient.EditRackNumber.h"
#include "tvnGridView.h"
#include "uClient.DialogLaunchers.h"
#include "uRestObjects.Animal.h"

#include <QJsonArray>
#include <QPushButton>

#include <map>

namespace {

using namespace Journey;
using DS = TMPRAnimalDatasource;

const QString NoAnswer = QStringLiteral("The server did not answer in time; the change may have been saved.");

class UnansweredRackJourneyTest : public TJourneyTest
{
protected:
    void SetUp() override
    {
        TJourneyTest::SetUp();
        if (HasFatalFailure())
            return;
        ReportFailuresAndWaitAtMost(2000);
    }

    // The next POST to APath is handled by the server, and its answer never reaches the client.
    void DropAnswerOfNextPost(const QString &APath)
    {
        TStandInFault fault;
        fault.Verb = "POST";
        fault.Path = APath;
        fault.Calls = 1;
        fault.Drop = TStandInDelivery::dBeforeAnswer;
        Server().AddFault(fault);
    }

    // The rack of every stored yield of a session, by yield id.
    std::map<qint64, int> RacksOfYields(qint64 AMPRID)
    {
        std::map<qint64, int> racks;
        for (const QJsonValue &row : Store().Array(QStringLiteral("milkyields"))) {
            if (row.toObject().value(QStringLiteral("MPRID")).toInteger() != AMPRID)
                continue;
            for (const QJsonValue &yield : row.toObject().value(QStringLiteral("Yields")).toArray())
                racks[yield.toObject().value(QStringLiteral("ID")).toInteger()] =
                    yield.toObject().value(QStringLiteral("RACK_NUMBER")).toInt();
        }
        return racks;
    }

    // Types ANew into the "New" cell of the rack ACurrent, as a user does: a double click, the
    // digits over the old number, Enter.
    static void TypeNewNumber(TfrmEditRackNumbers &ADialog, int ACurrent, int ANew)
    {
        TtvnGridView *grid = ADialog.grdRacks;
        const int row = ADialog.Racks()->FindRow(TdsRacksData::icCurrent, Variant(qint32(ACurrent)));
        ASSERT_GE(row, 0) << ACurrent;
        DoubleClickCell(grid, grid->model()->index(row, ADialog.Racks()->ColumnOfItemCode(TdsRacksData::icNew)));
        ASSERT_TRUE(grid->IsEditing());
        SelectAllAndType(QString::number(ANew));
        Press(Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return ADialog.Racks()->GetValue(row, TdsRacksData::icNew).ToString() == QString::number(ANew); }));
    }

    // Opens the rack numbers of a session through its launcher and runs the journey on them.
    bool UseRacks(qint64 AMPRID, const std::function<void(TfrmEditRackNumbers &)> &AJourney)
    {
        TModalSteps steps;
        steps.WhenShown<TfrmEditRackNumbers>([&](TfrmEditRackNumbers &ADialog) {
            ASSERT_TRUE(WaitUntil([&] { return ADialog.Loaded(); }));
            AJourney(ADialog);
            if (ADialog.isVisible())
                CloseDialog(&ADialog);
        });
        const bool result = ExecuteEditRackNumbers(AMPRID);
        EXPECT_TRUE(steps.AllRan());
        return result;
    }

    QStringList Said() const
    {
        QStringList texts;
        for (const auto &record : FPresenter->Records)
            texts << (record.Kind == TRecordingMessagePresenter::rkMessageDialog ? record.Request.Message : record.Text);
        return texts;
    }
};

// Rack 102 becomes 103; the answer is lost after the server renamed it. Save again sends no
// second rename (which the server would refuse, rack 103 being in use): the dialog finds the
// rename done and closes as saved.
TEST_F(UnansweredRackJourneyTest, ARenameWhoseAnswerWasLostIsNotSentTwice)
{
    const bool saved = UseRacks(2, [&](TfrmEditRackNumbers &ADialog) {
        TypeNewNumber(ADialog, 102, 103);
        DropAnswerOfNextPost(QStringLiteral("/mpr/racknumbers"));
        Click(&ADialog, QStringLiteral("btnSave"));
        ASSERT_TRUE(WaitUntil([&] { return Said().contains(NoAnswer); }));
        EXPECT_FALSE(Said().contains(QStringLiteral("Failed!")));
        EXPECT_TRUE(ADialog.isVisible());
        for (const auto &[yield, rack] : RacksOfYields(2))
            EXPECT_EQ(rack, 103) << yield;

        Click(&ADialog, QStringLiteral("btnSave"));
        EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible(); }));
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(Requests("POST", QStringLiteral("/mpr/racknumbers")).size(), 1);
    EXPECT_TRUE(Said().contains(QStringLiteral("The rack numbers were saved.")));
    for (const QString &text : Said())
        EXPECT_FALSE(text.contains(QStringLiteral("cannot become"))) << text.toStdString();
    for (const auto &[yield, rack] : RacksOfYields(2))
        EXPECT_EQ(rack, 103) << yield;
}

// Racks 108 and 109 swap; the answer is lost after the server swapped them. Whether the swap
// was done cannot be read from the racks' numbers: Save again asks, and No sends nothing and
// shows the racks as stored.
TEST_F(UnansweredRackJourneyTest, ASwapWhoseAnswerWasLostIsNotSwappedBack)
{
    const std::map<qint64, int> before = RacksOfYields(8);
    ASSERT_FALSE(before.empty());
    UseRacks(8, [&](TfrmEditRackNumbers &ADialog) {
        TypeNewNumber(ADialog, 108, 109);
        TypeNewNumber(ADialog, 109, 108);
        DropAnswerOfNextPost(QStringLiteral("/mpr/racknumbers"));
        Click(&ADialog, QStringLiteral("btnSave"));
        ASSERT_TRUE(WaitUntil([&] { return Said().contains(NoAnswer); }));

        FPresenter->Answers = {mrNo};
        Click(&ADialog, QStringLiteral("btnSave"));
        EXPECT_TRUE(ADialog.isVisible());
        // The racks as stored: nothing asked to change.
        for (int row = 0; row < ADialog.Racks()->RowCount(); ++row)
            EXPECT_EQ(ADialog.Racks()->GetValue(row, TdsRacksData::icNew).ToString(),
                      ADialog.Racks()->GetValue(row, TdsRacksData::icCurrent).ToString());
    });
    EXPECT_EQ(Requests("POST", QStringLiteral("/mpr/racknumbers")).size(), 1);
    const std::map<qint64, int> after = RacksOfYields(8);
    ASSERT_EQ(after.size(), before.size());
    for (const auto &[yield, rack] : before)
        EXPECT_EQ(after.at(yield), rack == 108 ? 109 : (rack == 109 ? 108 : rack)) << yield;
}

// An animal added in the batch entry has no id. Its row's save gets no answer after the server
// stored it; Save again finds the stored row and saves it, not a second row for the animal.
TEST_F(UnansweredRackJourneyTest, AnAddedAnimalIsNotStoredTwiceAfterALostAnswer)
{
    // The animal the user picks in the animal dialog: a cow of farm 1 not on session 2.
    QJsonObject cow = Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), 8);
    cow.insert(QStringLiteral("ANIMALID"), 901);
    cow.insert(QStringLiteral("NAME"), QStringLiteral("Tess"));
    cow.insert(QStringLiteral("NUMBER"), 901);
    cow.insert(QStringLiteral("EARTAG"), QStringLiteral("500000901"));
    Store().Upsert(QStringLiteral("animals"), QStringLiteral("ANIMALID"), cow);
    TDialogLaunchersScope launchers;
    DialogLaunchers().EditAnimal = [](qint64, qint64, bool, std::function<void(const TAnimalEditForm &)> AChosen) {
        TAnimalEditForm animal;
        animal.ID = 901;
        animal.Name = QStringLiteral("Tess");
        animal.Number = 901;
        animal.Country = QStringLiteral("NL");
        animal.Eartag = QStringLiteral("500000901");
        if (AChosen)
            AChosen(animal);
        return true;
    };
    const auto storedRows = [this] {
        int rows = 0;
        for (const QJsonValue &row : Store().Array(QStringLiteral("milkyields")))
            rows += row.toObject().value(QStringLiteral("MPRID")).toInteger() == 2
                    && row.toObject().value(QStringLiteral("AnimalID")).toInteger() == 901;
        return rows;
    };

    TModalSteps steps;
    steps.WhenShown<TfrmEditMPRAnimals>([&](TfrmEditMPRAnimals &ADialog) {
        ASSERT_NE(LoadedGrid(&ADialog, QStringLiteral("grdMPRAnimals")), nullptr);
        Click(&ADialog, QStringLiteral("btnAddAnimal"));
        ASSERT_EQ(ADialog.Value(ADialog.grdMPRAnimals->FocusedSourceRow(), DS::icAnimalID).ToString(), QStringLiteral("901"));
        ClickCell(ADialog.grdMPRAnimals, ADialog.grdMPRAnimals->MapFromSource(ADialog.Datasource()->index(
                                             ADialog.grdMPRAnimals->FocusedSourceRow(), ADialog.ColumnOf(DS::icYield1))));
        Type(QStringLiteral("253"));
        Type(QStringLiteral("181"));

        DropAnswerOfNextPost(QStringLiteral("/mpr/animals"));
        FPresenter->Answers = {mrYes, mrNo};
        Click(&ADialog, QStringLiteral("btnSave"));
        ASSERT_TRUE(WaitUntil([&] { return Said().contains(NoAnswer); }));
        EXPECT_TRUE(ADialog.isVisible());
        EXPECT_EQ(storedRows(), 1);

        FPresenter->Answers = {mrYes, mrNo};
        Click(&ADialog, QStringLiteral("btnSave"));
        EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible(); }));
    });
    ExecuteEditMPRAnimals(2, nullptr, nullptr);
    EXPECT_TRUE(steps.AllRan());
    ASSERT_EQ(Requests("POST", QStringLiteral("/mpr/animals")).size(), 2);
    EXPECT_EQ(storedRows(), 1);
}

} // namespace
