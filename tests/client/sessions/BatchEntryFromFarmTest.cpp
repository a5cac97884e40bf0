// The batch entry as the farm overview's session page opens it: the program logs in against
// the stand-in server, the user clicks a session and "Batch entry", types in the dialog and
// saves, then clicks "Batch entry" again.

#include "fClient.EditMPRAnimals.h"
#include "fClient.Farms.h"
#include "fClient.Main.h"
#include "fClient.Menu.h"
#include "farms/FarmScreenStart.h"

#include "DemoServerTest.h"

#include "Shared.ManagerContainer.h"
#include "cxtvnButton.h"
#include "dClient.Main.Menu.h"
#include "tvnGridView.h"
#include "tvnTileControl.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.MPR.Datasource.h"
#include "uClient.RegisterManagers.h"
#include "uClient.TDIManager.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 15000;

class BatchEntryFromFarmTest : public TFarmScreenTest
{
protected:
    void SetUp() override
    {
        TFarmScreenTest::SetUp();
        // Fills the launcher slots, so that the button opens the real TfrmEditMPRAnimals the
        // journey waits for.
        RegisterDialogLaunchers();
    }

    void OpenSessions()
    {
        ASSERT_NO_FATAL_FAILURE(StartFarmScreen(FWindow, Farms, ServerText(), QStringLiteral("staff"), QSize(1200, 720)));
        Farms->pgctrlMain->setCurrentWidget(Farms->tsMPR);
        // The rows arrive through the event loop after the page is shown; until then FindRow would
        // have nothing to find.
        ASSERT_TRUE(QTest::qWaitFor([this] { return Farms->MPRModel()->RowCount() > 0; }, WaitMs));
    }
    // Clicks the session's row in the grid.
    void ClickSession(qint64 AMPRID)
    {
        const int row = Farms->MPRModel()->FindRow(TMPRGridModel::icID, Variant(AMPRID));
        ASSERT_GE(row, 0);
        TtvnGridView *grid = Farms->grdtvMPR;
        // FindRow gives a row of the source model, while the grid may show it elsewhere, so the
        // index is mapped before it is used for the click.
        const QModelIndex index = grid->MapFromSource(Farms->MPRModel()->index(row, Farms->MPRModel()->ColumnOfItemCode(TMPRGridModel::icDate)));
        ASSERT_TRUE(index.isValid());
        // The click goes to the centre of the cell's rectangle, which must lie within the
        // viewport.
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        ASSERT_EQ(Farms->FocusedMPRID(), AMPRID);
    }
    // The number of times the animals were fetched, used as the count of batch entries that got as
    // far as loading.
    int Loads() const { return FServer->Server().Requests("GET", QStringLiteral("/restapi/V1/mpr/animals")).size(); }
    QStringList Messages() const
    {
        QStringList texts;
        // A message dialog keeps its wording in Request.Message, other records in Text.
        for (const auto &record : FPresenter->Records)
            texts << (record.Kind == TRecordingMessagePresenter::rkMessageDialog ? record.Request.Message : record.Text);
        return texts;
    }

};

TEST_F(BatchEntryFromFarmTest, BatchEntrySaysWhyForASessionWithoutAnimalsAndOpensAgainAfterClosing)
{
    OpenSessions();
    // Session 3 has no animals yet: the click says so instead of doing nothing.
    ClickSession(3);
    QTest::mouseClick(Farms->btnBatchEntry, Qt::LeftButton);
    EXPECT_TRUE(Messages().contains(QStringLiteral("This MPR has no animals yet. Enter the animal count in the MPR first.")));
    // The refusal comes before any animals are requested.
    EXPECT_EQ(Loads(), 0);

    // Session 2: type a yield and save; the session stays focused, so a second click opens
    // the batch entry again.
    ClickSession(2);
    int journeys = 0;
    auto journey = [&](bool ASave) {
        // The click on "Batch entry" returns only after the dialog has closed, so this timer has
        // to be running beforehand.
        auto *timer = new QTimer;
        timer->setInterval(10);
        // ASave and timer are captured by value because they are gone from the stack when the
        // timer fires; journeys lives on in the test.
        QObject::connect(timer, &QTimer::timeout, [&, ASave, timer] {
            auto *dialog = qobject_cast<TfrmEditMPRAnimals *>(QApplication::activeModalWidget());
            // Not open yet: the timer tries again 10 ms later.
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before the steps below, as they run the event loop and would let the timer
            // start a second journey. It is deleted later because its own signal is still being
            // handled.
            timer->stop();
            timer->deleteLater();
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog, 1000))
                QApplication::setActiveWindow(dialog);
            ++journeys;
            if (!ASave) {
                QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
                return;
            }
            // Walks left to the first yield column, with 12 steps as the limit so that a missing
            // column cannot loop forever.
            for (int step = 0; step < 12
                               && dialog->Datasource()->Column(dialog->grdMPRAnimals->currentIndex().column()).ItemCode
                                      != TMPRAnimalDatasource::icYield1;
                 ++step)
                QTest::keyClick(dialog->grdMPRAnimals, Qt::Key_Left);
            QTest::keyClick(dialog->grdMPRAnimals, Qt::Key_F2);
            // The open cell editor (the window manager of the test may keep the focus elsewhere).
            auto editor = [dialog]() -> QLineEdit * {
                for (QLineEdit *edit : dialog->grdMPRAnimals->viewport()->findChildren<QLineEdit *>())
                    if (edit->isVisible())
                        return edit;
                return nullptr;
            };
            ASSERT_NE(editor(), nullptr);
            QTest::keyClicks(editor(), QStringLiteral("152"));
            QCoreApplication::processEvents();
            if (editor())
                QTest::keyClick(editor(), Qt::Key_Escape);
            QCoreApplication::processEvents();
            // Queued before the click, because saving asks its questions while the click is still
            // running.
            FPresenter->Answers = {mrYes, mrNo};
            QTest::mouseClick(dialog->btnSave, Qt::LeftButton);
        });
        timer->start();
    };
    journey(true);
    QTest::mouseClick(Farms->btnBatchEntry, Qt::LeftButton);
    ASSERT_EQ(journeys, 1);
    const QList<QJsonObject> posts = FServer->Server().Requests("POST", QStringLiteral("/restapi/V1/mpr/animals"));
    ASSERT_EQ(posts.size(), 1);
    const QJsonArray rows = BodyOf(posts.last()).value(QStringLiteral("Yields")).toArray();
    // The typed digits 152 must arrive as 15.2. Every row is searched, as the test does not fix
    // which one the cursor stood in.
    bool typed = false;
    for (const QJsonValue &row : rows)
        for (const QJsonValue &yield : row.toObject().value(QStringLiteral("Yields")).toArray())
            typed = typed || yield.toObject().value(QStringLiteral("Yield")).toDouble() == 15.2;
    EXPECT_TRUE(typed) << QJsonDocument(rows).toJson(QJsonDocument::Compact).left(600).toStdString() << Messages().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(Farms->FocusedMPRID(), 2);

    // No row is clicked again: the second opening relies on session 2 still being focused.
    journey(false);
    QTest::mouseClick(Farms->btnBatchEntry, Qt::LeftButton);
    EXPECT_EQ(journeys, 2);
    // One load for each opening of session 2, and none for session 3.
    EXPECT_EQ(Loads(), 2);
}

} // namespace
