// The farm overview against answers it cannot use: an unreadable answer for the next farm is a
// failure that says so and leaves nothing of the former farm under the new caption, and a farm
// list that failed to load neither passes for an empty one nor goes unmentioned.

#include "fClient.Farms.h"
#include "fClient.Main.h"
#include "fClient.Menu.h"
#include "farms/FarmScreenStart.h"

#include "DemoServerTest.h"

#include "Shared.ManagerContainer.h"
#include "cxtvnButton.h"
#include "cxtvnEditors.h"
#include "dClient.Main.Menu.h"
#include "tvnTileControl.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.RegisterManagers.h"
#include "uClient.TDIManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The upper bound of a wait, not its usual length: qWaitFor returns as soon as its condition
// holds, so only a failing wait takes the full 15 s.
constexpr int WaitMs = 15000;

struct TUnusable
{
    // Shown in the trace of the first test, but part of the test's name in the parameterized one,
    // where GoogleTest takes no spaces: "wrong kinds" would not do there.
    const char *Name;
    int Status;
    QByteArray Body;
    QByteArray ContentType;
};

class FarmOverviewFaultTest : public TFarmScreenTest
{
protected:
    void SetUp() override
    {
        TFarmScreenTest::SetUp();
        // Stands in for the dialog that adds or edits a farm: it counts the call, leaves the ID as
        // it was and returns false. It is in place before Open starts the screen, so a flow begun
        // at start-up is counted too.
        DialogLaunchers().EditFarm = [this](qint64 &, qint32) {
            ++NewFarmFlows;
            return false;
        };
    }
    // Pass false when the farm list is made to fail, as there is then no farm to wait for.
    void Open(bool AWaitForFarm)
    {
        StartFarmScreen(FWindow, Farms, ServerText(), QStringLiteral("admin"), QSize(1100, 700), AWaitForFarm);
    }
    // Expected values are read from the server's own store, so the tests repeat no farm data.
    QJsonObject Farm(qint64 AID) const
    {
        return FServer->Server().Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), static_cast<double>(AID));
    }
    // Replaces whatever fault was set before, so one answer at a time is in force.
    void Inject(const TUnusable &AAnswer, const QString &APath)
    {
        FServer->Server().ClearFaults();
        TStandInFault fault;
        fault.Verb = "GET";
        fault.Path = APath;
        fault.Status = AAnswer.Status;
        fault.Body = AAnswer.Body;
        fault.ContentType = AAnswer.ContentType;
        FServer->Server().AddFault(fault);
    }

    int NewFarmFlows = 0;
};

TEST_F(FarmOverviewFaultTest, AnUnreadableNextFarmShowsNothingOfTheFormerOne)
{
    // Four ways to be unusable behind the same status 200: no JSON at all, no body, JSON that is
    // an array, and an object whose fields hold the wrong types.
    const TUnusable answers[] = {
        {"html", 200, "<html><body>Maintenance</body></html>", "text/html"},
        {"empty", 200, "", "application/json"},
        {"array", 200, "[]", "application/json"},
        {"wrong kinds", 200, R"({"UBN":{"a":1},"name":[1,2],"MPRList":"none"})", "application/json"},
    };
    Open(true);
    const QString firstUbn = Farm(1).value(QStringLiteral("UBN")).toString();
    const QString firstName = Farm(1).value(QStringLiteral("name")).toString();
    // Shows that the field did hold farm 1's number, so finding it empty later means it was
    // cleared.
    ASSERT_EQ(Farms->edtUBN->text(), firstUbn);
    for (const TUnusable &answer : answers) {
        SCOPED_TRACE(answer.Name);
        // Back on the first farm, read whole.
        FServer->Server().ClearFaults();
        // The first round is already on farm 1 and skips the click; later rounds stand on the next
        // farm after its failed load and step back.
        if (Farms->CurrentID() != 1)
            QTest::mouseClick(Farms->btnPrior, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Farms->edtUBN->text() == firstUbn; }, WaitMs))
            << Farms->CurrentID() << " " << Farms->edtUBN->text().toStdString();
        // Emptied only after farm 1 is back, because the wait below takes any record as the sign
        // that the next load has failed.
        FPresenter->Records.clear();

        Inject(answer, QStringLiteral("/farms/overviewform"));
        QTest::mouseClick(Farms->btnNext, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !FPresenter->Records.isEmpty(); }, WaitMs));
        // The move to the next farm stands even though its data could not be read.
        EXPECT_NE(Farms->CurrentID(), 1);
        // Nothing of farm 1 under another caption: no field of it, no action on it.
        EXPECT_FALSE(Farms->lblFarmNameUBN->text().contains(firstName));
        EXPECT_TRUE(Farms->edtUBN->text().isEmpty());
        EXPECT_TRUE(Farms->edtFarmName->text().isEmpty());
        EXPECT_TRUE(Farms->UBN().isEmpty());
        EXPECT_FALSE(Farms->btnMailAccount->isEnabled());
        const auto &message = FPresenter->Records.constLast();
        EXPECT_EQ(message.Request.DlgType, mtError);
        EXPECT_TRUE(message.Text.contains(QStringLiteral("The farm could not be loaded."))) << message.Text.toStdString();
        // The raw answer must not reach the user: the brace would betray the JSON body, the tag
        // the HTML page.
        EXPECT_FALSE(message.Text.contains(QLatin1Char('{')));
        EXPECT_FALSE(message.Text.contains(QLatin1String("<html")));
    }
    // Read whole again, the farm shows and can be worked on.
    FServer->Server().ClearFaults();
    QTest::mouseClick(Farms->btnPrior, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Farms->edtUBN->text() == firstUbn; }, WaitMs));
    EXPECT_TRUE(Farms->btnMailAccount->isEnabled());
}

// Takes over the set-up and helpers of the fixture above and adds the answer as a parameter.
class FarmListFaultTest : public FarmOverviewFaultTest, public ::testing::WithParamInterface<TUnusable>
{
};

TEST_P(FarmListFaultTest, AFarmListThatFailedIsNoEmptyListAndIsMentioned)
{
    const TUnusable answer = GetParam();
    // Set before Open, since the list is asked for while the screen starts.
    Inject(answer, QStringLiteral("/farms/searchlist"));
    Open(false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !FPresenter->Records.isEmpty(); }, WaitMs));
    // Long enough for the new-farm flow to have started.
    QTest::qWait(1500);
    EXPECT_EQ(NewFarmFlows, 0);
    // Other messages may be recorded as well, so one that starts with the expected words is
    // enough, while the two checks above it hold for every record.
    bool said = false;
    for (const auto &record : std::as_const(FPresenter->Records)) {
        EXPECT_NE(record.Text, QStringLiteral("There is no data. Please add a farm!"));
        EXPECT_FALSE(record.Text.contains(QLatin1String("BugReport")));
        said = said || record.Text.startsWith(QStringLiteral("The farm list could not be loaded."));
    }
    EXPECT_TRUE(said);
    // Only the status500 answer carries a reason of its own. Its ExceptionMessage must be shown,
    // while BugReport from the same body is ruled out in the loop.
    if (answer.Status == 500) {
        EXPECT_TRUE(FPresenter->Records.constLast().Text.contains(QLatin1String("Database is down")));
    }
}

// Success statuses with an unusable body stand beside real error statuses, one of them with no
// body. The last argument makes each Name the end of the test's name, as in
// AFarmListThatFailedIsNoEmptyListAndIsMentioned/html200, so names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Answers, FarmListFaultTest,
    ::testing::Values(TUnusable{"html200", 200, "<html><body>Maintenance</body></html>", "text/html"},
                      TUnusable{"object200", 200, R"({"Message":"x"})", "application/json"},
                      TUnusable{"status500", 500, R"({"ExceptionMessage":"Database is down","BugReport":"trace"})", "application/json"},
                      TUnusable{"status400", 400, "Bad order field", "text/plain"},
                      TUnusable{"status409", 409, "", "text/html"}),
    [](const ::testing::TestParamInfo<TUnusable> &AInfo) { return std::string(AInfo.param.Name); });

} // namespace
