// The resources several screens share: the farm list, the sampler list, the recording sessions
// of a farm (and their removal), the animals of a farm and the company list.

#include "uStandInRoutes.h"
#include "uStandInServer.h"
#include "uStandInWorld.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace {

// Whether the session has results the deletion would lose: lab values on its yields or
// result reports.
bool SessionHasResults(const TStandInStore &AStore, qint64 AMPRID)
{
    // A session may be spread over several entries, so a matching entry without results does not
    // end the search.
    for (const QJsonValue &value : AStore.Array(QStringLiteral("milkyields"))) {
        const QJsonObject daily = value.toObject();
        if (StandInIdOf(daily, QStringLiteral("MPRID")) != AMPRID)
            continue;
        for (const QJsonValue &yield : daily.value(QStringLiteral("Yields")).toArray()) {
            // Only an object or an array counts as a result. A missing or null "MCResult" leaves
            // the session removable, while an empty object already blocks the removal.
            const QJsonValue result = yield.toObject().value(QStringLiteral("MCResult"));
            if (result.isObject() || result.isArray())
                return true;
        }
    }
    // One report that carries the session id is enough, whatever else it contains.
    for (const QJsonValue &value : AStore.Array(QStringLiteral("resultfiles")))
        if (StandInIdOf(value.toObject(), QStringLiteral("MPRID")) == AMPRID)
            return true;
    return false;
}

} // namespace

// Each handler runs its checks from general to specific: the right to read or write first, then
// the parameters, then, where a farm is involved, access to that farm. The lambdas capture nothing
// and reach the store through the server they are handed on each call, so a change in the store
// shows in the next answer.
void RegisterStandInSharedRoutes(TStandInServer &AServer)
{
    // The farm list: "OrderField" "UBN" (default) or "FARMNAME", "Order" 0 ascending or 1
    // descending. A farm user sees its own farm only.
    AServer.AddRoute("GET", QStringLiteral("/farms/searchlist"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        // The helper returns a value only when it refuses, and that value is the finished
        // response. This pattern opens every handler, so no parameter is looked at before the
        // right is settled.
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        // Trimming and upper-casing let "farmname" pass as FARMNAME. A missing or blank value
        // stays empty and falls through to the UBN order.
        const QString field = ARequest.QueryValue(QStringLiteral("OrderField")).trimmed().toUpper();
        if (!field.isEmpty() && field != QLatin1String("UBN") && field != QLatin1String("FARMNAME"))
            return TStandInResponse::BadRequest(QStringLiteral("Unknown OrderField: %1").arg(field));
        const QString order = ARequest.QueryValue(QStringLiteral("Order")).trimmed();
        if (!order.isEmpty() && order != QLatin1String("0") && order != QLatin1String("1"))
            return TStandInResponse::BadRequest(QStringLiteral("Order is 0 or 1, not: %1").arg(order));
        const bool byName = field == QLatin1String("FARMNAME");
        const bool descending = order == QLatin1String("1");
        // A negative value means that the caller is not tied to one farm; the loop below then lets
        // all farms through.
        const qint64 own = StandInOwnFarmOf(ARequest, AServer);

        // The sort key and the id sit beside the finished JSON, so the comparator need not look
        // them up in the object for each comparison.
        struct TRow
        {
            QString Key;
            qint64 ID;
            QJsonObject Json;
        };
        std::vector<TRow> rows;
        const QJsonArray farms = AServer.Store().Array(QStringLiteral("farms"));
        rows.reserve(static_cast<size_t>(farms.size()));
        for (const QJsonValue &value : farms) {
            const QJsonObject farm = value.toObject();
            const qint64 id = StandInIdOf(farm, QStringLiteral("ID"));
            if (own >= 0 && id != own)
                continue;
            // The row is built anew with just these fields. The stored "name" goes out as "Name",
            // so the two spellings must not be made equal here.
            QJsonObject row{{QStringLiteral("ClassName"), QStringLiteral("TFarmSearch")},
                            {QStringLiteral("Name"), farm.value(QStringLiteral("name"))},
                            {QStringLiteral("UBN"), farm.value(QStringLiteral("UBN"))},
                            {QStringLiteral("ID"), farm.value(QStringLiteral("ID"))},
                            {QStringLiteral("ExternalID"), farm.value(QStringLiteral("ExternalID"))}};
            // toString() gives an empty text for a value that is not a string. Such rows share one
            // key and are ordered by id alone.
            rows.push_back({farm.value(byName ? QStringLiteral("name") : QStringLiteral("UBN")).toString(), id, row});
        }
        // Sort keys once per row; names without regard to case, UBNs as the digits they are.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Numeric mode compares runs of digits by their value: "99" comes before "100", where a
        // plain text comparison would put it after.
        collator.setNumericMode(true);
        // Descending order turns both comparisons round instead of negating the ascending result.
        // A row compared with its equal thus gives false in either direction, which the sort
        // requires. With equal keys the id decides, so farms of the same name come in a fixed
        // order.
        std::stable_sort(rows.begin(), rows.end(), [&](const TRow &A, const TRow &B) {
            const int compared = collator.compare(A.Key, B.Key);
            if (compared != 0)
                return descending ? compared > 0 : compared < 0;
            return descending ? A.ID > B.ID : A.ID < B.ID;
        });
        QJsonArray answer;
        for (const TRow &row : rows)
            answer.append(row.Json);
        return TStandInResponse::Json(answer);
    });

    AServer.AddRoute("GET", QStringLiteral("/samplerlist"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        // The stored array goes out as it is, with all its fields and in its stored order.
        return TStandInResponse::Json(AServer.Store().Array(QStringLiteral("samplers")));
    });

    // The sessions of a farm whose milk test date lies in "START".."END" (both days included;
    // either may be left out), oldest first.
    AServer.AddRoute("GET", QStringLiteral("/mpr"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const std::optional<qint64> farmId = StandInQueryId(ARequest, QStringLiteral("FARMID"));
        if (!farmId)
            return TStandInResponse::BadRequest(QStringLiteral("FARMID needs a farm id"));
        // The id comes from the query, so access to this particular farm is checked before its
        // sessions are read.
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, *farmId))
            return *refused;
        // A default QDate is invalid, and below that stands for "no bound on this side".
        QDate bounds[2];
        const QString names[2] = {QStringLiteral("START"), QStringLiteral("END")};
        for (int i = 0; i < 2; ++i) {
            if (!ARequest.HasQuery(names[i]))
                continue;
            const std::optional<QDateTime> value = StandInParseDateTime(ARequest.QueryValue(names[i]));
            if (!value)
                return TStandInResponse::BadRequest(
                    QStringLiteral("%1 is no date: %2").arg(names[i], ARequest.QueryValue(names[i])));
            // Only the day is kept. An END at 08:00 still lets in a session of 17:00 on that day,
            // because the session date is cut to its day as well.
            bounds[i] = value->date();
        }
        std::vector<std::pair<QDate, QJsonObject>> sessions;
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("mprs"))) {
            const QJsonObject session = value.toObject();
            if (StandInIdOf(session, QStringLiteral("FarmID")) != *farmId)
                continue;
            const std::optional<QDateTime> date = StandInParseDateTime(session.value(QStringLiteral("MCDate")).toString());
            const QDate day = date ? date->date() : QDate();
            // A session without a readable date cannot be placed in a range, so a single given
            // bound drops it. Without bounds it stays in the list.
            if ((bounds[0].isValid() && (!day.isValid() || day < bounds[0]))
                || (bounds[1].isValid() && (!day.isValid() || day > bounds[1])))
                continue;
            sessions.emplace_back(day, session);
        }
        return TStandInResponse::Json(StandInSortedByKey(std::move(sessions)));
    });

    // Removing a session: refused while it has results (lab values or reports).
    AServer.AddRoute("DELETE", QStringLiteral("/mpr"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const std::optional<qint64> mprId = StandInQueryId(ARequest, QStringLiteral("MPRID"));
        if (!mprId)
            return TStandInResponse::BadRequest(QStringLiteral("MPRID needs a session id"));
        TStandInStore &store = AServer.Store();
        // The store compares JSON values, and JSON numbers are doubles, hence the cast. An id
        // stored as text is found too.
        const QJsonObject session = store.Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), static_cast<double>(*mprId));
        if (session.isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("MPR %1").arg(*mprId));
        // The farm is read from the stored session and not from the request, so the session has to
        // be found before access can be judged.
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, StandInIdOf(session, QStringLiteral("FarmID"))))
            return *refused;
        // This check has to come before both removals, since nothing restores a removed entry. The
        // refusal is a validation answer in the body, sent with status 400.
        if (SessionHasResults(store, *mprId))
            return TStandInResponse::Json(
                StandInValidateAnswer(TStandInValidateKind::Error,
                                      QStringLiteral("MPR %1 has results and cannot be deleted.").arg(*mprId)),
                400);
        // The session and its yield entries go together; otherwise the entries would point to a
        // session that is gone. Reports need no removal, because the check above has turned away a
        // session that has one.
        store.Remove(QStringLiteral("mprs"), QStringLiteral("MPRID"), static_cast<double>(*mprId));
        store.Remove(QStringLiteral("milkyields"), QStringLiteral("MPRID"), static_cast<double>(*mprId));
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QString()));
    });

    // The animals of a farm in id order.
    AServer.AddRoute("GET", QStringLiteral("/farms/animals"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const std::optional<qint64> farmId = StandInQueryId(ARequest, QStringLiteral("FARMID"));
        if (!farmId)
            return TStandInResponse::BadRequest(QStringLiteral("FARMID needs a farm id"));
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, *farmId))
            return *refused;
        // This separates an unknown farm, answered with "not found", from a known farm without
        // animals, answered with an empty array.
        if (AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), static_cast<double>(*farmId)).isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("Farm %1").arg(*farmId));
        std::vector<std::pair<qint64, QJsonObject>> animals;
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("animals"))) {
            const QJsonObject animal = value.toObject();
            // The animal id is put beside the object as the key for the sort below.
            if (StandInIdOf(animal, QStringLiteral("FARMID")) == *farmId)
                animals.emplace_back(StandInIdOf(animal, QStringLiteral("ANIMALID")), animal);
        }
        return TStandInResponse::Json(StandInSortedByKey(std::move(animals)));
    });

    // The company list: id and name of each.
    AServer.AddRoute("GET", QStringLiteral("/company"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        // Only these fields are copied, so whatever else a company record holds stays out of the
        // answer.
        QJsonArray answer;
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("companies"))) {
            const QJsonObject company = value.toObject();
            answer.append(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TCompanyBase")},
                                      {QStringLiteral("ID"), company.value(QStringLiteral("ID"))},
                                      {QStringLiteral("CompanyName"), company.value(QStringLiteral("CompanyName"))}});
        }
        return TStandInResponse::Json(answer);
    });
}
