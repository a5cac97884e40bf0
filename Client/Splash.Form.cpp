/*
 * Shows one frameless, always-on-top startup window whose picture is composed once and then only
 * painted. ShowSplash creates the shared instance held in GSplash, has Prepare load and scale the
 * picture, draw the version texts on it and premultiply its alpha, and then shows the window.
 * paintEvent copies the finished image onto a translucent surface. CloseSplash deletes the
 * instance, and a modal splash can also be closed by a key or mouse press.
 */
#include "Splash.Form.h"

#include "uGeneral.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace {
// A QPointer, because WA_DeleteOnClose can free the widget without going through CloseSplash; the
// pointer then turns null by itself.
QPointer<TfrmSplash> GSplash;
}

TfrmSplash::TfrmSplash(QWidget *AParent)
    : QWidget(AParent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Splash screen"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(537, 334);
}

TfrmSplash *TfrmSplash::Current()
{
    return GSplash.data();
}

QString TfrmSplash::PictureFileName()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/images/Splash-KRD3.png");
}

QList<TLabelData> TfrmSplash::Labels() const
{
    const TVersionData version = ProgramVersionData();
    TLabelData name = TLabelData::Create(Qt::white);
    name.Caption = version.ProductName;
    name.Left = 30;
    name.Top = 70;
    name.FontSize = 26;
    TLabelData number = TLabelData::Create(Qt::white);
    number.Caption = QStringLiteral("Version ") + version.FileVersion;
    number.Left = 30;
    number.Top = 142;
    number.FontSize = 10;
    TLabelData legal = TLabelData::Create(Qt::white);
    legal.Caption = version.LegalCopyright;
    legal.Left = 30;
    legal.Top = 300;
    legal.FontSize = 8;
    legal.FontStyle = 0;
    return {name, number, legal};
}

QString TfrmSplash::PictureFileFor(const QString &AFileName, qreal ARatio)
{
    // A screen above 100 % takes the picture drawn at twice the size, when it is there: scaled
    // down it stays sharper than the 1x one scaled up.
    if (ARatio > 1.0) {
        const QFileInfo info(AFileName);
        const QString doubled = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("@2x.")
                              + info.suffix();
        if (QFileInfo::exists(doubled))
            return doubled;
    }
    return AFileName;
}

bool TfrmSplash::Prepare(const QString &AFileName, qreal ARatio)
{
    if (!QFileInfo::exists(AFileName))
        return false;
    // Prepared in device pixels, so picture and texts are sharp on the screen it shows on.
    const qreal ratio = std::max<qreal>(1.0, ARatio > 0 ? ARatio : devicePixelRatioF());
    const QString source = PictureFileFor(AFileName, ratio);
    QImage picture(source);
    if (picture.isNull())
        return false;
    const qreal sourceRatio = source == AFileName ? 1.0 : 2.0;
    // Example at ratio 1.5 with a 1074x668 doubled file: logical is 537x334 and device 806x501, so
    // the picture is scaled down. The window takes the logical size.
    const QSize logical = (QSizeF(picture.size()) / sourceRatio).toSize();
    const QSize device = (QSizeF(logical) * ratio).toSize();
    if (picture.size() != device)
        picture = picture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    // Set before the labels are drawn, so that a painter on the image works in logical units.
    picture.setDevicePixelRatio(ratio);
    DrawLabels(picture, Labels());
    PremultiplyAlpha(picture);
    // The channels are premultiplied now: say so, without converting again.
    FPicture = QImage(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                      QImage::Format_ARGB32_Premultiplied)
                   .copy();
    FPicture.setDevicePixelRatio(ratio);
    setFixedSize(logical);
    // Must follow setFixedSize, since rect() has to have the final size for centring.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return true;
}

void TfrmSplash::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source mode overwrites the old pixels with transparency; with SourceOver a transparent fill
    // would change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, FPicture);
}

void TfrmSplash::mousePressEvent(QMouseEvent *)
{
    if (isModal())
        close();
}

void TfrmSplash::keyPressEvent(QKeyEvent *)
{
    if (isModal())
        close();
}

void TfrmSplash::ShowSplash(const QStringList &AArguments, bool AMayWait)
{
    if (FindCmdLineSwitch(QStringLiteral("ns"), AArguments) || FindCmdLineSwitch(QStringLiteral("am"), AArguments))
        return;
    // A splash already up (shown while the login finished) stays: no flicker between the two.
    if (!GSplash) {
        GSplash = new TfrmSplash;
        GSplash->setAttribute(Qt::WA_DeleteOnClose);
        // After a failure the instance stays in GSplash, hidden and with no picture, so later
        // calls return early instead of loading again.
        if (!GSplash->Prepare(PictureFileName()))
            return;
    } else if (GSplash->Picture().isNull()) {
        return;
    }
    if (AMayWait && FindCmdLineSwitch(QStringLiteral("testsplash"), AArguments)) {
        // Modality takes effect only when a window is shown, so a visible splash is hidden first.
        // The local loop blocks until a key or mouse press closes the widget, which
        // WA_DeleteOnClose turns into destroyed.
        GSplash->hide();
        GSplash->setWindowModality(Qt::ApplicationModal);
        GSplash->show();
        QEventLoop loop;
        QObject::connect(GSplash.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
        return;
    }
    GSplash->show();
    GSplash->raise();
    // Paints at once, without waiting for the event loop to deliver a paint event.
    GSplash->repaint();
}

void TfrmSplash::CloseSplash()
{
    // Deleting null does nothing, so this may be called when no splash exists.
    delete GSplash.data();
    GSplash = nullptr;
}
