// The control resource /__control: the test API over HTTP, for scripts and the demo. It is
// answered only when the server was started with the control switch, and asks for no login.

#include "uStandInRoutes.h"
#include "uStandInServer.h"
#include "uStandInWorld.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The shared 400 answer of the handlers that check the body with isObject() before using it.
TStandInResponse NeedObject()
{
    return TStandInResponse::BadRequest(QStringLiteral("A JSON object body is needed"));
}

} // namespace

// Paths are given relative to the control resource. The handlers capture nothing: the AServer
// inside each one is its own parameter, passed with the request, and all state lives in that
// server. Wrong input is answered with 400 before anything in the server is changed.
void RegisterStandInControlRoutes(TStandInServer &AServer)
{
    AServer.AddControlRoute("GET", QStringLiteral("/log"), [](TStandInRequest &, TStandInServer &AServer) {
        QJsonArray entries;
        for (const QJsonObject &entry : AServer.Log())
            entries.append(entry);
        return TStandInResponse::Json(entries);
    });
    AServer.AddControlRoute("DELETE", QStringLiteral("/log"), [](TStandInRequest &, TStandInServer &AServer) {
        AServer.ClearLog();
        return TStandInResponse::Empty(204);
    });

    AServer.AddControlRoute("GET", QStringLiteral("/faults"), [](TStandInRequest &, TStandInServer &AServer) {
        QJsonArray faults;
        // Each entry pairs an id with its fault. The id is added to the fault's own JSON so that a
        // client can pass it to DELETE /faults/{id}.
        for (const auto &entry : AServer.Faults()) {
            QJsonObject json = entry.second.ToJson();
            json.insert(QStringLiteral("id"), entry.first);
            faults.append(json);
        }
        return TStandInResponse::Json(faults);
    });
    AServer.AddControlRoute("POST", QStringLiteral("/faults"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const QJsonValue body = ARequest.Json();
        if (!body.isObject())
            return NeedObject();
        QString error;
        // FromJson() reports a refused description through the error text, which becomes the 400
        // answer. On success the client gets 201 and the new id, which it needs to remove this one
        // fault later.
        const std::optional<TStandInFault> fault = TStandInFault::FromJson(body.toObject(), &error);
        if (!fault)
            return TStandInResponse::BadRequest(error);
        return TStandInResponse::Json(QJsonObject{{QStringLiteral("id"), AServer.AddFault(*fault)}}, 201);
    });
    AServer.AddControlRoute("DELETE", QStringLiteral("/faults"), [](TStandInRequest &, TStandInServer &AServer) {
        AServer.ClearFaults();
        return TStandInResponse::Empty(204);
    });
    AServer.AddControlRoute("DELETE", QStringLiteral("/faults/{id}"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        // An id that isn't a number becomes 0 through toInt(), so it is looked up as fault 0
        // rather than refused as bad input. When RemoveFault() returns false the answer is 404.
        return AServer.RemoveFault(ARequest.Params.value(QStringLiteral("id")).toInt())
                   ? TStandInResponse::Empty(204)
                   : TStandInResponse::NotFound(ARequest.Path);
    });

    AServer.AddControlRoute("POST", QStringLiteral("/publish"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const QJsonObject body = ARequest.JsonObject();
        const QString channel = body.value(QStringLiteral("channel")).toString();
        // A missing channel and one that isn't a string both arrive here as empty text. A missing
        // "text" isn't refused: it is published as an empty message.
        if (channel.isEmpty())
            return TStandInResponse::BadRequest(QStringLiteral("No channel"));
        const int receivers = AServer.Publish(channel, body.value(QStringLiteral("text")).toString());
        return TStandInResponse::Json(QJsonObject{{QStringLiteral("receivers"), receivers}});
    });
    AServer.AddControlRoute("GET", QStringLiteral("/push"), [](TStandInRequest &, TStandInServer &AServer) {
        QJsonObject subscriptions;
        // The local copy keeps cbegin() and cend() on the same map during the loop. QMap is
        // ordered by key, so the channels are visited in sorted order.
        const QMap<QString, QStringList> map = AServer.Subscriptions();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            subscriptions.insert(it.key(), QJsonArray::fromStringList(it.value()));
        return TStandInResponse::Json(QJsonObject{
            {QStringLiteral("subscriptions"), subscriptions},
            {QStringLiteral("identifications"), QJsonArray::fromStringList(AServer.IdentificationTexts())},
            {QStringLiteral("messages"), QJsonArray::fromStringList(AServer.PushMessages())}});
    });
    AServer.AddControlRoute("POST", QStringLiteral("/push/abort"), [](TStandInRequest &, TStandInServer &AServer) {
        // Answers with the result of AbortPushConnections(), so a test can check how many
        // connections it has cut.
        return TStandInResponse::Json(QJsonObject{{QStringLiteral("aborted"), AServer.AbortPushConnections()}});
    });
    AServer.AddControlRoute("POST", QStringLiteral("/push/refuse"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const QJsonObject body = ARequest.JsonObject();
        // The default of -1 makes a missing or non-numeric "seconds" fail the same check as a
        // negative one; 0 is accepted.
        const double seconds = body.value(QStringLiteral("seconds")).toDouble(-1);
        if (seconds < 0)
            return TStandInResponse::BadRequest(QStringLiteral("No seconds"));
        // Seconds may have a fraction: 1.5 becomes 1500 ms. Unless "abortOpen" is false, the call
        // also asks for the open connections to be aborted.
        AServer.RefusePush(static_cast<int>(seconds * 1000), body.value(QStringLiteral("abortOpen")).toBool(true));
        return TStandInResponse::Empty(204);
    });

    AServer.AddControlRoute("POST", QStringLiteral("/users"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        // Not const, because take() removes the members with a meaning of their own. What is left
        // goes to AddUser() as extra fields: {"UserName": "anna", "Password": "x", "GROUPID": 2,
        // "City": "Y"} passes on just {"City": "Y"}. Reading with value() instead would leave the
        // password among those extras.
        QJsonObject body = ARequest.JsonObject();
        const QString name = body.take(QStringLiteral("UserName")).toString();
        const QString password = body.take(QStringLiteral("Password")).toString();
        if (name.isEmpty())
            return TStandInResponse::BadRequest(QStringLiteral("No UserName"));
        // A missing or non-numeric GROUPID gives group 1, the same group as users from the --user
        // option.
        const int group = body.take(QStringLiteral("GROUPID")).toInt(1);
        AServer.AddUser(name, password, group, body);
        // Answers with the record read back from the store, not with the body that was sent, so
        // the client sees what was really kept.
        return TStandInResponse::Json(AServer.Store().FindUser(name), 201);
    });

    AServer.AddControlRoute("GET", QStringLiteral("/data"), [](TStandInRequest &, TStandInServer &AServer) {
        return TStandInResponse::Json(QJsonArray::fromStringList(AServer.Store().Names()));
    });
    AServer.AddControlRoute("GET", QStringLiteral("/data/{name}"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        // Undefined means that the store has no document of this name, which is different from an
        // empty object or array; those are answered normally.
        const QJsonValue value = AServer.Store().Value(ARequest.Params.value(QStringLiteral("name")));
        if (value.isUndefined())
            return TStandInResponse::NotFound(ARequest.Path);
        // As stored: the control view shows nulls too.
        TStandInResponse response = TStandInResponse::Json(QJsonObject());
        // The response made from an empty object supplies the status and headers, and its body is
        // then replaced. QJsonDocument holds an array or an object at its root, hence the two
        // branches; another kind of value would come out as {}.
        response.Body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                        : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        return response;
    });
    AServer.AddControlRoute("PUT", QStringLiteral("/data/{name}"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const QJsonValue body = ARequest.Json();
        // Keeps single values such as 5 or "x" out of the store, as GET /data/{name} can write
        // just objects and arrays. The name isn't checked here, so a new one is passed on like a
        // known one.
        if (!body.isObject() && !body.isArray())
            return TStandInResponse::BadRequest(QStringLiteral("A JSON object or array body is needed"));
        AServer.Store().SetValue(ARequest.Params.value(QStringLiteral("name")), body);
        return TStandInResponse::Empty(204);
    });

    // The server's today: {"today": "yyyy-MM-dd"} moves the demo world (its documents are seeded
    // again for the day).
    AServer.AddControlRoute("GET", QStringLiteral("/today"), [](TStandInRequest &, TStandInServer &AServer) {
        return TStandInResponse::Json(QJsonObject{{QStringLiteral("today"), StandInDateText(AServer.Today())}});
    });
    AServer.AddControlRoute("PUT", QStringLiteral("/today"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        // A missing "today" gives an empty string, which parses to an invalid date and so is
        // answered with 400 like a badly written one.
        const QDate day = QDate::fromString(ARequest.JsonObject().value(QStringLiteral("today")).toString(),
                                            QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            return TStandInResponse::BadRequest(QStringLiteral("\"today\" needs yyyy-MM-dd"));
        QString error;
        // The day is valid by now, so a failure here comes from moving the server's data and is
        // reported as a server error, not as a bad request.
        if (!AServer.SetToday(day, &error))
            return TStandInResponse::ServerException(error);
        return TStandInResponse::Json(QJsonObject{{QStringLiteral("today"), StandInDateText(AServer.Today())}});
    });

    // The script shown is the one for the "path" of the query; the running count covers the server
    // as a whole.
    AServer.AddControlRoute("GET", QStringLiteral("/jobs"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        return TStandInResponse::Json(QJsonObject{
            {QStringLiteral("running"), AServer.RunningJobCount()},
            {QStringLiteral("script"), AServer.JobScript(ARequest.QueryValue(QStringLiteral("path"))).ToJson()}});
    });
    // {"path": "/farms/refreshanimals" (empty: the default), "steps", "intervalMs", "fail",
    //  "errorText", "base64", "waitForSubscriberMs"}
    AServer.AddControlRoute("POST", QStringLiteral("/jobs/script"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const QJsonValue body = ARequest.Json();
        if (!body.isObject())
            return NeedObject();
        const QString path = body.toObject().value(QStringLiteral("path")).toString();
        // The script now in force for this path is handed to FromJson() along with the body, and
        // the result is stored under the same path. Reading and storing must use the same path, or
        // one path's settings would end up in another's.
        AServer.SetJobScript(path, TStandInJobScript::FromJson(body.toObject(), AServer.JobScript(path)));
        return TStandInResponse::Empty(204);
    });
    // {"channel", "subjectKey" ("ubn"), "subject", script members}: a job without a start request.
    AServer.AddControlRoute("POST", QStringLiteral("/jobs"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const QJsonObject body = ARequest.JsonObject();
        const QString channel = body.value(QStringLiteral("channel")).toString();
        if (channel.isEmpty())
            return TStandInResponse::BadRequest(QStringLiteral("No channel"));
        // The script members sit in the same object as the channel, and the default script (empty
        // path) is passed as their base. The result goes straight to the job; SetJobScript() isn't
        // called, so the stored scripts stay as they are. A missing "subjectKey" becomes "ubn", a
        // missing "subject" stays empty.
        const QUuid worker = AServer.StartJob(channel, TStandInJobScript::FromJson(body, AServer.JobScript(QString())),
                                              body.value(QStringLiteral("subjectKey")).toString(QStringLiteral("ubn")),
                                              body.value(QStringLiteral("subject")).toString());
        // The id is sent in braces and upper case, so a client comparing it as text must use that
        // form.
        return TStandInResponse::Json(
            QJsonObject{{QStringLiteral("WorkerID"), worker.toString(QUuid::WithBraces).toUpper()}}, 201);
    });
}
