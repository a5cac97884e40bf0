/*
 * Actions push their state out to clients through links. A setter offers the new value to the
 * registered links, stores it, then calls Change, which runs each link's OnChange. Execution goes
 * the other way: TActionLink::Execute notes the calling component, and the action updates itself,
 * checks that it is enabled and tries its list's handler before its own. Action and list refer to
 * each other, so SetActionList keeps both sides in step.
 */
#include "tvnActionBase.h"

// ---- TCustomAction ----

TCustomAction::TCustomAction(QObject *AOwner) : TtvnComponent(AOwner) {}

TCustomAction::~TCustomAction()
{
    Destroying();
    SetActionList(nullptr);
    const QList<TActionLink *> links = FClients;
    // Emptied before the callbacks run, so a handler that touches the client list cannot disturb
    // the loop over the copy.
    FClients.clear();
    for (TActionLink *link : links) {
        // Cleared before the callback, so the link already reports no action and its destructor
        // will not try to unregister here.
        link->FAction = nullptr;
        link->ActionFreed();
    }
}

void TCustomAction::SetCaption(const QString &Value)
{
    if (Value == FCaption)
        return;
    // Loops over a copy, since a link may change the client list. FCaption still holds the old
    // text here, which a link compares with its client; storing first would make a following
    // client look changed by hand. The other setters keep the same order.
    for (TActionLink *link : QList<TActionLink *>(FClients))
        link->SetCaption(Value);
    FCaption = Value;
    Change();
}

void TCustomAction::SetChecked(bool Value)
{
    if (Value == FChecked)
        return;
    for (TActionLink *link : QList<TActionLink *>(FClients))
        link->SetChecked(Value);
    FChecked = Value;
    Change();
}

void TCustomAction::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    for (TActionLink *link : QList<TActionLink *>(FClients))
        link->SetEnabled(Value);
    FEnabled = Value;
    Change();
}

void TCustomAction::SetHelpContext(int Value)
{
    if (Value == FHelpContext)
        return;
    for (TActionLink *link : QList<TActionLink *>(FClients))
        link->SetHelpContext(Value);
    FHelpContext = Value;
    Change();
}

void TCustomAction::SetHint(const QString &Value)
{
    if (Value == FHint)
        return;
    for (TActionLink *link : QList<TActionLink *>(FClients))
        link->SetHint(Value);
    FHint = Value;
    Change();
}

void TCustomAction::SetImageIndex(TImageIndex Value)
{
    if (Value == FImageIndex)
        return;
    for (TActionLink *link : QList<TActionLink *>(FClients))
        link->SetImageIndex(Value);
    FImageIndex = Value;
    Change();
}

void TCustomAction::SetShortCut(TShortCut Value)
{
    if (Value == FShortCut)
        return;
    for (TActionLink *link : QList<TActionLink *>(FClients))
        link->SetShortCut(Value);
    FShortCut = Value;
    Change();
}

void TCustomAction::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    for (TActionLink *link : QList<TActionLink *>(FClients))
        link->SetVisible(Value);
    FVisible = Value;
    Change();
}

void TCustomAction::AssignTo(TCustomAction *ADest)
{
    if (!ADest)
        return;
    // The setters skip equal values and inform ADest's own links of the others.
    ADest->SetCaption(FCaption);
    ADest->SetChecked(FChecked);
    ADest->SetEnabled(FEnabled);
    ADest->SetHelpContext(FHelpContext);
    ADest->SetHint(FHint);
    ADest->SetImageIndex(FImageIndex);
    ADest->SetShortCut(FShortCut);
    ADest->SetVisible(FVisible);
}

void TCustomAction::SetActionList(TActionList *AList)
{
    if (AList == FActionList)
        return;
    // Leaves the old list before joining the new one, so an action is in one list at most.
    if (FActionList) {
        FActionList->FActions.removeAll(this);
        FActionList->RemoveFreeNotification(this);
    }
    FActionList = AList;
    if (FActionList) {
        FActionList->FActions.append(this);
        FActionList->FreeNotification(this);
    }
}

bool TCustomAction::Update()
{
    if (FActionList && FActionList->UpdateAction(this))
        return true;
    if (OnUpdate) {
        OnUpdate(this);
        return true;
    }
    return false;
}

bool TCustomAction::Execute()
{
    // An update handler may switch FEnabled, so it has to run before the test below.
    Update();
    if (!FEnabled)
        return false;
    if (FActionList && FActionList->ExecuteAction(this))
        return true;
    if (OnExecute) {
        OnExecute(this);
        return true;
    }
    return false;
}

void TCustomAction::Notification(TtvnComponent *AComponent, TOperation Operation)
{
    TtvnComponent::Notification(AComponent, Operation);
    // Only the pointer is dropped; SetActionList would reach into the list that is going away.
    if (Operation == opRemove && FActionList && AComponent == FActionList)
        FActionList = nullptr;
}

void TCustomAction::RegisterChanges(TActionLink *ALink)
{
    if (ALink && !FClients.contains(ALink))
        FClients.append(ALink);
}

void TCustomAction::UnRegisterChanges(TActionLink *ALink)
{
    FClients.removeAll(ALink);
}

void TCustomAction::Change()
{
    // A handler may unregister links still ahead in the copy, so each is looked up in the live
    // list before its call.
    for (TActionLink *link : QList<TActionLink *>(FClients))
        if (FClients.contains(link))
            link->Change();
}

// ---- TActionLink ----

TActionLink::TActionLink() = default;

TActionLink::~TActionLink()
{
    if (FAction)
        FAction->UnRegisterChanges(this);
}


void TActionLink::SetAction(TCustomAction *Value)
{
    if (Value == FAction)
        return;
    if (FAction)
        FAction->UnRegisterChanges(this);
    FAction = Value;
    if (FAction)
        FAction->RegisterChanges(this);
}

bool TActionLink::Execute(QObject *AComponent)
{
    if (!FAction)
        return false;
    // Kept locally because the handler may relink this object, and the component must be cleared
    // on the action that ran.
    TCustomAction *action = FAction;
    action->SetActionComponent(AComponent);
    const bool result = action->Execute();
    action->SetActionComponent(nullptr);
    return result;
}

void TActionLink::Change()
{
    if (OnChange)
        OnChange(FAction);
}

void TActionLink::ActionFreed()
{
    if (OnActionFreed)
        OnActionFreed();
}

// In the base class a link follows as soon as it has an action; derived links narrow this by
// comparing values.
bool TActionLink::IsCaptionLinked() { return FAction != nullptr; }
bool TActionLink::IsCheckedLinked() { return FAction != nullptr; }
bool TActionLink::IsEnabledLinked() { return FAction != nullptr; }
bool TActionLink::IsHelpContextLinked() { return FAction != nullptr; }
bool TActionLink::IsHintLinked() { return FAction != nullptr; }
bool TActionLink::IsImageIndexLinked() { return FAction != nullptr; }
bool TActionLink::IsShortCutLinked() { return FAction != nullptr; }
bool TActionLink::IsVisibleLinked() { return FAction != nullptr; }
bool TActionLink::IsOnExecuteLinked() { return FAction != nullptr; }

// ---- TActionList ----

TActionList::TActionList(QObject *AOwner) : TtvnComponent(AOwner) {}

TActionList::~TActionList()
{
    Destroying();
    // SetActionList takes the action out of FActions, hence the copy. The actions themselves are
    // not freed.
    for (TCustomAction *action : QList<TCustomAction *>(FActions))
        action->SetActionList(nullptr);
}

void TActionList::SetImages(TCustomImageList *Value)
{
    if (Value == FImages)
        return;
    if (FImages)
        RemoveFreeNotification(FImages);
    FImages = Value;
    if (FImages)
        FreeNotification(FImages);
}

bool TActionList::UpdateAction(TCustomAction *AAction)
{
    // Without a handler, or with one that leaves the flag alone, this stays false and the action
    // falls back to its own OnUpdate.
    bool handled = false;
    if (OnUpdate)
        OnUpdate(AAction, handled);
    return handled;
}

bool TActionList::ExecuteAction(TCustomAction *AAction)
{
    bool handled = false;
    if (OnExecute)
        OnExecute(AAction, handled);
    return handled;
}

void TActionList::Notification(TtvnComponent *AComponent, TOperation Operation)
{
    TtvnComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FImages)
        FImages = nullptr;
    // Compares addresses only, so a component that is no action of this list matches nothing.
    FActions.removeIf([AComponent](TCustomAction *a) { return static_cast<TtvnComponent *>(a) == AComponent; });
}
