/*
 * Shows a window gradually, by fading it in or by sliding a snapshot of it into view. One
 * animation runs at a time, and its state is shared by all functions here. AnimateShowWindow fills
 * the state and starts a single-shot timer; AnimationTick turns elapsed time into a level, lets
 * AnimationStep apply it and sets the timer again. The end, whether by time, mouse or request,
 * goes through FinishWindowAnimation, which restores the window and emits finished. If the window
 * is destroyed, the state is just cleared and no signal is sent.
 */
#include "tvnMenuAnimation.h"

#include "tvnText.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

namespace {

// Covers the window while it slides: the snapshot moved by the current offset.
class TSnapshotCover : public QWidget
{
public:
    TSnapshotCover(QWidget *AWindow, const QPixmap &ASnapshot) : QWidget(AWindow), FSnapshot(ASnapshot)
    {
        // Clicks go through the cover to the window below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(AWindow->rect());
    }
    void SetOffset(const QPoint &AOffset)
    {
        FOffset = AOffset;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(FOffset, FSnapshot);
    }

private:
    QPixmap FSnapshot;
    QPoint FOffset;
};

struct TAnimation
{
    QPointer<QWidget> Window;
    QWidget *RawWindow = nullptr;   // compared only, never touched once the window is gone
    int Duration = 0;
    bool UseBlend = false;
    int Alpha = 0;
    QPixmap Snapshot;
    QPointer<TSnapshotCover> Cover;
    QRect ClientRect;
    int Width = 0;
    int Height = 0;
    QPoint LastCursor;
    TtvnAnimationDirection Direction = 0;
    qint64 Start = 0;
    bool Running = false;
    QMetaObject::Connection Destroyed;
};

TAnimation &State()
{
    static TAnimation state;
    return state;
}

int &Generation()
{
    static int generation = 0;
    return generation;
}

QTimer &Timer()
{
    // Created on first use, with the notifier as parent. Being single-shot, it runs on only as
    // long as each tick starts it again.
    static QTimer *timer = [] {
        auto *t = new QTimer(AnimationNotifier());
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, [] { AnimationTick(); });
        return t;
    }();
    return *timer;
}

std::function<qint64()> &Clock()
{
    static std::function<qint64()> clock;
    return clock;
}

std::function<QPoint()> &Cursor()
{
    static std::function<QPoint()> cursor;
    return cursor;
}

qint64 Now()
{
    // A clock that was set replaces the real one. Only differences between two readings are used,
    // so its zero point does not matter.
    if (Clock())
        return Clock()();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

QPoint CursorNow()
{
    return Cursor() ? Cursor()() : QCursor::pos();
}

// Forgets the animation without touching its window (which is gone or finished).
void Clear()
{
    Timer().stop();
    TAnimation &s = State();
    // The connection has to be cut before the state is overwritten, as the handle is lost with it.
    if (s.Destroyed)
        QObject::disconnect(s.Destroyed);
    s = TAnimation();
}

} // namespace

TtvnAnimationNotifier *AnimationNotifier()
{
    static auto *notifier = new TtvnAnimationNotifier;
    return notifier;
}

void AnimateShowWindow(QWidget *Wnd, int Duration, bool Blend, TtvnAnimationDirection Direction)
{
    // Null matches any window, so a running animation is completed and announced before the new
    // one begins.
    StopWindowAnimation(nullptr);
    Clear();
    // Every start is a new generation: a late round of an earlier one changes nothing.
    ++Generation();
    if (!Wnd)
        return;
    TAnimation &s = State();
    s.Window = Wnd;
    s.RawWindow = Wnd;
    s.Duration = Duration;
    s.UseBlend = Blend;
    s.Direction = Direction;
    s.LastCursor = CursorNow();
    // In global coordinates, like the cursor position it is tested against. Taken once, so it does
    // not follow a window that moves during the animation.
    s.ClientRect = QRect(Wnd->mapToGlobal(QPoint(0, 0)), Wnd->size());
    s.Width = Wnd->width();
    s.Height = Wnd->height();
    // Grabbed before the cover exists, or the cover would be in the picture.
    s.Snapshot = Wnd->grab();
    s.Running = true;
    s.Destroyed = QObject::connect(Wnd, &QObject::destroyed, AnimationNotifier(), [](QObject *AWindow) {
        if (State().RawWindow == AWindow)
            Clear();
    });
    if (s.UseBlend) {
        s.Alpha = 32;
        Wnd->setWindowOpacity(s.Alpha / 255.0);
        if (!Wnd->isVisible())
            Wnd->show();
    } else {
        s.Alpha = 0;
        s.Cover = new TSnapshotCover(Wnd, s.Snapshot);
        // Moves the snapshot wholly outside the cover.
        s.Cover->SetOffset(QPoint(-s.Width, -s.Height));
        s.Cover->show();
        s.Cover->raise();
        // Nothing of the window shows before the first step. A hidden window stays hidden
        // until then: without a compositor the opacity means nothing, and only the mask of
        // the first step keeps the rest of it unseen.
        Wnd->setWindowOpacity(0.0);
    }
    s.Start = Now();
    Timer().start(0);
}

void AnimationTick()
{
    TAnimation &s = State();
    if (!s.Running)
        return;
    const qint64 elapsed = Now() - s.Start;
    // The level runs from 0 to 255 over Duration, and elapsed is capped so that it fits an int.
    // Rounding down to a multiple of 16 limits the number of repaints: 100 ms of 510 gives level
    // 50 and step 48.
    const int level = tvn::MulDiv(255, int(qMin<qint64>(elapsed, 1 << 30)), s.Duration);
    const int step = level & ~15;
    if (step < 0 || step >= 255 || elapsed >= s.Duration) {
        StopWindowAnimation(s.Window.data());
        return;
    }
    const QPoint cursor = CursorNow();
    // Only a cursor that has moved counts, so one that rested over the window from the start does
    // not end the animation.
    if (cursor != s.LastCursor) {
        // Moving the mouse into the window ends the animation at once.
        if (s.ClientRect.contains(cursor)) {
            StopWindowAnimation(s.Window.data());
            return;
        }
        s.LastCursor = cursor;
    }
    if (step > s.Alpha) {
        s.Alpha = step;
        AnimationStep(Generation());
        Timer().start(0);
        return;
    }
    // Waits until the level reaches the next multiple of 16. With Alpha 48, level 50 and Duration
    // 510 that is 14 levels, or 28 ms. The minimum of 1 keeps the delay positive.
    Timer().start(qMax(1, tvn::MulDiv(s.Alpha + 16 - level, s.Duration, 255)));
}

void AnimationStep(int AGeneration)
{
    TAnimation &s = State();
    if (AGeneration != Generation() || !s.Running || !s.Window)
        return;
    QWidget *w = s.Window.data();
    if (s.UseBlend) {
        w->setWindowOpacity(s.Alpha / 255.0);
        return;
    }
    const int h = s.Height, wd = s.Width;
    int dy = 0, dx = 0;
    // The offset shrinks to 0 as Alpha grows: height 510 at Alpha 48 gives 96 - 510 = -414, so the
    // lowest 96 rows of the snapshot appear at the top. Down wins over up and right over left; an
    // axis without a direction stays at 0.
    if (s.Direction & adDown)
        dy = tvn::MulDiv(h, s.Alpha, 255) - h;
    else if (s.Direction & adUp)
        dy = h - tvn::MulDiv(h, s.Alpha, 255);
    if (s.Direction & adRight)
        dx = tvn::MulDiv(wd, s.Alpha, 255) - wd;
    else if (s.Direction & adLeft)
        dx = wd - tvn::MulDiv(wd, s.Alpha, 255);
    // The part of the moved snapshot that lies inside the window. It becomes the mask, so the area
    // not yet covered stays unseen.
    const QRegion region = QRegion(dx, dy, wd, h) & QRegion(0, 0, wd, h);
    if (s.Cover)
        s.Cover->SetOffset(QPoint(dx, dy));
    // A tiny window can round to nothing, as a width of 1 does at Alpha 16, and is then kept
    // unseen by its opacity.
    if (region.isEmpty()) {
        w->setWindowOpacity(0.0);
    } else {
        w->setMask(region);
        w->setWindowOpacity(1.0);
        // A window that waited for its first step shows now, already cut to it.
        if (!w->isVisible())
            w->show();
    }
}

void StopWindowAnimation(QWidget *Wnd)
{
    TAnimation &s = State();
    // A request for a window other than the animated one leaves the animation running.
    if (!s.Running || (Wnd && Wnd != s.RawWindow))
        return;
    Timer().stop();
    FinishWindowAnimation();
}

void FinishWindowAnimation()
{
    TAnimation &s = State();
    if (!s.Running)
        return;
    // A copy of the guard, since Clear wipes the state and the window is still needed for the
    // signal.
    QPointer<QWidget> window = s.Window;
    if (window) {
        if (!s.UseBlend)
            window->clearMask();
        window->setWindowOpacity(1.0);
        delete s.Cover.data();
        if (!window->isVisible())
            window->show();
        window->update();
    }
    // Cleared before the signal, so that a handler of finished can start a new animation without
    // having it wiped here.
    Clear();
    if (window)
        Q_EMIT AnimationNotifier()->finished(window.data());
}

bool AnimationRunning()
{
    return State().Running;
}

QWidget *AnimatedWindow()
{
    return State().Window.data();
}

int AnimationAlpha()
{
    return State().Alpha;
}

int AnimationGeneration()
{
    return Generation();
}

void SetAnimationClock(std::function<qint64()> AClock)
{
    // An empty function brings back the real clock. A change during an animation would mix two
    // time bases, as Start was read from the earlier one.
    Clock() = std::move(AClock);
}

void SetAnimationCursor(std::function<QPoint()> ACursor)
{
    Cursor() = std::move(ACursor);
}
