// The resources of the recording-session dialog, the batch entry and the rack numbers dialog:
// the session edit form (new sessions copy the farm's settings), its log, the yields of a
// milking date with their code lists, and the racks of a session.

#include "uStandInRoutes.h"
#include "uStandInServer.h"
#include "uStandInWorld.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <map>
#include <optional>

namespace {

// Names of the store's documents used below. Each is an array of objects tied together by MPRID:
// "mprs" holds the sessions, "milkyields" the daily rows with a nested "Yields" array for the
// single milkings, and "mprlog" the log entries of a session.
const QString Mprs = QStringLiteral("mprs");
const QString Yields = QStringLiteral("milkyields");
const QString MprLog = QStringLiteral("mprlog");

// JSON numbers are doubles, so ids travel as doubles and are cast back here. A missing member or
// one that is not a number gives 0, which the callers treat as "no id"; an id sent as text such as
// "12" therefore also reads as 0.
qint64 IdOf(const QJsonObject &AObject, const QString &AKey)
{
    return static_cast<qint64>(AObject.value(AKey).toDouble());
}

// Unlike IdOf, a bad value stays distinct from 0: empty text, letters or a number too large for 64
// bits give nullopt. The edit form needs the difference, because there MPRID 0 asks for a new
// session while an unreadable MPRID is a bad request.
std::optional<qint64> QueryId(const TStandInRequest &ARequest, const QString &AName)
{
    bool ok = false;
    const qint64 id = ARequest.QueryValue(AName).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Keeps the day and drops the time, so two moments of one day compare equal. Text that does not
// parse gives an invalid QDate, and two invalid dates also compare equal, so check validity before
// you compare days, as the session save does.
QDate DayOf(const QJsonValue &AValue)
{
    const std::optional<QDateTime> value = StandInParseDateTime(AValue.toString());
    return value ? value->date() : QDate();
}

// The code lists the session dialog's combos are filled from.
const char *const SessionCodeLists[] = {
    "ProgressItemCodes",      "MCFrequencies",           "ResearchCodes",          "MilkproductionCodes",
    "FreqCellCountCodes",     "SampleFormSortingCodes",  "SampleFormOverviewCodes", "AnimalOverviewCodes",
    "MPRGroupingCodes",       "MPRSortingCodes",         "HerdLevelCodes",          "RecognitionCodes",
    "SampleFormGroupCodes",   "BottleFillingCodes",      "SamplingOrderTypeCodes",  "SamplingInputMethodCodes",
    "MilkingSourceCodes",     "ScanDirectionVertCodes",  "ReportViewCodes",         "MPRTypeCodes",
    "ICARFrequencyCodes"};
// Members of the edit form that are not stored with the session.
const char *const EditFormOnly[] = {"AddMissingAnimals", "SamplerName", "MPRNumber", "FARMNAMEDescr", "UBNDescr",
                                    "MILK_METHODDescr", "MC_FREQDescr"};

// Builds the client's view of a session from the stored record. The session comes in by value, so
// the members added here do not reach the store; the save route strips them again by
// SessionCodeLists and EditFormOnly. A member added here that should not be stored must go into
// one of those two lists.
QJsonObject EditForm(const TStandInStore &AStore, QJsonObject ASession)
{
    const QJsonObject codes = AStore.Object(QStringLiteral("codelists"));
    ASession.insert(QStringLiteral("ClassName"), QStringLiteral("TMPREditForm"));
    // The full code list replaces a list of the same name in the session, which includes the
    // session's own ProgressItemCodes. A list missing from the store becomes an empty array, so
    // the form has each member in any case.
    for (const char *name : SessionCodeLists)
        ASession.insert(QLatin1String(name), codes.value(QLatin1String(name)).toArray());
    // An unknown or unset sampler gives SamplerName null, while an unknown farm further down gives
    // empty texts. The member names differ in case between the documents ("SamplerNAME" there,
    // "SamplerName" here), and JSON keys are case-sensitive.
    const QJsonObject sampler =
        AStore.Find(QStringLiteral("samplers"), QStringLiteral("SamplerID"), ASession.value(QStringLiteral("SamplerID")));
    ASession.insert(QStringLiteral("SamplerName"),
                    sampler.isEmpty() ? QJsonValue(QJsonValue::Null) : sampler.value(QStringLiteral("SamplerNAME")));
    const QJsonObject farm = AStore.Find(QStringLiteral("farms"), QStringLiteral("ID"), ASession.value(QStringLiteral("FarmID")));
    ASession.insert(QStringLiteral("FARMNAMEDescr"), farm.value(QStringLiteral("name")).toString());
    ASession.insert(QStringLiteral("UBNDescr"), farm.value(QStringLiteral("UBN")).toString());
    return ASession;
}

// A new session of a farm: the farm's settings with today's milking times, no date yet.
QJsonObject NewSession(const TStandInStore &AStore, qint64 AFarmID, const QDate &AToday)
{
    QJsonObject session{{QStringLiteral("ClassName"), QStringLiteral("TMPREditForm")},
                        {QStringLiteral("MPRID"), 0},
                        {QStringLiteral("FarmID"), static_cast<double>(AFarmID)}};
    // A farm without a settings record gives an empty object, so the loop copies nothing and the
    // new session has just its three starting members.
    const QJsonObject settings = AStore.Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), static_cast<double>(AFarmID));
    // These settings describe the settings record itself, not a session. ClassName and FarmID
    // would also overwrite the values set above, because insert replaces an existing key.
    static const QSet<QString> skipped{QStringLiteral("ClassName"), QStringLiteral("SettingID"), QStringLiteral("FarmID"),
                                       QStringLiteral("Created"),   QStringLiteral("Updated"),   QStringLiteral("User"),
                                       QStringLiteral("SamplerName")};
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (skipped.contains(it.key()))
            continue;
        // The prefix match is case-sensitive, so a key such as "MilkingsCount" is copied
        // unchanged. A value "06:30" under a "MILKING..." key becomes the text of today's date,
        // then "T06:30". A MILKING value that is not text, null for example, falls through to the
        // plain copy.
        if (it.key().startsWith(QLatin1String("MILKING")) && it.value().isString()) {
            // A time of day becomes a date-time of today.
            session.insert(it.key(), StandInDateText(AToday) + QLatin1Char('T') + it.value().toString());
            continue;
        }
        session.insert(it.key(), it.value());
    }
    return session;
}

// Appends one entry to the session log that GET /mpr/log reads back. AType and ASubject are stored
// as plain numbers. The entry keeps the user's name as given, plus the ID of the user record found
// by that name; without such an ID the UserID member is left out, since inserting an undefined
// value adds no key.
void AddLog(TStandInServer &AServer, qint64 AMPRID, int AType, int ASubject, const QString &AText, const QString &AUser)
{
    TStandInStore &store = AServer.Store();
    const qint64 id = store.NextId(MprLog, QStringLiteral("ID"));
    const QJsonObject user = store.FindUser(AUser);
    // toArray() yields a separate array value, so the append counts only once it is assigned back
    // to ADocument at the end of the callback. A document that is not an array yet starts as an
    // empty one. The other Update callbacks here follow the same pattern.
    store.Update(MprLog, [&](QJsonValue &ADocument) {
        QJsonArray entries = ADocument.toArray();
        entries.append(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TMPRLogEntry")},
                                   {QStringLiteral("ID"), static_cast<double>(id)},
                                   {QStringLiteral("MPRID"), static_cast<double>(AMPRID)},
                                   {QStringLiteral("LogType"), AType},
                                   {QStringLiteral("LogText"), AText},
                                   {QStringLiteral("Created"), StandInDateTimeText(QDateTime::currentDateTime())},
                                   {QStringLiteral("UserID"), user.value(QStringLiteral("ID"))},
                                   {QStringLiteral("SourceID"), 7},
                                   {QStringLiteral("Subject"), ASubject},
                                   {QStringLiteral("Username"), AUser}});
        ADocument = entries;
    });
}

// The session of the query's "MPRID", with the refusals every session resource shares.
struct TSessionLookup
{
    // Empty when the query had no usable id or no session was found. It is filled even when the
    // farm check refuses, so callers must test Refused before they use it.
    QJsonObject Session;
    // The id from the query once it has been read as a number, also when no session has it; 0
    // before that.
    qint64 ID = 0;
    // Set when the request must not go on; the handler returns it as its answer. Without a value
    // the lookup succeeded.
    std::optional<TStandInResponse> Refused;
};

// Checks run from cheap to specific: an unreadable id is a bad request, an id without a record is
// not found, and then the user's access to the farm is tested. MPRID 0 gets no special treatment
// here, so the edit form handles its new sessions before it calls this.
TSessionLookup FindSession(const TStandInRequest &ARequest, const TStandInServer &AServer)
{
    TSessionLookup result;
    const std::optional<qint64> id = QueryId(ARequest, QStringLiteral("MPRID"));
    if (!id) {
        result.Refused = TStandInResponse::BadRequest(QStringLiteral("MPRID needs a session id"));
        return result;
    }
    result.ID = *id;
    result.Session = const_cast<TStandInServer &>(AServer).Store().Find(Mprs, QStringLiteral("MPRID"), static_cast<double>(*id));
    if (result.Session.isEmpty()) {
        result.Refused = TStandInResponse::NotFound(QStringLiteral("MPR %1").arg(*id));
        return result;
    }
    // The farm is taken from the stored session, not from the request, so the answer depends on
    // the farm that the session belongs to. An empty optional from the check means access is
    // granted.
    result.Refused = StandInRequireFarmAccess(ARequest, AServer, IdOf(result.Session, QStringLiteral("FarmID")));
    return result;
}

// Adds a daily row for every animal of the farm that the session has no row for on its date.
int AddMissingAnimals(TStandInStore &AStore, const QJsonObject &ASession)
{
    const qint64 mprId = IdOf(ASession, QStringLiteral("MPRID"));
    const qint64 farmId = IdOf(ASession, QStringLiteral("FarmID"));
    // The date value is copied as it stands into each new row's MilkingDate, so GET /mpr/animals
    // finds the rows when asked for the session's day.
    const QJsonValue date = ASession.value(QStringLiteral("MCDate"));
    // One pass collects the animals that have a row and the highest item number. An animal counts
    // as present as soon as one row of the session names it, whatever the date of that row.
    QSet<qint64> present;
    int itemNr = 0;
    for (const QJsonValue &value : AStore.Array(Yields)) {
        const QJsonObject row = value.toObject();
        if (IdOf(row, QStringLiteral("MPRID")) != mprId)
            continue;
        present.insert(IdOf(row, QStringLiteral("AnimalID")));
        itemNr = std::max(itemNr, row.value(QStringLiteral("ItemNR")).toInt());
    }
    // Ids are counted on from one starting value. With NextId 501 and three missing animals the
    // rows get 501, 502 and 503, and with a highest ItemNR of 12 they get the item numbers 13, 14
    // and 15, so they sort behind the existing rows.
    qint64 nextId = AStore.NextId(Yields, QStringLiteral("ID"));
    int added = 0;
    for (const QJsonValue &value : AStore.Array(QStringLiteral("animals"))) {
        const QJsonObject animal = value.toObject();
        const qint64 animalId = IdOf(animal, QStringLiteral("ANIMALID"));
        // Animals spell the farm key "FARMID" and sessions spell it "FarmID"; with the wrong case
        // IdOf returns 0 and no animal would match.
        if (IdOf(animal, QStringLiteral("FARMID")) != farmId || present.contains(animalId))
            continue;
        // The new row has no milkings yet, so it takes up no rack position, and it starts
        // unconfirmed. Eartag, name and number are copies made now; a later change to the animal
        // does not reach the row by itself.
        const QJsonObject row{{QStringLiteral("ClassName"), QStringLiteral("TMPRDailyYield")},
                              {QStringLiteral("ID"), static_cast<double>(nextId++)},
                              {QStringLiteral("AnimalID"), static_cast<double>(animalId)},
                              {QStringLiteral("MPRID"), static_cast<double>(mprId)},
                              {QStringLiteral("MilkingDate"), date},
                              {QStringLiteral("ItemNR"), ++itemNr},
                              {QStringLiteral("MilkYieldsConfirmed"), false},
                              {QStringLiteral("Milkings"), ASession.value(QStringLiteral("MilkingsCount"))},
                              {QStringLiteral("Country"), animal.value(QStringLiteral("COUNTRY"))},
                              {QStringLiteral("Eartag"), animal.value(QStringLiteral("EARTAG"))},
                              {QStringLiteral("Name"), animal.value(QStringLiteral("NAME"))},
                              {QStringLiteral("OriginalName"), animal.value(QStringLiteral("NAME"))},
                              {QStringLiteral("Number"), animal.value(QStringLiteral("NUMBER"))},
                              {QStringLiteral("Yields"), QJsonArray()},
                              {QStringLiteral("Orders"), QJsonArray()}};
        AStore.Upsert(Yields, QStringLiteral("ID"), row);
        ++added;
    }
    return added;
}

// The number of animals with rows in a session.
int AnimalsOf(const TStandInStore &AStore, qint64 AMPRID)
{
    // A set, because an animal can have a row for each of several dates: three rows of two animals
    // give 2.
    QSet<qint64> animals;
    for (const QJsonValue &value : AStore.Array(Yields))
        if (IdOf(value.toObject(), QStringLiteral("MPRID")) == AMPRID)
            animals.insert(IdOf(value.toObject(), QStringLiteral("AnimalID")));
    return int(animals.size());
}

// The code numbers of a code list ("code" of each entry).
QJsonArray CodesOf(const QJsonArray &AList)
{
    // Reduces the entries to their bare codes in list order: entries with the codes 1 and 4 give
    // [1, 4].
    QJsonArray result;
    for (const QJsonValue &entry : AList)
        result.append(entry.toObject().value(QStringLiteral("code")));
    return result;
}

// A bottle's place within a session, used as a map key when the batch entry is checked for double
// use. Bottle numbers repeat from rack to rack, so only the pair identifies a place.
struct TRackKey
{
    int Rack;
    int Bottle;
    bool operator<(const TRackKey &AOther) const
    {
        // std::map needs a strict ordering: rack first, bottle when the racks are equal. (1, 9)
        // comes before (2, 1), and two equal pairs are neither less nor greater, which makes the
        // map treat them as one key.
        return Rack != AOther.Rack ? Rack < AOther.Rack : Bottle < AOther.Bottle;
    }
};

// The rack positions of a daily row (each pair once: both milkings of one bottle share it).
QSet<QPair<int, int>> PositionsOf(const QJsonObject &ARow)
{
    QSet<QPair<int, int>> result;
    for (const QJsonValue &value : ARow.value(QStringLiteral("Yields")).toArray()) {
        const QJsonObject yield = value.toObject();
        const QJsonValue rack = yield.value(QStringLiteral("RACK_NUMBER"));
        const QJsonValue bottle = yield.value(QStringLiteral("ROW_NR"));
        // Both numbers must be there. A milking with a null or missing rack or bottle holds no
        // position, so it cannot clash with another row.
        if (rack.isDouble() && bottle.isDouble())
            result.insert({rack.toInt(), bottle.toInt()});
    }
    return result;
}

// Undoes what GET /mpr/animals adds to a row for the grid: the code lists, the computed
// ConfirmedCount and the form's class name. Without it the lists would be stored again with each
// saved row. A new member added for the grid needs its name here too.
QJsonObject StoredRow(QJsonObject ARow)
{
    for (const char *name : {"MCStatusProdCodes", "MCRemarkCodes", "MCNullRemStatCodes", "SamplingOrderCodes", "ConfirmedCount"})
        ARow.remove(QLatin1String(name));
    ARow.insert(QStringLiteral("ClassName"), QStringLiteral("TMPRDailyYield"));
    return ARow;
}

// Counts a rack as used as soon as one milking names it, even without a bottle number, which is
// looser than PositionsOf. The rack list and the check for rack changes both build on this set.
QSet<int> RacksOf(const TStandInStore &AStore, qint64 AMPRID)
{
    QSet<int> racks;
    for (const QJsonValue &value : AStore.Array(Yields)) {
        const QJsonObject row = value.toObject();
        if (IdOf(row, QStringLiteral("MPRID")) != AMPRID)
            continue;
        for (const QJsonValue &yield : row.value(QStringLiteral("Yields")).toArray()) {
            const QJsonValue rack = yield.toObject().value(QStringLiteral("RACK_NUMBER"));
            if (rack.isDouble())
                racks.insert(rack.toInt());
        }
    }
    return racks;
}

} // namespace

// Registers the session handlers. None of them captures anything: each works on the server passed
// with the call, and all keep their state in its store. They share one order: the farm read or
// write right, then the input, then the data. A refusal returns at once, before that handler has
// written anything.
void RegisterStandInSessionRoutes(TStandInServer &AServer)
{
    // The session edit form; MPRID 0 is a new session of FARMID with the farm's settings.
    AServer.AddRoute("GET", QStringLiteral("/mpr/editform"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const std::optional<qint64> id = QueryId(ARequest, QStringLiteral("MPRID"));
        if (!id)
            return TStandInResponse::BadRequest(QStringLiteral("MPRID needs a session id"));
        // Must come before FindSession, which would look for a stored session 0 and answer not
        // found. FARMID is needed in this branch alone, as an existing session knows its farm.
        if (*id == 0) {
            const std::optional<qint64> farmId = QueryId(ARequest, QStringLiteral("FARMID"));
            if (!farmId)
                return TStandInResponse::BadRequest(QStringLiteral("FARMID needs a farm id"));
            if (auto refused = StandInRequireFarmAccess(ARequest, AServer, *farmId))
                return *refused;
            if (AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), static_cast<double>(*farmId)).isEmpty())
                return TStandInResponse::NotFound(QStringLiteral("Farm %1").arg(*farmId));
            // Nothing is stored yet. The form goes out with MPRID 0, and the session gets its real
            // id when it is posted back.
            return TStandInResponse::Json(EditForm(AServer.Store(), NewSession(AServer.Store(), *farmId, AServer.Today())));
        }
        TSessionLookup lookup = FindSession(ARequest, AServer);
        if (lookup.Refused)
            return *lookup.Refused;
        return TStandInResponse::Json(EditForm(AServer.Store(), lookup.Session));
    });

    // Saving a session: the edit form inside a validate envelope ("Data").
    AServer.AddRoute("POST", QStringLiteral("/mpr/editform"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const QJsonObject body = ARequest.JsonObject();
        QJsonObject session = body.value(QStringLiteral("Data")).toObject();
        // An absent "Data", one that is not an object and an empty object all end up here, because
        // toObject() gives an empty object for each.
        if (session.isEmpty())
            return TStandInResponse::BadRequest(QStringLiteral("The body needs the session as \"Data\""));
        const qint64 farmId = IdOf(session, QStringLiteral("FarmID"));
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, farmId))
            return *refused;
        TStandInStore &store = AServer.Store();
        const QDate day = DayOf(session.value(QStringLiteral("MCDate")));
        // A missing date is answered as a validation error inside a normal JSON answer, not as a
        // bad request, since it is something the user can correct in the form. The check also
        // keeps an invalid day out of the comparison below.
        if (!day.isValid())
            return TStandInResponse::Json(
                StandInValidateAnswer(TStandInValidateKind::Error, QStringLiteral("The milk test date is missing.")));
        qint64 id = IdOf(session, QStringLiteral("MPRID"));
        // A farm can have one session a day. The session's own id is left out, otherwise saving it
        // again on its old day would clash with itself. Moving session 5 to the day of session 8
        // of the same farm is refused; times within the day do not matter.
        for (const QJsonValue &value : store.Array(Mprs)) {
            const QJsonObject other = value.toObject();
            if (IdOf(other, QStringLiteral("FarmID")) == farmId && IdOf(other, QStringLiteral("MPRID")) != id
                && DayOf(other.value(QStringLiteral("MCDate"))) == day)
                return TStandInResponse::Json(StandInValidateAnswer(
                    TStandInValidateKind::Error,
                    QStringLiteral("The farm already has an MPR on %1.").arg(day.toString(QStringLiteral("dd-MM-yyyy")))));
        }
        // Zero or a negative id means new. The id is assigned only after the checks above and is
        // written into the session, because Upsert uses that member as its key.
        const bool isNew = id <= 0;
        if (isNew) {
            id = store.NextId(Mprs, QStringLiteral("MPRID"));
            session.insert(QStringLiteral("MPRID"), static_cast<double>(id));
            session.insert(QStringLiteral("SourceID"), 7);
            session.insert(QStringLiteral("Created"), StandInDateTimeText(QDateTime::currentDateTime()));
        } else {
            // The id came from the client, so it may name no stored session. Going on would let
            // Upsert work with an id that the store did not hand out.
            const QJsonObject stored = store.Find(Mprs, QStringLiteral("MPRID"), static_cast<double>(id));
            if (stored.isEmpty())
                return TStandInResponse::NotFound(QStringLiteral("MPR %1").arg(id));
            // What the edit form does not carry stays as it was.
            for (auto it = stored.begin(); it != stored.end(); ++it)
                if (!session.contains(it.key()))
                    session.insert(it.key(), it.value());
            session.insert(QStringLiteral("Updated"), StandInDateTimeText(QDateTime::currentDateTime()));
        }
        // Has to be read before the clean-up below, which removes AddMissingAnimals along with the
        // other members that belong to the form alone.
        const bool addMissing = session.value(QStringLiteral("AddMissingAnimals")).toBool();
        // The progress codes are the session's own (its progress band), not only a combo list:
        // a save keeps the stored ones, and a new session starts with the full list.
        QJsonValue progressCodes = isNew ? QJsonValue()
                                         : store.Find(Mprs, QStringLiteral("MPRID"), static_cast<double>(id))
                                               .value(QStringLiteral("ProgressItemCodes"));
        // An existing session without a stored list falls back to the posted one, and a new
        // session comes here directly because its value starts as null.
        if (!progressCodes.isArray())
            progressCodes = session.value(QStringLiteral("ProgressItemCodes"));
        // Last resort for a list that is absent or empty: the full code list. An empty stored list
        // is replaced in this way too.
        if (!progressCodes.isArray() || progressCodes.toArray().isEmpty())
            progressCodes = store.Object(QStringLiteral("codelists")).value(QStringLiteral("ProgressItemCodes"));
        // ProgressItemCodes is one of the names removed here, so it had to be picked out before
        // and is put back afterwards. Swapping these steps would lose the session's own list.
        for (const char *name : SessionCodeLists)
            session.remove(QLatin1String(name));
        for (const char *name : EditFormOnly)
            session.remove(QLatin1String(name));
        if (progressCodes.isArray())
            session.insert(QStringLiteral("ProgressItemCodes"), progressCodes);
        session.insert(QStringLiteral("ClassName"), QStringLiteral("TMPRResult"));
        store.Upsert(Mprs, QStringLiteral("MPRID"), session);
        int added = 0;
        if (addMissing) {
            // The count can be taken only after the rows have been added. The larger value wins: a
            // posted count of 40 with 38 animals in the rows stays 40, while 0 becomes 38.
            added = AddMissingAnimals(store, session);
            // The count the farm overview opens the batch entry by.
            session.insert(QStringLiteral("ANIMALCOUNT"), std::max(session.value(QStringLiteral("ANIMALCOUNT")).toInt(),
                                                                  AnimalsOf(store, id)));
            // The second save is needed because the count was worked out after the first one.
            store.Upsert(Mprs, QStringLiteral("MPRID"), session);
        }
        AddLog(AServer, id, 1, 1,
               isNew ? QStringLiteral("MPR created") : QStringLiteral("MPR saved")
                           + (added > 0 ? QStringLiteral(", %1 animals added").arg(added) : QString()),
               ARequest.User);
        // The session goes back as a complete edit form, so the client learns the id of a new
        // session and gets the code lists that were stripped before storing.
        return TStandInResponse::Json(
            StandInValidateAnswer(TStandInValidateKind::OK, QString(), EditForm(store, session)));
    });

    // Drops the yields that carry no sample (no rack, bottle or barcode).
    AServer.AddRoute("POST", QStringLiteral("/mpr/dropyieldsnosample"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        TSessionLookup lookup = FindSession(ARequest, AServer);
        if (lookup.Refused)
            return *lookup.Refused;
        int dropped = 0;
        AServer.Store().Update(Yields, [&](QJsonValue &ADocument) {
            QJsonArray rows = ADocument.toArray();
            for (int i = 0; i < rows.size(); ++i) {
                QJsonObject row = rows.at(i).toObject();
                if (IdOf(row, QStringLiteral("MPRID")) != lookup.ID)
                    continue;
                QJsonArray kept;
                for (const QJsonValue &value : row.value(QStringLiteral("Yields")).toArray()) {
                    const QJsonObject yield = value.toObject();
                    // One of the three marks is enough, so a milking with just a barcode stays. A
                    // milking whose rack was deleted through the rack numbers has null for rack
                    // and bottle, and is dropped here unless it has a barcode.
                    const bool sampled = yield.value(QStringLiteral("RACK_NUMBER")).isDouble()
                                         || yield.value(QStringLiteral("ROW_NR")).isDouble()
                                         || !yield.value(QStringLiteral("Barcode")).toString().isEmpty();
                    if (sampled)
                        kept.append(yield);
                    else
                        ++dropped;
                }
                // The daily row stays even when its last milking goes, so the animal remains part
                // of the session.
                row.insert(QStringLiteral("Yields"), kept);
                rows.replace(i, row);
            }
            ADocument = rows;
        });
        AddLog(AServer, lookup.ID, 2, 2, QStringLiteral("%1 yields without sample dropped").arg(dropped), ARequest.User);
        return TStandInResponse::Json(
            StandInValidateAnswer(TStandInValidateKind::OK, QStringLiteral("%1 yields removed").arg(dropped)));
    });

    AServer.AddRoute("GET", QStringLiteral("/mpr/log"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        TSessionLookup lookup = FindSession(ARequest, AServer);
        if (lookup.Refused)
            return *lookup.Refused;
        // Entries keep their stored order, which is the order AddLog appended them in, so the
        // oldest comes first.
        QJsonArray entries;
        for (const QJsonValue &value : AServer.Store().Array(MprLog))
            if (IdOf(value.toObject(), QStringLiteral("MPRID")) == lookup.ID)
                entries.append(value);
        const QJsonObject codes = AServer.Store().Object(QStringLiteral("codelists"));
        return TStandInResponse::Json(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TMPRLogEntriesForm")},
                                                  {QStringLiteral("Entries"), entries},
                                                  {QStringLiteral("SubjectCodes"), codes.value(QStringLiteral("SubjectCodes"))},
                                                  {QStringLiteral("TypeCodes"), codes.value(QStringLiteral("TypeCodes"))}});
    });

    // The rows of one milking date ("DATE", a date-time text) with the code lists of the grid.
    AServer.AddRoute("GET", QStringLiteral("/mpr/animals"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        TSessionLookup lookup = FindSession(ARequest, AServer);
        if (lookup.Refused)
            return *lookup.Refused;
        const std::optional<QDateTime> date = StandInParseDateTime(ARequest.QueryValue(QStringLiteral("DATE")));
        if (!date)
            return TStandInResponse::BadRequest(QStringLiteral("DATE is no date: %1").arg(ARequest.QueryValue(QStringLiteral("DATE"))));
        const QJsonObject codes = AServer.Store().Object(QStringLiteral("codelists"));
        // Both passes below read this one array, so the counts and the selected rows belong to the
        // same state of the data.
        const QJsonArray rows = AServer.Store().Array(Yields);
        // "Confirmed in MPR": the confirmed rows of the animal over every date of the session.
        std::map<qint64, int> confirmed;
        for (const QJsonValue &value : rows) {
            const QJsonObject row = value.toObject();
            if (IdOf(row, QStringLiteral("MPRID")) == lookup.ID && row.value(QStringLiteral("MilkYieldsConfirmed")).toBool())
                ++confirmed[IdOf(row, QStringLiteral("AnimalID"))];
        }
        std::vector<std::pair<int, QJsonObject>> selected;
        for (const QJsonValue &value : rows) {
            QJsonObject row = value.toObject();
            // Only the day of DATE counts; any time on that day selects the same rows.
            if (IdOf(row, QStringLiteral("MPRID")) != lookup.ID || DayOf(row.value(QStringLiteral("MilkingDate"))) != date->date())
                continue;
            row.insert(QStringLiteral("ClassName"), QStringLiteral("TMPRDailyYieldForm"));
            // operator[] gives 0 for an animal without confirmed rows. An animal confirmed on two
            // dates shows 2 on each of them, because the counting pass did not look at the date.
            row.insert(QStringLiteral("ConfirmedCount"), confirmed[IdOf(row, QStringLiteral("AnimalID"))]);
            selected.emplace_back(row.value(QStringLiteral("ItemNR")).toInt(), row);
        }
        // Sorts by item number alone, as JSON objects have no order of their own. Rows with equal
        // numbers keep their stored order, and a row without ItemNR counts as 0 and comes first.
        std::stable_sort(selected.begin(), selected.end(), [](const auto &A, const auto &B) { return A.first < B.first; });
        QJsonArray answer;
        for (auto &[item, row] : selected) {
            row.insert(QStringLiteral("MCStatusProdCodes"), codes.value(QStringLiteral("MCStatusProdCodes")));
            row.insert(QStringLiteral("MCRemarkCodes"), codes.value(QStringLiteral("MCRemarkCodes")));
            // The grid gets this list as bare codes, while the other three go out as they are in
            // the store.
            row.insert(QStringLiteral("MCNullRemStatCodes"), CodesOf(codes.value(QStringLiteral("MCNullRemStatCodes")).toArray()));
            row.insert(QStringLiteral("SamplingOrderCodes"), codes.value(QStringLiteral("SamplingOrderCodes")));
            answer.append(row);
        }
        return TStandInResponse::Json(answer);
    });

    // Saving the batch entry: refuses a rack and bottle used by two rows (with that row as
    // "Data"), warns while rows stay unconfirmed.
    AServer.AddRoute("POST", QStringLiteral("/mpr/animals"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const QJsonObject body = ARequest.JsonObject();
        const QJsonArray posted = body.value(QStringLiteral("Yields")).toArray();
        TStandInStore &store = AServer.Store();
        QSet<qint64> postedIds;
        qint64 mprId = 0;
        for (const QJsonValue &value : posted) {
            const QJsonObject row = value.toObject();
            postedIds.insert(IdOf(row, QStringLiteral("ID")));
            mprId = IdOf(row, QStringLiteral("MPRID"));
        }
        if (mprId > 0) {
            const QJsonObject session = store.Find(Mprs, QStringLiteral("MPRID"), static_cast<double>(mprId));
            if (session.isEmpty())
                return TStandInResponse::NotFound(QStringLiteral("MPR %1").arg(mprId));
            if (auto refused = StandInRequireFarmAccess(ARequest, AServer, IdOf(session, QStringLiteral("FarmID"))))
                return *refused;
        }
        // Positions of the session's stored rows that were not posted, then of the posted rows.
        std::map<TRackKey, qint64> used;
        // Stored versions of posted rows are left out because the save replaces them. Otherwise a
        // row saved unchanged would clash with its own old position, and two rows posted together
        // could not swap their bottles.
        for (const QJsonValue &value : store.Array(Yields)) {
            const QJsonObject row = value.toObject();
            if (IdOf(row, QStringLiteral("MPRID")) != mprId || postedIds.contains(IdOf(row, QStringLiteral("ID"))))
                continue;
            for (const auto &position : PositionsOf(row))
                used[{position.first, position.second}] = IdOf(row, QStringLiteral("ID"));
        }
        for (const QJsonValue &value : posted) {
            const QJsonObject row = value.toObject();
            for (const auto &position : PositionsOf(row)) {
                const TRackKey key{position.first, position.second};
                // PositionsOf names a position once per row, so two milkings of one row in rack 2
                // bottle 5 pass, while a second row with 2 and 5 is refused. All posted rows are
                // checked before the first one is written, so a refusal leaves the store as it
                // was.
                if (used.count(key))
                    return TStandInResponse::Json(StandInValidateAnswer(
                        TStandInValidateKind::Error,
                        QStringLiteral("Rack %1 bottle %2 is used twice.").arg(position.first).arg(position.second),
                        row));
                used[key] = IdOf(row, QStringLiteral("ID"));
            }
        }
        const bool confirm = body.value(QStringLiteral("Confirmed")).toBool();
        int unconfirmed = 0;
        qint64 nextId = store.NextId(Yields, QStringLiteral("ID"));
        for (const QJsonValue &value : posted) {
            QJsonObject row = StoredRow(value.toObject());
            // Rows without an id are new and get consecutive numbers: with NextId 501, two of them
            // become 501 and 502.
            if (IdOf(row, QStringLiteral("ID")) <= 0)
                row.insert(QStringLiteral("ID"), static_cast<double>(nextId++));
            // A status or remark above 0 accounts for the row in place of a confirmation: with
            // AnimalStatus 0 and MCRemark 3 an unconfirmed row is not counted for the warning.
            const bool hasStatus = row.value(QStringLiteral("AnimalStatus")).toInt() > 0
                                   || row.value(QStringLiteral("MCRemark")).toInt() > 0;
            if (!hasStatus && !row.value(QStringLiteral("MilkYieldsConfirmed")).toBool())
                ++unconfirmed;
            store.Upsert(Yields, QStringLiteral("ID"), row);
        }
        if (mprId > 0) {
            QJsonObject session = store.Find(Mprs, QStringLiteral("MPRID"), static_cast<double>(mprId));
            // Both flags are only switched on here. A later save without "Confirmed" or
            // "SendLabOrders" leaves an earlier true in place.
            if (confirm)
                session.insert(QStringLiteral("Confirmed"), true);
            if (body.value(QStringLiteral("SendLabOrders")).toBool())
                session.insert(QStringLiteral("LabOrdersRequested"), true);
            store.Upsert(Mprs, QStringLiteral("MPRID"), session);
            AddLog(AServer, mprId, unconfirmed > 0 ? 2 : 1, 2,
                   QStringLiteral("%1 rows of milk yields saved").arg(posted.size()), ARequest.User);
        }
        // The rows and the session are already stored at this point; the warning tells the client
        // about open rows and undoes nothing.
        if (unconfirmed > 0)
            return TStandInResponse::Json(StandInValidateAnswer(
                TStandInValidateKind::Warning, QStringLiteral("%1 rows are not confirmed.").arg(unconfirmed)));
        return TStandInResponse::Json(
            StandInValidateAnswer(TStandInValidateKind::OK, QStringLiteral("%1 rows saved.").arg(posted.size())));
    });

    // Removes animals from a session: every row of the posted animal and session ids.
    AServer.AddRoute("POST", QStringLiteral("/mpr/animals/delete"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const QJsonValue body = ARequest.Json();
        if (!body.isArray())
            return TStandInResponse::BadRequest(QStringLiteral("The body needs an array of daily yields"));
        // Only the session and animal ids of the posted rows count. Their own ID and date are
        // ignored, so posting one daily row removes the animal's rows on every date of that
        // session.
        QSet<QPair<qint64, qint64>> keys;
        for (const QJsonValue &value : body.toArray()) {
            const QJsonObject row = value.toObject();
            keys.insert({IdOf(row, QStringLiteral("MPRID")), IdOf(row, QStringLiteral("AnimalID"))});
        }
        // Collects pairs instead of counting rows, so the answer gives animals: one with rows on
        // two dates counts once, and a posted pair without a stored row does not count.
        QSet<QPair<qint64, qint64>> removed;
        AServer.Store().Update(Yields, [&](QJsonValue &ADocument) {
            QJsonArray rows = ADocument.toArray();
            // Runs backwards because removeAt moves the later elements down by one; going
            // forwards, the row after a removed one would be skipped.
            for (int i = rows.size() - 1; i >= 0; --i) {
                const QJsonObject row = rows.at(i).toObject();
                const QPair<qint64, qint64> key{IdOf(row, QStringLiteral("MPRID")), IdOf(row, QStringLiteral("AnimalID"))};
                if (keys.contains(key)) {
                    removed.insert(key);
                    rows.removeAt(i);
                }
            }
            ADocument = rows;
        });
        return TStandInResponse::Text(200, QStringLiteral("%1 animals removed").arg(removed.size()));
    });

    // The racks in use of a session.
    AServer.AddRoute("GET", QStringLiteral("/mpr/racknumbers"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        TSessionLookup lookup = FindSession(ARequest, AServer);
        if (lookup.Refused)
            return *lookup.Refused;
        QList<int> racks = RacksOf(AServer.Store(), lookup.ID).values();
        // The set has no defined order, so the numbers are sorted to give the dialog a steady,
        // ascending list.
        std::sort(racks.begin(), racks.end());
        QJsonArray answer;
        // NewNR starts equal to CurrentNR and Delete as false, so a rack posted back untouched is
        // no change for the POST route below.
        for (int rack : racks)
            answer.append(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TRackData")},
                                      {QStringLiteral("CurrentNR"), rack},
                                      {QStringLiteral("NewNR"), rack},
                                      {QStringLiteral("MPRID"), static_cast<double>(lookup.ID)},
                                      {QStringLiteral("Delete"), false}});
        return TStandInResponse::Json(answer);
    });

    // Renames and deletes racks. A new number that another rack in use keeps is refused.
    AServer.AddRoute("POST", QStringLiteral("/mpr/racknumbers"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const QJsonValue body = ARequest.Json();
        if (!body.isArray())
            return TStandInResponse::BadRequest(QStringLiteral("The body needs an array of racks"));
        // Holds the racks that really change. A rack whose new number is missing or equal to the
        // current one gets no entry.
        std::map<int, std::optional<int>> changes;   // current -> new (nullopt: delete)
        qint64 mprId = 0;
        for (const QJsonValue &value : body.toArray()) {
            const QJsonObject rack = value.toObject();
            if (!rack.value(QStringLiteral("CurrentNR")).isDouble())
                continue;
            mprId = IdOf(rack, QStringLiteral("MPRID"));
            const int current = rack.value(QStringLiteral("CurrentNR")).toInt();
            // Delete takes precedence: a rack marked for deletion is deleted even if it also has a
            // new number.
            if (rack.value(QStringLiteral("Delete")).toBool())
                changes[current] = std::nullopt;
            else if (rack.value(QStringLiteral("NewNR")).isDouble() && rack.value(QStringLiteral("NewNR")).toInt() != current)
                changes[current] = rack.value(QStringLiteral("NewNR")).toInt();
        }
        const QJsonObject session = AServer.Store().Find(Mprs, QStringLiteral("MPRID"), static_cast<double>(mprId));
        if (session.isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("MPR %1").arg(mprId));
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, IdOf(session, QStringLiteral("FarmID"))))
            return *refused;
        // The racks that stay where they are after the change.
        QSet<int> staying = RacksOf(AServer.Store(), mprId);
        // Racks that are renamed or deleted free their numbers. With racks 1, 2 and 3, swapping 1
        // and 2 leaves {3}, so both new numbers are free, and deleting 3 lets rack 1 become 3 in
        // the same request.
        for (const auto &change : changes)
            staying.remove(change.first);
        QSet<int> targets;
        for (const auto &[current, target] : changes) {
            if (!target)
                continue;
            // targets catches two racks heading for one number: with 1 to 4 and 2 to 4, the second
            // is refused, which keeps two racks from being merged. The whole list is checked
            // before the update, so a refusal changes nothing.
            if (*target <= 0 || staying.contains(*target) || targets.contains(*target))
                return TStandInResponse::Json(StandInValidateAnswer(
                    TStandInValidateKind::Error,
                    QStringLiteral("Rack %1 cannot become %2: that rack is in use.").arg(current).arg(*target)));
            targets.insert(*target);
        }
        AServer.Store().Update(Yields, [&](QJsonValue &ADocument) {
            QJsonArray rows = ADocument.toArray();
            for (int i = 0; i < rows.size(); ++i) {
                QJsonObject row = rows.at(i).toObject();
                if (IdOf(row, QStringLiteral("MPRID")) != mprId)
                    continue;
                QJsonArray yields = row.value(QStringLiteral("Yields")).toArray();
                for (int y = 0; y < yields.size(); ++y) {
                    QJsonObject yield = yields.at(y).toObject();
                    const QJsonValue rack = yield.value(QStringLiteral("RACK_NUMBER"));
                    if (!rack.isDouble())
                        continue;
                    // Each milking is looked up once, by the number it had before the request, so
                    // changes do not chain: with 1 to 2 and 2 to 3, a milking from rack 1 ends in
                    // rack 2, not 3.
                    const auto change = changes.find(rack.toInt());
                    if (change == changes.end())
                        continue;
                    if (change->second) {
                        yield.insert(QStringLiteral("RACK_NUMBER"), *change->second);
                    } else {
                        // Deleting a rack clears the position but keeps the milking and its other
                        // members. The bottle number goes too, because it means nothing without
                        // its rack.
                        yield.insert(QStringLiteral("RACK_NUMBER"), QJsonValue::Null);
                        yield.insert(QStringLiteral("ROW_NR"), QJsonValue::Null);
                    }
                    yields.replace(y, yield);
                }
                row.insert(QStringLiteral("Yields"), yields);
                rows.replace(i, row);
            }
            ADocument = rows;
        });
        AddLog(AServer, mprId, 1, 2, QStringLiteral("%1 racks changed").arg(changes.size()), ARequest.User);
        return TStandInResponse::Json(StandInValidateAnswer(
            TStandInValidateKind::OK, QStringLiteral("%1 racks changed.").arg(changes.size())));
    });
}
