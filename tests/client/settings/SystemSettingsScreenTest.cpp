// The system settings screen and the conception service dialog against the demo server.

#include "SettingsScreenTestSupport.h"
#include "journey/Journey.h"

#include "cxtvnEditors.h"
#include "fClient.EditConceptionService.h"
#include "tvnGridView.h"
#include "uRestObjects.Conception.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QPushButton>
#include <QTabWidget>

namespace {

int RowOfSetting(TGeneralSettingsDatasource *AModel, qint64 AID)
{
    // Compares the IDs as text and gives -1 when no row has the ID.
    for (int row = 0; row < AModel->RowCount(); ++row)
        if (AModel->GetValue(row, TGeneralSettingsDatasource::gcID).ToString() == QString::number(AID))
            return row;
    return -1;
}

// Looks the column up by its item code, so the tests do not depend on the order of the columns.
QModelIndex ValueCell(TGeneralSettingsDatasource *AModel, int ARow)
{
    return AModel->index(ARow, AModel->ColumnOfItemCode(TGeneralSettingsDatasource::gcValue));
}

QJsonObject PostedSetting(const QJsonObject &ABody, qint64 AID)
{
    // JSON numbers are doubles, so the ID is cast before comparing. An ID that is not in the body
    // gives an empty object, in which any key reads as undefined.
    for (const QJsonValue &value : ABody.value(QStringLiteral("Settings")).toArray())
        if (static_cast<qint64>(value.toObject().value(QStringLiteral("ID")).toDouble()) == AID)
            return value.toObject();
    return {};
}

} // namespace

class TSystemSettingsScreenTest : public TSettingsScreenTest
{
protected:
    // Does not start the window itself, because the tests differ in the user they log in. The rows
    // arrive after the form opens, hence the wait of at most five seconds.
    TfrmSystemSettings *OpenSettings()
    {
        TfrmSystemSettings *screen = Open<TfrmSystemSettings>(17);
        EXPECT_NE(screen, nullptr);
        // EXPECT does not stop the function, so a null screen has to be kept away from the wait.
        if (screen) {
            EXPECT_TRUE(QTest::qWaitFor([screen] { return screen->GeneralSettings()->RowCount() > 0; }, 5000));
        }
        return screen;
    }
    // Clicks Save and waits for its message.
    void SaveAndWait(TfrmSystemSettings *AScreen)
    {
        // Must come before the click: an old record would end the first wait at once.
        FPresenter->Records.clear();
        AScreen->btnSave->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !FPresenter->Records.isEmpty(); }, 5000));
        // The message can come before the button is enabled again, and click on a disabled button
        // does nothing, which would lose the next save.
        ASSERT_TRUE(QTest::qWaitFor([AScreen] { return AScreen->btnSave->isEnabled(); }, 5000));
    }
};

// Runs three saves on one screen: one accepted with a default and a typed value, one refused, and
// one that empties a value.
TEST_F(TSystemSettingsScreenTest, SavesTheTypedValuesAndReportsTheAnswer)
{
    Start();
    TfrmSystemSettings *screen = OpenSettings();
    ASSERT_NE(screen, nullptr);
    TGeneralSettingsDatasource *model = screen->GeneralSettings();
    // The flag travels as text in the query, with a capital letter.
    EXPECT_EQ(Requests("GET", QStringLiteral("/settings")).constLast().value(QStringLiteral("query")).toObject().value(QStringLiteral("TESTMODE")).toString(),
              QStringLiteral("False"));
    const int number = RowOfSetting(model, 2);
    const int mail = RowOfSetting(model, 1);
    ASSERT_GE(number, 0);
    ASSERT_GE(mail, 0);
    const QString defaultNumber = model->GetValue(number, TGeneralSettingsDatasource::gcDefault).ToString();
    ASSERT_FALSE(defaultNumber.isEmpty());

    // Typing the default sends no value; the cell shows the default.
    ASSERT_TRUE(model->setData(ValueCell(model, number), defaultNumber));
    // The grid row is used directly as the index into Settings, so both must have the same order.
    EXPECT_TRUE(model->SettingsForm()->Settings[size_t(number)]->SettingStrValue.IsNull());
    EXPECT_EQ(model->data(ValueCell(model, number)).toString(), defaultNumber);
    // The mail server is typed into the open cell editor: Save commits it first.
    screen->pcSettings->setCurrentWidget(screen->tsGeneral);
    screen->grdSettings->setCurrentIndex(ValueCell(model, mail));
    // Leaves the editor open on purpose; the text set below reaches the model only if Save commits
    // it.
    screen->grdSettings->edit(ValueCell(model, mail));
    ASSERT_TRUE(screen->grdSettings->IsEditing());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // The focus may be on another widget than the line edit, so the visible one inside the grid's
    // viewport is taken instead.
    if (!editor)
        for (QLineEdit *child : screen->grdSettings->viewport()->findChildren<QLineEdit *>())
            if (child->isVisible())
                editor = child;
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("mail.other.example"));
    // Counted before the save, so that exactly one further GET proves the reload.
    const int loads = int(Requests("GET", QStringLiteral("/settings")).size());
    SaveAndWait(screen);
    EXPECT_EQ(Messages(), QStringList({QStringLiteral("Setting: Saved ")}));
    const QJsonObject body = BodyOf(Requests("POST", QStringLiteral("/settings")).constLast());
    // A setting without a value may be posted as null or without the key; both are accepted.
    EXPECT_TRUE(PostedSetting(body, 2).value(QStringLiteral("SettingStrValue")).isNull()
                || PostedSetting(body, 2).value(QStringLiteral("SettingStrValue")).isUndefined());
    EXPECT_EQ(PostedSetting(body, 1).value(QStringLiteral("SettingStrValue")).toString(), QStringLiteral("mail.other.example"));
    // The save reloads at once.
    EXPECT_EQ(int(Requests("GET", QStringLiteral("/settings")).size()), loads + 1);
    // The row is looked up again, as the reload may have changed the order.
    EXPECT_EQ(model->GetValue(RowOfSetting(model, 1), TGeneralSettingsDatasource::gcValue).ToString(), QStringLiteral("mail.other.example"));

    // A value the server refuses: the error with the server's message, nothing reloaded.
    ASSERT_TRUE(model->setData(ValueCell(model, RowOfSetting(model, 2)), QStringLiteral("many")));
    SaveAndWait(screen);
    ASSERT_EQ(FPresenter->Records.size(), 1);
    EXPECT_EQ(FPresenter->Records.constFirst().Request.DlgType, mtError);
    EXPECT_TRUE(FPresenter->Records.constFirst().Text.startsWith(QStringLiteral("Error: "))) << Messages().join(QLatin1Char('\n')).toStdString();
    // The message must name the refused value, so the user can tell which input was wrong.
    EXPECT_TRUE(FPresenter->Records.constFirst().Text.contains(QStringLiteral("many")));

    // Emptying the mail server is a warning: saved.
    ASSERT_TRUE(model->setData(ValueCell(model, RowOfSetting(model, 2)), QString()));
    ASSERT_TRUE(model->setData(ValueCell(model, RowOfSetting(model, 1)), QString()));
    SaveAndWait(screen);
    EXPECT_EQ(Messages(), QStringList({QStringLiteral("Setting: Saved ")}));
    // The emptied value is stored as null, not as an empty string.
    EXPECT_TRUE(FServer->Server().Store().Find(QStringLiteral("settings"), QStringLiteral("ID"), 1.0).value(QStringLiteral("SettingStrValue")).isNull());
}

// Two refresh requests made in a row, before the event loop runs again, must end in a single GET
// for each list.
TEST_F(TSystemSettingsScreenTest, RefreshRequestsArePostedOnce)
{
    Start();
    TfrmSystemSettings *screen = OpenSettings();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([screen] { return screen->ConceptionServices()->RowCount() > 0; }, 5000));
    // Lets requests left over from opening finish, so that they are not counted after the log is
    // cleared.
    QTest::qWait(50);
    FServer->Server().ClearLog();
    screen->RequestGeneralSettingsRefresh();
    screen->RequestGeneralSettingsRefresh();
    screen->RequestConceptionServicesRefresh();
    screen->RequestConceptionServicesRefresh();
    // Long enough for a second, unwanted request to show up in the log too.
    QTest::qWait(200);
    EXPECT_EQ(Requests("GET", QStringLiteral("/settings")).size(), 1);
    EXPECT_EQ(Requests("GET", QStringLiteral("/conceptionservices")).size(), 1);
    EXPECT_TRUE(screen->pcSettings->isTabVisible(screen->pcSettings->indexOf(screen->tsConceptionServices)));
    Screenshot(FWindow.get(), QStringLiteral("system-settings"));
}

// Logs in as another user and checks both sides: the tab is hidden and its list is not even asked
// for.
TEST_F(TSystemSettingsScreenTest, TheKodaVariantHasNoConceptionServices)
{
    StartAs(QStringLiteral("koda"));
    TfrmSystemSettings *screen = OpenSettings();
    ASSERT_NE(screen, nullptr);
    // There is no event to wait for when nothing should happen, so the test gives an unwanted
    // request time to arrive.
    QTest::qWait(200);
    EXPECT_FALSE(screen->pcSettings->isTabVisible(screen->pcSettings->indexOf(screen->tsConceptionServices)));
    EXPECT_TRUE(Requests("GET", QStringLiteral("/conceptionservices")).isEmpty());
}

// Puts a recording function in place of the dialog, so that the IDs passed by New and Edit and the
// effect of their answer can be checked.
TEST_F(TSystemSettingsScreenTest, NewAndEditReachTheDialogAndRefresh)
{
    Start();
    TfrmSystemSettings *screen = OpenSettings();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([screen] { return screen->ConceptionServices()->RowCount() > 0; }, 5000));
    EXPECT_EQ(screen->ConceptionServices()->RowCount(), FServer->Server().Store().Array(QStringLiteral("conceptionservices")).size());
    // The password column deciphers the stored cipher text.
    const int crv = screen->ConceptionServices()->FindRow(TConceptionServicesDatasource::ccID, Variant(qint64(1)));
    ASSERT_GE(crv, 0);
    EXPECT_EQ(screen->ConceptionServices()->GetValue(crv, TConceptionServicesDatasource::ccPassword).ToString(), QStringLiteral("crv-demo"));

    TDialogLaunchersScope launchers;
    QList<qint64> asked;
    bool answer = false;
    // The function holds answer by reference, so changing the variable later changes what the next
    // click gets: false for cancelled, true for accepted.
    DialogLaunchers().EditConceptionService = [&](qint64 &AID) {
        asked << AID;
        return answer;
    };
    screen->pcSettings->setCurrentWidget(screen->tsConceptionServices);
    FServer->Server().ClearLog();
    screen->btnNew->click();
    QTest::qWait(100);
    // A cancelled dialog must not cause a reload.
    EXPECT_TRUE(Requests("GET", QStringLiteral("/conceptionservices")).isEmpty());   // cancelled
    answer = true;
    screen->btnNew->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Requests("GET", QStringLiteral("/conceptionservices")).isEmpty(); }, 5000));
    // The row found before the reload still fits, since the replaced dialog added no service.
    ASSERT_TRUE(screen->grdConceptionServices->FocusSourceRow(crv));
    EXPECT_TRUE(screen->btnEdit->isEnabled());
    screen->btnEdit->click();
    // Both clicks on New pass 0, the ID of a service that does not exist yet, and Edit passes the
    // ID of the focused row.
    EXPECT_EQ(asked, QList<qint64>({0, 0, 1}));
    Screenshot(FWindow.get(), QStringLiteral("conception-services"));
}

// Adds nothing to its base; it groups the tests that build the dialog themselves and need no
// settings screen.
class TEditConceptionServiceTest : public TSettingsScreenTest
{
};

// Follows a password from the input through the post and the store back into a second dialog,
// where it must be readable again.
TEST_F(TEditConceptionServiceTest, ANewServiceGetsItsIdAndTheCipherOfItsPassword)
{
    Start();
    // Read before the save, because saving uses this ID up.
    const qint64 next = FServer->Server().Store().NextId(QStringLiteral("conceptionservices"), QStringLiteral("ID"));
    TfrmEditConceptionService dialog(0);
    // The dialog has not been shown, so isVisible would be false for all its children; isHidden
    // tells whether the button itself was hidden.
    EXPECT_TRUE(dialog.btnDelete->isHidden());
    dialog.edName->setText(QStringLiteral("Stier & Co"));
    dialog.edUsername->setText(QStringLiteral("sc"));
    dialog.edPassword->setText(QStringLiteral("geheim wachtwoord"));
    dialog.Save();
    EXPECT_EQ(dialog.result(), int(mrOk));
    // The dialog takes over the ID the server gave, although it posted 0.
    EXPECT_EQ(dialog.ID(), next);
    EXPECT_TRUE(FPresenter->Records.isEmpty());
    const QJsonObject posted = BodyOf(Requests("POST", QStringLiteral("/conceptionservices")).constLast());
    EXPECT_EQ(posted.value(QStringLiteral("ID")).toDouble(), 0.0);
    // The server's log masks the password; the store has what was sent.
    EXPECT_EQ(posted.value(QStringLiteral("Password")).toString(), QStringLiteral("***"));
    // The log cannot show the cipher, so it is read from the store. IDs are JSON numbers there,
    // hence the double.
    const QString cipher = FServer->Server().Store().Find(QStringLiteral("conceptionservices"), QStringLiteral("ID"), double(next))
                               .value(QStringLiteral("Password")).toString();
    EXPECT_FALSE(cipher.isEmpty());
    EXPECT_NE(cipher, QStringLiteral("geheim wachtwoord"));
    TConceptionService check;
    // The cipher is set on a separate object, so the check does not lean on anything the dialog
    // still holds.
    check.SetEncryptedPassword(cipher);
    EXPECT_EQ(check.Password(), QStringLiteral("geheim wachtwoord"));

    // Opened again, the dialog shows the deciphered password.
    TfrmEditConceptionService again(next);
    EXPECT_FALSE(again.btnDelete->isHidden());
    EXPECT_EQ(again.edName->text(), QStringLiteral("Stier & Co"));
    EXPECT_EQ(again.edPassword->text(), QStringLiteral("geheim wachtwoord"));
}

// Provokes a refusal by leaving the name empty, then saves again from the same dialog.
TEST_F(TEditConceptionServiceTest, ARefusedSaveKeepsTheInputAndTheDialogOpen)
{
    Start();
    TfrmEditConceptionService dialog(0);
    // The dialog must be shown, or the visibility check after the save would prove nothing.
    dialog.show();
    dialog.edUsername->setText(QStringLiteral("nobody"));   // no name: refused
    dialog.Save();
    EXPECT_TRUE(dialog.isVisible());
    // A result of 0 means that the dialog has been neither accepted nor closed with another
    // answer.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.edUsername->text(), QStringLiteral("nobody"));
    ASSERT_EQ(FPresenter->Records.size(), 1);
    EXPECT_EQ(FPresenter->Records.constFirst().Caption, QStringLiteral("Settings"));
    EXPECT_TRUE(FPresenter->Records.constFirst().Text.startsWith(QStringLiteral("Error: ")));
    // An empty password is sent as an empty one, not refused by the client.
    EXPECT_TRUE(BodyOf(Requests("POST", QStringLiteral("/conceptionservices")).constLast()).contains(QStringLiteral("Password")));
    dialog.edName->setText(QStringLiteral("Now named"));
    dialog.Save();
    EXPECT_EQ(dialog.result(), int(mrOk));
}

// Runs both answers to the confirmation. The result is mrYes each time; only the store tells
// whether the service was deleted.
TEST_F(TEditConceptionServiceTest, DeleteClosesWithYesEvenWhenCancelled)
{
    Start();
    // Cancel has to come first, because the OK round removes service 2, which both rounds open.
    for (const int confirm : {int(mrCancel), int(mrOk)}) {
        FPresenter->Records.clear();
        FPresenter->Answers = {confirm};
        TfrmEditConceptionService dialog(2);
        ASSERT_EQ(dialog.edName->text(), QStringLiteral("KI Samen"));
        dialog.Delete();
        EXPECT_EQ(dialog.result(), int(mrYes));
        // Find gives an empty object once the service is gone.
        const bool gone = FServer->Server().Store().Find(QStringLiteral("conceptionservices"), QStringLiteral("ID"), 2.0).isEmpty();
        EXPECT_EQ(gone, confirm == mrOk);
        if (confirm == mrOk) {
            // The confirmation question comes first and the report second.
            ASSERT_EQ(FPresenter->Records.size(), 2);
            EXPECT_EQ(FPresenter->Records.at(1).Text, QStringLiteral("Succesfully deleted Conception Service!"));
        }
    }
}

// Works through the real dialog with mouse and keyboard, to prove that Enter reaches Save even
// though a Delete button is visible.
TEST_F(TSystemSettingsScreenTest, EnterInTheServiceDialogSavesAndNeverDeletes)
{
    Start();
    TDialogLaunchersScope launchers;
    // Here the real dialog is registered, so btnEdit opens it modally.
    RegisterEditConceptionServiceDialog();
    TfrmSystemSettings *screen = OpenSettings();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([screen] { return screen->ConceptionServices()->RowCount() > 0; }, 5000));
    QTabBar *tabs = screen->pcSettings->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(screen->pcSettings->indexOf(screen->tsConceptionServices)).center());
    ASSERT_EQ(screen->pcSettings->currentWidget(), screen->tsConceptionServices);
    const int row = screen->ConceptionServices()->FindRow(TConceptionServicesDatasource::ccID, Variant(qint64(2)));
    ASSERT_GE(row, 0);
    TtvnGridView *grid = screen->grdConceptionServices;
    QModelIndex cell = screen->ConceptionServices()->index(row, 1);
    // The click needs an index of the grid's own model, so the source index is mapped through the
    // proxy if there is one.
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(grid->model()))
        cell = proxy->mapFromSource(cell);
    Journey::ClickCell(grid, cell);
    // Makes sure the click focused service 2, since Edit works on the focused row.
    ASSERT_EQ(screen->ConceptionServices()->GetValue(grid->FocusedSourceRow(), TConceptionServicesDatasource::ccID).ToInt64(), 2);

    FServer->Server().ClearLog();
    FPresenter->Records.clear();
    bool deleteShown = false;
    bool saveIsDefault = false;
    Journey::TModalSteps steps;
    // The step has to be set before btnEdit is clicked, because the modal dialog keeps that click
    // from returning. The two flags carry the button states out, as the dialog is only reached
    // inside the step.
    steps.WhenShown<TfrmEditConceptionService>([&](TfrmEditConceptionService &ADialog) {
        deleteShown = ADialog.btnDelete->isVisible();
        saveIsDefault = ADialog.btnSave->isDefault();
        Journey::Focus(ADialog.edName);
        // Moves the cursor behind the existing name, so that KI Samen becomes KI Samen Noord
        // instead of being overwritten.
        Journey::Press(Qt::Key_End);
        Journey::Type(QStringLiteral(" Noord"));
        Journey::Press(Qt::Key_Return);
        // Enter again, should the dialog still be open.
        if (ADialog.isVisible())
            Journey::Press(Qt::Key_Return);
    });
    Journey::Click(screen->btnEdit);
    // If the step had not run, the dialog would never have been tested, so this is checked before
    // its findings.
    EXPECT_TRUE(steps.AllRan());
    EXPECT_TRUE(deleteShown);
    EXPECT_TRUE(saveIsDefault);
    EXPECT_TRUE(Requests("DELETE", QStringLiteral("/conceptionservices")).isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(FServer->Server().Store().Find(QStringLiteral("conceptionservices"), QStringLiteral("ID"), 2.0).isEmpty());
    const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/conceptionservices"));
    // One post in total, even if Enter had to be pressed twice.
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(BodyOf(posts.first()).value(QStringLiteral("Name")).toString(), QStringLiteral("KI Samen Noord"));
    EXPECT_EQ(BodyOf(posts.first()).value(QStringLiteral("ID")).toInt(), 2);
    EXPECT_TRUE(FPresenter->Records.isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
}

// The server answers the save with HTTP status 200 but with a message of Kind 1; the dialog must
// treat that as not finished.
TEST_F(TEditConceptionServiceTest, AWarningOnSaveIsShownAsAnErrorAndTheDialogStaysOpen)
{
    Start();
    const QJsonObject warning{{QStringLiteral("Code"), 0},
                              {QStringLiteral("Message"), QStringLiteral("The URL does not answer.")},
                              {QStringLiteral("Kind"), 1},
                              {QStringLiteral("Data"), QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TConceptionService")},
                                                                   {QStringLiteral("ID"), 2}}}};
    // The fault applies to POST only, so the dialog still loads service 2 normally.
    TStandInFault fault = TStandInFault::StatusJson("POST", QStringLiteral("/conceptionservices"), 200, warning);
    fault.Calls = 1;
    FServer->Server().AddFault(fault);
    TfrmEditConceptionService dialog(2);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.edURL, Qt::LeftButton);
    // Selects the whole address, so the typed text replaces it instead of being added to it.
    QTest::keyClick(dialog.edURL, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog.edURL, QStringLiteral("https://ki.example/down"));
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    ASSERT_EQ(FPresenter->Records.size(), 1);
    EXPECT_EQ(FPresenter->Records.constFirst().Caption, QStringLiteral("Settings"));
    EXPECT_EQ(FPresenter->Records.constFirst().Text, QStringLiteral("Error: The URL does not answer."));
    EXPECT_EQ(FPresenter->Records.constFirst().Request.DlgType, mtError);
    EXPECT_TRUE(dialog.isVisible()) << "the user's input stays to be saved again";
    EXPECT_EQ(dialog.edURL->text(), QStringLiteral("https://ki.example/down"));
}

// Answers the request for service 2 with the data of service 1 and checks that the dialog neither
// shows that name nor lets it be saved.
TEST_F(TEditConceptionServiceTest, AnotherServiceAnsweredForThisOneIsNotShownNorSavedOverIt)
{
    Start();
    const QJsonObject other{{QStringLiteral("Code"), 0},
                            {QStringLiteral("Message"), QString()},
                            {QStringLiteral("Kind"), 0},
                            {QStringLiteral("Data"), QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TConceptionService")},
                                                                 {QStringLiteral("ID"), 1},
                                                                 {QStringLiteral("Name"), QStringLiteral("CRV Inseminatie")}}}};
    TStandInFault fault = TStandInFault::StatusJson("GET", QStringLiteral("/conceptionservices"), 200, other);
    fault.Calls = 1;
    // Has to be in place before the dialog is built, because the constructor already loads the
    // service.
    FServer->Server().AddFault(fault);
    // A copy of the stored service, to prove at the end that nothing was written over it.
    const QJsonObject before = FServer->Server().Store().Find(QStringLiteral("conceptionservices"), QStringLiteral("ID"), 2.0);
    TfrmEditConceptionService dialog(2);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(FPresenter->Records.size(), 1) << Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(FPresenter->Records.constFirst().Text.startsWith(QStringLiteral("Error: ")));
    EXPECT_NE(dialog.edName->text(), QStringLiteral("CRV Inseminatie"));
    EXPECT_FALSE(dialog.btnSave->isEnabled());
    // A click on the disabled button must send nothing; the empty log and the unchanged store
    // confirm it.
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    EXPECT_TRUE(Requests("POST", QStringLiteral("/conceptionservices")).isEmpty());
    EXPECT_EQ(FServer->Server().Store().Find(QStringLiteral("conceptionservices"), QStringLiteral("ID"), 2.0), before);
}

// Without the screenshot folder in the environment no picture is written, and the test only shows
// that the dialog opens for service 1.
TEST_F(TEditConceptionServiceTest, ScreenshotOfTheDialog)
{
    Start();
    TfrmEditConceptionService dialog(1);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Screenshot(&dialog, QStringLiteral("conception-service-dialog"));
}
