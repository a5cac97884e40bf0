/*
 * Keeps the push handlers per channel and calls them when a message comes in. Each subscription
 * gets a serial number that is not used again, which lets Invoke tell a running subscription from
 * a later one of the same handler. The hash holds the handlers and a parallel list holds the order
 * of the channels; both change together under FLock.
 */
#include "Shared.CallBackManager.h"

#include "uGeneral.h"

#include <QMutex>
#include <QMutexLocker>

#include <exception>

namespace {

QMutex InstanceLock;
std::shared_ptr<ICallBackManager> TheInstance;

} // namespace

std::shared_ptr<ICallBackManager> TCallBackManager::Instance()
{
    QMutexLocker lock(&InstanceLock);
    if (!TheInstance)
        TheInstance = std::make_shared<TCallBackManager>();
    return TheInstance;
}

std::shared_ptr<ICallBackManager> GetCallBackManager()
{
    return TCallBackManager::Instance();
}

void TCallBackManager::Subscribe(const QString &AChannel, const TWebSocketCallBackProc &AHandler)
{
    if (AChannel.isEmpty())
        return;
    QMutexLocker lock(&FLock);
    auto found = FChannelSubscriptions.find(AChannel);
    if (found == FChannelSubscriptions.end()) {
        // The hash has no order of its own, so a new channel is also appended to FChannelOrder.
        found = FChannelSubscriptions.insert(AChannel, {});
        FChannelOrder.append(AChannel);
    }
    found->append(TSubscription{FNextSerial++, AHandler});
}

void TCallBackManager::Unsubscribe(const QString &AChannel, const TWebSocketCallBackProc &AHandler)
{
    if (AChannel.isEmpty())
        return;
    QMutexLocker lock(&FLock);
    const auto found = FChannelSubscriptions.find(AChannel);
    if (found == FChannelSubscriptions.end())
        return;
    // Walks from the end, so a handler subscribed twice loses its later entry and keeps its
    // earlier place in the order.
    for (qsizetype i = found->size() - 1; i >= 0; --i)
        if (found->at(i).Handler == AHandler) {
            found->removeAt(i);
            break;
        }
    // An empty list must not stay behind, since HasChannel only looks for the key.
    if (found->isEmpty()) {
        FChannelSubscriptions.erase(found);
        FChannelOrder.removeOne(AChannel);
    }
}

bool TCallBackManager::HasChannel(const QString &AChannel)
{
    if (AChannel.isEmpty())
        return false;
    QMutexLocker lock(&FLock);
    return FChannelSubscriptions.contains(AChannel);
}

QStringList TCallBackManager::GetChannels()
{
    QMutexLocker lock(&FLock);
    return FChannelOrder;
}

int TCallBackManager::HandlerCount(const QString &AChannel)
{
    QMutexLocker lock(&FLock);
    const auto found = FChannelSubscriptions.constFind(AChannel);
    return found == FChannelSubscriptions.cend() ? 0 : int(found->size());
}

// Takes no lock itself; Invoke calls it with FLock held.
bool TCallBackManager::IsSubscribed(const QString &AChannel, quint64 ASerial) const
{
    const auto found = FChannelSubscriptions.constFind(AChannel);
    if (found == FChannelSubscriptions.cend())
        return false;
    for (const TSubscription &subscription : *found)
        if (subscription.Serial == ASerial)
            return true;
    return false;
}

void TCallBackManager::Invoke(const QString &AChannel, const QString &AData)
{
    // Held while the handlers run: they can re-enter from this thread, while other threads wait
    // until the last one returns.
    QMutexLocker lock(&FLock);
    const auto found = FChannelSubscriptions.constFind(AChannel);
    if (found == FChannelSubscriptions.cend())
        return;
    // Handlers change the list while they run: walk a copy, and skip the ones that left.
    const TChannelEvent handlers = *found;
    for (const TSubscription &subscription : handlers) {
        // Compares serials, not handlers. If handler 1 removes subscription 2 and adds the same
        // handler again as 3, 2 is skipped here and 3 is not in the copy.
        if (!IsSubscribed(AChannel, subscription.Serial))
            continue;
        try {
            subscription.Handler(AChannel, AData);
        } catch (const std::exception &E) {
            qWarning("A push message handler of channel %s failed: %s", qUtf8Printable(AChannel), E.what());
        } catch (...) {
            qWarning("A push message handler of channel %s failed", qUtf8Printable(AChannel));
        }
    }
}

QString TCallBackManager::NewChannelID()
{
    return NewGuidString();
}
