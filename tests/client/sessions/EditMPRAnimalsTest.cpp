// The batch entry against the stand-in server, driven by keys: the keyboard-only entry of a
// whole milking, the three-digit jumps, the key filters, the validations and the faults that
// must not lose typed values.
#include "SessionDialogTestSupport.h"

#include "fClient.EditMPRAnimals.h"
#include "cxtvnDateEdit.h"
#include "tvnGridSortProxy.h"
#include "uRestObjects.Animal.h"

#include <QComboBox>
#include <QWheelEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#ifdef KRD_HAVE_STANDINSERVER

using namespace SessionTest;
using DS = TMPRAnimalDatasource;

namespace {

// Drives the dialog as a user would: keys go to the widget that has the focus, and cells are named
// by a view row and a column's item code, so a test keeps its meaning when the rows are sorted or
// a column is hidden.
class EditMPRAnimalsTest : public TSessionDialogTest
{
protected:
    // An invalid index gives 0, so a comparison with a real column code fails in the test instead
    // of reading a column that is not there. The view's column number goes to the datasource
    // unmapped, which holds as long as the proxy keeps the column order.
    static int CodeOf(const TfrmEditMPRAnimals &ADialog, const QModelIndex &AIndex)
    {
        return AIndex.isValid() ? ADialog.Datasource()->Column(AIndex.column()).ItemCode : 0;
    }
    // Asked anew on each use, because a jump to the next cell closes one editor and opens another;
    // a pointer kept from before the jump may be stale.
    static QWidget *Focused() { return QApplication::focusWidget(); }
    // Types into the focused widget.
    static void Type(const QString &AText)
    {
        // Taken once for the whole text, so all characters go to this widget even if one of them
        // moves the focus. Text for two cells therefore needs two calls: "253" and then "181", not
        // "253181".
        QWidget *widget = Focused();
        // A failed ASSERT leaves just this helper; the test itself goes on unless the call is
        // wrapped in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(widget, nullptr);
        QTest::keyClicks(widget, AText);
    }
    static void Key(Qt::Key AKey)
    {
        QWidget *widget = Focused();
        ASSERT_NE(widget, nullptr);
        QTest::keyClick(widget, AKey);
    }
    // Shows the dialog without a modal loop, so the test keeps control; the caller owns it. The
    // wait matters because QApplication::focusWidget() is null while no window of the program is
    // active.
    std::unique_ptr<TfrmEditMPRAnimals> Open(qint64 AMPRID)
    {
        auto dialog = std::make_unique<TfrmEditMPRAnimals>(AMPRID);
        dialog->show();
        dialog->activateWindow();
        // EXPECT and not ASSERT: the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }
    // Opens the editor of a view row's cell.
    static void EditCell(TfrmEditMPRAnimals &ADialog, int AViewRow, int ACode)
    {
        const QModelIndex index = ADialog.ViewIndex(AViewRow, ACode);
        ASSERT_TRUE(index.isValid());
        ADialog.grdMPRAnimals->setFocus();
        // The cell is made current as well as edited, since the tests read currentIndex() to learn
        // which cell is being entered.
        ADialog.grdMPRAnimals->setCurrentIndex(index);
        ADialog.grdMPRAnimals->edit(index);
        ASSERT_TRUE(ADialog.grdMPRAnimals->IsEditing());
    }
    // The texts of all that was shown or asked so far, in order. The records add up over a test,
    // so finding a text here proves that it came up at some time, not that the last step caused
    // it.
    QStringList Messages() const
    {
        QStringList texts;
        for (const auto &record : FPresenter->Records)
            texts << (record.Kind == TRecordingMessagePresenter::rkMessageDialog ? record.Request.Message : record.Text);
        return texts;
    }
};

// Execute blocks until the dialog closes, so the typing is queued first and runs inside the
// dialog's own event loop. Of the 21 animals the first already has its yields; the other 20 are
// typed here.
TEST_F(EditMPRAnimalsTest, KeyboardOnlyEntryOfTwentyRowsIsPostedAndConfirmed)
{
    const qint64 id = PrepareSession(21);
    bool confirmedRan = false;
    bool ordersRan = false;
    // Set at the very end of the queued code, so the test also fails when that code stopped
    // halfway or did not run.
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TfrmEditMPRAnimals *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // A failed ASSERT below returns from the lambda with the dialog still open; without this
        // guard Execute would then wait forever and hang the test run.
        auto finish = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        ASSERT_EQ(dialog->Datasource()->RowCount(), 21);
        EXPECT_TRUE(dialog->ColumnShown(DS::icRack));
        // Row 1, "Status": Tab confirms the complete row and opens row 2's first yield.
        EXPECT_EQ(CodeOf(*dialog, dialog->grdMPRAnimals->currentIndex()), DS::icStatus);
        QTest::keyClick(dialog->grdMPRAnimals, Qt::Key_Tab);
        // View row 0 is the earlier animal, so typing starts at 1. The third digit of "253" jumps
        // to the second yield, that of "181" to "Status", and Tab there confirms the row and opens
        // the next one. After the last row there is no next one, so nothing is checked behind that
        // Tab.
        for (int row = 1; row <= 20; ++row) {
            SCOPED_TRACE(row);
            ASSERT_EQ(dialog->grdMPRAnimals->currentIndex().row(), row);
            ASSERT_EQ(CodeOf(*dialog, dialog->grdMPRAnimals->currentIndex()), DS::icYield1);
            ASSERT_NE(qobject_cast<QLineEdit *>(Focused()), nullptr);
            Type(QStringLiteral("253"));
            ASSERT_EQ(CodeOf(*dialog, dialog->grdMPRAnimals->currentIndex()), DS::icYield2);
            Type(QStringLiteral("181"));
            ASSERT_EQ(CodeOf(*dialog, dialog->grdMPRAnimals->currentIndex()), DS::icStatus);
            Key(Qt::Key_Tab);
        }
        // Answered in the order asked: Yes to "Confirm entries?", No to the lab orders. They must
        // be set before the save, which asks at once.
        FPresenter->Answers = {mrYes, mrNo};
        dialog->btnSave->setFocus();
        QTest::keyClick(dialog->btnSave, Qt::Key_Space);
        driven = true;
    });
    // Two separate callbacks, so that a confirmed save and the wish for lab orders can be told
    // apart: here the first must run and the second must not.
    const bool result = TfrmEditMPRAnimals::Execute(id, [&] { confirmedRan = true; }, [&] { ordersRan = true; });
    ASSERT_TRUE(driven);
    EXPECT_TRUE(result);
    EXPECT_TRUE(confirmedRan);
    EXPECT_FALSE(ordersRan);
    EXPECT_TRUE(Messages().contains(QStringLiteral("Confirm entries?")));
    EXPECT_TRUE(Messages().contains(QStringLiteral("Send additional lab orders?")));

    const QList<QJsonObject> posts = Posts(QStringLiteral("/mpr/animals"));
    // The whole batch goes in one post, not one for each row.
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(posts.first().value(QStringLiteral("body")).toString().toUtf8()).object();
    EXPECT_TRUE(body.value(QStringLiteral("Confirmed")).toBool());
    EXPECT_FALSE(body.value(QStringLiteral("SendLabOrders")).toBool());
    const QJsonArray rows = body.value(QStringLiteral("Yields")).toArray();
    ASSERT_EQ(rows.size(), 21);
    int typed = 0;
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const int item = row.value(QStringLiteral("ItemNR")).toInt();
        // The earlier animal came with the prepared session and was not typed, so the values below
        // do not apply to it.
        if (item == 1)
            continue;
        SCOPED_TRACE(item);
        ++typed;
        EXPECT_TRUE(row.value(QStringLiteral("MilkYieldsConfirmed")).toBool());
        const QJsonArray yields = row.value(QStringLiteral("Yields")).toArray();
        ASSERT_EQ(yields.size(), 2);
        // Keyed by milking, so the test does not depend on the order in which the yields were
        // posted. A missing milking gives an empty object, whose yield reads as 0 and fails the
        // check.
        std::map<int, QJsonObject> byMilking;
        for (const QJsonValue &yield : yields)
            byMilking[yield.toObject().value(QStringLiteral("Milking")).toInt()] = yield.toObject();
        // Yields are typed without a decimal separator, in tenths: 253 is sent as 25.3 and 181 as
        // 18.1.
        EXPECT_DOUBLE_EQ(byMilking[1].value(QStringLiteral("Yield")).toDouble(), 25.3);
        EXPECT_DOUBLE_EQ(byMilking[2].value(QStringLiteral("Yield")).toDouble(), 18.1);
        // A rack ends at bottle 90 and the earlier animal has rack 3 bottle 88. Item 2 thus gets
        // 87 + 2 = 89 and item 3 gets 90; item 4 starts rack 4 at bottle 4 - 3 = 1, and item 21
        // ends at bottle 18.
        const int expectedRack = item <= 3 ? 3 : 4;
        const int expectedBottle = item <= 3 ? 87 + item : item - 3;
        EXPECT_EQ(byMilking[1].value(QStringLiteral("RACK_NUMBER")).toInt(), expectedRack);
        EXPECT_EQ(byMilking[1].value(QStringLiteral("ROW_NR")).toInt(), expectedBottle);
    }
    // Counts the rows that were really checked, since the skip above would also pass over a row
    // with a wrong item number 1.
    EXPECT_EQ(typed, 20);
}


// Where the third digit leads depends on the number of milkings and on the rack column: to the
// next yield, or after the last one to "Status" or "Bottle". With three milkings the third yield
// stays in edit.
TEST_F(EditMPRAnimalsTest, ThreeDigitsJumpByMilkingsAndRacks)
{
    struct Case
    {
        const char *Name;
        const char *User;
        int Milkings;
        int From;
        int To;   // 0: no jump, the editor stays
    };
    const Case cases[] = {
        {"1 milking, racks shown", "staff", 1, DS::icYield1, DS::icStatus},
        {"1 milking, racks hidden", "koda", 1, DS::icYield1, DS::icBottle},
        {"2 milkings, first", "koda", 2, DS::icYield1, DS::icYield2},
        {"2 milkings, racks hidden", "koda", 2, DS::icYield2, DS::icBottle},
        {"3 milkings, first", "staff", 3, DS::icYield1, DS::icYield2},
        {"3 milkings, second", "staff", 3, DS::icYield2, DS::icYield3},
        {"3 milkings, third", "staff", 3, DS::icYield3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The login comes before the dialog is made, because the columns and the jump differ by
        // user.
        LogIn(QString::fromLatin1(c.User));
        const qint64 id = PrepareSession(4, c.Milkings);
        auto dialog = Open(id);
        EXPECT_EQ(dialog->ColumnShown(DS::icYield3), c.Milkings == 3);
        EditCell(*dialog, 1, c.From);
        Type(QStringLiteral("253"));
        const QModelIndex current = dialog->grdMPRAnimals->currentIndex();
        EXPECT_EQ(current.row(), 1);
        // For a case without a jump the current cell must still be the one that was typed in.
        EXPECT_EQ(CodeOf(*dialog, current), c.To == 0 ? c.From : c.To);
        EXPECT_TRUE(dialog->grdMPRAnimals->IsEditing());
        // The value is read back just after a jump, since that is when the editor has been left.
        // The grid gives it as typed, "253", and not as 25.3.
        if (c.To != 0) {
            EXPECT_EQ(dialog->Value(dialog->SourceRow(current), c.From).ToString(), QStringLiteral("253"));
        }
    }
}

// Follows one yield through refused keys, a correction and a delete, checking both the grid's
// value and the animal's own yield object, as the two hold it in different units.
TEST_F(EditMPRAnimalsTest, YieldKeysAreFilteredAndDeleteStoresNull)
{
    auto dialog = Open(PrepareSession(3));
    EditCell(*dialog, 1, DS::icYield1);
    Type(QStringLiteral("+-eE4"));
    auto *edit = qobject_cast<QLineEdit *>(Focused());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("4"));
    // What is left of the refused keys is not taken: put right, the yield is.
    Key(Qt::Key_Return);
    QCoreApplication::processEvents();
    const int row = dialog->SourceRow(dialog->ViewIndex(1, DS::icYield1));
    // Return left no yield behind at all, not even an empty one; the same editor still has the
    // focus.
    EXPECT_TRUE(dialog->Datasource()->Animal(row)->Yields.empty());
    ASSERT_EQ(Focused(), edit);
    // The text becomes "4" again, the same as was refused a moment ago. What makes it acceptable
    // is that the user edited it after the refused keys.
    Key(Qt::Key_Backspace);
    Type(QStringLiteral("4"));
    Key(Qt::Key_Return);
    QCoreApplication::processEvents();   // Enter posts the editor through the event loop
    EXPECT_EQ(dialog->Value(row, DS::icYield1).ToString(), QStringLiteral("4"));
    ASSERT_EQ(dialog->Datasource()->Animal(row)->Yields.size(), 1u);
    // A single digit counts in tenths too: 4 is stored as 0.4.
    EXPECT_DOUBLE_EQ(dialog->Datasource()->Animal(row)->Yields[0]->Yield.Value(), 0.4);

    dialog->grdMPRAnimals->setCurrentIndex(dialog->ViewIndex(1, DS::icYield1));
    dialog->grdMPRAnimals->setFocus();
    // Making the cell current may have opened its editor. Delete would then just remove a
    // character there, so the editor is closed first and the key goes to the grid.
    if (dialog->grdMPRAnimals->IsEditing())
        Key(Qt::Key_Escape);
    QTest::keyClick(dialog->grdMPRAnimals, Qt::Key_Delete);
    EXPECT_TRUE(dialog->Value(row, DS::icYield1).IsNull());
    // The yield object stays in the list with a null value; it is not removed.
    EXPECT_TRUE(dialog->Datasource()->Animal(row)->Yields[0]->Yield.IsNull());
}

// Row 2 is proposed rack 3 bottle 89, next to the earlier animal's rack 3 bottle 88. Each case
// then types another bottle, after another rack where the case has one, and expects it to be taken
// or refused with one message.
TEST_F(EditMPRAnimalsTest, BottleAndRackValidationsKeepTheEditorOpen)
{
    struct Case
    {
        const char *Name;
        const char *User;
        int SamplingInputMethod;
        QString Rack;     // typed first when not empty
        QString Bottle;
        QString Refusal;  // empty: accepted
    };
    // A bottle is a double only together with its rack: 88 is refused in rack 3 and taken in rack
    // 5. The limit of 90 holds for the first user and not for the second, whose session also has
    // another input method.
    const Case cases[] = {
        {"bottle 91 for staff", "staff", 0, QString(), QStringLiteral("91"), QStringLiteral("Maximum number of bottles reached")},
        {"bottle 91 with KODA", "koda", 1, QStringLiteral("7"), QStringLiteral("91"), QString()},
        {"same rack and bottle", "staff", 0, QString(), QStringLiteral("88"), QStringLiteral("This bottle has already been entered")},
        {"same bottle, other rack", "staff", 0, QStringLiteral("5"), QStringLiteral("88"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        LogIn(QString::fromLatin1(c.User));
        PrepareSession(3);
        // Changed in the server's store before the dialog opens, because the dialog takes the
        // session from there as it loads.
        QJsonObject session = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 90);
        session.insert(QStringLiteral("SamplingInputMethod"), c.SamplingInputMethod);
        Store().Upsert(QStringLiteral("mprs"), QStringLiteral("MPRID"), session);
        auto dialog = Open(90);
        ASSERT_TRUE(dialog->ColumnShown(DS::icRack));
        // Yields first, so that the row has yields to carry the sample.
        EditCell(*dialog, 1, DS::icYield1);
        Type(QStringLiteral("253"));
        Type(QStringLiteral("181"));
        if (dialog->grdMPRAnimals->IsEditing())
            Key(Qt::Key_Escape);
        if (!c.Rack.isEmpty()) {
            EditCell(*dialog, 1, DS::icRack);
            Type(c.Rack);
            Key(Qt::Key_Tab);
            // Still editing the rack here would mean that it was refused, and the bottle check
            // below would run against the wrong rack.
            ASSERT_FALSE(dialog->grdMPRAnimals->IsEditing() && CodeOf(*dialog, dialog->grdMPRAnimals->currentIndex()) == DS::icRack);
            if (dialog->grdMPRAnimals->IsEditing())
                Key(Qt::Key_Escape);
        }
        // Counted after the rack was typed, because changing a rack can itself raise the question
        // about the earlier racks.
        const int messages = FPresenter->Records.size();
        EditCell(*dialog, 1, DS::icBottle);
        auto *edit = qobject_cast<QLineEdit *>(Focused());
        ASSERT_NE(edit, nullptr);
        // The proposed bottle 89 is in the editor and must not mix with the typed digits.
        edit->clear();
        Type(c.Bottle);
        Key(Qt::Key_Tab);
        const int row = dialog->SourceRow(dialog->ViewIndex(1, DS::icBottle));
        if (c.Refusal.isEmpty()) {
            EXPECT_EQ(FPresenter->Records.size(), messages);
            EXPECT_EQ(dialog->Value(row, DS::icBottle).ToString(), c.Bottle);
        } else {
            // A refusal gives exactly one new message, leaves the editor open on the bottle and
            // does not store the typed number.
            ASSERT_EQ(FPresenter->Records.size(), messages + 1);
            EXPECT_EQ(FPresenter->Records.last().Request.Message, c.Refusal);
            EXPECT_TRUE(dialog->grdMPRAnimals->IsEditing());
            EXPECT_EQ(CodeOf(*dialog, dialog->grdMPRAnimals->currentIndex()), DS::icBottle);
            EXPECT_NE(dialog->Value(row, DS::icBottle).ToString(), c.Bottle);
        }
    }
}

// The row is first made complete and confirmed, so that there is a rack, a bottle and a
// confirmation to lose.
TEST_F(EditMPRAnimalsTest, ANullStatusClearsRackBottleAndConfirmed)
{
    auto dialog = Open(PrepareSession(3));
    EditCell(*dialog, 1, DS::icYield1);
    Type(QStringLiteral("253"));
    Type(QStringLiteral("181"));
    Key(Qt::Key_Tab);   // confirms the row
    const int row = dialog->SourceRow(dialog->ViewIndex(1, DS::icStatus));
    ASSERT_EQ(dialog->Value(row, DS::icRack).ToString(), QStringLiteral("3"));
    ASSERT_EQ(dialog->Value(row, DS::icBottle).ToString(), QStringLiteral("89"));
    ASSERT_EQ(dialog->Value(row, DS::icConfirmed).ToString(), QStringLiteral("True"));
    EditCell(*dialog, 1, DS::icStatus);
    auto *combo = qobject_cast<QComboBox *>(Focused());
    ASSERT_NE(combo, nullptr);
    // The wheel never changes a status.
    QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    EXPECT_EQ(combo->currentIndex(), 0);
    // No Enter or Tab follows: the choice must reach the row from the key alone, and clear the
    // other three values with it.
    Key(Qt::Key_Down);   // the first remark: one of the null statuses, posted at once
    EXPECT_EQ(dialog->Value(row, DS::icStatus).ToString(), QStringLiteral("1"));
    EXPECT_TRUE(dialog->Value(row, DS::icRack).IsNull());
    EXPECT_TRUE(dialog->Value(row, DS::icBottle).IsNull());
    EXPECT_TRUE(dialog->Value(row, DS::icConfirmed).IsNull());
}

TEST_F(EditMPRAnimalsTest, SortingOverNullsAndCommaValuesIsAStrictOrder)
{
    auto dialog = Open(PrepareSession(8));
    // With this on, a row shows the racks of its separate yields joined by commas, which are text
    // and no longer a number to sort by.
    dialog->Datasource()->SetShowSeperatedSampleIdents(true);
    // Two rows are empty, to test ties. ",4" stands for a first yield without a rack and a second
    // one in rack 4.
    const QStringList racks{QStringLiteral("10"), QString(), QStringLiteral("9"), QStringLiteral("10,1"),
                            QString(), QStringLiteral("9,2"), QStringLiteral("2"), QStringLiteral(",4")};
    const IList<TMPRDailyYieldForm> &list = dialog->Datasource()->AnimalList();
    for (size_t i = 0; i < list->size(); ++i) {
        auto &animal = *(*list)[i];
        animal.Yields.clear();
        const QStringList parts = racks.at(qsizetype(i)).split(QLatin1Char(','));
        for (const QString &part : parts) {
            auto yield = std::make_unique<TMPRYield>();
            if (!part.isEmpty())
                yield->RackNumber = part.toInt();
            // An empty part still adds a yield, with a null rack; so an empty text gives one yield
            // and ",4" gives two.
            animal.Yields.push_back(std::move(yield));
        }
    }
    // The yields were changed behind the model's back, so the views must be told before sorting.
    dialog->Datasource()->DataChanged();
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        dialog->grdMPRAnimals->sortByColumn(dialog->ColumnOf(DS::icRack), order);
        QStringList shown;
        for (int row = 0; row < dialog->Proxy()->rowCount(); ++row)
            shown << dialog->Value(dialog->SourceRow(dialog->Proxy()->index(row, 0)), DS::icRack).ToString();
        // Plain numbers come first by value (9 before 10), then the comma values by text (the
        // comma sorts before "1", and "10,1" before "9,2"), and the empty ones last.
        const QStringList ascending{QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral(",4"),
                                    QStringLiteral("10,1"), QStringLiteral("9,2"), QString(), QString()};
        QStringList expected = ascending;
        // Descending is the exact reverse, empty rows included, which therefore come first. The
        // two empty rows look the same, so their mutual order does not matter.
        if (order == Qt::DescendingOrder)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
    }
    dialog->grdMPRAnimals->sortByColumn(dialog->ColumnOf(DS::icItemNR), Qt::DescendingOrder);
    EXPECT_EQ(dialog->Value(dialog->SourceRow(dialog->Proxy()->index(0, 0)), DS::icItemNR).ToString(), QStringLiteral("8"));
}

// Two parts: a save that succeeds, followed by the rack dialog and a reload, and a save that
// fails, after which the rack dialog must not open.
TEST_F(EditMPRAnimalsTest, RackNumbersSaveTheRowsFirstAndReloadTheBatchEntry)
{
    TDialogLaunchersScope launchers;
    int rackDialogs = 0;
    // Stands in for the rack dialog. It changes the server's store and not the open batch entry,
    // so a new rack in the grid can have come only from a reload.
    DialogLaunchers().EditRackNumbers = [&](qint64 AMPRID) {
        ++rackDialogs;
        EXPECT_EQ(AMPRID, 90);
        // The rack dialog renames rack 3 into 5 on the server.
        QJsonObject row = Store().Find(QStringLiteral("milkyields"), QStringLiteral("ID"), 5001);
        QJsonArray yields = row.value(QStringLiteral("Yields")).toArray();
        QJsonObject yield = yields.at(0).toObject();
        yield.insert(QStringLiteral("RACK_NUMBER"), 5);
        // Qt's JSON classes hand out copies, so the changed yield has to be put back into the
        // array, the row and the store in turn.
        yields.replace(0, yield);
        row.insert(QStringLiteral("Yields"), yields);
        Store().Upsert(QStringLiteral("milkyields"), QStringLiteral("ID"), row);
        return true;
    };
    {
        auto dialog = Open(PrepareSession(3));
        EditCell(*dialog, 1, DS::icYield1);
        Type(QStringLiteral("253"));
        Type(QStringLiteral("181"));
        Key(Qt::Key_Tab);
        FPresenter->Answers = {mrYes, mrNo};
        dialog->btnEditRacks->click();
        EXPECT_EQ(rackDialogs, 1);
        // The rows were saved before the rack dialog; the batch entry stays open.
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(Posts(QStringLiteral("/mpr/animals")).size(), 1);
        // Reloaded: the typed row came back from the server, the renamed rack with it.
        ASSERT_EQ(dialog->Datasource()->RowCount(), 3);
        const int first = dialog->SourceRow(dialog->ViewIndex(0, DS::icRack));
        const int second = dialog->SourceRow(dialog->ViewIndex(1, DS::icRack));
        // Rack 5 was never typed in this dialog; it shows that the rows were loaded again after
        // the rack dialog.
        EXPECT_EQ(dialog->Value(first, DS::icRack).ToString(), QStringLiteral("5"));
        EXPECT_EQ(dialog->Value(second, DS::icYield1).ToString(), QStringLiteral("253"));
    }

    // A refused post opens no rack dialog and keeps the batch entry open.
    const int fault = FServer->Server().AddFault(
        TStandInFault::Exception("POST", QStringLiteral("/mpr/animals"), QStringLiteral("boom"), QString()));
    auto dialog = Open(90);
    FPresenter->Answers = {mrYes, mrNo};
    dialog->btnEditRacks->click();
    // Still the one call from the first part.
    EXPECT_EQ(rackDialogs, 1);
    EXPECT_TRUE(dialog->isVisible());
    FServer->Server().RemoveFault(fault);
}

// The server refuses both the save and the remove. The dialog must stay usable with its rows
// intact, and neither callback may run even though the user said Yes to everything.
TEST_F(EditMPRAnimalsTest, AFailedPostRunsNoCallbackAndAFailedRemoveKeepsTheRows)
{
    const qint64 id = PrepareSession(3);
    FServer->Server().AddFault(TStandInFault::Exception("POST", QStringLiteral("/mpr/animals"), QStringLiteral("boom"), QString()));
    FServer->Server().AddFault(
        TStandInFault::Exception("POST", QStringLiteral("/mpr/animals/delete"), QStringLiteral("boom"), QString()));
    bool confirmedRan = false;
    bool ordersRan = false;
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TfrmEditMPRAnimals *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto finish = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->done(mrCancel);
        });
        FPresenter->Answers = {mrYes, mrYes, mrYes};   // unconfirmed rows, confirm, lab orders
        dialog->btnSave->click();
        EXPECT_TRUE(dialog->isVisible());
        // Enabled again, so the user can retry the save.
        EXPECT_TRUE(dialog->btnSave->isEnabled());
        EXPECT_FALSE(dialog->Confirmed());
        EXPECT_FALSE(dialog->SendSampleOrders());

        // selectRow replaces the selection with view row 1; the next call adds row 2 to it, so two
        // animals are to be removed.
        dialog->grdMPRAnimals->selectRow(1);
        dialog->grdMPRAnimals->selectionModel()->select(dialog->Proxy()->index(2, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_TRUE(dialog->btnRemoveAnimals->isEnabled());
        FPresenter->Answers = {mrYes};
        dialog->btnRemoveAnimals->click();
        // The rows stay in the grid, because the server did not remove them.
        EXPECT_EQ(dialog->Datasource()->RowCount(), 3);
        const QList<QJsonObject> removes = Posts(QStringLiteral("/mpr/animals/delete"));
        EXPECT_FALSE(removes.isEmpty());
        if (!removes.isEmpty()) {
            const QJsonArray body = QJsonDocument::fromJson(removes.last().value(QStringLiteral("body")).toString().toUtf8()).array();
            ASSERT_EQ(body.size(), 2);
            // Animal 502 is the one in view row 1, so the request holds the selected animals and
            // not the first ones of the list.
            EXPECT_EQ(body.at(0).toObject().value(QStringLiteral("AnimalID")).toInt(), 502);
            EXPECT_EQ(body.at(1).toObject().value(QStringLiteral("MPRID")).toInt(), 90);
        }
        dialog->btnCancel->click();
        driven = true;
    });
    EXPECT_FALSE(TfrmEditMPRAnimals::Execute(id, [&] { confirmedRan = true; }, [&] { ordersRan = true; }));
    EXPECT_TRUE(driven);
    EXPECT_FALSE(confirmedRan);
    EXPECT_FALSE(ordersRan);
}

TEST_F(EditMPRAnimalsTest, AFailedSessionLoadClosesWithFalse)
{
    // No session has this id. Nothing is queued to close a dialog, so Execute must come back by
    // itself, and without touching the null callbacks.
    EXPECT_FALSE(TfrmEditMPRAnimals::Execute(4242, nullptr, nullptr));
    EXPECT_TRUE(Messages().contains(QStringLiteral("The MPR could not be loaded.")));
}

TEST_F(EditMPRAnimalsTest, AnEarlierRackMovesAlongWhenTheUserSaysYes)
{
    auto dialog = Open(PrepareSession(3));
    EditCell(*dialog, 1, DS::icYield1);
    Type(QStringLiteral("253"));
    Type(QStringLiteral("181"));   // row 2 gets rack 3 bottle 89 proposed
    // "181" jumped on to "Status"; this closes the editor there before the rack is edited.
    Key(Qt::Key_Escape);
    const int first = dialog->SourceRow(dialog->ViewIndex(0, DS::icRack));
    const int second = dialog->SourceRow(dialog->ViewIndex(1, DS::icRack));
    ASSERT_EQ(dialog->Value(second, DS::icRack).ToString(), QStringLiteral("3"));
    EditCell(*dialog, 1, DS::icRack);
    // Without this the typed 5 could join the proposed 3 instead of replacing it.
    qobject_cast<QLineEdit *>(Focused())->clear();
    // Set before Tab, because leaving the rack cell asks the question at once.
    FPresenter->Answers = {mrYes};
    Type(QStringLiteral("5"));
    Key(Qt::Key_Tab);
    EXPECT_TRUE(Messages().contains(QStringLiteral("Change previous rack numbers from 3 into 5?")));
    EXPECT_EQ(dialog->Value(second, DS::icRack).ToString(), QStringLiteral("5"));
    // Every yield of the earlier animal that carried rack 3 moved along.
    EXPECT_EQ(dialog->Value(first, DS::icRack).ToString(), QStringLiteral("5"));
    // A yield without a rack counts as 0 and passes. The check holds because the earlier animal's
    // second yield was not put in rack 3 here; the rack move test does so, and there that yield
    // keeps its rack.
    for (const auto &yield : dialog->Datasource()->Animal(first)->Yields)
        EXPECT_NE(yield->RackNumber.GetValueOrDefault(0), 3);
}

TEST_F(EditMPRAnimalsTest, AddAnimalRefusesADoubleAndAddsANewRow)
{
    TDialogLaunchersScope launchers;
    // Captured by reference, so the same launcher first offers an animal that is already in the
    // session and later, set to 999, a new one.
    qint64 offered = 502;
    DialogLaunchers().EditAnimal = [&](qint64 AAnimalID, qint64 AFarmID, bool AShowSearch,
                                       std::function<void(const TAnimalEditForm &)> AProc) {
        EXPECT_EQ(AAnimalID, 0);
        EXPECT_EQ(AFarmID, 1);
        EXPECT_TRUE(AShowSearch);
        TAnimalEditForm animal;
        animal.ID = offered;
        animal.Name = QStringLiteral("Newcomer");
        animal.Number = 77;
        animal.Country = QStringLiteral("NL");
        animal.Eartag = QStringLiteral("123456789");
        // Hands the animal over before the launcher returns, so the row count can be checked right
        // after the click.
        AProc(animal);
        return true;
    };
    auto dialog = Open(PrepareSession(3));
    dialog->btnAddAnimal->click();
    EXPECT_EQ(dialog->Datasource()->RowCount(), 3);
    EXPECT_TRUE(Messages().contains(QStringLiteral("This cow is already on this MPR.")));
    offered = 999;
    dialog->btnAddAnimal->click();
    ASSERT_EQ(dialog->Datasource()->RowCount(), 4);
    // The new row is added at the end of the source rows: index 3 after the three prepared ones.
    const TMPRDailyYieldForm *added = dialog->Datasource()->Animal(3);
    EXPECT_EQ(added->AnimalID.Value(), 999);
    EXPECT_EQ(added->MPRID.Value(), 90);
    EXPECT_EQ(added->OriginalName.AsString(), QStringLiteral("Newcomer"));
    // The new row takes the session and the milking date from the dialog, as the offered animal
    // has neither.
    EXPECT_EQ(DateToQt(added->MilkingDate.Value()), dialog->MilkingDate());
    EXPECT_EQ(dialog->grdMPRAnimals->FocusedSourceRow(), 3);
}

// The date is changed twice with a different answer: Cancel must put the old day back in the date
// field too, OK must load the new day.
TEST_F(EditMPRAnimalsTest, AnotherMilkingDateReloadsOnlyAfterOK)
{
    auto dialog = Open(PrepareSession(3));
    const QDate day = dialog->MilkingDate();
    FPresenter->Answers = {mrCancel};
    dialog->deMilkingDate->SetDate(DateFromQt(day.addDays(1)).Value);
    EXPECT_EQ(dialog->MilkingDate(), day);
    EXPECT_EQ(DateToQt(TDate(dialog->deMilkingDate->Date())), day);
    EXPECT_EQ(dialog->Datasource()->RowCount(), 3);
    FPresenter->Answers = {mrOk};
    dialog->deMilkingDate->SetDate(DateFromQt(day.addDays(1)).Value);
    EXPECT_EQ(dialog->MilkingDate(), day.addDays(1));
    // The prepared animals were milked on the first day, so the next day has none.
    EXPECT_EQ(dialog->Datasource()->RowCount(), 0);
    const QList<QJsonObject> loads = FServer->Server().Requests("GET", QStringLiteral("/restapi/V1/mpr/animals"));
    ASSERT_FALSE(loads.isEmpty());
    // The day is sent as midnight with a "Z" and no shift to UTC: 2 March goes out as 2 March,
    // whatever the local time zone.
    EXPECT_EQ(loads.last().value(QStringLiteral("query")).toObject().value(QStringLiteral("DATE")).toString(),
              day.addDays(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000Z"));
}

} // namespace

#endif
