// The drawing helpers keep the platform's pixel rules on a QPainter, and the two glyph
// routines tint and stamp glyphs into what lies under them.

#include "MenuPaintTestUtils.h"
#include "tvnMenuUtils.h"

#include <QPixmap>

#include <gtest/gtest.h>

using namespace menutest;

namespace {

// Checks the drawing helpers pixel by pixel: each test paints lines, shapes, text or glyphs on a
// small canvas and probes the result with At, Count and BoxOf. The early tests go through
// PaintWith, which gives the callback a painter on a fresh Marker-filled canvas and returns the
// finished image. The glyph and image list tests set up their own image or pixmap, with a chosen
// background, device or pixel ratio. The tests share no state.
QImage PaintWith(int w, int h, const std::function<void(QPainter *)> &AProc, int ppi = 96)
{
    QImage image = Canvas(w, h, ppi);
    QPainter p(&image);
    AProc(&p);
    p.end();
    return image;
}

} // namespace

TEST(DrawingHelpers, LinesLeaveOutTheirEndPoint)
{
    // expected is x, y, width, height: QRect(3, 1, 5, 1) for the leftward line spans 3..7, so the
    // start 7 is drawn and the end 2 is not.
    struct Case { int x1, y1, x2, y2; QRect expected; int pixels; };
    const Case cases[] = {
        {2, 1, 7, 1, QRect(2, 1, 5, 1), 5},     // rightwards: 2..6
        {7, 1, 2, 1, QRect(3, 1, 5, 1), 5},     // leftwards: 7..3
        {4, 2, 4, 9, QRect(4, 2, 1, 7), 7},     // downwards
        {4, 9, 4, 2, QRect(4, 3, 1, 7), 7},     // upwards
        {1, 1, 5, 5, QRect(1, 1, 4, 4), 4},     // diagonal: (5, 5) not drawn
        {3, 3, 3, 3, QRect(), 0},               // a point: nothing
    };
    for (const Case &c : cases) {
        const QImage image = PaintWith(12, 12, [&](QPainter *p) { DrawLine(p, c.x1, c.y1, c.x2, c.y2, clRed); });
        // The count catches what the box cannot: the diagonal's 4 x 4 box must hold just 4 pixels,
        // one per row.
        EXPECT_EQ(Count(image, Rgb(clRed)), c.pixels) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
        EXPECT_EQ(BoxOf(image, Rgb(clRed)), c.expected) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    }
}

TEST(DrawingHelpers, RectanglesKeepInsideAndEmptyOnesPaintNothing)
{
    // A 5 x 5 rectangle with outline and fill covers 25 pixels: 16 outline, 9 fill.
    QImage image = PaintWith(10, 10, [](QPainter *p) { DrawRectangle(p, TRect(2, 2, 7, 7), clRed, clLime); });
    EXPECT_EQ(Count(image, Rgb(clRed)), 16);
    EXPECT_EQ(Count(image, Rgb(clLime)), 9);
    // Right and bottom 7 are exclusive, so the outline spans 2..6.
    EXPECT_EQ(BoxOf(image, Rgb(clRed)), QRect(2, 2, 5, 5));

    // Zero width, zero height, left beyond right (8 > 3) and top beyond bottom (8 > 3); inverted
    // rectangles are not normalised.
    const TRect empties[] = {TRect(5, 5, 5, 9), TRect(5, 5, 9, 5), TRect(8, 2, 3, 7), TRect(2, 8, 7, 3)};
    for (const TRect &r : empties) {
        const QImage none = PaintWith(10, 10, [&](QPainter *p) {
            FillRect(p, r, clRed);
            FrameRect(p, r, clRed);
            DrawRectangle(p, r, clRed, clRed);
            GradientFill(p, r, clRed, clRed, gdVertical);
            Frame3D(p, r, clRed, clRed);
        });
        EXPECT_EQ(CountNot(none, Marker), 0) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    }
}

TEST(DrawingHelpers, GradientEndsAreExact)
{
    for (const TGradientDirection d : {gdVertical, gdHorizontal}) {
        const QImage image = PaintWith(20, 20, [&](QPainter *p) { GradientFill(p, TRect(3, 4, 13, 11), 0x102030, 0xF0E0D0, d); });
        const QPoint first(3, 4);
        // The rectangle ends before column 13 and row 11, so the end colour must lie in row 10 or
        // column 12.
        const QPoint last = d == gdVertical ? QPoint(3, 10) : QPoint(12, 4);
        EXPECT_EQ(At(image, first.x(), first.y()), Rgb(0x102030));
        EXPECT_EQ(At(image, last.x(), last.y()), Rgb(0xF0E0D0));
        EXPECT_EQ(BoxOf(image, Marker, QRect(3, 4, 10, 7)), QRect());   // fully covered
        EXPECT_EQ(At(image, 13, 11), Marker);
    }
}

TEST(DrawingHelpers, Frame3DGivesTheFarCornersToTheBottomColour)
{
    const QImage image = PaintWith(10, 10, [](QPainter *p) { Frame3D(p, TRect(1, 1, 8, 6), clWhite, clBlack); });
    EXPECT_EQ(At(image, 1, 1), Rgb(clWhite));
    // The top edge keeps the top colour up to x = 6; only its last pixel, 7, belongs to the right
    // edge.
    EXPECT_EQ(At(image, 6, 1), Rgb(clWhite));
    EXPECT_EQ(At(image, 7, 1), Rgb(clBlack));   // top right
    EXPECT_EQ(At(image, 1, 5), Rgb(clBlack));   // bottom left
    EXPECT_EQ(At(image, 7, 5), Rgb(clBlack));
    EXPECT_EQ(At(image, 4, 3), Marker);
    EXPECT_EQ(BoxOf(image, Rgb(clBlack)) | BoxOf(image, Rgb(clWhite)), QRect(1, 1, 7, 5));
}

TEST(DrawingHelpers, ArrowsAndTriangles)
{
    // Size 3 gives a base of 2 * 3 + 1 = 7 and a depth of 3 + 1 = 4. The given point is the top
    // left corner of the box in all four directions, and the tip lies at 10 + 3 = 13 along the
    // base.
    struct Case { TScrollDirection dir; QRect box; QPoint tip; };
    const Case cases[] = {
        {sdDown, QRect(10, 10, 7, 4), QPoint(13, 13)},
        {sdRight, QRect(10, 10, 4, 7), QPoint(13, 13)},
        {sdUp, QRect(10, 10, 7, 4), QPoint(13, 10)},
        {sdLeft, QRect(10, 10, 4, 7), QPoint(10, 13)},
    };
    for (const Case &c : cases) {
        const QImage image = PaintWith(30, 30, [&](QPainter *p) { DrawArrow(p, c.dir, QPoint(10, 10), 3, clRed); });
        EXPECT_EQ(BoxOf(image, Rgb(clRed)), c.box) << int(c.dir);
        EXPECT_EQ(At(image, c.tip.x(), c.tip.y()), Rgb(clRed)) << int(c.dir);
    }
}

TEST(DrawingHelpers, TextFlagsPlaceTheText)
{
    struct Case { unsigned flags; bool right; bool bottom; };
    const Case cases[] = {
        {tfSingleLine | tfLeft | tfTop, false, false},
        {tfSingleLine | tfRight | tfBottom, true, true},
    };
    for (const Case &c : cases) {
        const QImage image = PaintWith(200, 60, [&](QPainter *p) {
            p->setFont(TestFont(12));
            DrawMenuText(p, TRect(10, 5, 190, 55), QStringLiteral("Wp"), c.flags, clBlack);
        });
        const QRect box = BoxOf(image, Rgb(clBlack));
        // An empty box has right() and bottom() at -1, which would meet the first case's two
        // placement checks with nothing drawn.
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(box.right() > 150, c.right);
        EXPECT_EQ(box.bottom() > 40, c.bottom);
        EXPECT_GE(box.left(), 10);
        EXPECT_LE(box.right(), 189);
    }
    // An ampersand is a mnemonic unless tfNoPrefix: "&&" shows one ampersand, so the
    // no-prefix text is wider.
    auto width = [](unsigned flags) {
        const QImage image = PaintWith(200, 30, [&](QPainter *p) {
            p->setFont(TestFont(12));
            DrawMenuText(p, TRect(0, 0, 200, 30), QStringLiteral("&&x"), flags | tfSingleLine, clBlack);
        });
        return BoxOf(image, Rgb(clBlack)).width();
    };
    EXPECT_GT(width(tfNoPrefix), width(0));
}

TEST(DrawingHelpers, EmbossedTextIsTwoCopiesOnePixelApart)
{
    const QImage image = PaintWith(120, 30, [](QPainter *p) {
        p->setFont(TestFont(14));
        DrawEmbossedText(p, TRect(5, 0, 115, 30), QStringLiteral("Item"), tfSingleLine | tfVCenter);
    });
    const QRect shadow = BoxOf(image, Rgb(clBtnShadow));
    const QRect light = BoxOf(image, Rgb(clBtnHighlight));
    ASSERT_FALSE(shadow.isEmpty());
    // The right and bottom edges of the lighter copy show the offset; its other edges can be
    // hidden by overlap with the shadow copy.
    EXPECT_EQ(light.right(), shadow.right() + 1);
    EXPECT_EQ(light.bottom(), shadow.bottom() + 1);
}

TEST(DrawingHelpers, TintedGlyphDarkensTheBackgroundByStyle)
{
    TCustomImageList images(nullptr, 8, 8);
    const QColor glyph(90, 120, 200);
    images.Add(SquareGlyph(8, glyph));
    // Integer luminance: (76 * 90 + 150 * 120 + 29 * 200) / 256 = 30640 / 256 = 119.
    const int l = (76 * glyph.red() + 150 * glyph.green() + 29 * glyph.blue()) / 256;
    const int d[] = {3, 8, 20}, o[] = {170, 224, 243};
    for (int ppi : {96, 144}) {
        for (int style = 0; style <= 2; ++style) {
            QImage image = Canvas(20, 20, ppi);
            image.fill(QColor(200, 180, 160));
            QPainter p(&image);
            DrawTintedGlyph(&p, TRect(4, 4, 12, 12), &images, style, 0);
            p.end();
            // With l = 119 the factors are 39 + 170 = 209, 14 + 224 = 238 and 5 + 243 = 248. They
            // stay below 256, so the background can only darken; style 0 turns 200 into 200 * 209
            // / 256 = 163.
            const int f = l / d[style] + o[style];
            EXPECT_EQ(At(image, 8, 8), qRgb(200 * f / 256, 180 * f / 256, 160 * f / 256)) << style;
            EXPECT_EQ(At(image, 4, 4), qRgb(200, 180, 160)) << "transparent margin stays";
            EXPECT_EQ(At(image, 14, 14), qRgb(200, 180, 160));
        }
    }
}

TEST(DrawingHelpers, MonochromeGlyphStampsDarkPixelsInTheColour)
{
    // The limit applies to the undivided sum: 179, 180, 194 gives 46230, which integer division by
    // 256 would also turn into 180, yet it must not be stamped.
    struct Case { QColor pixel; bool stamped; };
    const Case cases[] = {
        {QColor(0, 0, 0), true},
        {QColor(179, 179, 194), true},    // 76r + 150g + 29b = 46080: luminance exactly 180
        {QColor(179, 180, 194), false},   // just above
        {QColor(255, 255, 255), false},
    };
    TCustomImageList images(nullptr, 8, 8);
    for (const Case &c : cases) {
        images.Clear();
        images.Add(SquareGlyph(8, c.pixel));
        QImage image = Canvas(16, 16, 96);
        image.fill(QColor(10, 200, 10));
        QPainter p(&image);
        DrawMonochromeGlyph(&p, TRect(2, 2, 14, 14), &images, clRed, 0);
        p.end();
        EXPECT_EQ(At(image, 6, 6), c.stamped ? Rgb(clRed) : qRgb(10, 200, 10)) << c.pixel.name().toStdString();
        EXPECT_EQ(At(image, 2, 2), qRgb(10, 200, 10));   // transparent: left alone
    }
}

TEST(DrawingHelpers, GlyphRoutinesDrawThePlainGlyphOnOtherDevices)
{
    // On a QImage the second call would stamp red, as luminance 119 is under 180, and the first
    // would turn white into 255 * 238 / 256 = 237; on a pixmap both leave the glyph's own colour.
    TCustomImageList images(nullptr, 8, 8);
    images.Add(SquareGlyph(8, QColor(90, 120, 200)));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    DrawTintedGlyph(&p, TRect(0, 0, 16, 16), &images, 1, 0);
    DrawMonochromeGlyph(&p, TRect(8, 8, 16, 16), &images, clRed, 0);
    p.end();
    const QImage image = pixmap.toImage();
    EXPECT_EQ(At(image, 4, 4), qRgb(90, 120, 200));
    EXPECT_EQ(At(image, 12, 12), qRgb(90, 120, 200));
}

TEST(DrawingHelpers, ImageListsDrawStretchedAndGreyed)
{
    TcxImageList images(nullptr, 8, 8);
    images.Add(SquareGlyph(8, QColor(200, 40, 40)));
    QImage image = Canvas(40, 40, 96);
    QPainter p(&image);
    images.DrawStretched(&p, QRect(0, 0, 32, 32), 0, true);
    images.DrawStretched(&p, QRect(0, 0, 0, 0), 0, true);   // empty box: nothing
    p.end();
    // The 8-pixel glyph grows four times, so its solid part covers 8..23.
    EXPECT_EQ(At(image, 16, 16), qRgb(200, 40, 40));
    EXPECT_EQ(At(image, 35, 35), Marker);
    const QImage grey = TCustomImageList::GreyedImage(images.Image(0));
    const QColor g = grey.pixelColor(4, 4);
    // The source has unequal channels, so equal ones come from the greying; (4, 4) avoids the
    // transparent margin, whose channels are equal anyway.
    EXPECT_EQ(g.red(), g.green());
    EXPECT_EQ(g.green(), g.blue());
}

TEST(DrawingHelpers, GlyphRoutinesFollowTheDevicePixelRatio)
{
    TCustomImageList images(nullptr, 8, 8);
    images.Add(SquareGlyph(8, QColor(0, 0, 0)));
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    // 40 device pixels are 20 logical ones. The helpers get logical rectangles while At reads
    // device pixels, so 2..10 covers 4..19 and its solid part 8..15.
    image.setDevicePixelRatio(2.0);
    image.fill(QColor(200, 200, 200));
    QPainter p(&image);
    DrawTintedGlyph(&p, TRect(2, 2, 10, 10), &images, 0, 0);
    DrawMonochromeGlyph(&p, TRect(10, 10, 18, 18), &images, clRed, 0);
    p.end();
    // Logical (2, 2) is device (4, 4); the glyph's solid part starts 2 logical pixels in.
    const int f = 0 / 3 + 170;
    // A black glyph has luminance 0, so the factor is 170 and 200 becomes 200 * 170 / 256 = 132.
    EXPECT_EQ(At(image, 10, 10), qRgb(200 * f / 256, 200 * f / 256, 200 * f / 256));
    EXPECT_EQ(At(image, 5, 5), qRgb(200, 200, 200));
    EXPECT_EQ(At(image, 27, 27), Rgb(clRed));
    EXPECT_EQ(At(image, 21, 21), qRgb(200, 200, 200));
    EXPECT_EQ(At(image, 36, 36), qRgb(200, 200, 200));
}
