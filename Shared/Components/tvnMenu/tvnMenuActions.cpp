/*
 * Implements menu actions with their sub-item and link collections. A changed value goes first to
 * the attached TtvnMMActionLink clients, then into the field, and Change follows last. Actions
 * refer to one another, as parent or sub-item, by plain pointers they do not own. Each such
 * pointer is registered through FreeNotification, and Notification clears it when the other action
 * is freed, so new references must be set through SetAction or SetParentAction.
 */
#include "tvnMenuActions.h"

#include "tvnText.h"

#include <QSet>

// ---- TSubItem, TSubItems ----

QString TSubItem::DisplayName() const
{
    if (FAction)
        return FAction->Name();
    return TCollectionItem::DisplayName();
}

void TSubItem::Assign(const TCollectionItem *ASource)
{
    if (auto *source = dynamic_cast<const TSubItem *>(ASource)) {
        // Only the reference is copied: both entries then name the same action. Going through
        // SetAction registers the new owner for the notice when that action is freed.
        SetAction(source->FAction);
        return;
    }
    TCollectionItem::Assign(ASource);
}

void TSubItem::SetAction(TtvnMMAction *Value)
{
    // Replacing an action does not withdraw the earlier registration. A later notice for the old
    // action does no harm, as Notification removes only entries that still point to it.
    FAction = Value;
    // The owner clears entries whose action is freed, so none is left dangling.
    if (Value && Collection())
        if (auto *owner = qobject_cast<TtvnMMAction *>(Collection()->GetOwner()))
            owner->FreeNotification(Value);
}

TSubItems::TSubItems(TtvnMMAction *AOwner) : TCollection(AOwner) {}

TSubItem *TSubItems::Add()
{
    return static_cast<TSubItem *>(AddItem(std::make_unique<TSubItem>(this)));
}

// ---- TLinkItem, TLinkCollection ----

QString TLinkItem::DisplayName() const
{
    if (!Relation.isEmpty())
        return QStringLiteral("%1 (%2)").arg(Relation, HRef);
    return TCollectionItem::DisplayName();
}

void TLinkItem::AssignTo(TCollectionItem *ADest) const
{
    if (auto *dest = dynamic_cast<TLinkItem *>(ADest)) {
        dest->Relation = Relation;
        dest->HRef = HRef;
        return;
    }
    TCollectionItem::AssignTo(ADest);
}

TLinkCollection::TLinkCollection(TtvnMMAction *AOwner) : TCollection(AOwner) {}

TLinkItem *TLinkCollection::Add()
{
    return static_cast<TLinkItem *>(AddItem(std::make_unique<TLinkItem>(this)));
}

QString TLinkCollection::GetHRefByRel(const QString &ARelation) const
{
    for (int i = 0; i < Count(); ++i) {
        const TLinkItem *item = GetItem(i);
        if (tvn::SameTextAscii(item->Relation, ARelation))
            return item->HRef;
    }
    return QString();
}

// ---- TtvnMMActionLink ----

TtvnMMAction *TtvnMMActionLink::MMAction() const
{
    // Looked up anew on each call and null when the linked action is of another class, which is
    // what makes the tests below answer false.
    return dynamic_cast<TtvnMMAction *>(Action());
}

bool TtvnMMActionLink::IsAvailableInSearchLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsClassFormNameLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsExclusiveLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsFormIDLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsHasEditFormsLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsMenuNumberLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsMenuItemStatusLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsModalLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsPackageFileLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsReadOnlyLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsResourceIDLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsShowInFormTitleLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsSingleInstanceLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsVisibleInToolbarLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsKeepOpenLinked() { return MMAction() != nullptr; }
bool TtvnMMActionLink::IsShowCaptionBarLinked() { return MMAction() != nullptr; }

// ---- TtvnMMAction ----

TtvnMMAction::TtvnMMAction(QObject *AOwner)
    : TCustomAction(AOwner),
      FSubItems(std::make_unique<TSubItems>(this)),
      FLinks(std::make_unique<TLinkCollection>(this))
{
}

TtvnMMAction::~TtvnMMAction()
{
    // Receivers still see a whole TtvnMMAction.
    Destroying();
    // reset makes the pointer null before it deletes the collection, so a Notification that
    // arrives from here on stops at its FSubItems test.
    FSubItems.reset();
    FLinks.reset();
}

// Walks a copy of FClients, so a setter that changes the client list does not upset the loop.
// Links of other classes are passed over.
template <class F>
void TtvnMMAction::PushToLinks(F ASetter)
{
    for (TActionLink *link : QList<TActionLink *>(FClients))
        if (auto *mmLink = dynamic_cast<TtvnMMActionLink *>(link))
            ASetter(mmLink);
}

// The pattern of the setters that push: an equal value ends the call, which also stops a client
// that writes the same value back after Change. During the push FormID() still returns the old
// value. A new id also changes ResourceID() while no key is stored, for example from "_12" to
// "_15".
void TtvnMMAction::SetFormID(int Value)
{
    if (Value == FFormID)
        return;
    PushToLinks([&](TtvnMMActionLink *l) { l->SetFormID(Value); });
    FFormID = Value;
    Change();
}

// The handler edits a copy, so its answer is never stored here and may differ from call to call.
QString TtvnMMAction::PackageFile()
{
    QString result = FPackageFile;
    if (OnGetPackageFile)
        OnGetPackageFile(this, result);
    return result;
}

void TtvnMMAction::SetPackageFile(const QString &Value)
{
    // Compared with the stored name, not with what OnGetPackageFile would make of it.
    if (Value == FPackageFile)
        return;
    PushToLinks([&](TtvnMMActionLink *l) { l->SetPackageFile(Value); });
    FPackageFile = Value;
    Change();
}

// Works as PackageFile does: the handler may replace the result, and the field keeps its value.
QString TtvnMMAction::ClassFormName()
{
    QString result = FClassFormName;
    if (OnGetClassFormName)
        OnGetClassFormName(this, result);
    return result;
}

void TtvnMMAction::SetClassFormName(const QString &Value)
{
    if (Value == FClassFormName)
        return;
    PushToLinks([&](TtvnMMActionLink *l) { l->SetClassFormName(Value); });
    FClassFormName = Value;
    Change();
}

// Neither links nor Change are involved here. A chain that loops back is not refused, which is why
// MenuNumberTitle guards against one.
void TtvnMMAction::SetParentAction(TtvnMMAction *Value)
{
    FParentAction = Value;
    // A freed parent must not stay behind as a dangling pointer.
    if (FParentAction)
        FreeNotification(FParentAction);
}

void TtvnMMAction::SetVisibleInToolbar(bool Value)
{
    if (Value == FVisibleInToolbar)
        return;
    PushToLinks([&](TtvnMMActionLink *l) { l->SetVisibleInToolbar(Value); });
    FVisibleInToolbar = Value;
    Change();
}

void TtvnMMAction::SetMenuNumber(const QString &Value)
{
    if (Value == FMenuNumber)
        return;
    PushToLinks([&](TtvnMMActionLink *l) { l->SetMenuNumber(Value); });
    FMenuNumber = Value;
    Change();
}

void TtvnMMAction::SetAvailableInSearch(bool Value)
{
    if (Value == FAvailableInSearch)
        return;
    PushToLinks([&](TtvnMMActionLink *l) { l->SetAvailableInSearch(Value); });
    FAvailableInSearch = Value;
    Change();
}

void TtvnMMAction::SetSingleInstance(bool Value)
{
    if (Value == FSingleInstance)
        return;
    PushToLinks([&](TtvnMMActionLink *l) { l->SetSingleInstance(Value); });
    FSingleInstance = Value;
    Change();
}

void TtvnMMAction::SetExclusive(bool Value)
{
    if (Value == FExclusive)
        return;
    PushToLinks([&](TtvnMMActionLink *l) { l->SetExclusive(Value); });
    FExclusive = Value;
    Change();
}

QString TtvnMMAction::ResourceID() const
{
    // A stored key wins over the form id. Form id 12 without a key gives "_12".
    if (!FResourceID.isEmpty())
        return FResourceID;
    if (FFormID != 0)
        return QStringLiteral("_") + QString::number(FFormID);
    return QString();
}

void TtvnMMAction::SetMenuItemStatus(TtvnMenuItemStatus Value)
{
    if (Value == FMenuItemStatus)
        return;
    PushToLinks([&](TtvnMMActionLink *l) { l->SetMenuItemStatus(Value); });
    FMenuItemStatus = Value;
    Change();
}

void TtvnMMAction::SetKeepOpen(bool Value)
{
    if (Value == FKeepOpen)
        return;
    PushToLinks([&](TtvnMMActionLink *l) { l->SetKeepOpen(Value); });
    FKeepOpen = Value;
    Change();
}

void TtvnMMAction::SetHasEditForms(bool Value)
{
    if (Value == FHasEditForms)
        return;
    PushToLinks([&](TtvnMMActionLink *l) { l->SetHasEditForms(Value); });
    FHasEditForms = Value;
    Change();
}

QString TtvnMMAction::MenuNumberTitle() const
{
    // Built from the right: own number "3" under "2" under "1" grows from "3" to "2.3" to "1.2.3"
    // and returns "[1.2.3]". An ancestor without a number adds no part, but an empty own number
    // still leaves the dot, as in "[1.2.]".
    QString title = FMenuNumber;
    // A parent chain that loops back is walked once.
    QSet<const TtvnMMAction *> seen{this};
    for (const TtvnMMAction *a = FParentAction; a && !seen.contains(a); a = a->FParentAction) {
        seen.insert(a);
        if (!a->FMenuNumber.isEmpty())
            title = a->FMenuNumber + QLatin1Char('.') + title;
    }
    return QLatin1Char('[') + title + QLatin1Char(']');
}

bool TtvnMMAction::IsResourceIDStored() const
{
    // With form id 12, both an empty key and a stored "_12" count as the default and give false,
    // while any other key gives true.
    return ResourceID() != QStringLiteral("_") + QString::number(FFormID);
}

// Copies into ADest in two ways: values that links follow go through the setters, so the clients
// of ADest hear of each change, and the rest are written straight to the fields. A destination
// that is not a TtvnMMAction gets the standard values only.
void TtvnMMAction::AssignTo(TCustomAction *ADest)
{
    TCustomAction::AssignTo(ADest);
    auto *dest = dynamic_cast<TtvnMMAction *>(ADest);
    if (!dest)
        return;
    dest->FAvailableIfUpdateServerBusy = FAvailableIfUpdateServerBusy;
    dest->SetAvailableInSearch(FAvailableInSearch);
    dest->FDBMustBeOpen = FDBMustBeOpen;
    dest->FAutoNumberSubMenu = FAutoNumberSubMenu;
    dest->FAutomateClassFormName = FAutomateClassFormName;
    dest->FBeginGroup = FBeginGroup;
    // The getter is used, so the destination stores the name the handler returned, not the raw
    // field. The same goes for PackageFile() further down.
    dest->SetClassFormName(ClassFormName());
    dest->FClassInputName = FClassInputName;
    dest->FClassSettingsName = FClassSettingsName;
    dest->SetExclusive(FExclusive);
    dest->SetFormID(FFormID);
    dest->SetHasEditForms(FHasEditForms);
    dest->FHideMenuNumber = FHideMenuNumber;
    dest->SetKeepOpen(FKeepOpen);
    dest->SetMenuNumber(FMenuNumber);
    dest->FModal = FModal;
    dest->SetMenuItemStatus(FMenuItemStatus);
    dest->SetPackageFile(PackageFile());
    // The setter registers the destination for the notice when the parent is freed; a bare pointer
    // copy would be left dangling.
    dest->SetParentAction(FParentAction);
    dest->FReadOnly = FReadOnly;
    // Takes the effective key: a default such as "_12" becomes a stored key in the destination and
    // no longer follows its form id.
    dest->FResourceID = ResourceID();
    dest->FShowCaptionBar = FShowCaptionBar;
    dest->SetSingleInstance(FSingleInstance);
    dest->SetVisibleInToolbar(FVisibleInToolbar);

    // The new entries refer to the same sub-actions, which are not cloned. SetAction registers the
    // destination with each of them.
    dest->FSubItems->Clear();
    for (int i = 0; i < FSubItems->Count(); ++i)
        dest->FSubItems->Add()->SetAction(FSubItems->GetItem(i)->Action());
    // Links hold plain text, so these are independent copies.
    dest->FLinks->Clear();
    for (int i = 0; i < FLinks->Count(); ++i) {
        TLinkItem *link = dest->FLinks->Add();
        link->Relation = FLinks->GetItem(i)->Relation;
        link->HRef = FLinks->GetItem(i)->HRef;
    }
}

// Drops the references to an action that is being freed, both as parent and as sub-item. It relies
// on the destructor of TtvnMMAction calling Destroying first: once that destructor is over, the
// cast below would no longer recognise the sender.
void TtvnMMAction::Notification(TtvnComponent *AComponent, TOperation Operation)
{
    TCustomAction::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent == this)
        return;
    // A plain address comparison, so it needs no cast of the component.
    if (AComponent == FParentAction)
        FParentAction = nullptr;
    auto *removed = dynamic_cast<TtvnMMAction *>(AComponent);
    if (!removed || !FSubItems)
        return;
    FSubItems->BeginUpdate();
    // Runs backwards so that a deletion does not shift entries still to be visited. It goes on
    // after a match because one action may be listed several times.
    for (int i = FSubItems->Count() - 1; i >= 0; --i) {
        TSubItem *item = FSubItems->GetItem(i);
        if (item->Action() == removed) {
            // Emptied first, so the entry no longer points to the dying action while it is
            // deleted.
            item->SetAction(nullptr);
            FSubItems->Delete(i);
        }
    }
    FSubItems->EndUpdate();
}
