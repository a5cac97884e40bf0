// The resources of the administration screens: the system settings, the conception services,
// the completion and ICAR frequency overviews of the recording sessions and saving a company's
// meta data.

#include "uStandInRoutes.h"
#include "uStandInServer.h"
#include "uStandInWorld.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

// Registers HTTP handlers that answer JSON requests from a store of JSON arrays and objects held
// by the server. Each handler checks its input first, then reads or changes the store, and builds
// its answer from what it read or saved. Input of the wrong form gets a bad request, while a value
// that breaks a rule gets a validate answer of kind Error, and in both cases nothing is written.
// The helpers above the registration keep no state of their own: they turn stored rows into
// counts, descriptions, season dates and ids for the handlers. The handlers capture nothing, so
// the store is what carries data from one request to the next.
const QString KSettings = QStringLiteral("settings");
const QString KServices = QStringLiteral("conceptionservices");
const QString KCompanies = QStringLiteral("companies");

// How a setting's value is typed ("DBSettingType"): free text, a whole number, yes/no (0 or 1).
// "SettingType" names the setting: its description in the code list "Codelist".
constexpr int SettingTypeNumber = 2;
constexpr int SettingTypeYesNo = 3;
// The setting that names the mail server.
constexpr qint64 MailServerSettingID = 1;

// The first month of the ICAR season.
constexpr int SeasonStartMonth = 10;

// Gives 0 for a value that is missing or no number, which is why the saving handlers can treat a
// posted object without an id just like one with id 0.
qint64 IdOf(const QJsonValue &AValue)
{
    return static_cast<qint64>(AValue.toDouble());
}

// Keeps "no usable number" apart from the id 0: an absent, empty or non-numeric parameter gives
// nullopt, while "0" and " 12 " give 0 and 12.
std::optional<qint64> QueryId(const TStandInRequest &ARequest, const QString &AName)
{
    bool ok = false;
    const qint64 id = ARequest.QueryValue(AName).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// A value that isn't a string counts as blank too, so null, a missing key and a number are treated
// like a text of only spaces.
bool IsBlank(const QJsonValue &AValue)
{
    return !AValue.isString() || AValue.toString().trimmed().isEmpty();
}

QJsonObject CodeLists(const TStandInServer &AServer)
{
    return AServer.Store().Object(QStringLiteral("codelists"));
}

// Checks one posted setting against the stored setting's type; an empty text when it is fine.
QString SettingError(const QJsonObject &ASetting, const QJsonObject &AStored)
{
    // Anything but a string passes here, and the POST handler stores null for it. The two must
    // agree on this, or a value could be saved that was never checked.
    const QJsonValue value = ASetting.value(QStringLiteral("SettingStrValue"));
    if (!value.isString())
        return {};   // null: the default applies
    // The trimmed text serves the check only; the handler stores the text as it was posted.
    const QString text = value.toString().trimmed();
    const int type = AStored.value(QStringLiteral("DBSettingType")).toInt();
    if (type == SettingTypeNumber) {
        bool ok = false;
        // The number itself is dropped, only ok matters. An empty text, "2.5" and a number beyond
        // 64 bits all fail, so a numeric setting is cleared by posting null and not an empty text.
        text.toLongLong(&ok);
        if (!ok)
            return QStringLiteral("Setting %1: \"%2\" is not a number")
                .arg(IdOf(ASetting.value(QStringLiteral("ID"))))
                .arg(value.toString());
    } else if (type == SettingTypeYesNo && text != QLatin1String("0") && text != QLatin1String("1")) {
        // The posted text is filled in by the last arg call, so a "%1" inside it is not taken for
        // a place marker.
        return QStringLiteral("Setting %1: \"%2\" is not 0 or 1")
            .arg(IdOf(ASetting.value(QStringLiteral("ID"))))
            .arg(value.toString());
    }
    // Reached by values that fit, and by each type other than number and yes/no, for which no
    // check is made.
    return {};
}

QJsonObject WithClass(QJsonObject AObject, const QString &AClassName)
{
    // The object came in by value, so the caller's own object stays as it was; a class name
    // already in it is replaced.
    AObject.insert(QStringLiteral("ClassName"), AClassName);
    return AObject;
}

// The first day of the season position in the season that starts in AStartYear.
QDate FirstDayOfPosition(int AStartYear, int APosition)
{
    // The offset counts months from January of the start year, so dividing by 12 gives the years
    // to add and the remainder the month. For 2023, position 1 gives offset 9 and 1 October 2023,
    // position 4 gives offset 12 and 1 January 2024, and position 12 gives offset 20 and 1
    // September 2024.
    const int offset = SeasonStartMonth - 1 + APosition - 1;
    return QDate(AStartYear + offset / 12, offset % 12 + 1, 1);
}

// Counts of a yield day: barcodes, lab results, animals and yields per milking.
struct TSessionCounts
{
    int BarcodesFilled = 0;
    int LinkedResults = 0;
    // Index 0 holds milking 1, index 2 holds milking 3.
    int Milkings[3] = {0, 0, 0};
    // A set, so an animal with several rows in one session counts once.
    QSet<qint64> Animals;
};

// Walks through all stored milk yields on each call, and CompletionItem calls it once per session,
// so the cost of the overview grows with sessions times yields.
TSessionCounts CountSession(const TStandInStore &AStore, qint64 AMPRID)
{
    TSessionCounts counts;
    for (const QJsonValue &value : AStore.Array(QStringLiteral("milkyields"))) {
        const QJsonObject daily = value.toObject();
        if (IdOf(daily.value(QStringLiteral("MPRID"))) != AMPRID)
            continue;
        // The animal is counted before its yields are looked at, so a row with an empty "Yields"
        // list still makes the animal count as present.
        counts.Animals.insert(IdOf(daily.value(QStringLiteral("AnimalID"))));
        for (const QJsonValue &item : daily.value(QStringLiteral("Yields")).toArray()) {
            const QJsonObject yield = item.toObject();
            if (!IsBlank(yield.value(QStringLiteral("Barcode"))))
                ++counts.BarcodesFilled;
            // Only an object is a linked result; null or a missing key means that no result has
            // come in for this yield.
            if (yield.value(QStringLiteral("MCResult")).isObject())
                ++counts.LinkedResults;
            const int milking = yield.value(QStringLiteral("Milking")).toInt();
            // Keeps the index within the array. A missing milking number reads as 0 and is left
            // out here, though its barcode and result have been counted above.
            if (milking >= 1 && milking <= 3)
                ++counts.Milkings[milking - 1];
        }
    }
    return counts;
}

// The first entry with an equal code wins, and the values are compared as JSON, so a code stored
// as text does not match the same number. Without a match the description is an empty text.
QString CodeDescription(const QJsonArray &ACodes, const QJsonValue &ACode)
{
    for (const QJsonValue &value : ACodes)
        if (value.toObject().value(QStringLiteral("code")) == ACode)
            return value.toObject().value(QStringLiteral("description1")).toString();
    return {};
}

// Joins one session with its farm, the farm's settings, the code lists and its yield counts. A
// farm that isn't found leaves empty objects, so the item is still made, with defaults or without
// the farm's values.
QJsonObject CompletionItem(const TStandInServer &AServer, const QJsonObject &ASession)
{
    const qint64 mprId = IdOf(ASession.value(QStringLiteral("MPRID")));
    const QJsonValue farmId = ASession.value(QStringLiteral("FarmID"));
    const QJsonObject farm = AServer.Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), farmId);
    const QJsonObject settings = AServer.Store().Find(QStringLiteral("farmsettings"), QStringLiteral("FarmID"), farmId);
    const QJsonObject codes = CodeLists(AServer);
    const TSessionCounts counts = CountSession(AServer.Store(), mprId);
    const int animalCount = ASession.value(QStringLiteral("ANIMALCOUNT")).toInt();

    QJsonArray toShow;
    // The session names the progress codes that do not apply to it; the others from the code list
    // are shown, in the list's order. A session without this list shows them all.
    const QJsonArray nullable = ASession.value(QStringLiteral("NullableProgressCodes")).toArray();
    for (const QJsonValue &code : codes.value(QStringLiteral("ProgressCodeList")).toArray()) {
        const QJsonValue value = code.toObject().value(QStringLiteral("code"));
        if (!nullable.contains(value))
            toShow.append(value);
    }
    const QJsonValue mprType = ASession.value(QStringLiteral("MPRType"));
    const QJsonValue source = ASession.value(QStringLiteral("MilkingSource"));
    // Inserting an undefined value in a QJsonObject adds no key, so a field the session or farm
    // lacks is absent from the item and not null. "IncompleteAnimals" is held at 0 or above: with
    // 50 animals expected and 48 having yields it is 2, with 53 having yields it is 0 and not -3.
    QJsonObject item{
        {QStringLiteral("ClassName"), QStringLiteral("TMPRCompletionOverview")},
        {QStringLiteral("MPRID"), mprId},
        {QStringLiteral("FarmID"), farmId},
        {QStringLiteral("UBN"), farm.value(QStringLiteral("UBN"))},
        {QStringLiteral("MCDate"), ASession.value(QStringLiteral("MCDate"))},
        {QStringLiteral("LabDate"), ASession.value(QStringLiteral("LabDate"))},
        {QStringLiteral("MilkTests"), mprType.isDouble() ? QJsonArray{mprType} : QJsonArray()},
        {QStringLiteral("ProgressItems"), ASession.value(QStringLiteral("ProgressItems")).toArray()},
        {QStringLiteral("ProgressItemsToShow"), toShow},
        {QStringLiteral("AnimalCount"), animalCount},
        {QStringLiteral("LinkedResults"), counts.LinkedResults},
        {QStringLiteral("BarcodesLab"), counts.LinkedResults},
        {QStringLiteral("BarcodesFilled"), counts.BarcodesFilled},
        {QStringLiteral("IncompleteAnimals"), std::max(0, animalCount - int(counts.Animals.size()))},
        {QStringLiteral("MPRType"), mprType},
        {QStringLiteral("MPRTypeDescription"), CodeDescription(codes.value(QStringLiteral("MPRTypeCodes")).toArray(), mprType)},
        {QStringLiteral("MilkingSource"), source},
        {QStringLiteral("MilkingSourceDescription"),
         CodeDescription(codes.value(QStringLiteral("MilkingSourceCodes")).toArray(), source)},
        {QStringLiteral("Warnings"), ASession.value(QStringLiteral("Warnings"))},
        {QStringLiteral("Errors"), ASession.value(QStringLiteral("Errors"))},
    };
    // The farm's own minimum goes first; 8 applies when the farm has no settings or the value is
    // no number.
    const QJsonValue minLength = settings.value(QStringLiteral("MinBarcodeLength"));
    item.insert(QStringLiteral("MinBarcodeLength"), minLength.isDouble() ? minLength : QJsonValue(8));
    // All three keys are written, but a milking beyond the session's own number gets null, to tell
    // it from a milking without yields. With "MilkingsCount" 2, "MilkingCount1" and
    // "MilkingCount2" are numbers, possibly 0, and "MilkingCount3" is null.
    const int milkings = ASession.value(QStringLiteral("MilkingsCount")).toInt();
    for (int i = 0; i < 3; ++i)
        item.insert(QStringLiteral("MilkingCount%1").arg(i + 1),
                    i < milkings ? QJsonValue(counts.Milkings[i]) : QJsonValue(QJsonValue::Null));
    return item;
}

// Whether the company's name is used by another company (case-insensitive).
bool NameTaken(const QJsonArray &ACompanies, const QString &AName, qint64 AOwnID)
{
    for (const QJsonValue &value : ACompanies) {
        const QJsonObject company = value.toObject();
        // Leaving out the company's own id lets it be saved again under its present name. Spaces
        // around either name are ignored, so " Acme" and "acme" clash.
        if (IdOf(company.value(QStringLiteral("ID"))) != AOwnID
            && company.value(QStringLiteral("CompanyName")).toString().trimmed().compare(AName.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The stored meta value a posted one replaces: the same id, else the same kind.
QJsonObject StoredMetaValue(const QJsonArray &AStored, const QJsonObject &APosted)
{
    // The id is tried on the whole list before the kind is looked at. With stored values of id 4,
    // kind 1 and id 7, kind 2, a posted id 7 with kind 1 finds the second one. The isDouble test
    // keeps a posted value without an id from matching a stored one that has none either; such a
    // value, or one with an unknown id, is matched by kind.
    const QJsonValue id = APosted.value(QStringLiteral("ID"));
    for (const QJsonValue &value : AStored)
        if (id.isDouble() && value.toObject().value(QStringLiteral("ID")) == id)
            return value.toObject();
    for (const QJsonValue &value : AStored)
        if (value.toObject().value(QStringLiteral("Kind")) == APosted.value(QStringLiteral("Kind")))
            return value.toObject();
    // The empty object tells the caller that the meta value is new and needs an id.
    return {};
}

// One above the highest meta id of all companies, so ids are unique across companies and not just
// within one. Without any meta values it is 1.
qint64 NextMetaId(const QJsonArray &ACompanies)
{
    qint64 next = 1;
    for (const QJsonValue &company : ACompanies)
        for (const QJsonValue &meta : company.toObject().value(QStringLiteral("MetaValues")).toArray())
            next = std::max(next, IdOf(meta.toObject().value(QStringLiteral("ID"))) + 1);
    return next;
}

} // namespace

void RegisterStandInSettingsRoutes(TStandInServer &AServer)
{
    // The settings of the test ("TESTMODE" "True") or the live environment, with the types.
    AServer.AddRoute("GET", QStringLiteral("/settings"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        // A missing or empty "TESTMODE" passes the check and then compares unequal to "True", so
        // the live settings are given.
        const QString mode = ARequest.QueryValue(QStringLiteral("TESTMODE"));
        if (!mode.isEmpty() && mode.compare(QLatin1String("True"), Qt::CaseInsensitive) != 0
            && mode.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0)
            return TStandInResponse::BadRequest(QStringLiteral("TESTMODE is True or False"));
        const bool test = mode.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        QJsonArray settings;
        // A setting without "IsTest" reads as false and so belongs to the live environment.
        for (const QJsonValue &value : AServer.Store().Array(KSettings))
            if (value.toObject().value(QStringLiteral("IsTest")).toBool() == test)
                settings.append(value);
        return TStandInResponse::Json(QJsonObject{
            {QStringLiteral("ClassName"), QStringLiteral("TSettingsForm")},
            {QStringLiteral("Codelist"), CodeLists(AServer).value(QStringLiteral("Codelist")).toArray()},
            {QStringLiteral("Settings"), settings}});
    });

    // Saves the posted settings when every value fits its type; a mail server set back to its
    // default is saved with a warning.
    AServer.AddRoute("POST", QStringLiteral("/settings"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const QJsonValue body = ARequest.Json();
        if (!body.isObject() || !body.toObject().value(QStringLiteral("Settings")).isArray())
            return TStandInResponse::BadRequest(QStringLiteral("The body is no settings container"));
        const QJsonArray posted = body.toObject().value(QStringLiteral("Settings")).toArray();
        // The first pass only checks and gathers the errors of all the posted settings; saving
        // starts in a second pass. One bad value therefore leaves every setting unsaved, and the
        // answer lists all problems, one on each line.
        QStringList errors;
        for (const QJsonValue &value : posted) {
            const QJsonObject setting = value.toObject();
            const QJsonObject stored = AServer.Store().Find(KSettings, QStringLiteral("ID"), setting.value(QStringLiteral("ID")));
            if (stored.isEmpty())
                errors << QStringLiteral("Setting %1 does not exist").arg(IdOf(setting.value(QStringLiteral("ID"))));
            else if (const QString error = SettingError(setting, stored); !error.isEmpty())
                errors << error;
        }
        if (!errors.isEmpty())
            return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::Error, errors.join(QLatin1Char('\n'))));
        bool mailServerEmptied = false;
        QJsonArray saved;
        for (const QJsonValue &value : posted) {
            // Starts from the stored setting and replaces its value alone, so a post cannot change
            // the type, the environment or other fields of a setting.
            QJsonObject stored = AServer.Store().Find(KSettings, QStringLiteral("ID"), value.toObject().value(QStringLiteral("ID")));
            const QJsonValue text = value.toObject().value(QStringLiteral("SettingStrValue"));
            const QJsonValue newValue = text.isString() ? text : QJsonValue(QJsonValue::Null);
            // Compares the new value with the one still in the stored object, so this has to come
            // before the insert below. Posting a blank value again when it was blank already gives
            // no warning.
            if (IdOf(stored.value(QStringLiteral("ID"))) == MailServerSettingID && IsBlank(newValue)
                && !IsBlank(stored.value(QStringLiteral("SettingStrValue"))))
                mailServerEmptied = true;
            stored.insert(QStringLiteral("SettingStrValue"), newValue);
            AServer.Store().Upsert(KSettings, QStringLiteral("ID"), stored);
            saved.append(stored);
        }
        const QJsonObject data{{QStringLiteral("ClassName"), QStringLiteral("TSettingsContainer")},
                               {QStringLiteral("Settings"), saved}};
        // The settings have been saved by now; the warning carries the same data as the plain OK
        // answer.
        if (mailServerEmptied)
            return TStandInResponse::Json(StandInValidateAnswer(
                TStandInValidateKind::Warning, QStringLiteral("No mail server set: mail is sent through the default server"), data));
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QString(), data));
    });

    // The conception services, or with "ID" one of them.
    AServer.AddRoute("GET", QStringLiteral("/conceptionservices"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        // A missing "ID" asks for the whole list, whereas an "ID" that is present but no number is
        // refused below.
        if (!ARequest.HasQuery(QStringLiteral("ID")))
            return TStandInResponse::Json(AServer.Store().Array(KServices));
        const std::optional<qint64> id = QueryId(ARequest, QStringLiteral("ID"));
        if (!id)
            return TStandInResponse::BadRequest(QStringLiteral("ID is no number"));
        const QJsonObject service = AServer.Store().Find(KServices, QStringLiteral("ID"), double(*id));
        return service.isEmpty() ? TStandInResponse::NotFound(ARequest.Path) : TStandInResponse::Json(service);
    });

    // Saves a service: id 0 (or none) makes a new one. The password is kept as the cipher text
    // that came in.
    AServer.AddRoute("POST", QStringLiteral("/conceptionservices"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const QJsonValue body = ARequest.Json();
        if (!body.isObject())
            return TStandInResponse::BadRequest(QStringLiteral("The body is no conception service"));
        QJsonObject service = body.toObject();
        if (IsBlank(service.value(QStringLiteral("Name"))))
            return TStandInResponse::Json(
                StandInValidateAnswer(TStandInValidateKind::Error, QStringLiteral("The name of the service is required")));
        qint64 id = IdOf(service.value(QStringLiteral("ID")));
        // Ids are handed out here and not by the caller, so a positive id that isn't stored is an
        // error and does not create a service with that id.
        if (id > 0 && AServer.Store().Find(KServices, QStringLiteral("ID"), double(id)).isEmpty())
            return TStandInResponse::Json(StandInValidateAnswer(
                TStandInValidateKind::Error, QStringLiteral("Conception service %1 does not exist").arg(id)));
        // Comes after the existence check, since a fresh id could not pass it. Negative ids are
        // treated as new as well.
        if (id <= 0)
            id = AServer.Store().NextId(KServices, QStringLiteral("ID"));
        // The service is built anew from known keys, so other posted fields are dropped.
        QJsonObject stored = WithClass(QJsonObject(), QStringLiteral("TConceptionService"));
        stored.insert(QStringLiteral("ID"), double(id));
        // Each of these fields is replaced, also on an existing service: one that is left out or
        // is no string becomes null and does not keep its former value. A caller that changes only
        // the name must therefore send the other three along.
        for (const QString &key : {QStringLiteral("Name"), QStringLiteral("Username"), QStringLiteral("Password"),
                                  QStringLiteral("URL")}) {
            const QJsonValue value = service.value(key);
            stored.insert(key, value.isString() ? value : QJsonValue(QJsonValue::Null));
        }
        AServer.Store().Upsert(KServices, QStringLiteral("ID"), stored);
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QString(), stored));
    });

    AServer.AddRoute("DELETE", QStringLiteral("/conceptionservices"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const std::optional<qint64> id = QueryId(ARequest, QStringLiteral("ID"));
        if (!id)
            return TStandInResponse::BadRequest(QStringLiteral("ID is no number"));
        // Remove reports whether it found something to delete, so deleting the same id a second
        // time gives not found.
        if (!AServer.Store().Remove(KServices, QStringLiteral("ID"), double(*id)))
            return TStandInResponse::NotFound(ARequest.Path);
        return TStandInResponse::Empty(200);
    });

    // The sessions with a milk test date between "STARTDATE" and "ENDDATE" (both included),
    // with how far each has come.
    AServer.AddRoute("GET", QStringLiteral("/mpr/overview/completion"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        // Comes before the parameters are read, so a caller without the right to read farms gets
        // the refusal even when the dates are wrong too.
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const auto start = StandInParseDateTime(ARequest.QueryValue(QStringLiteral("STARTDATE")));
        const auto end = StandInParseDateTime(ARequest.QueryValue(QStringLiteral("ENDDATE")));
        if (!start || !end)
            return TStandInResponse::BadRequest(QStringLiteral("STARTDATE and ENDDATE are dates"));
        // A negative number means no limit to one farm; from 0 up only the sessions of that farm
        // are shown.
        const qint64 ownFarm = StandInOwnFarmOf(ARequest, AServer);
        QList<QJsonObject> sessions;
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("mprs"))) {
            const QJsonObject session = value.toObject();
            const auto date = StandInParseDateTime(session.value(QStringLiteral("MCDate")).toString());
            // Only the date parts are compared, so a session late on the end date still belongs to
            // the period. Sessions without a readable date are left out, and a start after the end
            // gives an empty list.
            if (!date || date->date() < start->date() || date->date() > end->date())
                continue;
            if (ownFarm >= 0 && IdOf(session.value(QStringLiteral("FarmID"))) != ownFarm)
                continue;
            sessions << session;
        }
        // The dates are compared as text, which gives the order in time as long as the stored
        // texts share one format that begins with the year. Being stable, the sort keeps sessions
        // with equal texts in the order of the store.
        std::stable_sort(sessions.begin(), sessions.end(), [](const QJsonObject &A, const QJsonObject &B) {
            return A.value(QStringLiteral("MCDate")).toString() < B.value(QStringLiteral("MCDate")).toString();
        });
        QJsonArray items;
        for (const QJsonObject &session : sessions)
            items.append(CompletionItem(AServer, session));
        const QJsonObject codes = CodeLists(AServer);
        return TStandInResponse::Json(QJsonObject{
            {QStringLiteral("ClassName"), QStringLiteral("TMPRCompletionOverviewForm")},
            {QStringLiteral("StartDate"), StandInDateText(start->date())},
            {QStringLiteral("EndDate"), StandInDateText(end->date())},
            {QStringLiteral("ProgressCodeList"), codes.value(QStringLiteral("ProgressCodeList")).toArray()},
            {QStringLiteral("MilkTestsCodeList"), codes.value(QStringLiteral("MilkTestsCodeList")).toArray()},
            {QStringLiteral("Items"), items}});
    });

    // The filter data of the ICAR frequency overview.
    AServer.AddRoute("GET", QStringLiteral("/mpr/overview/icarfrequency"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        // "StartMonth" is the same constant that FirstDayOfPosition counts from, so positions
        // chosen by the caller and the periods worked out by the POST handler start at the same
        // month.
        const QJsonObject codes = CodeLists(AServer);
        return TStandInResponse::Json(QJsonObject{
            {QStringLiteral("ClassName"), QStringLiteral("TMPRICARFrequencyOverviewFormRequestData")},
            {QStringLiteral("MPRTypeCodeList"), codes.value(QStringLiteral("MPRTypeCodeList")).toArray()},
            {QStringLiteral("VacationMonthCodeList"), codes.value(QStringLiteral("VacationMonthCodeList")).toArray()},
            {QStringLiteral("StartMonth"), SeasonStartMonth}});
    });

    // Per farm the sessions from season position "StartNumber" to "EndNumber" of the season
    // starting in "StartYear", the last milk test date and the sessions since the farm's
    // vacation month. Without "IncludeVacationMonth" sessions in the vacation month don't count.
    AServer.AddRoute("POST", QStringLiteral("/mpr/overview/icarfrequency"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const QJsonObject body = ARequest.JsonObject();
        const QJsonValue year = body.value(QStringLiteral("StartYear"));
        const QJsonValue first = body.value(QStringLiteral("StartNumber"));
        const QJsonValue last = body.value(QStringLiteral("EndNumber"));
        // toInt gives 0 for a number with a fraction, so 2023.5 falls below the lower limit and is
        // refused. The same holds for the two positions below.
        if (!year.isDouble() || year.toInt() < 2000 || year.toInt() > 2200)
            return TStandInResponse::BadRequest(QStringLiteral("StartYear is from 2000 to 2200"));
        if (!first.isDouble() || first.toInt() < 1 || first.toInt() > 12 || !last.isDouble() || last.toInt() < 1
            || last.toInt() > 12)
            return TStandInResponse::BadRequest(QStringLiteral("StartNumber and EndNumber are from 1 to 12"));
        // Equal positions are allowed and mean a single month. The order is checked by position
        // and not by calendar month, so October to March, 1 to 6, is fine.
        if (first.toInt() > last.toInt())
            return TStandInResponse::BadRequest(QStringLiteral("StartNumber is after EndNumber"));
        const QDate from = FirstDayOfPosition(year.toInt(), first.toInt());
        // Going one month on and one day back finds the last day whatever the month's length. For
        // 2023 with positions 2 to 5, the period runs from 1 November 2023 to 29 February 2024.
        const QDate to = FirstDayOfPosition(year.toInt(), last.toInt()).addMonths(1).addDays(-1);
        // The type filters only when it is a number; null or a missing key counts sessions of
        // every type.
        const QJsonValue mprType = body.value(QStringLiteral("MPRType"));
        const bool includeVacation = body.value(QStringLiteral("IncludeVacationMonth")).toBool(true);
        const qint64 ownFarm = StandInOwnFarmOf(ARequest, AServer);
        QJsonArray items;
        // Each farm the caller may see gets an item, also one without sessions in the period: its
        // counts are 0 and its last date is null.
        for (const QJsonValue &farmValue : AServer.Store().Array(QStringLiteral("farms"))) {
            const QJsonObject farm = farmValue.toObject();
            const qint64 farmId = IdOf(farm.value(QStringLiteral("ID")));
            if (ownFarm >= 0 && farmId != ownFarm)
                continue;
            // The day after the farm's vacation month last ended by the end of the period.
            const int vacation = farm.value(QStringLiteral("VacationMonth")).toInt();
            // Stays invalid for a farm without a vacation month from 1 to 12, and then all counted
            // sessions are also counted as being since the vacation.
            QDate afterVacation;
            if (vacation >= 1 && vacation <= 12) {
                // Takes the vacation month in the year the period ends, and goes back a year if it
                // has not ended by then. For a period up to 29 February 2024, month 8 first gives
                // 1 September 2024 and then 1 September 2023. Month 2 gives 1 March 2024, which is
                // kept because the month ends together with the period, so no session counts as
                // being since then.
                afterVacation = QDate(to.year(), vacation, 1).addMonths(1);
                if (afterVacation > to.addDays(1))
                    afterVacation = afterVacation.addYears(-1);
            }
            int number = 0;
            int sinceVacation = 0;
            QDate lastDate;
            for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("mprs"))) {
                const QJsonObject session = value.toObject();
                if (IdOf(session.value(QStringLiteral("FarmID"))) != farmId)
                    continue;
                if (mprType.isDouble() && session.value(QStringLiteral("MPRType")) != mprType)
                    continue;
                const auto date = StandInParseDateTime(session.value(QStringLiteral("MCDate")).toString());
                if (!date || date->date() < from || date->date() > to)
                    continue;
                // Goes by the month number alone, whatever the year, and skips the session for the
                // last date as well as for both counts.
                if (!includeVacation && vacation >= 1 && date->date().month() == vacation)
                    continue;
                ++number;
                // Sessions before the period were skipped above, so this is at most "Number", even
                // when the vacation ended long before the period began.
                if (!afterVacation.isValid() || date->date() >= afterVacation)
                    ++sinceVacation;
                if (!lastDate.isValid() || date->date() > lastDate)
                    lastDate = date->date();
            }
            items.append(QJsonObject{
                {QStringLiteral("ClassName"), QStringLiteral("TMPRICARFrequencyOverview")},
                {QStringLiteral("FarmID"), double(farmId)},
                {QStringLiteral("UBN"), farm.value(QStringLiteral("UBN"))},
                {QStringLiteral("Number"), number},
                {QStringLiteral("SinceVacationCount"), sinceVacation},
                {QStringLiteral("LastMCDate"), lastDate.isValid() ? QJsonValue(StandInDateText(lastDate))
                                                                  : QJsonValue(QJsonValue::Null)}});
        }
        return TStandInResponse::Json(QJsonObject{
            {QStringLiteral("ClassName"), QStringLiteral("TMPRICARFrequencyOverviewForm")}, {QStringLiteral("Items"), items}});
    });

    // Saves a company with its meta values: the name is required and unique; a meta value
    // marked "Ignore" keeps what is stored.
    AServer.AddRoute("POST", QStringLiteral("/company/editform"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        const QJsonValue body = ARequest.Json();
        if (!body.isObject())
            return TStandInResponse::BadRequest(QStringLiteral("The body is no company"));
        const QJsonObject posted = body.toObject();
        // Read once, before anything is saved; both the name check and the new meta ids work on
        // this list.
        const QJsonArray companies = AServer.Store().Array(KCompanies);
        const QJsonValue name = posted.value(QStringLiteral("CompanyName"));
        qint64 id = IdOf(posted.value(QStringLiteral("ID")));
        if (IsBlank(name))
            return TStandInResponse::Json(
                StandInValidateAnswer(TStandInValidateKind::Error, QStringLiteral("The company name is required")));
        // A new company comes with id 0 or none, so its name is compared with those of all
        // companies that have a real id.
        if (NameTaken(companies, name.toString(), id))
            return TStandInResponse::Json(StandInValidateAnswer(
                TStandInValidateKind::Error, QStringLiteral("A company named \"%1\" exists already").arg(name.toString())));
        QJsonObject stored;
        if (id > 0) {
            stored = AServer.Store().Find(KCompanies, QStringLiteral("ID"), double(id));
            if (stored.isEmpty())
                return TStandInResponse::Json(
                    StandInValidateAnswer(TStandInValidateKind::Error, QStringLiteral("Company %1 does not exist").arg(id)));
        } else {
            id = AServer.Store().NextId(KCompanies, QStringLiteral("ID"));
        }
        // Empty for a new company, so none of its posted meta values finds a former one.
        const QJsonArray storedMeta = stored.value(QStringLiteral("MetaValues")).toArray();
        // Counted up here for each new meta value, because the company is stored only after the
        // loop and asking NextMetaId again would give the same id.
        qint64 nextMetaId = NextMetaId(companies);
        QJsonArray meta;
        // The list is rebuilt from the posted values, so a stored meta value that is not posted
        // disappears; to be kept it must be posted with "Ignore".
        for (const QJsonValue &value : posted.value(QStringLiteral("MetaValues")).toArray()) {
            const QJsonObject item = value.toObject();
            const QJsonObject former = StoredMetaValue(storedMeta, item);
            QJsonObject saved = WithClass(QJsonObject(), QStringLiteral("TCompanyMetaValue"));
            saved.insert(QStringLiteral("Kind"), item.value(QStringLiteral("Kind")));
            // "Ignore" works only if there is a stored value to keep; otherwise the posted content
            // is used. It covers "Value" and "Data", while the kind above comes from the posted
            // value either way.
            const QJsonObject &source = item.value(QStringLiteral("Ignore")).toBool() && !former.isEmpty() ? former : item;
            for (const QString &key : {QStringLiteral("Value"), QStringLiteral("Data")}) {
                const QJsonValue field = source.value(key);
                // Inserting undefined would leave the key out, so null is written to give each
                // saved meta value both keys.
                saved.insert(key, field.isUndefined() ? QJsonValue(QJsonValue::Null) : field);
            }
            // A replaced value keeps its stored id, even when it was matched by kind and posted
            // with another id. With 7 as the highest id so far, two new values get 8 and 9.
            saved.insert(QStringLiteral("ID"), former.isEmpty() ? double(nextMetaId++) : former.value(QStringLiteral("ID")).toDouble());
            meta.append(saved);
        }
        // The stored object was needed for the existence check and its meta values; now it is
        // built anew, so the company keeps just the fields set here.
        stored = WithClass(QJsonObject(), QStringLiteral("TCompanyEditFormFull"));
        stored.insert(QStringLiteral("ID"), double(id));
        stored.insert(QStringLiteral("CompanyName"), name.toString().trimmed());
        stored.insert(QStringLiteral("MetaValues"), meta);
        AServer.Store().Upsert(KCompanies, QStringLiteral("ID"), stored);
        // The code list goes into a copy made after the upsert, so it is part of the answer but is
        // not saved with the company.
        QJsonObject answer = stored;
        answer.insert(QStringLiteral("ValueTypeCodelist"), AServer.Store().Array(QStringLiteral("companyvaluetypes")));
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QString(), answer));
    });
}
