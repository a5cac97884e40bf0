/*
 * Builds a borderless wait window and places its controls by hand, without a Qt layout. TBusy
 * holds at most one such window: ShowBusy creates it or refreshes the existing one, UpdateBusy
 * changes the contents of an open one, and HideBusy deletes it. Creation order matters, because
 * SizeAndArrangeControls decides from the texts, the progress maximum and the cancel handler what
 * is visible, and CentreOnMainForm then needs the final size. Between these calls the window
 * reacts by itself to application state changes and to clicks on the cancel button.
 */
#include "RestServer.Busy.Form.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int AnimationWidth = 256;
constexpr int AnimationHeight = 55;
// Also the least width of the column that holds the texts, bar and button.
constexpr int ProgressWidth = 150;
constexpr int ProgressHeight = 17;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
// The bar's width beside the cancel button while the window is no wider.
constexpr int ProgressWithButtonWidth = 200;

// The window the busy window is centred on: the main window when there is one.
QWidget *MainForm()
{
    QWidget *fallback = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Busy windows are skipped so that one is never centred on, or hands its activation to,
        // itself or another of its kind.
        if (!widget->isVisible() || qobject_cast<TfrmRestBusy *>(widget))
            continue;
        if (qobject_cast<QMainWindow *>(widget))
            return widget;
        // The first other visible top-level widget is kept in case no QMainWindow turns up; with
        // neither, the result is nullptr.
        if (!fallback)
            fallback = widget;
    }
    return fallback;
}

} // namespace

TfrmRestBusy::TfrmRestBusy(QWidget *AParent)
    : QWidget(AParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("frmRestBusy"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::Base));
    setPalette(windowPalette);
    setAutoFillBackground(true);

    grpBox = new QGroupBox(this);
    grpBox->setObjectName(QStringLiteral("grpBox"));
    grpBox->setFocusPolicy(Qt::NoFocus);

    lblCaption = new QLabel(QStringLiteral("Please Wait..."), grpBox);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    QFont captionFont = lblCaption->font();
    captionFont.setBold(true);
    // A point size replaces the 11 pixel size inherited from the window's font.
    captionFont.setPointSize(10);
    lblCaption->setFont(captionFont);
    lblCaption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Animate = new QLabel(grpBox);
    Animate->setObjectName(QStringLiteral("Animate"));
    Animate->setFixedSize(AnimationWidth, AnimationHeight);
    Animate->setAlignment(Qt::AlignCenter);

    lblMessage1 = new QLabel(grpBox);
    lblMessage1->setObjectName(QStringLiteral("lblMessage1"));
    lblMessage2 = new QLabel(grpBox);
    lblMessage2->setObjectName(QStringLiteral("lblMessage2"));

    pbProgress = new QProgressBar(grpBox);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->resize(ProgressWidth, ProgressHeight);
    pbProgress->setTextVisible(false);
    pbProgress->setRange(0, 0);

    btnCancel = new QPushButton(QStringLiteral("Cancel"), grpBox);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->resize(ButtonWidth, ButtonHeight);
    btnCancel->setFocusPolicy(Qt::NoFocus);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmRestBusy::CancelClicked);

    // With this window as the receiver, the connection ends when the window is destroyed.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &TfrmRestBusy::ApplicationStateChanged);
    // Clicks anywhere but the cancel button are swallowed.
    for (QWidget *child : {static_cast<QWidget *>(grpBox), static_cast<QWidget *>(lblCaption),
                           static_cast<QWidget *>(Animate), static_cast<QWidget *>(lblMessage1),
                           static_cast<QWidget *>(lblMessage2), static_cast<QWidget *>(pbProgress)})
        child->installEventFilter(this);
}

TfrmRestBusy::~TfrmRestBusy() = default;

// No layout resizes the labels, so each new text needs adjustSize to keep the label as large as
// its text.
void TfrmRestBusy::SetMessage1(const QString &AText)
{
    lblMessage1->setText(AText);
    lblMessage1->adjustSize();
}

void TfrmRestBusy::SetMessage2(const QString &AText)
{
    lblMessage2->setText(AText);
    lblMessage2->adjustSize();
}

void TfrmRestBusy::SetProgressMax(int AMax)
{
    // A negative maximum counts as 0, which SizeAndArrangeControls takes as no bar.
    pbProgress->setRange(0, std::max(0, AMax));
}

void TfrmRestBusy::SetProgressPosition(int APosition)
{
    // QProgressBar ignores a value outside its range, so it is clamped first: with maximum 10,
    // position 15 fills the bar instead of leaving it at its old place.
    pbProgress->setValue(std::clamp(APosition, pbProgress->minimum(), pbProgress->maximum()));
}

void TfrmRestBusy::SetAnimationFile(const QString &AFilename)
{
    if (FMovie) {
        // The label lets go of the movie before it is deleted.
        Animate->setMovie(nullptr);
        delete FMovie;
        FMovie = nullptr;
    }
    if (AFilename.isEmpty() || !QFileInfo::exists(AFilename))
        return;
    FMovie = new QMovie(AFilename, QByteArray(), this);
    // A file Qt can't play is dropped here, so a non-null FMovie is always one that ShowStep can
    // start.
    if (!FMovie->isValid()) {
        delete FMovie;
        FMovie = nullptr;
        return;
    }
    Animate->setMovie(FMovie);
}

void TfrmRestBusy::ShowStep()
{
    // A running movie is left alone, so frequent updates don't disturb it; one that has played to
    // its end starts again at the next call.
    if (FMovie && FMovie->state() != QMovie::Running)
        FMovie->start();
}

void TfrmRestBusy::SizeAndArrangeControls(bool AAutoSize, int AWidth, int AHeight, TBusyAVIPosition AOrdAVIPosition)
{
    lblMessage1->setVisible(!lblMessage1->text().isEmpty());
    lblMessage2->setVisible(!lblMessage2->text().isEmpty());
    pbProgress->setVisible(pbProgress->maximum() != 0);
    btnCancel->setVisible(bool(FOnAbort));
    Animate->setVisible(true);
    lblMessage1->adjustSize();
    lblMessage2->adjustSize();

    // The window has no border, so no frame is added to its size.
    const int captionHeight = lblCaption->sizeHint().height();
    const bool animationLeft = AOrdAVIPosition == bapLeft;
    // y is the top of the next control, x the left edge of the column and w its widest content so
    // far. Each visible control moves y down by its height plus Gap.
    int y = captionHeight + Gap;
    int x = Gap;
    int w = ProgressWidth;
    if (animationLeft) {
        // The texts, bar and button stand in a column right of the animation.
        Animate->move(Gap, y);
        x = Gap + Animate->width() + Gap;
    } else {
        Animate->move(Gap, y);
        // With a caption 17 high the animation starts at 23 and ends at 78, so the first text goes
        // to 17 + 55 + 12 = 84.
        y = captionHeight + Animate->height() + 2 * Gap;
        w = std::max(w, Animate->width());
    }
    for (QLabel *line : {lblMessage1, lblMessage2}) {
        // isHidden reports the flag set above, whereas isVisible would be false for every control
        // while the window itself is not yet shown.
        if (line->isHidden())
            continue;
        line->move(x, y);
        y += line->height() + Gap;
        w = std::max(w, line->width());
    }
    if (!pbProgress->isHidden()) {
        w = std::max(w, ProgressWithButtonWidth);
        if (!btnCancel->isHidden()) {
            // The bar takes what the button leaves, but at least 200. With w = 256, less than 75 +
            // 200 + 6 = 281, the bar is 200 and w grows to 281 below; with w = 300 the bar is 219.
            const int barWidth =
                w < btnCancel->width() + ProgressWithButtonWidth + Gap ? ProgressWithButtonWidth : w - btnCancel->width() - Gap;
            // The lower bar is centred on the button's height: (25 - 17) / 2 puts it 4 pixels
            // down.
            pbProgress->setGeometry(x, y + (btnCancel->height() - pbProgress->height()) / 2, barWidth,
                                    pbProgress->height());
            btnCancel->move(x + barWidth + Gap, y);
            y += btnCancel->height() + Gap;
            w = std::max(w, btnCancel->width() + ProgressWithButtonWidth + Gap);
        } else {
            pbProgress->setGeometry(x, y, w, pbProgress->height());
            y += pbProgress->height() + Gap;
        }
    } else if (!btnCancel->isHidden()) {
        w = std::max(w, btnCancel->width());
        btnCancel->move(x + (w - btnCancel->width()) / 2, y);
        y += btnCancel->height() + Gap;
    }

    int windowWidth = 0;
    int windowHeight = 0;
    if (animationLeft) {
        windowWidth = x + w + Gap;
        // The window is at least high enough for the animation, which is then centred between the
        // caption and the bottom edge.
        windowHeight = std::max(y, captionHeight + Animate->height() + 2 * Gap);
        Animate->move(Gap, (windowHeight - captionHeight - Animate->height()) / 2 + captionHeight);
    } else {
        windowWidth = w + 2 * Gap;
        windowHeight = y;
        // The animation can be centred only now that the column width is final: for w = 281 the
        // window is 293 wide and the animation moves to x = 18.
        Animate->move((windowWidth - Animate->width()) / 2, Animate->y());
    }
    if (!AAutoSize) {
        // A given size: the arrangement keeps its place, centred in the window.
        const int dx = std::max(0, (AWidth - windowWidth) / 2);
        // In a window smaller than the arrangement the offsets stay 0, so the controls keep their
        // top left position. The caption is not shifted because it spans the full width below.
        const int dy = std::max(0, (AHeight - windowHeight) / 2);
        for (QWidget *control : {static_cast<QWidget *>(Animate), static_cast<QWidget *>(lblMessage1),
                                 static_cast<QWidget *>(lblMessage2), static_cast<QWidget *>(pbProgress),
                                 static_cast<QWidget *>(btnCancel)})
            control->move(control->x() + dx, control->y() + dy);
        windowWidth = std::max(AWidth, 0);
        windowHeight = std::max(AHeight, 0);
    }
    lblCaption->setGeometry(0, 0, windowWidth, captionHeight);
    grpBox->setGeometry(0, 0, windowWidth, windowHeight);
    const QPoint position = pos();
    resize(windowWidth, windowHeight);
    move(position);
}

void TfrmRestBusy::CentreOnMainForm()
{
    QRect area;
    if (QWidget *main = MainForm())
        area = main->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With neither a window nor a screen to go by, the area is invalid and the position stays as
    // it is.
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

bool TfrmRestBusy::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    // Everything else, such as painting, must still reach the children.
    default:
        return QWidget::eventFilter(AWatched, AEvent);
    }
}

void TfrmRestBusy::mousePressEvent(QMouseEvent *AEvent)
{
    AEvent->accept();
}

bool TfrmRestBusy::event(QEvent *AEvent)
{
    // Activated anyway: the main window keeps the activation.
    if (AEvent->type() == QEvent::WindowActivate) {
        if (QWidget *main = MainForm())
            main->activateWindow();
    }
    return QWidget::event(AEvent);
}

void TfrmRestBusy::ApplicationStateChanged(Qt::ApplicationState AState)
{
    if (AState == Qt::ApplicationActive) {
        // The flag is set only when this method hid a visible window, so a window hidden for
        // another reason doesn't reappear on activation.
        if (FHiddenByDeactivation) {
            FHiddenByDeactivation = false;
            show();
            raise();
        }
    } else if (isVisible()) {
        FHiddenByDeactivation = true;
        hide();
    }
}

void TfrmRestBusy::CancelClicked()
{
    if (FOnAbort)
        FOnAbort(this);
}

TBusy::TBusy() = default;

TBusy::~TBusy()
{
    // The window is created without a parent, so nothing else would free it.
    HideBusy();
}

void TBusy::ShowBusy(const QString &AMessage1, const QString &AMessage2, int AProgressMax,
                     const TBusyCancelEvent &AOnCancelEvent)
{
    Q_UNUSED(AOnCancelEvent); // the window's cancel handler is OnAbort
    if (FForm) {
        FForm->SetMessage1(AMessage1);
        FForm->SetMessage2(AMessage2);
        FForm->SetProgressMax(AProgressMax);
        FForm->ShowStep();
        FForm->update();
        return;
    }
    FForm = new TfrmRestBusy();
    FForm->setAttribute(Qt::WA_DeleteOnClose, false);
    // The file name is read only at creation; a name set while the window is open applies to the
    // next one.
    if (!FFilename.isEmpty() && QFileInfo::exists(FFilename))
        FForm->SetAnimationFile(FFilename);
    FForm->SetMessage1(AMessage1);
    FForm->SetMessage2(AMessage2);
    FForm->SetProgressMax(AProgressMax);
    // The window keeps its own copy of the handler, so OnAbort has to be assigned before the call
    // that creates the window.
    FForm->SetOnAbort(OnAbort);
    FForm->SizeAndArrangeControls(true, 0, 0, bapTop);
    FForm->CentreOnMainForm();
    FForm->ShowStep();
    FForm->show();
    FForm->raise();
    FForm->update();
}

void TBusy::UpdateBusy(const QString &AMessage1, const QString &AMessage2, int AProgressPosition)
{
    // Without a window the update is dropped; it never opens one.
    if (!FForm)
        return;
    FForm->SetMessage1(AMessage1);
    FForm->SetMessage2(AMessage2);
    FForm->SetProgressPosition(AProgressPosition);
    FForm->ShowStep();
    FForm->update();
}

void TBusy::HideBusy()
{
    // The window goes at once, without waiting for the event loop. Calling this with no window
    // does nothing, so the destructor can call it in either state.
    if (FForm)
        delete FForm.data();
    FForm = nullptr;
}
