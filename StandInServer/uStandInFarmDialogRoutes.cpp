// The resources of the farm, animal and sampler dialogs: the edit forms of farms, their
// settings and animals, the sampler list's writes, the external farm data and the base upload.

#include "uStandInRoutes.h"
#include "uStandInServer.h"
#include "uStandInWorld.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace {

qint64 IdOf(const QJsonObject &AObject, const QString &AKey)
{
    return static_cast<qint64>(AObject.value(AKey).toDouble());
}

std::optional<qint64> QueryId(const TStandInRequest &ARequest, const QString &AName)
{
    bool ok = false;
    const qint64 id = ARequest.QueryValue(AName).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

TStandInResponse Refused(const QString &AMessage, const QJsonValue &AData)
{
    return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::Error, AMessage, AData));
}

// Sets AKey to null in every element of an array document whose AKey is AID.
void ClearReferences(TStandInStore &AStore, const QString &ADocument, const QString &AKey, qint64 AID,
                     const QString &ANameKey = {})
{
    AStore.Update(ADocument, [&](QJsonValue &ADocumentValue) {
        QJsonArray array = ADocumentValue.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonObject element = array[i].toObject();
            if (!element.value(AKey).isDouble() || IdOf(element, AKey) != AID)
                continue;
            element.insert(AKey, QJsonValue::Null);
            if (!ANameKey.isEmpty() && element.contains(ANameKey))
                element.insert(ANameKey, QJsonValue::Null);
            array[i] = element;
        }
        ADocumentValue = array;
    });
}

void RegisterSamplerRoutes(TStandInServer &AServer)
{
    // A sampler in a validate envelope ("Data"): inserted without "SamplerID", else renamed.
    // An empty name or one another sampler has is refused with the data echoed.
    AServer.AddRoute("POST", QStringLiteral("/sampler"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const QJsonObject envelope = ARequest.JsonObject();
        if (!envelope.value(QStringLiteral("Data")).isObject())
            return TStandInResponse::BadRequest(QStringLiteral("A sampler is expected in \"Data\""));
        QJsonObject sampler = envelope.value(QStringLiteral("Data")).toObject();
        const QString name = sampler.value(QStringLiteral("SamplerNAME")).toString().trimmed();
        const bool isNew = !sampler.value(QStringLiteral("SamplerID")).isDouble();
        const qint64 id = isNew ? 0 : IdOf(sampler, QStringLiteral("SamplerID"));
        if (name.isEmpty())
            return Refused(QStringLiteral("The sampler needs a name"), sampler);
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("samplers"))) {
            const QJsonObject other = value.toObject();
            if (IdOf(other, QStringLiteral("SamplerID")) != id &&
                other.value(QStringLiteral("SamplerNAME")).toString().trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return Refused(QStringLiteral("A sampler named \"%1\" exists already").arg(name), sampler);
        }
        QJsonObject stored = isNew ? QJsonObject{} : AServer.Store().Find(QStringLiteral("samplers"), QStringLiteral("SamplerID"), id);
        if (!isNew && stored.isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("Sampler %1").arg(id));
        if (isNew) {
            stored.insert(QStringLiteral("ClassName"), QStringLiteral("TSampler"));
            stored.insert(QStringLiteral("SamplerID"), AServer.Store().NextId(QStringLiteral("samplers"), QStringLiteral("SamplerID")));
            stored.insert(QStringLiteral("Created"), StandInDateTimeText(QDateTime(AServer.Today(), QTime::currentTime())));
        }
        stored.insert(QStringLiteral("SamplerNAME"), name);
        AServer.Store().Upsert(QStringLiteral("samplers"), QStringLiteral("SamplerID"), stored);
        // Farm settings show the sampler's name beside its id.
        AServer.Store().Update(QStringLiteral("farmsettings"), [&](QJsonValue &ADocument) {
            QJsonArray array = ADocument.toArray();
            for (qsizetype i = 0; i < array.size(); ++i) {
                QJsonObject settings = array[i].toObject();
                if (settings.value(QStringLiteral("SamplerID")).isDouble() &&
                    IdOf(settings, QStringLiteral("SamplerID")) == IdOf(stored, QStringLiteral("SamplerID"))) {
                    settings.insert(QStringLiteral("SamplerName"), name);
                    array[i] = settings;
                }
            }
            ADocument = array;
        });
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QString(), stored));
    });

    // "SAMPLERID": removes the sampler and clears it in the farm settings and the sessions.
    AServer.AddRoute("DELETE", QStringLiteral("/sampler"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const std::optional<qint64> id = QueryId(ARequest, QStringLiteral("SAMPLERID"));
        if (!id)
            return TStandInResponse::BadRequest(QStringLiteral("SAMPLERID needs a sampler id"));
        if (!AServer.Store().Remove(QStringLiteral("samplers"), QStringLiteral("SamplerID"), *id))
            return TStandInResponse::NotFound(QStringLiteral("Sampler %1").arg(*id));
        ClearReferences(AServer.Store(), QStringLiteral("farmsettings"), QStringLiteral("SamplerID"), *id,
                        QStringLiteral("SamplerName"));
        ClearReferences(AServer.Store(), QStringLiteral("mprs"), QStringLiteral("SamplerID"), *id,
                        QStringLiteral("SamplerName"));
        return TStandInResponse::Empty(200);
    });
}

} // namespace

void RegisterStandInFarmDialogRoutes(TStandInServer &AServer)
{
    RegisterSamplerRoutes(AServer);
}
