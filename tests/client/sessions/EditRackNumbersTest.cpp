// The rack numbers dialog against the stand-in server: load, rename and delete, a refusal.
#include "SessionDialogTestSupport.h"

#include "fClient.EditRackNumber.h"
#include "tvnGridView.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#ifdef KRD_HAVE_STANDINSERVER

using namespace SessionTest;

namespace {

// Runs the rack numbers dialog on racks planted in the server's store, then checks the posted list
// and what a second dialog loads afterwards. TwoRacks has to run before Open, because Open waits
// until the racks have been read. One test changes the racks through the data source and another
// types into the grid, and both save with the button. The last test opens a session without racks
// and then tries the data source alone.
class EditRackNumbersTest : public TSessionDialogTest
{
protected:
    // Session 2: rows 9-12 in rack 3, rows 13-16 in rack 2.
    void TwoRacks()
    {
        for (int id = 9; id <= 16; ++id) {
            QJsonObject row = Store().Find(QStringLiteral("milkyields"), QStringLiteral("ID"), id);
            QJsonArray yields = row.value(QStringLiteral("Yields")).toArray();
            for (int y = 0; y < yields.size(); ++y) {
                QJsonObject yield = yields.at(y).toObject();
                yield.insert(QStringLiteral("RACK_NUMBER"), id <= 12 ? 3 : 2);
                // Qt's JSON objects and arrays are handed out as copies. The changed yield must go
                // back into the array, the array into the row and the row into the store, or the
                // change is lost.
                yields.replace(y, yield);
            }
            row.insert(QStringLiteral("Yields"), yields);
            Store().Upsert(QStringLiteral("milkyields"), QStringLiteral("ID"), row);
        }
    }
    // Waits for Loaded(), which also turns true when a load finds nothing; the test with session
    // 4242 depends on that. The session id is set before the dialog is shown.
    std::unique_ptr<TfrmEditRackNumbers> Open(qint64 AMPRID)
    {
        auto dialog = std::make_unique<TfrmEditRackNumbers>();
        dialog->SetMPRID(AMPRID);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->Loaded(); }, 10000));
        return dialog;
    }
    // Searches by the current number, not the new one, so the tests need not know the order of the
    // rows. A negative result means that the rack is not there.
    static int RowOfRack(const TfrmEditRackNumbers &ADialog, int ARack)
    {
        return ADialog.Racks()->FindRow(TdsRacksData::icCurrent, Variant(qint32(ARack)));
    }
};

// Saves twice on one dialog. The first list is refused for a collision and the dialog stays open
// with its rows, which are then corrected and sent again.
TEST_F(EditRackNumbersTest, RenameAndDeleteArePostedAndARefusalStaysOpen)
{
    TwoRacks();
    auto dialog = Open(2);
    ASSERT_EQ(dialog->Racks()->RowCount(), 2);
    TdsRacksData *racks = dialog->Racks();
    const int three = RowOfRack(*dialog, 3);
    const int two = RowOfRack(*dialog, 2);
    ASSERT_GE(three, 0);
    ASSERT_GE(two, 0);

    // A collision first: 3 cannot become 2 while rack 2 stays.
    ASSERT_TRUE(racks->setData(racks->index(three, 1), 2, Qt::EditRole));
    dialog->btnSave->click();
    // A QDialog's result is 0 until it is closed with another one, so 0 goes with still being
    // open.
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_FALSE(FPresenter->Records.isEmpty());
    EXPECT_EQ(FPresenter->Records.last().Request.DlgType, mtError);

    // Overwrites the colliding 2 with 5. Rack 2 is then marked for deletion, so no two racks end
    // up with the same number.
    ASSERT_TRUE(racks->setData(racks->index(three, 1), 5, Qt::EditRole));
    ASSERT_TRUE(racks->setData(racks->index(two, 2), int(Qt::Checked), Qt::CheckStateRole));
    dialog->btnSave->click();
    EXPECT_EQ(dialog->result(), int(mrOk));
    EXPECT_EQ(FPresenter->Records.last().Request.DlgType, mtInformation);

    const QList<QJsonObject> posts = Posts(QStringLiteral("/mpr/racknumbers"));
    // The refused list counts as well: the collision was found by the server, not by the dialog.
    // The accepted list is therefore the last one.
    ASSERT_EQ(posts.size(), 2);
    const QJsonArray body = QJsonDocument::fromJson(posts.last().value(QStringLiteral("body")).toString().toUtf8()).array();
    ASSERT_EQ(body.size(), 2);
    for (const QJsonValue &value : body) {
        const QJsonObject rack = value.toObject();
        EXPECT_FALSE(rack.contains(QStringLiteral("ClassName")));
        EXPECT_EQ(rack.value(QStringLiteral("MPRID")).toInt(), 2);
        if (rack.value(QStringLiteral("CurrentNR")).toInt() == 3) {
            EXPECT_EQ(rack.value(QStringLiteral("NewNR")).toInt(), 5);
        } else {
            // Only racks 3 and 2 exist, so this branch is rack 2. What it carries as new number
            // does not matter here.
            EXPECT_TRUE(rack.value(QStringLiteral("Delete")).toBool());
        }
    }
    // The server took it: one rack left, numbered 5.
    auto again = Open(2);
    ASSERT_EQ(again->Racks()->RowCount(), 1);
    EXPECT_EQ(again->Racks()->GetValue(0, TdsRacksData::icCurrent).ToString(), QStringLiteral("5"));
}

// "New" is a spin editor: a sign and letters are not taken while typing, Up counts on.
TEST_F(EditRackNumbersTest, NewTakesDigitsOnlyAndSpins)
{
    TwoRacks();
    auto dialog = Open(2);
    // Key presses go to the focus widget, and focusWidget() can only be relied on once the window
    // is active.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    const int three = RowOfRack(*dialog, 3);
    ASSERT_GE(three, 0);
    TtvnGridView *grid = dialog->grdRacks;
    const QModelIndex cell = grid->model()->index(three, dialog->Racks()->ColumnOfItemCode(TdsRacksData::icNew));
    const QPoint centre = grid->visualRect(cell).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
    ASSERT_TRUE(grid->IsEditing());
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    // The sign and the letter are refused, which leaves 12 in place of the old 3; Up then makes it
    // 13.
    QTest::keyClicks(editor, QStringLiteral("-1a2"));
    QTest::keyClick(editor, Qt::Key_Up);
    QTest::keyClick(editor, Qt::Key_Return);
    // Enter posts the editor through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->model()->index(three, cell.column()).data().toString() != QStringLiteral("3"); }, 2000));
    EXPECT_EQ(grid->model()->index(three, cell.column()).data().toString(), QStringLiteral("13"));

    QTest::mouseClick(dialog->btnSave, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), int(mrOk));
    EXPECT_EQ(FPresenter->Records.last().Request.DlgType, mtInformation);
    const QList<QJsonObject> posts = Posts(QStringLiteral("/mpr/racknumbers"));
    ASSERT_EQ(posts.size(), 1);
    const QJsonArray body = QJsonDocument::fromJson(posts.last().value(QStringLiteral("body")).toString().toUtf8()).array();
    for (const QJsonValue &value : body) {
        const QJsonObject rack = value.toObject();
        const int current = rack.value(QStringLiteral("CurrentNR")).toInt();
        // An untouched rack is sent too, with its new number equal to the current one: rack 2 goes
        // out as 2, rack 3 as 13.
        EXPECT_EQ(rack.value(QStringLiteral("NewNR")).toInt(), current == 3 ? 13 : current) << current;
    }
    auto again = Open(2);
    EXPECT_GE(RowOfRack(*again, 13), 0);
    EXPECT_LT(RowOfRack(*again, 3), 0);
}

TEST_F(EditRackNumbersTest, AFailedLoadSaysSoAndCancelPostsNothing)
{
    auto dialog = Open(4242);
    // The data source exists even after a failed load; it just has no rows.
    EXPECT_EQ(dialog->Racks()->RowCount(), 0);
    ASSERT_FALSE(FPresenter->Records.isEmpty());
    EXPECT_EQ(FPresenter->Records.last().Request.Message, QStringLiteral("No rack numbers found."));
    dialog->btnCancel->click();
    EXPECT_EQ(dialog->result(), int(mrCancel));
    EXPECT_TRUE(Posts(QStringLiteral("/mpr/racknumbers")).isEmpty());
    // The data source rejects what is no number and reads an emptied cell as null.
    TdsRacksData data;
    auto list = std::make_shared<TObjectList<TRackData>>();
    list->push_back(std::make_unique<TRackData>());
    data.SetData(list);
    EXPECT_FALSE(data.SetValue(0, TdsRacksData::icNew, Variant(QStringLiteral("x"))));
    EXPECT_TRUE(data.SetValue(0, TdsRacksData::icNew, Variant(QStringLiteral("12"))));
    EXPECT_EQ(data.GetValue(0, TdsRacksData::icNew).ToString(), QStringLiteral("12"));
    // An empty text is accepted and clears the 12, whereas the "x" above was refused.
    EXPECT_TRUE(data.SetValue(0, TdsRacksData::icNew, Variant(QString())));
    EXPECT_TRUE(data.GetValue(0, TdsRacksData::icNew).IsNull());
    // The current number cannot be edited, not even with a valid number; the posted list tells the
    // racks apart by it.
    EXPECT_FALSE(data.SetValue(0, TdsRacksData::icCurrent, Variant(qint32(3))));
    // A source that was never given a list counts no rows.
    EXPECT_EQ(TdsRacksData().RowCount(), 0);
}

} // namespace

#endif
