/*
 * Answers HTTP requests from a store of demo data and runs a WebSocket push channel on the same
 * port, with rules that can delay, replace or damage an answer. Answer sorts a request into
 * upgrade, control or resource; a resource request meets the fault rules first, then login, route
 * and write right, and then its handler, and LogRequest records the outcome. Jobs are chains of
 * timers on the server's thread that publish to a channel once somebody subscribes to it. Routes,
 * faults, log, push clients, jobs and the world's day each have a mutex, while sockets are used on
 * the server's thread, which other threads reach through InServerThread. Listen fills the store
 * before it opens the port, and Close ends jobs, connections and sockets in that order.
 * TStandInServerThread wraps all of this in a thread with its own event loop.
 */
#include "uStandInServer.h"

#include "uStandInRoutes.h"
#include "uStandInSafety.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <exception>

namespace {

// Routes that change the world or start work, checked here for the write right because their
// handlers check no right of their own. A route with a right of its own (the user, group and
// farm routes) is not listed. The conception services list carries their passwords.
struct TWriteRoute
{
    // Compared byte for byte with the verb of the registered route, which AddRoute turns to upper
    // case, so an entry here has to be in upper case to take effect.
    const char *Verb;
    // The text of the route's pattern, not of a request path: a pattern with a placeholder would
    // have to be listed with the placeholder's name exactly as it was registered, apart from case.
    const char *Pattern;
};
constexpr TWriteRoute WriteRoutes[] = {
    {"POST", "/settings"},
    {"GET", "/conceptionservices"},
    {"POST", "/conceptionservices"},
    {"DELETE", "/conceptionservices"},
    {"POST", "/company/editform"},
    {"POST", "/mpr/report"},
    {"POST", "/farms/refreshanimals"},
    {"POST", "/farms/refreshmilkings"},
    {"POST", "/farms/refreshmprs"},
    {"POST", "/labresults/synchronize"},
    {"POST", "/basisrund"},
    {"POST", "/worker/terminate"},
};

// Takes the verb and segments of the route that matched, not those of the request. The segments
// "mpr" and "report" become "/mpr/report" again and are looked up in the table. A HEAD request
// that fell back to a GET route is thus checked as GET, so HEAD on /conceptionservices needs the
// right too.
bool NeedsWriteRight(const QByteArray &AVerb, const QStringList &ASegments)
{
    const QString pattern = QLatin1Char('/') + ASegments.join(QLatin1Char('/'));
    for (const TWriteRoute &route : WriteRoutes)
        if (AVerb == route.Verb && pattern.compare(QLatin1String(route.Pattern), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString Compact(const QJsonObject &AObject)
{
    return QString::fromUtf8(QJsonDocument(AObject).toJson(QJsonDocument::Compact));
}

// Looks for one item in a comma-separated header value, without regard to case. "h2c, WebSocket"
// holds the token "websocket"; "websocket2" does not, because whole trimmed items are compared.
bool HasToken(const QByteArray &AValue, const QByteArray &AToken)
{
    const QList<QByteArray> parts = AValue.split(',');
    for (const QByteArray &part : parts)
        if (part.trimmed().compare(AToken, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Pattern segments against path segments: "{name}" takes one segment, a final "*" the rest.
bool MatchSegments(const QStringList &APattern, const QStringList &APath, QMap<QString, QString> *AParams,
                   int *ALiterals)
{
    // Counts the segments that matched by their text. FindRoute ranks patterns by this number, so
    // it is handed out just on a full match; AParams, however, may already hold values when the
    // match fails further on.
    int literals = 0;
    for (int i = 0; i < APattern.size(); ++i) {
        const QString &segment = APattern[i];
        if (segment == QLatin1String("*") && i == APattern.size() - 1) {
            if (ALiterals)
                *ALiterals = literals;
            return true;
        }
        if (i >= APath.size())
            return false;
        // The size test makes "{}" a literal, as it has no name under which a value could be
        // stored.
        if (segment.size() > 2 && segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}'))) {
            if (AParams)
                AParams->insert(segment.mid(1, segment.size() - 2), APath[i]);
            continue;
        }
        if (segment != APath[i])
            return false;
        ++literals;
    }
    // The loop has shown that the pattern fits the start of the path. A longer path still fails
    // here: "/farms/{id}" does not take "/farms/1/animals".
    if (APattern.size() != APath.size())
        return false;
    if (ALiterals)
        *ALiterals = literals;
    return true;
}

// Empty parts are dropped, so "/farms/1", "farms/1/" and "/farms//1" give the same two segments.
// Patterns and paths both go through this, which makes leading, doubled and trailing slashes
// irrelevant to matching.
QStringList Segments(const QString &APath)
{
    return APath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The segments of a request path below a prefix, each decoded on its own so that an encoded
// "/" stays inside its segment.
QStringList RequestSegments(const TStandInRequest &ARequest, const QString &APrefix)
{
    const QByteArray prefix = APrefix.toUtf8();
    // If the raw path does not start with the plain prefix, for instance because the client
    // percent-encoded a letter of it, the decoded path is split instead. In that case an encoded
    // "/" does act as a separator.
    if (!ARequest.RawPath.startsWith(prefix))
        return Segments(ARequest.Path.mid(APrefix.size()));
    QStringList segments;
    // Splitting comes before decoding. "/farms/a%2Fb" gives "farms" and "a/b"; decoded first, it
    // would give three segments and match another route.
    const QList<QByteArray> parts = ARequest.RawPath.mid(prefix.size()).split('/');
    for (const QByteArray &part : parts)
        if (!part.isEmpty())
            segments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(part)));
    return segments;
}

// Two patterns are the same route when they differ only in the names of their placeholders.
bool SamePattern(const QStringList &A, const QStringList &B)
{
    if (A.size() != B.size())
        return false;
    auto placeholder = [](const QString &ASegment) {
        return ASegment.size() > 2 && ASegment.startsWith(QLatin1Char('{')) && ASegment.endsWith(QLatin1Char('}'));
    };
    // "/farms/{id}" and "/farms/{farm}" count as the same, "/farms/{id}" and "/farms/editform" do
    // not. AddRoute relies on this to replace a route rather than add a second one that could not
    // be told apart from the first.
    for (int i = 0; i < A.size(); ++i)
        if (placeholder(A[i]) != placeholder(B[i]) || (!placeholder(A[i]) && A[i] != B[i]))
            return false;
    return true;
}

// Accepts the push path with or without one trailing slash; case matters.
bool IsPushPath(const QString &APath)
{
    return APath == QLatin1String(TStandInServer::PushPath)
           || APath == QLatin1String(TStandInServer::PushPath) + QLatin1Char('/');
}

// The second test includes the slash so that a path such as "/__controls" is not taken for a
// control path.
bool IsControlPath(const QString &APath)
{
    return APath == QLatin1String("/__control") || APath.startsWith(QLatin1String("/__control/"));
}

// A push connection's room, given back when the socket it is a child of goes (the WebSocket
// drops every connection to its socket's signals, so this is no slot of the destroyed signal).
class TPushRoom : public QObject
{
public:
    // Takes nothing from the budget itself: AcceptsUpgrade has already taken ABytes, and the
    // destructor gives back the same amount. Creating a room without that earlier Take would make
    // the budget grow.
    TPushRoom(TStandInBodyBudget &ABudget, qint64 ABytes, QObject *ASocket)
        : QObject(ASocket), FBudget(ABudget), FBytes(ABytes)
    {
    }
    ~TPushRoom() override { FBudget.Give(FBytes); }

private:
    // Held by reference, so a room must go before the server's budget does. Close deletes the push
    // sockets itself for this reason, instead of leaving them to the QObject parent, which deletes
    // children after the server's members are gone.
    TStandInBodyBudget &FBudget;
    const qint64 FBytes;
};

QString NowText()
{
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

// The log keeps the head of each body; a body of 200 MB costs no 200 MB of log.
constexpr int LoggedBodyBytes = 256 * 1024;
// What the log keeps in memory at most; the oldest entries go first.
constexpr qint64 MaxLogBytes = 64LL * 1024 * 1024;
// Bounds the log when entries are small. An entry without a body counts 512 bytes, so 100000 of
// them make 51.2 million, below the 67.1 million of MaxLogBytes; from about 671 bytes per entry
// on, the byte limit is reached first.
constexpr int MaxLogEntries = 100000;
// Room an entry takes besides its body.
constexpr qint64 EntryOverhead = 512;
// Name of the dynamic property on the server object that holds the log's running size. It reads as
// 0 until the first entry sets it. AppendLog and ClearLog access it under FLogMutex.
const char *const LogBytesProperty = "krdLogBytes";

// "password" counts anywhere in a name, as in "NewPasswordAgain", while "secret" and "token" have
// to be the whole name. Serves both the JSON bodies and the query values in the log.
bool IsSecretKey(const QString &AKey)
{
    return AKey.contains(QLatin1String("password"), Qt::CaseInsensitive)
        || AKey.compare(QLatin1String("secret"), Qt::CaseInsensitive) == 0
        || AKey.compare(QLatin1String("token"), Qt::CaseInsensitive) == 0;
}

// Secrets masked, at any depth; AMasked tells whether there was one.
QJsonValue MaskSecrets(const QJsonValue &AValue, bool &AMasked)
{
    if (AValue.isObject()) {
        QJsonObject object = AValue.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // A null stays null, so the log still tells a password that was sent as null from one
            // that had a value. A secret member that holds an object or array is replaced whole
            // rather than searched.
            if (IsSecretKey(it.key()) && !it.value().isNull() && !it.value().isUndefined()) {
                *it = QJsonValue(QStringLiteral("***"));
                AMasked = true;
            } else if (it.value().isObject() || it.value().isArray()) {
                *it = MaskSecrets(it.value(), AMasked);
            }
        }
        return object;
    }
    // Plain elements of an array have no name that could mark them as secret, so just objects and
    // arrays inside it are followed.
    if (AValue.isArray()) {
        QJsonArray array = AValue.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            if ((*it).isObject() || (*it).isArray())
                *it = MaskSecrets(*it, AMasked);
        return array;
    }
    return AValue;
}

// The body as the log keeps it: JSON with its secrets masked, at most LoggedBodyBytes of it.
void LogBody(const QByteArray &ABody, QJsonObject &AEntry)
{
    // The length as received, even where the text below is masked, cut or left out. LogRequest
    // overwrites it for a body that was refused unread.
    AEntry.insert(QStringLiteral("bodySize"), double(ABody.size()));
    if (ABody.isEmpty()) {
        AEntry.insert(QStringLiteral("body"), QString());
        return;
    }
    QByteArray text = ABody;
    QJsonParseError error;
    // Parses at most 16 * 256 KiB = 4 MiB. A larger body, like one that is no JSON, leaves the
    // document null and goes to the plain search for a password below.
    const QJsonDocument document =
        ABody.size() <= 16 * LoggedBodyBytes ? QJsonDocument::fromJson(ABody, &error) : QJsonDocument();
    // A body without secrets is logged as it was sent.
    bool masked = false;
    if (document.isObject()) {
        // A masked body is written out again from the parsed document, so its spacing and the
        // order of its members may differ from what the client sent.
        const QJsonObject object = MaskSecrets(document.object(), masked).toObject();
        if (masked)
            text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    } else if (document.isArray()) {
        const QJsonArray array = MaskSecrets(document.array(), masked).toArray();
        if (masked)
            text = QJsonDocument(array).toJson(QJsonDocument::Compact);
    } else if (ABody.contains("assword")) {
        // Reached when the body was not parsed and so cannot be masked member by member, for
        // example a form post. The search leaves out the first letter to find both "Password" and
        // "password", and the whole text is then withheld.
        text = QByteArrayLiteral("(not logged: it may hold a password)");
    }
    // Cutting comes after masking, because JSON that has been cut no longer parses and its secrets
    // could not be found.
    if (text.size() > LoggedBodyBytes) {
        text.truncate(LoggedBodyBytes);
        AEntry.insert(QStringLiteral("bodyCut"), true);
    }
    // Text that is not valid UTF-8 is logged as Base64 of its first 4096 bytes, which makes 5464
    // characters, and under another name, so a reader can tell it from a text body.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString bodyText = decoder(text);
    // A cut through a UTF-8 sequence is no binary body.
    if (decoder.hasError() && !AEntry.contains(QStringLiteral("bodyCut")))
        AEntry.insert(QStringLiteral("bodyBase64"), QString::fromLatin1(text.left(4096).toBase64()));
    else
        AEntry.insert(QStringLiteral("body"), bodyText);
}

// A push text as the log keeps it: its first LoggedBodyBytes, as a body.
void LogText(const QString &AText, QJsonObject &AEntry)
{
    // The limit is measured in UTF-8 bytes, as for bodies, not in QString characters. "textSize"
    // is written just for a cut text, where the full length could not be seen otherwise.
    const QByteArray text = AText.toUtf8();
    if (text.size() <= LoggedBodyBytes) {
        AEntry.insert(QStringLiteral("text"), AText);
        return;
    }
    AEntry.insert(QStringLiteral("text"), QString::fromUtf8(text.left(LoggedBodyBytes)));
    AEntry.insert(QStringLiteral("textCut"), true);
    AEntry.insert(QStringLiteral("textSize"), double(text.size()));
}

// The push texts kept for tests take at most this much each list; the oldest go first.
constexpr qint64 MaxKeptPushBytes = 16LL * 1024 * 1024;

// Appends a text and drops the oldest until the list fits its limit. A QString character takes two
// bytes, so 16 MiB hold 8388608 characters. The newest text stays even if it exceeds the limit
// alone. ABytes must belong to AList and to no other list; OnPushText calls this under FPushMutex.
void KeepText(QStringList &AList, qint64 &ABytes, const QString &AText)
{
    AList.append(AText);
    ABytes += AText.size() * 2;
    while (AList.size() > 1 && ABytes > MaxKeptPushBytes)
        ABytes -= AList.takeFirst().size() * 2;
}

// An estimate from the parts that can grow large; headers and query are covered by the flat
// overhead. A body of 1000 characters counts 512 + 2000 = 2512. AppendLog adds this value when an
// entry comes and subtracts it when the entry goes, so it must depend on the entry alone or the
// running size would drift.
qint64 EntryBytes(const QJsonObject &AEntry)
{
    return EntryOverhead + AEntry.value(QStringLiteral("body")).toString().size() * 2
         + AEntry.value(QStringLiteral("bodyBase64")).toString().size() * 2
         + AEntry.value(QStringLiteral("text")).toString().size() * 2;
}

// The ids a request asks for: query values of names ending in "ID" that are whole numbers above 0.
QSet<qint64> AskedIDs(const TStandInRequest &ARequest)
{
    // "FarmID=7" and "farmid=7" both yield 7, while "ID=0", "ID=-3" and "ID=abc" yield nothing.
    // Ids in the path of the request are not looked at.
    QSet<qint64> ids;
    for (const auto &pair : ARequest.Query) {
        bool number = false;
        const qint64 id = pair.second.toLongLong(&number);
        if (number && id > 0 && pair.first.endsWith(QLatin1String("ID"), Qt::CaseInsensitive))
            ids.insert(id);
    }
    return ids;
}

// AObject with each "...id" member that holds one of AIDs moved to another id, and so each
// object of its arrays (a form's rows: a log's entries, an animal's reproductions) down to
// ADepth levels.
QJsonObject OfAnotherRecord(QJsonObject AObject, const QSet<qint64> &AIDs, bool &AChanged, int ADepth = 1)
{
    // Added to an id to turn it into another one: when the query asked for 7, a member "FarmID" of
    // 7 becomes 100007 and one of "7" becomes "100007". The kind of the JSON value is kept, so a
    // client's parsing is not what fails.
    constexpr qint64 Elsewhere = 100000;
    for (auto it = AObject.begin(); it != AObject.end(); ++it) {
        const QJsonValue value = it.value();
        // With ADepth 1 the rows of an array are changed, but arrays inside those rows are not. An
        // object held directly as a member is not entered at any depth.
        if (value.isArray() && ADepth > 0) {
            QJsonArray rows = value.toArray();
            for (qsizetype i = 0; i < rows.size(); ++i)
                if (rows.at(i).isObject())
                    rows.replace(i, OfAnotherRecord(rows.at(i).toObject(), AIDs, AChanged, ADepth - 1));
            *it = rows;
            continue;
        }
        if (!it.key().endsWith(QLatin1String("id"), Qt::CaseInsensitive))
            continue;
        // Ids may come as numbers or as text. For any other kind toString yields an empty text,
        // the conversion fails and the member is left as it is.
        bool number = value.isDouble();
        const qint64 id = number ? qint64(value.toDouble()) : value.toString().toLongLong(&number);
        if (!number || !AIDs.contains(id))
            continue;
        *it = value.isDouble() ? QJsonValue(double(id + Elsewhere)) : QJsonValue(QString::number(id + Elsewhere));
        AChanged = true;
    }
    return AObject;
}

// A stored record other than AID: every collection of the demo world holds records 1 and 2.
qint64 AnotherStoredID(qint64 AID)
{
    // 1 gives 2 and any other id, such as 7, gives 1, so the result differs from the id passed in.
    return AID == 1 ? 2 : 1;
}

// A save's answer (a validate envelope) made one for another record: each "...id" member of
// its "Data" object holding an id above 0, and a "DataId", names another stored record. The
// moved members go into AMoved with their new ids. False when the answer names no record.
bool SaveAnswerForAnother(QJsonObject &AAnswer, QJsonObject &AMoved)
{
    // Moves one member in place and notes its new id. An id of 0 or below names no record and
    // stays. The member keeps its kind, number or text, while AMoved holds the new id as a number
    // in either case.
    const auto move = [&AMoved](QJsonObject &AObject, const QString &AKey) {
        const QJsonValue value = AObject.value(AKey);
        bool number = value.isDouble();
        const qint64 id = number ? qint64(value.toDouble()) : value.toString().toLongLong(&number);
        if (!number || id <= 0)
            return;
        const qint64 other = AnotherStoredID(id);
        AObject.insert(AKey, value.isDouble() ? QJsonValue(double(other)) : QJsonValue(QString::number(other)));
        AMoved.insert(AKey, double(other));
    };
    if (AAnswer.contains(QStringLiteral("DataId")))
        move(AAnswer, QStringLiteral("DataId"));
    if (AAnswer.value(QStringLiteral("Data")).isObject()) {
        // A copy, as QJsonObject has value semantics, so it has to be inserted into the answer
        // again after the changes.
        QJsonObject data = AAnswer.value(QStringLiteral("Data")).toObject();
        for (const QString &key : data.keys())
            if (key.endsWith(QLatin1String("id"), Qt::CaseInsensitive))
                move(data, key);
        AAnswer.insert(QStringLiteral("Data"), data);
    }
    // Depends on AMoved being empty when the function is called, since it is read here as
    // "something was moved".
    return !AMoved.isEmpty();
}

// ABody, the answer to ARequest, made one for another record (TStandInFault::OtherRecord): the
// ids a query asked for, and the record a save's answer names.
QByteArray AnswerForAnotherRecord(const TStandInRequest &ARequest, const QByteArray &ABody, bool &AChanged, QJsonObject &AMoved)
{
    // Save answers are treated differently from query answers: the first name another record that
    // is stored, the second an id shifted by 100000.
    const QSet<qint64> ids = AskedIDs(ARequest);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(ABody, &error);
    // An HTML page, an empty body or broken JSON is passed through unchanged, and AChanged stays
    // as it was.
    if (error.error != QJsonParseError::NoError)
        return ABody;
    // Any verb but GET is first taken for a save. If its answer names no record, the ids of the
    // query are tried as for a GET.
    if (ARequest.Verb != "GET" && document.isObject()) {
        QJsonObject answer = document.object();
        if (SaveAnswerForAnother(answer, AMoved)) {
            AChanged = true;
            return QJsonDocument(answer).toJson(QJsonDocument::Compact);
        }
    }
    if (ids.isEmpty())
        return ABody;
    bool changed = false;
    QJsonDocument other;
    if (document.isObject()) {
        other.setObject(OfAnotherRecord(document.object(), ids, changed));
    } else {
        QJsonArray rows = document.array();
        // Depth 0 here matches depth 1 for an object at the top: in both cases the rows one array
        // down are the last level that is changed.
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows.at(i).isObject())
                rows.replace(i, OfAnotherRecord(rows.at(i).toObject(), ids, changed, 0));
        other.setArray(rows);
    }
    AChanged = AChanged || changed;
    // Without a change the original bytes go back, not a rewritten document, so spacing and member
    // order stay as the handler made them.
    return changed ? other.toJson(QJsonDocument::Compact) : ABody;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TStandInFault

TStandInFault TStandInFault::StatusJson(const QByteArray &AVerb, const QString &APath, int AStatus,
                                        const QJsonObject &ABody)
{
    // Fields not set here keep their defaults. AStatus has to be above 0 for the body to be used,
    // because Answer replaces the route's answer just for such a status.
    TStandInFault fault;
    fault.Verb = AVerb;
    fault.Path = APath;
    fault.Status = AStatus;
    fault.Body = QJsonDocument(ABody).toJson(QJsonDocument::Compact);
    fault.ContentType = "application/json; charset=utf-8";
    return fault;
}

TStandInFault TStandInFault::StatusHtml(const QByteArray &AVerb, const QString &APath, int AStatus,
                                        const QString &AHtml)
{
    TStandInFault fault;
    fault.Verb = AVerb;
    fault.Path = APath;
    fault.Status = AStatus;
    fault.Body = AHtml.toUtf8();
    fault.ContentType = "text/html; charset=utf-8";
    return fault;
}

// Builds status 500 with the members "ExceptionMessage" and "BugReport", the same body that
// FromJson makes from "exceptionMessage" and "bugReport".
TStandInFault TStandInFault::Exception(const QByteArray &AVerb, const QString &APath, const QString &AMessage,
                                       const QString &ABugReport)
{
    return StatusJson(AVerb, APath, 500,
                      QJsonObject{{QStringLiteral("ExceptionMessage"), AMessage},
                                  {QStringLiteral("BugReport"), ABugReport}});
}

// Reads a rule leniently: a missing member or one of the wrong kind takes its default, and
// negative numbers are raised to the lowest allowed value. Just a status out of range, an unknown
// "drop" and an unknown encoding are refused, with the reason in AError if the caller passed one.
std::optional<TStandInFault> TStandInFault::FromJson(const QJsonObject &AJson, QString *AError)
{
    auto fail = [&](const QString &AWhy) -> std::optional<TStandInFault> {
        if (AError)
            *AError = AWhy;
        return std::nullopt;
    };
    TStandInFault fault;
    fault.Verb = AJson.value(QStringLiteral("verb")).toString().toUpper().toLatin1();
    fault.Path = AJson.value(QStringLiteral("path")).toString();
    // Calls are counted from 1, so 0 or less becomes 1. "calls" of 0 means without end; MatchFault
    // evaluates both.
    fault.FirstCall = qMax(1, AJson.value(QStringLiteral("firstCall")).toInt(1));
    fault.Calls = qMax(0, AJson.value(QStringLiteral("calls")).toInt(0));
    fault.DelayMs = qMax(0, AJson.value(QStringLiteral("delayMs")).toInt(0));
    // 0 leaves the answer to the route, while the delay, drop, encoding and other delivery
    // settings of the rule still apply to it.
    fault.Status = AJson.value(QStringLiteral("status")).toInt(0);
    if (fault.Status != 0 && (fault.Status < 100 || fault.Status > 999))
        return fail(QStringLiteral("status out of range"));
    const QJsonValue body = AJson.value(QStringLiteral("body"));
    // An object or array is sent as JSON and a string as HTML; "contentType" further down can
    // change either.
    if (body.isObject() || body.isArray()) {
        fault.Body = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                                     : QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
        fault.ContentType = "application/json; charset=utf-8";
    } else if (body.isString()) {
        fault.Body = body.toString().toUtf8();
        fault.ContentType = "text/html; charset=utf-8";
    }
    // Comes after "body" and so replaces it when both are given. A status the rule names is kept;
    // 500 is filled in just where there is none.
    if (AJson.contains(QStringLiteral("exceptionMessage")) || AJson.contains(QStringLiteral("bugReport"))) {
        if (fault.Status == 0)
            fault.Status = 500;
        fault.Body = QJsonDocument(QJsonObject{{QStringLiteral("ExceptionMessage"),
                                                AJson.value(QStringLiteral("exceptionMessage")).toString()},
                                               {QStringLiteral("BugReport"),
                                                AJson.value(QStringLiteral("bugReport")).toString()}})
                         .toJson(QJsonDocument::Compact);
        fault.ContentType = "application/json; charset=utf-8";
    }
    // Read after both kinds of body, since each of them sets a content type that an explicit one
    // has to override.
    if (AJson.contains(QStringLiteral("contentType")))
        fault.ContentType = AJson.value(QStringLiteral("contentType")).toString().toLatin1();
    const QString drop = AJson.value(QStringLiteral("drop")).toString();
    if (drop == QLatin1String("before"))
        fault.Drop = TStandInDelivery::dBeforeAnswer;
    else if (drop == QLatin1String("mid"))
        fault.Drop = TStandInDelivery::dMidBody;
    else if (!drop.isEmpty() && drop != QLatin1String("none"))
        return fail(QStringLiteral("drop must be \"before\" or \"mid\""));
    if (!StandInEncodingFromName(AJson.value(QStringLiteral("encoding")).toString(), &fault.Encoding))
        return fail(QStringLiteral("unknown encoding"));
    fault.ContentTypeOverride = AJson.value(QStringLiteral("contentTypeOverride")).toString().toLatin1();
    fault.SlowBytes = qMax(0, AJson.value(QStringLiteral("slowBytes")).toInt(0));
    fault.SlowIntervalMs = qMax(0, AJson.value(QStringLiteral("slowIntervalMs")).toInt(0));
    fault.Chunked = AJson.value(QStringLiteral("chunked")).toBool(false);
    fault.OtherRecord = AJson.value(QStringLiteral("otherRecord")).toBool(false);
    return fault;
}

// Uses the names FromJson reads, so a rule can be listed and sent in again. The body is written as
// text even if it was an object; read back, it would count as HTML, but the content type written
// beside it restores the right one.
QJsonObject TStandInFault::ToJson() const
{
    QJsonObject json{{QStringLiteral("verb"), QString::fromLatin1(Verb)},
                     {QStringLiteral("path"), Path},
                     {QStringLiteral("firstCall"), FirstCall},
                     {QStringLiteral("calls"), Calls},
                     {QStringLiteral("delayMs"), DelayMs},
                     {QStringLiteral("status"), Status},
                     {QStringLiteral("body"), QString::fromUtf8(Body)},
                     {QStringLiteral("contentType"), QString::fromLatin1(ContentType)},
                     {QStringLiteral("drop"), Drop == TStandInDelivery::dBeforeAnswer ? QStringLiteral("before")
                                              : Drop == TStandInDelivery::dMidBody    ? QStringLiteral("mid")
                                                                                      : QStringLiteral("none")},
                     {QStringLiteral("encoding"), StandInEncodingName(Encoding)},
                     {QStringLiteral("contentTypeOverride"), QString::fromLatin1(ContentTypeOverride)},
                     {QStringLiteral("slowBytes"), SlowBytes},
                     {QStringLiteral("slowIntervalMs"), SlowIntervalMs},
                     {QStringLiteral("chunked"), Chunked},
                     {QStringLiteral("otherRecord"), OtherRecord}};
    return json;
}

// ---------------------------------------------------------------------------------------------
// TStandInJobScript

TStandInJobScript TStandInJobScript::FromJson(const QJsonObject &AJson, const TStandInJobScript &ADefaults)
{
    // Starts from the defaults, so a member missing in the JSON keeps the default's value.
    // OnFinished has no JSON form and reaches the result by this copy alone.
    TStandInJobScript script = ADefaults;
    script.Steps = qMax(0, AJson.value(QStringLiteral("steps")).toInt(script.Steps));
    script.IntervalMs = qMax(0, AJson.value(QStringLiteral("intervalMs")).toInt(script.IntervalMs));
    script.Fail = AJson.value(QStringLiteral("fail")).toBool(script.Fail);
    script.ErrorText = AJson.value(QStringLiteral("errorText")).toString(script.ErrorText);
    script.Base64 = AJson.value(QStringLiteral("base64")).toBool(script.Base64);
    script.WaitForSubscriberMs =
        qMax(0, AJson.value(QStringLiteral("waitForSubscriberMs")).toInt(script.WaitForSubscriberMs));
    return script;
}

TStandInJobScript TStandInJobScript::FromJson(const QJsonObject &AJson)
{
    return FromJson(AJson, TStandInJobScript());
}

// Leaves out OnFinished, which cannot be written as JSON. The "job" entry in the log shows a
// script in this form.
QJsonObject TStandInJobScript::ToJson() const
{
    return QJsonObject{{QStringLiteral("steps"), Steps},
                       {QStringLiteral("intervalMs"), IntervalMs},
                       {QStringLiteral("fail"), Fail},
                       {QStringLiteral("errorText"), ErrorText},
                       {QStringLiteral("base64"), Base64},
                       {QStringLiteral("waitForSubscriberMs"), WaitForSubscriberMs}};
}

// ---------------------------------------------------------------------------------------------
// TStandInServer

struct TStandInServer::TJob
{
    // Key of the job in FJobs and, in upper case with braces, the "workerid" of its messages.
    QUuid Id;
    QString Channel;
    // Name of an extra member that JobMessage adds to each message, with Subject as its value;
    // when empty, none is added.
    QString SubjectKey;
    QString Subject;
    TStandInJobScript Script;
    // Counts the calls of JobStep. The progress messages are 1 to Script.Steps; the call after
    // them ends the job.
    int Step = 0;
    // Set once by BeginJob, so that a second subscriber does not start a second chain of timers.
    bool Begun = false;
    // Timers still pending hold the job by shared pointer and fire even after it has left FJobs;
    // they check this flag and do nothing.
    bool Done = false;
};

// Sets up both servers and the built-in routes but opens no port, which is left to Listen. A route
// added between the two replaces a built-in one before the first request can arrive.
TStandInServer::TStandInServer(const TStandInOptions &AOptions, QObject *AParent)
    : QObject(AParent), FOptions(AOptions), FToday(AOptions.Today)
{
    // RefusePush and PushRefused measure time by this clock, so it has to run before either is
    // called.
    FClock.start();
    FTcpServer = new QTcpServer(this);
    connect(FTcpServer, &QTcpServer::newConnection, this, &TStandInServer::OnNewConnection);
    // This server does not listen on a port of its own. TakeUpgrade hands it sockets accepted by
    // FTcpServer, which is how HTTP and push share one port.
    FPushServer = new QWebSocketServer(QStringLiteral("StandInServer"), QWebSocketServer::NonSecureMode, this);
    connect(FPushServer, &QWebSocketServer::newConnection, this, &TStandInServer::OnNewPushConnection);
    RegisterStandInRoutes(*this);
}

TStandInServer::~TStandInServer()
{
    Close();
}

QString TStandInServer::DemoDataFolder()
{
    return QStringLiteral(KRD_STANDIN_DEMO_DATA);
}

// The day the world is set to, or the computer's date as long as none is set. In the second case
// the result changes at midnight.
QDate TStandInServer::Today() const
{
    QMutexLocker lock(&FTodayMutex);
    return FToday.isValid() ? FToday : QDate::currentDate();
}

// Moves the world to another day by loading it anew, since the data is loaded relative to a day.
// Changes made to stored collections by earlier requests are subject to that reload, so set the
// day before making them.
bool TStandInServer::SetToday(const QDate &ADay, QString *AError)
{
    if (!ADay.isValid()) {
        if (AError)
            *AError = QStringLiteral("No valid day");
        return false;
    }
    {
        // The lock ends with this block, before Seed runs: Seed calls Today, which takes the same
        // mutex and would wait for ever.
        QMutexLocker lock(&FTodayMutex);
        FToday = ADay;
    }
    return Seed(AError);
}

bool TStandInServer::Seed(QString *AError)
{
    // Without a data folder the store is left as it is, and this counts as success.
    if (FOptions.DataFolder.isEmpty())
        return true;
    const QDate today = Today();
    if (!FStore.LoadDirectory(FOptions.DataFolder, AError, today))
        return false;
    // Comes after loading, because the scale is applied to the records just loaded.
    if (!FOptions.Scale.IsEmpty())
        StandInApplyScale(FStore, FOptions.Scale, today);
    return true;
}

// Data first, then the log file, then the port: a client that can connect finds a filled store and
// its requests are logged. A failure at any of the steps returns false with the port closed.
bool TStandInServer::Listen(QString *AError)
{
    if (!Seed(AError))
        return false;
    if (!FOptions.LogFile.isEmpty()) {
        FLogFile.setFileName(FOptions.LogFile);
        // The log names users and what they sent: for the owner's eyes only.
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // The permissions given to open apply to a file it creates; setPermissions covers a file
        // that exists already. Append keeps the entries of earlier runs.
        if (!FLogFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, ownerOnly)
            || !FLogFile.setPermissions(ownerOnly)) {
            if (AError)
                *AError = QStringLiteral("Cannot open the log file %1: %2").arg(FOptions.LogFile, FLogFile.errorString());
            return false;
        }
    }
    if (!FTcpServer->listen(FOptions.Host, FOptions.Port)) {
        if (AError)
            *AError = FTcpServer->errorString();
        return false;
    }
    return true;
}

// Stops accepting first, so that no connection arrives while the existing ones are ended. Must run
// on the server's thread, as it deletes sockets directly.
void TStandInServer::Close()
{
    FTcpServer->close();
    {
        QMutexLocker lock(&FJobMutex);
        // Clearing FJobs does not stop timers that are already set; the flag makes them return
        // without publishing.
        for (const auto &job : std::as_const(FJobs))
            job->Done = true;
        FJobs.clear();
    }
    // The list is a copy, so connections may leave the server's children while it is walked.
    // OnNewConnection makes each connection a direct child, which is how they are found here.
    const QList<TStandInHttpConnection *> connections =
        findChildren<TStandInHttpConnection *>(QString(), Qt::FindDirectChildrenOnly);
    for (TStandInHttpConnection *connection : connections)
        connection->Abort();
    QList<QWebSocket *> sockets;
    {
        QMutexLocker lock(&FPushMutex);
        sockets = FPushClients.keys();
        // The map is emptied under the lock and the sockets are closed outside it, because closing
        // can lead to slots that take FPushMutex themselves.
        FPushClients.clear();
    }
    for (QWebSocket *socket : sockets) {
        // Cuts the signals to the server first, so that OnPushClosed does not run for a socket
        // that is deleted two lines further down.
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        delete socket;
    }
    // Upgrades still in their handshake go too, while the room they hold is there to give back.
    for (const QPointer<QTcpSocket> &socket : std::as_const(FHandedOver))
        delete socket.data();
    FHandedOver.clear();
}

// The port in use. With port 0 in the options the system picks a free one when Listen runs, and
// this is where to learn it.
quint16 TStandInServer::Port() const
{
    return FTcpServer->serverPort();
}

QHostAddress TStandInServer::Host() const
{
    return FTcpServer->serverAddress();
}

QUrl TStandInServer::BaseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(Host().toString());
    url.setPort(Port());
    return url;
}

void TStandInServer::AddUser(const QString &AName, const QString &APassword, int AGroupID, const QJsonObject &AExtra)
{
    FStore.AddUser(AName, APassword, AGroupID, AExtra);
}

void TStandInServer::AddRoute(const QByteArray &AVerb, const QString &APattern, TStandInHandler AHandler,
                              bool ARequireAuth)
{
    // The verb is stored in upper case and the pattern in segments, the form in which FindRoute
    // compares them.
    TRoute route{AVerb.toUpper(), Segments(APattern), std::move(AHandler), ARequireAuth};
    QMutexLocker lock(&FRouteMutex);
    for (TRoute &existing : FRoutes)
        if (existing.Verb == route.Verb && SamePattern(existing.Segments, route.Segments)) {
            // A later registration of the same verb and pattern replaces the earlier one, so
            // built-in resources can be overridden. The route keeps its place in the list, which
            // matters because the earlier of two equally literal patterns wins.
            existing = std::move(route);
            return;
        }
    FRoutes.append(std::move(route));
}

// Gives entries such as "GET /farms/{id}". Control routes are kept in a list of their own and are
// not included.
QStringList TStandInServer::RouteNames() const
{
    QMutexLocker lock(&FRouteMutex);
    QStringList names;
    for (const TRoute &route : FRoutes)
        names << QString::fromLatin1(route.Verb) + QStringLiteral(" /") + route.Segments.join(QLatin1Char('/'));
    return names;
}

void TStandInServer::AddControlRoute(const QByteArray &AVerb, const QString &APattern, TStandInHandler AHandler)
{
    // Control routes carry no login requirement, and Route checks neither login nor write right
    // for them. Whether they can be reached at all depends on EnableControl, which Answer tests.
    TRoute route{AVerb.toUpper(), Segments(APattern), std::move(AHandler), false};
    QMutexLocker lock(&FRouteMutex);
    for (TRoute &existing : FControlRoutes)
        if (existing.Verb == route.Verb && SamePattern(existing.Segments, route.Segments)) {
            existing = std::move(route);
            return;
        }
    FControlRoutes.append(std::move(route));
}

// Empty when the user has the right and the caller may go on; otherwise a finished 403 for the
// caller to return. ARequest.User has to be set by Authenticate before.
std::optional<TStandInResponse> TStandInServer::RequireRight(const TStandInRequest &ARequest, int ARightCode) const
{
    if (FStore.UserHasRight(ARequest.User, ARightCode))
        return std::nullopt;
    return TStandInResponse::Forbidden(
        QStringLiteral("The user %1 lacks the right %2.").arg(ARequest.User).arg(ARightCode));
}

// Relies on the name Authenticate put into the request, so it is of use just after a login.
QJsonObject TStandInServer::CurrentUser(const TStandInRequest &ARequest) const
{
    return FStore.FindUser(ARequest.User);
}

// --- faults ----------------------------------------------------------------------------------

int TStandInServer::AddFault(const TStandInFault &AFault)
{
    QMutexLocker lock(&FFaultMutex);
    // Ids count up and are not used again after a rule is removed, so the "fault" number in an old
    // log entry still means one rule.
    const int id = FNextFaultId++;
    FFaults.append({id, AFault, 0});
    return id;
}

bool TStandInServer::RemoveFault(int AId)
{
    QMutexLocker lock(&FFaultMutex);
    for (int i = 0; i < FFaults.size(); ++i)
        if (FFaults[i].Id == AId) {
            FFaults.removeAt(i);
            return true;
        }
    return false;
}

void TStandInServer::ClearFaults()
{
    QMutexLocker lock(&FFaultMutex);
    FFaults.clear();
    // Refusing push connections counts as a fault too, so clearing the faults ends it. A negative
    // value means that no refusal is set.
    FPushRefusedUntil = -1;
}

QList<QPair<int, TStandInFault>> TStandInServer::Faults() const
{
    QMutexLocker lock(&FFaultMutex);
    QList<QPair<int, TStandInFault>> result;
    for (const TFaultEntry &entry : FFaults)
        result.append({entry.Id, entry.Fault});
    return result;
}

// Finds the rule that applies to a request. The loop does not stop at the first hit, because each
// rule that fits counts its own calls; of those within their range the first added wins. ACount
// false looks without counting: Admit asks before Answer does, and counting in both would use up
// two calls for one request.
std::optional<TStandInServer::TFaultEntry> TStandInServer::MatchFault(const TStandInRequest &ARequest, bool ACount)
{
    const QString root = QLatin1String(ApiRoot);
    const bool underRoot = ARequest.Path == root || ARequest.Path.startsWith(root + QLatin1Char('/'));
    const QStringList full = Segments(ARequest.Path);
    const QStringList below = underRoot ? Segments(ARequest.Path.mid(root.size())) : QStringList();

    QMutexLocker lock(&FFaultMutex);
    std::optional<TFaultEntry> chosen;
    for (TFaultEntry &entry : FFaults) {
        const TStandInFault &fault = entry.Fault;
        if (!fault.Verb.isEmpty() && fault.Verb.compare(ARequest.Verb, Qt::CaseInsensitive) != 0)
            continue;
        // A rule without a path fits any resource request, even one outside the API root. A path
        // starting with "/restapi" is compared with the whole request path, any other with the
        // part below the root, so "/farms/{id}" can be written without the root.
        if (!fault.Path.isEmpty()) {
            const bool whole = fault.Path == QLatin1String("/restapi") || fault.Path.startsWith(QLatin1String("/restapi/"));
            if (!whole && !underRoot)
                continue;
            if (!MatchSegments(Segments(fault.Path), whole ? full : below, nullptr, nullptr))
                continue;
        }
        const int matched = entry.Matched + 1;
        if (ACount)
            entry.Matched = matched;
        // With FirstCall 3 and Calls 2 the rule applies to its third and fourth match: 3 and 4 are
        // at least 3 and below 3 + 2, while 5 is not. With Calls 0 it applies from the third on
        // without end.
        const bool inRange = matched >= fault.FirstCall && (fault.Calls <= 0 || matched < fault.FirstCall + fault.Calls);
        // Copies the entry, so the result stays valid after the lock is gone, even if the rule is
        // removed meanwhile.
        if (inRange && !chosen)
            chosen = entry;
    }
    return chosen;
}

void TStandInServer::RefusePush(int AMilliseconds, bool AAbortOpen)
{
    {
        QMutexLocker lock(&FFaultMutex);
        // A duration of 0 or less ends at once, since PushRefused asks for an elapsed time
        // strictly below this value. A new call replaces the time left from an earlier one.
        FPushRefusedUntil = FClock.elapsed() + qMax(0, AMilliseconds);
    }
    AppendLog(QJsonObject{{QStringLiteral("ws"), QStringLiteral("refuse")}, {QStringLiteral("ms"), AMilliseconds}});
    if (AAbortOpen)
        AbortPushConnections();
}

bool TStandInServer::PushRefused() const
{
    QMutexLocker lock(&FFaultMutex);
    return FPushRefusedUntil >= 0 && FClock.elapsed() < FPushRefusedUntil;
}

// Can be called from any thread; the work is done on the server's thread, to which the sockets
// belong. Returns how many connections were open.
int TStandInServer::AbortPushConnections()
{
    return InServerThread([this] { return DoAbortPush(); });
}

int TStandInServer::DoAbortPush()
{
    // Works on a copy of the keys: aborting a socket can lead to OnPushClosed, which takes
    // FPushMutex and erases from the map, so neither the lock nor an iterator may be held across
    // abort.
    QList<QWebSocket *> sockets;
    {
        QMutexLocker lock(&FPushMutex);
        sockets = FPushClients.keys();
    }
    for (QWebSocket *socket : sockets) {
        QString guid;
        {
            QMutexLocker lock(&FPushMutex);
            // Read before the abort, because afterwards the client may be gone from the map and
            // its guid with it.
            guid = FPushClients.value(socket).Guid;
        }
        AppendLog(QJsonObject{{QStringLiteral("ws"), QStringLiteral("abort")}, {QStringLiteral("guid"), guid}});
        socket->abort();
    }
    return static_cast<int>(sockets.size());
}

// --- log -------------------------------------------------------------------------------------

void TStandInServer::AppendLog(QJsonObject AEntry)
{
    // LogRequest brings its own time; entries of the push channel and of jobs get theirs here.
    if (!AEntry.contains(QStringLiteral("time")))
        AEntry.insert(QStringLiteral("time"), NowText());
    {
        QMutexLocker lock(&FLogMutex);
        FLog.append(AEntry);
        // The running size is kept beside the log, under its lock.
        qint64 bytes = property(LogBytesProperty).toLongLong() + EntryBytes(AEntry);
        // Drops from the front until both limits hold. The newest entry always stays, even if it
        // is larger than the limit by itself.
        while (FLog.size() > 1 && (bytes > MaxLogBytes || FLog.size() > MaxLogEntries)) {
            bytes -= EntryBytes(FLog.constFirst());
            FLog.removeFirst();
        }
        setProperty(LogBytesProperty, bytes);
        // One JSON object per line, flushed at once so that the file is current while the server
        // runs. The limits above and ClearLog affect the memory alone; the file keeps its lines.
        // Writing under the lock keeps the file in the order of the log.
        if (FLogFile.isOpen()) {
            FLogFile.write(QJsonDocument(AEntry).toJson(QJsonDocument::Compact));
            FLogFile.write("\n");
            FLogFile.flush();
        }
    }
    // Emitted after the lock is released, so a directly connected slot may call Log or Requests
    // without a deadlock. It runs on the thread that logged.
    Q_EMIT Logged(AEntry);
}

QList<QJsonObject> TStandInServer::Log() const
{
    QMutexLocker lock(&FLogMutex);
    return FLog;
}

// Picks the entries that have a "verb", which leaves out push events and protocol errors. The verb
// is compared exactly; the path may be given with or without the API root. An empty argument
// matches everything.
QList<QJsonObject> TStandInServer::Requests(const QByteArray &AVerb, const QString &APath) const
{
    QList<QJsonObject> result;
    for (const QJsonObject &entry : Log()) {
        if (!entry.contains(QStringLiteral("verb")))
            continue;
        if (!AVerb.isEmpty() && entry.value(QStringLiteral("verb")).toString() != QLatin1String(AVerb))
            continue;
        if (!APath.isEmpty()) {
            const QString path = entry.value(QStringLiteral("path")).toString();
            if (path != APath && path != QLatin1String(ApiRoot) + APath)
                continue;
        }
        result.append(entry);
    }
    return result;
}

// Picks the entries with a "ws" member, of one kind such as "subscribe" or "publish", or of all
// kinds when AKind is empty.
QList<QJsonObject> TStandInServer::PushEvents(const QString &AKind) const
{
    QList<QJsonObject> result;
    for (const QJsonObject &entry : Log())
        if (entry.contains(QStringLiteral("ws"))
            && (AKind.isEmpty() || entry.value(QStringLiteral("ws")).toString() == AKind))
            result.append(entry);
    return result;
}

void TStandInServer::ClearLog()
{
    QMutexLocker lock(&FLogMutex);
    FLog.clear();
    // The size has to be reset together with the list, or later entries would be dropped too
    // early. The sequence numbers of requests run on.
    setProperty(LogBytesProperty, qint64(0));
}

QString StandInLoggedAuthorization(const QByteArray &AValue)
{
    // A key of this process only: the fingerprints in a log file cannot be tried against guesses.
    static const QByteArray key = [] {
        // 32 bytes, filled as eight 32-bit numbers from the system's random source. The
        // surrounding static initialiser runs once, so equal headers give equal fingerprints for
        // as long as the process lives.
        QByteArray bytes(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        return bytes;
    }();
    const QByteArray value = AValue.trimmed();
    // "Basic abc" is shown as "Basic #" and 16 hex digits. The digest covers the whole trimmed
    // value, scheme included. Without a space the value may be nothing but a credential, so just
    // "#" and the digits are shown.
    const int space = value.indexOf(' ');
    const QByteArray scheme = space < 0 ? QByteArray() : value.left(space);
    const QByteArray print = QMessageAuthenticationCode::hash(value, key, QCryptographicHash::Sha256).toHex().left(16);
    return QString::fromLatin1(scheme.isEmpty() ? QByteArray("#" + print) : scheme + " #" + print);
}

// Records a request that failed as HTTP. The entry has no "verb", so Requests does not return it.
void TStandInServer::ProtocolError(const QByteArray &APeer, int AStatus, const QString &AWhy)
{
    AppendLog(QJsonObject{{QStringLiteral("protocolError"), AStatus},
                          {QStringLiteral("why"), AWhy},
                          {QStringLiteral("peer"), QString::fromLatin1(APeer)}});
}

// --- HTTP ------------------------------------------------------------------------------------

void TStandInServer::OnNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (FTcpServer->hasPendingConnections()) {
        QTcpSocket *socket = FTcpServer->nextPendingConnection();
        new TStandInHttpConnection(socket, this, this);
    }
}

// The order of the tests matters: Take comes last, so no room is taken for a wrong path or while
// push is refused. A true result obliges the caller to go on to TakeUpgrade, as otherwise the room
// would not come back.
bool TStandInServer::AcceptsUpgrade(const TStandInRequest &ARequest)
{
    // The connection's room is taken here; TakeUpgrade, which follows at once, ties it to the socket.
    return IsPushPath(ARequest.Path) && !PushRefused() && FPushBudget.Take(PushConnectionBytes);
}

void TStandInServer::TakeUpgrade(QTcpSocket *ASocket)
{
    // The connection object that held the socket goes away; the WebSocket server reads the
    // handshake from the socket's unread bytes.
    ASocket->setParent(this);
    // Remembered until OnNewPushConnection has matched the socket to its WebSocket. Close deletes
    // those that are still here.
    FHandedOver.append(ASocket);
    // The socket holds a whole frame at most; the kernel holds the rest back.
    ASocket->setReadBufferSize(PushReadBufferBytes);
    new TPushRoom(FPushBudget, PushConnectionBytes, ASocket);
    // A failed handshake closes the socket; one that became a WebSocket belongs to it by then.
    connect(ASocket, &QTcpSocket::disconnected, this, [this, ASocket] {
        if (ASocket->parent() == this)
            ASocket->deleteLater();
    });
    // Comes last, because from here on the handshake can be read, fail and close the socket; the
    // room and the handler for the disconnect have to be in place by then.
    FPushServer->handleConnection(ASocket);
}

bool TStandInServer::Authenticate(TStandInRequest &ARequest)
{
    // Admit and Route both ask for the login of a request. The flag makes the second call answer
    // from the first one's result, so one request makes at most one attempt at the store and a
    // wrong password is not counted twice.
    if (ARequest.LoginChecked)
        return !ARequest.User.isEmpty();
    ARequest.LoginChecked = true;
    const QByteArray authorization = ARequest.Header("Authorization").trimmed();
    // The scheme is matched without regard to case and must be followed by a space. Any other
    // scheme, or no header at all, means no login.
    if (authorization.size() < 6 || authorization.left(6).compare("Basic ", Qt::CaseInsensitive) != 0)
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(authorization.mid(6).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QString text = QString::fromUtf8(*decoded);
    // Splits at the first colon: "anna:a:b" is the user "anna" with the password "a:b". A user
    // name therefore cannot contain a colon.
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    QJsonObject user;
    // A lock lasts a minute of real time, whatever day the world is set to.
    const QDateTime now = QDateTime::currentDateTime();
    if (FStore.Login(text.left(colon), text.mid(colon + 1), ARequest.PeerAddress, now, &user)
        != TStandInStore::TLogin::Accepted)
        return false;
    // Taken from the stored record, not from what the client typed, so rights checks and log use
    // the name as it is stored.
    ARequest.User = user.value(QStringLiteral("UserName")).toString();
    return true;
}

// Decides from the header alone whether a request may go on. Empty means yes; otherwise the result
// is a 401 that is already logged. ABodyBytes is the announced length of the body that then stays
// unread.
std::optional<TStandInResponse> TStandInServer::Admit(TStandInRequest &ARequest, qint64 ABodyBytes)
{
    // Only the API's own resources need a login; a fault rule that answers the request answers
    // it before the login, as it did when the body was read first.
    const QString root = QLatin1String(ApiRoot);
    if (HasToken(ARequest.Header("Upgrade"), "websocket")
        || (ARequest.Path != root && !ARequest.Path.startsWith(root + QLatin1Char('/'))))
        return std::nullopt;
    // Looks without counting, since Answer will match the same request again. A rule with status 0
    // does not excuse from the login, because the route still answers then.
    if (const std::optional<TFaultEntry> fault = MatchFault(ARequest, false); fault && fault->Fault.Status > 0)
        return std::nullopt;
    const TRoute *match = nullptr;
    bool requireAuth = true;
    {
        QMutexLocker lock(&FRouteMutex);
        // The pointer leads into FRoutes and holds just while the lock does, so the one value
        // needed is copied before the block ends. A resource that does not exist asks for a login
        // as well: without one the client gets 401, not 404.
        match = FindRoute(FRoutes, ARequest, RequestSegments(ARequest, root), nullptr, nullptr);
        requireAuth = !match || match->RequireAuth;
    }
    // Authenticate stands first so that it also runs for routes that need no login; their handlers
    // then still see the user if valid credentials were sent.
    if (Authenticate(ARequest) || !requireAuth)
        return std::nullopt;
    {
        QMutexLocker lock(&FLogMutex);
        ARequest.Sequence = ++FSequence;
    }
    TStandInAnswer answer;
    answer.Response = TStandInResponse::Unauthorized();
    // A negative length is logged as if there were no body.
    LogRequest(ARequest, answer, std::nullopt, qMax<qint64>(0, ABodyBytes));
    return answer.Response;
}

TStandInAnswer TStandInServer::Answer(TStandInRequest &ARequest)
{
    {
        // The number is taken under the log's mutex, which Admit uses for the same counter, so no
        // two requests share one.
        QMutexLocker lock(&FLogMutex);
        ARequest.Sequence = ++FSequence;
    }
    TStandInAnswer answer;
    std::optional<TFaultEntry> fault;
    // An upgrade that arrives here was not taken over as a push connection; what follows works out
    // why and refuses it.
    const bool upgrade = HasToken(ARequest.Header("Upgrade"), "websocket");
    if (upgrade) {
        if (IsPushPath(ARequest.Path) && PushRefused()) {
            answer.Response = TStandInResponse::Text(503, QStringLiteral("Push connections are refused for now"));
            AppendLog(QJsonObject{{QStringLiteral("ws"), QStringLiteral("refused")}});
        } else if (IsPushPath(ARequest.Path) && ARequest.Verb == "GET") {
            // Not taken for want of room (AcceptsUpgrade).
            answer.Response = TStandInResponse::Text(503, QStringLiteral("Too many push connections at once"));
            answer.Response.SetHeader("Retry-After", "1");
            AppendLog(QJsonObject{{QStringLiteral("ws"), QStringLiteral("full")}});
        } else {
            answer.Response = TStandInResponse::NotFound(ARequest.Path);
        }
        answer.Response.SetHeader("Connection", "close");
    } else if (IsControlPath(ARequest.Path)) {
        // Control requests do not pass the fault rules, so a rule without a path cannot block the
        // request that removes it. With control disabled the path looks like an unknown one.
        answer.Response = FOptions.EnableControl ? DispatchControl(ARequest) : TStandInResponse::NotFound(ARequest.Path);
    } else {
        fault = MatchFault(ARequest);
        // A rule with a status replaces the route altogether: no login is checked, no handler runs
        // and the store stays unchanged.
        if (fault && fault->Fault.Status > 0) {
            answer.Response.Status = fault->Fault.Status;
            answer.Response.Body = fault->Fault.Body;
            answer.Response.ContentType = fault->Fault.ContentType;
        } else {
            answer.Response = Dispatch(ARequest);
        }
        if (fault) {
            const TStandInFault &rule = fault->Fault;
            // Runs on the plain body, before any encoding, because it has to parse the JSON.
            if (rule.OtherRecord)
                answer.Response.Body = AnswerForAnotherRecord(ARequest, answer.Response.Body, answer.OtherRecord, answer.OtherIds);
            if (rule.Encoding != TStandInEncoding::None) {
                QByteArray header;
                answer.Response.Body = StandInEncode(answer.Response.Body, rule.Encoding, &header);
                answer.Response.SetHeader("Content-Encoding", header);
            }
            // Applies to whichever answer was made, the rule's or the route's, while the rule's
            // ContentType counts just together with its status.
            if (!rule.ContentTypeOverride.isEmpty())
                answer.Response.ContentType = rule.ContentTypeOverride;
            // Nothing waits or is dropped here. The settings travel with the answer and are left
            // to whoever sends it.
            answer.Delivery.DelayMs = rule.DelayMs;
            answer.Delivery.Drop = rule.Drop;
            answer.Delivery.SlowBytes = rule.SlowBytes;
            answer.Delivery.SlowIntervalMs = rule.SlowIntervalMs;
            answer.Delivery.Chunked = rule.Chunked;
        }
    }
    // Logged when the answer is made, before it is delivered, so an answer that is delayed or
    // dropped has its entry already.
    LogRequest(ARequest, answer, fault, 0);
    return answer;
}

// One line of the log for a request and its answer; AUnreadBody: the length of a body refused
// from the header and never read.
void TStandInServer::LogRequest(const TStandInRequest &ARequest, const TStandInAnswer &AAnswer,
                                const std::optional<TFaultEntry> &AFault, qint64 AUnreadBody)
{
    const TStandInAnswer &answer = AAnswer;
    const std::optional<TFaultEntry> &fault = AFault;
    QJsonObject query;
    // JSON members are unique, so of a query name that is repeated the last value stays in the
    // log.
    for (const auto &pair : std::as_const(ARequest.Query))
        query.insert(pair.first, IsSecretKey(pair.first) ? QStringLiteral("***") : pair.second);
    QJsonObject headers;
    for (const auto &header : std::as_const(ARequest.Headers)) {
        const QString name = QString::fromLatin1(header.first);
        // Credentials are logged as a fingerprint: tests can tell which were sent, a reader of
        // the log cannot use them.
        const bool credential = name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0
                             || name.compare(QLatin1String("Proxy-Authorization"), Qt::CaseInsensitive) == 0
                             || name.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0;
        const QString value = credential ? StandInLoggedAuthorization(header.second) : QString::fromLatin1(header.second);
        // A header that occurs several times becomes one member, its values joined by ", " in the
        // order they arrived.
        headers.insert(name, headers.contains(name) ? headers.value(name).toString() + QStringLiteral(", ") + value
                                                    : value);
    }
    QJsonObject entry{{QStringLiteral("time"), NowText()},
                      {QStringLiteral("seq"), ARequest.Sequence},
                      {QStringLiteral("verb"), QString::fromLatin1(ARequest.Verb)},
                      {QStringLiteral("path"), ARequest.Path},
                      {QStringLiteral("query"), query},
                      {QStringLiteral("headers"), headers}};
    LogBody(ARequest.Body, entry);
    if (AUnreadBody > 0) {
        // Replaces the 0 that LogBody wrote for the empty body.
        entry.insert(QStringLiteral("bodySize"), double(AUnreadBody));
        entry.insert(QStringLiteral("bodyUnread"), true);
    }
    const bool dropped = answer.Delivery.Drop == TStandInDelivery::dBeforeAnswer;
    // Status 0 stands for a client that got no answer. A drop in the middle of the body keeps its
    // status, because the header was sent.
    entry.insert(QStringLiteral("status"), dropped ? 0 : answer.Response.Status);
    if (!ARequest.User.isEmpty())
        entry.insert(QStringLiteral("user"), ARequest.User);
    if (fault) {
        entry.insert(QStringLiteral("fault"), fault->Id);
        if (AAnswer.OtherRecord)
            entry.insert(QStringLiteral("otherRecord"), true);
        if (!AAnswer.OtherIds.isEmpty())
            entry.insert(QStringLiteral("otherIds"), AAnswer.OtherIds);
        if (answer.Delivery.Drop != TStandInDelivery::dNone)
            entry.insert(QStringLiteral("drop"), dropped ? QStringLiteral("before") : QStringLiteral("mid"));
    }
    AppendLog(entry);
}

TStandInResponse TStandInServer::Dispatch(TStandInRequest &ARequest)
{
    const QString root = QLatin1String(ApiRoot);
    // The slash is part of the test, so a path that merely begins with the same letters as the
    // root is not found.
    if (ARequest.Path != root && !ARequest.Path.startsWith(root + QLatin1Char('/')))
        return TStandInResponse::NotFound(ARequest.Path);
    ARequest.ResourcePath = ARequest.Path.mid(root.size());
    if (ARequest.ResourcePath.isEmpty())
        ARequest.ResourcePath = QStringLiteral("/");
    QList<TRoute> routes;
    {
        QMutexLocker lock(&FRouteMutex);
        // A copy, so the lock is not held while the handler runs: a handler may call AddRoute, and
        // the matched route stays valid even if the list changes.
        routes = FRoutes;
    }
    return Route(routes, ARequest, RequestSegments(ARequest, root), false);
}

TStandInResponse TStandInServer::DispatchControl(TStandInRequest &ARequest)
{
    ARequest.ResourcePath = ARequest.Path.mid(static_cast<int>(strlen("/__control")));
    QList<TRoute> routes;
    {
        QMutexLocker lock(&FRouteMutex);
        routes = FControlRoutes;
    }
    // The last argument turns off the checks of login and write right.
    return Route(routes, ARequest, RequestSegments(ARequest, QStringLiteral("/__control")), true);
}

// Returns a pointer into ARoutes, valid as long as that list is not changed, or null. AAllowed
// collects the verbs of routes that fit the path but not the verb, from which Route makes a 405
// instead of a 404.
const TStandInServer::TRoute *TStandInServer::FindRoute(const QList<TRoute> &ARoutes, const TStandInRequest &ARequest,
                                                        const QStringList &ASegments, QMap<QString, QString> *AParams,
                                                        QStringList *AAllowed)
{
    const TRoute *match = nullptr;
    // HEAD is answered by a HEAD route, else by the GET route without its body.
    const QList<QByteArray> verbs = ARequest.Verb == "HEAD" ? QList<QByteArray>{"HEAD", "GET"}
                                                            : QList<QByteArray>{ARequest.Verb};
    for (const QByteArray &verb : verbs) {
        int bestLiterals = -1;
        for (const TRoute &route : ARoutes) {
            // A fresh map for each route, since a match that fails half way can leave values
            // behind.
            QMap<QString, QString> found;
            int literals = 0;
            if (!MatchSegments(route.Segments, ASegments, &found, &literals))
                continue;
            if (route.Verb != verb) {
                if (AAllowed && !AAllowed->contains(QString::fromLatin1(route.Verb)))
                    AAllowed->append(QString::fromLatin1(route.Verb));
                continue;
            }
            // The most literal pattern wins ("/farms/editform" before "/farms/{id}").
            if (literals > bestLiterals) {
                // "/farms/{id}" has one literal and "/farms/editform" two, so the path
                // /farms/editform goes to the second whatever the order of registration. On a tie
                // the earlier route stays, because the count has to be strictly higher.
                match = &route;
                bestLiterals = literals;
                if (AParams)
                    *AParams = found;
            }
        }
        // For HEAD this stops after a HEAD route was found; the GET routes are tried just when
        // there is none.
        if (match)
            break;
    }
    return match;
}

// Checks in a fixed order: login, then existence and verb, then the write right, then the handler.
// A client without a login thus cannot find out which resources exist.
TStandInResponse TStandInServer::Route(QList<TRoute> &ARoutes, TStandInRequest &ARequest, const QStringList &ASegments,
                                       bool AControl)
{
    QMap<QString, QString> params;
    QStringList allowed;
    const TRoute *match = FindRoute(ARoutes, ARequest, ASegments, &params, &allowed);
    if (!AControl) {
        const bool authenticated = Authenticate(ARequest);
        if ((!match || match->RequireAuth) && !authenticated)
            return TStandInResponse::Unauthorized();
    }
    if (!match)
        return allowed.isEmpty() ? TStandInResponse::NotFound(ARequest.Path)
                                 : TStandInResponse::MethodNotAllowed(allowed);
    ARequest.Params = params;
    // Checked with the verb of the route, not of the request, so HEAD cannot get round the right
    // that GET needs.
    if (!AControl && NeedsWriteRight(match->Verb, match->Segments))
        if (auto refused = RequireRight(ARequest, StandInFarmWriteRight))
            return *refused;
    // An exception of a handler becomes an answer with the server's error form. Left alone it
    // would pass into Qt's event loop, which does not support exceptions.
    try {
        return match->Handler(ARequest, *this);
    } catch (const std::exception &error) {
        return TStandInResponse::ServerException(
            QString::fromUtf8(error.what()),
            QStringLiteral("StandInServer %1 %2 at %3")
                .arg(QString::fromLatin1(ARequest.Verb), ARequest.Path, NowText()));
    } catch (...) {
        return TStandInResponse::ServerException(
            QStringLiteral("Unknown error"),
            QStringLiteral("StandInServer %1 %2 at %3")
                .arg(QString::fromLatin1(ARequest.Verb), ARequest.Path, NowText()));
    }
}

// --- push ------------------------------------------------------------------------------------

template <typename F> auto TStandInServer::InServerThread(F AFunction) -> decltype(AFunction())
{
    // A blocking queued call to one's own thread would wait for itself, so the function is called
    // directly there.
    if (QThread::currentThread() == thread())
        return AFunction();
    decltype(AFunction()) result{};
    // The caller waits until the function has run, which is why capturing by reference is enough.
    // The server's event loop has to be running, and the caller must not hold a mutex the function
    // takes, or both threads wait for ever.
    QMetaObject::invokeMethod(this, [&] { result = AFunction(); }, Qt::BlockingQueuedConnection);
    return result;
}

void TStandInServer::OnNewPushConnection()
{
    while (FPushServer->hasPendingConnections()) {
        QWebSocket *socket = FPushServer->nextPendingConnection();
        socket->setParent(this);
        socket->setMaxAllowedIncomingFrameSize(MaxPushMessageBytes);
        socket->setMaxAllowedIncomingMessageSize(MaxPushMessageBytes);
        // The WebSocket uses the TCP socket but does not own it; make it the owner, so that the
        // TCP socket lives exactly as long as the WebSocket that refers to it.
        for (int i = FHandedOver.size() - 1; i >= 0; --i) {
            // Socket and WebSocket are matched by the peer's address and port. The loop runs
            // backwards because removeAt shifts the entries behind it; entries whose socket is
            // gone are cleared on the way.
            QTcpSocket *tcp = FHandedOver[i];
            if (!tcp) {
                FHandedOver.removeAt(i);
            } else if (tcp->peerPort() == socket->peerPort() && tcp->peerAddress() == socket->peerAddress()) {
                // With the new parent, the handler set in TakeUpgrade sees that the socket is no
                // longer the server's and leaves its deletion to the WebSocket. The room, a child
                // of the TCP socket, goes along with it.
                tcp->setParent(socket);
                FHandedOver.removeAt(i);
                // A ping is answered with a pong: a peer that sends pings and reads nothing
                // would have its pongs pile up here.
                connect(tcp, &QTcpSocket::readyRead, socket, [this, socket] { CheckPushBacklog(socket); });
            }
        }
        TPushClient client;
        client.Guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        {
            QMutexLocker lock(&FPushMutex);
            // Registered before the signals are connected, as OnPushText and OnPushClosed ignore a
            // socket that is not in the map.
            FPushClients.insert(socket, client);
        }
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &AText) { OnPushText(socket, AText); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { OnPushClosed(socket); });
        AppendLog(QJsonObject{{QStringLiteral("ws"), QStringLiteral("connect")}, {QStringLiteral("guid"), client.Guid}});
        // The first message a client gets. It carries the guid under which the log and
        // Subscriptions list this connection.
        socket->sendTextMessage(
            Compact(QJsonObject{{QStringLiteral("op"), QStringLiteral("welcome")}, {QStringLiteral("guid"), client.Guid}}));
    }
}

void TStandInServer::OnPushText(QWebSocket *ASocket, const QString &AText)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(AText.toUtf8(), &error);
    const QJsonObject message = document.object();
    // Stays empty for text that is not a JSON object. Such text, like an object with an unknown
    // "op", is kept below as an identification.
    const QString op = error.error == QJsonParseError::NoError && document.isObject()
                           ? message.value(QStringLiteral("op")).toString()
                           : QString();
    QString guid;
    QString subscribed;
    QJsonObject entry;
    {
        QMutexLocker lock(&FPushMutex);
        auto it = FPushClients.find(ASocket);
        if (it == FPushClients.end())
            return;
        guid = it->Guid;
        const QString channel = message.value(QStringLiteral("channel")).toString();
        if (op == QLatin1String("subscribe")) {
            // A repeated subscription is logged again but stored once, so one unsubscribe is
            // enough to end it.
            if (!channel.isEmpty() && !it->Channels.contains(channel))
                it->Channels.append(channel);
            subscribed = channel;
            entry = {{QStringLiteral("ws"), QStringLiteral("subscribe")}, {QStringLiteral("channel"), channel}};
        } else if (op == QLatin1String("unsubscribe")) {
            it->Channels.removeAll(channel);
            entry = {{QStringLiteral("ws"), QStringLiteral("unsubscribe")}, {QStringLiteral("channel"), channel}};
        } else if (op == QLatin1String("message")) {
            const QString text = message.value(QStringLiteral("text")).toString();
            KeepText(FPushMessages, FPushMessageBytes, text);
            entry = {{QStringLiteral("ws"), QStringLiteral("message")}};
            LogText(text, entry);
        } else {
            // Anything else is the identification text, kept exactly as it came.
            KeepText(FIdentifications, FIdentificationBytes, AText);
            entry = {{QStringLiteral("ws"), QStringLiteral("identification")}};
            LogText(AText, entry);
        }
    }
    entry.insert(QStringLiteral("guid"), guid);
    AppendLog(entry);
    // Done after the lock is released and the subscription logged, so a job's messages follow the
    // "subscribe" entry in the log.
    if (!subscribed.isEmpty())
        StartWaitingJobs(subscribed);
}

void TStandInServer::OnPushClosed(QWebSocket *ASocket)
{
    QString guid;
    {
        QMutexLocker lock(&FPushMutex);
        auto it = FPushClients.find(ASocket);
        // The client was already taken out, so there is nothing to log a second time.
        if (it == FPushClients.end())
            return;
        guid = it->Guid;
        FPushClients.erase(it);
    }
    QJsonObject entry{{QStringLiteral("ws"), QStringLiteral("disconnect")}, {QStringLiteral("guid"), guid}};
    // Why the server closed it, e.g. 1009 for a message above the bound.
    if (ASocket->closeCode() != QWebSocketProtocol::CloseCodeNormal) {
        entry.insert(QStringLiteral("closeCode"), int(ASocket->closeCode()));
        entry.insert(QStringLiteral("closeReason"), ASocket->closeReason());
    }
    AppendLog(entry);
    // Deleted later, not at once, because this runs inside a signal of the same socket. Its TCP
    // socket and the room that hangs on it go with it.
    ASocket->deleteLater();
}

// Aborts a client that leaves too much unread and returns false; the caller must not send to it
// then. Runs before each publish and whenever bytes arrive from the client, so the backlog is
// bounded for both publishes and pongs.
bool TStandInServer::CheckPushBacklog(QWebSocket *ASocket)
{
    if (ASocket->bytesToWrite() <= MaxPushBacklogBytes)
        return true;
    QString guid;
    {
        QMutexLocker lock(&FPushMutex);
        guid = FPushClients.value(ASocket).Guid;
    }
    AppendLog(QJsonObject{{QStringLiteral("ws"), QStringLiteral("abort")},
                          {QStringLiteral("guid"), guid},
                          {QStringLiteral("why"), QStringLiteral("unread answers")}});
    ASocket->abort();
    return false;
}

int TStandInServer::Publish(const QString &AChannel, const QString &AText)
{
    return InServerThread([&] { return DoPublish(AChannel, AText); });
}

// Runs on the server's thread. Returns the number of subscribers found, including any that is
// aborted for its backlog instead of being served. Without subscribers the text is not kept for
// later; the log shows it with 0 receivers.
int TStandInServer::DoPublish(const QString &AChannel, const QString &AText)
{
    // Collected under the lock and served outside it, because CheckPushBacklog takes FPushMutex
    // and an abort can change the map.
    QList<QWebSocket *> receivers;
    {
        QMutexLocker lock(&FPushMutex);
        for (auto it = FPushClients.cbegin(); it != FPushClients.cend(); ++it)
            if (it->Channels.contains(AChannel))
                receivers.append(it.key());
    }
    const QString frame = Compact(QJsonObject{{QStringLiteral("op"), QStringLiteral("publish")},
                                              {QStringLiteral("channel"), AChannel},
                                              {QStringLiteral("text"), AText}});
    for (QWebSocket *socket : std::as_const(receivers))
        if (CheckPushBacklog(socket))
            socket->sendTextMessage(frame);
    QJsonObject entry{{QStringLiteral("ws"), QStringLiteral("publish")},
                      {QStringLiteral("channel"), AChannel},
                      {QStringLiteral("receivers"), static_cast<int>(receivers.size())}};
    LogText(AText, entry);
    AppendLog(entry);
    return static_cast<int>(receivers.size());
}

QStringList TStandInServer::IdentificationTexts() const
{
    QMutexLocker lock(&FPushMutex);
    return FIdentifications;
}

QStringList TStandInServer::PushMessages() const
{
    QMutexLocker lock(&FPushMutex);
    return FPushMessages;
}

// Maps the guid of each open connection to its channels. A connection without a subscription
// appears with an empty list.
QMap<QString, QStringList> TStandInServer::Subscriptions() const
{
    QMutexLocker lock(&FPushMutex);
    QMap<QString, QStringList> result;
    for (const TPushClient &client : FPushClients)
        result.insert(client.Guid, client.Channels);
    return result;
}

bool TStandInServer::IsSubscribed(const QString &AChannel) const
{
    QMutexLocker lock(&FPushMutex);
    for (const TPushClient &client : FPushClients)
        if (client.Channels.contains(AChannel))
            return true;
    return false;
}

int TStandInServer::PushConnectionCount() const
{
    QMutexLocker lock(&FPushMutex);
    return static_cast<int>(FPushClients.size());
}

// --- jobs ------------------------------------------------------------------------------------

void TStandInServer::SetJobScript(const QString &AResourcePath, const TStandInJobScript &AScript)
{
    QMutexLocker lock(&FJobMutex);
    FJobScripts.insert(AResourcePath, AScript);
}

TStandInJobScript TStandInServer::JobScript(const QString &AResourcePath) const
{
    // A script set for this very path wins, then the one stored under an empty path, which serves
    // as a general default, then the built-in values.
    QMutexLocker lock(&FJobMutex);
    if (FJobScripts.contains(AResourcePath))
        return FJobScripts.value(AResourcePath);
    return FJobScripts.value(QString(), TStandInJobScript());
}

// Registers a job and returns its id at once; nothing has been published by then. May be called
// from any thread, since the rest is queued to the server's thread.
QUuid TStandInServer::StartJob(const QString &AChannel, const TStandInJobScript &AScript, const QString &ASubjectKey,
                               const QString &ASubject)
{
    auto job = std::make_shared<TJob>();
    job->Id = QUuid::createUuid();
    job->Channel = AChannel;
    job->SubjectKey = ASubjectKey;
    job->Subject = ASubject;
    job->Script = AScript;
    {
        QMutexLocker lock(&FJobMutex);
        // Entered before the id is returned, so TerminateJob finds the job even if it is called
        // before DoStartJob has run.
        FJobs.insert(job->Id, job);
    }
    // Queued also from the server thread: the start request's answer goes out first.
    QMetaObject::invokeMethod(this, [this, job] { DoStartJob(job); }, Qt::QueuedConnection);
    return job->Id;
}

void TStandInServer::DoStartJob(const std::shared_ptr<TJob> &AJob)
{
    // The job may have been terminated, or the server closed, while the call was in the queue.
    if (AJob->Done)
        return;
    AppendLog(QJsonObject{{QStringLiteral("ws"), QStringLiteral("job")},
                          {QStringLiteral("workerid"), AJob->Id.toString(QUuid::WithBraces).toUpper()},
                          {QStringLiteral("channel"), AJob->Channel},
                          {QStringLiteral("script"), AJob->Script.ToJson()}});
    if (IsSubscribed(AJob->Channel)) {
        BeginJob(AJob);
        return;
    }
    // Without a subscriber the job waits: StartWaitingJobs begins it when one comes, and this
    // timer then finds Begun set and does nothing. If none comes in time the job ends with a log
    // entry, publishes nothing and does not run OnFinished.
    QTimer::singleShot(AJob->Script.WaitForSubscriberMs, this, [this, AJob] {
        if (!AJob->Begun && !AJob->Done) {
            AppendLog(QJsonObject{{QStringLiteral("ws"), QStringLiteral("job-expired")},
                                  {QStringLiteral("workerid"), AJob->Id.toString(QUuid::WithBraces).toUpper()}});
            EndJob(AJob);
        }
    });
}

void TStandInServer::StartWaitingJobs(const QString &AChannel)
{
    // Gathered under the lock and begun after it, so that FJobMutex is not held while the jobs are
    // started.
    QList<std::shared_ptr<TJob>> waiting;
    {
        QMutexLocker lock(&FJobMutex);
        for (const auto &job : std::as_const(FJobs))
            if (job->Channel == AChannel && !job->Begun && !job->Done)
                waiting.append(job);
    }
    for (const auto &job : std::as_const(waiting))
        BeginJob(job);
}

void TStandInServer::BeginJob(const std::shared_ptr<TJob> &AJob)
{
    // A subscription can arrive between StartJob and DoStartJob and begin the job first; the
    // second call then stops here.
    if (AJob->Begun || AJob->Done)
        return;
    AJob->Begun = true;
    QTimer::singleShot(AJob->Script.IntervalMs, this, [this, AJob] { JobStep(AJob); });
}

// Adds the worker id and the subject to the given members. A first progress message reads like
// {"finished":false,"message":"Processing 1 of 3","workerid":"{...}"}. With Base64 set, the whole
// JSON text is encoded, not single members.
QString TStandInServer::JobMessage(const TJob &AJob, const QJsonObject &AMembers) const
{
    QJsonObject message = AMembers;
    message.insert(QStringLiteral("workerid"), AJob.Id.toString(QUuid::WithBraces).toUpper());
    if (!AJob.SubjectKey.isEmpty())
        message.insert(AJob.SubjectKey, AJob.Subject);
    const QByteArray json = QJsonDocument(message).toJson(QJsonDocument::Compact);
    return AJob.Script.Base64 ? QString::fromLatin1(json.toBase64()) : QString::fromUtf8(json);
}

// With Steps 2 and an interval of 500 ms, the progress messages come about 500 and 1000 ms after
// the job began and the final one at 1500 ms. With Steps 0 the first call is already the final
// one.
void TStandInServer::JobStep(const std::shared_ptr<TJob> &AJob)
{
    if (AJob->Done)
        return;
    ++AJob->Step;
    const int steps = AJob->Script.Steps;
    if (AJob->Step <= steps) {
        DoPublish(AJob->Channel,
                  JobMessage(*AJob, QJsonObject{{QStringLiteral("message"),
                                                 QStringLiteral("Processing %1 of %2").arg(AJob->Step).arg(steps)},
                                                {QStringLiteral("finished"), false}}));
        QTimer::singleShot(AJob->Script.IntervalMs, this, [this, AJob] { JobStep(AJob); });
        return;
    }
    // A failing job ends with an "error" member and without "finished", and OnFinished is not run,
    // so the world stays as it was.
    if (AJob->Script.Fail)
        DoPublish(AJob->Channel, JobMessage(*AJob, QJsonObject{{QStringLiteral("error"), AJob->Script.ErrorText}}));
    else {
        // Runs before the final message, so a client that reloads its data on "finished" already
        // sees the changed world.
        if (AJob->Script.OnFinished)
            AJob->Script.OnFinished(*this);
        DoPublish(AJob->Channel, JobMessage(*AJob, QJsonObject{{QStringLiteral("message"), QStringLiteral("Finished")},
                                                               {QStringLiteral("finished"), true}}));
    }
    EndJob(AJob);
}

void TStandInServer::EndJob(const std::shared_ptr<TJob> &AJob)
{
    // Set before the removal, as timers that still hold the job look at this flag and not at the
    // map.
    AJob->Done = true;
    QMutexLocker lock(&FJobMutex);
    FJobs.remove(AJob->Id);
}

// Returns false for an id that is unknown or whose job has ended. A job that has begun publishes
// "Terminated" as its last message; one still waiting for a subscriber ends without a message.
// OnFinished runs in neither case.
bool TStandInServer::TerminateJob(const QUuid &AWorkerID)
{
    return InServerThread([&] {
        std::shared_ptr<TJob> job;
        {
            QMutexLocker lock(&FJobMutex);
            job = FJobs.value(AWorkerID);
        }
        if (!job || job->Done)
            return false;
        if (job->Begun)
            DoPublish(job->Channel, JobMessage(*job, QJsonObject{{QStringLiteral("message"), QStringLiteral("Terminated")},
                                                                 {QStringLiteral("finished"), true}}));
        EndJob(job);
        return true;
    });
}

// Includes jobs that still wait for a subscriber.
int TStandInServer::RunningJobCount() const
{
    QMutexLocker lock(&FJobMutex);
    return static_cast<int>(FJobs.size());
}

// ---------------------------------------------------------------------------------------------
// TStandInServerThread

TStandInServerThread::TStandInServerThread(const TStandInOptions &AOptions) : FOptions(AOptions)
{
}

TStandInServerThread::~TStandInServerThread()
{
    Stop();
}

// Starts the thread and waits until the server listens or has failed to, so BaseUrl and Url are
// usable as soon as this returns true.
bool TStandInServerThread::Start(QString *AError)
{
    start();
    // Waits for run to release the semaphore. FListening, FPort and FError are written before
    // that, so they can be read from here on without a lock.
    FReady.acquire();
    if (!FListening) {
        // After a failure run returns by itself; waiting for it leaves the thread finished, not
        // just finishing.
        wait();
        if (AError)
            *AError = FError;
        return false;
    }
    return true;
}

void TStandInServerThread::Stop()
{
    if (isRunning()) {
        // Ends the event loop in run, which then closes the server. The wait returns after the
        // server object has been destroyed on its own thread.
        quit();
        wait();
    }
}

QUrl TStandInServerThread::BaseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(FOptions.Host.toString());
    // The port the server really got, which matters when the options ask for port 0. It is 0 when
    // listening failed.
    url.setPort(FPort);
    return url;
}

QUrl TStandInServerThread::Url(const QString &AResourcePath) const
{
    QUrl url = BaseUrl();
    // "/farms?FarmID=1" is split at the first question mark. Given to setPath whole, the "?" would
    // be encoded as part of the path and the query would be lost.
    const int question = AResourcePath.indexOf(QLatin1Char('?'));
    url.setPath(QLatin1String(TStandInServer::ApiRoot) + (question < 0 ? AResourcePath : AResourcePath.left(question)),
                QUrl::TolerantMode);
    if (question >= 0)
        url.setQuery(AResourcePath.mid(question + 1), QUrl::TolerantMode);
    return url;
}

// The server is a local variable here so that it, its sockets and its timers are created, used and
// destroyed on this thread, as Qt requires of objects with thread affinity.
void TStandInServerThread::run()
{
    TStandInServer server(FOptions);
    FListening = server.Listen(&FError);
    FPort = FListening ? server.Port() : 0;
    // Points to the local server, so it is valid from here until the event loop has ended and is
    // set back to null before the server goes.
    FServer = FListening ? &server : nullptr;
    // Released on success and failure alike; otherwise Start would wait for ever after a failed
    // Listen.
    FReady.release();
    if (!FListening)
        return;
    exec();
    server.Close();
    FServer = nullptr;
}
