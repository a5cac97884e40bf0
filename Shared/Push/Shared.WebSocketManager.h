#pragma once
// The process-wide push connection: one WebSocket to the REST server (ws[s]://host:port/restapi)
// that carries the publish/subscribe frames, keeps itself connected, and hands every published
// message to the channel registry (Shared.CallBackManager).
//
// Frames: the client sends {"op":"subscribe","channel":C}, {"op":"unsubscribe","channel":C},
// {"op":"message","text":T} and the identification text as it is; the server sends
// {"op":"welcome","guid":G} once after connect and {"op":"publish","channel":C,"text":T}.
//
// A channel is subscribed at the server for its first subscriber and unsubscribed when its
// last one leaves. After every connect (the first and each reconnection) every channel that
// has subscribers is subscribed again, then the identification text is sent, then the connect
// handlers run. A lost or refused connection is tried again at a fixed interval without limit
// until Disconnect.

#include "Shared.CallBackManager.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class IRestActionManager;
class QWebSocket;

// The identification text, asked for after every connect.
using TIdentificationMessageFunc = std::function<QString()>;
// A connection event; the sender is the manager.
using TWebSocketNotifyEvent = TBoundProc<QObject *>;

class IWebSocketManager
{
public:
    virtual ~IWebSocketManager() = default;

    // Connects to ws://AHost:APort/AParameters (wss:// with TLS 1.2 or later) and keeps the
    // connection up; the port is used as given.
    virtual void Connect(const QString &AHost, qint32 APort, const QString &AParameters,
                         const TIdentificationMessageFunc &AIdentificationMessage, bool ATLS) = 0;
    // Connects to the REST server the action manager talks to: its server, its protocol
    // ("https://" means TLS) and its port, where port 80 (what the login keeps when the address
    // names no port) means the scheme's default port; resource "restapi". Certificate errors of
    // the hosts the action manager accepts are accepted here too.
    virtual void ConnectToRestServer(IRestActionManager &ARestActionManager,
                                     const TIdentificationMessageFunc &AIdentificationMessage) = 0;
    // Closes the connection and stops reconnecting; subscriptions stay in the registry.
    virtual void Disconnect() = 0;
    // Unset handlers are skipped.
    virtual void AddConnectionEvents(const TWebSocketNotifyEvent &AOnConnect, const TWebSocketNotifyEvent &AOnDisconnect) = 0;
    virtual void RemoveConnectionEvents(const TWebSocketNotifyEvent &AOnConnect,
                                        const TWebSocketNotifyEvent &AOnDisconnect) = 0;
    // Both do nothing for an empty channel. A handler of a QObject that is freed is unsubscribed
    // with it.
    virtual void Subscribe(const QString &AChannel, const TWebSocketCallBackProc &AHandler) = 0;
    virtual void Unsubscribe(const QString &AChannel, const TWebSocketCallBackProc &AHandler) = 0;
    // Sends the text, Base64 of its UTF-8 bytes in lines of 76 characters, as a message.
    virtual void Send(const QString &AText) = 0;
    virtual QString NewChannelID() = 0;
    // The connection's GUID the server welcomed it with; empty while not connected.
    virtual QString GetGUID() = 0;
};

class TWebSocketManager : public QObject, public IWebSocketManager
{
    Q_OBJECT
public:
    static constexpr int DefaultReconnectIntervalMs = 5000;
    // An attempt that has not connected by then is given up and tried again: a peer that takes
    // the connection but never answers the upgrade would hold it for ever.
    static constexpr int DefaultConnectTimeoutMs = 30000;

    // The registry of the process unless another is given.
    explicit TWebSocketManager(std::shared_ptr<ICallBackManager> ACallBackManager = nullptr,
                               int AReconnectIntervalMs = DefaultReconnectIntervalMs);
    ~TWebSocketManager() override;

    // The process-wide manager, made on first use with the process-wide registry.
    static std::shared_ptr<IWebSocketManager> Instance();

    void Connect(const QString &AHost, qint32 APort, const QString &AParameters,
                 const TIdentificationMessageFunc &AIdentificationMessage, bool ATLS) override;
    void ConnectToRestServer(IRestActionManager &ARestActionManager,
                             const TIdentificationMessageFunc &AIdentificationMessage) override;
    void Disconnect() override;
    void AddConnectionEvents(const TWebSocketNotifyEvent &AOnConnect, const TWebSocketNotifyEvent &AOnDisconnect) override;
    void RemoveConnectionEvents(const TWebSocketNotifyEvent &AOnConnect, const TWebSocketNotifyEvent &AOnDisconnect) override;
    void Subscribe(const QString &AChannel, const TWebSocketCallBackProc &AHandler) override;
    void Unsubscribe(const QString &AChannel, const TWebSocketCallBackProc &AHandler) override;
    void Send(const QString &AText) override;
    QString NewChannelID() override;
    QString GetGUID() override;

    int ReconnectInterval() const { return FReconnectIntervalMs; }
    void SetReconnectInterval(int AMilliseconds);
    int ConnectTimeout() const { return FConnectTimeoutMs; }
    void SetConnectTimeout(int AMilliseconds) { FConnectTimeoutMs = qMax(1, AMilliseconds); }
    // Hosts whose certificate errors are accepted (compared without letter case).
    void SetAcceptedInvalidCertificateHosts(const QStringList &AHosts) { FAcceptedInvalidCertificateHosts = AHosts; }
    QStringList AcceptedInvalidCertificateHosts() const { return FAcceptedInvalidCertificateHosts; }

    bool IsActive() const { return FActive; }
    bool IsConnected() const { return FConnected; }
    QUrl Url() const { return FUrl; }
    ICallBackManager &CallBackManager() const { return *FCallBackManager; }

    // The push port for a REST server's protocol and port: the scheme's default port (443 with
    // TLS, 80 without) for 80 and for none, else the port itself.
    static qint32 PushPort(const QString &AProto, qint32 APort);

private:
    struct TOwnerWatch
    {
        QString Channel;
        TWebSocketCallBackProc Handler;
        QMetaObject::Connection Connection;
    };

    void StartAttempt();
    bool DiscardSocket();   // true when the socket was connected
    void ScheduleReconnect();
    void OnConnected(QWebSocket *ASocket);
    void OnDisconnected(QWebSocket *ASocket);
    void OnTextMessage(QWebSocket *ASocket, const QString &AText);
    void SendFrame(const char *AOp, const char *AKey, const QString &AValue);
    void SendText(const QString &AText);
    void FireConnectionEvent(QList<TWebSocketNotifyEvent> &AEvents);
    void DropOwnerWatch(const QString &AChannel, const TWebSocketCallBackProc &AHandler);

    std::shared_ptr<ICallBackManager> FCallBackManager;
    QRecursiveMutex FLock;
    QPointer<QWebSocket> FWebSocketClient;   // a fresh socket for every attempt
    QTimer FReconnectTimer;
    QTimer FConnectTimer;
    int FReconnectIntervalMs = DefaultReconnectIntervalMs;
    int FConnectTimeoutMs = DefaultConnectTimeoutMs;
    TIdentificationMessageFunc FIdentificationMessage;
    QList<TWebSocketNotifyEvent> FConnectEvents;
    QList<TWebSocketNotifyEvent> FDisconnectEvents;
    QList<TOwnerWatch> FOwnerWatches;
    QStringList FAcceptedInvalidCertificateHosts;
    QUrl FUrl;
    bool FTLS = false;
    bool FActive = false;
    bool FConnected = false;
    QString FGUID;
};

std::shared_ptr<IWebSocketManager> GetWebSocketManager();
