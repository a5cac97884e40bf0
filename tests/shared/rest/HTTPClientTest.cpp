// TqxHTTPClient over real loopback HTTP(S): both transfer modes, the three events and the
// threads they run on, headers, timeouts and the accepted invalid certificates.
#include "RestTestSupport.h"
#include "uStandInSafety.h"
#include "TlsTestServer.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#ifdef KRD_HAVE_STANDINSERVER

using namespace RestTest;

namespace {

// Records the events of one client.
struct TEventLog
{
    // The three handlers capture this, so the log has to stay at one address while the client can
    // raise events. They take the client's event slots, and a handler assigned later replaces the
    // one set here.
    explicit TEventLog(TqxHTTPClient &AClient)
    {
        AClient.OnRequestCompleted = [this](QObject *ASender, const IHTTPResponse &AResponse) {
            Completed.append(AResponse);
            Senders.append(ASender);
            // The flag is and-ed with its old value, so one event on a wrong thread leaves it
            // false for the rest of the test.
            OnGuiThread = OnGuiThread && QThread::currentThread() == qApp->thread();
        };
        AClient.OnRequestError = [this](QObject *ASender, const QString &AError) {
            Errors.append(AError);
            Senders.append(ASender);
            OnGuiThread = OnGuiThread && QThread::currentThread() == qApp->thread();
        };
        AClient.OnReceiveData = [this](QObject *, qint64 AContentLength, qint64 AReadCount, bool &AAbort) {
            // The report is stored before the abort check, so the one that triggers an abort is in
            // the list too.
            Progress.append({AContentLength, AReadCount});
            OnGuiThread = OnGuiThread && QThread::currentThread() == qApp->thread();
            // AAbort is only ever raised here, otherwise it keeps the value the client passed in.
            // With AbortAfter at 1, a report of 0 bytes read passes and the first one with at
            // least 1 byte aborts.
            if (AbortAfter > 0 && AReadCount >= AbortAfter)
                AAbort = true;
        };
    }
    // True after either outcome, so a wait on it also ends when a request goes the wrong way. The
    // tests check afterwards which of the two lists was filled.
    bool Settled() const { return !Completed.isEmpty() || !Errors.isEmpty(); }

    QList<IHTTPResponse> Completed;
    QStringList Errors;
    // Filled by the completion and error events, not by progress reports.
    QList<QObject *> Senders;
    // Pairs of content length and bytes read so far, in the order they were reported.
    QList<QPair<qint64, qint64>> Progress;
    // Starts true and therefore stays true when no event came at all. It proves something only
    // next to a check that an event was recorded.
    bool OnGuiThread = true;
    // Byte count from which a progress report aborts the transfer; 0 never aborts.
    qint64 AbortAfter = 0;
};

QString AuthorizationHeader()
{
    // The pair is encoded as UTF-8 before Base64, and the result is plain ASCII, so reading it
    // back as Latin-1 loses nothing. User "a" with password "b" would give "Basic YTpi".
    return QStringLiteral("Basic ") + QString::fromLatin1((User + QLatin1Char(':') + Password).toUtf8().toBase64());
}

class HTTPClientTest : public TRestServerTest
{
protected:
    TNetHeaders Auth() const { return {{QStringLiteral("Authorization"), AuthorizationHeader()}}; }
    QJsonObject LastEchoHeaders()
    {
        const QList<QJsonObject> requests = Logged(QStringLiteral("/test/echo"));
        // With nothing logged yet the result is an empty object, because last() must not be called
        // on an empty list.
        return requests.isEmpty() ? QJsonObject() : requests.last().value(QStringLiteral("headers")).toObject();
    }
};

} // namespace

TEST_F(HTTPClientTest, SynchronousVerbReturnsTheAnswerAndRaisesTheCompletionEvent)
{
    TqxHTTPClient client;
    TEventLog log(client);
    IHTTPResponse response;
    // Only the part after the API root is given here; the logged target below shows that Url()
    // puts /restapi/V1 in front and leaves the query as it is.
    client.Get(Url(QStringLiteral("/test/echo?a=1")), response, nullptr, Auth());
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->StatusCode(), 200);
    EXPECT_EQ(response->StatusText(), QStringLiteral("OK"));
    EXPECT_TRUE(response->MimeType().startsWith(QStringLiteral("application/json")));
    EXPECT_EQ(response->ContentLength(), response->ContentBytes().size());
    const QJsonObject echo = QJsonDocument::fromJson(response->ContentBytes()).object();
    EXPECT_EQ(echo.value(QStringLiteral("target")).toString(), QStringLiteral("/restapi/V1/test/echo?a=1"));
    ASSERT_EQ(log.Completed.size(), 1);
    // The event and the out parameter must carry the same response object, not two with equal
    // content.
    EXPECT_EQ(log.Completed.first(), response);
    EXPECT_TRUE(log.Errors.isEmpty());
    EXPECT_EQ(log.Senders.first(), &client);
}

TEST_F(HTTPClientTest, AsynchronousVerbReturnsAtOnceAndAnswersOnTheGuiThread)
{
    TqxHTTPClient client;
    client.SetAsynchronous(true);
    TEventLog log(client);
    // Starts with a real object so that the null check after the call shows that the client
    // cleared it. A null start value would pass even if the parameter were never touched.
    IHTTPResponse response = THTTPResponse::Create(1, {}, {}, {});
    // The delay keeps the answer away while Get returns. The lambda is called on the spot, just to
    // fill the fault's fields within the argument.
    Server().AddFault([] {
        TStandInFault fault;
        fault.Path = QStringLiteral("/test/echo");
        fault.DelayMs = 50;
        return fault;
    }());
    client.Get(Url(QStringLiteral("/test/echo")), response, nullptr, Auth());
    EXPECT_EQ(response, nullptr);
    // The completion has to wait for the event loop of this thread, which has not run since the
    // call.
    EXPECT_TRUE(log.Completed.isEmpty());
    ASSERT_TRUE(WaitFor([&log] { return log.Settled(); }));
    ASSERT_EQ(log.Completed.size(), 1);
    EXPECT_EQ(log.Completed.first()->StatusCode(), 200);
    EXPECT_TRUE(log.Errors.isEmpty());
    EXPECT_TRUE(log.OnGuiThread);
    // Runs the event loop a little longer, so a completion raised twice would show up in the count
    // below.
    QTest::qWait(50);
    EXPECT_EQ(log.Completed.size(), 1);
}

TEST_F(HTTPClientTest, ErrorStatusIsAnAnswerNotATransferFailure)
{
    // Six statuses in two modes make twelve requests. Each must end in the completion event with
    // the body intact, since the server did answer; the error event is for transfers that failed.
    for (const int status : {400, 401, 403, 404, 409, 500}) {
        for (const bool asynchronous : {false, true}) {
            SCOPED_TRACE(testing::Message() << status << (asynchronous ? " async" : " sync"));
            TqxHTTPClient client;
            client.SetAsynchronous(asynchronous);
            TEventLog log(client);
            const int id = Server().AddFault(
                TStandInFault::StatusJson("GET", QStringLiteral("/test/echo"), status, QJsonObject{{"Why", "fault"}}));
            IHTTPResponse response;
            client.Get(Url(QStringLiteral("/test/echo")), response, nullptr, Auth());
            // For a synchronous call the outcome is already recorded when Get returns, so the same
            // wait serves both modes.
            ASSERT_TRUE(WaitFor([&log] { return log.Settled(); }));
            ASSERT_EQ(log.Completed.size(), 1);
            EXPECT_TRUE(log.Errors.isEmpty());
            EXPECT_EQ(log.Completed.first()->StatusCode(), status);
            EXPECT_TRUE(log.Completed.first()->ContentBytes().contains("fault"));
            // The next pass adds another fault for the same path; with the old one still in place,
            // the server could answer with the previous status.
            Server().RemoveFault(id);
        }
    }
}

TEST_F(HTTPClientTest, UnreachableServerGoesToTheErrorEvent)
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/restapi/V1/version").arg(ClosedPort());
    for (const bool asynchronous : {false, true}) {
        SCOPED_TRACE(asynchronous ? "async" : "sync");
        TqxHTTPClient client;
        client.SetAsynchronous(asynchronous);
        TEventLog log(client);
        IHTTPResponse response;
        // With an error handler assigned, the failure is reported through the event and the call
        // itself returns normally. The next test shows the same failure without a handler.
        EXPECT_NO_THROW(client.Get(url, response));
        EXPECT_EQ(response, nullptr);
        // Synchronous mode raises the error inside the call. Asynchronous mode must not, even for
        // a connection that fails at once: its event comes when the event loop runs.
        EXPECT_EQ(log.Errors.size(), asynchronous ? 0 : 1);
        ASSERT_TRUE(WaitFor([&log] { return log.Settled(); }));
        // Gives a second error event for the same request time to arrive before the events are
        // counted.
        QTest::qWait(20);
        ASSERT_EQ(log.Errors.size(), 1);
        // Only the one word is compared, in any letter case, so the rest of the message is free to
        // differ. The full text is printed when the check fails.
        EXPECT_TRUE(log.Errors.first().contains(QStringLiteral("refused"), Qt::CaseInsensitive))
            << log.Errors.first().toStdString();
        EXPECT_TRUE(log.Completed.isEmpty());
        EXPECT_TRUE(log.OnGuiThread);
    }
}

TEST_F(HTTPClientTest, SynchronousFailureWithoutErrorHandlerRaises)
{
    TqxHTTPClient client;
    IHTTPResponse response;
    // No error handler is assigned, so the synchronous call has no event to report through and
    // throws instead. FAIL is reached only if Get returns normally.
    try {
        client.Get(QStringLiteral("http://127.0.0.1:%1/x").arg(ClosedPort()), response);
        FAIL() << "no exception";
    } catch (const ENetHTTPClientException &E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << E.what();
    }
    EXPECT_EQ(response, nullptr);
}

TEST_F(HTTPClientTest, ConnectionDroppedInTheBodyIsATransferFailure)
{
    TStandInFault fault;
    fault.Path = QStringLiteral("/test/echo");
    fault.Drop = TStandInDelivery::dMidBody;
    Server().AddFault(fault);
    TqxHTTPClient client;
    TEventLog log(client);
    IHTTPResponse response;
    // A body that breaks off yields no partial response: the out parameter is null and the single
    // event is the error.
    client.Get(Url(QStringLiteral("/test/echo")), response, nullptr, Auth());
    EXPECT_EQ(response, nullptr);
    EXPECT_EQ(log.Errors.size(), 1);
    EXPECT_TRUE(log.Completed.isEmpty());
}

TEST_F(HTTPClientTest, PostWithoutContentTypeSendsNone)
{
    TqxHTTPClient client;
    IHTTPResponse response;
    client.Post(Url(QStringLiteral("/test/echo")), QByteArray("{\"A\":1}"), response, nullptr, Auth());
    ASSERT_NE(response, nullptr);
    QJsonObject headers = LastEchoHeaders();
    // Neither the client nor the layers below it may fill in a default type when the caller set
    // none. The whole header set is printed on failure to show what was sent.
    EXPECT_FALSE(headers.contains(QStringLiteral("Content-Type"))) << QJsonDocument(headers).toJson().toStdString();
    EXPECT_EQ(Logged(QStringLiteral("/test/echo")).last().value(QStringLiteral("body")).toString(),
              QStringLiteral("{\"A\":1}"));

    // The same client changes mode between requests. The log is attached only now, so its wait
    // cannot be satisfied by the synchronous request above.
    client.SetAsynchronous(true);
    TEventLog log(client);
    client.Post(Url(QStringLiteral("/test/echo")), QByteArray("x=1"), response, nullptr, Auth());
    ASSERT_TRUE(WaitFor([&log] { return log.Settled(); }));
    headers = LastEchoHeaders();
    EXPECT_FALSE(headers.contains(QStringLiteral("Content-Type")));
}

TEST_F(HTTPClientTest, ClientHeadersStayForLaterRequestsUntilReplaced)
{
    TqxHTTPClient client;
    client.SetContentType(QStringLiteral("application/json"));
    client.SetAccept(QStringLiteral("application/json"));
    client.SetUserAgent(QStringLiteral("Tervane Rest Client"));
    client.SetCustomHeaders(QStringLiteral("X-Extra"), QStringLiteral("one"));
    IHTTPResponse response;
    client.Get(Url(QStringLiteral("/test/echo")), response, nullptr, Auth());
    // The headers set on the client go out with every verb, so the GET is expected to carry the
    // Content-Type as well although it has no body.
    client.Post(Url(QStringLiteral("/test/echo")), QByteArray("{}"), response, nullptr, Auth());
    const QList<QJsonObject> requests = Logged(QStringLiteral("/test/echo"));
    ASSERT_EQ(requests.size(), 2);
    for (const QJsonObject &request : requests) {
        const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
        EXPECT_EQ(headers.value(QStringLiteral("Content-Type")).toString(), QStringLiteral("application/json"));
        EXPECT_EQ(headers.value(QStringLiteral("Accept")).toString(), QStringLiteral("application/json"));
        EXPECT_EQ(headers.value(QStringLiteral("User-Agent")).toString(), QStringLiteral("Tervane Rest Client"));
        EXPECT_EQ(headers.value(QStringLiteral("X-Extra")).toString(), QStringLiteral("one"));
        // The server logs the authorization value in the form this function gives, so the expected
        // value goes through it too instead of being compared as sent.
        EXPECT_EQ(headers.value(QStringLiteral("Authorization")).toString(),
                  StandInLoggedAuthorization(AuthorizationHeader().toLatin1()));
    }
    // The lookup ignores letter case: stored as "X-Extra", found as "x-extra".
    EXPECT_EQ(client.GetCustomHeaders(QStringLiteral("x-extra")), QStringLiteral("one"));
    // Clearing the type must remove the header from the request altogether, not send it with an
    // empty value.
    client.SetContentType(QString());
    // Setting a name again replaces its value. An appended second value would not compare equal to
    // "two".
    client.SetCustomHeaders(QStringLiteral("X-Extra"), QStringLiteral("two"));
    client.Post(Url(QStringLiteral("/test/echo")), QByteArray("{}"), response, nullptr, Auth());
    const QJsonObject headers = LastEchoHeaders();
    EXPECT_FALSE(headers.contains(QStringLiteral("Content-Type")));
    EXPECT_EQ(headers.value(QStringLiteral("X-Extra")).toString(), QStringLiteral("two"));
}

TEST_F(HTTPClientTest, DownloadProgressGivesContentLengthAndBytesRead)
{
    const QByteArray body(4000, 'x');
    ServeSlowly(body, 80);   // Qt reports progress at most every 100 ms
    for (const bool asynchronous : {false, true}) {
        SCOPED_TRACE(asynchronous ? "async" : "sync");
        TqxHTTPClient client;
        client.SetAsynchronous(asynchronous);
        TEventLog log(client);
        IHTTPResponse response;
        client.Get(Url(QStringLiteral("/test/big")), response, nullptr, Auth());
        ASSERT_TRUE(WaitFor([&log] { return log.Settled(); }));
        ASSERT_EQ(log.Completed.size(), 1);
        EXPECT_EQ(log.Completed.first()->ContentBytes(), body);
        // Two reports are the least that let the loop below compare anything.
        ASSERT_GE(log.Progress.size(), 2);
        // The last report has to show the finished transfer, here (4000, 4000), so a progress bar
        // fed by it ends at its maximum.
        EXPECT_EQ(log.Progress.last(), qMakePair(qint64(body.size()), qint64(body.size())));
        // Starts at 1 because each report is compared with the one before it. Equal counts are
        // allowed, falling ones are not.
        for (int i = 1; i < log.Progress.size(); ++i)
            EXPECT_GE(log.Progress[i].second, log.Progress[i - 1].second);
        EXPECT_TRUE(log.OnGuiThread);
    }
}

TEST_F(HTTPClientTest, ProgressHandlerCanAbortTheTransfer)
{
    ServeSlowly(QByteArray(200000, 'y'), 20);
    for (const bool asynchronous : {false, true}) {
        SCOPED_TRACE(asynchronous ? "async" : "sync");
        TqxHTTPClient client;
        client.SetAsynchronous(asynchronous);
        TEventLog log(client);
        // Aborts at the first report that has any bytes, long before the body is complete.
        log.AbortAfter = 1;
        QElapsedTimer clock;
        // Started before Get, because in synchronous mode the whole transfer, abort included,
        // happens inside that call.
        clock.start();
        IHTTPResponse response;
        client.Get(Url(QStringLiteral("/test/big")), response, nullptr, Auth());
        ASSERT_TRUE(WaitFor([&log] { return log.Settled(); }));
        // An aborted transfer ends like a failed one, with one error event and no completion. A
        // caller waiting for an outcome is therefore never left without one.
        EXPECT_EQ(log.Errors.size(), 1);
        EXPECT_TRUE(log.Completed.isEmpty());
        // The whole body would take four seconds; the bound leaves room for a loaded machine.
        EXPECT_LT(clock.elapsed(), 2000);
        // Shows that the abort cut the transfer short: no report reached the full 200000 bytes.
        EXPECT_LT(log.Progress.last().second, 200000);
    }
}

// The synchronous wait runs no event loop: a timer that is due does not fire in the middle
// of the call, not even while a progress handler runs.
TEST_F(HTTPClientTest, SynchronousWaitRunsOnlyTheRequestsOwnProgressHandler)
{
    ServeSlowly(QByteArray(3000, 'z'), 80);   // Qt reports progress at most every 100 ms

    bool timerFired = false;
    // Due at once, but a zero timer fires only when the event loop gets control, so the flag tells
    // whether the call below ran the loop.
    QTimer::singleShot(0, qApp, [&timerFired] { timerFired = true; });
    TqxHTTPClient client;
    TEventLog log(client);
    bool firedDuringProgress = false;
    // Takes the place of the handler that TEventLog installed. The values do not matter here, so
    // it appends zeros just to count the reports, and notes whether the timer had fired by then.
    client.OnReceiveData = [&](QObject *, qint64, qint64, bool &) {
        log.Progress.append({0, 0});
        firedDuringProgress = firedDuringProgress || timerFired;
    };
    IHTTPResponse response;
    client.Get(Url(QStringLiteral("/test/big")), response, nullptr, Auth());
    ASSERT_NE(response, nullptr);
    // Without reports during the call, the check on firedDuringProgress would pass without having
    // tested anything.
    EXPECT_GE(log.Progress.size(), 2);
    EXPECT_FALSE(firedDuringProgress);
    EXPECT_FALSE(timerFired);
    // Proves that the timer was pending all along and was merely held back. It also lets it fire
    // while the flag it writes to still exists.
    EXPECT_TRUE(WaitFor([&timerFired] { return timerFired; }));
}

TEST_F(HTTPClientTest, StalledTransferEndsAfterTheResponseTimeout)
{
    TStandInFault delay;
    delay.Path = QStringLiteral("/test/echo");
    // The three times belong together: the timeout is 150 ms, the test allows 4000 ms and the
    // answer comes after 6000 ms. An end below the bound can therefore only come from the timeout.
    // Keep that order when changing any of them.
    delay.DelayMs = 6000;
    Server().AddFault(delay);
    for (const bool asynchronous : {false, true}) {
        SCOPED_TRACE(asynchronous ? "async" : "sync");
        TqxHTTPClient client;
        client.SetAsynchronous(asynchronous);
        client.SetResponseTimeout(150);
        TEventLog log(client);
        QElapsedTimer clock;
        clock.start();
        IHTTPResponse response;
        client.Get(Url(QStringLiteral("/test/echo")), response, nullptr, Auth());
        ASSERT_TRUE(WaitFor([&log] { return log.Settled(); }));
        EXPECT_LT(clock.elapsed(), 4000);   // well before the delayed answer
        ASSERT_EQ(log.Errors.size(), 1);
        // The wording is compared in full and must be the same in both modes.
        EXPECT_EQ(log.Errors.first(), QStringLiteral("The operation timed out"));
    }
}

TEST_F(HTTPClientTest, ResponseContentStreamReceivesTheBody)
{
    TqxHTTPClient client;
    QBuffer buffer;
    // The caller opens the stream before passing it in; the client only writes to it.
    buffer.open(QIODevice::WriteOnly);
    IHTTPResponse response;
    client.Get(Url(QStringLiteral("/test/echo")), response, &buffer, Auth());
    ASSERT_NE(response, nullptr);
    // The stream gets the body in addition to the response, which still holds all the bytes
    // itself.
    EXPECT_EQ(buffer.data(), response->ContentBytes());
}

TEST_F(HTTPClientTest, VerbsSendTheirMethodAndBody)
{
    struct TCase
    {
        const char *Verb;
        // Hides the differing signatures behind one call: POST, PUT and PATCH take a body, GET,
        // DELETE and OPTIONS do not, and HEAD has no response stream either.
        std::function<void(TqxHTTPClient &, const QString &, IHTTPResponse &)> Call;
        QString Body;
    };
    const QByteArray body("{\"B\":2}");
    const TNetHeaders auth = Auth();
    // The lambdas hold body and auth by reference, so both must be declared before this table and
    // outlive it.
    const TCase cases[] = {
        {"GET", [&](TqxHTTPClient &C, const QString &U, IHTTPResponse &R) { C.Get(U, R, nullptr, auth); }, {}},
        {"POST", [&](TqxHTTPClient &C, const QString &U, IHTTPResponse &R) { C.Post(U, body, R, nullptr, auth); },
         QString::fromUtf8(body)},
        {"PUT", [&](TqxHTTPClient &C, const QString &U, IHTTPResponse &R) { C.Put(U, body, R, nullptr, auth); },
         QString::fromUtf8(body)},
        {"PATCH", [&](TqxHTTPClient &C, const QString &U, IHTTPResponse &R) { C.Patch(U, body, R, nullptr, auth); },
         QString::fromUtf8(body)},
        {"DELETE", [&](TqxHTTPClient &C, const QString &U, IHTTPResponse &R) { C.Delete(U, R, nullptr, auth); }, {}},
        {"OPTIONS", [&](TqxHTTPClient &C, const QString &U, IHTTPResponse &R) { C.Options(U, R, nullptr, auth); },
         {}},
        {"HEAD", [&](TqxHTTPClient &C, const QString &U, IHTTPResponse &R) { C.Head(U, R, auth); }, {}},
    };
    // One client sends all seven requests in turn, so a body or method left over from an earlier
    // one would show up in the log of the next.
    TqxHTTPClient client;
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Verb);
        IHTTPResponse response;
        test.Call(client, Url(QStringLiteral("/test/echo")), response);
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->StatusCode(), 200);
        const QJsonObject logged = Logged(QStringLiteral("/test/echo")).last();
        EXPECT_EQ(logged.value(QStringLiteral("verb")).toString(), QLatin1String(test.Verb));
        // Qt treats a null QString as equal to an empty one, so the cases without a body pass
        // whether the server logged an empty body or none.
        EXPECT_EQ(logged.value(QStringLiteral("body")).toString(), test.Body);
    }
}

TEST_F(HTTPClientTest, PostOfAFileSendsItsBytesAndAMissingFileIsAnError)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("file-content");
    // Closing flushes the bytes so that the client can read them by name. The file itself stays on
    // disk until the QTemporaryFile is destroyed.
    file.close();
    TqxHTTPClient client;
    TEventLog log(client);
    IHTTPResponse response;
    // The type of the second argument selects the overload: a QString names a file to send, a
    // QByteArray is the body itself and a QStringList holds form fields. Passing text as a QString
    // would look for a file of that name.
    client.Post(Url(QStringLiteral("/test/echo")), file.fileName(), response, nullptr, Auth());
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(Logged(QStringLiteral("/test/echo")).last().value(QStringLiteral("body")).toString(),
              QStringLiteral("file-content"));
    // The response still holds the answer to the first post, so the null check below shows that a
    // failure before sending clears it too. The error takes the same event as a network failure.
    client.Post(Url(QStringLiteral("/test/echo")), QStringLiteral("/nonexistent/file.bin"), response, nullptr, Auth());
    EXPECT_EQ(response, nullptr);
    ASSERT_EQ(log.Errors.size(), 1);
    EXPECT_TRUE(log.Errors.first().startsWith(QStringLiteral("Cannot open file")));
}

TEST_F(HTTPClientTest, FormPostsAreUrlEncoded)
{
    TqxHTTPClient client;
    IHTTPResponse response;
    client.Post(Url(QStringLiteral("/test/echo")), QStringList{QStringLiteral("a=1 2"), QStringLiteral("b=x&y")},
                response, nullptr, QStringLiteral("UTF-8"), Auth());
    ASSERT_NE(response, nullptr);
    const QJsonObject logged = Logged(QStringLiteral("/test/echo")).last();
    // Each "name=value" entry keeps its first "=", and its value is encoded: the space in "1 2"
    // becomes "+", the "&" in "x&y" becomes "%26". The plain "&" between them is the separator
    // added on joining.
    EXPECT_EQ(logged.value(QStringLiteral("body")).toString(), QStringLiteral("a=1+2&b=x%26y"));
    // The client sets this type by itself, with the encoding argument "UTF-8" appearing as the
    // charset in lower case.
    EXPECT_EQ(logged.value(QStringLiteral("headers")).toObject().value(QStringLiteral("Content-Type")).toString(),
              QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
}

// Invalid certificates: accepted only for a host in the list, whatever its letter case.
TEST(HTTPClientCertificateTest, InvalidCertificateIsAcceptedOnlyForListedHosts)
{
    TTlsServerThread tls;
    const quint16 port = tls.Start();
    // Port 0 means that the TLS server could not start, which skips the test instead of failing
    // it.
    if (port == 0)
        GTEST_SKIP() << "TLS is not available";
    // The host is given by name because the entries in the list are compared with the host of the
    // URL.
    const QString url = QStringLiteral("https://localhost:%1/").arg(port);
    struct TCase
    {
        QStringList Hosts;
        bool Asynchronous;
        bool Accepted;
    };
    // An empty list and a list with some other host must both refuse. "LocalHost" must match
    // localhost, and both outcomes are checked in both modes.
    const TCase cases[] = {
        {{}, false, false},
        {{QStringLiteral("example.com")}, false, false},
        {{QStringLiteral("LocalHost")}, false, true},
        {{QStringLiteral("localhost")}, true, true},
        {{}, true, false},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(testing::Message() << test.Hosts.join(QLatin1Char(',')).toStdString() << " "
                                        << (test.Asynchronous ? "async" : "sync"));
        // A new client for each case, so neither a listed host nor a connection accepted earlier
        // can carry over to a case that must refuse.
        TqxHTTPClient client;
        client.SetAsynchronous(test.Asynchronous);
        for (const QString &host : test.Hosts)
            client.AcceptedInvalidSLLCertificateHosts().Add(host);
        IHTTPResponse answer;
        QString error;
        // Set by both handlers, so the wait ends on either outcome, even if an error came with no
        // text.
        bool settled = false;
        client.OnRequestCompleted = [&](QObject *, const IHTTPResponse &AResponse) {
            answer = AResponse;
            settled = true;
        };
        client.OnRequestError = [&](QObject *, const QString &AError) {
            error = AError;
            settled = true;
        };
        IHTTPResponse response;
        client.Get(url, response);
        ASSERT_TRUE(WaitFor([&settled] { return settled; }));
        if (test.Accepted) {
            ASSERT_NE(answer, nullptr) << error.toStdString();
            EXPECT_EQ(answer->ContentBytes(), QByteArray("ok"));
        } else {
            EXPECT_EQ(answer, nullptr);
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(HTTPClientHostListTest, HostListIsSortedWithoutDuplicatesOfAnyCase)
{
    TqxHTTPClient client;
    // This is a reference to the client's own list; hosts added through it take effect for the
    // client's requests.
    TSortedStringList &hosts = client.AcceptedInvalidSLLCertificateHosts();
    hosts.Add(QStringLiteral("b.example"));
    hosts.Add(QStringLiteral("A.example"));
    hosts.Add(QStringLiteral("a.EXAMPLE"));
    hosts.Add(QStringLiteral("c.example"));
    // Sorting ignores case, and the first spelling wins: "a.EXAMPLE" equals the "A.example"
    // already there and is dropped, so four additions leave three entries.
    EXPECT_EQ(hosts.Items(),
              (QStringList{QStringLiteral("A.example"), QStringLiteral("b.example"), QStringLiteral("c.example")}));
    EXPECT_TRUE(hosts.Contains(QStringLiteral("B.EXAMPLE")));
}

#endif

// Needs no server, so it stands outside the conditional block and is built in every configuration.
TEST(HTTPStatusTextTest, TableAndItsQuirks)
{
    // The texts are compared to the letter, unusual wordings included. The last four codes have no
    // entry and must give the fallback text with the number in it, also for 0 and negative values.
    const QPair<int, const char *> cases[] = {
        {100, "Continue"},
        {200, "OK"},
        {207, "Multi-Status (WebDAV)"},
        {306, "Switch Proxy"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {418, "I'm a teapot"},
        {450, "Blocked by Windows Parental Controls"},
        {500, "Internal Server Error"},
        {507, "Insufficient Storage (WebDAV)"},
        {510, "Not Extended"},
        {900, "Object us in use"},
        {410, "Unknown statuscode : 410"},
        {508, "Unknown statuscode : 508"},
        {0, "Unknown statuscode : 0"},
        {-1, "Unknown statuscode : -1"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(HTTPStatusText(code), QLatin1String(text)) << code;
    // Counts the codes from -1 to 999 that do not give the fallback text. An entry added to or
    // lost from the table changes the total even if its code is not among the cases above.
    int known = 0;
    for (int code = -1; code < 1000; ++code)
        if (!HTTPStatusText(code).startsWith(QStringLiteral("Unknown statuscode : ")))
            ++known;
    EXPECT_EQ(known, 57);
}
