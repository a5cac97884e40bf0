/*
 * A link between two components is stored on both sides, so whichever is destroyed first can tell
 * the other. TNotifyEvent tells handlers apart by a number drawn at construction.
 */
#include "tvnComponent.h"

#include <atomic>

TtvnComponent::TtvnComponent(QObject *AOwner) : QObject(AOwner) {}

TtvnComponent::~TtvnComponent()
{
    Destroying();
}

void TtvnComponent::FreeNotification(TtvnComponent *AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    if (!FFreeNotifies.contains(AComponent))
        FFreeNotifies.append(AComponent);
    if (!AComponent->FFreeNotifies.contains(this))
        AComponent->FFreeNotifies.append(this);
}

void TtvnComponent::RemoveFreeNotification(TtvnComponent *AComponent)
{
    if (!AComponent)
        return;
    FFreeNotifies.removeAll(AComponent);
    AComponent->FFreeNotifies.removeAll(this);
}

void TtvnComponent::Notification(TtvnComponent *, TOperation) {}

void TtvnComponent::Destroying()
{
    FDestroying = true;
    // A receiver may free further components while it is told; take one at a time.
    while (!FFreeNotifies.isEmpty()) {
        TtvnComponent *other = FFreeNotifies.takeLast();
        // Unlinked before the call, so the receiver keeps no pointer to this object if it is freed
        // while being told.
        other->FFreeNotifies.removeAll(this);
        other->Notification(this, opRemove);
    }
}

TNotifyEvent::TNotifyEvent(TFunction AFunction) : FFunction(std::move(AFunction))
{
    static std::atomic<quint64> nextId{1};
    // Copies share the id; empty handlers keep 0 and so compare as the same.
    if (FFunction)
        FId = nextId++;
}
