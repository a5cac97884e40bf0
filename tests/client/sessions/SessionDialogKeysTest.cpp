// The session dialog as a user meets it, opened through its launcher on a session of the demo
// world: clicks only, judged by what the stand-in server received and stored.

#include "journey/Journey.h"

#include "fClient.EditMPR.h"
#include "uClient.DialogLaunchers.h"

namespace {

using namespace Journey;

class SessionDialogKeysTest : public TJourneyTest
{
protected:
    // Opens the session and clicks Save without changing anything.
    void SaveUntouched(qint64 AMPRID, qint64 AFarmID)
    {
        TModalSteps steps;
        steps.WhenShown<TfrmEditMPR>([&](TfrmEditMPR &ADialog) {
            auto *save = Child<QWidget>(&ADialog, QStringLiteral("btnSave"));
            ASSERT_NE(save, nullptr);
            ASSERT_TRUE(WaitUntil([save] { return save->isEnabled(); }));
            Click(save);
            EXPECT_TRUE(WaitUntil([&] { return !ADialog.isVisible(); }));
        });
        qint64 id = AMPRID;
        qint64 farm = AFarmID;
        ExecuteEditMPR(id, farm);
        EXPECT_TRUE(steps.AllRan());
    }
};

// A session stored as ICAR "B" with a sampler keeps it over untouched saves: each save posts
// the same sampler, and the store still has it.
TEST_F(SessionDialogKeysTest, SavingAnUntouchedSessionTwiceKeepsItsSampler)
{
    const QJsonObject before = Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 2);
    ASSERT_EQ(before.value(QStringLiteral("ICAR")).toInt(), 1);
    ASSERT_EQ(before.value(QStringLiteral("SamplerID")).toInt(), 1);
    SaveUntouched(2, 1);
    SaveUntouched(2, 1);
    const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/mpr/editform"));
    ASSERT_EQ(posts.size(), 2);
    for (const QJsonObject &post : posts) {
        const QJsonObject session = BodyOf(post).value(QStringLiteral("Data")).toObject();
        EXPECT_EQ(session.value(QStringLiteral("SamplerID")).toInt(), 1);
        EXPECT_EQ(session.value(QStringLiteral("SamplerName")).toString(), QStringLiteral("Jan de Vries (car 1)"));
    }
    EXPECT_EQ(Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), 2).value(QStringLiteral("SamplerID")).toInt(), 1);
}

} // namespace
