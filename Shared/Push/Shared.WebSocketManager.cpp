/*
 * Keeps one WebSocket to the push server alive and links it with the callback registry. Connect
 * stores the target and starts an attempt; a failure, a timeout or a lost connection leads through
 * ScheduleReconnect to the next one until Disconnect clears FActive. Once connected, the
 * registry's channels are announced again, then the identification is sent and the connect
 * handlers run. Incoming publish frames go to the registry's Invoke, while Subscribe and
 * Unsubscribe tell the server only when a channel gains its first handler or loses its last.
 */
#include "Shared.WebSocketManager.h"

#include "RestServer.ActionManager.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSslConfiguration>
#include <QSslError>
#include <QWebSocket>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <exception>

namespace {

QMutex InstanceLock;
std::shared_ptr<IWebSocketManager> TheInstance;

// The socket goes before the application: a QWebSocket must not outlive the event loop.
void ReleaseInstance()
{
    // Takes the reference out under the lock but lets it go after the inner scope, so the
    // manager's destructor does not run with InstanceLock held.
    std::shared_ptr<IWebSocketManager> instance;
    {
        QMutexLocker lock(&InstanceLock);
        instance.swap(TheInstance);
    }
}

// A missing key or a value that is no string reads as empty, so callers need only test for empty
// text.
QString FrameMember(const rapidjson::Value &AObject, const char *AKey)
{
    const auto found = AObject.FindMember(AKey);
    if (found == AObject.MemberEnd() || !found->value.IsString())
        return {};
    return QString::fromUtf8(found->value.GetString(), int(found->value.GetStringLength()));
}

// Base64 in lines of at most 76 characters, separated by CR LF.
QString MimeBase64(const QByteArray &ABytes)
{
    const QByteArray encoded = ABytes.toBase64();
    QByteArray lines;
    // 100 bytes encode to 136 characters and give lines of 76 and 60; no line break follows the
    // last one.
    for (qsizetype offset = 0; offset < encoded.size(); offset += 76) {
        if (offset > 0)
            lines.append("\r\n");
        lines.append(encoded.mid(offset, 76));
    }
    return QString::fromLatin1(lines);
}

} // namespace

// Without a registry of its own the manager uses the process-wide one.
TWebSocketManager::TWebSocketManager(std::shared_ptr<ICallBackManager> ACallBackManager, int AReconnectIntervalMs)
    : FCallBackManager(ACallBackManager ? std::move(ACallBackManager) : GetCallBackManager())
{
    FReconnectTimer.setSingleShot(true);
    SetReconnectInterval(AReconnectIntervalMs);
    connect(&FReconnectTimer, &QTimer::timeout, this, [this] {
        if (FActive && !FConnected)
            StartAttempt();
    });
    FConnectTimer.setSingleShot(true);
    // Ends an attempt that has neither connected nor failed in time. DiscardSocket cuts the
    // socket's signals, so OnDisconnected will not come and the retry has to be scheduled here.
    connect(&FConnectTimer, &QTimer::timeout, this, [this] {
        QMutexLocker lock(&FLock);
        if (!FActive || FConnected)
            return;
        DiscardSocket();
        ScheduleReconnect();
    });
}

TWebSocketManager::~TWebSocketManager()
{
    // Nobody is told any more: the handlers' owners may be gone already.
    FActive = false;
    FReconnectTimer.stop();
    FConnectTimer.stop();
    // QObject's own destructor would cut these connections only after the members that Unsubscribe
    // uses are gone.
    for (const TOwnerWatch &watch : std::as_const(FOwnerWatches))
        disconnect(watch.Connection);
    if (FWebSocketClient) {
        // Must come before abort, whose disconnected signal would otherwise call back into this
        // half-destroyed object.
        FWebSocketClient->disconnect(this);
        FWebSocketClient->abort();
        delete FWebSocketClient.data();
    }
}

std::shared_ptr<IWebSocketManager> TWebSocketManager::Instance()
{
    QMutexLocker lock(&InstanceLock);
    if (!TheInstance) {
        TheInstance = std::make_shared<TWebSocketManager>(GetCallBackManager());
        // Registered only when the instance is made; Qt runs the routine while the application
        // object is being destroyed.
        qAddPostRoutine(ReleaseInstance);
    }
    return TheInstance;
}

std::shared_ptr<IWebSocketManager> GetWebSocketManager()
{
    return TWebSocketManager::Instance();
}

void TWebSocketManager::SetReconnectInterval(int AMilliseconds)
{
    // A negative interval counts as 0, which retries as soon as the event loop is reached again.
    FReconnectIntervalMs = qMax(0, AMilliseconds);
    FReconnectTimer.setInterval(FReconnectIntervalMs);
}

// Port 80 counts as not set: https with 0 or 80 gives 443, https with 8443 stays 8443, and http
// with 0 gives 80.
qint32 TWebSocketManager::PushPort(const QString &AProto, qint32 APort)
{
    const bool tls = AProto.compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0;
    if (APort <= 0 || APort == 80)
        return tls ? 443 : 80;
    return APort;
}

void TWebSocketManager::Connect(const QString &AHost, qint32 APort, const QString &AParameters,
                                const TIdentificationMessageFunc &AIdentificationMessage, bool ATLS)
{
    QMutexLocker lock(&FLock);
    // The function is stored, not its text, because each new connection builds its identification
    // afresh.
    FIdentificationMessage = AIdentificationMessage;
    FTLS = ATLS;
    QUrl url;
    url.setScheme(ATLS ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setHost(AHost);
    url.setPort(APort);
    // A URL with a host needs a path that begins with a slash, so "restapi" becomes "/restapi".
    url.setPath(AParameters.startsWith(QLatin1Char('/')) ? AParameters : QLatin1Char('/') + AParameters);
    FUrl = url;
    // Must be set before the attempt starts, or a failure would schedule no retry.
    FActive = true;
    StartAttempt();
}

void TWebSocketManager::ConnectToRestServer(IRestActionManager &ARestActionManager,
                                            const TIdentificationMessageFunc &AIdentificationMessage)
{
    const QString proto = ARestActionManager.GetProto();
    const bool tls = proto.compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0;
    // Set before the attempt starts, since the socket's sslErrors handler looks the host up in
    // this list.
    SetAcceptedInvalidCertificateHosts(ARestActionManager.GetAcceptedInvalidSLLCertificateHosts().Items());
    Connect(ARestActionManager.GetServer(), PushPort(proto, ARestActionManager.GetPort()), QStringLiteral("restapi"),
            AIdentificationMessage, tls);
}

void TWebSocketManager::Disconnect()
{
    QMutexLocker lock(&FLock);
    // Cleared first, so that nothing below can lead to a new attempt.
    FActive = false;
    FReconnectTimer.stop();
    FConnectTimer.stop();
    // Breaking off an attempt that never connected fires no event.
    if (DiscardSocket())
        FireConnectionEvent(FDisconnectEvents);
}

// Gives up the current socket and returns whether the connection was up. The socket can no longer
// report its end to the manager, so the caller has to fire the disconnect events.
bool TWebSocketManager::DiscardSocket()
{
    const bool wasConnected = FConnected;
    FConnected = false;
    FGUID.clear();
    QWebSocket *socket = FWebSocketClient.data();
    FWebSocketClient.clear();
    if (!socket)
        return wasConnected;
    // Removes all the lambdas StartAttempt connected, so closing below does not reach
    // OnDisconnected and schedule a retry.
    socket->disconnect(this);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        // A polite close; the socket goes once the server has answered it (or with the manager).
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        socket->close();
    } else {
        socket->abort();
        // Not deleted at once: a disconnect handler may call Connect from within this very
        // socket's signal.
        socket->deleteLater();
    }
    return wasConnected;
}

void TWebSocketManager::StartAttempt()
{
    FReconnectTimer.stop();
    // Connecting anew ends a connection that is up.
    if (DiscardSocket())
        FireConnectionEvent(FDisconnectEvents);
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    FWebSocketClient = socket;
    // Each lambda carries its own socket, so the slots can tell a late signal of a replaced socket
    // from one of the current socket.
    connect(socket, &QWebSocket::connected, this, [this, socket] { OnConnected(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { OnDisconnected(socket); });
    // A failed attempt may end in an error without a state change to report.
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this, socket] {
        if (socket->state() == QAbstractSocket::UnconnectedState)
            OnDisconnected(socket);
    });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &AText) { OnTextMessage(socket, AText); });
    if (FTLS) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setProtocol(QSsl::TlsV1_2OrLater);
        socket->setSslConfiguration(configuration);
        // Without ignoreSslErrors the handshake fails and the attempt ends. The call has to be
        // made while this signal is handled, and it accepts every certificate error of a listed
        // host.
        connect(socket, &QWebSocket::sslErrors, this, [this, socket](const QList<QSslError> &) {
            const QString host = FUrl.host();
            if (std::any_of(FAcceptedInvalidCertificateHosts.cbegin(), FAcceptedInvalidCertificateHosts.cend(),
                            [&host](const QString &AHost) { return AHost.compare(host, Qt::CaseInsensitive) == 0; }))
                socket->ignoreSslErrors();
        });
    }
    // Started before open, so that a failure reported from within open can still stop it.
    FConnectTimer.start(FConnectTimeoutMs);
    socket->open(FUrl);
}

void TWebSocketManager::ScheduleReconnect()
{
    // One failure may arrive both as an error and as a disconnect; the second report must not
    // restart the countdown.
    if (FActive && !FReconnectTimer.isActive())
        FReconnectTimer.start(FReconnectIntervalMs);
}

void TWebSocketManager::OnConnected(QWebSocket *ASocket)
{
    QMutexLocker lock(&FLock);
    if (ASocket != FWebSocketClient || FConnected)
        return;
    // Must precede the frames below, because SendText drops everything while this is false.
    FConnected = true;
    FReconnectTimer.stop();
    FConnectTimer.stop();
    // The new connection knows no channels yet, and those subscribed while it was down were not
    // sent. They go out in the order they were made.
    for (const QString &channel : FCallBackManager->GetChannels())
        SendFrame("subscribe", "channel", channel);
    if (FIdentificationMessage) {
        // A failure here costs only the identification; the connection stays up and the connect
        // handlers still run.
        try {
            SendText(FIdentificationMessage());
        } catch (const std::exception &E) {
            qWarning("Building the push identification failed: %s", E.what());
        }
    }
    FireConnectionEvent(FConnectEvents);
}

void TWebSocketManager::OnDisconnected(QWebSocket *ASocket)
{
    QMutexLocker lock(&FLock);
    if (ASocket != FWebSocketClient)
        return;
    FConnectTimer.stop();
    const bool wasConnected = FConnected;
    FConnected = false;
    FGUID.clear();
    // A failed attempt was never connected, so it goes straight to the retry without an event.
    if (wasConnected)
        FireConnectionEvent(FDisconnectEvents);
    // Comes after the handlers, so one that calls Disconnect also prevents the retry.
    ScheduleReconnect();
}

void TWebSocketManager::OnTextMessage(QWebSocket *ASocket, const QString &AText)
{
    if (ASocket != FWebSocketClient)
        return;
    const QByteArray utf8 = AText.toUtf8();
    rapidjson::Document frame;
    frame.Parse(utf8.constData(), size_t(utf8.size()));
    // Text that is no JSON object is ignored, as is a frame with an op other than the two below.
    if (frame.HasParseError() || !frame.IsObject())
        return;
    const QString op = FrameMember(frame, "op");
    if (op == QLatin1String("welcome")) {
        FGUID = FrameMember(frame, "guid");
    } else if (op == QLatin1String("publish")) {
        const QString channel = FrameMember(frame, "channel");
        if (channel.isEmpty())
            return;
        // Invoke reports a failing handler itself; nothing may escape into the event loop.
        try {
            // A frame without text still reaches the handlers, with an empty string.
            FCallBackManager->Invoke(channel, FrameMember(frame, "text"));
        } catch (const std::exception &E) {
            qWarning("Delivering a push message failed: %s", E.what());
        }
    }
}

// Builds a frame with two members, for example {"op":"subscribe","channel":"A"}. The writer
// escapes the value, so quotes and line breaks in it cannot break the frame.
void TWebSocketManager::SendFrame(const char *AOp, const char *AKey, const QString &AValue)
{
    const QByteArray value = AValue.toUtf8();
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("op");
    writer.String(AOp);
    writer.Key(AKey);
    writer.String(value.constData(), rapidjson::SizeType(value.size()));
    writer.EndObject();
    SendText(QString::fromUtf8(buffer.GetString(), int(buffer.GetSize())));
}

// Drops the text while there is no connection. Subscriptions are made up for in OnConnected, but
// nothing queues other frames.
void TWebSocketManager::SendText(const QString &AText)
{
    if (FConnected && FWebSocketClient)
        FWebSocketClient->sendTextMessage(AText);
}

void TWebSocketManager::FireConnectionEvent(QList<TWebSocketNotifyEvent> &AEvents)
{
    // Dead handlers leave the list for good here, as nothing else removes them when their owner
    // goes.
    AEvents.removeIf([](const TWebSocketNotifyEvent &AEvent) { return !AEvent.IsAlive(); });
    // A handler may add or remove handlers.
    const QList<TWebSocketNotifyEvent> handlers = AEvents;
    // Walks the copy, so a handler removed by an earlier one still gets this event and one added
    // now waits for the next.
    for (const TWebSocketNotifyEvent &handler : handlers) {
        try {
            handler(this);
        } catch (const std::exception &E) {
            qWarning("A push connection handler failed: %s", E.what());
        }
    }
}

void TWebSocketManager::AddConnectionEvents(const TWebSocketNotifyEvent &AOnConnect,
                                            const TWebSocketNotifyEvent &AOnDisconnect)
{
    QMutexLocker lock(&FLock);
    // An unset handler is skipped, so a caller can register for just one of the two events. Adding
    // one while connected does not call it.
    if (AOnConnect)
        FConnectEvents.append(AOnConnect);
    if (AOnDisconnect)
        FDisconnectEvents.append(AOnDisconnect);
}

void TWebSocketManager::RemoveConnectionEvents(const TWebSocketNotifyEvent &AOnConnect,
                                               const TWebSocketNotifyEvent &AOnDisconnect)
{
    QMutexLocker lock(&FLock);
    // Takes out one equal entry, so a handler added twice must be removed twice.
    if (AOnConnect)
        FConnectEvents.removeOne(AOnConnect);
    if (AOnDisconnect)
        FDisconnectEvents.removeOne(AOnDisconnect);
}

void TWebSocketManager::Subscribe(const QString &AChannel, const TWebSocketCallBackProc &AHandler)
{
    if (AChannel.isEmpty())
        return;
    QMutexLocker lock(&FLock);
    // Makes the check, the change and the frame one step for other users of the registry. The
    // order is FLock first, then the registry lock.
    const TCallBackLock registry(*FCallBackManager);
    // Has to be read before subscribing, since the channel exists afterwards in either case.
    const bool known = FCallBackManager->HasChannel(AChannel);
    FCallBackManager->Subscribe(AChannel, AHandler);
    if (QObject *owner = AHandler.Owner()) {
        // A screen freed without unsubscribing leaves neither a handler nor a server
        // subscription behind.
        TOwnerWatch watch{AChannel, AHandler, {}};
        // By the time destroyed is emitted the guard is already null, but handlers compare by
        // object address and method, so the copy still finds its subscription.
        watch.Connection = connect(owner, &QObject::destroyed, this,
                                   [this, AChannel, AHandler] { Unsubscribe(AChannel, AHandler); });
        FOwnerWatches.append(watch);
    }
    // A second handler on the same channel sends nothing, as the server already delivers to this
    // connection.
    if (!known)
        SendFrame("subscribe", "channel", AChannel);
}

void TWebSocketManager::Unsubscribe(const QString &AChannel, const TWebSocketCallBackProc &AHandler)
{
    if (AChannel.isEmpty())
        return;
    QMutexLocker lock(&FLock);
    const TCallBackLock registry(*FCallBackManager);
    const bool known = FCallBackManager->HasChannel(AChannel);
    FCallBackManager->Unsubscribe(AChannel, AHandler);
    DropOwnerWatch(AChannel, AHandler);
    // With two handlers the first removal is silent and the second sends the frame; a channel that
    // was not there sends nothing.
    if (known && !FCallBackManager->HasChannel(AChannel))
        SendFrame("unsubscribe", "channel", AChannel);
}

void TWebSocketManager::DropOwnerWatch(const QString &AChannel, const TWebSocketCallBackProc &AHandler)
{
    // Searches from the end like the registry does, so the watch removed belongs to the latest
    // matching subscription.
    for (qsizetype i = FOwnerWatches.size() - 1; i >= 0; --i) {
        const TOwnerWatch &watch = FOwnerWatches.at(i);
        if (watch.Channel == AChannel && watch.Handler == AHandler) {
            // Must come before removeAt, which ends the life of the entry that watch refers to.
            disconnect(watch.Connection);
            FOwnerWatches.removeAt(i);
            return;
        }
    }
}

void TWebSocketManager::Send(const QString &AText)
{
    QMutexLocker lock(&FLock);
    // The text travels as Base64 of its UTF-8 bytes, and the line breaks between the Base64 lines
    // are escaped in the JSON.
    SendFrame("message", "text", MimeBase64(AText.toUtf8()));
}

QString TWebSocketManager::NewChannelID()
{
    return FCallBackManager->NewChannelID();
}

QString TWebSocketManager::GetGUID()
{
    QMutexLocker lock(&FLock);
    // Empty while disconnected, and also between connecting and the server's welcome frame.
    return FConnected ? FGUID : QString();
}
