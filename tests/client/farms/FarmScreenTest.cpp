// The farm overview end to end: the program's main window logs in against the stand-in server
// with the demo world, the "Farms" tile opens the screen through the tabbed-document manager,
// and the tests drive it with QTest offscreen and read it back.

#include "fClient.EditFarm.h"
#include "fClient.Farms.h"
#include "fClient.Main.h"
#include "fClient.Menu.h"
#include "farms/FarmScreenStart.h"
#include "farms/ShownPage.h"
#include "journey/Journey.h"

#include "DemoServerTest.h"

#include "Shared.ManagerContainer.h"
#include "cxtvnButton.h"
#include "cxtvnDateEdit.h"
#include "cxtvnPanel.h"
#include "cxtvnEditors.h"
#include "dClient.Main.Menu.h"
#include "tvnTileControl.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RegisterManagers.h"
#include "uClient.TDIManager.h"
#include "uPlatformTypes.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Upper limit in milliseconds for each qWaitFor. The wait runs the event loop and returns as soon
// as its condition holds, so a passing test rarely needs the full 15 seconds, while a loaded
// machine still gets them before the test fails.
constexpr int WaitMs = 15000;

class FarmScreenTest : public TFarmScreenTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the launchers assigned below are the ones in force when
        // the test body starts. They capture this and may be called only while the fixture lives.
        TFarmScreenTest::SetUp();
        // Nothing opens a real dialog here.
        DialogLaunchers().EditFarm = [this](qint64 &, qint32 ATab) {
            // Returning false tells the screen that no farm was saved, and the id passed by
            // reference stays as it was. A test that needs a saved farm assigns its own launcher.
            FarmDialogTabs.append(ATab);
            return false;
        };
        DialogLaunchers().EditRackNumbers = [this](qint64 AMPRID) {
            RackSessions.append(AMPRID);
            return true;
        };
    }
    // Logs in as AUser and opens the first tile; waits until the first farm is loaded (or
    // AWaitForFarm is false).
    void Open(const QString &AUser = QStringLiteral("admin"), bool AWaitForFarm = true)
    {
        // A fatal failure inside StartFarmScreen returns only from that function, so the macro is
        // needed to stop Open as well. Open returns void because the ASSERT macros leave with a
        // plain return.
        ASSERT_NO_FATAL_FAILURE(StartFarmScreen(FWindow, Farms, ServerText(), AUser, QSize(1100, 700), AWaitForFarm))
            << Messages().join(QLatin1Char('|')).toStdString();
        // A loaded farm does not show that the server has received an identification text, so Open
        // waits for that separately.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !FServer->Server().IdentificationTexts().isEmpty(); }, WaitMs));
    }

    // Joins each record to "Caption: Text". Tests use it in two ways: an empty list proves that no
    // message came up, and the joined text explains a failure.
    QStringList Messages() const
    {
        QStringList result;
        for (const auto &record : FPresenter->Records)
            result.append(record.Caption + QStringLiteral(": ") + record.Text);
        return result;
    }
    // Null while nothing has been recorded, which is why waits for a first message test the
    // pointer before its caption. It points into the list of records, so fetch it again after each
    // step instead of keeping it: a new record can move the list's storage.
    const TRecordingMessagePresenter::TRecord *LastMessage() const
    {
        return FPresenter->Records.isEmpty() ? nullptr : &FPresenter->Records.last();
    }
    // Reads the store at the moment of the call, so it sees farms that a test has added, renamed
    // or removed. The id is passed as a double, which holds whole numbers exactly up to 2^53.
    QJsonObject Farm(qint64 AID) const
    {
        return FServer->Server().Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), static_cast<double>(AID));
    }
    // The header text the screen should show: name first, then the UBN in brackets. A farm named
    // "Nieuwe Hoeve" with UBN 7654321 gives "Nieuwe Hoeve (7654321)".
    QString Caption(qint64 AID) const
    {
        const QJsonObject farm = Farm(AID);
        return farm.value(QStringLiteral("name")).toString() + QStringLiteral(" (")
               + farm.value(QStringLiteral("UBN")).toString() + QLatin1Char(')');
    }
    // The body of the latest POST to the path.
    QJsonObject LastBody(const QString &APath) const
    {
        const QList<QJsonObject> requests = FServer->Server().Requests("POST", APath);
        // Without a request there is no last entry to read. The empty object returned instead
        // makes the caller's comparison fail on an empty value rather than crash, and a body that
        // is not a JSON object ends the same way.
        if (requests.isEmpty())
            return {};
        return QJsonDocument::fromJson(requests.last().value(QStringLiteral("body")).toString().toUtf8()).object();
    }
    // Switches the page without a click on its tab. Tests call it before pressing a button on
    // another page, so that the button is on the page being shown.
    void SetPage(QWidget *APage) { Farms->pgctrlMain->setCurrentWidget(APage); }
    // A job script slow enough to watch.
    void SlowJobs(const QString &APath, int AIntervalMs = 150, bool AFail = false, bool ABase64 = false)
    {
        TStandInJobScript script;
        // The expected text "Processing 1 of 3" depends on this number. With the default interval
        // of 150 ms the steps take about 450 ms together. A test that must catch an intermediate
        // state passes a longer interval.
        script.Steps = 3;
        script.IntervalMs = AIntervalMs;
        script.Fail = AFail;
        script.Base64 = ABase64;
        FServer->Server().SetJobScript(APath, script);
    }
    QString TempFile(const QByteArray &AContent, const QString &AName)
    {
        // The name is kept as given because the upload test compares it with the name the server
        // received. The file is opened without text mode, so line ends are written unchanged, and
        // QFile closes it on return, before the screen reads it.
        const QString path = FFolder.path() + QLatin1Char('/') + AName;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AContent);
        return path;
    }
    QList<QJsonObject> Uploads(const QString &APath) const
    {
        // Keeps the order of the log. An entry without an "upload" value yields an empty string
        // and so does not match a path.
        QList<QJsonObject> result;
        for (const QJsonObject &entry : FServer->Server().Log())
            if (entry.value(QStringLiteral("upload")).toString() == APath)
                result.append(entry);
        return result;
    }

    // The tab index of each call to the recording launcher, oldest first; its size is the number
    // of times the farm dialog was asked for.
    QList<qint32> FarmDialogTabs;
    // The session id of each call that asked for the rack numbers, oldest first.
    QList<qint64> RackSessions;
};

TEST_F(FarmScreenTest, TileOpensTheScreenOnTheFirstFarm)
{
    Open();
    EXPECT_EQ(GetTDIManager()->GetTabCount(), 2);
    const QList<QJsonObject> lists = FServer->Server().Requests("GET", QStringLiteral("/farms/searchlist"));
    ASSERT_FALSE(lists.isEmpty());
    // The whole query object is compared, so an additional parameter fails the test as well as a
    // missing one. Query values are text, hence "0" and not the number.
    EXPECT_EQ(lists.first().value(QStringLiteral("query")).toObject(),
              (QJsonObject{{QStringLiteral("OrderField"), QStringLiteral("UBN")}, {QStringLiteral("Order"), QStringLiteral("0")}}));
    EXPECT_EQ(Farms->CurrentID(), 1);
    EXPECT_EQ(Farms->CurrentIndex(), 0);
    EXPECT_EQ(Farms->lblFarmNameUBN->text(), Caption(1));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Farms->btnNext->isEnabled());
    EXPECT_TRUE(Farms->edSearch->isEnabled());
    for (QWidget *page : {Farms->tsSampleSettings, Farms->tsAnimals, Farms->tsMPR})
        EXPECT_TRUE(Farms->pgctrlMain->isTabEnabled(Farms->pgctrlMain->indexOf(page)));
    // The screen is registered for the menu's form id.
    EXPECT_EQ(GetTDIManager()->FindFormByID(12, false), Farms);
}

// Compares the three parts of one loaded farm in turn: its own fields, its milk test sessions and
// its sample settings. Farm fields are compared with the store, while the country name, the dates
// and the settings are fixed expectations about the demo world.
TEST_F(FarmScreenTest, FarmDataAndSampleSettingsShowTheFarm)
{
    Open();
    const QJsonObject farm = Farm(1);
    EXPECT_EQ(Farms->edtUBN->text(), farm.value(QStringLiteral("UBN")).toString());
    EXPECT_EQ(Farms->edtFarmName->text(), farm.value(QStringLiteral("name")).toString());
    EXPECT_EQ(Farms->edtPrefix->text(), farm.value(QStringLiteral("Prefix")).toString());
    EXPECT_EQ(Farms->edtPlace->text(), farm.value(QStringLiteral("Place")).toString());
    EXPECT_EQ(Farms->edtEmail->text(), farm.value(QStringLiteral("Email")).toString());
    EXPECT_EQ(Farms->memComment->Text(), farm.value(QStringLiteral("Comment")).toString());
    EXPECT_EQ(Farms->edtCountry->text(), QStringLiteral("Nederland"));   // code 528 of the country list
    EXPECT_TRUE(Farms->edtUBN->isReadOnly());

    // Sessions of farm 1 at today-58, today-26 and today+9: the latest before today has the
    // progress, the dates of the previous and next milk tests follow from today.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(Farms->cbMPRProgress->count(), 3);
    // The combo box item carries the session id, not its row. Of the sessions at -58, -26 and +9
    // days, the latest one before today is at -26, which is id 2. The previous test date is
    // therefore today - 26 and the next one today + 9.
    EXPECT_EQ(Farms->cbMPRProgress->ItemObject(Farms->cbMPRProgress->currentIndex()), 2);
    EXPECT_EQ(Farms->MPRID(), 2);
    EXPECT_EQ(DateToQt(TDate{Farms->dePrevMilkTest->Date()}), today.addDays(-26));
    EXPECT_EQ(DateToQt(TDate{Farms->deNextMilkTest->Date()}), today.addDays(9));
    // One check per progress line of the session; "&" stays text.
    const QList<QCheckBox *> progress = Farms->cgProgressItems->findChildren<QCheckBox *>();
    const QJsonObject session = FServer->Server().Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 2);
    const QJsonArray codes = session.value(QStringLiteral("ProgressItemCodes")).toArray();
    // The loop below reads both lists by the same index, so the test must stop here when the sizes
    // differ.
    ASSERT_EQ(progress.size(), codes.size());
    for (int i = 0; i < progress.size(); ++i) {
        const QJsonObject code = codes[i].toObject();
        // Qt takes a single "&" in a check box text as the mark of a shortcut key, so the screen
        // has to double it: "A & B" must be stored as "A && B" to be drawn as written.
        EXPECT_EQ(progress[i]->text(), code.value(QStringLiteral("description1")).toString().replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The done list is asked first and wins: a code in both lists is expected to be checked. A
        // code only in the nullable list is partially checked, and one in neither list is
        // unchecked.
        const bool done = session.value(QStringLiteral("ProgressItems")).toArray().contains(code.value(QStringLiteral("code")));
        const bool open =
            session.value(QStringLiteral("NullableProgressCodes")).toArray().contains(code.value(QStringLiteral("code")));
        // A line whose completion is unknown is grayed.
        EXPECT_EQ(progress[i]->checkState(), done ? Qt::Checked : open ? Qt::PartiallyChecked : Qt::Unchecked) << i;
    }
    // Choosing another session reads its progress.
    Farms->cbMPRProgress->setCurrentIndex(0);
    // Row 0 holds session 1. Nothing waits between the choice and these checks, so the screen must
    // have changed its session and sent the read before setCurrentIndex returns.
    EXPECT_EQ(Farms->MPRID(), 1);
    const QList<QJsonObject> reads = FServer->Server().Requests("GET", QStringLiteral("/mpr/progress"));
    ASSERT_FALSE(reads.isEmpty());
    EXPECT_EQ(reads.last().value(QStringLiteral("query")).toObject().value(QStringLiteral("MPRID")).toString(), QStringLiteral("1"));

    // Sample settings: two milkings, milking source 2 (robot).
    Farms->pgctrlMain->setCurrentWidget(Farms->tsSampleSettings);
    EXPECT_EQ(Farms->speNoMilkingsDay->Value().ToInt64(), 2);
    EXPECT_EQ(Farms->teMilking1Start->Text(), QStringLiteral("05:30"));
    // With two milkings a day, the end of the second is the last field shown and the start of the
    // third is the first one left out, so the pair checks both sides of the limit. isVisibleTo
    // asks whether the item would show if the screen did, whatever the window's own state.
    EXPECT_TRUE(Farms->findChild<QWidget *>(QStringLiteral("liMilking2End"))->isVisibleTo(Farms));
    EXPECT_FALSE(Farms->findChild<QWidget *>(QStringLiteral("liMilking3Start"))->isVisibleTo(Farms));
    EXPECT_EQ(Farms->lblEquipment->text(), QStringLiteral("Lely A5"));
    EXPECT_TRUE(Farms->edtMilkingSource->text().contains(QStringLiteral("robot"), Qt::CaseInsensitive));
    EXPECT_EQ(Farms->rgICAR->ItemIndex(), 1);
    EXPECT_FALSE(Farms->cbMCResultFormOverview->CheckedText().isEmpty());
    // Milking source 2 with capability 2: the milkings synchronisation; no EMM file.
    EXPECT_FALSE(Farms->lgSyncMilkings->isHidden());
    EXPECT_FALSE(Farms->actnUploadEMM->isEnabled());
    // Without capability 11 every set-dependent item shows.
    for (QWidget *item : Farms->SampleSettingItems())
        EXPECT_FALSE(item->isHidden()) << item->objectName().toStdString();
}

// Opens the same screen as another user and checks that the group's capabilities, not the farm's
// data, decide which items appear.
TEST_F(FarmScreenTest, KodaUserSeesTheKodaSampleSettings)
{
    Open(QStringLiteral("koda"));
    Farms->pgctrlMain->setCurrentWidget(Farms->tsSampleSettings);
    EXPECT_FALSE(Farms->edtSamplingInput->text().isEmpty());
    for (QWidget *item : Farms->SampleSettingItems()) {
        const QString name = item->objectName();
        const bool shown = name == QLatin1String("liMCResultFormOverview") || name == QLatin1String("liSamplingInput");
        // Compared in both directions: the two named items must show and each other item in the
        // set must be hidden, so an item added to the set without a rule for this user fails here.
        EXPECT_EQ(!item->isHidden(), shown) << name.toStdString();
    }
    // Capabilities of the KODA group: no milkings synchronisation, no lab file check, sessions.
    EXPECT_TRUE(Farms->lgSyncMilkings->isHidden());
    EXPECT_TRUE(Farms->liCheckNewLabFiles->isHidden());
    EXPECT_FALSE(Farms->liMPRSync->isHidden());
    EXPECT_TRUE(Farms->lgCRV->isHidden());
    EXPECT_FALSE(Farms->edtUBN->text().isEmpty());
}

TEST_F(FarmScreenTest, NavigationMovesThroughTheList)
{
    Open();
    // The steps depend on each other, each starting at the farm where the one before ended: 1,
    // then 1, 2, 3, 4, 4, 3 and 1. Changing their order changes the expected ids.
    const struct
    {
        const char *Step;
        bool NextButton;
        Qt::KeyboardModifiers Modifiers;
        qint64 ExpectedID;
    } cases[] = {
        {"prior from the first stays", false, Qt::NoModifier, 1},
        {"next", true, Qt::NoModifier, 2},
        {"next again", true, Qt::NoModifier, 3},
        {"ctrl+next: last", true, Qt::ControlModifier, 4},
        {"next from the last stays", true, Qt::NoModifier, 4},
        {"prior", false, Qt::NoModifier, 3},
        {"ctrl+prior: first", false, Qt::ControlModifier, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Step);
        // No wait follows the click, so the screen must have loaded the farm by the time
        // mouseClick returns.
        QTest::mouseClick(c.NextButton ? Farms->btnNext : Farms->btnPrior, Qt::LeftButton, c.Modifiers);
        EXPECT_EQ(Farms->CurrentID(), c.ExpectedID);
        // The demo farms have ids 1 to 4 in rows 0 to 3, so the row is the id less one. This holds
        // only while the list is unchanged.
        EXPECT_EQ(Farms->CurrentIndex(), c.ExpectedID - 1);
        EXPECT_EQ(Farms->lblFarmNameUBN->text(), Caption(c.ExpectedID));
        EXPECT_EQ(Farms->edtUBN->text(), Farm(c.ExpectedID).value(QStringLiteral("UBN")).toString());
    }
    // Farm 4 has no sessions: it loads with empty progress and no session.
    QTest::mouseClick(Farms->btnNext, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Farms->CurrentID(), 4);
    EXPECT_EQ(Farms->cbMPRProgress->count(), 0);
    EXPECT_EQ(Farms->MPRID(), 0);
    EXPECT_FALSE(Farms->actnSyncMPRPositions->isEnabled());
    EXPECT_TRUE(Farms->cgProgressItems->findChildren<QCheckBox *>().isEmpty());
    EXPECT_FALSE(Farms->dePrevMilkTest->HasDate());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();

    // Another screen asks for a farm's sessions: the MPR page with that farm.
    IFarmOverviewActions *actions = Farms;
    // The call has to change page and farm together, here from farm data with farm 4 to the MPR
    // page with farm 2. The second call, for farm 3, starts with the MPR page already current, so
    // the farm must change without a change of page.
    actions->ShowMPRTabFarm(2);
    EXPECT_EQ(Farms->pgctrlMain->currentWidget(), Farms->tsMPR);
    EXPECT_EQ(Farms->CurrentID(), 2);
    EXPECT_EQ(Farms->CurrentIndex(), 1);
    EXPECT_EQ(Farms->lblFarmNameUBN->text(), Caption(2));
    EXPECT_TRUE(Farms->btnSaveAnimals->isHidden());
    actions->ShowMPRTabFarm(3);
    EXPECT_EQ(Farms->lblFarmNameUBN->text(), Caption(3));
}

TEST_F(FarmScreenTest, ListReloadKeepsTheFocusOnTheFarmsId)
{
    Open();
    // Focus moves to farm 2 first, so that removing farm 1 shifts the focused farm's row and id
    // and row no longer agree.
    QTest::mouseClick(Farms->btnNext, Qt::LeftButton);
    ASSERT_EQ(Farms->CurrentID(), 2);
    // The farm before it goes: the index follows the id, Prior and Next step from there.
    FServer->Server().Store().Remove(QStringLiteral("farms"), QStringLiteral("ID"), 1);
    // A change in the store does not reach the screen by itself; the list has to be asked for
    // again. It arrives later, so the wait below goes by the new size, 4 - 1 = 3, and tests for a
    // null list first.
    Farms->LoadFarmsList();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Farms->FarmsList() && Farms->FarmsList()->size() == 3; }, WaitMs));
    EXPECT_EQ(Farms->CurrentID(), 2);
    // The rows are now farms 2, 3 and 4, so farm 2 has moved from row 1 to row 0 while its id
    // stayed in focus.
    EXPECT_EQ(Farms->CurrentIndex(), 0);
    QTest::mouseClick(Farms->btnNext, Qt::LeftButton);
    // From row 0 the next farm is 3. A screen that still held the old row 1 would land on farm 4
    // instead.
    EXPECT_EQ(Farms->CurrentID(), 3);
    // The farm in focus goes: the first farm takes the focus.
    FServer->Server().Store().Remove(QStringLiteral("farms"), QStringLiteral("ID"), 3);
    Farms->LoadFarmsList();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Farms->FarmsList() && Farms->FarmsList()->size() == 2; }, WaitMs));
    // The rows left are farms 2 and 4. Farm 3 is gone, so the focus falls back to row 0, which is
    // farm 2.
    EXPECT_EQ(Farms->CurrentID(), 2);
    EXPECT_EQ(Farms->CurrentIndex(), 0);
    EXPECT_EQ(Farms->lblFarmNameUBN->text(), Caption(2));
}

TEST_F(FarmScreenTest, SearchListsMatchesUnderOneRoot)
{
    Open();
    const struct
    {
        QString Text;
        // The ids expected in the result, in the order shown. Inside the loop c.Farms is this
        // list, while plain Farms is still the screen.
        QList<qint64> Farms;
    } cases[] = {
        {QStringLiteral("hoeve"), {1, 3}},            // names, without regard to case
        {QStringLiteral("HOEVE"), {1, 3}},
        {QStringLiteral("9"), {3, 4}},                // part of a UBN
        {QStringLiteral("2345678"), {2}},
        {QStringLiteral("xyz"), {}},
        {QString(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        // setText replaces the old text in one step, so no clearing is needed between cases. It
        // emits textChanged but not textEdited, so the filter must run on a change made by the
        // program too.
        Farms->edSearch->setText(c.Text);
        QTreeView *list = Farms->tlSearchResult;
        const QAbstractItemModel *model = list->model();
        // The list and the clear image follow different rules. For "xyz" the list is hidden
        // because nothing matches, yet the image shows because there is text to clear; for an
        // empty text both are hidden.
        EXPECT_EQ(list->isVisible(), !c.Farms.isEmpty());
        EXPECT_EQ(Farms->imgClearCloseSearch->isVisible(), !c.Text.isEmpty());
        if (c.Farms.isEmpty()) {
            EXPECT_EQ(model->rowCount(), 0);
            // Without a match there is no root node, and the checks below would read from an
            // invalid index.
            continue;
        }
        ASSERT_EQ(model->rowCount(), 1);
        const QModelIndex root = model->index(0, 0);
        EXPECT_EQ(root.data().toString(), QStringLiteral("Farm"));
        EXPECT_TRUE(root.data(Qt::FontRole).value<QFont>().bold());
        // Farms are children of the root, so they are counted and read below it. The count is
        // asserted because the loop runs over the expected ids.
        ASSERT_EQ(model->rowCount(root), c.Farms.size());
        for (int i = 0; i < c.Farms.size(); ++i) {
            const QJsonObject farm = Farm(c.Farms[i]);
            // A result line puts the UBN first, as in "7654321: Nieuwe Hoeve", the other way round
            // from the header.
            EXPECT_EQ(model->index(i, 0, root).data().toString(), farm.value(QStringLiteral("UBN")).toString() + QStringLiteral(": ")
                                                   + farm.value(QStringLiteral("name")).toString());
        }
        // The first farm is focused; the list lies below the search box.
        EXPECT_EQ(list->currentIndex(), model->index(0, 0, root));
        // The lower left corner of the search box is converted to the screen's coordinates,
        // because the box may sit in a nested panel. The list's geometry is relative to its own
        // parent, so the comparison holds only while that parent is the screen.
        const QPoint below = Farms->edSearch->mapTo(Farms, QPoint(0, Farms->edSearch->height()));
        EXPECT_EQ(list->geometry().left(), below.x());
        EXPECT_GE(list->geometry().top(), below.y());
    }
}

// Each keystroke filters the list again: a letter more narrows it, a letter taken back widens
// it, and after every keystroke the list holds exactly the farms whose UBN or name holds the
// text, the first one focused even when the user had moved down the list before.
TEST_F(FarmScreenTest, SearchFollowsEveryKeystroke)
{
    Open();
    // The expected result is worked out from the store's farms by a rule of the test's own, so the
    // screen's filter is not compared with itself.
    const QJsonArray farms = FServer->Server().Store().Array(QStringLiteral("farms"));
    const auto expected = [&farms](const QString &AText) {
        QStringList captions;
        if (AText.isEmpty())
            return captions;   // no search, no list
        for (const QJsonValue &value : farms) {
            const QString ubn = value.toObject().value(QStringLiteral("UBN")).toString();
            const QString name = value.toObject().value(QStringLiteral("name")).toString();
            if (ubn.contains(AText, Qt::CaseInsensitive) || name.contains(AText, Qt::CaseInsensitive))
                captions << ubn + QStringLiteral(": ") + name;
        }
        // Both sides are sorted before they are compared, so this test checks which farms are
        // listed and not their order.
        captions.sort();
        return captions;
    };
    QLineEdit *box = Farms->edSearch;
    QTreeView *list = Farms->tlSearchResult;
    const QAbstractItemModel *model = list->model();
    // Called after each key. An ASSERT or return leaves only this lambda, so the next key is still
    // tried, and the trace names the text at which a check failed.
    const auto check = [&] {
        const QStringList want = expected(box->text());
        SCOPED_TRACE(box->text().toStdString());
        ASSERT_EQ(list->isVisible(), !want.isEmpty());
        if (want.isEmpty()) {
            EXPECT_EQ(model->rowCount(), 0);
            return;
        }
        ASSERT_EQ(model->rowCount(), 1);
        const QModelIndex root = model->index(0, 0);
        QStringList shown;
        for (int i = 0; i < model->rowCount(root); ++i)
            shown << model->index(i, 0, root).data().toString();
        shown.sort();
        EXPECT_EQ(shown, want);
        EXPECT_EQ(list->currentIndex(), model->index(0, 0, root));
        // The selection must be exactly the first farm. A row selected earlier with the arrow keys
        // and left selected would show up here even if the current index were right.
        EXPECT_EQ(list->selectionModel()->selectedIndexes(), QModelIndexList{model->index(0, 0, root)});
    };
    box->setFocus();
    // Keys go to the box one by one, as from a user, so each is a separate change of the text,
    // unlike the whole texts set in the previous test.
    QTest::keyClicks(box, QStringLiteral("h"));
    check();
    QTest::keyClicks(box, QStringLiteral("o"));
    check();
    // The steps below move to the second farm, so there must be at least two matches.
    ASSERT_GE(model->rowCount(model->index(0, 0)), 2);
    // Down into the list to its second farm, back into the box with a click, one more letter.
    QTest::keyClick(box, Qt::Key_Down);
    // The Down in the box entered the list at its first farm; this one moves on to the second, row
    // 1.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex(), model->index(1, 0, model->index(0, 0)));
    QTest::mouseClick(box, Qt::LeftButton);
    // The click can put the cursor anywhere in the text. End moves it behind "ho", so that the
    // next letters are appended rather than inserted.
    QTest::keyClick(box, Qt::Key_End);
    // The box then holds "hoe", "hoev", "hoeve" and finally "hoevex", each checked before the next
    // letter.
    for (const QString letter : {QStringLiteral("e"), QStringLiteral("v"), QStringLiteral("e"), QStringLiteral("x")}) {
        QTest::keyClicks(box, letter);
        check();
    }
    // Six letters were typed in all, h, o, e, v, e and x, so six steps back pass through each
    // shorter text and end with an empty box.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(box, Qt::Key_Backspace);
        check();
    }
    EXPECT_TRUE(box->text().isEmpty());
}

// Names beyond ASCII are found without regard to case as ASCII ones are: an ASCII text in a
// name with other letters (the Kelvin sign folds to "k"), and a text with such letters.
TEST_F(FarmScreenTest, SearchFindsNamesBeyondAsciiWithoutRegardToCase)
{
    // The names are changed before Open, so the first list the screen loads already has them.
    QJsonArray farms = FServer->Server().Store().Array(QStringLiteral("farms"));
    ASSERT_GE(farms.size(), 3);
    const QStringList names = {QStringLiteral("Hoeve \u00C6r\u00F8"), QStringLiteral("De \u212Aampen"),
                               QStringLiteral("STRA\u00DFE Hoeve")};
    for (int i = 0; i < names.size(); ++i) {
        QJsonObject farm = farms[i].toObject();
        farm[QStringLiteral("name")] = names[i];
        // A QJsonArray returns its elements by value, so the changed copy has to be written back
        // to its row.
        farms[i] = farm;
    }
    FServer->Server().Store().SetValue(QStringLiteral("farms"), farms);
    Open();
    const struct
    {
        QString Typed;
        QStringList Names;
    } cases[] = {
        {QStringLiteral("hoeve"), {names[0], names[2]}},
        {QStringLiteral("kampen"), {names[1]}},
        {QStringLiteral("\u00E6R\u00D8"), {names[0]}},
        {QStringLiteral("stra\u00DF"), {names[2]}},
    };
    QLineEdit *box = Farms->edSearch;
    const QAbstractItemModel *model = Farms->tlSearchResult->model();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        box->setFocus();
        // Selects the text of the previous case, so the first typed letter replaces it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, c.Typed);
        ASSERT_EQ(model->rowCount(), 1);
        const QModelIndex root = model->index(0, 0);
        QStringList shown;
        // Drops the UBN from each line: the part after the first ": " is the name, and a later ":
        // " in the name would be kept.
        for (int i = 0; i < model->rowCount(root); ++i)
            shown << model->index(i, 0, root).data().toString().section(QStringLiteral(": "), 1);
        shown.sort();
        QStringList want = c.Names;
        want.sort();
        EXPECT_EQ(shown, want);
    }
}

TEST_F(FarmScreenTest, SearchKeysMoveBetweenBoxAndList)
{
    Open();
    QLineEdit *box = Farms->edSearch;
    QTreeView *list = Farms->tlSearchResult;
    const QAbstractItemModel *model = list->model();
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("hoeve"));
    ASSERT_TRUE(list->isVisible());
    const QModelIndex root = model->index(0, 0);
    // The rows 0 and 1 used below are the first and the last farm only while there are exactly two
    // matches.
    ASSERT_EQ(model->rowCount(root), 2);
    // Asks the application which widget has the focus, so the check also fails if the focus went
    // to a third widget.
    const auto focused = [](QWidget *AWidget) { return QApplication::focusWidget() == AWidget; };

    // Down from the box into the list, down to the last farm, down again back to the box.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_TRUE(focused(list));
    EXPECT_EQ(list->currentIndex(), model->index(0, 0, root));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex(), model->index(1, 0, root));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(focused(box));
    // Leaving at the bottom clears the current node as well. The Up that follows must therefore
    // enter at the last farm by itself rather than return to a remembered row.
    EXPECT_EQ(list->currentIndex(), QModelIndex());
    // Up from the box: the last node; up to the top node, up again back to the box.
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_TRUE(focused(list));
    EXPECT_EQ(list->currentIndex(), model->index(1, 0, root));
    QTest::keyClick(list, Qt::Key_Up);
    // The first Up went from row 1 to row 0 and this one goes on to the root, which can be a
    // current node too. Only a further Up leaves the list.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex(), root);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_TRUE(focused(box));
    // Home goes to the list as a key of its own.
    QTest::keyClick(box, Qt::Key_Home);
    // Runs pending events, so that a key passed on to the list is handled before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(focused(list));
    EXPECT_EQ(list->currentIndex(), root);
    // Enter on the root does nothing; on a farm it selects it and closes the search.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(list->isVisible());
    QTest::keyClick(list, Qt::Key_End);
    // End goes to the last farm, row 1, which is farm 3 among the matches 1 and 3. That is why
    // farm 3 is the one selected below.
    EXPECT_EQ(list->currentIndex(), model->index(1, 0, root));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(Farms->CurrentID(), 3);
    EXPECT_EQ(Farms->lblFarmNameUBN->text(), Caption(3));
    EXPECT_EQ(Farms->edtUBN->text(), Farm(3).value(QStringLiteral("UBN")).toString());

    // Enter in the box selects the focused first match.
    box->setFocus();
    // Part of two UBNs, 1234567 of farm 1 and 2345678 of farm 2, so Enter really has to choose,
    // and it takes the first match. Focus was on farm 3 before, so the change to farm 1 can be
    // seen.
    QTest::keyClicks(box, QStringLiteral("2345"));
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_EQ(Farms->CurrentID(), 1);
}

TEST_F(FarmScreenTest, EmptyListAsksForAFarmAfterASecond)
{
    // The store is emptied before the screen opens, so its very first list is the empty one.
    FServer->Server().Store().SetValue(QStringLiteral("farms"), QJsonArray());
    // Timed from before the screen opens: on a busy machine the checks below can take a while.
    QElapsedTimer clock;
    clock.start();
    // There is no farm to load, so waiting for the first one would only run into the time limit.
    Open(QStringLiteral("admin"), false);
    // A null list has not arrived yet, while an empty one has. Only after this wait does a current
    // id of -1 mean that there are no farms.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Farms->FarmsList() != nullptr; }, WaitMs));
    EXPECT_EQ(Farms->CurrentID(), -1);
    EXPECT_FALSE(Farms->btnNext->isEnabled());
    EXPECT_FALSE(Farms->edSearch->isEnabled());
    // The list is there but the dialog has not been asked for: the request must come from the
    // delay, not from the loading itself.
    EXPECT_TRUE(FarmDialogTabs.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !FarmDialogTabs.isEmpty(); }, WaitMs));
    // The limit is below the full second to leave room for an imprecise timer. The clock started
    // before the screen opened, so a slow machine can only make the elapsed time longer.
    EXPECT_GE(clock.elapsed(), 800);
    EXPECT_EQ(FarmDialogTabs, QList<qint32>{0});
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->Caption, QStringLiteral("New Farm"));
    EXPECT_EQ(LastMessage()->Text, QStringLiteral("There is no data. Please add a farm!"));
    EXPECT_TRUE(Farms->btnNewFarm->isEnabled());
    EXPECT_FALSE(Farms->btnNext->isEnabled());
    for (QWidget *page : {Farms->tsSampleSettings, Farms->tsAnimals, Farms->tsMPR})
        EXPECT_FALSE(Farms->pgctrlMain->isTabEnabled(Farms->pgctrlMain->indexOf(page)));
    // The timer runs once.
    QTest::qWait(1300);
    // The wait of 1300 ms is longer than the timer's second, so a repeating timer would have asked
    // again by now.
    EXPECT_EQ(FarmDialogTabs.size(), 1);

    // A new farm is saved: the list loads with it and the registration is offered.
    DialogLaunchers().EditFarm = [this](qint64 &AID, qint32) {
        // Takes the part of a dialog in which the user saves. The farm must be in the store before
        // true is returned, because the screen then loads the list again and looks for this id.
        FServer->Server().Store().Upsert(QStringLiteral("farms"), QStringLiteral("ID"),
                                         QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TFarm")},
                                                     {QStringLiteral("ID"), 7},
                                                     {QStringLiteral("UBN"), QStringLiteral("7654321")},
                                                     {QStringLiteral("name"), QStringLiteral("Nieuwe Hoeve")}});
        // The id goes back through the reference, and the screen brings that farm into focus.
        AID = 7;
        return true;
    };
    // Answers are queued before the click because the question comes up while the screen is
    // working, and the presenter needs the reply at that moment.
    FPresenter->Answers.push_back(mrCancel);   // no registration
    QTest::mouseClick(Farms->btnNewFarm, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Farms->lblFarmNameUBN->text() == QStringLiteral("Nieuwe Hoeve (7654321)"); }, WaitMs));
    ASSERT_TRUE(QTest::qWaitFor([this] { return LastMessage()->Caption == QStringLiteral("I&R"); }, WaitMs));
    EXPECT_EQ(LastMessage()->Text, QStringLiteral("Do you want to retrieve animal registration information from I&R"));
    EXPECT_TRUE(Farms->btnNext->isEnabled());
    EXPECT_TRUE(FServer->Server().Requests("POST", QStringLiteral("/farms/refreshanimals")).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Server jobs

// A farm created on the server whose settings were refused, the dialog then cancelled: the
// overview goes by the id the dialog returns, so the new farm is in the list and found.
TEST_F(FarmScreenTest, NewFarmWithRefusedSettingsIsListedAndFound)
{
    // Puts the real farm dialog in place of the recording launcher, since this test needs its
    // fields and buttons.
    RegisterEditFarmDialog();
    Open(QStringLiteral("staff"));
    // The count before the dialog. A larger count later proves that the list was read again, not
    // just that an old one is still there.
    const int lists = FServer->Server().Requests("GET", QStringLiteral("/farms/searchlist")).size();
    // The refusal comes with status 200, so the dialog has to recognise it from the body and not
    // from the HTTP status.
    FServer->Server().AddFault(TStandInFault::StatusJson(
        "POST", QStringLiteral("/farms/settingsform"), 200,
        QJsonObject{{QStringLiteral("Kind"), 4}, {QStringLiteral("Message"), QStringLiteral("The sampler is required")}}));
    bool cancelled = false;
    Journey::TModalSteps steps;
    // Must be prepared before the click on the button: the dialog is modal, so that click does not
    // return until it is closed, and these steps run in the meantime.
    steps.WhenShown<TfrmEditFarm>([&](TfrmEditFarm &ADialog) {
        QTest::keyClicks(ADialog.findChild<QLineEdit *>(QStringLiteral("edtUBN")), QStringLiteral("7654321"));
        QTest::keyClicks(ADialog.findChild<QLineEdit *>(QStringLiteral("edtFarmName")), QStringLiteral("Hoeve Zonneweide"));
        QTest::mouseClick(ADialog.btnSave, Qt::LeftButton);
        // A failed ASSERT leaves only this lambda. The flag cancelled then stays false, and the
        // check after the click stops the test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return LastMessage() && LastMessage()->Caption == QStringLiteral("Settings"); }, WaitMs));
        QTest::mouseClick(ADialog.btnCancel, Qt::LeftButton);
        cancelled = true;
    });
    // Replies are used in the order in which the messages appear: first the refusal inside the
    // dialog, then the question about animal registration after it has closed.
    FPresenter->Answers.push_back(mrOk);       // the refusal
    FPresenter->Answers.push_back(mrCancel);   // no animal registration now
    QTest::mouseClick(Farms->btnNewFarm, Qt::LeftButton);
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(steps.AllRan());
    // The farm was stored before its settings were refused, so cancelling the dialog does not take
    // it away again.
    const QJsonObject created = FServer->Server().Store().Find(QStringLiteral("farms"), QStringLiteral("UBN"), QStringLiteral("7654321"));
    ASSERT_FALSE(created.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return FServer->Server().Requests("GET", QStringLiteral("/farms/searchlist")).size() > lists
               && Farms->lblFarmNameUBN->text() == QStringLiteral("Hoeve Zonneweide (7654321)");
    }, WaitMs)) << Farms->lblFarmNameUBN->text().toStdString();
    QTest::keyClicks(Farms->edSearch, QStringLiteral("765432"));
    auto *results = Farms->findChild<QTreeView *>(QStringLiteral("tlSearchResult"));
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(results->isVisible());
    const QAbstractItemModel *model = results->model();
    ASSERT_EQ(model->rowCount(), 1);
    ASSERT_EQ(model->rowCount(model->index(0, 0)), 1);
    EXPECT_EQ(model->index(0, 0, model->index(0, 0)).data().toString(), QStringLiteral("7654321: Hoeve Zonneweide"));
}

TEST_F(FarmScreenTest, AnimalJobRunsToTheEndPlainOrBase64)
{
    for (const bool base64 : {false, true}) {
        SCOPED_TRACE(base64 ? "base64" : "plain");
        // The screen is opened in the first round only. The second round runs on the same screen
        // and so also shows that a finished job leaves it ready for another.
        if (!Farms)
            Open();
        SlowJobs(QStringLiteral("/farms/refreshanimals"), 250, false, base64);
        SetPage(Farms->tsAnimals);
        // The request log still holds the first round's start, so the new one is recognised by the
        // count growing by one.
        const int before = FServer->Server().Requests("POST", QStringLiteral("/farms/refreshanimals")).size();
        QTest::mouseClick(Farms->btnRefresh, Qt::LeftButton);
        // The screen chooses the channel id itself and has it as soon as the click returns, before
        // the server has answered. The same id must then appear in the request body and as a
        // subscription at the server.
        const QString channel = Farms->LastCallBackGuid();
        ASSERT_FALSE(channel.isEmpty());
        EXPECT_FALSE(channel.contains(QLatin1Char('{')));
        EXPECT_TRUE(Farms->FormIsBusy());
        EXPECT_EQ(Farms->BusyText(), QStringLiteral("Refreshing Animals"));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return FServer->Server().Requests("POST", QStringLiteral("/farms/refreshanimals")).size() == before + 1;
        }, WaitMs));
        const QJsonObject body = LastBody(QStringLiteral("/farms/refreshanimals"));
        EXPECT_EQ(body.value(QStringLiteral("WSCallBackID")).toString(), channel);
        EXPECT_EQ(body.value(QStringLiteral("FarmID")).toInteger(), 1);
        // The external id is the target when the farm has one.
        EXPECT_EQ(body.value(QStringLiteral("TargetID")).toString(),
                  QString::number(Farm(1).value(QStringLiteral("ExternalID")).toInteger()));
        EXPECT_FALSE(body.contains(QStringLiteral("PreviousCheckDate")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return FServer->Server().IsSubscribed(channel); }, WaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Farms->btnRefresh->text() == QStringLiteral("Stop"); }, WaitMs));
        // This text stands only until the next step, about 250 ms later, which is why the job is
        // slowed down.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Farms->BusyText() == QStringLiteral("Farm 1234567: Processing 1 of 3"); }, WaitMs));
        EXPECT_TRUE(Farms->BusyPanel()->isVisible());
        // The overlay covers only the bottom strip: the Stop button stays reachable.
        EXPECT_EQ(Farms->BusyPanel()->parentWidget(), Farms->pnlProgressBar);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Farms->FormIsBusy(); }, WaitMs));
        // The last message stays readable after the busy state has ended.
        EXPECT_EQ(Farms->BusyText(), QStringLiteral("Farm 1234567: Finished"));
        EXPECT_EQ(Farms->btnRefresh->text(), QStringLiteral("Synchronize"));
        EXPECT_TRUE(Farms->Workers().empty());
        EXPECT_TRUE(Farms->OpenChannels().isEmpty());
        // The screen closes its channel at once, but the server hears of it a little later, so
        // this side has to be waited for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !FServer->Server().IsSubscribed(channel); }, WaitMs));
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(FarmScreenTest, TwoJobsOneFailingRelabelTheRightButton)
{
    Open();
    // The speeds make the second job fail while the first still runs: its three steps take about
    // 180 ms against about 1200 ms here.
    SlowJobs(QStringLiteral("/farms/refreshanimals"), 400);
    SlowJobs(QStringLiteral("/farms/refreshmilkings"), 60, true);
    SetPage(Farms->tsAnimals);
    QTest::mouseClick(Farms->btnRefresh, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Farms->btnRefresh->text() == QStringLiteral("Stop"); }, WaitMs));
    SetPage(Farms->tsFarmData);
    ASSERT_TRUE(Farms->btnSyncMilkings->isEnabled());
    QTest::mouseClick(Farms->btnSyncMilkings, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FServer->Server().Requests("POST", QStringLiteral("/farms/refreshmilkings")).isEmpty(); }, WaitMs));
    const QJsonObject body = LastBody(QStringLiteral("/farms/refreshmilkings"));
    // This job is addressed by the farm's UBN, whereas the animal job uses the external id when
    // there is one.
    EXPECT_EQ(body.value(QStringLiteral("TargetID")).toString(), QStringLiteral("1234567"));
    EXPECT_TRUE(body.value(QStringLiteral("ForceUpdate")).toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return LastMessage() && LastMessage()->Caption == QStringLiteral("Progress"); }, WaitMs));
    EXPECT_EQ(LastMessage()->Text, QStringLiteral("Farm 1234567: The job failed."));
    EXPECT_EQ(LastMessage()->Request.DlgType, mtError);
    EXPECT_EQ(Farms->btnSyncMilkings->text(), QStringLiteral("Synchronize milkings"));
    // The animal job still runs: its button keeps "Stop" until its own end.
    EXPECT_EQ(Farms->btnRefresh->text(), QStringLiteral("Stop"));
    EXPECT_EQ(Farms->Workers().size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Farms->Workers().empty(); }, WaitMs));
    EXPECT_EQ(Farms->btnRefresh->text(), QStringLiteral("Synchronize"));
}

// Worker ids are compared letter for letter: a lower-case id ends the job on the screen but
// names no worker of it, so the button stays "Stop" until the user stops the worker.
TEST_F(FarmScreenTest, WorkerIdInLowerCaseEndsTheJobButNotItsWorker)
{
    Open();
    // Three steps of two seconds give about six seconds, so the hand-made message below arrives
    // before the job's own end.
    SlowJobs(QStringLiteral("/farms/refreshanimals"), 2000);
    QTabBar *tabs = Farms->pgctrlMain->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(Farms->pgctrlMain->indexOf(Farms->tsAnimals)).center());
    ASSERT_EQ(Farms->pgctrlMain->currentWidget(), Farms->tsAnimals);
    QTest::mouseClick(Farms->btnRefresh, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Farms->btnRefresh->text() == QStringLiteral("Stop"); }, WaitMs));
    const QString channel = LastBody(QStringLiteral("/farms/refreshanimals")).value(QStringLiteral("WSCallBackID")).toString();
    ASSERT_FALSE(channel.isEmpty());
    QString worker;
    // Looks through the job events for this channel to learn the worker's id as the server writes
    // it. If several match, the last one counts.
    for (const QJsonObject &entry : FServer->Server().PushEvents(QStringLiteral("job")))
        if (entry.value(QStringLiteral("channel")).toString() == channel)
            worker = entry.value(QStringLiteral("workerid")).toString();
    ASSERT_FALSE(worker.isEmpty());
    // A text that is no progress message is ignored.
    EXPECT_EQ(FServer->Server().Publish(channel, QStringLiteral("not a message")), 1);
    // That nothing happens cannot be awaited with a condition, so a short fixed wait gives a wrong
    // reaction time to show.
    QTest::qWait(100);
    EXPECT_TRUE(Farms->FormIsBusy());
    // Complete and marked as finished, but with the id in lower case. The screen may end the busy
    // state by the channel, while the button depends on finding the worker.
    const QJsonObject message{{QStringLiteral("workerid"), worker.toLower()},
                              {QStringLiteral("ubn"), QStringLiteral("1234567")},
                              {QStringLiteral("message"), QStringLiteral("Done")},
                              {QStringLiteral("finished"), true}};
    EXPECT_EQ(FServer->Server().Publish(channel, QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact))), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Farms->FormIsBusy(); }, WaitMs));
    EXPECT_EQ(Farms->BusyText(), QStringLiteral("Farm 1234567: Done"));
    EXPECT_EQ(Farms->btnRefresh->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    // The user stops it: the server is told the worker's own id.
    QTest::mouseClick(Farms->btnRefresh, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FServer->Server().Requests("POST", QStringLiteral("/worker/terminate")).isEmpty(); }, WaitMs));
    EXPECT_EQ(LastBody(QStringLiteral("/worker/terminate")).value(QStringLiteral("WorkerID")).toString(), worker);
    EXPECT_EQ(Farms->btnRefresh->text(), QStringLiteral("Synchronize"));
}

TEST_F(FarmScreenTest, StopTerminatesTheWorker)
{
    Open();
    SlowJobs(QStringLiteral("/farms/refreshanimals"), 1000);
    SetPage(Farms->tsAnimals);
    QTest::mouseClick(Farms->btnRefresh, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Farms->btnRefresh->text() == QStringLiteral("Stop"); }, WaitMs));
    // Read before the second click, which empties the list of workers. The text with braces and
    // capitals is the form in which the id is sent to the server.
    const QString worker = Farms->Workers().front()->WorkerID().toString(QUuid::WithBraces).toUpper();
    QTest::mouseClick(Farms->btnRefresh, Qt::LeftButton);
    // The node goes at once, before the server answers.
    EXPECT_TRUE(Farms->Workers().empty());
    EXPECT_EQ(Farms->btnRefresh->text(), QStringLiteral("Synchronize"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return LastMessage() && LastMessage()->Caption == QStringLiteral("Worker"); }, WaitMs));
    EXPECT_EQ(LastMessage()->Text, QStringLiteral("Worker terminated"));
    EXPECT_EQ(LastBody(QStringLiteral("/worker/terminate")).value(QStringLiteral("WorkerID")).toString(), worker);
    const QList<QJsonObject> stops = FServer->Server().Requests("POST", QStringLiteral("/worker/terminate"));
    // Only the start of the header is compared, so a character set after the media type is
    // accepted.
    EXPECT_TRUE(stops.last().value(QStringLiteral("headers")).toObject().value(QStringLiteral("Content-Type")).toString().startsWith(
        QStringLiteral("application/json")));
    // The server's last message on the channel ends the busy state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Farms->FormIsBusy(); }, WaitMs));
}

TEST_F(FarmScreenTest, FailedStartLeavesTheScreenIdle)
{
    Open();
    SetPage(Farms->tsAnimals);
    for (const int status : {500, 403}) {
        SCOPED_TRACE(status);
        // The number returned is needed to remove the fault at the end of the round, so that the
        // second status is tested on its own.
        const int fault = FServer->Server().AddFault(
            TStandInFault::StatusJson("POST", QStringLiteral("/farms/refreshanimals"), status, QJsonObject()));
        QTest::mouseClick(Farms->btnRefresh, Qt::LeftButton);
        const QString channel = Farms->LastCallBackGuid();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Farms->FormIsBusy(); }, WaitMs));
        EXPECT_TRUE(Farms->OpenChannels().isEmpty());
        EXPECT_TRUE(Farms->Workers().empty());
        EXPECT_EQ(Farms->btnRefresh->text(), QStringLiteral("Synchronize"));
        // Leaves time for a late subscription to reach the server before checking that there is
        // none.
        QTest::qWait(100);
        EXPECT_FALSE(FServer->Server().IsSubscribed(channel));
        FServer->Server().RemoveFault(fault);
    }
}

TEST_F(FarmScreenTest, LostPushConnectionEndsTheBusyState)
{
    Open();
    // About six seconds of work, so the connection breaks while the job is still running and the
    // busy state cannot end by the job finishing.
    SlowJobs(QStringLiteral("/labresults/synchronize"), 2000);
    ASSERT_FALSE(Farms->liCheckNewLabFiles->isHidden());
    QTest::mouseClick(Farms->btnCheckLabFiles, Qt::LeftButton);
    EXPECT_TRUE(Farms->FormIsBusy());
    const QString channel = Farms->LastCallBackGuid();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FServer->Server().IsSubscribed(channel); }, WaitMs));
    // The start may reach the log just after the subscription.
    QTest::qWaitFor([&] { return !FServer->Server().Requests("POST", QStringLiteral("/labresults/synchronize")).isEmpty(); }, WaitMs);
    const QList<QJsonObject> starts = FServer->Server().Requests("POST", QStringLiteral("/labresults/synchronize"));
    ASSERT_EQ(starts.size(), 1);
    // This start carries the channel in the query, as "WSCallbackID", while the farm jobs send it
    // in the body as "WSCallBackID". The spelling differs in one capital.
    EXPECT_EQ(starts.first().value(QStringLiteral("query")).toObject().value(QStringLiteral("WSCallbackID")).toString(), channel);
    // At least one connection must have been broken; otherwise the rest of the test would prove
    // nothing.
    EXPECT_GE(FServer->Server().AbortPushConnections(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Farms->FormIsBusy(); }, WaitMs));
    // The channel stays: it is subscribed again after the reconnect.
    EXPECT_EQ(Farms->OpenChannels(), QStringList{channel});
    ASSERT_TRUE(QTest::qWaitFor([&] { return FServer->Server().IsSubscribed(channel); }, WaitMs));
}

TEST_F(FarmScreenTest, ClosingTheScreenMidJobIsClean)
{
    Open();
    SlowJobs(QStringLiteral("/farms/refreshanimals"), 100);
    SetPage(Farms->tsAnimals);
    QTest::mouseClick(Farms->btnRefresh, Qt::LeftButton);
    const QString channel = Farms->LastCallBackGuid();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FServer->Server().IsSubscribed(channel); }, WaitMs));
    // A QPointer turns null when its object is destroyed, so it can be tested after the plain
    // pointer has been reset.
    const QPointer<TFrmClientFarms> screen(Farms);
    delete Farms;
    // Keeps the fixture from using the deleted screen through its own pointer.
    Farms = nullptr;
    ASSERT_TRUE(screen.isNull());
    // The job goes on at the server; its messages reach no screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FServer->Server().RunningJobCount() == 0; }, WaitMs));
    // The job has ended at the server, but its last messages may still be on their way, so the
    // event loop runs a little longer before the records are checked.
    QTest::qWait(200);
    EXPECT_TRUE(FPresenter->Records.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Page buttons

TEST_F(FarmScreenTest, UploadsSendTheFileAndShowTheAnswer)
{
    // Farm 2 reads its yields from EMM files; farm 1 gets a robot.
    FServer->Server().Store().Update(QStringLiteral("farmsettings"), [](QJsonValue &AValue) {
        // The store hands over the whole list by reference, but its arrays and objects are copies
        // once taken out. Each changed setting is put back into the array and the array back into
        // the value. This happens before Open, so the screen loads the changed setting.
        QJsonArray settings = AValue.toArray();
        for (qsizetype i = 0; i < settings.size(); ++i) {
            QJsonObject setting = settings[i].toObject();
            if (setting.value(QStringLiteral("FarmID")).toInteger() == 1)
                setting.insert(QStringLiteral("MILK_PRODUCTION"), 2);
            settings[i] = setting;
        }
        AValue = settings;
    });
    Open();

    // Sample file: the bytes arrive as they are; a warning shows as a warning.
    const QByteArray sample("barcode;fat\nWARNING 17;4.1\n\x01\xff", 29);
    // The queued name stands for the user's choice in the file dialog, so it has to be there
    // before the click.
    FPresenter->FileNames.push_back(TempFile(sample, QStringLiteral("lab.csv")));
    QTest::mouseClick(Farms->btnUploadSampleFile, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return LastMessage() && LastMessage()->Caption == QStringLiteral("Upload sample file"); }, WaitMs));
    EXPECT_EQ(LastMessage()->Request.DlgType, mtWarning);
    ASSERT_EQ(Uploads(QStringLiteral("/mcresult")).size(), 1);
    // The log keeps uploaded bytes as Base64. The sample has 12 + 15 bytes of text and then 0x01
    // and 0xFF, 29 in all. A lone 0xFF is not valid UTF-8, so a conversion to text on the way
    // would show here.
    EXPECT_EQ(QByteArray::fromBase64(Uploads(QStringLiteral("/mcresult")).first().value(QStringLiteral("bytes")).toString().toLatin1()), sample);
    EXPECT_EQ(Uploads(QStringLiteral("/mcresult")).first().value(QStringLiteral("file")).toString(), QStringLiteral("lab.csv"));
    EXPECT_FALSE(Farms->FormIsBusy());

    // Robot file: its session opens the rack numbers.
    ASSERT_TRUE(Farms->actnUploadRobot->isEnabled());
    FPresenter->FileNames.push_back(TempFile(QByteArray("robot data\n"), QStringLiteral("robot.vms")));
    QTest::mouseClick(Farms->btnUploadRobot, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !RackSessions.isEmpty(); }, WaitMs));
    // The id comes from the server's answer to the upload and is handed on to the rack number
    // dialog.
    EXPECT_EQ(RackSessions, QList<qint64>{2});
    EXPECT_EQ(LastMessage()->Caption, QStringLiteral("Upload robot file"));
    EXPECT_EQ(LastMessage()->Request.DlgType, mtInformation);
    EXPECT_EQ(LastBody(QStringLiteral("/vms")).value(QStringLiteral("Data")).toObject().value(QStringLiteral("ResultType")).toInt(), 4);
    // An empty robot file is an error: no rack numbers.
    FPresenter->FileNames.push_back(TempFile(QByteArray(), QStringLiteral("empty.vms")));
    const int records = FPresenter->Records.size();
    QTest::mouseClick(Farms->btnUploadRobot, Qt::LeftButton);
    // The file dialog is recorded too: wait for the answer's message after it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The caption alone is not enough, as the earlier upload left a message with the same one.
        // Two new records are needed: the file dialog and the answer.
        return FPresenter->Records.size() > records + 1 && LastMessage()->Caption == QStringLiteral("Upload robot file");
    }, WaitMs));
    EXPECT_EQ(LastMessage()->Request.DlgType, mtError);
    EXPECT_EQ(RackSessions.size(), 1);

    // EMM file of farm 2: a Windows-1252 "é" arrives as "é".
    QTest::mouseClick(Farms->btnNext, Qt::LeftButton);
    ASSERT_EQ(Farms->CurrentID(), 2);
    ASSERT_TRUE(Farms->actnUploadEMM->isEnabled());
    ASSERT_TRUE(Farms->btnUploadEMM->isEnabled());
    FPresenter->FileNames.push_back(TempFile(QByteArray("Koe;Caf\xe9\n"), QStringLiteral("emm.txt")));
    QTest::mouseClick(Farms->btnUploadEMM, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Uploads(QStringLiteral("/EMM")).size() == 1 && LastMessage()->Caption == QStringLiteral("Upload EMM file"); }, WaitMs));
    EXPECT_EQ(Uploads(QStringLiteral("/EMM")).first().value(QStringLiteral("text")).toString(), QStringLiteral("Koe;Café\n"));
    EXPECT_EQ(LastMessage()->Request.DlgType, mtInformation);
    // An EMM file saying ERROR is shown as an error.
    FPresenter->FileNames.push_back(TempFile(QByteArray("ERROR\n"), QStringLiteral("bad.txt")));
    QTest::mouseClick(Farms->btnUploadEMM, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Uploads(QStringLiteral("/EMM")).size() == 2 && !Farms->FormIsBusy(); }, WaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return LastMessage()->Request.DlgType == mtError; }, WaitMs));
    // A cancelled file dialog sends nothing.
    QTest::mouseClick(Farms->btnUploadEMM, Qt::LeftButton);
    // No file name is queued for this click, so the dialog ends without a choice and the count
    // stays at the two earlier uploads.
    EXPECT_EQ(Uploads(QStringLiteral("/EMM")).size(), 2);
}

TEST_F(FarmScreenTest, ReloadMailAndRackPositionsShowTheServersAnswer)
{
    Open();
    // Mail account: Yes posts the farm's UBN and address.
    FPresenter->Answers.push_back(mrYes);
    QTest::mouseClick(Farms->btnMailAccount, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return LastMessage() && LastMessage()->Caption == QStringLiteral("Farm user"); }, WaitMs));
    // The answer is the last record, so the question asked before it is the one at size - 2.
    EXPECT_EQ(FPresenter->Records[FPresenter->Records.size() - 2].Text,
              QStringLiteral("Are you sure?\nThis action will reset the password of the farmuser."));
    EXPECT_EQ(LastMessage()->Request.DlgType, mtInformation);
    const QJsonObject farm = LastBody(QStringLiteral("/user/farm"));
    EXPECT_EQ(farm.value(QStringLiteral("UBN")).toString(), QStringLiteral("1234567"));
    EXPECT_EQ(farm.value(QStringLiteral("Email")).toString(), Farm(1).value(QStringLiteral("Email")).toString());
    // No (the default) sends nothing.
    QTest::mouseClick(Farms->btnMailAccount, Qt::LeftButton);
    QTest::qWait(100);
    // With no answer queued, the question gets its default, No. The single request is the one sent
    // after Yes.
    EXPECT_EQ(FServer->Server().Requests("POST", QStringLiteral("/user/farm")).size(), 1);

    // Rack positions of the chosen session, then its progress again.
    ASSERT_FALSE(Farms->lgCRV->isHidden());
    ASSERT_TRUE(Farms->btnSyncPositions->isEnabled());
    // Counted before the click, so that exactly one further read of the progress can be expected
    // once the positions are in.
    const int progressReads = FServer->Server().Requests("GET", QStringLiteral("/mpr/progress")).size();
    QTest::mouseClick(Farms->btnSyncPositions, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return LastMessage()->Caption == QStringLiteral("Racks"); }, WaitMs));
    EXPECT_EQ(FServer->Server().Requests("POST", QStringLiteral("/crvracks")).last().value(QStringLiteral("query")).toObject()
                  .value(QStringLiteral("MPRID")).toString(),
              QStringLiteral("2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FServer->Server().Requests("GET", QStringLiteral("/mpr/progress")).size() == progressReads + 1; }, WaitMs));

    // The three Edit buttons open the farm dialog on their tabs.
    QTest::mouseClick(Farms->btnEditFarm, Qt::LeftButton);
    QTest::mouseClick(Farms->btnEditComment, Qt::LeftButton);
    Farms->pgctrlMain->setCurrentWidget(Farms->tsSampleSettings);
    QTest::mouseClick(Farms->btnEditSettings, Qt::LeftButton);
    // The order is that of the clicks: farm data opens tab 0, the comment tab 3 and the settings
    // tab 1.
    EXPECT_EQ(FarmDialogTabs, (QList<qint32>{0, 3, 1}));
}

// ---------------------------------------------------------------------------------------------
// Screenshots (KRD_SCREENSHOT_DIR; run under Xvfb at 100 % and with QT_SCALE_FACTOR=1.5)

TEST_F(FarmScreenTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "KRD_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    // Used only in the file names, so that runs at different scales do not overwrite each other's
    // pictures: the search picture at 1.5 becomes "farms-search-1.5.png".
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    const auto shoot = [&](const QString &AName) {
        // Lets layout and painting settle before the window is grabbed.
        QTest::qWait(150);
        FWindow->grab().save(folder + QStringLiteral("/farms-%1-%2.png").arg(AName, scale));
    };
    Open();
    shoot(QStringLiteral("farmdata-admin"));
    SetPage(Farms->tsSampleSettings);
    shoot(QStringLiteral("samplesettings-admin"));
    SetPage(Farms->tsFarmData);
    Farms->edSearch->setFocus();
    QTest::keyClicks(Farms->edSearch, QStringLiteral("hoeve"));
    shoot(QStringLiteral("search"));
    // Closes the result list, which would otherwise lie over the next picture.
    Farms->edSearch->clear();
    SlowJobs(QStringLiteral("/farms/refreshanimals"), 3000);
    SetPage(Farms->tsAnimals);
    QTest::mouseClick(Farms->btnRefresh, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Farms->BusyText().contains(QStringLiteral("Processing")); }, WaitMs));
    shoot(QStringLiteral("job"));
    // Ends the job from the server's side instead of sitting through its steps of three seconds
    // each, and the wait below lets the screen become idle before the test ends.
    FServer->Server().TerminateJob(Farms->Workers().front()->WorkerID());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Farms->FormIsBusy(); }, WaitMs));
}

TEST_F(FarmScreenTest, ScreenshotsKoda)
{
    // The KODA variant's two pages as a KODA user sees them: drawn, inside the window, every
    // caption whole, and on the sample settings only the KODA set's items.
    Open(QStringLiteral("koda"));
    QTest::qWait(150);
    // Besides checking the page, the call returns the texts it found there, so the test can ask
    // for single captions, and a failure prints the whole list.
    const QStringList farmData = CheckShownPage(FWindow.get(), Farms, QStringLiteral("farms"),
                                                QStringLiteral("farmdata-koda"));
    EXPECT_TRUE(farmData.contains(Caption(1))) << farmData.join(QLatin1Char('|')).toStdString();
    SetPage(Farms->tsSampleSettings);
    QTest::qWait(150);
    const QStringList settings = CheckShownPage(FWindow.get(), Farms, QStringLiteral("farms"),
                                                QStringLiteral("samplesettings-koda"));
    EXPECT_TRUE(settings.contains(QStringLiteral("Sampling method"))) << settings.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(settings.contains(QStringLiteral("Grouping"))) << settings.join(QLatin1Char('|')).toStdString();
    // This caption belongs to the settings a KODA user does not get. Together with the two
    // captions above it shows that the page was narrowed to the KODA set and not merely extended
    // by it.
    EXPECT_FALSE(settings.contains(QStringLiteral("Sorting farm"))) << settings.join(QLatin1Char('|')).toStdString();
}

} // namespace
