/*
 * Keeps a top-level window within the free area of its screen. The size left for the client area
 * is that area minus the window's frame, measured or estimated. Content whose minimum exceeds it
 * is moved from the window's box layout into a scroll area; then the window is sized and moved
 * inside the area. An event filter owned by the window repeats this when a later layout request
 * arrives, from then on growing the window towards the content if it already scrolls.
 */
#include "tvnWindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// The thickness of the frame on each side: with the frame starting at x = 100 and the client area
// at x = 108, the left margin is 8.
QMargins FrameOf(const QWidget *AWindow)
{
    const QRect frame = AWindow->frameGeometry();
    const QRect client = AWindow->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// Fits its window again when what the window shows needs more room later (a list or the
// record arrives after the window is shown).
class TWindowFitWatcher : public QObject
{
public:
    TWindowFitWatcher(QWidget *AWindow, QBoxLayout *ALayout, QWidget *AContent)
        : QObject(AWindow), FWindow(AWindow), FLayout(ALayout), FContent(AContent)
    {
        // The window is the watcher's parent, so the watcher is deleted with it.
        AWindow->installEventFilter(this);
        Watch();
    }

protected:
    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        Q_UNUSED(AObject);
        // A burst of layout requests leads to one refit. The zero timer runs it from the event
        // loop, after the current event has been delivered, and FPending blocks further timers
        // until then.
        if (AEvent->type() == QEvent::LayoutRequest && !FPending) {
            FPending = true;
            QTimer::singleShot(0, this, [this] {
                FPending = false;
                Refit();
            });
        }
        return false;
    }

private:
    // QScrollArea makes its widget a child of the viewport, so the scroll area is the content's
    // grandparent. Null while the content still sits directly in the window's layout.
    QScrollArea *Scroll() const
    {
        return FContent && FContent->parentWidget() ? qobject_cast<QScrollArea *>(FContent->parentWidget()->parentWidget())
                                                    : nullptr;
    }
    // Inside a scroll area the content's minimum no longer raises that of the window's layout, so
    // the viewport and the content are watched too.
    void Watch()
    {
        if (QScrollArea *scroll = Scroll()) {
            scroll->viewport()->installEventFilter(this);
            FContent->installEventFilter(this);
        }
    }
    void Refit()
    {
        if (!FWindow || !FContent || !FWindow->isVisible())
            return;
        // Content that has just been wrapped has new objects to watch and the window is already
        // resized; content wrapped earlier only needs the window to grow.
        if (!Scroll() && ScrollWhenTooLarge(FWindow, FLayout, FContent))
            Watch();
        else if (QScrollArea *scroll = Scroll())
            GrowToContent(FWindow, scroll);
        FitWindowToScreen(FWindow);
    }

    // Guarded pointers: each turns null if its object dies before the watcher, which Refit and
    // ScrollWhenTooLarge check.
    QPointer<QWidget> FWindow;
    QPointer<QBoxLayout> FLayout;
    QPointer<QWidget> FContent;
    bool FPending = false;
};

} // namespace

// Only enlarges the window, by what the viewport lacks. A 300 high window whose 200 high viewport
// shows content needing 260 becomes 360 high, or 340 if the screen has room for no more.
void GrowToContent(QWidget *AWindow, QScrollArea *AScroll)
{
    if (!AWindow || !AScroll || !AScroll->widget())
        return;
    const QSize room = AvailableClientSize(AWindow);
    const QSize content = AScroll->widget()->minimumSizeHint().expandedTo(AScroll->widget()->minimumSize());
    const QSize viewport = AScroll->viewport()->size();
    QSize wanted = AWindow->size();
    wanted.rwidth() += std::max(0, content.width() - viewport.width());
    wanted.rheight() += std::max(0, content.height() - viewport.height());
    const QSize grown = AWindow->size().expandedTo(wanted.boundedTo(room));
    if (grown != AWindow->size())
        AWindow->resize(grown);
}

void KeepFittedToScreen(QWidget *AWindow, QBoxLayout *ALayout, QWidget *AContent)
{
    if (!AWindow || !ALayout || !AContent)
        return;
    ScrollWhenTooLarge(AWindow, ALayout, AContent);
    FitWindowToScreen(AWindow);
    // Created after the first wrapping, so that its constructor already finds the scroll area.
    new TWindowFitWatcher(AWindow, ALayout, AContent);
}

QRect AvailableGeometryFor(const QWidget *AWindow)
{
    const QScreen *screen = nullptr;
    if (AWindow) {
        const QWidget *parent = AWindow->parentWidget() ? AWindow->parentWidget()->window() : nullptr;
        // A window neither shown nor explicitly moved has no meaningful screen of its own yet, so
        // a visible parent's screen is preferred.
        if (AWindow->isVisible() || AWindow->testAttribute(Qt::WA_Moved))
            screen = AWindow->screen();
        if (!screen && parent && parent->isVisible())
            screen = parent->screen();
        if (!screen)
            screen = AWindow->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins WindowFrameMargins(const QWidget *AWindow)
{
    if (!AWindow)
        return QMargins();
    if (AWindow->isVisible() && AWindow->testAttribute(Qt::WA_WState_Created))
        return FrameOf(AWindow);
    // Before the first show the window system has not framed the window yet: it will get the
    // frame its siblings have.
    const QWidget *parent = AWindow->parentWidget() ? AWindow->parentWidget()->window() : nullptr;
    if (parent && parent->isVisible())
        return FrameOf(parent);
    // Popups, tool tips and frameless windows are passed over, as their frames say nothing about
    // an ordinary window's.
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w != AWindow && w->isVisible() && !(w->windowFlags() & Qt::FramelessWindowHint) &&
            (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            return FrameOf(w);
    return QMargins();
}

QSize AvailableClientSize(const QWidget *AWindow)
{
    const QRect area = AvailableGeometryFor(AWindow);
    const QMargins m = WindowFrameMargins(AWindow);
    // An area of 1920 x 1040 with margins of 8 left, right and bottom and 31 on top leaves 1904 x
    // 1001. The result is at least 1 x 1.
    return QSize(std::max(1, area.width() - m.left() - m.right()), std::max(1, area.height() - m.top() - m.bottom()));
}

void FitWindowToScreen(QWidget *AWindow)
{
    if (!AWindow || !AWindow->isWindow())
        return;
    const QRect area = AvailableGeometryFor(AWindow);
    if (area.isEmpty())
        return;
    if (AWindow->isMaximized() || AWindow->isFullScreen())
        return;
    const QMargins m = WindowFrameMargins(AWindow);
    const QSize room = AvailableClientSize(AWindow);
    // The layout's minimum is a floor the window system would enforce anyway.
    const QSize minimum = AWindow->minimumSize();
    QSize size = AWindow->size();
    // The minimum is applied last, so it wins over the room on the screen.
    size = size.boundedTo(room).expandedTo(minimum);
    if (size != AWindow->size())
        AWindow->resize(size);
    // Its frame inside the area: from the right and bottom first, so the top-left corner (the
    // title bar) wins when the window is larger still.
    QPoint pos = AWindow->pos();   // the frame's top-left corner
    const int frameWidth = size.width() + m.left() + m.right();
    const int frameHeight = size.height() + m.top() + m.bottom();
    // QRect::right() is the last pixel inside, hence the + 1. In an area from 0 to 1919, a frame
    // 800 wide at x = 1300 moves to 1120; one 2000 wide would get -80 and is held at 0.
    pos.setX(std::max(area.left(), std::min(pos.x(), area.right() + 1 - frameWidth)));
    pos.setY(std::max(area.top(), std::min(pos.y(), area.bottom() + 1 - frameHeight)));
    if (pos != AWindow->pos())
        AWindow->move(pos);
}

// Returns the scroll area only when this call creates one; null means the content fits, an
// argument is missing or the layout does not hold the content.
QScrollArea *ScrollWhenTooLarge(QWidget *AWindow, QBoxLayout *ALayout, QWidget *AContent)
{
    if (!AWindow || !ALayout || !AContent || qobject_cast<QScrollArea *>(AContent->parentWidget()))
        return nullptr;
    // Also ends a repeated call, since wrapped content has left the layout.
    if (ALayout->indexOf(AContent) < 0)
        return nullptr;
    const QSize room = AvailableClientSize(AWindow);
    // Brings the layout up to date before its minimum is read.
    ALayout->activate();
    const QSize needed = ALayout->totalMinimumSize();
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return nullptr;
    auto *scroll = new QScrollArea(AContent->parentWidget());
    scroll->setObjectName(AContent->objectName() + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Stretch and index must be read before removeWidget, after which the layout no longer knows
    // the content.
    const int stretch = ALayout->stretch(ALayout->indexOf(AContent));
    const int index = ALayout->indexOf(AContent);
    ALayout->removeWidget(AContent);
    ALayout->insertWidget(index, scroll, std::max(stretch, 1));
    scroll->setWidget(AContent);
    // Changing a widget's parent hides it.
    AContent->show();
    ALayout->activate();
    // The window takes the room its content needs, as far as the screen has it: less room
    // would squeeze nothing (the content keeps its minimum) but hide more behind the scroll bars.
    QSize wanted = needed;
    // A vertical bar takes width and a horizontal one height. Needing 600 x 1200 with room for
    // 1904 x 1001 and a bar 17 wide, a smaller window becomes 617 x 1001.
    if (needed.height() > room.height())
        wanted.rwidth() += scroll->verticalScrollBar()->sizeHint().width();
    if (needed.width() > room.width())
        wanted.rheight() += scroll->horizontalScrollBar()->sizeHint().height();
    const QSize grown = AWindow->size().expandedTo(wanted).boundedTo(room);
    if (grown != AWindow->size())
        AWindow->resize(grown);
    return scroll;
}
