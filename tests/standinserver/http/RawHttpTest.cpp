// The HTTP/1.1 parser on raw TCP: keep-alive, pipelining, bodies in pieces, chunked bodies,
// bounded headers and malformed requests.

#include "../StandInTestSupport.h"

#include <QThread>

using namespace StandInTest;

namespace {

// Returns the whole header line with its own line end, so a caller adds just one more "\r\n" to
// close the header. It must follow a complete line and never go in after that closing empty line,
// where it would count as body.
QByteArray Auth()
{
    return "Authorization: " + BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")) + "\r\n";
}

// Cuts before the first line end, so the comparison covers the reason phrase as well as the code.
QByteArray StatusLine(const QByteArray &AAnswer)
{
    return AAnswer.left(AAnswer.indexOf("\r\n"));
}

} // namespace

TEST_F(TServerTest, PipelinedRequestsAreAnsweredInOrderOnOneConnection)
{
    // Echoing the body makes each answer recognisable, so that the order of the answers can be
    // checked below.
    Server().AddRoute("POST", QStringLiteral("/echo"), [](TStandInRequest &ARequest, TStandInServer &) {
        return TStandInResponse::Text(200, QString::fromUtf8(ARequest.Body));
    });
    TRawClient client;
    ASSERT_TRUE(client.Connect(FThread->Port()));
    // All three requests go out in a single write, so the parser has to find each boundary itself.
    // Content-Length 5 ends the second request exactly after "first"; the stray line end that
    // follows belongs to no body and has to be skipped before the next request line.
    const QByteArray requests = "GET /restapi/V1/version HTTP/1.1\r\nHost: x\r\n" + Auth() + "\r\n"
                                "POST /restapi/V1/echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n" + Auth() + "\r\nfirst"
                                "\r\n" // a stray empty line between requests is allowed
                                "POST /restapi/V1/echo HTTP/1.1\r\nHost: x\r\nContent-Length: 6\r\n" + Auth() + "\r\nsecond";
    client.Write(requests);
    const QByteArray answers = client.ReadAnswers(3);
    ASSERT_EQ(TRawClient::CompleteAnswers(answers), 3) << answers.toStdString();
    // The version number marks the first answer. The echoed bodies are searched together with the
    // empty line before them, so a match can only be the start of a body.
    const int first = answers.indexOf("5.2.0.14");
    const int second = answers.indexOf("\r\n\r\nfirst");
    const int third = answers.indexOf("\r\n\r\nsecond");
    // indexOf gives -1 for a missing text. Once the first position is known to be 0 or more, the
    // two "greater than" checks prove both the order and that the later answers were found at all.
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);
    EXPECT_EQ(answers.count("Connection: keep-alive"), 3);
    EXPECT_EQ(client.Socket().state(), QAbstractSocket::ConnectedState);

    // Still open for a fourth request afterwards.
    client.Write("GET /restapi/V1/version HTTP/1.1\r\nHost: x\r\n" + Auth() + "\r\n");
    // The count covers all that the client has received on this connection, so the three earlier
    // answers are included and the new one is the fourth.
    EXPECT_EQ(TRawClient::CompleteAnswers(client.ReadAnswers(4)), 4);
}

TEST_F(TServerTest, BodyArrivingInPiecesIsWaitedFor)
{
    Server().AddRoute("POST", QStringLiteral("/echo"), [](TStandInRequest &ARequest, TStandInServer &) {
        // The length shows that no byte was lost or doubled, and the last three characters show
        // that the final piece ended up at the end.
        return TStandInResponse::Text(200, QString::number(ARequest.Body.size()) + QLatin1Char(':')
                                                + QString::fromUtf8(ARequest.Body.right(3)));
    });
    TRawClient client;
    ASSERT_TRUE(client.Connect(FThread->Port()));
    const QByteArray body(100000, 'a');
    // The cut falls inside the name Content-Length, so at this point the parser holds half a
    // header line and must keep it until the rest comes.
    client.Write("POST /restapi/V1/echo HTTP/1.1\r\nHost: x\r\nContent-Le");
    // The pauses give the server time to handle one piece before the next; without them the pieces
    // could arrive as one block and the test would show little.
    QThread::msleep(30);
    // The announced length counts the three closing letters too: 100000 + 3 = 100003. The body
    // then comes as 40000 bytes and, after a pause, 60003 bytes.
    client.Write("ngth: " + QByteArray::number(body.size() + 3) + "\r\n" + Auth() + "\r\n");
    client.Write(body.left(40000));
    QThread::msleep(30);
    client.Write(body.mid(40000) + "xyz");
    const QByteArray answer = client.ReadAnswers(1);
    EXPECT_EQ(StatusLine(answer), QByteArray("HTTP/1.1 200 OK"));
    EXPECT_TRUE(answer.endsWith("100003:xyz")) << answer.right(40).toStdString();
}

TEST_F(TServerTest, ChunkedRequestBodyIsJoined)
{
    Server().AddRoute("POST", QStringLiteral("/echo"), [](TStandInRequest &ARequest, TStandInServer &) {
        return TStandInResponse::Text(200, QString::fromUtf8(ARequest.Body));
    });
    TRawClient client;
    ASSERT_TRUE(client.Connect(FThread->Port()));
    // Two chunks of 5 and 7 bytes make the 12 bytes "Hello, world". The extension after the first
    // size and the trailer line after the zero chunk must be read past without getting into the
    // body.
    client.Write("POST /restapi/V1/echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n" + Auth()
                 + "\r\n5;ext=1\r\nHello\r\n7\r\n, world\r\n0\r\nX-Trailer: 1\r\n\r\n");
    const QByteArray answer = client.ReadAnswers(1);
    EXPECT_TRUE(answer.endsWith("\r\n\r\nHello, world")) << answer.toStdString();
    // The log holds the joined body too, without the chunk sizes between its parts.
    EXPECT_EQ(Server().Requests("POST", QStringLiteral("/echo")).last().value(QStringLiteral("body")).toString(),
              QStringLiteral("Hello, world"));
}

TEST_F(TServerTest, ExpectContinueGetsAnInterimAnswer)
{
    Server().AddRoute("POST", QStringLiteral("/echo"), [](TStandInRequest &ARequest, TStandInServer &) {
        return TStandInResponse::Text(200, QString::fromUtf8(ARequest.Body));
    });
    TRawClient client;
    ASSERT_TRUE(client.Connect(FThread->Port()));
    // Only the header is sent here. A server that waited for the four body bytes before answering
    // would leave both sides waiting.
    client.Write("POST /restapi/V1/echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 4\r\n" + Auth()
                 + "\r\n");
    // An interim answer has no body, so the first empty line is already its end.
    const QByteArray interim = client.ReadUntil([](const QByteArray &AData) { return AData.contains("\r\n\r\n"); });
    EXPECT_EQ(StatusLine(interim), QByteArray("HTTP/1.1 100 Continue"));
    client.Write("body");
    // The final answer is complete once the echoed text arrives. Its status is looked for with
    // contains, which also works while the interim answer still stands in front of it.
    const QByteArray all = client.ReadUntil([](const QByteArray &AData) { return AData.endsWith("body"); });
    EXPECT_TRUE(all.contains("HTTP/1.1 200 OK"));
}

TEST_F(TServerTest, MalformedRequestsAreRefusedAndTheConnectionClosed)
{
    struct TCase
    {
        const char *Name;
        QByteArray Request;
        // Compared as a prefix that stops after the code, so the reason phrase is left open.
        QByteArray Status;
    };
    // The huge length and the bad chunk carry a login because a request without one is answered
    // 401 from its header, which would hide the status wanted here. The other cases already fail
    // on the form of the header itself, so they need none.
    const TCase cases[] = {
        {"no version", "GET /restapi/V1/version\r\nHost: x\r\n\r\n", "HTTP/1.1 400"},
        {"HTTP/2.0", "GET /restapi/V1/version HTTP/2.0\r\nHost: x\r\n\r\n", "HTTP/1.1 505"},
        {"header without colon", "GET /restapi/V1/version HTTP/1.1\r\nHost x\r\n\r\n", "HTTP/1.1 400"},
        {"folded header", "GET /restapi/V1/version HTTP/1.1\r\nHost: x\r\n  folded\r\n\r\n", "HTTP/1.1 400"},
        {"length and chunked", "POST /restapi/V1/login HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
         "HTTP/1.1 400"},
        {"two lengths", "POST /restapi/V1/login HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
         "HTTP/1.1 400"},
        {"negative length", "POST /restapi/V1/login HTTP/1.1\r\nContent-Length: -3\r\n\r\n", "HTTP/1.1 400"},
        {"huge length", "POST /restapi/V1/login HTTP/1.1\r\nContent-Length: 99999999999\r\n" + Auth() + "\r\n", "HTTP/1.1 413"},
        {"gzip request", "POST /restapi/V1/login HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", "HTTP/1.1 501"},
        {"bad chunk", "POST /restapi/V1/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n" + Auth() + "\r\nzz\r\n", "HTTP/1.1 400"},
    };
    for (const TCase &test : cases) {
        TRawClient client;
        ASSERT_TRUE(client.Connect(FThread->Port())) << test.Name;
        client.Write(test.Request);
        // Waiting for the close comes first: it is part of what is tested, and afterwards the
        // received data is final.
        EXPECT_TRUE(client.WaitClosed()) << test.Name;
        EXPECT_TRUE(client.Received().startsWith(test.Status)) << test.Name << ": " << client.Received().toStdString();
    }
    // Each refused request leaves exactly one log entry, ten for the ten cases, even though none
    // of them reached a route.
    EXPECT_EQ(Server().Log().size(), static_cast<qsizetype>(std::size(cases)));
    EXPECT_TRUE(Server().Log().first().contains(QStringLiteral("protocolError")));
}

TEST_F(TServerTest, OversizedHeaderIsRefused)
{
    TRawClient client;
    ASSERT_TRUE(client.Connect(FThread->Port()));
    // The value alone is as long as the whole header may be, so the request line and the name push
    // it over the limit. No empty line follows: the refusal has to come from the size, without
    // waiting for the header's end.
    client.Write("GET /restapi/V1/version HTTP/1.1\r\nX-Long: " + QByteArray(TStandInHttpConnection::MaxHeaderBytes, 'x'));
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_TRUE(client.Received().startsWith("HTTP/1.1 431")) << client.Received().left(60).toStdString();
}

TEST_F(TServerTest, ConnectionCloseAndHttp10EndTheConnection)
{
    // The first request asks for the close; the second gets it by default, since HTTP/1.0 does not
    // keep a connection unless asked.
    const QByteArray requests[] = {
        "GET /restapi/V1/version HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + Auth() + "\r\n",
        "GET /restapi/V1/version HTTP/1.0\r\n" + Auth() + "\r\n",
    };
    for (const QByteArray &request : requests) {
        TRawClient client;
        ASSERT_TRUE(client.Connect(FThread->Port()));
        client.Write(request);
        EXPECT_TRUE(client.WaitClosed());
        EXPECT_TRUE(client.Received().startsWith("HTTP/1.1 200 OK"));
        EXPECT_TRUE(client.Received().contains("Connection: close\r\n"));
        EXPECT_TRUE(client.Received().endsWith("{\"VERSION\":\"5.2.0.14\"}"));
    }
    // HTTP/1.0 may ask to keep the connection.
    TRawClient client;
    ASSERT_TRUE(client.Connect(FThread->Port()));
    client.Write("GET /restapi/V1/version HTTP/1.0\r\nConnection: keep-alive\r\n" + Auth() + "\r\n");
    EXPECT_TRUE(client.ReadAnswers(1).contains("Connection: keep-alive\r\n"));
    EXPECT_EQ(client.Socket().state(), QAbstractSocket::ConnectedState);
}

TEST_F(TServerTest, AbsoluteFormTargetIsServed)
{
    TRawClient client;
    ASSERT_TRUE(client.Connect(FThread->Port()));
    // The target names scheme and host as a request to a proxy does. Only its path may decide the
    // route, and the query must not disturb the match.
    client.Write("GET http://127.0.0.1/restapi/V1/version?x=1 HTTP/1.1\r\nHost: x\r\n" + Auth() + "\r\n");
    EXPECT_TRUE(client.ReadAnswers(1).endsWith("{\"VERSION\":\"5.2.0.14\"}"));
}
