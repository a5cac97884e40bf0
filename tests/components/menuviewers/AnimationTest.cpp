// The popup show animation with an injected clock and cursor: blend levels, slide masks
// per direction, ending early, a second start, stale steps, zero duration and a window
// freed while it animates.

#include "tvnMenuAnimation.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Replaces the animation's clock and cursor with two members, so a test decides what time it is
// and where the mouse stands. Both hooks are global, which is why TearDown has to put them back.
class AnimationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAnimationClock([this] { return now; });
        SetAnimationCursor([this] { return cursor; });
    }
    void TearDown() override
    {
        // Ends a run that a test left behind before the hooks go. The two lambdas capture this
        // fixture and must not be called after it is destroyed.
        StopWindowAnimation(nullptr);
        SetAnimationClock(nullptr);
        SetAnimationCursor(nullptr);
    }
    std::unique_ptr<QWidget> Window(QRect AGeometry = QRect(200, 200, 100, 60))
    {
        auto w = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        w->setGeometry(AGeometry);
        w->show();
        return w;
    }
    // Starts with the clock at the start time.
    void Start(QWidget *AWindow, int ADuration, bool ABlend, TtvnAnimationDirection ADirection)
    {
        // The clock has to be set before the call, so that the animation takes 1000 as its
        // starting time.
        now = start;
        AnimateShowWindow(AWindow, ADuration, ABlend, ADirection);
    }
    // Advances the clock to AT milliseconds after the start and runs one round.
    void At(qint64 AT)
    {
        // AT counts from the start, not from the previous call: At(Ms(16)) followed by At(Ms(32))
        // stands at 19 ms, not 29.
        now = start + AT;
        AnimationTick();
    }

    qint64 start = 1000;
    qint64 now = 1000;
    QPoint cursor = QPoint(5, 5);
};

// Adding 254 before dividing by 255 rounds up. For level 48, 7454 / 255 gives 29 ms; at 28 ms the
// level would be only 47.6.
int Ms(int ALevel)
{
    // The first whole millisecond at which the level reaches ALevel over 150 ms.
    return (ALevel * 150 + 254) / 255;
}

} // namespace

TEST_F(AnimationFixture, BlendRisesInStepsOfSixteenThenShowsInFull)
{
    auto w = Window();
    QSignalSpy finished(AnimationNotifier(), &TtvnAnimationNotifier::finished);
    Start(w.get(), 150, true, adDown);
    // The first value is read straight after Start, before any round has run: a blend is already
    // visible at level 32.
    QList<int> shown{qRound(w->windowOpacity() * 255)};
    At(0);
    for (int level = 48; level <= 240; level += 16) {
        At(Ms(level));
        shown << qRound(w->windowOpacity() * 255);
    }
    QList<int> expected{32};
    for (int level = 48; level <= 240; level += 16)
        expected << level;
    // 32 plus the thirteen levels from 48 to 240 make fourteen values.
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(AnimationRunning());
    At(150);
    EXPECT_FALSE(AnimationRunning());
    EXPECT_DOUBLE_EQ(w->windowOpacity(), 1.0);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<QWidget *>(), w.get());
}

TEST_F(AnimationFixture, SlideUncoversFromEachDirection)
{
    struct Case { TtvnAnimationDirection dir; QRect first; };
    // At level 16 of a 100 x 60 window: 16/255 of 60 is 4, of 100 is 6.
    const Case cases[] = {
        {adDown, QRect(0, 0, 100, 4)},
        {adUp, QRect(0, 56, 100, 4)},
        {adRight, QRect(0, 0, 6, 60)},
        {adLeft, QRect(94, 0, 6, 60)},
        {adDown | adRight, QRect(0, 0, 6, 4)},
        {adDown | adUp, QRect(0, 0, 100, 4)},     // down wins
        {adLeft | adRight, QRect(0, 0, 6, 60)},   // right wins
        {0, QRect(0, 0, 100, 60)},                // no direction: all at the first step
    };
    for (const Case &c : cases) {
        // A new window for each case, so no mask or opacity carries over from the one before.
        auto w = Window();
        Start(w.get(), 150, false, c.dir);
        EXPECT_DOUBLE_EQ(w->windowOpacity(), 0.0) << c.dir;   // nothing before the first step
        At(Ms(16));
        EXPECT_EQ(AnimationAlpha(), 16);
        EXPECT_EQ(w->mask().boundingRect(), c.first) << c.dir;
        EXPECT_DOUBLE_EQ(w->windowOpacity(), 1.0);
        At(Ms(128));
        // Greater or equal, because the case without a direction already shows its full 100 x 60
        // at the first step and cannot grow.
        EXPECT_GE(w->mask().boundingRect().width() * w->mask().boundingRect().height(), c.first.width() * c.first.height());
        At(150);
        // An empty mask means the window is no longer clipped at all.
        EXPECT_TRUE(w->mask().isEmpty()) << c.dir;
        EXPECT_FALSE(AnimationRunning());
    }
}

TEST_F(AnimationFixture, CursorEnteringTheWindowEndsTheSlide)
{
    auto w = Window();
    // The cursor is compared in screen coordinates, so the point is mapped out of the window.
    const QPoint inside = w->mapToGlobal(QPoint(50, 30));
    Start(w.get(), 150, false, adDown);
    At(Ms(16));
    cursor = QPoint(5, 5);   // unchanged
    At(Ms(32));
    EXPECT_TRUE(AnimationRunning());
    cursor = QPoint(30, 500);   // moved, but outside
    At(Ms(48));
    EXPECT_TRUE(AnimationRunning());
    cursor = inside;
    // Ms(52) is 31 ms, long before the end at 150 and short of the next step at level 64, so only
    // the cursor can have ended the slide.
    At(Ms(52));
    EXPECT_FALSE(AnimationRunning());
    EXPECT_TRUE(w->mask().isEmpty());
    EXPECT_DOUBLE_EQ(w->windowOpacity(), 1.0);
}

TEST_F(AnimationFixture, SecondStartFinishesTheFirstAndStaleStepsDoNothing)
{
    auto first = Window();
    auto second = Window(QRect(400, 200, 80, 80));
    QSignalSpy finished(AnimationNotifier(), &TtvnAnimationNotifier::finished);
    Start(first.get(), 150, false, adRight);
    At(Ms(16));
    const int generation = AnimationGeneration();
    Start(second.get(), 150, true, 0);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<QWidget *>(), first.get());
    EXPECT_TRUE(first->mask().isEmpty());
    EXPECT_DOUBLE_EQ(first->windowOpacity(), 1.0);
    EXPECT_EQ(AnimatedWindow(), second.get());
    EXPECT_EQ(AnimationGeneration(), generation + 1);
    const double before = second->windowOpacity();
    // Steps carry the generation they were made for. This one is out of date, so it may change
    // neither the new window nor the finished one.
    AnimationStep(generation);   // a late step of the first animation
    EXPECT_DOUBLE_EQ(second->windowOpacity(), before);
    EXPECT_TRUE(first->mask().isEmpty());
}

TEST_F(AnimationFixture, ZeroDurationEndsAtTheFirstRound)
{
    // The spy is created anew in each pass, so its count starts at zero for both kinds of
    // animation.
    for (const bool blend : {true, false}) {
        auto w = Window();
        QSignalSpy finished(AnimationNotifier(), &TtvnAnimationNotifier::finished);
        Start(w.get(), 0, blend, adDown);
        At(0);
        EXPECT_FALSE(AnimationRunning());
        EXPECT_EQ(finished.count(), 1);
        EXPECT_DOUBLE_EQ(w->windowOpacity(), 1.0);
    }
}

TEST_F(AnimationFixture, WindowFreedWhileAnimatingIsNeverTouched)
{
    for (const bool blend : {true, false}) {
        auto w = Window();
        QSignalSpy finished(AnimationNotifier(), &TtvnAnimationNotifier::finished);
        Start(w.get(), 150, blend, adDown);
        At(Ms(16));
        w.reset();
        // Checked before any further round: destroying the window ends the run at once.
        EXPECT_FALSE(AnimationRunning());
        At(Ms(64));
        // Uses the current generation, so the step is not turned away merely for being late.
        AnimationStep(AnimationGeneration());
        StopWindowAnimation(nullptr);
        // A window that was freed is never reported as finished.
        EXPECT_EQ(finished.count(), 0);
    }
}

TEST_F(AnimationFixture, TimerDrivesTheAnimationToItsEndOnItsOwn)
{
    SetAnimationClock(nullptr);
    // A fixed point off the screen, so the real mouse cannot end the animation early.
    SetAnimationCursor([] { return QPoint(-100, -100); });
    auto w = Window();
    QSignalSpy finished(AnimationNotifier(), &TtvnAnimationNotifier::finished);
    Start(w.get(), 60, true, 0);
    // No round is run by hand here. wait spins the event loop, so the animation's own timer has to
    // finish the 60 ms run within two seconds.
    EXPECT_TRUE(finished.wait(2000));
    EXPECT_DOUBLE_EQ(w->windowOpacity(), 1.0);
}
