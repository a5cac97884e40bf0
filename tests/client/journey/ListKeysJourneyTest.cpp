// The lists of the working screens by keyboard alone: Enter on a row does what the screen's
// default button does ("Edit" on the farm's animals and sessions, "Preview" on the printing
// lists), never more; editing a cell keeps the grid's own Enter; Tab and Shift+Tab leave a
// list for the controls around it.

#include "journey/Journey.h"

#include "fClient.EditAnimal.h"
#include "fClient.EditMPR.h"
#include "fClient.Farms.h"
#include "fClient.Printing.h"
#include "tvnGridView.h"
#include "tvnReportArchiveReader.h"
#include "uClient.Animals.Datasource.h"
#include "uClient.MPR.Datasource.h"

#include <QTabWidget>

namespace {

using namespace Journey;

class ListKeysJourneyTest : public TJourneyTest
{
protected:
    void SetUp() override
    {
        TJourneyTest::SetUp();
        RegisterClientFarmsForm();
        RegisterPrintingForm();
    }
    void TearDown() override
    {
        TJourneyTest::TearDown();
        UnRegisterPrintingForm();
        UnRegisterClientFarmsForm();
    }

    TFrmClientFarms *OpenFarms()
    {
        auto *farms = Open<TFrmClientFarms>(1, QStringLiteral("TFrmClientFarms"), QStringLiteral("Farms"));
        EXPECT_NE(farms, nullptr);
        if (farms)
            EXPECT_TRUE(WaitUntil([farms] { return farms->CurrentID() > 0 && !farms->edtUBN->text().isEmpty(); }));
        return farms;
    }
    // Clicks the tab of a page of the farm screen and waits for its list.
    void ShowPage(TFrmClientFarms *AFarms, QWidget *APage, const std::function<int()> &ARows)
    {
        QTabBar *tabs = AFarms->pgctrlMain->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(AFarms->pgctrlMain->indexOf(APage)).center());
        ASSERT_TRUE(WaitUntil([&] { return ARows() > 0; }));
        WaitForQuiet();
    }
    TFrmPrinting *OpenPrinting()
    {
        auto *screen = Open<TFrmPrinting>(16, QStringLiteral("TFrmPrinting"), QStringLiteral("Printing"));
        EXPECT_NE(screen, nullptr);
        if (screen)
            EXPECT_TRUE(WaitUntil([screen] { return screen->FinishedModel()->RowCount() > 0; }));
        WaitForQuiet();
        return screen;
    }
    void WaitForQuiet()
    {
        int count = -1;
        WaitUntil([&] {
            QTest::qWait(100);
            const int now = Requests({}, {}).size();
            const bool quiet = now == count;
            count = now;
            return quiet;
        });
    }
    // Clicks a cell of a source row, in a column a click does not edit.
    static void ClickRow(TtvnGridView *AGrid, int ASourceRow, int AColumn)
    {
        ClickCell(AGrid, AGrid->MapFromSource(AGrid->GridModel()->index(ASourceRow, AColumn)));
    }
    // Enter opens the dialog (closed again) that loads the record AID, and changes nothing;
    // back in the screen, the keys go to the list again.
    template <class TDialog>
    void EnterOpens(TtvnGridView *AGrid, const char *APath, const char *AKey, qint64 AID)
    {
        TModalSteps steps;
        steps.WhenShown<TDialog>([](TDialog &ADialog) { CloseDialog(&ADialog); });
        Press(Qt::Key_Return);
        EXPECT_TRUE(steps.AllRan(DeadlineMs));
        const QList<QJsonObject> loads = Requests("GET", QLatin1String(APath));
        ASSERT_FALSE(loads.isEmpty());
        EXPECT_EQ(QueryID(loads.first(), AKey), AID);
        EXPECT_TRUE(Changes().isEmpty());
        // A window manager activates the window again once its dialog is gone (offscreen,
        // nothing does).
        if (!QApplication::activeWindow())
            AGrid->window()->activateWindow();
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), AGrid);
    }
    static qint64 QueryID(const QJsonObject &ARequest, const char *AKey)
    {
        return ARequest.value(QStringLiteral("query")).toObject().value(QLatin1String(AKey)).toString().toLongLong();
    }
};

TEST_F(ListKeysJourneyTest, EnterOnASessionRowOpensThatSessionInItsDialog)
{
    TFrmClientFarms *farms = OpenFarms();
    ASSERT_NE(farms, nullptr);
    ShowPage(farms, farms->tsMPR, [farms] { return farms->MPRModel()->RowCount(); });
    TMPRGridModel *sessions = farms->MPRModel();
    ASSERT_GE(sessions->RowCount(), 2);
    const int row = sessions->RowCount() - 1;
    const qint64 id = sessions->GetValue(row, TMPRGridModel::icID).ToInt64();
    ASSERT_GT(id, 0);
    ClickRow(farms->grdtvMPR, row, sessions->ColumnOfItemCode(TMPRGridModel::icDate));
    ClearRequests();

    EnterOpens<TfrmEditMPR>(farms->grdtvMPR, "/mpr/editform", "MPRID", id);
}

TEST_F(ListKeysJourneyTest, EnterOnAnAnimalRowOpensItsDialogAndWhileEditingMovesToTheNextCell)
{
    TFrmClientFarms *farms = OpenFarms();
    ASSERT_NE(farms, nullptr);
    ShowPage(farms, farms->tsAnimals, [farms] { return farms->AnimalDataSource()->RowCount(); });
    TAnimalDatasource *animals = farms->AnimalDataSource();
    TtvnGridView *grid = farms->grdtvAnimals;
    const int row = 1;
    const qint64 id = animals->GetValue(row, TAnimalDatasource::icID).ToInt64();
    const int numberColumn = animals->ColumnOfItemCode(TAnimalDatasource::icNumber);
    const int nameColumn = animals->ColumnOfItemCode(TAnimalDatasource::icName);

    // Typing a number opens the cell's editor: Enter goes on to the name, no dialog opens.
    ClickRow(grid, row, numberColumn);
    Type(QStringLiteral("7"));
    ASSERT_TRUE(grid->IsEditing());
    Press(Qt::Key_Return);
    EXPECT_TRUE(grid->IsEditing());
    EXPECT_EQ(grid->MapToSource(grid->currentIndex()).column(), nameColumn);
    EXPECT_EQ(grid->FocusedSourceRow(), row);
    Press(Qt::Key_Escape);
    ASSERT_FALSE(grid->IsEditing());

    // Not editing, Enter is "Edit" (the number typed above is asked to be saved first: No).
    ClearRequests();
    FPresenter->Answers.push_back(mrNo);
    EnterOpens<TfrmEditAnimal>(grid, "/farms/animals/editform", "ANIMALID", id);
}

// Enter previews the report of the focused row; on the expired list, where a double click
// removes the report, Enter presses "Preview" too and so never asks to remove it (the demo's
// expired report has no session, so nothing is previewed there).
TEST_F(ListKeysJourneyTest, EnterOnAReportRowPreviewsItAndNeverRemovesIt)
{
    QList<QByteArray> shown;
    TReportArchiveHooksScope hooks([&shown](const QByteArray &AArchive) { shown << AArchive; });
    TFrmPrinting *screen = OpenPrinting();
    ASSERT_NE(screen, nullptr);
    TResultGridModel *finished = screen->FinishedModel();
    const qint64 mpr = finished->Row(0)->MPRID.GetValueOrDefault(0);
    ASSERT_GT(mpr, 0);
    ClickRow(screen->grdFinished, 0, 3);
    ClearRequests();
    Press(Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }));
    const QList<QJsonObject> reports = Requests("POST", QStringLiteral("/mpr/report"));
    ASSERT_EQ(reports.size(), 1);
    const QJsonObject data = BodyOf(reports.first()).value(QStringLiteral("Data")).toObject();
    EXPECT_EQ(data.value(QStringLiteral("MPRID")).toInteger(), mpr);
    EXPECT_FALSE(data.value(QStringLiteral("Printed")).toBool(true)) << "a preview marks nothing printed";

    ASSERT_GT(screen->ExpiredModel()->RowCount(), 0);
    ClickRow(screen->grdExpired, 0, 3);
    ASSERT_TRUE(screen->btnPreview->isDefault());
    ClearRequests();
    FPresenter->Records.clear();
    Press(Qt::Key_Return, Qt::NoModifier, 2);
    WaitForQuiet();
    EXPECT_TRUE(FPresenter->Records.isEmpty()) << FPresenter->Records.first().Text.toStdString();
    EXPECT_TRUE(Changes().isEmpty());
    EXPECT_GT(screen->ExpiredModel()->RowCount(), 0);
}

// Tab and Shift+Tab from a list reach the controls before and after it, on every list of
// these screens, with and without a focused row.
TEST_F(ListKeysJourneyTest, TabAndShiftTabLeaveEveryList)
{
    TFrmClientFarms *farms = OpenFarms();
    ASSERT_NE(farms, nullptr);
    const auto leaves = [](TtvnGridView *AGrid) {
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            ASSERT_TRUE(Focus(AGrid));
            Press(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget *now = QApplication::focusWidget();
            EXPECT_TRUE(now && now != AGrid && !AGrid->isAncestorOf(now))
                << AGrid->objectName().toStdString() << " kept the focus on " << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
            EXPECT_FALSE(AGrid->IsEditing());
        }
    };
    ShowPage(farms, farms->tsAnimals, [farms] { return farms->AnimalDataSource()->RowCount(); });
    ClickRow(farms->grdtvAnimals, 0, farms->AnimalDataSource()->ColumnOfItemCode(TAnimalDatasource::icNumber));
    leaves(farms->grdtvAnimals);
    ShowPage(farms, farms->tsMPR, [farms] { return farms->MPRModel()->RowCount(); });
    leaves(farms->grdtvMPR);

    TFrmPrinting *printing = OpenPrinting();
    ASSERT_NE(printing, nullptr);
    leaves(printing->grdFinished);
    leaves(printing->grdExpired);
}

} // namespace
