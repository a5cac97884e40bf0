#pragma once
// Helpers of the REST layer's tests: a stand-in server on 127.0.0.1 port 0 in its own thread
// with one user and a few test resources, an action manager pointed at it, a busy manager
// that records its calls, and bounded waits on the GUI thread's event loop.

#include "RestServer.ActionManager.h"
#include "RestServer.Base.BusyManager.h"
#include "RestServer.HTTPClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#ifdef KRD_HAVE_STANDINSERVER
#include "uStandInEncoding.h"
#include "uStandInServer.h"
#endif

namespace RestTest {

// Only an upper bound for waits that end as soon as their condition holds: generous for a
// loaded machine, it costs nothing when the condition is met early.
constexpr int WaitMs = 20000;

inline const QString User = QStringLiteral("tester");
inline const QString Password = QStringLiteral("s3cret");

// Runs the event loop until the predicate holds or time runs out.
inline bool WaitFor(const std::function<bool()> &APredicate, int ATimeoutMs = WaitMs)
{
    return QTest::qWaitFor(APredicate, ATimeoutMs);
}

// A port on which nothing listens.
inline quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Records every call; a call is "Show(a|b|max)", "Update(a|b|pos)" or "Hide".
class TRecordingBusyManager : public TBaseBusyManager
{
public:
    void ShowBusy(const QString &AMessage1, const QString &AMessage2, int AProgressMax,
                  const TBusyCancelEvent &) override
    {
        Calls.append(QStringLiteral("Show(%1|%2|%3)").arg(AMessage1, AMessage2).arg(AProgressMax));
        Shown = true;
    }
    void UpdateBusy(const QString &AMessage1, const QString &AMessage2, int AProgressPosition) override
    {
        Calls.append(QStringLiteral("Update(%1|%2|%3)").arg(AMessage1, AMessage2).arg(AProgressPosition));
        Positions.append(AProgressPosition);
    }
    void HideBusy() override
    {
        Calls.append(QStringLiteral("Hide"));
        Shown = false;
    }
    void SetAviFilename(const QString &) override {}

    QStringList Calls;
    QList<int> Positions;
    bool Shown = false;
};

// A manager as the login leaves it, without the container.
class TTestRestActionManager : public TBaseRestActionManager
{
};

#ifdef KRD_HAVE_STANDINSERVER

// The request target as received, the headers and the body of an echo request.
inline QJsonObject EchoOf(const TStandInRequest &ARequest)
{
    QJsonObject headers;
    for (const auto &header : ARequest.Headers)
        headers.insert(QString::fromLatin1(header.first).toLower(), QString::fromLatin1(header.second));
    return QJsonObject{{QStringLiteral("target"), QString::fromLatin1(ARequest.Target)},
                       {QStringLiteral("verb"), QString::fromLatin1(ARequest.Verb)},
                       {QStringLiteral("headers"), headers},
                       {QStringLiteral("body"), QString::fromUtf8(ARequest.Body)}};
}

class TRestServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FThread = std::make_unique<TStandInServerThread>();
        QString error;
        ASSERT_TRUE(FThread->Start(&error)) << error.toStdString();
        Server().AddUser(User, Password);
        for (const QByteArray verb : {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"})
            Server().AddRoute(verb, QStringLiteral("/test/echo"), [](TStandInRequest &ARequest, TStandInServer &) {
                return TStandInResponse::Json(EchoOf(ARequest));
            });
        Server().AddRoute("HEAD", QStringLiteral("/test/echo"), [](TStandInRequest &, TStandInServer &) {
            return TStandInResponse::Empty(200);
        });
        FManager = std::make_unique<TTestRestActionManager>();
        PointAt(*FManager, FThread->Port());
    }
    void TearDown() override
    {
        FManager.reset();
        FThread.reset();
    }

    static void PointAt(IRestActionManager &AManager, quint16 APort)
    {
        AManager.SetProto(QStringLiteral("http://"));
        AManager.SetServer(QStringLiteral("127.0.0.1"));
        AManager.SetPort(APort);
        AManager.SetUsername(User);
        AManager.SetPassword(Password);
        AManager.SetRestRootURI(QStringLiteral("/restapi"));
        AManager.SetRestVersion(QStringLiteral("V1/"));
    }

    TStandInServer &Server() { return FThread->Server(); }

    // Serves ABody at APath in pieces of APieceBytes, AIntervalMs apart.
    void ServeSlowly(const QByteArray &ABody, int AIntervalMs, int APieceBytes = 1000,
                     const QString &APath = QStringLiteral("/test/big"), const QByteArray &AContentType = "application/octet-stream")
    {
        Server().AddRoute("GET", APath, [ABody, AContentType](TStandInRequest &, TStandInServer &) {
            TStandInResponse response;
            response.ContentType = AContentType;
            response.Body = ABody;
            return response;
        });
        TStandInFault slow;
        slow.Path = APath;
        slow.SlowBytes = APieceBytes;
        slow.SlowIntervalMs = AIntervalMs;
        Server().AddFault(slow);
    }
    QString Url(const QString &AResourcePath) const { return FThread->Url(AResourcePath).toString(); }

    // The logged requests of one resource below the API root.
    QList<QJsonObject> Logged(const QString &AResourcePath, const QByteArray &AVerb = {})
    {
        return Server().Requests(AVerb, QStringLiteral("/restapi/V1") + AResourcePath);
    }

    std::unique_ptr<TStandInServerThread> FThread;
    std::unique_ptr<TTestRestActionManager> FManager;
};

#endif

} // namespace RestTest
