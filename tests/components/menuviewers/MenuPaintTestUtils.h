#pragma once
// Canvases and pixel probes shared by the menu painting tests.

#include "tvnImageList.h"
#include "tvnMenuConsts.h"
#include "tvnMenuUtils.h"
#include "uColor.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <functional>

namespace menutest {

constexpr QRgb Marker = 0xFF0000FF;   // pure blue: no theme colour uses it

inline QImage Canvas(int w, int h, int ppi)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(ppi / 0.0254));
    image.setDotsPerMeterY(qRound(ppi / 0.0254));
    image.fill(Marker);
    return image;
}

inline QRgb Rgb(TColor c)
{
    return ToQColor(c).rgb() | 0xFF000000;
}

inline QRgb At(const QImage &image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000;
}

// Bounding box of the pixels of one colour inside AArea (the whole image by default).
inline QRect BoxOf(const QImage &image, QRgb colour, QRect area = QRect())
{
    if (area.isNull())
        area = image.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (At(image, x, y) == (colour | 0xFF000000))
                box |= QRect(x, y, 1, 1);
    return box;
}

inline int Count(const QImage &image, QRgb colour, QRect area = QRect())
{
    if (area.isNull())
        area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (At(image, x, y) == (colour | 0xFF000000))
                ++n;
    return n;
}

inline int CountNot(const QImage &image, QRgb colour)
{
    return image.width() * image.height() - Count(image, colour);
}

// A solid square glyph of one colour with a transparent 2-pixel margin.
inline QImage SquareGlyph(int size, QColor colour)
{
    QImage g(size, size, QImage::Format_ARGB32_Premultiplied);
    g.fill(Qt::transparent);
    QPainter p(&g);
    p.fillRect(QRect(2, 2, size - 4, size - 4), colour);
    return g;
}

// Without anti-aliasing, so text pixels have exactly the text colour.
inline QFont TestFont(int pixelSize = 12)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// The pixel densities the painting tests run at: 100 % and 150 %.
inline constexpr int Ppis[] = {96, 144};

// An item "Open" in r, without menu numbers.
inline TtvnItemPaintData Item(const TRect &r)
{
    TtvnItemPaintData d;
    InitItemPaintData(d);
    d.ItemRect = r;
    d.Caption = QStringLiteral("Open");
    d.ShowMenuNumbers = false;
    return d;
}

// A w x h canvas at ppi with the test font, painted by AProc.
inline QImage Paint(int w, int h, int ppi, const std::function<void(QPainter *)> &AProc)
{
    QImage image = Canvas(w, h, ppi);
    QPainter p(&image);
    p.setFont(TestFont(12));
    AProc(&p);
    p.end();
    return image;
}

} // namespace menutest
