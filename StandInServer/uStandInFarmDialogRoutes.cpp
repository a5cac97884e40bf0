// The resources of the farm, animal and sampler dialogs: the edit forms of farms, their
// settings and animals, the sampler list's writes, the external farm data and the base upload.

#include "uStandInRoutes.h"
#include "uStandInServer.h"
#include "uStandInWorld.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Sets AKey to null in every element of an array document whose AKey is AID.
void ClearReferences(TStandInStore &AStore, const QString &ADocument, const QString &AKey, qint64 AID,
                     const QString &ANameKey = {})
{
    // The array, its elements and their members are values, so a change touches only a copy. Each
    // changed element has to go back into the array and the array back into the document, or the
    // store keeps the old state. With AID 7, an element whose AKey is 7 gets null; one whose AKey
    // is 8, null or absent stays as it is.
    AStore.Update(ADocument, [&](QJsonValue &ADocumentValue) {
        QJsonArray array = ADocumentValue.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonObject element = array[i].toObject();
            // Only a number counts as a reference. The type test comes first, so that a null or
            // missing AKey is not read as an id and compared with AID.
            if (!element.value(AKey).isDouble() || StandInIdOf(element, AKey) != AID)
                continue;
            element.insert(AKey, QJsonValue::Null);
            // The name that stands beside the id is cleared with it, else a row without a
            // reference would go on showing the old name. An element that has no such key does not
            // gain one.
            if (!ANameKey.isEmpty() && element.contains(ANameKey))
                element.insert(ANameKey, QJsonValue::Null);
            array[i] = element;
        }
        ADocumentValue = array;
    });
}

// Adds the two writes of the sampler list. A sampler's name is kept in "samplers" and copied as
// "SamplerName" beside the id in other documents, so a write here is not finished with the
// sampler's own row: a rename is carried into the farm settings, and a removal clears both the id
// and the copied name.
void RegisterSamplerRoutes(TStandInServer &AServer)
{
    // A sampler in a validate envelope ("Data"): inserted without "SamplerID", else renamed.
    // An empty name or one another sampler has is refused with the data echoed.
    AServer.AddRoute("POST", QStringLiteral("/sampler"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        // The helper yields an answer only when it refuses the request. It has to be returned at
        // once, before the body is read, so that a refused request leaves the store untouched.
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const QJsonObject envelope = ARequest.JsonObject();
        if (!envelope.value(QStringLiteral("Data")).isObject())
            return TStandInResponse::BadRequest(QStringLiteral("A sampler is expected in \"Data\""));
        QJsonObject sampler = envelope.value(QStringLiteral("Data")).toObject();
        const QString name = sampler.value(QStringLiteral("SamplerNAME")).toString().trimmed();
        // A missing or non-numeric SamplerID marks a new sampler. Any number, even 0, means a
        // rename and has to be found in the store further down.
        const bool isNew = !sampler.value(QStringLiteral("SamplerID")).isDouble();
        const qint64 id = isNew ? 0 : StandInIdOf(sampler, QStringLiteral("SamplerID"));
        if (name.isEmpty())
            return StandInRefused(QStringLiteral("The sampler needs a name"), sampler);
        // The sampler's own row is skipped by its id, so a rename that changes only the case or
        // the outer spaces passes. A new sampler has id 0 here and is compared with the rows of
        // all other ids. Names are trimmed and compared without case: " jan " clashes with a
        // stored "Jan".
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("samplers"))) {
            const QJsonObject other = value.toObject();
            if (StandInIdOf(other, QStringLiteral("SamplerID")) != id &&
                other.value(QStringLiteral("SamplerNAME")).toString().trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return StandInRefused(QStringLiteral("A sampler named \"%1\" exists already").arg(name), sampler);
        }
        // A rename starts from the stored object and not from the request, so the name is the one
        // member taken from the client and the rest, such as "Created", stays as it was. An empty
        // object from the search means that the sampler does not exist.
        QJsonObject stored = isNew ? QJsonObject{} : AServer.Store().Find(QStringLiteral("samplers"), QStringLiteral("SamplerID"), id);
        if (!isNew && stored.isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("Sampler %1").arg(id));
        if (isNew) {
            stored.insert(QStringLiteral("ClassName"), QStringLiteral("TSampler"));
            // The new id goes into the stored object and not into the variable id, which stays 0.
            // The upsert, the settings update and the answer therefore all have to read the id
            // from this object.
            stored.insert(QStringLiteral("SamplerID"), AServer.Store().NextId(QStringLiteral("samplers"), QStringLiteral("SamplerID")));
            // The day comes from the server's Today() and only the time of day from the system
            // clock, so a stamp agrees with the day the server works with.
            stored.insert(QStringLiteral("Created"), StandInDateTimeText(QDateTime(AServer.Today(), QTime::currentTime())));
        }
        stored.insert(QStringLiteral("SamplerNAME"), name);
        AServer.Store().Upsert(QStringLiteral("samplers"), QStringLiteral("SamplerID"), stored);
        // Farm settings show the sampler's name beside its id.
        AServer.Store().Update(QStringLiteral("farmsettings"), [&](QJsonValue &ADocument) {
            QJsonArray array = ADocument.toArray();
            for (qsizetype i = 0; i < array.size(); ++i) {
                QJsonObject settings = array[i].toObject();
                // The ids are compared only after the type test, so settings without a sampler are
                // left alone. For a sampler renamed from "Jan" to "Piet", each farm's settings
                // with that SamplerID get "Piet" in the same request.
                if (settings.value(QStringLiteral("SamplerID")).isDouble() &&
                    StandInIdOf(settings, QStringLiteral("SamplerID")) == StandInIdOf(stored, QStringLiteral("SamplerID"))) {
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
        const std::optional<qint64> id = StandInQueryId(ARequest, QStringLiteral("SAMPLERID"));
        if (!id)
            return TStandInResponse::BadRequest(QStringLiteral("SAMPLERID needs a sampler id"));
        // The removal comes first because its result tells whether the sampler existed. An unknown
        // id ends here with a 404, before any reference is looked at.
        if (!AServer.Store().Remove(QStringLiteral("samplers"), QStringLiteral("SamplerID"), *id))
            return TStandInResponse::NotFound(QStringLiteral("Sampler %1").arg(*id));
        ClearReferences(AServer.Store(), QStringLiteral("farmsettings"), QStringLiteral("SamplerID"), *id,
                        QStringLiteral("SamplerName"));
        ClearReferences(AServer.Store(), QStringLiteral("mprs"), QStringLiteral("SamplerID"), *id,
                        QStringLiteral("SamplerName"));
        return TStandInResponse::Empty(200);
    });
}

// Takes one list out of the "codelists" document by its name. For a name that is not there,
// value() is undefined and toArray() makes an empty array of it, so a form still carries the key,
// with no choices in it.
QJsonArray CodeList(TStandInStore &AStore, const QString &AName)
{
    return AStore.Object(QStringLiteral("codelists")).value(AName).toArray();
}

// The elements of an array document whose AKey is AID.
QJsonArray ElementsOf(const TStandInStore &AStore, const QString &ADocument, const QString &AKey, qint64 AID)
{
    // The elements are returned whole and in the order of the document. One without a numeric AKey
    // does not match, not even when AID is 0.
    QJsonArray result;
    for (const QJsonValue &value : AStore.Array(ADocument))
        if (value.toObject().value(AKey).isDouble() && StandInIdOf(value.toObject(), AKey) == AID)
            result.append(value);
    return result;
}

// The animal dialog's form: the animal (empty for id 0) with its lactations and the lists.
QJsonObject AnimalEditForm(TStandInStore &AStore, const QJsonObject &AAnimal)
{
    // The form is the animal's own members with the lists laid over them, so "ClassName" is
    // inserted after the copy and replaces the record's. AnimalRecord() takes these list keys out
    // again on saving. A list added here must be added there too, or it would be stored with the
    // animal.
    QJsonObject form = AAnimal;
    form.insert(QStringLiteral("ClassName"), QStringLiteral("TAnimalEditForm"));
    form.insert(QStringLiteral("CountryCodes"), CodeList(AStore, QStringLiteral("CountryCodes")));
    form.insert(QStringLiteral("MCStatusProdCodes"), CodeList(AStore, QStringLiteral("MCStatusProdCodes")));
    form.insert(QStringLiteral("AnimalSourceCodes"), CodeList(AStore, QStringLiteral("AnimalSourceCodes")));
    form.insert(QStringLiteral("BreedList"), AStore.Array(QStringLiteral("breeds")));
    const qint64 id = StandInIdOf(AAnimal, QStringLiteral("ANIMALID"));
    // A new animal has no id to search by, so it gets an empty array without a search. The key is
    // there in both cases.
    form.insert(QStringLiteral("LactationList"),
                id > 0 ? ElementsOf(AStore, QStringLiteral("lactations"), QStringLiteral("AnimalID"), id) : QJsonArray());
    return form;
}

// The members of a TAnimal record: the form without its lists.
QJsonObject AnimalRecord(QJsonObject AForm)
{
    // The lactations have a document of their own, and "LactationsToDelete" is an instruction to
    // the save, so neither belongs in the animal's row. AForm is a copy: the caller's form keeps
    // its lists, and the POST handler still reads both lactation lists from it after the record is
    // made.
    for (const char *key : {"CountryCodes", "MCStatusProdCodes", "AnimalSourceCodes", "BreedList", "LactationList",
                            "LactationsToDelete", "LastStatus"})
        AForm.remove(QLatin1String(key));
    AForm.insert(QStringLiteral("ClassName"), QStringLiteral("TAnimal"));
    return AForm;
}

// Adds the animal dialog's form, read and saved, and two lists about one animal: its reproductions
// and its sessions. The handlers capture nothing; each works on the server handed to it with the
// request, so all they share is what is in the store.
void RegisterAnimalRoutes(TStandInServer &AServer)
{
    AServer.AddRoute("GET", QStringLiteral("/farms/animals/editform"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const std::optional<qint64> id = StandInQueryId(ARequest, QStringLiteral("ANIMALID"));
        if (!id)
            return TStandInResponse::BadRequest(QStringLiteral("ANIMALID needs an animal id"));
        // Stays empty for an id of 0 or below, which gives the blank form of a new animal: lists
        // to choose from, but no ANIMALID.
        QJsonObject animal;
        if (*id > 0) {
            animal = AServer.Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), *id);
            if (animal.isEmpty())
                return TStandInResponse::NotFound(QStringLiteral("Animal %1").arg(*id));
            // The farm is known only once the animal is found, so the access test has to follow
            // the search. It goes by the FARMID of the stored animal.
            if (auto refused = StandInRequireFarmAccess(ARequest, AServer, StandInIdOf(animal, QStringLiteral("FARMID"))))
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
        const qint64 farmId = StandInIdOf(form, QStringLiteral("FARMID"));
        // An animal has to belong to a stored farm, because the duplicate search below and the
        // removal of a farm both find animals by FARMID. The form goes back with the refusal, so
        // the dialog does not lose what was typed.
        if (farmId <= 0 || AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), farmId).isEmpty())
            return StandInRefused(QStringLiteral("The animal needs a farm"), form);
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, farmId))
            return *refused;
        // A missing ANIMALID and one of 0 or below both mean a new animal, which fits the blank
        // form of the GET. With ANIMALID 15, isNew is false, id is 15 and the animal must exist;
        // with ANIMALID 0, isNew is true and id stays 0 until a number is given out.
        const bool isNew = !form.value(QStringLiteral("ANIMALID")).isDouble() || StandInIdOf(form, QStringLiteral("ANIMALID")) <= 0;
        qint64 id = isNew ? 0 : StandInIdOf(form, QStringLiteral("ANIMALID"));
        if (!isNew && AServer.Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), id).isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("Animal %1").arg(id));
        const QString country = form.value(QStringLiteral("COUNTRY")).toString().trimmed();
        const QString eartag = form.value(QStringLiteral("EARTAG")).toString().trimmed();
        // Only a new animal must have both. A stored one may be saved without them, and without a
        // country the duplicate search below finds nothing.
        if (isNew && (country.isEmpty() || eartag.isEmpty()))
            return StandInRefused(QStringLiteral("The animal needs a country and an ear tag"), form);
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("animals"))) {
            const QJsonObject other = value.toObject();
            // The animal's own row is skipped by its id, so it can be saved with its tag
            // unchanged. The farm is part of the test: "NL 123" on farm 3 clashes with another "NL
            // 123" on farm 3, not with one on farm 4.
            if (StandInIdOf(other, QStringLiteral("ANIMALID")) != id && StandInIdOf(other, QStringLiteral("FARMID")) == farmId &&
                !country.isEmpty() && other.value(QStringLiteral("COUNTRY")).toString() == country &&
                other.value(QStringLiteral("EARTAG")).toString() == eartag)
                return StandInRefused(QStringLiteral("Animal %1 %2 exists already on this farm").arg(country, eartag), form);
        }
        QJsonObject record = AnimalRecord(form);
        const QString now = StandInDateTimeText(QDateTime(AServer.Today(), QTime::currentTime()));
        if (isNew) {
            // The variable id takes the new number as well, since the lactations and the final
            // search below need the animal's real id and not 0.
            id = AServer.Store().NextId(QStringLiteral("animals"), QStringLiteral("ANIMALID"));
            record.insert(QStringLiteral("ANIMALID"), id);
            record.insert(QStringLiteral("Created"), now);
        }
        record.insert(QStringLiteral("Updated"), now);
        AServer.Store().Upsert(QStringLiteral("animals"), QStringLiteral("ANIMALID"), record);

        // The deletions run before the list is applied, so an id named in both is removed and then
        // stored again from "LactationList". The result of Remove() is not used: an id that is
        // already gone does not stop the save.
        for (const QJsonValue &gone : form.value(QStringLiteral("LactationsToDelete")).toArray())
            AServer.Store().Remove(QStringLiteral("lactations"), QStringLiteral("ID"), gone);
        for (const QJsonValue &value : form.value(QStringLiteral("LactationList")).toArray()) {
            QJsonObject lactation = value.toObject();
            lactation.insert(QStringLiteral("ClassName"), QStringLiteral("TAnimalLactation"));
            // The owner is set here whatever the client sent. The lactations of a new animal could
            // not carry its id, as it was given out only a few lines above.
            lactation.insert(QStringLiteral("AnimalID"), id);
            // A lactation without a numeric ID is new and gets its number here; one with an ID is
            // stored under that ID. Each row is stored before the next one asks for a number.
            if (!lactation.value(QStringLiteral("ID")).isDouble())
                lactation.insert(QStringLiteral("ID"), AServer.Store().NextId(QStringLiteral("lactations"), QStringLiteral("ID")));
            AServer.Store().Upsert(QStringLiteral("lactations"), QStringLiteral("ID"), lactation);
        }
        // The form is rebuilt from the store, so it shows the ids given out above, the new stamps
        // and the lactations as they are stored. The dialog needs the ANIMALID from it: sent
        // without one, the same form would count as a new animal again.
        const QJsonObject saved = AServer.Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), id);
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QString(), AnimalEditForm(AServer.Store(), saved)));
    });

    AServer.AddRoute("GET", QStringLiteral("/farms/animals/reproductions"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const std::optional<qint64> id = StandInQueryId(ARequest, QStringLiteral("ANIMALID"));
        if (!id)
            return TStandInResponse::BadRequest(QStringLiteral("ANIMALID needs an animal id"));
        // Unlike the edit form, there is no blank answer for id 0. The animal has to exist, also
        // because its FARMID decides on the access.
        const QJsonObject animal = AServer.Store().Find(QStringLiteral("animals"), QStringLiteral("ANIMALID"), *id);
        if (animal.isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("Animal %1").arg(*id));
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, StandInIdOf(animal, QStringLiteral("FARMID"))))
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
        const std::optional<qint64> animalId = StandInQueryId(ARequest, QStringLiteral("ANIMALID"));
        const std::optional<qint64> farmId = StandInQueryId(ARequest, QStringLiteral("FARMID"));
        if (!animalId || !farmId)
            return TStandInResponse::BadRequest(QStringLiteral("ANIMALID and FARMID are needed"));
        // Access goes by the FARMID of the query, and the rows below are held to that same farm.
        // Sessions of the animal on other farms stay out, and an animal without yields gets an
        // empty array, not a 404.
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, *farmId))
            return *refused;
        // The yields link an animal to its sessions. The set drops repeats and lets the sessions
        // be filtered in a single pass: yields in the sessions 4, 4 and 9 give the set 4 and 9,
        // and of these two only the ones that belong to the farm are answered.
        QSet<qint64> sessions;
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("milkyields")))
            if (StandInIdOf(value.toObject(), QStringLiteral("AnimalID")) == *animalId)
                sessions.insert(StandInIdOf(value.toObject(), QStringLiteral("MPRID")));
        QList<QJsonObject> rows;
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("mprs"))) {
            const QJsonObject mpr = value.toObject();
            if (StandInIdOf(mpr, QStringLiteral("FarmID")) != *farmId || !sessions.contains(StandInIdOf(mpr, QStringLiteral("MPRID"))))
                continue;
            // Only these members of a session are answered, not the whole row. One that the
            // session lacks is left out, since QJsonObject does not keep undefined values.
            rows.append(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TMPRBasic")},
                                    {QStringLiteral("MPRID"), mpr.value(QStringLiteral("MPRID"))},
                                    {QStringLiteral("FarmID"), mpr.value(QStringLiteral("FarmID"))},
                                    {QStringLiteral("ANIMALCOUNT"), mpr.value(QStringLiteral("ANIMALCOUNT"))},
                                    {QStringLiteral("MCDate"), mpr.value(QStringLiteral("MCDate"))},
                                    {QStringLiteral("MilkingSource"), mpr.value(QStringLiteral("MilkingSource"))},
                                    {QStringLiteral("MPRType"), mpr.value(QStringLiteral("MPRType"))}});
        }
        // MCDate is compared as text. That gives the order of the dates as long as the texts run
        // from year to day with fixed widths. Rows with the same date come in no fixed order, as
        // std::sort is not stable.
        std::sort(rows.begin(), rows.end(), [](const QJsonObject &A, const QJsonObject &B) {
            return A.value(QStringLiteral("MCDate")).toString() < B.value(QStringLiteral("MCDate")).toString();
        });
        QJsonArray answer;
        for (const QJsonObject &row : rows)
            answer.append(row);
        return TStandInResponse::Json(answer);
    });
}

// The lists of the farm form are named once and used both ways: WithLists() fills these keys for
// reading and WithoutLists() drops them before storing. A key is also the list's name in
// "codelists", so the two must be spelled alike.
const QStringList FarmListKeys{QStringLiteral("CountryCodes"), QStringLiteral("Companies"), QStringLiteral("BreedCodes"),
                               QStringLiteral("ICARFreqCodes"), QStringLiteral("VacationMonthCodes")};
// The same for the settings form. "CalculatedAvgCalvingAge" is no list and so is not named here;
// the two settings handlers insert and remove it themselves.
const QStringList SettingsListKeys{
    QStringLiteral("ResearchCodes"), QStringLiteral("MilkproductionCodes"), QStringLiteral("AnimalOverviewCodes"),
    QStringLiteral("SampleFormSortingCodes"), QStringLiteral("SampleFormOverviewCodes"), QStringLiteral("MPRGroupingCodes"),
    QStringLiteral("MPRSortingCodes"), QStringLiteral("HerdLevelCodes"), QStringLiteral("ProcessCompanies"),
    QStringLiteral("RecognitionCodes"), QStringLiteral("SampleFormGroupCodes"), QStringLiteral("FreqCellCountCodes"),
    QStringLiteral("MCFrequencies"), QStringLiteral("BottleFillingCodes"), QStringLiteral("SendPreferenceCodes"),
    QStringLiteral("SendPrefPrintableCodes"), QStringLiteral("SamplingInputMethodCodes"), QStringLiteral("MilkingSourceCodes"),
    QStringLiteral("ScanDirectionVertCodes"), QStringLiteral("ReportViewCodes"), QStringLiteral("MPRTypeCodes"),
    QStringLiteral("SamplingOrderTypeCodes")};

// Replaces whatever AObject holds under the list keys, so the lists always come from the store.
// AObject is a copy, and the caller's object does not change. An empty object is allowed and
// becomes the blank form of a new farm.
QJsonObject WithLists(TStandInStore &AStore, QJsonObject AObject, const QString &AClassName, const QStringList &AKeys)
{
    AObject.insert(QStringLiteral("ClassName"), AClassName);
    for (const QString &key : AKeys)
        AObject.insert(key, CodeList(AStore, key));
    return AObject;
}

// The reverse of WithLists(). The lists are the same for each farm, and without this step a copy
// of them would be saved with every record. The class name is set anew, because the form goes out
// under the name of the form and not of the record.
QJsonObject WithoutLists(QJsonObject AObject, const QString &AClassName, const QStringList &AKeys)
{
    for (const QString &key : AKeys)
        AObject.remove(key);
    AObject.insert(QStringLiteral("ClassName"), AClassName);
    return AObject;
}

// The average calving age the server works out from the farm's animals (months).
QJsonValue CalculatedCalvingAge(const TStandInStore &AStore, qint64 AFarmID)
{
    // No ages are read: a farm with at least one animal gets the fixed value 26, and one without
    // animals gets null.
    return ElementsOf(AStore, QStringLiteral("animals"), QStringLiteral("FARMID"), AFarmID).isEmpty() ? QJsonValue(QJsonValue::Null)
                                                                                                       : QJsonValue(26);
}

// The outside source of farm master data, by external id: the demo farms' own ids and one
// farm the world does not know yet.
QJsonObject ExternalFarm(const TStandInStore &AStore, qint64 AExternalID)
{
    // The stored farms are searched first. A match is answered with its "ID" and all its other
    // members, which is how the caller knows that it has to update. An empty object at the end
    // means that the source has no such farm.
    for (const QJsonValue &value : AStore.Array(QStringLiteral("farms"))) {
        const QJsonObject farm = value.toObject();
        if (farm.value(QStringLiteral("ExternalID")).isDouble() && StandInIdOf(farm, QStringLiteral("ExternalID")) == AExternalID) {
            QJsonObject updated = farm;
            // Only the phone number differs from the stored farm. It ends in the last four digits
            // of the external id, filled up with zeros: for 900500 the remainder is 500 and the
            // ending 0500. As it depends on the id alone, repeating the update gives the same
            // number.
            updated.insert(QStringLiteral("PhoneNumber"), QStringLiteral("+31 6 1111 %1").arg(AExternalID % 10000, 4, 10, QLatin1Char('0')));
            return updated;
        }
    }
    // This farm is built without an "ID", and the route takes that as the sign to insert it. Once
    // it is stored, the loop above finds it, so a second call with 900500 updates that row and
    // does not add another.
    if (AExternalID == 900500)
        return QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TFarm")}, {QStringLiteral("UBN"), QStringLiteral("7654321")},
                           {QStringLiteral("name"), QStringLiteral("Hoeve Buitenzorg")}, {QStringLiteral("StreetName"), QStringLiteral("Dijkweg")},
                           {QStringLiteral("StreetNumber"), QStringLiteral("12")}, {QStringLiteral("PostalCode"), QStringLiteral("8251 PA")},
                           {QStringLiteral("Place"), QStringLiteral("Dronten")}, {QStringLiteral("CountryCode"), 528},
                           {QStringLiteral("Language"), QStringLiteral("nl")}, {QStringLiteral("ExternalID"), AExternalID}};
    return {};
}

// Adds the farm's edit and settings forms, its removal and the takeover from the outside source.
// The key of a farm is "ID" in "farms", "FARMID" in "animals" and "FarmID" in "mprs" and
// "farmsettings". JSON keys are compared with their case, so a search with the wrong spelling
// finds nothing and reports no error.
void RegisterFarmRoutes(TStandInServer &AServer)
{
    AServer.AddRoute("GET", QStringLiteral("/farms/editform"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const std::optional<qint64> id = StandInQueryId(ARequest, QStringLiteral("FARMID"));
        if (!id)
            return TStandInResponse::BadRequest(QStringLiteral("FARMID needs a farm id"));
        QJsonObject farm;
        if (*id > 0) {
            // The id in the query is the farm's own, so access can be tested before the search,
            // unlike for an animal. For an id of 0 or below both steps are skipped and the blank
            // form is answered.
            if (auto refused = StandInRequireFarmAccess(ARequest, AServer, *id))
                return *refused;
            farm = AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), *id);
            if (farm.isEmpty())
                return TStandInResponse::NotFound(QStringLiteral("Farm %1").arg(*id));
        }
        return TStandInResponse::Json(WithLists(AServer.Store(), farm, QStringLiteral("TFarmEditForm"), FarmListKeys));
    });

    // Inserts (no "ID" or 0) or updates a farm. An empty UBN, or one another farm has, is
    // refused with the data echoed.
    AServer.AddRoute("POST", QStringLiteral("/farms/editform"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const QJsonObject envelope = ARequest.JsonObject();
        if (!envelope.value(QStringLiteral("Data")).isObject())
            return TStandInResponse::BadRequest(QStringLiteral("A farm is expected in \"Data\""));
        const QJsonObject form = envelope.value(QStringLiteral("Data")).toObject();
        const qint64 id = form.value(QStringLiteral("ID")).isDouble() ? StandInIdOf(form, QStringLiteral("ID")) : 0;
        // Only a positive id has to exist already. Without this test the upsert below would add an
        // unknown farm under a number chosen by the client.
        if (id > 0 && AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), id).isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("Farm %1").arg(id));
        const QString ubn = form.value(QStringLiteral("UBN")).toString().trimmed();
        if (ubn.isEmpty())
            return StandInRefused(QStringLiteral("The farm needs a UBN"), form);
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("farms"))) {
            const QJsonObject other = value.toObject();
            // The farm's own row is skipped, so it can be saved with its UBN unchanged. Both sides
            // are trimmed, but case counts: "A1 " clashes with "A1" and not with "a1".
            if (StandInIdOf(other, QStringLiteral("ID")) != id && other.value(QStringLiteral("UBN")).toString().trimmed() == ubn)
                return StandInRefused(QStringLiteral("UBN %1 belongs to another farm").arg(ubn), form);
        }
        QJsonObject record = WithoutLists(form, QStringLiteral("TFarm"), FarmListKeys);
        const QString now = StandInDateTimeText(QDateTime(AServer.Today(), QTime::currentTime()));
        // Kept apart from id, which still tells an insert from an update on the next line. The
        // stored farm is read back with this number, which for an insert is the new one.
        qint64 saved = id;
        if (id <= 0) {
            saved = AServer.Store().NextId(QStringLiteral("farms"), QStringLiteral("ID"));
            record.insert(QStringLiteral("ID"), saved);
            record.insert(QStringLiteral("Created"), now);
        }
        record.insert(QStringLiteral("Updated"), now);
        AServer.Store().Upsert(QStringLiteral("farms"), QStringLiteral("ID"), record);
        const QJsonObject stored = AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), saved);
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QString(),
                                                            WithLists(AServer.Store(), stored, QStringLiteral("TFarmEditForm"), FarmListKeys)));
    });

    // A farm's settings; a farm without settings (or id 0) gets empty ones with the lists.
    AServer.AddRoute("GET", QStringLiteral("/farms/settingsform"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const std::optional<qint64> id = StandInQueryId(ARequest, QStringLiteral("FARMID"));
        if (!id)
            return TStandInResponse::BadRequest(QStringLiteral("FARMID needs a farm id"));
        QJsonObject settings;
        if (*id > 0) {
            if (auto refused = StandInRequireFarmAccess(ARequest, AServer, *id))
                return *refused;
            if (AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), *id).isEmpty())
                return TStandInResponse::NotFound(QStringLiteral("Farm %1").arg(*id));
            // Settings are found by FarmID and not by SettingID, and the POST stores them under
            // the same key. A farm without settings gets an object with just its FarmID, which the
            // POST needs to file them. Reading stores nothing.
            settings = AServer.Store().Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), *id);
            if (settings.isEmpty())
                settings.insert(QStringLiteral("FarmID"), *id);
        }
        settings = WithLists(AServer.Store(), settings, QStringLiteral("TFarmSettingsForm"), SettingsListKeys);
        // Added on each read and not part of the stored settings; the POST takes it out before it
        // stores the record. Its own answer therefore comes without this member.
        settings.insert(QStringLiteral("CalculatedAvgCalvingAge"), CalculatedCalvingAge(AServer.Store(), *id));
        return TStandInResponse::Json(settings);
    });

    AServer.AddRoute("POST", QStringLiteral("/farms/settingsform"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const QJsonObject envelope = ARequest.JsonObject();
        if (!envelope.value(QStringLiteral("Data")).isObject())
            return TStandInResponse::BadRequest(QStringLiteral("Settings are expected in \"Data\""));
        const QJsonObject form = envelope.value(QStringLiteral("Data")).toObject();
        // A missing or non-numeric FarmID becomes 0 and is refused on the next line, so no
        // settings are stored without a farm to find them by.
        const qint64 farmId = form.value(QStringLiteral("FarmID")).isDouble() ? StandInIdOf(form, QStringLiteral("FarmID")) : 0;
        if (farmId <= 0 || AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), farmId).isEmpty())
            return StandInRefused(QStringLiteral("The settings need a stored farm"), form);
        QJsonObject record = WithoutLists(form, QStringLiteral("TFarmSettings"), SettingsListKeys);
        record.remove(QStringLiteral("CalculatedAvgCalvingAge"));
        const QJsonObject previous = AServer.Store().Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), farmId);
        // The SettingID is decided here, whatever the form holds. Settings stored under 8 keep 8
        // through each later save, and only a farm's first save takes a new number.
        record.insert(QStringLiteral("SettingID"), previous.isEmpty() ? AServer.Store().NextId(QStringLiteral("farmsettings"), QStringLiteral("SettingID"))
                                                                      : previous.value(QStringLiteral("SettingID")));
        const QJsonValue sampler = record.value(QStringLiteral("SamplerID"));
        // The name is looked up in the sampler list and not taken from the form, so that it fits
        // the id. Without a numeric SamplerID it is null. A number that no sampler has gives an
        // undefined value, and insert() then removes the key.
        record.insert(QStringLiteral("SamplerName"),
                      sampler.isDouble() ? AServer.Store().Find(QStringLiteral("samplers"), QStringLiteral("SamplerID"), sampler)
                                               .value(QStringLiteral("SamplerNAME"))
                                         : QJsonValue(QJsonValue::Null));
        AServer.Store().Upsert(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), record);
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QString(),
                                                            WithLists(AServer.Store(), record, QStringLiteral("TFarmSettingsForm"), SettingsListKeys)));
    });

    // Removes the farm with its animals (and their lactations and reproductions), sessions
    // (and their yields) and settings.
    AServer.AddRoute("DELETE", QStringLiteral("/farms"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const std::optional<qint64> id = StandInQueryId(ARequest, QStringLiteral("FARMID"));
        if (!id)
            return TStandInResponse::BadRequest(QStringLiteral("FARMID needs a farm id"));
        TStandInStore &store = AServer.Store();
        // The farm's own row goes first. If there is none, the request ends with a 404 before any
        // of the dependent documents is changed.
        if (!store.Remove(QStringLiteral("farms"), QStringLiteral("ID"), *id))
            return TStandInResponse::NotFound(QStringLiteral("Farm %1").arg(*id));
        // These ids must be gathered before the rows go. Lactations and reproductions are matched
        // by AnimalID and yields by MPRID, so once the animals and sessions are gone, nothing here
        // could tell which of them belonged to the farm.
        QSet<qint64> animals, sessions;
        for (const QJsonValue &value : ElementsOf(store, QStringLiteral("animals"), QStringLiteral("FARMID"), *id))
            animals.insert(StandInIdOf(value.toObject(), QStringLiteral("ANIMALID")));
        for (const QJsonValue &value : ElementsOf(store, QStringLiteral("mprs"), QStringLiteral("FarmID"), *id))
            sessions.insert(StandInIdOf(value.toObject(), QStringLiteral("MPRID")));
        // Rebuilds a document from the elements for which AGoes is false, in their old order and
        // in one update. When nothing matches, the same elements are written back.
        const auto removeWhere = [&store](const QString &ADocument, const std::function<bool(const QJsonObject &)> &AGoes) {
            store.Update(ADocument, [&](QJsonValue &ADocumentValue) {
                QJsonArray kept;
                for (const QJsonValue &value : ADocumentValue.toArray())
                    if (!AGoes(value.toObject()))
                        kept.append(value);
                ADocumentValue = kept;
            });
        };
        // The order of these six calls is free: the two sets are complete by now, and the other
        // tests need only the farm's id.
        removeWhere(QStringLiteral("animals"), [&](const QJsonObject &A) { return StandInIdOf(A, QStringLiteral("FARMID")) == *id; });
        removeWhere(QStringLiteral("lactations"), [&](const QJsonObject &A) { return animals.contains(StandInIdOf(A, QStringLiteral("AnimalID"))); });
        removeWhere(QStringLiteral("reproductions"), [&](const QJsonObject &A) { return animals.contains(StandInIdOf(A, QStringLiteral("AnimalID"))); });
        removeWhere(QStringLiteral("mprs"), [&](const QJsonObject &A) { return StandInIdOf(A, QStringLiteral("FarmID")) == *id; });
        removeWhere(QStringLiteral("milkyields"), [&](const QJsonObject &A) { return sessions.contains(StandInIdOf(A, QStringLiteral("MPRID"))); });
        removeWhere(QStringLiteral("farmsettings"), [&](const QJsonObject &A) { return StandInIdOf(A, QStringLiteral("FarmID")) == *id; });
        return TStandInResponse::Empty(200);
    });

    // Takes a farm's master data over from the outside source: updates the farm with that
    // external id, or creates it; answers the farm (TFarm). 404 when the source has no such farm.
    AServer.AddRoute("POST", QStringLiteral("/external/farm/update"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const std::optional<qint64> external = StandInQueryId(ARequest, QStringLiteral("EXTERNALID"));
        if (!external || *external <= 0)
            return TStandInResponse::BadRequest(QStringLiteral("EXTERNALID needs a number"));
        QJsonObject farm = ExternalFarm(AServer.Store(), *external);
        if (farm.isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("External farm %1").arg(*external));
        const QString now = StandInDateTimeText(QDateTime(AServer.Today(), QTime::currentTime()));
        // The "ID" tells an update from an insert: a farm found in the store brings one along, the
        // one from outside does not. "Created" is therefore set only at the insert, while
        // "Updated" is set on each call.
        if (!farm.value(QStringLiteral("ID")).isDouble()) {
            farm.insert(QStringLiteral("ID"), AServer.Store().NextId(QStringLiteral("farms"), QStringLiteral("ID")));
            farm.insert(QStringLiteral("Created"), now);
        }
        farm.insert(QStringLiteral("Updated"), now);
        AServer.Store().Upsert(QStringLiteral("farms"), QStringLiteral("ID"), farm);
        return TStandInResponse::Json(farm);
    });
}

} // namespace

// Adds the sampler, animal and farm groups to the server. No pair of method and path occurs twice
// among them, and no group uses what another sets up.
void RegisterStandInFarmDialogRoutes(TStandInServer &AServer)
{
    RegisterSamplerRoutes(AServer);
    RegisterAnimalRoutes(AServer);
    RegisterFarmRoutes(AServer);
}
