// Draws the splash picture at 1x and 2x (resources/images/Splash-KRD3.png and Splash-KRD3@2x.png).
// Build and run by hand when the artwork changes:
//   g++ -std=c++20 -fPIC SplashArt.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/splash-art
//   QT_QPA_PLATFORM=offscreen /tmp/splash-art ../../resources/images
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QSizeF Size(537, 334);

QImage Draw(qreal AScale)
{
    QImage image((Size * AScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(AScale, AScale);

    QPainterPath card;
    card.addRoundedRect(QRectF(QPointF(0, 0), Size), 16, 16);
    p.setClipPath(card);
    QLinearGradient background(0, 0, Size.width(), Size.height());
    background.setColorAt(0, QColor(160, 14, 22));
    background.setColorAt(0.55, QColor(128, 4, 12));
    background.setColorAt(1, QColor(84, 0, 6));
    p.fillPath(card, background);

    // Waves at the bottom, lighter towards the edge.
    const struct { qreal Top; qreal Swing; int Alpha; } waves[] = {{254, 14, 40}, {272, 12, 55}, {292, 10, 80}};
    for (const auto &w : waves) {
        QPainterPath wave;
        wave.moveTo(0, w.Top);
        wave.cubicTo(Size.width() * 0.3, w.Top - w.Swing, Size.width() * 0.6, w.Top + w.Swing * 2, Size.width(),
                     w.Top - w.Swing);
        wave.lineTo(Size.width(), Size.height());
        wave.lineTo(0, Size.height());
        wave.closeSubpath();
        p.fillPath(wave, QColor(255, 220, 225, w.Alpha));
    }

    // The rule under the product name.
    p.setPen(QPen(QColor(255, 235, 238, 220), 2));
    p.drawLine(QPointF(30, 130), QPointF(330, 130));

    // The milk drop.
    QPainterPath drop;
    const QPointF tip(430, 42);
    drop.moveTo(tip);
    drop.cubicTo(448, 78, 482, 108, 482, 148);
    drop.arcTo(QRectF(378, 96, 104, 104), 0, -180);
    drop.cubicTo(378, 108, 412, 78, tip.x(), tip.y());
    QRadialGradient milk(QPointF(408, 132), 90);
    milk.setColorAt(0, Qt::white);
    milk.setColorAt(0.7, QColor(236, 236, 240));
    milk.setColorAt(1, QColor(205, 205, 212));
    p.setPen(Qt::NoPen);
    p.fillPath(drop, milk);
    QPainterPath shine;
    shine.addEllipse(QRectF(394, 132, 12, 24));
    p.fillPath(shine, QColor(255, 255, 255, 200));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const bool ok = Draw(1).save(folder + QStringLiteral("/Splash-KRD3.png"))
                 && Draw(2).save(folder + QStringLiteral("/Splash-KRD3@2x.png"));
    return ok ? 0 : 1;
}
