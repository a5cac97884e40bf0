// The response timeout counts the time without a byte, not the whole transfer: a stalled
// answer ends with the transport failure, a slow one that keeps arriving is received whole.
#include "RestTestSupport.h"

#include <QElapsedTimer>

#ifdef KRD_HAVE_STANDINSERVER

using namespace RestTest;

namespace {

class ResponseTimeoutTest : public TRestServerTest
{
};

struct TTimeoutCase
{
    const char *Name;
    int DelayMs;          // before the answer starts
    int SlowBytes;        // then pieces of this size ...
    int SlowIntervalMs;   // ... at this interval
    int TimeoutMs;        // the client's response timeout; 0: none
    bool Completes;
};

} // namespace

TEST_F(ResponseTimeoutTest, OnlyAStallEndsTheTransfer)
{
    const QByteArray body(10000, 'b');
    Server().AddRoute("GET", QStringLiteral("/test/slow"), [body](TStandInRequest &, TStandInServer &) {
        TStandInResponse response;
        response.ContentType = "application/octet-stream";
        response.Body = body;
        return response;
    });
    // The intervals stay well below the timeouts, even with Qt's 100 ms progress choke and a busy
    // machine; the stalls stay well above them.
    const TTimeoutCase cases[] = {
        {"stalled before the answer", 8000, 0, 0, 400, false},
        {"pieces over longer than the timeout", 0, 1000, 150, 1000, true},
        {"late start within the timeout", 300, 0, 0, 3000, true},
        {"no timeout", 300, 0, 0, 0, true},
    };
    for (const TTimeoutCase &c : cases) {
        Server().ClearFaults();
        TStandInFault fault;
        fault.Path = QStringLiteral("/test/slow");
        fault.DelayMs = c.DelayMs;
        fault.SlowBytes = c.SlowBytes;
        fault.SlowIntervalMs = c.SlowIntervalMs;
        Server().AddFault(fault);
        for (const bool asynchronous : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.Name << (asynchronous ? " async" : " sync"));
            TqxHTTPClient client;
            client.SetAsynchronous(asynchronous);
            client.SetResponseTimeout(c.TimeoutMs);
            QList<IHTTPResponse> completed;
            QStringList errors;
            client.OnRequestCompleted = [&completed](QObject *, const IHTTPResponse &AResponse) { completed.append(AResponse); };
            client.OnRequestError = [&errors](QObject *, const QString &AError) { errors.append(AError); };
            QElapsedTimer clock;
            clock.start();
            IHTTPResponse response;
            client.Get(Url(QStringLiteral("/test/slow")), response, nullptr,
                       {{QStringLiteral("Authorization"),
                         QStringLiteral("Basic ") + QString::fromLatin1((User + QLatin1Char(':') + Password).toUtf8().toBase64())}});
            ASSERT_TRUE(WaitFor([&] { return !completed.isEmpty() || !errors.isEmpty(); }));
            if (c.Completes) {
                ASSERT_EQ(completed.size(), 1) << (errors.isEmpty() ? "" : errors.first().toStdString());
                EXPECT_EQ(completed.first()->StatusCode(), 200);
                EXPECT_EQ(completed.first()->ContentBytes(), body);
                EXPECT_TRUE(errors.isEmpty());
            } else {
                ASSERT_EQ(errors.size(), 1);
                EXPECT_EQ(errors.first(), QStringLiteral("The operation timed out"));
                EXPECT_TRUE(completed.isEmpty());
                EXPECT_LT(clock.elapsed(), c.DelayMs / 2);   // ended by the timeout, not the answer
            }
        }
    }
}

#endif
