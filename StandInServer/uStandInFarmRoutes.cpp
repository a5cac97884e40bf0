// The farm overview's resources: the overview form of a farm with its code lists, sessions and
// the progress of its latest session, the progress of a session, the farm user's account mail,
// the file uploads (sample, EMM and robot files), the EMM reload and the rack positions. The
// farm refresh jobs are started here too, so that a finished job changes the world: an animal
// job adds or updates an animal, a session job adds a session.

#include "uStandInRoutes.h"
#include "uStandInServer.h"
#include "uStandInWorld.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace {

// Reads an id stored as a JSON number. A missing key, or a value of another type such as the
// string "12", gives 0, so callers treat 0 as "no id". JSON numbers are doubles here, which hold
// whole numbers exactly up to 2^53; that is also why ids are cast to double when they are written
// or looked up.
qint64 IdOf(const QJsonObject &AObject, const QString &AKey)
{
    return static_cast<qint64>(AObject.value(AKey).toDouble());
}

// Tells a bad id apart from the id 0, which IdOf cannot do: " 12 " gives 12, while "12a" or empty
// text gives no value. Zero and negative numbers pass, so the lookup that follows has to deal with
// them.
std::optional<qint64> QueryId(const TStandInRequest &ARequest, const QString &AName)
{
    bool ok = false;
    const qint64 id = ARequest.QueryValue(AName).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Drops the time of day, so two date-times on the same day compare as equal. Text that cannot be
// parsed gives an invalid QDate, which callers must test with isValid() before writing it out or
// comparing it with today.
QDate DateOf(const QJsonObject &AObject, const QString &AKey)
{
    const std::optional<QDateTime> value = StandInParseDateTime(AObject.value(AKey).toString());
    return value ? value->date() : QDate();
}

// The farm's sessions, oldest first (sessions without a date first).
std::vector<QJsonObject> SessionsOf(const TStandInStore &AStore, qint64 AFarmID)
{
    std::vector<QJsonObject> sessions;
    for (const QJsonValue &value : AStore.Array(QStringLiteral("mprs"))) {
        const QJsonObject session = value.toObject();
        if (IdOf(session, QStringLiteral("FarmID")) == AFarmID)
            sessions.push_back(session);
    }
    // An invalid QDate orders before every valid one, which puts the undated sessions in front.
    // The sort is stable, so sessions of the same day keep their order in the store; LatestSession
    // relies on this to choose the same one each time.
    std::stable_sort(sessions.begin(), sessions.end(), [](const QJsonObject &A, const QJsonObject &B) {
        return DateOf(A, QStringLiteral("MCDate")) < DateOf(B, QStringLiteral("MCDate"));
    });
    return sessions;
}

// The latest dated session not after today; empty when the farm has none.
QJsonObject LatestSession(const TStandInServer &AServer, qint64 AFarmID)
{
    QJsonObject latest;
    // Today is the server's own date, as it is for the job results below, so dates in the answers
    // follow the server and not a direct look at the system clock.
    const QDate today = AServer.Today();
    for (const QJsonObject &session : SessionsOf(AServer.Store(), AFarmID)) {
        const QDate day = DateOf(session, QStringLiteral("MCDate"));
        // The list is in ascending order, so the last match wins: with today at 10 March and
        // sessions on 1 February, 5 March and 20 March, the result is 5 March. Of two sessions on
        // one day, the later one in the store wins. The isValid() test is needed because an
        // invalid date also compares as earlier than today.
        if (day.isValid() && day <= today)
            latest = session;
    }
    return latest;
}

// The progress of a session: one line per progress code, complete when the session lists the
// code as done, null when it lists it as not applicable, else false.
QJsonObject ProgressOf(const QJsonObject &ASession)
{
    // Both lists hold bare code values, while ProgressItemCodes holds objects with a code and a
    // description. The name "open" stands for the codes that do not apply, not for the work still
    // to be done.
    const QJsonArray done = ASession.value(QStringLiteral("ProgressItems")).toArray();
    const QJsonArray open = ASession.value(QStringLiteral("NullableProgressCodes")).toArray();
    QJsonArray lines;
    for (const QJsonValue &value : ASession.value(QStringLiteral("ProgressItemCodes")).toArray()) {
        const QJsonObject code = value.toObject();
        const QJsonValue id = code.value(QStringLiteral("code"));
        QJsonValue complete = false;
        // With codes 1, 2 and 3, done [1] and open [2], the lines get true, null and false. The
        // done list is asked first, so a code in both lists counts as complete. The comparison
        // includes the JSON type: a number 1 does not match a string "1".
        if (done.contains(id))
            complete = true;
        else if (open.contains(id))
            complete = QJsonValue(QJsonValue::Null);
        lines.append(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TMPRProgressLine")},
                                 {QStringLiteral("Complete"), complete},
                                 {QStringLiteral("Description"), code.value(QStringLiteral("description1"))}});
    }
    QJsonObject progress{{QStringLiteral("ClassName"), QStringLiteral("TMPRProgress")},
                         {QStringLiteral("MPRID"), ASession.value(QStringLiteral("MPRID"))},
                         {QStringLiteral("AnimalCount"), ASession.value(QStringLiteral("ANIMALCOUNT"))},
                         {QStringLiteral("ProgressLines"), lines}};
    const QDate day = DateOf(ASession, QStringLiteral("MCDate"));
    // An undated session gets no MCDate key at all, so a reader must expect the key to be absent
    // rather than null or empty.
    if (day.isValid())
        progress.insert(QStringLiteral("MCDate"), StandInDateText(day));
    return progress;
}

// The overview form: the farm, its settings under the overview's keys, the code lists, the
// sessions and the progress of the latest one (left out without one).
QJsonObject OverviewForm(const TStandInServer &AServer, const QJsonObject &AFarm)
{
    const TStandInStore &store = AServer.Store();
    const qint64 farmId = IdOf(AFarm, QStringLiteral("ID"));
    QJsonObject form{{QStringLiteral("ClassName"), QStringLiteral("TFarmOverviewForm")}};
    static const char *const farmKeys[] = {"ID", "UBN", "name", "Prefix", "StreetName", "StreetNumber", "PostalCode",
                                           "Place", "PhoneNumber", "Email", "EmailAdditional", "CountryCode",
                                           "Language", "Comment", "Created", "Updated", "User"};
    // QJsonObject::value gives Undefined for a missing key, and inserting Undefined stores
    // nothing. A field the farm lacks is therefore left out of the form, not sent as null.
    for (const char *key : farmKeys)
        form.insert(QLatin1String(key), AFarm.value(QLatin1String(key)));
    // This field stands apart from the list above because the form spells its key differently from
    // the farm record.
    form.insert(QStringLiteral("Last_IenR"), AFarm.value(QStringLiteral("LastIenR")));

    // The settings are a separate record, linked to the farm by FarmID and not by an id of their
    // own.
    const QJsonObject settings = store.Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), static_cast<double>(farmId));
    // Overview key <- settings key.
    static const std::pair<const char *, const char *> settingKeys[] = {
        {"ICAR", "ICAR"}, {"RECOGNIZED", "RECOGNIZED"}, {"MILKINGSCOUNT", "MilkingsCount"},
        {"BOTTLEFILLING", "BOTTLEFILLING"}, {"MCFREQ", "MCFREQ"}, {"CCFREQ", "CCFREQ"}, {"RESEARCH", "RESEARCH"},
        {"ALTERNEND", "ALTERNEND"}, {"MILK_PRODUCTION", "MILK_PRODUCTION"}, {"SFORM_SORTING", "SFORM_SORTING"},
        {"SFORM_OVERVIEW", "SFORM_OVERVIEW"}, {"RESULT_ANIMAL", "RESULT_ANIMAL"},
        {"RESULT_GROUPINGS", "RESULT_GROUPINGS"}, {"RESULT_SORTING", "RESULT_SORTING"}, {"RESULT_FORM", "RESULT_FORM"},
        {"HerdLevel", "HerdLevel"}, {"ProcessCompany", "ProcessCompany"}, {"SamplerID", "SamplerID"},
        {"Send_EDINRS", "Send_EDINRS"}, {"Send_MPR", "Send_MPR"}, {"Send_SampleForm", "Send_SampleForm"},
        {"Equipment", "Equipment"}, {"Milking_Source", "MilkingSource"}, {"DryPeriod", "DryPeriod"},
        {"SamplingInputMethod", "SamplingInputMethod"}, {"MILKING1_START", "MILKING1_START"},
        {"MILKING1_END", "MILKING1_END"}, {"MILKING2_START", "MILKING2_START"}, {"MILKING2_END", "MILKING2_END"},
        {"MILKING3_START", "MILKING3_START"}, {"MILKING3_END", "MILKING3_END"}, {"SamplerName", "SamplerName"}};
    // Keys are case-sensitive, so the right-hand name must match the stored record exactly;
    // MILKINGSCOUNT and Milking_Source are the two whose names differ between form and settings.
    // As with the farm fields, a missing setting is left out of the form.
    for (const auto &[to, from] : settingKeys)
        form.insert(QLatin1String(to), settings.value(QLatin1String(from)));
    // Electronic milk meters: the farms whose yields come from a parlour's meter file.
    form.insert(QStringLiteral("MM"), settings.value(QStringLiteral("MilkingSource")).toInt() == 1);

    // All code lists sit in one stored document shared by every farm, so nothing here depends on
    // the farm.
    const QJsonObject codes = store.Object(QStringLiteral("codelists"));
    // Form key <- code list document key.
    static const std::pair<const char *, const char *> codeKeys[] = {
        {"CountryCodes", "CountryCodes"}, {"ResearchCodes", "ResearchCodes"},
        {"MilkproductionCodes", "MilkproductionCodes"}, {"AnimalOverviewCodes", "AnimalOverviewCodes"},
        {"SampleFormSortingCodes", "SampleFormSortingCodes"}, {"SampleFormOverviewCodes", "SampleFormOverviewCodes"},
        {"MPRGroupingCodes", "MPRGroupingCodes"}, {"MPRSortingCodes", "MPRSortingCodes"},
        {"HerdLevelCodes", "HerdLevelCodes"}, {"ProcessCompanies", "ProcessCompanies"},
        {"RecognitionCodes", "RecognitionCodes"}, {"SampleFormGroupCodes", "SampleFormGroupCodes"},
        {"FreqCellCountCodes", "FreqCellCountCodes"}, {"MCFrequencies", "MCFrequencies"},
        {"BottleFillingCodes", "BottleFillingCodes"}, {"SendPreferenceCodes", "SendPreferenceCodes"},
        {"SendPrefPrintableCodes", "SendPrefPrintableCodes"}, {"AnimalSourceCodes", "AnimalSourceCodes"},
        {"MilkingSourceCodes", "MilkingSourceCodes"}, {"SamplingInputCodes", "SamplingInputMethodCodes"}};
    // Only SamplingInputCodes takes its list from a differently named key. The progress codes are
    // not part of this table: each session carries its own ProgressItemCodes, which ProgressOf
    // reads.
    for (const auto &[to, from] : codeKeys)
        form.insert(QLatin1String(to), codes.value(QLatin1String(from)));

    QJsonArray list;
    // The select list takes in every session of the farm, including undated ones and ones still to
    // come. The progress below covers only the latest session up to today, so the last item in the
    // list need not be the one whose progress is shown.
    for (const QJsonObject &session : SessionsOf(store, farmId)) {
        QJsonObject item{{QStringLiteral("ClassName"), QStringLiteral("TMPRSelectItem")},
                         {QStringLiteral("MPRID"), session.value(QStringLiteral("MPRID"))}};
        const QDate day = DateOf(session, QStringLiteral("MCDate"));
        if (day.isValid())
            item.insert(QStringLiteral("MCDate"), StandInDateText(day));
        list.append(item);
    }
    form.insert(QStringLiteral("MPRList"), list);
    const QJsonObject latest = LatestSession(AServer, farmId);
    if (!latest.isEmpty())
        form.insert(QStringLiteral("MPRProgress"), ProgressOf(latest));
    return form;
}

// The uploaded record of a validate envelope ("Data"), or the body itself.
QJsonObject UploadedRecord(const TStandInRequest &ARequest)
{
    const QJsonObject body = ARequest.JsonObject();
    // Both {"Data": {"FarmID": 7}} and {"FarmID": 7} yield the record with FarmID 7. If "Data" is
    // there but is not an object, for example null, the whole body is taken as the record, "Data"
    // key included.
    const QJsonValue data = body.value(QStringLiteral("Data"));
    return data.isObject() ? data.toObject() : body;
}

// The answer to an uploaded file by what it says: "ERROR" in it is an error, "WARNING" a
// warning, an empty file an error.
QJsonObject UploadAnswer(const QString &AText, bool AEmpty, const QString &AWhat, const QJsonValue &AData)
{
    // Emptiness is passed in because callers measure it on different things: the decoded bytes for
    // Base64 uploads, the text for the EMM file. It is tested first, since an empty text would
    // otherwise be reported as read with 0 lines.
    if (AEmpty)
        return StandInValidateAnswer(TStandInValidateKind::Error, QStringLiteral("The %1 is empty.").arg(AWhat), AData);
    // A case-sensitive search through the whole text, so the word counts wherever it stands. It
    // comes before the WARNING test, so a file holding both words is answered as an error.
    if (AText.contains(QStringLiteral("ERROR")))
        return StandInValidateAnswer(TStandInValidateKind::Error,
                                     QStringLiteral("The %1 cannot be read.").arg(AWhat), AData);
    // Empty lines are not counted: "a\n\nb\n" gives 2. The split is on the line feed alone, so in
    // a file with CRLF endings a blank line still holds a carriage return and does count.
    const int lines = AText.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
    if (AText.contains(QStringLiteral("WARNING")))
        return StandInValidateAnswer(TStandInValidateKind::Warning,
                                     QStringLiteral("The %1 was read with warnings (%2 lines).").arg(AWhat).arg(lines),
                                     AData);
    return StandInValidateAnswer(TStandInValidateKind::OK, QStringLiteral("The %1 was read (%2 lines).").arg(AWhat).arg(lines),
                                 AData);
}

// Logs what an upload carried: the decoded bytes (Base64) and their text.
void LogUpload(TStandInServer &AServer, const TStandInRequest &ARequest, const QString &AFileName,
               const QByteArray &ABytes, const QString &AText)
{
    // The Base64 entry keeps the exact bytes, which JSON text cannot hold directly. The text entry
    // is the readable form and may differ from them, because decoding replaces byte sequences that
    // are not valid UTF-8. ResourcePath tells which upload route wrote the entry.
    AServer.AppendLog(QJsonObject{{QStringLiteral("upload"), ARequest.ResourcePath},
                                  {QStringLiteral("file"), AFileName},
                                  {QStringLiteral("bytes"), QString::fromLatin1(ABytes.toBase64())},
                                  {QStringLiteral("text"), AText}});
}

// The file of a TResultFile upload: its bytes from the Base64 of "FileContent".
QByteArray ResultFileBytes(const QJsonObject &ARecord)
{
    // A missing or non-string "FileContent" reads as an empty string and gives no bytes, which the
    // routes answer as an empty file. The default decoding skips characters outside the Base64
    // alphabet instead of failing, so there is no separate error for badly encoded content.
    return QByteArray::fromBase64(ARecord.value(QStringLiteral("FileContent")).toString().toLatin1());
}

// Starts a farm refresh job as the shared job route does, with what its end changes.
TStandInResponse StartFarmJob(TStandInRequest &ARequest, TStandInServer &AServer,
                              const std::function<void(TStandInServer &, qint64 AFarmID, const QJsonObject &ABody)> &AOnFinished)
{
    const QJsonObject body = ARequest.JsonObject();
    // Without a channel the request is refused before anything is looked up or started, so a
    // refusal leaves no job behind.
    const QString channel = StandInChannelOf(ARequest);
    if (channel.isEmpty())
        return TStandInResponse::BadRequest(QStringLiteral("No WSCallBackID"));
    // A body without a numeric FarmID gives 0. The job still starts in that case, but the block
    // below attaches no finishing step, so its end does not go through AOnFinished.
    const qint64 farmId = IdOf(body, QStringLiteral("FarmID"));
    // The farm's own UBN comes first. The TargetID sent by the caller is used only when the farm
    // is unknown or has no UBN.
    QString ubn = AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), static_cast<double>(farmId))
                      .value(QStringLiteral("UBN")).toString();
    if (ubn.isEmpty())
        ubn = body.value(QStringLiteral("TargetID")).toString();
    TStandInJobScript script = AServer.JobScript(ARequest.ResourcePath);
    // The lambda holds copies of the callback, the farm id and the body, because it runs at the
    // end of the job, when this function's locals and the request may be gone. The server is not
    // captured: the inner AServer is a parameter that hides the outer one. This must be set before
    // StartJob, which receives the script.
    if (farmId > 0)
        script.OnFinished = [AOnFinished, farmId, body](TStandInServer &AServer) { AOnFinished(AServer, farmId, body); };
    const QUuid worker = AServer.StartJob(channel, script, QStringLiteral("ubn"), ubn);
    // The worker id is sent in upper case with braces, so a client that compares it as text must
    // use the same form.
    return TStandInResponse::Json(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TKRDWorkerResponse")},
                                              {QStringLiteral("WorkerID"), worker.toString(QUuid::WithBraces).toUpper()}});
}

// An animal job brings the registration's news: the farm's first animal gets its latest
// registration check, or the farm gets its first animal.
void AnimalJobFinished(TStandInServer &AServer, qint64 AFarmID, const QJsonObject &)
{
    TStandInStore &store = AServer.Store();
    // The time is fixed at noon, so jobs finishing on the same server day write identical
    // timestamps.
    const QString now = StandInDateTimeText(QDateTime(AServer.Today(), QTime(12, 0)));
    for (const QJsonValue &value : store.Array(QStringLiteral("animals"))) {
        // This is a copy of the stored record, so the changes below reach the store only through
        // Upsert.
        QJsonObject animal = value.toObject();
        if (IdOf(animal, QStringLiteral("FARMID")) != AFarmID)
            continue;
        animal.insert(QStringLiteral("Updated"), now);
        animal.insert(QStringLiteral("UpdateSourceID"), 2);
        store.Upsert(QStringLiteral("animals"), QStringLiteral("ANIMALID"), animal);
        // Stops after the first match, so one job touches a single animal and the loop does not go
        // on over an array that has just been changed.
        return;
    }
    // Reached only when no stored animal has this farm's id, so a farm gets at most one animal
    // from this job; a second run finds that animal and updates it.
    const QJsonObject farm = store.Find(QStringLiteral("farms"), QStringLiteral("ID"), static_cast<double>(AFarmID));
    const qint64 id = store.NextId(QStringLiteral("animals"), QStringLiteral("ANIMALID"));
    // The ear tag is a 5 followed by the id padded with zeros to eight digits: id 42 gives
    // "500000042". As ids differ, so do the tags. The birth date is two years before the server's
    // today. If the farm is unknown, its UBN is Undefined and the key is left out.
    store.Upsert(QStringLiteral("animals"), QStringLiteral("ANIMALID"),
                 QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TAnimal")},
                             {QStringLiteral("ANIMALID"), static_cast<double>(id)},
                             {QStringLiteral("FARMID"), static_cast<double>(AFarmID)},
                             {QStringLiteral("OwnerFARMID"), static_cast<double>(AFarmID)},
                             {QStringLiteral("NUMBER"), 1},
                             {QStringLiteral("UBN"), farm.value(QStringLiteral("UBN"))},
                             {QStringLiteral("COUNTRY"), QStringLiteral("NL")},
                             {QStringLiteral("EARTAG"), QStringLiteral("5%1").arg(id, 8, 10, QLatin1Char('0'))},
                             {QStringLiteral("BIRTHDATE"), StandInDateText(AServer.Today().addYears(-2))},
                             {QStringLiteral("Status"), 1},
                             {QStringLiteral("Sex"), 2},
                             {QStringLiteral("CreateSourceID"), 2},
                             {QStringLiteral("Created"), now},
                             {QStringLiteral("Updated"), now}});
}

// A session job brings the farm's session of the check date (a week from today without one).
void SessionJobFinished(TStandInServer &AServer, qint64 AFarmID, const QJsonObject &ABody)
{
    TStandInStore &store = AServer.Store();
    // The body is the one the job was started with, kept until the job ends. The fallback date
    // below, however, is counted from the server's date at the end: with today at 1 March and no
    // usable CheckDate, the session falls on 8 March.
    QDate day = DateOf(ABody, QStringLiteral("CheckDate"));
    if (!day.isValid())
        day = AServer.Today().addDays(7);
    // A farm gets one session a day from this job. Running the job again for the same date returns
    // here and leaves the stored session and its progress as they are.
    for (const QJsonObject &session : SessionsOf(store, AFarmID))
        if (DateOf(session, QStringLiteral("MCDate")) == day)
            return;
    const qint64 id = store.NextId(QStringLiteral("mprs"), QStringLiteral("MPRID"));
    // Both code lists start empty while the codes are copied from the shared code lists, so
    // ProgressOf reports each line of the new session as false. A session dated after today shows
    // up in the select list at once, but LatestSession passes over it until its day comes.
    store.Upsert(QStringLiteral("mprs"), QStringLiteral("MPRID"),
                 QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TMPRResult")},
                             {QStringLiteral("MPRID"), static_cast<double>(id)},
                             {QStringLiteral("FarmID"), static_cast<double>(AFarmID)},
                             {QStringLiteral("MCDate"), StandInDateText(day)},
                             {QStringLiteral("ANIMALCOUNT"), 0},
                             {QStringLiteral("ProgressItems"), QJsonArray()},
                             {QStringLiteral("NullableProgressCodes"), QJsonArray()},
                             {QStringLiteral("ProgressItemCodes"),
                              store.Object(QStringLiteral("codelists")).value(QStringLiteral("ProgressItemCodes"))}});
}

// A session from the query's "MPRID": the session, or the answer to give instead.
std::variant<QJsonObject, TStandInResponse> SessionOfQuery(const TStandInRequest &ARequest, const TStandInServer &AServer)
{
    // The checks run in a fixed order: a bad id, then an unknown session, then access. Access
    // cannot be checked earlier, because the farm is known only from the session record. Callers
    // must look for the response alternative first and return it; std::get on the session would
    // throw if it held an answer.
    const std::optional<qint64> mprId = QueryId(ARequest, QStringLiteral("MPRID"));
    if (!mprId)
        return TStandInResponse::BadRequest(QStringLiteral("MPRID needs a session id"));
    const QJsonObject session =
        AServer.Store().Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), static_cast<double>(*mprId));
    if (session.isEmpty())
        return TStandInResponse::NotFound(QStringLiteral("MPR %1").arg(*mprId));
    if (auto refused = StandInRequireFarmAccess(ARequest, AServer, IdOf(session, QStringLiteral("FarmID"))))
        return *refused;
    return session;
}

} // namespace

// The handlers capture nothing and get the server as a parameter on each call, so lasting state
// sits in the server and its store. Every handler except the two job routes at the end starts with
// the read or write check and returns its refusal unchanged before looking at the query or body.
void RegisterStandInFarmRoutes(TStandInServer &AServer)
{
    AServer.AddRoute("GET", QStringLiteral("/farms/overviewform"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const std::optional<qint64> farmId = QueryId(ARequest, QStringLiteral("FARMID"));
        if (!farmId)
            return TStandInResponse::BadRequest(QStringLiteral("FARMID needs a farm id"));
        // Access is checked before the farm is looked up, the reverse of SessionOfQuery, because
        // the query already names the farm. The NotFound below is reached only by callers who pass
        // this check.
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, *farmId))
            return *refused;
        const QJsonObject farm = AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), static_cast<double>(*farmId));
        if (farm.isEmpty())
            return TStandInResponse::NotFound(QStringLiteral("Farm %1").arg(*farmId));
        return TStandInResponse::Json(OverviewForm(AServer, farm));
    });

    AServer.AddRoute("GET", QStringLiteral("/mpr/progress"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const auto session = SessionOfQuery(ARequest, AServer);
        if (const auto *answer = std::get_if<TStandInResponse>(&session))
            return *answer;
        return TStandInResponse::Json(ProgressOf(std::get<QJsonObject>(session)));
    });

    // A new password for the farm user, mailed to the farm's address.
    AServer.AddRoute("POST", QStringLiteral("/user/farm"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        // The farm is taken from the body as sent. It is not looked up in the store, and nothing
        // is stored or sent here: the answer follows from the body's Email alone.
        const QJsonObject farm = ARequest.JsonObject();
        if (farm.isEmpty())
            return TStandInResponse::BadRequest(QStringLiteral("The body is no farm"));
        const QString email = farm.value(QStringLiteral("Email")).toString().trimmed();
        // A missing address is a normal JSON answer of kind Error that returns the farm, unlike
        // the empty body above, which is a BadRequest. Trimming makes an address of blanks count
        // as missing.
        if (email.isEmpty())
            return TStandInResponse::Json(StandInValidateAnswer(
                TStandInValidateKind::Error,
                QStringLiteral("Farm %1 has no e-mail address.").arg(farm.value(QStringLiteral("UBN")).toString()), farm));
        return TStandInResponse::Json(StandInValidateAnswer(
            TStandInValidateKind::OK, QStringLiteral("A new password was mailed to %1.").arg(email), farm));
    });

    // Sample (lab result) file of a farm: the file's bytes in "FileContent".
    AServer.AddRoute("POST", QStringLiteral("/mcresult"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        QJsonObject record = UploadedRecord(ARequest);
        const QByteArray bytes = ResultFileBytes(record);
        const QString text = QString::fromUtf8(bytes);
        const QString name = record.value(QStringLiteral("FileName")).toString();
        LogUpload(AServer, ARequest, name, bytes, text);
        // The record goes back in the answer, so the file content is taken out first. This has to
        // come after decoding and logging, which need it.
        record.remove(QStringLiteral("FileContent"));
        return TStandInResponse::Json(UploadAnswer(text, bytes.isEmpty(), QStringLiteral("sample file %1").arg(name), record));
    });

    // EMM (electronic milk meter) file: its text in "FileContent".
    AServer.AddRoute("POST", QStringLiteral("/EMM"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        QJsonObject record = UploadedRecord(ARequest);
        // Here "FileContent" is plain text, not Base64 as in the sample and robot uploads, so
        // ResultFileBytes must not be used on it. The log still gets bytes, made by encoding the
        // text as UTF-8.
        const QString text = record.value(QStringLiteral("FileContent")).toString();
        LogUpload(AServer, ARequest, record.value(QStringLiteral("FileName")).toString(), text.toUtf8(), text);
        record.remove(QStringLiteral("FileContent"));
        return TStandInResponse::Json(UploadAnswer(text, text.isEmpty(), QStringLiteral("EMM file"), record));
    });

    // Robot (VMS) file: read into the farm's latest session, which the answer names.
    AServer.AddRoute("POST", QStringLiteral("/vms"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        QJsonObject record = UploadedRecord(ARequest);
        const QByteArray bytes = ResultFileBytes(record);
        const QString text = QString::fromUtf8(bytes);
        const QString name = record.value(QStringLiteral("FileName")).toString();
        LogUpload(AServer, ARequest, name, bytes, text);
        record.remove(QStringLiteral("FileContent"));
        // The farm comes from the uploaded record, not from the query. Without a FarmID the lookup
        // runs for farm 0.
        const QJsonObject session = LatestSession(AServer, IdOf(record, QStringLiteral("FarmID")));
        // An MPRID is set only when there is both a session and content, and it replaces one sent
        // by the caller. It is set even if the text contains "ERROR", since the content is judged
        // only afterwards.
        if (!session.isEmpty() && !bytes.isEmpty())
            record.insert(QStringLiteral("MPRID"), session.value(QStringLiteral("MPRID")));
        // An empty file is reported as empty even when the farm has no session. Only a file with
        // content and no session to go into falls through to the error below.
        if (!session.isEmpty() || bytes.isEmpty())
            return TStandInResponse::Json(UploadAnswer(text, bytes.isEmpty(), QStringLiteral("robot file %1").arg(name), record));
        return TStandInResponse::Json(StandInValidateAnswer(
            TStandInValidateKind::Error, QStringLiteral("The farm has no milk test for robot file %1.").arg(name), record));
    });

    AServer.AddRoute("POST", QStringLiteral("/emm/reload"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const auto session = SessionOfQuery(ARequest, AServer);
        if (const auto *answer = std::get_if<TStandInResponse>(&session))
            return *answer;
        // Nothing is read or changed in the store beyond finding the session; the answer names its
        // id and carries no data record.
        return TStandInResponse::Json(StandInValidateAnswer(
            TStandInValidateKind::OK,
            QStringLiteral("The EMM file of MPR %1 was read again.").arg(IdOf(std::get<QJsonObject>(session), QStringLiteral("MPRID")))));
    });

    // Rack positions from CRV: the session's yields keep their racks; the answer counts them.
    AServer.AddRoute("POST", QStringLiteral("/crvracks"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmWrite(ARequest, AServer))
            return *refused;
        const auto session = SessionOfQuery(ARequest, AServer);
        if (const auto *answer = std::get_if<TStandInResponse>(&session))
            return *answer;
        const qint64 mprId = IdOf(std::get<QJsonObject>(session), QStringLiteral("MPRID"));
        int racks = 0;
        // Adds up the entries in "Yields" over all milk yield records of the session: two records
        // with 3 and 4 entries give 7. A record without that array adds 0. The store is only read.
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("milkyields")))
            if (IdOf(value.toObject(), QStringLiteral("MPRID")) == mprId)
                racks += value.toObject().value(QStringLiteral("Yields")).toArray().size();
        // A session without yields is a warning and not an error, and its answer carries no
        // TRackData record.
        if (racks == 0)
            return TStandInResponse::Json(StandInValidateAnswer(
                TStandInValidateKind::Warning, QStringLiteral("MPR %1 has no rack positions yet.").arg(mprId)));
        return TStandInResponse::Json(StandInValidateAnswer(
            TStandInValidateKind::OK, QStringLiteral("%1 rack positions of MPR %2 synchronized.").arg(racks).arg(mprId),
            QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TRackData")},
                        {QStringLiteral("MPRID"), static_cast<double>(mprId)}}));
    });

    // The farm jobs whose end changes the world (they replace the plain job routes).
    AServer.AddRoute("POST", QStringLiteral("/farms/refreshanimals"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        return StartFarmJob(ARequest, AServer, AnimalJobFinished);
    });
    AServer.AddRoute("POST", QStringLiteral("/farms/refreshmprs"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        return StartFarmJob(ARequest, AServer, SessionJobFinished);
    });
}
