// The batch entry as a user meets it on a session of the demo world, keys and clicks only:
// what a cell shows is what a save stores, the animal's name stays in view at the end of a
// row, and the rack numbers dialog opened from it leaves it open.

#include "journey/Journey.h"

#include "fClient.EditMPRAnimals.h"
#include "fClient.EditRackNumber.h"
#include "tvnGridSortProxy.h"
#include "uClient.DialogLaunchers.h"

#include <QComboBox>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollBar>

namespace {

using namespace Journey;
using DS = TMPRAnimalDatasource;

class BatchEntryShownJourneyTest : public TJourneyTest
{
protected:
    // Opens the batch entry of a session through its launcher, runs the journey on the shown
    // dialog once its rows are there, and closes it when the journey left it open.
    void UseBatchEntry(qint64 AMPRID, const std::function<void(TfrmEditMPRAnimals &)> &AJourney)
    {
        TModalSteps steps;
        steps.WhenShown<TfrmEditMPRAnimals>([&](TfrmEditMPRAnimals &ADialog) {
            ASSERT_NE(LoadedGrid(&ADialog, QStringLiteral("grdMPRAnimals")), nullptr);
            AJourney(ADialog);
            if (ADialog.isVisible()) {
                FPresenter->Answers = {mrOk};
                CloseDialog(&ADialog);
            }
        });
        ExecuteEditMPRAnimals(AMPRID, nullptr, nullptr);
        EXPECT_TRUE(steps.AllRan());
    }
    // A click where the user's click lands: on whatever widget lies at that point of the screen.
    static void ClickOnScreen(QWidget *AWidget, const QPoint &AAt)
    {
        const QPoint global = AWidget->mapToGlobal(AAt);
        QWidget *target = QApplication::widgetAt(global);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFromGlobal(global));
        QCoreApplication::processEvents();
    }
    static void ClickCellOnScreen(TfrmEditMPRAnimals &ADialog, const QModelIndex &AIndex)
    {
        ADialog.grdMPRAnimals->scrollTo(AIndex);
        QCoreApplication::processEvents();
        ClickOnScreen(ADialog.grdMPRAnimals->viewport(), ADialog.grdMPRAnimals->visualRect(AIndex).center());
    }
    static int CurrentCode(const TfrmEditMPRAnimals &ADialog)
    {
        const QModelIndex current = ADialog.grdMPRAnimals->currentIndex();
        return current.isValid() ? ADialog.Datasource()->Column(current.column()).ItemCode : 0;
    }
    // Whether some view of the dialog shows the cell to the user: its middle on screen is that
    // view's own viewport, showing that cell.
    static bool ShownOnScreen(TfrmEditMPRAnimals &ADialog, const QModelIndex &AIndex)
    {
        for (QAbstractItemView *view : ADialog.findChildren<QAbstractItemView *>()) {
            if (view->model() != AIndex.model() || !view->isVisible())
                continue;
            const QRect cell = view->visualRect(AIndex);
            if (cell.isEmpty() || !view->viewport()->rect().contains(cell.center()))
                continue;
            const QPoint global = view->viewport()->mapToGlobal(cell.center());
            if (QApplication::widgetAt(global) == view->viewport()
                && view->indexAt(view->viewport()->mapFromGlobal(global)) == AIndex)
                return true;
        }
        return false;
    }
    QJsonObject PostedRow(qint64 AID) const
    {
        const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/mpr/animals"));
        if (posts.isEmpty())
            return {};
        for (const QJsonValue &row : BodyOf(posts.last()).value(QStringLiteral("Yields")).toArray())
            if (row.toObject().value(QStringLiteral("ID")).toInteger() == AID)
                return row.toObject();
        return {};
    }
};

// A row with every yield filled gets the status "Dry" and Tab: the "Confirmed" box shows what
// Save then stores for the row.
TEST_F(BatchEntryShownJourneyTest, ConfirmedShowsWhatIsStoredAfterDryAndTab)
{
    qint64 rowId = 0;
    Qt::CheckState shown = Qt::PartiallyChecked;
    UseBatchEntry(2, [&](TfrmEditMPRAnimals &ADialog) {
        const int row = ADialog.SourceRow(ADialog.ViewIndex(0, DS::icStatus));
        rowId = ADialog.Value(row, DS::icID).ToString().toLongLong();
        ASSERT_FALSE(ADialog.Value(row, DS::icYield1).IsEmptyOrNull());
        ASSERT_FALSE(ADialog.Value(row, DS::icYield2).IsEmptyOrNull());
        ClickCellOnScreen(ADialog, ADialog.ViewIndex(0, DS::icStatus));
        ASSERT_EQ(CurrentCode(ADialog), DS::icStatus);
        Press(Qt::Key_F2);
        auto *combo = qobject_cast<QComboBox *>(Focused());
        ASSERT_NE(combo, nullptr);
        for (int i = 0; i < 10 && combo->currentText() != QStringLiteral("Dry"); ++i)
            Press(Qt::Key_Down);
        ASSERT_EQ(combo->currentText(), QStringLiteral("Dry"));
        Press(Qt::Key_Tab);
        const QModelIndex confirmed = ADialog.ViewIndex(0, DS::icConfirmed);
        shown = Qt::CheckState(confirmed.data(Qt::CheckStateRole).toInt());
        FPresenter->Answers = {mrYes, mrNo};
        Click(&ADialog, QStringLiteral("btnSave"));
        EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible(); }));
    });
    const QJsonObject posted = PostedRow(rowId);
    ASSERT_FALSE(posted.isEmpty());
    const QJsonValue stored = posted.value(QStringLiteral("MilkYieldsConfirmed"));
    const Qt::CheckState storedState =
        stored.isBool() ? (stored.toBool() ? Qt::Checked : Qt::Unchecked) : Qt::PartiallyChecked;
    EXPECT_EQ(storedState, shown);
}

// Walking a row to "Orders" keeps the animal's name in view, and a click on "Milk yields 1"
// of the next row, scrolled into view, lands in that cell.
TEST_F(BatchEntryShownJourneyTest, TheNameStaysInViewAtTheEndOfARow)
{
    UseBatchEntry(2, [&](TfrmEditMPRAnimals &ADialog) {
        ASSERT_TRUE(ADialog.ColumnShown(DS::icOrders));
        ClickCellOnScreen(ADialog, ADialog.ViewIndex(0, DS::icYield1));
        ASSERT_EQ(CurrentCode(ADialog), DS::icYield1);
        for (int step = 0; step < 30 && CurrentCode(ADialog) != DS::icOrders; ++step)
            Press(Qt::Key_Right);
        ASSERT_EQ(CurrentCode(ADialog), DS::icOrders);
        // The row is wider than the grid: walking it scrolled sideways.
        ASSERT_GT(ADialog.grdMPRAnimals->horizontalScrollBar()->value(), 0);
        EXPECT_TRUE(ShownOnScreen(ADialog, ADialog.ViewIndex(0, DS::icName)));

        // "Milk yields 1" of the next row, brought into view, is not covered by the kept name:
        // the click lands in it.
        const QModelIndex target = ADialog.ViewIndex(1, DS::icYield1);
        ClickCellOnScreen(ADialog, target);
        EXPECT_EQ(ADialog.grdMPRAnimals->currentIndex(), target);
        EXPECT_TRUE(ShownOnScreen(ADialog, ADialog.ViewIndex(1, DS::icName)));
    });
}

// "Rack numbers" from the batch entry: Cancel in the rack dialog leaves the batch entry open
// with its rows as they were; a save there reloads its rows, and it stays open.
TEST_F(BatchEntryShownJourneyTest, TheRackDialogLeavesTheBatchEntryOpen)
{
    UseBatchEntry(2, [&](TfrmEditMPRAnimals &ADialog) {
        const qsizetype loads = Requests("GET", QStringLiteral("/mpr/animals")).size();
        {
            TModalSteps steps;
            steps.WhenShown<TfrmEditRackNumbers>([&](TfrmEditRackNumbers &ARacks) {
                ASSERT_TRUE(WaitUntil([&] { return ARacks.Loaded(); }));
                Click(&ARacks, QStringLiteral("btnCancel"));
            });
            FPresenter->Answers = {mrNo};
            Click(&ADialog, QStringLiteral("btnEditRacks"));
            EXPECT_TRUE(steps.AllRan(DeadlineMs));
        }
        EXPECT_EQ(Requests("POST", QStringLiteral("/mpr/animals")).size(), 1);
        EXPECT_TRUE(ADialog.isVisible());
        EXPECT_EQ(Requests("GET", QStringLiteral("/mpr/animals")).size(), loads);

        {
            TModalSteps steps;
            steps.WhenShown<TfrmEditRackNumbers>([&](TfrmEditRackNumbers &ARacks) {
                ASSERT_TRUE(WaitUntil([&] { return ARacks.Loaded(); }));
                Click(&ARacks, QStringLiteral("btnSave"));
                EXPECT_TRUE(WaitUntil([&] { return !ARacks.isVisible(); }));
            });
            FPresenter->Answers = {mrNo};
            Click(&ADialog, QStringLiteral("btnEditRacks"));
            EXPECT_TRUE(steps.AllRan(DeadlineMs));
        }
        EXPECT_EQ(Requests("POST", QStringLiteral("/mpr/racknumbers")).size(), 1);
        EXPECT_TRUE(ADialog.isVisible());
        EXPECT_EQ(Requests("GET", QStringLiteral("/mpr/animals")).size(), loads + 1);
    });
}

} // namespace
