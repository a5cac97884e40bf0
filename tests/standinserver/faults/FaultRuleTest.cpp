// Fault rules over real HTTP: statuses with JSON and HTML bodies, delays, dropped connections,
// content encodings, content type overrides, slow and chunked delivery, call numbers, and the
// control resource that sets them.

#include "../StandInTestSupport.h"

#include "uStandInEncoding.h"

using namespace StandInTest;

namespace {

// The exact body of an unfaulted /version answer, 22 bytes long. Tests below compare against it
// byte for byte, and the chunked test relies on its length.
const QByteArray VersionJson = "{\"VERSION\":\"5.2.0.14\"}";

} // namespace

TEST_F(TServerTest, StatusFaultsAnswerJsonOrHtmlInsteadOfTheResource)
{
    // An exception rule answers with status 500 and a JSON body holding ExceptionMessage and
    // BugReport.
    Server().AddFault(TStandInFault::Exception("GET", QStringLiteral("/version"), QStringLiteral("Database is down"),
                                               QStringLiteral("trace 1")));
    // The empty verb makes the rule apply to any verb.
    Server().AddFault(TStandInFault::StatusHtml("", QStringLiteral("/group"), 503,
                                                QStringLiteral("<html><body>Maintenance</body></html>")));
    const THttpResult exception = Get(QStringLiteral("/version"));
    EXPECT_EQ(exception.Status, 500);
    EXPECT_EQ(exception.Object().value(QStringLiteral("ExceptionMessage")).toString(), QStringLiteral("Database is down"));
    EXPECT_EQ(exception.Object().value(QStringLiteral("BugReport")).toString(), QStringLiteral("trace 1"));

    const THttpResult html = Get(QStringLiteral("/group"));
    EXPECT_EQ(html.Status, 503);
    EXPECT_TRUE(html.Header("Content-Type").startsWith("text/html"));
    EXPECT_EQ(html.Body, QByteArray("<html><body>Maintenance</body></html>"));

    // A rule answers even without credentials: it stands for a server that fails before login.
    EXPECT_EQ(Send(FManager, "GET", Url(QStringLiteral("/group"))).Status, 503);
    // last() is the request without credentials. Calls answered by a rule are logged like others,
    // with the status actually sent and the rule noted under "fault".
    const QJsonObject entry = Server().Requests("GET", QStringLiteral("/group")).last();
    EXPECT_EQ(entry.value(QStringLiteral("status")).toInt(), 503);
    EXPECT_TRUE(entry.contains(QStringLiteral("fault")));
}

TEST_F(TServerTest, CallNumbersVerbsAndPathPatternsSelectTheCalls)
{
    // Counts the calls that match the rule: starting at the second and lasting for two, it covers
    // calls 2 and 3. Calls 1, 4 and 5 reach the resource, which gives 200, 404, 404, 200, 200.
    TStandInFault second = TStandInFault::StatusJson("GET", QStringLiteral("/version"), 404, QJsonObject());
    second.FirstCall = 2;
    second.Calls = 2;
    Server().AddFault(second);
    QList<int> statuses;
    for (int i = 0; i < 5; ++i)
        statuses.append(Get(QStringLiteral("/version")).Status);
    EXPECT_EQ(statuses, (QList<int>{200, 404, 404, 200, 200}));

    Server().ClearFaults();
    // {id} stands for one path segment and * for what follows, so /farms/1/animals matches and
    // /login does not.
    Server().AddFault(TStandInFault::StatusJson("POST", QStringLiteral("/farms/{id}/*"), 409, QJsonObject()));
    // Both verbs get a route that answers 200, so the 409 for POST can come from nothing but the
    // rule, and the 200 for GET shows that the rule left it alone.
    Server().AddRoute("GET", QStringLiteral("/farms/{id}/animals"), [](TStandInRequest &, TStandInServer &) {
        return TStandInResponse::Json(QJsonArray());
    });
    Server().AddRoute("POST", QStringLiteral("/farms/{id}/animals"), [](TStandInRequest &, TStandInServer &) {
        return TStandInResponse::Json(QJsonArray());
    });
    EXPECT_EQ(Get(QStringLiteral("/farms/1/animals")).Status, 200);  // other verb
    EXPECT_EQ(Post(QStringLiteral("/farms/1/animals"), {}).Status, 409);
    EXPECT_EQ(Post(QStringLiteral("/login"), {}).Status, 200);  // other path

    // A whole path and an empty path (any).
    Server().ClearFaults();
    // A rule's path may be written whole, with /restapi/V1, or without that prefix as in the rules
    // above. AddFault returns the id that RemoveFault takes.
    const int whole = Server().AddFault(TStandInFault::StatusJson("", QStringLiteral("/restapi/V1/login"), 418, {}));
    EXPECT_EQ(Post(QStringLiteral("/login"), {}).Status, 418);
    // Removed before the next rule is added, so that the 418 cannot stand in the way of the 502
    // expected from /login.
    EXPECT_TRUE(Server().RemoveFault(whole));
    // Empty verb and empty path match each call, which is why two unrelated resources both answer
    // 502.
    Server().AddFault(TStandInFault::StatusJson("", QString(), 502, {}));
    EXPECT_EQ(Get(QStringLiteral("/version")).Status, 502);
    EXPECT_EQ(Post(QStringLiteral("/login"), {}).Status, 502);
}

TEST_F(TServerTest, DelayHoldsTheAnswerBack)
{
    // A rule that sets no status changes just the delivery: the resource still produces its normal
    // answer, here 300 ms later.
    TStandInFault fault;
    fault.Path = QStringLiteral("/version");
    fault.DelayMs = 300;
    Server().AddFault(fault);
    const THttpResult slow = Get(QStringLiteral("/version"));
    EXPECT_EQ(slow.Status, 200);
    EXPECT_EQ(slow.Body, VersionJson);
    // The limit is 10 ms below the set delay, which leaves room for timer rounding.
    EXPECT_GE(slow.ElapsedMs, 290);
    // A request queued behind the delayed one on the same connection waits its turn.
    TRawClient client;
    ASSERT_TRUE(client.Connect(FThread->Port()));
    const QByteArray auth = "Authorization: " + BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")) + "\r\n";
    // Both requests go out in one write on one connection, without waiting for the first answer.
    // HTTP/1.1 requires the answers in the order of the requests, so the undelayed group must not
    // overtake the delayed version.
    client.Write("GET /restapi/V1/version HTTP/1.1\r\n" + auth + "\r\nGET /restapi/V1/group HTTP/1.1\r\n" + auth + "\r\n");
    const QByteArray answers = client.ReadAnswers(2);
    // Each answer is recognised by a text from its body, and the positions in the received bytes
    // give the order.
    EXPECT_LT(answers.indexOf("VERSION"), answers.indexOf("TKRDGroup"));
}

TEST_F(TServerTest, DroppedConnectionsGiveNoAnswer)
{
    TStandInFault before;
    before.Path = QStringLiteral("/version");
    before.Drop = TStandInDelivery::dBeforeAnswer;
    Server().AddFault(before);
    const THttpResult none = Get(QStringLiteral("/version"));
    // No status line arrived, so the status stays 0. With TimedOut false, the failure comes from
    // the closed connection and not from the client giving up waiting.
    EXPECT_EQ(none.Status, 0);
    EXPECT_NE(none.Error, QNetworkReply::NoError);
    EXPECT_FALSE(none.TimedOut);
    const QJsonObject entry = Server().Requests("GET", QStringLiteral("/version")).last();
    // The dropped call is logged too, with status 0 because nothing was sent.
    EXPECT_EQ(entry.value(QStringLiteral("status")).toInt(), 0);
    EXPECT_EQ(entry.value(QStringLiteral("drop")).toString(), QStringLiteral("before"));

    Server().ClearFaults();
    TStandInFault mid;
    // This resource is used because the cut needs a body of some size; the check below asks for
    // more than 1000 bytes.
    mid.Path = QStringLiteral("/company/editform");
    mid.Drop = TStandInDelivery::dMidBody;
    Server().AddFault(mid);
    // A raw socket shows exactly which bytes arrived before the close, which the checks below
    // count.
    TRawClient client;
    ASSERT_TRUE(client.Connect(FThread->Port()));
    client.Write("GET /restapi/V1/company/editform HTTP/1.1\r\nAuthorization: "
                 + BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")) + "\r\n\r\n");
    ASSERT_TRUE(client.WaitClosed());
    const QByteArray received = client.Received();
    const int headEnd = received.indexOf("\r\n\r\n");
    ASSERT_GT(headEnd, 0);
    qint64 announced = 0;
    // Splitting at the line feed leaves a carriage return at the end of each line; trimmed()
    // removes it along with the space after the colon. The name Content-Length: is 15 characters
    // long.
    for (const QByteArray &line : received.left(headEnd).split('\n'))
        if (line.startsWith("Content-Length:"))
            announced = line.mid(15).trimmed().toLongLong();
    // The 4 is the length of the blank line's \r\n\r\n between head and body.
    const qint64 got = received.size() - headEnd - 4;
    EXPECT_GT(announced, 1000);
    EXPECT_GT(got, 0);
    // The head announces the full length but half the body follows, rounded down: of 2001
    // announced bytes 1000 arrive.
    EXPECT_EQ(got, announced / 2);

    // The rule is still set, so the same cut is made here: Qt's client must report a body shorter
    // than announced as an error.
    const THttpResult cut = Get(QStringLiteral("/company/editform"));
    EXPECT_NE(cut.Error, QNetworkReply::NoError);
}

TEST_F(TServerTest, ContentEncodingsInflateToTheAnswer)
{
    struct TCase
    {
        TStandInEncoding Encoding;
        QByteArray Header;
        // In zlib's convention 15 means a zlib header, 15 + 16 = 31 a gzip header, and -15 raw
        // deflate with no header.
        int WindowBits;
        // False for the corrupt forms, whose header still names an encoding that the body does not
        // satisfy.
        bool Decodes;
    };
    const TCase cases[] = {
        {TStandInEncoding::Gzip, "gzip", 31, true},
        {TStandInEncoding::Zlib, "deflate", 15, true},
        {TStandInEncoding::RawDeflate, "deflate", -15, true},
        {TStandInEncoding::CorruptGzip, "gzip", 31, false},
        {TStandInEncoding::CorruptDeflate, "deflate", 15, false},
    };
    for (const TCase &test : cases) {
        // Rules stay until cleared, so without this the rule of the previous row would still match
        // /version.
        Server().ClearFaults();
        TStandInFault fault;
        fault.Path = QStringLiteral("/version");
        fault.Encoding = test.Encoding;
        Server().AddFault(fault);
        const THttpResult result = Get(QStringLiteral("/version"));
        const std::string name = StandInEncodingName(test.Encoding).toStdString();
        EXPECT_EQ(result.Status, 200) << name;
        // Zlib and raw deflate carry the same header value, "deflate". A client cannot tell them
        // apart by the header and has to look at the body.
        EXPECT_EQ(result.Header("Content-Encoding"), test.Header) << name;
        // The body is handed over still encoded, so the test inflates it itself below with the
        // window bits of the row.
        EXPECT_NE(result.Body, VersionJson) << name;
        bool ok = false;
        const QByteArray inflated = StandInInflate(result.Body, test.WindowBits, &ok);
        EXPECT_EQ(ok, test.Decodes) << name;
        if (test.Decodes) {
            EXPECT_EQ(inflated, VersionJson) << name;
        }
        if (test.Encoding == TStandInEncoding::Zlib) {
            // The zlib form starts with 0x78 and a header divisible by 31, as the client checks.
            ASSERT_GE(result.Body.size(), 2);
            // For example 0x78 0x9C read as one number is 30876, which is 31 times 996.
            EXPECT_EQ(static_cast<unsigned char>(result.Body[0]), 0x78);
            EXPECT_EQ(((static_cast<unsigned char>(result.Body[0]) << 8) | static_cast<unsigned char>(result.Body[1])) % 31, 0);
        }
        if (test.Encoding == TStandInEncoding::CorruptDeflate) {
            // Starts as true, so that the false expected below must have been set by
            // StandInInflate.
            bool raw = true;
            StandInInflate(result.Body, -15, &raw);
            EXPECT_FALSE(raw) << "the raw deflate fallback must fail too";
        }
    }
}

TEST_F(TServerTest, ContentTypeOverrideReplacesTheType)
{
    TStandInFault fault;
    fault.Path = QStringLiteral("/version");
    // Replaces the header alone; the body remains the JSON of the resource.
    fault.ContentTypeOverride = "application/pdf";
    Server().AddFault(fault);
    const THttpResult result = Get(QStringLiteral("/version"));
    EXPECT_EQ(result.Header("Content-Type"), QByteArray("application/pdf"));
    EXPECT_EQ(result.Body, VersionJson);
}

TEST_F(TServerTest, OtherRecordMovesTheAskedIdsOfTheAnswerOnly)
{
    // Read before the rule is set, as the true record to compare with.
    const QJsonObject group = Get(QStringLiteral("/group?GROUPID=3")).Object();
    TStandInFault fault;
    fault.Verb = "GET";
    fault.OtherRecord = true;
    Server().AddFault(fault);

    // The asked id is another one; the rest of the record stays as it was.
    QJsonObject other = Get(QStringLiteral("/group?GROUPID=3")).Object();
    EXPECT_NE(other.value(QStringLiteral("ID")).toInt(), 3);
    // With the asked id put back, the two objects must be equal as a whole, so a change to any
    // other member would fail the test.
    other.insert(QStringLiteral("ID"), 3);
    EXPECT_EQ(other, group);
    EXPECT_TRUE(Server().Requests("GET", QStringLiteral("/group")).last().value(QStringLiteral("otherRecord")).toBool());

    // Each row of a list; an answer to a request that asks no id stays as it was.
    const QJsonArray rows = QJsonDocument::fromJson(Get(QStringLiteral("/farms/animals?FARMID=1")).Body).array();
    // An empty list would let the loop pass without checking a row.
    ASSERT_FALSE(rows.isEmpty());
    for (const QJsonValue &row : rows)
        EXPECT_NE(row.toObject().value(QStringLiteral("FARMID")).toInt(), 1);
    // Each row of a form's list (an animal's reproductions).
    const QJsonArray reproductions =
        Get(QStringLiteral("/farms/animals/reproductions?ANIMALID=1")).Object().value(QStringLiteral("Reproductions")).toArray();
    ASSERT_FALSE(reproductions.isEmpty());
    for (const QJsonValue &reproduction : reproductions)
        EXPECT_NE(reproduction.toObject().value(QStringLiteral("AnimalID")).toInt(), 1);
    // This request carries no id to move, so the rule leaves the body alone and the log entry has
    // no otherRecord member.
    EXPECT_EQ(Get(QStringLiteral("/version")).Body, VersionJson);
    EXPECT_FALSE(Server().Requests("GET", QStringLiteral("/version")).last().contains(QStringLiteral("otherRecord")));
}

TEST_F(TServerTest, OtherRecordNamesAnotherStoredRecordInASavesAnswer)
{
    TStandInFault fault;
    // Limited to POST, so that the GET below still returns the real group 3.
    fault.Verb = "POST";
    fault.OtherRecord = true;
    Server().AddFault(fault);
    // A stored group saved, and a new one: each answer names another stored group.
    QJsonObject group = Get(QStringLiteral("/group?GROUPID=3")).Object();
    group.insert(QStringLiteral("Name"), QStringLiteral("Melkers Noord"));
    // The first row changes stored group 3; the second has ID 0 and so asks for a new group.
    for (const QJsonObject &sent : {group, QJsonObject{{QStringLiteral("ID"), 0}, {QStringLiteral("Name"), QStringLiteral("Melkers Zuid")}}}) {
        const QJsonObject answer = Post(QStringLiteral("/group"), QJsonObject{{QStringLiteral("Data"), sent}}).Object();
        const qint64 named = answer.value(QStringLiteral("Data")).toObject().value(QStringLiteral("ID")).toInteger();
        EXPECT_NE(named, sent.value(QStringLiteral("ID")).toInteger());
        // A name that is not empty shows that the id in the answer belongs to a group in the store
        // and is not just a changed number.
        EXPECT_EQ(Server().Store().Group(named).value(QStringLiteral("Name")).toString().isEmpty(), false);
        // Needed for the new group: it was sent with ID 0, so its real id would also differ from
        // what was sent. The differing name shows that the answer does not point to the group just
        // created.
        EXPECT_NE(Server().Store().Group(named).value(QStringLiteral("Name")).toString(), sent.value(QStringLiteral("Name")).toString());
        const QJsonObject logged = Server().Requests("POST", QStringLiteral("/group")).last();
        EXPECT_TRUE(logged.value(QStringLiteral("otherRecord")).toBool());
        // The log records the id put into the answer, so a test can find out which record was
        // named.
        EXPECT_EQ(logged.value(QStringLiteral("otherIds")).toObject().value(QStringLiteral("ID")).toInteger(), named);
    }
    // What was sent is stored as sent: only the answer names another record.
    EXPECT_EQ(Server().Store().Group(3).value(QStringLiteral("Name")).toString(), QStringLiteral("Melkers Noord"));
}

TEST_F(TServerTest, SlowAndChunkedDeliveryKeepTheBody)
{
    // Fetched without a rule; it gives both the expected body and the size from which the pieces
    // are cut.
    const THttpResult reference = Get(QStringLiteral("/company/editform"));
    ASSERT_EQ(reference.Status, 200);
    for (bool chunked : {false, true}) {
        Server().ClearFaults();
        TStandInFault fault;
        fault.Path = QStringLiteral("/company/editform");
        // Dividing by 4 rounds down, and the 1 added keeps a small remainder from becoming a fifth
        // piece: 1000 bytes go out as 251, 251, 251 and 247.
        fault.SlowBytes = reference.Body.size() / 4 + 1;  // four pieces
        fault.SlowIntervalMs = 60;
        fault.Chunked = chunked;
        Server().AddFault(fault);
        const THttpResult slow = Get(QStringLiteral("/company/editform"));
        EXPECT_EQ(slow.Status, 200) << chunked;
        EXPECT_EQ(slow.Body, reference.Body) << chunked;
        // Four pieces have three pauses between them, 3 times 60 = 180 ms; the limit leaves 10 ms
        // for timer rounding.
        EXPECT_GE(slow.ElapsedMs, 170) << chunked;
        EXPECT_EQ(slow.Header("Transfer-Encoding") == "chunked", chunked);
    }
    // Chunked alone, read raw: hex sizes and the closing zero chunk.
    Server().ClearFaults();
    TStandInFault fault;
    fault.Path = QStringLiteral("/version");
    fault.Chunked = true;
    Server().AddFault(fault);
    // The raw socket shows the chunk framing, which an HTTP client removes before handing over the
    // body.
    TRawClient client;
    ASSERT_TRUE(client.Connect(FThread->Port()));
    client.Write("GET /restapi/V1/version HTTP/1.1\r\nAuthorization: "
                 + BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")) + "\r\n\r\n");
    const QByteArray raw = client.ReadUntil([](const QByteArray &AData) { return AData.endsWith("0\r\n\r\n"); });
    // Chunk sizes are hexadecimal: 16 stands for the 22 bytes of VersionJson. With no slow
    // delivery set, the whole body is one chunk, right after the blank line that ends the head.
    EXPECT_TRUE(raw.endsWith("\r\n\r\n16\r\n" + VersionJson + "\r\n0\r\n\r\n")) << raw.toStdString();
}

TEST_F(TServerTest, ControlResourceSetsAndClearsFaults)
{
    // The leading slash makes resolved() replace the whole path, so the control resource lies at
    // the root of the host and not under /restapi/V1. The requests to it carry no credentials.
    const QUrl faults = FThread->BaseUrl().resolved(QUrl(QStringLiteral("/__control/faults")));
    // The verb is given in lower case and still matches GET. An exception message without a status
    // gives 500, and the encoding applies to that fault's body as well.
    const THttpResult added = Send(FManager, "POST", faults,
                                   QJsonDocument(QJsonObject{{QStringLiteral("verb"), QStringLiteral("get")},
                                                             {QStringLiteral("path"), QStringLiteral("/version")},
                                                             {QStringLiteral("exceptionMessage"), QStringLiteral("boom")},
                                                             {QStringLiteral("encoding"), QStringLiteral("gzip")}})
                                       .toJson());
    ASSERT_EQ(added.Status, 201);
    const THttpResult faulted = Get(QStringLiteral("/version"));
    EXPECT_EQ(faulted.Status, 500);
    EXPECT_EQ(faulted.Header("Content-Encoding"), QByteArray("gzip"));
    // The body has to be inflated first, as gzip with window bits 31, before it can be read as
    // JSON.
    EXPECT_EQ(QJsonDocument::fromJson(StandInInflate(faulted.Body, 31)).object().value(QStringLiteral("ExceptionMessage")).toString(),
              QStringLiteral("boom"));
    const QJsonArray listed = Send(FManager, "GET", faults).Array();
    ASSERT_EQ(listed.size(), 1);
    // The list shows the rule under the id that its creation returned.
    EXPECT_EQ(listed.first().toObject().value(QStringLiteral("id")).toInt(), added.Object().value(QStringLiteral("id")).toInt());

    // An unknown drop value is refused with 400 instead of being ignored.
    EXPECT_EQ(Send(FManager, "POST", faults, QJsonDocument(QJsonObject{{QStringLiteral("drop"), QStringLiteral("sideways")}}).toJson()).Status,
              400);
    // DELETE on the resource itself clears the rules, which the normal answer of /version
    // confirms.
    EXPECT_EQ(Send(FManager, "DELETE", faults).Status, 204);
    EXPECT_EQ(Get(QStringLiteral("/version")).Status, 200);
}

TEST(StandInServerControl, ControlResourceIsOffUnlessSwitchedOn)
{
    TStandInServerThread thread;  // no data, no control
    QString error;
    ASSERT_TRUE(thread.Start(&error)) << error.toStdString();
    QNetworkAccessManager manager;
    const THttpResult result = Send(manager, "GET", thread.BaseUrl().resolved(QUrl(QStringLiteral("/__control/log"))));
    // Without the switch the path is answered as unknown, 404, and not as forbidden.
    EXPECT_EQ(result.Status, 404);
    // No users either: nobody gets in.
    EXPECT_EQ(Send(manager, "GET", thread.Url(QStringLiteral("/version")), {},
                   BasicAuth(QStringLiteral("admin"), QStringLiteral("admin"))).Status,
              401);
}

TEST(StandInServerControl, StartFailsOnAMissingDataFolderOrBusyPort)
{
    TStandInOptions options;
    options.DataFolder = QStringLiteral("/nonexistent/demo-data");
    TStandInServerThread missing(options);
    QString error;
    EXPECT_FALSE(missing.Start(&error));
    // The message has to name the folder, so that whoever starts the server can see which path is
    // wrong.
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/demo-data")));

    TStandInServerThread first;
    ASSERT_TRUE(first.Start());
    TStandInOptions same;
    // Takes the port that the first server really got. The first must still be running when the
    // second starts, or the port would be free again.
    same.Port = first.Port();
    TStandInServerThread second(same);
    EXPECT_FALSE(second.Start(&error));
    EXPECT_FALSE(error.isEmpty());
}
