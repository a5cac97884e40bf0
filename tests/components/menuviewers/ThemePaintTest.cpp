// The default and office-style themes painted into images at 96 and 144 pixels per inch,
// read back by colour and position.

#include "MenuPaintTestUtils.h"
#include "tvnMenuUtils.h"
#include "tvnThemeDefault.h"
#include "tvnThemeKRD.h"
#include "tvnThemeTervane.h"
#include "tvnText.h"

#include <gtest/gtest.h>

#include <functional>

using namespace menutest;

namespace {

// Converts a length given for 96 pixels per inch to the tested resolution, so 22 stays 22 at 96
// and becomes 33 at 144. Tests use it only for measures expected to grow; plain numbers in the
// expectations mean a size that stays the same at both resolutions.
int Scaled(int v, int ppi)
{
    return tvn::MulDiv(v, ppi, 96);
}

} // namespace

// ---- default theme ----

TEST(DefaultThemePaint, MenuItemFillAndText)
{
    TtvnThemeDefault theme("Default");
    // Each row pairs an item state with the background and text colours it must give. A selected
    // but disabled item keeps the highlight fill and only its text turns to the shadow colour.
    struct Case { bool selected; bool enabled; TColor fill; TColor text; };
    const Case cases[] = {
        {true, true, clHighlight, clHighlightText},
        {false, true, clBtnFace, clWindowText},
        {true, false, clHighlight, clBtnShadow},
    };
    for (int ppi : Ppis)
        for (const Case &c : cases) {
            TtvnItemPaintData d = Item(TRect(0, 0, 150, 22));
            d.Selected = c.selected;
            d.Enabled = c.enabled;
            const QImage image = Paint(160, 30, ppi, [&](QPainter *p) { theme.PaintMenuItem(p, d); });
            // Rectangles exclude their right edge, so 149 is the last column of the 150-wide item
            // and 150 must still hold the marker colour. The image is wider than the item to leave
            // room for this check.
            EXPECT_EQ(At(image, 149, 0), Rgb(c.fill)) << ppi;
            EXPECT_EQ(At(image, 150, 0), Marker);
            // The bounding box of all pixels in the exact text colour stands in for the text's
            // position. An empty box means no such pixel was painted; the ASSERT then ends the
            // whole test, since its edges would mean nothing.
            const QRect text = BoxOf(image, Rgb(c.text));
            ASSERT_FALSE(text.isEmpty()) << ppi;
            EXPECT_GE(text.left(), 4);   // inside C: 4 pixels in
        }
}

// Disabled and enabled items place the shortcut differently: disabled text runs up to the right
// edge of the content, while enabled text stops 8 pixels short of it. Both cases use the same
// rectangle and the same literal distances at each resolution.
TEST(DefaultThemePaint, DisabledShortcutIsEmbossedAndReachesTheRightEdge)
{
    TtvnThemeDefault theme("Default");
    for (int ppi : Ppis)
        for (const bool enabled : {false, true}) {
            TtvnItemPaintData d = Item(TRect(0, 0, 200, 22));
            d.Enabled = enabled;
            d.Caption = QStringLiteral("Save");
            d.ShortCut = 0x4000 | 'S';   // Ctrl+S
            const QImage image = Paint(210, 30, ppi, [&](QPainter *p) { theme.PaintMenuItem(p, d); });
            // The content ends 4 pixels inside the 200-wide item, at 196.
            const int cRight = 200 - 4;
            if (!enabled) {
                const QRect shadow = BoxOf(image, Rgb(clBtnShadow));
                const QRect light = BoxOf(image, Rgb(clBtnHighlight));
                ASSERT_FALSE(shadow.isEmpty());
                // Embossing is a highlight copy shifted one pixel right and down from the shadow
                // copy, so both far edges of the light box lie exactly one pixel beyond those of
                // the dark box.
                EXPECT_EQ(light.right(), shadow.right() + 1);
                EXPECT_EQ(light.bottom(), shadow.bottom() + 1);
                // The last shadow pixel must be at 193 or later. With the 8-pixel gap of the
                // enabled case it could not pass 188.
                EXPECT_GT(shadow.right(), cRight - 4);   // no 8-pixel gap
                // Caption and shortcut share the shadow colour, so one box spans both: its right
                // edge tests the shortcut and its left edge the caption.
                EXPECT_LT(shadow.left(), 12);            // the caption is embossed too
            } else {
                const QRect text = BoxOf(image, Rgb(clWindowText));
                // Together the two limits put the last text pixel between 183 and 188, which
                // leaves a few pixels of play for the font's own side spacing.
                EXPECT_LE(text.right(), cRight - 8);
                EXPECT_GT(text.right(), cRight - 14);
                EXPECT_EQ(Count(image, Rgb(clBtnHighlight)), 0);
            }
        }
}

TEST(DefaultThemePaint, SeparatorBorderAndColumnSeparator)
{
    TtvnThemeDefault theme("Default");
    for (int ppi : Ppis) {
        // Separator: a shadow and a highlight line across the middle of a face-coloured item.
        QImage image = Paint(60, 20, ppi, [&](QPainter *p) { theme.PaintSeparatorMenuItem(p, Item(TRect(5, 2, 55, 11))); });
        // The item is 9 pixels high from row 2, so the middle is 2 + 9 / 2 = 6 for the shadow
        // line, with the highlight line directly below at 7. Both span the full width from 5 to
        // 54.
        EXPECT_EQ(BoxOf(image, Rgb(clBtnShadow)), QRect(5, 6, 50, 1));
        EXPECT_EQ(BoxOf(image, Rgb(clBtnHighlight)), QRect(5, 7, 50, 1));
        EXPECT_EQ(At(image, 5, 2), Rgb(clBtnFace));

        // Border: a raised two-pixel edge, then a face-coloured frame.
        image = Paint(30, 30, ppi, [&](QPainter *p) { theme.PaintMenuBorder(p, TRect(0, 0, 20, 20)); });
        // The probes walk inwards from opposite corners of a 20 by 20 border: outer edge, inner
        // edge, face frame. The top right corner (19, 0) belongs to the dark right side, not to
        // the light top side.
        struct Probe { int x, y; TColor c; };
        const Probe probes[] = {{0, 0, cl3DLight}, {19, 19, cl3DDkShadow}, {19, 0, cl3DDkShadow}, {1, 1, clBtnHighlight},
                                {18, 18, clBtnShadow}, {2, 2, clBtnFace}, {17, 17, clBtnFace}};
        for (const Probe &pr : probes)
            EXPECT_EQ(At(image, pr.x, pr.y), Rgb(pr.c)) << pr.x << "," << pr.y;
        // The border is three pixels thick in all, and the area inside it must be left unpainted.
        EXPECT_EQ(At(image, 3, 3), Marker);

        // Column separator: shadow at Left + 2, highlight at Left + 3, full height.
        image = Paint(30, 40, ppi, [&](QPainter *p) { theme.PaintColumnSeparator(p, TRect(10, 0, 15, 30)); });
        EXPECT_EQ(BoxOf(image, Rgb(clBtnShadow)), QRect(12, 0, 1, 30));
        EXPECT_EQ(BoxOf(image, Rgb(clBtnHighlight)), QRect(13, 0, 1, 30));
    }
}

TEST(DefaultThemePaint, RootItemsInTheThreeModes)
{
    TtvnThemeDefault theme("Default");
    // clNone in a row means that nothing is painted at that corner, so the marker colour is
    // expected there. The two corners are enough to tell raised from sunken, because the light and
    // shadow colours swap places.
    struct Case { TPaintRootItems mode; bool selected; bool down; TColor topLeft; TColor bottomRight; };
    const Case cases[] = {
        {priAsToolbar, true, false, clBtnHighlight, clBtnShadow},   // raised
        {priAsToolbar, true, true, clBtnShadow, clBtnHighlight},    // sunken
        {priAsToolbar, false, false, clNone, clNone},               // no frame
        {priAsMenu, true, false, clHighlight, clHighlight},         // highlight fill
        {priAsMenu, false, false, clNone, clNone},
        {priAsSubItems, false, false, clBtnFace, clBtnFace},        // as a popup item
    };
    for (int ppi : Ppis)
        for (const Case &c : cases) {
            TtvnItemPaintData d = Item(TRect(10, 5, 70, 45));
            d.PaintRootItems = c.mode;
            d.Selected = c.selected;
            d.Down = c.down;
            const QImage image = Paint(80, 50, ppi, [&](QPainter *p) { theme.PaintRootMenuItem(p, d); });
            EXPECT_EQ(At(image, 10, 5), c.topLeft == clNone ? Marker : Rgb(c.topLeft)) << int(c.mode) << c.selected << c.down;
            EXPECT_EQ(At(image, 69, 44), c.bottomRight == clNone ? Marker : Rgb(c.bottomRight))
                << int(c.mode) << c.selected << c.down;
            // Only a selected item in menu mode changes its text colour; a selected tool bar item
            // keeps the window text colour, whether raised or sunken.
            EXPECT_FALSE(BoxOf(image, Rgb(c.mode == priAsMenu && c.selected ? clHighlightText : clWindowText)).isEmpty());
        }
    // A tool-bar-mode sub-menu root item has its drop-down triangle; a separator its pair of lines.
    TtvnItemPaintData d = Item(TRect(0, 0, 60, 40));
    d.PaintRootItems = priAsToolbar;
    d.ShowMenuCaptions = false;
    // With no caption, the triangle is the only thing left in the window text colour, so the box
    // below measures it alone.
    d.Caption.clear();
    QImage image = Paint(60, 40, 96, [&](QPainter *p) { theme.PaintRootSubMenuItem(p, d); });
    EXPECT_EQ(BoxOf(image, Rgb(clWindowText)), QRect(32, 18, 7, 4));
    image = Paint(60, 40, 96, [&](QPainter *p) { theme.PaintRootSeparatorMenuItem(p, d); });
    // The shadow line stands at half the width, 60 / 2 = 30, with the highlight line to its right.
    // Both cover rows 1 to 37 of the 40-pixel item.
    EXPECT_EQ(BoxOf(image, Rgb(clBtnShadow)), QRect(30, 1, 1, 37));
    EXPECT_EQ(BoxOf(image, Rgb(clBtnHighlight)), QRect(31, 1, 1, 37));
    d.PaintRootItems = priAsMenu;
    image = Paint(60, 40, 96, [&](QPainter *p) { theme.PaintRootSeparatorMenuItem(p, d); });
    // In menu mode the root separator paints nothing at all, so every pixel must still be the
    // marker.
    EXPECT_EQ(CountNot(image, Marker), 0);
}

// ---- office-style theme ----

TEST(TervaneThemePaint, SelectionPerScheme)
{
    for (int scheme = 0; scheme < 5; ++scheme) {
        TtvnThemeTervane theme(TtvnThemeTervane::ClassObject().ColorScheme(scheme));
        // Schemes 3 and 4 draw a square frame over the full height. The others have softened
        // corners and a frame one row shorter, so most expectations below choose between two
        // values.
        const bool plain = scheme >= 3;
        TtvnItemPaintData d = Item(TRect(0, 0, 100, 22));
        d.Selected = true;
        d.Caption.clear();
        const QImage image = Paint(110, 30, 96, [&](QPainter *p) { theme.PaintToolbarItem(p, d); });
        // In the softened schemes the corner pixel takes a fixed light colour instead of the outer
        // frame colour.
        const QRgb corner = plain ? Rgb(theme.SelectionOuterColor(0)) : Rgb(0xFAFAFA);
        EXPECT_EQ(At(image, 0, 0), corner) << scheme;
        EXPECT_EQ(At(image, 99, 0), corner) << scheme;
        const int bottom = plain ? 21 : 20;   // the bottom row is given up except under Green and Gray
        EXPECT_EQ(At(image, 0, bottom), plain ? Rgb(theme.SelectionOuterColor(3)) : Rgb(0xFAFAFA)) << scheme;
        EXPECT_EQ(At(image, 50, 21), plain ? Rgb(theme.SelectionOuterColor(3)) : Marker) << scheme;
        // One pixel in from the corner the softened schemes use a separate corner colour. At x =
        // 50, away from the corners, all schemes show the same order: the inner frame in row 1,
        // then the selection fill from row 2.
        EXPECT_EQ(At(image, 1, 1), plain ? Rgb(theme.SelectionInnerColor(0)) : Rgb(theme.SelectionCornerColor(0))) << scheme;
        EXPECT_EQ(At(image, 50, 1), Rgb(theme.SelectionInnerColor(0))) << scheme;
        EXPECT_EQ(At(image, 50, 2), Rgb(theme.GetSelectionColor(0))) << scheme;
        EXPECT_EQ(theme.TextColor(false), clBtnShadow) << scheme;
    }
}

TEST(TervaneThemePaint, ItemSpineTextAndScaledArrow)
{
    for (int ppi : Ppis) {
        TtvnThemeTervane theme("Blue");
        const int spine = Scaled(22, ppi);
        // The item's height follows the resolution but its width stays 200, so the arrow can be
        // measured from a fixed right edge.
        TtvnItemPaintData d = Item(TRect(0, 0, 200, Scaled(22, ppi)));
        const QImage image = Paint(210, 40, ppi, [&](QPainter *p) { theme.PaintSubMenuItem(p, d); });
        EXPECT_EQ(At(image, 0, 5), Rgb(clWindow));
        // Column spine - 1 is the last one of the spine and column spine the first of the item
        // body, which fixes the boundary to the pixel: 21 and 22 at 96, 32 and 33 at 144.
        EXPECT_EQ(At(image, spine - 1, 5), Rgb(0xE6E3E1));
        EXPECT_EQ(At(image, spine, 5), Rgb(0xF5F5F5));
        const QRect text = BoxOf(image, Rgb(theme.TextColor(true)));
        ASSERT_FALSE(text.isEmpty());
        // Text starts no earlier than 22 + 4 = 26 at 96 and 33 + 6 = 39 at 144.
        EXPECT_GE(text.left(), spine + Scaled(4, ppi));
        const QRect arrow = BoxOf(image, Rgb(0xC57E6A));
        EXPECT_EQ(arrow.left(), 200 - Scaled(11, ppi)) << ppi;
        // The box counts both end columns, hence the added one: 5 pixels at 96 and 7 at 144.
        EXPECT_EQ(arrow.width(), Scaled(4, ppi) + 1) << ppi;
    }
}

TEST(TervaneThemePaint, SecondColumnSeparatorAndGlyphStayInTheirColumn)
{
    // Both lists hold the same red square and differ only in their class, so any difference in the
    // painted result comes from the kind of list.
    TcxImageList office(nullptr, 16, 16);
    office.Add(SquareGlyph(16, QColor(200, 30, 30)));
    TCustomImageList other(nullptr, 16, 16);
    other.Add(SquareGlyph(16, QColor(200, 30, 30)));
    for (int ppi : Ppis) {
        TtvnThemeTervane theme("Blue");
        const int spine = Scaled(22, ppi);
        // A left edge other than zero exposes code that measures from the image's origin instead
        // of from the item.
        const int left = 120;   // column 2
        QImage image = Paint(260, 40, ppi, [&](QPainter *p) { theme.PaintSeparatorMenuItem(p, Item(TRect(left, 10, 250, 12))); });
        // The line starts after the spine and a small gap and runs to the item's right edge. At 96
        // that is 120 + 22 + 4 = 146 with a width of 104; at 144 it is 159 with a width of 91.
        EXPECT_EQ(BoxOf(image, Rgb(0xC5C5C5)), QRect(left + spine + Scaled(4, ppi), 10, 250 - left - spine - Scaled(4, ppi), 1));
        EXPECT_EQ(At(image, 60, 10), Marker);   // column 1 untouched

        TtvnItemPaintData d = Item(TRect(left, 0, 250, Scaled(22, ppi)));
        d.Images = &office;
        d.ImageIndex = 0;
        image = Paint(260, 40, ppi, [&](QPainter *p) { theme.PaintMenuItem(p, d); });
        const QRect glyph = BoxOf(image, qRgb(200, 30, 30));
        ASSERT_FALSE(glyph.isEmpty()) << ppi;
        EXPECT_GE(glyph.left(), left);
        // The glyph must fit into the spine of its own column, that is columns 120 to 141 at 96.
        EXPECT_LT(glyph.right(), left + spine);
        d.Images = &other;
        image = Paint(260, 40, ppi, [&](QPainter *p) { theme.PaintMenuItem(p, d); });
        EXPECT_TRUE(BoxOf(image, qRgb(200, 30, 30)).isEmpty()) << "another image list shows no image";
    }
}

TEST(TervaneThemePaint, BackgroundsBorderAndColumnSeparator)
{
    TtvnThemeTervane theme("Silver");
    // Neither a popup nor a tool bar: bands of a white-to-grey gradient.
    QImage image = Paint(40, 45, 96, [&](QPainter *p) { theme.PaintMenuBackGround(p, TRect(0, 0, 40, 41), nullptr, 2); });
    EXPECT_EQ(At(image, 5, 0), Rgb(0xFFFFFF));
    EXPECT_EQ(At(image, 5, 19), Rgb(0xE7E3E0));
    EXPECT_EQ(At(image, 5, 20), Rgb(0xFFFFFF));
    EXPECT_EQ(At(image, 5, 39), Rgb(0xE7E3E0));
    EXPECT_EQ(At(image, 5, 40), Marker);   // the remainder row of two bands
    // Zero bands is a valid request that paints nothing.
    image = Paint(40, 40, 96, [&](QPainter *p) { theme.PaintMenuBackGround(p, TRect(0, 0, 40, 40), nullptr, 0); });
    EXPECT_EQ(CountNot(image, Marker), 0);

    image = Paint(30, 30, 96, [&](QPainter *p) { theme.PaintMenuBorder(p, TRect(0, 0, 20, 20)); });
    EXPECT_EQ(At(image, 0, 10), Rgb(0xAEA9A6));
    EXPECT_EQ(At(image, 19, 19), Rgb(0xAEA9A6));
    EXPECT_EQ(At(image, 1, 10), Rgb(0xF5F5F5));
    // The border is two pixels thick, a dark line and a light one inside it; the third column is
    // already untouched.
    EXPECT_EQ(At(image, 2, 10), Marker);

    image = Paint(30, 30, 96, [&](QPainter *p) { theme.PaintColumnSeparator(p, TRect(10, 0, 11, 25)); });
    EXPECT_EQ(BoxOf(image, Rgb(0xC5C5C5)), QRect(10, 0, 1, 25));
    // The light line falls at column 11, just outside the one-pixel-wide rectangle passed in.
    EXPECT_EQ(BoxOf(image, Rgb(0xF5F5F5)), QRect(11, 0, 1, 25));
}

TEST(TervaneThemePaint, ToolbarItemDropDownPart)
{
    for (int ppi : Ppis) {
        TtvnThemeTervane theme("Blue");
        // The second position, 30 rows down, shows that the divider and the arrow follow the
        // item's top edge.
        for (const int top : {0, 30}) {
            TtvnItemPaintData d = Item(TRect(10, top, 62, top + 36));
            d.Selected = true;
            d.HasDropDownMenu = true;
            d.ShowMenuCaptions = false;
            const QImage image = Paint(80, 80, ppi, [&](QPainter *p) { theme.PaintToolbarItem(p, d); });
            // The arrow part is the last 12 pixels of the item and is not scaled, so the divider
            // is at column 50 at both resolutions.
            const int dl = 62 - 12;
            EXPECT_EQ(BoxOf(image, Rgb(clBtnShadow)), QRect(dl, top + 1, 1, 34)) << ppi << " " << top;
            EXPECT_EQ(At(image, dl + 1, top + 1), Rgb(0xFBFFFF));
            // The arrow lies in the arrow part of the item, wherever the item is.
            const QRect arrow = BoxOf(image, Rgb(clBlack));
            // The arrow is centred by height: (36 - 3) / 2 = 16, so its first row is 16 for the
            // upper item and 46 for the lower one.
            EXPECT_EQ(arrow, QRect(dl + 3, top + (36 - 3) / 2, 7, 4)) << ppi << " " << top;
        }
    }
}

TEST(TervaneThemePaint, TileNumberBoxAndCornerTriangle)
{
    TtvnThemeTervane theme("Green");
    // 99 inner pixels high: 14; 100: 20 (scaled).
    struct Case { int innerHeight; int ppi; int t; };
    const Case cases[] = {{99, 96, 14}, {100, 96, 20}, {99, 144, 21}, {100, 144, 30}};
    for (const Case &c : cases) {
        TtvnItemPaintData d = Item(TRect(0, 0, 150, c.innerHeight + 2));
        d.ShowMenuNumbers = false;
        d.ShowMenuCaptions = false;
        d.HasChilds = true;
        d.FontName = QStringLiteral("DejaVu Sans");
        d.FontSize = 10;
        d.BGGradientDirection = gdVertical;
        const QImage image = Paint(160, 200, c.ppi, [&](QPainter *p) { theme.PaintTile(p, d); });
        // A negative amount is passed to LightenColor, so the triangle is looked up in a shade
        // derived from the second gradient colour.
        const QRect triangle = BoxOf(image, Rgb(LightenColor(theme.TileGradientColor(1), -30)));
        // Column 148 and row 1 are the last column and first row inside the one-pixel border of
        // the 150-wide tile.
        EXPECT_EQ(triangle.right(), 148);
        EXPECT_EQ(triangle.top(), 1);
        EXPECT_EQ(triangle.height(), c.t + 1) << c.innerHeight << " at " << c.ppi;
        EXPECT_EQ(At(image, 0, 0), Rgb(0xB3B3B3));
        // With a vertical gradient the first inner row has the start colour, at any column clear
        // of the number and triangle.
        EXPECT_EQ(At(image, 5, 1), Rgb(theme.TileGradientColor(0)));
    }
    // The number box at 120 ppi: 6 pixels in from the corner and 38 wide (5 and 30 scaled).
    TtvnItemPaintData d = Item(TRect(0, 0, 300, 200));
    d.ShowMenuNumbers = true;
    d.ShowMenuCaptions = false;
    // Eight wide digits at this font size do not fit the box, so the visible text ends where the
    // box cuts it off.
    d.MenuNumber = 88888888;
    d.FontName = QStringLiteral("DejaVu Sans");
    d.FontSize = 24;
    const QImage image = Paint(300, 200, 120, [&](QPainter *p) { theme.PaintTile(p, d); });
    // The search is limited to the top left part of the tile, where the number box lies.
    const QRect number = BoxOf(image, Rgb(LightenColor(theme.TileGradientColor(0), 50)), QRect(0, 0, 120, 80));
    ASSERT_FALSE(number.isEmpty());
    EXPECT_GE(number.left(), 1 + 6);
    EXPECT_LE(number.left(), 1 + 6 + 3);
    EXPECT_LT(number.right(), 1 + 6 + 38);
    // The last digit pixel must lie between 38 and 44. An unscaled box, 30 wide from column 7,
    // would end at 36 and fail here.
    EXPECT_GT(number.right(), 1 + 6 + 30);
    const TtvnItemPaintData disabled = [] {
        TtvnItemPaintData x = Item(TRect(0, 0, 50, 50));
        x.Enabled = false;
        x.ShowMenuCaptions = false;
        return x;
    }();
    const QImage grey = Paint(50, 50, 96, [&](QPainter *p) { theme.PaintTile(p, disabled); });
    // A disabled tile shows one fixed colour at its centre instead of a colour taken from the
    // scheme's gradient.
    EXPECT_EQ(At(grey, 25, 25), Rgb(0x7ACEBA));
}

TEST(TervaneThemePaint, OutlookBarParts)
{
    TtvnThemeTervane theme("Black");
    TtvnItemPaintData d = Item(TRect(0, 0, 100, 24));
    d.Collapsed = true;
    QImage image = Paint(110, 30, 96, [&](QPainter *p) { theme.PaintOutlookBarHeader(p, d); });
    // Rows 0 and 23 are the first and last of the 24-row header and row 10 lies between them, so
    // both ends and the inside of the fill are tested.
    EXPECT_EQ(At(image, 50, 0), Rgb(0xFAF3EF));
    EXPECT_EQ(At(image, 50, 23), Rgb(0xCCC1BB));
    EXPECT_EQ(At(image, 50, 10), Rgb(0xE6E0DB));
    d.Collapsed = false;
    d.Caption = QStringLiteral("Group");
    image = Paint(110, 30, 96, [&](QPainter *p) { theme.PaintOutlookBarHeader(p, d); });
    EXPECT_FALSE(BoxOf(image, Rgb(theme.OutlookHeaderTextColor())).isEmpty());
    image = Paint(110, 30, 96, [&](QPainter *p) { theme.PaintOutlookBarFooter(p, d); });
    // The footer leaves its top row unpainted and begins one row lower with the same colour as the
    // header's first row.
    EXPECT_EQ(At(image, 50, 0), Marker);
    EXPECT_EQ(At(image, 50, 1), Rgb(0xFAF3EF));
    image = Paint(110, 30, 96, [&](QPainter *p) { theme.PaintOutlookBarSplitter(p, TRect(0, 0, 100, 10)); });
    // The splitter is a line in row 0, an unpainted row, then a gradient over rows 2 to 9 that
    // must reach its exact end colour in the last row.
    EXPECT_EQ(At(image, 50, 0), Rgb(theme.OutlookSplitterLineColor()));
    EXPECT_EQ(At(image, 50, 1), Marker);
    EXPECT_EQ(At(image, 50, 2), Rgb(theme.OutlookSplitterGradientStart()));
    EXPECT_EQ(At(image, 50, 9), Rgb(theme.OutlookSplitterGradientEnd()));
}

TEST(TervaneThemePaint, ProductThemeKeepsItsOwnTileAndInheritsTheMenus)
{
    TtvnThemeKRD theme("Blue");
    TtvnItemPaintData d = Item(TRect(0, 0, 100, 100));
    // Captions and numbers are switched off so that no text can cover the centre pixel read below.
    d.ShowMenuCaptions = false;
    d.ShowMenuNumbers = false;
    QImage image = Paint(100, 100, 96, [&](QPainter *p) { theme.PaintTile(p, d); });
    EXPECT_EQ(At(image, 50, 50), Rgb(TtvnThemeKRD::TileColor));
    d.Selected = true;
    image = Paint(100, 30, 96, [&](QPainter *p) { theme.PaintMenuItem(p, Item(TRect(0, 0, 100, 22))); });
    // This is the same window colour at the item's left edge that ItemSpineTextAndScaledArrow
    // expects from the office-style theme.
    EXPECT_EQ(At(image, 0, 5), Rgb(clWindow));
}
