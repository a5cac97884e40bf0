#pragma once
// The process-wide registry of push channel subscribers: per channel an ordered list of
// handlers, each called in turn with the channel and the message text.
//
// A handler is a method of an object or a function on behalf of an owner. Handlers of a
// QObject (a screen) are guarded: once the object is freed the handler is never called.
//
//   GetCallBackManager()->Subscribe(channel, TWebSocketCallBackProc(this, &TfrmFarms::Progress));
//   ...
//   GetCallBackManager()->Unsubscribe(channel, TWebSocketCallBackProc(this, &TfrmFarms::Progress));

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>

// A handler bound to an object, compared as the platform compares method pointers: the same
// object and method are the same handler. A function handler keeps its identity in its
// copies; another function is another handler.
template <class... TArgs>
class TBoundProc
{
public:
    using TFunction = std::function<void(TArgs...)>;

    TBoundProc() = default;

    // The method may be one the object's class inherits.
    template <class T, class TClass>
    TBoundProc(T *AObject, void (TClass::*AMethod)(TArgs...))
    {
        static_assert(std::is_base_of_v<TClass, T>, "the method must belong to the object's class");
        Bind(AObject, MethodCode(AMethod), [AObject, AMethod](TArgs... AArgs) { (AObject->*AMethod)(AArgs...); });
    }
    template <class T, class TClass>
    TBoundProc(T *AObject, void (TClass::*AMethod)(TArgs...) const)
    {
        static_assert(std::is_base_of_v<TClass, T>, "the method must belong to the object's class");
        Bind(AObject, MethodCode(AMethod), [AObject, AMethod](TArgs... AArgs) { (AObject->*AMethod)(AArgs...); });
    }
    // A function run on behalf of AOwner (may be nullptr: no owner, never guarded).
    TBoundProc(QObject *AOwner, TFunction AFunction)
    {
        static std::atomic<quint64> nextSerial{1};
        const quint64 serial = nextSerial++;
        Bind(AOwner, QByteArray("fn:") + QByteArray::number(serial), std::move(AFunction));
    }
    explicit TBoundProc(TFunction AFunction) : TBoundProc(nullptr, std::move(AFunction)) {}

    // Set: it has something to call.
    explicit operator bool() const { return bool(FFunction); }
    // Set and its object, when guarded, still exists.
    bool IsAlive() const { return FFunction && (!FGuarded || !FGuard.isNull()); }
    bool IsGuarded() const { return FGuarded; }
    // The guarded object while it exists.
    QObject *Owner() const { return FGuard.data(); }

    // Calls the handler unless its object is gone; true when it was called.
    bool operator()(TArgs... AArgs) const
    {
        if (!IsAlive())
            return false;
        FFunction(AArgs...);
        return true;
    }

    friend bool operator==(const TBoundProc &A, const TBoundProc &B)
    {
        return A.FObject == B.FObject && A.FCode == B.FCode;
    }

private:
    template <class TMethod>
    static QByteArray MethodCode(TMethod AMethod)
    {
        QByteArray code(typeid(TMethod).name());
        code.append(reinterpret_cast<const char *>(&AMethod), sizeof(AMethod));
        return code;
    }
    template <class T>
    void Bind(T *AObject, QByteArray ACode, TFunction AFunction)
    {
        FFunction = std::move(AFunction);
        FObject = static_cast<const void *>(AObject);
        FCode = std::move(ACode);
        if constexpr (std::is_base_of_v<QObject, T>) {
            FGuarded = AObject != nullptr;
            FGuard = AObject;
        }
    }

    TFunction FFunction;
    const void *FObject = nullptr;
    QByteArray FCode;
    QPointer<QObject> FGuard;
    bool FGuarded = false;
};

// A message on a channel: the channel and the text as the server published it.
using TWebSocketCallBackProc = TBoundProc<const QString &, const QString &>;

class ICallBackManager
{
public:
    virtual ~ICallBackManager() = default;

    // Both ignore an empty channel. A channel exists exactly while it has a handler.
    virtual void Subscribe(const QString &AChannel, const TWebSocketCallBackProc &AHandler) = 0;
    // Removes the handler's latest subscription to the channel.
    virtual void Unsubscribe(const QString &AChannel, const TWebSocketCallBackProc &AHandler) = 0;
    virtual bool HasChannel(const QString &AChannel) = 0;
    // The channels, in the order they were made.
    virtual QStringList GetChannels() = 0;
    // Calls the channel's handlers in order. A handler may subscribe or unsubscribe (itself or
    // others) while this runs: one unsubscribed meanwhile is not called, one added meanwhile
    // waits for the next message. A handler that throws is reported and the others still run.
    virtual void Invoke(const QString &AChannel, const QString &AData) = 0;
    // A new GUID text without braces, upper case.
    virtual QString NewChannelID() = 0;
    // The registry lock, re-entrant for the thread that holds it.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// Holds the registry's lock for a scope.
class TCallBackLock
{
public:
    explicit TCallBackLock(ICallBackManager &AManager) : FManager(AManager) { FManager.Lock(); }
    ~TCallBackLock() { FManager.Unlock(); }
    TCallBackLock(const TCallBackLock &) = delete;
    TCallBackLock &operator=(const TCallBackLock &) = delete;

private:
    ICallBackManager &FManager;
};

class TCallBackManager : public ICallBackManager
{
public:
    TCallBackManager() = default;
    TCallBackManager(const TCallBackManager &) = delete;
    TCallBackManager &operator=(const TCallBackManager &) = delete;

    // The process-wide registry, made on first use.
    static std::shared_ptr<ICallBackManager> Instance();

    void Subscribe(const QString &AChannel, const TWebSocketCallBackProc &AHandler) override;
    void Unsubscribe(const QString &AChannel, const TWebSocketCallBackProc &AHandler) override;
    bool HasChannel(const QString &AChannel) override;
    QStringList GetChannels() override;
    void Invoke(const QString &AChannel, const QString &AData) override;
    QString NewChannelID() override;
    void Lock() override { FLock.lock(); }
    void Unlock() override { FLock.unlock(); }

    // Number of subscriptions of a channel (0 when it is not there).
    int HandlerCount(const QString &AChannel);

private:
    struct TSubscription
    {
        quint64 Serial = 0;
        TWebSocketCallBackProc Handler;
    };
    using TChannelEvent = QList<TSubscription>;

    bool IsSubscribed(const QString &AChannel, quint64 ASerial) const;

    QRecursiveMutex FLock;
    QHash<QString, TChannelEvent> FChannelSubscriptions;
    QStringList FChannelOrder;
    quint64 FNextSerial = 1;
};

std::shared_ptr<ICallBackManager> GetCallBackManager();
