#pragma once
// Helpers of the push connection's tests: a stand-in server on 127.0.0.1 port 0 in its own
// thread, a WebSocket manager of the test's own (with its own registry and a short reconnect
// interval), subscribers that record what reaches them, and the server's push log in short form.

#include "../rest/RestTestSupport.h"

#include "Shared.CallBackManager.h"
#include "Shared.WebSocketManager.h"

#include <QElapsedTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace PushTest {

using RestTest::WaitFor;
using RestTest::WaitMs;

// A screen-like subscriber; its messages also go to a log that outlives it.
class TSubscriber : public QObject
{
public:
    explicit TSubscriber(QStringList *ALog = nullptr, QString AName = {}) : FLog(ALog), FName(std::move(AName)) {}
    void Progress(const QString &AChannel, const QString &AText)
    {
        Received.append(AText);
        if (FLog)
            FLog->append(FName + QLatin1Char(':') + AChannel + QLatin1Char('=') + AText);
    }
    void Connected(QObject *ASender)
    {
        Sender = ASender;
        ++Connects;
    }
    void Disconnected(QObject *ASender)
    {
        Sender = ASender;
        ++Disconnects;
    }
    TWebSocketCallBackProc Handler() { return TWebSocketCallBackProc(this, &TSubscriber::Progress); }

    QStringList Received;
    QObject *Sender = nullptr;
    int Connects = 0;
    int Disconnects = 0;

private:
    QStringList *FLog;
    QString FName;
};

#ifdef KRD_HAVE_STANDINSERVER

class TPushServerTest : public ::testing::Test
{
protected:
    static constexpr int ReconnectMs = 300;
    inline static const QString Identification = QStringLiteral("{action: \"identification\", data: {computername:\"PC7\"}}");

    void SetUp() override
    {
        FThread = std::make_unique<TStandInServerThread>();
        QString error;
        ASSERT_TRUE(FThread->Start(&error)) << error.toStdString();
        FRegistry = std::make_shared<TCallBackManager>();
        FManager = std::make_unique<TWebSocketManager>(FRegistry, ReconnectMs);
    }
    void TearDown() override
    {
        FManager.reset();
        FThread.reset();
    }

    TStandInServer &Server() { return FThread->Server(); }

    void ConnectManager()
    {
        FManager->Connect(QStringLiteral("127.0.0.1"), FThread->Port(), QStringLiteral("restapi"),
                          [] { return Identification; }, false);
    }
    // Connected, and the server has had the identification of the n-th connection.
    bool WaitIdentified(int AConnection = 1, int ATimeoutMs = WaitMs)
    {
        return WaitFor([&] { return FManager->IsConnected() && Server().IdentificationTexts().size() >= AConnection; },
                       ATimeoutMs);
    }
    // Every frame sent so far has reached the server: the connection keeps their order.
    bool Flush()
    {
        const QString marker = QStringLiteral("flush %1").arg(++FFlushes);
        FManager->Send(marker);
        const QString encoded = QString::fromLatin1(marker.toUtf8().toBase64());
        return WaitFor([&] { return Server().PushMessages().contains(encoded); });
    }
    // The server's push log in short form: "connect", "subscribe:C", "unsubscribe:C",
    // "identification", "disconnect", "abort", "refused", each as the server saw it.
    QStringList PushLog()
    {
        QStringList log;
        for (const QJsonObject &entry : Server().PushEvents()) {
            const QString kind = entry.value(QStringLiteral("ws")).toString();
            if (kind == QLatin1String("subscribe") || kind == QLatin1String("unsubscribe"))
                log.append(kind + QLatin1Char(':') + entry.value(QStringLiteral("channel")).toString());
            else if (kind == QLatin1String("identification")) {
                EXPECT_EQ(entry.value(QStringLiteral("text")).toString(), Identification);
                log.append(kind);
            } else if (kind != QLatin1String("message") && kind != QLatin1String("publish"))
                log.append(kind);
        }
        return log;
    }
    int Count(const QString &AEntry) { return int(PushLog().count(AEntry)); }

    std::unique_ptr<TStandInServerThread> FThread;
    std::shared_ptr<TCallBackManager> FRegistry;
    std::unique_ptr<TWebSocketManager> FManager;
    int FFlushes = 0;
};

#endif

} // namespace PushTest
