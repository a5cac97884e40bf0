/*
 * Shows commands as a grid of tiles that mouse and keyboard can run. SyncTilesWithActions matches
 * the tiles to the actions, UpdateTileLayout works out cells and sizes and stores them in
 * FTileDataList, and ApplyTileBounds moves the widgets there; EndUpdate runs the three in this
 * order. A tile draws itself into an image through the theme's PaintTile, and its action link
 * carries later changes of the command over to it. Keyboard focus stays with the control, which
 * tracks a focused cell and tells the tiles which of them shows the frame. Tiles and control point
 * at each other, so both destructors take care to break that tie.
 */
#include "tvnTileControl.h"

#include "tvnExceptions.h"
#include "tvnMenuUtils.h"
#include "tvnText.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

// The base sizes times the layout scale: the scale is a binary double and the product is
// formed in extended precision, so 5 x 0.9 lies just above 4.5 and rounds to 5.
int ScaleBase(int AValue, double AScale)
{
    // Exact halves go to the even neighbour in the default rounding mode: 10 x 0.75 = 7.5 gives 8,
    // while 6 x 0.75 = 4.5 gives 4.
    return int(std::nearbyintl(static_cast<long double>(AValue) * static_cast<long double>(AScale)));
}

// Both the number of steps in a fade and the highest Lighten value that a hovered tile reaches.
constexpr int CFadeSteps = 25;

} // namespace

// ---- TtvnTileActionLink ----

bool TtvnTileActionLink::IsCaptionLinked()
{
    // A property counts as linked while tile and action hold the same value, so a tile whose
    // caption was set by hand stops following its action. The other tests here work the same way.
    return TActionLink::IsCaptionLinked() && FtvnTile->Caption() == Action()->Caption();
}

bool TtvnTileActionLink::IsCheckedLinked()
{
    return TActionLink::IsCheckedLinked() && FtvnTile->Down() == Action()->Checked();
}

bool TtvnTileActionLink::IsEnabledLinked()
{
    return TActionLink::IsEnabledLinked() && FtvnTile->Enabled() == Action()->Enabled();
}

bool TtvnTileActionLink::IsHintLinked()
{
    return TActionLink::IsHintLinked() && FtvnTile->Hint() == Action()->Hint();
}

bool TtvnTileActionLink::IsImageIndexLinked()
{
    return TActionLink::IsImageIndexLinked() && FtvnTile->ImageIndex() == Action()->ImageIndex();
}

bool TtvnTileActionLink::IsVisibleLinked()
{
    return TActionLink::IsVisibleLinked() && FtvnTile->IsVisible() == Action()->Visible();
}

bool TtvnTileActionLink::IsOnExecuteLinked()
{
    return TActionLink::IsOnExecuteLinked() && FtvnTile->OnClick.SameCode(Action()->OnExecute);
}

void TtvnTileActionLink::SetCaption(const QString &Value)
{
    // To pass a change on, the test must still see the action's old value; once the action holds
    // the new one, the two differ and the tile is left alone.
    if (IsCaptionLinked())
        FtvnTile->SetCaption(Value);
}

void TtvnTileActionLink::SetChecked(bool Value)
{
    if (IsCheckedLinked())
        FtvnTile->SetDown(Value);
}

void TtvnTileActionLink::SetEnabled(bool Value)
{
    if (IsEnabledLinked())
        FtvnTile->SetEnabled(Value);
}

void TtvnTileActionLink::SetHint(const QString &Value)
{
    if (IsHintLinked())
        FtvnTile->SetHint(Value);
}

void TtvnTileActionLink::SetImageIndex(TImageIndex Value)
{
    if (IsImageIndexLinked())
        FtvnTile->SetImageIndex(Value);
}

void TtvnTileActionLink::SetVisible(bool Value)
{
    if (IsVisibleLinked())
        FtvnTile->SetVisible(Value);
}

// ---- TtvnTile ----

TtvnTile::TtvnTile(QObject *AOwner, TtvnTileControl *ATileControl) : QWidget(ATileControl), FTileControl(ATileControl)
{
    // The tile control owns and parents its tiles; another owner is not kept.
    Q_UNUSED(AOwner);
    // Clicking a tile must not take the keyboard focus from the control, which handles the keys
    // for its tiles.
    setFocusPolicy(Qt::NoFocus);
    // Qt then does not clear the background first, so PaintBitmap fills the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

TtvnTile::~TtvnTile()
{
    // The link was given a pointer to this tile, so it goes while the tile's members still exist.
    FActionLink.reset();
    // Null when the control itself is being destroyed; otherwise the control has to forget this
    // tile.
    if (FTileControl)
        FTileControl->TileDestroyed(this);
}

TCustomAction *TtvnTile::Action() const
{
    return FActionLink ? FActionLink->Action() : nullptr;
}

void TtvnTile::SetAction(TCustomAction *Value)
{
    if (!Value) {
        // Drops the link but leaves the caption, state and image taken from the action as they
        // are.
        FActionLink.reset();
        return;
    }
    if (!FActionLink) {
        FActionLink = std::make_unique<TtvnTileActionLink>(this);
        // Later changes pass false for CheckDefaults and so overwrite the tile's values.
        FActionLink->OnChange = [this](QObject *ASender) { ActionChange(ASender, false); };
    }
    FActionLink->SetAction(Value);
    // While the action is still loading, its values fill just those properties of the tile that
    // are at their defaults.
    ActionChange(Value, Value->IsLoading());
}

void TtvnTile::ActionChange(QObject *Sender, bool CheckDefaults)
{
    // A sender that is null or not an action changes nothing.
    auto *action = qobject_cast<TCustomAction *>(Sender);
    if (!action)
        return;
    if (!CheckDefaults || FCaption.isEmpty())
        SetCaption(action->Caption());
    // With CheckDefaults set, a tile disabled beforehand stays disabled. The visible state below
    // is treated alike.
    if (!CheckDefaults || Enabled())
        SetEnabled(action->Enabled());
    if (!CheckDefaults || Hint().isEmpty())
        SetHint(action->Hint());
    if (!CheckDefaults || FVisible)
        SetVisible(action->Visible());
    if (!CheckDefaults || !OnClick)
        OnClick = action->OnExecute;
    // The number is read from the command when the tile is next drawn.
    FMenuNumber = -1;
    if (!CheckDefaults || FImageIndex == -1)
        FImageIndex = action->ImageIndex();
    if (!CheckDefaults || FHelpContext == 0)
        FHelpContext = action->HelpContext();
    update();
}

void TtvnTile::SetCaption(const QString &Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    update();
}

TColor TtvnTile::Color() const
{
    // The control may in turn take its colour from its parent widget, so the colour can come from
    // two levels up.
    if (FParentColor && FTileControl)
        return FTileControl->Color();
    return FColor;
}

void TtvnTile::SetColor(TColor Value)
{
    FColor = Value;
    // Setting a colour explicitly ends following the control's.
    FParentColor = false;
    update();
}

void TtvnTile::SetEnabled(bool Value)
{
    setEnabled(Value);
    update();
}

void TtvnTile::SetVisible(bool Value)
{
    // Kept apart from Qt's own state, since isVisible() is also false while a parent is hidden.
    FVisible = Value;
    setVisible(Value);
}

void TtvnTile::SetIsFocused(bool Value)
{
    if (Value == FFocused)
        return;
    FFocused = Value;
    update();
}

void TtvnTile::Click()
{
    if (FTileControl && FTileControl->DisableAllButtons())
        return;
    TCustomAction *action = Action();
    // A handler of the tile's own wins over the action. If it is the action's handler, the click
    // goes through the link, so the action itself is executed.
    if (OnClick && (!action || !OnClick.SameCode(action->OnExecute)))
        OnClick(this);
    else if (FActionLink && action)
        FActionLink->Execute(this);
    else if (OnClick)
        OnClick(this);
}

TtvnItemPaintData TtvnTile::PaintData()
{
    TtvnItemPaintData data;
    // Leaves a rim of 3 pixels around the tile, within which PaintBitmap draws the focus frame.
    data.ItemRect = TRect(0, 0, width(), height()).Inflated(-3, -3);
    data.Caption = FCaption;
    TCustomAction *action = Action();
    // -1 means not read yet. The number is parsed once and kept until ActionChange resets it; text
    // that is no number counts as 0.
    if (FMenuNumber == -1 && action) {
        int number = 0;
        if (auto *mm = qobject_cast<TtvnMMAction *>(action)) {
            bool ok = false;
            number = mm->MenuNumber().toInt(&ok);
            if (!ok)
                number = 0;
        }
        FMenuNumber = number;
    }
    // Neither 0 nor the -1 of a tile without an action is shown.
    data.ShowMenuNumbers = FMenuNumber >= 1;
    data.MenuNumber = FMenuNumber;
    data.MenuItemStatus = umsNormal;
    data.Enabled = Enabled();
    data.Selected = FMouseInButton == 1 || FMouseInButton == 2;
    data.Down = FLeftButtonHeld;
    // Points into the tile, so the paint data must not outlive it.
    data.Picture = &FPicture;
    if (action && action->ActionList())
        data.Images = action->ActionList()->Images();
    data.ImageIndex = FImageIndex;
    data.ShortCut = 0;
    data.ShowMenuCaptions = FTileControl ? FTileControl->TileSettings()->ShowCaption : false;
    data.ShowMenuImages = FShowImage;
    data.HasChilds = FHasSubMenu;
    data.BGGradientDirection = gdVertical;
    const QFont f = font();
    data.FontName = f.family();
    data.FontStyle = (f.bold() ? fsBold : 0u) | (f.italic() ? fsItalic : 0u) | (f.underline() ? fsUnderline : 0u) |
                     (f.strikeOut() ? fsStrikeOut : 0u);
    // Qt reports a point size of -1 for a font set in pixels, so it is converted: 16 pixels become
    // 12 points.
    const int size = f.pointSize() > 0 ? f.pointSize() : tvn::MulDiv(qMax(f.pixelSize(), 1), 72, 96);
    const int w = data.ItemRect.Width();
    // Wider tiles get larger text. A tile 216 wide has an item rectangle of 210 and gets 3 points
    // more.
    data.FontSize = size + (w >= 200 ? 3 : w >= 160 ? 2 : w >= 120 ? 1 : 0);
    data.Lighten = FLighten;
    return data;
}

QImage TtvnTile::PaintBitmap()
{
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels: a width of 200 at a ratio of 1.5 gives 300. Once the
    // ratio is set, the painter works in widget coordinates again.
    QImage bitmap(qMax(1, qRound(width() * dpr)), qMax(1, qRound(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    bitmap.setDevicePixelRatio(dpr);
    const int ppi = FTileControl ? FTileControl->PixelsPerInch() : logicalDpiX();
    // The image needs the control's resolution before the painter opens on it, because point-sized
    // fonts are measured by it. 96 per inch is 3780 per metre.
    bitmap.setDotsPerMeterX(qRound(ppi / 0.0254));
    bitmap.setDotsPerMeterY(qRound(ppi / 0.0254));
    QPainter p(&bitmap);
    QFont f = p.font();
    f.setPointSize(12);
    p.setFont(f);
    p.fillRect(QRect(0, 0, width(), height()), ToQColor(Color()));
    TtvnLookAndFeelController *controller = FTileControl ? FTileControl->LookAndFeelController() : nullptr;
    if (TtvnTheme *theme = controller ? controller->MenuTheme() : nullptr)
        theme->PaintTile(&p, PaintData());
    if (FFocused) {
        // The default frame colour is the menu screen's own grey: close to the tile's colour
        // the focus would not show, so it then takes black or white.
        const QColor frame = VisibleMarkColor(ToQColor(FFocusRectangleColor), ToQColor(Color()));
        QPen pen(frame);
        pen.setWidth(2);
        // A pen 2 wide on a rectangle one pixel in covers the outermost two pixels, and the miter
        // join keeps its corners square.
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1, 1, width() - 2, height() - 2));
    }
    // The painter must let go of the image before it is handed out.
    p.end();
    return bitmap;
}

void TtvnTile::paintEvent(QPaintEvent *)
{
    TtvnLookAndFeelController *controller = FTileControl ? FTileControl->LookAndFeelController() : nullptr;
    if (!controller || !controller->MenuTheme())
        return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), PaintBitmap());
}

void TtvnTile::mousePressEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::RightButton) {
        if (FPopupMenu) {
            window()->raise();
            window()->activateWindow();
            // Tells whoever handles the menu which tile it was opened for.
            FPopupMenu->setProperty("tvnPopupComponent", QVariant::fromValue<QObject *>(this));
            FPopupMenu->popup(QCursor::pos());
        }
        AEvent->accept();
        return;
    }
    if (AEvent->button() == Qt::LeftButton) {
        FLeftButtonHeld = true;
        update();
    }
    // The base class ignores the press, so it travels on to the control, whose own handler takes
    // the focus.
    QWidget::mousePressEvent(AEvent);
}

void TtvnTile::mouseReleaseEvent(QMouseEvent *AEvent)
{
    // Counts as a click if the press began on this tile. Letting go outside the tile clears the
    // held state without running the command.
    if (AEvent->button() == Qt::LeftButton && FLeftButtonHeld) {
        FLeftButtonHeld = false;
        update();
        if (rect().contains(AEvent->position().toPoint()))
            Click();
        return;
    }
    QWidget::mouseReleaseEvent(AEvent);
}

void TtvnTile::enterEvent(QEnterEvent *AEvent)
{
    FMouseInButton = 1;
    StartFade(true);
    QWidget::enterEvent(AEvent);
}

void TtvnTile::leaveEvent(QEvent *AEvent)
{
    FMouseInButton = 0;
    StartFade(false);
    QWidget::leaveEvent(AEvent);
}

void TtvnTile::changeEvent(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::EnabledChange || AEvent->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(AEvent);
}

void TtvnTile::StartFade(bool AFadeIn)
{
    // The timer exists just for the length of a fade; FadeTick disposes of it.
    if (!FFadeTimer) {
        FFadeTimer = new QTimer(this);
        FFadeTimer->setInterval(5);
        connect(FFadeTimer, &QTimer::timeout, this, &TtvnTile::FadeTick);
    }
    FFadeTimer->stop();
    FFadeIn = AFadeIn;
    // A fade that reverses halfway starts again from step 0, not from the brightness reached.
    FFadingStep = 0;
    FFadeTimer->start();
}

void TtvnTile::FadeTick()
{
    // After 25 steps one more tick ends the fade.
    if (FFadingStep > CFadeSteps - 1) {
        FFadeTimer->stop();
        // The timer is still emitting its signal here, so it must not be deleted directly. With
        // the pointer cleared, the next StartFade makes a new one.
        FFadeTimer->deleteLater();
        FFadeTimer = nullptr;
        return;
    }
    // Fading in gives 1 to 25, fading out 24 to 0; step 10 is 10 one way and 15 the other.
    ++FFadingStep;
    // The last frame's value stays: a hovered tile stays lit after its fade-in.
    FLighten = FFadeIn ? FFadingStep : CFadeSteps - FFadingStep;
    repaint();
}

// ---- TtvnTileControl ----

TtvnTileControl::TtvnTileControl(QWidget *AParent) : QWidget(AParent), FTileSettings(this)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(width(), 36);
}

TtvnTileControl::~TtvnTileControl()
{
    FDestroying = true;
    // The tiles are deleted here, while the lists still exist. Left to the base destructor, they
    // would call back into a control whose members are gone. The search also finds tiles that are
    // not in FTileList.
    const QList<TtvnTile *> tiles = findChildren<TtvnTile *>(Qt::FindDirectChildrenOnly);
    for (TtvnTile *tile : tiles) {
        tile->FTileControl = nullptr;
        delete tile;
    }
    FTileList.clear();
    FTileDataList.clear();
}

void TtvnTileControl::TileDestroyed(TtvnTile *ATile)
{
    if (FDestroying)
        return;
    // A tile deleted from elsewhere leaves both containers, so no dangling pointer stays behind
    // for layout or painting.
    FTileList.removeAll(ATile);
    FTileDataList.remove(ATile);
}

void TtvnTileControl::AddTile(TtvnTile *ATile)
{
    // Null and repeated tiles are ignored. The layout data is filled in later by UpdateTileLayout.
    if (ATile && !FTileList.contains(ATile))
        FTileList.append(ATile);
}

void TtvnTileControl::ClearTiles()
{
    while (!FTileList.isEmpty()) {
        // Taken off the list before it is deleted, so the call from its destructor finds nothing
        // left to remove.
        TtvnTile *tile = FTileList.takeFirst();
        FTileDataList.remove(tile);
        delete tile;
    }
}

void TtvnTileControl::EndUpdate()
{
    // Must come first: layout and placement return at once while the flag is set. The layout in
    // turn needs the final set of tiles.
    FUpdating = false;
    SyncTilesWithActions();
    UpdateTileLayout();
    ApplyTileBounds();
}

TtvnTile *TtvnTileControl::GetTile(int AIndex) const
{
    if (AIndex < 0 || AIndex >= FTileList.size())
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    return FTileList.at(AIndex);
}

void TtvnTileControl::ExchangeControls(int AIndex1, int AIndex2)
{
    // Called for the range check alone, so a bad index throws before anything is swapped.
    GetTile(AIndex1);
    GetTile(AIndex2);
    FTileList.swapItemsAt(AIndex1, AIndex2);
    ApplyTileBounds();
}

void TtvnTileControl::SetLookAndFeelController(TtvnLookAndFeelController *Value)
{
    FLookAndFeelController = Value;
    LookAndFeelChanged();
}

void TtvnTileControl::LookAndFeelChanged()
{
    for (TtvnTile *tile : FTileList)
        tile->update();
}

TColor TtvnTileControl::Color() const
{
    if (FParentColor && parentWidget())
        return FromQColor(parentWidget()->palette().color(parentWidget()->backgroundRole()));
    return FColor;
}

void TtvnTileControl::SetColor(TColor Value)
{
    FColor = Value;
    FParentColor = false;
    update();
    for (TtvnTile *tile : FTileList)
        tile->update();
}

int TtvnTileControl::MainWindowWidth() const
{
    // The scale follows the width of the top-level window, not that of this control.
    return window()->width();
}

int TtvnTileControl::PixelsPerInch() const
{
    return FPixelsPerInchOverride > 0 ? FPixelsPerInchOverride : logicalDpiX();
}

void TtvnTileControl::SyncTilesWithActions()
{
    QList<TtvnMMAction *> commands;
    // The pointers turn null when an action is destroyed, and such entries are skipped.
    for (const QPointer<TtvnMMAction> &a : FTileActions)
        if (a)
            commands.append(a.data());
    // Live actions decide the number of tiles. With none, tiles already in the list are kept and
    // just get fresh layout data.
    if (!commands.isEmpty() || FTileList.isEmpty()) {
        while (FTileList.size() < commands.size()) {
            auto *tile = new TtvnTile(this, this);
            FTileList.append(tile);
            FTileDataList.insert(tile, TTileData());
        }
        // Surplus tiles go from the end, so the remaining ones are reused and tile i takes action
        // i.
        while (FTileList.size() > commands.size()) {
            TtvnTile *tile = FTileList.takeLast();
            FTileDataList.remove(tile);
            delete tile;
        }
        for (int i = 0; i < commands.size(); ++i) {
            TtvnTile *tile = FTileList.at(i);
            tile->SetAction(commands.at(i));
            // Runs after SetAction, so the handler can replace what the action has set.
            if (OnSetTileAction)
                OnSetTileAction(this, tile);
        }
    } else {
        FTileDataList.clear();
        for (TtvnTile *tile : FTileList)
            FTileDataList.insert(tile, TTileData());
    }
}

void TtvnTileControl::UpdateTileLayout()
{
    if (FUpdating || FDestroying || FTileList.isEmpty())
        return;
    const int mainWidth = MainWindowWidth();
    // A window 1500 wide gets 0.9, which makes the tile 216 by 144, or 324 by 216 at 144 pixels
    // per inch.
    const double scale = mainWidth >= 1600 ? 1.0 : mainWidth >= 1440 ? 0.9 : mainWidth >= 1280 ? 0.75 : 0.65;
    const int ppi = PixelsPerInch();
    int tileWidth = tvn::MulDiv(ScaleBase(240, scale), ppi, 96);
    int tileHeight = tvn::MulDiv(ScaleBase(160, scale), ppi, 96);
    FTileDetailsChanged = true;
    const QPoint margin(tvn::MulDiv(ScaleBase(FTileMarginX, scale), ppi, 96),
                        tvn::MulDiv(ScaleBase(FTileMarginY, scale), ppi, 96));
    if (margin != FTileMargin) {
        FTileMargin = margin;
        FTileDetailsChanged = true;
    }
    const int clientWidth = width();
    const int clientHeight = height();

    // The search starts with full-size tiles, four to a row, and allows more per row before it
    // makes the tiles smaller.
    FTileMaxInRow = 4;
    // Each pass places the tiles anew until they fit. It also ends when a side shrinks to zero, so
    // it cannot run for ever.
    while (tileWidth > 0 && tileHeight > 0) {
        FRows = 0;
        int x = FTileMargin.x();
        int y = FTileMargin.y();
        int column = 1;
        bool fits = true;
        for (TtvnTile *tile : FTileList) {
            TTileData data;
            data.Position = QPoint(x, y);
            data.Size = QPoint(tileWidth, tileHeight);
            // column counts from 1 but the stored cell from 0. Keyboard movement relies on these
            // cells.
            tile->SetTilePos(column - 1, FRows);
            x += tileWidth + FTileMargin.x();
            ++column;
            // Wraps when the next tile would cross the right edge. With a width of 700, tiles of
            // 216 and a margin of 10, the third still fits (462 + 216 = 678) but a fourth does not
            // (688 + 216 = 904).
            if (column > FTileMaxInRow || clientWidth < x + tileWidth) {
                x = FTileMargin.x();
                y += tileHeight + FTileMargin.y();
                ++FRows;
                column = 1;
            }
            FTileDataList.insert(tile, data);
            // A tile that reaches the bottom edge ends the pass.
            if (data.Position.y() + tileHeight >= clientHeight) {
                fits = false;
                break;
            }
        }
        if (fits)
            break;
        // The limit goes 4, 5, 6 and then 99, where the width does the limiting. From there on
        // both sides lose 2 pixels per pass.
        if (FTileMaxInRow < 7) {
            ++FTileMaxInRow;
            if (FTileMaxInRow == 7)
                FTileMaxInRow = 99;
        } else {
            tileWidth -= 2;
            tileHeight -= 2;
        }
    }
}

void TtvnTileControl::ApplyTileBounds()
{
    if (FUpdating || FDestroying || FTileList.isEmpty() || !FTileDetailsChanged)
        return;
    for (TtvnTile *tile : FTileList) {
        const TTileData data = FTileDataList.value(tile);
        const QRect bounds(data.Position.x(), data.Position.y(), data.Size.x(), data.Size.y());
        // An unchanged tile is left alone, which spares it needless geometry work.
        if (tile->geometry() != bounds)
            tile->setGeometry(bounds);
    }
}

void TtvnTileControl::paintEvent(QPaintEvent *)
{
    if (FUpdating)
        return;
    QPainter p(this);
    p.fillRect(rect(), ToQColor(Color()));
    if (FBackgroundImage.isNull())
        return;
    // The picture takes 45 percent of the height, and its width follows the proportions of the
    // image list: a height of 800 gives 360, and a 200 by 100 list then gives a width of 720.
    // Without a list the width is 0 and nothing is drawn.
    const int h = tvn::RoundEven(height() * 0.45);
    const int listWidth = FImageList ? FImageList->Width() : 0;
    const int listHeight = FImageList ? FImageList->Height() : 0;
    const double heightScale = listHeight != 0 ? double(h) / double(listHeight) : 1.0;
    const int w = tvn::RoundEven(listWidth * heightScale);
    if (w <= 0 || h <= 0)
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRect(width() - w, height() - h, w, h), FBackgroundImage);
}

void TtvnTileControl::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    UpdateTileLayout();
    ApplyTileBounds();
}

void TtvnTileControl::mousePressEvent(QMouseEvent *AEvent)
{
    UpdateTileLayout();
    ApplyTileBounds();
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(AEvent);
}

bool TtvnTileControl::HasTileAt(int AColumn, int ARow) const
{
    // Compares with the cells from the last UpdateTileLayout, so the answer is as current as that
    // layout.
    for (TtvnTile *tile : FTileList)
        if (tile->TilePos() == QPoint(AColumn, ARow))
            return true;
    return false;
}

void TtvnTileControl::RefreshFocusFrames()
{
    for (TtvnTile *tile : FTileList)
        tile->SetIsFocused(tile->TilePos() == FFocusedTile);
}

void TtvnTileControl::keyPressEvent(QKeyEvent *AEvent)
{
    int column = FFocusedTile.x();
    int row = FFocusedTile.y();
    switch (AEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        for (TtvnTile *tile : FTileList)
            if (tile->IsFocused()) {
                tile->Click();
                AEvent->accept();
                // Leaves the loop straight after the click, so a handler that changes FTileList
                // does not disturb it.
                return;
            }
        break;
    case Qt::Key_Left:
        if (column > 0)
            --column;
        break;
    case Qt::Key_Up:
        if (row > 0)
            --row;
        break;
    case Qt::Key_Right:
        if (HasTileAt(column + 1, row))
            ++column;
        break;
    case Qt::Key_Down:
        if (row < FRows) {
            ++row;
            // The lower row may be shorter, so the search moves left to its nearest tile: from
            // column 3 into a row of two it ends at column 1.
            for (int c = column; c >= 0; --c)
                if (HasTileAt(c, row)) {
                    column = c;
                    break;
                }
        }
        break;
    default:
        // Other keys go to the base class and leave the focused cell as it is.
        QWidget::keyPressEvent(AEvent);
        return;
    }
    FFocusedTile = QPoint(column, row);
    RefreshFocusFrames();
    AEvent->accept();
}

void TtvnTileControl::focusInEvent(QFocusEvent *AEvent)
{
    // Whoever arrives by keyboard sees at once which tile Enter would open.
    RefreshFocusFrames();
    QWidget::focusInEvent(AEvent);
}

void TtvnTileControl::focusOutEvent(QFocusEvent *AEvent)
{
    // Just the frames go. FFocusedTile stays, so the same tile is framed again when the focus
    // returns.
    for (TtvnTile *tile : FTileList)
        tile->SetIsFocused(false);
    QWidget::focusOutEvent(AEvent);
}

bool TtvnTileControl::event(QEvent *AEvent)
{
    // The control takes every key, Tab included.
    if (AEvent->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        // QWidget::event would use Tab to move the focus to another widget. Returning true ends
        // the handling here, so the focus stays.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(AEvent);
}
