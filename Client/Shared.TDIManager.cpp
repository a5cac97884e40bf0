/*
 * Hosts the application's screens as tabs and runs others modally. Opening takes a menu command,
 * loads its package, builds the screen from its class name, hands over parameter and preset, and
 * then either adds a tab or runs a modal loop. FTDIFormList and the tab strip hold the same tabs
 * in the same order, so every insertion or removal has to touch both at the same index. Tab
 * switches made by code are silent in the tab control, so the manager calls TabChanged itself;
 * switches by the user arrive through the OnChanging and OnChange hooks. Closes may be posted to a
 * hidden receiver and run later.
 */
#include "Shared.TDIManager.h"

#include "Shared.Base.Form.h"
#include "Shared.ClientMenuManager.h"
#include "Shared.ManagerContainer.h"
#include "Shared.ModuleManager.Intf.h"
#include "Shared.TranslationManager.h"
#include "tvnMenuActions.h"
#include "uMessagePresenter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Tr(const QString &AText)
{
    return TranslateText(AText);
}

void ShowErrorBox(const QString &AText)
{
    ShowMessageBox(AText, Tr(QStringLiteral("Error")), mbxOK | mbxIconError);
}

void ShowWarningBox(const QString &AText)
{
    ShowMessageBox(AText, Tr(QStringLiteral("Warning")), mbxOK | mbxIconWarning);
}

// Keeps every screen as large as the area, and never smaller than its layout needs: on a
// small screen or at a large scale the screen in sight then scrolls.
class TTDIClientArea : public QWidget
{
public:
    explicit TTDIClientArea(QWidget *AParent) : QWidget(AParent)
    {
        // Each bar is announced to childEvent while it is still being constructed, when its own
        // member is still null. IsScreen therefore refuses both, and neither gets the event filter
        // or a screen's geometry.
        FHorizontal = new QScrollBar(Qt::Horizontal, this);
        FHorizontal->setObjectName(QStringLiteral("TDIHorizontalScrollBar"));
        FVertical = new QScrollBar(Qt::Vertical, this);
        FVertical->setObjectName(QStringLiteral("TDIVerticalScrollBar"));
        FHorizontal->hide();
        FVertical->hide();
        // A scroll step moves nothing by itself: LayOut reads the bar values and places the
        // visible screen at the matching negative offset.
        connect(FHorizontal, &QScrollBar::valueChanged, this, [this] { LayOut(); });
        connect(FVertical, &QScrollBar::valueChanged, this, [this] { LayOut(); });
    }

protected:
    void resizeEvent(QResizeEvent *AEvent) override
    {
        QWidget::resizeEvent(AEvent);
        LayOut();
    }
    void childEvent(QChildEvent *AEvent) override
    {
        QWidget::childEvent(AEvent);
        // Screens are created without a parent and put in here later by setParent, so a child that
        // passes IsScreen is a complete widget when it is cast. The filter installed here is how
        // the area learns of the screen being shown, hidden or laid out anew.
        if (AEvent->added() && IsScreen(AEvent->child())) {
            auto *child = static_cast<QWidget *>(AEvent->child());
            child->installEventFilter(this);
            child->setGeometry(rect());
            LayOut();
        }
    }
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        const QEvent::Type type = AEvent->type();
        // Geometry changes made by LayOut can themselves cause events on the screens; the flag
        // keeps those from starting another pass.
        if (AWatched->parent() == this && !FLayingOut) {
            if (type == QEvent::Show || type == QEvent::Hide)
                LayOut();
            else if (type == QEvent::LayoutRequest)
                QMetaObject::invokeMethod(this, [this] { LayOut(); }, Qt::QueuedConnection);
        }
        return QWidget::eventFilter(AWatched, AEvent);
    }
    void wheelEvent(QWheelEvent *AEvent) override
    {
        // The vertical bar has precedence; the horizontal one gets the wheel only when it is the
        // sole bar in sight. With neither, the event takes the usual way through QWidget.
        QScrollBar *bar = FVertical->isVisible() ? FVertical : FHorizontal->isVisible() ? FHorizontal : nullptr;
        if (bar)
            QApplication::sendEvent(bar, AEvent);
        else
            QWidget::wheelEvent(AEvent);
    }

private:
    bool IsScreen(QObject *AChild) const
    {
        // The scroll bars themselves are added while the area is built.
        return FHorizontal && FVertical && AChild->isWidgetType() && AChild != FHorizontal && AChild != FVertical &&
               !static_cast<QWidget *>(AChild)->isWindow();
    }
    static QSize Needed(QWidget *AScreen)
    {
        // A widget without a layout reports an invalid hint, with negative sizes. That is replaced
        // by zero, and an explicitly set minimum size still counts if it is larger.
        QSize need = AScreen->minimumSizeHint();
        if (!need.isValid())
            need = QSize(0, 0);
        return need.expandedTo(AScreen->minimumSize());
    }

    // Works out which bars are needed, sets their ranges and then places every screen. Changing a
    // range can clamp a bar's value and emit valueChanged, which calls back into this method;
    // FLayingOut turns that call away, and the clamped value is read further down anyway.
    void LayOut()
    {
        if (FLayingOut)
            return;
        FLayingOut = true;
        QWidget *shown = nullptr;
        // The last screen that is not hidden wins. Several may be unhidden for a moment while a
        // tab is being opened, and raise() moves a widget to the end of the children, so the
        // raised one is found.
        for (QObject *child : children())
            if (IsScreen(child) && !static_cast<QWidget *>(child)->isHidden())
                shown = static_cast<QWidget *>(child);
        const QSize need = shown ? Needed(shown) : QSize(0, 0);
        QSize room = size();
        bool horizontal = need.width() > room.width();
        bool vertical = need.height() > room.height();
        if (horizontal)
            room.rheight() -= FHorizontal->sizeHint().height();
        if (vertical)
            room.rwidth() -= FVertical->sizeHint().width();
        // Tested a second time because one bar takes room from the other direction. With an area
        // of 800x600, bars 16 thick and a need of 790x700, only the vertical bar is wanted at
        // first; it leaves a width of 784, so the horizontal one is needed as well. The room
        // becomes 784x584 and the ranges 0 to 6 and 0 to 116.
        horizontal = need.width() > room.width();
        vertical = need.height() > room.height();
        room = QSize(width() - (vertical ? FVertical->sizeHint().width() : 0),
                     height() - (horizontal ? FHorizontal->sizeHint().height() : 0));
        // The range is the part that does not fit, so the highest value brings the far edge of the
        // screen exactly to the edge of the room. Without overflow it is 0 to 0, which also resets
        // an old scroll position.
        FHorizontal->setRange(0, horizontal ? need.width() - room.width() : 0);
        FHorizontal->setPageStep(std::max(1, room.width()));
        FHorizontal->setSingleStep(20);
        FVertical->setRange(0, vertical ? need.height() - room.height() : 0);
        FVertical->setPageStep(std::max(1, room.height()));
        FVertical->setSingleStep(20);
        FHorizontal->setGeometry(0, room.height(), room.width(), height() - room.height());
        FVertical->setGeometry(room.width(), 0, width() - room.width(), room.height());
        FHorizontal->setVisible(horizontal);
        FVertical->setVisible(vertical);
        for (QObject *child : children()) {
            if (!IsScreen(child))
                continue;
            auto *screen = static_cast<QWidget *>(child);
            // Only the visible screen is scrolled and may exceed the room. The others are kept at
            // the plain room size and get their own needs considered when they are shown.
            if (screen == shown)
                screen->setGeometry(QRect(QPoint(-FHorizontal->value(), -FVertical->value()),
                                          room.expandedTo(need)));
            else
                screen->setGeometry(QRect(QPoint(0, 0), room));
        }
        // Screens are raised when activated and would otherwise cover the bars.
        FHorizontal->raise();
        FVertical->raise();
        FLayingOut = false;
    }

    QScrollBar *FHorizontal = nullptr;
    QScrollBar *FVertical = nullptr;
    bool FLayingOut = false;
};

// Runs a plain widget as a modal window until it is hidden or freed.
class TModalWatcher : public QObject
{
public:
    explicit TModalWatcher(QEventLoop *ALoop) : FLoop(ALoop) {}

protected:
    // Ends the loop with 0 for a hide and 2 for a close. Neither equals kModalResultOK, so a plain
    // widget run this way does not count as confirmed.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Hide || AEvent->type() == QEvent::Close)
            FLoop->exit(AEvent->type() == QEvent::Close ? 2 : 0);
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    QEventLoop *FLoop;
};

// The keyboard goes to the screen at once: to the control that had it last, else to the
// screen's own focus (its proxy), else to its first control in the tab order.
void FocusScreen(QWidget *AForm)
{
    // An invisible screen is left alone; both TabChanged and OpenForm call this right after
    // show().
    if (!AForm || !AForm->isVisible())
        return;
    // focusWidget() remembers the child that last had the focus inside this screen, even while the
    // focus is elsewhere. That is what brings the user back to the same control after a tab
    // switch.
    if (QWidget *focus = AForm->focusWidget(); focus && focus != AForm && focus->isVisible()) {
        focus->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (AForm->focusProxy() || AForm->focusPolicy() != Qt::NoFocus) {
        AForm->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The focus chain is a ring through the whole window, so it also passes controls of other
    // screens and the tab strip. Those are skipped, and the walk ends when it comes round to the
    // screen itself.
    for (QWidget *w = AForm->nextInFocusChain(); w && w != AForm; w = w->nextInFocusChain()) {
        if (!AForm->isAncestorOf(w))
            continue;
        // A control with a focus proxy is passed over, since the focus would land on another
        // widget, possibly one outside this walk.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(AForm) && w->isEnabled() && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // Nothing inside can take the keyboard: the screen itself gets it, so that it does not stay
    // with the screen that was left.
    AForm->setFocus(Qt::OtherFocusReason);
}

// The same number as QDialog::Accepted, so the result of exec() can be compared with it directly.
constexpr int kModalResultOK = 1;
const QEvent::Type kCloseActiveTabEvent = QEvent::Type(QEvent::User + 1);
const QEvent::Type kCloseFormEvent = QEvent::Type(QEvent::User + 2);

// Carries the screen to close through the event queue. The guarded pointer turns null if the
// screen is freed before the event is delivered, and the receiver then drops the request.
class TDeferredCloseEvent : public QEvent
{
public:
    explicit TDeferredCloseEvent(QWidget *AForm) : QEvent(kCloseFormEvent), Form(AForm) {}
    QPointer<QWidget> Form;
};

} // namespace

// ---------------------------------------------------------------------------------------
// The tab strip

TTDITabBar::TTDITabBar(QWidget *AParent) : QTabBar(AParent)
{
    // The strip sits below the screens, so its tabs hang downwards.
    setShape(QTabBar::RoundedSouth);
    setExpanding(false);
    setDrawBase(false);
    // Tabs are not squeezed when they no longer fit, see minimumTabSizeHint; the user scrolls the
    // strip instead.
    setUsesScrollButtons(true);
}

// Bold marks the active tab. tabSizeHint reserves the width for it beforehand.
QFont TTDITabBar::CaptionFont(int AIndex) const
{
    QFont result = font();
    result.setBold(AIndex == currentIndex());
    return result;
}

void TTDITabBar::SetTabHeight(int Value)
{
    FTabHeight = Value;
    updateGeometry();
    update();
}

// Gives the caption as it appears on screen, for measuring. A double ampersand stands for a real
// one and a single one only marks the shortcut letter. The pairs are parked as a control character
// first, otherwise the removal would take them too: "R&&D &List" becomes "R&D List".
QString TTDITabBar::DrawnText(const QString &ACaption)
{
    QString caption = ACaption;
    caption.replace(QLatin1String("&&"), QLatin1String("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption;
}

QSize TTDITabBar::tabSizeHint(int AIndex) const
{
    QSize size = QTabBar::tabSizeHint(AIndex);
    // Room for the caption in bold, whichever tab is active.
    QFont bold = font();
    bold.setBold(true);
    const QString caption = DrawnText(tabText(AIndex));
    // Only the difference between bold and normal is added, since the base hint already covers the
    // normal text. With 66 pixels in bold and 60 in normal the tab grows by 6. Every tab gets
    // this, so the strip does not shift when another one becomes active.
    const int extra = QFontMetrics(bold).horizontalAdvance(caption) - QFontMetrics(font()).horizontalAdvance(caption);
    size.rwidth() += std::max(0, extra);
    size.setHeight(FTabHeight);
    return size;
}

// The same as the full size, so that Qt does not shorten captions to make the tabs fit.
QSize TTDITabBar::minimumTabSizeHint(int AIndex) const
{
    return tabSizeHint(AIndex);
}

// Paints the tabs itself so that each label can have its own font; QTabBar uses one font for all
// of them.
void TTDITabBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    const int current = currentIndex();
    // The active tab last, so that its shape overlaps its neighbours as the style wants.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < count(); ++i) {
            // Pass 0 lets through all but the current tab and pass 1 only that one. Without a
            // current tab the index is -1, and everything is painted in pass 0.
            if ((i == current) != (pass == 1))
                continue;
            QStyleOptionTab option;
            initStyleOption(&option, i);
            // Tabs scrolled out of sight are not painted.
            if (!option.rect.intersects(rect()))
                continue;
            painter.drawControl(QStyle::CE_TabBarTabShape, option);
            painter.setFont(CaptionFont(i));
            painter.drawControl(QStyle::CE_TabBarTabLabel, option);
        }
}

void TTDITabBar::mouseReleaseEvent(QMouseEvent *AEvent)
{
    // The base class goes first, so the strip has finished its own handling of the release before
    // the hook may open a menu. A release outside the tabs gives index -1 and is not reported.
    QTabBar::mouseReleaseEvent(AEvent);
    const int index = tabAt(AEvent->position().toPoint());
    if (index >= 0 && OnTabMouseUp)
        OnTabMouseUp(index, AEvent->button());
}

// ---------------------------------------------------------------------------------------
// The tab control

TTDITabControl::TTDITabControl(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("TDITabControl"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FClientArea = new TTDIClientArea(this);
    FClientArea->setObjectName(QStringLiteral("TDIClientArea"));
    FTabBar = new TTDITabBar(this);
    FTabBar->setObjectName(QStringLiteral("TDITabBar"));
    layout->addWidget(FClientArea, 1);
    layout->addWidget(FTabBar);
    // There is one close button for all tabs; UpdateCloseButton moves it to whichever is current.
    FCloseButton = new QToolButton(FTabBar);
    FCloseButton->setObjectName(QStringLiteral("TDICloseButton"));
    FCloseButton->setAutoRaise(true);
    // A click must not take the keyboard from the screen.
    FCloseButton->setFocusPolicy(Qt::NoFocus);
    FCloseButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    FCloseButton->setFixedSize(16, 16);
    FCloseButton->hide();
    connect(FCloseButton, &QToolButton::clicked, this, [this] { CloseButtonClicked(); });
    connect(FTabBar, &QTabBar::currentChanged, this, [this](int AIndex) { TabBarCurrentChanged(AIndex); });
    FTabBar->OnTabMouseUp = [this](int AIndex, Qt::MouseButton AButton) {
        if (OnTabMouseUp)
            OnTabMouseUp(AIndex, AButton);
    };
}

TTDITabControl::~TTDITabControl()
{
    // Runs before QWidget frees the children, so the owner can let go of its pointers while the
    // screens still exist. Their destroyed signals come after that.
    if (OnDestroying)
        OnDestroying();
}

int TTDITabControl::TabCount() const
{
    return FTabBar->count();
}

int TTDITabControl::TabIndex() const
{
    return FTabBar->currentIndex();
}

// Switches without asking or telling the hooks: FSilent makes TabBarCurrentChanged ignore the
// signal. Callers that want the screen activated have to do that themselves. FSilent is a counter,
// so silent sections may be nested.
void TTDITabControl::SetTabIndex(int AIndex)
{
    ++FSilent;
    FTabBar->setCurrentIndex(AIndex);
    --FSilent;
    // Read back from the strip and not taken from AIndex, because the strip ignores an index out
    // of range.
    FLastIndex = FTabBar->currentIndex();
    UpdateCloseButton();
    FTabBar->update();
}

int TTDITabControl::AddTab(const QString &ACaption)
{
    // The strip selects the first tab by itself when it was empty, and that must not look like a
    // switch by the user.
    ++FSilent;
    const int index = FTabBar->addTab(ACaption);
    --FSilent;
    FLastIndex = FTabBar->currentIndex();
    UpdateCloseButton();
    return index;
}

void TTDITabControl::InsertTab(int AIndex, const QString &ACaption)
{
    ++FSilent;
    FTabBar->insertTab(AIndex, ACaption);
    --FSilent;
    // Inserting at or before the current tab shifts its index: with tab 2 current, an insertion at
    // 0 makes it 3. FLastIndex has to follow, or a refused switch would go back to the wrong tab.
    FLastIndex = FTabBar->currentIndex();
    UpdateCloseButton();
}

void TTDITabControl::DeleteTab(int AIndex)
{
    if (AIndex < 0 || AIndex >= TabCount())
        return;
    // The strip frees the buttons of a removed tab; the close button is kept.
    FTabBar->setTabButton(AIndex, QTabBar::RightSide, nullptr);
    ++FSilent;
    FTabBar->removeTab(AIndex);
    // Removing the current tab makes the strip choose another, again without the hooks. Which tab
    // is to follow is up to the caller.
    --FSilent;
    FLastIndex = FTabBar->currentIndex();
    UpdateCloseButton();
}

QString TTDITabControl::TabCaption(int AIndex) const
{
    return FTabBar->tabText(AIndex);
}

void TTDITabControl::SetTabCaption(int AIndex, const QString &ACaption)
{
    FTabBar->setTabText(AIndex, ACaption);
}

int TTDITabControl::TabImageIndex(int AIndex) const
{
    const QVariant data = FTabBar->tabData(AIndex);
    // A tab that was never given an image answers -1.
    return data.isValid() ? data.toInt() : -1;
}

void TTDITabControl::SetTabImageIndex(int AIndex, int AImageIndex)
{
    FTabBar->setTabData(AIndex, AImageIndex);
}

void TTDITabControl::SetShowCloseButton(bool Value)
{
    FShowCloseButton = Value;
    UpdateCloseButton();
}

// Switches as a click would, with the hooks. The index is set without FSilent, so
// TabBarCurrentChanged has run completely by the time setCurrentIndex returns, and comparing the
// index tells whether the switch was allowed.
bool TTDITabControl::SelectTabByUser(int AIndex)
{
    if (AIndex == TabIndex())
        return true;
    if (AIndex < 0 || AIndex >= TabCount())
        return false;
    FTabBar->setCurrentIndex(AIndex);
    return TabIndex() == AIndex;
}

void TTDITabControl::TabBarCurrentChanged(int AIndex)
{
    if (FSilent > 0)
        return;
    // A switch by the user: back to the leaving tab while it is asked, then on.
    const int leaving = FLastIndex;
    ++FSilent;
    FTabBar->setCurrentIndex(leaving);
    --FSilent;
    bool allow = true;
    if (OnChanging)
        OnChanging(allow);
    // The range is tested after the question, because the hook may have closed tabs in the
    // meantime. On a refusal nothing more is needed, as the strip already shows the old tab.
    if (!allow || AIndex < 0 || AIndex >= TabCount())
        return;
    SetTabIndex(AIndex);
    if (OnChange)
        OnChange();
}

void TTDITabControl::CloseButtonClicked()
{
    // Without a handler the tab is simply removed. A handler that sets the flag to false takes
    // over the closing.
    bool canClose = true;
    if (OnCanClose)
        OnCanClose(TabIndex(), canClose);
    if (canClose)
        DeleteTab(TabIndex());
}

void TTDITabControl::UpdateCloseButton()
{
    const int current = TabIndex();
    // Taken off the other tabs before it is given to the current one, so that no two tabs refer to
    // the same button.
    for (int i = 0; i < TabCount(); ++i)
        if (FTabBar->tabButton(i, QTabBar::RightSide) == FCloseButton && i != current)
            FTabBar->setTabButton(i, QTabBar::RightSide, nullptr);
    if (FShowCloseButton && current >= 0) {
        if (FTabBar->tabButton(current, QTabBar::RightSide) != FCloseButton)
            FTabBar->setTabButton(current, QTabBar::RightSide, FCloseButton);
        FCloseButton->show();
    } else {
        if (current >= 0 && FTabBar->tabButton(current, QTabBar::RightSide) == FCloseButton)
            FTabBar->setTabButton(current, QTabBar::RightSide, nullptr);
        FCloseButton->hide();
    }
}

// ---------------------------------------------------------------------------------------
// The hidden receiver of deferred closes

class TSharedTDIManager::THandle : public QObject
{
public:
    explicit THandle(TSharedTDIManager *AManager) : FManager(AManager)
    {
        setObjectName(QStringLiteral("TDIHandle"));
    }

protected:
    bool event(QEvent *AEvent) override
    {
        if (AEvent->type() == kCloseActiveTabEvent) {
            FManager->HandleDeferredClose(true, nullptr);
            return true;
        }
        // The event only borrows the screen, and a request whose screen has been freed counts as
        // handled.
        if (AEvent->type() == kCloseFormEvent) {
            QWidget *form = static_cast<TDeferredCloseEvent *>(AEvent)->Form;
            if (form)
                FManager->HandleDeferredClose(false, form);
            return true;
        }
        return QObject::event(AEvent);
    }

private:
    TSharedTDIManager *FManager;
};

// ---------------------------------------------------------------------------------------
// The manager

TSharedTDIManager::TSharedTDIManager() = default;

TSharedTDIManager::~TSharedTDIManager()
{
    // The tab control belongs to its container; its screens go with it. The hidden
    // receiver goes now, and with it every close still waiting.
    FTDIHandle.reset();
    // The tab control can outlive the manager, so every hook that captured it is taken out.
    // Destroying the receiver above also ends the destroyed connections that use it as their
    // context.
    if (FTabControl) {
        FTabControl->OnChanging = nullptr;
        FTabControl->OnChange = nullptr;
        FTabControl->OnCanClose = nullptr;
        FTabControl->OnTabMouseUp = nullptr;
        FTabControl->OnDestroying = nullptr;
    }
}

void TSharedTDIManager::SetOnAskCloseOpenScreens(TOnAskCloseOpenScreens AHandler)
{
    FOnAskCloseOpenScreens = std::move(AHandler);
}

// Builds the control, its hooks and its popup menu. It has to run before screens can be opened as
// tabs. The container may be null, in which case the control has no parent and nothing is shown or
// hidden around it.
void TSharedTDIManager::Initialize(QWidget *AContainer)
{
    FDrawCaptionIcon = true;
    FTDIHandle = std::make_unique<THandle>(this);
    FTabControlContainer = AContainer;

    FTabControl = new TTDITabControl(AContainer);
    if (AContainer) {
        if (!AContainer->layout()) {
            auto *layout = new QVBoxLayout(AContainer);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        AContainer->layout()->addWidget(FTabControl);
    }
    FTabControl->TabBar()->SetTabHeight(25);
    FTabControl->SetShowCloseButton(true);
    FTabControl->OnChanging = [this](bool &AAllowChange) { TabChanging(AAllowChange); };
    FTabControl->OnChange = [this] { TabChanged(); };
    // The control must not remove the tab itself, as its entry would stay in FTDIFormList and the
    // screen would not be asked. The answer is therefore no, and a close is posted that runs once
    // the button's click has been dealt with.
    FTabControl->OnCanClose = [this](int, bool &ACanClose) {
        ACanClose = false;
        CloseActiveTab(true);
    };
    FTabControl->OnTabMouseUp = [this](int AIndex, Qt::MouseButton AButton) { TabMouseUp(AIndex, AButton); };
    FTabControl->OnDestroying = [this] { TabControlDestroying(); };

    FTabControlPopupMenu = new QMenu(FTabControl);
    FTabControlPopupMenu->setObjectName(QStringLiteral("TDITabPopupMenu"));
    FCloseTabMenuItem = FTabControlPopupMenu->addAction(Tr(QStringLiteral("Close tab")));
    FCloseTabMenuItem->setObjectName(QStringLiteral("miCloseTab"));
    QObject::connect(FCloseTabMenuItem, &QAction::triggered, FTabControlPopupMenu, [this] { CloseActiveTab(false); });
    QAction *closeAll = FTabControlPopupMenu->addAction(Tr(QStringLiteral("Close all tabs")));
    closeAll->setObjectName(QStringLiteral("miCloseAllTabs"));
    // Tabs whose command is marked keep-open stay, and each of the others is asked first, as
    // AForced is false.
    QObject::connect(closeAll, &QAction::triggered, FTabControlPopupMenu, [this] { CloseAllTabs(true, false, -1); });
    QAction *closeOthers = FTabControlPopupMenu->addAction(Tr(QStringLiteral("Close all other tabs")));
    closeOthers->setObjectName(QStringLiteral("miCloseAllOtherTabs"));
    QObject::connect(closeOthers, &QAction::triggered, FTabControlPopupMenu,
                     [this] { CloseAllTabs(true, false, FTabControl ? FTabControl->TabIndex() : -1); });
    QObject::connect(FTabControlPopupMenu, &QMenu::aboutToShow, FTabControlPopupMenu, [this, closeAll, closeOthers] {
        // In the language chosen by now.
        closeAll->setText(Tr(QStringLiteral("Close all tabs")));
        closeOthers->setText(Tr(QStringLiteral("Close all other tabs")));
        if (FCloseTabMenuItem) {
            FCloseTabMenuItem->setText(Tr(QStringLiteral("Close tab")));
            // The item acts on the active tab, so it is greyed out when that one is to be kept
            // open.
            FCloseTabMenuItem->setEnabled(CanCloseActiveTab());
        }
    });

    FAllowTabChange = true;
    FTDIManagerState = msReady;
    FTDIFormList.clear();
    // Hidden until the first tab arrives; OpenForm, CloseTab and FormDestroyed keep this in step
    // with the list.
    if (FTabControlContainer)
        FTabControlContainer->setVisible(false);
}

// Uses the strip's index directly in FTDIFormList, which works because both have the same order.
// The result may be null even with a tab, if its screen has just been freed.
QWidget *TSharedTDIManager::GetActiveForm()
{
    if (!FTabControl)
        return nullptr;
    const int index = FTabControl->TabIndex();
    if (index < 0 || index >= int(FTDIFormList.size()))
        return nullptr;
    return FTDIFormList[size_t(index)]->Form;
}

TTDIForm *TSharedTDIManager::GetTDIForm(int AIndex)
{
    if (AIndex < 0 || AIndex >= int(FTDIFormList.size()))
        return nullptr;
    return FTDIFormList[size_t(AIndex)].get();
}

int TSharedTDIManager::GetTabCount()
{
    return FTabControl ? FTabControl->TabCount() : 0;
}

// Compares guarded pointers, so a null AForm finds an entry whose screen has been freed. Callers
// that do not want this have to test for null first.
int TSharedTDIManager::IndexOfForm(const QWidget *AForm) const
{
    for (size_t i = 0; i < FTDIFormList.size(); ++i)
        if (FTDIFormList[i]->Form == AForm)
            return int(i);
    return -1;
}

// Null both for a screen that does not implement ITDIForm and for one without a command; a null
// form is accepted too.
TtvnMMAction *TSharedTDIManager::FormAction(QWidget *AForm) const
{
    auto *tdiForm = dynamic_cast<ITDIForm *>(AForm);
    return tdiForm ? tdiForm->GetMenuAction() : nullptr;
}

// A screen without a command has nothing that marks it keep-open, so it may be closed.
bool TSharedTDIManager::CanCloseForm(QWidget *AForm) const
{
    TtvnMMAction *action = FormAction(AForm);
    return !action || !action->KeepOpen();
}

bool TSharedTDIManager::CanCloseActiveTab()
{
    QWidget *form = GetActiveForm();
    return !form || CanCloseForm(form);
}

bool TSharedTDIManager::IsMenuFormID(int)
{
    return false;
}

bool TSharedTDIManager::CheckTabs(bool, bool)
{
    return false;
}

void TSharedTDIManager::UpdateTabs()
{
}

// --- packages -----------------------------------------------------------------------------

namespace {
// Looked up afresh for each use, so a container that is not built yet or has no such service
// simply gives null.
std::shared_ptr<ISharedModuleManager> ResolveModuleManager()
{
    TManagerContainer *container = GetManagerContainer();
    if (!container || !container->Built() || !container->HasService<ISharedModuleManager>())
        return nullptr;
    return container->Resolve<ISharedModuleManager>();
}
} // namespace

// Every successful load has to be matched by UnloadModule: OpenForm and ExecuteForm do so for
// modal and failed screens, CloseTab for tabs. A missing module manager counts as a failed load.
bool TSharedTDIManager::LoadModule(const QString &APackageFile)
{
    // No package is no request: nothing to load, nothing to count.
    if (APackageFile.isEmpty())
        return true;
    const auto modules = ResolveModuleManager();
    return modules && modules->LoadModule(APackageFile, true);
}

void TSharedTDIManager::UnloadModule(const QString &APackageFile)
{
    if (APackageFile.isEmpty())
        return;
    if (const auto modules = ResolveModuleManager())
        modules->UnloadModule(APackageFile);
}

QString TSharedTDIManager::ModuleErrorText()
{
    // Meant to be asked straight after a failed LoadModule, since it returns the module manager's
    // last error. Without a manager there is none to ask, hence the fixed text.
    const auto modules = ResolveModuleManager();
    return modules ? modules->GetLastErrorStr() : QStringLiteral("No module manager to load packages.");
}

// --- opening ------------------------------------------------------------------------------

QWidget *TSharedTDIManager::OpenFormByID(int AFormID, bool AInsertFirst)
{
    return OpenFormByID(AFormID, 0, AInsertFirst, nullptr);
}

QWidget *TSharedTDIManager::OpenFormByID(int AFormID, qintptr AParam, bool AInsertFirst)
{
    return OpenFormByID(AFormID, AParam, AInsertFirst, nullptr);
}

QWidget *TSharedTDIManager::OpenFormByID(int AFormID, TPresetData *APreset, bool AInsertFirst)
{
    return OpenFormByID(AFormID, 0, AInsertFirst, APreset);
}

namespace {
// Null when the menu manager is not available as well as when it does not know the id; the callers
// report both in the same way.
TtvnMMAction *FindMenuAction(int AFormID)
{
    TManagerContainer *container = GetManagerContainer();
    if (!container || !container->Built() || !container->HasService<ISharedClientMenuManager>())
        return nullptr;
    TtvnMMAction *action = nullptr;
    if (!container->Resolve<ISharedClientMenuManager>()->FindAction(AFormID, action))
        return nullptr;
    return action;
}
} // namespace

QWidget *TSharedTDIManager::OpenFormByID(int AFormID, qintptr AParam, bool AInsertFirst, TPresetData *APreset)
{
    TtvnMMAction *action = FindMenuAction(AFormID);
    if (!action) {
        ShowErrorBox(QStringLiteral("FormID %1 not found !!").arg(AFormID));
        return nullptr;
    }
    return OpenForm(action, AParam, AInsertFirst, APreset);
}

QWidget *TSharedTDIManager::OpenForm(TtvnMMAction *AAction, bool AInsertFirst)
{
    return OpenForm(AAction, 0, AInsertFirst, nullptr);
}

QWidget *TSharedTDIManager::OpenForm(TtvnMMAction *AAction, qintptr AParam, bool AInsertFirst)
{
    return OpenForm(AAction, AParam, AInsertFirst, nullptr);
}

QWidget *TSharedTDIManager::OpenForm(TtvnMMAction *AAction, TPresetData *APreset, bool AInsertFirst)
{
    return OpenForm(AAction, 0, AInsertFirst, APreset);
}

void TSharedTDIManager::SetTabControlEnabled(bool AEnabled)
{
    if (FTabControl)
        FTabControl->setEnabled(AEnabled);
}

// True means that opening may go on. A command that is not exclusive passes at once, and tabs
// marked keep-open do not count as open screens here. Otherwise the handler decides; without one
// the user is told to close the screens and the opening is refused.
bool TSharedTDIManager::CheckExclusive(TtvnMMAction *AAction)
{
    if (!AAction->Exclusive())
        return true;
    bool othersOpen = false;
    for (const auto &entry : FTDIFormList)
        if (CanCloseForm(entry->Form))
            othersOpen = true;
    if (!othersOpen)
        return true;
    if (!FOnAskCloseOpenScreens) {
        ShowWarningBox(Tr(QStringLiteral("Close all open screens.")));
        SetTabControlEnabled(true);
        return false;
    }
    if (!FOnAskCloseOpenScreens())
        return false;
    // The first argument is false, so tabs marked keep-open are closed as well.
    CloseAllTabs(false, false, -1);
    return true;
}

// The parameter is passed even when it is 0 and goes before the preset, so what the preset sets
// comes on top. A screen lacking either interface is passed over silently.
void TSharedTDIManager::HandOver(QWidget *AForm, qintptr AParam, TPresetData *APreset)
{
    if (auto *parameter = dynamic_cast<IFormParameter *>(AForm))
        parameter->SetParameter(AParam);
    if (APreset)
        if (auto *preset = dynamic_cast<IPresetData *>(AForm))
            preset->ApplyPreset(APreset);
}

// The flag is cleared before the refresh, so a change reported while the data is being read stays
// marked for the next time.
void TSharedTDIManager::RefreshActiveScreen()
{
    auto *shared = dynamic_cast<IBaseShared *>(GetActiveForm());
    if (shared && shared->GetDataHasChanged()) {
        shared->SetDataHasChanged(false);
        shared->RefreshData();
    }
}

// Three ways to run a screen: the base form's own ShowModal, a dialog's exec, or a local event
// loop for any other widget. AForm must not be null. Callers compare the result with
// kModalResultOK.
int TSharedTDIManager::ShowFormModal(QWidget *AForm)
{
    if (auto *form = dynamic_cast<TfrmBaseShared *>(AForm))
        return form->ShowModal();
    if (auto *dialog = qobject_cast<QDialog *>(AForm))
        return dialog->exec();
    AForm->setWindowFlag(Qt::Dialog, true);
    AForm->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    TModalWatcher watcher(&loop);
    // The screen may be freed while the loop runs. The connection to destroyed then ends the loop,
    // and the guard keeps the filter from being removed from a dead object.
    QPointer<QWidget> guard(AForm);
    AForm->installEventFilter(&watcher);
    QObject::connect(AForm, &QObject::destroyed, &loop, [&loop] { loop.exit(2); });
    AForm->show();
    const int result = loop.exec();
    if (guard)
        guard->removeEventFilter(&watcher);
    return result;
}

// All other overloads for tabs end here. The screen gets its command and form id first, then
// parameter and preset, then AfterCreate, which may refuse; only after that does it enter the tab
// control. The guarded pointer is tested again after hooks, because a screen may free itself in
// them.
QWidget *TSharedTDIManager::OpenForm(TtvnMMAction *AAction, qintptr AParam, bool AInsertFirst, TPresetData *APreset)
{
    if (!AAction)
        return nullptr;
    DoBeforeOpenForm();
    // Taken before anything can change the active tab, so that the screen being left can be told
    // later. It turns null if an exclusive command closes that screen.
    QPointer<QWidget> previous = GetActiveForm();

    if (!CheckExclusive(AAction)) {
        SetTabControlEnabled(true);
        return nullptr;
    }

    if (AAction->SingleInstance()) {
        // Several menu screens of this class can differ only in their form id, which the class
        // name could not tell apart.
        QWidget *found = AAction->ClassFormName() == QLatin1String("TfrmSubMenu")
                             ? FindFormByID(AAction->FormID(), true)
                             : FindFormByClassName(AAction->ClassFormName(), true);
        if (found) {
            // The open screen is reused: selected by the search above, given the new parameter and
            // preset, and tied to the command that was used now.
            HandOver(found, AParam, APreset);
            if (auto *tdiForm = dynamic_cast<ITDIForm *>(found)) {
                if (tdiForm->GetMenuAction() != AAction)
                    tdiForm->SetMenuAction(AAction);
                tdiForm->SetSourceId(AAction->FormID());
            }
            SetTabControlEnabled(true);
            return nullptr;
        }
    }

    // The command may go while a modal screen runs (a new menu); the hooks then get nil.
    QPointer<TtvnMMAction> action = AAction;
    const QString packageFile = AAction->PackageFile();
    const bool modal = AAction->Modal();
    const int formID = AAction->FormID();
    // The server names the screens in English; the tab, like the tile, shows the user's language.
    const QString caption = Tr(AAction->Caption());

    // The user cannot switch or close tabs while a screen is being built. Every way out from here
    // has to enable the control again.
    SetTabControlEnabled(false);
    DoBeforeCreateForm(AAction);
    if (!LoadModule(packageFile)) {
        ShowErrorBox(ModuleErrorText());
        SetTabControlEnabled(true);
        return nullptr;
    }

    QPointer<QWidget> form;
    bool tabAdded = false;
    try {
        // Throws EClassNotFound for an unregistered name, which ends in the handler below, where
        // the form is still null and deleting it does nothing.
        form = FindFormClass(AAction->ClassFormName())();
        auto *tdiForm = dynamic_cast<ITDIForm *>(form.data());
        if (modal) {
            if (tdiForm) {
                tdiForm->SetMenuAction(AAction);
                tdiForm->SetSourceId(formID);
            }
            ShowModalScreen(form, tdiForm, action, AParam, APreset);
            // Deleted at once and before the package is given back, so the destructor has run by
            // then. The deletion is harmless if the screen has already gone.
            delete form.data();
            UnloadModule(packageFile);
            DoAfterModalForm(action);
            SetTabControlEnabled(true);
            return nullptr;
        }

        if (tdiForm) {
            tdiForm->SetMenuAction(AAction);
            tdiForm->SetSourceId(formID);
        }
        HandOver(form, AParam, APreset);
        bool show = true;
        if (tdiForm)
            tdiForm->AfterCreate(show);
        QWidget *result = nullptr;
        if (show && form) {
            // The new tab is selected silently and TabChanging does not run, so the screen being
            // left is told here.
            if (auto *leaving = dynamic_cast<TfrmBaseShared *>(previous.data()); leaving && leaving->OnDeactivate)
                leaving->OnDeactivate(leaving);
            // Entering the client area gives the screen its event filter and size. setParent also
            // hides a widget, which is why it has to be shown explicitly afterwards.
            form->setParent(FTabControl ? FTabControl->ClientArea() : nullptr);
            if (FTabControlContainer)
                FTabControlContainer->setVisible(true);
            DoBeforeShowTab(action);
            SetTabControlEnabled(true);
            AddTab(form, caption, AInsertFirst);
            // From here on the tab owns screen and package. An error in AfterShow is passed on,
            // but the screen stays open.
            tabAdded = true;
            form->show();
            FocusScreen(form);
            if (tdiForm && form)
                tdiForm->AfterShow();
            result = form;
        } else {
            delete form.data();
            UnloadModule(packageFile);
        }
        SetTabControlEnabled(true);
        DoAfterOpenTab();
        return result;
    } catch (...) {
        // A screen that did not reach its tab is freed and its package given back.
        if (modal || !tabAdded) {
            delete form.data();
            UnloadModule(packageFile);
        }
        if (modal)
            DoAfterModalForm(action);
        SetTabControlEnabled(true);
        throw;
    }
}

// Adds the entry and the tab at the same index, selects it and activates the screen. SetTabIndex
// does not call the hooks, so TabChanged is called by hand at the end.
void TSharedTDIManager::AddTab(QWidget *AForm, const QString &ACaption, bool AInsertFirst)
{
    if (!FTabControl)
        return;
    FTDIManagerState = msOpeningForm;
    auto entry = std::make_unique<TTDIForm>(AForm);
    TTDIForm *added = entry.get();
    int index = 0;
    if (!AInsertFirst) {
        FTDIFormList.push_back(std::move(entry));
        QString caption = ACaption;
        // A single ampersand would be taken as a shortcut mark, so "R&D" is stored as "R&&D" and
        // shows as "R&D".
        caption.replace(QLatin1String("&"), QLatin1String("&&"));
        index = FTabControl->AddTab(caption);
    } else {
        FTDIFormList.insert(FTDIFormList.begin(), std::move(entry));
        FTabControl->InsertTab(0, ACaption);
        index = 0;
    }
    FTabControl->SetTabIndex(index);
    FTDIManagerState = msReady;
    FTabControl->SetTabImageIndex(index, added->ImageIndex);
    // A screen freed by someone else takes its tab with it.
    QObject::connect(AForm, &QObject::destroyed, FTDIHandle.get(), [this](QObject *AObject) { FormDestroyed(AObject); });
    TabChanged();
}

void TSharedTDIManager::FormDestroyed(QObject *AForm)
{
    if (!FTabControl)
        return;
    // Goes from the end so that erasing does not disturb the indices still to come. The address is
    // only compared, never used, as the object is being destroyed; an entry whose pointer is
    // already cleared is matched by the first test. For a screen closed through RemoveTab nothing
    // is left to find.
    for (int i = int(FTDIFormList.size()) - 1; i >= 0; --i)
        if (!FTDIFormList[size_t(i)]->Form || static_cast<QObject *>(FTDIFormList[size_t(i)]->Form.data()) == AForm) {
            FTabControl->DeleteTab(i);
            FTDIFormList.erase(FTDIFormList.begin() + i);
        }
    if (FTabControlContainer)
        FTabControlContainer->setVisible(!FTDIFormList.empty());
}

void TSharedTDIManager::TabControlDestroying()
{
    // The screens go with the control; nothing of it may be touched from now on.
    FTabControl = nullptr;
    FTabControlPopupMenu = nullptr;
    FCloseTabMenuItem = nullptr;
    FTDIFormList.clear();
}

// --- executing ----------------------------------------------------------------------------

bool TSharedTDIManager::ExecuteForm(TtvnMMAction *AAction, bool AInsertFirst)
{
    return ExecuteForm(AAction, 0, AInsertFirst, nullptr);
}

bool TSharedTDIManager::ExecuteForm(TtvnMMAction *AAction, qintptr AParam, bool AInsertFirst)
{
    return ExecuteForm(AAction, AParam, AInsertFirst, nullptr);
}

// The part shared by OpenForm and ExecuteForm between creating and deleting a modal screen; the
// caller keeps ownership and the package. True only when the screen was shown and ended with OK.
bool TSharedTDIManager::ShowModalScreen(const QPointer<QWidget> &AForm, ITDIForm *ATDIForm,
                                        const QPointer<TtvnMMAction> &AAction, qintptr AParam, TPresetData *APreset)
{
    // Set before the screen is shown, because changing window flags hides a widget.
    if (auto *shared = dynamic_cast<IBaseShared *>(AForm.data()); shared && shared->GetHelpId() != 0)
        AForm->setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    HandOver(AForm, AParam, APreset);
    bool show = true;
    if (ATDIForm)
        ATDIForm->AfterCreate(show);
    // The screen may have gone in its own hooks.
    if (!show || !AForm)
        return false;
    DoBeforeShowModal(AAction);
    const bool ok = ShowFormModal(AForm) == kModalResultOK;
    // After OK the active tab is read again, but only if it has been marked as changed.
    if (ok)
        RefreshActiveScreen();
    return ok;
}

bool TSharedTDIManager::ExecuteForm(TtvnMMAction *AAction, TPresetData *APreset, bool AInsertFirst)
{
    return ExecuteForm(AAction, 0, AInsertFirst, APreset);
}

// Always creates a screen, without looking for an open single instance. The insert position means
// nothing for a modal screen. If the package cannot be loaded the result stays false, and
// DoAfterModalForm runs all the same.
bool TSharedTDIManager::ExecuteForm(TtvnMMAction *AAction, qintptr AParam, bool, TPresetData *APreset)
{
    if (!AAction)
        return false;
    if (!CheckExclusive(AAction))
        return false;
    DoBeforeExecuteForm();

    // The command may be gone once the modal loop ends, so what is needed later is copied and the
    // hook gets a pointer that can turn null.
    QPointer<TtvnMMAction> action = AAction;
    const QString packageFile = AAction->PackageFile();
    const int formID = AAction->FormID();

    SetTabControlEnabled(false);
    DoBeforeCreateForm(AAction);
    bool result = false;
    if (!LoadModule(packageFile)) {
        ShowErrorBox(ModuleErrorText());
    } else {
        QPointer<QWidget> form;
        try {
            form = FindFormClass(AAction->ClassFormName())();
            auto *tdiForm = dynamic_cast<ITDIForm *>(form.data());
            if (tdiForm) {
                tdiForm->SetSourceId(formID);
                tdiForm->SetMenuAction(AAction);
            }
            result = ShowModalScreen(form, tdiForm, action, AParam, APreset);
        } catch (...) {
            // Cleans up in the same way as the normal course, with the screen deleted before its
            // package is given back, and then passes the error on.
            delete form.data();
            UnloadModule(packageFile);
            SetTabControlEnabled(true);
            DoAfterModalForm(action);
            throw;
        }
        delete form.data();
        UnloadModule(packageFile);
    }
    SetTabControlEnabled(true);
    DoAfterModalForm(action);
    return result;
}

bool TSharedTDIManager::ExecuteFormByID(int AFormID, bool AInsertFirst)
{
    return ExecuteFormByID(AFormID, 0, AInsertFirst, nullptr);
}

bool TSharedTDIManager::ExecuteFormByID(int AFormID, qintptr AParam, bool AInsertFirst)
{
    return ExecuteFormByID(AFormID, AParam, AInsertFirst, nullptr);
}

bool TSharedTDIManager::ExecuteFormByID(int AFormID, TPresetData *APreset, bool AInsertFirst)
{
    return ExecuteFormByID(AFormID, 0, AInsertFirst, APreset);
}

bool TSharedTDIManager::ExecuteFormByID(int AFormID, qintptr AParam, bool AInsertFirst, TPresetData *APreset)
{
    TtvnMMAction *action = FindMenuAction(AFormID);
    if (!action) {
        ShowErrorBox(QStringLiteral("FormID %1 not found !!").arg(AFormID));
        return false;
    }
    return ExecuteForm(action, AParam, AInsertFirst, APreset);
}

// --- finding ------------------------------------------------------------------------------

bool TSharedTDIManager::HasOpenScreens(bool AIgnoreMenu)
{
    const int count = int(FTDIFormList.size());
    if (count == 0)
        return false;
    // Two or more tabs cannot all be the menu, so only a lone tab needs a look at its form id.
    if (!AIgnoreMenu || count >= 2)
        return true;
    TtvnMMAction *action = FormAction(FTDIFormList.front()->Form);
    return !IsMenuFormID(action ? action->FormID() : 0);
}

// A switch made by code. It does what TabChanging and TabChanged do for the user, but
// FAllowTabChange is not consulted. Selecting the tab that is already active does nothing, so no
// hooks run.
void TSharedTDIManager::SelectTab(int AIndex)
{
    if (!FTabControl || AIndex < 0 || AIndex >= FTabControl->TabCount() || AIndex == FTabControl->TabIndex())
        return;
    NotifyTabChange(true);
    if (QWidget *leaving = GetActiveForm(); leaving && FTDIManagerState != msClosingForm) {
        if (auto *shared = dynamic_cast<TfrmBaseShared *>(leaving); shared && shared->OnDeactivate)
            shared->OnDeactivate(shared);
        leaving->hide();
    }
    FTabControl->SetTabIndex(AIndex);
    TabChanged();
}

QWidget *TSharedTDIManager::FindFormByID(int AFormID, bool ASelect)
{
    const int index = IndexOfFormID(AFormID);
    if (index < 0)
        return nullptr;
    if (ASelect)
        SelectTab(index);
    return FTDIFormList[size_t(index)]->Form;
}

// Goes by the source id the screen holds now, which OpenForm updates when it reuses one. The first
// match in tab order wins.
int TSharedTDIManager::IndexOfFormID(int AFormID)
{
    for (size_t i = 0; i < FTDIFormList.size(); ++i)
        if (auto *tdiForm = dynamic_cast<ITDIForm *>(FTDIFormList[i]->Form.data()); tdiForm && tdiForm->GetSourceId() == AFormID)
            return int(i);
    return -1;
}

QWidget *TSharedTDIManager::FindFormByClassName(const QString &AClassName, bool ASelect)
{
    for (size_t i = 0; i < FTDIFormList.size(); ++i) {
        QWidget *form = FTDIFormList[i]->Form;
        // The exact class name is compared, so a screen derived from the wanted class is not
        // found.
        if (form && QLatin1String(form->metaObject()->className()) == AClassName) {
            if (ASelect)
                SelectTab(int(i));
            return form;
        }
    }
    return nullptr;
}

bool TSharedTDIManager::IsFormClassOpen(const QString &AClassName)
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        if (QLatin1String(widget->metaObject()->className()) != AClassName)
            continue;
        // A closed screen waiting to be freed is no longer open.
        if (widget->property("TDIClosed").toBool())
            continue;
        // An ordinary control of that class inside some form does not count: it has to be a
        // window, a base form or the screen of a tab.
        if (widget->isWindow() || dynamic_cast<TfrmBaseShared *>(widget) || IndexOfForm(widget) >= 0)
            return true;
    }
    return false;
}

// False with 0 means there are no tabs. With tabs the answer is true, and -1 stands for an active
// screen that has no help id to give.
bool TSharedTDIManager::TryGetActiveHelpId(int &AHelpId)
{
    AHelpId = 0;
    if (FTDIFormList.empty())
        return false;
    auto *shared = dynamic_cast<IBaseShared *>(GetActiveForm());
    AHelpId = shared ? shared->GetHelpId() : -1;
    return true;
}

void TSharedTDIManager::SetTabCaption(int AIndex, const QString &ACaption)
{
    if (FTabControl && AIndex >= 0 && AIndex < FTabControl->TabCount())
        FTabControl->SetTabCaption(AIndex, ACaption);
}

// --- closing ------------------------------------------------------------------------------

bool TSharedTDIManager::CloseActiveTab(bool ADeferred)
{
    if (!CanCloseActiveTab())
        return false;
    if (!ADeferred)
        return FTabControl ? CloseTab(FTabControl->TabIndex(), false) : false;
    if (FTDIHandle)
        QCoreApplication::postEvent(FTDIHandle.get(), new QEvent(kCloseActiveTabEvent));
    return true;
}

bool TSharedTDIManager::CloseForm(QWidget *AForm)
{
    // The null test matters, as IndexOfForm would otherwise find an entry whose screen has been
    // freed. The keep-open mark is not looked at here.
    const int index = AForm ? IndexOfForm(AForm) : -1;
    if (index < 0)
        return false;
    return CloseTab(index, false);
}

bool TSharedTDIManager::CloseFormDeferred(QWidget *AForm)
{
    // The screen's own command decides whether its tab may go, whichever tab is active;
    // the tab is looked up again when the close runs, as tabs may have moved by then.
    bool posted = false;
    for (const auto &entry : FTDIFormList)
        if (AForm && entry->Form == AForm && CanCloseForm(AForm) && FTDIHandle) {
            QCoreApplication::postEvent(FTDIHandle.get(), new TDeferredCloseEvent(AForm));
            posted = true;
        }
    return posted;
}

void TSharedTDIManager::HandleDeferredClose(bool AActive, QWidget *AForm)
{
    if (AActive) {
        // Applies to the tab that is active when the event arrives, and its keep-open mark is
        // tested again for that one.
        CloseActiveTab(false);
        return;
    }
    const int index = IndexOfForm(AForm);
    if (index >= 0)
        CloseTab(index, false);
}

// Stops at the first screen that refuses; tabs closed before it stay closed. Working from the end
// keeps the lower indices valid, AExceptIndex included: with four tabs and 1 excepted, 3 and 2 go,
// 1 is skipped, then 0 goes.
bool TSharedTDIManager::CloseAllTabs(bool AOnlyNotKeepOpen, bool AForced, int AExceptIndex)
{
    for (int i = int(FTDIFormList.size()) - 1; i >= 0; --i) {
        // Closing one screen may have closed others with it, so the list can be shorter than the
        // counter expects.
        if (i >= int(FTDIFormList.size()))
            continue;
        if (i == AExceptIndex)
            continue;
        if (AOnlyNotKeepOpen && !CanCloseForm(FTDIFormList[size_t(i)]->Form))
            continue;
        if (!CloseTab(i, AForced))
            return false;
    }
    return true;
}

// Expects a valid index and an existing tab control, which CloseTab has checked. False means the
// screen refused; true also covers a tab that vanished while its screen was being asked.
bool TSharedTDIManager::RemoveTab(int AIndex, bool AForced)
{
    // Puts the state back on every way out, including an exception from BeforeClose.
    struct TStateScope
    {
        TTDIManagerState &State;
        ~TStateScope() { State = msReady; }
    } scope{FTDIManagerState};
    FTDIManagerState = msClosingForm;

    QPointer<QWidget> form = FTDIFormList[size_t(AIndex)]->Form.data();
    if (!AForced)
        if (auto *tdiForm = dynamic_cast<ITDIForm *>(form.data()); tdiForm && !tdiForm->BeforeClose())
            return false;
    // The screen may have done anything while asked: find its tab again.
    const int index = IndexOfForm(form);
    if (index < 0)
        return true;
    FTabControl->DeleteTab(index);
    FTDIFormList.erase(FTDIFormList.begin() + index);
    if (form) {
        // The screen lives on until the event loop frees it; the mark tells IsFormClassOpen not to
        // count it. Deleting later matters because the close may have been started from the
        // screen's own code, which then still has to return.
        form->setProperty("TDIClosed", true);
        form->hide();
        form->deleteLater();
    }
    if (!FTDIFormList.empty()) {
        // The right neighbour moves into the freed index and is selected, or the new last tab if
        // the last one was closed: removing 2 of three tabs leaves two and selects 1. The
        // selection is silent; CloseTab activates the screen afterwards.
        const int next = std::min(index, int(FTDIFormList.size()) - 1);
        FTabControl->SetTabIndex(next);
        if (QWidget *shown = FTDIFormList[size_t(next)]->Form)
            shown->show();
    }
    return true;
}

// Wraps RemoveTab with the hooks, the package and the error display. Exceptions derived from
// std::exception are shown and count as not removed, so they do not reach the caller.
bool TSharedTDIManager::CloseTab(int AIndex, bool AForced)
{
    if (!FTabControl || AIndex < 0 || AIndex >= int(FTDIFormList.size()))
        return false;
    DoBeforeCloseTab();
    bool removed = false;
    try {
        TtvnMMAction *action = FormAction(FTDIFormList[size_t(AIndex)]->Form);
        // Read beforehand, since the screen and its command may be out of reach after the removal.
        const QString packageFile = action ? action->PackageFile() : QString();
        removed = RemoveTab(AIndex, AForced);
        if (removed) {
            if (FTabControlContainer)
                FTabControlContainer->setVisible(!FTDIFormList.empty());
            DoAfterCloseTab();
            UnloadModule(packageFile);
        }
    } catch (const std::exception &error) {
        removed = false;
        // The application's own exceptions carry their text as a QString; for others the plain
        // what() text is converted.
        const auto *exception = dynamic_cast<const Exception *>(&error);
        ShowErrorBox(exception ? exception->Message() : QString::fromLocal8Bit(error.what()));
    }
    DoAfterCloseTabAttempt();
    // Runs after a refused close too, which brings the active screen back to the front with the
    // focus.
    if (!FTDIFormList.empty())
        TabChanged();
    return removed;
}

// --- tab control events -------------------------------------------------------------------

void TSharedTDIManager::NotifyTabChange(bool ABefore)
{
    // Every form, and every object a form owns, that wants to hear of it.
    QList<QPointer<QObject>> listeners;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (dynamic_cast<ITDIManagerChangeNotification *>(static_cast<QObject *>(window)))
            listeners.append(window);
        const QList<QObject *> owned = window->findChildren<QObject *>();
        for (QObject *object : owned)
            if (dynamic_cast<ITDIManagerChangeNotification *>(object))
                listeners.append(object);
    }
    for (const QPointer<QObject> &listener : listeners) {
        auto *notification = dynamic_cast<ITDIManagerChangeNotification *>(listener.data());
        if (!notification)
            continue;
        if (ABefore)
            notification->BeforeTabChange();
        else
            notification->AfterTabChange();
    }
}

// Asked while the strip still stands on the tab being left, so GetActiveForm gives the leaving
// screen. A locked strip refuses before anyone is notified.
void TSharedTDIManager::TabChanging(bool &AAllowChange)
{
    if (!FAllowTabChange) {
        AAllowChange = false;
        return;
    }
    NotifyTabChange(true);
    QWidget *leaving = GetActiveForm();
    if (leaving && FTDIManagerState != msClosingForm) {
        if (auto *shared = dynamic_cast<TfrmBaseShared *>(leaving); shared && shared->OnDeactivate)
            shared->OnDeactivate(shared);
        leaving->hide();
    }
}

// Activates the screen of the current tab: to the front, refresh if marked as changed, OnActivate,
// the listeners, then show and focus. Focus comes last because an invisible screen cannot take it.
// The screen may be freed in any of these hooks, so the pointer is tested again before it is used.
void TSharedTDIManager::TabChanged()
{
    QPointer<QWidget> form = GetActiveForm();
    if (!form)
        return;
    form->raise();
    DoTabActivated(form);
    if (auto *shared = dynamic_cast<IBaseShared *>(form.data()); shared && shared->GetDataHasChanged()) {
        shared->SetDataHasChanged(false);
        shared->RefreshData();
    }
    if (auto *shared = dynamic_cast<TfrmBaseShared *>(form.data()); shared && shared->OnActivate)
        shared->OnActivate(shared);
    NotifyTabChange(false);
    if (form) {
        form->show();
        FocusScreen(form);
    }
}

void TSharedTDIManager::TabMouseUp(int AIndex, Qt::MouseButton AButton)
{
    if (AButton != Qt::RightButton || !FTabControl || !FTabControlPopupMenu)
        return;
    // The menu's commands work on the active tab, so the clicked one is selected first, with the
    // usual questions. If that is refused no menu appears, as it would act on a different tab.
    if (!FTabControl->SelectTabByUser(AIndex))
        return;
    const QRect tab = FTabControl->TabBar()->tabRect(AIndex);
    FTabControlPopupMenu->popup(FTabControl->TabBar()->mapToGlobal(tab.topLeft()));
}
