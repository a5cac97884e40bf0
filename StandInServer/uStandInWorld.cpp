#include "uStandInWorld.h"

#include "uStandInServer.h"

#include <QBuffer>
#include <QJsonArray>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTimeZone>

// Writes no zone and always three digits of milliseconds, as in "2024-05-01T07:05:00.000".
// StandInParseDateTime reads this form back to the same clock time.
QString StandInDateTimeText(const QDateTime &AValue)
{
    return AValue.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString StandInDateText(const QDate &ADate)
{
    return ADate.toString(QStringLiteral("yyyy-MM-dd"));
}

// Reads a date with time or a bare date and drops any zone: "2024-05-01T08:00:00Z" becomes 08:00
// local time, not a converted hour. Empty or unreadable text gives nullopt.
std::optional<QDateTime> StandInParseDateTime(const QString &AText)
{
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!value.isValid())
        value = QDateTime::fromString(text, Qt::ISODate);
    if (!value.isValid()) {
        // A bare date counts as the start of its day, so it can be compared with full date-times.
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            value = date.startOfDay();
    }
    if (!value.isValid())
        return std::nullopt;
    // The client writes the editors' wall-clock time with a "Z": compare as written.
    return QDateTime(value.date(), value.time());
}

// Turns one offset text into a date, date-time or time text. For 10 March 2024, "@today-3" gives
// "2024-03-07" and "@today+1T6:30" gives "2024-03-11T06:30:00.000". With nullopt the caller leaves
// the text alone, so ordinary texts that begin with "@" survive.
std::optional<QString> StandInResolveOffset(const QString &AText, const QDate &AToday)
{
    if (!AText.startsWith(QLatin1Char('@')))
        return std::nullopt;
    // Group 1 is the signed day offset, groups 2 to 4 are hour, minute and second. The anchors
    // demand that the whole text fits, so "@today" inside a sentence is not replaced.
    static const QRegularExpression dayPattern(
        QStringLiteral("^@today(?:([+-]\\d+))?(?:T(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression timePattern(QStringLiteral("^@time (\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    QRegularExpressionMatch match = dayPattern.match(AText);
    if (match.hasMatch()) {
        const QDate day = AToday.addDays(match.captured(1).isEmpty() ? 0 : match.captured(1).toInt());
        // Without an hour the result is a date only; the form of the seed text thus decides the
        // form of the value.
        if (match.captured(2).isEmpty())
            return StandInDateText(day);
        // Seconds that were left out are captured as empty text, which toInt turns into 0.
        const QTime time(match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
        // The pattern checks digits, not ranges: "@today T" forms with hour 25 match it and are
        // turned away here.
        if (!time.isValid())
            return std::nullopt;
        return StandInDateTimeText(QDateTime(day, time));
    }
    match = timePattern.match(AText);
    if (match.hasMatch()) {
        // The time form does not depend on the day: "@time 6:05" gives "06:05:00.000".
        const QTime time(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        if (!time.isValid())
            return std::nullopt;
        return time.toString(QStringLiteral("HH:mm:ss.zzz"));
    }
    return std::nullopt;
}

// Walks a JSON value of any depth and replaces offset texts in place. Only values are looked at,
// not member names; numbers, booleans and null stay as they are.
void StandInResolveDates(QJsonValue &AValue, const QDate &AToday)
{
    if (AValue.isString()) {
        if (const std::optional<QString> resolved = StandInResolveOffset(AValue.toString(), AToday))
            AValue = *resolved;
    } else if (AValue.isArray()) {
        QJsonArray array = AValue.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            // at() gives a copy, so the resolved element has to be written back with replace().
            QJsonValue element = array.at(i);
            if (element.isString() || element.isArray() || element.isObject()) {
                StandInResolveDates(element, AToday);
                array.replace(i, element);
            }
        }
        AValue = array;
    } else if (AValue.isObject()) {
        QJsonObject object = AValue.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            QJsonValue member = it.value();
            if (member.isString() || member.isArray() || member.isObject()) {
                StandInResolveDates(member, AToday);
                // The iterator's value is a reference into the object, so this assignment stores
                // the result. Keys are neither added nor removed, which keeps the iterator valid.
                it.value() = member;
            }
        }
        AValue = object;
    }
}

// Reads a text such as "farms=100,yields=5000". Blanks around names and counts and the case of
// names do not matter, names left out keep their defaults, and of a repeated name the last count
// holds. The first bad part ends the reading with nullopt and a message when AError is given.
std::optional<TStandInScale> TStandInScale::FromText(const QString &AText, QString *AError)
{
    TStandInScale scale;
    for (const QString &part : AText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        bool ok = false;
        // A part without "=" or with nothing before it leaves ok false, so it fails the test below
        // just like a count that is no number. A count of 0 is accepted and generates nothing.
        const int count = equals > 0 ? part.mid(equals + 1).trimmed().toInt(&ok) : 0;
        const QString name = part.left(equals).trimmed().toLower();
        if (!ok || count < 0) {
            if (AError)
                *AError = QStringLiteral("--scale needs NAME=COUNT, got: %1").arg(part);
            return std::nullopt;
        }
        if (name == QLatin1String("farms"))
            scale.Farms = count;
        else if (name == QLatin1String("animals"))
            scale.Animals = count;
        else if (name == QLatin1String("yields"))
            scale.Yields = count;
        else {
            if (AError)
                *AError = QStringLiteral("--scale knows farms, animals and yields, not: %1").arg(name);
            return std::nullopt;
        }
    }
    return scale;
}

namespace {

// The latest session of the farm on or before today, else its first one.
QJsonObject LatestSession(const QJsonArray &ASessions, qint64 AFarmID, const QDate &AToday)
{
    QJsonObject best;
    QDate bestDate;
    for (const QJsonValue &value : ASessions) {
        const QJsonObject session = value.toObject();
        if (static_cast<qint64>(session.value(QStringLiteral("FarmID")).toDouble()) != AFarmID)
            continue;
        // Sessions after today or without a readable date are passed over; when none is left the
        // result is empty. With today on 10 March and sessions on 1, 8 and 12 March, the one of 8
        // March is chosen.
        const std::optional<QDateTime> date = StandInParseDateTime(session.value(QStringLiteral("MCDate")).toString());
        if (!date || date->date() > AToday)
            continue;
        // The strict comparison keeps the first of two sessions on the same day.
        if (best.isEmpty() || date->date() > bestDate) {
            best = session;
            bestDate = date->date();
        }
    }
    return best;
}

} // namespace

// Appends generated records to what the store holds, so a second call adds more instead of
// replacing the first lot. A count of 0 leaves its document untouched.
void StandInApplyScale(TStandInStore &AStore, const TStandInScale &AScale, const QDate &AToday)
{
    if (AScale.Farms > 0) {
        // The first id has to be fetched before Update: Update runs its function under the store's
        // lock, and asking the store for an id in there would wait for that same lock forever.
        const qint64 firstId = AStore.NextId(QStringLiteral("farms"), QStringLiteral("ID"));
        AStore.Update(QStringLiteral("farms"), [&](QJsonValue &AValue) {
            QJsonArray farms = AValue.toArray();
            for (int i = 0; i < AScale.Farms; ++i) {
                const qint64 id = firstId + i;
                // The numbers follow from the id: farm 42 gets the UBN "8000042" and the external
                // id 800042. The name counts from 1 within this run instead.
                farms.append(QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TFarm")},
                                         {QStringLiteral("ID"), static_cast<double>(id)},
                                         {QStringLiteral("UBN"), QStringLiteral("8%1").arg(id, 6, 10, QLatin1Char('0'))},
                                         {QStringLiteral("name"), QStringLiteral("Generated farm %1").arg(i + 1, 5, 10, QLatin1Char('0'))},
                                         {QStringLiteral("Place"), QStringLiteral("Scaleby")},
                                         {QStringLiteral("CountryCode"), 528},
                                         {QStringLiteral("Language"), QStringLiteral("nl")},
                                         {QStringLiteral("ExternalID"), static_cast<double>(800000 + id)},
                                         {QStringLiteral("CompanyID"), 1},
                                         {QStringLiteral("BreedCode"), 1},
                                         {QStringLiteral("ICARFreq"), 1}});
            }
            AValue = farms;
        });
    }
    if (AScale.Animals > 0) {
        const qint64 firstId = AStore.NextId(QStringLiteral("animals"), QStringLiteral("ANIMALID"));
        // All animals are added in one change, so a reader sees none or all of them.
        AStore.Update(QStringLiteral("animals"), [&](QJsonValue &AValue) {
            QJsonArray animals = AValue.toArray();
            for (int i = 0; i < AScale.Animals; ++i) {
                const qint64 id = firstId + i;
                // All belong to farm 1. Id 42 gives the ear tag "900000042". Birth dates lie 800
                // to 2299 days before today and start over after 1500 animals; lactation numbers
                // run from 1 to 6 in turn.
                animals.append(QJsonObject{
                    {QStringLiteral("ClassName"), QStringLiteral("TAnimal")},
                    {QStringLiteral("ANIMALID"), static_cast<double>(id)},
                    {QStringLiteral("FARMID"), 1},
                    {QStringLiteral("NUMBER"), 10000 + i},
                    {QStringLiteral("UBN"), QStringLiteral("1234567")},
                    {QStringLiteral("COUNTRY"), QStringLiteral("NL")},
                    {QStringLiteral("EARTAG"), QStringLiteral("9%1").arg(id, 8, 10, QLatin1Char('0'))},
                    {QStringLiteral("NAME"), QStringLiteral("Gen %1").arg(i + 1)},
                    {QStringLiteral("BIRTHDATE"), StandInDateText(AToday.addDays(-800 - (i % 1500)))},
                    {QStringLiteral("LactNo"), 1 + i % 6},
                    {QStringLiteral("Sex"), 2},
                    {QStringLiteral("Status"), 1}});
            }
            AValue = animals;
        });
    }
    if (AScale.Yields > 0) {
        const QJsonObject session = LatestSession(AStore.Array(QStringLiteral("mprs")), 1, AToday);
        // Yields need a session to hang on, so without one for farm 1 none are made. This leaves
        // the whole function, so a further kind of record would have to be handled before this
        // block.
        if (session.isEmpty())
            return;
        const QJsonValue mprId = session.value(QStringLiteral("MPRID"));
        const QString milkingDate = session.value(QStringLiteral("MCDate")).toString();
        const qint64 firstId = AStore.NextId(QStringLiteral("milkyields"), QStringLiteral("ID"));
        const QJsonArray animals = AStore.Array(QStringLiteral("animals"));
        AStore.Update(QStringLiteral("milkyields"), [&](QJsonValue &AValue) {
            QJsonArray yields = AValue.toArray();
            for (int i = 0; i < AScale.Yields; ++i) {
                const qint64 id = firstId + i;
                // Spreads the yields from 20.0 to 34.9 in a fixed pattern, the same on each run:
                // record 0 gets 20.0, record 1 gets 20.7 and record 22 gets 20.4. All 150 values
                // occur before one repeats.
                const double yield = 20.0 + (i * 7 % 150) / 10.0;
                // Each record holds one milking, with ten times the record's id as its own. Racks
                // hold 90 rows: record 89 is rack 500, row 90, and record 90 is rack 501, row 1.
                yields.append(QJsonObject{
                    {QStringLiteral("ClassName"), QStringLiteral("TMPRDailyYield")},
                    {QStringLiteral("ID"), static_cast<double>(id)},
                    {QStringLiteral("AnimalID"), static_cast<double>(900000 + i)},
                    {QStringLiteral("MPRID"), mprId},
                    {QStringLiteral("MilkingDate"), milkingDate},
                    {QStringLiteral("ItemNR"), i + 1},
                    {QStringLiteral("Number"), 20000 + i},
                    {QStringLiteral("Yields"),
                     QJsonArray{QJsonObject{{QStringLiteral("ID"), static_cast<double>(id * 10)},
                                            {QStringLiteral("Yield"), yield},
                                            {QStringLiteral("Milking"), 1},
                                            {QStringLiteral("RACK_NUMBER"), 500 + i / 90},
                                            {QStringLiteral("ROW_NR"), 1 + i % 90}}}}});
            }
            AValue = yields;
        });
    }
}

// Either of two rights is enough, so the store is asked directly; RequireRight tests a single one.
// Nullopt means the request may go on, as with the other checks here.
std::optional<TStandInResponse> StandInRequireFarmRead(const TStandInRequest &ARequest, const TStandInServer &AServer)
{
    const TStandInStore &store = AServer.Store();
    if (store.UserHasRight(ARequest.User, StandInFarmRight) || store.UserHasRight(ARequest.User, StandInFarmViewAllRight))
        return std::nullopt;
    return TStandInResponse::Forbidden(QStringLiteral("No right to read farm data"));
}

std::optional<TStandInResponse> StandInRequireFarmWrite(const TStandInRequest &ARequest, const TStandInServer &AServer)
{
    return AServer.RequireRight(ARequest, StandInFarmWriteRight);
}

// Gives -1 when the user is unknown or has no numeric "FarmID"; StandInRequireFarmAccess reads
// that as not bound to a farm.
qint64 StandInOwnFarmOf(const TStandInRequest &ARequest, const TStandInServer &AServer)
{
    const QJsonValue farm = AServer.Store().FindUser(ARequest.User).value(QStringLiteral("FarmID"));
    return farm.isDouble() ? static_cast<qint64>(farm.toDouble()) : -1;
}

std::optional<TStandInResponse> StandInRequireFarmAccess(const TStandInRequest &ARequest, const TStandInServer &AServer,
                                                         qint64 AFarmID)
{
    // A user bound to farm 3 may reach farm 3 and gets a 403 for farm 4; a user without an own
    // farm passes for all. Rights are not looked at here, so this check adds to the read and write
    // checks and does not replace them.
    const qint64 own = StandInOwnFarmOf(ARequest, AServer);
    if (own < 0 || own == AFarmID)
        return std::nullopt;
    return TStandInResponse::Forbidden(QStringLiteral("Not your farm"));
}

// A missing member or one that is no number gives 0, so the result cannot tell "absent" from a
// real 0.
qint64 StandInIdOf(const QJsonObject &AObject, const QString &AKey)
{
    return static_cast<qint64>(AObject.value(AKey).toDouble());
}

// Unlike StandInIdOf this tells a bad id from a real one: an empty text or "12abc" gives nullopt.
// Zero and negative numbers pass, so a lookup has to deal with them.
std::optional<qint64> StandInQueryId(const TStandInRequest &ARequest, const QString &AName)
{
    bool ok = false;
    const qint64 id = ARequest.QueryValue(AName).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

TStandInResponse StandInRefused(const QString &AMessage, const QJsonValue &AData)
{
    return TStandInResponse::Json(StandInValidateAnswer(TStandInValidateKind::Error, AMessage, AData));
}

// All six members are present in every answer, the two lists as empty arrays. "Data" holds the
// saved or deleted object, the same place where SaveUser and SaveGroup look for a posted one.
QJsonObject StandInValidateAnswer(TStandInValidateKind AKind, const QString &AMessage, const QJsonValue &AData, int ACode)
{
    return QJsonObject{{QStringLiteral("Code"), ACode},
                       {QStringLiteral("Message"), AMessage},
                       {QStringLiteral("Kind"), static_cast<int>(AKind)},
                       {QStringLiteral("AnswerList"), QJsonArray()},
                       {QStringLiteral("Data"), AData},
                       {QStringLiteral("CheckFields"), QJsonArray()}};
}

QByteArray StandInReportPdf(const TStandInReport &AReport)
{
    const QStringList header{AReport.FarmName, QStringLiteral("UBN %1").arg(AReport.UBN),
                             AReport.Date.toString(QStringLiteral("dd-MM-yyyy"))};
    // The title serves as document title and as heading. The empty string puts a blank line
    // between the farm's details and the report lines.
    return StandInLinesPdf(AReport.Title, AReport.Title, header + QStringList{QString()} + AReport.Lines);
}

// Draws a heading and one row per text on A4 pages and returns the finished file. Rows are not
// wrapped, so a text wider than the page runs off its edge.
QByteArray StandInLinesPdf(const QString &ADocumentTitle, const QString &AHeading, const QStringList &ALines)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block matters: at its end the painter goes first and then the writer, which
        // completes the PDF in the buffer. Returning data from inside the block would give an
        // unfinished file.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Must be set before the painter starts, since the positions below count in these units:
        // at 300 per inch a line height of 60 is 0.2 inch, enough for the 10 point text of about
        // 42 units.
        writer.setResolution(300);
        writer.setTitle(ADocumentTitle);
        writer.setCreator(QStringLiteral("StandInServer"));
        QPainter painter(&writer);
        const int lineHeight = 60;
        const int left = 120;
        int y = 160;
        const int bottom = writer.height() - 120;
        QFont font = painter.font();
        font.setPointSize(16);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(left, y, AHeading);
        y += lineHeight * 2;
        font.setPointSize(10);
        font.setBold(false);
        painter.setFont(font);
        for (const QString &line : ALines) {
            // Tested before drawing, so a new page begins only when there is a line to put on it
            // and no empty page trails. The heading is not repeated there.
            if (y > bottom) {
                writer.newPage();
                y = 160;
            }
            painter.drawText(left, y, line);
            y += lineHeight;
        }
    }
    return data;
}

// Builds the report of one session, with one line per daily yield record. An unknown session gives
// nullopt; an unknown farm only leaves name and UBN empty.
std::optional<TStandInReport> StandInSessionReport(const TStandInStore &AStore, qint64 AMPRID, const QString &ATitle)
{
    const QJsonObject session = AStore.Find(QStringLiteral("mprs"), QStringLiteral("MPRID"), static_cast<double>(AMPRID));
    if (session.isEmpty())
        return std::nullopt;
    const QJsonObject farm = AStore.Find(QStringLiteral("farms"), QStringLiteral("ID"), session.value(QStringLiteral("FarmID")));
    TStandInReport report;
    report.Title = ATitle;
    report.FarmName = farm.value(QStringLiteral("name")).toString();
    report.UBN = farm.value(QStringLiteral("UBN")).toString();
    if (const std::optional<QDateTime> date = StandInParseDateTime(session.value(QStringLiteral("MCDate")).toString()))
        report.Date = date->date();
    for (const QJsonValue &value : AStore.Array(QStringLiteral("milkyields"))) {
        const QJsonObject daily = value.toObject();
        if (static_cast<qint64>(daily.value(QStringLiteral("MPRID")).toDouble()) != AMPRID)
            continue;
        const QJsonValue number = daily.value(QStringLiteral("Number"));
        // Both texts go in with one arg call, so a name that happens to contain "%1" is not filled
        // in again. A record without a number shows "-".
        QString line = QStringLiteral("%1  %2").arg(number.isDouble() ? QString::number(number.toInt()) : QStringLiteral("-"),
                                                    daily.value(QStringLiteral("Name")).toString());
        for (const QJsonValue &yieldValue : daily.value(QStringLiteral("Yields")).toArray()) {
            const QJsonObject yield = yieldValue.toObject();
            // A full line reads like "12  Bella  milking 1: 24.5 kg fat 4.35 protein 3.50 cells
            // 150", with the part from "milking" on repeated for each milking.
            line += QStringLiteral("  milking %1: %2 kg").arg(yield.value(QStringLiteral("Milking")).toInt())
                        .arg(yield.value(QStringLiteral("Yield")).toDouble(), 0, 'f', 1);
            const QJsonObject lab = yield.value(QStringLiteral("MCResult")).toObject();
            // Without a lab result the object is empty and the line ends after the kilograms,
            // instead of showing zeros.
            if (!lab.isEmpty())
                line += QStringLiteral(" fat %1 protein %2 cells %3")
                            .arg(lab.value(QStringLiteral("Fat")).toDouble(), 0, 'f', 2)
                            .arg(lab.value(QStringLiteral("Protein")).toDouble(), 0, 'f', 2)
                            .arg(lab.value(QStringLiteral("Cells")).toInt());
        }
        report.Lines << line;
    }
    // Keeps the report from ending after its head when the session has no yields.
    if (report.Lines.isEmpty())
        report.Lines << QStringLiteral("No milk yields.");
    return report;
}

TStandInResponse StandInPdfResponse(const QByteArray &APdf)
{
    TStandInResponse response = TStandInResponse::Empty(200);
    response.ContentType = "application/octet-stream";
    response.Body = APdf;
    return response;
}

// Base64 in lines of 76 characters, parted by CR LF with none after the last line; empty data
// gives an empty text.
QString StandInBase64Lines(const QByteArray &AData)
{
    const QByteArray base64 = AData.toBase64();
    QString text;
    // Room for the text and its line breaks: 200 characters need 2 breaks, so 204 are reserved.
    // For an exact multiple of 76 this is one break more than used.
    text.reserve(base64.size() + base64.size() / 76 * 2);
    for (qsizetype i = 0; i < base64.size(); i += 76) {
        if (i > 0)
            text += QStringLiteral("\r\n");
        text += QString::fromLatin1(base64.mid(i, 76));
    }
    return text;
}
