#pragma once
// Keeps top-level windows inside the usable area of their screen. A window keeps the size its
// form asks for where that fits; on a small screen or at a large scale it shrinks to the
// area, and the part of it that cannot shrink scrolls.

#include <QMargins>
#include <QRect>

class QBoxLayout;
class QScrollArea;
class QWidget;

// The available geometry (without task bars) of the screen the window is on, or will be on:
// its own screen once placed, else its parent's, else the primary screen.
QRect AvailableGeometryFor(const QWidget *AWindow);

// The window frame around the client area: the real one once the window is shown, else that
// of the parent's window, else that of any shown top-level window.
QMargins WindowFrameMargins(const QWidget *AWindow);

// The largest client size whose frame fits in the available geometry.
QSize AvailableClientSize(const QWidget *AWindow);

// Shrinks the window where it is larger than the available area (never below its minimum
// size) and moves it so that its frame lies inside that area, as near to where it was as
// possible.
void FitWindowToScreen(QWidget *AWindow);

// When the window's minimum size is larger than the available area, puts AContent (an item
// of ALayout) inside a scroll area in its place, so the window can shrink and the rest of it
// (the buttons) stays reachable. The content keeps its minimum size (its fields keep the room
// their values need) and scrolls; the window grows towards the size the content needs as far
// as the area allows. Returns the scroll area, or nil when nothing had to change.
QScrollArea *ScrollWhenTooLarge(QWidget *AWindow, QBoxLayout *ALayout, QWidget *AContent);

// Grows the window so that the content of AScroll needs no scroll bars, as far as the
// available area allows (never shrinks it).
void GrowToContent(QWidget *AWindow, QScrollArea *AScroll);

// ScrollWhenTooLarge and FitWindowToScreen now, and again whenever the window's content
// needs more room later (its lists and record arrive after it is shown).
void KeepFittedToScreen(QWidget *AWindow, QBoxLayout *ALayout, QWidget *AContent);
