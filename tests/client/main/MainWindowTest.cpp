// The main window's start against the stand-in server with the demo data: login, push
// identification, version, company banner, the tile menu as first tab, errors and closing.

#include "fClient.Main.h"
#include "fClient.Menu.h"

#include "MainWindowRunTest.h"

#include "Shared.ManagerContainer.h"
#include "Shared.TDIManager.h"
#include "dClient.Main.Menu.h"
#include "tvnTileControl.h"
#include "uClient.RegisterManagers.h"
#include "uClient.RestActionManager.h"
#include "uClient.TDIManager.h"
#include "uGeneral.h"
#include "uMessagePresenter.h"
#include "uRestObjects.Registry.h"
#include "uStandInServer.h"

#include <QCloseEvent>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(MainWindowTest, LanguageIdComesFromTheLastLanguageArgument)
{
    // No argument gives the default 1043. The name matches in either case, so /LANGUAGE:abc is
    // recognised but yields -1 because abc is no number. With two arguments the later one wins
    // (1033, then 1043, gives 1043), and a leading dash is not recognised, which leaves the
    // default.
    const struct
    {
        QStringList Arguments;
        int Expected;
    } cases[] = {
        {{}, 1043},
        {{QStringLiteral("/language:1033")}, 1033},
        {{QStringLiteral("/LANGUAGE:abc")}, -1},
        {{QStringLiteral("/Language:1033"), QStringLiteral("/language:1043")}, 1043},
        {{QStringLiteral("-language:1033")}, 1043},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(LanguageIdOfArguments(c.Arguments), c.Expected);
    }
}

TEST(MainWindowTest, IdentificationTextKeepsTheComputerNameAsItIs)
{
    const QString text = IdentificationMessage(QStringLiteral("PC \"7\""));
    EXPECT_EQ(text, QStringLiteral("{action: \"identification\", data: {computername:\"PC \"7\"\", clienttype:\"CLIENT\"}}"));
    // An empty name leaves just the fixed frame: 48 characters up to and including the opening
    // quote of the name, and 24 from its closing quote to the last brace. A changed space or key
    // in the frame shows up here.
    const QString empty = IdentificationMessage(QString());
    EXPECT_EQ(empty.size(), 48 + 24);
}


TEST_F(MainWindowRunTest, FirstShowingLogsInIdentifiesAndOpensTheTileMenu)
{
    Start({QStringLiteral("/TESTMODE")});
    EXPECT_TRUE(FWindow->TestMode());
    EXPECT_TRUE(FPresenter->Records.isEmpty());

    // The push connection identified this computer.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !FServer->Server().IdentificationTexts().isEmpty(); }, 5000));
    // The text must match what IdentificationMessage builds for this machine, so the test holds on
    // whichever computer it runs.
    EXPECT_EQ(FServer->Server().IdentificationTexts().first(), IdentificationMessage(GetLocalComputerName()));

    // Version in the caption, company colour on the banner.
    ASSERT_TRUE(QTest::qWaitFor([this] { return FWindow->windowTitle().contains(QStringLiteral("Server: ")); }, 5000));
    EXPECT_TRUE(FWindow->windowTitle().startsWith(QStringLiteral("Client: ")));
    EXPECT_TRUE(FWindow->windowTitle().endsWith(QStringLiteral(" [TESTMODE]"))) << FWindow->windowTitle().toStdString();
    // Only dark red (139, 0, 0) is ruled out; the colour that the demo data sets is not pinned
    // down here.
    EXPECT_NE(FWindow->panelTop->palette().color(QPalette::Window), QColor(139, 0, 0));
    EXPECT_FALSE(FWindow->imgBannerLeft->pixmap().isNull());

    // The tile menu: one tile per item below form id 0, icons by form id.
    auto *menu = qobject_cast<TfrmClientMenu *>(GetTDIManager()->GetActiveForm());
    // The cast gives null both when no form is active and when the active one is not the menu, so
    // this stops the test before the tiles are read.
    ASSERT_NE(menu, nullptr);
    TtvnTileControl *tiles = menu->tvnTileControl;
    ASSERT_EQ(tiles->TileCount(), 8);
    EXPECT_EQ(tiles->GetTile(0)->Caption(), QStringLiteral("Farms"));
    EXPECT_EQ(tiles->GetTile(0)->MenuNumber(), 1);
    for (int i = 0; i < tiles->TileCount(); ++i) {
        TtvnTile *tile = tiles->GetTile(i);
        SCOPED_TRACE(tile->Caption().toStdString());
        // Compares two yes/no answers: a form id with a negative icon index must have no picture,
        // and one with an index must have a picture. A tile that fails in either direction is
        // named by the trace.
        EXPECT_EQ(tile->Picture().isNull(), TdmClientMenu::IconIndexOfFormID(tile->FormID()) < 0);
    }
    EXPECT_TRUE(FWindow->lblTopBarCaption->text().isEmpty());

    // A tile whose screen this program does not have says so and opens nothing.
    menu->FdmMenuActions->DoExecuteAction(tiles->GetTile(0));
    ASSERT_EQ(FPresenter->Records.size(), 1);
    EXPECT_EQ(FPresenter->Records[0].Text, QStringLiteral("Class TFrmClientFarms not found"));
    // The single tab is the menu itself, so the failed command left no empty tab behind.
    EXPECT_EQ(GetTDIManager()->GetTabCount(), 1);
}

TEST_F(MainWindowRunTest, ServerErrorsShowOnlyRightsAndConnectionFailures)
{
    Start();
    // The handler is fetched and called directly, so status and text can be chosen freely without
    // a request to the server.
    const TServerErrorProc proc = GetRestActionManager()->GetServerErrorProc();
    ASSERT_TRUE(bool(proc));
    // Status 500 is dropped here even though it carries a text; such answers are reported by
    // another route, which the next test follows.
    proc(500, QStringLiteral("ignored"));
    EXPECT_TRUE(FPresenter->Records.isEmpty());
    // A 403 needs no text of its own: the window supplies the sentence about user rights. Status 0
    // stands for a failed connection and shows the given text, so with an empty text it shows
    // nothing.
    proc(403, QString());
    proc(0, QStringLiteral("Unable to connect to server."));
    proc(0, QString());
    // Four calls, two messages: 500 and the empty status 0 leave no record, so index 0 is the 403
    // and index 1 the connection failure.
    ASSERT_EQ(FPresenter->Records.size(), 2);
    EXPECT_EQ(FPresenter->Records[0].Caption, QStringLiteral("Server error"));
    EXPECT_EQ(FPresenter->Records[0].Text, QStringLiteral("You do not have the required user rights for this action."));
    EXPECT_EQ(FPresenter->Records[0].Request.DlgType, mtInformation);
    EXPECT_EQ(FPresenter->Records[1].Text, QStringLiteral("Unable to connect to server."));
    EXPECT_EQ(FPresenter->Records[1].Request.DlgType, mtError);
}

TEST_F(MainWindowRunTest, AServerExceptionOfAnUnhandledAsynchronousAnswerIsShownOnceASynchronousOneByItsCallerOnly)
{
    Start();
    // Starts the count at zero, so the indexes below refer to this test's own messages.
    FPresenter->Records.clear();
    // The fault is not used up by one request: /version is asked four times below, and the third
    // answer is still a 500.
    FServer->Server().AddFault(TStandInFault::Exception("GET", QStringLiteral("/version"), QStringLiteral("Database is down"),
                                                        QStringLiteral("at TDataModule.Open line 12")));
    FServer->Server().AddFault(TStandInFault::StatusHtml("GET", QStringLiteral("/settings"), 500, QString()));

    // An asynchronous answer its caller leaves alone: the server's message, once, without the trace.
    bool answered = false;
    GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/version"))->GetASync(
        [&answered](const std::shared_ptr<IRestResult> &) { answered = true; });
    // Waits for both the callback and the message, so the test does not depend on which of them
    // comes first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered && !FPresenter->Records.isEmpty(); }, 10000));
    // Keeps the event loop running a little longer, so that a second message for the same answer
    // would have time to arrive and break the count.
    QTest::qWait(50);
    ASSERT_EQ(FPresenter->Records.size(), 1);
    EXPECT_EQ(FPresenter->Records[0].Caption, QStringLiteral("Server error"));
    EXPECT_EQ(FPresenter->Records[0].Text, QStringLiteral("Database is down"));
    EXPECT_EQ(FPresenter->Records[0].Request.DlgType, mtError);

    // Without a message the status says what failed.
    answered = false;
    GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/settings"))->GetASync(
        [&answered](const std::shared_ptr<IRestResult> &) { answered = true; });
    // The first message is still in the list, so the new one is there once the size passes 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered && FPresenter->Records.size() > 1; }, 10000));
    EXPECT_EQ(FPresenter->Records[1].Text, QStringLiteral("The server answered with status 500."));

    // One its caller handles: nothing from the window.
    answered = false;
    GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/version"))->GetASync(
        [&answered](const std::shared_ptr<IRestResult> &AResult) {
            answered = true;
            // Marking the answer inside the callback is what keeps the window quiet; the same
            // request without it produced a message above.
            AResult->SetErrorHandled(true);
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
    // Silence can only be seen by giving a message the chance to appear, so the loop runs on
    // before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(FPresenter->Records.size(), 2);

    // Synchronous callers read the answer themselves, in both forms: the window stays silent.
    std::shared_ptr<IRestResult> result;
    GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/version"))->Get(result);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetHTTPStatus(), 500);
    GetRestActionManager()->NewAction()->SetRestURI(QStringLiteral("/version"))->Get(
        [](const std::shared_ptr<IRestResult> &AResult) { AResult->SetErrorHandled(true); });
    EXPECT_EQ(FPresenter->Records.size(), 2);
}

TEST_F(MainWindowRunTest, ClosingAsksAndTheMenuButtonAsksWithTheProgramName)
{
    Start();
    // The window's close: "Client App"; No keeps it open.
    FPresenter->Answers.push_back(mrNo);
    // The reply is queued first because the question is asked, and answered, inside sendEvent.
    QCloseEvent refused;
    QCoreApplication::sendEvent(FWindow.get(), &refused);
    // A Qt event starts out accepted, so false here means the window actively refused to close.
    EXPECT_FALSE(refused.isAccepted());
    ASSERT_EQ(FPresenter->Records.size(), 1);
    EXPECT_EQ(FPresenter->Records[0].Caption, QStringLiteral("Client App"));
    EXPECT_EQ(FPresenter->Records[0].Text, QStringLiteral("Are you sure you want to exit?"));
    EXPECT_EQ(GetTDIManager()->GetTabCount(), 1);

    // The bar's close button on the menu tab: "ClientApp".
    FPresenter->Answers.push_back(mrNo);
    FWindow->CloseClicked();
    ASSERT_EQ(FPresenter->Records.size(), 2);
    EXPECT_EQ(FPresenter->Records[1].Caption, QStringLiteral("ClientApp"));
    // The list is compared in order: Yes comes before No.
    EXPECT_EQ(FPresenter->Records[1].Request.Buttons, (QList<TMessageDialogButton>{mdbYes, mdbNo}));

    // Yes closes every tab, then the window may close.
    FPresenter->Answers.push_back(mrYes);
    QCloseEvent accepted;
    QCoreApplication::sendEvent(FWindow.get(), &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    // As the event was accepted from the start, the empty tab list is the stronger proof that the
    // Yes was acted on.
    EXPECT_EQ(GetTDIManager()->GetTabCount(), 0);
}

} // namespace
