/*
 * Shows a toast window that slides up from below the screen, waits and fades away. Popup builds
 * it, ApplySettings fills and sizes it, and ShowOn places it and makes the first Poll call. Each
 * Poll compares the clock with stored times, advances the slide, the state timer or the fade, and
 * lets Schedule arm one single-shot timer for the next Poll, until the fade ends and closes the
 * window. ApplySettings has to come before ShowOn, because the placement depends on the window's
 * size.
 */
#include "tvnStatusBarPopupForm.h"

#include "tvnStatusBar.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

TfrmStatusBarPopup::TEnvironment &Environment()
{
    static TfrmStatusBarPopup::TEnvironment environment;
    return environment;
}

// The rounded shape that the window shows; everything outside it is transparent.
class TPopupShape : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel outline on pixel centres; on the full rectangle
        // half of it would fall outside the window. A 200 by 70 window gets a radius of 8.75.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = std::min(width(), height()) / 8.0;
        p.setPen(ToQColor(clBlack));
        p.setBrush(ToQColor(clWhite));
        p.drawRoundedRect(r, radius, radius);
    }
};

void SetLabelFont(QLabel *ALabel, const TtvnFont &AFont)
{
    ALabel->setFont(AFont.Font);
    QPalette palette = ALabel->palette();
    palette.setColor(QPalette::WindowText, ToQColor(AFont.Color));
    ALabel->setPalette(palette);
}

QScreen *ScreenOfOwner(QObject *AOwner)
{
    if (auto *widget = qobject_cast<QWidget *>(AOwner))
        if (QScreen *screen = widget->window()->screen())
            return screen;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && !top->isMinimized())
            return top->screen();
    return QGuiApplication::primaryScreen();
}

} // namespace

TStatusBarPopupPlacement StatusBarPopupPlacement(const QRect &AScreen, const QRect &AWorkArea, const QSize &AWindowSize)
{
    // In the screen's own coordinates, so a monitor beside or above the primary one works.
    TStatusBarPopupPlacement placement;
    // Top plus height, because QRect::bottom() is one less than that. With a 1920 by 1080 screen,
    // a work area 1040 high and a 288 by 70 window, Start is (1631, 1080), n is 1080 + 70 - 1040 =
    // 110, Steps is 111 and End.y is 969, so the bottom edge stops at 1039. With a negative n the
    // window does not slide and stays at Start.
    const int screenBottom = AScreen.top() + AScreen.height();
    const int workBottom = AWorkArea.top() + AWorkArea.height();
    placement.Start = QPoint(AScreen.left() + AScreen.width() - AWindowSize.width() - 1, screenBottom);
    const int n = screenBottom + AWindowSize.height() - workBottom;
    placement.Steps = n >= 0 ? n + 1 : 0;
    placement.End = QPoint(placement.Start.x(), placement.Start.y() - placement.Steps);
    return placement;
}

QSize StatusBarPopupSize(const QFontMetrics &ATextMetrics, const QString &AText)
{
    // Without a word-wrap flag only newlines break lines, and the result may grow past the 272 by
    // 15 rectangle. Two lines measuring 250 by 26 give a window of 282 by 80.
    const QRect measured = ATextMetrics.boundingRect(QRect(0, 0, 272, 15), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs),
                                                     AText);
    const int right = measured.x() + measured.width();
    // The text label starts 46 pixels down and keeps 8 below it: with less, a second line
    // would be cut off.
    return QSize(std::max(right + 32, 200), std::max(measured.height() + 54, 70));
}

void TfrmStatusBarPopup::SetEnvironment(const TEnvironment &AEnvironment)
{
    Environment() = AEnvironment;
}

void TfrmStatusBarPopup::ResetEnvironment()
{
    Environment() = TEnvironment();
}

qint64 TfrmStatusBarPopup::Now()
{
    if (Environment().Now)
        return Environment().Now();
    // Start and due times are stored as values of this clock, so replacing it while a toast is
    // open would mix two time scales.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

QPoint TfrmStatusBarPopup::CursorPos()
{
    return Environment().CursorPos ? Environment().CursorPos() : QCursor::pos();
}

TfrmStatusBarPopup::TfrmStatusBarPopup(QWidget *AParent)
    : QWidget(AParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      FPulse(new QTimer(this))
{
    setObjectName(QStringLiteral("frmStatusBarPopup"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    resize(288, 69);

    Shape1 = new TPopupShape(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 32, 32);
    Image1->setAlignment(Qt::AlignCenter);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->move(50, 15);
    lblTitle->setProperty("krdNoTranslate", true);
    lblText = new QLabel(this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblText->setProperty("krdNoTranslate", true);
    for (QWidget *element : {Shape1, static_cast<QWidget *>(Image1), static_cast<QWidget *>(lblTitle),
                             static_cast<QWidget *>(lblText)})
        element->installEventFilter(this);
    // A hidden widget gets its resize event only when it is shown, so the children are placed by
    // hand here and in ApplySettings.
    LayoutElements();

    FPulse->setSingleShot(true);
    connect(FPulse, &QTimer::timeout, this, [this] { Poll(); });
    SetAlpha(CAlpha);
}

TfrmStatusBarPopup::~TfrmStatusBarPopup()
{
    FClosing = true;
    FPulse->stop();
}

TfrmStatusBarPopup *TfrmStatusBarPopup::Popup(QObject *AOwner, const TtvnPopupPanelSettings &ASettings)
{
    auto *popup = new TfrmStatusBarPopup(qobject_cast<QWidget *>(AOwner));
    // A QObject that is not a widget cannot be a widget's parent, so its destroyed signal frees
    // the toast instead. A widget owner deletes the toast as its child.
    if (AOwner && !qobject_cast<QWidget *>(AOwner))
        QObject::connect(AOwner, &QObject::destroyed, popup, &QObject::deleteLater);
    popup->ApplySettings(ASettings);
    QScreen *screen = ScreenOfOwner(AOwner);
    const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect work = screen ? screen->availableGeometry() : geometry;
    popup->ShowOn(geometry, work);
    return popup;
}

void TfrmStatusBarPopup::ApplySettings(const TtvnPopupPanelSettings &ASettings)
{
    SetLabelFont(lblTitle, ASettings.TitleFont);
    lblTitle->setText(ASettings.Title);
    lblTitle->adjustSize();
    const QString text = ASettings.Text.join(QLatin1Char('\n'));
    SetLabelFont(lblText, ASettings.TextFont);
    lblText->setText(text);
    resize(StatusBarPopupSize(QFontMetrics(ASettings.TextFont.Font), text));
    LayoutElements();

    // Stays null when a custom type has neither a picture nor an image list with an index of 0 or
    // more; setting it then clears an earlier icon.
    QPixmap icon;
    switch (ASettings.ImageType) {
    case mtCustom:
        if (!ASettings.Picture.isNull())
            icon = QPixmap::fromImage(ASettings.Picture);
        else if (ASettings.Images && ASettings.ImageIndex >= 0)
            icon = QPixmap::fromImage(ASettings.Images->Image(ASettings.ImageIndex));
        break;
    case mtWarning: icon = style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32); break;
    case mtError: icon = style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32); break;
    case mtInformation: icon = style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32); break;
    case mtConfirmation: icon = style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32); break;
    }
    Image1->setPixmap(icon);
}

void TfrmStatusBarPopup::ShowOn(const QRect &AScreen, const QRect &AWorkArea)
{
    FPlacement = StatusBarPopupPlacement(AScreen, AWorkArea, size());
    // Moved before it is shown, so the window first appears below the screen edge. The start time
    // is read after show(), so time spent there skips no steps.
    move(FPlacement.Start);
    show();
    FSliding = true;
    FSlideStart = Now();
    Poll();
}

void TfrmStatusBarPopup::StartStateTimer(qint64 AInterval)
{
    FStateTimerActive = true;
    FStateDue = Now() + AInterval;
}

void TfrmStatusBarPopup::Poll()
{
    if (FClosing)
        return;
    const qint64 now = Now();
    // Progress comes from elapsed time, not from the number of calls, so a late timer catches up.
    // With 111 steps, 7 ms give 7 / 2 + 1 = 4 pixels and 220 ms finish the slide. With 0 steps it
    // ends in the first call.
    if (FSliding) {
        // One pixel every 2 ms, the first at once.
        const qint64 done = std::min<qint64>(FPlacement.Steps, (now - FSlideStart) / CSlideStepTime + 1);
        move(FPlacement.Start.x(), FPlacement.Start.y() - int(done));
        if (done >= FPlacement.Steps) {
            FSliding = false;
            FCursorPos = CursorPos();
            FTimerState = tsShowing;
            StartStateTimer(CShowTime);
        }
    }
    // A click during the slide starts the fade while FSliding is still set; the slide's end then
    // arms the state timer, and the FFading test keeps it from acting.
    if (FStateTimerActive && !FFading && now >= FStateDue) {
        FStateTimerActive = false;
        if (FTimerState == tsShowing) {
            // The cursor is read again here, so movement during the 3000 ms does not count. Later
            // checks compare with this same point, and without a click the fade starts 3250 ms
            // after the slide at the earliest.
            FCursorPos = CursorPos();
            FTimerState = tsWaitingForMouse;
            StartStateTimer(CMouseCheckTime);
        } else if (CursorPos() != FCursorPos) {
            StartFadeOut();
        } else {
            StartStateTimer(CMouseCheckTime);
        }
    }
    if (FFading) {
        // One alpha level per 3 ms: from 224 the fade takes 672 ms.
        const int lowered = int((now - FFadeStart) / CFadeStepTime);
        SetAlpha(std::max(FFadeStartAlpha - lowered, 0));
        if (FAlpha <= 0) {
            // Set before close(), so a later Poll leaves the window alone while it waits to be
            // deleted. Returning here also skips Schedule, which would restart the timer.
            FClosing = true;
            FPulse->stop();
            close();   // frees the window
            return;
        }
    }
    Schedule();
}

void TfrmStatusBarPopup::Schedule()
{
    // -1 stands for nothing to wait for. When slide and fade overlap, the shorter slide interval
    // serves both, since Poll works out each from elapsed time. An overdue state timer gives 0.
    qint64 wait = -1;
    if (FSliding)
        wait = CSlideStepTime;
    else if (FFading)
        wait = CFadeStepTime;
    else if (FStateTimerActive)
        wait = std::max<qint64>(FStateDue - Now(), 0);
    if (wait < 0)
        FPulse->stop();
    else
        FPulse->start(int(wait));
}

void TfrmStatusBarPopup::StartFadeOut()
{
    if (FFading || FClosing)
        return;
    FFading = true;
    FStateTimerActive = false;
    FFadeStart = Now();
    FFadeStartAlpha = FAlpha;
    // Replaces the pending wait for the state timer, which can be up to 3000 ms, so the fade
    // begins promptly.
    Schedule();
}

void TfrmStatusBarPopup::SetAlpha(int AValue)
{
    FAlpha = AValue;
    setWindowOpacity(AValue / 255.0);
}

bool TfrmStatusBarPopup::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The filter sits on the four child widgets, so a click on them acts like one on the window.
    // Returning true keeps the press from reaching mousePressEvent as well.
    if (AEvent->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton) {
        StartFadeOut();
        return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TfrmStatusBarPopup::mousePressEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton)
        StartFadeOut();
    QWidget::mousePressEvent(AEvent);
}

void TfrmStatusBarPopup::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    LayoutElements();
}

void TfrmStatusBarPopup::LayoutElements()
{
    // The shape fills the window; the text is anchored on all four sides.
    if (Shape1)
        Shape1->setGeometry(rect());
    if (lblText)
        lblText->setGeometry(8, 46, width() - 16, height() - 54);
}
