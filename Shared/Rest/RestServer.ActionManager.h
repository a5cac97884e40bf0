/*
 * Collects the settings of one HTTP request in an action, runs it on a pooled client and hands the
 * answer back as a decoded result. An action keeps the URL parts, query, body and callbacks until
 * a verb passes it to the manager through IRestActionManager. The manager pairs a client with the
 * action while the request runs, so that client events, which carry a sender, lead back to the
 * right action. The answer fills a TRestResult, which goes to the caller or the result procedure.
 * The pool, queue and depth counter are plain members without a lock, so manager calls belong on
 * the GUI thread. All settings must be made before the verb, because the action may be gone
 * afterwards.
 */
#pragma once
// REST actions and the action manager.
//
// A screen asks the manager for a new action, configures it with chained setters and calls
// one verb; the action frees itself after it:
//
//   GetRestActionManager()->NewAction()
//       ->SetRestURI(QStringLiteral("/farms/editform"))
//       ->SetQueryParams([id](const IQueryParams &AParams) { AParams->Add(QStringLiteral("FARMID"), QString::number(id)); })
//       ->SetBusyManager(GetBusyManager())
//       ->Get([this](const std::shared_ptr<IRestResult> &AResult) { ... });
//
// Synchronous verbs answer on the GUI thread before they return; asynchronous verbs queue the
// action and call the result procedure later on the GUI thread. Ten pooled HTTP clients carry
// the requests; queued actions start only while two clients are idle, so one always stays for
// a synchronous request.

#include "RestServer.Base.BusyManager.h"
#include "RestServer.HTTPClient.h"
#include "uExceptions.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uVariant.h"

#include <QBuffer>
#include <QByteArray>
#include <QMutex>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// Pointers and references are all this header needs of these types. A source file that uses their
// members, or deletes through such a pointer, has to include the full definitions itself.
class QNetworkAccessManager;
class TBaseRestActionManager;
class TqxMultipartFormData;
class TRestAction;
class TSerializableObject;

// The decoded answer of a request.
class IRestResult
{
public:
    virtual ~IRestResult() = default;

    // From the answer, or from no answer (nullptr): status 0, "Unable to connect to server.".
    virtual void SetResponse(const IHTTPResponse &AResponse) = 0;
    virtual qint32 GetErrorCode() const = 0;
    // The range is narrow on purpose of the callers' error path: a 304 counts as unsuccessful, and
    // so does status 0, where no server answered.
    virtual bool GetSuccessful() const = 0;          // status 200 to 299
    virtual QString GetURL() const = 0;
    virtual qint32 GetHTTPStatus() const = 0;        // 0: no answer
    virtual QString GetHTTPStatusMsg() const = 0;
    virtual QString GetContentType() const = 0;      // as received
    // Can differ from the size of GetContentBytes. A gzip body announced with 300 bytes that
    // inflates to 1000 gives 300 here and 1000 bytes there, so buffers must not be sized by this
    // value.
    virtual qint64 GetContentLength() const = 0;     // as announced
    virtual QString GetContent() const = 0;          // the body when it is JSON or plain text
    // The buffer belongs to the result and has one read position. A reader that has consumed it
    // leaves the position at the end, so the next reader must seek to 0 first, and the result must
    // outlive the reference.
    virtual QBuffer &GetContentStream() = 0;         // the decoded body, opened for reading
    virtual QByteArray GetContentBytes() const = 0;  // the same bytes
    // GetContent as UTF-8; for a UTF-8 body its bytes as received, with no text made of
    // them (the readers take it as it is: Deserialize::CreateListFromJSonUtf8).
    virtual QByteArray GetContentUtf8() const { return GetContent().toUtf8(); }
    virtual bool GetErrorHandled() const = 0;
    // Set by a result procedure to keep the answer from the server-error procedure.
    virtual void SetErrorHandled(bool AValue) = 0;
};

// An answer body that cannot be inflated, or that is larger than the content cap when inflated
// (or as received). Raised while a result is filled.
class EDecompressionError : public Exception
{
    using Exception::Exception;
};

// A name added twice to a dictionary ("Duplicates not allowed").
class EDuplicateKeyError : public Exception
{
    using Exception::Exception;
};

enum TAuthenticationMode : quint8 { amNone, amBasic, amOAuth2 };

// ratUnknown is the state of an action before a verb has been chosen. Each synchronous type is
// followed directly by its asynchronous twin, for example ratGet = 1 and ratGetASync = 2, and a
// new verb should keep that pairing.
enum TRestActionType : quint8 {
    ratUnknown,
    ratGet,
    ratGetASync,
    ratPost,
    ratPostASync,
    ratDelete,
    ratDeleteASync,
    ratPut,
    ratPutASync,
    ratHead,
    ratHeadASync,
    ratPatch,
    ratPatchASync,
    ratOptions,
    ratOptionsASync
};

// The numeric value is the bit position in TStandardQueryParams: sqpActiveOnly = 0 becomes mask 1u
// << 0 = 1. New values must stay below 32, the width of the bit field.
enum TStandardQueryParam : quint8 { sqpActiveOnly };

// A set of flags in one integer, small enough to be copied freely. The default-constructed set is
// empty.
class TStandardQueryParams
{
public:
    TStandardQueryParams() = default;
    // Naming a parameter twice does no harm, as Include only ORs its bit: {sqpActiveOnly,
    // sqpActiveOnly} gives FBits = 1, the same as naming it once.
    TStandardQueryParams(std::initializer_list<TStandardQueryParam> AParams)
    {
        for (TStandardQueryParam param : AParams)
            Include(param);
    }
    // Shifts the wanted bit down to position 0 and masks off the rest. With FBits = 1 and
    // sqpActiveOnly, (1 >> 0) & 1 is 1, so true; with an empty set it is 0.
    bool Contains(TStandardQueryParam AParam) const { return (FBits >> AParam) & 1u; }
    void Include(TStandardQueryParam AParam) { FBits |= 1u << AParam; }
    // Clears one bit through an inverted mask and leaves the others alone. Excluding a parameter
    // that is not in the set changes nothing.
    void Exclude(TStandardQueryParam AParam) { FBits &= ~(1u << AParam); }
    bool IsEmpty() const { return FBits == 0; }
    friend bool operator==(const TStandardQueryParams &, const TStandardQueryParams &) = default;

private:
    quint32 FBits = 0;
};

// The query of a request: names compare case-sensitively; pairs enumerate in the order they
// were added.
class TQueryParams
{
public:
    // Throws EDuplicateKeyError when the name is present.
    void Add(const QString &AName, const QString &AValue);
    void AddOrSetValue(const QString &AName, const QString &AValue);
    // Relies on IndexOf giving a negative number for an absent name; 0 is a valid hit, namely the
    // first pair.
    bool ContainsKey(const QString &AName) const { return IndexOf(AName) >= 0; }
    bool TryGetValue(const QString &AName, QString &AValue) const;
    bool Remove(const QString &AName);
    void Clear() { FPairs.clear(); }
    int Count() const { return int(FPairs.size()); }
    // A view of the live list, not a copy: Add, Remove or Clear during an enumeration would
    // invalidate the iterators, and the reference ends with this object.
    const QList<QPair<QString, QString>> &Pairs() const { return FPairs; }

private:
    // Position in FPairs, negative when the name is absent. The names are kept in a list because a
    // hash would lose the order of adding; the list itself does not prevent duplicates, so code
    // that appends to it must check here first.
    int IndexOf(const QString &AName) const;
    QList<QPair<QString, QString>> FPairs;
};
using IQueryParams = std::shared_ptr<TQueryParams>;

using TRestResultProc = std::function<void(const std::shared_ptr<IRestResult> &ARestResult)>;
using TQueryParamsProc = std::function<void(const IQueryParams &AParams)>;
using TProgressProc = std::function<void(qint64 AReadCount, qint64 AContentLength)>;
using TOAuth2Failed = std::function<void(int AErrorType, const QString &AErrorDescription)>;
using TConnectionError = std::function<void()>;
using TServerExceptionProc = std::function<void(const QString &AExceptionMessage, const QString &ABugReport)>;
using TServerErrorProc = std::function<void(int AHTTPStatus, const QString &AContent)>;

// Actions know their manager by this interface alone, so another implementation can take the place
// of TBaseRestActionManager without a change to TRestAction.
class IRestActionManager
{
public:
    virtual ~IRestActionManager() = default;

    // The result is a bare pointer without an owner object: the verb is what ends the action's
    // life. An action that is configured but never gets a verb is not freed by that route.
    virtual TRestAction *NewAction() = 0;
    // Has no result parameter, since the answer arrives after the call has returned and goes to
    // the action's ResultProc. The action must stay allocated until then.
    virtual void ExecuteAsync(TRestAction *AAction) = 0;
    // The caller receives the answer through ARestResult. As the result is shared, it stays valid
    // after the action has been freed.
    virtual void Execute(TRestAction *AAction, std::shared_ptr<IRestResult> &ARestResult) = 0;
    virtual bool Authorize(TRestAction *AAction, std::shared_ptr<IRestResult> &ATokenResult) = 0;
    virtual void ResetAuthorization() = 0;

    virtual void SetAuthenticationMode(TAuthenticationMode AValue) = 0;
    virtual void SetClientID(const QString &AValue) = 0;
    virtual void SetDeviceID(const QString &AValue) = 0;
    virtual void SetUsername(const QString &AValue) = 0;
    virtual void SetPassword(const QString &AValue) = 0;
    virtual void SetProto(const QString &AValue) = 0;
    virtual void SetServer(const QString &AValue) = 0;
    virtual void SetPort(qint32 AValue) = 0;
    virtual void SetAccept(const QString &AValue) = 0;
    virtual void SetAcceptLanguage(const QString &AValue) = 0;
    virtual void SetRestRootURI(const QString &AValue) = 0;
    virtual void SetLanguageID(qint32 AValue) = 0;
    // Nullable, so that "no database chosen" stays distinct from an ID of 0; the herd ID below
    // follows the same rule.
    virtual void SetActiveDatabaseID(const QXNullable<qint64> &AValue) = 0;
    virtual void SetActiveHerdID(const QXNullable<qint64> &AValue) = 0;
    virtual void SetRestVersion(const QString &AValue) = 0;
    virtual void SetOAuth2TokenURI(const QString &AValue) = 0;
    virtual void SetOAuth2Failed(const TOAuth2Failed &AValue) = 0;
    virtual void SetOAuth2AccessToken(const QString &AValue) = 0;
    virtual void SetConnectionError(const TConnectionError &AValue) = 0;
    virtual void SetServerExceptionProc(const TServerExceptionProc &AValue) = 0;
    virtual void SetServerErrorProc(const TServerErrorProc &AValue) = 0;

    virtual TAuthenticationMode GetAuthenticationMode() const = 0;
    virtual QString GetClientID() const = 0;
    virtual QString GetDeviceID() const = 0;
    virtual QString GetUsername() const = 0;
    virtual QString GetPassword() const = 0;
    virtual QString GetProto() const = 0;
    virtual QString GetServer() const = 0;
    virtual qint32 GetPort() const = 0;
    // Gives access to the manager's own list, which has no setter: hosts are added or removed in
    // place and the change holds for the manager as a whole, not for one action.
    virtual TSortedStringList &GetAcceptedInvalidSLLCertificateHosts() = 0;
    virtual QString GetAccept() const = 0;
    virtual QString GetAcceptLanguage() const = 0;
    virtual QString GetRestRootURI() const = 0;
    virtual qint32 GetLanguageID() const = 0;
    virtual QXNullable<qint64> GetActiveDatabaseID() const = 0;
    virtual QXNullable<qint64> GetActiveHerdID() const = 0;
    virtual QString GetRestVersion() const = 0;
    virtual QString GetOAuth2TokenURI() const = 0;
    // Returns a copy of the stored procedure, which is empty when none was set. Test it before the
    // call, because calling an empty std::function throws std::bad_function_call. The other
    // procedure getters need the same test.
    virtual TOAuth2Failed GetOAuth2Failed() const = 0;
    virtual QString GetOAuth2AccessToken() const = 0;
    virtual TConnectionError GetConnectionError() const = 0;
    virtual TServerExceptionProc GetServerExceptionProc() const = 0;
    virtual TServerErrorProc GetServerErrorProc() const = 0;

    // Without a server-error procedure: throws "Server Error (status): status text, content".
    virtual void HandleServerError(const std::shared_ptr<IRestResult> &ARestResult) = 0;
};

// Holds the body as bytes in a buffer and turns them into text on demand, so a caller that reads
// bytes or UTF-8 need not pay for a QString. The mutex and the buffer cannot be copied, hence
// neither can a result; it is passed on by shared_ptr.
class TRestResult : public IRestResult
{
public:
    TRestResult();

    void SetResponse(const IHTTPResponse &AResponse) override;
    qint32 GetErrorCode() const override { return FErrorCode; }
    bool GetSuccessful() const override { return FSuccessful; }
    QString GetURL() const override { return FURL; }
    qint32 GetHTTPStatus() const override { return FHTTPStatus; }
    QString GetHTTPStatusMsg() const override { return FHTTPStatusMsg; }
    QString GetContentType() const override { return FContentType; }
    qint64 GetContentLength() const override { return FContentLength; }
    // The body's text is made on the first call only.
    QString GetContent() const override;
    QByteArray GetContentUtf8() const override;
    QBuffer &GetContentStream() override { return FContentStream; }
    // QBuffer::data() gives the whole body whatever the current read position is, so this also
    // works after the stream has been read.
    QByteArray GetContentBytes() const override { return FContentStream.data(); }
    bool GetErrorHandled() const override { return FErrorHandled; }
    void SetErrorHandled(bool AValue) override { FErrorHandled = AValue; }

    // The body after its Content-Encoding ("gzip", "deflate" with or without zlib header; any
    // other value: as received). Throws EDecompressionError when it cannot be inflated or
    // exceeds MaxContentSize().
    static QByteArray DecodeBody(const QByteArray &ABody, const QString &AContentEncoding);
    // A result as from no answer, but with AContent (a failure that has its own message).
    static std::shared_ptr<TRestResult> Failure(const QString &AContent);
    // UTF-8 unless a byte-order mark tells otherwise.
    static QString DecodeText(const QByteArray &ABytes);

private:
    // Takes the decoded bytes, not the received ones: GetContentStream and GetContentBytes both
    // serve from the buffer and promise the body after its Content-Encoding.
    void SetStream(const QByteArray &ABytes);

    qint32 FErrorCode = 0;
    bool FSuccessful = false;
    QString FURL;
    qint32 FHTTPStatus = 0;
    QString FHTTPStatusMsg;
    QString FContentType;
    qint64 FContentLength = 0;
    // Mutable because the const getter GetContent fills it on first use.
    mutable QString FContent;
    // The content is the body's text, to be made from the bytes when first asked for.
    bool FContentIsBody = false;
    // A flag of its own is needed since an empty FContent cannot tell "not yet decoded" from
    // "decoded, and the body was empty".
    mutable bool FContentDecoded = false;
    // Guards the delayed decoding: two threads may ask the same shared result for its text, and
    // without the lock both could write FContent at once. Mutable so that const getters can take
    // it.
    mutable QMutex FContentLock;
    QBuffer FContentStream;
    // Starts false, so a result procedure that does nothing about a failure leaves it to the
    // server-error procedure.
    bool FErrorHandled = false;
};

// One request from its first setting to its answer, used once. The object lives on the heap and is
// freed by its verb, so it must never be a local variable or a member by value, nor be held by a
// smart pointer that would delete it again.
class TRestAction
{
public:
    // The manager is kept as a bare pointer and is not owned, so it has to outlive the action.
    explicit TRestAction(IRestActionManager *ARestActionManager);
    ~TRestAction();
    // A copy would share the borrowed client and manager pointers with an object that frees
    // itself, and no one could tell which of the two the running request belongs to.
    TRestAction(const TRestAction &) = delete;
    TRestAction &operator=(const TRestAction &) = delete;

    // The next download-progress event of the running request ends the transfer.
    void Abort() { FAborted = true; }

    // Chained setters.
    TRestAction *SetRestURI(const QString &AValue);
    // Stores the procedure, not its pairs. URL() is built anew on each read, so the procedure
    // should give the same pairs each time, and what it captures must still be valid then. For an
    // asynchronous verb, capture values rather than references to locals.
    TRestAction *SetQueryParams(const TQueryParamsProc &AValue);
    // The flags have their own field, apart from the procedure of the overload above.
    TRestAction *SetQueryParams(const TStandardQueryParams &AValue);
    TRestAction *SetContent(const QString &AValue);
    TRestAction *SetContentJson(TSerializableObject *AValue);
    TRestAction *SetContentJson(const QString &AValue);
    TRestAction *SetContentType(const QString &AValue);
    TRestAction *SetBusyManager(const std::shared_ptr<IBusyManager> &AValue);
    TRestAction *SetShowProgressOnBusyController(bool AValue);
    TRestAction *SetContentFile(const QString &AValue);
    TRestAction *SetContentMultipart(TqxMultipartFormData &AValue);
    TRestAction *SetContentXWWWForm(const QString &AValue);
    TRestAction *SetContentXWWWForm(const IQueryParams &AValue);
    // Values for the "%" sequences that the format step of URL() replaces. A sequence without a
    // fitting argument shows up when the URL is read, as an EConvertError.
    TRestAction *SetRestURIArgs(const QList<Variant> &AValue);
    TRestAction *SetURI(const QString &AValue);
    TRestAction *SetResultProc(const TRestResultProc &AValue);
    TRestAction *SetAbortProc(const TRestResultProc &AValue);
    TRestAction *SetProgressProc(const TProgressProc &AValue);
    TRestAction *SetConnectionErrorProc(const TConnectionError &AValue);
    TRestAction *SetAuthenticationMode(TAuthenticationMode AValue);
    TRestAction *SetClientID(const QString &AValue);
    TRestAction *SetDeviceID(const QString &AValue);
    TRestAction *SetAccept(const QString &AValue);
    TRestAction *SetAcceptLanguage(const QString &AValue);
    TRestAction *SetOAuth2TokenURI(const QString &AValue);
    TRestAction *SetPassword(const QString &AValue);
    TRestAction *SetProto(const QString &AValue);
    TRestAction *SetRestRootURI(const QString &AValue);
    TRestAction *SetRestVersion(const QString &AValue);
    TRestAction *SetServer(const QString &AValue);
    TRestAction *SetUsername(const QString &AValue);
    TRestAction *SetLanguageID(qint32 AValue);
    TRestAction *SetPort(qint32 AValue);
    TRestAction *SetSourceID(qint32 AValue);

    // Verbs. Each frees the action: a synchronous one before it returns, an asynchronous one
    // once its answer has been handled (the returned action may be kept only until then;
    // nullptr when it is gone already).
    void Get(std::shared_ptr<IRestResult> &ARestResult);
    // The procedure runs before Get returns, so it may capture locals by reference. The same goes
    // for this overload of the other synchronous verbs.
    void Get(const TRestResultProc &ARestProc);
    // The procedure runs after the calling function may have ended: captured references to locals
    // would dangle, and a captured object must still exist when the answer comes. Check the
    // returned pointer for nullptr before using it, for example to call Abort.
    TRestAction *GetASync(const TRestResultProc &ARestProc);
    void Post(std::shared_ptr<IRestResult> &ARestResult);
    void Post(const TRestResultProc &ARestProc);
    TRestAction *PostASync(const TRestResultProc &ARestProc);
    void Delete(std::shared_ptr<IRestResult> &ARestResult);
    void Delete(const TRestResultProc &ARestProc);
    TRestAction *DeleteASync(const TRestResultProc &ARestProc);
    void Put(std::shared_ptr<IRestResult> &ARestResult);
    void Put(const TRestResultProc &ARestProc);
    TRestAction *PutASync(const TRestResultProc &ARestProc);
    void Patch(std::shared_ptr<IRestResult> &ARestResult);
    void Patch(const TRestResultProc &ARestProc);
    TRestAction *PatchASync(const TRestResultProc &ARestProc);
    void Head(std::shared_ptr<IRestResult> &ARestResult);
    void Head(const TRestResultProc &ARestProc);
    TRestAction *HeadASync(const TRestResultProc &ARestProc);
    void Options(std::shared_ptr<IRestResult> &ARestResult);
    void Options(const TRestResultProc &ARestProc);
    TRestAction *OptionsASync(const TRestResultProc &ARestProc);

    // Properties.
    TAuthenticationMode AuthenticationMode() const { return FAuthenticationMode; }
    QString OAuth2TokenURI() const { return FOAuth2TokenURI; }
    QString ClientID() const { return FClientID; }
    QString DeviceID() const { return FDeviceID; }
    QString Username() const { return FUsername; }
    QString Password() const { return FPassword; }
    QString Proto() const { return FProto; }
    QString Server() const { return FServer; }
    qint32 Port() const { return FPort; }
    QString RestRootURI() const { return FRestRootURI; }
    qint32 LanguageID() const { return FLanguageID; }
    TRestResultProc ResultProc() const { return FResultProc; }
    TRestResultProc AbortProc() const { return FAbortProc; }
    QString Accept() const { return FAccept; }
    QString AcceptLanguage() const { return FAcceptLanguage; }
    // The request body itself, not a copy: a change through this reference changes what the action
    // carries. The other property getters return by value, so a change to their result does not
    // reach the action.
    QByteArray &ContentStream() { return FContentStream; }
    const QByteArray &ContentStream() const { return FContentStream; }
    QString ContentFile() const { return FContentFile; }
    QString ContentType() const { return FContentType; }
    qint32 SourceID() const { return FSourceID; }
    TStandardQueryParams StandardQueryParams() const { return FStandardQueryParams; }
    TRestActionType RestActionType() const { return FRestActionType; }
    void SetRestActionType(TRestActionType AValue) { FRestActionType = AValue; }
    QString RestURI() const { return FRestURI; }
    QString RestVersion() const { return FRestVersion; }
    // Built on each read: throws EDuplicateKeyError for a query name added twice and
    // EConvertError for a "%" sequence the format step cannot serve.
    QString URL() const;
    std::shared_ptr<IBusyManager> BusyManager() const { return FBusyManager; }
    qint32 LoadAction() const { return FLoadAction; }
    void SetLoadAction(qint32 AValue) { FLoadAction = AValue; }
    bool ShowProgressOnBusyController() const { return FShowProgressOnBusyController; }
    TProgressProc ProgressProc() const { return FProgressProc; }
    // The client lent to this action, or nullptr while it has none. It belongs to the manager's
    // pool and must not be deleted here.
    TqxHTTPClient *HttpCli() const { return FHTTPClient; }
    void SetHttpCli(TqxHTTPClient *AValue) { FHTTPClient = AValue; }
    bool Aborted() const { return FAborted; }
    QString LastErrorMessage() const { return FLastErrorMessage; }
    void SetLastErrorMessage(const QString &AValue) { FLastErrorMessage = AValue; }
    // Reads what SetConnectionErrorProc stored. It is separate from the manager's own
    // connection-error procedure and may be empty.
    TConnectionError OnConnectionError() const { return FConnectionErrorProc; }
    IRestActionManager *RestActionManager() const { return FRestActionManager; }

    // The URL parts: "" stays ""; otherwise with a leading "/" and without one trailing "/".
    static QString NormalizeURIPart(const QString &APart);

private:
    // The two overloads mirror the two forms of a synchronous verb: one fills the caller's
    // pointer, the other passes the answer to a procedure. Once the action has been freed, the
    // remaining code may use locals only, no members.
    void DoSync(TRestActionType AType, std::shared_ptr<IRestResult> &ARestResult);
    void DoSync(TRestActionType AType, const TRestResultProc &ARestProc);
    bool ExecuteWithRepeat(TRestActionType AType, std::shared_ptr<IRestResult> &ARestResult);
    // The action can be freed before this returns, so it must not touch members after the start
    // without asking first. A weak reference to FAlive, taken beforehand, tells: if it has
    // expired, the caller gets nullptr instead of a dangling pointer.
    TRestAction *DoAsync(TRestActionType AType, const TRestResultProc &ARestProc, bool AProcOnRefusal);
    void HideBusy() const;

    TAuthenticationMode FAuthenticationMode = amNone;
    QString FOAuth2TokenURI;
    QString FClientID;
    QString FDeviceID;
    QString FUsername;
    QString FPassword;
    QString FProto;
    QString FServer;
    qint32 FPort = 0;
    QString FAccept;
    QString FAcceptLanguage;
    QString FRestRootURI;
    qint32 FLanguageID = 0;
    TRestResultProc FResultProc;
    TRestResultProc FAbortProc;
    TConnectionError FConnectionErrorProc;
    QByteArray FContentStream;
    QString FContentFile;
    QString FContentType;
    qint32 FSourceID = 0;
    TStandardQueryParams FStandardQueryParams;
    TQueryParamsProc FQueryParamsProc;
    QString FRestURI;
    QString FRestVersion;
    QList<Variant> FArgs;
    // This and the herd ID have no chained setter; a screen chooses them on the manager, not for a
    // single action.
    QXNullable<qint64> FActiveDatabaseID;
    QXNullable<qint64> FActiveHerdID;
    IRestActionManager *FRestActionManager = nullptr;
    TRestActionType FRestActionType = ratUnknown;
    // Shared ownership keeps the busy manager alive until the action is freed, even if the screen
    // that supplied it closes during an asynchronous request.
    std::shared_ptr<IBusyManager> FBusyManager;
    bool FShowProgressOnBusyController = false;
    qint32 FLoadAction = 0;
    TProgressProc FProgressProc;
    bool FAborted = false;
    // Borrowed from the pool, as FClients of the manager owns it.
    TqxHTTPClient *FHTTPClient = nullptr;
    QString FLastErrorMessage;
    // Expires when the action is freed (an asynchronous verb tells its caller so).
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

// Inherits the interface virtually, so that a derived manager which also implements an interface
// extending IRestActionManager ends up with one such base and can be converted to it without
// ambiguity.
class TBaseRestActionManager : public virtual IRestActionManager
{
public:
    // Upper limit of requests under way at once. It must be at least 2: queued actions wait for
    // two idle clients, so with a pool of one no asynchronous request would ever start.
    static constexpr int PoolSize = 10;

    TBaseRestActionManager();
    ~TBaseRestActionManager() override;
    // A copy would hold the same owned client pointers in FClients and free them a second time.
    TBaseRestActionManager(const TBaseRestActionManager &) = delete;
    TBaseRestActionManager &operator=(const TBaseRestActionManager &) = delete;

    TRestAction *NewAction() override;
    void ExecuteAsync(TRestAction *AAction) override;
    void Execute(TRestAction *AAction, std::shared_ptr<IRestResult> &ARestResult) override;
    bool Authorize(TRestAction *AAction, std::shared_ptr<IRestResult> &ATokenResult) override;
    void ResetAuthorization() override;

    // These setters just store the value: nothing is checked, sent or passed on to a client at
    // this point.
    void SetAuthenticationMode(TAuthenticationMode AValue) override { FAuthenticationMode = AValue; }
    void SetClientID(const QString &AValue) override { FClientID = AValue; }
    void SetDeviceID(const QString &AValue) override { FDeviceID = AValue; }
    void SetUsername(const QString &AValue) override { FUsername = AValue; }
    void SetPassword(const QString &AValue) override { FPassword = AValue; }
    void SetProto(const QString &AValue) override { FProto = AValue; }
    void SetServer(const QString &AValue) override { FServer = AValue; }
    void SetPort(qint32 AValue) override { FPort = AValue; }
    void SetAccept(const QString &AValue) override { FAccept = AValue; }
    void SetAcceptLanguage(const QString &AValue) override { FAcceptLanguage = AValue; }
    void SetRestRootURI(const QString &AValue) override { FRestRootURI = AValue; }
    void SetLanguageID(qint32 AValue) override { FLanguageID = AValue; }
    void SetActiveDatabaseID(const QXNullable<qint64> &AValue) override { FActiveDatabaseID = AValue; }
    void SetActiveHerdID(const QXNullable<qint64> &AValue) override { FActiveHerdID = AValue; }
    void SetRestVersion(const QString &AValue) override { FRestVersion = AValue; }
    void SetOAuth2TokenURI(const QString &AValue) override { FOAuth2TokenURI = AValue; }
    void SetOAuth2Failed(const TOAuth2Failed &AValue) override { FOAuth2Failed = AValue; }
    // Replaces the access token alone; the stored expiry time and refresh token keep their former
    // values.
    void SetOAuth2AccessToken(const QString &AValue) override { FOAuth2AccessToken = AValue; }
    void SetConnectionError(const TConnectionError &AValue) override { FConnectionError = AValue; }
    void SetServerExceptionProc(const TServerExceptionProc &AValue) override { FServerExceptionProc = AValue; }
    void SetServerErrorProc(const TServerErrorProc &AValue) override { FServerErrorProc = AValue; }

    TAuthenticationMode GetAuthenticationMode() const override { return FAuthenticationMode; }
    QString GetClientID() const override { return FClientID; }
    QString GetDeviceID() const override { return FDeviceID; }
    QString GetUsername() const override { return FUsername; }
    QString GetPassword() const override { return FPassword; }
    QString GetProto() const override { return FProto; }
    QString GetServer() const override { return FServer; }
    qint32 GetPort() const override { return FPort; }
    TSortedStringList &GetAcceptedInvalidSLLCertificateHosts() override { return FAcceptedInvalidSLLCertificateHosts; }
    QString GetAccept() const override { return FAccept; }
    QString GetAcceptLanguage() const override { return FAcceptLanguage; }
    QString GetRestRootURI() const override { return FRestRootURI; }
    qint32 GetLanguageID() const override { return FLanguageID; }
    QXNullable<qint64> GetActiveDatabaseID() const override { return FActiveDatabaseID; }
    QXNullable<qint64> GetActiveHerdID() const override { return FActiveHerdID; }
    QString GetRestVersion() const override { return FRestVersion; }
    QString GetOAuth2TokenURI() const override { return FOAuth2TokenURI; }
    TOAuth2Failed GetOAuth2Failed() const override { return FOAuth2Failed; }
    QString GetOAuth2AccessToken() const override { return FOAuth2AccessToken; }
    TConnectionError GetConnectionError() const override { return FConnectionError; }
    TServerExceptionProc GetServerExceptionProc() const override { return FServerExceptionProc; }
    TServerErrorProc GetServerErrorProc() const override { return FServerErrorProc; }

    void HandleServerError(const std::shared_ptr<IRestResult> &ARestResult) override;

    // Virtual and not part of the interface: a derived manager can obtain its token in another way
    // while actions keep calling Authorize.
    virtual bool RequestToken(TRestAction *AAction, std::shared_ptr<IRestResult> &ATokenResult);
    virtual QString GetUserAgent() const { return QStringLiteral("Tervane Rest Client"); }

    // The overall deadline of a synchronous request on every pooled client (ms; <= 0: none).
    void SetRequestDeadline(int AMilliseconds);
    // This class has no field for the deadline; the value lives in the pooled clients, which is
    // why setting it has to reach all of them.
    int RequestDeadline() const;

    // State of the pool, for diagnostics and tests.
    int IdleClientCount() const { return int(FFreeConnections.size()); }
    int QueuedActionCount() const { return int(FActionQueue.size()); }
    int RunningRequestCount() const { return int(FConnections.size()); }
    // True while a synchronous request runs: its caller reads the answer itself.
    bool InSynchronousRequest() const { return FSynchronousDepth > 0; }

protected:
    // Starts waiting actions while at least two clients are idle. With all 10 idle and 12 actions
    // queued, nine start: the ninth still finds two idle and leaves one, then the loop must stop
    // with three waiting. They can move on only after a client has been released, so the queue
    // needs another look at that point.
    void ProcessQueue();
    void DoRequestCompleted(QObject *ASender, const IHTTPResponse &AResponse);
    // Mind the order: the announced length comes before the read count, whereas TProgressProc
    // takes the read count first. Both are qint64, so a swap would compile unnoticed. Setting
    // AAbort ends the transfer, which is how the action's Abort takes effect; until such an event
    // arrives, the request goes on.
    void DoReceiveData(QObject *ASender, qint64 AContentLength, qint64 AReadCount, bool &AAbort);
    void DoRequestError(QObject *ASender, const QString &AError);
    void HandleServerException(const std::shared_ptr<IRestResult> &ARestResult);

private:
    // Leads from the sender of a client event to its action by way of FConnections, so the entry
    // has to exist before the request can raise events and must last until its final event has
    // been handled.
    TRestAction *ActionOf(QObject *ASender) const;
    // Makes the client available again. It has to happen on failure as well as success, and once
    // per request: a client left out shrinks the pool for good, and one put back twice could serve
    // two requests at the same time.
    void Release(TqxHTTPClient *AClient);
    TNetHeaders AuthorizationHeaders(const TRestAction &AAction) const;
    // Const for the manager: the settings go into the client and the action, and the manager's own
    // state stays as it is.
    void Prepare(TqxHTTPClient &AClient, TRestAction &AAction) const;
    // Gets the URL ready-made, because every read of AAction.URL() would build it again and could
    // throw. The action is const here, so the outcome leaves through AResponse.
    void Run(TqxHTTPClient &AClient, const TRestAction &AAction, const QString &AURL, const QByteArray &ABody,
             const TNetHeaders &AHeaders, IHTTPResponse &AResponse);

    // The idle part of FClients, holding the same pointers without owning them. Clients must be
    // deleted through FClients alone.
    std::vector<TqxHTTPClient *> FFreeConnections;
    // Requests under way, keyed by the network access manager that carries them. Neither keys nor
    // actions are owned, so an entry must be removed before its action is freed, or a late event
    // would find a dangling pointer.
    QHash<QNetworkAccessManager *, TRestAction *> FConnections;
    QString FClientID;
    QString FDeviceID;
    QString FUsername;
    QString FPassword;
    QString FOAuth2TokenURI;
    QString FProto;
    QString FServer;
    qint32 FPort = 0;
    TSortedStringList FAcceptedInvalidSLLCertificateHosts;
    QString FAccept;
    QString FAcceptLanguage;
    QString FRestRootURI;
    QString FRestVersion;
    qint32 FLanguageID = 0;
    QXNullable<qint64> FActiveDatabaseID;
    QXNullable<qint64> FActiveHerdID;
    // Actions that wait for a client. The pointers are bare, so a waiting action must not be freed
    // while it is still listed.
    std::deque<TRestAction *> FActionQueue;
    bool FBusy = false;
    // The manager starts with amBasic, while the field of the same name in an action starts with
    // amNone.
    TAuthenticationMode FAuthenticationMode = amBasic;
    QString FOAuth2AccessToken;
    TDateTime FOAuth2ExpireDateTime;
    QString FOAuth2RefreshToken;
    TOAuth2Failed FOAuth2Failed;
    TConnectionError FConnectionError;
    TServerExceptionProc FServerExceptionProc;
    TServerErrorProc FServerErrorProc;
    // A counter, not a flag, because a result procedure may start another synchronous request: the
    // depth goes from 1 to 2 and back to 1, and InSynchronousRequest stays true for the outer one,
    // where a flag would already be cleared. It must also go down when a request ends by an
    // exception.
    int FSynchronousDepth = 0;

    // Stays complete while clients move in and out of FFreeConnections, so the destructor can
    // reach a client that is lent out as well as an idle one.
    std::vector<TqxHTTPClient *> FClients;   // all pooled clients, owned
};
