#pragma once
// The themed tool bar: a row (or wrapped rows) of tool buttons whose background and
// buttons the current theme paints. The bar owns its entries and through them its items.

#include "tvnMenuCommon.h"

#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class TtvnToolBar;

enum TToolButtonAlignment { tbaLeft, tbaRight };
enum TMouseInButton { mibFalse, mibButton, mibSplitButton };
enum TToolButtonKind { tbkStandard, tbkSplit };

// A control placed on a tool bar.
class TtvnToolItem : public QWidget
{
    Q_OBJECT
public:
    explicit TtvnToolItem(QWidget *AParent = nullptr);
    ~TtvnToolItem() override;

    bool Locked() const { return FLocked; }
    void SetLocked(bool Value) { FLocked = Value; }
    TToolButtonAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TToolButtonAlignment Value);
    // The bar the item is placed on, or nil.
    TtvnToolBar *ToolBar() const;

    virtual void PaintItem(QPainter *ACanvas, const TRect &ARect);

private:
    bool FLocked = false;
    TToolButtonAlignment FAlignment = tbaLeft;
};

class TtvnToolButton;

// Links a button to an action: caption, enabled state, hint, visibility, the execute
// handler, Checked (as Down) and the image index follow while the button shows the
// action's value.
class TtvnToolButtonActionLink : public TActionLink
{
public:
    explicit TtvnToolButtonActionLink(TtvnToolButton *AClient) : FClient(AClient) {}

    bool IsCaptionLinked() override;
    bool IsCheckedLinked() override;
    bool IsEnabledLinked() override;
    bool IsHintLinked() override;
    bool IsImageIndexLinked() override;
    bool IsVisibleLinked() override;
    bool IsOnExecuteLinked() override;
    void SetCaption(const QString &Value) override;
    void SetChecked(bool Value) override;
    void SetEnabled(bool Value) override;
    void SetHint(const QString &Value) override;
    void SetImageIndex(TImageIndex Value) override;
    void SetVisible(bool Value) override;

private:
    TtvnToolButton *FClient;
};

class TtvnToolButton : public TtvnToolItem
{
    Q_OBJECT
public:
    explicit TtvnToolButton(QWidget *AParent = nullptr);
    ~TtvnToolButton() override;

    TMouseInButton MouseInButton() const { return FMouseInButton; }
    void SetMouseInButton(TMouseInButton Value) { FMouseInButton = Value; }
    TCustomImageList *Images() const { return FImages.data(); }
    void SetImages(TCustomImageList *Value) { FImages = Value; update(); }
    TImageIndex ImageIndex() const { return FImageIndex; }
    void SetImageIndex(TImageIndex Value) { FImageIndex = Value; }
    QMenu *DropdownMenu() const { return FDropdownMenu.data(); }
    void SetDropdownMenu(QMenu *Value);
    QMenu *SplitDropdownMenu() const { return FSplitDropdownMenu.data(); }
    void SetSplitDropdownMenu(QMenu *Value) { FSplitDropdownMenu = Value; }
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    TCustomImageList *InactiveImages() const { return FInactiveImages.data(); }
    void SetInactiveImages(TCustomImageList *Value) { FInactiveImages = Value; }
    TCustomImageList *DisabledImages() const { return FDisabledImages.data(); }
    void SetDisabledImages(TCustomImageList *Value) { FDisabledImages = Value; }
    TToolButtonKind Kind() const { return FKind; }
    void SetKind(TToolButtonKind Value);
    bool ShowDisabled() const { return FShowDisabled; }
    void SetShowDisabled(bool Value) { FShowDisabled = Value; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString &Value) { setToolTip(Value); }
    TCustomAction *Action() const;
    void SetAction(TCustomAction *Value);
    TNotifyEvent OnClick;

    // A drop-down menu on a standard button, or a split button.
    bool HasDropDown() const;
    // Runs OnClick or the action; nothing while the bar disables its buttons.
    void Click();
    // Caption width on the bar's device and the margins scaled to its pixel density.
    virtual int GetButtonWidth();
    void PaintItem(QPainter *ACanvas, const TRect &ARect) override;
    // The button as painted now: the bar's background under it, then the theme's item.
    QImage PaintBitmap();

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void enterEvent(QEnterEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    void ActionChange(QObject *Sender, bool CheckDefaults);
    TMouseInButton HitPart(const QPoint &APoint) const;

    TMouseInButton FMouseInButton = mibFalse;
    QPointer<TCustomImageList> FImages;
    TImageIndex FImageIndex = -1;
    QPointer<QMenu> FDropdownMenu;
    QPointer<QMenu> FSplitDropdownMenu;
    bool FDown = false;
    QPointer<TCustomImageList> FInactiveImages;
    QPointer<TCustomImageList> FDisabledImages;
    TToolButtonKind FKind = tbkStandard;
    bool FShowDisabled = false;
    QString FCaption;
    bool FPressed = false;
    std::unique_ptr<TtvnToolButtonActionLink> FActionLink;
};

// One entry of the bar: the name of its control and the control once resolved. An entry
// frees its control.
class TtvnToolBarControl
{
public:
    explicit TtvnToolBarControl(const QString &AControlName, TtvnToolItem *AControl = nullptr)
        : ControlName(AControlName), Control(AControl) {}
    ~TtvnToolBarControl();
    TtvnToolBarControl(const TtvnToolBarControl &) = delete;
    TtvnToolBarControl &operator=(const TtvnToolBarControl &) = delete;

    QString ControlName;
    QPointer<TtvnToolItem> Control;
};

class TtvnToolBarControlList
{
public:
    int Count() const { return int(FItems.size()); }
    TtvnToolBarControl *GetToolBarControl(int AIndex) const;
    // Replaces (and frees) the entry at AIndex.
    void SetToolBarControl(int AIndex, std::unique_ptr<TtvnToolBarControl> AEntry);
    int Add(std::unique_ptr<TtvnToolBarControl> AEntry);
    void Insert(int AIndex, std::unique_ptr<TtvnToolBarControl> AEntry);
    // An entry for a control found later by its name.
    int AddControlByName(const QString &AName);
    // Deletes the entry, freeing its control.
    void Delete(int AIndex);
    // Removes the entry without freeing its control.
    void Extract(int AIndex);
    void Exchange(int AIndex1, int AIndex2);
    void Clear();
    int IndexOfControl(const QObject *AControl) const;
    int IndexOfName(const QString &AName) const;

private:
    std::vector<std::unique_ptr<TtvnToolBarControl>> FItems;
};

class TtvnToolButtonSettings
{
public:
    explicit TtvnToolButtonSettings(TtvnToolBar *AToolBar) : FToolBar(AToolBar) {}

    int ButtonHeight = 36;
    int MinButtonWidth = 40;
    int DropDownWidth = 12;
    bool ShowButtonCaption = false;
    bool GrayedNoFocus = false;

    int MaxButtonWidth() const { return FMaxButtonWidth; }
    void SetMaxButtonWidth(int Value);
    bool NoMaximumButtonWidth() const { return FNoMaximumButtonWidth; }
    void SetNoMaximumButtonWidth(bool Value);
    bool AutomaticButtonWidth() const { return FAutomaticButtonWidth; }
    void SetAutomaticButtonWidth(bool Value);

private:
    TtvnToolBar *FToolBar;
    int FMaxButtonWidth = 75;
    bool FNoMaximumButtonWidth = false;
    bool FAutomaticButtonWidth = false;
};

class TtvnToolBar : public TtvnMenuViewer
{
    Q_OBJECT
public:
    explicit TtvnToolBar(QWidget *AParent = nullptr);
    ~TtvnToolBar() override;

    bool IsVertical() const override { return false; }
    bool HoverOpensSubMenus() const override { return false; }

    int AddToolbarControl(TtvnToolItem *AControl);
    void InsertToolbarControl(int AIndex, TtvnToolItem *AControl);
    // Deletes the entry and frees its control.
    void RemoveButton(int AIndex);
    // Deletes the entry of AToolButton and frees the button.
    void RemoveButton(TtvnToolButton *AToolButton);
    void ClearButtons();
    void ExchangeControls(int AIndex1, int AIndex2);
    int ToolbarControlCount() const { return FControls.Count(); }
    TtvnToolItem *GetControl(int AIndex) const;
    TtvnToolBarControlList *Controls() { return &FControls; }

    TtvnToolButtonSettings *ToolButtonSettings() { return &FToolButtonSettings; }
    int RowCount() const { return FRowCount; }
    bool DisableAllButtons() const { return FDisableAllButtons; }
    void SetDisableAllButtons(bool Value);
    bool Vertical() const { return FVertical; }
    void SetVertical(bool Value) { FVertical = Value; }
    QMenu *PopupMenu() const { return FPopupMenu.data(); }
    void SetPopupMenu(QMenu *Value) { FPopupMenu = Value; }
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    // The stored list of entries: the controls' names in order (empty without entries).
    QStringList ToolbarControlNames() const;
    // Adds an entry per name not yet listed (case ignored); the controls are found by
    // name among the bar's children when the bar lays out.
    void ReadToolbarControls(const QStringList &ANames);
    // Scales button height and the button width limits by AM / AD.
    void ChangeScale(int AM, int AD);

    void UpdateLayout() override;
    // The bar's background as the bar paints it, in bar coordinates.
    void PaintBarBackground(QPainter *ACanvas);

    // Told by the items.
    void ControlDestroyed(TtvnToolItem *AControl);
    void ControlRenamed(TtvnToolItem *AControl);

protected:
    bool IsToolBar() const override { return true; }
    void PaintContents(QPainter *ACanvas) override;
    void MouseEntered() override;
    void MouseLeft() override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;

private:
    TtvnToolBarControlList FControls;
    int FRowCount = 1;
    TtvnToolButtonSettings FToolButtonSettings;
    bool FDisableAllButtons = false;
    bool FVertical = false;
    QPointer<QMenu> FPopupMenu;
    bool FDestroying = false;
    bool FInLayout = false;
};
