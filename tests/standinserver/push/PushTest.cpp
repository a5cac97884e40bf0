// The push connection over real WebSocket on the REST port: welcome, subscriptions, publishing,
// the identification text, and aborted or refused connections.

#include "../StandInTestSupport.h"

using namespace StandInTest;

namespace {

// Text that is not a JSON object gives an empty object, so lookups on it yield empty strings and
// an expectation fails instead of the parse.
QJsonObject Frame(const QString &AText)
{
    return QJsonDocument::fromJson(AText.toUtf8()).object();
}

} // namespace

TEST_F(TServerTest, PushConnectionIsWelcomedAndKeepsTheIdentificationTextAsItCame)
{
    TPushClient client;
    ASSERT_TRUE(client.Open(PushUrl()));
    // The welcome comes asynchronously; qWaitFor keeps the event loop running until it is there.
    // The ASSERT matters because first() must not be called on an empty list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.Frames.isEmpty(); }, WaitMs));
    const QJsonObject welcome = Frame(client.Frames.first());
    EXPECT_EQ(welcome.value(QStringLiteral("op")).toString(), QStringLiteral("welcome"));
    const QString guid = welcome.value(QStringLiteral("guid")).toString();
    // fromString gives a null QUuid for text that is no GUID, so this checks the format.
    EXPECT_FALSE(QUuid::fromString(guid).isNull());

    // Not strict JSON, with a double quote in the computer name: kept to the letter.
    const QString identification =
        QStringLiteral("{action: \"identification\", data: {computername:\"PC\"7\", clienttype:\"CLIENT\"}}");
    client.Send(identification);
    client.Send(QStringLiteral("{\"op\":\"message\",\"text\":\"hello\"}"));
    // WebSocket frames keep their order, so once the message has been counted the identification
    // sent before it has arrived too, and one wait covers both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server().PushMessages().size() == 1; }, WaitMs));
    EXPECT_EQ(Server().IdentificationTexts(), QStringList{identification});
    EXPECT_EQ(Server().PushMessages(), QStringList{QStringLiteral("hello")});

    const QList<QJsonObject> events = Server().PushEvents();
    // Stops the test before the indexed reads below; more than three events are allowed.
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events[0].value(QStringLiteral("ws")).toString(), QStringLiteral("connect"));
    EXPECT_EQ(events[0].value(QStringLiteral("guid")).toString(), guid);
    EXPECT_EQ(events[1].value(QStringLiteral("ws")).toString(), QStringLiteral("identification"));
    EXPECT_EQ(events[1].value(QStringLiteral("text")).toString(), identification);
    EXPECT_EQ(events[2].value(QStringLiteral("ws")).toString(), QStringLiteral("message"));

    client.Socket().close();
    // The close is handled asynchronously, so the count has to drop before the disconnect event is
    // looked up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Server().PushConnectionCount() == 0; }, WaitMs));
    EXPECT_EQ(Server().PushEvents(QStringLiteral("disconnect")).size(), 1);
}

TEST_F(TServerTest, PublishReachesTheSubscribersOfTheChannelOnly)
{
    TPushClient first;
    TPushClient second;
    ASSERT_TRUE(first.Open(PushUrl()));
    ASSERT_TRUE(second.Open(PushUrl()));
    const QString channel = QStringLiteral("0F8E4C1A-1111-4A2B-9C3D-ABCDEF012345");
    first.Subscribe(channel);
    second.Subscribe(QStringLiteral("other"));
    // Subscribing only sends a frame. Publishing before both are registered could count 0
    // receivers, and the silence of the second client would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server().IsSubscribed(channel) && Server().IsSubscribed(QStringLiteral("other")); },
                                WaitMs));
    const QMap<QString, QStringList> subscriptions = Server().Subscriptions();
    EXPECT_EQ(subscriptions.size(), 2);
    EXPECT_TRUE(subscriptions.values().contains(QStringList{channel}));

    EXPECT_EQ(Server().Publish(channel, QStringLiteral("{\"message\":\"one\"}")), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.Published(channel).size() == 1; }, WaitMs));
    EXPECT_EQ(first.Published(channel).first(), QStringLiteral("{\"message\":\"one\"}"));
    // A frame that must not come cannot be waited for, so the event loop runs 50 ms to let a
    // misdirected one show up.
    QTest::qWait(50);
    EXPECT_TRUE(second.Published(channel).isEmpty());

    // After unsubscribing nothing more arrives; publishing reaches nobody.
    first.Unsubscribe(channel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Server().IsSubscribed(channel); }, WaitMs));
    EXPECT_EQ(Server().Publish(channel, QStringLiteral("two")), 0);
    const QJsonObject last = Server().PushEvents(QStringLiteral("publish")).last();
    EXPECT_EQ(last.value(QStringLiteral("receivers")).toInt(), 0);
    EXPECT_EQ(last.value(QStringLiteral("text")).toString(), QStringLiteral("two"));

    // The control resource publishes too.
    const THttpResult published =
        Send(FManager, "POST", FThread->BaseUrl().resolved(QUrl(QStringLiteral("/__control/publish"))),
             QJsonDocument(QJsonObject{{QStringLiteral("channel"), QStringLiteral("other")},
                                       {QStringLiteral("text"), QStringLiteral("three")}})
                 .toJson());
    // One receiver: the second client, still subscribed to "other"; the first one never subscribed
    // to it.
    EXPECT_EQ(published.Object().value(QStringLiteral("receivers")).toInt(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.Published(QStringLiteral("other")) == QStringList{QStringLiteral("three")}; },
                                WaitMs));
}

TEST_F(TServerTest, PushOnlyOnTheRestapiResource)
{
    TPushClient client;
    QUrl url = PushUrl();
    url.setPath(QStringLiteral("/elsewhere"));
    EXPECT_FALSE(client.Open(url));
    EXPECT_EQ(Server().PushConnectionCount(), 0);
    // The REST API still answers on the same port.
    EXPECT_EQ(Get(QStringLiteral("/version")).Status, 200);
}

TEST_F(TServerTest, AbortedAndRefusedPushConnections)
{
    TPushClient client;
    ASSERT_TRUE(client.Open(PushUrl()));
    // AbortPushConnections returns how many it closed, so the server must have counted the
    // connection first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server().PushConnectionCount() == 1; }, WaitMs));
    // The spy has to exist before the abort, or a signal emitted in the meantime would be lost.
    QSignalSpy disconnected(&client.Socket(), &QWebSocket::disconnected);
    EXPECT_EQ(Server().AbortPushConnections(), 1);
    // wait() reports only signals emitted after it starts, so the count is tested first.
    EXPECT_TRUE(disconnected.count() > 0 || disconnected.wait(WaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Server().PushConnectionCount() == 0; }, WaitMs));

    // The refusal lasts its time and no longer: windows wide enough for a loaded machine.
    QElapsedTimer clock;
    // Started before the refusal, so the elapsed time includes all of it; 1400 against 1500 leaves
    // 100 ms of tolerance.
    clock.start();
    Server().RefusePush(1500);
    TPushClient refused;
    EXPECT_FALSE(refused.Open(PushUrl()));
    // Counted before the retries below, which can add refusals of their own.
    EXPECT_EQ(Server().PushEvents(QStringLiteral("refused")).size(), 1);
    TPushClient later;
    // Each poll makes a fresh attempt, and the limit adds the 1500 ms of refusal to the usual
    // wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return later.Open(PushUrl()); }, WaitMs + 1500));
    EXPECT_GE(clock.elapsed(), 1400);

    // Refusing aborts the open ones too, through the control resource.
    QSignalSpy laterDown(&later.Socket(), &QWebSocket::disconnected);
    // The resource takes seconds where RefusePush takes milliseconds; 30 keeps the refusal in
    // force for the attempt at the end.
    const THttpResult set = Send(FManager, "POST", FThread->BaseUrl().resolved(QUrl(QStringLiteral("/__control/push/refuse"))),
                                 QJsonDocument(QJsonObject{{QStringLiteral("seconds"), 30}}).toJson());
    EXPECT_EQ(set.Status, 204);
    EXPECT_TRUE(laterDown.count() > 0 || laterDown.wait(WaitMs));
    TPushClient again;
    EXPECT_FALSE(again.Open(PushUrl()));
}
