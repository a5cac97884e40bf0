// REST actions against the stand-in server: headers as the server saw them, the pool and
// its queue, the order in which answers are dispatched, answer decoding and the busy window.
#include "RestTestSupport.h"
#include "uStandInSafety.h"

#include <algorithm>

#ifdef KRD_HAVE_STANDINSERVER

using namespace RestTest;

namespace {

const QByteArray Payload = QStringLiteral("{\"Name\":\"Zoë\",\"Code\":7}").toUtf8();

class RestActionManagerTest : public TRestServerTest
{
protected:
    // Takes the newest logged request for the path, so it has to be called again after each
    // request. With nothing logged it gives an empty object, in which a header looks absent just
    // as it does when it was not sent.
    QJsonObject LastHeaders(const QString &APath)
    {
        const QList<QJsonObject> requests = Logged(APath);
        return requests.isEmpty() ? QJsonObject() : requests.last().value(QStringLiteral("headers")).toObject();
    }
    // Needs two registrations for one path: the route gives the echo answer, the fault only adds
    // the delay before it.
    void SlowRoute(const QString &APath, int ADelayMs)
    {
        Server().AddRoute("GET", APath, [](TStandInRequest &ARequest, TStandInServer &) {
            return TStandInResponse::Json(EchoOf(ARequest));
        });
        TStandInFault delay;
        delay.Path = APath;
        delay.DelayMs = ADelayMs;
        Server().AddFault(delay);
    }
};

} // namespace

// Headers -----------------------------------------------------------------------------------

TEST_F(RestActionManagerTest, HeadersAsTheServerLoggedThem)
{
    std::shared_ptr<IRestResult> result;
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->Get(result);
    // The result can stay null, as it does when authorization is refused, so this has to stop the
    // test before the pointer is used.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetHTTPStatus(), 200) << result->GetContent().toStdString();
    QJsonObject headers = LastHeaders(QStringLiteral("/test/echo"));
    EXPECT_EQ(headers.value(QStringLiteral("Accept-Encoding")).toString(), QStringLiteral("gzip, deflate"));
    EXPECT_EQ(headers.value(QStringLiteral("User-Agent")).toString(), QStringLiteral("Tervane Rest Client"));
    // The log keeps a fingerprint instead of the header itself, so the expected header goes
    // through the same function before the two are compared.
    EXPECT_EQ(headers.value(QStringLiteral("Authorization")).toString(),
              StandInLoggedAuthorization("Basic " + (User + QLatin1Char(':') + Password).toUtf8().toBase64()));
    // A GET without a body must not announce a content type, and Accept stays away until one is
    // set, as happens further down.
    EXPECT_FALSE(headers.contains(QStringLiteral("Content-Type")));
    EXPECT_FALSE(headers.contains(QStringLiteral("Accept")));
    EXPECT_EQ(Logged(QStringLiteral("/test/echo")).last().value(QStringLiteral("user")).toString(), User);

    // A JSON body announces itself; a body without a content type goes without one.
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->SetContentJson(QStringLiteral("{}"))->Post(result);
    headers = LastHeaders(QStringLiteral("/test/echo"));
    EXPECT_EQ(headers.value(QStringLiteral("Content-Type")).toString(), QStringLiteral("application/json"));
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->SetContent(QStringLiteral("{\"A\":1}"))->Post(result);
    headers = LastHeaders(QStringLiteral("/test/echo"));
    EXPECT_FALSE(headers.contains(QStringLiteral("Content-Type")));
    // The body must still arrive unchanged when no content type goes with it.
    EXPECT_EQ(Logged(QStringLiteral("/test/echo")).last().value(QStringLiteral("body")).toString(),
              QStringLiteral("{\"A\":1}"));

    // Accept and Accept-Language come from the action.
    FManager->SetAccept(QStringLiteral("application/json"));
    // Both values are set on the manager, and the action created after that sends them.
    FManager->SetAcceptLanguage(QStringLiteral("nl-NL"));
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->Get(result);
    headers = LastHeaders(QStringLiteral("/test/echo"));
    EXPECT_EQ(headers.value(QStringLiteral("Accept")).toString(), QStringLiteral("application/json"));
    EXPECT_EQ(headers.value(QStringLiteral("Accept-Language")).toString(), QStringLiteral("nl-NL"));
}

TEST_F(RestActionManagerTest, LongCredentialsGiveOneLineOfBasicAuthorization)
{
    const QString user = QStringLiteral("a-very-long-user-name-for-the-milk-recording-service");
    const QString password = QStringLiteral("and-an-even-longer-password-with-ümlauts-0123456789");
    // The server must know this user, or the answer would be 401 instead of 200.
    Server().AddUser(user, password);
    FManager->SetUsername(user);
    FManager->SetPassword(password);
    std::shared_ptr<IRestResult> result;
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->Get(result);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetHTTPStatus(), 200);
    const QString authorization = LastHeaders(QStringLiteral("/test/echo")).value(QStringLiteral("Authorization")).toString();
    // The log holds a fingerprint: it matches only the one-line header.
    const QByteArray base64 = (user + QLatin1Char(':') + password).toUtf8().toBase64();
    // Makes sure the credentials are long enough for the test to mean something. MIME encoders
    // break base64 after 76 characters; here 52 + 1 + 52 bytes give 140 characters, so a wrapping
    // encoder would put a line break into the header.
    EXPECT_GT(base64.size(), 76);
    EXPECT_EQ(authorization, StandInLoggedAuthorization("Basic " + base64));
    EXPECT_EQ(Logged(QStringLiteral("/test/echo")).last().value(QStringLiteral("user")).toString(), user);
}

TEST_F(RestActionManagerTest, QueryArrivesInItsOrderAndEscaped)
{
    // The language is not added by the query procedure below, yet it must come first in the query
    // string.
    FManager->SetLanguageID(2);
    std::shared_ptr<IRestResult> result;
    FManager->NewAction()
        ->SetRestURI(QStringLiteral("/restapi/test/echo"))
        ->SetQueryParams([](const IQueryParams &AParams) {
            AParams->Add(QStringLiteral("FARMID"), QStringLiteral("12"));
            AParams->Add(QStringLiteral("SEARCH"), QStringLiteral("de Vries & Zn #1"));
        })
        ->Get(result);
    ASSERT_NE(result, nullptr);
    const QJsonObject echo = QJsonDocument::fromJson(result->GetContent().toUtf8()).object();
    // V1 is put in after /restapi, and the parameters keep the order in which they were added. In
    // the value a space becomes %20, & becomes %26 and # becomes %23; a bare & would start a new
    // parameter and a bare # would end the query.
    EXPECT_EQ(echo.value(QStringLiteral("target")).toString(),
              QStringLiteral("/restapi/V1/test/echo?language=2&FARMID=12&SEARCH=de%20Vries%20%26%20Zn%20%231"));
    // The log is searched by the path without /restapi/V1, and its query values are already
    // unescaped, which proves the round trip.
    const QJsonObject query = Logged(QStringLiteral("/test/echo")).last().value(QStringLiteral("query")).toObject();
    EXPECT_EQ(query.value(QStringLiteral("SEARCH")).toString(), QStringLiteral("de Vries & Zn #1"));
}

TEST_F(RestActionManagerTest, OAuth2TokenGoesAsBearer)
{
    // The stand-in server knows Basic only: a fixed answer stands in for a server that takes the token.
    TStandInFault accept;
    accept.Path = QStringLiteral("/test/echo");
    accept.Status = 200;
    accept.Body = "{}";
    accept.ContentType = "application/json";
    Server().AddFault(accept);
    FManager->SetAuthenticationMode(amOAuth2);
    // The token is given directly, so this test needs no token endpoint.
    FManager->SetOAuth2AccessToken(QStringLiteral("tok"));
    std::shared_ptr<IRestResult> result;
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->Get(result);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(LastHeaders(QStringLiteral("/test/echo")).value(QStringLiteral("Authorization")).toString(),
              StandInLoggedAuthorization("Bearer tok"));
}

TEST_F(RestActionManagerTest, Status401UnderBasicIsNotRepeated)
{
    FManager->SetPassword(QStringLiteral("wrong"));
    std::shared_ptr<IRestResult> result;
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->Get(result);
    // A refused login is still an answer: the result exists and carries the status, unlike a
    // request that was never sent.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetHTTPStatus(), 401);
    EXPECT_FALSE(result->GetSuccessful());
    EXPECT_EQ(result->GetHTTPStatusMsg(), QStringLiteral("Unauthorized"));
    // One log entry proves that the client did not try again with the same credentials.
    EXPECT_EQ(Logged(QStringLiteral("/test/echo")).size(), 1);
}

TEST_F(RestActionManagerTest, RefusedAuthorizationSkipsTheRequest)
{
    // OAuth2 without a token and a token endpoint nobody answers.
    FManager->SetAuthenticationMode(amOAuth2);
    FManager->SetOAuth2TokenURI(QStringLiteral("http://127.0.0.1:%1/token").arg(ClosedPort()));
    int connectionErrors = 0;
    // Counts one call for each of the three attempts below, whichever verb form was used.
    FManager->SetConnectionError([&connectionErrors] { ++connectionErrors; });
    QList<int> statuses;
    const TRestResultProc record = [&statuses](const std::shared_ptr<IRestResult> &AResult) {
        statuses.append(AResult->GetHTTPStatus());
    };
    auto busy = std::make_shared<TRecordingBusyManager>();
    // The asynchronous GET reports the refusal by its null return alone: its procedure does not
    // run, and the busy window is hidden again.
    EXPECT_EQ(FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->SetBusyManager(busy)->GetASync(record),
              nullptr);
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_FALSE(busy->Shown);
    // The asynchronous POST also returns null but, unlike the GET above, does call its procedure,
    // with status 0. Code that moves from one verb to the other has to expect this difference.
    EXPECT_EQ(FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->PostASync(record), nullptr);
    EXPECT_EQ(statuses, QList<int>{0});
    std::shared_ptr<IRestResult> result;
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->Get(result);
    // The out parameter stays null, so callers of this form must check it before use.
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(connectionErrors, 3);
    // Nothing reached the server, and no client was used up by the three attempts.
    EXPECT_TRUE(Logged(QStringLiteral("/test/echo")).isEmpty());
    EXPECT_EQ(FManager->IdleClientCount(), 10);
}

// Pool --------------------------------------------------------------------------------------

TEST_F(RestActionManagerTest, NineAsynchronousRequestsRunTheTenthWaitsASynchronousOneStillRuns)
{
    // Long enough that a loaded machine still serves the synchronous request while the nine wait.
    SlowRoute(QStringLiteral("/test/slow"), 2000);
    int completed = 0;
    int slowLoggedAtFirstCompletion = -1;
    for (int i = 0; i < 10; ++i) {
        TRestAction *action = FManager->NewAction()
                                  ->SetRestURI(QStringLiteral("/test/slow"))
                                  ->SetQueryParams([i](const IQueryParams &AParams) {
                                      // N numbers the actions from 0 to 9 in starting order, so
                                      // the log can tell which one had to wait.
                                      AParams->Add(QStringLiteral("N"), QString::number(i));
                                  })
                                  ->GetASync([&](const std::shared_ptr<IRestResult> &AResult) {
                                      EXPECT_EQ(AResult->GetHTTPStatus(), 200);
                                      // Only the first completion sees 0 here. The log size at
                                      // that moment tells whether the tenth request had been sent
                                      // too early: it must be 9, not 10.
                                      if (completed++ == 0)
                                          slowLoggedAtFirstCompletion = Logged(QStringLiteral("/test/slow")).size();
                                  });
        EXPECT_NE(action, nullptr);
    }
    // Of the ten clients, asynchronous requests may take nine. The tenth action is queued although
    // one client is idle, because that client is kept for synchronous requests.
    EXPECT_EQ(FManager->RunningRequestCount(), 9);
    EXPECT_EQ(FManager->QueuedActionCount(), 1);
    EXPECT_EQ(FManager->IdleClientCount(), 1);
    // Waits until all nine are really at the server, so that the synchronous request below runs
    // beside them and not before them.
    ASSERT_TRUE(WaitFor([this] { return Logged(QStringLiteral("/test/slow")).size() == 9; }));

    // The last client serves a synchronous request while the nine wait.
    std::shared_ptr<IRestResult> result;
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->Get(result);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetHTTPStatus(), 200);
    // No slow answer has come in yet, so the synchronous request did not have to wait for a
    // client. The queued action has not taken the spare client either.
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(FManager->IdleClientCount(), 1);
    EXPECT_EQ(FManager->QueuedActionCount(), 1);

    // The procedures write to locals of this test, so all ten must have run before it ends.
    ASSERT_TRUE(WaitFor([&completed] { return completed == 10; }));
    EXPECT_EQ(slowLoggedAtFirstCompletion, 9);
    const QList<QJsonObject> slow = Logged(QStringLiteral("/test/slow"));
    ASSERT_EQ(slow.size(), 10);
    // The action that had to wait is the one started last, N=9.
    EXPECT_EQ(slow.last().value(QStringLiteral("query")).toObject().value(QStringLiteral("N")).toString(),
              QStringLiteral("9"));
    EXPECT_EQ(FManager->IdleClientCount(), 10);
    EXPECT_EQ(FManager->RunningRequestCount(), 0);
}

TEST_F(RestActionManagerTest, FailedStartsAndThrowingProceduresGiveTheClientBack)
{
    // A URL that cannot be built fails the asynchronous request like a transfer failure.
    QList<QPair<int, QString>> seen;
    // The URI is used as a format string, and %s asks for an argument that is not there.
    TRestAction *action = FManager->NewAction()->SetRestURI(QStringLiteral("/a%s"));
    EXPECT_EQ(action->GetASync([&seen, action](const std::shared_ptr<IRestResult> &AResult) {
        seen.append({AResult->GetHTTPStatus(), action->LastErrorMessage()});
        // Marks the failure as dealt with, so that it is not passed on as a server error.
        AResult->SetErrorHandled(true);
    }),
              nullptr);
    // No waiting is needed: when the start fails, the procedure has already run by the time
    // GetASync() returns its null.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().first, 0);
    EXPECT_TRUE(seen.first().second.startsWith(QStringLiteral("No argument for format"))) << seen.first().second.toStdString();
    EXPECT_EQ(FManager->IdleClientCount(), 10);

    // A synchronous one raises to the caller, with the client back and the busy window hidden.
    auto busy = std::make_shared<TRecordingBusyManager>();
    std::shared_ptr<IRestResult> result;
    EXPECT_THROW(FManager->NewAction()->SetRestURI(QStringLiteral("/a%"))->SetBusyManager(busy)->Get(result),
                 EConvertError);
    // Show comes from SetBusyManager(), before the verb runs. Hide must follow although the verb
    // raises, or the window would stay open.
    EXPECT_EQ(busy->Calls, (QStringList{QStringLiteral("Show(||0)"), QStringLiteral("Hide")}));
    EXPECT_EQ(FManager->IdleClientCount(), 10);

    // A result procedure that raises does not keep the client.
    bool ran = false;
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->GetASync([&ran](const std::shared_ptr<IRestResult> &) {
        // Set before the throw, so the wait below also ends when the procedure raises.
        ran = true;
        throw Exception(QStringLiteral("screen gone"));
    });
    ASSERT_TRUE(WaitFor([&ran] { return ran; }));
    // The client comes back only after the procedure has ended, so a second wait is needed after
    // the one for the flag.
    ASSERT_TRUE(WaitFor([this] { return FManager->IdleClientCount() == 10; }));
    // The manager must still work after the raise, which a fresh request shows.
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->Get(result);
    EXPECT_EQ(result->GetHTTPStatus(), 200);
}

// Dispatch ----------------------------------------------------------------------------------

namespace {

// The first three are answers with that HTTP status; a0 stands for no answer at all, which the
// test gets by sending to a closed port.
enum TAnswer { a200, a403, a500, a0 };

struct TDispatchCase
{
    bool Asynchronous;
    TAnswer Answer;
    // What the result procedure passes to SetErrorHandled(); true must suppress the server error
    // procedure.
    bool Handled;
    // The full event list in order. An extra, missing or swapped event fails the case.
    QStringList Expected;
};

} // namespace

TEST_F(RestActionManagerTest, DispatchTable)
{
    const QString exception = QStringLiteral("exception(Boom|trace)");
    // The first Show comes from SetBusyManager(). A synchronous verb shows the window again before
    // the procedure and hides it at the very end; an asynchronous one hides it before the
    // procedure. For a 500 the synchronous verb reports the exception before the procedure, even
    // if that then handles the error, and calls the error procedure afterwards when it is
    // unhandled. The asynchronous verb reports the exception after the procedure, only when
    // unhandled, and makes no error call.
    const TDispatchCase cases[] = {
        {false, a200, false, {"Show(||0)", "Show(||0)", "proc(200)", "Hide"}},
        {false, a403, false, {"Show(||0)", "Show(||0)", "proc(403)", "error(403)", "Hide"}},
        {false, a403, true, {"Show(||0)", "Show(||0)", "proc(403)", "Hide"}},
        {false, a500, false, {"Show(||0)", exception, "Show(||0)", "proc(500)", "error(500)", "Hide"}},
        {false, a500, true, {"Show(||0)", exception, "Show(||0)", "proc(500)", "Hide"}},
        {false, a0, false, {"Show(||0)", "Hide", "Show(||0)", "proc(0)", "error(0)", "Hide"}},
        {false, a0, true, {"Show(||0)", "Hide", "Show(||0)", "proc(0)", "Hide"}},
        {true, a200, false, {"Show(||0)", "Hide", "proc(200)"}},
        {true, a403, false, {"Show(||0)", "Hide", "proc(403)", "error(403)"}},
        {true, a403, true, {"Show(||0)", "Hide", "proc(403)"}},
        {true, a500, false, {"Show(||0)", "Hide", "proc(500)", exception}},
        {true, a500, true, {"Show(||0)", "Hide", "proc(500)"}},
        {true, a0, false, {"Show(||0)", "Hide", "proc(0)", "error(0)"}},
        {true, a0, true, {"Show(||0)", "Hide", "proc(0)"}},
    };
    // Added once before the loop, so these faults have to answer every case that asks for their
    // path.
    Server().AddFault(TStandInFault::StatusJson("GET", QStringLiteral("/test/s403"), 403,
                                                QJsonObject{{QStringLiteral("Why"), QStringLiteral("rights")}}));
    Server().AddFault(TStandInFault::Exception("GET", QStringLiteral("/test/s500"), QStringLiteral("Boom"),
                                               QStringLiteral("trace")));
    const quint16 closed = ClosedPort();
    for (const TDispatchCase &test : cases) {
        SCOPED_TRACE(testing::Message() << (test.Asynchronous ? "async " : "sync ") << test.Answer
                                        << (test.Handled ? " handled" : " unhandled"));
        auto busy = std::make_shared<TRecordingBusyManager>();
        // A reference to the recorder's own list: the procedures below append to it too, so window
        // calls and callbacks end up in one common order.
        QStringList &events = busy->Calls;
        QString errorContent;
        // Set anew in each round, because the procedures refer to locals of that round.
        FManager->SetServerErrorProc([&](int AStatus, const QString &AContent) {
            events.append(QStringLiteral("error(%1)").arg(AStatus));
            errorContent = AContent;
        });
        FManager->SetServerExceptionProc([&](const QString &AMessage, const QString &ABugReport) {
            events.append(QStringLiteral("exception(%1|%2)").arg(AMessage, ABugReport));
        });
        // Chosen in every round, so a case with an answer gets the real port back after one that
        // used the closed port.
        FManager->SetPort(test.Answer == a0 ? closed : FThread->Port());
        const QString path = test.Answer == a403 ? QStringLiteral("/test/s403")
                             : test.Answer == a500 ? QStringLiteral("/test/s500")
                                                   : QStringLiteral("/test/echo");
        QString lastError;
        TRestAction *action = FManager->NewAction()->SetRestURI(path)->SetBusyManager(busy);
        const TRestResultProc proc = [&, action](const std::shared_ptr<IRestResult> &AResult) {
            events.append(QStringLiteral("proc(%1)").arg(AResult->GetHTTPStatus()));
            // Read inside the procedure, to prove that the message is already there when the
            // result is handed over.
            lastError = action->LastErrorMessage();
            AResult->SetErrorHandled(test.Handled);
        };
        if (test.Asynchronous) {
            action->GetASync(proc);
            ASSERT_TRUE(WaitFor([&] { return events.size() >= test.Expected.size(); }));
            // The wait above ends as soon as enough events are there. This pause lets a surplus
            // event arrive, which the exact comparison then catches.
            QTest::qWait(20);
        } else {
            action->Get(proc);
        }
        EXPECT_EQ(events, test.Expected);
        if (test.Answer == a0) {
            // The action keeps the detail of the failed transfer, while the error procedure gets
            // only the general text checked below.
            EXPECT_FALSE(lastError.isEmpty());
            if (!test.Handled) {
                // The error procedure runs only for unhandled failures; in the handled case the
                // text would still be empty.
                EXPECT_EQ(errorContent, QStringLiteral("Unable to connect to server."));
            }
        }
        EXPECT_EQ(FManager->IdleClientCount(), 10);
    }
}

TEST_F(RestActionManagerTest, OutParameterFormDispatchesNothing)
{
    Server().AddFault(TStandInFault::StatusJson("GET", QStringLiteral("/test/s403"), 403, QJsonObject{}));
    auto busy = std::make_shared<TRecordingBusyManager>();
    int errors = 0;
    // Must stay at 0: with an out parameter the caller has the result in hand and judges the
    // status itself.
    FManager->SetServerErrorProc([&errors](int, const QString &) { ++errors; });
    std::shared_ptr<IRestResult> result;
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/s403"))->SetBusyManager(busy)->Get(result);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetHTTPStatus(), 403);
    EXPECT_EQ(errors, 0);
    // Though no error is dispatched, the window goes through the same steps as in the form with a
    // procedure.
    EXPECT_EQ(busy->Calls, (QStringList{QStringLiteral("Show(||0)"), QStringLiteral("Show(||0)"), QStringLiteral("Hide")}));
}

TEST_F(RestActionManagerTest, WithoutServerErrorProcedureTheSynchronousVerbRaises)
{
    Server().AddFault(TStandInFault::StatusJson("DELETE", QStringLiteral("/test/echo"), 403,
                                                QJsonObject{{QStringLiteral("Why"), QStringLiteral("rights")}}));
    auto busy = std::make_shared<TRecordingBusyManager>();
    // Catches by hand because the text matters as well as the type.
    try {
        FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->SetBusyManager(busy)->Delete(
            [](const std::shared_ptr<IRestResult> &) {});
        FAIL() << "no exception";
    } catch (const Exception &E) {
        // The message holds the status, its reason phrase, an empty line and then the body as the
        // server sent it.
        EXPECT_EQ(E.Message(), QStringLiteral("Server Error (403): Forbidden\r\n\r\n{\"Why\":\"rights\"}"));
    }
    // The window is hidden and the client is back even though the verb ended with an exception.
    EXPECT_FALSE(busy->Shown);
    EXPECT_EQ(FManager->IdleClientCount(), 10);

    // The asynchronous verb keeps it from its caller.
    bool ran = false;
    // This only covers the start of the request. The waits below see it through to the end, where
    // the unhandled 403 must not stop the client from coming back.
    EXPECT_NO_THROW(FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->DeleteASync(
        [&ran](const std::shared_ptr<IRestResult> &) { ran = true; }));
    ASSERT_TRUE(WaitFor([&ran] { return ran; }));
    ASSERT_TRUE(WaitFor([this] { return FManager->IdleClientCount() == 10; }));
}

TEST_F(RestActionManagerTest, ServerExceptionWithABodyThatIsNoJsonGivesEmptyTexts)
{
    Server().AddFault(TStandInFault::StatusHtml("GET", QStringLiteral("/test/echo"), 500, QStringLiteral("<h1>x</h1>")));
    QStringList texts;
    FManager->SetServerExceptionProc([&texts](const QString &AMessage, const QString &ABugReport) {
        texts << AMessage << ABugReport;
    });
    std::shared_ptr<IRestResult> result;
    // The out-parameter form does not call the error procedure for a 403, but it still reports a
    // server exception.
    FManager->NewAction()->SetRestURI(QStringLiteral("/test/echo"))->Get(result);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetHTTPStatus(), 500);
    // Two empty strings, not an empty list: the procedure must run exactly once even though the
    // body holds nothing to read.
    EXPECT_EQ(texts, (QStringList{QString(), QString()}));
}

// Decoding ----------------------------------------------------------------------------------

namespace {

struct TDecodingCase
{
    const char *Name;
    QByteArray Encoding;       // Content-Encoding header; empty: none
    QByteArray Body;           // as sent
    QByteArray ContentType;
    // Whether the body could be decoded. The HTTP status is 200 in every case, so a false here
    // comes from the decoding alone.
    bool Successful;
    QByteArray Stream;         // the decoded bytes
    // The text form, filled here only for JSON and plain text; PDF and HTML answers leave it empty
    // and are read as bytes.
    QString Content;
};

} // namespace

TEST_F(RestActionManagerTest, DecodingTable)
{
    // The number is zlib's window size setting: 31 writes a gzip wrapper, 15 a zlib wrapper and
    // -15 bare deflate data. Servers send both of the last two as "deflate", so both must be
    // readable.
    const QByteArray gzip = StandInDeflate(Payload, 31);
    const QByteArray zlib = StandInDeflate(Payload, 15);
    const QByteArray raw = StandInDeflate(Payload, -15);
    const QString text = QString::fromUtf8(Payload);
    const QByteArray json = "application/json; charset=utf-8";
    // Encoding names match in any case, but the list "gzip, deflate" is no single encoding, so its
    // bytes pass through untouched, as they do for the unknown br. The truncated gzip loses 6 of
    // its 8 trailer bytes: the data is complete, yet it must be refused because the check value is
    // cut. A byte order mark stays in the bytes but is left out of the text.
    const TDecodingCase cases[] = {
        {"identity", {}, Payload, json, true, Payload, text},
        {"gzip", "gzip", gzip, json, true, Payload, text},
        {"GZIP", "GZIP", gzip, json, true, Payload, text},
        {"zlib", "deflate", zlib, json, true, Payload, text},
        {"raw deflate", "deflate", raw, json, true, Payload, text},
        {"Deflate zlib", "Deflate", zlib, json, true, Payload, text},
        {"Deflate raw", "Deflate", raw, json, true, Payload, text},
        {"gzip, deflate is no encoding", "gzip, deflate", gzip, "application/octet-stream", true, gzip, {}},
        {"unknown encoding", "br", Payload, json, true, Payload, text},
        {"corrupt gzip", "gzip", QByteArray("\x1f\x8b\x08\x00garbage-garbage"), json, false, {}, {}},
        {"truncated gzip", "gzip", gzip.left(gzip.size() - 6), json, false, {}, {}},
        {"corrupt deflate", "deflate", QByteArray("\xff\xfe\xfd not deflate"), json, false, {}, {}},
        {"JSON any case", {}, Payload, "Application/JSON; charset=utf-8", true, Payload, text},
        {"plain text", {}, Payload, "text/plain", true, Payload, text},
        {"PDF", {}, QByteArray("%PDF-1.4 bytes"), "application/pdf", true, QByteArray("%PDF-1.4 bytes"), {}},
        {"HTML", {}, QByteArray("<p>x</p>"), "text/html", true, QByteArray("<p>x</p>"), {}},
        {"UTF-8 BOM", {}, QByteArray("\xEF\xBB\xBF") + Payload, json, true, QByteArray("\xEF\xBB\xBF") + Payload, text},
        {"UTF-16 BOM", {}, QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2),
         "text/plain", true, QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2),
         text},
    };
    for (const TDecodingCase &test : cases) {
        SCOPED_TRACE(test.Name);
        // The path is the same in every round, so the newest route must win. The handler holds its
        // own copy of the case, as it stays registered after the round.
        Server().AddRoute("GET", QStringLiteral("/test/encoded"), [test](TStandInRequest &, TStandInServer &) {
            TStandInResponse response;
            response.ContentType = test.ContentType;
            response.Body = test.Body;
            // The cases without an encoding must send no header at all, not an empty one.
            if (!test.Encoding.isEmpty())
                response.SetHeader("Content-Encoding", test.Encoding);
            return response;
        });
        for (const bool asynchronous : {false, true}) {
            SCOPED_TRACE(asynchronous ? "async" : "sync");
            std::shared_ptr<IRestResult> result;
            auto busy = std::make_shared<TRecordingBusyManager>();
            int errors = 0;
            FManager->SetServerErrorProc([&errors](int, const QString &) { ++errors; });
            TRestAction *action = FManager->NewAction()->SetRestURI(QStringLiteral("/test/encoded"))->SetBusyManager(busy);
            // Keeps the shared result alive after the procedure has returned, so the checks can
            // follow outside it.
            const TRestResultProc keep = [&result](const std::shared_ptr<IRestResult> &AResult) { result = AResult; };
            if (asynchronous) {
                action->GetASync(keep);
                ASSERT_TRUE(WaitFor([&result] { return result != nullptr; }));
                // The result arrives before the client is given back, so the next round has to
                // wait for both.
                ASSERT_TRUE(WaitFor([this] { return FManager->IdleClientCount() == 10; }));
            } else if (!test.Successful) {
                // A body that cannot be inflated reaches a synchronous caller as the error.
                EXPECT_THROW(action->Get(keep), EDecompressionError);
                // The exception takes the place of the procedure, so no result was handed over and
                // the checks below have to be skipped.
                EXPECT_EQ(result, nullptr);
                EXPECT_EQ(FManager->IdleClientCount(), 10);
                EXPECT_FALSE(busy->Shown);
                continue;
            } else {
                action->Get(keep);
            }
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->GetHTTPStatus(), 200);
            EXPECT_EQ(result->GetSuccessful(), test.Successful);
            EXPECT_EQ(result->GetContentBytes(), test.Stream);
            // The stream must start at the first byte and hold the same data as the byte array.
            EXPECT_EQ(result->GetContentStream().readAll(), test.Stream);
            // After a failed decoding the content is the error text, with the encoding name
            // spelled as the server sent it.
            EXPECT_EQ(result->GetContent(),
                      test.Successful ? test.Content
                                      : QStringLiteral("The answer of the server cannot be decompressed (%1).")
                                            .arg(QString::fromLatin1(test.Encoding)));
            EXPECT_EQ(result->GetContentType(), QString::fromLatin1(test.ContentType));
            // This is the length as sent. For a compressed answer it differs from the size of the
            // decoded bytes above.
            EXPECT_EQ(result->GetContentLength(), test.Body.size());
            EXPECT_FALSE(busy->Shown);
            // The asynchronous verb has no caller to raise to, so a failed decoding goes to the
            // error procedure, once, despite the status 200.
            EXPECT_EQ(errors, test.Successful ? 0 : 1);
        }
    }
}

TEST(RestResultTest, NoAnswer)
{
    TRestResult result;
    // A null response is what a failed transfer leaves behind. Every getter must then answer with
    // a default instead of following the pointer.
    result.SetResponse(nullptr);
    EXPECT_FALSE(result.GetSuccessful());
    EXPECT_EQ(result.GetHTTPStatus(), 0);
    // The only getter with a text in this state; the error procedure receives the same words when
    // nobody answers.
    EXPECT_EQ(result.GetContent(), QStringLiteral("Unable to connect to server."));
    EXPECT_EQ(result.GetHTTPStatusMsg(), QString());
    EXPECT_EQ(result.GetContentType(), QString());
    EXPECT_TRUE(result.GetContentBytes().isEmpty());
    EXPECT_EQ(result.GetErrorCode(), 0);
    EXPECT_EQ(result.GetURL(), QString());
    EXPECT_FALSE(result.GetErrorHandled());
}

TEST(RestResultTest, AnswerWithStatusZeroTellsOfABan)
{
    TRestResult result;
    // A response object with status 0 is not the same as no response: its reason phrase is shown,
    // followed by the hint about a ban.
    result.SetResponse(THTTPResponse::Create(0, QStringLiteral("Blocked"), {{"Content-Type", "text/plain"}}, "x"));
    EXPECT_EQ(result.GetContent(), QStringLiteral("Blocked\r\nIP Address probably banned! (Wait 5 minutes)"));
    EXPECT_FALSE(result.GetSuccessful());
    // Tests both edges of the successful range, 200 and 299 inclusive, from both sides.
    for (const int status : {199, 200, 204, 299, 300}) {
        result.SetResponse(THTTPResponse::Create(status, {}, {}, {}));
        EXPECT_EQ(result.GetSuccessful(), status >= 200 && status <= 299) << status;
    }
}

// Busy window -------------------------------------------------------------------------------

TEST_F(RestActionManagerTest, BusyWindowShownUpdatedWithReceivingDataAndHidden)
{
    const QByteArray body(3000, 'q');
    ServeSlowly(body, 80);   // Qt reports progress at most every 100 ms
    for (const bool asynchronous : {false, true}) {
        SCOPED_TRACE(asynchronous ? "async" : "sync");
        auto busy = std::make_shared<TRecordingBusyManager>();
        QList<QPair<qint64, qint64>> progress;
        bool done = false;
        TRestAction *action = FManager->NewAction()
                                  ->SetRestURI(QStringLiteral("/test/big"))
                                  ->SetBusyManager(busy)
                                  ->SetShowProgressOnBusyController(true)
                                  ->SetProgressProc([&progress](qint64 AReadCount, qint64 AContentLength) {
                                      progress.append({AReadCount, AContentLength});
                                  });
        // The window opens when the busy manager is set, before any verb has run.
        EXPECT_EQ(busy->Calls, QStringList{QStringLiteral("Show(||0)")});
        const TRestResultProc proc = [&](const std::shared_ptr<IRestResult> &AResult) {
            EXPECT_EQ(AResult->GetContentBytes(), body);
            done = true;
        };
        if (asynchronous)
            action->GetASync(proc);
        else
            action->Get(proc);
        // By the time the procedure runs, the asynchronous verb has already hidden the window, and
        // the synchronous one has returned, so the call list is complete in both cases.
        ASSERT_TRUE(WaitFor([&done] { return done; }));
        // The least that can happen is Show, two updates and Hide.
        ASSERT_GE(busy->Calls.size(), 4);
        EXPECT_EQ(busy->Calls.first(), QStringLiteral("Show(||0)"));
        EXPECT_EQ(busy->Calls.last(), QStringLiteral("Hide"));
        QStringList updates = busy->Calls.filter(QStringLiteral("Update("));
        ASSERT_GE(updates.size(), 2);
        // The last update must reach the full 3000 bytes; otherwise the window would close on an
        // unfinished count.
        EXPECT_EQ(updates.last(), QStringLiteral("Update(Receiving data...||3000)"));
        for (const QString &update : std::as_const(updates))
            EXPECT_TRUE(update.startsWith(QStringLiteral("Update(Receiving data...||")));
        // The position may stand still between two updates but must not go back.
        EXPECT_TRUE(std::is_sorted(busy->Positions.begin(), busy->Positions.end()));
        ASSERT_FALSE(progress.isEmpty());
        // The pair holds the bytes read and the announced length, which agree at the end.
        EXPECT_EQ(progress.last(), qMakePair(qint64(3000), qint64(3000)));
        EXPECT_FALSE(busy->Shown);
    }
}

TEST_F(RestActionManagerTest, AbortedActionEndsItsTransfer)
{
    ServeSlowly(QByteArray(200000, 'q'), 20);
    // Starts at -1 so that a procedure that never ran cannot pass for status 0.
    int status = -1;
    TRestAction *action = FManager->NewAction()->SetRestURI(QStringLiteral("/test/big"));
    // The abort comes from inside the transfer's own progress call, at the first report, while the
    // synchronous verb is still waiting.
    action->SetProgressProc([action](qint64, qint64) { action->Abort(); });
    QElapsedTimer clock;
    clock.start();
    action->Get([&status](const std::shared_ptr<IRestResult> &AResult) {
        status = AResult->GetHTTPStatus();
        // Without this the aborted transfer would count as an unhandled failure, and with no
        // server error procedure set the synchronous verb raises those.
        AResult->SetErrorHandled(true);
    });
    // An abort ends like a transfer without an answer: the procedure still runs and sees status 0.
    EXPECT_EQ(status, 0);
    EXPECT_LT(clock.elapsed(), 2000);   // the whole body would take four seconds
}

#endif
