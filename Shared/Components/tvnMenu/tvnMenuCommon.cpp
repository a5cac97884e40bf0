#include "tvnMenuCommon.h"

#include "tvnExceptions.h"
#include "tvnLookAndFeel.h"
#include "tvnMenuUtils.h"

#include <QMenu>
#include <QSet>

#include <utility>

// ---- TtvnMenuItemList ----

TtvnBaseItemEx *TtvnMenuItemList::GetMenuItem(int AIndex) const
{
    if (AIndex < 0 || AIndex >= FItems.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FItems.at(AIndex);
}

void TtvnMenuItemList::Listed(TtvnBaseItemEx *AItem)
{
    if (AItem)
        AItem->FListedIn.append(this);
}

void TtvnMenuItemList::Unlisted(TtvnBaseItemEx *AItem)
{
    if (AItem)
        AItem->FListedIn.removeOne(this);
}

void TtvnMenuItemList::SetMenuItem(int AIndex, TtvnBaseItemEx *AItem)
{
    Unlisted(GetMenuItem(AIndex));
    FItems[AIndex] = AItem;
    Listed(AItem);
}

int TtvnMenuItemList::Add(TtvnBaseItemEx *AItem)
{
    FItems.append(AItem);
    Listed(AItem);
    return int(FItems.size()) - 1;
}

void TtvnMenuItemList::Insert(int AIndex, TtvnBaseItemEx *AItem)
{
    if (AIndex < 0 || AIndex > FItems.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    FItems.insert(AIndex, AItem);
    Listed(AItem);
}

void TtvnMenuItemList::Clear()
{
    const QList<TtvnBaseItemEx *> items = std::exchange(FItems, {});
    for (TtvnBaseItemEx *item : items)
        Unlisted(item);
}

int TtvnMenuItemList::IndexOf(const TtvnBaseItemEx *AItem) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems.at(i) == AItem)
            return i;
    return -1;
}

bool TtvnMenuItemList::Remove(const TtvnBaseItemEx *AItem)
{
    const int index = IndexOf(AItem);
    if (index < 0)
        return false;
    Unlisted(FItems.takeAt(index));
    return true;
}

void TtvnMenuItemList::Exchange(int AIndex1, int AIndex2)
{
    GetMenuItem(AIndex1);
    GetMenuItem(AIndex2);
    FItems.swapItemsAt(AIndex1, AIndex2);
}

// ---- container rules shared by container items and the menu editor ----

int MenuAutoNumber(const TtvnMenuItemList &AList, TtvnBaseItemEx *AItem)
{
    int n = 0;
    for (TtvnBaseItemEx *entry : AList.Items()) {
        if (entry->Visible() && !entry->IsSeparator())
            ++n;
        if (entry == AItem)
            return n;
    }
    return n;
}

void DeleteMenuItem(TtvnMenuItemList &AList, TtvnBaseItemEx *AItem)
{
    if (!AItem || !AList.Remove(AItem))
        return;
    if (auto *container = dynamic_cast<TtvnBaseContainerItemEx *>(AItem))
        for (int i = container->Count() - 1; i >= 0; --i)
            container->Delete(container->GetItem(i));
    delete AItem;
}

// ---- TtvnBaseItemEx ----

TtvnBaseItemEx::TtvnBaseItemEx(QObject *AOwner)
    : TtvnComponent(AOwner), FViewData(std::make_unique<TtvnMenuItemViewData>())
{
}

TtvnBaseItemEx::~TtvnBaseItemEx()
{
    Destroying();
    // An item freed on its own leaves its container's list, and every other list that holds
    // it (an editor's Add lists an item without making the editor its parent).
    if (auto *container = dynamic_cast<IMenuItemContainer *>(FParent.data()))
        container->Unlist(this);
    while (!FListedIn.isEmpty()) {
        TtvnMenuItemList *list = FListedIn.takeLast();
        list->FItems.removeOne(this);
    }
    FActionLink.reset();
}

void TtvnBaseItemEx::SetParent(TtvnComponent *Value)
{
    // A second parent moves the item: it is never listed twice.
    if (auto *old = dynamic_cast<IMenuItemContainer *>(FParent.data()))
        old->Unlist(this);
    FParent = Value;
    if (auto *container = dynamic_cast<IMenuItemContainer *>(Value))
        container->Add(this);
}

TCustomAction *TtvnBaseItemEx::Action() const
{
    return FActionLink ? FActionLink->Action() : nullptr;
}

void TtvnBaseItemEx::SetAction(TCustomAction *Value)
{
    if (!Value) {
        FActionLink.reset();
        return;
    }
    if (!FActionLink) {
        FActionLink = CreateActionLink();
        FActionLink->OnChange = [this](QObject *ASender) { ActionChange(ASender, false); };
    }
    FActionLink->SetAction(Value);
    ActionChange(Value, Value->IsLoading());
    Value->FreeNotification(this);
}

std::unique_ptr<TtvnMenuItemActionLink> TtvnBaseItemEx::CreateActionLink()
{
    return std::make_unique<TtvnMenuItemActionLink>(this);
}

void TtvnBaseItemEx::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    NotifyChange();
}

void TtvnBaseItemEx::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    NotifyChange();
}

void TtvnBaseItemEx::SetMenuItemStatus(TtvnMenuItemStatus Value)
{
    if (Value == FMenuItemStatus)
        return;
    FMenuItemStatus = Value;
    NotifyChange();
}

void TtvnBaseItemEx::SetFont(const QFont &Value)
{
    if (Value == FFont)
        return;
    FFont = Value;
    NotifyChange();
}

void TtvnBaseItemEx::SetPopupMenu(QMenu *Value)
{
    FPopupMenu = Value;
    if (Value)
        FParentPopupMenu = false;
}

void TtvnBaseItemEx::NotifyChange()
{
    QSet<QObject *> seen;
    for (TtvnComponent *ancestor = Parent(); ancestor && !seen.contains(ancestor);) {
        seen.insert(ancestor);
        if (auto *sender = dynamic_cast<IMenuEditorChangeNotificationSender *>(ancestor)) {
            sender->SendChangeNotification();
            return;
        }
        auto *item = qobject_cast<TtvnBaseItemEx *>(ancestor);
        ancestor = item ? item->Parent() : nullptr;
    }
}

void TtvnBaseItemEx::ActionChange(QObject *Sender, bool CheckDefaults)
{
    auto *action = qobject_cast<TCustomAction *>(Sender);
    if (!action)
        return;
    if (!CheckDefaults || FCaption.isEmpty())
        FCaption = action->Caption();
    if (!CheckDefaults || FEnabled)
        SetEnabled(action->Enabled());
    if (!CheckDefaults || FHint.isEmpty())
        FHint = action->Hint();
    if (!CheckDefaults || FImageIndex == -1)
        FImageIndex = action->ImageIndex();
    if (!CheckDefaults || FShortCut == 0)
        FShortCut = action->ShortCut();
    if (!CheckDefaults || FVisible)
        SetVisible(action->Visible());
    if (!CheckDefaults || !OnClick)
        OnClick = action->OnExecute;

    auto *mm = qobject_cast<TtvnMMAction *>(action);
    if (!mm)
        return;
    if (!CheckDefaults || !FAvailableInSearch)
        FAvailableInSearch = mm->AvailableInSearch();
    if (!CheckDefaults || FMenuNumber.isEmpty())
        FMenuNumber = mm->MenuNumber();
    if (!CheckDefaults || FClassFormName.isEmpty())
        FClassFormName = mm->ClassFormName();
    if (!CheckDefaults || !FEnabled)
        SetEnabled(mm->Enabled());
    if (!CheckDefaults || !FExclusive)
        FExclusive = mm->Exclusive();
    if (!CheckDefaults || FFormID == 0)
        FFormID = mm->FormID();
    if (!CheckDefaults || FMenuItemStatus == umsNormal)
        SetMenuItemStatus(mm->MenuItemStatus());
    if (!CheckDefaults || !FModal)
        FModal = mm->Modal();
    if (!CheckDefaults || FPackageFile.isEmpty())
        FPackageFile = mm->PackageFile();
    if (!CheckDefaults || FResourceID.isEmpty())
        FResourceID = mm->ResourceID();
    if (!CheckDefaults || !FSingleInstance)
        FSingleInstance = mm->SingleInstance();
    if (!CheckDefaults || !FVisibleInToolbar)
        FVisibleInToolbar = mm->VisibleInToolbar();
}

void TtvnBaseItemEx::Click()
{
    TCustomAction *action = Action();
    if (OnClick && action && !OnClick.SameCode(action->OnExecute))
        OnClick(this);
    else if (FActionLink && action)
        FActionLink->Execute(this);
    else if (OnClick)
        OnClick(this);
    FViewData->MouseDown = false;
}

void TtvnBaseItemEx::InitiateAction()
{
    if (TCustomAction *action = Action())
        if (TActionList *list = action->ActionList())
            list->UpdateAction(action);
}

void TtvnBaseItemEx::Paint(QPainter *)
{
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

bool TtvnBaseItemEx::MenuNumberVisible()
{
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

QString TtvnBaseItemEx::GetMenuNumber()
{
    QString result = FMenuNumber;
    if (auto *container = dynamic_cast<IMenuItemContainer *>(Parent()))
        if (container->AutoNumber())
            result = QString::number(container->GetItemIndex(this) + 1);
    return result;
}

TFormTitles TtvnBaseItemEx::GetFormTitles()
{
    QString number = GetMenuNumber();
    TFormTitles ancestors;
    QSet<QObject *> seen{this};
    // A parent that is not a menu item (the menu editor at the root) ends the walk.
    for (auto *a = qobject_cast<TtvnBaseItemEx *>(Parent()); a && !seen.contains(a);
         a = qobject_cast<TtvnBaseItemEx *>(a->Parent())) {
        seen.insert(a);
        ancestors.prepend({a->Caption(), a->FormID()});
        const QString parentNumber = a->GetMenuNumber().trimmed();
        if (!parentNumber.isEmpty())
            number = parentNumber + QLatin1Char('.') + number;
    }
    TFormTitles result;
    result.append({number, 0});
    result.append(ancestors);
    result.append({FCaption, FFormID});
    return result;
}

void TtvnBaseItemEx::Notification(TtvnComponent *AComponent, TOperation Operation)
{
    TtvnComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (FActionLink && AComponent == FActionLink->Action())
        SetAction(nullptr);
}

TtvnTheme *TtvnBaseItemEx::ViewerTheme() const
{
    ItvnMenuViewer *view = FViewData->View;
    TtvnLookAndFeelController *controller = view ? view->LookAndFeelController() : nullptr;
    return controller ? controller->MenuTheme() : nullptr;
}

TtvnItemPaintData TtvnBaseItemEx::ItemPaintData(ItvnMenuViewer *AView)
{
    TtvnItemPaintData data;
    InitItemPaintData(data);
    data.ItemRect = FViewData->PaintRect;
    data.Caption = FCaption;
    bool ok = false;
    data.MenuNumber = FMenuNumber.toInt(&ok);
    if (!ok)
        data.MenuNumber = 0;
    if (auto *container = dynamic_cast<IMenuItemContainer *>(Parent()))
        if (container->AutoNumber())
            data.MenuNumber = container->GetAutoNumber(this);
    data.MenuItemStatus = FMenuItemStatus;
    data.Enabled = FEnabled;
    data.Selected = FViewData->MouseOver || (FViewData->SubMenuOpen && !AView->MouseInView());
    data.Down = FViewData->MouseDown || FViewData->SubMenuOpen;
    if (AView->IsPopupView())
        data.Images = AView->Images();
    else
        data.Images = AView->RootImages() ? AView->RootImages() : AView->Images();
    data.ImageIndex = FImageIndex;
    data.ShortCut = FShortCut;
    data.ShowMenuCaptions = AView->ShowMenuCaptions();
    data.ShowMenuImages = AView->ShowMenuImages();
    data.ShowMenuNumbers = AView->ShowMenuNumbers();
    data.ShowDropDownArrows = AView->ShowDropDownArrows();
    data.ShowSpine = AView->ShowSpine();
    data.PaintRootItems = AView->PaintRootItems();
    return data;
}

// ---- TtvnBaseContainerItemEx ----

TtvnBaseContainerItemEx::TtvnBaseContainerItemEx(QObject *AOwner) : TtvnBaseItemEx(AOwner) {}

TtvnBaseContainerItemEx::~TtvnBaseContainerItemEx()
{
    Destroying();
    // The children stay alive; they no longer have this container.
    const QList<TtvnBaseItemEx *> children = FItems.Items();
    FItems.Clear();
    for (TtvnBaseItemEx *child : children)
        if (child->Parent() == this)
            child->SetParent(nullptr);
}

int TtvnBaseContainerItemEx::Add(TtvnBaseItemEx *AItem)
{
    return FItems.Add(AItem);
}

void TtvnBaseContainerItemEx::Insert(int AIndex, TtvnBaseItemEx *AItem)
{
    FItems.Insert(AIndex, AItem);
}

void TtvnBaseContainerItemEx::ExchangeItem(int AIndex1, int AIndex2)
{
    FItems.Exchange(AIndex1, AIndex2);
}

int TtvnBaseContainerItemEx::GetAutoNumber(TtvnBaseItemEx *AItem)
{
    return MenuAutoNumber(FItems, AItem);
}

void TtvnBaseContainerItemEx::Delete(TtvnBaseItemEx *AItem)
{
    DeleteMenuItem(FItems, AItem);
}

void TtvnBaseContainerItemEx::InitiateAction()
{
    TtvnBaseItemEx::InitiateAction();
    for (TtvnBaseItemEx *child : QList<TtvnBaseItemEx *>(FItems.Items()))
        child->InitiateAction();
}

// ---- TtvnMenuItemActionLink ----

bool TtvnMenuItemActionLink::IsCaptionLinked()
{
    return TtvnMMActionLink::IsCaptionLinked() && Client->Caption() == Action()->Caption();
}

bool TtvnMenuItemActionLink::IsEnabledLinked()
{
    return TtvnMMActionLink::IsEnabledLinked() && Client->Enabled() == Action()->Enabled();
}

bool TtvnMenuItemActionLink::IsOnExecuteLinked()
{
    return TtvnMMActionLink::IsOnExecuteLinked() && Client->OnClick.SameCode(Action()->OnExecute);
}

void TtvnMenuItemActionLink::SetCaption(const QString &Value)
{
    if (IsCaptionLinked())
        Client->SetCaption(Value);
}

void TtvnMenuItemActionLink::SetEnabled(bool Value)
{
    if (IsEnabledLinked())
        Client->SetEnabled(Value);
}

bool TtvnMenuItemActionLink::IsAvailableInSearchLinked()
{
    return TtvnMMActionLink::IsAvailableInSearchLinked() && Client->AvailableInSearch() == MMAction()->AvailableInSearch();
}

bool TtvnMenuItemActionLink::IsClassFormNameLinked()
{
    return TtvnMMActionLink::IsClassFormNameLinked() && Client->ClassFormName() == MMAction()->ClassFormName();
}

bool TtvnMenuItemActionLink::IsExclusiveLinked()
{
    return TtvnMMActionLink::IsExclusiveLinked() && Client->Exclusive() == MMAction()->Exclusive();
}

bool TtvnMenuItemActionLink::IsFormIDLinked()
{
    return TtvnMMActionLink::IsFormIDLinked() && Client->FormID() == MMAction()->FormID();
}

bool TtvnMenuItemActionLink::IsMenuNumberLinked()
{
    return TtvnMMActionLink::IsMenuNumberLinked() && Client->MenuNumber() == MMAction()->MenuNumber();
}

bool TtvnMenuItemActionLink::IsMenuItemStatusLinked()
{
    return TtvnMMActionLink::IsMenuItemStatusLinked() && Client->MenuItemStatus() == MMAction()->MenuItemStatus();
}

bool TtvnMenuItemActionLink::IsModalLinked()
{
    return TtvnMMActionLink::IsModalLinked() && Client->Modal() == MMAction()->Modal();
}

bool TtvnMenuItemActionLink::IsPackageFileLinked()
{
    return TtvnMMActionLink::IsPackageFileLinked() && Client->PackageFile() == MMAction()->PackageFile();
}

bool TtvnMenuItemActionLink::IsResourceIDLinked()
{
    return TtvnMMActionLink::IsResourceIDLinked() && Client->ResourceID() == MMAction()->ResourceID();
}

bool TtvnMenuItemActionLink::IsSingleInstanceLinked()
{
    return TtvnMMActionLink::IsSingleInstanceLinked() && Client->SingleInstance() == MMAction()->SingleInstance();
}

bool TtvnMenuItemActionLink::IsVisibleInToolbarLinked()
{
    return TtvnMMActionLink::IsVisibleInToolbarLinked() && Client->VisibleInToolbar() == MMAction()->VisibleInToolbar();
}

bool TtvnMenuItemActionLink::IsKeepOpenLinked()
{
    return TtvnMMActionLink::IsKeepOpenLinked() && Client->KeepOpen() == MMAction()->KeepOpen();
}

void TtvnMenuItemActionLink::SetAvailableInSearch(bool Value)
{
    if (IsAvailableInSearchLinked())
        Client->SetAvailableInSearch(Value);
}

void TtvnMenuItemActionLink::SetClassFormName(const QString &Value)
{
    if (IsClassFormNameLinked())
        Client->SetClassFormName(Value);
}

void TtvnMenuItemActionLink::SetExclusive(bool Value)
{
    if (IsExclusiveLinked())
        Client->SetExclusive(Value);
}

void TtvnMenuItemActionLink::SetFormID(int Value)
{
    if (IsFormIDLinked())
        Client->SetFormID(Value);
}

void TtvnMenuItemActionLink::SetMenuNumber(const QString &Value)
{
    if (IsMenuNumberLinked())
        Client->SetMenuNumber(Value);
}

void TtvnMenuItemActionLink::SetMenuItemStatus(TtvnMenuItemStatus Value)
{
    if (IsMenuItemStatusLinked())
        Client->SetMenuItemStatus(Value);
}

void TtvnMenuItemActionLink::SetModal(bool Value)
{
    if (IsModalLinked())
        Client->SetModal(Value);
}

void TtvnMenuItemActionLink::SetPackageFile(const QString &Value)
{
    if (IsPackageFileLinked())
        Client->SetPackageFile(Value);
}

void TtvnMenuItemActionLink::SetResourceID(const QString &Value)
{
    if (IsResourceIDLinked())
        Client->SetResourceID(Value);
}

void TtvnMenuItemActionLink::SetSingleInstance(bool Value)
{
    if (IsSingleInstanceLinked())
        Client->SetSingleInstance(Value);
}

void TtvnMenuItemActionLink::SetVisibleInToolbar(bool Value)
{
    if (IsVisibleInToolbarLinked())
        Client->SetVisibleInToolbar(Value);
}

void TtvnMenuItemActionLink::SetKeepOpen(bool Value)
{
    if (IsKeepOpenLinked())
        Client->SetKeepOpen(Value);
}
