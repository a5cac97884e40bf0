// The login against answers it cannot read, what it remembers on disk, and what is on screen
// while the start-up waits for the rights.

#include "Login.Form.h"

#include "DemoServerTest.h"

#include "Shared.ManagerContainer.h"
#include "Splash.Form.h"
#include "uClient.MenuManager.h"
#include "uClient.RestActionManager.h"
#include "uClient.RightsManager.h"
#include "tvnMenuEditorEx.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

#include <atomic>

namespace {

TEST(ServerAddressWithoutUserTest, LeavesOutTheUserInformationOnly)
{
    const QPair<QString, QString> cases[] = {
        {QStringLiteral("http://user:pw@host:81/restapi"), QStringLiteral("http://host:81/restapi")},
        {QStringLiteral("https://user@rest.example.nl"), QStringLiteral("https://rest.example.nl")},
        {QStringLiteral("u:p@w:rd@127.0.0.1:8421"), QStringLiteral("127.0.0.1:8421")},
        {QStringLiteral("http://host/path@version"), QStringLiteral("http://host/path@version")},
        {QStringLiteral("rest.example.nl"), QStringLiteral("rest.example.nl")},
        {QStringLiteral("http://[::1]:9000"), QStringLiteral("http://[::1]:9000")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServerAddressWithoutUser(c.first), c.second) << c.first.toStdString();
}

class LoginHardeningTest : public TDemoServerTest
{
protected:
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
        TfrmSplash::CloseSplash();
        FreeManagerContainer();
        TDemoServerTest::TearDown();
    }

    QStringList Arguments(const QString &AServer) const
    {
        return {QStringLiteral("ClientApp"), QStringLiteral("/server:") + AServer, QStringLiteral("/username:admin"),
                QStringLiteral("/password:admin")};
    }
    // Presses OK and waits until the dialog ends or a message is shown.
    void PressOK(TfrmLogin &ADialog)
    {
        ADialog.setResult(-1);
        const int messages = FPresenter->Records.size();
        ADialog.actnOK->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ADialog.result() != -1 || FPresenter->Records.size() > messages; }, 10000));
    }
    static bool Private(const QString &AFileName)
    {
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                              | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        const QFileDevice::Permissions permissions = QFileInfo(AFileName).permissions();
        return QFileInfo::exists(AFileName) && !(permissions & others)
            && (permissions & QFileDevice::ReadOwner) && (permissions & QFileDevice::WriteOwner);
    }
};

TEST_F(LoginHardeningTest, AnUnreadableSuccessIsAFailedLoginAndTheDialogStays)
{
    struct TCase
    {
        const char *Name;
        TStandInFault Fault;
    };
    TStandInFault html = TStandInFault::StatusHtml("POST", QStringLiteral("/login"), 200,
                                                   QStringLiteral("<html><body>Maintenance</body></html>"));
    TStandInFault text;
    text.Verb = "POST";
    text.Path = QStringLiteral("/login");
    text.Status = 200;
    text.ContentType = "application/json";
    text.Body = "Welcome!";
    TStandInFault corrupt;
    corrupt.Verb = "POST";
    corrupt.Path = QStringLiteral("/login");
    corrupt.Encoding = TStandInEncoding::CorruptGzip;
    const TCase cases[] = {{"html page", html}, {"not JSON", text}, {"damaged gzip", corrupt}};

    TfrmLogin dialog(Arguments(ServerText()));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        FServer->Server().ClearFaults();
        FServer->Server().ClearLog();
        FServer->Server().AddFault(c.Fault);
        FPresenter->Records.clear();
        PressOK(dialog);
        ASSERT_EQ(FPresenter->Records.size(), 1);
        EXPECT_EQ(FPresenter->Records[0].Text, QStringLiteral("Error: The login answer of the server could not be read."));
        EXPECT_EQ(FPresenter->Records[0].Request.DlgType, mtError);
        EXPECT_EQ(dialog.result(), -1);
        EXPECT_TRUE(dialog.OKEnabled());
        // Nothing of a login happened.
        EXPECT_TRUE(FServer->Server().Requests("GET", QStringLiteral("/restapi/V1/group")).isEmpty());
        EXPECT_EQ(GetMenuManager()->GetSideMenuEditor()->Count(), 0);
    }
    // The next try against a sound server logs in.
    FServer->Server().ClearFaults();
    FPresenter->Records.clear();
    PressOK(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(FPresenter->Records.isEmpty());
    EXPECT_GT(GetMenuManager()->GetSideMenuEditor()->Count(), 0);
}

TEST_F(LoginHardeningTest, RememberedLoginIsPrivateAndTheAddressKeepsNoPassword)
{
    const QString withUser = QStringLiteral("http://admin:admin@127.0.0.1:%1").arg(FServer->Port());
    TfrmLogin dialog(Arguments(withUser));
    dialog.chRememberLogin->setChecked(true);
    PressOK(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);

    QSettings registry(QCoreApplication::applicationName());
    EXPECT_EQ(registry.value(QStringLiteral("ServerAddress")).toString(), ServerText());
    EXPECT_TRUE(Private(LoginSettingsFileName())) << LoginSettingsFileName().toStdString();
    EXPECT_TRUE(Private(registry.fileName())) << registry.fileName().toStdString();

    // A second save over existing files keeps them private.
    QFile::setPermissions(LoginSettingsFileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    TfrmLogin again(Arguments(ServerText()));
    again.chRememberLogin->setChecked(true);
    PressOK(again);
    ASSERT_EQ(again.result(), QDialog::Accepted);
    EXPECT_TRUE(Private(LoginSettingsFileName()));
}

TEST_F(LoginHardeningTest, TheSplashIsUpWhileTheRightsAreRead)
{
    // The rights answer, given only after looking at what the client shows; every request of
    // the rights counts.
    std::atomic<int> requests{0};
    std::atomic<int> withSplash{0};
    FServer->Server().AddRoute("GET", QStringLiteral("/group"), [&](TStandInRequest &ARequest, TStandInServer &AServer) {
        ++requests;
        if (TfrmSplash::Current() != nullptr)
            ++withSplash;
        QJsonObject group = AServer.Store().GroupOfUser(ARequest.User);
        group.insert(QStringLiteral("ClassName"), QStringLiteral("TKRDGroup"));
        return TStandInResponse::Json(group);
    });
    TfrmLogin dialog(Arguments(ServerText()));
    PressOK(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_GT(requests.load(), 0);
    EXPECT_EQ(withSplash.load(), requests.load());
    // The main window's start-up takes it over and closes it later.
    ASSERT_NE(TfrmSplash::Current(), nullptr);

    // Not with "ns".
    TfrmSplash::CloseSplash();
    requests = 0;
    withSplash = 0;
    QStringList arguments = Arguments(ServerText());
    arguments << QStringLiteral("/ns");
    TfrmLogin quiet(arguments);
    PressOK(quiet);
    ASSERT_EQ(quiet.result(), QDialog::Accepted);
    EXPECT_GT(requests.load(), 0);
    EXPECT_EQ(withSplash.load(), 0);
}

} // namespace

// A login changes nothing: when its answer never comes, the user is not told that a change may
// have been saved, as a save without an answer is.
TEST_F(LoginHardeningTest, AnUnansweredLoginIsATimeoutNotAPossiblySavedChange)
{
    TStandInFault dropped;
    dropped.Verb = "POST";
    dropped.Path = QStringLiteral("/login");
    dropped.Drop = TStandInDelivery::dBeforeAnswer;
    FServer->Server().AddFault(dropped);

    TfrmLogin dialog(Arguments(ServerText()));
    PressOK(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FPresenter->Records.isEmpty(); }, 10000));
    for (const auto &record : std::as_const(FPresenter->Records))
        EXPECT_FALSE(record.Text.contains(QStringLiteral("may have been saved"))) << record.Text.toStdString();
    EXPECT_TRUE(FPresenter->Records[0].Text.startsWith(QStringLiteral("Error: "))) << FPresenter->Records[0].Text.toStdString();
}
