/*
 * Menu items that mirror a linked action, and containers that list such items. SetAction creates
 * the link on demand and ActionChange copies the action's values; later the link's setters pass on
 * a change only while the item still shows the old value. A listing is recorded on both sides,
 * FItems in the container and FListedIn in the item, so either can be freed first. For streaming,
 * WrittenProperties walks PublishedProperties, reads each value through PropertyValue and asks
 * IsStored whether it differs from the action.
 */
#include "tvnActionMenu.h"

#include "tvnClasses.h"
#include "tvnExceptions.h"

#include <QHash>

namespace {

// Declared noreturn, so the code after a failed range check is never reached with a bad index.
[[noreturn]] void OutOfRange()
{
    throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
}

TtvnBaseActionContainerItem *AsContainer(QObject *AObject)
{
    // Gives null for null and for an object of another class, so callers test and convert in one
    // step.
    return qobject_cast<TtvnBaseActionContainerItem *>(AObject);
}

} // namespace

// ---- TtvnBaseActionMenuItem ----

TtvnBaseActionMenuItem::TtvnBaseActionMenuItem(QObject *AOwner) : TtvnComponent(AOwner) {}

TtvnBaseActionMenuItem::~TtvnBaseActionMenuItem()
{
    Destroying();
    // Unlinks first, so the action can no longer push values into an item that is being destroyed.
    FActionLink.reset();
    // An item freed on its own leaves every container that lists it.
    const QList<QPointer<QObject>> listedIn = FListedIn;
    FListedIn.clear();
    // The pointer is null once a container is gone, and such an entry is skipped. FItems is edited
    // directly because this item's own record is already empty.
    for (const QPointer<QObject> &container : listedIn)
        if (TtvnBaseActionContainerItem *c = AsContainer(container.data()))
            c->FItems.removeAll(this);
}

void TtvnBaseActionMenuItem::SetParent(QObject *Value)
{
    // Never listed twice: a new parent moves the item; the same parent keeps its place.
    TtvnBaseActionContainerItem *old = AsContainer(FParent.data());
    if (old && old != Value)
        old->Unlist(this);
    // Any object can be the parent, but only a container lists the item. Null leaves the item
    // without a parent and out of its old parent's list.
    FParent = Value;
    if (TtvnBaseActionContainerItem *container = AsContainer(Value))
        container->Add(this);
}

TtvnMMAction *TtvnBaseActionMenuItem::Action() const
{
    if (!FActionLink || !FActionLink->Action())
        return nullptr;
    // An action of another class raises instead of giving null, so a null result means only that
    // nothing is linked.
    auto *action = qobject_cast<TtvnMMAction *>(FActionLink->Action());
    if (!action)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return action;
}

void TtvnBaseActionMenuItem::SetAction(TCustomAction *Value)
{
    // Dropping the link leaves the values copied so far in the item.
    if (!Value) {
        FActionLink.reset();
        return;
    }
    // An existing link is reused together with its OnChange. The handler captures this, which
    // holds because the item owns the link.
    if (!FActionLink) {
        FActionLink = GetActionLinkClass();
        // The link's setters already copied each changed value the item still showed; copying
        // every value again here would overwrite what was set by hand. Only the hint, whose
        // test holds whenever a command is linked, follows here.
        FActionLink->OnChange = [this](QObject *ASender) {
            // TCustomAction's setters call Change after storing, so the hint read here is already
            // the new one.
            if (FActionLink && ASender == FActionLink->Action())
                if (auto *action = qobject_cast<TCustomAction *>(ASender))
                    FHint = action->Hint();
        };
    }
    FActionLink->SetAction(Value);
    // While the action is still loading, its values only fill fields the item has left empty;
    // otherwise they replace what the item holds.
    ActionChange(Value, Value->IsLoading());
    Value->FreeNotification(this);
}

std::unique_ptr<TtvnActionMenuItemActionLink> TtvnBaseActionMenuItem::GetActionLinkClass()
{
    return std::make_unique<TtvnActionMenuItemActionLink>(this);
}

// Copies Sender's values into the item's fields. With CheckDefaults a field is overwritten only
// while it holds its empty value: an item with form ID 12 keeps it, one with 0 takes the action's.
// For the flags false counts as empty, so a true stays and a false takes the action's value.
// Caption and hint come from any TCustomAction, the remaining fields only from a TtvnMMAction.
void TtvnBaseActionMenuItem::ActionChange(QObject *Sender, bool CheckDefaults)
{
    if (auto *action = qobject_cast<TCustomAction *>(Sender)) {
        if (!CheckDefaults || FCaption.isEmpty())
            FCaption = action->Caption();
        if (!CheckDefaults || FHint.isEmpty())
            FHint = action->Hint();
    }
    auto *command = qobject_cast<TtvnMMAction *>(Sender);
    if (!command)
        return;
    if (!CheckDefaults || !FAvailableInSearch)
        FAvailableInSearch = command->AvailableInSearch();
    if (!CheckDefaults || FMenuNumber.isEmpty())
        FMenuNumber = command->MenuNumber();
    if (!CheckDefaults || FClassFormName.isEmpty())
        FClassFormName = command->ClassFormName();
    if (!CheckDefaults || !FEnabled)
        FEnabled = command->Enabled();
    if (!CheckDefaults || !FExclusive)
        FExclusive = command->Exclusive();
    if (!CheckDefaults || FFormID == 0)
        FFormID = command->FormID();
    if (!CheckDefaults || !FHasEditForms)
        FHasEditForms = command->HasEditForms();
    if (!CheckDefaults || FMenuItemStatus == umsNormal)
        FMenuItemStatus = command->MenuItemStatus();
    if (!CheckDefaults || !FModal)
        FModal = command->Modal();
    if (!CheckDefaults || FPackageFile.isEmpty())
        FPackageFile = command->PackageFile();
    if (!CheckDefaults || !FReadOnly)
        FReadOnly = command->ReadOnly();
    if (!CheckDefaults || FResourceID.isEmpty())
        FResourceID = command->ResourceID();
    if (!CheckDefaults || !FSingleInstance)
        FSingleInstance = command->SingleInstance();
    if (!CheckDefaults || !FVisibleInToolbar)
        FVisibleInToolbar = command->VisibleInToolbar();
    if (!CheckDefaults || !FKeepOpen)
        FKeepOpen = command->KeepOpen();
}

void TtvnBaseActionMenuItem::InitiateAction()
{
    if (!FActionLink)
        return;
    TCustomAction *action = FActionLink->Action();
    // Asks only the list's handler; the action's own OnUpdate does not run here, and an action
    // outside a list is left as it is.
    if (action && action->ActionList())
        action->ActionList()->UpdateAction(action);
}

bool TtvnBaseActionMenuItem::MenuNumberVisible()
{
    // A concrete item has to override this; the base has no answer and raises.
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

void TtvnBaseActionMenuItem::SetParentComponent(QObject *Value)
{
    // During loading the parent is set through ReadState, so a call here is ignored.
    if (IsLoading())
        return;
    SetParent(Value);
}

void TtvnBaseActionMenuItem::ReadState(QObject *AReaderParent)
{
    SetParent(AReaderParent);
}

void TtvnBaseActionMenuItem::Notification(TtvnComponent *AComponent, TOperation Operation)
{
    TtvnComponent::Notification(AComponent, Operation);
    // When the linked action goes, the whole link goes with it, and the item lives on with the
    // values it copied last.
    if (Operation == opRemove && FActionLink && AComponent == FActionLink->Action())
        SetAction(nullptr);
}

// Tells whether a property has to be written. Without a link everything is; with one, only what
// differs from the action. A caption equal to the action's is left out, as linking brings it back,
// while one changed by hand is kept.
bool TtvnBaseActionMenuItem::IsStored(const QString &AName) const
{
    TtvnActionMenuItemActionLink *l = FActionLink.get();
    if (!l)
        return true;
    // Built once, on the first call, and shared by all items, which is why the tests take the link
    // as an argument instead of capturing it.
    static const QHash<QString, std::function<bool(TtvnActionMenuItemActionLink *)>> tests = {
        {QStringLiteral("Caption"), [](auto *k) { return k->IsCaptionLinked(); }},
        {QStringLiteral("Enabled"), [](auto *k) { return k->IsEnabledLinked(); }},
        {QStringLiteral("Hint"), [](auto *k) { return k->IsHintLinked(); }},
        {QStringLiteral("AvailableInSearch"), [](auto *k) { return k->IsAvailableInSearchLinked(); }},
        {QStringLiteral("ClassFormName"), [](auto *k) { return k->IsClassFormNameLinked(); }},
        {QStringLiteral("Exclusive"), [](auto *k) { return k->IsExclusiveLinked(); }},
        {QStringLiteral("FormID"), [](auto *k) { return k->IsFormIDLinked(); }},
        {QStringLiteral("HasEditForms"), [](auto *k) { return k->IsHasEditFormsLinked(); }},
        {QStringLiteral("MenuNumber"), [](auto *k) { return k->IsMenuNumberLinked(); }},
        {QStringLiteral("MenuItemStatus"), [](auto *k) { return k->IsMenuItemStatusLinked(); }},
        {QStringLiteral("Modal"), [](auto *k) { return k->IsModalLinked(); }},
        {QStringLiteral("PackageFile"), [](auto *k) { return k->IsPackageFileLinked(); }},
        {QStringLiteral("ReadOnly"), [](auto *k) { return k->IsReadOnlyLinked(); }},
        {QStringLiteral("ResourceID"), [](auto *k) { return k->IsResourceIDLinked(); }},
        {QStringLiteral("ShowInFormTitle"), [](auto *k) { return k->TtvnMMActionLink::IsShowInFormTitleLinked(); }},
        {QStringLiteral("SingleInstance"), [](auto *k) { return k->IsSingleInstanceLinked(); }},
        {QStringLiteral("KeepOpen"), [](auto *k) { return k->IsKeepOpenLinked(); }},
        {QStringLiteral("VisibleInToolbar"), [](auto *k) { return k->IsVisibleInToolbarLinked(); }},
    };
    // A name outside the table has no test against the action and counts as stored.
    const auto test = tests.constFind(AName);
    return test == tests.constEnd() || !(*test)(l);
}

QVariant TtvnBaseActionMenuItem::PropertyValue(const QString &AName) const
{
    // Shared by all items like the table in IsStored. The status is turned into an int, so it is
    // streamed as a number.
    static const QHash<QString, std::function<QVariant(const TtvnBaseActionMenuItem *)>> values = {
        {QStringLiteral("Caption"), [](auto *i) { return QVariant(i->FCaption); }},
        {QStringLiteral("Hint"), [](auto *i) { return QVariant(i->FHint); }},
        {QStringLiteral("AutoMenuNumber"), [](auto *i) { return QVariant(i->FAutoMenuNumber); }},
        {QStringLiteral("AvailableInSearch"), [](auto *i) { return QVariant(i->FAvailableInSearch); }},
        {QStringLiteral("ClassFormName"), [](auto *i) { return QVariant(i->FClassFormName); }},
        {QStringLiteral("Enabled"), [](auto *i) { return QVariant(i->FEnabled); }},
        {QStringLiteral("Exclusive"), [](auto *i) { return QVariant(i->FExclusive); }},
        {QStringLiteral("FormID"), [](auto *i) { return QVariant(i->FFormID); }},
        {QStringLiteral("HasEditForms"), [](auto *i) { return QVariant(i->FHasEditForms); }},
        {QStringLiteral("MenuNumber"), [](auto *i) { return QVariant(i->FMenuNumber); }},
        {QStringLiteral("MenuItemStatus"), [](auto *i) { return QVariant(int(i->FMenuItemStatus)); }},
        {QStringLiteral("Modal"), [](auto *i) { return QVariant(i->FModal); }},
        {QStringLiteral("PackageFile"), [](auto *i) { return QVariant(i->FPackageFile); }},
        {QStringLiteral("ReadOnly"), [](auto *i) { return QVariant(i->FReadOnly); }},
        {QStringLiteral("ResourceID"), [](auto *i) { return QVariant(i->FResourceID); }},
        {QStringLiteral("ShowInFormTitle"), [](auto *i) { return QVariant(i->FShowInFormTitle); }},
        {QStringLiteral("SingleInstance"), [](auto *i) { return QVariant(i->FSingleInstance); }},
        {QStringLiteral("KeepOpen"), [](auto *i) { return QVariant(i->FKeepOpen); }},
        {QStringLiteral("VisibleInToolbar"), [](auto *i) { return QVariant(i->FVisibleInToolbar); }},
        {QStringLiteral("IsMainItem"), [](auto *i) { return QVariant(i->FIsMainItem); }},
    };
    // An unknown name yields an invalid QVariant and no error, so a name added to
    // PublishedProperties needs an entry above as well; Action is the exception, handled by
    // WrittenProperties itself.
    const auto value = values.constFind(AName);
    return value == values.constEnd() ? QVariant() : (*value)(this);
}

// Collects the name and value pairs to stream, in the order of PublishedProperties. Action,
// IsMainItem and AutoMenuNumber have rules of their own and skip the IsStored test.
QList<TStreamedProperty> TtvnBaseActionMenuItem::WrittenProperties() const
{
    QList<TStreamedProperty> result;
    for (const QString &name : PublishedProperties()) {
        // The link is written as the action's name, and only when there is an action.
        if (name == QLatin1String("Action")) {
            if (FActionLink && FActionLink->Action())
                result.append({name, FActionLink->Action()->Name()});
            continue;
        }
        const QVariant value = PropertyValue(name);
        // Written only when false, so a missing entry stands for true; for AutoMenuNumber below it
        // is the reverse.
        if (name == QLatin1String("IsMainItem")) {
            if (!value.toBool())
                result.append({name, value});
            continue;
        }
        if (name == QLatin1String("AutoMenuNumber")) {
            if (value.toBool())
                result.append({name, value});
            continue;
        }
        if (!IsStored(name))
            continue;
        // Only strings are dropped for being empty: a form ID of 0 or a false flag that passed
        // IsStored is still written.
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            continue;
        result.append({name, value});
    }
    return result;
}

// ---- concrete items ----

QStringList TtvnActionMenuItem::PublishedProperties() const
{
    // WrittenProperties follows this list, so it settles both what can be streamed and in which
    // order.
    return {QStringLiteral("Action"), QStringLiteral("Caption"), QStringLiteral("Hint"),
            QStringLiteral("AvailableInSearch"), QStringLiteral("ClassFormName"), QStringLiteral("Enabled"),
            QStringLiteral("Exclusive"), QStringLiteral("FormID"), QStringLiteral("HasEditForms"),
            QStringLiteral("MenuNumber"), QStringLiteral("MenuItemStatus"), QStringLiteral("Modal"),
            QStringLiteral("PackageFile"), QStringLiteral("ReadOnly"), QStringLiteral("ResourceID"),
            QStringLiteral("ShowInFormTitle"), QStringLiteral("SingleInstance"), QStringLiteral("KeepOpen"),
            QStringLiteral("VisibleInToolbar"), QStringLiteral("IsMainItem")};
}

QStringList TtvnActionMenuSubItem::PublishedProperties() const
{
    // Differs from the plain item in two names: AutoMenuNumber is added and IsMainItem is left
    // out.
    return {QStringLiteral("Action"), QStringLiteral("Caption"), QStringLiteral("Hint"),
            QStringLiteral("AutoMenuNumber"), QStringLiteral("AvailableInSearch"), QStringLiteral("ClassFormName"),
            QStringLiteral("Enabled"), QStringLiteral("Exclusive"), QStringLiteral("FormID"),
            QStringLiteral("HasEditForms"), QStringLiteral("MenuNumber"), QStringLiteral("MenuItemStatus"),
            QStringLiteral("Modal"), QStringLiteral("PackageFile"), QStringLiteral("ReadOnly"),
            QStringLiteral("ResourceID"), QStringLiteral("ShowInFormTitle"), QStringLiteral("SingleInstance"),
            QStringLiteral("KeepOpen"), QStringLiteral("VisibleInToolbar")};
}

// ---- TtvnBaseActionContainerItem ----

TtvnBaseActionContainerItem::TtvnBaseActionContainerItem(QObject *AOwner) : TtvnBaseActionMenuItem(AOwner) {}

TtvnBaseActionContainerItem::~TtvnBaseActionContainerItem()
{
    Destroying();
    // The entries stay alive (they belong to their owner); they no longer have this container.
    const QList<TtvnBaseActionMenuItem *> children = FItems;
    // Cleared before the children are visited, so none of them can be reached through this
    // container any more.
    FItems.clear();
    for (TtvnBaseActionMenuItem *child : children) {
        child->FListedIn.removeAll(QPointer<QObject>(this));
        // An item may be listed here while its parent is another object, and that parent has to
        // stay.
        if (child->FParent == this)
            child->FParent = nullptr;
    }
}

void TtvnBaseActionContainerItem::Listed(TtvnBaseActionMenuItem *AItem)
{
    // The item's half of the listing, by which its destructor finds the containers to leave.
    // Whoever adds to FItems must call this too, or a freed item would leave a dangling pointer
    // behind.
    if (!AItem->FListedIn.contains(QPointer<QObject>(this)))
        AItem->FListedIn.append(QPointer<QObject>(this));
}

// Removes both halves of a listing. The item is not freed and its FParent stays as it was.
void TtvnBaseActionContainerItem::Unlist(TtvnBaseActionMenuItem *AItem)
{
    FItems.removeAll(AItem);
    AItem->FListedIn.removeAll(QPointer<QObject>(this));
}

int TtvnBaseActionContainerItem::Add(TtvnBaseActionMenuItem *AItem)
{
    if (!AItem)
        return -1;
    // An item already listed keeps its place and its index is returned: adding B again to A, B, C
    // gives 1.
    const qsizetype index = FItems.indexOf(AItem);
    if (index >= 0)
        return int(index);
    // Only the listing is made, FParent is not set. An item added directly can therefore be in
    // several containers, which is why FListedIn is a list.
    FItems.append(AItem);
    Listed(AItem);
    return int(FItems.size()) - 1;
}

void TtvnBaseActionContainerItem::Insert(int AIndex, TtvnBaseActionMenuItem *AItem)
{
    // An index equal to the size is allowed and appends: with three items, 0 to 3 are valid. The
    // check comes before the one for the item, so a bad index raises even for a null item.
    if (AIndex < 0 || AIndex > FItems.size())
        OutOfRange();
    if (!AItem || FItems.contains(AItem))
        return;
    FItems.insert(AIndex, AItem);
    Listed(AItem);
}

TtvnBaseActionMenuItem *TtvnBaseActionContainerItem::GetItem(int Index)
{
    if (Index < 0 || Index >= FItems.size())
        OutOfRange();
    return FItems.at(Index);
}

void TtvnBaseActionContainerItem::ExchangeItem(int AIndex1, int AIndex2)
{
    // Both calls serve only for their range check, which raises before anything is swapped.
    GetItem(AIndex1);
    GetItem(AIndex2);
    FItems.swapItemsAt(AIndex1, AIndex2);
}

void TtvnBaseActionContainerItem::Delete(TtvnBaseActionMenuItem *AItem)
{
    // Frees only what this container lists; null or a foreign item is ignored.
    if (!AItem || !FItems.contains(AItem))
        return;
    Unlist(AItem);
    // A container's destructor merely detaches its entries, so they are freed here first, level by
    // level. Counting down keeps the remaining indices valid while each call shortens the list:
    // with three entries it takes 2, 1, 0.
    if (auto *container = AsContainer(AItem))
        for (int i = container->Count() - 1; i >= 0; --i)
            container->Delete(container->GetItem(i));
    // The item's destructor also takes it out of other containers that list it.
    delete AItem;
}

void TtvnBaseActionContainerItem::InitiateAction()
{
    TtvnBaseActionMenuItem::InitiateAction();
    // Follows the container's own action. The copy keeps the loop steady if an update handler adds
    // or removes entries, and nested containers pass the call further down.
    for (TtvnBaseActionMenuItem *child : QList<TtvnBaseActionMenuItem *>(FItems))
        child->InitiateAction();
}

// Hands Proc the direct entries owned by ARoot. Entries with another owner are skipped, and nested
// containers are not entered.
void TtvnBaseActionContainerItem::GetChildren(const std::function<void(TtvnComponent *)> &Proc, QObject *ARoot)
{
    for (TtvnBaseActionMenuItem *child : QList<TtvnBaseActionMenuItem *>(FItems))
        if (child->Owner() == ARoot)
            Proc(child);
}

// ---- TtvnActionMenuItemActionLink ----

TtvnActionMenuItemActionLink::TtvnActionMenuItemActionLink(QObject *AClient)
    : Client(qobject_cast<TtvnBaseActionMenuItem *>(AClient))
{
    // Raising here for null or an object of another class lets the methods below use Client
    // without a check.
    if (!Client)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

bool TtvnActionMenuItemActionLink::IsCaptionLinked()
{
    // The base test has to come first: it is false without an action, and Action() is then not
    // dereferenced.
    return TActionLink::IsCaptionLinked() && Client->FCaption == Action()->Caption();
}

bool TtvnActionMenuItemActionLink::IsEnabledLinked()
{
    return TActionLink::IsEnabledLinked() && Client->FEnabled == Action()->Enabled();
}

void TtvnActionMenuItemActionLink::SetCaption(const QString &Value)
{
    // Works only while the action still holds the old caption, as it does when
    // TCustomAction::SetCaption calls this. When "Open" becomes "Open file", an item showing
    // "Open" follows, while one renamed to "Start" keeps its text.
    TtvnMMActionLink::SetCaption(Value);
    if (IsCaptionLinked())
        Client->FCaption = Value;
}

void TtvnActionMenuItemActionLink::SetEnabled(bool Value)
{
    TtvnMMActionLink::SetEnabled(Value);
    if (IsEnabledLinked())
        Client->FEnabled = Value;
}

// Makes the test and setter pair for one command property. The test compares the client's field
// with the action's getter; the setter copies the value only when that test holds, so it too must
// be called before the action stores the new value. Getter names the action's method and Type is
// the setter's parameter type.
#define KRD_ACTION_MENU_LINK(Name, Field, Type, Getter)                                       \
    bool TtvnActionMenuItemActionLink::Is##Name##Linked()                                     \
    {                                                                                         \
        return TtvnMMActionLink::Is##Name##Linked() && Client->Field == MMAction()->Getter(); \
    }                                                                                         \
    void TtvnActionMenuItemActionLink::Set##Name(Type Value)                                  \
    {                                                                                         \
        if (Is##Name##Linked())                                                               \
            Client->Field = Value;                                                            \
    }

// Each line needs a matching pair of declarations in the class. A new property must also be added
// to ActionChange to be copied on linking, and to PublishedProperties, PropertyValue and IsStored
// to be streamed by the same rules.
KRD_ACTION_MENU_LINK(AvailableInSearch, FAvailableInSearch, bool, AvailableInSearch)
KRD_ACTION_MENU_LINK(ClassFormName, FClassFormName, const QString &, ClassFormName)
KRD_ACTION_MENU_LINK(Exclusive, FExclusive, bool, Exclusive)
KRD_ACTION_MENU_LINK(FormID, FFormID, int, FormID)
KRD_ACTION_MENU_LINK(HasEditForms, FHasEditForms, bool, HasEditForms)
KRD_ACTION_MENU_LINK(KeepOpen, FKeepOpen, bool, KeepOpen)
KRD_ACTION_MENU_LINK(MenuItemStatus, FMenuItemStatus, TtvnMenuItemStatus, MenuItemStatus)
KRD_ACTION_MENU_LINK(MenuNumber, FMenuNumber, const QString &, MenuNumber)
KRD_ACTION_MENU_LINK(Modal, FModal, bool, Modal)
KRD_ACTION_MENU_LINK(PackageFile, FPackageFile, const QString &, PackageFile)
KRD_ACTION_MENU_LINK(ReadOnly, FReadOnly, bool, ReadOnly)
KRD_ACTION_MENU_LINK(ResourceID, FResourceID, const QString &, ResourceID)
KRD_ACTION_MENU_LINK(ShowCaptionBar, FShowCaptionBar, bool, ShowCaptionBar)
KRD_ACTION_MENU_LINK(SingleInstance, FSingleInstance, bool, SingleInstance)
KRD_ACTION_MENU_LINK(VisibleInToolbar, FVisibleInToolbar, bool, VisibleInToolbar)

#undef KRD_ACTION_MENU_LINK

// ---- registration ----

void RegisterActionMenuItemClasses()
{
    // Only the concrete item classes are registered, not their bases; a new concrete class needs
    // its own line here.
    RegisterComponentClass(&TtvnActionMenuItem::staticMetaObject);
    RegisterComponentClass(&TtvnActionMenuSeparatorItem::staticMetaObject);
    RegisterComponentClass(&TtvnActionMenuSubItem::staticMetaObject);
}
