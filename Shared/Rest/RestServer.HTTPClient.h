#pragma once
// TqxHTTPClient: the HTTP client every REST request travels through.
//
// Asynchronous verbs run on the client's own QNetworkAccessManager on the GUI thread. A
// synchronous verb runs on the process's one network thread (its own QNetworkAccessManager)
// while the calling thread waits; it wakes only to run this request's own download-progress
// handler, so no timer, other answer or push message runs in the middle of the call.
// Every event reaches its handler on the client's (GUI) thread.

#include "uExceptions.h"

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QIODevice;
class QNetworkAccessManager;
class QNetworkCookieJar;
class QNetworkReply;
class QNetworkRequest;
class QStringConverter;
class TqxMultipartFormData;

namespace krd::http {
class TSyncTransport;
struct TSyncJob;
} // namespace krd::http

// A transfer that failed (connection refused, name not resolved, TLS failure, timeout, a
// connection dropped while the answer was read).
class ENetHTTPClientException : public Exception
{
    using Exception::Exception;
};

// The largest answer body taken, as received and after inflating (256 MB unless a test lowers
// it). A larger one fails with an error that says so.
constexpr qint64 DefaultMaxContentSize = qint64(256) * 1024 * 1024;
qint64 MaxContentSize();
void SetMaxContentSize(qint64 AValue);
// "The answer of the server is larger than 256 MB."
QString ContentTooLargeText();

// Extra headers of one request, as name-value pairs.
using TNetHeaders = QList<QPair<QString, QString>>;

// A list of texts kept sorted without regard to case, in which a text that differs from one
// already there only in letter case is not added again.
class TSortedStringList
{
public:
    void Add(const QString &AText);
    bool Remove(const QString &AText);
    int IndexOf(const QString &AText) const;   // -1 when absent
    bool Contains(const QString &AText) const { return IndexOf(AText) >= 0; }
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    const QString &operator[](int AIndex) const { return FItems[AIndex]; }
    const QStringList &Items() const { return FItems; }
    void Assign(const TSortedStringList &ASource) { FItems = ASource.FItems; }

private:
    QStringList FItems;
};

// One HTTP answer: status, headers and the body as received (not decoded).
class THTTPResponse
{
public:
    int StatusCode() const { return FStatusCode; }
    QString StatusText() const { return FStatusText; }   // the reason phrase as the server sent it
    QString MimeType() const;                             // the Content-Type header, as received
    qint64 ContentLength() const;                         // the Content-Length header; -1 without one
    QString ContentEncoding() const;
    QString HeaderValue(const QString &AName) const;      // "" when absent; repeated headers joined by ", "
    bool ContainsHeader(const QString &AName) const;
    const QList<QPair<QByteArray, QByteArray>> &Headers() const { return FHeaders; }
    const QByteArray &ContentBytes() const { return FContent; }
    QUrl URL() const { return FURL; }

    static std::shared_ptr<THTTPResponse> Create(int AStatusCode, const QString &AStatusText,
                                                 const QList<QPair<QByteArray, QByteArray>> &AHeaders,
                                                 const QByteArray &AContent, const QUrl &AURL = {});

private:
    int FStatusCode = 0;
    QString FStatusText;
    QList<QPair<QByteArray, QByteArray>> FHeaders;
    QByteArray FContent;
    QUrl FURL;
};
using IHTTPResponse = std::shared_ptr<const THTTPResponse>;

class TqxHTTPClient : public QObject
{
    Q_OBJECT
public:
    // The sender of every event is the TqxHTTPClient.
    using TRequestCompletedEvent = std::function<void(QObject *ASender, const IHTTPResponse &AResponse)>;
    using TRequestErrorEvent = std::function<void(QObject *ASender, const QString &AError)>;
    using TReceiveDataEvent =
        std::function<void(QObject *ASender, qint64 AContentLength, qint64 AReadCount, bool &AAbort)>;
    // Asked only for a certificate that failed validation; runs on the transfer's thread.
    using TValidateCertificateEvent =
        std::function<void(QObject *ASender, const QUrl &AURL, const QList<QSslError> &AErrors, bool &AAccepted)>;

    explicit TqxHTTPClient(QObject *AOwner = nullptr);
    ~TqxHTTPClient() override;

    // Verbs. Asynchronous: AResponse is cleared and the verb returns at once; the answer comes
    // through OnRequestCompleted or OnRequestError. Synchronous: AResponse is the answer (empty
    // after a transfer failure, which went to OnRequestError, or raised ENetHTTPClientException
    // when no error handler is set). AResponseContent, when given, also receives the body.
    void Get(const QString &AURL, IHTTPResponse &AResponse, QIODevice *AResponseContent = nullptr,
             const TNetHeaders &AHeaders = {});
    void GetRange(const QString &AURL, qint64 AStart, qint64 AEnd, IHTTPResponse &AResponse,
                  QIODevice *AResponseContent = nullptr, const TNetHeaders &AHeaders = {});
    void Post(const QString &AURL, const QByteArray &ASource, IHTTPResponse &AResponse,
              QIODevice *AResponseContent = nullptr, const TNetHeaders &AHeaders = {});
    // The bytes of the file named ASourceFile.
    void Post(const QString &AURL, const QString &ASourceFile, IHTTPResponse &AResponse,
              QIODevice *AResponseContent = nullptr, const TNetHeaders &AHeaders = {});
    // "name=value" lines as an application/x-www-form-urlencoded form in the given encoding.
    void Post(const QString &AURL, const QStringList &ASource, IHTTPResponse &AResponse,
              QIODevice *AResponseContent = nullptr, const QString &AEncoding = QStringLiteral("UTF-8"),
              const TNetHeaders &AHeaders = {});
    void Post(const QString &AURL, TqxMultipartFormData &ASource, IHTTPResponse &AResponse,
              QIODevice *AResponseContent = nullptr, const TNetHeaders &AHeaders = {});
    void Put(const QString &AURL, const QByteArray &ASource, IHTTPResponse &AResponse,
             QIODevice *AResponseContent = nullptr, const TNetHeaders &AHeaders = {});
    void Patch(const QString &AURL, const QByteArray &ASource, IHTTPResponse &AResponse,
               QIODevice *AResponseContent = nullptr, const TNetHeaders &AHeaders = {});
    void PatchAlternative(const QString &AURL, const QByteArray &ASource, IHTTPResponse &AResponse,
                          QIODevice *AResponseContent = nullptr, const TNetHeaders &AHeaders = {});
    void Merge(const QString &AURL, const QByteArray &ASource, IHTTPResponse &AResponse,
               const TNetHeaders &AHeaders = {});
    void MergeAlternative(const QString &AURL, const QByteArray &ASource, IHTTPResponse &AResponse,
                          const TNetHeaders &AHeaders = {});
    void Delete(const QString &AURL, IHTTPResponse &AResponse, QIODevice *AResponseContent = nullptr,
                const TNetHeaders &AHeaders = {});
    void Head(const QString &AURL, IHTTPResponse &AResponse, const TNetHeaders &AHeaders = {});
    void Options(const QString &AURL, IHTTPResponse &AResponse, QIODevice *AResponseContent = nullptr,
                 const TNetHeaders &AHeaders = {});
    void Trace(const QString &AURL, IHTTPResponse &AResponse, QIODevice *AResponseContent = nullptr,
               const TNetHeaders &AHeaders = {});
    // Any method; ASource nullptr sends no body.
    void Execute(const QString &AMethod, const QUrl &AURL, const QByteArray *ASource, IHTTPResponse &AResponse,
                 QIODevice *AResponseContent = nullptr, const TNetHeaders &AHeaders = {});
    void Execute(const QString &AMethod, const QString &AURL, const QByteArray *ASource, IHTTPResponse &AResponse,
                 QIODevice *AResponseContent = nullptr, const TNetHeaders &AHeaders = {});
    // A prepared request: its URL and headers, plus the client's own.
    void Execute(const QString &AMethod, const QNetworkRequest &ARequest, const QByteArray *ASource,
                 IHTTPResponse &AResponse, QIODevice *AResponseContent = nullptr);

    // Settings of the transfers.
    bool Asynchronous() const { return FAsynchronous; }
    void SetAsynchronous(bool AValue) { FAsynchronous = AValue; }
    int ConnectionTimeout() const { return FConnectionTimeout; }   // ms; <= 0: none
    void SetConnectionTimeout(int AValue) { FConnectionTimeout = AValue; }
    int ResponseTimeout() const { return FResponseTimeout; }       // ms without a byte; <= 0: none
    void SetResponseTimeout(int AValue) { FResponseTimeout = AValue; }
    // ms for a whole synchronous request, however steadily its answer arrives; <= 0: none.
    int RequestDeadline() const { return FRequestDeadline; }
    void SetRequestDeadline(int AValue) { FRequestDeadline = AValue; }
    bool AllowCookies() const { return FAllowCookies; }
    void SetAllowCookies(bool AValue) { FAllowCookies = AValue; }
    bool HandleRedirects() const { return FHandleRedirects; }
    void SetHandleRedirects(bool AValue) { FHandleRedirects = AValue; }
    int MaxRedirects() const { return FMaxRedirects; }
    void SetMaxRedirects(int AValue) { FMaxRedirects = AValue; }

    // Header values that stay on the client and go with every later request until replaced;
    // an empty value sends no header.
    QString Accept() const { return GetCustomHeaders(QStringLiteral("Accept")); }
    void SetAccept(const QString &AValue) { SetCustomHeaders(QStringLiteral("Accept"), AValue); }
    QString AcceptCharSet() const { return GetCustomHeaders(QStringLiteral("Accept-Charset")); }
    void SetAcceptCharSet(const QString &AValue) { SetCustomHeaders(QStringLiteral("Accept-Charset"), AValue); }
    QString AcceptEncoding() const { return GetCustomHeaders(QStringLiteral("Accept-Encoding")); }
    void SetAcceptEncoding(const QString &AValue) { SetCustomHeaders(QStringLiteral("Accept-Encoding"), AValue); }
    QString AcceptLanguage() const { return GetCustomHeaders(QStringLiteral("Accept-Language")); }
    void SetAcceptLanguage(const QString &AValue) { SetCustomHeaders(QStringLiteral("Accept-Language"), AValue); }
    QString ContentType() const { return GetCustomHeaders(QStringLiteral("Content-Type")); }
    void SetContentType(const QString &AValue) { SetCustomHeaders(QStringLiteral("Content-Type"), AValue); }
    QString UserAgent() const { return FUserAgent; }
    void SetUserAgent(const QString &AValue) { FUserAgent = AValue; }
    QString GetCustomHeaders(const QString &AName) const;
    void SetCustomHeaders(const QString &AName, const QString &AValue);

    // Hosts (compared without regard to case) whose invalid server certificate is accepted.
    TSortedStringList &AcceptedInvalidSLLCertificateHosts() { return FAcceptedInvalidSLLCertificateHosts; }
    const TSortedStringList &AcceptedInvalidSLLCertificateHosts() const { return FAcceptedInvalidSLLCertificateHosts; }

    QNetworkCookieJar *CookieManager() const;
    QNetworkProxy ProxySettings() const { return FProxySettings; }
    void SetProxySettings(const QNetworkProxy &AValue);
    QNetworkAccessManager *HTTPClient() const { return FHttpClient; }

    // Events.
    TRequestCompletedEvent OnRequestCompleted;
    TRequestErrorEvent OnRequestError;
    TReceiveDataEvent OnReceiveData;
    // When set, it decides instead of the accepted-host list.
    TValidateCertificateEvent OnValidateServerCertificate;

private:
    void DoExecute(const QByteArray &AMethod, const QUrl &AURL, const QByteArray *ASource,
                   QIODevice *AResponseContent, const TNetHeaders &AHeaders, IHTTPResponse &AResponse,
                   const QNetworkRequest *APrepared = nullptr);
    QNetworkRequest MakeRequest(const QUrl &AURL, const TNetHeaders &AHeaders, const QNetworkRequest *APrepared) const;
    void StartAsync(const QByteArray &AMethod, const QNetworkRequest &ARequest, const QByteArray *ASource,
                    QIODevice *AResponseContent);
    IHTTPResponse RunSync(const QByteArray &AMethod, const QNetworkRequest &ARequest, const QByteArray *ASource);
    void AsyncFinished(QNetworkReply *AReply, QIODevice *AResponseContent);
    void Guarded(const std::function<void()> &AWork);

    void HandOverCompleted(const IHTTPResponse &AResponse);
    void HandOverError(const QString &AError);
    void HandOverReceiveData(qint64 AContentLength, qint64 AReadCount, bool &AAbort);

    QNetworkAccessManager *FHttpClient = nullptr;
    bool FAsynchronous = false;
    TSortedStringList FAcceptedInvalidSLLCertificateHosts;

    int FConnectionTimeout = 60000;
    int FResponseTimeout = 60000;
    int FRequestDeadline = 90000;
    bool FAllowCookies = true;
    bool FHandleRedirects = true;
    int FMaxRedirects = 5;
    QString FUserAgent;
    QList<QPair<QString, QString>> FCustomHeaders;
    QNetworkProxy FProxySettings;
    bool FHasProxySettings = false;

    QList<QPointer<QNetworkReply>> FRunning;
    std::shared_ptr<krd::http::TSyncTransport> FSyncTransport;
};

// The reason text of an HTTP status code ("Unknown statuscode : 410" for codes not in the table).
QString HTTPStatusText(qint32 AStatusCode);
