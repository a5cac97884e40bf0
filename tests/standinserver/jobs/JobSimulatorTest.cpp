// The job simulator: a start request answers a worker id, then progress, "finished" or "error"
// messages arrive on the channel the request named, as plain JSON or Base64, once subscribed.

#include "../StandInTestSupport.h"

#include <QRegularExpression>

using namespace StandInTest;

namespace {

// A progress message decoded as the client does: JSON when it is braced, else Base64 of it.
QJsonObject Decode(const QString &AText)
{
    // Both braces are tested, and the Base64 alphabet has neither, so the two forms cannot be
    // mistaken for each other. Text that is neither yields an empty object, whose lookups give
    // empty strings and false, so a bad message fails in the caller's checks.
    const QByteArray json = AText.startsWith(QLatin1Char('{')) && AText.endsWith(QLatin1Char('}'))
                                ? AText.toUtf8()
                                : QByteArray::fromBase64(AText.toLatin1());
    return QJsonDocument::fromJson(json).object();
}

// Only upper-case hexadecimal in the 8-4-4-4-12 grouping with both braces passes; the same id in
// lower case does not. The expression is static so that it is built once.
bool IsWorkerId(const QString &AText)
{
    static const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    return form.match(AText).hasMatch();
}

// A fresh id on each call keeps one test's messages apart from another's. It holds only
// hexadecimal digits and hyphens, so it can go into a query string without escaping.
QString NewChannel()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The key here is WSCallBackID with a capital B, while the laboratory query and the upload body
// below spell it WSCallbackID. Keep each spelling where it is, as the tests cover both.
QJsonObject SyncParams(const QString &AChannel, qint64 AFarmID)
{
    return QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TWebServiceSyncParams")},
                       {QStringLiteral("WSCallBackID"), AChannel},
                       {QStringLiteral("FarmID"), AFarmID},
                       {QStringLiteral("UseTestURL"), false},
                       {QStringLiteral("TargetID"), QStringLiteral("9999999")},
                       {QStringLiteral("TargetType"), 0},
                       {QStringLiteral("ForceUpdate"), false}};
}

} // namespace

TEST_F(TServerTest, RefreshJobReportsProgressThenFinished)
{
    TStandInJobScript script;
    // Three steps give three progress messages, and the job's end adds one more, which makes the
    // four counted below.
    script.Steps = 3;
    script.IntervalMs = 10;
    Server().SetJobScript(QStringLiteral("/farms/refreshanimals"), script);

    TPushClient client;
    const QString channel = NewChannel();
    ASSERT_TRUE(OpenAndSubscribe(client, channel));

    const THttpResult started = Post(QStringLiteral("/farms/refreshanimals"), SyncParams(channel, 1));
    ASSERT_EQ(started.Status, 200);
    const QJsonObject worker = started.Object();
    EXPECT_EQ(worker.value(QStringLiteral("ClassName")).toString(), QStringLiteral("TKRDWorkerResponse"));
    const QString workerId = worker.value(QStringLiteral("WorkerID")).toString();
    EXPECT_TRUE(IsWorkerId(workerId)) << workerId.toStdString();

    // The wait is for an exact count, so a surplus message that arrives between two polls also
    // lets it run out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Published(channel).size() == 4; }, WaitMs));
    const QStringList texts = client.Published(channel);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(texts[i].startsWith(QLatin1Char('{'))) << i;
        const QJsonObject message = Decode(texts[i]);
        EXPECT_EQ(message.value(QStringLiteral("workerid")).toString(), workerId) << i;
        // The request named only farm 1, so the server itself has to look up this number.
        EXPECT_EQ(message.value(QStringLiteral("ubn")).toString(), QStringLiteral("1234567")) << i;
        // The key must be missing altogether; an empty error text would fail here.
        EXPECT_FALSE(message.contains(QStringLiteral("error"))) << i;
        EXPECT_EQ(message.value(QStringLiteral("finished")).toBool(), i == 3) << i;
        EXPECT_FALSE(message.value(QStringLiteral("message")).toString().isEmpty()) << i;
    }
    // Holding the last message does not prove that the job has already left the count, so the
    // count is polled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Server().RunningJobCount() == 0; }, WaitMs));
    // The server's own record must agree with what the client received: nothing lost, and nothing
    // published elsewhere.
    EXPECT_EQ(Server().PushEvents(QStringLiteral("publish")).size(), 4);
}

TEST_F(TServerTest, JobWaitsForItsChannelToBeSubscribed)
{
    TStandInJobScript script;
    script.Steps = 1;
    script.IntervalMs = 5;
    Server().SetJobScript(QString(), script);  // the default of every job resource
    const QString channel = NewChannel();
    const THttpResult started = Post(QStringLiteral("/farms/refreshmilkings"), SyncParams(channel, 2));
    ASSERT_EQ(started.Status, 200);
    // 100 ms is twenty intervals of 5 ms, so a job that did not wait would have published both its
    // messages by now.
    QTest::qWait(100);
    // A job that waits for its subscriber already counts as running.
    EXPECT_EQ(Server().RunningJobCount(), 1);
    EXPECT_TRUE(Server().PushEvents(QStringLiteral("publish")).isEmpty());

    TPushClient client;
    ASSERT_TRUE(client.Open(PushUrl()));
    client.Subscribe(channel);
    // One step and the final message make two. Neither was lost by subscribing late, because the
    // job had not begun its steps.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Published(channel).size() == 2; }, WaitMs));
    EXPECT_EQ(Decode(client.Published(channel).last()).value(QStringLiteral("ubn")).toString(), QStringLiteral("2345678"));
    EXPECT_TRUE(Decode(client.Published(channel).last()).value(QStringLiteral("finished")).toBool());
}

TEST_F(TServerTest, FailingJobInBase64EndsWithTheError)
{
    TStandInJobScript script;
    // Two steps and the closing error make the three messages expected below; the error takes the
    // place of the "finished" message.
    script.Steps = 2;
    script.IntervalMs = 5;
    script.Fail = true;
    script.ErrorText = QStringLiteral("Registry unreachable");
    script.Base64 = true;
    Server().SetJobScript(QStringLiteral("/labresults/synchronize"), script);

    TPushClient client;
    const QString channel = NewChannel();
    ASSERT_TRUE(OpenAndSubscribe(client, channel));
    // The laboratory job names its channel in the query and sends no body.
    QUrl url = Url(QStringLiteral("/labresults/synchronize"));
    url.setQuery(QStringLiteral("WSCallbackID=") + channel);
    const THttpResult started = Send(FManager, "POST", url, {}, BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")));
    ASSERT_EQ(started.Status, 200);
    const QString workerId = started.Object().value(QStringLiteral("WorkerID")).toString();

    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Published(channel).size() == 3; }, WaitMs));
    const QStringList texts = client.Published(channel);
    for (const QString &text : texts) {
        // An opening brace would mean plain JSON, so its absence, together with a worker id that
        // decodes correctly, shows that each message was encoded.
        EXPECT_FALSE(text.startsWith(QLatin1Char('{')));
        EXPECT_EQ(Decode(text).value(QStringLiteral("workerid")).toString(), workerId);
    }
    const QJsonObject last = Decode(texts.last());
    EXPECT_EQ(last.value(QStringLiteral("error")).toString(), QStringLiteral("Registry unreachable"));
    // A failed job never reports itself finished, so a client that waits only for "finished" would
    // wait forever; it has to look at "error" too.
    EXPECT_FALSE(last.value(QStringLiteral("finished")).toBool());
    EXPECT_TRUE(Decode(texts.first()).value(QStringLiteral("error")).toString().isEmpty());
}

TEST_F(TServerTest, TerminatedWorkerStopsWithAFinalMessage)
{
    TStandInJobScript script;
    // A thousand steps 20 ms apart take about 20 seconds, so the job cannot end by itself before
    // the terminate request reaches it.
    script.Steps = 1000;
    script.IntervalMs = 20;
    Server().SetJobScript(QStringLiteral("/farms/refreshanimals"), script);
    TPushClient client;
    const QString channel = NewChannel();
    ASSERT_TRUE(OpenAndSubscribe(client, channel));
    const QString workerId =
        Post(QStringLiteral("/farms/refreshanimals"), SyncParams(channel, 3)).Object().value(QStringLiteral("WorkerID")).toString();
    // At least two, not exactly two: messages keep coming every 20 ms and the count may pass two
    // between polls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Published(channel).size() >= 2; }, WaitMs));

    const QJsonObject terminate{{QStringLiteral("ClassName"), QStringLiteral("TKRDWorkerTerminate")},
                                {QStringLiteral("WorkerID"), workerId}};
    EXPECT_EQ(Post(QStringLiteral("/worker/terminate"), terminate).Status, 200);
    // Progress messages sent before the termination may still come in, so only the latest text is
    // examined, again on each poll.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QStringList texts = client.Published(channel);
        return !texts.isEmpty() && Decode(texts.last()).value(QStringLiteral("finished")).toBool();
    }, WaitMs));
    const int count = static_cast<int>(client.Published(channel).size());
    // 100 ms is five intervals, so a worker that was still alive would add messages and change the
    // count.
    QTest::qWait(100);
    EXPECT_EQ(client.Published(channel).size(), count);
    EXPECT_EQ(Server().RunningJobCount(), 0);
    // The same request that gave 200 now gives 404, since a worker that has ended is no longer
    // known.
    EXPECT_EQ(Post(QStringLiteral("/worker/terminate"), terminate).Status, 404);
}

TEST_F(TServerTest, UploadJobNamesTheFileAndStartRequestsNeedAChannel)
{
    TStandInJobScript script;
    script.Steps = 1;
    script.IntervalMs = 5;
    Server().SetJobScript(QStringLiteral("/basisrund"), script);
    TPushClient client;
    const QString channel = NewChannel();
    ASSERT_TRUE(OpenAndSubscribe(client, channel));
    const QJsonObject upload{{QStringLiteral("ClassName"), QStringLiteral("TCallbackResultFile")},
                             {QStringLiteral("WSCallbackID"), channel},
                             {QStringLiteral("FileName"), QStringLiteral("basis.csv")},
                             {QStringLiteral("FileContent"), QString::fromLatin1(QByteArray("a;b\n").toBase64())}};
    EXPECT_EQ(Post(QStringLiteral("/basisrund"), upload).Status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Published(channel).size() == 2; }, WaitMs));
    // An upload has no farm to name, so its progress message carries the name of the sent file
    // under "file".
    EXPECT_EQ(Decode(client.Published(channel).first()).value(QStringLiteral("file")).toString(), QStringLiteral("basis.csv"));

    // The farm alone is not enough: without a channel there is nowhere to report to, so the start
    // is refused with 400.
    EXPECT_EQ(Post(QStringLiteral("/farms/refreshmprs"), QJsonObject{{QStringLiteral("FarmID"), 1}}).Status, 400);
    EXPECT_EQ(Post(QStringLiteral("/labresults/synchronize"), {}).Status, 400);
}

TEST_F(TServerTest, JobStartedFromTheTestApiOrControlResource)
{
    TPushClient client;
    // A channel name is free text; it need not look like the ids that the other tests make.
    ASSERT_TRUE(OpenAndSubscribe(client, QStringLiteral("manual")));
    // The path starts with a slash, so resolving it replaces the whole path of the base address.
    // The answer is 201, where the job routes above give 200.
    const THttpResult started =
        Send(FManager, "POST", FThread->BaseUrl().resolved(QUrl(QStringLiteral("/__control/jobs"))),
             QJsonDocument(QJsonObject{{QStringLiteral("channel"), QStringLiteral("manual")},
                                       {QStringLiteral("subject"), QStringLiteral("7654321")},
                                       {QStringLiteral("steps"), 0},
                                       {QStringLiteral("intervalMs"), 1}})
                 .toJson());
    EXPECT_EQ(started.Status, 201);
    EXPECT_TRUE(IsWorkerId(started.Object().value(QStringLiteral("WorkerID")).toString()));
    // With no steps only the closing message is left: 0 + 1 = 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Published(QStringLiteral("manual")).size() == 1; }, WaitMs));
    const QJsonObject only = Decode(client.Published(QStringLiteral("manual")).first());
    EXPECT_TRUE(only.value(QStringLiteral("finished")).toBool());
    EXPECT_EQ(only.value(QStringLiteral("ubn")).toString(), QStringLiteral("7654321"));

    // A job nobody subscribes to expires.
    TStandInJobScript lonely;
    lonely.WaitForSubscriberMs = 50;
    Server().StartJob(QStringLiteral("nobody"), lonely);
    // Nothing ever subscribes to "nobody", so the count can reach zero only if the job gives up
    // after its 50 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Server().RunningJobCount() == 0; }, WaitMs));
    EXPECT_EQ(Server().PushEvents(QStringLiteral("job-expired")).size(), 1);
}
