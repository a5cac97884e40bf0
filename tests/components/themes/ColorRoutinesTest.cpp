// The colour shift, the gradient interpolation and the paint record's initial values.

#include "tvnMenuUtils.h"

#include <gtest/gtest.h>

// Checks colour arithmetic, the paint record's reset and the rectangle's edges on plain values,
// without painting. The two colour tests run a table of inputs through one function each and
// compare exact results, so a new edge case is one more row. The other two tests build a single
// value and compare its fields or edges.
TEST(ColorRoutines, LightenColorTable)
{
    struct Case { TColor Color; int Amount; int R, G, B; };
    // The amount is added to each channel separately before the limits apply: (10, 200, 130) with
    // -20 gives 0, 180 and 110, so the channels need not all move by the same step.
    const Case cases[] = {
        {0x8B, 25, 164, 25, 25},                          // the tile colour at the end of a fade
        {clWhite, 10, 255, 255, 255},                     // clamped at 255
        {RGBToColor(10, 200, 130), -300, 0, 0, 0},        // clamped at 0
        {RGBToColor(10, 200, 130), -20, 0, 180, 110},
        {RGBToColor(1, 2, 3), 0, 1, 2, 3},
        {clBtnShadow, 10, 138, 138, 138},                 // a system colour is resolved first
        {clBtnFace, -12, 200, 196, 188},
    };
    for (const Case &c : cases) {
        const TColor result = LightenColor(c.Color, c.Amount);
        EXPECT_EQ(result, RGBToColor(c.R, c.G, c.B)) << std::hex << c.Color << " " << std::dec << c.Amount;
        EXPECT_GE(result, 0);
    }
}

TEST(ColorRoutines, GradientColorTable)
{
    struct Case { int Min, Max, Pos; TColor Start, End, Expected; };
    // Each channel is Start + (End - Start) * (Pos - Min) / (Max - Min), with halves rounded to
    // even. An empty range must skip this formula, since its divisor would be zero.
    const Case cases[] = {
        {0, 10, 5, clBlack, clWhite, RGBToColor(128, 128, 128)},      // 127.5 to even
        {0, 10, 0, clBlack, clWhite, clBlack},
        {0, 10, 10, clBlack, clWhite, clWhite},
        {0, 0, 0, RGBToColor(1, 2, 3), clWhite, RGBToColor(1, 2, 3)},  // no range: the start colour
        {5, 5, 99, clRed, clBlue, clRed},
        {0, 4, 1, RGBToColor(0, 0, 0), RGBToColor(10, 2, 6), RGBToColor(2, 0, 2)},   // 2.5 -> 2, 0.5 -> 0, 1.5 -> 2
        {0, 4, 3, RGBToColor(0, 0, 0), RGBToColor(10, 2, 6), RGBToColor(8, 2, 4)},   // 7.5 -> 8, 1.5 -> 2, 4.5 -> 4
        {10, 0, 5, clWhite, clBlack, RGBToColor(128, 128, 128)},     // a reversed range interpolates too
        {0, 10, 20, clBlack, RGBToColor(200, 0, 0), RGBToColor(400 & 0xFF, 0, 0)},   // beyond the range: low 8 bits
        {0, 2, 1, clBtnShadow, clWhite, RGBToColor(192, 192, 192)},  // system colours resolved
    };
    for (const Case &c : cases)
        EXPECT_EQ(GradientColor(c.Min, c.Max, c.Pos, c.Start, c.End), c.Expected)
            << c.Min << ".." << c.Max << " @" << c.Pos;
}

TEST(ColorRoutines, InitItemPaintDataGivesTheInitialRecord)
{
    TtvnItemPaintData data;
    // These five fields get values that differ from the ones expected below, so a reset that left
    // one of them alone would fail.
    data.Caption = "x";
    data.Lighten = 7;
    data.ItemRect = TRect(1, 2, 3, 4);
    data.Selected = true;
    data.ImageIndex = 5;
    InitItemPaintData(data);
    EXPECT_TRUE(data.Enabled);
    EXPECT_TRUE(data.IsRootItem);
    EXPECT_TRUE(data.ShowMenuCaptions);
    EXPECT_TRUE(data.ShowMenuImages);
    EXPECT_TRUE(data.ShowMenuNumbers);
    EXPECT_TRUE(data.Collapsed);
    EXPECT_EQ(data.FontSize, 10);
    EXPECT_FALSE(data.Selected);
    EXPECT_FALSE(data.ShowSpine);
    EXPECT_FALSE(data.HasChilds);
    EXPECT_EQ(data.Lighten, 0);
    EXPECT_EQ(data.ImageIndex, 0);
    EXPECT_TRUE(data.Caption.isEmpty());
    EXPECT_EQ(data.ItemRect, TRect());
    EXPECT_EQ(data.Images, nullptr);
    EXPECT_EQ(data.Picture, nullptr);
}

TEST(ColorRoutines, RectKeepsExclusiveEdges)
{
    const TRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.ToQRect(), QRect(10, 20, 100, 50));
    EXPECT_EQ(r.ToQRect().right(), 109);   // Qt's right is inclusive
    EXPECT_EQ(TRect::FromQRect(QRect(10, 20, 100, 50)), r);
    // A negative amount shrinks the rectangle: 10 + 3 = 13 on the left, 110 - 3 = 107 on the
    // right.
    EXPECT_EQ(r.Inflated(-3, -3), TRect(13, 23, 107, 67));
}
