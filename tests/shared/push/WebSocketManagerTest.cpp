// The push connection against the stand-in server over real loopback WebSocket: server
// subscriptions for the first and last subscriber, renewal after every connect before the
// identification, reconnection after an aborted or refused connection, delivery to live
// subscribers only, and the connection built from the REST server's address.

#include "PushTestSupport.h"

#include "../rest/TlsTestServer.h"

#include <QSslConfiguration>
#include <QSslKey>
#include <QWebSocket>
#include <QWebSocketServer>

#ifdef KRD_HAVE_STANDINSERVER

using namespace PushTest;

namespace {

// Shared by the tests of this file, in the form that NewChannelID gives: upper case, without
// braces.
const QString Channel = QStringLiteral("0F8E4C1A-1111-4A2B-9C3D-ABCDEF012345");

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class WebSocketManagerTest : public TPushServerTest
{
};

} // namespace

// The manager tells the server about a channel when its first handler comes and when its last one
// goes; handlers in between change only the registry.
TEST_F(WebSocketManagerTest, TwoSubscribersShareOneServerSubscription)
{
    ConnectManager();
    ASSERT_TRUE(WaitIdentified());
    TSubscriber first;
    TSubscriber second;
    FManager->Subscribe(Channel, first.Handler());
    FManager->Subscribe(Channel, second.Handler());
    // Subscribe frames are on their way when the call returns. Flush sends a marker after them and
    // waits until the server has it, so the counts below are final and not merely early.
    ASSERT_TRUE(Flush());
    EXPECT_EQ(Count(QStringLiteral("subscribe:") + Channel), 1);
    EXPECT_TRUE(Server().IsSubscribed(Channel));

    // Publish answers 1 although two handlers listen: the server sends to one connection, and the
    // registry passes the text on to both.
    EXPECT_EQ(Server().Publish(Channel, QStringLiteral("one")), 1);
    ASSERT_TRUE(WaitFor([&] { return first.Received.size() == 1 && second.Received.size() == 1; }));
    EXPECT_EQ(first.Received, QStringList{QStringLiteral("one")});

    // The first to leave keeps the server subscription for the other.
    FManager->Unsubscribe(Channel, first.Handler());
    ASSERT_TRUE(Flush());
    // A count of zero proves something only because of the Flush before it; an unsubscribe frame
    // still under way would otherwise go unnoticed.
    EXPECT_EQ(Count(QStringLiteral("unsubscribe:") + Channel), 0);
    EXPECT_TRUE(Server().IsSubscribed(Channel));
    Server().Publish(Channel, QStringLiteral("two"));
    ASSERT_TRUE(WaitFor([&] { return second.Received.size() == 2; }));
    // Checked after second has its message, so the delivery of "two" is over and first was left
    // out of it.
    EXPECT_EQ(first.Received.size(), 1);

    FManager->Unsubscribe(Channel, second.Handler());
    ASSERT_TRUE(Flush());
    EXPECT_EQ(Count(QStringLiteral("unsubscribe:") + Channel), 1);
    EXPECT_FALSE(Server().IsSubscribed(Channel));
    EXPECT_FALSE(FRegistry->HasChannel(Channel));

    // Nothing goes to the server for an empty channel, or for leaving a channel twice.
    FManager->Subscribe(QString(), first.Handler());
    // second has already left, so this must not send another unsubscribe; the count below stays at
    // 1.
    FManager->Unsubscribe(Channel, second.Handler());
    ASSERT_TRUE(Flush());
    // PushLog writes kind and channel with a colon between them, so a subscription for an empty
    // channel would appear as exactly "subscribe:".
    EXPECT_EQ(Count(QStringLiteral("subscribe:")), 0);
    EXPECT_EQ(Count(QStringLiteral("unsubscribe:") + Channel), 1);
    EXPECT_TRUE(FRegistry->GetChannels().isEmpty());
}

// Subscriptions made without a connection are kept in the registry and sent on connecting, in the
// order they were made and ahead of the identification.
TEST_F(WebSocketManagerTest, ChannelsSubscribedWhileDisconnectedGoFirstOnConnect)
{
    TSubscriber screen;
    // The empty second argument leaves out the handler for disconnecting.
    FManager->AddConnectionEvents(TWebSocketNotifyEvent(&screen, &TSubscriber::Connected), {});
    const QString other = QStringLiteral("7D2A5B90-2222-4C3D-8E4F-0123456789AB");
    FManager->Subscribe(Channel, screen.Handler());
    FManager->Subscribe(other, screen.Handler());
    EXPECT_FALSE(FManager->IsConnected());
    EXPECT_TRUE(FManager->GetGUID().isEmpty());

    ConnectManager();
    ASSERT_TRUE(WaitIdentified());
    ASSERT_TRUE(Flush());
    // PushLog leaves out plain messages, so the marker of Flush does not show up in this list.
    EXPECT_EQ(PushLog(), (QStringList{QStringLiteral("connect"), QStringLiteral("subscribe:") + Channel,
                                      QStringLiteral("subscribe:") + other, QStringLiteral("identification")}));
    EXPECT_EQ(screen.Connects, 1);
    // The event passes the manager itself as the sender, so one screen can tell several managers
    // apart.
    EXPECT_EQ(screen.Sender, FManager.get());

    // The connection's GUID is the one the server welcomed it with.
    ASSERT_TRUE(WaitFor([&] { return !FManager->GetGUID().isEmpty(); }));
    // The GUID can arrive after the connection counts as open, hence the wait of its own before
    // the comparison with the server's record.
    EXPECT_EQ(FManager->GetGUID(), Server().PushEvents(QStringLiteral("connect")).first().value(QStringLiteral("guid")).toString());

    Server().Publish(other, QStringLiteral("{\"message\":\"x\"}"));
    ASSERT_TRUE(WaitFor([&] { return screen.Received.size() == 1; }));
    EXPECT_EQ(screen.Received.first(), QStringLiteral("{\"message\":\"x\"}"));
}

// The screen subscribes once, before the first connection. Everything after the abort, from the
// retry to the renewed subscription, has to come from the manager.
TEST_F(WebSocketManagerTest, AbortedConnectionComesBackSubscribesAndIdentifiesAgain)
{
    QStringList log;
    TSubscriber screen(&log, QStringLiteral("screen"));
    FManager->AddConnectionEvents(TWebSocketNotifyEvent(&screen, &TSubscriber::Connected),
                                  TWebSocketNotifyEvent(&screen, &TSubscriber::Disconnected));
    FManager->Subscribe(Channel, screen.Handler());
    ConnectManager();
    ASSERT_TRUE(WaitIdentified());
    Server().Publish(Channel, QStringLiteral("before"));
    ASSERT_TRUE(WaitFor([&] { return screen.Received.size() == 1; }));
    // Kept for the end, where the new connection must have another GUID.
    const QString firstGuid = FManager->GetGUID();

    QElapsedTimer clock;
    // Started before the abort, so the measured time covers the whole wait for the retry.
    clock.start();
    ASSERT_EQ(Server().AbortPushConnections(), 1);
    // The client learns of the abort through its event loop, so the event is waited for and not
    // expected at once.
    ASSERT_TRUE(WaitFor([&] { return screen.Disconnects == 1; }));
    EXPECT_FALSE(FManager->IsConnected());
    // Not at once: the retry waits for the interval.
    EXPECT_EQ(Server().IdentificationTexts().size(), 1);
    // The server keeps its list of identifications across connections, so the second connection is
    // done when there are two. The limit is longer by the interval that the manager waits.
    ASSERT_TRUE(WaitIdentified(2, WaitMs + ReconnectMs));
    // 300 * 8 / 10 gives a lower bound of 240 ms, which leaves room for a timer that fires a
    // little early.
    EXPECT_GE(clock.elapsed(), ReconnectMs * 8 / 10);
    EXPECT_EQ(screen.Connects, 2);
    ASSERT_TRUE(Flush());
    // The second half repeats the first: connect, subscribe, identification. The abort and the
    // disconnect stand between them once each, so there was no extra attempt that got through.
    EXPECT_EQ(PushLog(), (QStringList{QStringLiteral("connect"), QStringLiteral("subscribe:") + Channel,
                                      QStringLiteral("identification"), QStringLiteral("abort"),
                                      QStringLiteral("disconnect"), QStringLiteral("connect"),
                                      QStringLiteral("subscribe:") + Channel, QStringLiteral("identification")}));

    Server().Publish(Channel, QStringLiteral("after"));
    ASSERT_TRUE(WaitFor([&] { return screen.Received.size() == 2; }));
    EXPECT_EQ(screen.Received.last(), QStringLiteral("after"));
    ASSERT_TRUE(WaitFor([&] { return !FManager->GetGUID().isEmpty(); }));
    EXPECT_NE(FManager->GetGUID(), firstGuid);
}

// A refused attempt must lead to another one, not end the retries. The server refuses for 5 * 300
// = 1500 ms, which is long enough for several attempts.
TEST_F(WebSocketManagerTest, RefusedConnectionIsTriedAgainUntilTheServerTakesIt)
{
    TSubscriber screen;
    ConnectManager();
    ASSERT_TRUE(WaitIdentified());
    // Refused for a while (the open connection is aborted): every attempt gets 503.
    Server().RefusePush(5 * ReconnectMs);
    ASSERT_TRUE(WaitFor([&] { return !FManager->IsConnected(); }));
    // Subscribed while the connection is down: goes to the server on the next connect.
    FManager->Subscribe(Channel, screen.Handler());
    // Allows the refusal time on top of the usual limit, since the second identification cannot
    // arrive before it is over.
    ASSERT_TRUE(WaitIdentified(2, WaitMs + 5 * ReconnectMs));
    // How many attempts fall into the 1500 ms depends on timing, so only one is demanded.
    EXPECT_GE(Count(QStringLiteral("refused")), 1);
    ASSERT_TRUE(Flush());
    const QStringList log = PushLog();
    // For the same reason just the part from the last connect on is compared; the number of
    // entries before it varies.
    const qsizetype lastConnect = log.lastIndexOf(QStringLiteral("connect"));
    EXPECT_EQ(log.mid(lastConnect), (QStringList{QStringLiteral("connect"), QStringLiteral("subscribe:") + Channel,
                                                 QStringLiteral("identification")}));
    Server().Publish(Channel, QStringLiteral("back"));
    // The whole list is compared, so a second delivery of the same text would fail as well.
    EXPECT_TRUE(WaitFor([&] { return screen.Received == QStringList{QStringLiteral("back")}; }));
}

// Disconnect is final until the next Connect, unlike a lost connection, which is tried again.
TEST_F(WebSocketManagerTest, DisconnectEndsTheConnectionAndTheRetries)
{
    TSubscriber screen;
    FManager->AddConnectionEvents({}, TWebSocketNotifyEvent(&screen, &TSubscriber::Disconnected));
    FManager->Subscribe(Channel, screen.Handler());
    ConnectManager();
    ASSERT_TRUE(WaitIdentified());
    FManager->Disconnect();
    // Checked without a wait: the handler has been called by the time Disconnect returns.
    EXPECT_EQ(screen.Disconnects, 1);
    EXPECT_FALSE(FManager->IsActive());
    EXPECT_TRUE(FManager->GetGUID().isEmpty());
    // The server runs in its own thread and sees the end a little later, so this has to be waited
    // for.
    ASSERT_TRUE(WaitFor([&] { return Server().PushConnectionCount() == 0; }));
    // Three intervals, 900 ms, in which the event loop runs. A timer left over from the connection
    // would fire here and show as a second connect in the next line.
    QTest::qWait(3 * ReconnectMs);
    EXPECT_EQ(Server().PushEvents(QStringLiteral("connect")).size(), 1);
    // The subscription stays in the registry and returns with the next connection.
    EXPECT_TRUE(FRegistry->HasChannel(Channel));
    ConnectManager();
    ASSERT_TRUE(WaitIdentified(2));
    ASSERT_TRUE(Flush());
    // One subscribe frame for each of the two connections, although the screen subscribed once.
    EXPECT_EQ(Count(QStringLiteral("subscribe:") + Channel), 2);
    // Removed handlers are not told any more.
    FManager->RemoveConnectionEvents({}, TWebSocketNotifyEvent(&screen, &TSubscriber::Disconnected));
    FManager->Disconnect();
    // Still 1 from the first Disconnect, although a second connection has ended since.
    EXPECT_EQ(screen.Disconnects, 1);
}

// The screen that is freed shares Channel with another one and has a second channel to itself, so
// one test covers a channel that stays and one that goes.
TEST_F(WebSocketManagerTest, FreedScreenIsNeverCalledAndLeavesItsChannels)
{
    QStringList log;
    // The log is declared before both subscribers and outlives them, so a late call for the freed
    // one would still be compared against it.
    TSubscriber stays(&log, QStringLiteral("stays"));
    auto leaves = std::make_unique<TSubscriber>(&log, QStringLiteral("leaves"));
    const QString alone = QStringLiteral("5B6C7D8E-3333-4F00-9A1B-2C3D4E5F6A7B");
    ConnectManager();
    ASSERT_TRUE(WaitIdentified());
    // Both connection events are registered for the screen that goes, so the reconnection further
    // down would call into freed memory if they were not guarded.
    FManager->AddConnectionEvents(TWebSocketNotifyEvent(leaves.get(), &TSubscriber::Connected),
                                  TWebSocketNotifyEvent(leaves.get(), &TSubscriber::Disconnected));
    FManager->Subscribe(Channel, leaves->Handler());
    FManager->Subscribe(Channel, stays.Handler());
    FManager->Subscribe(alone, leaves->Handler());
    ASSERT_TRUE(Flush());
    ASSERT_TRUE(Server().IsSubscribed(alone));

    leaves.reset();   // without unsubscribing
    ASSERT_TRUE(Flush());
    // Freeing the screen has the effect of unsubscribing it: alone has lost its last handler and
    // is given up at the server, while Channel still has stays.
    EXPECT_EQ(Count(QStringLiteral("unsubscribe:") + alone), 1);
    EXPECT_EQ(Count(QStringLiteral("unsubscribe:") + Channel), 0);
    EXPECT_FALSE(FRegistry->HasChannel(alone));
    // The dead handler has been taken out of the registry, not merely passed over during delivery.
    EXPECT_EQ(FRegistry->HandlerCount(Channel), 1);

    Server().Publish(Channel, QStringLiteral("m"));
    ASSERT_TRUE(WaitFor([&] { return !log.isEmpty(); }));
    // Connection events of the freed screen are skipped as well.
    Server().AbortPushConnections();
    ASSERT_TRUE(WaitIdentified(2, WaitMs + ReconnectMs));
    Server().Publish(Channel, QStringLiteral("n"));
    ASSERT_TRUE(WaitFor([&] { return log.size() == 2; }));
    // Exactly two entries, both from stays: one before and one after the reconnection. A call to
    // the freed screen would have added a line starting with "leaves:".
    EXPECT_EQ(log, (QStringList{QStringLiteral("stays:") + Channel + QStringLiteral("=m"),
                                QStringLiteral("stays:") + Channel + QStringLiteral("=n")}));
}

// Send encodes the UTF-8 bytes of the text as Base64 and breaks the result into lines of 76
// characters.
TEST_F(WebSocketManagerTest, SendWritesBase64InLinesOf76)
{
    ConnectManager();
    ASSERT_TRUE(WaitIdentified());
    // One copy has 11 characters but 12 bytes, as "ë" takes two. Twenty copies are 240 bytes and
    // 320 Base64 characters, which makes four full lines and a last one of 16.
    const QString text = QStringLiteral("Zoë's farm ").repeated(20);
    FManager->Send(text);
    ASSERT_TRUE(WaitFor([&] { return Server().PushMessages().size() == 1; }));
    const QString sent = Server().PushMessages().first();
    const QStringList lines = sent.split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 2);
    // Both sides are true or both false: a line has 76 characters exactly when another one
    // follows. This needs a text whose last line is shorter, so keep that in mind when changing
    // the text above.
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].size() == 76, i + 1 < lines.size()) << i;
    EXPECT_LE(lines.last().size(), 76);
    // Joining the lines without their breaks must give back the text, including the letter beyond
    // ASCII.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(lines.join(QString()).toLatin1())), text);
}

// The push address follows from the REST address: http becomes ws, https becomes wss, the host
// stays and the path is restapi. The first part really connects, the table checks only the
// address.
TEST_F(WebSocketManagerTest, ConnectsToTheRestServerTheActionManagerNames)
{
    RestTest::TTestRestActionManager rest;
    rest.SetProto(QStringLiteral("http://"));
    rest.SetServer(QStringLiteral("127.0.0.1"));
    rest.SetPort(FThread->Port());
    FManager->ConnectToRestServer(rest, [] { return Identification; });
    EXPECT_EQ(FManager->Url().toString(), QStringLiteral("ws://127.0.0.1:%1/restapi").arg(FThread->Port()));
    ASSERT_TRUE(WaitIdentified());
    // The identification comes from the function passed in and was sent once for the one
    // connection.
    EXPECT_EQ(Server().IdentificationTexts(), QStringList{Identification});
    FManager->Disconnect();

    // Port 80 is what the login keeps for an address without one: the scheme's default port.
    struct TCase
    {
        QString Proto;
        qint32 Port;
        QString Url;
    };
    // Port 80 with https turns into 443, while 8443 is kept. Port 0 with http turns into 80. The
    // scheme is recognised in any case, as the entry with HTTPS shows.
    const TCase cases[] = {
        {QStringLiteral("https://"), 80, QStringLiteral("wss://127.0.0.1:443/restapi")},
        {QStringLiteral("HTTPS://"), 80, QStringLiteral("wss://127.0.0.1:443/restapi")},
        {QStringLiteral("https://"), 8443, QStringLiteral("wss://127.0.0.1:8443/restapi")},
        {QStringLiteral("http://"), 80, QStringLiteral("ws://127.0.0.1:80/restapi")},
        {QStringLiteral("http://"), 0, QStringLiteral("ws://127.0.0.1:80/restapi")},
        {QStringLiteral("http://"), 8080, QStringLiteral("ws://127.0.0.1:8080/restapi")},
    };
    for (const TCase &c : cases) {
        rest.SetProto(c.Proto);
        rest.SetPort(c.Port);
        // No identification function is given, and nothing has to listen on these ports: the
        // address is readable right after the call, before any connection stands.
        FManager->ConnectToRestServer(rest, {});
        EXPECT_EQ(FManager->Url().toString(), c.Url) << c.Proto.toStdString() << c.Port;
        // Ends the attempt, so no retry for this address runs on into the next case.
        FManager->Disconnect();
    }
}

// TLS: a WebSocket server that speaks TLS 1.2 only, with a self-signed certificate.
TEST(WebSocketManagerTlsTest, Tls12ServerIsReachedWhenItsHostIsAccepted)
{
    // Without TLS support in Qt the server could not start in secure mode, so the test is skipped,
    // not failed.
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QWebSocketServer server(QStringLiteral("tls"), QWebSocketServer::SecureMode);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(RestTest::SelfSignedCertificate, QSsl::Pem));
    configuration.setPrivateKey(QSslKey(RestTest::SelfSignedKey, QSsl::Rsa, QSsl::Pem));
    configuration.setProtocol(QSsl::TlsV1_2);
    // The server asks the client for no certificate. What is tested is the client's check of the
    // server.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server.setSslConfiguration(configuration);
    // Port 0 lets the system pick a free port, which is read back with serverPort for connecting.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QStringList frames;
    // The server hands its sockets over to the caller, so they are collected here and deleted at
    // the end of the test.
    QList<QWebSocket *> peers;
    QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
        // One signal may stand for more than one waiting connection, so all of them are taken.
        while (QWebSocket *peer = server.nextPendingConnection()) {
            peers.append(peer);
            QObject::connect(peer, &QWebSocket::textMessageReceived, [&frames](const QString &AText) { frames.append(AText); });
        }
    });

    auto registry = std::make_shared<TCallBackManager>();
    TSubscriber screen;
    {
        // Not accepted: a self-signed certificate for another name keeps the connection out.
        TWebSocketManager manager(registry, 200);
        manager.Connect(QStringLiteral("127.0.0.1"), server.serverPort(), QStringLiteral("restapi"), {}, true);
        // With an interval of 200 ms this leaves time for the first attempt and for retries, so a
        // later one that got through would be noticed too.
        QTest::qWait(600);
        EXPECT_FALSE(manager.IsConnected());
        EXPECT_TRUE(frames.isEmpty());
    }
    TWebSocketManager manager(registry, 200);
    // Set before Connect, so the first handshake already knows which host may show an invalid
    // certificate.
    manager.SetAcceptedInvalidCertificateHosts({QStringLiteral("127.0.0.1")});
    // Subscribed before connecting, which is why the subscribe frame has to arrive ahead of the
    // identification below.
    manager.Subscribe(Channel, screen.Handler());
    manager.Connect(QStringLiteral("127.0.0.1"), server.serverPort(), QStringLiteral("restapi"),
                    [] { return QStringLiteral("ident"); }, true);
    EXPECT_EQ(manager.Url().scheme(), QStringLiteral("wss"));
    // Two frames and no more: the subscription and the identification, both readable as sent and
    // not in Base64.
    ASSERT_TRUE(WaitFor([&] { return frames.size() == 2; }));
    EXPECT_EQ(frames, (QStringList{QStringLiteral("{\"op\":\"subscribe\",\"channel\":\"%1\"}").arg(Channel),
                                   QStringLiteral("ident")}));
    ASSERT_FALSE(peers.isEmpty());
    // The last socket belongs to the connection now open. The screen must get only the text
    // member, not the whole frame.
    peers.last()->sendTextMessage(QStringLiteral("{\"op\":\"publish\",\"channel\":\"%1\",\"text\":\"secure\"}").arg(Channel));
    EXPECT_TRUE(WaitFor([&] { return screen.Received == QStringList{QStringLiteral("secure")}; }));
    // Ends the connection from the client's side first; deleting the sockets under an active
    // manager would look like a lost connection and start a retry.
    manager.Disconnect();
    qDeleteAll(peers);
}

// Looks at the manager of the process without connecting it, since it is shared with whatever else
// runs in the process.
TEST(WebSocketManagerSingletonTest, ProcessManagerIsMadeOnceWithTheProcessRegistry)
{
    const std::shared_ptr<IWebSocketManager> manager = GetWebSocketManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetWebSocketManager(), manager);
    // The cast gives a plain pointer without ownership; manager keeps the object alive for the
    // checks below.
    auto *concrete = dynamic_cast<TWebSocketManager *>(manager.get());
    ASSERT_NE(concrete, nullptr);
    EXPECT_EQ(concrete->ReconnectInterval(), TWebSocketManager::DefaultReconnectIntervalMs);
    EXPECT_EQ(TWebSocketManager::DefaultReconnectIntervalMs, 5000);
    // Compares addresses: the manager must use the very registry that GetCallBackManager gives, or
    // handlers subscribed through one would be unknown to the other.
    EXPECT_EQ(&concrete->CallBackManager(), GetCallBackManager().get());
    // Making the manager opens no connection; that takes a call of Connect.
    EXPECT_FALSE(concrete->IsActive());
    EXPECT_TRUE(manager->GetGUID().isEmpty());
}

#endif
