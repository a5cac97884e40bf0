// The farm overview's Animals and MPR pages end to end: the program logs in against the
// stand-in server with the demo world, opens the "Farms" tile, and the tests drive the two
// pages with QTest offscreen and read back the grids, the requests and the messages.

#include "fClient.Farms.h"
#include "fClient.Main.h"
#include "fClient.Menu.h"
#include "farms/FarmScreenStart.h"
#include "farms/ShownPage.h"

#include "DemoServerTest.h"

#include "Shared.ManagerContainer.h"
#include "cxtvnButton.h"
#include "cxtvnDateEdit.h"
#include "cxtvnEditors.h"
#include "dClient.Main.Menu.h"
#include "tvnGridView.h"
#include "tvnReportArchiveReader.h"
#include "tvnTileControl.h"
#include "uClient.Animals.Datasource.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.MPR.Datasource.h"
#include "uClient.RegisterManagers.h"
#include "uClient.TDIManager.h"
#include "uPlatformTypes.h"
#include "uRestObjects.Animal.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPdfDocument>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The upper limit of each wait, in milliseconds. qWaitFor returns as soon as its condition holds,
// so the length costs time only when a test fails.
constexpr int WaitMs = 15000;

class FarmPagesTest : public TFarmScreenTest
{
protected:
    void SetUp() override
    {
        // The base comes first, so the launchers put in below are the ones that stay in force for
        // the test.
        TFarmScreenTest::SetUp();
        DialogLaunchers().EditFarm = [](qint64 &, qint32) { return false; };
        DialogLaunchers().EditAnimal = [this](qint64 AID, qint64 AFarmID, bool, std::function<void(const TAnimalEditForm &)>) {
            AnimalDialogs.append({AID, AFarmID});
            return false;
        };
        // The IDs arrive by reference, so a dialog could hand back others; this one leaves them as
        // they came, and the screen goes on with the same session.
        DialogLaunchers().EditMPR = [this](qint64 &AID, qint64 &AFarmID) {
            SessionDialogs.append({AID, AFarmID});
            return false;
        };
        DialogLaunchers().EditMPRAnimals = [this](qint64 AMPRID, std::function<void()>, std::function<void()>) {
            BatchEntries.append(AMPRID);
            return false;
        };
    }
    void Open(const QString &AUser = QStringLiteral("admin"), bool ATesterUI = false)
    {
        // Without the wrapper a fatal failure in StartFarmScreen would end only that function, and
        // Open would go on with a screen that may not be there.
        ASSERT_NO_FATAL_FAILURE(StartFarmScreen(FWindow, Farms, ServerText(), AUser, QSize(1200, 720), true,
                                                ATesterUI ? QStringList{QStringLiteral("/testerui")} : QStringList{}));
        if (ATesterUI) {
            // The switch is read from the program's arguments; the test's are its own.
            Farms->ReadSwitches({QStringLiteral("/testerui")});
            // The menu was built when the screen started, before the switch was read here, so it
            // is built again to get the tester's entries.
            Farms->BuildOutputKindMenu();
        }
    }

    // Animals of the farm in focus, shown.
    void OpenAnimals()
    {
        // Going to the page brings the load, and the first rows end the wait. Rows still there
        // from an earlier load end it at once, and a farm without animals would run into the time
        // limit.
        Farms->pgctrlMain->setCurrentWidget(Farms->tsAnimals);
        ASSERT_TRUE(QTest::qWaitFor([this] { return Animals()->RowCount() > 0; }, WaitMs));
    }
    void OpenSessions()
    {
        Farms->pgctrlMain->setCurrentWidget(Farms->tsMPR);
        ASSERT_TRUE(QTest::qWaitFor([this] { return Sessions()->RowCount() > 0; }, WaitMs));
    }
    TAnimalDatasource *Animals() const { return Farms->AnimalDataSource(); }
    TMPRGridModel *Sessions() const { return Farms->MPRModel(); }
    TtvnGridView *AnimalGrid() const { return Farms->grdtvAnimals; }
    TtvnGridView *SessionGrid() const { return Farms->grdtvMPR; }

    // A cell of the animal grid in view order.
    QModelIndex AnimalCell(int AViewRow, int AItemCode) const
    {
        // The row counts in the grid's own sorted model, while the column comes from the data
        // source; this relies on both having the same column order.
        return AnimalGrid()->model()->index(AViewRow, Animals()->ColumnOfItemCode(AItemCode));
    }
    QString AnimalText(int AViewRow, int AItemCode) const { return AnimalCell(AViewRow, AItemCode).data().toString(); }
    // Changes a number as an edit of the grid would.
    void SetNumber(qint64 AAnimalID, const QString &ANumber)
    {
        // Goes through the source's setData, so the change marks the list as modified just as
        // typing does. The row is looked up by ID because the position of an animal is not fixed;
        // FindRow gives -1 for an unknown one.
        const int row = Animals()->FindRow(TAnimalDatasource::icID, Variant(AAnimalID));
        ASSERT_GE(row, 0);
        ASSERT_TRUE(Animals()->setData(Animals()->index(row, Animals()->ColumnOfItemCode(TAnimalDatasource::icNumber)), ANumber));
    }
    // Types as a keyboard does: each key goes to the widget that has the focus.
    static void Type(const QString &AText)
    {
        // The focus is asked again for each character because the first key may open a cell
        // editor, which then has to receive the rest.
        for (const QChar c : AText) {
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, c.toLatin1());
        }
    }
    // A row of the source, not of the sorted view; compare it with FocusedSourceRow or pass it to
    // Item, never to AnimalCell.
    int SourceRowOfAnimal(qint64 AAnimalID) const { return Animals()->FindRow(TAnimalDatasource::icID, Variant(AAnimalID)); }

    // The open cell editor of the animal grid.
    QLineEdit *Editor() const
    {
        // Qt hides a closed cell editor and deletes it later, so an old one may still be among the
        // children: only a visible one counts. Null means that no cell is being edited.
        for (QLineEdit *edit : AnimalGrid()->viewport()->findChildren<QLineEdit *>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    }
    QList<QJsonObject> Requests(const QByteArray &AVerb, const QString &APath) const
    {
        return FServer->Server().Requests(AVerb, APath);
    }
    QJsonDocument LastBody(const QString &APath) const
    {
        // Without a POST the result is an empty document, so a caller that checks isArray fails
        // there and not on a missing request.
        const QList<QJsonObject> requests = Requests("POST", APath);
        if (requests.isEmpty())
            return {};
        return QJsonDocument::fromJson(requests.last().value(QStringLiteral("body")).toString().toUtf8());
    }
    const TRecordingMessagePresenter::TRecord *LastMessage() const
    {
        // Points into the list of records, so the pointer should not be kept while further
        // messages may come in. Null means that nothing has been said yet.
        return FPresenter->Records.isEmpty() ? nullptr : &FPresenter->Records.last();
    }
    int MessagesWith(const QString &AText) const
    {
        // Counts over the whole test and by the exact text. Tests that ask whether a question came
        // take the count before and compare it afterwards.
        int count = 0;
        for (const auto &record : FPresenter->Records)
            count += record.Text == AText ? 1 : 0;
        return count;
    }
    // Focuses the session row of an id.
    void FocusSession(qint64 AMPRID)
    {
        // The grid shows sessions newest first, so a session is found by its ID and not by its
        // place.
        const int row = Sessions()->FindRow(TMPRGridModel::icID, Variant(AMPRID));
        ASSERT_GE(row, 0);
        ASSERT_TRUE(SessionGrid()->FocusSourceRow(row));
    }
    // Reads the server's own store, which gives the tests something to compare with that did not
    // pass through the client.
    QJsonArray StoreAnimalsOf(qint64 AFarmID) const
    {
        QJsonArray result;
        for (const QJsonValue &value : FServer->Server().Store().Array(QStringLiteral("animals")))
            if (value.toObject().value(QStringLiteral("FARMID")).toInteger() == AFarmID)
                result.append(value);
        return result;
    }

    // Each pair holds the ID of the animal or session first and the farm's second; a first of 0
    // means that a new one was asked for.
    QList<QPair<qint64, qint64>> AnimalDialogs;
    QList<QPair<qint64, qint64>> SessionDialogs;
    QList<qint64> BatchEntries;
};

// ---------------------------------------------------------------------------------------------
// Animals

TEST_F(FarmPagesTest, AnimalRowsMatchTheWorldSortedNaturallyByNumber)
{
    Open();
    OpenAnimals();
    const QJsonArray stored = StoreAnimalsOf(Farms->CurrentID());
    ASSERT_EQ(Animals()->RowCount(), stored.size());
    // What each row shows: the number, else the ear number; the name.
    QMap<QString, QString> expected;
    // Keyed by the text that the number column shows. An animal with NUMBER 12 is found under
    // "12", one without a number under its ear number.
    for (const QJsonValue &value : stored) {
        const QJsonObject animal = value.toObject();
        const QString number = animal.value(QStringLiteral("NUMBER")).isDouble()
                                   ? QString::number(animal.value(QStringLiteral("NUMBER")).toInt())
                                   : animal.value(QStringLiteral("EarNumber")).toString();
        expected.insert(number, animal.value(QStringLiteral("NAME")).toString());
    }
    QStringList numbers;
    for (int row = 0; row < Animals()->RowCount(); ++row) {
        const QString number = AnimalText(row, TAnimalDatasource::icNumber);
        numbers << number;
        EXPECT_EQ(AnimalText(row, TAnimalDatasource::icName), expected.value(number)) << number.toStdString();
    }
    // Compared as numbers and strictly rising, so two rows that show the same number fail as well.
    for (int i = 1; i < numbers.size(); ++i)
        EXPECT_LT(numbers[i - 1].toLongLong(), numbers[i].toLongLong()) << numbers.join(QLatin1Char(',')).toStdString();
    // Sorted as text, "10" would come before "2".
    EXPECT_LT(numbers.indexOf(QStringLiteral("2")), numbers.indexOf(QStringLiteral("10")));
    EXPECT_EQ(Requests("GET", QStringLiteral("/farms/animals")).last().value(QStringLiteral("query")).toObject()
                  .value(QStringLiteral("FARMID")).toString(),
              QString::number(Farms->CurrentID()));
    // Filling the list must not count as an edit, or leaving the page would ask about saving
    // although nobody changed anything.
    EXPECT_FALSE(Animals()->AnimalListModified());
    EXPECT_TRUE(Farms->btnSaveAnimals->isVisible());
}

TEST_F(FarmPagesTest, TabAndEnterMoveNumberNameNextNumberAsARecorderTypes)
{
    Open();
    OpenAnimals();
    TtvnGridView *grid = AnimalGrid();
    grid->setFocus();
    grid->setCurrentIndex(AnimalCell(0, TAnimalDatasource::icNumber));
    const QString firstName = AnimalText(0, TAnimalDatasource::icName);
    const QString secondNumber = AnimalText(1, TAnimalDatasource::icNumber);
    // Typing starts the editor on the number.
    QTest::keyClicks(grid, QStringLiteral("7"));
    ASSERT_TRUE(grid->IsEditing());
    ASSERT_NE(Editor(), nullptr);
    // The editor already holds the 7 that opened it, so these keys continue that entry.
    QTest::keyClicks(Editor(), QStringLiteral("7x7"));   // the letter is refused
    // What is left is not taken as the number: the cell stays until the user puts it right.
    QTest::keyClick(Editor(), Qt::Key_Tab);
    ASSERT_TRUE(grid->IsEditing());
    EXPECT_EQ(grid->currentIndex(), AnimalCell(0, TAnimalDatasource::icNumber));
    EXPECT_NE(AnimalText(0, TAnimalDatasource::icNumber), QStringLiteral("77"));
    ASSERT_NE(Editor(), nullptr);
    // One character is taken back and a 7 typed again, which makes the entry acceptable: Tab now
    // leaves the cell, and the number reads 777 further down.
    QTest::keyClick(Editor(), Qt::Key_Backspace);
    QTest::keyClicks(Editor(), QStringLiteral("7"));
    QTest::keyClick(Editor(), Qt::Key_Tab);
    ASSERT_TRUE(grid->IsEditing());
    // Tab goes from the number to the name of the same animal and opens the editor there, so the
    // recorder can type on without a click.
    EXPECT_EQ(grid->currentIndex(), AnimalCell(0, TAnimalDatasource::icName));
    ASSERT_NE(Editor(), nullptr);
    // The editor opens with the present name in it; selecting everything makes the typed name
    // replace it and not add to it.
    Editor()->selectAll();
    QTest::keyClicks(Editor(), QStringLiteral("Berta"));
    QTest::keyClick(Editor(), Qt::Key_Return);
    QCoreApplication::processEvents();   // the delegate commits Enter queued
    ASSERT_TRUE(grid->IsEditing());
    // Enter on a name moves on to the number of the row below, again with the editor open.
    EXPECT_EQ(grid->currentIndex(), AnimalCell(1, TAnimalDatasource::icNumber));
    // The rows stay where they are while the recorder types.
    EXPECT_EQ(AnimalText(0, TAnimalDatasource::icNumber), QStringLiteral("777"));
    EXPECT_EQ(AnimalText(0, TAnimalDatasource::icName), QStringLiteral("Berta"));
    // Makes sure that the name really changed: had the animal been called Berta from the start,
    // the check above would prove nothing.
    EXPECT_NE(firstName, QStringLiteral("Berta"));
    // Row 1 still shows the number it had before. Sorting at once would let the animal renumbered
    // to 777 leave its row and pull the others along.
    EXPECT_EQ(AnimalText(1, TAnimalDatasource::icNumber), secondNumber);
    EXPECT_TRUE(Animals()->AnimalListModified());
    // Emptied: no number, not number 1.
    ASSERT_NE(Editor(), nullptr);
    Editor()->selectAll();
    QTest::keyClick(Editor(), Qt::Key_Delete);
    QTest::keyClick(Editor(), Qt::Key_Tab);
    // Item takes a row of the source, so the cell of the view is mapped back first.
    const TAnimal *second = Animals()->Item(AnimalGrid()->MapToSource(AnimalCell(1, TAnimalDatasource::icNumber)).row());
    ASSERT_NE(second, nullptr);
    // The field itself is asked because the cell cannot tell: without a number it shows the ear
    // number.
    EXPECT_FALSE(second->Number.HasValue());
}

TEST_F(FarmPagesTest, SaveSendsTheWholeListWithoutClassNames)
{
    Open();
    OpenAnimals();
    // One animal is changed to a number that the server accepts, and still the whole list has to
    // be sent.
    SetNumber(3, QStringLiteral("12"));
    ASSERT_TRUE(Animals()->AnimalListModified());
    QTest::mouseClick(Farms->btnSaveAnimals, Qt::LeftButton);
    const QJsonDocument body = LastBody(QStringLiteral("/farms/animals"));
    ASSERT_TRUE(body.isArray());
    // Farm 1 is the farm the screen opens with.
    EXPECT_EQ(body.array().size(), StoreAnimalsOf(1).size());
    const QJsonObject headers = Requests("POST", QStringLiteral("/farms/animals")).last().value(QStringLiteral("headers")).toObject();
    QString contentType;
    // Header names are not case-sensitive, so the spelling in which the server noted them is left
    // open.
    for (auto it = headers.begin(); it != headers.end(); ++it)
        if (it.key().compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
            contentType = it.value().toString();
    EXPECT_TRUE(contentType.startsWith(QLatin1String("application/json"))) << contentType.toStdString();
    for (const QJsonValue &value : body.array()) {
        EXPECT_FALSE(value.toObject().contains(QStringLiteral("ClassName")));
        // The ear number was not touched by the edit, so its presence shows that the animals go
        // out with their other fields and not just with what was changed.
        EXPECT_TRUE(value.toObject().contains(QStringLiteral("EarNumber")));
    }
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->Caption, QStringLiteral("MPR"));
    EXPECT_EQ(LastMessage()->Text, QStringLiteral("Batch entry data saved"));
    // A save that succeeds clears the mark; the refused and failed saves in the tests below keep
    // it.
    EXPECT_FALSE(Animals()->AnimalListModified());
    // Looks into the server's store, so the 12 has truly arrived and is not just shown by the
    // client.
    EXPECT_EQ(FServer->Server().Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), 3)
                  .value(QStringLiteral("NUMBER")).toInt(),
              12);
}

TEST_F(FarmPagesTest, DoubledNumberShowsTheRefusalAndOpensTheOffendersNumber)
{
    Open();
    OpenAnimals();
    SetNumber(7, QStringLiteral("2"));   // Hanna takes Clara's number
    // The doubled number is accepted in the grid; the refusal comes only now, with the answer to
    // the save.
    QTest::mouseClick(Farms->btnSaveAnimals, Qt::LeftButton);
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->Caption, QStringLiteral("Animals"));
    EXPECT_EQ(LastMessage()->Request.DlgType, mtError);
    EXPECT_TRUE(LastMessage()->Text.contains(QLatin1String("more than once")));
    // The focus goes to Hanna, whose number was changed, and not to Clara, who had the 2 before.
    EXPECT_EQ(AnimalGrid()->FocusedSourceRow(), SourceRowOfAnimal(7));
    EXPECT_TRUE(AnimalGrid()->IsEditing());
    EXPECT_EQ(Animals()->Column(AnimalGrid()->currentIndex().column()).ItemCode, int(TAnimalDatasource::icNumber));
    EXPECT_TRUE(Animals()->AnimalListModified());
    // The refused number stays in place for the user to correct; the old one is not put back.
    EXPECT_EQ(Animals()->Item(SourceRowOfAnimal(7))->Number.Value(), 2);
}

TEST_F(FarmPagesTest, QuestionsBeforeLeavingOrEditing)
{
    // Each case changes a number, leaves by a page change or by Edit, answers the question and
    // then compares four things: whether a POST went out, whether the screen went on, whether the
    // list is still modified and, after a refusal, where the focus is.
    struct TCase
    {
        const char *Name;
        int Answer;
        bool Doubled;          // the save is refused
        bool ByEdit;           // "Edit" instead of a page change
        bool ExpectPost;
        bool ExpectLeft;       // the screen went on (page changed / dialog opened)
        bool ExpectModified;
    };
    // "No" goes on without a POST and drops the mark; "Yes" posts and then goes on. A refused save
    // has posted too, but the screen stays where it was and the list stays modified.
    const TCase cases[] = {
        {"page change, no", mrNo, false, false, false, true, false},
        {"page change, yes", mrYes, false, false, true, true, false},
        {"page change, refused", mrYes, true, false, true, false, true},
        {"edit, yes", mrYes, false, true, true, true, false},
        {"edit, refused", mrYes, true, true, true, false, true},
    };
    Open();
    int free = 30;   // a number no animal has, another for every case
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Name);
        // Counts up in every case, giving 31, 32 and so on, so no case repeats a number that an
        // earlier one has already saved.
        ++free;
        OpenAnimals();
        AnimalDialogs.clear();
        // Saves of the earlier cases stay in the server's log, so only the difference counts.
        const int posts = Requests("POST", QStringLiteral("/farms/animals")).size();
        SetNumber(7, test.Doubled ? QStringLiteral("2") : QString::number(free));
        // The focus is put on another animal than the edited one. Edit needs a focused row, and
        // after a refusal the focus can be seen to move from animal 4 to animal 7.
        AnimalGrid()->FocusSourceRow(SourceRowOfAnimal(4));
        FPresenter->Answers.push_back(test.Answer);
        const int asked = MessagesWith(QStringLiteral("Would you like to save the animal data?"));
        // click on a disabled button does nothing, which would otherwise look like a question that
        // never came.
        ASSERT_TRUE(!test.ByEdit || Farms->btnEditAnimal->isEnabled());
        if (test.ByEdit)
            Farms->btnEditAnimal->click();
        else
            Farms->pgctrlMain->setCurrentWidget(Farms->tsMPR);
        EXPECT_EQ(MessagesWith(QStringLiteral("Would you like to save the animal data?")), asked + 1);
        EXPECT_EQ(Requests("POST", QStringLiteral("/farms/animals")).size(), posts + (test.ExpectPost ? 1 : 0));
        if (test.ByEdit)
            EXPECT_EQ(AnimalDialogs.size(), test.ExpectLeft ? 1 : 0);
        else
            EXPECT_EQ(Farms->pgctrlMain->currentWidget(), test.ExpectLeft ? Farms->tsMPR : Farms->tsAnimals);
        EXPECT_EQ(Animals()->AnimalListModified(), test.ExpectModified);
        if (test.Doubled) {
            EXPECT_EQ(AnimalGrid()->FocusedSourceRow(), SourceRowOfAnimal(7));
            EXPECT_TRUE(AnimalGrid()->IsEditing());
        }
        // Put the number back for the next case without asking.
        SetNumber(7, QStringLiteral("3"));
        // SetNumber has just marked the list as modified again; with the mark left on, the page
        // change below would ask a question for which no answer is queued.
        Animals()->SetAnimalListModified(false);
        Farms->pgctrlMain->setCurrentWidget(Farms->tsFarmData);
    }
}

// A doubled number refused on leaving the page: the number of the refused animal has the
// focus, and what the user types next goes there.
TEST_F(FarmPagesTest, RefusedSaveOnLeavingTheTypingGoesToTheRefusedNumber)
{
    Open();
    QTabBar *tabs = Farms->pgctrlMain->tabBar();
    const auto clickTab = [&](QWidget *APage) {
        // A real click on the tab, unlike setCurrentWidget, moves the keyboard focus as it does
        // for a user, and where the focus ends up is what this test is about.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(Farms->pgctrlMain->indexOf(APage)).center());
    };
    clickTab(Farms->tsAnimals);
    // OpenAnimals would change the page by code, so the wait is repeated here without it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Animals()->RowCount() > 0; }, WaitMs));
    // Taken before any typing. Keys that land in the wrong cell would show up later as a changed
    // name.
    const QMap<qint64, QString> names = [this] {
        QMap<qint64, QString> result;
        for (int row = 0; row < Animals()->RowCount(); ++row)
            result.insert(Animals()->Item(row)->ID.Value(), Animals()->Item(row)->Name.GetValueOrDefault());
        return result;
    }();
    // Hanna (7) takes Clara's number 2.
    const QModelIndex hanna = AnimalGrid()->MapFromSource(
        Animals()->index(SourceRowOfAnimal(7), Animals()->ColumnOfItemCode(TAnimalDatasource::icNumber)));
    // visualRect and the click both use the coordinates of the viewport, so the click lands in the
    // middle of Hanna's number cell.
    QTest::mouseClick(AnimalGrid()->viewport(), Qt::LeftButton, {}, AnimalGrid()->visualRect(hanna).center());
    Type(QStringLiteral("2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(Animals()->AnimalListModified());

    // The boxes on the way are the real ones, answered with Enter as a user would: "Yes" to
    // save, then OK to the refusal.
    const std::shared_ptr<IMessagePresenter> recording = SetMessagePresenter(nullptr);
    QStringList boxes;
    // Each real box runs its own event loop inside the click on the tab, so the test is held up
    // there. Timer events still arrive in that loop, and this is how the boxes get answered.
    QTimer answerer;
    answerer.setInterval(20);
    // A box drops the keys that reach it while it is still being shown, so one box may take
    // more than one Return: each box is counted once.
    QWidget *lastBox = nullptr;
    QObject::connect(&answerer, &QTimer::timeout, [&boxes, &lastBox] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            QString text;
            for (QLabel *label : box->findChildren<QLabel *>())
                text += label->text() + QLatin1Char(' ');
            // Another widget or another text makes a new box. The widget alone would not do, since
            // a second box may be created at the address of the first.
            if (box != lastBox || boxes.isEmpty() || boxes.constLast() != text)
                boxes << text;
            lastBox = box;
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    answerer.start();
    // Comes back only when both boxes are closed, which is why the timer has to be running before
    // it.
    clickTab(Farms->tsMPR);
    answerer.stop();
    // The recording presenter goes back in, because the check of the last message below reads from
    // its records.
    SetMessagePresenter(recording);
    // Exactly the question and then the refusal; a third box would mean that the user is asked
    // again.
    ASSERT_EQ(boxes.size(), 2) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes[0].contains(QLatin1String("Would you like to save the animal data?"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].contains(QLatin1String("more than once"))) << boxes[1].toStdString();
    EXPECT_EQ(Farms->pgctrlMain->currentWidget(), Farms->tsAnimals);
    QApplication::setActiveWindow(FWindow.get());   // back from the boxes, as the window manager does
    QApplication::processEvents();

    // Hanna gets her own number back, by keys.
    Type(QStringLiteral("3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    QTest::mouseClick(Farms->btnSaveAnimals, Qt::LeftButton);
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->Text, QStringLiteral("Batch entry data saved"));
    const QJsonDocument body = LastBody(QStringLiteral("/farms/animals"));
    ASSERT_TRUE(body.isArray());
    // Every animal must still have the name it started with, so the 3 went into no name; animal 7
    // must carry the 3 as its number.
    for (const QJsonValue &value : body.array()) {
        const QJsonObject animal = value.toObject();
        const qint64 id = animal.value(QStringLiteral("ANIMALID")).toInteger();
        EXPECT_EQ(animal.value(QStringLiteral("NAME")).toString(), names.value(id)) << id;
        if (id == 7)
            EXPECT_EQ(animal.value(QStringLiteral("NUMBER")).toInt(), 3);
    }
    EXPECT_EQ(FServer->Server().Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), 7)
                  .value(QStringLiteral("NUMBER")).toInt(),
              3);
}

TEST_F(FarmPagesTest, RefusedSaveOnFarmChangeReturnsToTheEditedFarm)
{
    Open();
    OpenAnimals();
    const qint64 farm = Farms->CurrentID();
    const QString label = Farms->lblFarmNameUBN->text();
    SetNumber(7, QStringLiteral("2"));
    FPresenter->Answers.push_back(mrYes);
    // The move to the next farm sets off the question. The save is refused, so the screen has to
    // be back on the same farm, with its label, its page and the edit, when the call returns.
    Farms->Next(false);
    EXPECT_EQ(Farms->CurrentID(), farm);
    EXPECT_EQ(Farms->lblFarmNameUBN->text(), label);
    EXPECT_EQ(Farms->pgctrlMain->currentWidget(), Farms->tsAnimals);
    EXPECT_TRUE(Animals()->AnimalListModified());
    EXPECT_EQ(Animals()->Item(SourceRowOfAnimal(7))->Number.Value(), 2);
    EXPECT_TRUE(AnimalGrid()->IsEditing());
    // Declined: the next farm's animals, nothing of the former.
    FPresenter->Answers.push_back(mrNo);
    // The list is still modified after the refusal, so the same step asks again and takes the new
    // answer.
    Farms->Next(false);
    EXPECT_NE(Farms->CurrentID(), farm);
    // CurrentID is read inside the condition, so the rows are compared with the store of the farm
    // that the screen has moved to.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Animals()->RowCount() == StoreAnimalsOf(Farms->CurrentID()).size(); }, WaitMs));
    EXPECT_FALSE(Animals()->AnimalListModified());
}

TEST_F(FarmPagesTest, FailedSaveKeepsTheEditsAndAFailedLoadEmptiesTheList)
{
    Open();
    OpenAnimals();
    SetNumber(3, QStringLiteral("44"));
    // Made without a limit on its calls, so it is taken away by ClearFaults further down and does
    // not run out by itself.
    FServer->Server().AddFault(TStandInFault::StatusJson(
        "POST", QStringLiteral("/farms/animals"), 500, QJsonObject{{QStringLiteral("ExceptionMessage"), QStringLiteral("Database offline")}}));
    QTest::mouseClick(Farms->btnSaveAnimals, Qt::LeftButton);
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->Caption, QStringLiteral("Animals"));
    // What the server said, not a word of our own.
    EXPECT_TRUE(LastMessage()->Text.contains(QLatin1String("Database offline"))) << LastMessage()->Text.toStdString();
    EXPECT_TRUE(Animals()->AnimalListModified());
    EXPECT_EQ(Animals()->Item(SourceRowOfAnimal(3))->Number.Value(), 44);
    FServer->Server().ClearFaults();

    // Without the mark, the farm changes below ask no question and go straight to the load that is
    // meant to fail.
    Animals()->SetAnimalListModified(false);
    struct TCase
    {
        int Status;
        const char *Caption;
        const char *Text;
    };
    // The two failures are told apart: a 500 means that no data came, while a 404 is reported as a
    // lost connection under its own caption.
    const TCase cases[] = {{500, "Animals", "There is no data!"}, {404, "Server", "Connection to server lost!"}};
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Status);
        FServer->Server().ClearFaults();
        TStandInFault loadFault;
        loadFault.Path = QStringLiteral("/farms/animals");
        loadFault.Verb = "GET";
        loadFault.Status = test.Status;
        FServer->Server().AddFault(loadFault);
        // Moves on to another farm in each case, so a load is needed. The rows of the farm before
        // have to be gone as soon as the call returns.
        Farms->Next(false);
        // No other farm's animals under this farm's name.
        EXPECT_EQ(Animals()->RowCount(), 0);
        bool said = false;
        // The whole list of messages is searched, since others may have come in between. The two
        // cases have different texts, so the first one's message cannot satisfy the second.
        for (const auto &record : FPresenter->Records)
            said = said || (record.Caption == QLatin1String(test.Caption) && record.Text == QLatin1String(test.Text));
        EXPECT_TRUE(said);
    }
}

TEST_F(FarmPagesTest, EditAndNewOpenTheAnimalDialog)
{
    Open();
    OpenAnimals();
    // The page has already loaded the list, so a reload shows as one more GET.
    const int gets = Requests("GET", QStringLiteral("/farms/animals")).size();
    AnimalGrid()->FocusSourceRow(SourceRowOfAnimal(5));
    EXPECT_TRUE(Farms->btnEditAnimal->isEnabled());
    QTest::mouseClick(Farms->btnEditAnimal, Qt::LeftButton);
    ASSERT_EQ(AnimalDialogs.size(), 1);
    EXPECT_EQ(AnimalDialogs[0], qMakePair(qint64(5), Farms->CurrentID()));
    // A cancelled edit reloads and keeps the row.
    EXPECT_EQ(Requests("GET", QStringLiteral("/farms/animals")).size(), gets + 1);
    EXPECT_EQ(AnimalGrid()->FocusedSourceRow(), SourceRowOfAnimal(5));
    QTest::mouseClick(Farms->btnNewAnimal, Qt::LeftButton);
    ASSERT_EQ(AnimalDialogs.size(), 2);
    EXPECT_EQ(AnimalDialogs[1].first, 0);
    // A cancelled New does not load the list again, unlike a cancelled Edit: the count is still
    // the one that the edit left.
    EXPECT_EQ(Requests("GET", QStringLiteral("/farms/animals")).size(), gets + 1);
    EXPECT_EQ(AnimalGrid()->FocusedSourceRow(), SourceRowOfAnimal(5));
}

// ---------------------------------------------------------------------------------------------
// Sessions

TEST_F(FarmPagesTest, SessionsLoadWithExactBoundsBandsProgressAndGreyRows)
{
    Open();
    OpenSessions();
    const QJsonObject query = Requests("GET", QStringLiteral("/mpr")).last().value(QStringLiteral("query")).toObject();
    // The date editors hold day numbers, which are turned into calendar dates to be compared with
    // the query.
    const QDate start = krd::DayNumberDate(Farms->deMPRStart->Date());
    const QDate end = krd::DayNumberDate(Farms->deMPREnd->Date());
    // Both bounds go out as midnight with a Z, whatever the local time zone: 5 March 2024 becomes
    // 2024-03-05T00:00:00.000Z.
    EXPECT_EQ(query.value(QStringLiteral("START")).toString(), start.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000Z"));
    EXPECT_EQ(query.value(QStringLiteral("END")).toString(), end.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000Z"));
    EXPECT_EQ(query.value(QStringLiteral("FARMID")).toString(), QString::number(Farms->CurrentID()));

    // Farm 1: sessions 1, 2 and 3, newest first.
    ASSERT_EQ(Sessions()->RowCount(), 3);
    // Read through the grid's model, because the order on the screen is what counts and not that
    // of the source.
    QList<qint64> order;
    for (int row = 0; row < 3; ++row)
        order << SessionGrid()->model()->index(row, Sessions()->ColumnOfItemCode(TMPRGridModel::icID)).data().toLongLong();
    EXPECT_EQ(order, (QList<qint64>{3, 2, 1}));

    TtvnBandedHeaderView *header = SessionGrid()->BandedHeader();
    EXPECT_EQ(header->Bands(), (QStringList{QStringLiteral("General"), QStringLiteral("Log"), QStringLiteral("Progress")}));
    // Each progress code has a column of its own, whose item code is icProgress plus that code:
    // code 1 is found under icProgress + 1.
    EXPECT_EQ(Sessions()->ProgressCodes(), (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Sessions()->headerData(Sessions()->ColumnOfItemCode(TMPRGridModel::icProgress + 1), Qt::Horizontal).toString(),
              QStringLiteral("I&R checked"));
    EXPECT_TRUE(header->IsColumnVisible(Sessions()->ColumnOfItemCode(TMPRGridModel::icCCFreq)));
    // The confirmation has a column that stays hidden; on the screen it shows as the grey of the
    // row.
    EXPECT_FALSE(header->IsColumnVisible(Sessions()->ColumnOfItemCode(TMPRGridModel::icConfirmed)));

    // Session 2: items 1-3 reached, 4 open (grey check), 5 not; session 3: 1 and 2 open.
    const auto check = [&](qint64 AMPRID, int ACode) {
        // Finds the row by the session's ID and the column by the progress code, then reads the
        // check state, which has three values here: reached, open and not reached.
        const int row = Sessions()->FindRow(TMPRGridModel::icID, Variant(AMPRID));
        return Sessions()->index(row, Sessions()->ColumnOfItemCode(TMPRGridModel::icProgress + ACode))
            .data(Qt::CheckStateRole).value<Qt::CheckState>();
    };
    // Entry 0 belongs to code 1, hence the code - 1 in the loop. Session 1 needs no table, since
    // all of its items are checked.
    const Qt::CheckState two[] = {Qt::Checked, Qt::Checked, Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked};
    const Qt::CheckState three[] = {Qt::PartiallyChecked, Qt::PartiallyChecked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked};
    for (int code = 1; code <= 5; ++code) {
        EXPECT_EQ(check(2, code), two[code - 1]) << code;
        EXPECT_EQ(check(3, code), three[code - 1]) << code;
        EXPECT_EQ(check(1, code), Qt::Checked) << code;
    }
    // Confirmed true: normal; false and null: grey.
    const auto grey = [&](qint64 AMPRID) {
        // Grey belongs to the whole row, so column 0 is asked in place of all of them.
        return Sessions()->index(Sessions()->FindRow(TMPRGridModel::icID, Variant(AMPRID)), 0)
            .data(TtvnGridModel::GreyRowRole).toBool();
    };
    EXPECT_FALSE(grey(1));
    EXPECT_TRUE(grey(2));
    EXPECT_TRUE(grey(3));
}

TEST_F(FarmPagesTest, CellCountFrequencyIsHiddenForTheKodaVariant)
{
    Open(QStringLiteral("koda"));
    OpenSessions();
    EXPECT_FALSE(SessionGrid()->BandedHeader()->IsColumnVisible(Sessions()->ColumnOfItemCode(TMPRGridModel::icCCFreq)));
    // Just the one frequency column is hidden for this user; its neighbour shows that the band
    // itself is still there.
    EXPECT_TRUE(SessionGrid()->BandedHeader()->IsColumnVisible(Sessions()->ColumnOfItemCode(TMPRGridModel::icMCFreq)));
}

TEST_F(FarmPagesTest, DateChangeReloadsAndAnEmptiedDateLoadsNothing)
{
    Open();
    OpenSessions();
    const int loads = Requests("GET", QStringLiteral("/mpr")).size();
    const QDate today = FServer->Server().Today();
    // The load has been sent by the time SetDate returns, so its request can be counted on the
    // next line. A start 30 days back leaves out session 1, which is older.
    Farms->deMPRStart->SetDate(DateFromQt(today.addDays(-30)).Value);
    ASSERT_EQ(Requests("GET", QStringLiteral("/mpr")).size(), loads + 1);
    EXPECT_EQ(Sessions()->RowCount(), 2);   // sessions 2 and 3
    Farms->deMPRStart->Clear();
    // An emptied date gives no period to ask for, so the count stays where the last load left it.
    EXPECT_EQ(Requests("GET", QStringLiteral("/mpr")).size(), loads + 1);
    // No farm in focus: nothing to load either.
    const qint64 farm = Farms->CurrentID();
    // With -1 there is no farm in focus. The start is then moved back to 90 days ago, which sends
    // nothing but stays in the editor for the load further down.
    Farms->SetCurrentID(-1);
    Farms->deMPRStart->SetDate(DateFromQt(today.addDays(-90)).Value);
    EXPECT_EQ(Requests("GET", QStringLiteral("/mpr")).size(), loads + 1);
    // Putting the farm back loads nothing by itself: the next change of a date brings the count to
    // just loads + 2.
    Farms->SetCurrentID(farm);
    Farms->deMPREnd->SetDate(DateFromQt(today.addDays(-10)).Value);
    ASSERT_EQ(Requests("GET", QStringLiteral("/mpr")).size(), loads + 2);
    // With the start 90 days back and the end 10 days back, session 1 is in the period again and
    // session 3 is too recent for it.
    EXPECT_EQ(Sessions()->RowCount(), 2);   // sessions 1 and 2
}

TEST_F(FarmPagesTest, SessionButtonsUseTheirDialogs)
{
    Open();
    OpenSessions();
    FocusSession(2);
    QTest::mouseClick(Farms->btnEditMPR, Qt::LeftButton);
    ASSERT_EQ(SessionDialogs.size(), 1);
    EXPECT_EQ(SessionDialogs[0], qMakePair(qint64(2), Farms->CurrentID()));
    // After the cancelled dialog the same session has the focus, so the batch entry below opens
    // for session 2.
    EXPECT_EQ(Farms->FocusedMPRID(), 2);
    QTest::mouseClick(Farms->btnBatchEntry, Qt::LeftButton);
    EXPECT_EQ(BatchEntries, QList<qint64>{2});
    // No batch entry for a session without animals.
    FocusSession(3);
    QTest::mouseClick(Farms->btnBatchEntry, Qt::LeftButton);
    // Session 3 has no animals, so the click adds nothing to the list.
    EXPECT_EQ(BatchEntries, QList<qint64>{2});
    QTest::mouseClick(Farms->btnNewMPR, Qt::LeftButton);
    ASSERT_EQ(SessionDialogs.size(), 2);
    EXPECT_EQ(SessionDialogs[1].first, 0);
    // New asks for a session with ID 0 and, once cancelled, leaves the focus on session 3.
    EXPECT_EQ(Farms->FocusedMPRID(), 3);
}

TEST_F(FarmPagesTest, SampleFormAndReportsReachTheArchiveReader)
{
    QList<QByteArray> shown;
    // With this hook in place a finished report ends up as bytes in the list and no preview opens.
    // The Screenshots test goes without it and gets the real preview.
    TReportArchiveHooksScope hooks([&](const QByteArray &AArchive) { shown << AArchive; });
    Open();
    OpenSessions();
    FocusSession(1);
    QTest::mouseClick(Farms->btnPreviewSampleform, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 1; }, WaitMs));
    {
        // The document reads from the buffer, so the buffer is declared first and is destroyed
        // last.
        QBuffer buffer(&shown[0]);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument pdf;
        pdf.load(&buffer);
        EXPECT_EQ(pdf.status(), QPdfDocument::Status::Ready);
        EXPECT_GE(pdf.pageCount(), 1);
    }
    // Published session: the archive, no question.
    const int questions = MessagesWith(QStringLiteral("Publish MPR results?"));
    // Tag 0 is the printed report; tags 1 and 2 are the mails of the test further down.
    Farms->OutputKindClicked(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, WaitMs));
    EXPECT_TRUE(shown[1].startsWith("%PDF"));
    // The question would come after the archive has been shown, so it gets a moment to appear
    // before its absence is checked.
    QTest::qWait(50);
    EXPECT_EQ(MessagesWith(QStringLiteral("Publish MPR results?")), questions);
    // Calculated session: the archive and the question; Yes publishes.
    FocusSession(2);
    FPresenter->Answers.push_back(mrYes);
    Farms->OutputKindClicked(0);
    // Publishing is the last step after the archive and the question, so its request shows that
    // both are over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Requests("POST", QStringLiteral("/mpr/publish")).isEmpty(); }, WaitMs));
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(MessagesWith(QStringLiteral("Publish MPR results?")), questions + 1);
    EXPECT_EQ(Requests("POST", QStringLiteral("/mpr/publish")).last().value(QStringLiteral("query")).toObject()
                  .value(QStringLiteral("MPRID")).toString(),
              QStringLiteral("2"));
    // The report of session 2 was asked for with the output RAW; the parameters go in the query.
    EXPECT_EQ(Requests("POST", QStringLiteral("/mpr/preview")).last().value(QStringLiteral("query")).toObject()
                  .value(QStringLiteral("OUTPUT")).toString(),
              QStringLiteral("RAW"));
    // Not calculated: the error, nothing shown.
    FocusSession(3);
    Farms->OutputKindClicked(0);
    // Looks at the kind of the last message, because earlier ones are still in the list: the
    // publish question was asked before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LastMessage() && LastMessage()->Request.DlgType == mtError; }, WaitMs));
    EXPECT_EQ(LastMessage()->Caption, QStringLiteral("MPR"));
    // Still the three archives from before: sample form, session 1 and session 2.
    EXPECT_EQ(shown.size(), 3);
    // The results overview.
    Farms->PrintMCResultsReport(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 4; }, WaitMs));
}

TEST_F(FarmPagesTest, AReportAnswerWithoutItsFileShowsNothingAndAsksNothing)
{
    QList<QByteArray> shown;
    TReportArchiveHooksScope hooks([&](const QByteArray &AArchive) { shown << AArchive; });
    Open();
    OpenSessions();
    FocusSession(2);
    // The status is 200 and the answer has a kind and a message, so nothing but the missing file
    // tells that there is no report to show.
    FServer->Server().AddFault(TStandInFault::StatusJson(
        "POST", QStringLiteral("/mpr/preview"), 200,
        QJsonObject{{QStringLiteral("Kind"), 1}, {QStringLiteral("Message"), QStringLiteral("calculated")}}));
    // Taken before the click, because reading the farm again is the one visible sign that the
    // answer has been dealt with.
    const int farmLoads = Requests("GET", QStringLiteral("/farms/overviewform")).size();
    const int messages = FPresenter->Records.size();
    Farms->OutputKindClicked(0);
    // The farm is read again once the answer is handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Requests("GET", QStringLiteral("/farms/overviewform")).size() > farmLoads; }, WaitMs));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(FPresenter->Records.size(), messages);
}

TEST_F(FarmPagesTest, MailTypesAndSampleOrders)
{
    Open();
    OpenSessions();
    FocusSession(1);
    // The tag of the menu entry goes to the server unchanged as MailTypeVal, so the tags and the
    // server's mail types have to keep the same numbers.
    for (int tag : {1, 2}) {
        SCOPED_TRACE(tag);
        const int before = FPresenter->Records.size();
        Farms->OutputKindClicked(tag);
        // The message comes after the answer, so by then the request is in the log and its body
        // can be read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return FPresenter->Records.size() > before; }, WaitMs));
        const QJsonObject data = LastBody(QStringLiteral("/mpr/mail")).object().value(QStringLiteral("Data")).toObject();
        EXPECT_EQ(data.value(QStringLiteral("MailTypeVal")).toInt(), tag);
        EXPECT_EQ(data.value(QStringLiteral("MPRID")).toInteger(), 1);
        EXPECT_EQ(LastMessage()->Caption, QStringLiteral("Mail"));
        EXPECT_TRUE(LastMessage()->Text.contains(QLatin1String("farm1@example.org")));
    }
    const int before = FPresenter->Records.size();
    Farms->actnSendSampleOrders->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FPresenter->Records.size() > before; }, WaitMs));
    EXPECT_EQ(LastMessage()->Caption, QStringLiteral("Orders"));
    // The orders are sent for the session in focus, with its ID in the query; the mails carry
    // theirs in the body.
    EXPECT_EQ(Requests("POST", QStringLiteral("/labresults/orders")).last().value(QStringLiteral("query")).toObject()
                  .value(QStringLiteral("MPRID")).toString(),
              QStringLiteral("1"));
}

TEST_F(FarmPagesTest, ReportMenuItemsFollowCapabilityAndTesterSwitch)
{
    struct TCase
    {
        const char *User;
        bool Tester;
        QStringList Items;
    };
    const QString print = QStringLiteral("Print report");
    const QString mail = QStringLiteral("Send report by email");
    const QString form = QStringLiteral("Send sampleform by email");
    const QString overview = QStringLiteral("Print results overview");
    // The tester switch adds the results overview at the end, and a user without the capability
    // loses just the report by mail: the viewer still has the sample form by mail, with the switch
    // and without it.
    const TCase cases[] = {
        {"admin", false, {print, mail, form}},
        {"staff", true, {print, mail, form, overview}},
        {"viewer", false, {print, form}},   // no capability 4
        {"viewer", true, {print, form, overview}},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(std::string(test.User) + (test.Tester ? " tester" : ""));
        Open(QString::fromLatin1(test.User), test.Tester);
        QStringList items;
        QList<int> tags;
        // Read from the menu itself, so the order of the entries is compared along with their
        // texts.
        for (QAction *action : Farms->pmnOutputKind->actions()) {
            items << action->text();
            tags << action->data().toInt();
        }
        EXPECT_EQ(items, test.Items);
        // The tags have to rise strictly, which also rules out two entries that share one.
        for (int i = 1; i < tags.size(); ++i)
            EXPECT_LT(tags[i - 1], tags[i]);
        EXPECT_EQ(Farms->btnHistory->menu(), Farms->pmnOutputKind);
        // The window goes before its managers are replaced. A new container with newly registered
        // managers then lets the next case log in as another user with nothing left over from this
        // one.
        FWindow.reset();
        CreateManagerContainer();
        RegisterManagers(*GetManagerContainer());
    }
}

// ---------------------------------------------------------------------------------------------
// Screenshots of the two pages, their output menu and a report's preview (KRD_SCREENSHOT_DIR keeps
// them; run under Xvfb at 100 % and with QT_SCALE_FACTOR=1.5 to look at them). Each is checked as
// it is taken: drawn, inside its window, its captions whole.

TEST_F(FarmPagesTest, Screenshots)
{
    const QString prefix = QStringLiteral("farmpages");
    // Opened with the tester switch, so the menu is pictured with its longest list of entries.
    Open(QStringLiteral("admin"), true);
    OpenAnimals();
    AnimalGrid()->setFocus();
    AnimalGrid()->setCurrentIndex(AnimalCell(2, TAnimalDatasource::icName));
    AnimalGrid()->edit(AnimalCell(2, TAnimalDatasource::icName));
    // Gives the editor time to open and be painted before the picture is taken.
    QTest::qWait(200);
    CheckShownPage(FWindow.get(), Farms->tsAnimals, prefix, QStringLiteral("animals-editor"));
    // The cell editor is open on the name, inside the grid, with the animal's name.
    QLineEdit *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), AnimalText(2, TAnimalDatasource::icName));
    // The editor's corner is mapped to the viewport, so both rectangles are in the same
    // coordinates when one is checked to lie within the other.
    EXPECT_TRUE(AnimalGrid()->viewport()->rect().contains(QRect(editor->mapTo(AnimalGrid()->viewport(), QPoint(0, 0)),
                                                                editor->size())));
    // Escape closes the editor without taking over its text. The list stays unmodified, and going
    // to the sessions asks no question.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    OpenSessions();
    FocusSession(2);
    QTest::qWait(200);
    CheckShownPage(FWindow.get(), Farms->tsMPR, prefix, QStringLiteral("sessions"));

    // The output menu: every entry has its text, whole, inside the menu; the one under the
    // mouse is drawn apart from the others.
    QStringList entries;
    QImage before;
    QImage selected;
    // Set before exec, which does not return until the menu is closed; everything done with the
    // open menu has to run from timers inside it.
    QTimer::singleShot(300, [&] {
        QMenu *menu = Farms->pmnOutputKind;
        // Taken while no entry is selected yet, to be compared with the same place after the
        // selection.
        before = menu->grab(menu->actionGeometry(menu->actions().value(1))).toImage();
        CheckShownPage(menu, menu, prefix, QStringLiteral("menu"));
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            entries << action->text();
            const QRect place = menu->actionGeometry(action);
            EXPECT_TRUE(menu->rect().contains(place)) << action->text().toStdString();
            // An entry narrower than its text would be cut off.
            EXPECT_GE(place.width(), menu->fontMetrics().horizontalAdvance(action->text())) << action->text().toStdString();
        }
        menu->setActiveAction(menu->actions().value(1));
        // Another timer, so that the menu can repaint the selected entry first. menu is captured
        // by value because it is a local of the outer lambda, which has ended by then; the test's
        // own variables still exist, since exec has not returned.
        QTimer::singleShot(200, [&, menu] {
            selected = menu->grab(menu->actionGeometry(menu->actions().value(1))).toImage();
            CheckShownPage(menu, menu, prefix, QStringLiteral("menu-selected"));
            // Ends the exec below; without it the test would hang there.
            menu->close();
        });
    });
    Farms->pmnOutputKind->exec(Farms->btnHistory->mapToGlobal(QPoint(0, Farms->btnHistory->height())));
    // Also fails when the timer above never ran, since the list would then be empty.
    EXPECT_GE(entries.size(), 2) << entries.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(entries.contains(QString())) << entries.join(QLatin1Char('|')).toStdString();
    // Stays null if the second timer did not get its turn, and a null picture would pass the
    // comparison below for the wrong reason.
    EXPECT_FALSE(selected.isNull());
    EXPECT_NE(selected, before) << "the entry under the mouse looks as the others";

    // The real preview of a report.
    bool previewChecked = false;
    // Set before the report is asked for, so that the preview is found even if showing it holds up
    // the call.
    QTimer::singleShot(1500, [&] {
        // The preview is looked for among the top-level windows by its class name as a text, so
        // renaming that class breaks the search without an error from the compiler.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->inherits("TReportArchivePreview")) {
                // No window manager under Xvfb maximises it.
                top->resize(900, 700);
                // The preview may be deleted in the 800 ms before the next step; the QPointer
                // turns null then, and the step does nothing.
                QPointer<QWidget> preview(top);
                QTimer::singleShot(800, [&, preview] {
                    if (!preview)
                        return;
                    CheckShownPage(preview, preview, prefix, QStringLiteral("preview"));
                    // Set after the check, so the wait at the end covers the picture as well and
                    // not just the opening of the window.
                    previewChecked = true;
                    preview->close();
                });
            }
    });
    // Session 1 is published, so no question about publishing comes with its report.
    FocusSession(1);
    Farms->OutputKindClicked(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return previewChecked; }, WaitMs)) << "no report preview was shown";
}

} // namespace
