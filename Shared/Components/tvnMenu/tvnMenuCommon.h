#pragma once
// The base of the menu item tree: items that follow a menu command through an action
// link, container items with a child list, the container interface and the interface
// through which an item reaches the viewer that shows it.

#include "tvnLookAndFeel.h"
#include "tvnMenuActions.h"
#include "tvnMenuConsts.h"
#include "tvnMenuItemActionLink.h"

#include <QFont>
#include <QList>
#include <QPointer>

#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <functional>

class QPainter;
class TtvnBaseItemEx;
class TtvnSubMenuItemEx;
class TtvnLookAndFeelController;
class TtvnTheme;
class TtvnPopupView;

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

// ---- Viewers ----

// The base of the themed item controls (menu viewers and the tool bar).
class TtvnControlViewer : public QWidget, public ItvnLookAndFeel
{
    Q_OBJECT
public:
    explicit TtvnControlViewer(QWidget *AParent = nullptr);

    void BeginUpdate();
    // Lowers the update count (never below 0); at 0 the layout runs.
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    bool ShowImages() const { return FShowImages; }
    void SetShowImages(bool Value);
    TCustomImageList *ImageList() const { return FImages.data(); }
    void SetImages(TCustomImageList *Value);
    bool ShowMenuNumbersFlag() const { return FShowMenuNumbers; }
    void SetShowMenuNumbers(bool Value);
    TtvnLookAndFeelController *Controller() const;
    void SetLookAndFeelController(TtvnLookAndFeelController *Value);
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool Value);
    // The current theme, or nil.
    TtvnTheme *Theme() const;
    // A free number for the form's own use; some themes read it.
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }

    // The theme or its colour scheme changed.
    void LookAndFeelChanged() override;
    // Arranges child controls (the tool bar's buttons); nothing here.
    virtual void UpdateLayout() {}

protected:
    void changeEvent(QEvent *AEvent) override;

private:
    int FUpdateCount = 0;
    bool FShowImages = true;
    QPointer<TCustomImageList> FImages;
    bool FShowMenuNumbers = true;
    QPointer<TtvnLookAndFeelController> FLookAndFeelController;
    bool FShowCaptions = true;
    int FTag = 0;
};

// One level of menu items laid out, painted through the theme, tracked under the mouse,
// with the sub-menus of sub-menu items opened in popup views.
class TtvnMenuViewer : public TtvnControlViewer, public ItvnMenuViewer
{
    Q_OBJECT
public:
    explicit TtvnMenuViewer(QWidget *AParent = nullptr);
    ~TtvnMenuViewer() override;

    // ItvnMenuViewer
    bool IsPopupView() const override;
    TCustomImageList *Images() const override { return ImageList(); }
    TCustomImageList *RootImages() const override { return FRootImages.data(); }
    bool MouseInView() const override { return FMouseInView; }
    TtvnLookAndFeelController *LookAndFeelController() const override { return Controller(); }
    bool ShowMenuCaptions() const override { return ShowCaptions(); }
    bool ShowMenuImages() const override { return ShowImages(); }
    bool ShowMenuNumbers() const override { return ShowMenuNumbersFlag(); }
    bool ShowDropDownArrows() const override { return FShowDropDownArrows; }
    bool ShowSpine() const override { return FShowSpine; }
    TPaintRootItems PaintRootItems() const override { return FPaintRootItems; }
    // Opens the sub-menu of AItem now (a clicked or force-opened sub-menu item).
    void DoPopup(TtvnSubMenuItemEx *AItem) override;

    // A new theme has other item sizes: a root viewer lays out again.
    void LookAndFeelChanged() override;

    void SetRootImages(TCustomImageList *Value);
    void SetShowDropDownArrows(bool Value);
    void SetShowSpine(bool Value);
    void SetPaintRootItems(TPaintRootItems Value);
    bool DrawOwnBackground() const { return FDrawOwnBackground; }
    void SetDrawOwnBackground(bool Value);

    virtual bool IsVertical() const = 0;
    virtual bool HoverOpensSubMenus() const = 0;

    TtvnPopupView *PopupView() const { return FPopupView.data(); }
    TtvnBaseItemEx *PopupItem() const { return FPopupItem.data(); }
    TtvnBaseItemEx *ActivePopupItem() const { return FActivePopupItem.data(); }
    bool ForceOpen() const { return FForceOpen; }
    bool PopupTimerActive() const { return FPopupTimer.isActive(); }
    bool ShowingPopupMenu() const { return FShowingPopupMenu; }
    int Columns() const { return FColumns; }
    int ColumnWidth() const { return FColumnWidth; }
    int ColumnHeight() const { return FColumnHeight; }
    TRect MenuRect() const { return FMenuRect; }
    const TtvnMenuItemList &MenuItems() const { return FMenuItems; }

    // The items' area: the widget less a popup's border.
    virtual QPoint ClientOrigin() const { return QPoint(0, 0); }
    virtual int ClientWidth() const { return width(); }
    virtual int ClientHeight() const { return height(); }

    virtual void CalculateColumns();
    virtual void CalculateColumnWidth();
    virtual void MouseEntered() {}
    virtual void MouseLeft();
    virtual void StartPopupTimer(TtvnBaseItemEx *AItem);
    virtual void StopPopupTimer();
    virtual void ClosePopup();
    virtual void CloseInnermostPopup();
    virtual void PaintBackground(QPainter *ACanvas);
    virtual void DoPopup();
    virtual void CalculateItemRects();
    // Columns, column width and item rectangles, in that order.
    void Relayout();

    // The item's own context menu, else the nearest ancestor item's, else that of the menu
    // editor above them; nil when none has one.
    static QMenu *FindContextMenu(TtvnBaseItemEx *AItem);
    // The first item whose rectangle holds APoint (client coordinates).
    TtvnBaseItemEx *ItemAt(const QPoint &APoint) const;
    // The first viewer of the chain: the one that is no popup view.
    TtvnMenuViewer *RootViewer();

    // The control as painted now, in device pixels.
    QImage PaintBitmap();

protected:
    TtvnMenuItemList &Items() { return FMenuItems; }
    // Lists an item shown by this viewer.
    void AddMenuItem(TtvnBaseItemEx *AItem);
    // Drops AItem from the list when it is freed.
    void WatchItem(TtvnBaseItemEx *AItem);
    virtual bool IsToolBar() const { return false; }
    // Paints the items' area into ACanvas in client coordinates.
    virtual void PaintContents(QPainter *ACanvas);
    // Runs an item clicked with the left button.
    virtual void ItemClicked(TtvnBaseItemEx *AItem);
    void FreePopupView();

    int FColumns = 1;
    int FColumnWidth = 0;
    int FColumnHeight = 0;

    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;
    void enterEvent(QEnterEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // Whether AWidget is this viewer or one of the popups of its chain.
    bool InChain(const QWidget *AWidget) const;
    void ShowContextMenu(const QPoint &APoint);

    QPointer<TtvnBaseItemEx> FPopupItem;
    QPointer<TtvnBaseItemEx> FActivePopupItem;
    QTimer FPopupTimer;
    QPointer<TtvnPopupView> FPopupView;
    TRect FMenuRect;
    TPaintRootItems FPaintRootItems = priAsSubItems;
    bool FForceOpen = false;
    QPointer<TCustomImageList> FRootImages;
    bool FShowDropDownArrows = true;
    bool FShowingPopupMenu = false;
    bool FShowSpine = true;
    bool FDrawOwnBackground = false;
    bool FMouseInView = false;
    bool FWatchingPresses = false;
    TtvnMenuItemList FMenuItems;
};

// Where a popup of ASize opens for the anchor APoint on the monitor AScreen: moved up to
// stay above the bottom edge (its top kept on the monitor); past the right edge it opens
// left of its parent popup's last column, or against the right edge below a non-popup.
QPoint PlacePopup(const QRect &AScreen, const QPoint &APoint, const QSize &ASize, bool AParentIsPopup,
                  int AParentLeft, int AParentColumns, int AParentColumnWidth, const QPoint &AOffset);

// Distributes items of the given heights over columns on a monitor AMonitorHeight high:
// column 1 takes items while they stay below the monitor height, every later column as
// much as column 1. Returns the column of each item (from 1); AColumnHeight gets the
// height of the tallest column.
QList<int> CalculatePopupColumns(const QList<int> &AHeights, int AMonitorHeight, int &AColumnHeight);

// The popup menu window: a frameless, always-on-top tool window listing the visible
// entries of one sub-menu in columns, with a border painted by the theme.
class TtvnPopupView : public TtvnMenuViewer
{
    Q_OBJECT
public:
    explicit TtvnPopupView(TtvnMenuViewer *AParentView);
    ~TtvnPopupView() override;

    bool IsVertical() const override { return true; }
    bool HoverOpensSubMenus() const override { return true; }
    void CalculateColumns() override;
    void CalculateColumnWidth() override;

    QPoint ClientOrigin() const override;
    int ClientWidth() const override;
    int ClientHeight() const override;

    TtvnMenuViewer *ParentView() const { return FParentView.data(); }

    // Creates, fills, places and shows the popup for the sub-menu of AMenuItem at the
    // screen point APoint; the caller owns it.
    static TtvnPopupView *Popup(TtvnMenuViewer *AParentView, const QPoint &APoint, TtvnBaseItemEx *AMenuItem);

    // The monitor that holds a screen point; replaceable so tests can lay out screens.
    static std::function<QRect(const QPoint &)> ScreenGeometryAt;

    // Starts the show animation. The window is created hidden and shows only once the
    // animation has set its first step (without a controller: at once).
    void StartShowAnimation();

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void ItemClicked(TtvnBaseItemEx *AItem) override;

private:
    QPointer<TtvnMenuViewer> FParentView;
    int FMonitorHeight = 0;
};
