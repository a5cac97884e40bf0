#pragma once
// Helpers of the stand-in server's tests: a server on 127.0.0.1 port 0 in its own thread,
// loaded with the demo data, and real HTTP (QNetworkAccessManager, raw QTcpSocket) and
// WebSocket (QWebSocket) clients with bounded waits.

#include "uStandInServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

namespace StandInTest {

// Only an upper bound for waits that end as soon as their condition holds: generous for a
// loaded machine, it costs nothing when the condition is met early.
constexpr int WaitMs = 20000;

struct THttpResult
{
    int Status = 0;                               // 0: no answer
    QNetworkReply::NetworkError Error = QNetworkReply::NoError;
    QByteArray Body;
    QList<QNetworkReply::RawHeaderPair> Headers;
    bool TimedOut = false;
    qint64 ElapsedMs = 0;

    QByteArray Header(const QByteArray &AName) const
    {
        for (const auto &header : Headers)
            if (header.first.compare(AName, Qt::CaseInsensitive) == 0)
                return header.second;
        return {};
    }
    QJsonObject Object() const { return QJsonDocument::fromJson(Body).object(); }
    QJsonArray Array() const { return QJsonDocument::fromJson(Body).array(); }
};

inline QByteArray BasicAuth(const QString &AUser, const QString &APassword)
{
    return "Basic " + (AUser + QLatin1Char(':') + APassword).toUtf8().toBase64();
}

// One HTTP exchange over QNetworkAccessManager with the client's standard headers.
inline THttpResult Send(QNetworkAccessManager &AManager, const QByteArray &AVerb, const QUrl &AUrl,
                        const QByteArray &ABody = {}, const QByteArray &AAuthorization = {},
                        const QList<QPair<QByteArray, QByteArray>> &AHeaders = {}, int ATimeoutMs = WaitMs)
{
    QNetworkRequest request(AUrl);
    // Set by hand, as the client does, so that bodies arrive as the server encoded them.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    request.setRawHeader("User-Agent", "Tervane Rest Client");
    if (!AAuthorization.isEmpty())
        request.setRawHeader("Authorization", AAuthorization);
    if (!ABody.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto &header : AHeaders)
        request.setRawHeader(header.first, header.second);
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply = AManager.sendCustomRequest(request, AVerb, ABody);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ATimeoutMs);
    if (!reply->isFinished())
        loop.exec();
    THttpResult result;
    result.ElapsedMs = clock.elapsed();
    if (!reply->isFinished()) {
        result.TimedOut = true;
        reply->abort();
    }
    result.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.Error = reply->error();
    if (reply->isOpen())
        result.Body = reply->readAll();
    result.Headers = reply->rawHeaderPairs();
    delete reply;
    return result;
}

// A raw HTTP conversation on one TCP connection.
class TRawClient
{
public:
    bool Connect(quint16 APort)
    {
        FSocket.connectToHost(QHostAddress::LocalHost, APort);
        return FSocket.waitForConnected(WaitMs);
    }
    void Write(const QByteArray &ABytes)
    {
        FSocket.write(ABytes);
        FSocket.flush();
    }
    // Reads until the predicate holds on everything received, the peer closes, or time runs out.
    QByteArray ReadUntil(const std::function<bool(const QByteArray &)> &ADone, int ATimeoutMs = WaitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!ADone(FReceived) && clock.elapsed() < ATimeoutMs) {
            if (FSocket.state() != QAbstractSocket::ConnectedState && FSocket.bytesAvailable() == 0)
                break;
            if (FSocket.waitForReadyRead(50))
                FReceived += FSocket.readAll();
        }
        FReceived += FSocket.readAll();
        return FReceived;
    }
    QByteArray ReadAnswers(int ACount, int ATimeoutMs = WaitMs)
    {
        return ReadUntil([ACount](const QByteArray &AData) { return CompleteAnswers(AData) >= ACount; }, ATimeoutMs);
    }
    bool WaitClosed(int ATimeoutMs = WaitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (FSocket.state() != QAbstractSocket::UnconnectedState && clock.elapsed() < ATimeoutMs) {
            if (FSocket.waitForReadyRead(50))
                FReceived += FSocket.readAll();
        }
        FReceived += FSocket.readAll();
        return FSocket.state() == QAbstractSocket::UnconnectedState;
    }
    QByteArray Received() const { return FReceived; }
    QTcpSocket &Socket() { return FSocket; }

    // Number of whole answers (head plus Content-Length body) at the start of the data.
    static int CompleteAnswers(const QByteArray &AData)
    {
        int count = 0;
        int offset = 0;
        for (;;) {
            const int end = AData.indexOf("\r\n\r\n", offset);
            if (end < 0)
                return count;
            const QByteArray head = AData.mid(offset, end - offset);
            qint64 length = 0;
            for (const QByteArray &line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (AData.size() < end + 4 + length)
                return count;
            offset = end + 4 + static_cast<int>(length);
            ++count;
        }
    }

private:
    QTcpSocket FSocket;
    QByteArray FReceived;
};

// A push client that records every text frame.
class TPushClient
{
public:
    TPushClient()
    {
        QObject::connect(&FSocket, &QWebSocket::textMessageReceived,
                         [this](const QString &AText) { Frames.append(AText); });
    }
    // True once connected; false as soon as the attempt fails.
    bool Open(const QUrl &AUrl)
    {
        bool settled = false;
        QObject context;
        QObject::connect(&FSocket, &QWebSocket::connected, &context, [&settled] { settled = true; });
        QObject::connect(&FSocket, &QWebSocket::disconnected, &context, [&settled] { settled = true; });
        QObject::connect(&FSocket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), &context,
                         [&settled] { settled = true; });
        FSocket.open(AUrl);
        (void)QTest::qWaitFor([&settled] { return settled; }, WaitMs);
        return FSocket.state() == QAbstractSocket::ConnectedState;
    }
    void Send(const QString &AText) { FSocket.sendTextMessage(AText); }
    void Subscribe(const QString &AChannel)
    {
        Send(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("op"), QStringLiteral("subscribe")},
                                                         {QStringLiteral("channel"), AChannel}})
                                   .toJson(QJsonDocument::Compact)));
    }
    void Unsubscribe(const QString &AChannel)
    {
        Send(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("op"), QStringLiteral("unsubscribe")},
                                                         {QStringLiteral("channel"), AChannel}})
                                   .toJson(QJsonDocument::Compact)));
    }
    // The texts of the publish frames of a channel, in arrival order.
    QStringList Published(const QString &AChannel) const
    {
        QStringList texts;
        for (const QString &frame : Frames) {
            const QJsonObject object = QJsonDocument::fromJson(frame.toUtf8()).object();
            if (object.value(QStringLiteral("op")).toString() == QLatin1String("publish")
                && object.value(QStringLiteral("channel")).toString() == AChannel)
                texts.append(object.value(QStringLiteral("text")).toString());
        }
        return texts;
    }
    QWebSocket &Socket() { return FSocket; }
    QStringList Frames;

private:
    QWebSocket FSocket;
};

// A server with the demo data and the control resource, fresh for every test.
class TServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TStandInOptions options;
        options.DataFolder = TStandInServer::DemoDataFolder();
        options.EnableControl = true;
        FThread = std::make_unique<TStandInServerThread>(options);
        QString error;
        ASSERT_TRUE(FThread->Start(&error)) << error.toStdString();
        ASSERT_NE(FThread->Port(), 0);
    }
    void TearDown() override { FThread.reset(); }

    TStandInServer &Server() { return FThread->Server(); }
    QUrl Url(const QString &AResourcePath) const { return FThread->Url(AResourcePath); }
    QUrl PushUrl() const
    {
        QUrl url = FThread->BaseUrl();
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/restapi"));
        return url;
    }
    THttpResult Get(const QString &APath, const QString &AUser = QStringLiteral("admin"),
                    const QString &APassword = QStringLiteral("admin"))
    {
        return Send(FManager, "GET", Url(APath), {}, BasicAuth(AUser, APassword));
    }
    THttpResult Post(const QString &APath, const QJsonObject &ABody, const QString &AUser = QStringLiteral("admin"),
                     const QString &APassword = QStringLiteral("admin"))
    {
        return Send(FManager, "POST", Url(APath), QJsonDocument(ABody).toJson(QJsonDocument::Compact),
                    BasicAuth(AUser, APassword));
    }

    // Opens the push connection and subscribes AClient to AChannel; true once the server has it.
    bool OpenAndSubscribe(TPushClient &AClient, const QString &AChannel)
    {
        if (!AClient.Open(PushUrl()))
            return false;
        AClient.Subscribe(AChannel);
        return QTest::qWaitFor([&] { return Server().IsSubscribed(AChannel); }, WaitMs);
    }

    QNetworkAccessManager FManager;
    std::unique_ptr<TStandInServerThread> FThread;
};

} // namespace StandInTest
