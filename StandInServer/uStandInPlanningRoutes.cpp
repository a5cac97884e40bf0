// The planning of recording visits and the printing of result reports: planned sessions of a
// period, farms still to be planned (and overdue ones), the planning report, the result-report
// list, handing out a report for printing, and the cow-count spreadsheet of a day.
//
// Store switches for tests:
//   "resultfiles.marking" false   a report handed out for printing stays unprinted
//   "cowcount.filename"           when set (also to null), the cow-count file's name

#include "uStandInRoutes.h"
#include "uStandInServer.h"
#include "uStandInWorld.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Turns a date member into a day and drops its time. The result is a null QDate when the text does
// not parse, so callers test isValid() or go through TPeriod::Contains, which does. No time zone
// is converted here.
QDate DayOf(const QJsonValue &AValue)
{
    const std::optional<QDateTime> value = StandInParseDateTime(AValue.toString());
    return value ? value->date() : QDate();
}

// The period and samplers of a planning search or report; an error text when a date is missing
// or no date.
struct TPeriod
{
    QDate Start;
    QDate End;
    QList<qint64> Samplers;   // empty: every sampler

    // The upper bound is inclusive: with End 2020-11-30 a visit on that day is in and one on
    // 2020-12-01 is out. An undated record has a null day and falls out here. PeriodOf does not
    // compare the two dates, so a Start after End makes a period that contains no day.
    bool Contains(const QDate &ADay) const { return ADay.isValid() && ADay >= Start && ADay <= End; }
    // With an empty list every record passes, even one without a sampler. Once the list has an
    // entry, the sampler must be a JSON number in it: for {3} the number 3 passes, while null and
    // the text "3" do not.
    bool Takes(const QJsonValue &ASampler) const
    {
        return Samplers.isEmpty() || (ASampler.isDouble() && Samplers.contains(static_cast<qint64>(ASampler.toDouble())));
    }
};

// Reads the period from a request object, which is the body itself for the two searches and its
// "Data" object for the report. AError is written only when the result is nullopt, and the routes
// send it on as a bad request.
std::optional<TPeriod> PeriodOf(const QJsonObject &ABody, QString &AError)
{
    TPeriod period;
    period.Start = DayOf(ABody.value(QStringLiteral("StartDate")));
    period.End = DayOf(ABody.value(QStringLiteral("EndDate")));
    if (!period.Start.isValid() || !period.End.isValid()) {
        AError = QStringLiteral("StartDate and EndDate need dates");
        return std::nullopt;
    }
    for (const QJsonValue &sampler : ABody.value(QStringLiteral("Samplers")).toArray())
        period.Samplers << static_cast<qint64>(sampler.toDouble());
    return period;
}

QString SamplerNameOf(const TStandInStore &AStore, const QJsonValue &ASamplerID)
{
    if (!ASamplerID.isDouble())
        return QString();
    return AStore.Find(QStringLiteral("samplers"), QStringLiteral("SamplerID"), ASamplerID)
        .value(QStringLiteral("SamplerNAME"))
        .toString();
}

// The planned visits: the sessions dated in the period, by date.
QJsonArray PlannedItems(const TStandInStore &AStore, const TPeriod &APeriod)
{
    std::vector<std::pair<QDate, QJsonObject>> items;
    for (const QJsonValue &value : AStore.Array(QStringLiteral("mprs"))) {
        const QJsonObject session = value.toObject();
        const QDate day = DayOf(session.value(QStringLiteral("MCDate")));
        const QJsonValue sampler = session.value(QStringLiteral("SamplerID"));
        if (!APeriod.Contains(day) || !APeriod.Takes(sampler))
            continue;
        const QJsonObject farm = AStore.Find(QStringLiteral("farms"), QStringLiteral("ID"), session.value(QStringLiteral("FarmID")));
        const QString samplerName = SamplerNameOf(AStore, sampler);
        items.emplace_back(day, QJsonObject{
                                    {QStringLiteral("ClassName"), QStringLiteral("TPlanningItem")},
                                    {QStringLiteral("MCDate"), StandInDateText(day)},
                                    {QStringLiteral("FarmName"), farm.value(QStringLiteral("name"))},
                                    {QStringLiteral("FarmUBN"), farm.value(QStringLiteral("UBN"))},
                                    {QStringLiteral("MilkMethod"), session.value(QStringLiteral("MILK_PRODUCTION"))},
                                    {QStringLiteral("SamplerID"), sampler},
                                    {QStringLiteral("PreviousMCDate"), session.value(QStringLiteral("PrevMCDate"))},
                                    {QStringLiteral("MilkTestDeviation"), 0},
                                    {QStringLiteral("MilkTestFrequency"), session.value(QStringLiteral("MCFREQ"))},
                                    {QStringLiteral("FarmID"), session.value(QStringLiteral("FarmID"))},
                                    {QStringLiteral("MPRID"), session.value(QStringLiteral("MPRID"))},
                                    {QStringLiteral("SamplerName"), samplerName.isEmpty() ? QJsonValue() : QJsonValue(samplerName)}});
    }
    return StandInSortedByKey(std::move(items));
}

// Whether the farm has a session within two weeks of the day: a visit due then is planned.
bool HasSessionNear(const TStandInStore &AStore, const QJsonValue &AFarmID, const QDate &ADay)
{
    // The search runs over all sessions, whatever their sampler and also those outside the
    // searched period, so a visit planned shortly before or after the period still counts.
    for (const QJsonValue &value : AStore.Array(QStringLiteral("mprs"))) {
        const QJsonObject session = value.toObject();
        if (!TStandInStore::SameKey(session.value(QStringLiteral("FarmID")), AFarmID))
            continue;
        const QDate day = DayOf(session.value(QStringLiteral("MCDate")));
        // daysTo is signed, so the absolute value looks both ways, and the fourteenth day still
        // counts. For a visit due on 2020-11-20, sessions from 2020-11-06 up to 2020-12-04 are
        // near and one on 2020-11-05 is not.
        if (day.isValid() && qAbs(day.daysTo(ADay)) <= 14)
            return true;
    }
    return false;
}

// The visits still to be planned: farms whose next milk test falls in the period and that have
// no session for it (the planning document's entries without a session), by date.
QJsonArray UnplannedItems(const TStandInStore &AStore, const TPeriod &APeriod)
{
    std::vector<std::pair<QDate, QJsonObject>> items;
    for (const QJsonValue &value : AStore.Array(QStringLiteral("planning"))) {
        const QJsonObject item = value.toObject();
        if (item.value(QStringLiteral("MPRID")).isDouble())
            continue;
        const QDate day = DayOf(item.value(QStringLiteral("MCDate")));
        // The order of the tests matters. Contains first makes sure the day is valid, since daysTo
        // returns 0 for an invalid date and any dated session of the farm would then look near.
        // HasSessionNear comes last also because it walks through the sessions.
        if (APeriod.Contains(day) && APeriod.Takes(item.value(QStringLiteral("SamplerID")))
            && !HasSessionNear(AStore, item.value(QStringLiteral("FarmID")), day))
            items.emplace_back(day, item);
    }
    return StandInSortedByKey(std::move(items));
}

QJsonObject ItemsForm(const TStandInStore &AStore, const QJsonArray &AItems)
{
    const QJsonObject codes = AStore.Object(QStringLiteral("codelists"));
    return QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TPlanningItemsForm")},
                       {QStringLiteral("PlanningItems"), AItems},
                       {QStringLiteral("MilkProductionCodelist"), codes.value(QStringLiteral("MilkProductionCodelist"))},
                       {QStringLiteral("MilkTestFrequencyCodelist"), codes.value(QStringLiteral("MilkTestFrequencyCodelist"))}};
}

QString DayText(const QDate &ADay)
{
    return ADay.toString(QStringLiteral("dd-MM-yyyy"));
}

// The planning report: one line per planned visit, as many pages as needed.
QByteArray PlanningPdf(const QString &ASampler, const TPeriod &APeriod, const QJsonArray &AItems)
{
    QStringList lines{QStringLiteral("Sampler: %1").arg(ASampler), QString()};
    for (const QJsonValue &value : AItems) {
        const QJsonObject item = value.toObject();
        // The four texts go into one arg call, which fills all places in a single pass. With
        // chained calls a farm name containing "%3" would itself be taken for a place and be
        // replaced by the UBN.
        lines << QStringLiteral("%1   %2   UBN %3   %4")
                     .arg(DayText(DayOf(item.value(QStringLiteral("MCDate")))),
                          item.value(QStringLiteral("FarmName")).toString(),
                          item.value(QStringLiteral("FarmUBN")).toString(),
                          item.value(QStringLiteral("SamplerName")).toString());
    }
    return StandInLinesPdf(QStringLiteral("Planning"),
                           QStringLiteral("Planning %1 - %2").arg(DayText(APeriod.Start), DayText(APeriod.End)), lines);
}

// Reports older than a year are expired.
bool IsExpired(const QJsonObject &AFile, const QDate &AToday)
{
    // The limit is 365 days, and the 365th day is still in time: with today at 2021-11-18, a
    // report created on 2020-11-18 is not expired and one of 2020-11-17 is. The validity test is
    // needed because a null QDate sorts before every valid one; without it an undated report would
    // count as expired.
    const QDate created = DayOf(AFile.value(QStringLiteral("Created")));
    return created.isValid() && created < AToday.addDays(-365);
}

// The cow count of every farm on the day, as a spreadsheet (SpreadsheetML, which opens as .xls).
QByteArray CowCountSheet(const TStandInStore &AStore, const QDate &ADay)
{
    QByteArray sheet = QByteArrayLiteral(
        "<?xml version=\"1.0\"?>\r\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\r\n"
        "<Worksheet ss:Name=\"Cowcount\"><Table>\r\n");
    // Appends one row, matching each cell with the type at the same position. value() gives an
    // empty type where the type list is shorter instead of reading past its end, and the escaping
    // keeps a name such as "A & B" from breaking the XML.
    auto row = [&sheet](const QStringList &ACells, const QStringList &ATypes) {
        sheet += "<Row>";
        for (qsizetype i = 0; i < ACells.size(); ++i)
            sheet += "<Cell><Data ss:Type=\"" + ATypes.value(i).toUtf8() + "\">" + ACells[i].toHtmlEscaped().toUtf8()
                     + "</Data></Cell>";
        sheet += "</Row>\r\n";
    };
    const QStringList texts(4, QStringLiteral("String"));
    row({QStringLiteral("Date"), QStringLiteral("UBN"), QStringLiteral("Farm name"), QStringLiteral("Cows")}, texts);
    for (const QJsonValue &value : AStore.Array(QStringLiteral("farms"))) {
        const QJsonObject farm = value.toObject();
        const qint64 farmId = StandInIdOf(farm, QStringLiteral("ID"));
        // Counts by walking through all animals once for each farm, so the work grows with farms
        // times animals. A farm without animals keeps its row with 0. The day plays no part in the
        // count and only fills the Date column.
        int cows = 0;
        for (const QJsonValue &animal : AStore.Array(QStringLiteral("animals")))
            cows += StandInIdOf(animal.toObject(), QStringLiteral("FARMID")) == farmId ? 1 : 0;
        // Only the count is typed as a number, so a spreadsheet can add it up; the UBN goes in as
        // text and keeps any leading zero.
        row({StandInDateText(ADay), farm.value(QStringLiteral("UBN")).toString(), farm.value(QStringLiteral("name")).toString(),
             QString::number(cows)},
            {QStringLiteral("String"), QStringLiteral("String"), QStringLiteral("String"), QStringLiteral("Number")});
    }
    sheet += "</Table></Worksheet>\r\n</Workbook>\r\n";
    return sheet;
}

} // namespace

// The handlers capture nothing and work on the server passed in with each request. Each one
// returns the refusal of StandInRequireFarmRead before it looks at the request's data, and a new
// route has to keep that order.
void RegisterStandInPlanningRoutes(TStandInServer &AServer)
{
    // The sessions in the period ("StartDate".."EndDate", both days included), for the samplers
    // of "Samplers" (none: all).
    AServer.AddRoute("POST", QStringLiteral("/planning/planned"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        QString error;
        const std::optional<TPeriod> period = PeriodOf(ARequest.JsonObject(), error);
        if (!period)
            return TStandInResponse::BadRequest(error);
        return TStandInResponse::Json(ItemsForm(AServer.Store(), PlannedItems(AServer.Store(), *period)));
    });

    // The farms due in the period without a session; a period up to today gives the overdue ones.
    AServer.AddRoute("POST", QStringLiteral("/planning/unplanned"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        QString error;
        const std::optional<TPeriod> period = PeriodOf(ARequest.JsonObject(), error);
        if (!period)
            return TStandInResponse::BadRequest(error);
        return TStandInResponse::Json(ItemsForm(AServer.Store(), UnplannedItems(AServer.Store(), *period)));
    });

    // The planning report of a sampler (0 or none: every sampler) over the period, in the
    // validate envelope; an error kind when nothing is planned.
    AServer.AddRoute("POST", QStringLiteral("/planning/report"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const QJsonObject data = ARequest.JsonObject().value(QStringLiteral("Data")).toObject();
        QString error;
        std::optional<TPeriod> period = PeriodOf(data, error);
        if (!period)
            return TStandInResponse::BadRequest(error);
        const QJsonValue sampler = data.value(QStringLiteral("SamplerID"));
        const qint64 samplerId = sampler.isDouble() ? static_cast<qint64>(sampler.toDouble()) : 0;
        // A sampler named by SamplerID replaces the whole list read from "Samplers": SamplerID 7
        // with Samplers [3, 4] reports on 7 alone. With 0 the list stays as PeriodOf read it.
        if (samplerId != 0)
            period->Samplers = {samplerId};
        const QJsonArray items = PlannedItems(AServer.Store(), *period);
        // Leaves before any PDF is made. This is an ordinary JSON answer with status 200; the
        // error shows in the kind given to its envelope.
        if (items.isEmpty())
            return TStandInResponse::Json(
                StandInValidateAnswer(TStandInValidateKind::Error, QStringLiteral("No planning present for this period.")));
        const QString samplerName = samplerId == 0 ? QStringLiteral("All samplers") : SamplerNameOf(AServer.Store(), sampler);
        // Starts from the request's own data, so its members go back to the client with the
        // report; the inserts below overwrite those of the same name. SamplerID becomes a number
        // this way, 0 where it was null or missing.
        QJsonObject report = data;
        report.insert(QStringLiteral("ClassName"), QStringLiteral("TPlanningReport"));
        report.insert(QStringLiteral("SamplerID"), samplerId);
        report.insert(QStringLiteral("Report"),
                      QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TBaseRestFile")},
                                  {QStringLiteral("FileName"),
                                   QStringLiteral("Planning_%1_%2.pdf").arg(StandInDateText(period->Start), StandInDateText(period->End))},
                                  {QStringLiteral("FileContent"), StandInBase64Lines(PlanningPdf(samplerName, *period, items))}});
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QString(), report));
    });

    // The result reports: without a query the expired ones (older than a year), with
    // "PRINTED" = "0" the finished ones that are not expired, printed or not; in store order.
    AServer.AddRoute("GET", QStringLiteral("/results"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        // The presence of PRINTED picks the list, and its value may only be 0: "PRINTED=1" and an
        // empty value are refused, not read as the other list.
        const bool finished = ARequest.HasQuery(QStringLiteral("PRINTED"));
        if (finished && ARequest.QueryValue(QStringLiteral("PRINTED")).trimmed() != QLatin1String("0"))
            return TStandInResponse::BadRequest(QStringLiteral("PRINTED is 0 or left out"));
        const QDate today = AServer.Today();
        // A result of 0 or more limits the list to that farm; a negative one lets the reports of
        // all farms through.
        const qint64 own = StandInOwnFarmOf(ARequest, AServer);
        QJsonArray answer;
        for (const QJsonValue &value : AServer.Store().Array(QStringLiteral("resultfiles"))) {
            const QJsonObject file = value.toObject();
            if (own >= 0 && StandInIdOf(file, QStringLiteral("FarmID")) != own)
                continue;
            // One comparison serves both lists. With PRINTED given, finished is true and reports
            // that are not expired pass; without it, finished is false and the expired ones pass.
            if (IsExpired(file, today) != finished)
                answer.append(file);
        }
        return TStandInResponse::Json(answer);
    });

    // A session's report: "Printed" false hands it out for printing (with its PDF) and marks it
    // printed; "Printed" true marks it printed without the PDF, and removes an expired one.
    AServer.AddRoute("POST", QStringLiteral("/mpr/report"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const QJsonObject data = ARequest.JsonObject().value(QStringLiteral("Data")).toObject();
        const QJsonValue mprId = data.value(QStringLiteral("MPRID"));
        TStandInStore &store = AServer.Store();
        const QJsonObject file = mprId.isDouble() ? store.Find(QStringLiteral("resultfiles"), QStringLiteral("MPRID"), mprId) : QJsonObject();
        if (file.isEmpty())
            return TStandInResponse::Json(StandInValidateAnswer(
                TStandInValidateKind::Error,
                QStringLiteral("There is no report of MPR %1.").arg(mprId.isDouble() ? QString::number(StandInIdOf(data, QStringLiteral("MPRID"))) : QStringLiteral("null"))));
        // The access check has to wait for the lookup, because the farm it tests comes from the
        // stored report and not from the request.
        if (auto refused = StandInRequireFarmAccess(ARequest, AServer, StandInIdOf(file, QStringLiteral("FarmID"))))
            return *refused;
        const bool forPrinting = !data.value(QStringLiteral("Printed")).toBool(false);
        const bool marking = store.Value(QStringLiteral("resultfiles.marking")).toBool(true);
        // answer is a copy shaped for the client, while file stays as stored: the fallback report
        // below still needs its FARMNAME and UBN after they are removed here.
        QJsonObject answer = file;
        answer.insert(QStringLiteral("ClassName"), QStringLiteral("TResultFile"));
        answer.remove(QStringLiteral("FARMNAME"));
        answer.remove(QStringLiteral("UBN"));
        if (forPrinting) {
            std::optional<TStandInReport> report = StandInSessionReport(store, StandInIdOf(file, QStringLiteral("MPRID")));
            // Without a session report the PDF still gets made, from the stored report's own name,
            // UBN and creation day with one line of text.
            if (!report) {
                report = TStandInReport{QStringLiteral("Milk recording report"), file.value(QStringLiteral("FARMNAME")).toString(),
                                        file.value(QStringLiteral("UBN")).toString(), DayOf(file.value(QStringLiteral("Created"))),
                                        {QStringLiteral("No milk yields.")}};
            }
            answer.insert(QStringLiteral("FileContent"), StandInBase64Lines(StandInReportPdf(*report)));
        }
        // Only a confirmed print removes an expired report. One handed out for printing goes past
        // this branch and is kept, so the later confirmation still finds it. After a removal the
        // answer still describes the report as it was stored.
        if (!forPrinting && IsExpired(file, AServer.Today())) {
            store.Remove(QStringLiteral("resultfiles"), QStringLiteral("ID"), file.value(QStringLiteral("ID")));
        } else if (marking) {
            // Built from file and not from answer, so neither the PDF nor the client's ClassName
            // ends up in the store, and FARMNAME and UBN stay in the record.
            QJsonObject marked = file;
            marked.insert(QStringLiteral("Printed"), true);
            // The date is the server's Today(), the same day the expiry test uses, and the time
            // comes from the machine's clock.
            marked.insert(QStringLiteral("Updated"), StandInDateTimeText(QDateTime(AServer.Today(), QTime::currentTime())));
            store.Upsert(QStringLiteral("resultfiles"), QStringLiteral("ID"), marked);
            answer.insert(QStringLiteral("Printed"), true);
            answer.insert(QStringLiteral("Updated"), marked.value(QStringLiteral("Updated")));
        }
        return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::OK, QString(), answer));
    });

    // The cow count of a day ("date", e.g. "2020-11-18T00:00:00.000Z") as a spreadsheet file.
    AServer.AddRoute("GET", QStringLiteral("/invoicedata/cowcount"), [](TStandInRequest &ARequest, TStandInServer &AServer) {
        if (auto refused = StandInRequireFarmRead(ARequest, AServer))
            return *refused;
        const std::optional<QDateTime> date = StandInParseDateTime(ARequest.QueryValue(QStringLiteral("date")));
        if (!date)
            return TStandInResponse::BadRequest(QStringLiteral("date is no date: %1").arg(ARequest.QueryValue(QStringLiteral("date"))));
        const QDate day = date->date();
        // An unset switch and one set to null differ here: unset is undefined and gives the built
        // name, while null takes the name's place as it is, which lets a test ask for a file
        // without one.
        const QJsonValue name = AServer.Store().Value(QStringLiteral("cowcount.filename"));
        return TStandInResponse::Json(QJsonObject{
            {QStringLiteral("ClassName"), QStringLiteral("TPublicResultFile")},
            {QStringLiteral("FileName"),
             name.isUndefined() ? QJsonValue(QStringLiteral("Cowcount_%1.xls").arg(StandInDateText(day))) : name},
            {QStringLiteral("Created"), StandInDateTimeText(QDateTime(AServer.Today(), QTime(0, 0)))},
            {QStringLiteral("FileContent"), StandInBase64Lines(CowCountSheet(AServer.Store(), day))}});
    });
}
