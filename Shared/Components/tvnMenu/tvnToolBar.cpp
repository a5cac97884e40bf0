/*
 * Lays out buttons and other tool items on a bar in one or more rows, has the menu theme draw
 * them, and turns mouse clicks into actions or drop-down menus. The bar keeps a list of entries
 * that pair a name with an item, and an entry may exist before its item does. Changes to captions,
 * widths, alignment or the list end in UpdateLayout, which finds missing items by name, measures
 * the buttons, wraps rows and sets the bar's height. A button follows its action through an action
 * link and paints by filling a record for the theme over the bar's own background. Items call back
 * into the bar when they are renamed or destroyed, so list changes must leave the list searchable
 * before an item is deleted.
 */
#include "tvnToolBar.h"

#include "tvnMenuUtils.h"
#include "tvnText.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

// ---- TtvnToolItem ----

TtvnToolItem::TtvnToolItem(QWidget *AParent) : QWidget(AParent)
{
    // Qt then does not clear the widget before a paint event, so a descendant has to cover its
    // whole area itself; TtvnToolButton does so by drawing a bitmap of its full size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Entries are saved and looked up by name, so a name given after the item was added must reach
    // its entry too.
    connect(this, &QObject::objectNameChanged, this, [this] {
        if (TtvnToolBar *bar = ToolBar())
            bar->ControlRenamed(this);
    });
}

TtvnToolItem::~TtvnToolItem()
{
    // The parent link still exists at this point. When the item is deleted from outside, this call
    // takes its entry out of the list.
    if (TtvnToolBar *bar = ToolBar())
        bar->ControlDestroyed(this);
}

void TtvnToolItem::SetAlignment(TToolButtonAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    if (TtvnToolBar *bar = ToolBar())
        bar->UpdateLayout();
}

TtvnToolBar *TtvnToolItem::ToolBar() const
{
    // Null when the item has no parent or sits in some other widget, so callers test the result
    // before use.
    return qobject_cast<TtvnToolBar *>(parentWidget());
}

void TtvnToolItem::PaintItem(QPainter *, const TRect &) {}

// ---- TtvnToolButtonActionLink ----

bool TtvnToolButtonActionLink::IsCaptionLinked()
{
    // The caption counts as linked only while the button still shows the action's text. A button
    // showing "Save" for an action "Save" follows a change to "Save all"; one set to "Store" keeps
    // its own text. The setters below repeat such a test, so they take effect only if called while
    // the action still holds its old value.
    return TActionLink::IsCaptionLinked() && FClient->Caption() == Action()->Caption();
}

bool TtvnToolButtonActionLink::IsCheckedLinked()
{
    return TActionLink::IsCheckedLinked() && FClient->Down() == Action()->Checked();
}

bool TtvnToolButtonActionLink::IsEnabledLinked()
{
    return TActionLink::IsEnabledLinked() && FClient->isEnabled() == Action()->Enabled();
}

bool TtvnToolButtonActionLink::IsHintLinked()
{
    return TActionLink::IsHintLinked() && FClient->Hint() == Action()->Hint();
}

bool TtvnToolButtonActionLink::IsImageIndexLinked()
{
    return TActionLink::IsImageIndexLinked() && FClient->ImageIndex() == Action()->ImageIndex();
}

bool TtvnToolButtonActionLink::IsVisibleLinked()
{
    // Asks for visibility relative to the parent, because isVisible would be false whenever the
    // bar or its window is hidden, and the link would then look broken.
    return TActionLink::IsVisibleLinked() && FClient->isVisibleTo(FClient->parentWidget()) == Action()->Visible();
}

bool TtvnToolButtonActionLink::IsOnExecuteLinked()
{
    return TActionLink::IsOnExecuteLinked() && FClient->OnClick.SameCode(Action()->OnExecute);
}

void TtvnToolButtonActionLink::SetCaption(const QString &Value)
{
    if (IsCaptionLinked())
        FClient->SetCaption(Value);
}

void TtvnToolButtonActionLink::SetChecked(bool Value)
{
    if (IsCheckedLinked())
        FClient->SetDown(Value);
}

void TtvnToolButtonActionLink::SetEnabled(bool Value)
{
    if (IsEnabledLinked()) {
        FClient->setEnabled(Value);
        FClient->update();
    }
}

void TtvnToolButtonActionLink::SetHint(const QString &Value)
{
    if (IsHintLinked())
        FClient->SetHint(Value);
}

void TtvnToolButtonActionLink::SetImageIndex(TImageIndex Value)
{
    if (IsImageIndexLinked())
        FClient->SetImageIndex(Value);
}

void TtvnToolButtonActionLink::SetVisible(bool Value)
{
    if (IsVisibleLinked()) {
        FClient->setVisible(Value);
        // Hidden items take no room in the layout, so showing or hiding one moves its neighbours.
        if (TtvnToolBar *bar = FClient->ToolBar())
            bar->UpdateLayout();
    }
}

// ---- TtvnToolButton ----

TtvnToolButton::TtvnToolButton(QWidget *AParent) : TtvnToolItem(AParent)
{
    // Without tracking, Qt sends move events only while a mouse button is held, and hovering could
    // not switch between the main part and the arrow of a split button.
    setMouseTracking(true);
}

TtvnToolButton::~TtvnToolButton()
{
    // The link refers back to this button, so it goes first, while the members it reads still
    // exist.
    FActionLink.reset();
}

TCustomAction *TtvnToolButton::Action() const
{
    return FActionLink ? FActionLink->Action() : nullptr;
}

void TtvnToolButton::SetAction(TCustomAction *Value)
{
    // Dropping the action ends the link but leaves the caption, hint, state and handler copied
    // earlier as they are.
    if (!Value) {
        FActionLink.reset();
        return;
    }
    if (!FActionLink) {
        FActionLink = std::make_unique<TtvnToolButtonActionLink>(this);
        // A change reported here passes false, so caption, enabled state, hint, visibility and
        // handler are overwritten even where the button had its own values.
        FActionLink->OnChange = [this](QObject *ASender) { ActionChange(ASender, false); };
    }
    FActionLink->SetAction(Value);
    // While the action is still loading, values already set on the button win and just the
    // defaults are filled in.
    ActionChange(Value, Value->IsLoading());
    // Down and the image follow the action only through the link, while they still
    // show its value; linking starts them off equal.
    if (!Value->IsLoading() || !FDown)
        SetDown(Value->Checked());
    // An index of -1 means the button has no image of its own yet, so even a loading action may
    // supply one.
    if (!Value->IsLoading() || FImageIndex == -1)
        SetImageIndex(Value->ImageIndex());
}

// With CheckDefaults a value is copied only where the button still has its default: empty caption
// or hint, enabled, not hidden, no handler. Checked state and image index are left to SetAction
// and the link.
void TtvnToolButton::ActionChange(QObject *Sender, bool CheckDefaults)
{
    auto *action = qobject_cast<TCustomAction *>(Sender);
    if (!action)
        return;
    if (!CheckDefaults || FCaption.isEmpty())
        SetCaption(action->Caption());
    if (!CheckDefaults || isEnabled())
        setEnabled(action->Enabled());
    if (!CheckDefaults || Hint().isEmpty())
        SetHint(action->Hint());
    if (!CheckDefaults || !isHidden())
        setVisible(action->Visible());
    if (!CheckDefaults || !OnClick)
        OnClick = action->OnExecute;
    update();
}

void TtvnToolButton::SetDropdownMenu(QMenu *Value)
{
    FDropdownMenu = Value;
    // A standard button with a menu gets room for the arrow in GetButtonWidth, so its width can
    // change here.
    if (TtvnToolBar *bar = ToolBar())
        bar->UpdateLayout();
}

void TtvnToolButton::SetDown(bool Value)
{
    if (Value == FDown)
        return;
    FDown = Value;
    update();
}

void TtvnToolButton::SetKind(TToolButtonKind Value)
{
    if (Value == FKind)
        return;
    FKind = Value;
    if (TtvnToolBar *bar = ToolBar())
        bar->UpdateLayout();
}

void TtvnToolButton::SetCaption(const QString &Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    if (TtvnToolBar *bar = ToolBar())
        bar->UpdateLayout();
    update();
}

bool TtvnToolButton::HasDropDown() const
{
    // A split button reserves its arrow even without a menu; a standard one does so only once a
    // menu is assigned.
    return (FKind == tbkStandard && FDropdownMenu) || FKind == tbkSplit;
}

void TtvnToolButton::Click()
{
    TtvnToolBar *bar = ToolBar();
    if (bar && bar->DisableAllButtons())
        return;
    TCustomAction *action = Action();
    // A handler that differs from the action's own takes precedence. If both are the same code,
    // the action is executed through the link instead of calling the handler directly. The last
    // branch serves a button that has a handler but no action.
    if (OnClick && action && !OnClick.SameCode(action->OnExecute))
        OnClick(this);
    else if (FActionLink && action)
        FActionLink->Execute(this);
    else if (OnClick)
        OnClick(this);
}

// Returns caption width plus scaled margins; the image is not counted. With a 50 pixel caption, a
// DropDownWidth of 12 and a bar at 144 pixels per inch, the margins are 8 + 12 = 20, scaled to 30,
// giving 80. UpdateLayout applies the minimum and maximum afterwards.
int TtvnToolButton::GetButtonWidth()
{
    TtvnToolBar *bar = ToolBar();
    if (!bar)
        return width();
    // The caption is measured on the bar's device, so it already has the bar's pixel
    // density; only the margins given at 96 pixels per inch are scaled.
    const int text = QFontMetrics(bar->font(), bar).horizontalAdvance(FCaption);
    int margins = 8;
    if (HasDropDown())
        margins += bar->ToolButtonSettings()->DropDownWidth;
    return text + tvn::MulDiv(margins, bar->logicalDpiX(), 96);
}

void TtvnToolButton::PaintItem(QPainter *ACanvas, const TRect &ARect)
{
    TtvnToolBar *bar = ToolBar();
    TtvnTheme *theme = bar ? bar->Theme() : nullptr;
    if (!theme)
        return;
    const TtvnToolButtonSettings *settings = bar->ToolButtonSettings();
    TtvnItemPaintData data;
    InitItemPaintData(data);
    data.ItemRect = ARect;
    data.Caption = FCaption;
    data.MenuItemStatus = umsNormal;
    data.Enabled = isEnabled();
    // Hover and press reach the theme through Selected and Down; the item status stays normal
    // throughout.
    data.Selected = FMouseInButton != mibFalse;
    data.Down = FDown || FPressed;
    data.Images = FImages.data();
    data.ImageIndex = FImageIndex;
    data.ShortCut = 0;
    data.ShowMenuCaptions = settings->ShowButtonCaption;
    data.ShowMenuImages = true;
    data.ShowMenuNumbers = false;
    data.HasDropDownMenu = HasDropDown();
    data.Toolbar = bar;
    if (data.Enabled && settings->GrayedNoFocus && !data.Down && !data.Selected) {
        data.Images = FInactiveImages.data();
        data.Selected = false;
        data.Down = false;
    }
    // Tested last, so the disabled images override the choice above. FShowDisabled gives an
    // enabled button that look as well, and without a disabled list the images chosen so far stay.
    if ((!data.Enabled || FShowDisabled) && FDisabledImages)
        data.Images = FDisabledImages.data();
    theme->PaintToolbarItem(ACanvas, data);
}

QImage TtvnToolButton::PaintBitmap()
{
    const qreal dpr = devicePixelRatioF();
    // The bitmap is sized in device pixels: a 30 by 24 button at a ratio of 1.5 gives 45 by 36.
    // The lower bound of 1 avoids a null image, which a QPainter cannot draw on.
    QImage bitmap(qMax(1, qRound(width() * dpr)), qMax(1, qRound(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    bitmap.setDevicePixelRatio(dpr);
    TtvnToolBar *bar = ToolBar();
    const int ppi = bar ? bar->logicalDpiX() : logicalDpiX();
    // Gives the bitmap the bar's density (96 per inch becomes 3780 dots per metre), so a font set
    // in points comes out as wide as GetButtonWidth measured it on the bar.
    bitmap.setDotsPerMeterX(qRound(ppi / 0.0254));
    bitmap.setDotsPerMeterY(qRound(ppi / 0.0254));
    // A new QImage holds undefined pixels, and without a theme nothing below would cover them.
    bitmap.fill(ToQColor(clBtnFace));
    QPainter p(&bitmap);
    p.setFont(bar ? bar->font() : font());
    if (bar) {
        // The bar's background under the button first, so the theme paints on what shows.
        p.save();
        // The clip is set before the shift, so it is in the button's coordinates. The shift then
        // puts the bar's origin at the negative button position, and the part of the bar behind
        // the button lands in the bitmap.
        p.setClipRect(QRect(0, 0, width(), height()));
        p.translate(-pos());
        bar->PaintBarBackground(&p);
        p.restore();
    }
    PaintItem(&p, TRect(0, 0, width(), height()));
    p.end();
    return bitmap;
}

void TtvnToolButton::paintEvent(QPaintEvent *)
{
    TtvnToolBar *bar = ToolBar();
    if (!bar || !bar->isVisible())
        return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), PaintBitmap());
}

TMouseInButton TtvnToolButton::HitPart(const QPoint &APoint) const
{
    if (!rect().contains(APoint))
        return mibFalse;
    const TtvnToolBar *bar = ToolBar();
    const int arrow = bar ? const_cast<TtvnToolBar *>(bar)->ToolButtonSettings()->DropDownWidth : 12;
    // With a width of 80 and an arrow of 12, x from 68 to 79 is the split part. It is reported
    // even if no split menu is assigned.
    if (FKind == tbkSplit && APoint.x() >= width() - arrow)
        return mibSplitButton;
    return mibButton;
}

void TtvnToolButton::enterEvent(QEnterEvent *AEvent)
{
    TtvnToolItem::enterEvent(AEvent);
    FMouseInButton = HitPart(AEvent->position().toPoint());
    // toPoint rounds, so a pointer at 79.6 in an 80 wide button becomes 80 and misses the
    // rectangle; entering still counts as hovering.
    if (FMouseInButton == mibFalse)
        FMouseInButton = mibButton;
    update();
}

void TtvnToolButton::leaveEvent(QEvent *AEvent)
{
    TtvnToolItem::leaveEvent(AEvent);
    FMouseInButton = mibFalse;
    update();
}

void TtvnToolButton::mouseMoveEvent(QMouseEvent *AEvent)
{
    TtvnToolItem::mouseMoveEvent(AEvent);
    const TMouseInButton part = HitPart(AEvent->position().toPoint());
    // While a mouse button is held, moves from outside the widget arrive too. They are ignored
    // here, and clearing the hover is left to leaveEvent.
    if (part != FMouseInButton && part != mibFalse) {
        FMouseInButton = part;
        update();
    }
}

void TtvnToolButton::mousePressEvent(QMouseEvent *AEvent)
{
    TtvnToolItem::mousePressEvent(AEvent);
    if (AEvent->button() != Qt::LeftButton)
        return;
    // Set before the test for disabled buttons, so the button still shows the press; Click later
    // refuses to run.
    FPressed = true;
    update();
    TtvnToolBar *bar = ToolBar();
    if (bar && bar->DisableAllButtons())
        return;
    QMenu *menu = nullptr;
    QPoint at;
    const int arrow = bar ? bar->ToolButtonSettings()->DropDownWidth : 12;
    // A standard button with a menu opens it wherever it is pressed, a split button only in its
    // arrow strip. Other presses wait for the release.
    if (FKind == tbkStandard && FDropdownMenu) {
        menu = FDropdownMenu.data();
        at = QPoint(0, height());
    } else if (FKind == tbkSplit && FSplitDropdownMenu && AEvent->position().x() >= width() - arrow) {
        menu = FSplitDropdownMenu.data();
        at = QPoint(width() - arrow, height());
    }
    if (!menu)
        return;
    menu->popup(mapToGlobal(at));
    // The menu takes the mouse: the button must not stay pressed or hovered behind it.
    FMouseInButton = mibFalse;
    // This also stops the following release from calling Click, as mouseReleaseEvent requires
    // FPressed.
    FPressed = false;
    update();
}

void TtvnToolButton::mouseReleaseEvent(QMouseEvent *AEvent)
{
    TtvnToolItem::mouseReleaseEvent(AEvent);
    // Evaluated before FPressed is cleared. Dragging off the button before letting go cancels the
    // click.
    const bool click = FPressed && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint());
    FPressed = false;
    update();
    if (click)
        Click();
}

// ---- TtvnToolBarControl, TtvnToolBarControlList ----

TtvnToolBarControl::~TtvnToolBarControl()
{
    // Forget the control first: its destruction tells the bar, which must not find it again.
    TtvnToolItem *control = Control.data();
    Control = nullptr;
    // An entry owns its item, so removing the entry destroys the widget; for an entry that has
    // just a name, deleting null does nothing.
    delete control;
}

TtvnToolBarControl *TtvnToolBarControlList::GetToolBarControl(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return nullptr;
    return FItems[size_t(AIndex)].get();
}

void TtvnToolBarControlList::SetToolBarControl(int AIndex, std::unique_ptr<TtvnToolBarControl> AEntry)
{
    if (AIndex < 0 || AIndex >= Count())
        return;
    // The old entry lives until the end of the function. Its item's destruction makes the bar
    // search the list, which dereferences each slot, so the new entry must be in place by then.
    std::unique_ptr<TtvnToolBarControl> old = std::move(FItems[size_t(AIndex)]);
    FItems[size_t(AIndex)] = std::move(AEntry);
}

// The entry must not be null, because the searches by control and name use entries without testing
// them.
int TtvnToolBarControlList::Add(std::unique_ptr<TtvnToolBarControl> AEntry)
{
    FItems.push_back(std::move(AEntry));
    return Count() - 1;
}

void TtvnToolBarControlList::Insert(int AIndex, std::unique_ptr<TtvnToolBarControl> AEntry)
{
    // An index outside the list is clamped: with 3 entries, 10 appends and -1 inserts at the
    // front.
    AIndex = qBound(0, AIndex, Count());
    FItems.insert(FItems.begin() + AIndex, std::move(AEntry));
}

int TtvnToolBarControlList::AddControlByName(const QString &AName)
{
    return Add(std::make_unique<TtvnToolBarControl>(AName));
}

void TtvnToolBarControlList::Delete(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return;
    // Moving the entry out leaves an empty slot, so the slot is erased before the entry is
    // destroyed. Otherwise the dying item's call to ControlDestroyed would search a list with a
    // null entry in it.
    std::unique_ptr<TtvnToolBarControl> entry = std::move(FItems[size_t(AIndex)]);
    FItems.erase(FItems.begin() + AIndex);
    entry.reset();
}

void TtvnToolBarControlList::Extract(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return;
    // Clearing the pointer keeps the entry's destructor from deleting the item. ControlDestroyed
    // relies on this, since the item is already being destroyed.
    FItems[size_t(AIndex)]->Control = nullptr;
    FItems.erase(FItems.begin() + AIndex);
}

void TtvnToolBarControlList::Exchange(int AIndex1, int AIndex2)
{
    if (AIndex1 < 0 || AIndex1 >= Count() || AIndex2 < 0 || AIndex2 >= Count())
        return;
    std::swap(FItems[size_t(AIndex1)], FItems[size_t(AIndex2)]);
}

void TtvnToolBarControlList::Clear()
{
    while (Count() > 0)
        Delete(Count() - 1);
}

int TtvnToolBarControlList::IndexOfControl(const QObject *AControl) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)]->Control.data() == AControl)
            return i;
    return -1;
}

int TtvnToolBarControlList::IndexOfName(const QString &AName) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)]->ControlName.compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---- TtvnToolButtonSettings ----

void TtvnToolButtonSettings::SetMaxButtonWidth(int Value)
{
    if (Value == FMaxButtonWidth)
        return;
    FMaxButtonWidth = Value;
    FToolBar->UpdateLayout();
}

void TtvnToolButtonSettings::SetNoMaximumButtonWidth(bool Value)
{
    if (Value == FNoMaximumButtonWidth)
        return;
    FNoMaximumButtonWidth = Value;
    FToolBar->UpdateLayout();
}

void TtvnToolButtonSettings::SetAutomaticButtonWidth(bool Value)
{
    if (Value == FAutomaticButtonWidth)
        return;
    FAutomaticButtonWidth = Value;
    FToolBar->UpdateLayout();
}

// ---- TtvnToolBar ----

TtvnToolBar::TtvnToolBar(QWidget *AParent) : TtvnMenuViewer(AParent), FToolButtonSettings(this)
{
    resize(width(), 36);
}

TtvnToolBar::~TtvnToolBar()
{
    // Blocks any layout while the bar goes down. The items are deleted here, while the list they
    // call back into still exists.
    FDestroying = true;
    FControls.Clear();
}

// Hands the item to the bar: removing its entry later also deletes the widget. Returns the new
// index, or -1 for null.
int TtvnToolBar::AddToolbarControl(TtvnToolItem *AControl)
{
    if (!AControl)
        return -1;
    const int index = FControls.Add(std::make_unique<TtvnToolBarControl>(AControl->objectName(), AControl));
    AControl->setParent(this);
    AControl->resize(AControl->width(), FToolButtonSettings.ButtonHeight);
    // QWidget::setParent hides the widget, so it has to be shown again before the layout, which
    // skips hidden items.
    AControl->show();
    UpdateLayout();
    return index;
}

void TtvnToolBar::InsertToolbarControl(int AIndex, TtvnToolItem *AControl)
{
    if (!AControl)
        return;
    FControls.Insert(AIndex, std::make_unique<TtvnToolBarControl>(AControl->objectName(), AControl));
    AControl->setParent(this);
    AControl->resize(AControl->width(), FToolButtonSettings.ButtonHeight);
    AControl->show();
    UpdateLayout();
}

void TtvnToolBar::RemoveButton(int AIndex)
{
    FControls.Delete(AIndex);
    UpdateLayout();
}

void TtvnToolBar::RemoveButton(TtvnToolButton *AToolButton)
{
    const int index = FControls.IndexOfControl(AToolButton);
    if (index >= 0)
        RemoveButton(index);
}

void TtvnToolBar::ClearButtons()
{
    FControls.Clear();
    UpdateLayout();
}

void TtvnToolBar::ExchangeControls(int AIndex1, int AIndex2)
{
    FControls.Exchange(AIndex1, AIndex2);
    UpdateLayout();
}

TtvnToolItem *TtvnToolBar::GetControl(int AIndex) const
{
    TtvnToolBarControl *entry = FControls.GetToolBarControl(AIndex);
    return entry ? entry->Control.data() : nullptr;
}

void TtvnToolBar::SetDisableAllButtons(bool Value)
{
    if (Value == FDisableAllButtons)
        return;
    FDisableAllButtons = Value;
    update();
    // PaintItem does not copy this flag into the record, but a theme can read it from the bar, so
    // the items are repainted as well.
    for (QWidget *child : findChildren<TtvnToolItem *>(Qt::FindDirectChildrenOnly))
        child->update();
}

// Gives the names in list order, including those whose item has not been found yet, in the form
// ReadToolbarControls accepts.
QStringList TtvnToolBar::ToolbarControlNames() const
{
    QStringList names;
    for (int i = 0; i < FControls.Count(); ++i)
        names << FControls.GetToolBarControl(i)->ControlName;
    return names;
}

void TtvnToolBar::ReadToolbarControls(const QStringList &ANames)
{
    // Names already listed, ignoring case, are skipped and keep their place; new ones go to the
    // end. UpdateLayout then looks for their items.
    for (const QString &name : ANames)
        if (FControls.IndexOfName(name) < 0)
            FControls.AddControlByName(name);
    UpdateLayout();
}

void TtvnToolBar::ChangeScale(int AM, int AD)
{
    FToolButtonSettings.ButtonHeight = tvn::MulDiv(FToolButtonSettings.ButtonHeight, AM, AD);
    FToolButtonSettings.MinButtonWidth = tvn::MulDiv(FToolButtonSettings.MinButtonWidth, AM, AD);
    FToolButtonSettings.SetMaxButtonWidth(tvn::MulDiv(FToolButtonSettings.MaxButtonWidth(), AM, AD));
    // SetMaxButtonWidth lays out only when its value changes, so the new height and minimum need
    // this call.
    UpdateLayout();
}

void TtvnToolBar::UpdateLayout()
{
    // FInLayout stops recursion: setting the height below can raise a resize event, whose handler
    // calls this method again.
    if (FDestroying || FInLayout || UpdateCount() > 0)
        return;
    FInLayout = true;
    const TtvnToolButtonSettings &s = FToolButtonSettings;
    // Right-aligned items are packed inward from this edge, so the first one listed is outermost.
    // It is not reset on a wrap, so left-aligned items in later rows keep clear of that width too.
    int right = width();
    int x = 0;
    int row = 0;
    bool rowHasItem = false;
    for (int i = 0; i < FControls.Count(); ++i) {
        TtvnToolBarControl *entry = FControls.GetToolBarControl(i);
        // Ties an entry that has only a name to a direct child of that name, unless another entry
        // already holds the child.
        if (!entry->Control) {
            for (TtvnToolItem *child : findChildren<TtvnToolItem *>(Qt::FindDirectChildrenOnly))
                if (child->objectName().compare(entry->ControlName, Qt::CaseInsensitive) == 0 &&
                    FControls.IndexOfControl(child) < 0) {
                    entry->Control = child;
                    break;
                }
        }
        TtvnToolItem *control = entry->Control.data();
        if (!control || control->isHidden())
            continue;
        int w = control->width();
        if (auto *button = qobject_cast<TtvnToolButton *>(control)) {
            w = button->GetButtonWidth();
            // With limits of 60 and 150, a measured 40 becomes 60, or 72 with an arrow of 12, and
            // 200 becomes 150. The maximum comes last, so it also caps a raised minimum. Items
            // that are not buttons keep their own width.
            if (!s.NoMaximumButtonWidth() && !s.AutomaticButtonWidth()) {
                if (w < s.MinButtonWidth)
                    w = s.MinButtonWidth + (button->HasDropDown() ? s.DropDownWidth : 0);
                w = qMin(w, s.MaxButtonWidth());
            }
        }
        int left;
        if (control->Alignment() == tbaLeft) {
            // Wrap only a row that already holds an item: a wide first item stays put.
            if (x + w > right && rowHasItem) {
                // In a bar 300 wide, three left items of 120 go to 0, 120 and, since 240 + 120
                // exceeds 300, to the start of the next row.
                ++row;
                x = 0;
            }
            left = x;
            x += w;
        } else {
            right -= w;
            left = right;
        }
        rowHasItem = true;
        // Rows are separated by 2 pixels, which PaintBarBackground fills: with a height of 24 the
        // second row starts at 26.
        control->setGeometry(left, row * s.ButtonHeight + 2 * row, w, s.ButtonHeight);
    }
    FRowCount = row + 1;
    // Two rows of 24 need 2 * 24 + 4 - 2 = 50, as no gap follows the last row. An empty bar still
    // counts as one row, and a vertical bar keeps its height.
    if (!FVertical)
        setFixedHeight(FRowCount * s.ButtonHeight + 2 * FRowCount - 2);
    FInLayout = false;
    update();
}

void TtvnToolBar::PaintBarBackground(QPainter *ACanvas)
{
    TtvnTheme *theme = Theme();
    if (!theme)
        return;
    const TRect all(0, 0, width(), height());
    if (FRowCount < 2 || FVertical) {
        theme->PaintMenuBackGround(ACanvas, all, this, 1);
        return;
    }
    theme->PaintMenuBackGround(ACanvas, all, this, FRowCount);
    for (int k = 1; k < FRowCount; ++k) {
        // The top of row k. The two lines fill the gap above it: with a height of 24 and k = 1, y
        // is 26 and the lines lie at 24 and 25.
        const int y = k * (FToolButtonSettings.ButtonHeight + 2);
        DrawLine(ACanvas, 0, y - 2, width(), y - 2, clBtnShadow);
        DrawLine(ACanvas, 0, y - 1, width(), y - 1, clBtnHighlight);
    }
}

void TtvnToolBar::PaintContents(QPainter *ACanvas)
{
    PaintBarBackground(ACanvas);
}

void TtvnToolBar::MouseEntered()
{
    OnMouseEnter(this);
}

void TtvnToolBar::MouseLeft()
{
    TtvnMenuViewer::MouseLeft();
    OnMouseLeave(this);
}

void TtvnToolBar::resizeEvent(QResizeEvent *AEvent)
{
    TtvnMenuViewer::resizeEvent(AEvent);
    // A new width can change where rows wrap and moves right-aligned items.
    UpdateLayout();
}

void TtvnToolBar::mousePressEvent(QMouseEvent *AEvent)
{
    TtvnMenuViewer::mousePressEvent(AEvent);
    if (AEvent->button() == Qt::RightButton && FPopupMenu) {
        // Set before the menu opens, so that its handlers can read which bar it was opened from.
        FPopupMenu->setProperty("PopupComponent", QVariant::fromValue<QObject *>(this));
        FPopupMenu->popup(AEvent->globalPosition().toPoint());
    }
}

void TtvnToolBar::contextMenuEvent(QContextMenuEvent *AEvent)
{
    for (TtvnToolButton *button : findChildren<TtvnToolButton *>(Qt::FindDirectChildrenOnly))
        if (button->MouseInButton() != mibFalse) {
            // Clears the hover so that no button stays highlighted while a context menu has the
            // mouse.
            button->SetMouseInButton(mibFalse);
            button->update();
        }
    AEvent->accept();
}

void TtvnToolBar::ControlDestroyed(TtvnToolItem *AControl)
{
    // Not found means the bar itself is deleting the item and has already detached its entry; the
    // caller then does the layout.
    const int index = FControls.IndexOfControl(AControl);
    if (index < 0)
        return;
    FControls.Extract(index);
    UpdateLayout();
}

void TtvnToolBar::ControlRenamed(TtvnToolItem *AControl)
{
    const int index = FControls.IndexOfControl(AControl);
    if (index >= 0)
        FControls.GetToolBarControl(index)->ControlName = AControl->objectName();
}
