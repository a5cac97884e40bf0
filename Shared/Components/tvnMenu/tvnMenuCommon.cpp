/*
 * Menu items, the lists that hold them, and the viewers that lay out, paint and drive them.
 * Viewers borrow items and keep geometry and hover state in the item's ViewData, so an item
 * reflects the viewer that last took it over. Mouse events are matched against PaintRect, then
 * either run the item or lead to DoPopup, which builds a child viewer for a container's entries;
 * the chain of viewers is linked through FPopupView downwards and ParentView upwards. Rectangles
 * can be computed after the column count and column width are known. Closing starts at the deepest
 * popup and works back, and lists and items hold references to one another so that either may go
 * first.
 */
#include "tvnMenuCommon.h"

#include "tvnExceptions.h"
#include "tvnLookAndFeel.h"
#include "tvnMenuUtils.h"

#include "tvnMenuAnimation.h"
#include "tvnMenuEditorEx.h"
#include "Shared.TranslationManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QToolTip>

#include <utility>

// ---- TtvnMenuItemList ----

TtvnBaseItemEx *TtvnMenuItemList::GetMenuItem(int AIndex) const
{
    // Also the range check for SetMenuItem and Exchange, which call it before they change
    // anything: a bad index throws and leaves the list as it was.
    if (AIndex < 0 || AIndex >= FItems.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FItems.at(AIndex);
}

// Records the list in the item, one entry per listing. An item added twice to one list has two
// entries here, and its destructor then removes it twice.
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
    // GetMenuItem throws on a bad index before the old item loses its back reference. The replaced
    // item is unlisted but not deleted.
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
    // An index equal to the size is valid and appends: with 3 items, 0 to 3 are accepted.
    if (AIndex < 0 || AIndex > FItems.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    FItems.insert(AIndex, AItem);
    Listed(AItem);
}

void TtvnMenuItemList::Clear()
{
    // The list is emptied first and the back references are dropped from the copy. The items
    // themselves stay alive.
    const QList<TtvnBaseItemEx *> items = std::exchange(FItems, {});
    for (TtvnBaseItemEx *item : items)
        Unlisted(item);
}

// Compares addresses and reads nothing from the items, so it can be asked about a pointer whose
// object is already gone. Gives the first match, or -1.
int TtvnMenuItemList::IndexOf(const TtvnBaseItemEx *AItem) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems.at(i) == AItem)
            return i;
    return -1;
}

// Unlisted writes to the item, so an entry found here has to be alive. That holds because an
// item's destructor takes it out of its lists; a later call with the same address gets -1 and
// returns false.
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
    // Both calls are there for their exception: neither index may be out of range before the swap.
    // The back references need no change, as both items stay in the list.
    GetMenuItem(AIndex1);
    GetMenuItem(AIndex2);
    FItems.swapItemsAt(AIndex1, AIndex2);
}

// ---- container rules shared by container items and the menu editor ----

int MenuAutoNumber(const TtvnMenuItemList &AList, TtvnBaseItemEx *AItem)
{
    // Counts the visible entries that are no separators, up to and including AItem. For A,
    // separator, hidden B, C the numbers are A = 1 and C = 2; hidden B gives 1, the count so far.
    // An item that is not in the list gives the total.
    int n = 0;
    for (TtvnBaseItemEx *entry : AList.Items()) {
        if (entry->Visible() && !entry->IsSeparator())
            ++n;
        if (entry == AItem)
            return n;
    }
    return n;
}

// Frees an item with its whole subtree, children before parents. An item that is null or not in
// AList is left alone, so a wrong list cannot free it.
void DeleteMenuItem(TtvnMenuItemList &AList, TtvnBaseItemEx *AItem)
{
    if (!AItem || !AList.Remove(AItem))
        return;
    // Runs backwards because Delete takes the child out of the list: the indexes still to be
    // visited do not shift. A child that is itself a container comes back through DeleteMenuItem.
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
    // takeLast shortens FListedIn in each round, which ends the loop. The entry is removed from
    // FItems directly, since the list's Remove would go through Unlisted and change FListedIn a
    // second time.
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
    // FParent is set before Add, so the new container already sees itself as the item's parent.
    // With nullptr the item is just detached.
    FParent = Value;
    if (auto *container = dynamic_cast<IMenuItemContainer *>(Value))
        container->Add(this);
}

TCustomAction *TtvnBaseItemEx::Action() const
{
    return FActionLink ? FActionLink->Action() : nullptr;
}

// Connects the item to an action, or with nullptr drops the link. Values copied from the action
// earlier stay in the item when the link goes.
void TtvnBaseItemEx::SetAction(TCustomAction *Value)
{
    if (!Value) {
        FActionLink.reset();
        return;
    }
    // The link is created once and reused for later actions. Its OnChange passes CheckDefaults as
    // false, so a later change of the action overwrites what the item holds.
    if (!FActionLink) {
        FActionLink = CreateActionLink();
        FActionLink->OnChange = [this](QObject *ASender) { ActionChange(ASender, false); };
    }
    FActionLink->SetAction(Value);
    // While the action is still loading, it may fill in just the values the item has left at their
    // defaults; otherwise it overwrites them.
    ActionChange(Value, Value->IsLoading());
    // Asks to be told when the action is freed: Notification then calls SetAction(nullptr), so the
    // link does not keep a dead action.
    Value->FreeNotification(this);
}

std::unique_ptr<TtvnMenuItemActionLink> TtvnBaseItemEx::CreateActionLink()
{
    return std::make_unique<TtvnMenuItemActionLink>(this);
}

void TtvnBaseItemEx::SetEnabled(bool Value)
{
    // An unchanged value returns early, so the editor above is not notified for nothing. The
    // setters for visibility, status and font do the same.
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
    // A menu of its own ends the use of the parent's menu. Clearing it again does not turn
    // FParentPopupMenu back on.
    FPopupMenu = Value;
    if (Value)
        FParentPopupMenu = false;
}

// Climbs from the parent to the nearest ancestor that can send change notifications and stops
// there, so one change is reported once. An ancestor that is neither a sender nor a menu item ends
// the walk silently; the set of visited ancestors ends it when parents form a ring.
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

// Copies the action's properties into the item. With CheckDefaults a property is taken over if the
// item's value is still the default: an item with the caption "Open" and shortcut 0 keeps its
// caption but gets the action's shortcut. Without it the action's values win. A sender that is no
// action is ignored.
void TtvnBaseItemEx::ActionChange(QObject *Sender, bool CheckDefaults)
{
    auto *action = qobject_cast<TCustomAction *>(Sender);
    if (!action)
        return;
    if (!CheckDefaults || FCaption.isEmpty())
        FCaption = action->Caption();
    // Goes through the setter, unlike the caption or hint, so a real change is also reported to
    // the editor.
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
    // After this copy OnClick and the action's OnExecute are the same code, which Click recognises
    // and then runs through the action link.
    if (!CheckDefaults || !OnClick)
        OnClick = action->OnExecute;

    auto *mm = qobject_cast<TtvnMMAction *>(action);
    // A plain action has no more to give; the properties below exist on TtvnMMAction.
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
    // A handler may free its own item (a "remove this entry" item): touch nothing after it.
    const QPointer<TtvnBaseItemEx> self(this);
    TCustomAction *action = Action();
    // A handler that differs from the action's own takes precedence. If both are the same code, or
    // the item has no handler, the action link executes. Without an action the handler runs alone,
    // and with neither nothing happens.
    if (OnClick && action && !OnClick.SameCode(action->OnExecute))
        OnClick(this);
    else if (FActionLink && action)
        FActionLink->Execute(this);
    else if (OnClick)
        OnClick(this);
    if (self)
        FViewData->MouseDown = false;
}

// Hands the action to its list for an update. Items without an action, or with an action outside a
// list, are skipped.
void TtvnBaseItemEx::InitiateAction()
{
    if (TCustomAction *action = Action())
        if (TActionList *list = action->ActionList())
            list->UpdateAction(action);
}

void TtvnBaseItemEx::Paint(QPainter *)
{
    // Concrete items must override Paint: a viewer calls it for its entries, and the base version
    // throws instead of drawing nothing. MenuNumberVisible follows the same rule.
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

bool TtvnBaseItemEx::MenuNumberVisible()
{
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

// Under a container that numbers automatically, the text is the position counted from 1 and the
// stored number is ignored. Otherwise the stored text is returned as it is, even when empty.
QString TtvnBaseItemEx::GetMenuNumber()
{
    QString result = FMenuNumber;
    if (auto *container = dynamic_cast<IMenuItemContainer *>(Parent()))
        if (container->AutoNumber())
            result = QString::number(container->GetItemIndex(this) + 1);
    return result;
}

// Builds the path to the item: first an entry with the full number and form 0, then the ancestors
// from the outermost inwards, then the item itself. Item 3 below 2 below 1 gives "1.2.3".
TFormTitles TtvnBaseItemEx::GetFormTitles()
{
    QString number = GetMenuNumber();
    TFormTitles ancestors;
    QSet<QObject *> seen{this};
    // A parent that is not a menu item (the menu editor at the root) ends the walk.
    for (auto *a = qobject_cast<TtvnBaseItemEx *>(Parent()); a && !seen.contains(a);
         a = qobject_cast<TtvnBaseItemEx *>(a->Parent())) {
        seen.insert(a);
        // The walk goes upwards, so prepending puts the outermost ancestor first. An ancestor with
        // a blank number still adds its title but no part and no dot to the number.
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
    // Matches the FreeNotification made in SetAction. Other components being removed do not
    // concern the link.
    if (FActionLink && AComponent == FActionLink->Action())
        SetAction(nullptr);
}

// The theme depends on the viewer that shows the item. It is null when no viewer holds the item or
// the viewer has no controller, so callers must check it.
TtvnTheme *TtvnBaseItemEx::ViewerTheme() const
{
    ItvnMenuViewer *view = FViewData->View;
    TtvnLookAndFeelController *controller = view ? view->LookAndFeelController() : nullptr;
    return controller ? controller->MenuTheme() : nullptr;
}

// Gathers what a theme needs to draw the item, from the item, its ViewData and the viewer's
// switches. AView must not be null, and the layout must have set PaintRect before.
TtvnItemPaintData TtvnBaseItemEx::ItemPaintData(ItvnMenuViewer *AView)
{
    TtvnItemPaintData data;
    InitItemPaintData(data);
    data.ItemRect = FViewData->PaintRect;
    data.Caption = FCaption;
    bool ok = false;
    data.MenuNumber = FMenuNumber.toInt(&ok);
    // Text that is no whole number counts as 0: "12" gives 12, "2a" gives 0. A container with
    // automatic numbers replaces the value just below.
    if (!ok)
        data.MenuNumber = 0;
    if (auto *container = dynamic_cast<IMenuItemContainer *>(Parent()))
        if (container->AutoNumber())
            data.MenuNumber = container->GetAutoNumber(this);
    data.MenuItemStatus = FMenuItemStatus;
    data.Enabled = FEnabled;
    // An item whose submenu is open stays highlighted while the mouse is outside the view,
    // normally in the submenu. Once the mouse is back in the view, the highlight follows the
    // hovered item.
    data.Selected = FViewData->MouseOver || (FViewData->SubMenuOpen && !AView->MouseInView());
    data.Down = FViewData->MouseDown || FViewData->SubMenuOpen;
    // Popups use the normal images; a root viewer prefers its root images and falls back to the
    // normal ones.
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
    // Cleared after the copy was taken, so SetParent below cannot disturb the loop. Children with
    // another parent were merely listed here and keep that parent.
    FItems.Clear();
    for (TtvnBaseItemEx *child : children)
        if (child->Parent() == this)
            child->SetParent(nullptr);
}

// Just lists the item; its parent is not set here. SetParent is the call that does both, and it
// ends up here for a container.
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
    // Loops over a copy of the child list, so update code that changes the list does not
    // invalidate the iteration.
    for (TtvnBaseItemEx *child : QList<TtvnBaseItemEx *>(FItems.Items()))
        child->InitiateAction();
}

// ---- TtvnControlViewer ----

TtvnControlViewer::TtvnControlViewer(QWidget *AParent) : QWidget(AParent)
{
    // Without tracking, moves would arrive only while a button is held, and hovering would not
    // work.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer erases the background, so painting has to cover the whole widget; PaintBitmap
    // fills its image first for that reason.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Calls may be nested: after two BeginUpdate calls the first EndUpdate does nothing and the second
// runs UpdateLayout once. An EndUpdate without a partner is ignored, so the count stays at 0 or
// above.
void TtvnControlViewer::BeginUpdate()
{
    ++FUpdateCount;
}

void TtvnControlViewer::EndUpdate()
{
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0)
        UpdateLayout();
}

void TtvnControlViewer::SetShowImages(bool Value)
{
    if (Value == FShowImages)
        return;
    FShowImages = Value;
    update();
}

void TtvnControlViewer::SetImages(TCustomImageList *Value)
{
    FImages = Value;
    update();
}

void TtvnControlViewer::SetShowMenuNumbers(bool Value)
{
    if (Value == FShowMenuNumbers)
        return;
    FShowMenuNumbers = Value;
    update();
}

TtvnLookAndFeelController *TtvnControlViewer::Controller() const
{
    return FLookAndFeelController.data();
}

void TtvnControlViewer::SetLookAndFeelController(TtvnLookAndFeelController *Value)
{
    if (Value == FLookAndFeelController)
        return;
    FLookAndFeelController = Value;
    LookAndFeelChanged();
}

void TtvnControlViewer::SetShowCaptions(bool Value)
{
    if (Value == FShowCaptions)
        return;
    FShowCaptions = Value;
    update();
}

TtvnTheme *TtvnControlViewer::Theme() const
{
    // Null without a controller. Layout code then returns early and PaintContents shows a message
    // instead of items.
    return FLookAndFeelController ? FLookAndFeelController->MenuTheme() : nullptr;
}

void TtvnControlViewer::LookAndFeelChanged()
{
    update();
}

void TtvnControlViewer::changeEvent(QEvent *AEvent)
{
    QWidget::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange)
        update();
}

// ---- paint helpers ----

namespace {

// A painter on a small image with the control's pixel density and font, for measuring.
class TMeasureCanvas
{
public:
    // Layout runs outside paint events, where a painter on the widget itself is not allowed. The
    // image gets the widget's density so that fonts in points measure as they will be drawn: 96
    // dots per inch become 3780 per metre.
    explicit TMeasureCanvas(const QWidget *AWidget) : FImage(1, 1, QImage::Format_ARGB32_Premultiplied)
    {
        const int ppi = AWidget->logicalDpiX();
        FImage.setDotsPerMeterX(qRound(ppi / 0.0254));
        FImage.setDotsPerMeterY(qRound(ppi / 0.0254));
        FPainter.begin(&FImage);
        FPainter.setFont(AWidget->font());
    }
    QPainter *Canvas() { return &FPainter; }

private:
    // Declared before the painter, so it is destroyed after it: a painter must end before its
    // device goes.
    QImage FImage;
    QPainter FPainter;
};

QRect DefaultScreenAt(const QPoint &APoint)
{
    // A point between or outside the screens uses the primary one, and without any screen a fixed
    // size stands in, so placement has a rectangle to work with.
    QScreen *screen = QGuiApplication::screenAt(APoint);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

bool ApplicationInForeground()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive || QApplication::activeWindow();
}

} // namespace

// ---- TtvnMenuViewer ----

TtvnMenuViewer::TtvnMenuViewer(QWidget *AParent) : TtvnControlViewer(AParent)
{
    // The hover delay before a submenu opens or closes. The timer repeats by itself, which is why
    // DoPopup stops it first.
    FPopupTimer.setInterval(400);
    connect(&FPopupTimer, &QTimer::timeout, this, [this] { DoPopup(); });
    // Each viewer watches the application on its own: no chain of handlers to break.
    // The state passes through "inactive" while one of our own windows hides and another
    // takes over, so it is judged once the pending activations are through.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState AState) {
        if (AState == Qt::ApplicationActive || !FPopupView)
            return;
        QTimer::singleShot(0, this, [this] {
            if (FPopupView && QGuiApplication::applicationState() != Qt::ApplicationActive &&
                !QApplication::activeWindow())
                ClosePopup();
        });
    });
}

TtvnMenuViewer::~TtvnMenuViewer()
{
    if (FWatchingPresses)
        qApp->removeEventFilter(this);
    FPopupTimer.stop();
    // Items outlive their viewer: they must not name it any longer.
    for (TtvnBaseItemEx *item : FMenuItems.Items()) {
        TtvnMenuItemViewData *data = item->ViewData();
        // Another viewer may have taken the item over since; its pointer and flags are then left
        // alone.
        if (data->View == static_cast<ItvnMenuViewer *>(this)) {
            data->View = nullptr;
            data->MouseOver = data->MouseDown = data->SubMenuOpen = false;
        }
    }
    // Deleted here and not left to the widget base class, so the popup's destructor runs while
    // this viewer's members still exist.
    delete FPopupView.data();
}

bool TtvnMenuViewer::IsPopupView() const
{
    return qobject_cast<const TtvnPopupView *>(this) != nullptr;
}

void TtvnMenuViewer::LookAndFeelChanged()
{
    // A popup is measured once, in Popup, where its window size is derived from its entries. Root
    // viewers are laid out again because a new theme can change the item sizes.
    if (!IsPopupView())
        Relayout();
    update();
}

void TtvnMenuViewer::SetRootImages(TCustomImageList *Value)
{
    FRootImages = Value;
    update();
}

void TtvnMenuViewer::SetShowDropDownArrows(bool Value)
{
    if (Value == FShowDropDownArrows)
        return;
    FShowDropDownArrows = Value;
    update();
}

void TtvnMenuViewer::SetShowSpine(bool Value)
{
    if (Value == FShowSpine)
        return;
    FShowSpine = Value;
    update();
}

void TtvnMenuViewer::SetPaintRootItems(TPaintRootItems Value)
{
    if (Value == FPaintRootItems)
        return;
    FPaintRootItems = Value;
    Relayout();
    update();
}

void TtvnMenuViewer::SetDrawOwnBackground(bool Value)
{
    FDrawOwnBackground = Value;
    update();
}

void TtvnMenuViewer::AddMenuItem(TtvnBaseItemEx *AItem)
{
    if (!AItem)
        return;
    FMenuItems.Add(AItem);
    WatchItem(AItem);
    AItem->ViewData()->View = this;
    Relayout();
    update();
}

// The signal comes from the QObject destructor, after the item's own destructor has left its
// lists. The repaint is then what removes it from the screen. The connection ends with the viewer.
void TtvnMenuViewer::WatchItem(TtvnBaseItemEx *AItem)
{
    // The list does not own its items: one freed elsewhere leaves it at once.
    connect(AItem, &QObject::destroyed, this, [this, AItem] {
        FMenuItems.Remove(AItem);   // compares the address only: the item is gone
        update();
    });
}

// The order matters: the rectangles are built from the column numbers and the column width.
void TtvnMenuViewer::Relayout()
{
    CalculateColumns();
    CalculateColumnWidth();
    CalculateItemRects();
}

void TtvnMenuViewer::CalculateColumns()
{
    FColumns = 1;
}

void TtvnMenuViewer::CalculateColumnWidth()
{
    FColumnWidth = ClientWidth();
}

// Gives the items their PaintRect in client coordinates, in one of three ways: stacked in columns,
// spread evenly over a toolbar, or side by side at their natural width. Without a theme nothing
// can be measured and the old rectangles stay.
void TtvnMenuViewer::CalculateItemRects()
{
    TtvnTheme *theme = Theme();
    if (!theme)
        return;
    TMeasureCanvas measure(this);
    QPainter *canvas = measure.Canvas();
    const QList<TtvnBaseItemEx *> &items = FMenuItems.Items();
    if (IsVertical()) {
        int y = 0;
        int previousColumn = items.isEmpty() ? 1 : items.first()->ViewData()->Column;
        int lastColumn = 1;
        const int s = theme->MenuColumnSeparatorWidth();
        for (TtvnBaseItemEx *item : items) {
            TtvnMenuItemViewData *data = item->ViewData();
            // A new column starts at the top again. Items must therefore be in column order, as
            // CalculatePopupColumns delivers them.
            if (data->Column != previousColumn)
                y = 0;
            previousColumn = data->Column;
            lastColumn = data->Column;
            const int h = theme->MenuItemHeight(canvas, item);
            const int c = data->Column;
            // Columns count from 1, with a separator between neighbours. With a width of 100 and a
            // separator of 3, column 1 spans 0 to 100 and column 2 spans 103 to 203.
            data->PaintRect = TRect((c - 1) * (FColumnWidth + s), y, c * FColumnWidth + (c - 1) * s, y + h);
            y += h;
        }
        // The empty space lies below the last column only: the columns to its left are full.
        if (y < ClientHeight())
            FMenuRect = TRect((lastColumn - 1) * (FColumnWidth + s), y, ClientWidth(), ClientHeight());
        else
            FMenuRect = TRect();
        return;
    }
    if (FPaintRootItems == priAsToolbar) {
        int n = 0, k = 0;
        for (TtvnBaseItemEx *item : items)
            item->IsSeparator() ? ++k : ++n;
        if (n + k == 0)
            return;
        // Separators take their 8 pixels; the items share what is left, never below 0.
        const int room = qMax(0, ClientWidth() - 8 * k);
        // The pixels left over by the division go one each to the first items, so the row fills
        // the width. For 100 pixels, three items and one separator: room is 92, w is 30 and r is
        // 2, giving items of 31, 31 and 30 beside the separator's 8.
        const int w = n > 0 ? room / n : 0;
        int r = n > 0 ? room % n : 0;
        int x = 0;
        for (TtvnBaseItemEx *item : items) {
            int width;
            if (item->IsSeparator()) {
                width = 8;
            } else if (r > 0) {
                width = w + 1;
                --r;
            } else {
                width = w;
            }
            item->ViewData()->PaintRect = TRect(x, 0, x + width, ClientHeight());
            x += width;
        }
        return;
    }
    // Natural widths: the caption plus 12 pixels. Separators take no room in this mode.
    int x = 0;
    for (TtvnBaseItemEx *item : items) {
        if (item->IsSeparator())
            continue;
        const int w = theme->MenuItemWidth(canvas, item->Caption()) + 12;
        item->ViewData()->PaintRect = TRect(x, 0, x + w, ClientHeight());
        x += w;
    }
}

// Expects client coordinates, so callers subtract ClientOrigin from the mouse position first.
// Separators and disabled items are found too; it is up to the caller to refuse them. Null for a
// point on no item.
TtvnBaseItemEx *TtvnMenuViewer::ItemAt(const QPoint &APoint) const
{
    for (TtvnBaseItemEx *item : FMenuItems.Items())
        if (item->ViewData()->PaintRect.ToQRect().contains(APoint))
            return item;
    return nullptr;
}

// Climbs through the parent views to the viewer the chain started from. A popup without a parent
// view counts as the root.
TtvnMenuViewer *TtvnMenuViewer::RootViewer()
{
    TtvnMenuViewer *viewer = this;
    while (auto *popup = qobject_cast<TtvnPopupView *>(viewer)) {
        if (!popup->ParentView())
            break;
        viewer = popup->ParentView();
    }
    return viewer;
}

bool TtvnMenuViewer::InChain(const QWidget *AWidget) const
{
    // No widget, for example when another application has the focus, is outside the chain.
    if (!AWidget)
        return false;
    for (const TtvnMenuViewer *v = this; v; v = v->PopupView())
        if (AWidget == v || v->isAncestorOf(AWidget))
            return true;
    // A popup of this viewer that is still being opened is not listed yet.
    for (const QWidget *w = AWidget->window(); auto *popup = qobject_cast<const TtvnPopupView *>(w);) {
        if (popup->ParentView() == this)
            return true;
        w = popup->ParentView();
    }
    return false;
}

// Repeated moves over the same item do not restart the delay. FPopupItem stays set after the popup
// has opened, so hovering on the same item does not start the timer again; another item starts the
// full delay anew.
void TtvnMenuViewer::StartPopupTimer(TtvnBaseItemEx *AItem)
{
    if (AItem == FPopupItem)
        return;
    FPopupTimer.start();
    FPopupItem = AItem;
}

void TtvnMenuViewer::StopPopupTimer()
{
    FPopupTimer.stop();
    // Forgetting the item lets a later hover over the same one start the delay again.
    FPopupItem = nullptr;
}

// Opens or switches at once, without the hover delay.
void TtvnMenuViewer::DoPopup(TtvnSubMenuItemEx *AItem)
{
    FPopupItem = AItem;
    DoPopup();
}

// Takes down the popup and what it has opened. The item flags are left to the callers, which
// differ in what they reset.
void TtvnMenuViewer::FreePopupView()
{
    TtvnPopupView *popup = FPopupView.data();
    if (!popup)
        return;
    // When the chain held the active window, the viewer's own window takes it back:
    // otherwise no window of the application would be active once the popups are gone.
    const bool chainActive = InChain(QApplication::activeWindow()) && QApplication::activeWindow() != window();
    // Cleared before anything is closed: hiding and activating windows can bring focus events back
    // into this viewer, and they must find no popup to free again.
    FPopupView = nullptr;
    // The popup closes its own popup first, so the chain is taken down from its deepest level.
    popup->ClosePopup();
    // Before hide, because finishing an animation shows the window in full; the other way round
    // the popup would appear again.
    StopWindowAnimation(popup);
    popup->hide();
    if (chainActive)
        window()->activateWindow();
    // The popup may be the sender of the event that closes it.
    popup->deleteLater();
}

// Brings the open popup into line with FPopupItem: the same item keeps its popup, another one
// replaces it, and an item that cannot open just closes the old one. Runs from the hover timer and
// from the overload that names the item.
void TtvnMenuViewer::DoPopup()
{
    FPopupTimer.stop();
    if (FPopupView) {
        if (FPopupItem == FActivePopupItem)
            return;
        FreePopupView();
    }
    TtvnBaseItemEx *item = FPopupItem.data();
    // The timer may fire after the user has gone to another application; a popup that stays on top
    // must not open over it.
    if (item && dynamic_cast<TtvnBaseContainerItemEx *>(item) && item->Enabled() && ApplicationInForeground()) {
        if (FActivePopupItem)
            FActivePopupItem->ViewData()->SubMenuOpen = false;
        FActivePopupItem = item;
        item->ViewData()->SubMenuOpen = true;
        const TRect &r = item->ViewData()->PaintRect;
        // A vertical menu opens its popup at the item's top right corner, a horizontal one at the
        // bottom left corner.
        const QPoint local = IsVertical() ? QPoint(r.Right, r.Top) : QPoint(r.Left, r.Bottom);
        const QPoint anchor = mapToGlobal(local + ClientOrigin());
        // The popup can take the focus during this call, before FPopupView is assigned. The second
        // loop in InChain covers that moment, so focusOutEvent does not reset the menu.
        TtvnPopupView *popup = TtvnPopupView::Popup(this, anchor, item);
        FPopupView = popup;
        popup->SetLookAndFeelController(LookAndFeelController());
        // The root viewer watches presses for the whole chain, so popups install no filter. The
        // flag keeps it to one installation until ClosePopup removes it.
        if (!IsPopupView() && !FWatchingPresses) {
            qApp->installEventFilter(this);
            FWatchingPresses = true;
        }
    } else {
        if (FActivePopupItem)
            FActivePopupItem->ViewData()->SubMenuOpen = false;
        FActivePopupItem = nullptr;
    }
    update();
}

// Returns the viewer to its resting state and may be called with nothing open. It also ends
// FForceOpen, so a caller that wants to go on switching menus has to set it again.
void TtvnMenuViewer::ClosePopup()
{
    FForceOpen = false;
    FPopupTimer.stop();
    if (FPopupView) {
        FreePopupView();
        if (FActivePopupItem) {
            TtvnMenuItemViewData *data = FActivePopupItem->ViewData();
            data->MouseOver = data->MouseDown = data->SubMenuOpen = false;
        }
    }
    FPopupItem = nullptr;
    FActivePopupItem = nullptr;
    if (FWatchingPresses) {
        qApp->removeEventFilter(this);
        FWatchingPresses = false;
    }
    update();
}

// Descends to the viewer that owns the last popup and closes that one, so Escape takes back one
// level at a time.
void TtvnMenuViewer::CloseInnermostPopup()
{
    if (!FPopupView)
        return;
    if (FPopupView->PopupView())
        FPopupView->CloseInnermostPopup();
    else
        ClosePopup();
}

void TtvnMenuViewer::MouseLeft()
{
    // An open context menu also makes the mouse leave; the item it belongs to keeps its highlight
    // meanwhile.
    if (FShowingPopupMenu)
        return;
    StopPopupTimer();
    for (TtvnBaseItemEx *item : FMenuItems.Items()) {
        item->ViewData()->MouseOver = false;
        // With a popup open the mouse has probably moved into it, so the item that opened it stays
        // marked.
        if (!FPopupView)
            item->ViewData()->SubMenuOpen = false;
    }
    update();
}

void TtvnMenuViewer::PaintBackground(QPainter *ACanvas)
{
    if (TtvnTheme *theme = Theme())
        theme->PaintMenuBackGround(ACanvas, TRect(0, 0, ClientWidth(), ClientHeight()), this, 1);
}

void TtvnMenuViewer::PaintContents(QPainter *ACanvas)
{
    TtvnTheme *theme = Theme();
    const TRect client(0, 0, ClientWidth(), ClientHeight());
    // The message replaces the whole menu, as no item can be drawn without a theme.
    if (!theme) {
        FillRect(ACanvas, client, clBtnFace);
        DrawMenuText(ACanvas, client, TranslateText(QStringLiteral("No Theme Controller Assigned")),
                     tfSingleLine | tfWordBreak | tfCenter, clBlack);
        return;
    }
    if (FDrawOwnBackground)
        PaintBackground(ACanvas);
    if (!IsToolBar()) {
        if (FMenuItems.Count() > 0) {
            for (TtvnBaseItemEx *item : FMenuItems.Items())
                item->Paint(ACanvas);
            const int s = theme->MenuColumnSeparatorWidth();
            for (int k = 1; k < FColumns; ++k) {
                // Left edge of the gap after column k: for a width of 100 and a separator of 3 the
                // lines start at 100 and 203, matching the gaps left by CalculateItemRects.
                const int x = k * FColumnWidth + (k - 1) * s;
                theme->PaintColumnSeparator(ACanvas, TRect(x, 0, x + s - 1, ClientHeight()));
            }
        } else {
            DrawMenuText(ACanvas, client, TranslateText(QStringLiteral("%1 items")).arg(FMenuItems.Count()),
                         tfSingleLine | tfVCenter | tfCenter);
        }
    }
    TtvnItemPaintData data;
    InitItemPaintData(data);
    data.ItemRect = FMenuRect;
    data.Images = Images();
    theme->PaintEmptyMenuSpace(ACanvas, data);
}

// Draws the whole viewer into an image in device pixels: 200 by 100 at a ratio of 1.5 becomes 300
// by 150. At least one pixel each way, since a painter cannot begin on an empty image.
QImage TtvnMenuViewer::PaintBitmap()
{
    const qreal dpr = devicePixelRatioF();
    QImage bitmap(qMax(1, qRound(width() * dpr)), qMax(1, qRound(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    bitmap.setDevicePixelRatio(dpr);
    const int ppi = logicalDpiX();
    bitmap.setDotsPerMeterX(qRound(ppi / 0.0254));
    bitmap.setDotsPerMeterY(qRound(ppi / 0.0254));
    bitmap.fill(palette().color(QPalette::Window));
    QPainter p(&bitmap);
    p.setFont(font());
    // The border belongs to the whole window, so it is drawn before the origin moves. After the
    // shift the coordinates match PaintRect, and the clip keeps the items off the border.
    if (TtvnTheme *theme = Theme(); theme && IsPopupView())
        theme->PaintMenuBorder(&p, TRect(0, 0, width(), height()));
    p.translate(ClientOrigin());
    p.setClipRect(QRect(0, 0, ClientWidth(), ClientHeight()));
    PaintContents(&p);
    // Ended before the image is returned, so no painter is active on it any longer.
    p.end();
    return bitmap;
}

void TtvnMenuViewer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(QPoint(0, 0), PaintBitmap());
}

void TtvnMenuViewer::resizeEvent(QResizeEvent *AEvent)
{
    TtvnControlViewer::resizeEvent(AEvent);
    if (!IsPopupView())
        Relayout();
}

void TtvnMenuViewer::mouseMoveEvent(QMouseEvent *AEvent)
{
    TtvnControlViewer::mouseMoveEvent(AEvent);
    const QPoint point = AEvent->position().toPoint() - ClientOrigin();
    TtvnBaseItemEx *hit = ItemAt(point);
    // Also repainted when an item loses the mouse, so no stale highlight stays behind.
    bool repaint = false;
    // Clears the old highlight before the new one is set, so moving straight from one item to its
    // neighbour leaves one highlighted.
    for (TtvnBaseItemEx *item : FMenuItems.Items())
        if (!item->ViewData()->PaintRect.ToQRect().contains(point) && item->ViewData()->MouseOver) {
            item->ViewData()->MouseOver = false;
            repaint = true;
        }
    if (hit) {
        const bool newlyHovered = !hit->ViewData()->MouseOver;
        hit->ViewData()->MouseOver = true;
        if (newlyHovered) {
            QToolTip::hideText();
            repaint = true;
        }
        // Two ways to open: by hovering, after the delay, or by a first click. After that click
        // FForceOpen makes the menu follow the mouse from item to item without delay.
        if (HoverOpensSubMenus()) {
            StartPopupTimer(hit);
        } else if (FForceOpen && hit != FActivePopupItem) {
            // ClosePopup resets FForceOpen and FPopupItem, so both are set again before the new
            // submenu opens.
            ClosePopup();
            FForceOpen = true;
            FPopupItem = hit;
            hit->ShowSubMenu();
        }
    } else {
        StopPopupTimer();
        for (TtvnBaseItemEx *item : FMenuItems.Items()) {
            // Over empty space the highlight goes, but the item whose popup is open keeps its
            // mark.
            const bool open = item == FActivePopupItem;
            repaint = repaint || item->ViewData()->SubMenuOpen != open;
            item->ViewData()->MouseOver = false;
            item->ViewData()->SubMenuOpen = open;
        }
    }
    if (repaint)
        update();
}

void TtvnMenuViewer::mousePressEvent(QMouseEvent *AEvent)
{
    TtvnControlViewer::mousePressEvent(AEvent);
    const QPoint point = AEvent->position().toPoint() - ClientOrigin();
    // Sets the flag on the item under the mouse and clears it on the others, including one left
    // over from a press released elsewhere.
    for (TtvnBaseItemEx *item : FMenuItems.Items())
        item->ViewData()->MouseDown = item->ViewData()->PaintRect.ToQRect().contains(point);
    update();
}

void TtvnMenuViewer::mouseReleaseEvent(QMouseEvent *AEvent)
{
    TtvnControlViewer::mouseReleaseEvent(AEvent);
    setFocus(Qt::MouseFocusReason);
    const QPoint point = AEvent->position().toPoint() - ClientOrigin();
    if (AEvent->button() == Qt::RightButton) {
        ShowContextMenu(point);
        return;
    }
    TtvnBaseItemEx *item = ItemAt(point);
    if (!item || !item->Enabled() || AEvent->button() != Qt::LeftButton)
        return;
    // From this click on, moving the mouse switches the open menu, until ClosePopup ends it.
    if (!HoverOpensSubMenus())
        FForceOpen = true;
    FPopupItem = item;
    // PaintRect is in client coordinates and update wants widget coordinates, hence the shift by
    // the border.
    update(item->ViewData()->PaintRect.ToQRect().translated(ClientOrigin()));
    // Comes last because a click may close popups or free the item.
    ItemClicked(item);
}

void TtvnMenuViewer::ItemClicked(TtvnBaseItemEx *AItem)
{
    AItem->Click();
}

// The nearest menu wins: the item's own, then those of its ancestors, then the editor's, which may
// be null. The visited set ends the walk if parents form a ring.
QMenu *TtvnMenuViewer::FindContextMenu(TtvnBaseItemEx *AItem)
{
    QSet<QObject *> seen;
    for (TtvnBaseItemEx *item = AItem; item && !seen.contains(item);) {
        seen.insert(item);
        if (QMenu *menu = item->PopupMenu())
            return menu;
        TtvnComponent *parent = item->Parent();
        if (auto *editor = qobject_cast<TtvnMenuEditorEx *>(parent))
            return editor->PopupMenu();
        item = qobject_cast<TtvnBaseItemEx *>(parent);
    }
    return nullptr;
}

void TtvnMenuViewer::ShowContextMenu(const QPoint &APoint)
{
    TtvnBaseItemEx *item = ItemAt(APoint);
    QMenu *menu = item ? FindContextMenu(item) : nullptr;
    if (!menu)
        return;
    // Lets the menu's handlers find out for which item they were opened.
    menu->setProperty("PopupComponent", QVariant::fromValue<QObject *>(item));
    // While set, MouseLeft and focusOutEvent do not reset the items, so the clicked one stays
    // marked under its menu.
    FShowingPopupMenu = true;
    QPointer<TtvnMenuViewer> self(this);
    connect(menu, &QMenu::aboutToHide, this, [self, menu] {
        if (self)
            self->FShowingPopupMenu = false;
        // A connection is made for each showing, so it is removed on hiding; otherwise they would
        // pile up on a menu that is shown again.
        QObject::disconnect(menu, &QMenu::aboutToHide, self, nullptr);
    });
    // A hover still waiting would open a submenu while the context menu is up.
    if (FPopupTimer.isActive()) {
        FPopupTimer.stop();
        ClosePopup();
    }
    // Returns at once while the menu is open, so the flag has to be cleared by aboutToHide and not
    // after this line.
    menu->popup(mapToGlobal(APoint + ClientOrigin()));
}

void TtvnMenuViewer::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        CloseInnermostPopup();
        return;
    }
    TtvnControlViewer::keyPressEvent(AEvent);
}

void TtvnMenuViewer::focusOutEvent(QFocusEvent *AEvent)
{
    TtvnControlViewer::focusOutEvent(AEvent);
    // Focus that moves into the own popup chain (a popup just opened) keeps the chain.
    if (QWidget *focus = QApplication::focusWidget(); focus && InChain(focus))
        return;
    if (FShowingPopupMenu)
        return;
    // The focus has left the menu: flags are cleared before the popup goes, and the repaint then
    // shows all items at rest.
    for (TtvnBaseItemEx *item : FMenuItems.Items()) {
        TtvnMenuItemViewData *data = item->ViewData();
        data->MouseOver = data->MouseDown = data->SubMenuOpen = false;
    }
    if (FPopupView)
        FreePopupView();
    FPopupItem = nullptr;
    update();
}

void TtvnMenuViewer::enterEvent(QEnterEvent *AEvent)
{
    TtvnControlViewer::enterEvent(AEvent);
    // ItemPaintData reads the flag to decide whether an item with an open submenu stays
    // highlighted.
    FMouseInView = true;
    MouseEntered();
}

void TtvnMenuViewer::leaveEvent(QEvent *AEvent)
{
    TtvnControlViewer::leaveEvent(AEvent);
    FMouseInView = false;
    MouseLeft();
}

bool TtvnMenuViewer::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // A press anywhere outside the viewer and its popups closes the chain.
    if (AEvent->type() == QEvent::MouseButtonPress && FPopupView) {
        // Application filters also see events for objects that are no widgets, such as native
        // windows; the cast gives null there and they are passed over.
        auto *widget = qobject_cast<QWidget *>(AWatched);
        // Context menus of the items are no press outside.
        if (widget && !InChain(widget) && !qobject_cast<QMenu *>(widget->window()))
            ClosePopup();
    }
    return TtvnControlViewer::eventFilter(AWatched, AEvent);
}

// ---- placement and columns ----

QPoint PlacePopup(const QRect &AScreen, const QPoint &APoint, const QSize &ASize, bool AParentIsPopup,
                  int AParentLeft, int AParentColumns, int AParentColumnWidth, const QPoint &AOffset)
{
    // Computed from position and width because QRect::right() is one pixel less. On a 1920 by 1080
    // screen at 0,0 a popup of 200 by 300 wanted at 1800,1000 moves up to y = 780 and, below a
    // root viewer, left to x = 1720.
    const int right = AScreen.x() + AScreen.width();
    const int bottom = AScreen.y() + AScreen.height();
    int y = APoint.y();
    if (y + ASize.height() > bottom)
        y = bottom - ASize.height();
    // A popup taller than the screen starts at the top edge, so its first entries can be reached.
    y = qMax(y, AScreen.y());
    int x = APoint.x();
    if (x + ASize.width() > right) {
        // Beside a popup, the new one flips to the left of the parent's last column instead of
        // covering it: a parent at 1600 with one column and a popup of 200 give x = 1400.
        if (AParentIsPopup)
            x = AParentLeft + (AParentColumns - 1) * AParentColumnWidth - ASize.width();
        else
            x = right - ASize.width();
    }
    // The theme's offset is added after the fitting, so it shifts the final place.
    return QPoint(x + AOffset.x(), y + AOffset.y());
}

// Assigns a column, from 1, to each height. Column 1 fills up to below the monitor height; later
// columns are then filled to the height of column 1. Five items of 30 on a monitor of 100 give 1,
// 1, 1, 2, 2 and a column height of 90. An empty list gives height 0.
QList<int> CalculatePopupColumns(const QList<int> &AHeights, int AMonitorHeight, int &AColumnHeight)
{
    QList<int> columns;
    int i = 1, h1 = 0, sum = 0, tallest = 0;
    for (const int h : AHeights) {
        if (i == 1) {
            // An item taller than the monitor still opens column 1.
            if (h1 + h < AMonitorHeight || h1 == 0) {
                h1 += h;
            } else {
                i = 2;
                sum = h;
            }
        } else if (sum + h <= h1) {
            sum += h;
        } else {
            ++i;
            sum = h;
        }
        // A later item taller than column 1 gets a column to itself, so the height must follow the
        // tallest column and not just the first.
        tallest = qMax(tallest, qMax(h1, sum));
        columns.append(i);
    }
    AColumnHeight = tallest;
    return columns;
}

// ---- TtvnPopupView ----

std::function<QRect(const QPoint &)> TtvnPopupView::ScreenGeometryAt = DefaultScreenAt;

TtvnPopupView::TtvnPopupView(TtvnMenuViewer *AParentView)
    : TtvnMenuViewer(AParentView), FParentView(AParentView)
{
    // A tool window, not a Qt popup: a popup's mouse grab would stop the parent's hover switching.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    SetDrawOwnBackground(true);
}

TtvnPopupView::~TtvnPopupView()
{
    // The animation must not go on with a window that no longer exists.
    StopWindowAnimation(this);
}

// The client area starts inside the border the theme draws. Item rectangles are relative to this
// point, so mouse and paint code both convert by it.
QPoint TtvnPopupView::ClientOrigin() const
{
    TtvnTheme *theme = Theme();
    return theme ? QPoint(theme->MenuBorderWidthVert(), theme->MenuBorderWidthHorz()) : QPoint(0, 0);
}

int TtvnPopupView::ClientWidth() const
{
    return width() - 2 * ClientOrigin().x();
}

int TtvnPopupView::ClientHeight() const
{
    return height() - 2 * ClientOrigin().y();
}

// The columns share one width, that of the widest entry: caption, padding and spine, plus
// shortcut, number and image where they are present or switched on.
void TtvnPopupView::CalculateColumnWidth()
{
    TtvnTheme *theme = Theme();
    if (!theme)
        return;
    TMeasureCanvas measure(this);
    QPainter *canvas = measure.Canvas();
    int widest = 0;
    for (TtvnBaseItemEx *item : MenuItems().Items()) {
        int w = theme->MenuItemWidth(canvas, item->Caption()) + 25 + theme->MenuSpineWidth(canvas, Images());
        if (item->ShortCut() != 0)
            w += theme->MenuItemWidth(canvas, ShortCutToText(item->ShortCut())) + 25;
        if (ShowMenuNumbers())
            w += theme->MenuItemWidth(canvas, QStringLiteral("XX.")) + 4;
        if (Images() && ShowImages())
            w += Images()->Width() + 4;
        widest = qMax(widest, w);
    }
    FColumnWidth = widest;
}

void TtvnPopupView::CalculateColumns()
{
    TtvnTheme *theme = Theme();
    if (!theme)
        return;
    TMeasureCanvas measure(this);
    QList<int> heights;
    for (TtvnBaseItemEx *item : MenuItems().Items())
        heights.append(theme->MenuItemHeight(measure.Canvas(), item));
    // Popup sets the height of the target monitor beforehand, as the window has not been moved
    // there yet when this runs. Otherwise its current position decides.
    const int monitor = FMonitorHeight > 0 ? FMonitorHeight : ScreenGeometryAt(pos()).height();
    const QList<int> columns = CalculatePopupColumns(heights, monitor, FColumnHeight);
    FColumns = 1;
    for (int i = 0; i < columns.size(); ++i) {
        MenuItems().GetMenuItem(i)->ViewData()->Column = columns.at(i);
        FColumns = qMax(FColumns, columns.at(i));
    }
}

TtvnPopupView *TtvnPopupView::Popup(TtvnMenuViewer *AParentView, const QPoint &APoint, TtvnBaseItemEx *AMenuItem)
{
    auto *view = new TtvnPopupView(AParentView);
    view->SetImages(AParentView->Images());
    view->SetShowImages(AParentView->ShowImages());
    view->SetShowMenuNumbers(AParentView->ShowMenuNumbersFlag());
    view->SetShowSpine(AParentView->ShowSpine());
    view->SetLookAndFeelController(AParentView->LookAndFeelController());
    view->setFont(AParentView->font());

    if (auto *container = dynamic_cast<TtvnBaseContainerItemEx *>(AMenuItem)) {
        // The entries are shown in place, not cloned: the popup lists the container's own items.
        const QList<TtvnBaseItemEx *> entries = container->Items()->Items();
        TtvnMenuItemList &items = view->Items();
        for (int i = 0; i < entries.size(); ++i) {
            TtvnBaseItemEx *entry = entries.at(i);
            if (!entry->Visible())
                continue;
            if (entry->IsSeparator()) {
                // Drops a separator that would come first, last or directly after another one. An
                // entry hidden in between does not count, since the check looks at what was really
                // listed.
                if (items.Count() == 0 || i == entries.size() - 1 || items.Last()->IsSeparator())
                    continue;
            }
            TtvnMenuItemViewData *data = entry->ViewData();
            // ViewData lives in the item and may still hold flags from the last time it was shown.
            data->SubMenuOpen = false;
            data->MouseOver = false;
            data->MouseDown = false;
            data->View = view;
            items.Add(entry);
            view->WatchItem(entry);
        }
        // The check above misses a separator followed by hidden entries alone: for Save,
        // separator, hidden Exit the separator is not last in the container but ends up last here.
        while (items.Count() > 0 && items.Last()->IsSeparator())
            items.Remove(items.Last());
    }

    const QRect screen = ScreenGeometryAt(APoint);
    view->FMonitorHeight = screen.height();
    // Unlike Relayout, the width comes first; neither needs the other, but both must be known
    // before the window gets its size.
    view->CalculateColumnWidth();
    view->CalculateColumns();
    TtvnTheme *theme = view->Theme();
    const int bv = theme ? theme->MenuBorderWidthVert() : 0;
    const int bh = theme ? theme->MenuBorderWidthHorz() : 0;
    const int sep = theme ? theme->MenuColumnSeparatorWidth() : 0;
    // At least one pixel: a window of no size cannot be shown.
    const QSize size(qMax(1, 2 * bv + view->FColumnWidth * view->FColumns + sep * (view->FColumns - 1)),
                     qMax(1, 2 * bh + view->FColumnHeight));
    // Before the rectangles, because the empty space below the last column is computed from the
    // client size. With a border of 2 and two columns of 150 with a separator of 3, the width is 4
    // + 300 + 3 = 307.
    view->resize(size);
    view->CalculateItemRects();

    auto *parentPopup = qobject_cast<TtvnPopupView *>(AParentView);
    const QPoint offset = theme ? theme->MenuPopupOffset(AParentView) : QPoint(0, 0);
    const QPoint place = PlacePopup(screen, APoint, size, parentPopup != nullptr,
                                    parentPopup ? parentPopup->x() : 0, parentPopup ? parentPopup->Columns() : 1,
                                    parentPopup ? parentPopup->ColumnWidth() : 0, offset);
    view->move(place);
    // Shown by the animation's first step: a window shown in full first would flash on a
    // display without a compositor before it collapses and slides in.
    view->StartShowAnimation();
    return view;
}

void TtvnPopupView::StartShowAnimation()
{
    TtvnLookAndFeelController *controller = LookAndFeelController();
    // Without a controller there are no animation settings, so the window appears at once.
    if (!controller) {
        show();
        return;
    }
    AnimateShowWindow(this, 150, controller->Blend(), controller->AnimationDirection());
}

void TtvnPopupView::showEvent(QShowEvent *AEvent)
{
    // Taking the focus makes Escape arrive at the newest popup. The parent keeps its state, since
    // InChain finds the new focus widget in its chain.
    TtvnMenuViewer::showEvent(AEvent);
    raise();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

void TtvnPopupView::keyPressEvent(QKeyEvent *AEvent)
{
    // Escape in the newest popup closes it and hands the focus back to its parent.
    if (AEvent->key() == Qt::Key_Escape && !PopupView()) {
        if (TtvnMenuViewer *parent = ParentView()) {
            // The parent gets the activation and the focus while this popup is still there;
            // ClosePopup then hides it and deletes it later, after this handler has returned.
            parent->activateWindow();
            parent->setFocus(Qt::OtherFocusReason);
            parent->ClosePopup();
        }
        return;
    }
    TtvnMenuViewer::keyPressEvent(AEvent);
}

void TtvnPopupView::ItemClicked(TtvnBaseItemEx *AItem)
{
    // A click on a separator leaves the chain open.
    if (AItem->IsSeparator())
        return;
    // A container opens its submenu or does its own work, so the chain has to stay.
    if (dynamic_cast<TtvnBaseContainerItemEx *>(AItem)) {
        AItem->Click();
        return;
    }
    // A plain item runs, then the whole chain closes.
    QPointer<TtvnMenuViewer> root(RootViewer());
    // The handler may free the item, this popup or the whole menu. Afterwards the guarded root
    // pointer alone is used, and it is null if the menu is gone.
    AItem->Click();
    if (root)
        root->ClosePopup();
}
