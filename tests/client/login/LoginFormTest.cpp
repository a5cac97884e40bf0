// The login dialog against the stand-in server with the demo data, over loopback.

#include "Login.Form.h"
#include "uStandInSafety.h"

#include "DemoServerTest.h"

#include "Shared.ManagerContainer.h"
#include "Shared.TranslationManager.h"
#include "uClient.MenuManager.h"
#include "uClient.RestActionManager.h"
#include "uClient.RightsManager.h"
#include "uEncryption.h"
#include "uMessagePresenter.h"
#include "uRestObjects.Registry.h"
#include "uStandInServer.h"
#include "uStandInWorld.h"
#include "tvnMenuEditorEx.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One input text with the parts it should split into. A part the text doesn't give is expected as
// an empty string, not as a default such as "http" or 80.
struct TAddressCase
{
    QString Text;
    QString Protocol;
    QString Host;
    QString Port;
    QString Path;
};

TEST(ServerAddressTest, SplitsTheServerText)
{
    const TAddressCase cases[] = {
        {QStringLiteral("https://rest.example.nl:8443"), QStringLiteral("https"), QStringLiteral("rest.example.nl"),
         QStringLiteral("8443"), QString()},
        {QStringLiteral("rest.example.nl"), QString(), QStringLiteral("rest.example.nl"), QString(), QString()},
        {QStringLiteral("127.0.0.1:8421"), QString(), QStringLiteral("127.0.0.1"), QStringLiteral("8421"), QString()},
        {QStringLiteral("http://u:p@host:81/restapi"), QStringLiteral("http"), QStringLiteral("host"),
         QStringLiteral("81"), QStringLiteral("/restapi")},
        {QStringLiteral("http://[::1]:9000"), QStringLiteral("http"), QStringLiteral("[::1]"), QStringLiteral("9000"),
         QString()},
        {QStringLiteral("http://"), QStringLiteral("http"), QString(), QString(), QString()},
    };
    for (const TAddressCase &c : cases) {
        // The EXPECTs below carry on after a failure, so the trace is what tells which text
        // failed.
        SCOPED_TRACE(c.Text.toStdString());
        const TServerAddress address = ParseServerAddress(c.Text);
        EXPECT_EQ(address.Protocol, c.Protocol);
        EXPECT_EQ(address.Host, c.Host);
        EXPECT_EQ(address.Port, c.Port);
        EXPECT_EQ(address.Path, c.Path);
    }
}

class LoginFormTest : public TDemoServerTest
{
protected:
    // The managers are registered between creating the container and Build. TearDown goes the
    // other way round: the container is freed while the base fixture is still up.
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        CreateManagerContainer();
        RegisterRestActionManager(*GetManagerContainer());
        RegisterMenuManager(*GetManagerContainer());
        RegisterRightsManager(*GetManagerContainer());
        GetManagerContainer()->Build();
    }
    void TearDown() override
    {
        FreeManagerContainer();
        TDemoServerTest::TearDown();
    }

    // Builds a command line as the program gets it, with the program name first. The switches are
    // mixed in case here, and other tests write "/server:" in lower case, so both spellings must
    // keep working.
    QStringList Arguments(const QString &AUser, const QString &APassword) const
    {
        return {QStringLiteral("ClientApp"), QStringLiteral("/SERVER:") + ServerText(),
                QStringLiteral("/username:") + AUser, QStringLiteral("/password:") + APassword};
    }
    // Presses OK and waits until the dialog ends or a message is shown.
    static void PressOK(TfrmLogin &ADialog, const std::shared_ptr<TRecordingMessagePresenter> &APresenter)
    {
        // -1 is neither Rejected (0) nor Accepted (1). A new dialog's result is already 0, so
        // without this reset a wait for Rejected couldn't be told from the starting state.
        ADialog.setResult(-1);
        // Counted before the trigger, as the presenter keeps the messages of earlier attempts;
        // only a newer one may end the wait.
        const int messages = APresenter->Records.size();
        ADialog.actnOK->trigger();
        // Returns at whichever comes first, so after a message the dialog may still be about to
        // end. A timeout leaves only this helper, and the calling test runs on to its own checks.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ADialog.result() != -1 || APresenter->Records.size() > messages; }, 5000));
    }
};

TEST_F(LoginFormTest, SuccessfulLoginFillsTheManagersAndRemembersNothingUnasked)
{
    TfrmLogin dialog(Arguments(QStringLiteral("admin"), QStringLiteral("admin")));
    ASSERT_TRUE(dialog.OKEnabled());
    PressOK(dialog, FPresenter);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(FPresenter->Records.isEmpty());

    const auto rest = GetRestActionManager();
    // The manager holds the address in ready-to-join pieces: the protocol with its "://" and the
    // version with its closing slash, while ParseServerAddress gives the bare "http".
    EXPECT_EQ(rest->GetProto(), QStringLiteral("http://"));
    EXPECT_EQ(rest->GetServer(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rest->GetPort(), FServer->Port());
    EXPECT_EQ(rest->GetRestRootURI(), QStringLiteral("/restapi"));
    EXPECT_EQ(rest->GetRestVersion(), QStringLiteral("V1/"));
    const QList<QJsonObject> logins = FServer->Server().Requests("POST", QStringLiteral("/restapi/V1/login"));
    ASSERT_EQ(logins.size(), 1);
    // Compared as text, so the order of the members and the absence of spaces count too.
    EXPECT_EQ(logins.first().value(QStringLiteral("body")).toString(),
              QStringLiteral("{\"ClassName\":\"TKRDLoginRequest\",\"ClientType\":0}"));

    // The server's menu is the side menu, with the tile root of form id 0.
    TtvnBaseItemEx *root = nullptr;
    EXPECT_TRUE(GetMenuManager()->FindMenuItem(0, root));
    EXPECT_GT(GetMenuManager()->GetSideMenuEditor()->Count(), 0);
    // The rights were read, once: the rights manager made at the login reads them as it is made.
    EXPECT_EQ(FServer->Server().Requests("GET", QStringLiteral("/restapi/V1/group")).size(), 1);

    // The box for remembering wasn't ticked, so neither store may be written: not the login file,
    // nor the server address in the application's own settings.
    EXPECT_FALSE(QFile::exists(LoginSettingsFileName()));
    EXPECT_FALSE(QSettings(QCoreApplication::applicationName()).contains(QStringLiteral("ServerAddress")));

    // A later login reads them again.
    TfrmLogin again(Arguments(QStringLiteral("admin"), QStringLiteral("admin")));
    PressOK(again, FPresenter);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    // The server's log runs on over both logins: one read from the first and one from this one
    // make 2.
    EXPECT_EQ(FServer->Server().Requests("GET", QStringLiteral("/restapi/V1/group")).size(), 2);
}

TEST_F(LoginFormTest, RememberedLoginIsReadBackAndItsPasswordUsed)
{
    {
        // The inner block destroys this dialog before the file is read and a new dialog is made
        // from it.
        TfrmLogin dialog(Arguments(QStringLiteral("staff"), QStringLiteral("staff")));
        dialog.chRememberLogin->setChecked(true);
        PressOK(dialog, FPresenter);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    QSettings file(LoginSettingsFileName(), QSettings::IniFormat);
    const QString userCipher = file.value(QStringLiteral("Data/gn")).toString();
    // The user name has a fixed key, but the password's key is made from the user name. A reader
    // of the file must therefore decrypt the name first.
    EXPECT_EQ(DecryptString(userCipher, TfrmLogin::UserNameKey()), QStringLiteral("staff"));
    EXPECT_EQ(DecryptString(file.value(QStringLiteral("Data/vc")).toString(), TfrmLogin::PasswordKey(QStringLiteral("staff"))),
              QStringLiteral("staff"));
    EXPECT_EQ(QSettings(QCoreApplication::applicationName()).value(QStringLiteral("ServerAddress")).toString(), ServerText());

    // A new start: the manager forgot the password; the dialog gives it back from the file.
    GetRestActionManager()->SetPassword(QString());
    // With only the program name given, the server, user and password can come from nowhere but
    // the stored settings.
    TfrmLogin again({QStringLiteral("ClientApp")});
    EXPECT_EQ(again.cbServer->currentText(), ServerText());
    EXPECT_EQ(again.edUsername->text(), QStringLiteral("staff"));
    // The box shows a dummy text, and the real password goes to the manager as soon as the dialog
    // is made, before OK is pressed.
    EXPECT_NE(again.edPassword->text(), QStringLiteral("staff"));
    EXPECT_EQ(GetRestActionManager()->GetPassword(), QStringLiteral("staff"));
    PressOK(again, FPresenter);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(GetRestActionManager()->GetPassword(), QStringLiteral("staff"));
    // What went over the wire is the remembered password, never the box's dummy text.
    const QList<QJsonObject> logins = FServer->Server().Requests("POST", QStringLiteral("/restapi/V1/login"));
    ASSERT_EQ(logins.size(), 2);
    // The log keeps the header in the form StandInLoggedAuthorization gives it, so the expected
    // value goes through the same function before the two are compared.
    EXPECT_EQ(logins.last().value(QStringLiteral("headers")).toObject().value(QStringLiteral("Authorization")).toString(),
              StandInLoggedAuthorization("Basic " + QByteArray("staff:staff").toBase64()));

    // Typing a password makes it count again.
    TfrmLogin typed({QStringLiteral("ClientApp")});
    typed.edPassword->clear();
    // Typed with key events, as a user would, so the dialog has to notice the edit and drop the
    // remembered password for the new text.
    QTest::keyClicks(typed.edPassword, QStringLiteral("wrong"));
    PressOK(typed, FPresenter);
    // The manager takes over the typed password even though the server refuses it.
    EXPECT_EQ(GetRestActionManager()->GetPassword(), QStringLiteral("wrong"));
    ASSERT_FALSE(FPresenter->Records.isEmpty());
    EXPECT_EQ(FPresenter->Records.last().Text, QStringLiteral("Invalid username or password!"));
}

TEST_F(LoginFormTest, AnswersOtherThanSuccessShowTheirMessage)
{
    // Wrong password: a message, the dialog stays for another try.
    TfrmLogin dialog(Arguments(QStringLiteral("admin"), QStringLiteral("nope")));
    PressOK(dialog, FPresenter);
    ASSERT_EQ(FPresenter->Records.size(), 1);
    EXPECT_EQ(FPresenter->Records[0].Request.Caption, QStringLiteral("Login"));
    EXPECT_EQ(FPresenter->Records[0].Text, QStringLiteral("Invalid username or password!"));
    EXPECT_EQ(FPresenter->Records[0].Request.DlgType, mtInformation);
    // Still the -1 that PressOK set: the message came, but the dialog was neither accepted nor
    // rejected.
    EXPECT_EQ(dialog.result(), -1);

    // A server error: the answer's text, and the login ends.
    TStandInFault failure;
    failure.Path = QStringLiteral("/login");
    failure.Status = 500;
    failure.Body = "Database is down";
    failure.ContentType = "text/plain";
    FServer->Server().AddFault(failure);
    // The right password this time, so that the fault alone makes the login fail.
    dialog.edPassword->setText(QStringLiteral("admin"));
    PressOK(dialog, FPresenter);
    // PressOK may have returned on the message, before the dialog closed; the result needs a wait
    // of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.result() != -1; }, 5000));
    ASSERT_EQ(FPresenter->Records.size(), 2);
    EXPECT_EQ(FPresenter->Records[1].Text, QStringLiteral("Error: Database is down"));
    EXPECT_EQ(FPresenter->Records[1].Request.DlgType, mtError);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(LoginFormTest, ALockedLoginIsRefusedAsAWrongOneAndTheDialogStays)
{
    // Five wrong passwords in a row lock the user for a minute: the right one is then refused
    // as a wrong one is, and the dialog says so and stays for another try.
    TfrmLogin dialog(Arguments(QStringLiteral("staff"), QStringLiteral("staff")));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QPushButton *ok = dialog.findChild<QPushButton *>(QStringLiteral("btnOK"));
    ASSERT_NE(ok, nullptr);
    // Does the work of PressOK through the mouse and keyboard on the visible dialog. Ctrl+A
    // selects the old password so that the typed one replaces it. It returns the outcome of the
    // wait, so a timeout ends the test itself at the ASSERT_TRUE around the call.
    const auto typeAndClickOK = [&](const QString &APassword) {
        dialog.setResult(-1);
        const int messages = FPresenter->Records.size();
        QTest::mouseClick(dialog.edPassword, Qt::LeftButton);
        QTest::keyClick(dialog.edPassword, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog.edPassword, APassword);
        QTest::mouseClick(ok, Qt::LeftButton);
        return QTest::qWaitFor([&] { return dialog.result() != -1 || FPresenter->Records.size() > messages; }, 5000);
    };
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(typeAndClickOK(QStringLiteral("wrong")));
    ASSERT_TRUE(typeAndClickOK(QStringLiteral("staff")));
    EXPECT_EQ(dialog.result(), -1);
    // One message for each attempt: five for the wrong passwords and one for the right one.
    ASSERT_EQ(FPresenter->Records.size(), 6);
    EXPECT_EQ(FPresenter->Records.last().Request.Caption, QStringLiteral("Login"));
    EXPECT_EQ(FPresenter->Records.last().Text, QStringLiteral("Invalid username or password!"));
    EXPECT_EQ(FPresenter->Records.last().Request.DlgType, mtInformation);
    const QList<QJsonObject> logins = FServer->Server().Requests("POST", QStringLiteral("/restapi/V1/login"));
    ASSERT_EQ(logins.size(), 6);
    EXPECT_EQ(logins.last().value(QStringLiteral("status")).toInt(), 401);
    // Shows that the sixth request did carry the right password, so its 401 comes from the lock
    // and not from a typing slip.
    EXPECT_EQ(logins.last().value(QStringLiteral("headers")).toObject().value(QStringLiteral("Authorization")).toString(),
              StandInLoggedAuthorization("Basic " + QByteArray("staff:staff").toBase64()));

    // Once the minute is over, the same password logs in.
    QJsonObject staff = FServer->Server().Store().FindUser(QStringLiteral("staff"));
    // Puts the end of the lock one second in the past instead of waiting out the minute. This
    // changes only the local copy; the Upsert below, matched on Id, stores it in the server.
    staff.insert(QStringLiteral("NextAttempt"),
                 StandInDateTimeText(QDateTime::currentDateTime().addSecs(-1)));
    FServer->Server().Store().Upsert(QStringLiteral("users"), QStringLiteral("Id"), staff);
    ASSERT_TRUE(typeAndClickOK(QStringLiteral("staff")));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(LoginFormTest, NotFoundKeepsTheDialogAndNoConnectionEndsTheLogin)
{
    TStandInFault missing;
    missing.Path = QStringLiteral("/login");
    missing.Status = 404;
    FServer->Server().AddFault(missing);
    TfrmLogin dialog(Arguments(QStringLiteral("admin"), QStringLiteral("admin")));
    // Triggered directly, not through PressOK, because the state while the request is under way is
    // checked before the event loop runs again.
    dialog.actnOK->trigger();
    // One login at a time.
    EXPECT_FALSE(dialog.OKEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !FPresenter->Records.isEmpty(); }, 5000));
    EXPECT_EQ(FPresenter->Records[0].Text, QStringLiteral("Server not found!"));
    EXPECT_EQ(FPresenter->Records[0].Request.DlgType, mtInformation);
    EXPECT_TRUE(dialog.OKEnabled());

    // Nothing listens: status 0 is the generic error and the end of the login.
    QTcpServer probe;
    // Port 0 lets the system pick a free port. Closing the probe then leaves a port number on
    // which nothing listens.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    dialog.cbServer->setEditText(QStringLiteral("127.0.0.1:%1").arg(closedPort));
    dialog.setResult(-1);
    dialog.actnOK->trigger();
    // Waits for the result and not for a message, since here the login must end, unlike after the
    // 404 above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.result() != -1; }, 5000));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_GE(FPresenter->Records.size(), 2);
    EXPECT_EQ(FPresenter->Records[1].Text, QStringLiteral("Error: Unable to connect to server."));
    EXPECT_EQ(FPresenter->Records[1].Request.DlgType, mtError);
}

TEST_F(LoginFormTest, AutologinNeedsBothFields)
{
    {
        TfrmLogin dialog({QStringLiteral("ClientApp"), QStringLiteral("/server:") + ServerText(),
                          QStringLiteral("/username:admin"), QStringLiteral("-AUTOLOGIN")});
        // The password is missing, so OK is off both in the dialog's own answer and on the action.
        EXPECT_FALSE(dialog.OKEnabled());
        EXPECT_FALSE(dialog.actnOK->isEnabled());
        // Gives an automatic login time to start; without running the event loop the empty log
        // below would prove nothing.
        QTest::qWait(100);
        EXPECT_TRUE(FServer->Server().Requests("POST", QStringLiteral("/restapi/V1/login")).isEmpty());
    }
    QStringList arguments = Arguments(QStringLiteral("admin"), QStringLiteral("admin"));
    arguments << QStringLiteral("/autologin");
    TfrmLogin dialog(arguments);
    // Nothing presses OK here: the dialog has to log in by itself once the event loop runs. A new
    // dialog's result is 0, so the wait is for Accepted itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, 5000));
}

TEST_F(LoginFormTest, AServerTextWithoutAHostDoesNothing)
{
    TfrmLogin dialog({QStringLiteral("ClientApp"), QStringLiteral("/server:http://"), QStringLiteral("/username:a"),
                      QStringLiteral("/password:b")});
    ASSERT_TRUE(dialog.OKEnabled());
    dialog.OK();
    // Both a request and a message could come later from the event loop, so their absence is
    // judged only after it has run.
    QTest::qWait(100);
    EXPECT_TRUE(FServer->Server().Requests("POST", QStringLiteral("/restapi/V1/login")).isEmpty());
    EXPECT_TRUE(FPresenter->Records.isEmpty());
}

} // namespace
