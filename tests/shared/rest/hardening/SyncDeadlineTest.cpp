// A synchronous request has an overall deadline besides the stall timeout: an answer that
// trickles in without ever stalling ends at the deadline as a failed transfer (status 0), while
// a slow answer that arrives within it is received whole.
#include "../RestTestSupport.h"

#include "uClient.RestActionManager.h"

#include <QElapsedTimer>

using namespace RestTest;

TEST(SyncDeadlineTest, NinetySecondsUnlessTheEnvironmentSaysOtherwise)
{
    qunsetenv("KRD_REQUEST_DEADLINE");
    EXPECT_EQ(TqxHTTPClient().RequestDeadline(), 90000);
    EXPECT_EQ(TKRDRestActionManager().RequestDeadline(), 90000);
    qputenv("KRD_REQUEST_DEADLINE", "3");
    EXPECT_EQ(TKRDRestActionManager().RequestDeadline(), 3000);
    qputenv("KRD_REQUEST_DEADLINE", "soon");
    EXPECT_EQ(TKRDRestActionManager().RequestDeadline(), 90000);
    qunsetenv("KRD_REQUEST_DEADLINE");
}

#ifdef KRD_HAVE_STANDINSERVER

namespace {

class SyncDeadlineServerTest : public TRestServerTest
{
protected:
    const QString Trickle = QStringLiteral("/test/trickle");
};

struct TDeadlineCase
{
    const char *Name;
    int BodyBytes;
    int PieceBytes;
    int IntervalMs;
    int DeadlineMs;
    bool Completes;
};

} // namespace

TEST_F(SyncDeadlineServerTest, ATricklingAnswerEndsAtTheDeadlineASteadyOneCompletes)
{
    // The trickle never stalls longer than the response timeout, so only the deadline ends it;
    // without one it would take 60 s.
    const TDeadlineCase cases[] = {
        {"trickle of 8 bytes", 1600, 8, 300, 1500, false},
        {"steady answer within the deadline", 8000, 1000, 100, 8000, true},
    };
    for (const TDeadlineCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray body(c.BodyBytes, 'x');
        Server().ClearFaults();
        ServeSlowly(body, c.IntervalMs, c.PieceBytes, Trickle, "text/plain");

        FManager->SetRequestDeadline(c.DeadlineMs);
        std::shared_ptr<IRestResult> result;
        QElapsedTimer clock;
        clock.start();
        FManager->NewAction()->SetRestURI(Trickle)->Get(result);
        const qint64 elapsed = clock.elapsed();
        ASSERT_TRUE(result);
        if (c.Completes) {
            EXPECT_EQ(result->GetHTTPStatus(), 200);
            EXPECT_EQ(result->GetContentBytes(), body);
        } else {
            EXPECT_EQ(result->GetHTTPStatus(), 0);
            EXPECT_FALSE(result->GetSuccessful());
            EXPECT_EQ(result->GetContent(), QStringLiteral("Unable to connect to server."));
            EXPECT_GE(elapsed, c.DeadlineMs * 9 / 10);
            EXPECT_LT(elapsed, c.DeadlineMs + 3000);
        }
        // The pool has its client back.
        EXPECT_EQ(FManager->IdleClientCount(), TBaseRestActionManager::PoolSize);
    }
}

#endif

#ifdef KRD_HAVE_STANDINSERVER

TEST_F(SyncDeadlineServerTest, AnAsynchronousAnswerHasTheSameDeadline)
{
    // A screen waiting on an asynchronous answer that trickles in gets its failure at the
    // deadline, not after minutes.
    Server().ClearFaults();
    ServeSlowly(QByteArray(1600, 'x'), 300, 8, Trickle, "text/plain");

    const int deadlineMs = 1500;
    FManager->SetRequestDeadline(deadlineMs);
    std::shared_ptr<IRestResult> result;
    QElapsedTimer clock;
    clock.start();
    FManager->NewAction()->SetRestURI(Trickle)->GetASync([&result](const std::shared_ptr<IRestResult> &AResult) {
        result = AResult;
    });
    ASSERT_TRUE(WaitFor([&result] { return result != nullptr; }, deadlineMs + 5000));
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(result->GetHTTPStatus(), 0);
    EXPECT_FALSE(result->GetSuccessful());
    EXPECT_GE(elapsed, deadlineMs * 9 / 10);
    EXPECT_LT(elapsed, deadlineMs + 3000);
    EXPECT_TRUE(WaitFor([this] { return FManager->IdleClientCount() == TBaseRestActionManager::PoolSize; }));
}

#endif
