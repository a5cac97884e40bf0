/*
 * Serves HTTP/1.x on one TCP socket per connection object: bytes are parsed into a request, a host
 * object supplies the answer, and the answer is written back whole, chunked, slowed, delayed or
 * cut off. Process drives a state machine from header through body or chunks to the answer and
 * back to the header, until a step lacks input or the connection closes. The host decides on
 * admission from the header alone, before body bytes are claimed from a shared budget; that claim
 * is held until the request is finished or the connection closes. An idle timer and a separate
 * request clock limit how long the peer may take. Request and response objects carry the data
 * between parser, host and writer.
 */
#include "uStandInHttp.h"

#include "uStandInSafety.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTcpSocket>
#include <QUrl>

#include <atomic>

#include <sys/socket.h>

namespace {

// Accepts the characters HTTP allows in a token: letters, digits and the symbols listed below.
// Space, colon and control characters fail, which the header checks in ReadHeader rely on.
bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// An empty text is no token, so a missing method or header name is rejected along with a malformed
// one.
bool IsToken(const QByteArray &AText)
{
    if (AText.isEmpty())
        return false;
    for (char c : AText)
        if (!IsTokenChar(c))
            return false;
    return true;
}

// Treats the value as a comma-separated list and compares whole elements without regard to case:
// "keep-alive, Upgrade" contains "upgrade", but "upgrades" does not.
bool HeaderHasToken(const QByteArray &AValue, const QByteArray &AToken)
{
    const QList<QByteArray> parts = AValue.split(',');
    for (const QByteArray &part : parts)
        if (part.trimmed().compare(AToken, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Escapes become bytes first and the bytes are then read as UTF-8, so a character spread over
// several escapes (%C3%A9) comes out as one. A plus sign stays a plus sign.
QString Decode(const QByteArray &APercentEncoded)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(APercentEncoded));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TStandInRequest

QByteArray TStandInRequest::Header(const QByteArray &AName) const
{
    // The first match wins when a header is repeated. An absent header and one with an empty value
    // both give an empty result; HasHeader tells them apart.
    for (const auto &header : Headers)
        if (header.first.compare(AName, Qt::CaseInsensitive) == 0)
            return header.second;
    return {};
}

// Needed where mere presence counts: ReadHeader must notice a Transfer-Encoding header even if its
// value is empty.
bool TStandInRequest::HasHeader(const QByteArray &AName) const
{
    for (const auto &header : Headers)
        if (header.first.compare(AName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Returns the first pair with that name, in the order of the query. A name given without "="
// yields a null string, just like an absent one, so use HasQuery to detect a bare flag.
QString TStandInRequest::QueryValue(const QString &AName, Qt::CaseSensitivity ACase) const
{
    for (const auto &pair : Query)
        if (pair.first.compare(AName, ACase) == 0)
            return pair.second;
    return {};
}

bool TStandInRequest::HasQuery(const QString &AName, Qt::CaseSensitivity ACase) const
{
    for (const auto &pair : Query)
        if (pair.first.compare(AName, ACase) == 0)
            return true;
    return false;
}

QJsonValue TStandInRequest::Json() const
{
    // Undefined stands for a body that does not parse, an empty one included, so callers can tell
    // it from an empty object or array.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(Body, &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QJsonValue(QJsonValue::Undefined);
}

// A malformed body or a top-level array turns into an empty object here; call Json where that
// difference matters.
QJsonObject TStandInRequest::JsonObject() const
{
    return Json().toObject();
}

bool TStandInRequest::KeepAlive() const
{
    // HTTP/1.1 connections persist unless the client says "close"; HTTP/1.0 connections end unless
    // it asks for "keep-alive".
    const QByteArray connection = Header("Connection");
    if (HttpMinor >= 1)
        return !HeaderHasToken(connection, "close");
    return HeaderHasToken(connection, "keep-alive");
}

// ---------------------------------------------------------------------------------------------
// TStandInResponse

QJsonValue StandInStripNulls(const QJsonValue &AValue)
{
    // Rebuilds the value recursively, dropping object members that are null or empty arrays.
    // Emptiness is judged before the recursion: {"a":null,"b":[],"c":[null],"d":{"e":null}}
    // becomes {"c":[null],"d":{}}.
    if (AValue.isObject()) {
        const QJsonObject source = AValue.toObject();
        QJsonObject result;
        for (auto it = source.begin(); it != source.end(); ++it) {
            const QJsonValue value = it.value();
            if (value.isNull() || value.isUndefined())
                continue;
            if (value.isArray() && value.toArray().isEmpty())
                continue;
            result.insert(it.key(), StandInStripNulls(value));
        }
        return result;
    }
    // Array elements are cleaned inside but not removed, nulls included, so the positions of the
    // others do not shift.
    if (AValue.isArray()) {
        QJsonArray result;
        for (const QJsonValue &element : AValue.toArray())
            result.append(StandInStripNulls(element));
        return result;
    }
    return AValue;
}

// Each JSON answer built here passes through StandInStripNulls, so a null member or an empty array
// inside an object does not reach the client.
TStandInResponse TStandInResponse::Json(const QJsonValue &AValue, int AStatus)
{
    TStandInResponse response;
    response.Status = AStatus;
    response.ContentType = "application/json; charset=utf-8";
    const QJsonValue stripped = StandInStripNulls(AValue);
    if (stripped.isObject())
        response.Body = QJsonDocument(stripped.toObject()).toJson(QJsonDocument::Compact);
    else if (stripped.isArray())
        response.Body = QJsonDocument(stripped.toArray()).toJson(QJsonDocument::Compact);
    else {
        // A bare scalar: QJsonDocument cannot write one, so wrap it and cut the brackets off.
        const QByteArray wrapped = QJsonDocument(QJsonArray{stripped}).toJson(QJsonDocument::Compact);
        // For the number 5 the wrapped text is "[5]"; dropping the first and last byte leaves "5".
        response.Body = wrapped.mid(1, wrapped.size() - 2);
    }
    return response;
}

TStandInResponse TStandInResponse::Text(int AStatus, const QString &AText)
{
    TStandInResponse response;
    response.Status = AStatus;
    response.ContentType = "text/plain; charset=utf-8";
    response.Body = AText.toUtf8();
    return response;
}

TStandInResponse TStandInResponse::Html(int AStatus, const QString &AHtml)
{
    TStandInResponse response;
    response.Status = AStatus;
    response.ContentType = "text/html; charset=utf-8";
    response.Body = AHtml.toUtf8();
    return response;
}

TStandInResponse TStandInResponse::Empty(int AStatus)
{
    TStandInResponse response;
    response.Status = AStatus;
    return response;
}

TStandInResponse TStandInResponse::BadRequest(const QString &AWhy)
{
    return Text(400, AWhy);
}

TStandInResponse TStandInResponse::Unauthorized()
{
    TStandInResponse response = Text(401, QStringLiteral("Invalid username or password"));
    // A 401 has to name an authentication scheme; this header lets clients offer Basic
    // credentials.
    response.SetHeader("WWW-Authenticate", "Basic realm=\"restapi\"");
    return response;
}

// Uses the same ExceptionMessage member as ServerException, so a client can read both kinds of
// error alike.
TStandInResponse TStandInResponse::Forbidden(const QString &AWhy)
{
    return Json(QJsonObject{{QStringLiteral("ExceptionMessage"), AWhy}}, 403);
}

TStandInResponse TStandInResponse::NotFound(const QString &AWhat)
{
    return Text(404, QStringLiteral("Not found: %1").arg(AWhat));
}

TStandInResponse TStandInResponse::MethodNotAllowed(const QStringList &AAllowed)
{
    TStandInResponse response = Text(405, QStringLiteral("Method not allowed"));
    // HTTP requires a 405 to list the permitted methods in Allow; ["GET","POST"] becomes "GET,
    // POST".
    response.SetHeader("Allow", AAllowed.join(QStringLiteral(", ")).toLatin1());
    return response;
}

TStandInResponse TStandInResponse::ServerException(const QString &AMessage, const QString &ABugReport)
{
    return Json(QJsonObject{{QStringLiteral("ExceptionMessage"), AMessage},
                            {QStringLiteral("BugReport"), ABugReport}},
                500);
}

QByteArray TStandInResponse::Header(const QByteArray &AName) const
{
    // Content-Type lives in a field of its own instead of the list, so Header and SetHeader both
    // have to redirect that name. HeadBytes writes it from the field.
    if (AName.compare("Content-Type", Qt::CaseInsensitive) == 0)
        return ContentType;
    for (const auto &header : Headers)
        if (header.first.compare(AName, Qt::CaseInsensitive) == 0)
            return header.second;
    return {};
}

void TStandInResponse::SetHeader(const QByteArray &AName, const QByteArray &AValue)
{
    if (AName.compare("Content-Type", Qt::CaseInsensitive) == 0) {
        ContentType = AValue;
        return;
    }
    // Replaces the value of an existing entry, whatever the case of its name, so repeated calls
    // leave one header per name. Code that needs a repeated header has to append to Headers
    // directly.
    for (auto &header : Headers)
        if (header.first.compare(AName, Qt::CaseInsensitive) == 0) {
            header.second = AValue;
            return;
        }
    Headers.append({AName, AValue});
}

QString StandInPeerAddress(const QHostAddress &AAddress)
{
    // An IPv4 peer seen through an IPv6 socket has a mapped address. Converting it back gives the
    // plain dotted form, so one peer has the same text on either kind of socket.
    bool isIPv4 = false;
    const quint32 ipv4 = AAddress.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4).toString() : AAddress.toString();
}

QByteArray StandInStatusText(int AStatus)
{
    switch (AStatus) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    // The reason phrase is informative and clients go by the number, so an unlisted status still
    // gives a well-formed status line.
    default: return "Status";
    }
}

// ---------------------------------------------------------------------------------------------
// TStandInBodyBudget

bool TStandInBodyBudget::Take(qint64 ABytes)
{
    // Claims bytes without a lock. With a limit of 100 and 70 in use, 40 is refused and changes
    // nothing, while 30 is granted. A failed exchange reloads inUse, so the limit is tested again
    // against the current figure.
    qint64 inUse = FInUse.load();
    do {
        if (inUse + ABytes > FLimit)
            return false;
    } while (!FInUse.compare_exchange_weak(inUse, inUse + ABytes));
    // After a successful exchange inUse still holds the old total, hence the addition. The loop
    // raises the peak only while this claim exceeds it, so a higher peak set by another thread
    // stays.
    qint64 peak = FPeak.load();
    while (inUse + ABytes > peak && !FPeak.compare_exchange_weak(peak, inUse + ABytes)) {
    }
    return true;
}

// Must match bytes granted by Take; nothing here stops the count from dropping below zero.
void TStandInBodyBudget::Give(qint64 ABytes)
{
    FInUse.fetch_sub(ABytes);
}

// ---------------------------------------------------------------------------------------------
// TStandInHttpConnection

namespace {
// In milliseconds and shared by all connections; atomic so that it can be changed while
// connections on other threads read it. Zero or less keeps new request clocks from starting.
std::atomic<int> GRequestTimeoutMs{60 * 1000};
// The clock of the request on its way in (a child of the connection).
const char *const RequestTimerName = "krdRequestTimer";

void StopRequestClock(QObject *AConnection)
{
    if (auto *request = AConnection->findChild<QTimer *>(QLatin1String(RequestTimerName), Qt::FindDirectChildrenOnly))
        request->stop();
}

} // namespace

int StandInRequestTimeoutMs()
{
    return GRequestTimeoutMs.load();
}

// Takes effect the next time a request clock is started; a clock already running keeps its old
// interval.
void SetStandInRequestTimeoutMs(int AMilliseconds)
{
    GRequestTimeoutMs.store(AMilliseconds);
}

// Takes ownership of the socket by becoming its parent. The host is not owned and must outlive the
// connection, which still hands back budget from its destructor. The first Process call is queued,
// so no request is handled before the constructor has returned.
TStandInHttpConnection::TStandInHttpConnection(QTcpSocket *ASocket, IStandInHttpHost *AHost, QObject *AParent)
    : QObject(AParent), FSocket(ASocket), FHost(AHost)
{
    FSocket->setParent(this);
    // Bytes the connection has not asked for yet stay with the kernel, which holds the peer back.
    FSocket->setReadBufferSize(ReadBufferBytes);
    // Answers go out whole; without this Nagle and the peer's delayed ACK hold each one back.
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(FSocket, &QTcpSocket::readyRead, this, [this] {
        // While a closed connection lingers, late input is drained here and dropped.
        if (FState == sClosed) {
            FSocket->skip(FSocket->bytesAvailable());
            return;
        }
        // Input that arrives while an answer is in progress, such as a pipelined next request,
        // must not restart the idle timer that StartAnswer stopped.
        if (FState != sAnswering)
            FIdleTimer.start();
        // The first byte of a request starts its clock; later bytes do not restart it.
        QTimer *request = findChild<QTimer *>(QLatin1String(RequestTimerName), Qt::FindDirectChildrenOnly);
        if (request && FState == sHeader && !request->isActive() && StandInRequestTimeoutMs() > 0)
            request->start(StandInRequestTimeoutMs());
        Process();
    });
    // The signal comes from a child of this object, so deletion is deferred until the handler has
    // returned.
    connect(FSocket, &QTcpSocket::disconnected, this, [this] {
        FState = sClosed;
        deleteLater();
    });
    FIdleTimer.setSingleShot(true);
    FIdleTimer.setInterval(IdleTimeoutMs);
    // Fires when no bytes have come for the whole interval and closes without an answer. The
    // request clock below covers a peer that keeps sending, but too slowly.
    connect(&FIdleTimer, &QTimer::timeout, this, [this] {
        if (FState != sAnswering && FState != sClosed)
            Close(false);
    });
    FIdleTimer.start();
    auto *request = new QTimer(this);
    request->setObjectName(QLatin1String(RequestTimerName));
    request->setSingleShot(true);
    connect(request, &QTimer::timeout, this, [this] {
        if (FSkipping)
            Close(false);   // its answer is out already
        else if (FState != sAnswering && FState != sClosed)
            Fail(408, QStringLiteral("The request did not arrive in time"));
    });
    // The first clock starts on connection, not at the first byte, so a peer that connects and
    // sends nothing is timed as well.
    if (StandInRequestTimeoutMs() > 0)
        request->start(StandInRequestTimeoutMs());
    // Bytes may have arrived before the signals were connected.
    QMetaObject::invokeMethod(this, [this] { Process(); }, Qt::QueuedConnection);
}

TStandInHttpConnection::~TStandInHttpConnection()
{
    // Returns whatever is still claimed when the object is destroyed without passing through
    // Close.
    GiveBody();
}

void TStandInHttpConnection::Abort()
{
    Close(true);
}

// Runs steps until one returns false, meaning that it needs more input or has ended the
// connection. A step returns true once it has consumed something, so pipelined requests already in
// the buffer are handled without another readyRead.
void TStandInHttpConnection::Process()
{
    while (FSocket) {
        bool advanced = false;
        switch (FState) {
        case sHeader: advanced = ReadHeader(); break;
        case sBody: advanced = ReadBody(); break;
        case sChunkSize: advanced = ReadChunkSize(); break;
        case sChunkData: advanced = ReadChunkData(); break;
        case sChunkDataEnd: advanced = ReadChunkDataEnd(); break;
        case sChunkTrailer: advanced = ReadChunkTrailer(); break;
        case sAnswering:
        case sClosed: return;
        }
        if (!advanced)
            return;
    }
}

// Takes one CRLF-terminated line of at most AMax bytes. Without a terminator the bytes stay unread
// and the next call looks again from the start; once AMax + 2 bytes hold none, the line is too
// long and the connection fails.
bool TStandInHttpConnection::PeekLine(QByteArray &ALine, int AMax)
{
    const QByteArray head = FSocket->peek(AMax + 2);
    const int end = head.indexOf("\r\n");
    if (end < 0) {
        if (head.size() >= AMax + 2)
            Fail(400, QStringLiteral("Line too long"));
        return false;
    }
    ALine = head.left(end);
    FSocket->skip(end + 2);
    return true;
}

bool TStandInHttpConnection::ReadHeader()
{
    // Empty lines before a request are allowed and skipped.
    while (FSocket->bytesAvailable() >= 2 && FSocket->peek(2) == "\r\n")
        FSocket->skip(2);
    // The header is searched in the socket buffer and stays there until complete, so
    // ReadBufferBytes must not be smaller than the MaxHeaderBytes + 4 peeked below; otherwise a
    // large header would stall instead of being refused.
    const qint64 available = FSocket->bytesAvailable();
    if (available == 0)
        return false;
    // Peek only: an upgrade request has to stay unread for the WebSocket server.
    const QByteArray head = FSocket->peek(qMin<qint64>(available, MaxHeaderBytes + 4));
    const int end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() >= MaxHeaderBytes + 4)
            Fail(431, QStringLiteral("Request header too large"));
        return false;
    }

    // Starts from a blank request, so nothing of an earlier one on this connection carries over.
    FRequest = TStandInRequest();
    FRequest.PeerAddress = StandInPeerAddress(FSocket->peerAddress());
    const QList<QByteArray> lines = head.left(end).split('\n');
    // The extra one is the request line, which is in the list too.
    if (lines.size() > MaxHeaderLines + 1) {
        FSocket->skip(end + 4);
        Fail(431, QStringLiteral("Too many header lines"));
        return false;
    }
    QList<QByteArray> cleaned;
    cleaned.reserve(lines.size());
    for (QByteArray line : lines) {
        // A bare LF inside the header block is tolerated, as most servers do.
        if (line.endsWith('\r'))
            line.chop(1);
        cleaned.append(line);
    }

    // Consumes the header before failing. It returns false so that callers can pass the result
    // straight on to Process.
    auto failAfter = [&](int AStatus, const QString &AWhy) {
        FSocket->skip(end + 4);
        Fail(AStatus, AWhy);
        return false;
    };

    // Exactly one space may separate the parts: "GET  /a HTTP/1.1" with two spaces splits into
    // four and is refused.
    const QList<QByteArray> requestLine = cleaned.first().split(' ');
    if (requestLine.size() != 3 || !IsToken(requestLine[0]) || requestLine[1].isEmpty())
        return failAfter(400, QStringLiteral("Malformed request line"));
    const QByteArray version = requestLine[2];
    if (version == "HTTP/1.1")
        FRequest.HttpMinor = 1;
    else if (version == "HTTP/1.0")
        FRequest.HttpMinor = 0;
    else if (version.startsWith("HTTP/"))
        return failAfter(505, QStringLiteral("HTTP version not supported"));
    else
        return failAfter(400, QStringLiteral("Malformed request line"));
    FRequest.Verb = requestLine[0];
    FRequest.Target = requestLine[1];

    QByteArray target = FRequest.Target;
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const int slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    // The fragment goes first, so that a question mark inside it is not taken for the start of a
    // query.
    const int fragment = target.indexOf('#');
    if (fragment >= 0)
        target.truncate(fragment);
    const int question = target.indexOf('?');
    const QByteArray rawPath = question < 0 ? target : target.left(question);
    // Both forms are kept because decoding loses information: "/a%2Fb" stays as it is in RawPath
    // but reads "/a/b" in Path. The query is split off beforehand, so an encoded question mark
    // remains part of the path.
    FRequest.RawPath = rawPath;
    FRequest.Path = Decode(rawPath);
    // An escaped zero byte (%00) would otherwise end up inside the path string.
    if (FRequest.Path.contains(QChar(0)))
        return failAfter(400, QStringLiteral("Malformed path"));
    // Pairs are split before decoding, so escaped separators stay in the values: "a=1&b&&c=x%3Dy"
    // gives a="1", b with a null value and c="x=y". Repeated names are kept in order.
    if (question >= 0) {
        const QList<QByteArray> pairs = target.mid(question + 1).split('&');
        for (const QByteArray &pair : pairs) {
            if (pair.isEmpty())
                continue;
            const int equals = pair.indexOf('=');
            if (equals < 0)
                FRequest.Query.append({Decode(pair), QString()});
            else
                FRequest.Query.append({Decode(pair.left(equals)), Decode(pair.mid(equals + 1))});
        }
    }

    for (int i = 1; i < cleaned.size(); ++i) {
        const QByteArray &line = cleaned[i];
        if (line.isEmpty())
            continue;
        if (line.startsWith(' ') || line.startsWith('\t'))
            return failAfter(400, QStringLiteral("Folded header lines are not accepted"));
        // Rejects a missing colon and an empty name. A space before the colon fails too, since a
        // space is not a token character.
        const int colon = line.indexOf(':');
        if (colon <= 0 || !IsToken(line.left(colon)))
            return failAfter(400, QStringLiteral("Malformed header line"));
        FRequest.Headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }

    // If the host declines the upgrade, the request carries on below as an ordinary GET.
    const bool upgrade = FRequest.Verb == "GET" && HeaderHasToken(FRequest.Header("Upgrade"), "websocket");
    if (upgrade && FHost->AcceptsUpgrade(FRequest)) {
        // Let go before handing over: the WebSocket server reads the handshake at once.
        QTcpSocket *socket = FSocket;
        // Cuts the handlers set up in the constructor; they would otherwise go on reading, or
        // react to a disconnect, on a socket that now belongs to someone else.
        disconnect(socket, nullptr, this, nullptr);
        // The host sets the buffer the WebSocket reads its frames from.
        FSocket = nullptr;
        FState = sClosed;
        FIdleTimer.stop();
        StopRequestClock(this);
        // Deletion is deferred, but the socket is still a child of this object: TakeUpgrade has to
        // give it another parent, or it is destroyed along with the connection.
        deleteLater();
        FHost->TakeUpgrade(socket);
        return false;
    }
    FSocket->skip(end + 4);

    // Body framing: chunked or Content-Length, never both (a smuggling vector).
    const bool hasTransferEncoding = FRequest.HasHeader("Transfer-Encoding");
    // Collects each occurrence, because Header would return just the first and hide a conflicting
    // second value.
    QList<QByteArray> lengths;
    for (const auto &header : std::as_const(FRequest.Headers))
        if (header.first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            lengths.append(header.second);
    qint64 length = 0;   // -1: chunked
    if (hasTransferEncoding) {
        if (!lengths.isEmpty()) {
            Fail(400, QStringLiteral("Both Content-Length and Transfer-Encoding"));
            return false;
        }
        if (FRequest.Header("Transfer-Encoding").trimmed().compare("chunked", Qt::CaseInsensitive) != 0) {
            Fail(501, QStringLiteral("Transfer-Encoding not supported"));
            return false;
        }
        length = -1;
    } else {
        // Repeated headers are accepted if they agree: "5" and "5" give 5, "5" and "6" fail. Only
        // digits pass, so signs are refused, and at most 18 of them, which fits a qint64.
        for (const QByteArray &text : std::as_const(lengths)) {
            bool ok = !text.isEmpty();
            for (char c : text)
                ok = ok && c >= '0' && c <= '9';
            const qint64 value = ok && text.size() <= 18 ? text.toLongLong(&ok) : -1;
            if (!ok || value < 0) {
                Fail(400, QStringLiteral("Malformed Content-Length"));
                return false;
            }
            if (&text != &lengths.first() && value != length) {
                Fail(400, QStringLiteral("Conflicting Content-Length"));
                return false;
            }
            length = value;
        }
    }

    // The login, the size and the room for the body are settled from the header: a refused
    // request costs no memory for its body.
    if (const std::optional<TStandInResponse> refusal = FHost->Admit(FRequest, length))
        return Refuse(*refusal, length);
    if (length > MaxBodyBytes) {
        Fail(413, QStringLiteral("Request body too large"));
        return false;
    }
    // Claims the whole announced length before reserve allocates it. A chunked body has no length
    // yet and is claimed chunk by chunk in ReadChunkSize.
    if (length > 0 && !TakeBody(length)) {
        Fail(503, QStringLiteral("Too many large requests at once; try again"), {{"Retry-After", "1"}});
        return false;
    }
    if (length < 0) {
        FRemaining = 0;
        FState = sChunkSize;
    } else if (length == 0) {
        StartAnswer();
        return true;
    } else {
        FRemaining = length;
        FRequest.Body.reserve(length);
        FState = sBody;
    }
    // Sent only after admission, size and budget are settled, because it invites the client to
    // send the body. A request without a body has already been answered above.
    if (HeaderHasToken(FRequest.Header("Expect"), "100-continue"))
        FSocket->write("HTTP/1.1 100 Continue\r\n\r\n");
    return true;
}

// Answers without asking the host's Answer method. The result goes to Process: true if the
// connection continues, either at the next header or by dropping the body, false if it has closed.
bool TStandInHttpConnection::Refuse(const TStandInResponse &AResponse, qint64 ABodyBytes)
{
    // A small body is read and dropped, so that the connection can go on; a large or chunked
    // one is never read, and the connection ends after the answer. So does one that waits for
    // a 100 Continue: its client need not send the body at all.
    const bool waitsToSend = HeaderHasToken(FRequest.Header("Expect"), "100-continue");
    const bool skip = ABodyBytes == 0 || (ABodyBytes > 0 && ABodyBytes <= MaxSkippedBodyBytes && !waitsToSend);
    FKeepAlive = skip && FRequest.KeepAlive();
    const bool bodiless = FRequest.Verb == "HEAD" || AResponse.Status < 200 || AResponse.Status == 204
                          || AResponse.Status == 304;
    FSocket->write(HeadBytes(AResponse, false, FKeepAlive) + (bodiless ? QByteArray() : AResponse.Body));
    if (!FKeepAlive) {
        Close(false);
        return false;
    }
    if (ABodyBytes == 0) {
        NextRequest();
        return true;
    }
    // ReadBody now discards FRemaining bytes and then calls NextRequest. The request clock keeps
    // running meanwhile; if it expires, the connection just closes, as a second answer would
    // confuse the client.
    FSkipping = true;
    FRemaining = ABodyBytes;
    FState = sBody;
    return true;
}

// Keeps a running total of what this connection has claimed, so that GiveBody can return exactly
// that, whether it came from one length or from many chunks.
bool TStandInHttpConnection::TakeBody(qint64 ABytes)
{
    if (!FHost->BodyBudget().Take(ABytes))
        return false;
    FHeldBytes += ABytes;
    return true;
}

void TStandInHttpConnection::GiveBody()
{
    // Does nothing when no bytes are held, so overlapping clean-up paths, such as Close followed
    // by the destructor, do not return a claim twice.
    if (FHeldBytes == 0)
        return;
    FHost->BodyBudget().Give(FHeldBytes);
    FHeldBytes = 0;
}

void TStandInHttpConnection::NextRequest()
{
    FSkipping = false;
    FRequest = TStandInRequest();
    GiveBody();
    FState = sHeader;
    // The clock measures a single request. The readyRead handler starts it again when bytes arrive
    // in the header state.
    StopRequestClock(this);
    FIdleTimer.start();
}

bool TStandInHttpConnection::ReadBody()
{
    const qint64 available = FSocket->bytesAvailable();
    if (available == 0)
        return false;
    // Reads no further than the end of this body; whatever follows belongs to the next request and
    // stays in the socket.
    const qint64 take = qMin(available, FRemaining);
    if (FSkipping)
        FSocket->skip(take);
    else
        FRequest.Body.append(FSocket->read(take));
    FRemaining -= take;
    if (FRemaining > 0)
        return false;
    if (FSkipping)
        NextRequest();
    else
        StartAnswer();
    return true;
}

bool TStandInHttpConnection::ReadChunkSize()
{
    QByteArray line;
    if (!PeekLine(line, 1024))
        return false;
    // Anything after a semicolon is a chunk extension and is ignored: "1a;x=y" gives hex "1a", a
    // size of 26.
    const int semicolon = line.indexOf(';');
    const QByteArray hex = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
    // Fifteen hex digits are at most 60 bits, so neither the size nor the sum with the current
    // body length can overflow a qint64.
    bool ok = !hex.isEmpty() && hex.size() <= 15;
    const qint64 size = ok ? hex.toLongLong(&ok, 16) : -1;
    if (!ok || size < 0) {
        Fail(400, QStringLiteral("Malformed chunk size"));
        return false;
    }
    // The total is unknown in advance, so the limit is checked against what has been collected
    // plus the announced chunk, before any of its data is read.
    if (FRequest.Body.size() + size > MaxBodyBytes) {
        Fail(413, QStringLiteral("Request body too large"));
        return false;
    }
    if (size > 0 && !TakeBody(size)) {
        Fail(503, QStringLiteral("Too many large requests at once; try again"), {{"Retry-After", "1"}});
        return false;
    }
    // A chunk of size zero ends the data; only trailer lines and a closing empty line remain.
    if (size == 0) {
        FState = sChunkTrailer;
        return true;
    }
    FRemaining = size;
    FState = sChunkData;
    return true;
}

bool TStandInHttpConnection::ReadChunkData()
{
    const qint64 available = FSocket->bytesAvailable();
    if (available == 0)
        return false;
    const QByteArray part = FSocket->read(qMin(available, FRemaining));
    FRequest.Body.append(part);
    // Counts what was actually read. A chunk may arrive in several parts, and the state stays the
    // same until FRemaining reaches zero.
    FRemaining -= part.size();
    if (FRemaining > 0)
        return false;
    FState = sChunkDataEnd;
    return true;
}

bool TStandInHttpConnection::ReadChunkDataEnd()
{
    // Each chunk's data is followed by a CRLF that its size does not count. Waiting for both bytes
    // avoids consuming half of the pair.
    if (FSocket->bytesAvailable() < 2)
        return false;
    if (FSocket->read(2) != "\r\n") {
        Fail(400, QStringLiteral("Malformed chunk"));
        return false;
    }
    FState = sChunkSize;
    return true;
}

bool TStandInHttpConnection::ReadChunkTrailer()
{
    QByteArray line;
    if (!PeekLine(line, 8 * 1024))
        return false;
    // Each call consumes one line and stays in this state; the empty line ends the request.
    if (!line.isEmpty())
        return true; // a trailer field, ignored
    StartAnswer();
    return true;
}

// Reports the error to the host, answers in plain text and always closes, since after a framing
// error the start of the next request can't be located.
void TStandInHttpConnection::Fail(int AStatus, const QString &AWhy, const TStandInHeaders &AHeaders)
{
    if (!FSocket)
        return;
    FHost->ProtocolError(FSocket->peerAddress().toString().toLatin1(), AStatus, AWhy);
    TStandInResponse response = TStandInResponse::Text(AStatus, AWhy);
    response.Headers = AHeaders;
    FSocket->write(HeadBytes(response, false, false) + response.Body);
    Close(false);
}

void TStandInHttpConnection::StartAnswer()
{
    // Set before the host is asked, so that timers and incoming bytes leave the request alone
    // while its answer is prepared.
    FState = sAnswering;
    FIdleTimer.stop();
    StopRequestClock(this);
    FKeepAlive = FRequest.KeepAlive();
    FAnswer = FHost->Answer(FRequest);
    // The host can end a persistent connection through its Connection header. HeadBytes leaves
    // that header out and writes its own line from FKeepAlive.
    if (FAnswer.Response.Header("Connection").compare("close", Qt::CaseInsensitive) == 0)
        FKeepAlive = false;
    // Process has returned by the time the delay is over, and input that came in meanwhile may not
    // be signalled again, so the timer has to call it after Deliver.
    if (FAnswer.Delivery.DelayMs > 0)
        QTimer::singleShot(FAnswer.Delivery.DelayMs, this, [this] {
            Deliver();
            Process();
        });
    else
        Deliver();
}

QByteArray TStandInHttpConnection::HeadBytes(const TStandInResponse &AResponse, bool AChunked, bool AKeepAlive) const
{
    QByteArray head;
    head += "HTTP/1.1 " + QByteArray::number(AResponse.Status) + ' ' + StandInStatusText(AResponse.Status) + "\r\n";
    head += "Server: StandInServer\r\n";
    if (!AResponse.ContentType.isEmpty())
        head += "Content-Type: " + AResponse.ContentType + "\r\n";
    for (const auto &header : AResponse.Headers) {
        // These three describe the framing, which is decided here; a copy from the host could
        // contradict the bytes actually sent.
        if (header.first.compare("Content-Length", Qt::CaseInsensitive) == 0
            || header.first.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0
            || header.first.compare("Connection", Qt::CaseInsensitive) == 0)
            continue;
        head += header.first + ": " + header.second + "\r\n";
    }
    // HEAD is deliberately not part of this test: its answer still states the Content-Length of
    // the body that the caller leaves out.
    const bool bodiless = AResponse.Status < 200 || AResponse.Status == 204 || AResponse.Status == 304;
    if (AChunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!bodiless)
        head += "Content-Length: " + QByteArray::number(AResponse.Body.size()) + "\r\n";
    head += AKeepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    return head;
}

QByteArray TStandInHttpConnection::Framed(const QByteArray &APiece) const
{
    // An empty piece must not be framed, because a chunk of size zero would end the body early. A
    // piece of 26 bytes gets the size line "1a".
    if (!FChunkedAnswer || APiece.isEmpty())
        return APiece;
    return QByteArray::number(APiece.size(), 16) + "\r\n" + APiece + "\r\n";
}

void TStandInHttpConnection::Deliver()
{
    // A delayed call may find that the connection has closed in the meantime.
    if (!FSocket || FState != sAnswering)
        return;
    // This and the response below refer into FAnswer, which FinishAnswer resets, so neither may be
    // used after that call.
    const TStandInDelivery &delivery = FAnswer.Delivery;
    if (delivery.Drop == TStandInDelivery::dBeforeAnswer) {
        Close(true);
        return;
    }
    const TStandInResponse &response = FAnswer.Response;
    const bool bodiless = FRequest.Verb == "HEAD" || response.Status < 200 || response.Status == 204
                          || response.Status == 304;
    // HTTP/1.0 clients do not know chunked encoding; they get a Content-Length instead, even if
    // the delivery asks for chunks.
    FChunkedAnswer = delivery.Chunked && FRequest.HttpMinor >= 1 && !bodiless;
    FPendingBody = bodiless ? QByteArray() : response.Body;
    FSent = 0;
    QByteArray head = HeadBytes(response, FChunkedAnswer, FKeepAlive);

    if (delivery.Drop == TStandInDelivery::dMidBody) {
        // The head announces the full body, or chunks without their end marker, so the client can
        // tell that the answer broke off. Of 101 bytes, 50 are sent.
        FSocket->write(head + Framed(FPendingBody.left(FPendingBody.size() / 2)));
        Close(false);
        return;
    }
    if (delivery.SlowBytes > 0 && !FPendingBody.isEmpty()) {
        FSocket->write(head);
        WriteNextSlowPiece();
        return;
    }
    // Head, body and end of chunks in one write: one segment train, no wait for an ACK.
    head += Framed(FPendingBody);
    if (FChunkedAnswer)
        head += "0\r\n\r\n";
    FSocket->write(head);
    FinishAnswer();
}

void TStandInHttpConnection::WriteNextSlowPiece()
{
    if (!FSocket || FState != sAnswering)
        return;
    // With 10 bytes and SlowBytes 4 the pieces are 4, 4 and 2 bytes; FSent then reaches 10 and the
    // answer is finished.
    const QByteArray piece = FPendingBody.mid(FSent, FAnswer.Delivery.SlowBytes);
    FSent += piece.size();
    FSocket->write(Framed(piece));
    // Pushes the piece out now, so that it is not merged with the next one.
    FSocket->flush();
    if (FSent >= FPendingBody.size()) {
        if (FChunkedAnswer)
            FSocket->write("0\r\n\r\n");
        FinishAnswer();
        // Later pieces are sent from a timer, outside the Process loop, so a request already
        // waiting in the buffer has to be picked up here.
        Process();
        return;
    }
    QTimer::singleShot(qMax(0, FAnswer.Delivery.SlowIntervalMs), this, [this] { WriteNextSlowPiece(); });
}

// The body's budget is released here and not when the host returns its answer, so a slow or
// delayed delivery keeps its claim. Unless the connection persists, it closes.
void TStandInHttpConnection::FinishAnswer()
{
    FAnswer = TStandInAnswer();
    FPendingBody.clear();
    FRequest = TStandInRequest();
    GiveBody();
    if (!FKeepAlive) {
        Close(false);
        return;
    }
    FState = sHeader;
    FIdleTimer.start();
}

// May be called more than once. An abort drops the socket immediately, even during a linger; a
// normal close sets up the linger a single time. Deletion is always deferred, because callers
// further up the stack are still using this object.
void TStandInHttpConnection::Close(bool AAbort)
{
    FState = sClosed;
    FSkipping = false;
    FIdleTimer.stop();
    StopRequestClock(this);
    FRequest = TStandInRequest();
    GiveBody();
    if (!FSocket)
        return;
    if (AAbort) {
        FSocket->abort();
        deleteLater();
        return;
    }
    // Closing with unread input makes the kernel reset the connection, which can cost the peer
    // the answer still on its way (a refused body is still coming). So the answer goes out, the
    // sending side is shut (the peer reads to its end), and what the peer still sends is read
    // and dropped until it closes, for LingerMs at most.
    if (FLingering)
        return;
    FLingering = true;
    FSocket->skip(FSocket->bytesAvailable());
    if (FSocket->state() != QAbstractSocket::ConnectedState) {
        deleteLater();
        return;
    }
    // The native shutdown knows nothing of Qt's write buffer, so it has to wait until that is
    // empty or the queued end of the answer would be lost. The direct call below covers a buffer
    // that is already empty.
    const auto shutSending = [this] {
        if (FSocket && FSocket->bytesToWrite() == 0 && FSocket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(static_cast<int>(FSocket->socketDescriptor()), SHUT_WR);
    };
    connect(FSocket, &QTcpSocket::bytesWritten, this, shutSending);
    shutSending();
    // Ends the wait for a peer that does not close by itself. If it does close, the disconnected
    // handler deletes the connection and this timer goes with it.
    QTimer::singleShot(LingerMs, this, [this] {
        if (FSocket)
            FSocket->abort();
        deleteLater();
    });
}
