#pragma once
// The "Please Wait..." window of the busy manager (TfrmRestBusy) and its owner TBusy, which
// makes the window on the first ShowBusy and frees it on HideBusy.
//
// The window stays on top, never takes the focus (only its cancel button answers the mouse),
// and hides while the application is inactive.

#include "RestServer.Base.BusyManager.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QMovie;
class QProgressBar;
class QPushButton;

enum TBusyAVIPosition { bapTop, bapLeft };

class TfrmRestBusy : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Gap = 6;

    explicit TfrmRestBusy(QWidget *AParent = nullptr);
    ~TfrmRestBusy() override;

    // Shows a line for each non-empty text, the bar for a nonzero maximum and the cancel
    // button when there is a cancel handler, and sizes the window around them. With
    // AAutoSize False the window is AWidth x AHeight and the controls are placed inside it.
    void SizeAndArrangeControls(bool AAutoSize, int AWidth, int AHeight, TBusyAVIPosition AOrdAVIPosition);
    // Starts the animation when it has a file.
    void ShowStep();
    // Centres the window on the main window (or the screen).
    void CentreOnMainForm();

    void SetMessage1(const QString &AText);
    void SetMessage2(const QString &AText);
    void SetProgressMax(int AMax);
    void SetProgressPosition(int APosition);
    // The animation file; an empty or missing file shows no picture but keeps its area.
    void SetAnimationFile(const QString &AFilename);
    TBusyCancelEvent OnAbort() const { return FOnAbort; }
    void SetOnAbort(const TBusyCancelEvent &AValue) { FOnAbort = AValue; }

    QLabel *lblCaption = nullptr;
    QLabel *Animate = nullptr;   // the animation area, 256 x 55
    QLabel *lblMessage1 = nullptr;
    QLabel *lblMessage2 = nullptr;
    QProgressBar *pbProgress = nullptr;
    QPushButton *btnCancel = nullptr;
    QGroupBox *grpBox = nullptr;

protected:
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;

private:
    void ApplicationStateChanged(Qt::ApplicationState AState);
    void CancelClicked();

    TBusyCancelEvent FOnAbort;
    QMovie *FMovie = nullptr;
    // Hidden because the application went inactive; shown again when it comes back.
    bool FHiddenByDeactivation = false;
};

class TBusy
{
public:
    TBusy();
    ~TBusy();
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;

    void ShowBusy(const QString &AMessage1, const QString &AMessage2, int AProgressMax,
                  const TBusyCancelEvent &AOnCancelEvent);
    void UpdateBusy(const QString &AMessage1, const QString &AMessage2, int AProgressPosition);
    void HideBusy();
    void SetAviFilename(const QString &AFilename) { FFilename = AFilename; }
    QString AviFilename() const { return FFilename; }

    // The window while shown, else nullptr.
    TfrmRestBusy *Form() const { return FForm; }
    TBusyCancelEvent OnAbort;

private:
    QPointer<TfrmRestBusy> FForm;
    QString FFilename;
};
