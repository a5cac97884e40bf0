// A key an editor refused, typed into a cell of a grid: the cell does not take what is left of
// the input as another number, and a Save (of a dialog or of a screen with its own Save) stops
// at the cell instead of saving a number the user did not type.

#include "journey/DialogSweep.h"

#include "cxtvnButton.h"

#include "fClient.EditMPRAnimals.h"
#include "fClient.Farms.h"
#include "tvnGridView.h"
#include "uClient.Animals.Datasource.h"
#include "uClient.MPRAnimal.Datasource.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

using namespace Journey;
using DS = TMPRAnimalDatasource;

class RefusedInputJourneyTest : public TJourneyTest
{
protected:
    void SetUp() override
    {
        TJourneyTest::SetUp();
        RegisterClientFarmsForm();
    }
    void TearDown() override
    {
        TJourneyTest::TearDown();
        UnRegisterClientFarmsForm();
    }

    int RequestCount() const { return Requests({}, {}).size(); }

    // The notes said beside an editor so far.
    QStringList Notes() const
    {
        QStringList notes;
        for (const auto &record : FPresenter->Records)
            if (record.Kind == TRecordingMessagePresenter::rkNote)
                notes << record.Text;
        return notes;
    }
};

// The farm screen's animals list: a ninth digit typed into a number cell is refused; Save then
// stops at the cell (said beside it) instead of saving the eight digits left, and after Escape
// the list is saved with the number the animal had.
TEST_F(RefusedInputJourneyTest, TheFarmScreensSaveStopsAtANumberCellThatRefusedAKey)
{
    auto *farms = Open<TFrmClientFarms>(1, QStringLiteral("TFrmClientFarms"), QStringLiteral("Farms"));
    ASSERT_NE(farms, nullptr);
    ASSERT_TRUE(WaitUntil([farms] { return farms->CurrentID() > 0 && !farms->edtUBN->text().isEmpty(); }));
    QTabBar *tabs = farms->pgctrlMain->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(farms->pgctrlMain->indexOf(farms->tsAnimals)).center());
    TAnimalDatasource *animals = farms->AnimalDataSource();
    ASSERT_TRUE(WaitUntil([animals] { return animals->RowCount() > 0; }));
    WaitForServerQuiet([this] { return RequestCount(); });
    TtvnGridView *grid = farms->grdtvAnimals;
    const int row = 0;
    const Variant before = animals->GetValue(row, TAnimalDatasource::icNumber);

    ClearRequests();
    FPresenter->Records.clear();
    ClickCell(grid, SourceCell(grid, row, TAnimalDatasource::icNumber));
    Press(Qt::Key_F2);
    ASSERT_TRUE(grid->IsEditing());
    SelectAllAndType(QStringLiteral("123456789"));
    EXPECT_TRUE(Notes().contains(QStringLiteral("Value too high"))) << Notes().join(QLatin1Char('|')).toStdString();
    Click(farms->btnSaveAnimals);
    WaitForServerQuiet([this] { return RequestCount(); });
    EXPECT_TRUE(Changes().isEmpty()) << "saved while the cell held a refused key";
    EXPECT_FALSE(Posted(QStringLiteral("Number")).contains(QJsonValue(12345678)));
    EXPECT_NE(animals->GetValue(row, TAnimalDatasource::icNumber).ToString(), QStringLiteral("12345678"));

    // Abandoned with Escape, the cell keeps the number it had; a save posts that one.
    Focus(grid->indexWidget(grid->currentIndex()));
    Press(Qt::Key_Escape);
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_TRUE(animals->GetValue(row, TAnimalDatasource::icNumber).SameAs(before));
    Click(farms->btnSaveAnimals);
    WaitForServerQuiet([this] { return RequestCount(); });
    EXPECT_FALSE(Posted(QStringLiteral("Number")).contains(QJsonValue(12345678)));
}

// The batch entry: "-5" typed into a yield cell is not a yield of 5. The minus is refused and
// said, the cell takes nothing while it holds what is left, and Save stops at it.
TEST_F(RefusedInputJourneyTest, ABatchEntryYieldWithARefusedMinusIsNotSavedAsAnotherNumber)
{
    QString shownBefore;
    QString shownAfter;
    bool stillOpen = false;
    TModalSteps steps;
    steps.WhenShown<TfrmEditMPRAnimals>([&](TfrmEditMPRAnimals &ADialog) {
        WaitForServerQuiet([this] { return RequestCount(); });
        ClearRequests();
        FPresenter->Records.clear();
        const QModelIndex cell = ADialog.ViewIndex(0, DS::icYield1);
        ASSERT_TRUE(cell.isValid());
        shownBefore = cell.data(Qt::DisplayRole).toString();
        ClickCell(ADialog.grdMPRAnimals, cell);
        Press(Qt::Key_F2);
        ASSERT_TRUE(WaitUntil([&] { return ADialog.grdMPRAnimals->IsEditing(); }));
        SelectAllAndType(QStringLiteral("-5"));
        Press(Qt::Key_Tab);
        Click(ADialog.btnSave);
        WaitForServerQuiet([this] { return RequestCount(); });
        stillOpen = ADialog.isVisible();
        shownAfter = ADialog.ViewIndex(0, DS::icYield1).data(Qt::DisplayRole).toString();
        if (ADialog.isVisible())
            ADialog.done(mrCancel);
    });
    DialogLaunchers().EditMPRAnimals(2, {}, {});
    EXPECT_TRUE(steps.AllRan());
    EXPECT_TRUE(Notes().contains(QStringLiteral("Value too low"))) << Notes().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(stillOpen) << "the save went on";
    EXPECT_EQ(shownAfter, shownBefore);
    if (shownBefore != QStringLiteral("5"))
        for (const QJsonValue &value : Posted(QStringLiteral("Yield")))
            EXPECT_NE(value.toDouble(), 5.0);
    EXPECT_TRUE(Changes().isEmpty());
}

} // namespace
