/*
 * Keeps images of one size in premultiplied ARGB and paints them by index, normal or greyed.
 * Conversion and scaling happen once, in Add, so drawing only has to look an image up. Both draw
 * methods go through Image, whose null result for a bad index makes them return without painting.
 * The greyed version is worked out again on each disabled draw and is not kept.
 */
#include "tvnImageList.h"

#include <QPainter>

TCustomImageList::TCustomImageList(QObject *AOwner, int AWidth, int AHeight)
    : TtvnComponent(AOwner), FWidth(AWidth), FHeight(AHeight)
{
}

void TCustomImageList::SetSize(int AWidth, int AHeight)
{
    // The early return matters: a real change of size empties the list, so the indexes Add gave
    // out no longer hold.
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    FWidth = AWidth;
    FHeight = AHeight;
    FImages.clear();   // the images no longer fit the list
}

int TCustomImageList::Add(const QImage &AImage)
{
    QImage image = AImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.width() != FWidth || image.height() != FHeight)
        image = image.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    FImages.append(image);
    return int(FImages.size()) - 1;
}

void TCustomImageList::Clear()
{
    FImages.clear();
}

QImage TCustomImageList::Image(int AIndex) const
{
    if (AIndex < 0 || AIndex >= FImages.size())
        return QImage();
    return FImages.at(AIndex);
}

QImage TCustomImageList::GreyedImage(const QImage &AImage)
{
    // Greyed: the glyph's luminance, lightened toward the face colour.
    QImage image = AImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            const int l = (76 * qRed(p) + 150 * qGreen(p) + 29 * qBlue(p)) / 256;
            // One third glyph and two thirds of 192, scaled by alpha because the channels are
            // premultiplied. Opaque black becomes (0 + 384) / 3 = 128 and opaque white (254 + 384)
            // / 3 = 212.
            const int g = (l + 2 * a * 192 / 255) / 3;
            line[x] = qRgba(qMin(g, a), qMin(g, a), qMin(g, a), a);
        }
    }
    return image;
}

void TCustomImageList::Draw(QPainter *ACanvas, int X, int Y, int AIndex, bool AEnabled) const
{
    const QImage image = Image(AIndex);
    if (image.isNull() || !ACanvas)
        return;
    ACanvas->drawImage(X, Y, AEnabled ? image : GreyedImage(image));
}

// ---- TcxImageList ----

void TcxImageList::DrawStretched(QPainter *ACanvas, const QRect &ARect, int AIndex, bool AEnabled) const
{
    const QImage image = Image(AIndex);
    if (image.isNull() || !ACanvas || ARect.width() <= 0 || ARect.height() <= 0)
        return;
    // The smoothing hint must not leak into the caller's later drawing.
    ACanvas->save();
    ACanvas->setRenderHint(QPainter::SmoothPixmapTransform, true);
    ACanvas->drawImage(ARect, AEnabled ? image : GreyedImage(image));
    ACanvas->restore();
}
