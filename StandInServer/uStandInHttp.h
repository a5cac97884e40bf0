#pragma once
// HTTP/1.1 side of the stand-in server: the request and answer values the routes work on, and
// one connection's parser and writer (keep-alive, pipelining, Content-Length and chunked bodies,
// bounded header sizes, bodies admitted from their headers). A WebSocket upgrade is handed back
// to the host untouched.

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <atomic>
#include <optional>

class QTcpSocket;

using TStandInHeaders = QList<QPair<QByteArray, QByteArray>>;

struct TStandInRequest
{
    QByteArray Verb;                       // upper case as sent
    QByteArray Target;                     // the request target as sent
    QString Path;                          // decoded path, no query
    QByteArray RawPath;                    // the path as sent, still percent-encoded
    QList<QPair<QString, QString>> Query;  // decoded pairs in their order
    TStandInHeaders Headers;
    QByteArray Body;
    int HttpMinor = 1;
    QString PeerAddress;                   // the client's address ("127.0.0.2"), IPv4 when it is one

    // Filled by the server while it dispatches.
    QString ResourcePath;                  // the path below the API root ("/login")
    QString User;                          // the authenticated user name
    QMap<QString, QString> Params;         // values of a route's {name} placeholders
    int Sequence = 0;                      // number of the request since the server started
    bool LoginChecked = false;             // the credentials were checked (User empty: refused)

    QByteArray Header(const QByteArray &AName) const;
    bool HasHeader(const QByteArray &AName) const;
    // Query names compare without regard to case unless told otherwise: the client's screens
    // spell them in capitals, the job starters in mixed case.
    QString QueryValue(const QString &AName, Qt::CaseSensitivity ACase = Qt::CaseInsensitive) const;
    bool HasQuery(const QString &AName, Qt::CaseSensitivity ACase = Qt::CaseInsensitive) const;
    QJsonValue Json() const;               // the body parsed; Undefined when it is no JSON
    QJsonObject JsonObject() const;        // the body as an object; empty otherwise
    bool KeepAlive() const;
};

struct TStandInResponse
{
    int Status = 200;
    QByteArray ContentType;
    TStandInHeaders Headers;
    QByteArray Body;

    // JSON answer; null members and empty arrays inside objects are left out, as the client
    // writes them.
    static TStandInResponse Json(const QJsonValue &AValue, int AStatus = 200);
    static TStandInResponse Text(int AStatus, const QString &AText);
    static TStandInResponse Html(int AStatus, const QString &AHtml);
    static TStandInResponse Empty(int AStatus = 200);
    static TStandInResponse BadRequest(const QString &AWhy);
    static TStandInResponse Unauthorized();
    static TStandInResponse Forbidden(const QString &AWhy);
    static TStandInResponse NotFound(const QString &AWhat);
    static TStandInResponse MethodNotAllowed(const QStringList &AAllowed);
    // The service's exception answer: status 500 with "ExceptionMessage" and "BugReport".
    static TStandInResponse ServerException(const QString &AMessage, const QString &ABugReport = {});

    QByteArray Header(const QByteArray &AName) const;
    void SetHeader(const QByteArray &AName, const QByteArray &AValue);
};

QByteArray StandInStatusText(int AStatus);
// An address as the server keeps it: an IPv4 address in its own form, also when a dual-stack
// socket reports it mapped into IPv6.
QString StandInPeerAddress(const QHostAddress &AAddress);
QJsonValue StandInStripNulls(const QJsonValue &AValue);

// How an answer travels, set by fault rules.
struct TStandInDelivery
{
    enum TDrop { dNone, dBeforeAnswer, dMidBody };
    int DelayMs = 0;
    TDrop Drop = dNone;
    int SlowBytes = 0;       // > 0: the body goes out in pieces of this size ...
    int SlowIntervalMs = 0;  // ... this far apart
    bool Chunked = false;    // Transfer-Encoding: chunked instead of Content-Length
};

struct TStandInAnswer
{
    TStandInResponse Response;
    TStandInDelivery Delivery;
    bool OtherRecord = false;   // the body was rewritten to another record's ids (a fault)
    QJsonObject OtherIds;       // a save's answer: the members that name another record, with its ids
};

// Room for the bodies of all requests on their way in, together: a body is read only when its
// bytes fit beside the others' (503 otherwise), so many large requests at once cannot take the
// server's memory. Thread-safe.
class TStandInBodyBudget
{
public:
    explicit TStandInBodyBudget(qint64 ALimit) : FLimit(ALimit) {}
    bool Take(qint64 ABytes);
    void Give(qint64 ABytes);
    qint64 Limit() const { return FLimit; }
    qint64 InUse() const { return FInUse.load(); }
    qint64 Peak() const { return FPeak.load(); }
    void ResetPeak() { FPeak.store(FInUse.load()); }

private:
    const qint64 FLimit;
    std::atomic<qint64> FInUse{0};
    std::atomic<qint64> FPeak{0};
};

class IStandInHttpHost
{
public:
    virtual ~IStandInHttpHost() = default;
    // Once a request's header is read, before its body (ABodyBytes: the declared length, -1 for
    // a chunked body): an answer refuses the request there and then, its body unread.
    virtual std::optional<TStandInResponse> Admit(TStandInRequest &ARequest, qint64 ABodyBytes) = 0;
    virtual TStandInBodyBudget &BodyBudget() = 0;
    virtual TStandInAnswer Answer(TStandInRequest &ARequest) = 0;
    // Whether the host takes over the socket of this WebSocket upgrade request. When it does,
    // the connection lets go of the socket first and then hands it over, with the request's
    // bytes still unread in it.
    virtual bool AcceptsUpgrade(const TStandInRequest &ARequest) = 0;
    virtual void TakeUpgrade(QTcpSocket *ASocket) = 0;
    virtual void ProtocolError(const QByteArray &APeer, int AStatus, const QString &AWhy) = 0;
};

class TStandInHttpConnection : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxHeaderBytes = 32 * 1024;
    static constexpr int MaxHeaderLines = 100;
    // The largest body the client sends is a file upload of a few megabytes.
    static constexpr qint64 MaxBodyBytes = 32LL * 1024 * 1024;
    // A refused body up to this size is read and dropped, so the connection stays open; a larger
    // one ends the connection.
    static constexpr qint64 MaxSkippedBodyBytes = 1024 * 1024;
    // What the socket buffers of a request not yet read (the kernel holds the rest back).
    static constexpr qint64 ReadBufferBytes = 256 * 1024;
    static constexpr int IdleTimeoutMs = 120 * 1000;
    // How long a closing connection reads and drops what its peer still sends.
    static constexpr int LingerMs = 2000;

    TStandInHttpConnection(QTcpSocket *ASocket, IStandInHttpHost *AHost, QObject *AParent);
    ~TStandInHttpConnection() override;

    // Ends the connection at once (server shutdown, push aborts do not come here).
    void Abort();

private:
    enum TState { sHeader, sBody, sChunkSize, sChunkData, sChunkDataEnd, sChunkTrailer, sAnswering, sClosed };

    void Process();
    bool ReadHeader();
    bool ReadBody();
    bool ReadChunkSize();
    bool ReadChunkData();
    bool ReadChunkDataEnd();
    bool ReadChunkTrailer();
    bool PeekLine(QByteArray &ALine, int AMax);
    void Fail(int AStatus, const QString &AWhy, const TStandInHeaders &AHeaders = {});
    bool Refuse(const TStandInResponse &AResponse, qint64 ABodyBytes);
    bool TakeBody(qint64 ABytes);
    void GiveBody();
    void NextRequest();
    void StartAnswer();
    void Deliver();
    void WriteNextSlowPiece();
    void FinishAnswer();
    void Close(bool AAbort);
    QByteArray HeadBytes(const TStandInResponse &AResponse, bool AChunked, bool AKeepAlive) const;
    QByteArray Framed(const QByteArray &APiece) const;

    QTcpSocket *FSocket;
    IStandInHttpHost *FHost;
    TState FState = sHeader;
    TStandInRequest FRequest;
    qint64 FRemaining = 0;
    TStandInAnswer FAnswer;
    bool FKeepAlive = true;
    bool FChunkedAnswer = false;
    QByteArray FPendingBody;
    qint64 FSent = 0;
    qint64 FHeldBytes = 0;      // of the body budget
    bool FSkipping = false;     // dropping the body of a refused request
    bool FLingering = false;    // closing: the answer out, the peer's bytes dropped
    QTimer FIdleTimer;
    QTimer FTimer;
};
