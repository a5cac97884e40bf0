// The registry of push channel subscribers: channels come and go with their handlers, handlers
// run in order and may change the registry while they run, handlers of freed objects are never
// called, and method handlers compare as the same object and method.

#include "Shared.CallBackManager.h"

#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// A subscriber that records what reached it.
class TRecorder : public QObject
{
public:
    // The log is borrowed and must outlive the recorder. Several recorders can share one, which is
    // how a test sees the order of calls across objects. Without a log only Received is filled.
    explicit TRecorder(QStringList *ALog = nullptr, QString AName = {}) : FLog(ALog), FName(std::move(AName)) {}
    void Receive(const QString &AChannel, const QString &AData)
    {
        // Channel and data are kept in one string, so one comparison checks both arguments:
        // channel "C" with data "d" is stored as "C=d". The shared log gets just the name.
        Received.append(AChannel + QLatin1Char('=') + AData);
        if (FLog)
            FLog->append(FName);
    }
    // Has the signature of Receive, so a handler can be built on the same object that differs by
    // its method alone.
    void Other(const QString &, const QString &) {}
    QStringList Received;

private:
    // Not owned; null means that no order is recorded.
    QStringList *FLog;
    QString FName;
};

// A screen class that inherits its handler.
class TDerivedRecorder : public TRecorder
{
};

// Not a QObject: nothing to guard.
struct TPlain
{
    // Keeps the data without the channel, unlike TRecorder.
    void Receive(const QString &, const QString &AData) { Received.append(AData); }
    // A const method has another pointer type than Receive, so handlers must accept and compare
    // both kinds.
    void Peek(const QString &, const QString &) const {}
    QStringList Received;
};

// The handler holds a reference to the log, so the log must outlive every registry that still has
// the handler. The name is copied. Keep the returned value if the handler has to be unsubscribed
// later, since a function is recognised by copies of its handler.
TWebSocketCallBackProc Logging(QStringList &ALog, const QString &AName)
{
    return TWebSocketCallBackProc([&ALog, AName](const QString &, const QString &) { ALog.append(AName); });
}

} // namespace

// Four subscriptions give B with a, A with a and b, and lower-case a with b. The test then empties
// A step by step and checks after each step whether the channel is still there.
TEST(CallBackManagerTest, ChannelExistsExactlyWhileItHasHandlers)
{
    TCallBackManager registry;
    TRecorder first;
    TRecorder second;
    const TWebSocketCallBackProc a(&first, &TRecorder::Receive);
    const TWebSocketCallBackProc b(&second, &TRecorder::Receive);

    registry.Subscribe(QStringLiteral("B"), a);
    registry.Subscribe(QStringLiteral("A"), a);
    registry.Subscribe(QStringLiteral("A"), b);
    registry.Subscribe(QStringLiteral("a"), b);   // channels are case-sensitive
    // The order is that of the first subscription to each channel, not alphabetical: B comes
    // before A, and the second handler for A adds no second entry.
    EXPECT_EQ(registry.GetChannels(), (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("a")}));
    EXPECT_EQ(registry.HandlerCount(QStringLiteral("A")), 2);

    // A now holds b alone. The two calls that follow name handlers that are not there, one for
    // another method of the same object and one already removed, so the count has to stay at 1.
    registry.Unsubscribe(QStringLiteral("A"), a);
    EXPECT_TRUE(registry.HasChannel(QStringLiteral("A")));
    // A handler that is not subscribed there changes nothing.
    registry.Unsubscribe(QStringLiteral("A"), TWebSocketCallBackProc(&first, &TRecorder::Other));
    registry.Unsubscribe(QStringLiteral("A"), a);
    EXPECT_EQ(registry.HandlerCount(QStringLiteral("A")), 1);
    // b was the last handler of A, so the channel goes with it, while the others keep their order.
    registry.Unsubscribe(QStringLiteral("A"), b);
    EXPECT_FALSE(registry.HasChannel(QStringLiteral("A")));
    EXPECT_EQ(registry.GetChannels(), (QStringList{QStringLiteral("B"), QStringLiteral("a")}));
    // Leaving a channel that was never there is allowed and has no effect.
    registry.Unsubscribe(QStringLiteral("nowhere"), a);

    // Nothing happens for an empty channel.
    registry.Subscribe(QString(), a);
    // The size is still 2, from B and lower-case a, so the empty name was not stored as a channel
    // of its own.
    EXPECT_FALSE(registry.HasChannel(QString()));
    EXPECT_EQ(registry.GetChannels().size(), 2);
    registry.Invoke(QString(), QStringLiteral("x"));
    EXPECT_TRUE(first.Received.isEmpty());
}

// Three handlers sit on C and one on D; a message for C has to reach the three in the order they
// subscribed and leave D alone.
TEST(CallBackManagerTest, InvokeCallsTheChannelsHandlersInOrderOnly)
{
    TCallBackManager registry;
    QStringList log;
    TRecorder first(&log, QStringLiteral("first"));
    TRecorder second(&log, QStringLiteral("second"));
    TPlain plain;
    // second goes in before first, so the order in the log can come only from the order of
    // subscribing, not from the order in which the objects were declared.
    registry.Subscribe(QStringLiteral("C"), TWebSocketCallBackProc(&second, &TRecorder::Receive));
    registry.Subscribe(QStringLiteral("C"), TWebSocketCallBackProc(&first, &TRecorder::Receive));
    registry.Subscribe(QStringLiteral("C"), TWebSocketCallBackProc(&plain, &TPlain::Receive));
    // first is also on D. If Invoke ignored the channel, first would be called twice and its
    // Received would hold two entries.
    registry.Subscribe(QStringLiteral("D"), TWebSocketCallBackProc(&first, &TRecorder::Receive));

    registry.Invoke(QStringLiteral("C"), QStringLiteral("{\"message\":\"1\"}"));
    EXPECT_EQ(log, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    EXPECT_EQ(first.Received, QStringList{QStringLiteral("C={\"message\":\"1\"}")});
    // TPlain writes no log, so its call shows here alone; that is why the log has two names after
    // three calls.
    EXPECT_EQ(plain.Received, QStringList{QStringLiteral("{\"message\":\"1\"}")});

    // A channel without subscribers drops the message.
    registry.Invoke(QStringLiteral("E"), QStringLiteral("lost"));
    // Lower-case c is a channel of its own and has no handlers, although C does.
    registry.Invoke(QStringLiteral("c"), QStringLiteral("lost"));
    EXPECT_EQ(log.size(), 2);
}

// The handler in the middle removes itself and the one after it and adds a new one, all while
// Invoke is going through the same channel. Any change to how Invoke walks its handlers has to
// keep the results below.
TEST(CallBackManagerTest, HandlersMayChangeTheRegistryWhileInvokeRuns)
{
    TCallBackManager registry;
    const QString channel = QStringLiteral("JOB");
    QStringList log;
    const TWebSocketCallBackProc later = Logging(log, QStringLiteral("later"));
    const TWebSocketCallBackProc added = Logging(log, QStringLiteral("added"));
    // Declared first and assigned afterwards, because the lambda refers to the variable that holds
    // it. The copy in the registry reads this variable when it runs, so self must live as long as
    // the handler can be called.
    TWebSocketCallBackProc self;
    self = TWebSocketCallBackProc([&](const QString &AChannel, const QString &) {
        log.append(QStringLiteral("self"));
        registry.Unsubscribe(AChannel, self);     // leaves after its first message
        registry.Unsubscribe(AChannel, later);    // one further down leaves too
        registry.Subscribe(AChannel, added);      // waits for the next message
    });
    const TWebSocketCallBackProc before = Logging(log, QStringLiteral("before"));
    registry.Subscribe(channel, before);
    // The place between before and later matters: before has already run when the registry
    // changes, and later has not had its turn yet.
    registry.Subscribe(channel, self);
    registry.Subscribe(channel, later);

    registry.Invoke(channel, QStringLiteral("1"));
    // later was still subscribed when Invoke started but is removed before its turn, so it must
    // not run. added joined during the run and has to wait.
    EXPECT_EQ(log, (QStringList{QStringLiteral("before"), QStringLiteral("self")}));
    registry.Invoke(channel, QStringLiteral("2"));
    // The second message finds before and added only, which appends those two names to the two
    // from the first message.
    EXPECT_EQ(log, (QStringList{QStringLiteral("before"), QStringLiteral("self"), QStringLiteral("before"),
                                QStringLiteral("added")}));

    // The last handler removing itself removes the channel, inside Invoke.
    TWebSocketCallBackProc last;
    // The log is written after the handler has unsubscribed itself, so the rest of its body must
    // still run, with its captures intact, once the registry has dropped it.
    last = TWebSocketCallBackProc([&](const QString &AChannel, const QString &) {
        registry.Unsubscribe(AChannel, last);
        log.append(QStringLiteral("last"));
    });
    registry.Subscribe(QStringLiteral("ONE"), last);
    registry.Invoke(QStringLiteral("ONE"), QStringLiteral("x"));
    EXPECT_FALSE(registry.HasChannel(QStringLiteral("ONE")));
    EXPECT_EQ(log.last(), QStringLiteral("last"));
}

// Both kinds of guarded handler are tried, a method of the object and a free function tied to an
// owner. The values method and lambda outlive the object, as do the copies in the registry.
TEST(CallBackManagerTest, HandlerOfAFreedObjectIsNeverCalled)
{
    TCallBackManager registry;
    QStringList log;
    auto screen = std::make_unique<TRecorder>(&log, QStringLiteral("method"));
    QObject *owner = screen.get();
    const TWebSocketCallBackProc method(screen.get(), &TRecorder::Receive);
    // The function never uses the owner; passing it only ties the life of the handler to that
    // object.
    const TWebSocketCallBackProc lambda(owner, [&log](const QString &, const QString &) { log.append(QStringLiteral("lambda")); });
    EXPECT_TRUE(method.IsGuarded());
    EXPECT_TRUE(lambda.IsGuarded());
    EXPECT_EQ(method.Owner(), owner);
    registry.Subscribe(QStringLiteral("C"), method);
    registry.Subscribe(QStringLiteral("C"), lambda);
    registry.Invoke(QStringLiteral("C"), QStringLiteral("1"));
    EXPECT_EQ(log, (QStringList{QStringLiteral("method"), QStringLiteral("lambda")}));

    // The object goes without unsubscribing, so the handlers given to the registry now refer to a
    // dead owner.
    screen.reset();
    EXPECT_FALSE(method.IsAlive());
    // The owner reads as null instead of a stale pointer, so callers can test the result.
    EXPECT_EQ(method.Owner(), nullptr);
    // The call operator reports whether the handler ran: false here, and the log stays as it was.
    EXPECT_FALSE(method(QStringLiteral("C"), QStringLiteral("direct")));
    registry.Invoke(QStringLiteral("C"), QStringLiteral("2"));
    // Still the two entries from the first message, so neither the direct call nor Invoke reached
    // a handler.
    EXPECT_EQ(log.size(), 2);
    // It can still be unsubscribed by the value the screen kept.
    registry.Unsubscribe(QStringLiteral("C"), method);
    registry.Unsubscribe(QStringLiteral("C"), lambda);
    EXPECT_FALSE(registry.HasChannel(QStringLiteral("C")));
}

// Equality decides which handler Unsubscribe removes. Methods are equal by object and method, so a
// screen can build the handler anew to unsubscribe; a function is equal only to copies of the
// handler made from it.
TEST(CallBackManagerTest, HandlersCompareByObjectAndMethodOrByTheirFunction)
{
    TRecorder first;
    TRecorder second;
    TDerivedRecorder derived;
    TPlain plain;
    // One closure is used for two separate handlers below, which shows that the same function and
    // owner are not enough for equality.
    const auto function = [](const QString &, const QString &) {};
    const TWebSocketCallBackProc lambda(&first, function);
    const TWebSocketCallBackProc copy = lambda;
    struct TCase
    {
        const char *Name;
        TWebSocketCallBackProc A;
        TWebSocketCallBackProc B;
        bool Same;
    };
    // The inherited case works because naming Receive through TDerivedRecorder still gives a
    // pointer to the member of TRecorder, so both sides hold the same method and the same object.
    const TCase cases[] = {
        {"same object and method", {&first, &TRecorder::Receive}, {&first, &TRecorder::Receive}, true},
        {"other object", {&first, &TRecorder::Receive}, {&second, &TRecorder::Receive}, false},
        {"other method", {&first, &TRecorder::Receive}, {&first, &TRecorder::Other}, false},
        {"other class", {&first, &TRecorder::Receive}, {&plain, &TPlain::Receive}, false},
        {"inherited method", {&derived, &TRecorder::Receive}, {&derived, &TDerivedRecorder::Receive}, true},
        {"const method", {&plain, &TPlain::Peek}, {&plain, &TPlain::Peek}, true},
        {"const and other method", {&plain, &TPlain::Peek}, {&plain, &TPlain::Receive}, false},
        {"a copy of a function", lambda, copy, true},
        {"the same function made twice", lambda, {&first, function}, false},
        {"a function and a method", lambda, {&first, &TRecorder::Receive}, false},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(c.A == c.B, c.Same) << c.Name;
        // Compared the other way round too, since equality must not depend on which side holds a
        // function and which a method.
        EXPECT_EQ(c.B == c.A, c.Same) << c.Name;
    }
    // TPlain is no QObject, so its end cannot be noticed: whoever subscribes such an object must
    // unsubscribe it before freeing it.
    EXPECT_FALSE(TWebSocketCallBackProc(&plain, &TPlain::Receive).IsGuarded());
    EXPECT_TRUE(TWebSocketCallBackProc(&derived, &TRecorder::Receive).IsGuarded());
    // The call goes through the base class method but lands in the derived object, with both
    // arguments in their order.
    TWebSocketCallBackProc(&derived, &TRecorder::Receive)(QStringLiteral("C"), QStringLiteral("d"));
    EXPECT_EQ(derived.Received, QStringList{QStringLiteral("C=d")});
    // A default-made handler holds nothing and tests as false.
    EXPECT_FALSE(bool(TWebSocketCallBackProc()));
}

TEST(CallBackManagerTest, FailingHandlerDoesNotKeepTheOthersFromTheMessage)
{
    TCallBackManager registry;
    QStringList log;
    // Subscribed first, so the second handler can run only if Invoke catches the exception for
    // each handler and goes on.
    registry.Subscribe(QStringLiteral("C"), TWebSocketCallBackProc([](const QString &, const QString &) {
                           throw std::runtime_error("broken handler");
                       }));
    registry.Subscribe(QStringLiteral("C"), Logging(log, QStringLiteral("after")));
    EXPECT_NO_THROW(registry.Invoke(QStringLiteral("C"), QStringLiteral("x")));
    EXPECT_EQ(log, QStringList{QStringLiteral("after")});
}

// The lock counts per thread: two calls of Lock need two of Unlock before another thread gets in.
TEST(CallBackManagerTest, LockIsReentrantAndKeepsOtherThreadsOut)
{
    TCallBackManager registry;
    registry.Lock();
    // A lock that is not reentrant would hang here, or in the Subscribe below, which takes the
    // same lock itself.
    registry.Lock();
    registry.Subscribe(QStringLiteral("C"), TWebSocketCallBackProc([](const QString &, const QString &) {}));
    // A plain bool is enough, because it is read only after wait has confirmed the end of the
    // thread that writes it.
    bool otherDone = false;
    std::unique_ptr<QThread> other(QThread::create([&] {
        registry.Subscribe(QStringLiteral("D"), TWebSocketCallBackProc([](const QString &, const QString &) {}));
        otherDone = true;
    }));
    other->start();
    // wait gives false when its time runs out, so false means that the other thread is still stuck
    // in Subscribe.
    EXPECT_FALSE(other->wait(100));   // held by this thread
    EXPECT_FALSE(registry.HasChannel(QStringLiteral("D")));
    registry.Unlock();
    EXPECT_FALSE(other->wait(50));    // still held once
    registry.Unlock();
    // With the count back at zero the thread can finish. The long limit is only for slow machines,
    // as wait returns as soon as the thread ends.
    ASSERT_TRUE(other->wait(5000));
    EXPECT_TRUE(otherDone);
    EXPECT_TRUE(registry.HasChannel(QStringLiteral("D")));
}

TEST(CallBackManagerTest, ChannelIdsAreNewUpperCaseGuidsWithoutBraces)
{
    TCallBackManager registry;
    // The anchors at both ends make braces fail, and the classes have no a to f, so lower-case
    // digits fail too.
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString id = registry.NewChannelID();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // A set drops duplicates, so a size of 50 after 50 inserts means that no two IDs were equal.
    EXPECT_EQ(seen.size(), 50);
}

// The shared pointers compare by address, so equal means the very same registry. It lives on
// beyond this test, which is why nothing is subscribed to it here.
TEST(CallBackManagerTest, ProcessRegistryIsMadeOnce)
{
    const std::shared_ptr<ICallBackManager> first = GetCallBackManager();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetCallBackManager(), first);
    EXPECT_EQ(TCallBackManager::Instance(), first);
}
