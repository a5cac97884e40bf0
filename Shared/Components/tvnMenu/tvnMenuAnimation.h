#pragma once
// Directions in which popup views slide open (a set of flags), and the show animation of
// popup windows: a fade-in by window opacity or a slide-in by window mask over a snapshot.
// One animation runs at a time; it is driven by a timer on the GUI thread.

#include <QObject>
#include <QPoint>

#include <functional>

class QWidget;

enum TtvnAnimationDirectionFlag : unsigned { adLeft = 1, adRight = 2, adDown = 4, adUp = 8 };
using TtvnAnimationDirection = unsigned;

// Tells when an animation is over (the window is shown in full).
class TtvnAnimationNotifier : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void finished(QWidget *AWindow);
};
TtvnAnimationNotifier *AnimationNotifier();

// Finishes whatever animation runs, then animates the shown window Wnd for Duration
// milliseconds: Blend fades it in from opacity 32/255 in steps of 16; otherwise it slides
// in from the sides named by Direction.
void AnimateShowWindow(QWidget *Wnd, int Duration, bool Blend, TtvnAnimationDirection Direction);
// One round of the animation's loop: reads the clock and the cursor, shows the next level
// when one is due and schedules the next round. The timer calls it.
void AnimationTick();
// Shows the current level; nothing when AGeneration is not the running animation's.
void AnimationStep(int AGeneration);
// Ends the running animation when it belongs to Wnd (any, for nil) and finishes it.
void StopWindowAnimation(QWidget *Wnd = nullptr);
// Shows the window in full, frees the snapshot and emits finished.
void FinishWindowAnimation();

// State, for tests and callers that wait.
bool AnimationRunning();
QWidget *AnimatedWindow();
int AnimationAlpha();
int AnimationGeneration();

// The clock (milliseconds) and the cursor position the animation reads; nil restores the
// system's. Tests replace them.
void SetAnimationClock(std::function<qint64()> AClock);
void SetAnimationCursor(std::function<QPoint()> ACursor);
