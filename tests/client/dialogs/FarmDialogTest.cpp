// The farm dialog against the stand-in server: saves of existing and new farms (farm first,
// then its settings), synchronisation from the outside source, refusals, rights, deletion,
// the upload job's progress on its push channel, and the editors' rules.

#include "DialogTestSupport.h"

#include "Shared.WebSocketManager.h"
#include "fClient.EditFarm.h"
#include "uClient.DialogLaunchers.h"
#include "cxtvnEditors.h"
#include "uRestObjects.Sampler.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

class FarmDialogTest : public TDialogServerTest
{
protected:
    // Logs in before the form exists, because the first rights check fixes the group for this
    // container. AFarmID 0 opens the form for a new farm. The caller owns the form, which
    // therefore dies with the test body, before TearDown frees the container.
    std::unique_ptr<TfrmEditFarm> Open(qint64 AFarmID, const QString &AUser = QStringLiteral("staff"))
    {
        LogInAs(AUser);
        auto form = std::make_unique<TfrmEditFarm>();
        form->SetFarmID(AFarmID);
        form->show();
        QApplication::processEvents();
        return form;
    }
    template <class T = QLineEdit>
    static T *Child(QWidget &AForm, const char *AName)
    {
        // EXPECT instead of ASSERT, since ASSERT can only be used in functions returning void. The
        // message names the missing child, and the null pointer is still returned.
        T *child = AForm.findChild<T *>(QLatin1String(AName));
        EXPECT_NE(child, nullptr) << AName;
        return child;
    }
    static void SelectCode(TcxComboBox *ACombo, qint64 ACode)
    {
        // Looks the item up by the code stored with it, so tests do not depend on the order of the
        // list.
        const int index = ACombo->IndexOfObject(ACode);
        ASSERT_GE(index, 0) << ACode;
        ACombo->SetItemIndex(index);
    }
    QList<QJsonObject> Posts(const QString &APath) const { return Requests("POST", APath); }
    // A body without "Data" gives an empty object, so the comparisons that follow see empty
    // values.
    static QJsonObject DataOf(const QJsonObject &ARequest) { return BodyOf(ARequest).value(QStringLiteral("Data")).toObject(); }
    // Whether the editor's form row (editor and label) shows.
    static bool RowShown(QWidget &AForm, QWidget *AEditor)
    {
        for (QFormLayout *form : AForm.findChildren<QFormLayout *>()) {
            // getWidgetPosition leaves the row at -1 when the editor is not in that layout, which
            // moves the search on to the next one. An editor in no form layout is judged by its
            // own hidden flag. Unlike isVisible, neither answer depends on which tab page is
            // current.
            int row = -1;
            QFormLayout::ItemRole role;
            form->getWidgetPosition(AEditor, &row, &role);
            if (row >= 0)
                return form->isRowVisible(row);
        }
        return !AEditor->isHidden();
    }
};

TEST_F(FarmDialogTest, EditedFarmPostsFarmThenSettingsAndReturnsItsId)
{
    TDialogLaunchersScope launchers;
    RegisterDialogLaunchers();
    LogInAs(QStringLiteral("staff"));
    qint64 herdLevel = -1;
    // ExecuteEditFarm blocks in the dialog's modal loop, so the edits are registered beforehand
    // and run from a timer inside that loop. The click on Save at the end is what lets the call
    // below return.
    WhenShown<TfrmEditFarm>([&](TfrmEditFarm &AForm) {
        AForm.findChild<QLineEdit *>(QStringLiteral("edtPlace"))->setText(QStringLiteral("Barneveld"));
        AForm.findChild<TcxSpinEdit *>(QStringLiteral("speMilkingsCount"))->SetValue(qint64(3));
        auto *herd = AForm.findChild<TcxComboBox *>(QStringLiteral("cbHerdLevel"));
        // Takes the last entry, whatever it is, and remembers its code for comparison with the
        // posted value.
        herd->SetItemIndex(herd->count() - 1);
        herdLevel = herd->ItemObject(herd->count() - 1);
        AForm.btnSave->click();
    });
    qint64 id = 1;
    EXPECT_TRUE(ExecuteEditFarm(id, 1));
    EXPECT_EQ(id, 1);
    const QList<QJsonObject> farms = Posts(QStringLiteral("/farms/editform"));
    const QList<QJsonObject> settings = Posts(QStringLiteral("/farms/settingsform"));
    ASSERT_EQ(farms.size(), 1);
    ASSERT_EQ(settings.size(), 1);
    // The log's sequence numbers prove the order: the farm has to be posted before its settings.
    EXPECT_LT(farms.first().value(QStringLiteral("seq")).toInt(), settings.first().value(QStringLiteral("seq")).toInt());
    EXPECT_EQ(DataOf(farms.first()).value(QStringLiteral("Place")).toString(), QStringLiteral("Barneveld"));
    EXPECT_EQ(DataOf(settings.first()).value(QStringLiteral("MilkingsCount")).toInt(), 3);
    EXPECT_EQ(DataOf(settings.first()).value(QStringLiteral("HerdLevel")).toInteger(), herdLevel);
    EXPECT_EQ(DataOf(settings.first()).value(QStringLiteral("FarmID")).toInt(), 1);
    EXPECT_EQ(Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), 1).value(QStringLiteral("Place")).toString(), QStringLiteral("Barneveld"));
}

TEST_F(FarmDialogTest, NewFarmGetsItsIdAndItsSettingsCarryIt)
{
    const auto form = Open(0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("New Farm"));
    Child(*form, "edtUBN")->setText(QStringLiteral("7777777"));
    Child(*form, "edtFarmName")->setText(QStringLiteral("De Nieuwe Stal"));
    Child<TcxSpinEdit>(*form, "speMilkingsCount")->SetValue(qint64(2));
    Child(*form, "edEquipment")->setText(QStringLiteral("DeLaval VMS"));
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    // Saving takes two posts, one after the other, and the form closes only when it is through, so
    // its closing is the signal that both can be checked.
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
    EXPECT_EQ(form->result(), int(mrOk));
    const qint64 id = Store().Find(QStringLiteral("farms"), QStringLiteral("UBN"), QStringLiteral("7777777")).value(QStringLiteral("ID")).toInteger();
    // Also catches a farm that was not stored: Find then gives an empty object and the id reads as
    // 0.
    ASSERT_GT(id, 4);
    EXPECT_EQ(form->FarmID(), id);
    const QList<QJsonObject> settings = Posts(QStringLiteral("/farms/settingsform"));
    ASSERT_EQ(settings.size(), 1);
    // The form was opened with id 0, so the settings can only carry this id if it was taken over
    // from the reply to the first post.
    EXPECT_EQ(DataOf(settings.first()).value(QStringLiteral("FarmID")).toInteger(), id);
    EXPECT_EQ(DataOf(settings.first()).value(QStringLiteral("MilkingsCount")).toInt(), 2);
    EXPECT_EQ(DataOf(settings.first()).value(QStringLiteral("Equipment")).toString(), QStringLiteral("DeLaval VMS"));
    // The farm was not loaded again between the two posts.
    EXPECT_TRUE(Requests("GET", QStringLiteral("/farms/editform")).size() == 1);
}

TEST_F(FarmDialogTest, NewFarmAsAdminTakesTheExternalFarm)
{
    // Queued before Open because the input box for the external id comes up while the form is
    // opening: the record is checked right after Open, without a wait.
    FPresenter->Answers.push_back(1);
    FPresenter->InputValues.push_back(QStringLiteral("900500"));
    const auto form = Open(0, QStringLiteral("admin"));
    ASSERT_FALSE(FPresenter->Records.isEmpty());
    EXPECT_EQ(FPresenter->Records.first().Caption, QStringLiteral("External ID"));
    // The name typed by nobody shows that the form was filled from the stored farm after the
    // update.
    ASSERT_TRUE(WaitFor([&] { return Child(*form, "edtFarmName")->text() == QStringLiteral("Hoeve Buitenzorg"); }));
    const QList<QJsonObject> updates = Posts(QStringLiteral("/external/farm/update"));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(QueryOf(updates.first(), QStringLiteral("EXTERNALID")), QStringLiteral("900500"));
    EXPECT_EQ(FPresenter->Records.last().Text, QStringLiteral("Farm saved"));
    EXPECT_TRUE(form->isVisible());
    // The master data come from the outside source: not editable.
    EXPECT_FALSE(Child(*form, "edtUBN")->isEnabled());
}

TEST_F(FarmDialogTest, NewFarmAsAdminWithoutExternalIdClosesWithoutARequest)
{
    FPresenter->Answers.push_back(0);   // the input box is cancelled
    const auto form = Open(0, QStringLiteral("admin"));
    // Without an external id there is nothing for an admin to edit, so the form closes itself as
    // cancelled instead of staying open empty.
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
    EXPECT_EQ(form->result(), int(mrCancel));
    EXPECT_TRUE(Posts(QStringLiteral("/external/farm/update")).isEmpty());
}

TEST_F(FarmDialogTest, DoubledUbnShowsTheErrorAndPostsNoSettings)
{
    const auto form = Open(0);
    // This number already belongs to a farm of the demo world, so the server refuses the first
    // post. The settings must not follow, as there is no farm id for them, and the form stays open
    // with Save enabled for another try.
    Child(*form, "edtUBN")->setText(QStringLiteral("1234567"));
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !FPresenter->Records.isEmpty(); }));
    EXPECT_TRUE(FPresenter->Records.last().Text.startsWith(QStringLiteral("Error: ")));
    EXPECT_EQ(FPresenter->Records.last().Caption, QStringLiteral("Settings"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->btnSave->isEnabled());
    EXPECT_TRUE(Posts(QStringLiteral("/farms/settingsform")).isEmpty());
}

TEST_F(FarmDialogTest, DoubleClickOnSavePostsOnce)
{
    const auto form = Open(0);
    Child(*form, "edtUBN")->setText(QStringLiteral("7777778"));
    // The clicks follow each other without a wait, so the later ones come while the first save may
    // still be running. A second save would show up as a second post and, for a new farm, as a
    // second farm.
    QTest::mouseDClick(form->btnSave, Qt::LeftButton);
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
    EXPECT_EQ(Posts(QStringLiteral("/farms/editform")).size(), 1);
    EXPECT_EQ(Posts(QStringLiteral("/farms/settingsform")).size(), 1);
}

TEST_F(FarmDialogTest, ViewerIsRefusedByTheServerAndTheMainWindowSaysSo)
{
    const auto form = Open(1, QStringLiteral("viewer"));
    // The viewer may read the farm; only the save is refused.
    ASSERT_NE(form->Farm(), nullptr);
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    // The 403 goes through the error procedure set in the fixture's SetUp, which stands for the
    // main window. The empty presenter list below checks that the dialog does not report the same
    // refusal a second time.
    ASSERT_TRUE(WaitFor([&] { return ReportedStatuses.contains(403); }));
    EXPECT_TRUE(FPresenter->Records.isEmpty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->btnSave->isEnabled());
}

TEST_F(FarmDialogTest, DeleteWithTheTesterSwitchRemovesTheFarmAndReturnsIdZero)
{
    TDialogLaunchersScope launchers;
    RegisterDialogLaunchers();
    LogInAs(QStringLiteral("staff"));
    // The answer is queued ahead, since the action runs inside the modal loop, where the test body
    // cannot step in.
    FPresenter->Answers.push_back(mrOk);
    WhenShown<TfrmEditFarm>([&](TfrmEditFarm &AForm) { AForm.actnDeleteFarm->trigger(); });
    qint64 id = 2;
    EXPECT_TRUE(ExecuteEditFarm(id, 0));
    // The id is passed by reference: 2 goes in, and 0 comes back to tell the caller that the farm
    // no longer exists.
    EXPECT_EQ(id, 0);
    const QList<QJsonObject> deletes = Requests("DELETE", QStringLiteral("/farms"));
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(QueryOf(deletes.first(), QStringLiteral("FARMID")), QStringLiteral("2"));
    EXPECT_TRUE(Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), 2).isEmpty());
    EXPECT_EQ(FPresenter->Records.last().Text, QStringLiteral("Succesfully deleted Farm"));
}

TEST_F(FarmDialogTest, DeleteButtonNeedsTheTesterSwitchAndAStoredFarm)
{
    struct TCase
    {
        bool Tester;
        qint64 Farm;
        bool Shown;
    };
    // Each case is switch, farm id, expected visibility. The switch alone is not enough: with farm
    // 0 there is nothing stored to delete, so the button stays hidden.
    for (const TCase &c : {TCase{false, 1, false}, TCase{true, 1, true}, TCase{true, 0, false}}) {
        LogInAs(QStringLiteral("staff"));
        auto form = std::make_unique<TfrmEditFarm>();
        // The form is built by hand and not by Open, because the switch is set before the farm is
        // loaded.
        form->SetTesterUI(c.Tester);
        form->SetFarmID(c.Farm);
        form->show();
        EXPECT_EQ(Child<QPushButton>(*form, "btnDelete")->isVisible(), c.Shown) << c.Tester << " " << c.Farm;
    }
}

// ------------------------------------------------------------------------------------------
// The upload of initial farm data.

class FarmUploadTest : public FarmDialogTest
{
protected:
    void SetUp() override
    {
        FarmDialogTest::SetUp();
        GetWebSocketManager()->ConnectToRestServer(*GetRestActionManager(), {});
        // The connection is set up through the event loop; a GUID shows that it is ready for
        // subscriptions.
        ASSERT_TRUE(WaitFor([] { return !GetWebSocketManager()->GetGUID().isEmpty(); }));
        ASSERT_TRUE(FFile.open());
        FFile.write("UBN;NUMBER\n1234567;1\n");
        // The dialog gets the file by name only, so the buffered text has to be on disk before it
        // is read.
        FFile.flush();
    }
    void TearDown() override
    {
        // Disconnects first, while the REST manager it was connected with still exists; the base
        // class then frees the container.
        GetWebSocketManager()->Disconnect();
        FarmDialogTest::TearDown();
    }
    bool ServerHasSubscriptions() const
    {
        // Entries with an empty channel list do not count, so true means that at least one channel
        // is still held.
        for (const QStringList &channels : FServer->Server().Subscriptions())
            if (!channels.isEmpty())
                return true;
        return false;
    }
    QTemporaryFile FFile;
};

TEST_F(FarmUploadTest, ThreeStepsGiveThreeLinesAndDone)
{
    TStandInJobScript script;
    script.Steps = 3;
    FServer->Server().SetJobScript(QStringLiteral("/basisrund"), script);
    const auto form = Open(1, QStringLiteral("admin"));
    FPresenter->FileNames.push_back(FFile.fileName());
    form->actnReadInitialFarmData->trigger();
    // Checked without a wait: the action is locked and the channel chosen before trigger returns,
    // which keeps a second upload from starting beside the first.
    EXPECT_FALSE(form->actnReadInitialFarmData->isEnabled());
    EXPECT_FALSE(form->UploadChannel().isEmpty());
    auto *memo = Child<TcxMemo>(*form, "meInitialFarmProgress");
    ASSERT_TRUE(WaitFor([&] { return memo->Text().contains(QStringLiteral("Done: ")); }));
    const QStringList lines = memo->Text().split(QLatin1Char('\n'));
    // Three steps give three lines starting with the file name, followed by the closing line, so
    // four at least.
    ASSERT_GE(lines.size(), 4);
    const QString file = QFileInfo(FFile.fileName()).fileName();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lines.at(i).startsWith(file + QStringLiteral(": "))) << lines.at(i).toStdString();
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Done: ") + file)) << lines.last().toStdString();
    EXPECT_TRUE(form->actnReadInitialFarmData->isEnabled());
    EXPECT_TRUE(form->UploadChannel().isEmpty());
    // The form clears its channel at once, but the server learns of it later through the event
    // loop.
    ASSERT_TRUE(WaitFor([&] { return !ServerHasSubscriptions(); }));
    const QJsonObject body = BodyOf(Posts(QStringLiteral("/basisrund")).first());
    // Only the bare file name is sent, not the local path.
    EXPECT_EQ(body.value(QStringLiteral("FileName")).toString(), file);
}

TEST_F(FarmUploadTest, FailingJobShowsTheErrorAndLeavesNoSubscription)
{
    TStandInJobScript script;
    script.Steps = 2;
    script.Fail = true;
    script.Base64 = true;
    script.ErrorText = QStringLiteral("Unknown file layout");
    FServer->Server().SetJobScript(QStringLiteral("/basisrund"), script);
    const auto form = Open(1, QStringLiteral("admin"));
    FPresenter->FileNames.push_back(FFile.fileName());
    form->actnReadInitialFarmData->trigger();
    // The emptiness check has to come first, as last() must not be called on an empty list. The
    // caption tells the job's error from other messages.
    ASSERT_TRUE(WaitFor([&] { return !FPresenter->Records.isEmpty() && FPresenter->Records.last().Caption == QStringLiteral("Progress"); }));
    EXPECT_TRUE(FPresenter->Records.last().Text.endsWith(QStringLiteral(": Unknown file layout")));
    EXPECT_TRUE(form->actnReadInitialFarmData->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !ServerHasSubscriptions(); }));
}

// The upload's progress is read as every job's progress is: padded JSON or damaged Base64 is
// no progress message and adds nothing.
TEST_F(FarmUploadTest, TextsThatAreNoProgressMessageAddNothing)
{
    TStandInJobScript script;
    // With 5000 ms between steps, the job's own messages stay out of the way, and 50 steps take
    // 250 s, far longer than WaitFor's 20 s. The "Done" awaited below can therefore only come from
    // the message this test publishes.
    script.Steps = 50;
    script.IntervalMs = 5000;
    FServer->Server().SetJobScript(QStringLiteral("/basisrund"), script);
    const auto form = Open(1, QStringLiteral("admin"));
    auto *pages = form->pcBase;
    const int tab = pages->indexOf(Child<QWidget>(*form, "tsFarmBaseData"));
    ASSERT_GE(tab, 0);
    // Goes to the page through its tab, because the button below is clicked with the mouse and has
    // to be on the current page.
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(tab).center());
    ASSERT_EQ(pages->currentIndex(), tab);
    FPresenter->FileNames.push_back(FFile.fileName());
    QTest::mouseClick(Child<QPushButton>(*form, "btnReadInitialFarmData"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !Posts(QStringLiteral("/basisrund")).isEmpty(); }));
    const QString channel = BodyOf(Posts(QStringLiteral("/basisrund")).first()).value(QStringLiteral("WSCallbackID")).toString();
    ASSERT_FALSE(channel.isEmpty());
    // A text published before the subscription has arrived would reach nobody.
    ASSERT_TRUE(WaitFor([&] { return FServer->Server().IsSubscribed(channel); }));

    const QByteArray junk = QByteArrayLiteral(R"({"file":"f.txt","message":"junk"})");
    QByteArray damaged = junk.toBase64();
    // The character is not in the Base64 alphabet. At position 8 it sits after two complete groups
    // of four, so a decoder that skips foreign characters would still recover the whole message
    // and show "junk".
    damaged.insert(8, '!');
    const QStringList notMessages{QStringLiteral(" ") + QString::fromUtf8(junk) + QStringLiteral(" "),
                                  QString::fromLatin1(damaged)};
    for (const QString &text : notMessages)
        EXPECT_EQ(FServer->Server().Publish(channel, text), 1);
    // Sent last on the same channel, so once its text shows, the two before it have been dealt
    // with. The missing "junk" is then a result and not a matter of timing.
    const QByteArray done = QByteArrayLiteral(R"({"file":"f.txt","message":"read","finished":true})");
    EXPECT_EQ(FServer->Server().Publish(channel, QString::fromLatin1(done.toBase64())), 1);
    auto *memo = Child<TcxMemo>(*form, "meInitialFarmProgress");
    ASSERT_TRUE(WaitFor([&] { return memo->Text().contains(QStringLiteral("Done: ")); }));
    EXPECT_FALSE(memo->Text().contains(QStringLiteral("junk"))) << memo->Text().toStdString();
    // The finishing message adds two lines, its own progress and the closing one; the exact
    // comparison rules out anything else.
    EXPECT_EQ(memo->Text(), QStringLiteral("f.txt: read\nDone: f.txt: read"));
}

TEST_F(FarmUploadTest, ClosingMidJobLeavesNoSubscription)
{
    TStandInJobScript script;
    script.Steps = 50;
    // 50 steps of 200 ms make a job of about 10 s, so it is still running when the form is closed.
    script.IntervalMs = 200;
    FServer->Server().SetJobScript(QStringLiteral("/basisrund"), script);
    const auto form = Open(1, QStringLiteral("admin"));
    FPresenter->FileNames.push_back(FFile.fileName());
    form->actnReadInitialFarmData->trigger();
    // Without seeing the subscription first, the last check would also hold if there had never
    // been one.
    ASSERT_TRUE(WaitFor([&] { return ServerHasSubscriptions(); }));
    form->reject();
    EXPECT_TRUE(form->UploadChannel().isEmpty());
    ASSERT_TRUE(WaitFor([&] { return !ServerHasSubscriptions(); }));
}

TEST_F(FarmUploadTest, RefusedUploadStopsAndUnsubscribes)
{
    TStandInFault fault = TStandInFault::StatusHtml("POST", QStringLiteral("/basisrund"), 500, QStringLiteral("down"));
    FServer->Server().AddFault(fault);
    const auto form = Open(1, QStringLiteral("admin"));
    FPresenter->FileNames.push_back(FFile.fileName());
    form->actnReadInitialFarmData->trigger();
    // No progress can be expected after a refused post, so the reply itself has to end the upload:
    // the channel is given up and the action becomes available again.
    ASSERT_TRUE(WaitFor([&] { return form->UploadChannel().isEmpty(); }));
    EXPECT_TRUE(form->actnReadInitialFarmData->isEnabled());
    EXPECT_FALSE(Child<QWidget>(*form, "aiReadFarmData")->isVisible());
}

// ------------------------------------------------------------------------------------------
// Editors.

TEST_F(FarmDialogTest, UbnTakesDigitsOnlyAndArrowsAndDeleteStillWork)
{
    const auto form = Open(0);
    QLineEdit *ubn = Child(*form, "edtUBN");
    ubn->clear();
    ubn->setFocus();
    // The letter is dropped as it is typed and the digit after it is still taken, so 12a3 becomes
    // 123.
    QTest::keyClicks(ubn, QStringLiteral("12a3"));
    EXPECT_EQ(ubn->text(), QStringLiteral("123"));
    // The cursor stands after the 3. Two steps left put it between 1 and 2, Delete takes the 2 and
    // leaves 13, and Backspace then takes the 1.
    QTest::keyClick(ubn, Qt::Key_Left);
    QTest::keyClick(ubn, Qt::Key_Left);
    QTest::keyClick(ubn, Qt::Key_Delete);
    EXPECT_EQ(ubn->text(), QStringLiteral("13"));
    QTest::keyClick(ubn, Qt::Key_Backspace);
    EXPECT_EQ(ubn->text(), QStringLiteral("3"));
    // Pasted text is checked when the editor is left, and Save refuses it.
    ubn->setText(QStringLiteral("12a"));
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    // No wait is needed, because the number is checked during the click, before any request is
    // made.
    ASSERT_FALSE(FPresenter->Records.isEmpty());
    EXPECT_EQ(FPresenter->Records.last().Text, QStringLiteral("This UBN has invalid character(s)!"));
    EXPECT_TRUE(Posts(QStringLiteral("/farms/editform")).isEmpty());
}

TEST_F(FarmDialogTest, MilkingsCountShowsThatManyTimePairsAndSourceThreeForcesOne)
{
    const auto form = Open(1);
    // isVisible is false for everything on a page that is not current, so the page with the
    // milking times has to be in front.
    form->pcBase->setCurrentIndex(1);
    auto *count = Child<TcxSpinEdit>(*form, "speMilkingsCount");
    struct TCase
    {
        qint64 Count;
        bool Second, Third;
    };
    // A count of n shows the first n pairs of times. With 2, the second start, end and label show
    // while the third end stays hidden.
    for (const TCase &c : {TCase{1, false, false}, TCase{2, true, false}, TCase{3, true, true}}) {
        count->SetValue(c.Count);
        EXPECT_TRUE(Child<QWidget>(*form, "etStart1")->isVisible()) << c.Count;
        EXPECT_EQ(Child<QWidget>(*form, "etStart2")->isVisible(), c.Second) << c.Count;
        EXPECT_EQ(Child<QWidget>(*form, "etEnd2")->isVisible(), c.Second) << c.Count;
        EXPECT_EQ(Child<QWidget>(*form, "lblStart2")->isVisible(), c.Second) << c.Count;
        EXPECT_EQ(Child<QWidget>(*form, "etEnd3")->isVisible(), c.Third) << c.Count;
    }
    auto *source = Child<TcxComboBox>(*form, "cbMilkingSource");
    SelectCode(source, 3);
    // The loop left the count at 3, so the 1 comes from choosing the source. The count is locked
    // as well, so that it cannot be changed away from 1.
    EXPECT_EQ(count->Value().ToInt64(), 1);
    EXPECT_FALSE(count->isEnabled());
    EXPECT_FALSE(Child<QWidget>(*form, "pnlMilkingTimes")->isVisible());
    EXPECT_FALSE(Child<QWidget>(*form, "cbBottleFilling")->isEnabled());
    EXPECT_FALSE(RowShown(*form, Child<QWidget>(*form, "cbSamplingInputMethod")));
    // Another source lifts the lock and brings the times back.
    SelectCode(source, 1);
    EXPECT_TRUE(count->isEnabled());
    EXPECT_TRUE(Child<QWidget>(*form, "pnlMilkingTimes")->isVisible());
    // A milk method of code 2 chooses milking source 3.
    SelectCode(Child<TcxComboBox>(*form, "cbMilkMethod"), 2);
    EXPECT_EQ(source->ItemObject(source->ItemIndex()), 3);
}

TEST_F(FarmDialogTest, CapabilityElevenDecidesWhichSettingsShow)
{
    // The first list shows for koda only, the second for everyone else tested here. An editor in
    // neither list, such as cbHerdLevel, shows for both users.
    const char *koda[] = {"cbSamplingInputMethod", "seMilkOwnUse", "cbMPRType", "cbVacationMonth", "cbICARFrequency", "cbMilkTests"};
    const char *notKoda[] = {"cbRecognized", "cbCCFreq", "cbResearch", "cbSampleFormOverview", "cbMCFreq", "cbResultAnimal",
                             "cbResultForm", "cbReportView"};
    for (const QString &user : {QStringLiteral("koda"), QStringLiteral("staff")}) {
        FreeManagerContainer();
        CreateManagerContainer();
        RegisterRestActionManager(*GetManagerContainer());
        RegisterRightsManager(*GetManagerContainer());
        GetManagerContainer()->Build();
        // The form belongs to this pass of the loop, so it is destroyed before the next pass frees
        // the container.
        const auto form = Open(1, user);
        const bool isKoda = user == QStringLiteral("koda");
        for (const char *name : koda)
            EXPECT_EQ(form->IsSettingVisible(Child<QWidget>(*form, name)), isKoda) << name << " " << user.toStdString();
        for (const char *name : notKoda) {
            EXPECT_EQ(form->IsSettingVisible(Child<QWidget>(*form, name)), !isKoda) << name << " " << user.toStdString();
            EXPECT_EQ(RowShown(*form, Child<QWidget>(*form, name)), !isKoda) << name << " " << user.toStdString();
        }
        EXPECT_TRUE(form->IsSettingVisible(Child<QWidget>(*form, "cbHerdLevel")));
    }
}

TEST_F(FarmDialogTest, MilkTestFrequencyTextIsSavedOnlyOutsideKoda)
{
    struct TCase
    {
        const char *User;
        qint64 Farm;
        QString Typed;
        bool Kept;     // the loaded value stays
        int Expected;  // else the saved value
    };
    // For staff, text that is no number is saved as 4, while "6" is saved as 6. For koda the
    // editor is not among the settings shown, so its text must not replace the loaded value.
    const TCase cases[] = {{"staff", 1, QStringLiteral("abc"), false, 4},
                           {"staff", 1, QStringLiteral("6"), false, 6},
                           {"koda", 3, QStringLiteral("abc"), true, 0}};
    for (const TCase &c : cases) {
        FreeManagerContainer();
        CreateManagerContainer();
        RegisterRestActionManager(*GetManagerContainer());
        RegisterRightsManager(*GetManagerContainer());
        GetManagerContainer()->Build();
        // SetUp gave the error procedure to the manager that was just freed, so the new one needs
        // it again.
        GetRestActionManager()->SetServerErrorProc([this](int AStatus, const QString &) { ReportedStatuses.append(AStatus); });
        const QJsonValue loaded = Store().Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), c.Farm).value(QStringLiteral("MCFREQ"));
        const auto form = Open(c.Farm, QString::fromLatin1(c.User));
        Child<TcxComboBox>(*form, "cbMCFreq")->setEditText(c.Typed);
        // The server's log keeps growing over the cases, so each one waits for the count to pass
        // its own starting value and then reads the last post.
        const int before = int(Posts(QStringLiteral("/farms/settingsform")).size());
        QTest::mouseClick(form->btnSave, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return int(Posts(QStringLiteral("/farms/settingsform")).size()) > before; })) << c.User;
        const QJsonValue saved = DataOf(Posts(QStringLiteral("/farms/settingsform")).last()).value(QStringLiteral("MCFREQ"));
        if (c.Kept) {
            // A field that was null when loaded is left out of the posted data, where reading it
            // gives Undefined instead of null.
            EXPECT_EQ(saved, loaded.isNull() ? QJsonValue(QJsonValue::Undefined) : loaded) << c.User;
        } else {
            EXPECT_EQ(saved.toInt(), c.Expected) << c.User << " " << c.Typed.toStdString();
        }
    }
}

TEST_F(FarmDialogTest, AdditionalEmailRules)
{
    const auto form = Open(1);
    auto *list = Child<QListWidget>(*form, "libEmailAdditional");
    const int before = list->count();
    // The counts below and the selection of items 0 and 1 rely on these two stored addresses.
    ASSERT_EQ(before, 2);
    struct TCase
    {
        QStringList Typed;   // one per input box
        QList<int> Answers;  // input OK (1) / cancel (0), then Retry or Cancel for an invalid one
        bool Added;
    };
    // The cases build on each other: the fourth is refused only because the first has added the
    // same address. Starting from 2, the list grows to 3 with the first case and to 4 with the
    // fifth.
    const TCase cases[] = {
        {{QStringLiteral("kantoor@example.org")}, {1}, true},
        {{QStringLiteral("name@example.com")}, {1}, false},              // the example address
        {{QStringLiteral("farm1@example.org")}, {1}, false},             // the main address
        {{QStringLiteral("kantoor@example.org")}, {1}, false},           // listed already
        {{QStringLiteral("not an address"), QStringLiteral("melk@example.org")}, {1, mrRetry, 1}, true},
        {{QStringLiteral("not an address")}, {1, mrCancel}, false},
    };
    int expected = before;
    for (const TCase &c : cases) {
        for (const QString &typed : c.Typed)
            FPresenter->InputValues.push_back(typed);
        // The fifth case uses up three answers: OK for the bad address, Retry on the complaint,
        // and OK for the good one. A leftover answer would be taken by the next case.
        for (int answer : c.Answers)
            FPresenter->Answers.push_back(answer);
        form->AddEmail();
        expected += c.Added ? 1 : 0;
        EXPECT_EQ(list->count(), expected) << c.Typed.join(QLatin1Char(',')).toStdString();
    }
    EXPECT_FALSE(form->actnRemoveEmail->isEnabled());
    list->item(0)->setSelected(true);
    list->item(1)->setSelected(true);
    EXPECT_TRUE(form->actnRemoveEmail->isEnabled());
    form->actnRemoveEmail->trigger();
    // Both selected entries go with one trigger, which leaves 4 - 2 = 2.
    EXPECT_EQ(list->count(), expected - 2);
}

TEST_F(FarmDialogTest, FailedLoadLeavesNothingToSave)
{
    // The status is 200 but the body is not JSON, so the request itself succeeds and the load
    // fails while reading the reply.
    TStandInFault fault = TStandInFault::StatusHtml("GET", QStringLiteral("/farms/settingsform"), 200, QStringLiteral("<html>"));
    FServer->Server().AddFault(fault);
    const auto form = Open(1);
    EXPECT_EQ(form->FarmSettings(), nullptr);
    EXPECT_FALSE(form->btnSave->isEnabled());
    EXPECT_FALSE(Child<QWidget>(*form, "edtSampler")->isEnabled());
    ASSERT_FALSE(FPresenter->Records.isEmpty());
    EXPECT_TRUE(FPresenter->Records.last().Text.startsWith(QStringLiteral("Error: ")));
    // Calls Save directly, since a click on the disabled button would do nothing and would not
    // show that Save itself holds back.
    form->Save();
    EXPECT_TRUE(Posts(QStringLiteral("/farms/editform")).isEmpty());
}

TEST_F(FarmDialogTest, IcarBClearsTheSamplerOnSave)
{
    const auto form = Open(1);
    // Makes sure there is a sampler to clear; otherwise the last check would prove nothing.
    ASSERT_TRUE(form->FarmSettings()->SamplerID.HasValue());
    Child<TcxRadioGroup>(*form, "rgICAR")->SetItemIndex(1);
    EXPECT_FALSE(RowShown(*form, Child<QWidget>(*form, "edtSampler")));
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
    const QJsonObject settings = DataOf(Posts(QStringLiteral("/farms/settingsform")).first());
    EXPECT_EQ(settings.value(QStringLiteral("ICAR")).toInt(), 1);
    // Holds both for a null value and for a field that was left out.
    EXPECT_FALSE(settings.value(QStringLiteral("SamplerID")).isDouble());
}

TEST_F(FarmDialogTest, SamplerButtonTakesTheChosenSampler)
{
    TDialogLaunchersScope launchers;
    // Stands in for the sampler dialog: it checks that the farm's current sampler is handed over
    // and returns another one through the callback. The callback runs before the launcher returns,
    // so the checks after the click need no wait.
    DialogLaunchers().EditSampler = [](qint64 ACurrent, std::function<void(const TSampler &)> ASelected) {
        EXPECT_EQ(ACurrent, 1);
        TSampler sampler;
        sampler.SamplerID = qint64(3);
        sampler.SamplerNAME = QStringLiteral("Pieter Smit (car 3)");
        ASelected(sampler);
    };
    const auto form = Open(1);
    Q_EMIT Child<TcxButtonEdit>(*form, "edtSampler")->ButtonClick(0);
    EXPECT_EQ(form->FarmSettings()->SamplerID.Value(), 3);
    EXPECT_EQ(Child(*form, "edtSampler")->text(), QStringLiteral("Pieter Smit (car 3)"));
}

} // namespace
