// The resources of the farm, animal and sampler dialogs: the edit forms of farms, their
// settings and animals, the sampler list's writes, the external farm data and the base upload.

#include "uStandInRoutes.h"
#include "uStandInServer.h"
#include "uStandInWorld.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QSet>

#include <algorithm>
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

QJsonArray CodeList(TStandInStore &AStore, const QString &AName)
{
    return AStore.Object(QStringLiteral("codelists")).value(AName).toArray();
}

// The elements of an array document whose AKey is AID.
QJsonArray ElementsOf(const TStandInStore &AStore, const QString &ADocument, const QString &AKey, qint64 AID)
{
    QJsonArray result;
    for (const QJsonValue &value : AStore.Array(ADocument))
        if (value.toObject().value(AKey).isDouble() && IdOf(value.toObject(), AKey) == AID)
            result.append(value);
    return result;
}

// The animal dialog's form: the animal (empty for id 0) with its lactations and the lists.
QJsonObject AnimalEditForm(TStandInStore &AStore, const QJsonObject &AAnimal)
{
    QJsonObject form = AAnimal;
    form.insert(QStringLiteral("ClassName"), QStringLiteral("TAnimalEditForm"));
    form.insert(QStringLiteral("CountryCodes"), CodeList(AStore, QStringLiteral("CountryCodes")));
    form.insert(QStringLiteral("MCStatusProdCodes"), CodeList(AStore, QStringLiteral("MCStatusProdCodes")));
    form.insert(QStringLiteral("AnimalSourceCodes"), CodeList(AStore, QStringLiteral("AnimalSourceCodes")));
    form.insert(QStringLiteral("BreedList"), AStore.Array(QStringLiteral("breeds")));
    const qint64 id = IdOf(AAnimal, QStringLiteral("ANIMALID"));
    form.insert(QStringLiteral("LactationList"),
                id > 0 ? ElementsOf(AStore, QStringLiteral("lactations"), QStringLiteral("AnimalID"), id) : QJsonArray());
    return form;
}

// The members of a TAnimal record: the form without its lists.
QJsonObject AnimalRecord(QJsonObject AForm)
{
    for (const char *key : {"CountryCodes", "MCStatusProdCodes", "AnimalSourceCodes", "BreedList", "LactationList",
                            "LactationsToDelete", "LastStatus"})
        AForm.remove(QLatin1String(key));
    AForm.insert(QStringLiteral("ClassName"), QStringLiteral("TAnimal"));
    return AForm;
}

void RegisterAnimalRoutes(TStandInServer &AServer)
{
    AServer.AddRoute("GET", QStringLiteral("/farms/animals/editform"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const std::optional<qint64> id = QueryId(ARequest, QStringLiteral("ANIMALID"));
        if (!id)
            return TStandInResponse::BadRequest(QStringLiteral("ANIMALID needs an animal id"));
        QJsonObject animal;
        if (*id > 0) {
            animal = AServer.Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), *id);
            if (animal.isEmpty())
                return TStandInResponse::NotFound(QStringLiteral("Animal %1").arg(*id));
            if (auto refused = StandInRequireFarmAccess(ARequest, AServer, IdOf(animal, QStringLiteral("FARMID"))))
                return *refused;
        }
        return TStandInResponse::Json(AnimalEditForm(AServer.Store(), animal));
    });

    // Inserts or updates the animal, applies its lactations and the lactations to delete. A
    // second animal of the farm with the same country and ear tag is refused.
    AServer.AddRoute("POST", QStringLiteral("/farms/animals/editform"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const QJsonObject envelope = ARequest.JsonObject();
        if (!envelope.value(QStringLiteral("Data")).isObject())
            return TStandInResponse::BadRequest(QStringLiteral("An animal is expected in \"Data\""));
        const QJsonObject form = envelope.value(QStringLiteral("Data")).toObject();
        const qint64 farmId = IdOf(form, QStringLiteral("FARMID"));
        if (farmId <= 0 || AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), farmId).isEmpty())
            return Refused(QStringLiteral("The animal needs a farm"), form);
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, farmId))
            return *refused;
        const bool isNew = !form.value(QStringLiteral("ANIMALID")).isDouble() || IdOf(form, QStringLiteral("ANIMALID")) <= 0;
        qint64 id = isNew ? 0 : IdOf(form, QStringLiteral("ANIMALID"));
        if (!isNew && AServer.Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), id).isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("Animal %1").arg(id));
        const QString country = form.value(QStringLiteral("COUNTRY")).toString().trimmed();
        const QString eartag = form.value(QStringLiteral("EARTAG")).toString().trimmed();
        if (isNew && (country.isEmpty() || eartag.isEmpty()))
            return Refused(QStringLiteral("The animal needs a country and an ear tag"), form);
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("animals"))) {
            const QJsonObject other = value.toObject();
            if (IdOf(other, QStringLiteral("ANIMALID")) != id && IdOf(other, QStringLiteral("FARMID")) == farmId &&
                !country.isEmpty() && other.value(QStringLiteral("COUNTRY")).toString() == country &&
                other.value(QStringLiteral("EARTAG")).toString() == eartag)
                return Refused(QStringLiteral("Animal %1 %2 exists already on this farm").arg(country, eartag), form);
        }
        QJsonObject record = AnimalRecord(form);
        const QString now = StandInDateTimeText(QDateTime(AServer.Today(), QTime::currentTime()));
        if (isNew) {
            id = AServer.Store().NextId(QStringLiteral("animals"), QStringLiteral("ANIMALID"));
            record.insert(QStringLiteral("ANIMALID"), id);
            record.insert(QStringLiteral("Created"), now);
        }
        record.insert(QStringLiteral("Updated"), now);
        AServer.Store().Upsert(QStringLiteral("animals"), QStringLiteral("ANIMALID"), record);

        for (const QJsonValue &gone : form.value(QStringLiteral("LactationsToDelete")).toArray())
            AServer.Store().Remove(QStringLiteral("lactations"), QStringLiteral("ID"), gone);
        for (const QJsonValue &value : form.value(QStringLiteral("LactationList")).toArray()) {
            QJsonObject lactation = value.toObject();
            lactation.insert(QStringLiteral("ClassName"), QStringLiteral("TAnimalLactation"));
            lactation.insert(QStringLiteral("AnimalID"), id);
            if (!lactation.value(QStringLiteral("ID")).isDouble())
                lactation.insert(QStringLiteral("ID"), AServer.Store().NextId(QStringLiteral("lactations"), QStringLiteral("ID")));
            AServer.Store().Upsert(QStringLiteral("lactations"), QStringLiteral("ID"), lactation);
        }
        const QJsonObject saved = AServer.Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), id);
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QString(), AnimalEditForm(AServer.Store(), saved)));
    });

    AServer.AddRoute("GET", QStringLiteral("/farms/animals/reproductions"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const std::optional<qint64> id = QueryId(ARequest, QStringLiteral("ANIMALID"));
        if (!id)
            return TStandInResponse::BadRequest(QStringLiteral("ANIMALID needs an animal id"));
        const QJsonObject animal = AServer.Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), *id);
        if (animal.isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("Animal %1").arg(*id));
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, IdOf(animal, QStringLiteral("FARMID"))))
            return *refused;
        return TStandInResponse::Json(QJsonObject{
            {QStringLiteral("ClassName"), QStringLiteral("TAnimalReproductionForm")},
            {QStringLiteral("Reproductions"), ElementsOf(AServer.Store(), QStringLiteral("reproductions"), QStringLiteral("AnimalID"), *id)},
            {QStringLiteral("AnimalReproTypeCodeList"), CodeList(AServer.Store(), QStringLiteral("AnimalReproTypeCodeList"))},
            {QStringLiteral("AnimalSourceTypeCodeList"), CodeList(AServer.Store(), QStringLiteral("AnimalSourceTypeCodeList"))}});
    });

    // The sessions of the farm in which the animal has yields, oldest first.
    AServer.AddRoute("GET", QStringLiteral("/mprlist/animal"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const std::optional<qint64> animalId = QueryId(ARequest, QStringLiteral("ANIMALID"));
        const std::optional<qint64> farmId = QueryId(ARequest, QStringLiteral("FARMID"));
        if (!animalId || !farmId)
            return TStandInResponse::BadRequest(QStringLiteral("ANIMALID and FARMID are needed"));
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, *farmId))
            return *refused;
        QSet<qint64> sessions;
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("milkyields")))
            if (IdOf(value.toObject(), QStringLiteral("AnimalID")) == *animalId)
                sessions.insert(IdOf(value.toObject(), QStringLiteral("MPRID")));
        QList<QJsonObject> rows;
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("mprs"))) {
            const QJsonObject mpr = value.toObject();
            if (IdOf(mpr, QStringLiteral("FarmID")) != *farmId || !sessions.contains(IdOf(mpr, QStringLiteral("MPRID"))))
                continue;
            rows.append(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TMPRBasic")},
                                    {QStringLiteral("MPRID"), mpr.value(QStringLiteral("MPRID"))},
                                    {QStringLiteral("FarmID"), mpr.value(QStringLiteral("FarmID"))},
                                    {QStringLiteral("ANIMALCOUNT"), mpr.value(QStringLiteral("ANIMALCOUNT"))},
                                    {QStringLiteral("MCDate"), mpr.value(QStringLiteral("MCDate"))},
                                    {QStringLiteral("MilkingSource"), mpr.value(QStringLiteral("MilkingSource"))},
                                    {QStringLiteral("MPRType"), mpr.value(QStringLiteral("MPRType"))}});
        }
        std::sort(rows.begin(), rows.end(), [](const QJsonObject &A, const QJsonObject &B) {
            return A.value(QStringLiteral("MCDate")).toString() < B.value(QStringLiteral("MCDate")).toString();
        });
        QJsonArray answer;
        for (const QJsonObject &row : rows)
            answer.append(row);
        return TStandInResponse::Json(answer);
    });
}

} // namespace

void RegisterStandInFarmDialogRoutes(TStandInServer &AServer)
{
    RegisterSamplerRoutes(AServer);
    RegisterAnimalRoutes(AServer);
}
