/*
 * Registers the route groups on the server and answers two of them here: login, group, version and
 * company form, and the requests that start or end jobs. A job request must name a channel, which
 * StandInChannelOf looks for in the body and then in the query; the handler starts the job with
 * the script belonging to the request's resource path and answers the worker's ID. The client
 * passes that ID to the terminate route to stop the job. The handlers keep no state between
 * requests: what they answer is read from the server and its store each time.
 */
#include "uStandInRoutes.h"

#include "uStandInServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

void RegisterStandInRoutes(TStandInServer &AServer)
{
    RegisterStandInShellRoutes(AServer);
    RegisterStandInJobRoutes(AServer);
    RegisterStandInSharedRoutes(AServer);
    RegisterStandInSessionRoutes(AServer);
    RegisterStandInPlanningRoutes(AServer);
    RegisterStandInUserRoutes(AServer);
    RegisterStandInFarmRoutes(AServer);
    RegisterStandInFarmDialogRoutes(AServer);
    RegisterStandInSettingsRoutes(AServer);
    RegisterStandInFarmPagesRoutes(AServer);
    RegisterStandInControlRoutes(AServer);
}

// The body wins over the query. Its names are compared one by one because QJsonObject looks up
// names with regard to case, and the spelling varies (WSCallbackID, WSCallBackID). An empty or
// non-text value in the body does not count and the search goes on. The result is empty when
// neither place names a channel, which the job routes refuse.
QString StandInChannelOf(const TStandInRequest &ARequest)
{
    const QString key = QStringLiteral("WSCallbackID");
    const QJsonObject body = ARequest.JsonObject();
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0 && !it.value().toString().isEmpty())
            return it.value().toString();
    return ARequest.QueryValue(key);
}

namespace {

// Query values arrive as text while a record's ID may be a number, so "12" becomes the number 12
// for the lookup and "A12" stays text. An empty text is no number either. The number travels as a
// double and is exact up to 2^53.
QJsonValue NumberOrText(const QString &AText)
{
    bool ok = false;
    const qint64 number = AText.toLongLong(&ok);
    return ok ? QJsonValue(static_cast<double>(number)) : QJsonValue(AText);
}

// Writes the ID with braces and in capitals. QUuid::fromString reads that form back, so the client
// can return it unchanged to /worker/terminate.
QJsonObject WorkerResponse(const QUuid &AWorkerID)
{
    return QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TKRDWorkerResponse")},
                       {QStringLiteral("WorkerID"), AWorkerID.toString(QUuid::WithBraces).toUpper()}};
}

// The company edit payload with the kinds of meta values the client's combo offers.
QJsonObject CompanyEditForm(const TStandInServer &AServer, QJsonObject ACompany)
{
    // ACompany came in by value, so the additions stay in the answer and do not reach the store.
    ACompany.insert(QStringLiteral("ClassName"), QStringLiteral("TCompanyEditFormFull"));
    if (!ACompany.contains(QStringLiteral("ValueTypeCodelist")))
        ACompany.insert(QStringLiteral("ValueTypeCodelist"), AServer.Store().Array(QStringLiteral("companyvaluetypes")));
    return ACompany;
}

} // namespace

void RegisterStandInShellRoutes(TStandInServer &AServer)
{
    // The login answers the menu tree and the user's language; the credentials were checked
    // before the handler runs.
    AServer.AddRoute("POST", QStringLiteral("/login"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const QJsonValue body = ARequest.Json();
        // An empty body is allowed and has to be tested for on its own, because it parses to no
        // object either. A body such as "[]" or plain text is refused.
        if (!ARequest.Body.trimmed().isEmpty() && !body.isObject())
            return TStandInResponse::BadRequest(QStringLiteral("The login body is no JSON object"));
        const QJsonObject user = AServer.CurrentUser(ARequest);
        QJsonObject answer{{QStringLiteral("ClassName"), QStringLiteral("TKRDLoginResponse")},
                           {QStringLiteral("MainMenu"), AServer.Store().Array(QStringLiteral("menu"))}};
        const QJsonValue language = user.value(QStringLiteral("Language"));
        // A user without a language text gets an answer without the member, not one with null.
        if (language.isString())
            answer.insert(QStringLiteral("Language"), language);
        return TStandInResponse::Json(answer);
    });

    // The group of the logged-in user, or the one named by "GROUPID".
    AServer.AddRoute("GET", QStringLiteral("/group"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        QJsonObject group;
        // The presence of GROUPID decides, not its value: an unknown ID ends in not found and does
        // not fall back to the user's own group.
        if (ARequest.HasQuery(QStringLiteral("GROUPID")))
            group = AServer.Store().Find(QStringLiteral("groups"), QStringLiteral("ID"),
                                         NumberOrText(ARequest.QueryValue(QStringLiteral("GROUPID"))));
        else
            group = AServer.Store().GroupOfUser(ARequest.User);
        if (group.isEmpty())
            return TStandInResponse::NotFound(ARequest.Path);
        group.insert(QStringLiteral("ClassName"), QStringLiteral("TKRDGroup"));
        return TStandInResponse::Json(group);
    });

    AServer.AddRoute("GET", QStringLiteral("/version"), [](TStandInRequest &, TStandInServer &AServer) {
        QJsonObject version = AServer.Store().Object(QStringLiteral("version"));
        if (!version.contains(QStringLiteral("VERSION")))
            version.insert(QStringLiteral("VERSION"), QStringLiteral("0.0.0.0"));
        return TStandInResponse::Json(version);
    });

    // "COMPANYID" names the company ("0": a new, empty one); without it the user's own company,
    // else the first one.
    AServer.AddRoute("GET", QStringLiteral("/company/editform"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const QJsonArray companies = AServer.Store().Array(QStringLiteral("companies"));
        if (ARequest.HasQuery(QStringLiteral("COMPANYID"))) {
            const QString id = ARequest.QueryValue(QStringLiteral("COMPANYID"));
            if (id == QLatin1String("0"))
                return TStandInResponse::Json(CompanyEditForm(AServer, QJsonObject()));
            const QJsonObject company =
                AServer.Store().Find(QStringLiteral("companies"), QStringLiteral("ID"), NumberOrText(id));
            if (company.isEmpty())
                return TStandInResponse::NotFound(ARequest.Path);
            return TStandInResponse::Json(CompanyEditForm(AServer, company));
        }
        const QJsonValue own = AServer.CurrentUser(ARequest).value(QStringLiteral("OwnCompanyID"));
        QJsonObject company;
        if (own.isDouble())
            company = AServer.Store().Find(QStringLiteral("companies"), QStringLiteral("ID"), own);
        // This also covers an OwnCompanyID whose company is not found. An ID given in the query
        // gets no such fallback and ends in not found above.
        if (company.isEmpty() && !companies.isEmpty())
            company = companies.first().toObject();
        if (company.isEmpty())
            return TStandInResponse::NotFound(ARequest.Path);
        return TStandInResponse::Json(CompanyEditForm(AServer, company));
    });
}

void RegisterStandInJobRoutes(TStandInServer &AServer)
{
    // Farm refresh jobs: the body is the sync parameters with the channel; the messages name
    // the farm's UBN.
    const QStringList farmJobs{QStringLiteral("/farms/refreshanimals"), QStringLiteral("/farms/refreshmilkings"),
                               QStringLiteral("/farms/refreshmprs")};
    for (const QString &path : farmJobs) {
        // One handler serves the three paths. It does not capture path; the script is chosen by
        // the request's ResourcePath when a request comes in.
        AServer.AddRoute("POST", path, [](TStandInRequest &ARequest, TStandInServer &AServer) {
            const QJsonObject body = ARequest.JsonObject();
            const QString channel = StandInChannelOf(ARequest);
            if (channel.isEmpty())
                return TStandInResponse::BadRequest(QStringLiteral("No WSCallBackID"));
            QString ubn;
            const QJsonValue farmId = body.value(QStringLiteral("FarmID"));
            if (!farmId.isUndefined() && !farmId.isNull())
                ubn = AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), farmId)
                          .value(QStringLiteral("UBN")).toString();
            // TargetID steps in when no FarmID was sent, when the farm is not found and when it
            // has no UBN text. If that is empty as well, the job still starts, with an empty ubn.
            if (ubn.isEmpty())
                ubn = body.value(QStringLiteral("TargetID")).toString();
            const QUuid worker = AServer.StartJob(channel, AServer.JobScript(ARequest.ResourcePath),
                                                  QStringLiteral("ubn"), ubn);
            return TStandInResponse::Json(WorkerResponse(worker));
        });
    }

    // Laboratory synchronisation: the channel comes in the query.
    AServer.AddRoute("POST", QStringLiteral("/labresults/synchronize"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const QString channel = StandInChannelOf(ARequest);
        if (channel.isEmpty())
            return TStandInResponse::BadRequest(QStringLiteral("No WSCallbackID"));
        const QUuid worker = AServer.StartJob(channel, AServer.JobScript(ARequest.ResourcePath), QStringLiteral("ubn"));
        return TStandInResponse::Json(WorkerResponse(worker));
    });

    // Initial farm data upload: the messages name the file.
    AServer.AddRoute("POST", QStringLiteral("/basisrund"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const QString channel = StandInChannelOf(ARequest);
        if (channel.isEmpty())
            return TStandInResponse::BadRequest(QStringLiteral("No WSCallbackID"));
        const QString file = ARequest.JsonObject().value(QStringLiteral("FileName")).toString();
        const QUuid worker =
            AServer.StartJob(channel, AServer.JobScript(ARequest.ResourcePath), QStringLiteral("file"), file);
        return TStandInResponse::Json(WorkerResponse(worker));
    });

    AServer.AddRoute("POST", QStringLiteral("/worker/terminate"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const QUuid worker = QUuid::fromString(ARequest.JsonObject().value(QStringLiteral("WorkerID")).toString());
        // fromString gives a null ID for missing or malformed text, so both end here; a
        // well-formed ID for which TerminateJob returns false is answered with not found instead.
        if (worker.isNull())
            return TStandInResponse::BadRequest(QStringLiteral("No WorkerID"));
        if (!AServer.TerminateJob(worker))
            return TStandInResponse::NotFound(worker.toString(QUuid::WithBraces).toUpper());
        return TStandInResponse::Json(QJsonObject());
    });
}
