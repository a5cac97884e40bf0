// What a push connection may send is bounded, as request bodies are: the socket takes no login,
// so a stranger's huge frames, long messages, unread pongs and many connections must neither
// take the server's memory nor fill its log, while the client's own connection works as before.

#include "../StandInTestSupport.h"

#include "PeakResident.h"

#include <QFile>
#include <QUuid>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>

using namespace StandInTest;

namespace {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;

// The head of a masked client frame (RFC 6455) with a zero mask, so the payload goes as it is.
QByteArray FrameHead(quint8 AOpCode, quint64 ALength, bool AFinal = true)
{
    QByteArray head;
    head.append(char((AFinal ? 0x80 : 0x00) | AOpCode));
    if (ALength < 126) {
        head.append(char(0x80 | ALength));
    } else if (ALength <= 0xFFFF) {
        head.append(char(0x80 | 126));
        quint16 length = qToBigEndian(quint16(ALength));
        head.append(reinterpret_cast<const char *>(&length), 2);
    } else {
        head.append(char(0x80 | 127));
        quint64 length = qToBigEndian(ALength);
        head.append(reinterpret_cast<const char *>(&length), 8);
    }
    head.append(4, '\0');
    return head;
}

// A push connection spoken by hand: the upgrade, then frames written as the socket takes them,
// never more than a few MiB held at once.
class TRawPushClient
{
public:
    // True once the server answered the upgrade with 101.
    bool Upgrade(quint16 APort)
    {
        if (!FClient.Connect(APort))
            return false;
        FClient.Write("GET /restapi HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        const QByteArray answer = FClient.ReadUntil([](const QByteArray &AData) { return AData.contains("\r\n\r\n"); });
        FAnswer = answer.left(answer.indexOf("\r\n"));
        return FAnswer.startsWith("HTTP/1.1 101");
    }
    QByteArray AnswerLine() const { return FAnswer; }
    QByteArray Received() const { return FClient.Received(); }
    QTcpSocket &Socket() const { return FClient.Socket(); }

    // Starts writing a frame of ALength bytes of payload 'a'; the event loop writes on.
    void StartFrame(quint8 AOpCode, quint64 ALength)
    {
        FRemaining = ALength;
        QObject::connect(&Socket(), &QTcpSocket::bytesWritten, &Socket(), [this] { TopUp(); });
        Socket().write(FrameHead(AOpCode, ALength));
        TopUp();
    }
    bool Done() const { return FRemaining == 0 || Socket().state() != QAbstractSocket::ConnectedState; }
    qint64 Remaining() const { return qint64(FRemaining); }

private:
    void TopUp()
    {
        static const QByteArray piece(int(MiB), 'a');
        while (FRemaining > 0 && Socket().state() == QAbstractSocket::ConnectedState
               && Socket().bytesToWrite() < 2 * MiB) {
            const qint64 size = qMin<quint64>(quint64(piece.size()), FRemaining);
            Socket().write(size == piece.size() ? piece : piece.left(int(size)));
            FRemaining -= quint64(size);
        }
    }

    mutable TRawClient FClient;
    QByteArray FAnswer;
    quint64 FRemaining = 0;
};

} // namespace

// A server with the demo data that also writes its log to a file.
class PushLimitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        TStandInOptions options;
        options.DataFolder = TStandInServer::DemoDataFolder();
        options.EnableControl = true;
        options.LogFile = FFolder.filePath(QStringLiteral("server.log"));
        FThread = std::make_unique<TStandInServerThread>(options);
        QString error;
        ASSERT_TRUE(FThread->Start(&error)) << error.toStdString();
    }
    void TearDown() override { FThread.reset(); }

    TStandInServer &Server() { return FThread->Server(); }
    QUrl PushUrl() const
    {
        QUrl url = FThread->BaseUrl();
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/restapi"));
        return url;
    }
    QList<QByteArray> LogLines() const
    {
        QFile file(FFolder.filePath(QStringLiteral("server.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    }
    // The server's log lines of connections it closed with the close code.
    int ClosedWith(int ACode)
    {
        int count = 0;
        for (const QJsonObject &entry : Server().PushEvents(QStringLiteral("disconnect")))
            if (entry.value(QStringLiteral("closeCode")).toInt() == ACode)
                ++count;
        return count;
    }
    // What the client's push connection does: connect, identify, subscribe, receive.
    void ExpectTheClientsConnectionWorks()
    {
        TPushClient client;
        ASSERT_TRUE(client.Open(PushUrl()));
        const QString identification =
            QStringLiteral("{action: \"identification\", data: {computername:\"PC7\", clienttype:\"CLIENT\"}}");
        client.Send(identification);
        const QString channel = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        client.Subscribe(channel);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Server().IsSubscribed(channel); }, WaitMs));
        EXPECT_EQ(Server().IdentificationTexts().last(), identification);
        EXPECT_EQ(Server().Publish(channel, QStringLiteral("{\"message\":\"Finished\"}")), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.Published(channel).size() == 1; }, WaitMs));
    }

    QTemporaryDir FFolder;
    std::unique_ptr<TStandInServerThread> FThread;
};

TEST_F(PushLimitsTest, EightConnectionsSendingAHugeFrameEachAreClosedWithinABoundedMemory)
{
    constexpr int Connections = 8;
    constexpr quint64 FrameBytes = 100 * MiB;
    ASSERT_TRUE(ResetPeakResident());
    const qint64 before = PeakResident();
    ASSERT_GT(before, 0);

    std::vector<std::unique_ptr<TRawPushClient>> strangers;
    for (int i = 0; i < Connections; ++i) {
        strangers.push_back(std::make_unique<TRawPushClient>());
        ASSERT_TRUE(strangers.back()->Upgrade(FThread->Port())) << strangers.back()->AnswerLine().toStdString();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server().PushConnectionCount() == Connections; }, WaitMs));
    // A text frame, as the identification text comes: before the bound the whole of it was
    // taken in, turned into text and logged.
    for (auto &stranger : strangers)
        stranger->StartFrame(0x1, FrameBytes);
    const auto allDone = [&] {
        return std::all_of(strangers.begin(), strangers.end(), [](const auto &AClient) { return AClient->Done(); });
    };
    ASSERT_TRUE(QTest::qWaitFor(allDone, 5 * WaitMs));

    // Each connection is closed before its frame is through, with "message too big".
    for (auto &stranger : strangers) {
        EXPECT_GT(stranger->Remaining(), 0);
        EXPECT_TRUE(stranger->Socket().state() == QAbstractSocket::UnconnectedState
                    || stranger->Socket().waitForDisconnected(WaitMs));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return Server().PushConnectionCount() == 0; }, WaitMs));
    EXPECT_EQ(ClosedWith(1009), Connections);
    EXPECT_TRUE(Server().IdentificationTexts().isEmpty());

    // 800 MB were on their way; the server held a small part of it at most.
    const qint64 growth = PeakResident() - before;
    EXPECT_LT(growth, 160 * MiB) << "peak grew by " << growth / MiB << " MiB";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Server().PushBudget().InUse() == 0; }, WaitMs));

    ExpectTheClientsConnectionWorks();
    for (const QByteArray &line : LogLines())
        EXPECT_LT(line.size(), 300 * KiB);
}

TEST_F(PushLimitsTest, AMessageAboveTheBoundClosesItsConnectionAndALongOneIsLoggedCut)
{
    struct TCase
    {
        const char *Name;
        qint64 MessageBytes;
        qint64 FrameBytes;   // the sender's frame size: a message is cut into frames of it
        bool Taken;
    };
    const TCase cases[] = {
        {"a long message in one frame", 300 * KiB, MiB, true},
        {"a long message in many frames", 300 * KiB, 16 * KiB, true},
        {"one frame above the bound", TStandInServer::MaxPushMessageBytes + 1, 2 * MiB, false},
        {"many frames above the bound together", TStandInServer::MaxPushMessageBytes + 1, 16 * KiB, false},
        {"far above the bound", 4 * MiB, 2 * MiB, false},
    };
    char fill = 'a';
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ++fill;
        Server().ClearLog();
        TPushClient client;
        client.Socket().setOutgoingFrameSize(quint64(c.FrameBytes));
        ASSERT_TRUE(client.Open(PushUrl()));
        QSignalSpy disconnected(&client.Socket(), &QWebSocket::disconnected);
        const QString head = QStringLiteral("{action: \"identification\", data: {computername:\"");
        const QString tail = QStringLiteral("\"}}");
        const QString text = head + QString(int(c.MessageBytes) - head.size() - tail.size(), QLatin1Char(fill)) + tail;
        ASSERT_EQ(text.toUtf8().size(), c.MessageBytes);
        client.Send(text);
        if (c.Taken) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !Server().PushEvents(QStringLiteral("identification")).isEmpty(); }, WaitMs));
            // Kept whole for the tests, logged as a body is: its first 256 KiB.
            EXPECT_EQ(Server().IdentificationTexts().last(), text);
            const QList<QJsonObject> logged = Server().PushEvents(QStringLiteral("identification"));
            ASSERT_EQ(logged.size(), 1);
            EXPECT_EQ(logged[0].value(QStringLiteral("text")).toString(), text.left(256 * 1024));
            EXPECT_TRUE(logged[0].value(QStringLiteral("textCut")).toBool());
            EXPECT_EQ(logged[0].value(QStringLiteral("textSize")).toInteger(), c.MessageBytes);
            EXPECT_EQ(client.Socket().state(), QAbstractSocket::ConnectedState);
        } else {
            ASSERT_TRUE(disconnected.count() > 0 || disconnected.wait(WaitMs));
            EXPECT_EQ(client.Socket().closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
            EXPECT_TRUE(QTest::qWaitFor([&] { return ClosedWith(1009) == 1; }, WaitMs));
            EXPECT_TRUE(Server().PushEvents(QStringLiteral("identification")).isEmpty());
        }
    }
    ExpectTheClientsConnectionWorks();
    for (const QByteArray &line : LogLines())
        EXPECT_LT(line.size(), 300 * KiB);
}

TEST_F(PushLimitsTest, ConnectionsShareOneBoundedRoomAndRefusedOnesMayComeBack)
{
    const int fit = int(TStandInServer::MaxPushBytesAtOnce / TStandInServer::PushConnectionBytes);
    ASSERT_GE(fit, 8);
    std::vector<std::unique_ptr<TPushClient>> open;
    for (int i = 0; i < fit; ++i) {
        open.push_back(std::make_unique<TPushClient>());
        ASSERT_TRUE(open.back()->Open(PushUrl())) << i;
    }
    EXPECT_EQ(Server().PushBudget().InUse(), fit * TStandInServer::PushConnectionBytes);
    EXPECT_LE(Server().PushBudget().Peak(), TStandInServer::MaxPushBytesAtOnce);

    // One more does not fit: told to come back, and it may once another has gone.
    TRawPushClient refused;
    EXPECT_FALSE(refused.Upgrade(FThread->Port()));
    EXPECT_TRUE(refused.AnswerLine().startsWith("HTTP/1.1 503")) << refused.AnswerLine().toStdString();
    EXPECT_TRUE(refused.Received().contains("\r\nRetry-After: 1\r\n")) << refused.Received().toStdString();
    EXPECT_EQ(Server().PushEvents(QStringLiteral("full")).size(), 1);
    open.front()->Socket().close();
    open.erase(open.begin());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Server().PushBudget().InUse() < fit * TStandInServer::PushConnectionBytes; },
                                WaitMs));
    ExpectTheClientsConnectionWorks();

    open.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Server().PushBudget().InUse() == 0; }, WaitMs));
}

TEST_F(PushLimitsTest, AConnectionThatLeavesItsPongsUnreadIsEnded)
{
    TRawPushClient stranger;
    ASSERT_TRUE(stranger.Upgrade(FThread->Port()));
    // It reads nothing more: the kernel holds little for it, Qt nothing.
    stranger.Socket().setReadBufferSize(1);
    stranger.Socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    QByteArray pings;
    for (int i = 0; i < 1000; ++i)
        pings += FrameHead(0x9, 125) + QByteArray(125, 'p');
    QElapsedTimer clock;
    clock.start();
    while (stranger.Socket().state() == QAbstractSocket::ConnectedState && clock.elapsed() < 5 * WaitMs) {
        if (stranger.Socket().bytesToWrite() < MiB)
            stranger.Socket().write(pings);
        stranger.Socket().waitForBytesWritten(50);
        if (!Server().PushEvents(QStringLiteral("abort")).isEmpty())
            break;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Server().PushEvents(QStringLiteral("abort")).isEmpty(); }, WaitMs));
    EXPECT_EQ(Server().PushEvents(QStringLiteral("abort")).first().value(QStringLiteral("why")).toString(),
              QStringLiteral("unread answers"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Server().PushConnectionCount() == 0; }, WaitMs));
    ExpectTheClientsConnectionWorks();
}
