/*
 * Sends HTTP requests through Qt, either blocking the caller or returning at once and reporting
 * through handlers. The verb methods go through DoExecute, which builds the request and picks
 * RunSync or StartAsync. RunSync hands a job to a network thread shared by the clients and waits
 * on it, passing progress on from the caller's thread; StartAsync uses the client's own access
 * manager and needs a running event loop in its thread. Both paths share Send, ArmWatchdog,
 * IsTransportFailure, FailureText and one cookie jar, so they end and fail by the same rules. An
 * answer with an error status still counts as completed.
 */
#include "RestServer.HTTPClient.h"
#include "RestServer.NoAnswer.h"

#include "uMultipartFormData.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSemaphore>
#include <QStringEncoder>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

// ---------------------------------------------------------------------------------------
// THTTPResponse

std::shared_ptr<THTTPResponse> THTTPResponse::Create(int AStatusCode, const QString &AStatusText,
                                                     const QList<QPair<QByteArray, QByteArray>> &AHeaders,
                                                     const QByteArray &AContent, const QUrl &AURL)
{
    auto response = std::make_shared<THTTPResponse>();
    response->FStatusCode = AStatusCode;
    response->FStatusText = AStatusText;
    response->FHeaders = AHeaders;
    response->FContent = AContent;
    response->FURL = AURL;
    return response;
}

// Joins repeated headers into one value in the order they arrived: two entries "a" and "b" give
// "a, b". A missing header and an empty one both give an empty string; ContainsHeader tells them
// apart.
QString THTTPResponse::HeaderValue(const QString &AName) const
{
    const QByteArray name = AName.toLatin1();
    QByteArray value;
    bool found = false;
    for (const auto &header : FHeaders) {
        if (header.first.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            value += ", ";
        value += header.second;
        found = true;
    }
    return QString::fromLatin1(value);
}

bool THTTPResponse::ContainsHeader(const QString &AName) const
{
    const QByteArray name = AName.toLatin1();
    return std::any_of(FHeaders.cbegin(), FHeaders.cend(),
                       [&name](const auto &AHeader) { return AHeader.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QString THTTPResponse::MimeType() const
{
    // This is the whole header value, so parameters such as a charset are still attached to the
    // type.
    return HeaderValue(QStringLiteral("Content-Type"));
}

// The length the server declared, not the size of the body held here; the two differ for HEAD. A
// missing header gives an empty text, which does not parse, and so -1. A repeated header joined to
// "10, 10" gives -1 as well.
qint64 THTTPResponse::ContentLength() const
{
    bool ok = false;
    const qint64 length = HeaderValue(QStringLiteral("Content-Length")).trimmed().toLongLong(&ok);
    return ok ? length : -1;
}

QString THTTPResponse::ContentEncoding() const
{
    return HeaderValue(QStringLiteral("Content-Encoding"));
}

// ---------------------------------------------------------------------------------------
// TSortedStringList

void TSortedStringList::Add(const QString &AText)
{
    // The binary search works only while the items are sorted without regard to case, so every
    // insertion has to go through the position it finds.
    const auto at = std::lower_bound(FItems.begin(), FItems.end(), AText, [](const QString &A, const QString &B) {
        return A.compare(B, Qt::CaseInsensitive) < 0;
    });
    // A text that differs only in case counts as a duplicate and the first spelling stays: adding
    // "Example.org" after "example.org" changes nothing.
    if (at != FItems.end() && at->compare(AText, Qt::CaseInsensitive) == 0)
        return;
    FItems.insert(at, AText);
}

bool TSortedStringList::Remove(const QString &AText)
{
    const int index = IndexOf(AText);
    if (index < 0)
        return false;
    FItems.removeAt(index);
    return true;
}

// Scans from the front and does not depend on the sort order. The index holds only until the next
// Add or Remove, since both shift the items behind the place they touch.
int TSortedStringList::IndexOf(const QString &AText) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].compare(AText, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------
// Shared by both transfer paths.

namespace {

// Why we ended a transfer ourselves: the text the failure reports.
constexpr const char *EndedProperty = "krdEndedBecause";
// Set once the request is out: from then on a failure may come after the server acted on it.
constexpr const char *SentProperty = "krdRequestSent";

// Atomic because the cap can be set on one thread while the network thread of synchronous requests
// reads it on every progress signal.
std::atomic<qint64> GMaxContentSize{DefaultMaxContentSize};

// A failed transfer, as opposed to an answer whose status is an error.
bool IsTransportFailure(QNetworkReply *AReply)
{
    // Without a status no answer came at all: the name was not found, the connection was refused,
    // or it broke before the first header.
    if (!AReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return true;
    const int error = AReply->error();
    if (error == QNetworkReply::NoError)
        return false;
    // Qt turns error statuses into error codes: 404 becomes ContentNotFoundError and 503
    // ServiceUnavailableError. Both lie in these ranges and are answers to hand on with their
    // body.
    const bool contentError = error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError;
    const bool serverError = error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError;
    // Qt reports status 400 as ProtocolInvalidOperationError: still an answer with a body.
    const bool badRequest = error == QNetworkReply::ProtocolInvalidOperationError;
    // What is left are errors of the transfer itself. A status of 200 whose body breaks off
    // halfway has a valid status but a connection error, and so ends here as a failure.
    return !contentError && !serverError && !badRequest;
}

bool ChangingVerb(QNetworkReply *AReply)
{
    // Send always issues custom requests, so for our own transfers the operation is
    // CustomOperation even for a GET, and the verb has to be read from the attribute. A verb not
    // named here counts as changing, which leads to the more careful failure text.
    switch (AReply->operation()) {
    case QNetworkAccessManager::GetOperation:
    case QNetworkAccessManager::HeadOperation:
        return false;
    case QNetworkAccessManager::CustomOperation: {
        const QByteArray verb = AReply->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray().toUpper();
        return verb != "OPTIONS" && verb != "GET" && verb != "HEAD";
    }
    default:
        return true;
    }
}

// Picks the text for a failed transfer; the order of the tests matters. The size limit comes first
// because an answer did arrive then. The doubt about a change that was sent comes next and
// overrides our own time-out text: a POST that times out after it was sent reports NoAnswerText, a
// GET reports "The operation timed out".
QString FailureText(QNetworkReply *AReply)
{
    const QString ended = AReply->property(EndedProperty).toString();
    if (ended == ContentTooLargeText())
        return ended;
    // A change sent, then no whole answer: not a connection that failed, and it may be done.
    if (AReply->property(SentProperty).toBool() && ChangingVerb(AReply)) {
        const int error = AReply->error();
        // With these two errors no server was reached, so the change cannot have been made and the
        // plain connection error is the right report.
        if (error != QNetworkReply::ConnectionRefusedError && error != QNetworkReply::HostNotFoundError)
            return NoAnswerText();
    }
    if (!ended.isEmpty())
        return ended;
    // This is the error Qt gives when it would have to send a TOnceReadBody a second time and
    // cannot rewind it.
    if (AReply->error() == QNetworkReply::ContentReSendError)
        return QStringLiteral("The connection closed before the answer came; the request was not sent again.");
    return AReply->errorString();
}

// Builds the response from a finished reply. Callers test IsTransportFailure first, so a status is
// present. Call it once per reply: readAll takes the body out, and a second call would find it
// empty. The URL is the one the reply ended at, after any redirects that were followed.
IHTTPResponse ResponseOf(QNetworkReply *AReply)
{
    return THTTPResponse::Create(AReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                 QString::fromLatin1(AReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                                                         .toByteArray()),
                                 AReply->rawHeaderPairs(), AReply->readAll(), AReply->url());
}

void EndTransfer(QNetworkReply *AReply, const QString &AWhy)
{
    // The silence timer, the deadline and the size check can each end the same transfer. Whichever
    // comes first sets the reason; later ones stop here and cannot overwrite it.
    if (AReply->isFinished())
        return;
    // The reason has to be stored before abort(), because abort() can emit finished at once and
    // the handler there reads it through FailureText.
    AReply->setProperty(EndedProperty, AWhy);
    AReply->abort();
}

// Ends a transfer that stays silent too long: AConnectMs until the request is out,
// then AResponseMs between any two signs of life. ADeadlineMs, when above 0, bounds the whole
// transfer; an answer larger than the content cap ends it too.
void ArmWatchdog(QNetworkReply *AReply, int AConnectMs, int AResponseMs, int ADeadlineMs = 0)
{
    // Any sign of an answer also proves that the request went out, so three signals set the mark.
    // It is never cleared, since from that moment a failure no longer tells whether the server
    // acted.
    const auto sent = [AReply] { AReply->setProperty(SentProperty, true); };
    QObject::connect(AReply, &QNetworkReply::requestSent, AReply, sent);
    QObject::connect(AReply, &QNetworkReply::metaDataChanged, AReply, sent);
    QObject::connect(AReply, &QNetworkReply::downloadProgress, AReply, sent);
    if (ADeadlineMs > 0) {
        // The deadline is started once and never restarted by activity, unlike the silence timer
        // below. As a child of the reply it goes away together with it.
        auto *deadline = new QTimer(AReply);
        deadline->setSingleShot(true);
        // A coarse timer may be off by about 5 percent, which would be 3 seconds on a deadline of
        // 60.
        deadline->setTimerType(Qt::PreciseTimer);
        QObject::connect(deadline, &QTimer::timeout, AReply,
                         [AReply] { EndTransfer(AReply, QStringLiteral("The operation timed out")); });
        QObject::connect(AReply, &QNetworkReply::finished, deadline, &QTimer::stop);
        deadline->start(ADeadlineMs);
    }
    QObject::connect(AReply, &QNetworkReply::downloadProgress, AReply, [AReply](qint64 AReceived, qint64 ATotal) {
        // Qt passes -1 as the total when the length is unknown, so the bytes received are checked
        // too. When the declared length is already over the cap, the transfer ends without waiting
        // for the rest. A size exactly at the cap passes.
        if (AReceived > MaxContentSize() || ATotal > MaxContentSize())
            EndTransfer(AReply, ContentTooLargeText());
    });
    auto *timer = new QTimer(AReply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, AReply,
                     [AReply] { EndTransfer(AReply, QStringLiteral("The operation timed out")); });
    // Each sign of life gives the transfer a fresh AResponseMs. With 5000 for connecting and 30000
    // for the response, the request has 5 seconds to show the first sign and then 30 seconds after
    // each one. An AResponseMs of 0 or less switches the silence check off.
    auto restart = [timer, AResponseMs] {
        if (AResponseMs > 0)
            timer->start(AResponseMs);
        else
            timer->stop();
    };
    // Without a connect limit the response limit applies from the start, so a connection that
    // never opens is still bounded by it.
    if (AConnectMs > 0)
        timer->start(AConnectMs);
    else
        restart();
    // These connections come after the size check above, so this restart can still run for a
    // signal that just ended the transfer. The timer may then fire on a finished reply, which
    // EndTransfer ignores.
    QObject::connect(AReply, &QNetworkReply::requestSent, timer, restart);
    QObject::connect(AReply, &QNetworkReply::metaDataChanged, timer, restart);
    QObject::connect(AReply, &QNetworkReply::uploadProgress, timer, restart);
    QObject::connect(AReply, &QNetworkReply::downloadProgress, timer, restart);
    QObject::connect(AReply, &QNetworkReply::finished, timer, &QTimer::stop);
}

// Decides whether certificate errors are to be ignored for this transfer. A handler, when set,
// decides alone and the host list is not consulted; a handler that leaves its flag untouched
// refuses. Without a handler the host must be in the list, compared without regard to case. In a
// synchronous request this runs on the network thread, while the caller waits in RunSync.
bool CertificateAccepted(QObject *ASender, const QUrl &AURL, const QList<QSslError> &AErrors,
                         const QStringList &AHosts, const TqxHTTPClient::TValidateCertificateEvent &AValidate)
{
    bool accepted = false;
    if (AValidate) {
        AValidate(ASender, AURL, AErrors, accepted);
        return accepted;
    }
    const QString host = AURL.host();
    return std::any_of(AHosts.cbegin(), AHosts.cend(),
                       [&host](const QString &AHost) { return AHost.compare(host, Qt::CaseInsensitive) == 0; });
}

// A request body that can be read only once. Qt sends a request again when its connection
// closes before the answer; with a body it cannot rewind, it fails the request instead.
class TOnceReadBody final : public QIODevice
{
public:
    explicit TOnceReadBody(const QByteArray &AData) : FData(AData) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // FRead counts what QIODevice has taken from here, not what the reader has received. QIODevice
    // may still hold some of it in its own buffer, which the base call adds; atEnd has to look at
    // both for the same reason.
    qint64 bytesAvailable() const override { return FData.size() - FRead + QIODevice::bytesAvailable(); }
    bool reset() override { return false; }
    bool atEnd() const override { return FRead >= FData.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char *AData, qint64 AMaxSize) override
    {
        // Hands out the body in pieces: with 10 bytes and requests for 8, the calls give 8, then
        // 2, then -1 for the end. A result of 0 comes only when nothing was asked for while bytes
        // are left.
        const qint64 count = std::min<qint64>(AMaxSize, FData.size() - FRead);
        if (count <= 0)
            return FRead >= FData.size() ? -1 : 0;
        std::memcpy(AData, FData.constData() + FRead, size_t(count));
        FRead += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray FData;
    qint64 FRead = 0;
};

// Requests that change something on the server: never sent twice.
bool IsNonIdempotent(const QByteArray &AMethod)
{
    return AMethod == "POST" || AMethod == "PUT" || AMethod == "PATCH" || AMethod == "DELETE";
}

// Issues the request on the thread that owns AManager. The body is copied into the upload device
// or by Qt, so the caller's ABody need not outlive the call. The reply comes back without any
// handlers or time limits; both callers add those before they return to the event loop.
QNetworkReply *Send(QNetworkAccessManager &AManager, const QNetworkRequest &ARequest, const QByteArray &AMethod,
                    const QByteArray *ABody)
{
    if (IsNonIdempotent(AMethod)) {
        QNetworkRequest request = ARequest;
        // A missing body is sent as an empty one, so a DELETE without content also goes through
        // the device that cannot be rewound.
        const QByteArray body = ABody ? *ABody : QByteArray();
        // A sequential device cannot tell its size, and Qt requires the length to be set when it
        // must not buffer the upload.
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        // If Qt buffered the upload it would hold a copy it can rewind, and could send the request
        // again. That would defeat TOnceReadBody.
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto *device = new TOnceReadBody(body);
        QNetworkReply *reply = AManager.sendCustomRequest(request, AMethod, device);
        // Qt reads from the device during the transfer, so it has to live as long as the reply and
        // then be deleted with it.
        device->setParent(reply);
        return reply;
    }
    // Always a custom request: a plain POST would get a Content-Type we did not ask for.
    return ABody ? AManager.sendCustomRequest(ARequest, AMethod, *ABody)
                 : AManager.sendCustomRequest(ARequest, AMethod, static_cast<QIODevice *>(nullptr));
}

QByteArray EncodeFormText(const QString &AText, QStringEncoder &AEncoder)
{
    // Spaces are kept out of the percent encoding so that they can become '+' afterwards. A real
    // '+' is already "%2B" by then and stays distinct: "a b+c" gives "a b%2Bc" and then "a+b%2Bc".
    QByteArray encoded = QByteArray(AEncoder.encode(AText)).toPercentEncoding(" ");
    encoded.replace(' ', '+');
    return encoded;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The network thread of synchronous requests.

namespace krd::http {

// One synchronous request, shared between the waiting caller and the network thread. The handlers
// on the reply hold it by shared pointer, so it outlives a caller that leaves early by an
// exception. The job refers to the reply only through a QPointer, so the two do not keep each
// other alive.
struct TSyncJob
{
    // Set by the caller before the job starts.
    QByteArray Method;
    QNetworkRequest Request;
    QByteArray Body;
    bool HasBody = false;
    QStringList AcceptedHosts;
    TqxHTTPClient::TValidateCertificateEvent Validate;
    QObject *Sender = nullptr;
    int ConnectionTimeout = 0;
    int ResponseTimeout = 0;
    int Deadline = 0;
    bool HasProxy = false;
    QNetworkProxy Proxy;

    // Network thread only.
    QPointer<QNetworkReply> Reply;

    // Shared, under Mutex.
    std::mutex Mutex;
    // Notified after each progress entry and once more when Done is set; RunSync waits for either.
    std::condition_variable Changed;
    std::deque<std::pair<qint64, qint64>> Progress;   // (content length, bytes read)
    bool Done = false;
    bool Failed = false;
    QString Error;
    IHTTPResponse Response;

    // Atomic and outside the Mutex because both threads look at it without locking.
    std::atomic<bool> AbortRequested{false};
};

class TSyncTransport : public QThread
{
public:
    static std::shared_ptr<TSyncTransport> Instance()
    {
        // The static reference is weak, so the thread lives only as long as some holder keeps the
        // shared pointer. When the last one lets go the destructor stops the thread, and the next
        // call starts a new one. The mutex keeps two first callers from creating two threads.
        static std::mutex mutex;
        static std::weak_ptr<TSyncTransport> instance;
        std::lock_guard lock(mutex);
        std::shared_ptr<TSyncTransport> transport = instance.lock();
        if (!transport) {
            transport = std::make_shared<TSyncTransport>();
            instance = transport;
        }
        return transport;
    }

    TSyncTransport()
    {
        setObjectName(QStringLiteral("krd-sync-http"));
        start();
        // Waits until run() has set FManager and FContext. Without this, Start could post to a
        // context that does not exist yet.
        FReady.acquire();
    }
    ~TSyncTransport() override
    {
        // quit() ends the event loop in run(), and wait() holds the destructor until the manager
        // and its replies are gone. The members must not be destroyed while the thread still uses
        // them.
        quit();
        wait();
    }

    void Start(const std::shared_ptr<TSyncJob> &AJob)
    {
        // FContext belongs to the network thread, so the queued call runs there. The manager and
        // its replies may be used only on that thread. The lambda holds the job alive until then.
        QMetaObject::invokeMethod(FContext, [this, AJob] { DoStart(AJob); }, Qt::QueuedConnection);
    }
    void Abort(const std::shared_ptr<TSyncJob> &AJob)
    {
        // The flag is set before the call is queued, so RunSync stops delivering progress at once
        // and DoStart also sees an abort that came ahead of it.
        AJob->AbortRequested = true;
        QMetaObject::invokeMethod(
            FContext,
            [AJob] {
                // The reply may have finished and been deleted in the meantime; the QPointer is
                // null then and there is nothing to end.
                if (AJob->Reply)
                    AJob->Reply->abort();
            },
            Qt::QueuedConnection);
    }

protected:
    void run() override
    {
        {
            // Both objects are created inside run() so that they belong to this thread; as members
            // they would belong to the thread that created the transport. The context is declared
            // last and therefore goes first.
            QNetworkAccessManager manager;
            QObject context;
            FManager = &manager;
            FContext = &context;
            FReady.release();
            exec();
            // Replies still running belong to the manager and go with it; their jobs are
            // no longer waited for (the waiting side always ends first).
            FContext = nullptr;
            FManager = nullptr;
        }
    }

private:
    void DoStart(const std::shared_ptr<TSyncJob> &AJob)
    {
        // The manager serves the jobs of several clients, so the proxy is set for each one.
        // Otherwise a job without a proxy would inherit that of the job before it.
        FManager->setProxy(AJob->HasProxy ? AJob->Proxy : QNetworkProxy(QNetworkProxy::DefaultProxy));
        QNetworkReply *reply = Send(*FManager, AJob->Request, AJob->Method, AJob->HasBody ? &AJob->Body : nullptr);
        AJob->Reply = reply;
        // Arming the watchdog before the connections below makes its size check run ahead of the
        // progress entry for the same signal.
        ArmWatchdog(reply, AJob->ConnectionTimeout, AJob->ResponseTimeout, AJob->Deadline);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [AJob](qint64 AReceived, qint64 ATotal) {
            {
                // The lock covers only the queue and is released before the notification, so the
                // woken caller does not run straight into it.
                std::lock_guard lock(AJob->Mutex);
                AJob->Progress.emplace_back(ATotal, AReceived);
            }
            AJob->Changed.notify_all();
        });
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [AJob, reply](const QList<QSslError> &AErrors) {
            if (CertificateAccepted(AJob->Sender, reply->url(), AErrors, AJob->AcceptedHosts, AJob->Validate))
                reply->ignoreSslErrors();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [AJob, reply] {
            // The reply is still emitting its signal here, so it can only be deleted later. Its
            // data is read below while it still exists.
            reply->deleteLater();
            const bool failed = IsTransportFailure(reply);
            const QString error = failed ? FailureText(reply) : QString();
            const IHTTPResponse response = failed ? nullptr : ResponseOf(reply);
            {
                // The result is built before the lock is taken and then published together with
                // Done. A caller that sees Done under the Mutex therefore also sees the matching
                // Failed, Error and Response.
                std::lock_guard lock(AJob->Mutex);
                AJob->Failed = failed;
                AJob->Error = error;
                AJob->Response = response;
                AJob->Done = true;
            }
            AJob->Changed.notify_all();
        });
        // Tested after the finished handler is connected, so that an abort requested early still
        // sets Done and wakes the caller.
        if (AJob->AbortRequested)
            reply->abort();
    }

    QNetworkAccessManager *FManager = nullptr;
    QObject *FContext = nullptr;
    QSemaphore FReady;
};

} // namespace krd::http

using krd::http::TSyncJob;
using krd::http::TSyncTransport;

// ---------------------------------------------------------------------------------------
// TqxHTTPClient

TqxHTTPClient::TqxHTTPClient(QObject *AOwner) : QObject(AOwner), FHttpClient(new QNetworkAccessManager(this))
{
}

TqxHTTPClient::~TqxHTTPClient()
{
    // Transfers still running end here without reaching a handler.
    for (const QPointer<QNetworkReply> &reply : std::as_const(FRunning)) {
        if (!reply)
            continue;
        // Must come before abort(): otherwise finished would call AsyncFinished, which removes
        // entries from FRunning during this loop and calls handlers of an object being destroyed.
        reply->disconnect(this);
        reply->abort();
        delete reply.data();
    }
}

QString TqxHTTPClient::GetCustomHeaders(const QString &AName) const
{
    for (const auto &header : FCustomHeaders)
        if (header.first.compare(AName, Qt::CaseInsensitive) == 0)
            return header.second;
    return {};
}

// Keeps at most one entry per name, compared without regard to case. An empty value removes the
// entry, and does nothing if there is none. Changing a value keeps the position and spelling of
// the first entry.
void TqxHTTPClient::SetCustomHeaders(const QString &AName, const QString &AValue)
{
    for (int i = 0; i < FCustomHeaders.size(); ++i) {
        if (FCustomHeaders[i].first.compare(AName, Qt::CaseInsensitive) != 0)
            continue;
        if (AValue.isEmpty())
            FCustomHeaders.removeAt(i);
        else
            FCustomHeaders[i].second = AValue;
        return;
    }
    if (!AValue.isEmpty())
        FCustomHeaders.append({AName, AValue});
}

// The jar of the asynchronous manager. RunSync reads and fills the same one, so a cookie received
// on one path is sent on the other.
QNetworkCookieJar *TqxHTTPClient::CookieManager() const
{
    return FHttpClient->cookieJar();
}

void TqxHTTPClient::SetProxySettings(const QNetworkProxy &AValue)
{
    FProxySettings = AValue;
    // Records that a proxy was set, so that RunSync can tell a chosen proxy from the default. The
    // manager below covers only asynchronous requests; synchronous ones take a copy in their job.
    FHasProxySettings = true;
    FHttpClient->setProxy(AValue);
}

// Verbs --------------------------------------------------------------------------------

void TqxHTTPClient::Get(const QString &AURL, IHTTPResponse &AResponse, QIODevice *AResponseContent,
                        const TNetHeaders &AHeaders)
{
    DoExecute("GET", QUrl(AURL), nullptr, AResponseContent, AHeaders, AResponse);
}

void TqxHTTPClient::GetRange(const QString &AURL, qint64 AStart, qint64 AEnd, IHTTPResponse &AResponse,
                             QIODevice *AResponseContent, const TNetHeaders &AHeaders)
{
    // A negative AEnd leaves the range open: start 500 with end -1 gives "bytes=500-", start 0
    // with end 499 gives "bytes=0-499". Both ends are included, so the latter asks for 500 bytes.
    QString range = QStringLiteral("bytes=%1-").arg(AStart);
    if (AEnd >= 0)
        range += QString::number(AEnd);
    TNetHeaders headers = AHeaders;
    // Put in front because MakeRequest applies headers in order and a later one replaces an
    // earlier one of the same name. A Range in AHeaders therefore wins. The other methods that
    // prepend a header rely on the same rule.
    headers.prepend({QStringLiteral("Range"), range});
    DoExecute("GET", QUrl(AURL), nullptr, AResponseContent, headers, AResponse);
}

void TqxHTTPClient::Post(const QString &AURL, const QByteArray &ASource, IHTTPResponse &AResponse,
                         QIODevice *AResponseContent, const TNetHeaders &AHeaders)
{
    DoExecute("POST", QUrl(AURL), &ASource, AResponseContent, AHeaders, AResponse);
}

void TqxHTTPClient::Post(const QString &AURL, const QString &ASourceFile, IHTTPResponse &AResponse,
                         QIODevice *AResponseContent, const TNetHeaders &AHeaders)
{
    // Cleared here as well as in DoExecute, because a failure to open the file ends the call
    // before DoExecute runs and must not leave an old response behind.
    AResponse.reset();
    Guarded([&] {
        QFile file(ASourceFile);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Cannot open file \"%1\". %2")
                                .arg(QFileInfo(ASourceFile).absoluteFilePath(), file.errorString()));
        // The whole file is held in memory while it is sent. The local copy may go out of scope
        // even for an asynchronous request, since Send takes the data over.
        const QByteArray body = file.readAll();
        DoExecute("POST", QUrl(AURL), &body, AResponseContent, AHeaders, AResponse);
    });
}

void TqxHTTPClient::Post(const QString &AURL, const QStringList &ASource, IHTTPResponse &AResponse,
                         QIODevice *AResponseContent, const QString &AEncoding, const TNetHeaders &AHeaders)
{
    AResponse.reset();
    Guarded([&] {
        QStringEncoder encoder(AEncoding.toLatin1().constData());
        // Tested before anything is encoded, so an unknown encoding is reported like any other
        // failure and no request goes out.
        if (!encoder.isValid())
            throw Exception(QStringLiteral("Unknown text encoding: %1").arg(AEncoding));
        QByteArray body;
        for (const QString &line : ASource) {
            // Only the first '=' separates name and value. "a=b=c" becomes "a=b%3Dc", and a line
            // without '=' becomes a name with an empty value, such as "a=".
            const int equals = line.indexOf(QLatin1Char('='));
            const QString name = equals < 0 ? line : line.left(equals);
            const QString value = equals < 0 ? QString() : line.mid(equals + 1);
            // Each line adds at least a '=', so the body is empty only before the first one and no
            // separator is lost, even after an empty line.
            if (!body.isEmpty())
                body += '&';
            body += EncodeFormText(name, encoder) + '=' + EncodeFormText(value, encoder);
        }
        TNetHeaders headers = AHeaders;
        headers.prepend({QStringLiteral("Content-Type"),
                         QStringLiteral("application/x-www-form-urlencoded; charset=") + AEncoding.toLower()});
        DoExecute("POST", QUrl(AURL), &body, AResponseContent, headers, AResponse);
    });
}

void TqxHTTPClient::Post(const QString &AURL, TqxMultipartFormData &ASource, IHTTPResponse &AResponse,
                         QIODevice *AResponseContent, const TNetHeaders &AHeaders)
{
    const QByteArray body = ASource.Stream();
    TNetHeaders headers = AHeaders;
    headers.prepend({QStringLiteral("Content-Type"), ASource.MimeTypeHeader()});
    DoExecute("POST", QUrl(AURL), &body, AResponseContent, headers, AResponse);
}

void TqxHTTPClient::Put(const QString &AURL, const QByteArray &ASource, IHTTPResponse &AResponse,
                        QIODevice *AResponseContent, const TNetHeaders &AHeaders)
{
    DoExecute("PUT", QUrl(AURL), &ASource, AResponseContent, AHeaders, AResponse);
}

void TqxHTTPClient::Patch(const QString &AURL, const QByteArray &ASource, IHTTPResponse &AResponse,
                          QIODevice *AResponseContent, const TNetHeaders &AHeaders)
{
    DoExecute("PATCH", QUrl(AURL), &ASource, AResponseContent, AHeaders, AResponse);
}

void TqxHTTPClient::PatchAlternative(const QString &AURL, const QByteArray &ASource, IHTTPResponse &AResponse,
                                     QIODevice *AResponseContent, const TNetHeaders &AHeaders)
{
    TNetHeaders headers = AHeaders;
    // For servers or proxies that do not let PATCH through: the request travels as a PUT and the
    // header names the verb that is meant. It follows the rules for PUT in Send, and is not sent
    // twice.
    headers.prepend({QStringLiteral("x-method-override"), QStringLiteral("PATCH")});
    DoExecute("PUT", QUrl(AURL), &ASource, AResponseContent, headers, AResponse);
}

void TqxHTTPClient::Merge(const QString &AURL, const QByteArray &ASource, IHTTPResponse &AResponse,
                          const TNetHeaders &AHeaders)
{
    DoExecute("MERGE", QUrl(AURL), &ASource, nullptr, AHeaders, AResponse);
}

void TqxHTTPClient::MergeAlternative(const QString &AURL, const QByteArray &ASource, IHTTPResponse &AResponse,
                                     const TNetHeaders &AHeaders)
{
    TNetHeaders headers = AHeaders;
    headers.prepend({QStringLiteral("x-method-override"), QStringLiteral("MERGE")});
    DoExecute("PUT", QUrl(AURL), &ASource, nullptr, headers, AResponse);
}

void TqxHTTPClient::Delete(const QString &AURL, IHTTPResponse &AResponse, QIODevice *AResponseContent,
                           const TNetHeaders &AHeaders)
{
    DoExecute("DELETE", QUrl(AURL), nullptr, AResponseContent, AHeaders, AResponse);
}

void TqxHTTPClient::Head(const QString &AURL, IHTTPResponse &AResponse, const TNetHeaders &AHeaders)
{
    DoExecute("HEAD", QUrl(AURL), nullptr, nullptr, AHeaders, AResponse);
}

void TqxHTTPClient::Options(const QString &AURL, IHTTPResponse &AResponse, QIODevice *AResponseContent,
                            const TNetHeaders &AHeaders)
{
    DoExecute("OPTIONS", QUrl(AURL), nullptr, AResponseContent, AHeaders, AResponse);
}

void TqxHTTPClient::Trace(const QString &AURL, IHTTPResponse &AResponse, QIODevice *AResponseContent,
                          const TNetHeaders &AHeaders)
{
    DoExecute("TRACE", QUrl(AURL), nullptr, AResponseContent, AHeaders, AResponse);
}

void TqxHTTPClient::Execute(const QString &AMethod, const QUrl &AURL, const QByteArray *ASource,
                            IHTTPResponse &AResponse, QIODevice *AResponseContent, const TNetHeaders &AHeaders)
{
    DoExecute(AMethod.toUpper().toLatin1(), AURL, ASource, AResponseContent, AHeaders, AResponse);
}

void TqxHTTPClient::Execute(const QString &AMethod, const QString &AURL, const QByteArray *ASource,
                            IHTTPResponse &AResponse, QIODevice *AResponseContent, const TNetHeaders &AHeaders)
{
    DoExecute(AMethod.toUpper().toLatin1(), QUrl(AURL), ASource, AResponseContent, AHeaders, AResponse);
}

void TqxHTTPClient::Execute(const QString &AMethod, const QNetworkRequest &ARequest, const QByteArray *ASource,
                            IHTTPResponse &AResponse, QIODevice *AResponseContent)
{
    // The URL is passed separately only so that DoExecute can check it; the request itself is
    // copied from ARequest with its own headers and attributes.
    DoExecute(AMethod.toUpper().toLatin1(), ARequest.url(), ASource, AResponseContent, {}, AResponse, &ARequest);
}

// The verb pattern -----------------------------------------------------------------------

void TqxHTTPClient::Guarded(const std::function<void()> &AWork)
{
    try {
        AWork();
    } catch (const Exception &E) {
        // Runs inside the catch block, so when no error handler is set the exception from
        // HandOverError leaves Guarded and reaches the caller. An Exception thrown by the
        // completion handler of a synchronous request also passes through here.
        HandOverError(E.Message());
    }
}

void TqxHTTPClient::DoExecute(const QByteArray &AMethod, const QUrl &AURL, const QByteArray *ASource,
                              QIODevice *AResponseContent, const TNetHeaders &AHeaders, IHTTPResponse &AResponse,
                              const QNetworkRequest *APrepared)
{
    // Stays null when a request fails and the error goes to a handler, and also after an
    // asynchronous start, where the response reaches only the completion handler. Callers must
    // test it before use.
    AResponse.reset();
    Guarded([&] {
        // QUrl accepts a text such as "example.org/x" as a relative URL, so validity alone is not
        // enough; without a scheme there is nothing to connect to.
        if (!AURL.isValid() || AURL.scheme().isEmpty())
            throw ENetHTTPClientException(QStringLiteral("Invalid URL: \"%1\"").arg(AURL.toString()));
        const QNetworkRequest request = MakeRequest(AURL, AHeaders, APrepared);
        if (FAsynchronous) {
            StartAsync(AMethod, request, ASource, AResponseContent);
            return;
        }
        // RunSync throws when the transfer fails, so the response is not null in the lines below.
        // An answer with status 404 does arrive here, is written out and counts as completed.
        AResponse = RunSync(AMethod, request, ASource);
        if (AResponseContent)
            AResponseContent->write(AResponse->ContentBytes());
        HandOverCompleted(AResponse);
    });
}

QNetworkRequest TqxHTTPClient::MakeRequest(const QUrl &AURL, const TNetHeaders &AHeaders,
                                           const QNetworkRequest *APrepared) const
{
    QNetworkRequest request = APrepared ? *APrepared : QNetworkRequest(AURL);
    for (const auto &header : FCustomHeaders)
        if (!APrepared || !request.hasRawHeader(header.first.toLatin1()))
            request.setRawHeader(header.first.toLatin1(), header.second.toUtf8());
    if (!FUserAgent.isEmpty())
        request.setRawHeader("User-Agent", FUserAgent.toUtf8());
    // Applied after the custom headers and the user agent, so the headers of a single call
    // override both.
    for (const auto &header : AHeaders)
        request.setRawHeader(header.first.toLatin1(), header.second.toUtf8());
    // Without an Accept-Encoding of ours, Qt would ask for compression and inflate the body
    // itself; we hand bodies on as they were sent.
    if (!request.hasRawHeader("Accept-Encoding"))
        request.setRawHeader("Accept-Encoding", "identity");
    // Set on prepared requests too, replacing what they carried. This policy follows redirects but
    // refuses to go from https to http; with the manual one the 3xx answer itself is handed on.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         FHandleRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                          : QNetworkRequest::ManualRedirectPolicy);
    // A negative setting is taken as 0.
    request.setMaximumRedirectsAllowed(std::max(0, FMaxRedirects));
    if (!FAllowCookies) {
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }
    return request;
}

// Starts the transfer and returns. The signals arrive later through this thread's event loop, so
// connecting them after Send misses nothing. FRunning lets the destructor end whatever has not
// finished by then.
void TqxHTTPClient::StartAsync(const QByteArray &AMethod, const QNetworkRequest &ARequest, const QByteArray *ASource,
                               QIODevice *AResponseContent)
{
    QNetworkReply *reply = Send(*FHttpClient, ARequest, AMethod, ASource);
    FRunning.append(reply);
    // The same overall deadline as a synchronous request: an answer that trickles in without
    // ever stalling must not keep a screen waiting for good.
    ArmWatchdog(reply, FConnectionTimeout, FResponseTimeout, FRequestDeadline);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 AReceived, qint64 ATotal) {
        // Qt reports the last count as the reply finishes; an aborted reply reports nothing more.
        if (reply->error() != QNetworkReply::NoError)
            return;
        bool abort = false;
        try {
            HandOverReceiveData(ATotal, AReceived, abort);
        } catch (const std::exception &E) {
            qWarning("Download progress handler failed: %s", E.what());
        }
        // Aborting does not bypass the normal end: finished still leads to AsyncFinished, which
        // reports an error. The reply stays valid through this call because AsyncFinished only
        // schedules its deletion.
        if (abort)
            reply->abort();
    });
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError> &AErrors) {
        if (CertificateAccepted(this, reply->url(), AErrors, FAcceptedInvalidSLLCertificateHosts.Items(),
                                OnValidateServerCertificate))
            reply->ignoreSslErrors();
    });
    // The caller's device may be destroyed before the answer comes. The pointer is null then, and
    // the body goes only to the completion handler.
    QPointer<QIODevice> content(AResponseContent);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, content] { AsyncFinished(reply, content.data()); });
}

void TqxHTTPClient::AsyncFinished(QNetworkReply *AReply, QIODevice *AResponseContent)
{
    // Taken off the list before any handler runs, so that the destructor does not touch a reply
    // that is already dealt with.
    FRunning.removeAll(AReply);
    AReply->deleteLater();
    // The handlers run inside Qt's event dispatch: nothing may escape from here.
    try {
        if (IsTransportFailure(AReply)) {
            HandOverError(FailureText(AReply));
            return;
        }
        const IHTTPResponse response = ResponseOf(AReply);
        if (AResponseContent)
            AResponseContent->write(response->ContentBytes());
        HandOverCompleted(response);
    } catch (const std::exception &E) {
        qWarning("Asynchronous request handler failed: %s", E.what());
    }
}

IHTTPResponse TqxHTTPClient::RunSync(const QByteArray &AMethod, const QNetworkRequest &ARequest,
                                     const QByteArray *ASource)
{
    // Everything the network thread needs is copied into the job, so it does not read this
    // client's settings while the transfer runs.
    auto job = std::make_shared<TSyncJob>();
    job->Method = AMethod;
    job->Request = ARequest;
    job->HasBody = ASource != nullptr;
    if (ASource)
        job->Body = *ASource;
    job->AcceptedHosts = FAcceptedInvalidSLLCertificateHosts.Items();
    job->Validate = OnValidateServerCertificate;
    job->Sender = this;
    job->ConnectionTimeout = FConnectionTimeout;
    job->ResponseTimeout = FResponseTimeout;
    job->Deadline = FRequestDeadline;
    job->HasProxy = FHasProxySettings;
    job->Proxy = FProxySettings;

    // The network thread keeps no cookies of its own: this client's jar serves both paths.
    QNetworkCookieJar *jar = FAllowCookies ? FHttpClient->cookieJar() : nullptr;
    // The manager on the network thread is shared, and cookies it kept itself would pass from one
    // client to another. It is kept from loading or saving any, and this method does both by hand.
    job->Request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    job->Request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (jar) {
        const QList<QNetworkCookie> cookies = jar->cookiesForUrl(ARequest.url());
        // Replaces a Cookie header the request already carried. When the jar has nothing for the
        // URL, that header stays as it was.
        if (!cookies.isEmpty())
            job->Request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
    }

    // Fetched on the first synchronous request and kept, so later ones reuse the running thread
    // and its open connections, and a purely asynchronous client never starts it.
    if (!FSyncTransport)
        FSyncTransport = TSyncTransport::Instance();
    FSyncTransport->Start(job);

    for (;;) {
        std::unique_lock lock(job->Mutex);
        // Progress is tested ahead of Done, so entries still queued are delivered before the
        // result. With two entries and Done already set, the loop runs the handler twice and
        // leaves on the third round.
        job->Changed.wait(lock, [&job] { return !job->Progress.empty() || job->Done; });
        if (job->Progress.empty())
            break;
        const auto [total, received] = job->Progress.front();
        job->Progress.pop_front();
        // The handler may take long. Without unlocking, the network thread would block on its next
        // progress entry, and all other jobs with it.
        lock.unlock();
        // After an abort the remaining entries are dropped, but the loop goes on until Done, so
        // that the result is complete when it is read.
        if (job->AbortRequested)
            continue;
        bool abort = false;
        try {
            HandOverReceiveData(total, received, abort);
        } catch (...) {
            // The caller leaves without waiting for Done. The transfer is told to stop, and the
            // job stays alive through the reply's handlers until that has happened.
            FSyncTransport->Abort(job);
            throw;
        }
        if (abort)
            FSyncTransport->Abort(job);
    }

    // Read without the lock: Done was seen under the Mutex, and the network thread does not write
    // to these fields after setting it.
    if (job->Failed)
        throw ENetHTTPClientException(job->Error);
    if (jar) {
        for (const auto &header : job->Response->Headers())
            if (header.first.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
                jar->setCookiesFromUrl(QNetworkCookie::parseCookies(header.second), ARequest.url());
    }
    return job->Response;
}

// Hand-overs -----------------------------------------------------------------------------

void TqxHTTPClient::HandOverCompleted(const IHTTPResponse &AResponse)
{
    if (OnRequestCompleted)
        OnRequestCompleted(this, AResponse);
}

void TqxHTTPClient::HandOverError(const QString &AError)
{
    // Without a handler the error must not get lost, so it becomes an exception. For a synchronous
    // request it reaches the caller of the verb method.
    if (!OnRequestError)
        throw ENetHTTPClientException(AError);
    OnRequestError(this, AError);
}

void TqxHTTPClient::HandOverReceiveData(qint64 AContentLength, qint64 AReadCount, bool &AAbort)
{
    if (!OnReceiveData)
        return;
    // The handler works on a copy, so AAbort changes only when it returns normally and not when it
    // throws.
    bool abort = AAbort;
    OnReceiveData(this, AContentLength, AReadCount, abort);
    AAbort = abort;
}

// ---------------------------------------------------------------------------------------

qint64 MaxContentSize()
{
    return GMaxContentSize.load();
}

void SetMaxContentSize(qint64 AValue)
{
    // Zero or a negative value restores the default, so the limit cannot be switched off. Running
    // transfers follow the new value from their next progress signal.
    GMaxContentSize = AValue > 0 ? AValue : DefaultMaxContentSize;
}

QString ContentTooLargeText()
{
    // Whole megabytes, rounded down: a cap of 1572864 bytes reads as 1 MB. FailureText recognises
    // this failure by comparing texts, so both places must take the wording from here.
    return QStringLiteral("The answer of the server is larger than %1 MB.").arg(MaxContentSize() / (1024 * 1024));
}

QString NoAnswerText()
{
    // Worded as a doubt on purpose: FailureText uses it when a changing request went out without a
    // complete answer, and repeating it blindly could apply the change twice.
    return QStringLiteral("The server did not answer in time; the change may have been saved.");
}

// ---------------------------------------------------------------------------------------

QString HTTPStatusText(qint32 AStatusCode)
{
    // A fixed table that does not depend on the reason phrase the server sent. A code without an
    // entry gets a text with its number, for example "Unknown statuscode : 599", so the result is
    // never empty.
    switch (AStatusCode) {
    case 100: return QStringLiteral("Continue");
    case 101: return QStringLiteral("Switching Protocols");
    case 102: return QStringLiteral("Processing");
    case 200: return QStringLiteral("OK");
    case 201: return QStringLiteral("Created");
    case 202: return QStringLiteral("Accepted");
    case 203: return QStringLiteral("Non-Authoritative Information");
    case 204: return QStringLiteral("No Content");
    case 205: return QStringLiteral("Reset Content");
    case 206: return QStringLiteral("Partial Content");
    case 207: return QStringLiteral("Multi-Status (WebDAV)");
    case 300: return QStringLiteral("Multiple Choices");
    case 301: return QStringLiteral("Moved Permanently");
    case 302: return QStringLiteral("Found");
    case 303: return QStringLiteral("See Other");
    case 304: return QStringLiteral("Not Modified");
    case 305: return QStringLiteral("Use Proxy");
    case 306: return QStringLiteral("Switch Proxy");
    case 307: return QStringLiteral("Temporary Redirect");
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 402: return QStringLiteral("Payment Required");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 406: return QStringLiteral("Not Acceptable");
    case 407: return QStringLiteral("Proxy Authentication Required");
    case 408: return QStringLiteral("Request Timeout");
    case 409: return QStringLiteral("Conflict");
    case 411: return QStringLiteral("Length Required");
    case 412: return QStringLiteral("Precondition Failed");
    case 413: return QStringLiteral("Request Entity Too Large");
    case 414: return QStringLiteral("Request-URI Too Long");
    case 415: return QStringLiteral("Unsupported Media Type");
    case 416: return QStringLiteral("Requested Range Not Satisfiable");
    case 417: return QStringLiteral("Expectation Failed");
    case 418: return QStringLiteral("I'm a teapot");
    case 422: return QStringLiteral("Unprocessable Entity (WebDAV)");
    case 423: return QStringLiteral("Locked (WebDAV)");
    case 424: return QStringLiteral("Failed Dependency (WebDAV)");
    case 425: return QStringLiteral("Unordered Collection");
    case 426: return QStringLiteral("Upgrade Required");
    case 444: return QStringLiteral("No Response");
    case 449: return QStringLiteral("Retry With");
    case 450: return QStringLiteral("Blocked by Windows Parental Controls");
    case 499: return QStringLiteral("Client Closed Request");
    case 500: return QStringLiteral("Internal Server Error");
    case 501: return QStringLiteral("Not Implemented");
    case 502: return QStringLiteral("Bad Gateway");
    case 503: return QStringLiteral("Service Unavailable");
    case 504: return QStringLiteral("Gateway Timeout");
    case 505: return QStringLiteral("HTTP Version Not Supported");
    case 506: return QStringLiteral("Variant Also Negotiates");
    case 507: return QStringLiteral("Insufficient Storage (WebDAV)");
    case 509: return QStringLiteral("Bandwidth Limit Exceeded");
    case 510: return QStringLiteral("Not Extended");
    case 900: return QStringLiteral("Object us in use");
    default: return QStringLiteral("Unknown statuscode : ") + QString::number(AStatusCode);
    }
}
