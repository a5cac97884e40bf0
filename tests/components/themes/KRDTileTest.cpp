// Pixel probes of the product theme's tile painted into an image.

#include "tvnMenuUtils.h"
#include "tvnThemeKRD.h"
#include "tvnThemes.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage MakeCanvas(int w, int h, int dpi)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(QColor(0, 0, 255));   // blue: no tile colour uses it
    return image;
}

TtvnItemPaintData TileData(int w, int h)
{
    TtvnItemPaintData d;
    d.ItemRect = TRect(3, 3, w - 3, h - 3);
    d.Enabled = true;
    d.FontName = QStringLiteral("DejaVu Sans");
    d.FontSize = 10;
    d.BGGradientDirection = gdVertical;
    return d;
}

QImage Paint(const TtvnItemPaintData &d, int w, int h, int dpi = 96)
{
    QImage image = MakeCanvas(w, h, dpi);
    QPainter p(&image);
    TtvnThemeKRD("Blue").PaintTile(&p, d);
    p.end();
    return image;
}

QColor At(const QImage &i, int x, int y) { return i.pixelColor(x, y); }

// The bounding box of the pixels of one colour.
QRect BoxOf(const QImage &image, QColor colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

int CountNear(const QImage &image, const QRect &area, QColor colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                ++n;
    return n;
}

} // namespace

TEST(KRDTile, FrameAndColourTable)
{
    struct Case { bool Enabled; int Lighten; QColor Fill; };
    const Case cases[] = {
        {true, 0, QColor(139, 0, 0)},
        {true, 25, QColor(164, 25, 25)},
        {true, 12, QColor(151, 12, 12)},
        {false, 0, QColor(128, 128, 128)},    // clBtnShadow
        {false, 25, QColor(128, 128, 128)},   // whatever the fade
    };
    for (const Case &c : cases) {
        TtvnItemPaintData d = TileData(100, 80);
        d.Enabled = c.Enabled;
        d.Lighten = c.Lighten;
        d.ShowMenuCaptions = d.ShowMenuNumbers = d.ShowMenuImages = false;
        const QImage image = Paint(d, 100, 80);
        // Outside ItemRect untouched; R1 ring white; R2 the tile colour.
        EXPECT_EQ(At(image, 2, 2), QColor(0, 0, 255));
        EXPECT_EQ(At(image, 97, 77), QColor(0, 0, 255));
        EXPECT_EQ(At(image, 3, 3), QColor(0, 0, 255));     // ItemRect's own edge: R1 starts 1 in
        EXPECT_EQ(At(image, 4, 4), QColor(Qt::white));
        EXPECT_EQ(At(image, 95, 75), QColor(Qt::white));   // R1's last pixel (exclusive right 96)
        EXPECT_EQ(At(image, 96, 76), QColor(0, 0, 255));
        EXPECT_EQ(At(image, 5, 5), c.Fill);
        EXPECT_EQ(At(image, 94, 74), c.Fill);
        EXPECT_EQ(At(image, 50, 40), c.Fill);
        EXPECT_EQ(BoxOf(image, c.Fill), QRect(5, 5, 90, 70));
    }
}

TEST(KRDTile, SubMenuBadgeHasTwoSquareCorners)
{
    TtvnItemPaintData d = TileData(200, 140);
    d.ShowMenuCaptions = d.ShowMenuNumbers = d.ShowMenuImages = false;
    const QImage plain = Paint(d, 200, 140);
    EXPECT_EQ(BoxOf(plain, QColor(248, 152, 40)), QRect());
    d.HasChilds = true;
    const QImage badge = Paint(d, 200, 140);
    // R2 = (5, 5, 195, 135); B = (160, 5, 195, 30).
    const QColor orange(248, 152, 40);
    EXPECT_EQ(BoxOf(badge, orange), QRect(160, 5, 35, 25));
    EXPECT_EQ(At(badge, 160, 5), orange);     // top-left: square
    EXPECT_EQ(At(badge, 194, 29), orange);    // bottom-right: square
    EXPECT_NE(At(badge, 194, 5), orange);     // top-right: rounded
    EXPECT_NE(At(badge, 160, 29), orange);    // bottom-left: rounded
    EXPECT_EQ(At(badge, 177, 17), orange);
    EXPECT_EQ(At(badge, 159, 17), QColor(139, 0, 0));
}

TEST(KRDTile, PictureBoxIsEightyPixelsScaled)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(0, 255, 0));
    struct Case { int Dpi; int W, H; bool Captions; QRect Expected; };
    const Case cases[] = {
        // 96 dpi, no captions: P = (5, 13, 195, 135): 80 box centred: dx 110 -> 55, dy 42 -> 21.
        {96, 200, 140, false, QRect(60, 34, 80, 80)},
        // 144 dpi: 120 box in P = (5, 13, 295, 205): dx 170 -> 85, dy 72 -> 36.
        {144, 300, 210, false, QRect(90, 49, 120, 120)},
        // 144 dpi, P just higher than the box (13..135): centred, dy 2 -> 1.
        {144, 300, 140, false, QRect(90, 14, 120, 120)},
        // 144 dpi, a tile lower than the box: a square as high as P (13..115 -> 102), centred.
        {144, 300, 120, false, QRect(99, 13, 102, 102)},
    };
    for (const Case &c : cases) {
        TtvnItemPaintData d = TileData(c.W, c.H);
        d.ShowMenuCaptions = c.Captions;
        d.ShowMenuNumbers = false;
        d.ShowMenuImages = true;
        d.Picture = &picture;
        const QImage image = Paint(d, c.W, c.H, c.Dpi);
        EXPECT_EQ(BoxOf(image, QColor(0, 255, 0)), c.Expected) << c.Dpi << " " << c.W << "x" << c.H;
    }
}

TEST(KRDTile, CaptionsLeaveRoomForTwoLinesUnderThePicture)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(0, 255, 0));
    TtvnItemPaintData d = TileData(240, 130);
    d.ShowMenuNumbers = false;
    d.ShowMenuCaptions = d.ShowMenuImages = true;
    d.Caption = QStringLiteral("Farms");
    d.Picture = &picture;
    QImage probe = MakeCanvas(10, 10, 96);
    QPainter p(&probe);
    QFont f(d.FontName);
    f.setPointSize(d.FontSize);
    p.setFont(f);
    const int h = QFontMetrics(p.font(), p.device()).height();
    p.end();
    const QImage image = Paint(d, 240, 130);
    // R2 = (5, 5, 235, 125); T.Bottom = 117; P = (5, 13, 235, 117 - (2h + 4)).
    const int bottom = 117 - (2 * h + 4);
    const int side = bottom - 13;
    ASSERT_LT(side, 80);
    const int d2 = 230 - side;
    EXPECT_EQ(BoxOf(image, QColor(0, 255, 0)), QRect(5 + d2 / 2, 13, side, side));
    // The caption is white text in the band above R2's bottom minus 8.
    EXPECT_GT(CountNear(image, QRect(5, 117 - h, 230, h), QColor(Qt::white)), 0);
    EXPECT_EQ(CountNear(image, QRect(5, 118, 230, 7), QColor(Qt::white)), 0);
}

TEST(KRDTile, TooSmallForThePictureDrawsNone)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(0, 255, 0));
    TtvnItemPaintData d = TileData(120, 60);
    d.ShowMenuCaptions = d.ShowMenuImages = true;
    d.Caption = QStringLiteral("Farms");
    d.Picture = &picture;
    const QImage image = Paint(d, 120, 60);
    EXPECT_EQ(BoxOf(image, QColor(0, 255, 0)), QRect());

    // Without a picture or with a null one nothing is drawn either.
    TtvnItemPaintData none = TileData(200, 140);
    none.ShowMenuCaptions = false;
    none.ShowMenuImages = true;
    const QImage nullPicture;
    none.Picture = &nullPicture;
    EXPECT_EQ(BoxOf(Paint(none, 200, 140), QColor(0, 255, 0)), QRect());
}

TEST(KRDTile, NumberOnlyWhenShown)
{
    TtvnItemPaintData d = TileData(200, 140);
    d.ShowMenuCaptions = d.ShowMenuImages = false;
    d.MenuNumber = 7;
    const QRect numberBox(10, 10, 30, 30);   // (R2.Left + 5, R2.Top + 5) .. + 30
    d.ShowMenuNumbers = true;
    EXPECT_GT(CountNear(Paint(d, 200, 140), numberBox, QColor(Qt::white)), 3);
    d.ShowMenuNumbers = false;
    EXPECT_EQ(CountNear(Paint(d, 200, 140), numberBox, QColor(Qt::white)), 0);
}

// The picture keeps the room of two caption lines; a longer caption pushes it up rather than
// being painted over.
TEST(KRDTile, PictureStaysAboveTheCaption)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(0, 255, 0));
    QImage probe = MakeCanvas(10, 10, 96);
    QPainter p(&probe);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(10);
    p.setFont(f);
    const int h = QFontMetrics(p.font(), p.device()).height();
    struct Case { const char *Caption; int Lines; };
    const Case cases[] = {
        {"Farms", 1},
        {"Completion and ICAR frequency overview", 2},
        {"Completion and ICAR frequency overview of every recording session", 3},
        {"Completion and ICAR frequency overview of every recording session of the farm and of every "
         "sample", 4},
    };
    // A word longer than the line is broken with a hyphen over two lines, not cut short.
    const QString compound = QStringLiteral("Voortgangsoverzicht");
    const int compoundWidth = QFontMetrics(p.font(), p.device()).horizontalAdvance(compound);
    EXPECT_EQ(MeasureWrappedText(&p, compoundWidth * 2 / 3, compound), 2 * h);
    EXPECT_EQ(MeasureWrappedText(&p, compoundWidth * 2 / 3, QStringLiteral("Ga naar ") + compound), 3 * h);
    EXPECT_EQ(MeasureWrappedText(&p, compoundWidth, compound), h);
    // A soft hyphen marks where the compound breaks; the hyphen is drawn only there.
    const QString marked = QStringLiteral("Voortgangs\u00ADoverzicht");
    EXPECT_EQ(WrappedLines(&p, compoundWidth * 2 / 3, marked), (QStringList{QStringLiteral("Voortgangs-"), QStringLiteral("overzicht")}));
    EXPECT_EQ(WrappedLines(&p, compoundWidth * 2, marked), QStringList{marked});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Caption);
        // T = (7, 5, 233, 117) in a tile 240 x 130; its wrapped height decides the caption's top.
        ASSERT_EQ(MeasureWrappedText(&p, 226, QString::fromUtf8(c.Caption)), c.Lines * h);
        TtvnItemPaintData d = TileData(240, 130);
        d.ShowMenuNumbers = false;
        d.ShowMenuCaptions = d.ShowMenuImages = true;
        d.Caption = QString::fromUtf8(c.Caption);
        d.Picture = &picture;
        const QImage image = Paint(d, 240, 130);
        const QRect box = BoxOf(image, QColor(0, 255, 0));
        const int captionTop = 117 - c.Lines * h;
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(box.top(), 13);
        EXPECT_LE(box.bottom() + 1, captionTop - 4);
        if (c.Lines <= 2) {
            EXPECT_EQ(box.bottom() + 1, 117 - (2 * h + 4));   // the two lines' room, as before
        } else {
            EXPECT_EQ(box.bottom() + 1, captionTop - 4);
        }
        EXPECT_EQ(box.width(), box.height());
        // Caption pixels in every line of its band.
        for (int line = 0; line < c.Lines; ++line)
            EXPECT_GT(CountNear(image, QRect(7, captionTop + line * h, 226, h), QColor(Qt::white)), 0) << line;
    }
    p.end();
}
