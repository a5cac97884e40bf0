/*
 * Fixes the layout of TColor and its conversions to HTML, RGB and QColor. A plain colour holds red
 * in the lowest byte, then green, then blue, while a system colour is a negative number whose low
 * part is an index into a table. ColorToRGB resolves such an index and leaves other values alone,
 * and the HTML and QColor expectations for system colours rest on the same table values.
 */
#include "uColor.h"
#include "uColorToHtml.h"

#include <gtest/gtest.h>

TEST(Color, ColorToHtml)
{
    struct Case { TColor color; const char *html; };
    // HTML writes red first, the reverse of the number: 0x00FF8000 has blue FF, green 80 and red
    // 00 and becomes "#0080FF".
    const Case cases[] = {
        {RGBToColor(255, 128, 0), "#FF8000"},
        {0, "#000000"},
        {0x00FF8000, "#0080FF"},   // blue in the third byte
        {clWhite, "#FFFFFF"},
        {clRed, "#FF0000"},
        {clGreen, "#008000"},
        {clBlue, "#0000FF"},
        {RGBToColor(1, 2, 3), "#010203"},
        {clBtnFace, "#D4D0C8"},
        {clWindow, "#FFFFFF"},
        {clWindowText, "#000000"},
        {clHighlight, "#0A246A"},
        {clInfoBk, "#FFFFE1"},
        {clBtnShadow, "#808080"},
        {cl3DDkShadow, "#404040"},
        {clGradientActiveCaption, "#A6CAF0"},
        {TColor(0xFF0000FFu), "#000000"},   // an index the table does not hold
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColorToHtml(c.color), QString::fromLatin1(c.html)) << std::hex << c.color;
}

TEST(Color, SystemColorConstants)
{
    EXPECT_EQ(clBtnFace, TColor(0xFF00000Fu));
    EXPECT_EQ(clScrollBar, TColor(0xFF000000u));
    EXPECT_EQ(clMenuBar, TColor(0xFF00001Eu));
    // The top byte FF makes a system colour negative as a signed number, while clNone and
    // clDefault are positive. Code may tell them apart by sign.
    EXPECT_LT(clWindow, 0);
    EXPECT_GT(clNone, 0);
    EXPECT_EQ(clNone, 0x1FFFFFFF);
    EXPECT_EQ(clDefault, 0x20000000);
    EXPECT_EQ(GetRValue(RGBToColor(10, 20, 30)), 10);
    EXPECT_EQ(GetGValue(RGBToColor(10, 20, 30)), 20);
    EXPECT_EQ(GetBValue(RGBToColor(10, 20, 30)), 30);
}

TEST(Color, ColorToRGB)
{
    EXPECT_EQ(ColorToRGB(clBtnFace), RGBToColor(212, 208, 200));
    EXPECT_EQ(ColorToRGB(clHighlightText), clWhite);
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    EXPECT_EQ(ColorToRGB(clDefault), clDefault);
    // The table covers the indexes 0 to 30; just outside it, at 31 and -1, the answer is black.
    for (int i = 0; i <= 30; ++i)
        EXPECT_EQ(ColorToRGB(krd::MakeSystemColor(i)), SystemColor(i)) << i;
    EXPECT_EQ(SystemColor(31), clBlack);
    EXPECT_EQ(SystemColor(-1), clBlack);
}

TEST(Color, QColorConversions)
{
    EXPECT_EQ(ToQColor(RGBToColor(255, 128, 0)), QColor(255, 128, 0));
    EXPECT_EQ(ToQColor(clBtnFace), QColor(212, 208, 200));
    EXPECT_EQ(ToQColor(clNone).alpha(), 0);
    EXPECT_FALSE(ToQColor(clDefault).isValid());
    EXPECT_EQ(FromQColor(QColor(255, 128, 0)), 0x0080FF);
    // Partial transparency is dropped. A fully transparent colour becomes clNone and an invalid
    // one clDefault.
    EXPECT_EQ(FromQColor(QColor(10, 20, 30, 128)), RGBToColor(10, 20, 30));
    EXPECT_EQ(FromQColor(QColor(Qt::transparent)), clNone);
    EXPECT_EQ(FromQColor(QColor()), clDefault);
    EXPECT_EQ(FromQColor(QColor::fromHsv(0, 255, 255)), clRed);
    // No system colour is in this list: it comes back as its resolved RGB value, so clBtnFace
    // would not survive the round trip.
    for (TColor c : {clBlack, clWhite, clRed, clTeal, RGBToColor(1, 2, 3), clNone, clDefault})
        EXPECT_EQ(FromQColor(ToQColor(c)), c) << std::hex << c;
}
