#pragma once
// A small notification window (a toast) that slides up at the bottom right of the screen,
// stays until the user moves the mouse and then fades out. A status-bar popup panel opens
// it with its settings. The slide and the fade run as timed steps on the GUI thread; the
// clock and the cursor position can be replaced, so tests step through time.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>

class QFontMetrics;
class QLabel;
class QTimer;
class TtvnPopupPanelSettings;

// Where the toast starts (just below the screen, at its right) and where the slide ends
// (its bottom one pixel above the work area's bottom); Steps pixels of one step each.
struct TStatusBarPopupPlacement
{
    QPoint Start;
    QPoint End;
    int Steps = 0;
};
TStatusBarPopupPlacement StatusBarPopupPlacement(const QRect &AScreen, const QRect &AWorkArea, const QSize &AWindowSize);
// The window size for the text: the measured width + 32 (at least 200), the measured
// height + 54 (at least 70), so every line fits below the title.
QSize StatusBarPopupSize(const QFontMetrics &ATextMetrics, const QString &AText);

class TfrmStatusBarPopup : public QWidget
{
    Q_OBJECT
public:
    enum TTimerState { tsShowing, tsWaitingForMouse };

    // The clock (milliseconds, never going back) and the cursor position the toast reads.
    struct TEnvironment
    {
        std::function<qint64()> Now;
        std::function<QPoint()> CursorPos;
    };
    static void SetEnvironment(const TEnvironment &AEnvironment);
    static void ResetEnvironment();

    static constexpr int CAlpha = 224;
    static constexpr int CShowTime = 3000;
    static constexpr int CMouseCheckTime = 250;
    static constexpr int CSlideStepTime = 2;
    static constexpr int CFadeStepTime = 3;

    explicit TfrmStatusBarPopup(QWidget *AParent = nullptr);
    ~TfrmStatusBarPopup() override;

    // Creates the toast with AOwner as owner, applies the settings (copied: the toast keeps
    // no reference to them) and shows it. The toast frees itself after its fade.
    static TfrmStatusBarPopup *Popup(QObject *AOwner, const TtvnPopupPanelSettings &ASettings);

    void ApplySettings(const TtvnPopupPanelSettings &ASettings);
    // Shows the toast without activating it and starts the slide for that screen.
    void ShowOn(const QRect &AScreen, const QRect &AWorkArea);

    // Does what is due at the clock's current time: a slide or fade step, the state timer.
    void Poll();
    // Starts the fade-out; nothing when it already runs.
    void StartFadeOut();

    TTimerState TimerState() const { return FTimerState; }
    bool Sliding() const { return FSliding; }
    bool Fading() const { return FFading; }
    int Alpha() const { return FAlpha; }
    TStatusBarPopupPlacement Placement() const { return FPlacement; }
    // When the state timer is due next (clock time), while it runs.
    qint64 StateDue() const { return FStateDue; }
    bool StateTimerActive() const { return FStateTimerActive; }

    QWidget *Shape1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblText = nullptr;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    static qint64 Now();
    static QPoint CursorPos();
    void StartStateTimer(qint64 AInterval);
    void Schedule();
    void SetAlpha(int AValue);
    void LayoutElements();

    QTimer *FPulse = nullptr;
    TStatusBarPopupPlacement FPlacement;
    QPoint FCursorPos;
    TTimerState FTimerState = tsShowing;
    bool FSliding = false;
    qint64 FSlideStart = 0;
    bool FStateTimerActive = false;
    qint64 FStateDue = 0;
    bool FFading = false;
    qint64 FFadeStart = 0;
    int FFadeStartAlpha = CAlpha;
    int FAlpha = CAlpha;
    bool FClosing = false;
};
