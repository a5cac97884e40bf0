// The route table as a screen adds to it: placeholders, rights, exceptions, query decoding.

#include "../StandInTestSupport.h"

#include <stdexcept>

using namespace StandInTest;

TEST_F(TServerTest, RoutePlaceholdersAndTheMostLiteralPatternWin)
{
    // Each placeholder's segment arrives in Params under the name between the braces.
    Server().AddRoute("GET", QStringLiteral("/farms/{id}/animals/{animal}"), [](TStandInRequest &ARequest, TStandInServer &) {
        return TStandInResponse::Json(QJsonObject{{QStringLiteral("farm"), ARequest.Params.value(QStringLiteral("id"))},
                                                  {QStringLiteral("animal"), ARequest.Params.value(QStringLiteral("animal"))}});
    });
    Server().AddRoute("GET", QStringLiteral("/farms/{id}"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        // Find gives an empty object when no farm has the ID, and the handler turns that into the
        // 404 expected for farm 9 below.
        const QJsonObject farm = AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"),
                                                      ARequest.Params.value(QStringLiteral("id")));
        return farm.isEmpty() ? TStandInResponse::NotFound(ARequest.Path) : TStandInResponse::Json(farm);
    });
    // This path also fits "/farms/{id}", which was added earlier. The literal segment has to win
    // whatever the order of adding; otherwise "editform" would be looked up as an ID and answer
    // 404.
    Server().AddRoute("GET", QStringLiteral("/farms/editform"), [](TStandInRequest &, TStandInServer &) {
        return TStandInResponse::Json(QJsonObject{{QStringLiteral("literal"), true}});
    });

    EXPECT_EQ(Get(QStringLiteral("/farms/3")).Object().value(QStringLiteral("UBN")).toString(), QStringLiteral("3456789"));
    EXPECT_EQ(Get(QStringLiteral("/farms/9")).Status, 404);
    EXPECT_TRUE(Get(QStringLiteral("/farms/editform")).Object().value(QStringLiteral("literal")).toBool());
    // The value is decoded before the handler sees it: "NL%20123" arrives as "NL 123".
    const QJsonObject nested = Get(QStringLiteral("/farms/2/animals/NL%20123")).Object();
    EXPECT_EQ(nested.value(QStringLiteral("farm")).toString(), QStringLiteral("2"));
    EXPECT_EQ(nested.value(QStringLiteral("animal")).toString(), QStringLiteral("NL 123"));
    // An encoded slash stays inside its segment.
    EXPECT_EQ(Get(QStringLiteral("/farms/2/animals/NL%2F123")).Object().value(QStringLiteral("animal")).toString(),
              QStringLiteral("NL/123"));

    // A later route of the same verb and pattern replaces the earlier one.
    Server().AddRoute("GET", QStringLiteral("/farms/{number}"), [](TStandInRequest &, TStandInServer &) {
        // The pattern counts as the same although the placeholder is now called number instead of
        // id: names play no part in the comparison. If both routes were kept, farm 3 could still
        // be answered by the old one.
        return TStandInResponse::Text(200, QStringLiteral("replaced"));
    });
    EXPECT_EQ(Get(QStringLiteral("/farms/3")).Body, QByteArray("replaced"));
}

TEST_F(TServerTest, MissingRightAnswers403)
{
    Server().AddRoute("POST", QStringLiteral("/user"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        // RequireRight gives back a ready answer when the right is missing and nothing when the
        // user has it, so a handler must return that answer at once, before doing any work.
        if (auto refused = AServer.RequireRight(ARequest, 11))
            return *refused;
        return TStandInResponse::Json(QJsonObject{{QStringLiteral("Kind"), 0}});
    });
    // The default login holds right 11, which shows that the 403 below comes from the viewer's
    // rights and not from the route.
    EXPECT_EQ(Post(QStringLiteral("/user"), {}).Status, 200);
    const THttpResult refused = Post(QStringLiteral("/user"), {}, QStringLiteral("viewer"), QStringLiteral("viewer"));
    EXPECT_EQ(refused.Status, 403);
    // The refusal carries a message in the same member that a failed handler fills.
    EXPECT_FALSE(refused.Object().value(QStringLiteral("ExceptionMessage")).toString().isEmpty());
}

TEST_F(TServerTest, HandlerExceptionBecomesServerException)
{
    // The return type has to be written out: a lambda that only throws would be deduced as
    // returning void and would not fit as a handler.
    Server().AddRoute("GET", QStringLiteral("/mpr/log"), [](TStandInRequest &, TStandInServer &) -> TStandInResponse {
        throw std::runtime_error("Access violation at address 0");
    });
    const THttpResult result = Get(QStringLiteral("/mpr/log"));
    // The exception stops at the server: its text becomes the message of a 500 answer, and the
    // report names the full path, root included.
    EXPECT_EQ(result.Status, 500);
    EXPECT_EQ(result.Object().value(QStringLiteral("ExceptionMessage")).toString(),
              QStringLiteral("Access violation at address 0"));
    EXPECT_TRUE(result.Object().value(QStringLiteral("BugReport")).toString().contains(QStringLiteral("/restapi/V1/mpr/log")));
    // A request whose handler threw is logged like any other, with the status that was really
    // sent.
    EXPECT_EQ(Server().Requests("GET", QStringLiteral("/mpr/log")).last().value(QStringLiteral("status")).toInt(), 500);
}

TEST_F(TServerTest, QueryAndBodyAreDecodedAndLogged)
{
    Server().AddRoute("POST", QStringLiteral("/farms/searchlist"), [](TStandInRequest &ARequest, TStandInServer &) {
        // Query names compare without regard to case.
        const QString seen = ARequest.QueryValue(QStringLiteral("orderfield")) + QLatin1Char('|')
               + ARequest.QueryValue(QStringLiteral("Order"), Qt::CaseSensitive) + QLatin1Char('|')
               + ARequest.JsonObject().value(QStringLiteral("Name")).toString();
        return TStandInResponse::Text(200, seen);
    });
    QUrl url = Url(QStringLiteral("/farms/searchlist"));
    // The names are spelled differently from the handler's "orderfield" on purpose, and the value
    // holds an encoded space.
    url.setQuery(QStringLiteral("OrderField=Name%20A&Order=1&language=1043"));
    // toJson writes the indented form over several lines, and the name holds a character outside
    // ASCII, so both layout and encoding are put to the test.
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("Name"), QStringLiteral("Hoeve ö")}}).toJson();
    const THttpResult result = Send(FManager, "POST", url, body, BasicAuth(QStringLiteral("admin"), QStringLiteral("admin")));
    EXPECT_EQ(result.Status, 200);
    // The three parts are the query value found despite its case, the one found by its exact name,
    // and the member read from the JSON body.
    EXPECT_EQ(QString::fromUtf8(result.Body), QStringLiteral("Name A|1|Hoeve ö"));

    const QJsonObject entry = Server().Requests("POST", QStringLiteral("/farms/searchlist")).last();
    const QJsonObject query = entry.value(QStringLiteral("query")).toObject();
    // The log keeps the name as the client spelled it, while the value is already decoded.
    EXPECT_EQ(query.value(QStringLiteral("OrderField")).toString(), QStringLiteral("Name A"));
    EXPECT_EQ(query.value(QStringLiteral("language")).toString(), QStringLiteral("1043"));
    // The body is logged as the text that was sent, line breaks and indentation included, not as
    // JSON written anew.
    EXPECT_EQ(entry.value(QStringLiteral("body")).toString(), QString::fromUtf8(body));
}

TEST_F(TServerTest, StoreIsSharedWithTheTestThread)
{
    // The store is changed from the test's thread while the server runs in its own; the very next
    // request has to see the new value.
    Server().Store().SetValue(QStringLiteral("version"), QJsonObject{{QStringLiteral("VERSION"), QStringLiteral("9.9")}});
    EXPECT_EQ(Get(QStringLiteral("/version")).Object().value(QStringLiteral("VERSION")).toString(), QStringLiteral("9.9"));
    // The member named by the second argument is the key: group 2 is already there, so it is
    // replaced rather than added a second time. It is the group that staff belongs to, as the next
    // request shows.
    Server().Store().Upsert(QStringLiteral("groups"), QStringLiteral("ID"),
                            QJsonObject{{QStringLiteral("ID"), 2}, {QStringLiteral("Name"), QStringLiteral("Renamed")}});
    EXPECT_EQ(Get(QStringLiteral("/group"), QStringLiteral("staff"), QStringLiteral("staff"))
                  .Object().value(QStringLiteral("Name")).toString(),
              QStringLiteral("Renamed"));
    // Must come before the removal below, which takes away the farm with the highest ID. With
    // farms 1 to 4 in the store the next ID is 5.
    EXPECT_EQ(Server().Store().NextId(QStringLiteral("farms"), QStringLiteral("ID")), 5);
    // Remove reports whether it found something, and three of the four seeded farms are left.
    EXPECT_TRUE(Server().Store().Remove(QStringLiteral("farms"), QStringLiteral("ID"), 4));
    EXPECT_EQ(Server().Store().Array(QStringLiteral("farms")).size(), 3);
}

TEST_F(TServerTest, JsonAnswersLeaveOutNullsAndEmptyArrays)
{
    // Seeded data may hold nulls and empty arrays; the answers leave them out, as the client's
    // writer does, at every depth but keep them as array elements and at the top level.
    Server().Store().Upsert(QStringLiteral("groups"), QStringLiteral("ID"),
                            QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TKRDGroup")},
                                        {QStringLiteral("ID"), 4},
                                        {QStringLiteral("Name"), QJsonValue::Null},
                                        {QStringLiteral("Rights"), QJsonArray()},
                                        {QStringLiteral("Capabilities"), QJsonArray{3}},
                                        {QStringLiteral("Enabled"), false}});
    // The viewer belongs to group 4, so this request reads back the group just written.
    const QJsonObject group = Get(QStringLiteral("/group"), QStringLiteral("viewer"), QStringLiteral("viewer")).Object();
    EXPECT_FALSE(group.contains(QStringLiteral("Name")));
    EXPECT_FALSE(group.contains(QStringLiteral("Rights")));
    EXPECT_EQ(group.value(QStringLiteral("Capabilities")).toArray(), QJsonArray{3});
    // Compared as a JSON value, not through toBool, which would also give false if the member had
    // been dropped. A false value has to stay in the answer.
    EXPECT_EQ(group.value(QStringLiteral("Enabled")), QJsonValue(false));

    Server().AddRoute("GET", QStringLiteral("/nested"), [](TStandInRequest &, TStandInServer &) {
        // One array covers the inner cases: inside Data the null and the empty array go, the empty
        // string stays, and the null that is itself an element of the array stays, so positions do
        // not shift.
        return TStandInResponse::Json(QJsonArray{
            QJsonObject{{QStringLiteral("Data"), QJsonObject{{QStringLiteral("Gone"), QJsonValue::Null},
                                                             {QStringLiteral("Empty"), QJsonArray()},
                                                             {QStringLiteral("Kept"), QString()}}}},
            QJsonValue::Null});
    });
    EXPECT_EQ(Get(QStringLiteral("/nested")).Body, QByteArray("[{\"Data\":{\"Kept\":\"\"}},null]"));
    // An empty array that is the whole answer must remain "[]"; leaving it out would make the body
    // empty, which is not valid JSON.
    EXPECT_EQ(TStandInResponse::Json(QJsonArray()).Body, QByteArray("[]"));
}
