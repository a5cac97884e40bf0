/*
 * Provides the colour arithmetic, text layout, simple shapes and image-list glyph effects used for
 * painting menus. Lines, frames, arrows and gradients are built from solid pixel fills, and the
 * wrapped-text functions share one line breaker so that measuring and drawing agree. The glyph
 * effects read the background straight from a 32-bit image device, change it in two shared static
 * work images and paint the result back; on another kind of device the glyph is drawn plainly.
 * Because those work images are shared, glyphs have to be drawn one after another, from one
 * thread.
 */
#include "tvnMenuUtils.h"

#include "tvnExceptions.h"
#include "tvnImageList.h"
#include "tvnText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

// Adds the amount to the three channels and clamps them, so 250 + 20 gives 255; a negative amount
// darkens.
TColor LightenColor(TColor AColor, int AAmount)
{
    // A negative value is a system colour and has no channels to read until it is resolved.
    const TColor rgb = AColor < 0 ? ColorToRGB(AColor) : AColor;
    auto shift = [AAmount](int channel) { return std::clamp(channel + AAmount, 0, 255); };
    return RGBToColor(shift(GetRValue(rgb)), shift(GetGValue(rgb)), shift(GetBValue(rgb)));
}

// Interpolates linearly between the start colour at AMin and the end colour at AMax. For the range
// 0 to 4, position 1 and a channel going from 100 to 200, the result is 100 + 100 / 4 * 1 = 125.
TColor GradientColor(int AMin, int AMax, int APosition, TColor AStartColor, TColor AEndColor)
{
    // Avoids a division by zero; a gradient one pixel long gets the start colour.
    if (AMin == AMax)
        return AStartColor;
    const TColor start = ColorToRGB(AStartColor);
    const TColor end = ColorToRGB(AEndColor);
    auto channel = [&](int s, int e) {
        const double value = s - double(s - e) / double(AMax - AMin) * double(APosition - AMin);
        // The mask wraps instead of clamping: a position outside the range that yields 300 would
        // become 44, so callers keep the position between AMin and AMax.
        return int(qint64(std::nearbyint(value)) & 0xFF);
    };
    return RGBToColor(channel(GetRValue(start), GetRValue(end)), channel(GetGValue(start), GetGValue(end)),
                      channel(GetBValue(start), GetBValue(end)));
}

void InitItemPaintData(TtvnItemPaintData &APaintData)
{
    // Resetting the record first lets a caller reuse one without values left over from the
    // previous item.
    APaintData = TtvnItemPaintData();
    APaintData.Enabled = true;
    APaintData.IsRootItem = true;
    APaintData.ShowMenuCaptions = true;
    APaintData.ShowMenuImages = true;
    APaintData.ShowMenuNumbers = true;
    APaintData.Collapsed = true;
    APaintData.FontSize = 10;
}

const QFont &MenuFont()
{
    // The font is looked up on the first call and kept, so that call has to come after the
    // application object exists, and a later change of the menu font is not picked up.
    static const QFont font = [] {
        // The font per widget class exists only in a widgets application; otherwise the general
        // system font is used.
        if (QCoreApplication::instance() && qobject_cast<QApplication *>(QCoreApplication::instance()))
            return QApplication::font("QMenu");
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    }();
    return font;
}

namespace {

const QChar SoftHyphen(0x00AD);

// Breaks text into lines no wider than AWidth. Words are added to a line while they fit, line
// breaks in the text are kept, and an empty paragraph gives an empty line, so even empty text
// yields one line.
QStringList WrapLines(const QFontMetrics &AMetrics, int AWidth, const QString &AText)
{
    QStringList lines;
    QString text = AText;
    // Without this a carriage return would stay behind at the end of the line and be measured and
    // drawn with it.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        // Skipping empty parts makes a run of spaces count as one.
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString line;
        for (QString word : words) {
            // A word longer than a line (a Dutch compound, say) is broken with a hyphen rather
            // than cut short: at its last soft hyphen (the compound's joint) where that fits,
            // else where the line ends.
            while (word.size() > 1 && AMetrics.horizontalAdvance(word) > AWidth) {
                int fits = -1;
                int rest = -1;
                // Tries the soft hyphens from the last to the first, so the longest part that fits
                // together with its hyphen wins. Stopping at i > 0 also keeps i - 1 from becoming
                // negative, which lastIndexOf would count from the end.
                for (qsizetype i = word.lastIndexOf(SoftHyphen); i > 0; i = word.lastIndexOf(SoftHyphen, i - 1))
                    if (AMetrics.horizontalAdvance(word.left(i) + QLatin1Char('-')) <= AWidth) {
                        fits = int(i);
                        // Skips the soft hyphen itself, since a visible hyphen takes its place.
                        rest = fits + 1;
                        break;
                    }
                // No joint fits, so the word is shortened one character at a time; here the rest
                // starts exactly at the cut and no character is lost.
                if (fits < 0) {
                    fits = word.size() - 1;
                    while (fits > 1 && AMetrics.horizontalAdvance(word.left(fits) + QLatin1Char('-')) > AWidth)
                        --fits;
                    rest = fits;
                }
                // A single character with a hyphen is not worth a line. Stopping here also ensures
                // that the loop ends, because a pass that goes on removes at least two characters;
                // the word that is left is elided below.
                if (fits <= 1)
                    break;
                // The first part of a broken word starts on a new line, so the text gathered so
                // far goes out before it.
                if (!line.isEmpty())
                    lines << line;
                lines << word.left(fits) + QLatin1Char('-');
                line.clear();
                word = word.mid(rest);
            }
            // The remainder of a broken word is treated as an ordinary word, and following words
            // may join it on its line.
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // A first word is accepted even when too wide; otherwise an empty line would be put
            // out before it.
            if (line.isEmpty() || AMetrics.horizontalAdvance(candidate) <= AWidth) {
                line = candidate;
            } else {
                lines << line;
                line = word;
            }
        }
        lines << line;
    }
    // What is still too wide here is a word that could not be broken. The qMax keeps a negative
    // width from reaching elidedText.
    for (QString &line : lines)
        if (AMetrics.horizontalAdvance(line) > AWidth)
            line = AMetrics.elidedText(line, Qt::ElideRight, qMax(0, AWidth));
    return lines;
}

} // namespace

// The canvas must not be null here or in the two functions below, unlike in the shape routines.
// Passing its device to the metrics makes the widths match that device's resolution.
QStringList WrappedLines(QPainter *ACanvas, int AWidth, const QString &AText)
{
    return WrapLines(QFontMetrics(ACanvas->font(), ACanvas->device()), AWidth, AText);
}

int MeasureWrappedText(QPainter *ACanvas, int AWidth, const QString &AText)
{
    const QFontMetrics metrics(ACanvas->font(), ACanvas->device());
    // Uses the same line height that DrawWrappedText steps by: three lines of 15 pixels measure
    // 45, and empty text measures one line.
    return int(WrapLines(metrics, AWidth, AText).size()) * metrics.height();
}

// Centres the lines horizontally and stacks them from ARect.Top. ARect.Bottom is not looked at, so
// longer text runs on below the rectangle; a caller that needs the height measures with the same
// width first.
void DrawWrappedText(QPainter *ACanvas, const TRect &ARect, const QString &AText)
{
    const QFontMetrics metrics(ACanvas->font(), ACanvas->device());
    const QStringList lines = WrapLines(metrics, ARect.Width(), AText);
    const int h = metrics.height();
    int y = ARect.Top;
    for (const QString &line : lines) {
        ACanvas->drawText(QRect(ARect.Left, y, ARect.Width(), h), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                          line);
        y += h;
    }
}

// ---- Drawing helpers ----

namespace {

// Filling a rectangle keeps the painter's pen and its width out of the shapes built on this.
void Pixels(QPainter *ACanvas, int X, int Y, int W, int H, const QColor &AColor)
{
    ACanvas->fillRect(QRect(X, Y, W, H), AColor);
}

// Visits the points of the Bresenham line from P to Q, both included, until AVisit(x, y)
// returns false.
template <class TVisit>
void WalkLine(const QPoint &P, const QPoint &Q, TVisit AVisit)
{
    const int dx = std::abs(Q.x() - P.x()), dy = std::abs(Q.y() - P.y());
    const int sx = Q.x() > P.x() ? 1 : -1, sy = Q.y() > P.y() ? 1 : -1;
    // err decides which axis moves next. From (0,0) to (4,2) it starts at 4 - 2 = 2 and the points
    // are (0,0), (1,0), (2,1), (3,1) and (4,2).
    int err = dx - dy, x = P.x(), y = P.y();
    // The start is visited before the loop, so a line whose ends coincide still gives one point.
    if (!AVisit(x, y))
        return;
    while (x != Q.x() || y != Q.y()) {
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
        if (!AVisit(x, y))
            return;
    }
}

} // namespace

// Draws a one-pixel line that includes the start point but not the end point, so joined lines do
// not paint their shared corner twice. A line without length, or with clNone, draws nothing.
void DrawLine(QPainter *ACanvas, int X1, int Y1, int X2, int Y2, TColor AColor)
{
    if (!ACanvas || AColor == clNone || (X1 == X2 && Y1 == Y2))
        return;
    const QColor c = ToQColor(AColor);
    if (Y1 == Y2) {
        // The excluded end is on the left when drawing leftwards: from 5 to 2 the pixels are 3, 4
        // and 5, starting at X2 + 1.
        const int from = X2 > X1 ? X1 : X2 + 1;
        Pixels(ACanvas, from, Y1, std::abs(X2 - X1), 1, c);
        return;
    }
    if (X1 == X2) {
        const int from = Y2 > Y1 ? Y1 : Y2 + 1;
        Pixels(ACanvas, X1, from, 1, std::abs(Y2 - Y1), c);
        return;
    }
    // Along the major axis, stopping before the end point.
    const int dx = std::abs(X2 - X1), dy = std::abs(Y2 - Y1);
    WalkLine(QPoint(X1, Y1), QPoint(X2, Y2), [&](int x, int y) {
        // The longer axis advances by one at each step, so reaching its end coordinate means the
        // end point itself. A line from (0,0) to (4,2) thus paints four pixels.
        if ((dx >= dy && x == X2) || (dy > dx && y == Y2))
            return false;
        Pixels(ACanvas, x, y, 1, 1, c);
        return true;
    });
}

// clNone stands for no painting at all, as in the other shape routines that test for it.
void FillRect(QPainter *ACanvas, const TRect &ARect, TColor AColor)
{
    if (!ACanvas || ARect.IsEmpty() || AColor == clNone)
        return;
    ACanvas->fillRect(ARect.ToQRect(), ToQColor(AColor));
}

void FrameRect(QPainter *ACanvas, const TRect &ARect, TColor AColor)
{
    if (!ACanvas || ARect.IsEmpty() || AColor == clNone)
        return;
    const QColor c = ToQColor(AColor);
    const int w = ARect.Width(), h = ARect.Height();
    // The frame lies inside the rectangle. Right and Bottom are exclusive, so for (0,0,10,5) the
    // rows are 0 and 4 and the columns 0 and 9.
    Pixels(ACanvas, ARect.Left, ARect.Top, w, 1, c);
    Pixels(ACanvas, ARect.Left, ARect.Bottom - 1, w, 1, c);
    Pixels(ACanvas, ARect.Left, ARect.Top, 1, h, c);
    Pixels(ACanvas, ARect.Right - 1, ARect.Top, 1, h, c);
}

void DrawRectangle(QPainter *ACanvas, const TRect &ARect, TColor APen, TColor ABrush)
{
    if (ARect.IsEmpty())
        return;
    // The brush covers just the inside, so with clNone as pen the outer ring of one pixel keeps
    // its background. At a width or height of 1 or 2 the inside is empty and the frame alone is
    // drawn.
    FillRect(ACanvas, ARect.Inflated(-1, -1), ABrush);
    FrameRect(ACanvas, ARect, APen);
}

void Frame3D(QPainter *ACanvas, const TRect &ARect, TColor ATopColor, TColor ABottomColor)
{
    if (!ACanvas || ARect.IsEmpty())
        return;
    // These are the last pixels inside the rectangle, since its right and bottom edges are
    // exclusive.
    const int l = ARect.Left, t = ARect.Top, r = ARect.Right - 1, b = ARect.Bottom - 1;
    // Two polylines, each without its last point: bottom-left, top-left, top-right in the
    // top colour; top-right, bottom-right, past bottom-left in the bottom colour.
    DrawLine(ACanvas, l, b, l, t, ATopColor);
    DrawLine(ACanvas, l, t, r, t, ATopColor);
    DrawLine(ACanvas, r, t, r, b, ABottomColor);
    // Running on to l - 1 includes the bottom-left pixel, which the first line painted in the top
    // colour; this line comes last, so the bottom colour wins there.
    DrawLine(ACanvas, r, b, l - 1, b, ABottomColor);
}

// Draws two nested one-pixel edges and shrinks the caller's rectangle to the area inside them:
// (0,0,20,10) comes back as (2,2,18,8).
void DrawRaisedEdge(QPainter *ACanvas, TRect &ARect)
{
    Frame3D(ACanvas, ARect, cl3DLight, cl3DDkShadow);
    ARect = ARect.Inflated(-1, -1);
    Frame3D(ACanvas, ARect, clBtnHighlight, clBtnShadow);
    ARect = ARect.Inflated(-1, -1);
}

void FillRoundRect(QPainter *ACanvas, const TRect &ARect, int AEllipseW, int AEllipseH, TColor AColor)
{
    if (!ACanvas || ARect.IsEmpty() || AColor == clNone)
        return;
    ACanvas->save();
    // Hard edges keep the corners free of blended pixels. The ellipse sizes are full diameters,
    // while drawRoundedRect takes radii, hence the halves.
    ACanvas->setRenderHint(QPainter::Antialiasing, false);
    ACanvas->setPen(Qt::NoPen);
    ACanvas->setBrush(ToQColor(AColor));
    ACanvas->drawRoundedRect(QRectF(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()), AEllipseW / 2.0,
                             AEllipseH / 2.0);
    ACanvas->restore();
}

// Handles horizontal and vertical lines; a slanted one is ignored. The end point is excluded, as
// in DrawLine.
void DrawDottedLine(QPainter *ACanvas, int X1, int Y1, int X2, int Y2, TColor AColor)
{
    if (!ACanvas || AColor == clNone || (X1 != X2 && Y1 != Y2))
        return;
    const int n = std::abs(X2 - X1) + std::abs(Y2 - Y1);
    const int sx = X2 > X1 ? 1 : X2 < X1 ? -1 : 0, sy = Y2 > Y1 ? 1 : Y2 < Y1 ? -1 : 0;
    const QColor c = ToQColor(AColor);
    // Three pixels on, three off: a length of 8 paints the offsets 0, 1, 2, 6 and 7.
    for (int i = 0; i < n; ++i)
        if ((i / 3) % 2 == 0)
            Pixels(ACanvas, X1 + i * sx, Y1 + i * sy, 1, 1, c);
}

void FillTriangle(QPainter *ACanvas, const QPoint &A, const QPoint &B, const QPoint &C, TColor AColor)
{
    if (!ACanvas || AColor == clNone)
        return;
    // The outline's pixels as the line rule draws them (every corner starts an edge, so
    // all three are in), then each row filled between its outermost outline pixels: the
    // platform's filled polygon with a 1-pixel pen of the brush colour.
    const int top = qMin(A.y(), qMin(B.y(), C.y()));
    const int bottom = qMax(A.y(), qMax(B.y(), C.y()));
    // One span per row is enough because a triangle is convex. The starting values make an
    // untouched row fail the lo <= hi test, and the first plotted pixel replaces both.
    QList<int> lo(bottom - top + 1, INT_MAX), hi(bottom - top + 1, INT_MIN);
    auto plot = [&](int x, int y) {
        lo[y - top] = qMin(lo[y - top], x);
        hi[y - top] = qMax(hi[y - top], x);
    };
    auto edge = [&](const QPoint &P, const QPoint &Q) {
        WalkLine(P, Q, [&](int x, int y) {
            plot(x, y);
            return true;
        });
    };
    edge(A, B);
    edge(B, C);
    edge(C, A);
    const QColor c = ToQColor(AColor);
    for (int i = 0; i < lo.size(); ++i)
        if (lo[i] <= hi[i])
            Pixels(ACanvas, lo[i], top + i, hi[i] - lo[i] + 1, 1, c);
}

void GradientFill(QPainter *ACanvas, const TRect &ARect, TColor AStartColor, TColor AEndColor,
                  TGradientDirection ADirection)
{
    if (!ACanvas || ARect.IsEmpty())
        return;
    if (ADirection == gdVertical) {
        // The last row has position n - 1, the upper bound passed to GradientColor, so both end
        // colours appear exactly; with a height of 5 the positions run from 0 to 4.
        const int n = ARect.Height();
        for (int i = 0; i < n; ++i)
            Pixels(ACanvas, ARect.Left, ARect.Top + i, ARect.Width(), 1,
                   ToQColor(GradientColor(0, n - 1, i, AStartColor, AEndColor)));
    } else {
        const int n = ARect.Width();
        for (int i = 0; i < n; ++i)
            Pixels(ACanvas, ARect.Left + i, ARect.Top, 1, ARect.Height(),
                   ToQColor(GradientColor(0, n - 1, i, AStartColor, AEndColor)));
    }
}

// ALocation is the top-left corner of the arrow's bounding box. The outline includes its corners,
// so size 3 pointing down gives rows of 7, 5, 3 and 1 pixels, 7 wide and 4 high.
void DrawArrow(QPainter *ACanvas, TScrollDirection ADirection, const QPoint &ALocation, int ASize, TColor AColor)
{
    if (ASize <= 0)
        return;
    const int x = ALocation.x(), y = ALocation.y(), s = ASize;
    switch (ADirection) {
    case sdLeft: FillTriangle(ACanvas, {x + s, y}, {x + s, y + 2 * s}, {x, y + s}, AColor); break;
    case sdRight: FillTriangle(ACanvas, {x, y}, {x, y + 2 * s}, {x + s, y + s}, AColor); break;
    case sdUp: FillTriangle(ACanvas, {x, y + s}, {x + 2 * s, y + s}, {x + s, y}, AColor); break;
    case sdDown: FillTriangle(ACanvas, {x, y}, {x + 2 * s, y}, {x + s, y + s}, AColor); break;
    }
}

// Translates the text flags to Qt's alignment flags and draws with the canvas's current font.
void DrawMenuText(QPainter *ACanvas, const TRect &ARect, const QString &AText, unsigned AFlags, TColor AColor)
{
    if (!ACanvas || ARect.IsEmpty() || AText.isEmpty())
        return;
    int align = 0;
    align |= (AFlags & tfCenter) ? Qt::AlignHCenter : (AFlags & tfRight) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical centring and bottom alignment apply to single-line text; other text starts at the
    // top.
    if (AFlags & tfSingleLine)
        align |= (AFlags & tfVCenter) ? Qt::AlignVCenter : (AFlags & tfBottom) ? Qt::AlignBottom : Qt::AlignTop;
    else
        align |= Qt::AlignTop;
    // When both flags are set, single line wins over word break.
    align |= (AFlags & tfSingleLine) ? Qt::TextSingleLine : (AFlags & tfWordBreak) ? Qt::TextWordWrap : 0;
    QString text = AText;
    // Unless tfNoPrefix is set, an ampersand marks the next character as the mnemonic instead of
    // being printed.
    if (!(AFlags & tfNoPrefix))
        align |= Qt::TextShowMnemonic;
    if (AFlags & tfEndEllipsis) {
        const QFontMetrics fm(ACanvas->font(), ACanvas->device());
        // Passing the mnemonic flag on keeps the marker ampersand from being measured as a visible
        // character.
        text = fm.elidedText(text, Qt::ElideRight, ARect.Width(), (AFlags & tfNoPrefix) ? 0 : Qt::TextShowMnemonic);
    }
    ACanvas->save();
    // Here clNone means the painter's own pen is kept, whereas in the shape routines it suppresses
    // the drawing.
    if (AColor != clNone)
        ACanvas->setPen(ToQColor(AColor));
    ACanvas->drawText(ARect.ToQRect(), align, text);
    ACanvas->restore();
}

void DrawEmbossedText(QPainter *ACanvas, const TRect &ARect, const QString &AText, unsigned AFlags)
{
    // The highlight copy, one pixel to the right and down, must come first so that the
    // shadow-coloured text lies on top of it.
    DrawMenuText(ACanvas, TRect(ARect.Left + 1, ARect.Top + 1, ARect.Right + 1, ARect.Bottom + 1), AText, AFlags,
                 clBtnHighlight);
    DrawMenuText(ACanvas, ARect, AText, AFlags, clBtnShadow);
}

int TextWidth(QPainter *ACanvas, const QString &AText)
{
    // An ampersand is measured like any other character here, even if DrawMenuText would later
    // hide it.
    return ACanvas ? QFontMetrics(ACanvas->font(), ACanvas->device()).horizontalAdvance(AText) : 0;
}

// The height is one line of the current font, whatever the text holds; MeasureWrappedText is the
// one that counts lines.
int TextHeight(QPainter *ACanvas, const QString &AText)
{
    Q_UNUSED(AText);
    return ACanvas ? QFontMetrics(ACanvas->font(), ACanvas->device()).height() : 0;
}

// The low byte is the key and the high bits are the modifiers: 0x4053 gives "Ctrl+S", and 0x74
// gives F5, as 0x74 - 0x6F = 5.
QString ShortCutToText(TShortCut AShortCut)
{
    const int key = AShortCut & 0xFF;
    if (key == 0)
        return QString();
    QString name;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        name = QChar(key);
    else if (key >= 0x70 && key <= 0x87)
        name = QStringLiteral("F%1").arg(key - 0x6F);
    else {
        switch (key) {
        case 0x08: name = QStringLiteral("BkSp"); break;
        case 0x09: name = QStringLiteral("Tab"); break;
        case 0x0D: name = QStringLiteral("Enter"); break;
        case 0x1B: name = QStringLiteral("Esc"); break;
        case 0x20: name = QStringLiteral("Space"); break;
        case 0x2D: name = QStringLiteral("Ins"); break;
        case 0x2E: name = QStringLiteral("Del"); break;
        // A key without a name here gives an empty text, even when modifiers are set, so no bare
        // "Ctrl+" is shown.
        default: return QString();
        }
    }
    QString prefix;
    // The order of these tests fixes the order in the text: 0x6053 becomes "Shift+Ctrl+S".
    if (AShortCut & 0x2000)
        prefix += QStringLiteral("Shift+");
    if (AShortCut & 0x4000)
        prefix += QStringLiteral("Ctrl+");
    if (AShortCut & 0x8000)
        prefix += QStringLiteral("Alt+");
    return prefix + name;
}

// ---- Glyph routines ----

namespace {

// The reused work images: a copy of the background and the drawing surface.
QImage &WorkImage(int AIndex)
{
    // The images live on between calls, so their contents are left over from the previous glyph
    // until overwritten.
    static QImage images[2];
    return images[AIndex];
}

void EnsureSize(QImage &AImage, int W, int H)
{
    // Images grow but do not shrink: 16 by 16 followed by a request for 32 by 8 becomes 32 by 16.
    // Growing discards the contents, and a larger image has stale pixels outside the requested
    // part, so users stay within their rectangle.
    if (AImage.isNull() || AImage.width() < W || AImage.height() < H)
        AImage = QImage(qMax(W, AImage.width()), qMax(H, AImage.height()), QImage::Format_ARGB32_Premultiplied);
}

// The device rectangle under the glyph on a 32-bit QImage, or an empty one when the
// painter's device is not such an image.
QRect DeviceGlyphRect(QPainter *ACanvas, const TRect &ARect, TCustomImageList *AImages, QImage **ADevice)
{
    *ADevice = nullptr;
    QPaintDevice *device = ACanvas->device();
    // The type check is what makes the cast to QImage below valid.
    if (!device || device->devType() != QInternal::Image)
        return QRect();
    auto *image = static_cast<QImage *>(device);
    // The pixel loops and row copies rely on four bytes per pixel. Rotation or shear is turned
    // down because the glyph would no longer cover an upright rectangle.
    if (image->depth() != 32 || !ACanvas->deviceTransform().isAffine() ||
        ACanvas->deviceTransform().type() > QTransform::TxScale)
        return QRect();
    const int w = qMin(AImages->Width(), ARect.Width());
    const int h = qMin(AImages->Height(), ARect.Height());
    if (w <= 0 || h <= 0)
        return QRect();
    const QRect r = ACanvas->deviceTransform().mapRect(QRectF(ARect.Left, ARect.Top, w, h)).toAlignedRect() & image->rect();
    *ADevice = image;
    // The result may be empty with ADevice set, when the glyph lies outside the image. That
    // differs from ADevice being null, which makes GlyphDevice draw the glyph directly.
    return r;
}

void CopyFromDevice(const QImage &ADevice, const QRect &ARect, QImage &ATarget)
{
    // Copies whole rows to the target's top-left corner. The rectangle has to lie inside the
    // device, which the intersection in DeviceGlyphRect ensures, and the target has to be at least
    // that large, which EnsureSize ensures.
    for (int y = 0; y < ARect.height(); ++y)
        memcpy(ATarget.scanLine(y), ADevice.constScanLine(ARect.y() + y) + ARect.x() * 4, size_t(ARect.width()) * 4);
}

void CopyToDevice(QPainter *ACanvas, const QImage &ASource, const QRect &ADeviceRect)
{
    // The rectangle is in device pixels, but the painter still applies the pixel ratio after
    // resetTransform, so the coordinates are divided by it: at ratio 2, device x 40 becomes 20.
    const qreal dpr = ACanvas->device()->devicePixelRatioF();
    ACanvas->save();
    ACanvas->resetTransform();
    // Source mode replaces the pixels; the default mode would blend a translucent result with the
    // background it already contains.
    ACanvas->setCompositionMode(QPainter::CompositionMode_Source);
    ACanvas->drawImage(QRectF(ADeviceRect.x() / dpr, ADeviceRect.y() / dpr, ADeviceRect.width() / dpr,
                              ADeviceRect.height() / dpr),
                       ASource, QRect(0, 0, ADeviceRect.width(), ADeviceRect.height()));
    ACanvas->restore();
}

void DrawGlyphInto(QImage &ATarget, const QRect &ADeviceRect, TCustomImageList *AImages, int AImageIndex,
                   const QSizeF &AScale)
{
    QPainter p(&ATarget);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The glyph is drawn at its full scaled size, and the clip cuts it to the part that is copied
    // back.
    p.setClipRect(QRect(0, 0, ADeviceRect.width(), ADeviceRect.height()));
    const QImage glyph = AImages->Image(AImageIndex);
    p.drawImage(QRectF(0, 0, AImages->Width() * AScale.width(), AImages->Height() * AScale.height()), glyph);
}

QSizeF DeviceScale(QPainter *ACanvas)
{
    const QTransform t = ACanvas->deviceTransform();
    // The diagonal holds the whole scale because DeviceGlyphRect has already turned down rotated
    // and sheared transforms.
    return QSizeF(t.m11(), t.m22());
}

// The glyph's rectangle on the canvas's image device (vRect), with both work images sized to
// it; nullptr where the glyph was drawn directly (no image device) or the rectangle is empty.
QImage *GlyphDevice(QPainter *ACanvas, const TRect &ARect, TCustomImageList *AImages, int AImageIndex, QRect &vRect)
{
    QImage *device = nullptr;
    vRect = DeviceGlyphRect(ACanvas, ARect, AImages, &device);
    if (!device) {
        AImages->Draw(ACanvas, ARect.Left, ARect.Top, AImageIndex, true);
        return nullptr;
    }
    if (vRect.isEmpty())
        return nullptr;
    EnsureSize(WorkImage(0), vRect.width(), vRect.height());
    EnsureSize(WorkImage(1), vRect.width(), vRect.height());
    return device;
}

} // namespace

// Darkens the background in the shape of the glyph, more strongly where the glyph is darker. Two
// copies of the background are compared, one with the glyph drawn on it, to find the pixels it
// touches. AStyle sets the strength, 0 being the strongest and 2 the faintest.
void DrawTintedGlyph(QPainter *ACanvas, const TRect &ARect, TCustomImageList *AImages, int AStyle, int AImageIndex)
{
    // The style indexes the two tables below.
    if (AStyle < 0 || AStyle > 2)
        throw EAssertionFailed(QStringLiteral("Assertion failure"));
    if (!ACanvas || !AImages || AImages->Image(AImageIndex).isNull())
        return;
    QRect r;
    QImage *device = GlyphDevice(ACanvas, ARect, AImages, AImageIndex, r);
    // There is nothing left to do: either the glyph was already drawn plainly or no part of it is
    // visible.
    if (!device)
        return;
    static const int D[3] = {3, 8, 20};
    static const int O[3] = {170, 224, 243};
    QImage &a = WorkImage(0);
    QImage &b = WorkImage(1);
    // Image a keeps the bare background and receives the result; b shows the same background with
    // the glyph on it.
    CopyFromDevice(*device, r, a);
    CopyFromDevice(*device, r, b);
    DrawGlyphInto(b, r, AImages, AImageIndex, DeviceScale(ACanvas));
    for (int y = 0; y < r.height(); ++y) {
        auto *la = reinterpret_cast<QRgb *>(a.scanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < r.width(); ++x) {
            // Equal pixels were not changed by the glyph, so its transparent parts leave the
            // background alone.
            if (la[x] == lb[x])
                continue;
            const QRgb g = lb[x];
            // The weights add up to 255, so the lightness runs from 0 to 254 and fits the factor
            // below.
            const int l = (76 * qRed(g) + 150 * qGreen(g) + 29 * qBlue(g)) / 256;
            // For style 0 a black glyph pixel gives 170 and a white one 254 / 3 + 170 = 254, so a
            // background channel of 200 becomes 132 or 198. The factor stays at 255 or less in the
            // three styles, so no channel grows or overflows.
            const int f = l / D[AStyle] + O[AStyle];
            const QRgb p = la[x];
            la[x] = qRgba(qRed(p) * f / 256, qGreen(p) * f / 256, qBlue(p) * f / 256, qAlpha(p));
        }
    }
    CopyToDevice(ACanvas, a, r);
}

// Paints the dark parts of the glyph in one flat colour and leaves the background elsewhere.
void DrawMonochromeGlyph(QPainter *ACanvas, const TRect &ARect, TCustomImageList *AImages, TColor AColor,
                         int AImageIndex)
{
    if (!ACanvas || !AImages || AImages->Image(AImageIndex).isNull())
        return;
    QRect r;
    QImage *device = GlyphDevice(ACanvas, ARect, AImages, AImageIndex, r);
    if (!device)
        return;
    QImage &a = WorkImage(0);
    QImage &b = WorkImage(1);
    // White under the glyph makes its transparent parts count as light, so they are not coloured;
    // the tinted variant needs the real background there instead.
    b.fill(Qt::white);
    DrawGlyphInto(b, r, AImages, AImageIndex, DeviceScale(ACanvas));
    CopyFromDevice(*device, r, a);
    const QRgb colour = ToQColor(AColor).rgb();
    for (int y = 0; y < r.height(); ++y) {
        auto *la = reinterpret_cast<QRgb *>(a.scanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < r.width(); ++x) {
            const QRgb g = lb[x];
            // The limit is 180 * 256 on the weighted sum: a grey of 180 gives 45900 and is
            // coloured, a grey of 181 gives 46155 and is not.
            const bool black = (g & 0xFFFFFF) == 0 ||
                               76 * qRed(g) + 150 * qGreen(g) + 29 * qBlue(g) <= 46080;
            // Replaces the three colour channels and keeps the alpha of the background pixel.
            if (black)
                la[x] = (colour & 0xFFFFFF) | (la[x] & 0xFF000000);
        }
    }
    CopyToDevice(ACanvas, a, r);
}

namespace {

// Undoes the sRGB curve per channel and weighs the results; the weights add up to 1, so black
// gives 0 and white 1.
double RelativeLuminance(const QColor &AColor)
{
    const auto channel = [](int AValue) {
        const double c = AValue / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(AColor.red()) + 0.7152 * channel(AColor.green()) + 0.0722 * channel(AColor.blue());
}

// The gradient's lightness runs one way from end to end, so its ends are its extremes.
double LowestContrast(const QColor &AText, const QColor &ABegin, const QColor &AEnd)
{
    return std::min(ContrastRatio(AText, ABegin), ContrastRatio(AText, AEnd));
}

} // namespace

double ContrastRatio(const QColor &AForeground, const QColor &ABackground)
{
    const double a = RelativeLuminance(AForeground), b = RelativeLuminance(ABackground);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Keeps the preferred colour if it reaches the minimum at both ends of the gradient, otherwise
// takes black or white, whichever has the better worst case. On a gradient from very dark to very
// light even that choice can stay below the minimum. A solid background is passed as two equal
// colours.
QColor ReadableTextColor(const QColor &APreferred, const QColor &ABegin, const QColor &AEnd)
{
    constexpr double CMinimum = 4.5;
    if (LowestContrast(APreferred, ABegin, AEnd) >= CMinimum)
        return APreferred;
    const QColor black(Qt::black), white(Qt::white);
    return LowestContrast(black, ABegin, AEnd) >= LowestContrast(white, ABegin, AEnd) ? black : white;
}

QColor VisibleMarkColor(const QColor &APreferred, const QColor &ABackground)
{
    // Marks get by with a lower contrast than text. The fallback reaches it on any background: the
    // ratios of black and white multiply to 21, so the larger one is at least about 4.58.
    if (ContrastRatio(APreferred, ABackground) >= 3.0)
        return APreferred;
    const QColor black(Qt::black), white(Qt::white);
    return ContrastRatio(black, ABackground) >= ContrastRatio(white, ABackground) ? black : white;
}
