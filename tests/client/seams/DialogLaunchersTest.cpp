// The seams the screens use: dialog launchers and the clock.

#include "uClient.Clock.h"
#include "uClient.DialogLaunchers.h"
#include "uMessagePresenter.h"
#include "uRestObjects.Animal.h"
#include "uRestObjects.Sampler.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks that each Execute call reaches a replaceable slot in DialogLaunchers(), and that
// ClientNow and ClientToday follow a replaceable clock. The fixture resets the slots before a test
// and records messages in FPresenter, so a default launcher, which shows one message and returns
// as Cancel, can be told from an installed one, which shows none. Slots and clock are shared state
// that outlives a single call, so scope objects put the former ones back when they end.
struct TDialogCase
{
    const char *Name;                              // the caption of the "not available" message
    // Also true when an id was changed, as the lambdas fold result and ids into one bool: Farm
    // gives r || id != 7.
    std::function<bool()> Call;                    // calls the dialog; false when it went as Cancel
};

class DialogLaunchersTest : public ::testing::Test
{
protected:
    // Runs after the members are constructed, so the reset falls inside the FLaunchers scope and
    // is undone with it.
    void SetUp() override { ResetDialogLaunchers(); }

    TDialogLaunchersScope FLaunchers;
    std::shared_ptr<TRecordingMessagePresenter> FPresenter = std::make_shared<TRecordingMessagePresenter>();
    // Must stay below FPresenter: members are initialised in the order of their declaration, and
    // this one takes the presenter.
    TMessagePresenterScope FPresenterScope{FPresenter};
};

} // namespace

TEST_F(DialogLaunchersTest, DialogThatIsNotAvailableSaysSoAndReturnsAsCancel)
{
    // Every id keeps its value and no callback runs: the caller sees a cancelled dialog.
    bool called = false;
    // ExecuteEditSampler gives no result to test, so its lambda returns false itself; that case
    // rests on the message and on the callback staying silent.
    const std::vector<TDialogCase> cases = {
        {"Farm", [] { qint64 id = 7; const bool r = ExecuteEditFarm(id, 1); return r || id != 7; }},
        {"Animal", [&] { return ExecuteEditAnimal(3, 4, true, [&](const TAnimalEditForm &) { called = true; }); }},
        {"Sampler", [&] { ExecuteEditSampler(5, [&](const TSampler &) { called = true; }); return false; }},
        {"MPR", [] { qint64 id = 9, farm = 2; const bool r = ExecuteEditMPR(id, farm); return r || id != 9 || farm != 2; }},
        {"Batch entry sampling", [&] {
             return ExecuteEditMPRAnimals(9, [&] { called = true; }, [&] { called = true; });
         }},
        {"Rack numbers", [] { return ExecuteEditRackNumbers(9); }},
        {"User", [] { qint32 id = 11; const bool r = ExecuteEditUser(id); return r || id != 11; }},
        {"Group", [] { qint32 id = 12; const bool r = ExecuteEditGroup(id); return r || id != 12; }},
        {"Conception Service", [] { qint64 id = 13; const bool r = ExecuteEditConceptionService(id); return r || id != 13; }},
    };
    for (const TDialogCase &c : cases) {
        // Without this the size check below would count the messages of the earlier cases too.
        FPresenter->Records.clear();
        EXPECT_FALSE(c.Call()) << c.Name;
        // Has to stop the test on failure, because constFirst() needs a list that is not empty.
        ASSERT_EQ(FPresenter->Records.size(), 1) << c.Name;
        const auto &record = FPresenter->Records.constFirst();
        EXPECT_EQ(record.Kind, TRecordingMessagePresenter::rkMessageDialog);
        EXPECT_EQ(record.Caption, QString::fromLatin1(c.Name));
        EXPECT_EQ(record.Text, QStringLiteral("This dialog is not available yet."));
        EXPECT_EQ(record.Request.DlgType, mtInformation);
        EXPECT_EQ(record.Request.Buttons, QList<TMessageDialogButton>{mdbOK});
    }
    // One flag serves the callbacks of all cases, so a single check after the loop covers them.
    EXPECT_FALSE(called);
}

TEST_F(DialogLaunchersTest, EmptySlotCountsAsNotAvailable)
{
    // With nothing to call in the slot, the call must end like a reset one: message shown, id
    // kept, false returned.
    DialogLaunchers().EditUser = nullptr;
    qint32 id = 4;
    EXPECT_FALSE(ExecuteEditUser(id));
    EXPECT_EQ(id, 4);
    ASSERT_EQ(FPresenter->Records.size(), 1);
    EXPECT_EQ(FPresenter->Records.constFirst().Caption, QStringLiteral("User"));
}

TEST_F(DialogLaunchersTest, ReplacedLaunchersGetTheArgumentsAndHandBackIdsAndResults)
{
    // By-reference ids come back as the launcher leaves them; the result is passed through.
    DialogLaunchers().EditFarm = [](qint64 &AID, qint32 ATab) { AID = AID * 10 + ATab; return ATab == 3; };
    // 4 * 10 + 3 gives 43 and true; the second call gives 43 * 10 + 1 = 431 and false. The id
    // therefore comes back changed even when the result is false.
    qint64 farm = 4;
    EXPECT_TRUE(ExecuteEditFarm(farm, 3));
    EXPECT_EQ(farm, 43);
    EXPECT_FALSE(ExecuteEditFarm(farm, 1));
    EXPECT_EQ(farm, 431);

    // Swapping 5 and 6 shows that both ids travel by reference and in the right order.
    DialogLaunchers().EditMPR = [](qint64 &vID, qint64 &AFarmID) { std::swap(vID, AFarmID); return false; };
    qint64 mpr = 5, mprFarm = 6;
    EXPECT_FALSE(ExecuteEditMPR(mpr, mprFarm));
    EXPECT_EQ(mpr, 6);
    EXPECT_EQ(mprFarm, 5);

    // User and Group move their id in opposite directions, 1 to 101 and 1 to -99, so mixed-up
    // slots would show.
    DialogLaunchers().EditUser = [](qint32 &vID) { vID += 100; return false; };
    DialogLaunchers().EditGroup = [](qint32 &vID) { vID -= 100; return true; };
    DialogLaunchers().EditConceptionService = [](qint64 &AID) { AID = 17; return true; };
    qint32 user = 1, group = 1;
    qint64 service = 0;
    EXPECT_FALSE(ExecuteEditUser(user));
    EXPECT_TRUE(ExecuteEditGroup(group));
    EXPECT_TRUE(ExecuteEditConceptionService(service));
    EXPECT_EQ(user, 101);
    EXPECT_EQ(group, -99);
    EXPECT_EQ(service, 17);

    qint64 rack = 0;
    DialogLaunchers().EditRackNumbers = [&](qint64 AMPRID) { rack = AMPRID; return true; };
    EXPECT_TRUE(ExecuteEditRackNumbers(88));
    EXPECT_EQ(rack, 88);

    // Callbacks reach the launcher, which calls them with its own objects.
    DialogLaunchers().EditAnimal = [](qint64 AAnimalID, qint64 AFarmID, bool AShowSearch,
                                      std::function<void(const TAnimalEditForm &)> AProc) {
        TAnimalEditForm saved;
        // Packs the three arguments into one number: 3 + 4 + 1000 = 1007 when the search flag is
        // true.
        saved.ID = AAnimalID + AFarmID + (AShowSearch ? 1000 : 0);
        // The second call passes nullptr, which arrives as an empty function; calling that would
        // throw.
        if (AProc)
            AProc(saved);
        return true;
    };
    qint64 animal = 0;
    EXPECT_TRUE(ExecuteEditAnimal(3, 4, true, [&](const TAnimalEditForm &A) { animal = A.ID.Value(); }));
    EXPECT_EQ(animal, 1007);
    EXPECT_TRUE(ExecuteEditAnimal(3, 4, false, nullptr));

    DialogLaunchers().EditSampler = [](qint64 ACurrent, std::function<void(const TSampler &)> ASelected) {
        TSampler s;
        s.SamplerID = ACurrent + 1;
        s.SamplerNAME = QStringLiteral("Jansen");
        ASelected(s);
    };
    QString samplerName;
    qint64 samplerID = 0;
    ExecuteEditSampler(20, [&](const TSampler &S) {
        samplerID = S.SamplerID.Value();
        samplerName = S.SamplerNAME.Value();
    });
    EXPECT_EQ(samplerID, 21);
    EXPECT_EQ(samplerName, QStringLiteral("Jansen"));

    QStringList order;
    // The launcher notes the id and then calls both callbacks, so exchanged callbacks would put
    // "orders" before "confirmed".
    DialogLaunchers().EditMPRAnimals = [&](qint64 AMPRID, std::function<void()> AConfirmed,
                                           std::function<void()> ASendSampleOrders) {
        order << QString::number(AMPRID);
        AConfirmed();
        ASendSampleOrders();
        return false;
    };
    EXPECT_FALSE(ExecuteEditMPRAnimals(
        31, [&] { order << QStringLiteral("confirmed"); }, [&] { order << QStringLiteral("orders"); }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("31"), QStringLiteral("confirmed"), QStringLiteral("orders")}));

    // Holds for the whole test: an installed launcher replaces the "not available" message too.
    EXPECT_TRUE(FPresenter->Records.isEmpty());
}

TEST_F(DialogLaunchersTest, ScopePutsTheFormerLaunchersBack)
{
    int calls = 0;
    DialogLaunchers().EditRackNumbers = [&](qint64) { ++calls; return true; };
    {
        TDialogLaunchersScope inner;
        DialogLaunchers().EditRackNumbers = [](qint64) { return false; };
        EXPECT_FALSE(ExecuteEditRackNumbers(1));
        // A reset inside the inner scope touches only the current slots. The next call shows the
        // one message counted below, since the lambda before it showed none.
        ResetDialogLaunchers();
        EXPECT_FALSE(ExecuteEditRackNumbers(1));
        EXPECT_EQ(FPresenter->Records.size(), 1);
    }
    EXPECT_TRUE(ExecuteEditRackNumbers(1));
    // Only the call after the inner scope reached the outer launcher.
    EXPECT_EQ(calls, 1);
}

TEST_F(DialogLaunchersTest, LauncherMayReplaceItselfWhileRunning)
{
    // A launcher that swaps the slot (a dialog registering late) must not pull itself away
    // from under its own call.
    DialogLaunchers().EditGroup = [](qint32 &vID) {
        // Assigning to the slot drops the callable it held, which is the one still running here.
        // The running call must still finish with its own id 5 and true; the new launcher answers
        // from the next call on.
        DialogLaunchers().EditGroup = [](qint32 &v) { v = -1; return false; };
        vID = 5;
        return true;
    };
    qint32 id = 0;
    EXPECT_TRUE(ExecuteEditGroup(id));
    EXPECT_EQ(id, 5);
    EXPECT_FALSE(ExecuteEditGroup(id));
    EXPECT_EQ(id, -1);
}

TEST(ClientClock, SystemClockUnlessReplacedAndScopesNest)
{
    // Two readings of the system clock enclose ClientNow(), which avoids comparing for an exact
    // time.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = ClientNow();
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentDateTime());

    // Thirty seconds before midnight, so that one added minute changes the date.
    const QDateTime fixed(QDate(2020, 11, 18), QTime(23, 59, 30));
    {
        TClientClockScope scope(fixed);
        EXPECT_EQ(ClientNow(), fixed);
        EXPECT_EQ(ClientToday(), QDate(2020, 11, 18));
        {
            // Each reading moves the clock a minute on. ClientToday() takes the first tick and
            // ClientNow() the second, +120 seconds; a second reading inside ClientToday() would
            // make that +180.
            int ticks = 0;
            TClientClockScope moving([&] { return fixed.addSecs(60 * ++ticks); });
            EXPECT_EQ(ClientToday(), QDate(2020, 11, 19));   // 23:59:30 + 1 minute
            EXPECT_EQ(ClientNow(), fixed.addSecs(120));
        }
        EXPECT_EQ(ClientNow(), fixed);
    }
    // With the fixed time of 2020 still in place this would fail, so it shows the system clock is
    // back.
    EXPECT_GE(ClientNow(), now);
    EXPECT_EQ(ClientToday(), QDate::currentDate());
}
