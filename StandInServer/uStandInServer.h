#pragma once
// The stand-in server of the service's REST and push API: HTTP/1.1 and WebSocket on one port,
// in-memory JSON data, Basic authorisation, a log of every request and push event, a simulator
// of long jobs that report progress on a push channel, and fault injection by rule.
//
// A TStandInServer lives in one thread (its event loop answers the sockets). Everything public
// except Listen() and Close() may be called from any thread; TStandInServerThread runs a server
// in a thread of its own, which is how tests use it.

#include "uStandInEncoding.h"
#include "uStandInHttp.h"
#include "uStandInStore.h"
#include "uStandInWorld.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class TStandInServer;

struct TStandInOptions
{
    QHostAddress Host = QHostAddress(QHostAddress::LocalHost);
    quint16 Port = 0;             // 0: any free port
    QString DataFolder;           // NAME.json files to seed the data from; empty: no data
    QString LogFile;              // appended, one JSON object a line; empty: memory only
    bool EnableControl = false;   // the /__control resources
    QDate Today;                  // the server's "today"; invalid: the real date
    TStandInScale Scale;          // generated farms, animals and yields on top of the data
};

// One fault rule. It matches requests by verb and path and counts them; it acts on the matching
// calls from FirstCall on, for Calls calls (0: all further ones).
struct TStandInFault
{
    QByteArray Verb;              // empty: any verb
    QString Path;                 // below the API root ("/version") or whole ("/restapi/V1/x");
                                  // "{name}" matches one segment, a trailing "*" the rest;
                                  // empty: any path
    int FirstCall = 1;
    int Calls = 0;

    int DelayMs = 0;                                    // answer this much later
    int Status = 0;                                     // > 0: this status instead of the resource
    QByteArray Body;                                    // ... with this body
    QByteArray ContentType;                             // ... of this type
    TStandInDelivery::TDrop Drop = TStandInDelivery::dNone;
    TStandInEncoding Encoding = TStandInEncoding::None;
    QByteArray ContentTypeOverride;                     // replaces the answer's Content-Type
    int SlowBytes = 0;                                  // body in pieces of this size ...
    int SlowIntervalMs = 0;                             // ... this far apart
    bool Chunked = false;                               // Transfer-Encoding: chunked
    // The answer made one for another record: in a JSON answer (an object, or each object of an
    // array, with the objects of its arrays: a form's rows) every member named "...id" whose
    // value is an id the query asked for ("...ID" with a whole number above 0) gets another value;
    // a save's answer (not to a GET) names another stored record with each id of its "Data"
    // (and its "DataId"), logged as "otherIds".
    bool OtherRecord = false;

    static TStandInFault StatusJson(const QByteArray &AVerb, const QString &APath, int AStatus, const QJsonObject &ABody);
    static TStandInFault StatusHtml(const QByteArray &AVerb, const QString &APath, int AStatus, const QString &AHtml);
    static TStandInFault Exception(const QByteArray &AVerb, const QString &APath, const QString &AMessage,
                                   const QString &ABugReport);

    // The control resource's form: {"verb", "path", "firstCall", "calls", "delayMs", "status",
    // "body" (object/array: JSON, text: as it is), "contentType", "exceptionMessage",
    // "bugReport", "drop" ("before"|"mid"), "encoding" (see StandInEncodingFromName),
    // "contentTypeOverride", "slowBytes", "slowIntervalMs", "chunked", "otherRecord"}.
    static std::optional<TStandInFault> FromJson(const QJsonObject &AJson, QString *AError = nullptr);
    QJsonObject ToJson() const;
};

// How the job simulator plays a job: Steps progress messages IntervalMs apart, then "finished"
// (or the error when Fail), plain JSON or Base64 of it. A job waits for a subscriber of its
// channel for at most WaitForSubscriberMs.
struct TStandInJobScript
{
    int Steps = 3;
    int IntervalMs = 20;
    bool Fail = false;
    QString ErrorText = QStringLiteral("The job failed.");
    bool Base64 = false;
    int WaitForSubscriberMs = 60000;
    // Runs in the server's thread just before a job that did not fail says "finished" (not
    // for a terminated one): how a finished job changes the world. Not part of the JSON form.
    std::function<void(TStandInServer &AServer)> OnFinished;

    // Members the JSON lacks keep the values of ADefaults.
    static TStandInJobScript FromJson(const QJsonObject &AJson, const TStandInJobScript &ADefaults);
    static TStandInJobScript FromJson(const QJsonObject &AJson);
    QJsonObject ToJson() const;
};

using TStandInHandler = std::function<TStandInResponse(TStandInRequest &ARequest, TStandInServer &AServer)>;

class TStandInServer : public QObject, private IStandInHttpHost
{
    Q_OBJECT
public:
    static constexpr const char *ApiRoot = "/restapi/V1";
    static constexpr const char *PushPath = "/restapi";

    explicit TStandInServer(const TStandInOptions &AOptions = {}, QObject *AParent = nullptr);
    ~TStandInServer() override;

    // In the server's own thread.
    bool Listen(QString *AError = nullptr);
    void Close();

    quint16 Port() const;
    QHostAddress Host() const;
    QUrl BaseUrl() const;               // http://host:port
    static QString DemoDataFolder();    // the demo data shipped with the sources

    // The server's "today": the dates of the demo world are relative to it. Setting it seeds
    // the data folder's documents again for the new day (changes made since are dropped).
    QDate Today() const;
    bool SetToday(const QDate &ADay, QString *AError = nullptr);

    TStandInStore &Store() { return FStore; }
    const TStandInStore &Store() const { return FStore; }
    void AddUser(const QString &AName, const QString &APassword, int AGroupID = 1, const QJsonObject &AExtra = {});

    // Routes: a verb and a pattern below the API root with "{name}" segments; a later route of
    // the same verb and pattern replaces the earlier one.
    void AddRoute(const QByteArray &AVerb, const QString &APattern, TStandInHandler AHandler,
                  bool ARequireAuth = true);
    // The routes of the API as "VERB /pattern", for tests that must cover every one.
    QStringList RouteNames() const;
    // Routes below /__control, answered only when the control resource is enabled; no login.
    void AddControlRoute(const QByteArray &AVerb, const QString &APattern, TStandInHandler AHandler);
    // For handlers: a 403 answer when the request's user lacks the right.
    std::optional<TStandInResponse> RequireRight(const TStandInRequest &ARequest, int ARightCode) const;
    QJsonObject CurrentUser(const TStandInRequest &ARequest) const;

    // The bodies of all requests on their way in take at most this much memory together.
    static constexpr qint64 MaxBodyBytesAtOnce = 64LL * 1024 * 1024;
    TStandInBodyBudget &BodyBudget() override { return FBodyBudget; }

    // Push connections are taken without a login (the client sends none), so what one may send
    // is bounded: a message (or a frame) above MaxPushMessageBytes closes the connection (close
    // code 1009), and a connection that leaves more than MaxPushBacklogBytes of what was sent to
    // it unread (publishes, the pongs of its pings) is aborted. Each connection takes
    // PushConnectionBytes of a room of MaxPushBytesAtOnce for all of them, from its upgrade
    // until it ends; an upgrade that does not fit is 503 with Retry-After.
    static constexpr qint64 MaxPushMessageBytes = 512 * 1024;   // the client's are a few hundred bytes
    static constexpr qint64 MaxPushBacklogBytes = 512 * 1024;
    static constexpr qint64 PushReadBufferBytes = MaxPushMessageBytes + 64 * 1024;   // a whole frame
    // The socket's buffer, the message being put together and its text, the unread answers and
    // the pongs of one read.
    static constexpr qint64 PushConnectionBytes =
        PushReadBufferBytes + 3 * MaxPushMessageBytes + MaxPushBacklogBytes + PushReadBufferBytes;
    static constexpr qint64 MaxPushBytesAtOnce = 96LL * 1024 * 1024;
    TStandInBodyBudget &PushBudget() { return FPushBudget; }

    // Faults.
    int AddFault(const TStandInFault &AFault);
    bool RemoveFault(int AId);
    void ClearFaults();
    QList<QPair<int, TStandInFault>> Faults() const;
    // Push connections: upgrade requests are refused (503) for the time given; open connections
    // are aborted first when asked to.
    void RefusePush(int AMilliseconds, bool AAbortOpen = true);
    int AbortPushConnections();

    // Log of requests and push events, oldest first.
    QList<QJsonObject> Log() const;
    QList<QJsonObject> Requests(const QByteArray &AVerb = {}, const QString &APath = {}) const;
    QList<QJsonObject> PushEvents(const QString &AKind = {}) const;
    void ClearLog();
    void AppendLog(QJsonObject AEntry);

    // Push.
    int Publish(const QString &AChannel, const QString &AText);   // number of receivers
    QStringList IdentificationTexts() const;                     // every connection's, in order
    QStringList PushMessages() const;                            // texts of {"op":"message"}
    QMap<QString, QStringList> Subscriptions() const;            // connection guid -> channels
    bool IsSubscribed(const QString &AChannel) const;
    int PushConnectionCount() const;

    // Job simulator.
    void SetJobScript(const QString &AResourcePath, const TStandInJobScript &AScript); // "" = default
    TStandInJobScript JobScript(const QString &AResourcePath) const;
    // Starts a job that reports on the channel once it is subscribed; the subject member
    // ("ubn" or "file") names what the messages are about.
    QUuid StartJob(const QString &AChannel, const TStandInJobScript &AScript,
                   const QString &ASubjectKey = QStringLiteral("ubn"), const QString &ASubject = {});
    bool TerminateJob(const QUuid &AWorkerID);
    int RunningJobCount() const;

Q_SIGNALS:
    void Logged(const QJsonObject &AEntry);

private:
    struct TRoute
    {
        QByteArray Verb;
        QStringList Segments;
        TStandInHandler Handler;
        bool RequireAuth = true;
    };
    struct TFaultEntry
    {
        int Id = 0;
        TStandInFault Fault;
        int Matched = 0;
    };
    struct TPushClient
    {
        QString Guid;
        QStringList Channels;
    };
    struct TJob;

    // IStandInHttpHost
    std::optional<TStandInResponse> Admit(TStandInRequest &ARequest, qint64 ABodyBytes) override;
    TStandInAnswer Answer(TStandInRequest &ARequest) override;
    bool AcceptsUpgrade(const TStandInRequest &ARequest) override;
    void TakeUpgrade(QTcpSocket *ASocket) override;
    void ProtocolError(const QByteArray &APeer, int AStatus, const QString &AWhy) override;

    TStandInResponse Dispatch(TStandInRequest &ARequest);
    TStandInResponse DispatchControl(TStandInRequest &ARequest);
    TStandInResponse Route(QList<TRoute> &ARoutes, TStandInRequest &ARequest, const QStringList &ASegments,
                           bool AControl);
    static const TRoute *FindRoute(const QList<TRoute> &ARoutes, const TStandInRequest &ARequest,
                                   const QStringList &ASegments, QMap<QString, QString> *AParams,
                                   QStringList *AAllowed);
    // ACount false: whether a rule would answer the request, its counters left alone.
    std::optional<TFaultEntry> MatchFault(const TStandInRequest &ARequest, bool ACount = true);
    bool Authenticate(TStandInRequest &ARequest);
    void LogRequest(const TStandInRequest &ARequest, const TStandInAnswer &AAnswer,
                    const std::optional<TFaultEntry> &AFault, qint64 AUnreadBody);
    bool PushRefused() const;

    void OnNewConnection();
    void OnNewPushConnection();
    void OnPushText(QWebSocket *ASocket, const QString &AText);
    void OnPushClosed(QWebSocket *ASocket);
    // Ends a connection that leaves too much of what was sent to it unread.
    bool CheckPushBacklog(QWebSocket *ASocket);
    int DoPublish(const QString &AChannel, const QString &AText);
    int DoAbortPush();
    void DoStartJob(const std::shared_ptr<TJob> &AJob);
    void BeginJob(const std::shared_ptr<TJob> &AJob);
    void JobStep(const std::shared_ptr<TJob> &AJob);
    void EndJob(const std::shared_ptr<TJob> &AJob);
    QString JobMessage(const TJob &AJob, const QJsonObject &AMembers) const;
    void StartWaitingJobs(const QString &AChannel);

    template <typename F> auto InServerThread(F AFunction) -> decltype(AFunction());

    bool Seed(QString *AError);

    TStandInOptions FOptions;
    TStandInStore FStore;
    TStandInBodyBudget FBodyBudget{MaxBodyBytesAtOnce};
    TStandInBodyBudget FPushBudget{MaxPushBytesAtOnce};
    mutable QMutex FTodayMutex;
    QDate FToday;
    QTcpServer *FTcpServer = nullptr;
    QWebSocketServer *FPushServer = nullptr;
    QList<QPointer<QTcpSocket>> FHandedOver;   // upgrade sockets not yet owned by a WebSocket

    mutable QMutex FRouteMutex;
    QList<TRoute> FRoutes;
    QList<TRoute> FControlRoutes;

    mutable QMutex FFaultMutex;
    QList<TFaultEntry> FFaults;
    int FNextFaultId = 1;
    QElapsedTimer FClock;
    qint64 FPushRefusedUntil = -1;

    mutable QMutex FLogMutex;
    QList<QJsonObject> FLog;
    QFile FLogFile;
    int FSequence = 0;

    mutable QMutex FPushMutex;
    QHash<QWebSocket *, TPushClient> FPushClients;
    // The texts kept for tests, the oldest dropped beyond MaxKeptPushBytes each.
    QStringList FIdentifications;
    QStringList FPushMessages;
    qint64 FIdentificationBytes = 0;
    qint64 FPushMessageBytes = 0;

    mutable QMutex FJobMutex;
    QMap<QString, TStandInJobScript> FJobScripts;
    QHash<QUuid, std::shared_ptr<TJob>> FJobs;
};

// Runs a server in a thread of its own: Start() returns once it listens (or failed).
class TStandInServerThread : public QThread
{
public:
    explicit TStandInServerThread(const TStandInOptions &AOptions = {});
    ~TStandInServerThread() override;

    bool Start(QString *AError = nullptr);
    void Stop();

    TStandInServer &Server() { return *FServer; }
    quint16 Port() const { return FPort; }
    QUrl BaseUrl() const;
    QUrl Url(const QString &AResourcePath) const;   // base + API root + path

protected:
    void run() override;

private:
    TStandInOptions FOptions;
    TStandInServer *FServer = nullptr;
    QSemaphore FReady;
    bool FListening = false;
    QString FError;
    quint16 FPort = 0;
};
