#pragma once
// The base of the menu item tree: items that follow a menu command through an action
// link, container items with a child list, the container interface and the interface
// through which an item reaches the viewer that shows it.

#include "tvnMenuActions.h"
#include "tvnMenuConsts.h"

#include <QFont>
#include <QList>
#include <QPointer>

#include <QMenu>
class QPainter;
class TtvnBaseItemEx;
class TtvnSubMenuItemEx;
class TtvnLookAndFeelController;
class TtvnTheme;

// A viewer that lays out and paints one level of items.
class ItvnMenuViewer
{
public:
    virtual ~ItvnMenuViewer() = default;
    virtual bool IsPopupView() const = 0;
    virtual TCustomImageList *Images() const = 0;
    virtual TCustomImageList *RootImages() const = 0;
    virtual bool MouseInView() const = 0;
    virtual TtvnLookAndFeelController *LookAndFeelController() const = 0;
    virtual bool ShowMenuCaptions() const = 0;
    virtual bool ShowMenuImages() const = 0;
    virtual bool ShowMenuNumbers() const = 0;
    virtual bool ShowDropDownArrows() const = 0;
    virtual bool ShowSpine() const = 0;
    virtual TPaintRootItems PaintRootItems() const = 0;
    // Opens the sub-menu of AItem.
    virtual void DoPopup(TtvnSubMenuItemEx *AItem) = 0;
};

// Layout and mouse state of an item, written by the viewer showing it.
class TtvnMenuItemViewData
{
public:
    TRect PaintRect;
    bool MouseOver = false;
    bool SubMenuOpen = false;
    ItvnMenuViewer *View = nullptr;
    int Column = 1;
    bool MouseDown = false;
};

// A list of items that does not own them. An item freed while listed leaves the list.
class TtvnMenuItemList
{
public:
    TtvnMenuItemList() = default;
    TtvnMenuItemList(const TtvnMenuItemList &) = delete;
    TtvnMenuItemList &operator=(const TtvnMenuItemList &) = delete;
    ~TtvnMenuItemList() { Clear(); }

    int Count() const { return int(FItems.size()); }
    TtvnBaseItemEx *GetMenuItem(int AIndex) const;
    void SetMenuItem(int AIndex, TtvnBaseItemEx *AItem);
    // The last item, or nil when the list is empty.
    TtvnBaseItemEx *Last() const { return FItems.isEmpty() ? nullptr : FItems.last(); }
    int Add(TtvnBaseItemEx *AItem);
    void Insert(int AIndex, TtvnBaseItemEx *AItem);
    int IndexOf(const TtvnBaseItemEx *AItem) const;
    bool Remove(const TtvnBaseItemEx *AItem);
    void Exchange(int AIndex1, int AIndex2);
    void Clear();
    const QList<TtvnBaseItemEx *> &Items() const { return FItems; }

private:
    friend class TtvnBaseItemEx;
    // Entries are counted on the item too, so a freed item can find every list that holds it.
    void Listed(TtvnBaseItemEx *AItem);
    void Unlisted(TtvnBaseItemEx *AItem);

    QList<TtvnBaseItemEx *> FItems;
};

class IMenuItemContainer
{
public:
    virtual ~IMenuItemContainer() = default;
    virtual int Add(TtvnBaseItemEx *AItem) = 0;
    virtual bool AutoNumber() = 0;
    virtual int Count() = 0;
    // Removes AItem (nothing when it is not listed), deletes a container's children from
    // the last to the first, then frees AItem.
    virtual void Delete(TtvnBaseItemEx *AItem) = 0;
    virtual void ExchangeItem(int AIndex1, int AIndex2) = 0;
    virtual TtvnBaseItemEx *GetItem(int Index) = 0;
    virtual int GetItemIndex(TtvnBaseItemEx *AItem) = 0;
    // The painted number of AItem: its position among the visible entries that are not separators.
    virtual int GetAutoNumber(TtvnBaseItemEx *AItem) = 0;
    virtual void Insert(int AIndex, TtvnBaseItemEx *AItem) = 0;
    // Forgets AItem without freeing it (an item that moves or is freed elsewhere).
    virtual void Unlist(TtvnBaseItemEx *AItem) = 0;
};

class IMenuEditorChangeNotificationSender
{
public:
    virtual ~IMenuEditorChangeNotificationSender() = default;
    virtual void SendChangeNotification() = 0;
};

class IMenuEditorChangeNotification
{
public:
    virtual ~IMenuEditorChangeNotification() = default;
    virtual void MenuEditorChanged() = 0;
};

// One line of a screen title: its text and the form id of the item it names (0 for none).
struct TFormTitle
{
    QString Text;
    int FormID = 0;
    bool operator==(const TFormTitle &) const = default;
};
using TFormTitles = QList<TFormTitle>;

class TtvnMenuItemActionLink;

class TtvnBaseItemEx : public TtvnComponent
{
    Q_OBJECT
public:
    explicit TtvnBaseItemEx(QObject *AOwner = nullptr);
    ~TtvnBaseItemEx() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value) { FCaption = Value; }
    // The container the item belongs to (a container item or a menu editor).
    TtvnComponent *Parent() const { return FParent.data(); }
    // Lists the item in Value when Value is a container, leaving a former container.
    void SetParent(TtvnComponent *Value);
    TCustomAction *Action() const;
    void SetAction(TCustomAction *Value);
    TtvnMenuItemActionLink *ActionLink() const { return FActionLink.get(); }
    TtvnMenuItemViewData *ViewData() const { return FViewData.get(); }
    QString MenuNumber() const { return FMenuNumber; }
    void SetMenuNumber(const QString &Value) { FMenuNumber = Value; }
    TImageIndex ImageIndex() const { return FImageIndex; }
    void SetImageIndex(TImageIndex Value) { FImageIndex = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TNotifyEvent OnClick;
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value) { FHint = Value; }
    bool AutoMenuNumber() const { return FAutoMenuNumber; }
    void SetAutoMenuNumber(bool Value) { FAutoMenuNumber = Value; }
    QMenu *PopupMenu() const { return FPopupMenu.data(); }
    void SetPopupMenu(QMenu *Value);
    bool ParentPopupMenu() const { return FParentPopupMenu; }
    void SetParentPopupMenu(bool Value) { FParentPopupMenu = Value; }
    const QFont &Font() const { return FFont; }
    void SetFont(const QFont &Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value) { FParentFont = Value; }
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value) { FShortCut = Value; }
    TtvnMenuItemStatus MenuItemStatus() const { return FMenuItemStatus; }
    void SetMenuItemStatus(TtvnMenuItemStatus Value);
    bool VisibleInToolbar() const { return FVisibleInToolbar; }
    void SetVisibleInToolbar(bool Value) { FVisibleInToolbar = Value; }
    bool SingleInstance() const { return FSingleInstance; }
    void SetSingleInstance(bool Value) { FSingleInstance = Value; }
    bool Modal() const { return FModal; }
    void SetModal(bool Value) { FModal = Value; }
    bool AvailableInSearch() const { return FAvailableInSearch; }
    void SetAvailableInSearch(bool Value) { FAvailableInSearch = Value; }
    bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool Value) { FExclusive = Value; }
    bool KeepOpen() const { return FKeepOpen; }
    void SetKeepOpen(bool Value) { FKeepOpen = Value; }
    QString ResourceID() const { return FResourceID; }
    void SetResourceID(const QString &Value) { FResourceID = Value; }
    QString PackageFile() const { return FPackageFile; }
    void SetPackageFile(const QString &Value) { FPackageFile = Value; }
    QString ClassFormName() const { return FClassFormName; }
    void SetClassFormName(const QString &Value) { FClassFormName = Value; }
    int FormID() const { return FFormID; }
    void SetFormID(int Value) { FFormID = Value; }

    virtual bool IsSeparator() const { return false; }
    virtual void ShowSubMenu() {}
    virtual void Click();
    virtual void InitiateAction();
    virtual void Paint(QPainter *ACanvas);
    virtual bool MenuNumberVisible();

    // The own number, or the 1-based position among all of the parent's entries when the
    // parent numbers automatically.
    QString GetMenuNumber();
    // The numbered path, then the captions from the root down with their form ids.
    TFormTitles GetFormTitles();

    void Notification(TtvnComponent *AComponent, TOperation Operation) override;

protected:
    virtual void ActionChange(QObject *Sender, bool CheckDefaults);
    virtual std::unique_ptr<TtvnMenuItemActionLink> CreateActionLink();
    // Tells the nearest ancestor that sends change notifications.
    void NotifyChange();
    // The paint record of a plain or sub-menu item shown by the viewer.
    TtvnItemPaintData ItemPaintData(ItvnMenuViewer *AView);
    TtvnTheme *ViewerTheme() const;

private:
    QString FCaption;
    QPointer<TtvnComponent> FParent;
    std::unique_ptr<TtvnMenuItemActionLink> FActionLink;
    std::unique_ptr<TtvnMenuItemViewData> FViewData;
    QString FMenuNumber;
    TImageIndex FImageIndex = -1;
    bool FEnabled = true;
    bool FVisible = true;
    QString FHint;
    bool FAutoMenuNumber = false;
    QPointer<QMenu> FPopupMenu;
    bool FParentPopupMenu = true;
    QFont FFont;
    bool FParentFont = false;
    TShortCut FShortCut = 0;
    TtvnMenuItemStatus FMenuItemStatus = umsNormal;
    bool FVisibleInToolbar = false;
    bool FSingleInstance = false;
    bool FModal = false;
    bool FAvailableInSearch = false;
    bool FExclusive = false;
    bool FKeepOpen = false;
    QString FResourceID;
    QString FPackageFile;
    QString FClassFormName;
    int FFormID = 0;
    friend class TtvnMenuItemList;
    // One entry per listing of this item (a list may hold it more than once).
    QList<TtvnMenuItemList *> FListedIn;
};

// An item with children (not owned by the list).
class TtvnBaseContainerItemEx : public TtvnBaseItemEx, public IMenuItemContainer
{
    Q_OBJECT
public:
    explicit TtvnBaseContainerItemEx(QObject *AOwner = nullptr);
    ~TtvnBaseContainerItemEx() override;

    TtvnMenuItemList *Items() { return &FItems; }

    int Add(TtvnBaseItemEx *AItem) override;
    bool AutoNumber() override { return AutoMenuNumber(); }
    int Count() override { return FItems.Count(); }
    void Delete(TtvnBaseItemEx *AItem) override;
    void ExchangeItem(int AIndex1, int AIndex2) override;
    TtvnBaseItemEx *GetItem(int Index) override { return FItems.GetMenuItem(Index); }
    int GetItemIndex(TtvnBaseItemEx *AItem) override { return FItems.IndexOf(AItem); }
    int GetAutoNumber(TtvnBaseItemEx *AItem) override;
    void Insert(int AIndex, TtvnBaseItemEx *AItem) override;
    void Unlist(TtvnBaseItemEx *AItem) override { FItems.Remove(AItem); }

    void InitiateAction() override;

private:
    TtvnMenuItemList FItems;
};

// The container rules shared by container items and the menu editor.
int MenuAutoNumber(const TtvnMenuItemList &AList, TtvnBaseItemEx *AItem);
void DeleteMenuItem(TtvnMenuItemList &AList, TtvnBaseItemEx *AItem);

// The link of a menu item: the item follows a value of the action while it still shows
// the action's current value.
class TtvnMenuItemActionLink : public TtvnMMActionLink
{
public:
    explicit TtvnMenuItemActionLink(TtvnBaseItemEx *AClient) : Client(AClient) {}
    TtvnBaseItemEx *Client;

    bool IsCaptionLinked() override;
    bool IsEnabledLinked() override;
    bool IsOnExecuteLinked() override;
    void SetCaption(const QString &Value) override;
    void SetEnabled(bool Value) override;

    bool IsAvailableInSearchLinked() override;
    bool IsClassFormNameLinked() override;
    bool IsExclusiveLinked() override;
    bool IsFormIDLinked() override;
    bool IsMenuNumberLinked() override;
    bool IsMenuItemStatusLinked() override;
    bool IsModalLinked() override;
    bool IsPackageFileLinked() override;
    bool IsResourceIDLinked() override;
    bool IsSingleInstanceLinked() override;
    bool IsVisibleInToolbarLinked() override;
    bool IsKeepOpenLinked() override;
    void SetAvailableInSearch(bool Value) override;
    void SetClassFormName(const QString &Value) override;
    void SetExclusive(bool Value) override;
    void SetFormID(int Value) override;
    void SetMenuNumber(const QString &Value) override;
    void SetMenuItemStatus(TtvnMenuItemStatus Value) override;
    void SetModal(bool Value) override;
    void SetPackageFile(const QString &Value) override;
    void SetResourceID(const QString &Value) override;
    void SetSingleInstance(bool Value) override;
    void SetVisibleInToolbar(bool Value) override;
    void SetKeepOpen(bool Value) override;
};
