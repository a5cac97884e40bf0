#pragma once
// The tile main menu: tiles laid out in rows that follow the main window's width and
// the screen's pixel density, a keyboard focus frame moved with the arrow keys, Enter or
// a mouse click to run a tile, and a hover fade. Every tile is drawn by the PaintTile
// operation of the menu theme of the look-and-feel controller given to the control.

#include "tvnActionBase.h"
#include "tvnLookAndFeel.h"
#include "tvnMenuActions.h"
#include "uColor.h"

#include <QHash>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;
class TtvnTile;
class TtvnTileControl;

struct TTileData
{
    QPoint Position;   // left and top in the control
    QPoint Size;       // width and height
};

using TOnSetTileAction = std::function<void(QObject *Sender, TtvnTile *ATile)>;

class TtvnTileSettings
{
public:
    explicit TtvnTileSettings(TtvnTileControl *ATileControl) : FTileControl(ATileControl) {}
    TtvnTileControl *TileControl() const { return FTileControl; }
    // Stored only: the layout uses its own base size.
    int Height = 160;
    int Width = 240;
    // Handed to the theme: whether tiles show their captions.
    bool ShowCaption = false;

private:
    TtvnTileControl *FTileControl;
};

// The tile's action link: the tile follows caption, enabled state, hint, visibility,
// execute handler, Checked (as Down) and the image index while it shows the action's value.
class TtvnTileActionLink : public TActionLink
{
public:
    explicit TtvnTileActionLink(TtvnTile *ATile) : FtvnTile(ATile) {}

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
    TtvnTile *FtvnTile;
};

class TtvnTile : public QWidget
{
    Q_OBJECT
public:
    TtvnTile(QObject *AOwner, TtvnTileControl *ATileControl);
    ~TtvnTile() override;

    TtvnTileControl *TileControl() const { return FTileControl; }

    TCustomAction *Action() const;
    void SetAction(TCustomAction *Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    // The tile's colour; its parent's (the control's) while ParentColor is set.
    TColor Color() const;
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    bool Down() const { return FDown; }
    void SetDown(bool Value) { FDown = Value; }
    // The tile's own value: a disabled parent (the main window under a modal screen) does
    // not make the tile paint as disabled.
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool Value);
    int FormID() const { return FFormID; }
    void SetFormID(int Value) { FFormID = Value; }
    TColor FocusRectangleColor() const { return FFocusRectangleColor; }
    void SetFocusRectangleColor(TColor Value) { FFocusRectangleColor = Value; update(); }
    bool HasSubMenu() const { return FHasSubMenu; }
    void SetHasSubMenu(bool Value) { FHasSubMenu = Value; update(); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString &Value) { setToolTip(Value); }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    // -1: taken from the action's menu number when next drawn.
    int MenuNumber() const { return FMenuNumber; }
    void SetMenuNumber(int Value) { FMenuNumber = Value; }
    const QImage &Picture() const { return FPicture; }
    void SetPicture(const QImage &Value) { FPicture = Value; update(); }
    TImageIndex ImageIndex() const { return FImageIndex; }
    void SetImageIndex(TImageIndex Value) { FImageIndex = Value; update(); }
    TCustomImageList *Images() const { return FImages.data(); }
    void SetImages(TCustomImageList *Value) { FImages = Value; }
    TCustomImageList *InactiveImages() const { return FInactiveImages.data(); }
    void SetInactiveImages(TCustomImageList *Value) { FInactiveImages = Value; }
    TCustomImageList *DisabledImages() const { return FDisabledImages.data(); }
    void SetDisabledImages(TCustomImageList *Value) { FDisabledImages = Value; }
    bool IsVisible() const { return FVisible; }
    void SetVisible(bool Value);

    // 0 outside, 1 or 2 inside.
    int MouseInButton() const { return FMouseInButton; }
    bool ShowImage() const { return FShowImage; }
    void SetShowImage(bool Value) { FShowImage = Value; update(); }
    QMenu *Popupmenu() const { return FPopupMenu.data(); }
    void SetPopupmenu(QMenu *Value) { FPopupMenu = Value; }
    bool IsFocused() const { return FFocused; }
    void SetIsFocused(bool Value);
    QPoint TilePos() const { return FTilePos; }
    void SetTilePos(int AX, int AY) { FTilePos = QPoint(AX, AY); }
    // The fade step now being drawn (0..25), 0 without a fade.
    int Lighten() const { return FLighten; }
    bool IsFading() const { return FFadeTimer != nullptr; }

    TNotifyEvent OnClick;
    // Runs the tile unless the control disables all buttons: OnClick, or else the action.
    virtual void Click();

    // The paint record the theme gets for this tile.
    TtvnItemPaintData PaintData();
    // The tile as drawn: the tile's colour, the theme's tile, the focus frame.
    QImage PaintBitmap();

protected:
    virtual void ActionChange(QObject *Sender, bool CheckDefaults);
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void enterEvent(QEnterEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;

private:
    friend class TtvnTileControl;
    void StartFade(bool AFadeIn);
    void FadeTick();

    int FMouseInButton = 0;
    TtvnTileControl *FTileControl;
    QPointer<TCustomImageList> FImages;
    TImageIndex FImageIndex = -1;
    bool FDown = false;
    QPointer<TCustomImageList> FInactiveImages;
    QPointer<TCustomImageList> FDisabledImages;
    bool FShowImage = true;
    QPointer<QMenu> FPopupMenu;
    QTimer *FFadeTimer = nullptr;
    int FFadingStep = 0;
    int FMenuNumber = -1;
    bool FFocused = false;
    QPoint FTilePos;
    TColor FFocusRectangleColor = 0x808080;
    QImage FPicture;
    bool FHasSubMenu = false;
    int FFormID = 0;

    // A freed action clears the link's action, so the tile then has none.
    std::unique_ptr<TtvnTileActionLink> FActionLink;
    QString FCaption;
    TColor FColor = clBtnFace;
    bool FParentColor = true;
    bool FVisible = true;
    int FHelpContext = 0;
    bool FFadeIn = false;
    int FLighten = 0;
    bool FLeftButtonHeld = false;
};

class TtvnTileControl : public QWidget, public ItvnLookAndFeel
{
    Q_OBJECT
public:
    explicit TtvnTileControl(QWidget *AParent = nullptr);
    ~TtvnTileControl() override;

    void AddTile(TtvnTile *ATile);
    void ClearTiles();
    void BeginUpdate() { FUpdating = true; }
    // Synchronises the tiles with the commands, lays them out and applies their bounds.
    void EndUpdate();
    int TileCount() const { return int(FTileList.size()); }
    // Raises EArgumentOutOfRangeException for an index outside the list.
    TtvnTile *GetTile(int AIndex) const;
    // Swaps two tiles in the list; each keeps its position until the next layout.
    void ExchangeControls(int AIndex1, int AIndex2);

    // The commands the tiles show (not owned).
    QList<QPointer<TtvnMMAction>> &TileActions() { return FTileActions; }
    TtvnTileSettings *TileSettings() { return &FTileSettings; }
    bool DisableAllButtons() const { return FDisableAllButtons; }
    void SetDisableAllButtons(bool Value) { FDisableAllButtons = Value; }
    int TileMarginX() const { return FTileMarginX; }
    void SetTileMarginX(int Value) { FTileMarginX = Value; }
    int TileMarginY() const { return FTileMarginY; }
    void SetTileMarginY(int Value) { FTileMarginY = Value; }
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment Value) { FAlignment = Value; }
    const QImage &BackgroundImage() const { return FBackgroundImage; }
    void SetBackgroundImage(const QImage &Value) { FBackgroundImage = Value; update(); }
    TCustomImageList *ImageList() const { return FImageList.data(); }
    void SetImageList(TCustomImageList *Value) { FImageList = Value; update(); }
    TtvnLookAndFeelController *LookAndFeelController() const { return FLookAndFeelController.data(); }
    void SetLookAndFeelController(TtvnLookAndFeelController *Value);
    TColor Color() const;
    void SetColor(TColor Value);
    TOnSetTileAction OnSetTileAction;

    // Lays the tiles out (nothing while updating or without tiles).
    void UpdateTileLayout();
    // Gives every tile its laid-out bounds.
    void ApplyTileBounds();
    // The layout data of a tile (a fresh entry for an unknown tile).
    TTileData TileData(const TtvnTile *ATile) const { return FTileDataList.value(const_cast<TtvnTile *>(ATile)); }

    int Rows() const { return FRows; }
    QPoint FocusedTile() const { return FFocusedTile; }
    QPoint TileMargin() const { return FTileMargin; }
    int TileMaxInRow() const { return FTileMaxInRow; }
    bool Updating() const { return FUpdating; }

    // The width that picks the layout scale: the main window's, the control's own window.
    int MainWindowWidth() const;
    // The pixels per inch of the control's screen; tests set a fixed value (0: the screen's).
    int PixelsPerInch() const;
    void SetPixelsPerInch(int AValue) { FPixelsPerInchOverride = AValue; }

    void LookAndFeelChanged() override;

protected:
    void SyncTilesWithActions();
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void focusInEvent(QFocusEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;
    bool event(QEvent *AEvent) override;

private:
    friend class TtvnTile;
    void RefreshFocusFrames();
    bool HasTileAt(int AColumn, int ARow) const;
    void TileDestroyed(TtvnTile *ATile);

    QList<TtvnTile *> FTileList;
    QHash<TtvnTile *, TTileData> FTileDataList;
    QList<QPointer<TtvnMMAction>> FTileActions;
    int FRows = 0;
    bool FParentBackgroundSet = false;
    TtvnTileSettings FTileSettings;
    bool FDisableAllButtons = false;
    int FTileMarginX = 0;
    int FTileMarginY = 0;
    Qt::Alignment FAlignment = Qt::AlignCenter;
    QImage FBackgroundImage;
    QPoint FFocusedTile;
    QPointer<TCustomImageList> FImageList;
    QPointer<TtvnLookAndFeelController> FLookAndFeelController;
    bool FTileDetailsChanged = false;
    QPoint FTileMargin;
    int FTileMaxInRow = 4;
    bool FUpdating = false;
    bool FDestroying = false;
    int FPixelsPerInchOverride = 0;
    TColor FColor = clBtnFace;
    bool FParentColor = true;
};
