// The rights manager against the stand-in server: the group read at creation, the refresh of a
// group older than 60 seconds by an injected clock, and what failed reads leave behind.
#include "RestTestSupport.h"

#include "Shared.ManagerContainer.h"
#include "uClient.RestActionManager.h"
#include "uClient.RightsManager.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#ifdef KRD_HAVE_STANDINSERVER

namespace {

using RestTest::TRestServerTest;

// Time moves only when a test changes FNow, so a test decides by itself when the group is stale.
// GroupReads then tells from the server's log whether a question caused a read.
class RightsManagerTest : public TRestServerTest
{
protected:
    void SetUp() override
    {
        TRestServerTest::SetUp();
        FNow = QDateTime(QDate(2025, 6, 2), QTime(9, 0));
        // Code 11 stands in both lists, so a test can take it out of one and see that rights and
        // capabilities are kept apart.
        SetGroup(QJsonObject{{QStringLiteral("ID"), 1},
                             {QStringLiteral("Enabled"), true},
                             {QStringLiteral("Name"), QStringLiteral("Office")},
                             {QStringLiteral("Rights"), QJsonArray{10, 11, 20}},
                             {QStringLiteral("Capabilities"), QJsonArray{5, 11}}});
    }

    // The groups here all have ID 1, so a later call takes the place of the one from SetUp. A key
    // left out is gone, which the tests without Rights or Capabilities rely on.
    void SetGroup(const QJsonObject &AGroup) { Server().Store().Upsert(QStringLiteral("groups"), QStringLiteral("ID"), AGroup); }

    std::unique_ptr<TRightsManager> MakeManager()
    {
        // FManager keeps the ownership: the shared pointer made below has a deleter that does
        // nothing, so the rights manager must not outlive the fixture's manager. The clock is a
        // function that reads FNow at each call, so later changes to FNow are seen.
        IRestActionManager *manager = FManager.get();
        return std::make_unique<TRightsManager>(
            [manager] { return std::shared_ptr<IRestActionManager>(manager, [](IRestActionManager *) {}); },
            [this] { return FNow; });
    }

    int GroupReads() { return int(Logged(QStringLiteral("/group"), "GET").size()); }

    QDateTime FNow;
};

TEST_F(RightsManagerTest, CreationReadsTheGroupOnce)
{
    const auto rights = MakeManager();
    // Creation itself reads the group, before any question is asked.
    EXPECT_EQ(GroupReads(), 1);
    EXPECT_TRUE(rights->HasRight(KRDRight::UsersCreate));
    EXPECT_FALSE(rights->HasRight(KRDRight::UsersUpdateAny));
    EXPECT_TRUE(rights->HasCapability(KRDCapability::KODA));
    EXPECT_FALSE(rights->HasCapability(KRDCapability::BarcodeIds));
    EXPECT_EQ(rights->GroupName(), QStringLiteral("Office"));
    EXPECT_EQ(rights->LastUpdate(), FNow);
    // The questions above were answered from the group already held.
    EXPECT_EQ(GroupReads(), 1);
}

TEST_F(RightsManagerTest, StaleGroupIsReadAgainExactlyOnce)
{
    const auto rights = MakeManager();
    ASSERT_TRUE(rights->HasRight(11));
    SetGroup(QJsonObject{{QStringLiteral("ID"), 1},
                         {QStringLiteral("Name"), QStringLiteral("Office")},
                         {QStringLiteral("Rights"), QJsonArray{14}},
                         {QStringLiteral("Capabilities"), QJsonArray{}}});

    // The group was read at 9:00:00 and it is now 9:01:00, an age of exactly 60 seconds.
    FNow = FNow.addSecs(60);
    EXPECT_TRUE(rights->HasRight(11));   // 60 seconds is not yet stale
    EXPECT_EQ(GroupReads(), 1);

    FNow = FNow.addSecs(1);
    // At 61 seconds the question reads the group first and answers from the new one, in which 11
    // has been replaced by 14.
    EXPECT_FALSE(rights->HasRight(11));
    EXPECT_EQ(GroupReads(), 2);
    EXPECT_TRUE(rights->HasRight(14));
    EXPECT_FALSE(rights->HasCapability(11));
    // The read at 61 seconds moved the last update to FNow, so further questions at the same
    // moment need no other read.
    EXPECT_EQ(GroupReads(), 2);
    EXPECT_EQ(rights->LastUpdate(), FNow);
}

TEST_F(RightsManagerTest, FailedReadKeepsTheGroup)
{
    struct Case
    {
        const char *Name;
        TStandInFault Fault;
        // Qt's network layer repeats a GET once on a connection dropped before the answer.
        int MaxReads = 1;
    };
    // The connection is closed before an answer, so unlike the other cases there is no status to
    // look at.
    TStandInFault dropped;
    dropped.Verb = "GET";
    dropped.Path = QStringLiteral("/group");
    dropped.Drop = TStandInDelivery::dBeforeAnswer;
    const std::vector<Case> cases{
        {"403", TStandInFault::StatusJson("GET", QStringLiteral("/group"), 403, QJsonObject()), 1},
        {"404", TStandInFault::StatusJson("GET", QStringLiteral("/group"), 404, QJsonObject()), 1},
        {"500", TStandInFault::Exception("GET", QStringLiteral("/group"), QStringLiteral("boom"), QString()), 1},
        {"dropped", dropped, 2},
    };
    const auto rights = MakeManager();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const int before = GroupReads();
        const int fault = Server().AddFault(c.Fault);
        // Each case needs its own stale moment. The upper limit below also shows that a failed
        // read is not tried again by the next question: with one read before the first case, three
        // questions may bring the count to 2 but not to 4.
        FNow = FNow.addSecs(61);
        EXPECT_TRUE(rights->HasRight(11));
        EXPECT_TRUE(rights->HasCapability(5));
        EXPECT_EQ(rights->GroupName(), QStringLiteral("Office"));
        EXPECT_GE(GroupReads(), before + 1);
        EXPECT_LE(GroupReads(), before + c.MaxReads);
        // Otherwise the next case would meet this fault as well as its own.
        Server().RemoveFault(fault);
    }
}

TEST_F(RightsManagerTest, NoGroupBeforeTheFirstSuccess)
{
    // Must be set before MakeManager, because creation already reads the group.
    const int fault = Server().AddFault(TStandInFault::StatusJson("GET", QStringLiteral("/group"), 403, QJsonObject()));
    const auto rights = MakeManager();
    EXPECT_FALSE(rights->HasRight(11));
    EXPECT_FALSE(rights->HasCapability(11));
    EXPECT_EQ(rights->GroupName(), QString());
    Server().RemoveFault(fault);
    // Without a group the questions do not read by themselves, so the refresh is asked for
    // explicitly.
    rights->Refresh();
    EXPECT_TRUE(rights->HasRight(11));
}

TEST_F(RightsManagerTest, GroupWithoutCapabilitiesAllowsNone)
{
    SetGroup(QJsonObject{{QStringLiteral("ID"), 1},
                         {QStringLiteral("Name"), QStringLiteral("Lab")},
                         {QStringLiteral("Rights"), QJsonArray{11}}});
    const auto rights = MakeManager();
    // 5 and 11 were capabilities of the group from SetUp, and 11 is a right of this one; neither
    // may count as a capability here.
    for (int code : {1, 5, 11, 13})
        EXPECT_FALSE(rights->HasCapability(quint8(code))) << code;
    EXPECT_TRUE(rights->HasRight(11));
    EXPECT_EQ(rights->GroupName(), QStringLiteral("Lab"));
}

TEST_F(RightsManagerTest, GroupWithoutRightsHasNoName)
{
    SetGroup(QJsonObject{{QStringLiteral("ID"), 1}, {QStringLiteral("Name"), QStringLiteral("Empty")}});
    const auto rights = MakeManager();
    // The server did send the name "Empty", but an answer without Rights leaves the manager with
    // no name to give.
    EXPECT_EQ(rights->GroupName(), QString());
    EXPECT_FALSE(rights->HasRight(11));
}

TEST_F(RightsManagerTest, WithoutAGroupTestsAnswerFalseWithoutAskingAgain)
{
    // The status is 200, so only the unreadable body makes this read fail.
    TStandInFault garbage = TStandInFault::StatusHtml("GET", QStringLiteral("/group"), 200, QStringLiteral("<html>"));
    // Used up by the read at creation, so the refresh at the end gets the real group without
    // removing the fault.
    garbage.Calls = 1;
    Server().AddFault(garbage);
    const auto rights = MakeManager();
    EXPECT_FALSE(rights->HasGroup());
    EXPECT_FALSE(rights->HasRight(11));
    EXPECT_EQ(GroupReads(), 1);
    // Long past the interval: still no group, and "/group" is not read for a test.
    for (int minute = 1; minute <= 3; ++minute) {
        // Three steps of 61 seconds, 183 in all, each of which would make a held group stale.
        FNow = FNow.addSecs(61);
        EXPECT_FALSE(rights->HasRight(11));
        EXPECT_FALSE(rights->HasCapability(5));
    }
    EXPECT_EQ(GroupReads(), 1);
    // The next refresh (the login's) reads it again.
    rights->Refresh();
    EXPECT_EQ(GroupReads(), 2);
    EXPECT_TRUE(rights->HasRight(11));
}

TEST_F(RightsManagerTest, AccessorReadsThroughTheContainersRestManager)
{
    CreateManagerContainer();
    TManagerContainer *container = GetManagerContainer();
    RegisterRestActionManager(*container);
    RegisterRightsManager(*container);
    container->Build();
    // Has to come before the first GetRightsManager, since the rights manager is created there and
    // reads the group at once.
    PointAt(*GetRestActionManager(), FThread->Port());
    // Building the container does not create the rights manager, so no read has happened yet.
    EXPECT_FALSE(container->IsCreated<IRightsManager>());
    const int before = GroupReads();
    const std::shared_ptr<IRightsManager> rights = GetRightsManager();
    EXPECT_EQ(GroupReads(), before + 1);
    EXPECT_TRUE(rights->HasRight(11));
    // A second call gives the same object and does not create another.
    EXPECT_EQ(GetRightsManager(), rights);
    FreeManagerContainer();
    EXPECT_THROW(GetRightsManager(), EContainerException);
}

} // namespace

#endif
