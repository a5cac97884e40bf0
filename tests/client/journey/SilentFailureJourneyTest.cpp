// Actions whose request fails or is answered with something unusable say what failed: the farm
// screen's "Check for new files" and "Synchronize milkings", planning's Preview and its clear
// sampler button, and the completion overview's refresh. A user clicks; the server answers
// badly; an error message follows, never a raw body.

#include "journey/Journey.h"

#include "cxtvnButton.h"
#include "cxtvnEditors.h"
#include "fClient.EditMPR.h"
#include "fClient.Farms.h"
#include "uClient.DialogLaunchers.h"
#include "fClient.MPRCompletion.Overview.h"
#include "fClient.Planning.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

using namespace Journey;

// A canned bad reply. Inject turns it into a fault for one request, and ExpectSaid reads Status
// again to decide whether the message shown must carry the server's own text. Name only labels the
// trace of a failing case.
struct TBadAnswer
{
    const char *Name;
    int Status;
    QByteArray Body;
    QByteArray ContentType;
};

// The one reply with an error status. ExpectSaid repeats its Message text literally, so change
// both together.
const TBadAnswer Validation{"400 validation", 400, R"({"Kind":4,"Message":"The period is too long"})", "application/json"};
// Status 200 means the status alone does not give the failure away; the body has to be found
// unusable.
const TBadAnswer Html{"200 html", 200, "<html><body>Maintenance</body></html>", "text/html"};
// This parses as JSON, so only a check on the kind of each value can notice it: UBN holds an
// object, name an array and MPRList a string.
const TBadAnswer WrongKinds{"200 wrong kinds", 200, R"({"UBN":{"a":1},"name":[1,2],"MPRList":"none"})", "application/json"};
const TBadAnswer WithoutFields{"200 object without its fields", 200, R"({"Message":"Saved","Surprise":[1,2]})", "application/json"};

class SilentFailureJourneyTest : public TJourneyTest
{
protected:
    void SetUp() override
    {
        TJourneyTest::SetUp();
        RegisterClientFarmsForm();
        RegisterClientPlanningForm();
        RegisterMPRCompletionOverviewForm();
    }
    void TearDown() override
    {
        // The base tears down first, while the forms are still registered.
        TJourneyTest::TearDown();
        UnRegisterClientFarmsForm();
        UnRegisterClientPlanningForm();
        UnRegisterMPRCompletionOverviewForm();
    }

    // Call this just before the user action, once the screen's own loads are done; otherwise one
    // of those loads could meet the fault instead of the request under test. Earlier faults are
    // cleared first, so one that was never used cannot answer a later case.
    void Inject(const TBadAnswer &AAnswer, const QByteArray &AVerb, const QString &APath)
    {
        Server().ClearFaults();
        TStandInFault fault;
        fault.Verb = AVerb;
        fault.Path = APath;
        fault.Status = AAnswer.Status;
        fault.Body = AAnswer.Body;
        fault.ContentType = AAnswer.ContentType;
        fault.Calls = 1;
        Server().AddFault(fault);
    }

    // Waits for the request and a message after it; the message is an error that is no raw
    // body (and, for a validation answer, is its message).
    void ExpectSaid(const TBadAnswer &AAnswer, const QByteArray &AVerb, const QString &APath, int ARequestsBefore)
    {
        // The caller counts the requests before its click, so with 2 sent earlier this waits for a
        // third. A failed ASSERT here returns from this helper only, and the calling test goes on.
        ASSERT_TRUE(WaitUntil([&] { return Requests(AVerb, APath).size() > ARequestsBefore; })) << APath.toStdString();
        // Any record counts, so the caller must empty Records before acting or an older message
        // would end the wait at once.
        const bool said = WaitUntil([&] { return !FPresenter->Records.isEmpty(); }, 5000);
        ASSERT_TRUE(said) << "nothing said";
        const auto &message = FPresenter->Records.constLast();
        EXPECT_EQ(message.Request.DlgType, mtError) << message.Text.toStdString();
        // A brace anywhere stands for a leaked JSON body, so a proper message containing one would
        // fail as well.
        EXPECT_FALSE(message.Text.contains(QLatin1Char('{'))) << message.Text.toStdString();
        EXPECT_FALSE(message.Text.contains(QLatin1String("<html"))) << message.Text.toStdString();
        // The replies with status 200 bring no text the user should see, so for them the wording
        // is left open.
        if (AAnswer.Status == 400) {
            EXPECT_TRUE(message.Text.contains(QStringLiteral("The period is too long"))) << message.Text.toStdString();
        }
    }
};

TEST_F(SilentFailureJourneyTest, FarmScreenJobsThatDidNotStartSaySo)
{
    auto *farms = Open<TFrmClientFarms>(12, QStringLiteral("TFrmClientFarms"), QStringLiteral("Farms"));
    ASSERT_NE(farms, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return farms->btnSyncMilkings->isEnabled() && farms->CurrentID() > 0; }));
    struct TJob
    {
        const char *Button;
        QString Path;
    };
    const TJob jobs[] = {{"btnCheckLabFiles", QStringLiteral("/labresults/synchronize")},
                         {"btnSyncMilkings", QStringLiteral("/farms/refreshmilkings")}};
    // Two jobs times three replies give six cases on one open screen, so each case depends on the
    // one before leaving the screen usable.
    for (const TJob &job : jobs) {
        for (const TBadAnswer &answer : {Validation, Html, WrongKinds}) {
            SCOPED_TRACE(std::string(job.Button) + ", " + answer.Name);
            auto *button = Child<QPushButton>(farms, QString::fromLatin1(job.Button));
            ASSERT_TRUE(button && button->isVisible());
            ASSERT_TRUE(WaitUntil([&] { return button->isEnabled() && !farms->FormIsBusy(); }));
            Inject(answer, "POST", job.Path);
            FPresenter->Records.clear();
            // Records is emptied for each case but the request log is not, hence the count taken
            // before the click.
            const int before = int(Requests("POST", job.Path).size());
            Click(button);
            ExpectSaid(answer, "POST", job.Path, before);
            // A screen left busy would also stop the next case, which waits for it to be idle
            // before clicking.
            EXPECT_TRUE(WaitUntil([&] { return !farms->FormIsBusy(); })) << "the screen is not left busy";
        }
    }
}

TEST_F(SilentFailureJourneyTest, FarmScreenListsThatCannotBeReadSaySoInsteadOfShowingEmpty)
{
    auto *farms = Open<TFrmClientFarms>(12, QStringLiteral("TFrmClientFarms"), QStringLiteral("Farms"));
    ASSERT_NE(farms, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return farms->CurrentID() > 0 && !farms->FormIsBusy(); }));
    QTabBar *tabs = farms->pgctrlMain->tabBar();
    // Switches page by a click on the tab, as a user does. The result of the wait is ignored, so a
    // screen that stays busy only shows up in a later check.
    const auto showPage = [&](QWidget *APage) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(farms->pgctrlMain->indexOf(APage)).center());
        WaitUntil([&] { return !farms->FormIsBusy(); });
    };
    struct TList
    {
        const char *Name;
        QWidget *Page;
        QString Path;
    };
    const TList lists[] = {{"animals", farms->tsAnimals, QStringLiteral("/farms/animals")},
                           {"sessions", farms->tsMPR, QStringLiteral("/mpr")}};
    for (const TList &list : lists) {
        for (const TBadAnswer &answer : {Validation, Html, WrongKinds}) {
            SCOPED_TRACE(std::string(list.Name) + ", " + answer.Name);
            // Leaving the list page first makes showing it again a real page change. From the
            // second reply on, this also requires that a list which failed to load is requested
            // anew.
            showPage(farms->tsFarmData);
            Inject(answer, "GET", list.Path);
            FPresenter->Records.clear();
            const int before = int(Requests("GET", list.Path).size());
            showPage(list.Page);
            ExpectSaid(answer, "GET", list.Path, before);
        }
    }
}

TEST_F(SilentFailureJourneyTest, SessionLogThatCannotBeReadSaysSoInsteadOfShowingEmpty)
{
    for (const TBadAnswer &answer : {Validation, Html, WrongKinds}) {
        SCOPED_TRACE(answer.Name);
        TModalSteps steps;
        // The step is set up before ExecuteEditMPR opens the dialog, and its checks run while that
        // dialog is shown.
        steps.WhenShown<TfrmEditMPR>([&](TfrmEditMPR &ADialog) {
            ASSERT_TRUE(WaitUntil([&] { return !Requests("GET", QStringLiteral("/mpr/editform")).isEmpty(); }));
            Inject(answer, "GET", QStringLiteral("/mpr/log"));
            FPresenter->Records.clear();
            const int before = int(Requests("GET", QStringLiteral("/mpr/log")).size());
            QTabBar *tabs = ADialog.lcGeneral->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(ADialog.lcGeneral->indexOf(Child<QWidget>(&ADialog, QStringLiteral("tsLog")))).center());
            ExpectSaid(answer, "GET", QStringLiteral("/mpr/log"), before);
            // This is reached even when ExpectSaid fails, because its ASSERTs leave only the
            // helper, so the dialog still gets closed.
            CloseDialog(&ADialog);
        });
        qint64 id = 2;
        qint64 farm = 1;
        ExecuteEditMPR(id, farm);
        // Without this, a dialog that never appeared would pass, since all the other checks sit
        // inside the step.
        EXPECT_TRUE(steps.AllRan());
    }
}

TEST_F(SilentFailureJourneyTest, PlanningPreviewAndClearSamplerSayWhatFailed)
{
    auto *screen = Open<TFrmClientPlanning>(14, QStringLiteral("TFrmClientPlanning"), QStringLiteral("Planning"));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return screen->Model()->RowCount() > 0 && screen->cbSamplers->count() > 0; }));

    {
        SCOPED_TRACE("Preview, 400 validation");
        Inject(Validation, "POST", QStringLiteral("/planning/report"));
        FPresenter->Records.clear();
        Click(screen->btnPreview);
        // A baseline of 0 holds because nothing earlier in this test asks for a report; a second
        // preview would need a real count, as the sampler case below takes.
        ExpectSaid(Validation, "POST", QStringLiteral("/planning/report"), 0);
    }
    {
        SCOPED_TRACE("clear sampler, 200 wrong kinds");
        Inject(WrongKinds, "POST", QStringLiteral("/planning/planned"));
        FPresenter->Records.clear();
        const int before = int(Requests("POST", QStringLiteral("/planning/planned")).size());
        Click(screen->btnClearSampler);
        ExpectSaid(WrongKinds, "POST", QStringLiteral("/planning/planned"), before);
    }
}

TEST_F(SilentFailureJourneyTest, CompletionOverviewAnsweredWithoutItsFieldsSaysSo)
{
    auto *screen = Open<TfrmMPRCompletionOverview>(20, QStringLiteral("TfrmMPRCompletionOverview"), QStringLiteral("Overview"));
    ASSERT_NE(screen, nullptr);
    // The load made on opening must have gone out before the fault is set, or it would take the
    // bad reply meant for the refresh.
    ASSERT_TRUE(WaitUntil([&] { return !Requests("GET", QStringLiteral("/mpr/overview/completion")).isEmpty(); }));
    // The reply is a valid object whose Message reads like a success, so showing that text as
    // plain information would fail the check for an error box.
    Inject(WithoutFields, "GET", QStringLiteral("/mpr/overview/completion"));
    FPresenter->Records.clear();
    const int before = int(Requests("GET", QStringLiteral("/mpr/overview/completion")).size());
    Click(screen, QStringLiteral("btnRefreshOverview"));
    ExpectSaid(WithoutFields, "GET", QStringLiteral("/mpr/overview/completion"), before);
}

} // namespace
