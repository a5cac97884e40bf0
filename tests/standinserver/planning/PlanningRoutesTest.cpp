// The planning and printing resources over real HTTP against the demo world on a fixed day:
// planned and unplanned visits by period and sampler, the planning report as a PDF, the result
// reports, handing a report out for printing, and the cow-count file.

#include "../world/WorldTestSupport.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QPdfDocument>
#include <QRegularExpression>

using namespace StandInTest;

namespace {

QByteArray JsonText(const QJsonObject &AObject)
{
    return QJsonDocument(AObject).toJson(QJsonDocument::Compact);
}

// An empty sampler list sends an empty array, which the tests below take to mean visits of every
// sampler. The dates go out as plain days, such as 2020-11-18.
QJsonObject Search(const QDate &AStart, const QDate &AEnd, const QList<qint64> &ASamplers = {})
{
    QJsonArray samplers;
    for (qint64 id : ASamplers)
        samplers.append(id);
    return QJsonObject{{QStringLiteral("StartDate"), AStart.toString(Qt::ISODate)},
                       {QStringLiteral("EndDate"), AEnd.toString(Qt::ISODate)},
                       {QStringLiteral("Samplers"), samplers}};
}

// Returns an empty string when the bytes do not open as a PDF, and then leaves APages untouched,
// so callers set their page count to 0 first. All white space is dropped, because extracted text
// may break a name across lines; compare it only with text passed through NoSpace.
QString PdfText(const QByteArray &APdf, int *APages = nullptr)
{
    // Declared before the document so that it is destroyed after it: the document reads from this
    // buffer for as long as it is open.
    QBuffer buffer;
    buffer.setData(APdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        return QString();
    if (APages)
        *APages = document.pageCount();
    QString text;
    for (int page = 0; page < document.pageCount(); ++page)
        text += document.getAllText(page).text();
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Taken by value because remove() changes the string in place; the caller's text stays as it was.
QString NoSpace(QString AText)
{
    return AText.remove(QRegularExpression(QStringLiteral("\\s")));
}

} // namespace

// The helpers keep two sources apart: Items and PrintRequest go through HTTP, while
// SessionsBetween and ResultFile read the store directly. Expected values therefore do not come
// from the route under test.
class TPlanningRoutesTest : public TWorldTest
{
protected:
    // Searches as the administrator and checks with each call that both code lists come along. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value; after a
    // failed call the result is simply an empty array, so callers assert that it is not empty
    // where that matters.
    QJsonArray Items(const QString &APath, const QJsonObject &ASearch)
    {
        const THttpResult result = Call("POST", APath, {}, QStringLiteral("admin"), JsonText(ASearch));
        EXPECT_EQ(result.Status, 200) << result.Body.toStdString();
        const QJsonObject form = result.Object();
        EXPECT_FALSE(form.value(QStringLiteral("MilkProductionCodelist")).toArray().isEmpty());
        EXPECT_FALSE(form.value(QStringLiteral("MilkTestFrequencyCodelist")).toArray().isEmpty());
        return form.value(QStringLiteral("PlanningItems")).toArray();
    }

    // Every item's value of the key, in answer order.
    static QList<QJsonValue> Column(const QJsonArray &AItems, const QString &AKey)
    {
        // An item without the key still adds an undefined value, so the column stays as long as
        // the item list.
        QList<QJsonValue> values;
        for (const QJsonValue &item : AItems)
            values << item.toObject().value(AKey);
        return values;
    }

    // The sessions of the world dated in the period (by the store, not by the route).
    QList<qint64> SessionsBetween(const QDate &AStart, const QDate &AEnd, qint64 ASampler = 0)
    {
        QList<std::pair<QDate, qint64>> found;
        for (const QJsonValue &value : Store().Array(QStringLiteral("mprs"))) {
            const QJsonObject session = value.toObject();
            // The first ten characters are the day: "2020-11-18T09:00:00" becomes 2020-11-18. A
            // date that cannot be read is invalid, sorts before any real day and so falls out of
            // the period.
            const QDate day = QDate::fromString(session.value(QStringLiteral("MCDate")).toString().left(10), Qt::ISODate);
            // Both ends of the period count, and sampler 0 stands for every sampler.
            if (day >= AStart && day <= AEnd
                && (ASampler == 0 || session.value(QStringLiteral("SamplerID")).toInteger() == ASampler))
                found.append({day, session.value(QStringLiteral("MPRID")).toInteger()});
        }
        // Only the day is compared, and the sort is stable, so sessions of the same day stay in
        // store order. The planned route is held to exactly this order.
        std::stable_sort(found.begin(), found.end(), [](const auto &A, const auto &B) { return A.first < B.first; });
        QList<qint64> ids;
        for (const auto &item : found)
            ids << item.second;
        return ids;
    }

    // The sampler is a JSON value and not a number so that a test can also send null.
    QJsonObject ReportRequest(const QDate &AStart, const QDate &AEnd, const QJsonValue &ASampler)
    {
        return QJsonObject{{QStringLiteral("Data"), QJsonObject{{QStringLiteral("SamplerID"), ASampler},
                                                               {QStringLiteral("StartDate"), AStart.toString(Qt::ISODate)},
                                                               {QStringLiteral("EndDate"), AEnd.toString(Qt::ISODate)}}}};
    }

    // APrinted false asks for the report itself; true only records it as printed. The session is a
    // JSON value so that null can be sent as well.
    THttpResult PrintRequest(const QJsonValue &AMPRID, bool APrinted)
    {
        const QJsonObject body{{QStringLiteral("Data"), QJsonObject{{QStringLiteral("MPRID"), AMPRID}, {QStringLiteral("Printed"), APrinted}}}};
        return Call("POST", QStringLiteral("/mpr/report"), {}, QStringLiteral("admin"), JsonText(body));
    }

    // Reads the store anew on each call, so it shows the state after the latest request. The
    // result is empty once no report has the id.
    QJsonObject ResultFile(qint64 AID) { return Store().Find(QStringLiteral("resultfiles"), QStringLiteral("ID"), static_cast<double>(AID)); }
};

TEST_F(TPlanningRoutesTest, PlannedAreTheSessionsOfThePeriodBySampler)
{
    const QDate today = Day();
    struct TCase
    {
        QDate Start;
        QDate End;
        qint64 Sampler;
    };
    // The cases vary one thing at a time: the coming fortnight for all samplers and for sampler 2,
    // a period that reaches 60 days back for all and for sampler 1, and a short one that starts
    // tomorrow and so must leave out today.
    const TCase cases[] = {
        {today, today.addDays(14), 0},
        {today, today.addDays(14), 2},
        {today.addDays(-60), today.addDays(30), 0},
        {today.addDays(-60), today.addDays(30), 1},
        {today.addDays(1), today.addDays(4), 0},
    };
    for (const TCase &c : cases) {
        // Sampler 0 has to become an empty list here; a list holding 0 would ask for a sampler
        // with that id.
        const QJsonArray items = Items(QStringLiteral("/planning/planned"),
                                       Search(c.Start, c.End, c.Sampler ? QList<qint64>{c.Sampler} : QList<qint64>{}));
        QList<qint64> ids;
        for (const QJsonValue &id : Column(items, QStringLiteral("MPRID")))
            ids << id.toInteger();
        // Comparing whole lists checks the order as well as the content, and catches a session
        // that is listed twice.
        EXPECT_EQ(ids, SessionsBetween(c.Start, c.End, c.Sampler)) << c.Start.toString().toStdString() << " sampler " << c.Sampler;
        for (const QJsonValue &value : items) {
            const QJsonObject item = value.toObject();
            // The farm is looked up by the item's own FarmID, so a name or number taken from
            // another farm shows up as a difference.
            const QJsonObject farm = Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), item.value(QStringLiteral("FarmID")));
            EXPECT_EQ(item.value(QStringLiteral("FarmName")).toString(), farm.value(QStringLiteral("name")).toString());
            EXPECT_EQ(item.value(QStringLiteral("FarmUBN")).toString(), farm.value(QStringLiteral("UBN")).toString());
            EXPECT_FALSE(item.value(QStringLiteral("SamplerName")).toString().isEmpty());
        }
    }
    // The demo world has planned visits in the next fortnight.
    EXPECT_FALSE(SessionsBetween(today, today.addDays(14)).isEmpty());
}

TEST_F(TPlanningRoutesTest, UnplannedAreTheDueFarmsWithoutSessionOverdueOnesUpToToday)
{
    const QDate today = Day();
    // Unplanned tab: tomorrow .. 30 days on; expired tab: 30 days back .. today.
    const QJsonArray coming = Items(QStringLiteral("/planning/unplanned"), Search(today.addDays(1), today.addDays(30)));
    // The two periods do not overlap: today belongs to this one, and the other starts tomorrow.
    const QJsonArray overdue = Items(QStringLiteral("/planning/unplanned"), Search(today.addDays(-30), today));
    ASSERT_FALSE(coming.isEmpty());
    ASSERT_FALSE(overdue.isEmpty());
    // Counts the visits due before today over both lists. One due today is in the overdue list but
    // does not count, so the check below needs a visit that is really late.
    int before = 0;
    for (const QJsonArray &items : {coming, overdue})
        for (const QJsonValue &value : items) {
            const QJsonObject item = value.toObject();
            EXPECT_FALSE(item.contains(QStringLiteral("MPRID"))) << "an unplanned visit has no session";
            before += QDate::fromString(item.value(QStringLiteral("MCDate")).toString(), Qt::ISODate) < today ? 1 : 0;
        }
    EXPECT_GT(before, 0) << "the world has overdue visits";
    for (const QJsonValue &value : coming)
        EXPECT_GT(QDate::fromString(value.toObject().value(QStringLiteral("MCDate")).toString(), Qt::ISODate), today);

    // A sampler filter keeps only that sampler's farms.
    const QJsonArray ofSampler2 = Items(QStringLiteral("/planning/unplanned"), Search(today.addDays(-30), today, {2}));
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(ofSampler2.isEmpty());
    // Strictly fewer, so the demo world must keep at least one overdue farm of another sampler.
    EXPECT_LT(ofSampler2.size(), overdue.size());
    for (const QJsonValue &sampler : Column(ofSampler2, QStringLiteral("SamplerID")))
        EXPECT_EQ(sampler.toInteger(), 2);
}

TEST_F(TPlanningRoutesTest, AVisitWithASessionIsNoLongerUnplanned)
{
    const QDate today = Day();
    const QJsonArray before = Items(QStringLiteral("/planning/unplanned"), Search(today.addDays(1), today.addDays(30)));
    ASSERT_FALSE(before.isEmpty());
    // Any due visit will do; the first is taken, and its farm and date decide the session made
    // below.
    const QJsonObject due = before.first().toObject();
    const QDate dueDay = QDate::fromString(due.value(QStringLiteral("MCDate")).toString(), Qt::ISODate);
    // A session a day before the due date plans the visit.
    QJsonObject session = Store().Array(QStringLiteral("mprs")).first().toObject();
    // The copied session serves as a template, so its other members keep usable values. The id 99
    // must not occur in the demo world, or the upsert would replace a session instead of adding
    // one.
    session.insert(QStringLiteral("MPRID"), 99);
    session.insert(QStringLiteral("FarmID"), due.value(QStringLiteral("FarmID")));
    // The due day has to be at least two days ahead for the session to fall within the period
    // searched below: due on day 5, the session is on day 4, but due tomorrow it would be today
    // and outside.
    session.insert(QStringLiteral("MCDate"), StandInDateText(dueDay.addDays(-1)));
    Store().Upsert(QStringLiteral("mprs"), QStringLiteral("MPRID"), session);
    const QJsonArray after = Items(QStringLiteral("/planning/unplanned"), Search(today.addDays(1), today.addDays(30)));
    // Exactly one fewer: the session settles this farm's visit and leaves the other farms' visits
    // alone.
    EXPECT_EQ(after.size(), before.size() - 1);
    for (const QJsonValue &value : after)
        EXPECT_FALSE(value.toObject() == due);
    const QJsonArray planned = Items(QStringLiteral("/planning/planned"), Search(today.addDays(1), today.addDays(30)));
    bool found = false;
    for (const QJsonValue &value : planned)
        found |= value.toObject().value(QStringLiteral("MPRID")).toInt() == 99;
    EXPECT_TRUE(found) << "the new session is planned";
}

TEST_F(TPlanningRoutesTest, SearchWithoutDatesIsRefused)
{
    for (const QString &path : {QStringLiteral("/planning/planned"), QStringLiteral("/planning/unplanned")}) {
        EXPECT_EQ(Call("POST", path, {}, QStringLiteral("admin"), "{}").Status, 400);
        // The end date is valid here, so one unreadable date is enough for a refusal.
        EXPECT_EQ(Call("POST", path, {}, QStringLiteral("admin"),
                       JsonText(QJsonObject{{QStringLiteral("StartDate"), QStringLiteral("soon")},
                                            {QStringLiteral("EndDate"), QStringLiteral("2020-11-20")}}))
                      .Status,
                  400);
    }
}

TEST_F(TPlanningRoutesTest, PlanningReportIsAPdfWithTheFarmsOfThePeriod)
{
    const QDate today = Day();
    struct TCase
    {
        QJsonValue Sampler;
        qint64 SamplerId;
    };
    // Sampler 0 and null both ask for all samplers, so both expect the sessions of sampler 0; the
    // last case asks for sampler 3 alone.
    const TCase cases[] = {{0, 0}, {QJsonValue(), 0}, {3, 3}};
    for (const TCase &c : cases) {
        const THttpResult result = Call("POST", QStringLiteral("/planning/report"), {}, QStringLiteral("admin"),
                                        JsonText(ReportRequest(today, today.addDays(30), c.Sampler)));
        ASSERT_EQ(result.Status, 200) << result.Body.toStdString();
        const QJsonObject answer = result.Object();
        // Kind 0 marks success; a period without visits gives 4 under the same HTTP status.
        EXPECT_EQ(answer.value(QStringLiteral("Kind")).toInt(), 0);
        const QJsonObject report = answer.value(QStringLiteral("Data")).toObject().value(QStringLiteral("Report")).toObject();
        // Starts at 0 because PdfText leaves it alone when the bytes are no PDF, which then fails
        // the page check below.
        int pages = 0;
        const QString text = PdfText(QByteArray::fromBase64(report.value(QStringLiteral("FileContent")).toString().toLatin1()), &pages);
        ASSERT_GE(pages, 1) << "the archive opens as a PDF";
        // Every planned farm of the period is named, and only those.
        const QList<qint64> sessions = SessionsBetween(today, today.addDays(30), c.SamplerId);
        // An empty expectation would let the loop pass without one name being looked for.
        ASSERT_FALSE(sessions.isEmpty());
        for (const QJsonValue &value : Store().Array(QStringLiteral("mprs"))) {
            const QJsonObject session = value.toObject();
            const QJsonObject farm = Store().Find(QStringLiteral("farms"), QStringLiteral("ID"), session.value(QStringLiteral("FarmID")));
            // The loop runs over all sessions of the store, so each one is sorted into expected or
            // not by its id.
            const bool planned = sessions.contains(session.value(QStringLiteral("MPRID")).toInteger());
            const QString ubn = farm.value(QStringLiteral("UBN")).toString();
            if (planned) {
                EXPECT_TRUE(text.contains(NoSpace(farm.value(QStringLiteral("name")).toString()))) << text.toStdString();
            } else if (c.SamplerId != 0 && session.value(QStringLiteral("SamplerID")).toInteger() != c.SamplerId) {
                // Reached only when one sampler was asked for and the session is another's: with
                // sampler 3, a farm visited by sampler 1 must not appear. This relies on the farm
                // having no session with sampler 3 in the same period, as its number would then
                // rightly be in the report.
                EXPECT_FALSE(text.contains(ubn)) << ubn.toStdString();
            }
        }
    }
}

TEST_F(TPlanningRoutesTest, EmptyPeriodGivesTheErrorKind)
{
    // Five years ahead lies beyond the sessions of the demo world, so the period is empty although
    // its dates are valid.
    const QDate far = Day().addYears(5);
    const THttpResult result = Call("POST", QStringLiteral("/planning/report"), {}, QStringLiteral("admin"),
                                    JsonText(ReportRequest(far, far.addDays(14), 0)));
    ASSERT_EQ(result.Status, 200);
    // The request itself succeeds with 200; only Kind and Message tell that there is no report, so
    // a client has to read Kind before it looks for a file.
    EXPECT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), 4);
    EXPECT_EQ(result.Object().value(QStringLiteral("Message")).toString(), QStringLiteral("No planning present for this period."));
}

TEST_F(TPlanningRoutesTest, ResultsAreSplitIntoExpiredAndFinished)
{
    const QJsonArray all = Store().Array(QStringLiteral("resultfiles"));
    const THttpResult expired = Call("GET", QStringLiteral("/results"));
    // Despite its name the parameter does not select by the Printed flag. Leaving it out lists the
    // expired reports, and 0 lists the finished ones, both printed and unprinted.
    const THttpResult finished = Call("GET", QStringLiteral("/results"), {{QStringLiteral("PRINTED"), QStringLiteral("0")}});
    ASSERT_EQ(expired.Status, 200);
    ASSERT_EQ(finished.Status, 200);
    ASSERT_FALSE(expired.Array().isEmpty());
    ASSERT_FALSE(finished.Array().isEmpty());
    // Together with the date checks below this shows a clean split: no report is missing and none
    // is in both lists.
    EXPECT_EQ(expired.Array().size() + finished.Array().size(), all.size());
    // A report created exactly 365 days ago still counts as finished; one of 366 days ago is
    // expired.
    const QDate yearAgo = Day().addDays(-365);
    bool printed = false;
    bool unprinted = false;
    for (const QJsonValue &value : expired.Array())
        EXPECT_LT(QDate::fromString(value.toObject().value(QStringLiteral("Created")).toString().left(10), Qt::ISODate), yearAgo);
    for (const QJsonValue &value : finished.Array()) {
        EXPECT_GE(QDate::fromString(value.toObject().value(QStringLiteral("Created")).toString().left(10), Qt::ISODate), yearAgo);
        (value.toObject().value(QStringLiteral("Printed")).toBool() ? printed : unprinted) = true;
    }
    EXPECT_TRUE(printed && unprinted) << "the finished list holds printed and unprinted reports";
    // A value that is not a number is refused, not treated as if the parameter were missing.
    EXPECT_EQ(Call("GET", QStringLiteral("/results"), {{QStringLiteral("PRINTED"), QStringLiteral("x")}}).Status, 400);
    // A farm user sees the reports of the own farm only.
    for (const QJsonValue &value : Call("GET", QStringLiteral("/results"), {{QStringLiteral("PRINTED"), QStringLiteral("0")}}, QStringLiteral("farmer")).Array())
        EXPECT_EQ(value.toObject().value(QStringLiteral("FarmID")).toInteger(), 1);
}

TEST_F(TPlanningRoutesTest, ReportForPrintingCarriesThePdfAndMarksPrinted)
{
    // Report 2 (session 2) is finished and unprinted.
    ASSERT_FALSE(ResultFile(2).value(QStringLiteral("Printed")).toBool());
    // The request says "not printed", yet handing the report out sets the mark in the store, which
    // the last check of this part reads back.
    const THttpResult result = PrintRequest(2, false);
    ASSERT_EQ(result.Status, 200) << result.Body.toStdString();
    EXPECT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), 0);
    // Here the file's members lie directly in Data, while the planning report puts them one level
    // deeper, under Report.
    const QJsonObject file = result.Object().value(QStringLiteral("Data")).toObject();
    EXPECT_EQ(file.value(QStringLiteral("MPRID")).toInteger(), 2);
    const QString text = PdfText(QByteArray::fromBase64(file.value(QStringLiteral("FileContent")).toString().toLatin1()));
    EXPECT_TRUE(text.contains(NoSpace(ResultFile(2).value(QStringLiteral("FARMNAME")).toString()))) << text.toStdString();
    EXPECT_TRUE(ResultFile(2).value(QStringLiteral("Printed")).toBool());

    // With the marking switched off a report handed out stays unprinted.
    Store().SetValue(QStringLiteral("resultfiles.marking"), false);
    // Report 3 must start unprinted, or finding it unmarked after the request would say nothing
    // about the setting.
    ASSERT_FALSE(ResultFile(3).value(QStringLiteral("Printed")).toBool());
    // The route goes by session, not by report id, so the session is looked up first.
    const qint64 session3 = ResultFile(3).value(QStringLiteral("MPRID")).toInteger();
    EXPECT_EQ(PrintRequest(session3, false).Object().value(QStringLiteral("Kind")).toInt(), 0);
    EXPECT_FALSE(ResultFile(3).value(QStringLiteral("Printed")).toBool());
    // Switched on again so that the next request runs under the normal setting.
    Store().SetValue(QStringLiteral("resultfiles.marking"), true);

    // "Printed" true marks without a PDF.
    const THttpResult marked = PrintRequest(session3, true);
    EXPECT_FALSE(marked.Object().value(QStringLiteral("Data")).toObject().contains(QStringLiteral("FileContent")));
    EXPECT_TRUE(ResultFile(3).value(QStringLiteral("Printed")).toBool());
}

TEST_F(TPlanningRoutesTest, RemovingAnExpiredReportDropsItAndUnknownSessionsGiveTheErrorKind)
{
    // An expired, unprinted report of session 6.
    Store().Upsert(QStringLiteral("resultfiles"), QStringLiteral("ID"),
                   QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TResultFileExt")}, {QStringLiteral("ID"), 9},
                               {QStringLiteral("MPRID"), 6}, {QStringLiteral("FarmID"), 3},
                               {QStringLiteral("Created"), StandInDateTimeText(QDateTime(Day().addDays(-500), QTime(9, 0)))},
                               {QStringLiteral("Printed"), false}, {QStringLiteral("FARMNAME"), QStringLiteral("Zuiderhoeve")}});
    // Counted after the extra report was stored, so the count includes it and must be one lower
    // after the removal.
    const qint64 expiredBefore = Call("GET", QStringLiteral("/results")).Array().size();
    // The same request that only marks a recent report removes this one, because it was created
    // 500 days ago and is past the 365-day limit.
    EXPECT_EQ(PrintRequest(6, true).Object().value(QStringLiteral("Kind")).toInt(), 0);
    EXPECT_TRUE(ResultFile(9).isEmpty());
    EXPECT_EQ(Call("GET", QStringLiteral("/results")).Array().size(), expiredBefore - 1);

    // An id that no session has, zero and null are all answered alike: status 200 with Kind 4 and
    // a message to show.
    for (const QJsonValue &unknown : {QJsonValue(9999), QJsonValue(0), QJsonValue()}) {
        const THttpResult result = PrintRequest(unknown, false);
        EXPECT_EQ(result.Status, 200);
        EXPECT_EQ(result.Object().value(QStringLiteral("Kind")).toInt(), 4);
        EXPECT_FALSE(result.Object().value(QStringLiteral("Message")).toString().isEmpty());
    }
}

TEST_F(TPlanningRoutesTest, CowCountIsASpreadsheetOfTheDay)
{
    // The date comes as a full date and time, but only its day is used, as the file name below
    // shows.
    const THttpResult result =
        Call("GET", QStringLiteral("/invoicedata/cowcount"), {{QStringLiteral("date"), QStringLiteral("2020-11-18T00:00:00.000Z")}});
    ASSERT_EQ(result.Status, 200) << result.Body.toStdString();
    const QJsonObject file = result.Object();
    EXPECT_EQ(file.value(QStringLiteral("FileName")).toString(), QStringLiteral("Cowcount_2020-11-18.xls"));
    const QByteArray sheet = QByteArray::fromBase64(file.value(QStringLiteral("FileContent")).toString().toLatin1());
    // The content is an XML workbook although the name ends in .xls, so the farm numbers can be
    // found by a plain text search.
    EXPECT_TRUE(sheet.contains("<Workbook"));
    for (const QJsonValue &farm : Store().Array(QStringLiteral("farms")))
        EXPECT_TRUE(sheet.contains(farm.toObject().value(QStringLiteral("UBN")).toString().toUtf8()));

    // The three bad values are a day-first date, a well-formed date with a month 13, and an empty
    // one.
    for (const QString &bad : {QStringLiteral("18-11-2020"), QStringLiteral("2020-13-01T00:00:00.000Z"), QString()})
        EXPECT_EQ(Call("GET", QStringLiteral("/invoicedata/cowcount"), {{QStringLiteral("date"), bad}}).Status, 400) << bad.toStdString();

    // With this setting null the answer must lack the FileName key altogether; a key with an empty
    // name would fail.
    Store().SetValue(QStringLiteral("cowcount.filename"), QJsonValue::Null);
    EXPECT_FALSE(Call("GET", QStringLiteral("/invoicedata/cowcount"), {{QStringLiteral("date"), QStringLiteral("2020-11-18")}})
                     .Object()
                     .contains(QStringLiteral("FileName")));
}

TEST_F(TPlanningRoutesTest, ReadersOnlyWithTheFarmRight)
{
    // The account is stored first, so what is refused is the missing right and not an unknown
    // user.
    Store().AddUser(QStringLiteral("nobody"), QStringLiteral("nobody"), 99);
    EXPECT_EQ(Call("GET", QStringLiteral("/results"), {}, QStringLiteral("nobody")).Status, 403);
    // The planned search is a POST but only reads, and it asks for the same right as the result
    // list.
    EXPECT_EQ(Call("POST", QStringLiteral("/planning/planned"), {}, QStringLiteral("nobody"), JsonText(Search(Day(), Day()))).Status, 403);
}
