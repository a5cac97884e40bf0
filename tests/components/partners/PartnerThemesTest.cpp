// The partner themes: their classes in the registry, their metrics and colours, and their
// painting read back from images at 96 and 144 pixels per inch. None of their sizes scale.

#include "../menuviewers/MenuPaintTestUtils.h"
#include "tvnExceptions.h"
#include "tvnLookAndFeel.h"
#include "tvnMenuEditorEx.h"
#include "tvnMenuUtils.h"
#include "tvnThemeMirebo.h"
#include "tvnThemeOstrel.h"
#include "tvnThemeQuellan.h"
#include "tvnThemeTavrin.h"
#include "tvnThemes.h"
#include "tvnToolBar.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>

using namespace menutest;

namespace {

// Each channel of AColour times f / 256, as the tinting does.
QRgb Tinted(QRgb AColour, int f)
{
    // The integer division drops the fraction, so the tests must compute it in the same way: 240
    // at f = 170 gives 40800 / 256 = 159. A factor of 256 would leave the colour as it is; smaller
    // ones darken it.
    return qRgb(qRed(AColour) * f / 256, qGreen(AColour) * f / 256, qBlue(AColour) * f / 256);
}

int Luminance(const QColor &c)
{
    // The weights add up to 255 while the divisor is 256, so white gives 65025 / 256 = 254 and not
    // 255. GlyphColour gives (3040 + 13500 + 4640) / 256 = 82. The factors expected by the tinting
    // tests are built on this truncated value.
    return (76 * c.red() + 150 * c.green() + 29 * c.blue()) / 256;
}

// A minimal horizontal viewer whose sub menus do not open on hover. Add gives the tests a way to
// AddMenuItem, so that items belong to a viewer and can find its image list; the viewer itself is
// never shown.
class TTestBar : public TtvnMenuViewer
{
public:
    using TtvnMenuViewer::TtvnMenuViewer;
    bool IsVertical() const override { return false; }
    bool HoverOpensSubMenus() const override { return false; }
    void Add(TtvnBaseItemEx *AItem) { AddMenuItem(AItem); }
};

const QColor GlyphColour(40, 90, 160);

} // namespace

// ---- classes and registry ----

TEST(PartnerThemeClasses, NamesSchemesAndParents)
{
    // Each row describes one class object. The test walks its schemes by index, asks for one index
    // too many, then creates a theme with the last scheme and checks that the object reports the
    // same class, name and scheme.
    struct Case
    {
        const TtvnThemeClass *Class;
        const char *ClassName;
        const char *ThemeName;
        const TtvnThemeClass *Parent;
        QStringList Schemes;
        QString Beyond;   // ColorScheme one past the last
    };
    const Case cases[] = {
        {&TtvnThemeOstrel::ClassObject(), "TtvnThemeOstrel", "Ostrel Theme", &TtvnTheme::ClassObject(),
         {"Morvik", "Delsano", "Rostam"}, ""},
        {&TtvnThemeTavrin::ClassObject(), "TtvnThemeTavrin", "Office 2010 Theme Tavrin",
         &TtvnThemeTervane::ClassObject(), {"Blue", "Black", "Silver", "Green", "Gray"}, ""},
        {&TtvnThemeQuellan::ClassObject(), "TtvnThemeQuellan", "QLFancy Theme", &TtvnTheme::ClassObject(),
         {"Brennik", "Feldmar"}, ""},
        {&TtvnThemeMirebo::ClassObject(), "TtvnThemeMirebo", "Mirebo Theme", &TtvnTheme::ClassObject(), {"Skin 1"},
         "Skin 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ClassName);
        EXPECT_EQ(c.Class->ClassName(), c.ClassName);
        EXPECT_EQ(c.Class->ThemeName(), c.ThemeName);
        EXPECT_EQ(c.Class->ClassParent(), c.Parent);
        // Asserted, because the loop below asks the class for as many schemes as the table lists.
        ASSERT_EQ(c.Class->ColorSchemesCount(), c.Schemes.size());
        for (int i = 0; i < c.Schemes.size(); ++i)
            EXPECT_EQ(c.Class->ColorScheme(i), c.Schemes[i]);
        EXPECT_EQ(c.Class->ColorScheme(int(c.Schemes.size())), c.Beyond);
        // The object made for a scheme is of the class and reports the class's name.
        auto theme = c.Class->Create(c.Schemes.last());
        // Class objects are compared by address, so there must be a single one per theme class.
        EXPECT_EQ(&theme->ClassType(), c.Class);
        EXPECT_EQ(theme->ThemeName(), c.ThemeName);
        EXPECT_EQ(theme->ActiveColorScheme(), c.Schemes.last());
    }
    // One blank between the parent's name and the brand.
    EXPECT_EQ(TtvnThemeTavrin("Blue").ThemeName(), QStringLiteral("Office 2010 Theme") + QStringLiteral(" Tavrin"));
    EXPECT_TRUE(TtvnThemeTavrin::ClassObject().InheritsFrom(TtvnThemeTervane::ClassObject()));
    EXPECT_FALSE(TtvnThemeMirebo::ClassObject().InheritsFrom(TtvnThemeTervane::ClassObject()));
    // Mirebo answers any index with its one scheme, below zero as well as past the end, while the
    // other classes give an empty string outside their range.
    EXPECT_EQ(TtvnThemeMirebo::ClassObject().ColorScheme(-3), "Skin 1");
    EXPECT_EQ(TtvnThemeOstrel::ClassObject().ColorScheme(-1), "");
}

TEST(PartnerThemeClasses, SchemeNamesResolve)
{
    struct Case { const TtvnThemeClass *Class; QString Name; QString Exists; int Index; };
    // The two lookups treat an unknown name differently. ColorSchemeExists falls back to the first
    // scheme, while ColorSchemeIndex gives -1, so the index is the way to tell a real match from
    // the fallback. Both ignore case: "rostam" gives "Rostam" and 2. With Mirebo's single scheme,
    // "Anything at all" still yields "Skin 1", but at index -1.
    const Case cases[] = {
        {&TtvnThemeMirebo::ClassObject(), "Skin 1", "Skin 1", 0},
        {&TtvnThemeMirebo::ClassObject(), "Anything at all", "Skin 1", -1},
        {&TtvnThemeMirebo::ClassObject(), "", "Skin 1", -1},
        {&TtvnThemeOstrel::ClassObject(), "Nowhere", "Morvik", -1},
        {&TtvnThemeOstrel::ClassObject(), "rostam", "Rostam", 2},
        {&TtvnThemeOstrel::ClassObject(), "DELSANO", "Delsano", 1},
        {&TtvnThemeOstrel::ClassObject(), "Blue", "Morvik", -1},
        {&TtvnThemeQuellan::ClassObject(), "feldmar", "Feldmar", 1},
        {&TtvnThemeQuellan::ClassObject(), "Skin 1", "Brennik", -1},
        {&TtvnThemeTavrin::ClassObject(), "gReen", "Green", 3},
        {&TtvnThemeTavrin::ClassObject(), "Rostam", "Blue", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.Class->ColorSchemeExists(c.Name), c.Exists) << c.Name.toStdString();
        EXPECT_EQ(c.Class->ColorSchemeIndex(c.Name), c.Index) << c.Name.toStdString();
    }
}

TEST(PartnerThemeClasses, ControllerMakesThemByClassName)
{
    RegisterThemeClasses();
    struct Step { const char *Theme; const char *Scheme; const char *Stored; const TtvnThemeClass *Class; };
    const Step steps[] = {
        {"TtvnThemeOstrel", "rostam", "Rostam", &TtvnThemeOstrel::ClassObject()},
        {"TtvnThemeQuellan", "Rostam", "Brennik", &TtvnThemeQuellan::ClassObject()},   // unknown: the first
        {"TtvnThemeQuellan", "FELDMAR", "Feldmar", &TtvnThemeQuellan::ClassObject()},
        {"TtvnThemeTavrin", "Gray", "Gray", &TtvnThemeTavrin::ClassObject()},
        {"TtvnThemeMirebo", "Gray", "Skin 1", &TtvnThemeMirebo::ClassObject()},
        {"TtvnThemeOstrel", "Skin 1", "Morvik", &TtvnThemeOstrel::ClassObject()},
    };
    // One controller goes through all the steps, so each theme change starts with a scheme left
    // over from the step before. The stored scheme is the class's own spelling and not the text
    // passed in: "FELDMAR" is kept as "Feldmar", and "Gray" on Mirebo as "Skin 1".
    TtvnLookAndFeelController controller;
    for (const Step &s : steps) {
        controller.SetTheme(s.Theme);
        controller.SetColorScheme(s.Scheme);
        // Asserted, since the next line dereferences the theme.
        ASSERT_NE(controller.MenuTheme(), nullptr);
        EXPECT_EQ(&controller.MenuTheme()->ClassType(), s.Class) << s.Theme;
        EXPECT_EQ(controller.ColorScheme(), s.Stored) << s.Theme << " " << s.Scheme;
        EXPECT_EQ(controller.MenuTheme()->ActiveColorScheme(), s.Stored);
    }
}

// ---- metrics ----

TEST(PartnerThemeMetrics, DevicePixelsAtEveryDensity)
{
    TCustomImageList none16(nullptr, 16, 16), wide(nullptr, 24, 20);
    for (int ppi : Ppis) {
        SCOPED_TRACE(ppi);
        QImage image = Canvas(4, 4, ppi);
        QPainter p(&image);
        TtvnThemeOstrel ostrel("Morvik");
        TtvnThemeQuellan quellan("Brennik");
        TtvnThemeMirebo mirebo("Skin 1");
        // Ostrel's spine is the image width plus 10: 26 for 16 pixels and 34 for 24, and without a
        // list it counts as 16. Quellan's is the bare image width, so 0 without a list. Mirebo's
        // stays at 26 for any list. The canvas density must change none of these.
        struct Case { TtvnTheme *Theme; TCustomImageList *Images; int Spine; };
        const Case cases[] = {
            {&ostrel, nullptr, 26}, {&ostrel, &none16, 26}, {&ostrel, &wide, 34},
            {&quellan, nullptr, 0}, {&quellan, &none16, 16}, {&quellan, &wide, 24},
            {&mirebo, nullptr, 26}, {&mirebo, &wide, 26},
        };
        for (const Case &c : cases)
            EXPECT_EQ(c.Theme->MenuSpineWidth(&p, c.Images), c.Spine) << c.Theme->ThemeName().toStdString();
        // The casts give the braced list one common element type, which the loop needs.
        for (TtvnTheme *t : {static_cast<TtvnTheme *>(&ostrel), static_cast<TtvnTheme *>(&quellan),
                             static_cast<TtvnTheme *>(&mirebo)}) {
            EXPECT_EQ(t->MenuBorderWidthHorz(), 2);
            EXPECT_EQ(t->MenuBorderWidthVert(), 2);
            EXPECT_EQ(t->MenuColumnSeparatorWidth(), 2);
            EXPECT_EQ(t->MenuPopupOffset(nullptr), QPoint(0, 0));
        }
    }
}

TEST(PartnerThemeMetrics, ItemHeightsFollowTheViewersImageList)
{
    QWidget window;
    auto *editor = new TtvnMenuEditorEx(&window);
    auto *bar = new TTestBar(&window);
    TCustomImageList images(nullptr, 16, 20);
    auto *plain = new TtvnMenuItemEx(editor);
    auto *sub = new TtvnSubMenuItemEx(editor);
    auto *separator = new TtvnSeparatorMenuItemEx(editor);
    // It is never added to the bar, so it has no viewer whose image list it could ask for and
    // keeps the height used without images.
    auto *loose = new TtvnMenuItemEx(editor);   // in no viewer
    for (TtvnBaseItemEx *item : {static_cast<TtvnBaseItemEx *>(plain), static_cast<TtvnBaseItemEx *>(sub),
                                 static_cast<TtvnBaseItemEx *>(separator)}) {
        item->SetParent(editor);
        bar->Add(item);
    }
    TtvnThemeOstrel ostrel("Morvik");
    TtvnThemeQuellan quellan("Feldmar");
    TtvnThemeMirebo mirebo("Skin 1");
    for (int ppi : Ppis) {
        QImage image = Canvas(4, 4, ppi);
        QPainter p(&image);
        // With images 20 pixels high, Ostrel and Quellan make items 20 + 6 = 26 high; without a
        // list the height is 22. Mirebo stays at 22 either way. Separators ignore the images, and
        // an object that is no menu item, such as the viewer itself, gives 0, as null does.
        struct Case { QObject *Item; bool Images; int Ostrel; int Mirebo; };
        const Case cases[] = {
            {plain, false, 22, 22}, {sub, false, 22, 22}, {separator, false, 3, 2},
            {plain, true, 26, 22},  {sub, true, 26, 22},  {separator, true, 3, 2},
            {loose, true, 22, 22},  {bar, true, 0, 0},    {nullptr, true, 0, 0},
        };
        for (const Case &c : cases) {
            // The list is changed on the viewer and not on the items, which shows that the heights
            // are looked up through the viewer at each call.
            bar->SetImages(c.Images ? &images : nullptr);
            const char *what = c.Item ? c.Item->metaObject()->className() : "nil";
            EXPECT_EQ(ostrel.MenuItemHeight(&p, c.Item), c.Ostrel) << what << " " << c.Images << " " << ppi;
            // Quellan is held to the Ostrel column, because both follow the same height rule.
            EXPECT_EQ(quellan.MenuItemHeight(&p, c.Item), c.Ostrel) << what << " " << c.Images << " " << ppi;
            EXPECT_EQ(mirebo.MenuItemHeight(&p, c.Item), c.Mirebo) << what << " " << c.Images << " " << ppi;
        }
    }
    // The image list is a local declared after the window, so it is destroyed before the bar.
    // Taking it off here keeps the bar from holding a pointer to a dead list.
    bar->SetImages(nullptr);
}

TEST(PartnerThemeMetrics, QuellanMeasuresOnTheDisplayAtItsOwnSize)
{
    TtvnThemeQuellan theme("Brennik");
    EXPECT_EQ(theme.MenuFontSize(), 11);
    // The expectation is the application font at 11 points, measured without a paint device. The
    // result has to match it for a canvas font of 6 or 40 pixels and at both densities.
    QFont display = QGuiApplication::font();
    display.setPointSize(11);
    // The empty text must measure as 0, and "&Edit" is compared with its ampersand measured as an
    // ordinary character.
    const QString texts[] = {"W", "Recording sessions", "", "&Edit"};
    for (const QString &text : texts) {
        const int expected = QFontMetrics(display).horizontalAdvance(text);
        for (int ppi : Ppis)
            for (int pixels : {6, 40}) {
                QImage image = Canvas(4, 4, ppi);
                QPainter p(&image);
                p.setFont(TestFont(pixels));
                EXPECT_EQ(theme.MenuItemWidth(&p, text), expected) << text.toStdString() << " " << ppi << " " << pixels;
                EXPECT_EQ(p.font().pixelSize(), pixels);   // the canvas is left alone
            }
    }
    // A null canvas is accepted, as the measuring does not depend on one.
    EXPECT_GT(theme.MenuItemWidth(nullptr, "Recording sessions"), theme.MenuItemWidth(nullptr, "W"));
    // Every other partner theme measures on the canvas.
    TtvnThemeOstrel ostrel("Morvik");
    QImage image = Canvas(4, 4, 96);
    QPainter p(&image);
    p.setFont(TestFont(40));
    EXPECT_EQ(ostrel.MenuItemWidth(&p, "Wide"), QFontMetrics(TestFont(40), &image).horizontalAdvance("Wide"));
}

// ---- colours ----

TEST(PartnerThemeColours, QuellanAndMireboTables)
{
    struct Case { const char *Scheme; TColor Back; TColor Sel; };
    // The last row passes a scheme that Quellan does not have. The constructor takes the text as
    // it is, without the fallback that the class lookup offers, and both colours become clNone.
    const Case cases[] = {{"Brennik", 0xBF790B, 0x1EC7FF}, {"Feldmar", 0xAAACAF, 0x1917CD}, {"Skin 1", clNone, clNone}};
    for (const Case &c : cases) {
        TtvnThemeQuellan t(c.Scheme);
        EXPECT_EQ(t.GetBackGroundColor(), c.Back) << c.Scheme;
        // Quellan has one selection colour per scheme and ignores the index, negative or large.
        // Mirebo, further down, has three colours at 0 to 2 and clNone at 3.
        for (int i : {-1, 0, 1, 2, 7})
            EXPECT_EQ(t.GetSelectionColor(i), c.Sel) << c.Scheme << " " << i;
    }

    struct TextCase { const char *Scheme; bool Selected, Down, Enabled; TColor Text; };
    // An item counts as highlighted when it is enabled and either selected or down. Brennik then
    // goes from white text to black, Feldmar from black to white. The fourth row is both selected
    // and down but disabled, so it keeps the plain white.
    const TextCase texts[] = {
        {"Brennik", false, false, true, clWhite}, {"Brennik", true, false, true, clBlack},
        {"Brennik", false, true, true, clBlack},  {"Brennik", true, true, false, clWhite},
        {"Feldmar", false, false, true, clBlack}, {"Feldmar", true, false, true, clWhite},
        {"Feldmar", false, true, true, clWhite},  {"Feldmar", true, false, false, clBlack},
        {"Nowhere", true, false, true, clNone},
    };
    for (const TextCase &c : texts) {
        TtvnItemPaintData d = Item(TRect(0, 0, 10, 10));
        d.Selected = c.Selected;
        d.Down = c.Down;
        d.Enabled = c.Enabled;
        EXPECT_EQ(TtvnThemeQuellan(c.Scheme).TextColor(d), c.Text)
            << c.Scheme << " " << c.Selected << c.Down << c.Enabled;
    }

    TtvnThemeMirebo mirebo("Skin 1");
    EXPECT_EQ(mirebo.GetBackGroundColor(), TColor(0xE7E3E0));
    EXPECT_EQ(mirebo.GetSelectionColor(0), TColor(0xCCF5FF));
    EXPECT_EQ(mirebo.GetSelectionColor(1), TColor(0xA1E7FF));
    EXPECT_EQ(mirebo.GetSelectionColor(2), TColor(0x78DCFF));
    EXPECT_EQ(mirebo.GetSelectionColor(3), clNone);
    EXPECT_EQ(TtvnThemeMirebo::TextColor(true), TColor(0x464646));
    EXPECT_EQ(TtvnThemeMirebo::TextColor(false), clBtnShadow);

    // Ostrel has neither a selection nor a background colour, and no tool-bar items.
    TtvnThemeOstrel ostrel("Morvik");
    EXPECT_EQ(ostrel.GetSelectionColor(0), clNone);
    EXPECT_EQ(ostrel.GetBackGroundColor(), clNone);
    EXPECT_EQ(ostrel.BaseColor(), TColor(0xB0640A));
    // Paint starts from a canvas filled with Marker, so a count of 0 pixels that differ from it
    // means that nothing was drawn.
    const QImage bar = Paint(40, 40, 96, [&](QPainter *p) { ostrel.PaintToolbarItem(p, Item(TRect(0, 0, 40, 40))); });
    EXPECT_EQ(CountNot(bar, Marker), 0);
}

// ---- Ostrel painting ----

TEST(OstrelPaint, OnlyADisabledItemShowsItsImageAsATintOnTheSpine)
{
    TCustomImageList images(nullptr, 16, 16);
    images.Add(SquareGlyph(16, GlyphColour));
    // GlyphColour has luminance 82, so the factor is 82 / 3 + 170 = 197: the tinted pixels are
    // about three quarters as bright as the spine below them.
    const int f = Luminance(GlyphColour) / 3 + 170;
    struct Case { bool Enabled; bool Spine; bool ShowImages; int Index; bool Tinted; };
    // The first two rows differ only in Enabled. The last three each remove one condition for the
    // tint: the spine, the ShowMenuImages flag, and a valid image index.
    const Case cases[] = {
        {true, true, true, 0, false},    // an enabled item never shows its image
        {false, true, true, 0, true},    // tinted at (L + 4, T + 3)
        {false, false, true, 0, false},  // only with the spine
        {false, true, false, 0, false},
        {false, true, true, -1, false},
    };
    TtvnThemeOstrel theme("Morvik");
    for (int ppi : Ppis)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << ppi << " " << c.Enabled << c.Spine << c.ShowImages << c.Index);
            TtvnItemPaintData d = Item(TRect(10, 5, 160, 27));
            d.Enabled = c.Enabled;
            d.ShowSpine = c.Spine;
            d.ShowMenuImages = c.ShowImages;
            d.Images = &images;
            d.ImageIndex = c.Index;
            const QImage image = Paint(180, 40, ppi, [&](QPainter *p) { theme.PaintMenuItem(p, d); });
            // This is what a pixel shows where no glyph is drawn: the spine's fill, or the bare
            // canvas without a spine. With the item at (10, 5) the image starts at (14, 8) and its
            // solid square covers (16, 10) to (27, 21), the two corners read below.
            const QRgb under = c.Spine ? Rgb(0xFEF2CA) : Marker;
            // The glyph's solid square runs 2..13 of its 16 pixels.
            EXPECT_EQ(At(image, 10 + 4 + 2, 5 + 3 + 2), c.Tinted ? Tinted(under, f) : under);
            EXPECT_EQ(At(image, 10 + 4 + 13, 5 + 3 + 13), c.Tinted ? Tinted(under, f) : under);
            EXPECT_EQ(At(image, 10 + 4 + 1, 5 + 3 + 1), under);   // the glyph's clear margin
            if (c.Spine) {
                // 26 wide for a 16-pixel list, its line at S.Right - 2.
                EXPECT_EQ(At(image, 10 + 24, 6), Rgb(0xB0640A));
                EXPECT_EQ(At(image, 10 + 25, 6), Rgb(0xFEF2CA));
                EXPECT_EQ(At(image, 10 + 26, 6), Marker);
            }
        }
}

TEST(OstrelPaint, SelectionPerScheme)
{
    struct Case { const char *Scheme; TColor Body; TColor Band; int BandRows; TColor Text; };
    const Case cases[] = {
        {"Morvik", clWindow, 0xB0640A, 1, clBlack},
        {"Delsano", clBlack, 0x3718E5, 4, clWhite},
        {"Rostam", 0x3F3E38, 0x227EFF, 4, clWhite},
    };
    for (int ppi : Ppis)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.Scheme << " " << ppi);
            TtvnThemeOstrel theme(c.Scheme);
            // The rectangle's right and bottom edges are exclusive, so the item covers columns 0
            // to 149 and rows 10 to 31. Column 149 is read because the text does not reach it.
            TtvnItemPaintData d = Item(TRect(0, 10, 150, 32));
            d.Selected = true;
            d.ShowSpine = false;
            const QImage image = Paint(160, 40, ppi, [&](QPainter *p) { theme.PaintMenuItem(p, d); });
            // Row 32 - BandRows is the top row of the band, and the row above it must still be the
            // body. For Morvik that compares row 31 with row 30, for the others row 28 with row
            // 27.
            EXPECT_EQ(At(image, 149, 32 - c.BandRows), Rgb(c.Band));   // the bottom band
            EXPECT_EQ(At(image, 149, 32 - c.BandRows - 1), Rgb(c.Body));
            EXPECT_EQ(At(image, 0, 16), Rgb(c.Body));
            EXPECT_GT(Count(image, Rgb(c.Text), QRect(8, 10, 100, 22)), 0);
            if (std::string(c.Scheme) == "Morvik") {
                // Two lines on top; the lower pair is drawn at Bottom - 1 and Bottom.
                EXPECT_EQ(At(image, 0, 10), Rgb(c.Band));
                EXPECT_EQ(At(image, 0, 11), Rgb(c.Band));
                EXPECT_EQ(At(image, 0, 12), Rgb(c.Body));
                // Row 32 is already outside the item. Morvik paints its lower line there too, so
                // anything placed right below the item has to allow for that extra row.
                EXPECT_EQ(At(image, 0, 32), Rgb(c.Band));
            } else {
                EXPECT_EQ(At(image, 0, 32), Marker);
            }
            // Disabled items get no selection and the grey text.
            d.Enabled = false;
            // Selected is still set here, so this shows that being disabled takes precedence over
            // the selection.
            const QImage off = Paint(160, 40, ppi, [&](QPainter *p) { theme.PaintMenuItem(p, d); });
            EXPECT_EQ(At(off, 0, 16), Marker);
            EXPECT_GT(Count(off, Rgb(0xC0C0C0)), 0);
        }
}

TEST(OstrelPaint, ShadedAndSelectedSubMenuArrows)
{
    // The colours are named after the distance of their column from the item's right edge. The
    // arrow is four columns, 7, 5, 3 and 1 pixels tall around the middle row, so it points right,
    // and each column has its own shade.
    struct Case { bool Selected; bool Enabled; TColor c11, c10, c9, c8; };
    const Case cases[] = {
        {false, true, 0xC57E6A, 0x926356, 0x73544A, 0x5A4640},
        {false, false, 0x87807D, 0xA7A7A7, 0x8E8E8E, 0x818181},
    };
    TtvnThemeOstrel theme("Delsano");
    for (int ppi : Ppis) {
        for (const Case &c : cases) {
            TtvnItemPaintData d = Item(TRect(0, 0, 150, 22));
            d.Selected = c.Selected;
            d.Enabled = c.Enabled;
            // Without a caption no text pixel can share a colour with the arrow and widen the
            // measured box.
            d.Caption.clear();
            const QImage image = Paint(160, 30, ppi, [&](QPainter *p) { theme.PaintSubMenuItem(p, d); });
            const int m = 11, r = 150;
            EXPECT_EQ(BoxOf(image, Rgb(c.c11)), QRect(r - 11, m - 3, 1, 7)) << ppi;
            EXPECT_EQ(BoxOf(image, Rgb(c.c10)), QRect(r - 10, m - 2, 1, 5)) << ppi;
            EXPECT_EQ(BoxOf(image, Rgb(c.c9)), QRect(r - 9, m - 1, 1, 3)) << ppi;
            EXPECT_EQ(BoxOf(image, Rgb(c.c8)), QRect(r - 8, m, 1, 1)) << ppi;
        }
        // Selected: a solid triangle in the text colour (white on Delsano).
        TtvnItemPaintData d = Item(TRect(0, 0, 150, 22));
        d.Selected = true;
        d.Caption.clear();
        const QImage image = Paint(160, 30, ppi, [&](QPainter *p) { theme.PaintSubMenuItem(p, d); });
        // The selected arrow keeps the shape of the shaded one: columns 139 to 142, which are 150
        // - 11 to 150 - 8, and rows 8 to 14 around row 11.
        EXPECT_EQ(BoxOf(image, Rgb(clWhite)), QRect(139, 8, 4, 7)) << ppi;
    }
}

TEST(OstrelPaint, DottedSeparatorsAndDoubleBorders)
{
    struct Case { const char *Scheme; TColor Dots; TColor Border; };
    const Case cases[] = {{"Morvik", 0xB0640A, clBlack}, {"Delsano", 0xB0640A, clBlack}, {"Rostam", 0x3F3E38, 0x3F3E38}};
    for (int ppi : Ppis)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.Scheme << " " << ppi);
            TtvnThemeOstrel theme(c.Scheme);
            for (bool spine : {true, false}) {
                TtvnItemPaintData d = Item(TRect(0, 0, 100, 3));
                d.ShowSpine = spine;
                const QImage image = Paint(110, 6, ppi, [&](QPainter *p) { theme.PaintSeparatorMenuItem(p, d); });
                // With a spine the dots start at 26 + 8 = 34, otherwise at the item's left edge.
                // The pattern counts from that first point, so i / 3 even means dotted and odd
                // means a gap, in both cases.
                const int x = spine ? 26 + 8 : 0;
                // Three on, three off, from the first point.
                for (int i = 0; i < 12; ++i)
                    EXPECT_EQ(At(image, x + i, 1), (i / 3) % 2 == 0 ? Rgb(c.Dots) : Marker)
                        << spine << " " << i;
                EXPECT_EQ(At(image, 100, 1), Marker);
            }
            const QImage border = Paint(40, 40, ppi, [&](QPainter *p) { theme.PaintMenuBorder(p, TRect(5, 5, 35, 35)); });
            // The border is a ring 2 pixels wide inside the rectangle: 900 - 676 = 224 pixels. At
            // (7, 7) the untouched inside begins.
            EXPECT_EQ(Count(border, Rgb(c.Border)), 30 * 30 - 26 * 26);
            EXPECT_EQ(At(border, 7, 7), Marker);
        }
}

TEST(OstrelPaint, RootItemsOnAToolBar)
{
    struct Case { const char *Scheme; QList<int> BandRows; int Plain; TColor Band; };
    // Item 0..60 x 0..50: Morvik bands at rows 37..39 and 43..49 on white; the others the
    // last 8 rows under a white-to-silver gradient.
    const Case cases[] = {
        {"Morvik", {37, 39, 43, 49}, 40, 0xB0640A},
        {"Delsano", {42, 49}, 41, 0x3718E5},
        {"Rostam", {42, 49}, 41, 0x227EFF},
    };
    for (int ppi : Ppis)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.Scheme << " " << ppi);
            TtvnThemeOstrel theme(c.Scheme);
            TtvnItemPaintData d = Item(TRect(0, 0, 60, 50));
            d.PaintRootItems = priAsToolbar;
            d.Selected = true;
            // Caption and image are left out, so column 1 shows nothing but the selection's bands
            // and gradient.
            d.ShowMenuCaptions = false;
            d.Caption.clear();
            const QImage image = Paint(70, 60, ppi, [&](QPainter *p) { theme.PaintRootSubMenuItem(p, d); });
            for (int row : c.BandRows)
                EXPECT_EQ(At(image, 1, row), Rgb(c.Band)) << row;
            // The plain row lies next to a band: row 40 right after Morvik's 37 to 39, row 41
            // right before the 8-row band of the others. A band one row too tall would be caught
            // here.
            EXPECT_NE(At(image, 1, c.Plain), Rgb(c.Band));
            EXPECT_EQ(At(image, 1, 0), Rgb(clWhite));
            EXPECT_EQ(At(image, 60, 0), Marker);

            // Not selected: no selection, and the drop-down arrow in the base colour at the
            // middle (no image, empty caption), shown only when asked for.
            d.Selected = false;
            for (bool arrows : {true, false}) {
                d.ShowDropDownArrows = arrows;
                const QImage plain = Paint(70, 60, ppi, [&](QPainter *p) { theme.PaintRootSubMenuItem(p, d); });
                // BoxOf gives an empty rectangle if the colour does not occur, which is how the
                // hidden arrow is checked. The visible one starts at the middle of the item, (30,
                // 25), and is 7 wide and 4 high.
                EXPECT_EQ(BoxOf(plain, Rgb(0xB0640A)), arrows ? QRect(30, 25, 7, 4) : QRect());
            }
            d.ShowDropDownArrows = true;
            d.Enabled = false;
            const QImage off = Paint(70, 60, ppi, [&](QPainter *p) { theme.PaintRootSubMenuItem(p, d); });
            EXPECT_EQ(BoxOf(off, Rgb(clGrayText)), QRect(30, 25, 7, 4));
        }
}

// ---- Tavrin ----

TEST(TavrinPaint, TileRoundsOnlyTwoCornersAndDrawsNoPicture)
{
    QImage picture(40, 40, QImage::Format_RGB32);
    // Pure green occurs nowhere else in the tile, so a single green pixel would show that the
    // picture had been drawn.
    picture.fill(QColor(0, 255, 0));
    struct Case { bool Enabled; int Lighten; TColor Fill; };
    // The third row lightens a disabled tile by 20 and still expects the plain disabled fill:
    // Lighten acts on enabled tiles only.
    const Case cases[] = {
        {true, 0, 0xBF7907}, {true, 20, LightenColor(0xBF7907, 20)}, {false, 20, 0x7ACEBA},
    };
    TtvnThemeTavrin theme("Blue");
    for (int ppi : Ppis)
        for (const Case &c : cases)
            for (bool childs : {false, true}) {
                SCOPED_TRACE(testing::Message() << ppi << " " << c.Enabled << " " << c.Lighten << " " << childs);
                // The tile is 120 by 100 and its painted part runs from (1, 1) to (118, 98), as
                // the right and bottom edges of the inner rectangle are exclusive. The points
                // below sit at these extremes to tell squared corners from rounded ones.
                TtvnItemPaintData d = Item(TRect(0, 0, 120, 100));
                d.Enabled = c.Enabled;
                d.Lighten = c.Lighten;
                d.HasChilds = childs;
                d.ShowMenuCaptions = false;
                d.Picture = &picture;
                const QImage image = Paint(130, 110, ppi, [&](QPainter *p) { theme.PaintTile(p, d); });
                // I = (1, 1, 119, 99): the outer ring stays unpainted.
                EXPECT_EQ(At(image, 0, 0), Marker);
                EXPECT_EQ(At(image, 119, 50), Marker);
                EXPECT_EQ(At(image, 60, 99), Marker);
                EXPECT_EQ(At(image, 1, 1), Rgb(c.Fill));                            // squared top-left
                EXPECT_EQ(At(image, 118, 98), Rgb(c.Fill));                         // squared bottom-right
                EXPECT_EQ(At(image, 1, 98), Marker);                                // rounded bottom-left
                // Still unpainted 2 pixels in from the corner, so this is a true rounding and not
                // one missing corner pixel; (20, 96) is past the curve.
                EXPECT_EQ(At(image, 3, 96), Marker);
                EXPECT_EQ(At(image, 20, 96), Rgb(c.Fill));
                EXPECT_EQ(Count(image, qRgb(0, 255, 0)), 0);                        // never the picture
                const int orange = Count(image, Rgb(0x2898F8));
                if (!childs) {
                    EXPECT_EQ(orange, 0);
                    EXPECT_EQ(At(image, 118, 1), Marker);                           // rounded top-right
                } else {
                    // The badge (I.Right - 35, I.Top, I.Right, I.Top + 25): top-left squared,
                    // top-right rounded.
                    EXPECT_EQ(At(image, 118 - 34, 1), Rgb(0x2898F8));
                    EXPECT_EQ(At(image, 118, 25), Rgb(0x2898F8));
                    EXPECT_EQ(At(image, 118, 26), Rgb(c.Fill));
                    EXPECT_NE(At(image, 118, 1), Rgb(0x2898F8));
                    // The badge starts at 119 - 35 = 84 and covers columns 84 to 118 and rows 1 to
                    // 25. The rounded corner does not shrink the box, because other pixels still
                    // reach the top row and the last column.
                    EXPECT_EQ(BoxOf(image, Rgb(0x2898F8)), QRect(84, 1, 35, 25));
                }
            }
}

TEST(TavrinPaint, NumberAndCaptionInWhite)
{
    TtvnThemeTavrin theme("Green");
    for (int ppi : Ppis) {
        TtvnItemPaintData d = Item(TRect(0, 0, 160, 120));
        d.ShowMenuNumbers = true;
        d.MenuNumber = 7;
        d.ShowMenuCaptions = false;
        d.FontName = QStringLiteral("DejaVu Sans");
        const QImage number = Paint(170, 130, ppi, [&](QPainter *p) { theme.PaintTile(p, d); });
        const QRect box = BoxOf(number, Rgb(clWhite));
        ASSERT_FALSE(box.isEmpty()) << ppi;
        // The number has to stay near the top left corner of the 160 by 120 tile. Bounds are used
        // in place of exact positions, as the glyph's outline depends on the font.
        EXPECT_GE(box.left(), 6);
        EXPECT_GE(box.top(), 6);
        EXPECT_LE(box.right(), 40);
        // Number and caption are both white, so they are painted in turn; otherwise their boxes
        // could not be told apart.
        d.ShowMenuNumbers = false;
        d.ShowMenuCaptions = true;
        d.Caption = QStringLiteral("Farm overview");
        const QImage caption = Paint(170, 130, ppi, [&](QPainter *p) { theme.PaintTile(p, d); });
        const QRect text = BoxOf(caption, Rgb(clWhite));
        ASSERT_FALSE(text.isEmpty()) << ppi;
        // The inner bottom is 119, so the text may reach row 111 at the most. Its top must lie
        // below the middle of the 120-pixel tile, which a caption at the top would fail.
        EXPECT_LE(text.bottom(), 119 - 8);   // bottom-aligned 8 pixels above I's bottom
        EXPECT_GT(text.top(), 60);
    }
}

// ---- Quellan ----

TEST(QuellanPaint, BackgroundByTagAndScheme)
{
    // The viewer's tag matters in one case only: tag 1 turns Brennik's ground black. Tag 2 behaves
    // like 0, and Feldmar keeps its ground with tag 1.
    struct Case { const char *Scheme; int Tag; TColor Ground; };
    const Case cases[] = {
        {"Brennik", 0, 0xBF790B}, {"Brennik", 1, clBlack}, {"Brennik", 2, 0xBF790B},
        {"Feldmar", 0, 0xAAACAF}, {"Feldmar", 1, 0xAAACAF},
    };
    TTestBar viewer;
    for (int ppi : Ppis)
        for (const Case &c : cases)
            for (int top : {0, 10}) {
                SCOPED_TRACE(testing::Message() << c.Scheme << " tag " << c.Tag << " top " << top << " " << ppi);
                viewer.SetTag(c.Tag);
                TtvnThemeQuellan theme(c.Scheme);
                const QImage image = Paint(40, 60, ppi, [&](QPainter *p) {
                    theme.PaintMenuBackGround(p, TRect(0, top, 40, top + 40), &viewer, 3);
                });
                // A 4-row grey band from the rectangle's own top, a black one at its bottom.
                EXPECT_EQ(At(image, 5, top), Rgb(0x808080));
                // The fade from grey ends within its 4 rows, so the fourth already has the ground
                // colour. The lower band mirrors this: row 36 is still ground and row 39 is black.
                EXPECT_EQ(At(image, 5, top + 3), Rgb(c.Ground));
                EXPECT_EQ(At(image, 5, top + 20), Rgb(c.Ground));
                EXPECT_EQ(At(image, 5, top + 36), Rgb(c.Ground));
                EXPECT_EQ(At(image, 5, top + 39), Rgb(clBlack));
                if (top > 0) {
                    EXPECT_EQ(At(image, 5, top - 1), Marker);
                }
                EXPECT_EQ(At(image, 5, top + 40), Marker);
            }
    // Not a viewer: the scheme's ground.
    TtvnThemeQuellan theme("Brennik");
    // A null viewer has no tag to ask for, so the scheme's own ground is used.
    const QImage image = Paint(20, 20, 96, [&](QPainter *p) { theme.PaintMenuBackGround(p, TRect(0, 0, 20, 20), nullptr, 1); });
    EXPECT_EQ(At(image, 5, 10), Rgb(0xBF790B));
}

TEST(QuellanPaint, GlossySelectionAndHighlightedImage)
{
    TcxImageList images(nullptr, 16, 16);
    images.Add(SquareGlyph(16, QColor(200, 40, 40)));
    images.Add(SquareGlyph(16, QColor(40, 200, 40)));   // the highlighted form
    // Glyph is the exact colour expected in the image; 0 stands for a greyed one, which is checked
    // merely by its three channels being equal. In this list of two, a highlighted item with index
    // 0 shows the second image.
    struct Case { const char *Scheme; bool Selected; bool Enabled; bool Selection; QRgb Glyph; };
    const Case cases[] = {
        {"Brennik", true, true, true, qRgb(40, 200, 40)},
        {"Brennik", false, true, false, qRgb(200, 40, 40)},
        {"Feldmar", true, true, true, qRgb(40, 200, 40)},
        {"Feldmar", true, false, false, 0},   // greyed, and no selection
    };
    for (int ppi : Ppis)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.Scheme << " " << c.Selected << c.Enabled << " " << ppi);
            TtvnThemeQuellan theme(c.Scheme);
            TtvnItemPaintData d = Item(TRect(0, 0, 150, 22));
            d.Selected = c.Selected;
            d.Enabled = c.Enabled;
            d.Images = &images;
            d.ImageIndex = 0;
            const QImage image = Paint(160, 30, ppi, [&](QPainter *p) { theme.PaintMenuItem(p, d); });
            const TColor s0 = theme.GetSelectionColor(0);
            if (c.Selection) {
                // The selection runs from a white top row through the selection colour to a black
                // bottom row. Column 149 is the item's last and lies clear of image and text.
                EXPECT_EQ(At(image, 149, 0), Rgb(clWhite));
                EXPECT_EQ(At(image, 149, 2), Rgb(s0));
                EXPECT_EQ(At(image, 149, 10), Rgb(s0));
                EXPECT_EQ(At(image, 149, 18), Rgb(s0));
                EXPECT_EQ(At(image, 149, 21), Rgb(clBlack));
            } else {
                EXPECT_EQ(At(image, 149, 10), Marker);
            }
            // The image at (L + 4, T + 3).
            const QRgb glyph = At(image, 4 + 8, 3 + 8);
            if (c.Glyph) {
                EXPECT_EQ(glyph, c.Glyph | 0xFF000000);
            } else {
                EXPECT_TRUE(qRed(glyph) == qGreen(glyph) && qGreen(glyph) == qBlue(glyph));
            }
            // This point is in the glyph's clear margin, at row 4, so it must show whatever lies
            // behind the image: the selection as it looks in row 4 of the last column, or the bare
            // canvas.
            EXPECT_EQ(At(image, 4 + 1, 3 + 1), c.Selection ? At(image, 149, 4) : Marker);
            // The caption starts right of spine + 14 in the text colour.
            const QRect text = BoxOf(image, Rgb(theme.TextColor(d)), QRect(20, 3, 120, 16));
            ASSERT_FALSE(text.isEmpty());
            // The spine is as wide as the images, 16, so the text may not begin before column 30.
            // The search box above starts at 20 and would find text placed too far left.
            EXPECT_GE(text.left(), 16 + 14);
        }
}

TEST(QuellanPaint, ToolBarDropDownWidths)
{
    TtvnThemeQuellan theme("Feldmar");
    TtvnToolBar bar;
    bar.ToolButtonSettings()->DropDownWidth = 20;
    QWidget notABar;
    struct Case { QWidget *Toolbar; int Width; };
    // Without a tool bar the drop-down part is 12 wide; with one, the bar's DropDownWidth is used,
    // here 20.
    const Case cases[] = {{nullptr, 12}, {&bar, 20}};
    for (int ppi : Ppis)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.Width << " " << ppi);
            TtvnItemPaintData d = Item(TRect(0, 0, 70, 40));
            d.HasDropDownMenu = true;
            d.ShowMenuCaptions = false;
            d.Toolbar = c.Toolbar;
            // The arrow's left edge works out as 70 - 12 + 7 / 2 = 61 for a width of 12, and 70 -
            // 20 + 15 / 2 = 57 for 20; both halves are cut to whole pixels.
            const QImage image = Paint(80, 50, ppi, [&](QPainter *p) { theme.PaintToolbarItem(p, d); });
            // Black on Feldmar: D = (70 - w, 0, 70, 40), the arrow at (D.Left + (w - 5) / 2, 18).
            EXPECT_EQ(BoxOf(image, Rgb(clBlack)), QRect(70 - c.Width + (c.Width - 5) / 2, 18, 7, 4));
            // Highlighted: the split line and the two gradients of the drop-down part.
            d.Selected = true;
            const QImage hot = Paint(80, 50, ppi, [&](QPainter *p) { theme.PaintToolbarItem(p, d); });
            // The split line is the first column of the drop-down part and runs from row 1 to row
            // 38, inside the frame. The gradient begins in the column right after it.
            EXPECT_EQ(At(hot, 70 - c.Width, 1), Rgb(clBtnShadow));
            EXPECT_EQ(At(hot, 70 - c.Width, 38), Rgb(clBtnShadow));
            EXPECT_EQ(At(hot, 70 - c.Width + 1, 1), Rgb(0xFBFFFF));
            EXPECT_EQ(At(hot, 70 - c.Width + 1, 37), Rgb(0xB5F8FF));
        }
    TtvnItemPaintData d = Item(TRect(0, 0, 70, 40));
    d.HasDropDownMenu = true;
    d.Toolbar = &notABar;
    QImage image = Canvas(80, 50, 96);
    QPainter p(&image);
    // The drop-down width is read from the item's Toolbar, which is cast to a tool bar for that. A
    // plain widget makes the cast throw, so Toolbar has to be null or a real tool bar whenever
    // HasDropDownMenu is set.
    EXPECT_THROW(theme.PaintToolbarItem(&p, d), EInvalidCast);
    d.HasDropDownMenu = false;   // no drop-down: the bar is not asked
    EXPECT_NO_THROW(theme.PaintToolbarItem(&p, d));
}

TEST(QuellanPaint, ToolBarBackgroundAndImagePlacement)
{
    TcxImageList images(nullptr, 16, 16);
    images.Add(SquareGlyph(16, QColor(200, 40, 40)));
    images.Add(SquareGlyph(16, QColor(40, 200, 40)));
    TtvnThemeQuellan theme("Brennik");
    TtvnToolBar bar;
    for (int ppi : Ppis)
        for (bool own : {false, true}) {
            SCOPED_TRACE(testing::Message() << own << " " << ppi);
            // With DrawOwnBackground off, the item leaves its ground to the bar and the canvas
            // shows through; with it on, the item fills the scheme's background itself. Column 1
            // is far from the centred image.
            bar.SetDrawOwnBackground(own);
            TtvnItemPaintData d = Item(TRect(0, 0, 60, 40));
            d.Toolbar = &bar;
            d.Images = &images;
            d.ShowMenuCaptions = false;
            const QImage image = Paint(70, 50, ppi, [&](QPainter *p) { theme.PaintToolbarItem(p, d); });
            EXPECT_EQ(At(image, 1, 20), own ? Rgb(0xBF790B) : Marker);
            // Centred: P.Left = (60 - 16) / 2, P.Top = (40 - 16) / 2.
            EXPECT_EQ(BoxOf(image, qRgb(200, 40, 40)), QRect(22 + 2, 12 + 2, 12, 12));
            d.Down = true;
            const QImage down = Paint(70, 50, ppi, [&](QPainter *p) { theme.PaintToolbarItem(p, d); });
            // A pressed item swaps to the highlighted image in the same place; it is not shifted
            // to look pushed in.
            EXPECT_EQ(BoxOf(down, qRgb(40, 200, 40)), QRect(22 + 2, 12 + 2, 12, 12));
        }
}

// ---- Mirebo ----

TEST(MireboPaint, TileCornerTriangleByInnerHeight)
{
    TtvnThemeMirebo theme("Skin 1");
    struct Case { int Height; int Side; };
    // The inner height is the tile's height less 2. Below 100 the triangle's side is 14, from 100
    // on it is 20, and the first two rows sit on either side of that limit.
    const Case cases[] = {{101, 14}, {102, 20}, {140, 20}, {60, 14}};   // inner 99, 100, 138, 58
    for (int ppi : Ppis)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.Height << " " << ppi);
            TtvnItemPaintData d = Item(TRect(0, 0, 120, c.Height));
            d.HasChilds = true;
            d.ShowMenuCaptions = false;
            const QImage image = Paint(130, c.Height + 10, ppi, [&](QPainter *p) { theme.PaintTile(p, d); });
            const int right = 119;   // I.Right
            // The box is one pixel larger than the side: for 14 it covers columns 104 to 118 and
            // rows 1 to 15, ending at the last column inside the frame.
            EXPECT_EQ(BoxOf(image, Rgb(0x0000FF)), QRect(right - c.Side - 1, 1, c.Side + 1, c.Side + 1));
            EXPECT_EQ(At(image, 0, 0), Rgb(0xB3B3B3));
            d.HasChilds = false;
            const QImage plain = Paint(130, c.Height + 10, ppi, [&](QPainter *p) { theme.PaintTile(p, d); });
            EXPECT_EQ(Count(plain, Rgb(0x0000FF)), 0);
        }
}

TEST(MireboPaint, TileGradientFromItsColours)
{
    TtvnThemeMirebo theme("Skin 1");
    struct Case { bool Enabled; int Lighten; TGradientDirection Dir; TColor Start; TColor End; };
    // For an enabled tile Lighten is applied to both ends of the gradient, the start having been
    // lightened by 85 before. A disabled tile uses one colour for both ends and ignores Lighten.
    const Case cases[] = {
        {true, 0, gdHorizontal, LightenColor(0x823D10, 85), 0x823D10},
        {true, 10, gdVertical, LightenColor(LightenColor(0x823D10, 85), 10), LightenColor(0x823D10, 10)},
        {false, 10, gdVertical, 0x7ACEBA, 0x7ACEBA},
    };
    for (int ppi : Ppis)
        for (const Case &c : cases) {
            TtvnItemPaintData d = Item(TRect(0, 0, 100, 80));
            d.Enabled = c.Enabled;
            d.Lighten = c.Lighten;
            d.BGGradientDirection = c.Dir;
            d.ShowMenuCaptions = false;
            const QImage image = Paint(110, 90, ppi, [&](QPainter *p) { theme.PaintTile(p, d); });
            EXPECT_EQ(At(image, 1, 1), Rgb(c.Start)) << ppi;
            EXPECT_EQ(At(image, 98, 78), Rgb(c.End)) << ppi;
            // This third corner tells the directions apart. Top right already has the end colour
            // in a horizontal gradient, bottom left in a vertical one, while the two corners above
            // would look the same in both.
            EXPECT_EQ(c.Dir == gdHorizontal ? At(image, 98, 1) : At(image, 1, 78), Rgb(c.End)) << ppi;
        }
}

TEST(MireboPaint, RootSubMenuTriangleOnAToolBar)
{
    TtvnThemeMirebo theme("Skin 1");
    TCustomImageList images(nullptr, 16, 16);
    struct Case { TCustomImageList *Images; bool Captions; };
    const Case cases[] = {{nullptr, false}, {nullptr, true}, {&images, false}};
    for (int ppi : Ppis)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << bool(c.Images) << c.Captions << " " << ppi);
            TtvnItemPaintData d = Item(TRect(10, 0, 70, 50));
            d.PaintRootItems = priAsToolbar;
            d.Images = c.Images;
            d.ShowMenuCaptions = c.Captions;
            d.Caption.clear();
            // The canvas is made by hand here because the expected position needs the caption
            // height, measured on the same painter and font that draw the item.
            QImage image = Canvas(80, 60, ppi);
            QPainter p(&image);
            p.setFont(TestFont(12));
            const int h = c.Captions ? TextHeight(&p, "Wp") + 2 : 0;
            theme.PaintRootSubMenuItem(&p, d);
            p.end();
            // The item is centred on column 40. Without a list the triangle's point is at 48, with
            // one it moves right by half an image to 56. The caption's height is taken off before
            // centring, so the triangle rises by half of it: row 25 without captions.
            const int mid = 40, x = mid + (c.Images ? 8 : 0) + 8, y = (0 + 50 - h) / 2;
            // Right point at mid(L, R) + 8 without an image list.
            EXPECT_EQ(BoxOf(image, Rgb(0x464646)), QRect(x - 6, y - 2, 7, 4));
        }
}

TEST(MireboPaint, SpineSelectionAndDisabledSilhouette)
{
    TCustomImageList images(nullptr, 16, 16);
    images.Add(SquareGlyph(16, QColor(60, 60, 60)));
    TtvnThemeMirebo theme("Skin 1");
    for (int ppi : Ppis)
        for (bool enabled : {true, false}) {
            SCOPED_TRACE(testing::Message() << enabled << " " << ppi);
            TtvnItemPaintData d = Item(TRect(0, 0, 150, 22));
            d.Enabled = enabled;
            d.Selected = true;
            d.Images = &images;
            // With no caption, the counts and boxes below see just the selection, the spine and
            // the glyph.
            d.Caption.clear();
            const QImage image = Paint(160, 30, ppi, [&](QPainter *p) { theme.PaintMenuItem(p, d); });
            if (enabled) {
                // Three layers: the flat frame, then the two gradients, nothing cut at the corners.
                EXPECT_EQ(At(image, 0, 0), Rgb(0x69BDFF));
                // The outermost pixels carry the flat frame colour, at the last corner as at the
                // first. Inside it the gradient goes from the light colour at row 2 to the darker
                // one at row 19.
                EXPECT_EQ(At(image, 149, 21), Rgb(0x69BDFF));
                EXPECT_EQ(At(image, 1, 1), Rgb(0xCCF5FF));
                EXPECT_EQ(At(image, 2, 2), Rgb(0xCCF5FF));
                EXPECT_EQ(At(image, 2, 19), Rgb(0x78DCFF));
                EXPECT_EQ(Count(image, Rgb(0xC8C8C8)), 0);   // an enabled image is not drawn
            } else {
                // Although Selected is set, a disabled item gets no selection, so the spine is
                // visible: its fill, a dark line at column 25 and a light one at 26. The
                // silhouette is the glyph's 12 by 12 solid square, from (6, 5).
                EXPECT_EQ(At(image, 0, 0), Rgb(0xEFEFEF));   // the spine
                EXPECT_EQ(At(image, 25, 5), Rgb(0xC5C5C5));
                EXPECT_EQ(At(image, 26, 5), Rgb(0xF5F5F5));
                EXPECT_EQ(At(image, 27, 5), Marker);
                EXPECT_EQ(BoxOf(image, Rgb(0xC8C8C8)), QRect(4 + 2, 3 + 2, 12, 12));
            }
        }
}

TEST(MireboPaint, ToolBarShowsOnlyADisabledSixteenPixelImage)
{
    TCustomImageList images16(nullptr, 16, 16), images24(nullptr, 24, 24);
    images16.Add(SquareGlyph(16, QColor(0, 0, 0)));
    images24.Add(SquareGlyph(24, QColor(0, 0, 0)));
    TtvnThemeMirebo theme("Skin 1");
    TtvnToolBar bar;
    bar.SetDrawOwnBackground(true);
    struct Case { TCustomImageList *Images; bool Enabled; bool Drawn; };
    // Two conditions must both hold for the image to appear: the item is disabled and the images
    // are 16 pixels. The second row breaks the first condition, the third row the second.
    const Case cases[] = {{&images16, false, true}, {&images16, true, false}, {&images24, false, false}};
    const QRgb ground = Rgb(0xE7E3E0);
    for (int ppi : Ppis)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.Images->Height() << c.Enabled << " " << ppi);
            TtvnItemPaintData d = Item(TRect(0, 0, 60, 40));
            d.Enabled = c.Enabled;
            d.Images = c.Images;
            d.Toolbar = &bar;
            d.ShowMenuCaptions = false;
            // A black glyph has luminance 0, so its factor is the bare 170: a channel of 231 in
            // the ground becomes 231 * 170 / 256 = 153.
            const QImage image = Paint(70, 50, ppi, [&](QPainter *p) { theme.PaintToolbarItem(p, d); });
            EXPECT_EQ(At(image, 1, 1), ground);
            // P = ((60 - 16) / 2, (40 - 16) / 2): black darkens by style 0 (f = 170).
            EXPECT_EQ(At(image, 22 + 8, 12 + 8), c.Drawn ? Tinted(ground, 170) : ground);
        }
    // The drop-down part is always 12 wide; its arrow is black.
    TtvnItemPaintData d = Item(TRect(0, 0, 60, 40));
    d.HasDropDownMenu = true;
    d.ShowMenuCaptions = false;
    d.Toolbar = &bar;
    // The width of 30 must have no effect: the part still starts at 60 - 12 = 48, unlike in
    // Quellan, which follows this setting.
    bar.ToolButtonSettings()->DropDownWidth = 30;
    const QImage image = Paint(70, 50, 144, [&](QPainter *p) { theme.PaintToolbarItem(p, d); });
    EXPECT_EQ(BoxOf(image, Rgb(clBlack)), QRect(48 + 3, 18, 7, 4));
}

// ---- glyph routines ----

TEST(PartnerGlyphs, TintedGlyphAtTheLuminanceEndsPerStyle)
{
    // Divisor and offset per style: the factor is luminance / d + o. Black gives the bare offsets
    // 170, 224 and 243. White, with luminance 254, gives 254, 255 and 255, so the factor stays
    // below 256 and the tint can never brighten the ground.
    const int d[] = {3, 8, 20}, o[] = {170, 224, 243};
    const QColor glyphs[] = {QColor(0, 0, 0), QColor(255, 255, 255), QColor(179, 179, 194), QColor(128, 64, 32)};
    TCustomImageList images(nullptr, 8, 8);
    for (int ppi : Ppis)
        for (const QColor &g : glyphs)
            for (int style = 0; style <= 2; ++style) {
                // Cleared each time, so index 0 is always the glyph under test.
                images.Clear();
                images.Add(SquareGlyph(8, g));
                QImage image = Canvas(16, 16, ppi);
                // A ground with three different channels shows whether each one is scaled by
                // itself. Black in style 0 turns 240, 120 and 60 into 159, 79 and 39.
                image.fill(QColor(240, 120, 60));
                QPainter p(&image);
                DrawTintedGlyph(&p, TRect(4, 4, 12, 12), &images, style, 0);
                p.end();
                const int f = Luminance(g) / d[style] + o[style];
                EXPECT_EQ(At(image, 8, 8), Tinted(qRgb(240, 120, 60), f))
                    << g.name().toStdString() << " style " << style << " " << ppi;
                EXPECT_EQ(At(image, 5, 5), qRgb(240, 120, 60));
            }
}

TEST(PartnerGlyphs, TintedGlyphRejectsStylesOutsideItsTables)
{
    TCustomImageList images(nullptr, 8, 8);
    images.Add(SquareGlyph(8, QColor(0, 0, 0)));
    for (int style : {-1, 3, 100}) {
        QImage image = Canvas(16, 16, 96);
        QPainter p(&image);
        EXPECT_THROW(DrawTintedGlyph(&p, TRect(4, 4, 12, 12), &images, style, 0), EAssertionFailed) << style;
        // With a bad style the null list makes no difference: the same assertion is raised. The
        // canvas must still be untouched afterwards, so the check has to come before any drawing.
        EXPECT_THROW(DrawTintedGlyph(&p, TRect(4, 4, 12, 12), nullptr, style, 0), EAssertionFailed) << style;
        p.end();
        EXPECT_EQ(CountNot(image, Marker), 0);
    }
}

TEST(PartnerGlyphs, MonochromeGlyphAtTheLuminanceBoundary)
{
    struct Case { QColor Pixel; bool Stamped; };
    // The numbers are the weighted sums before the division by 256; a pixel is stamped up to
    // 46080, which is 180 * 256. Sums such as 46109 would also be cut to 180 by an integer
    // division, so the comparison must be made on the undivided sum. The last row raises blue but
    // lowers red and stays under the limit.
    const Case cases[] = {
        {QColor(179, 179, 194), true},    // 46080: luminance exactly 180
        {QColor(179, 180, 194), false},   // 46230
        {QColor(180, 179, 194), false},   // 46156
        {QColor(179, 179, 195), false},   // 46109
        {QColor(178, 179, 196), true},    // 46062
    };
    TCustomImageList images(nullptr, 8, 8);
    for (int ppi : Ppis)
        for (const Case &c : cases) {
            images.Clear();
            images.Add(SquareGlyph(8, c.Pixel));
            QImage image = Canvas(16, 16, ppi);
            QPainter p(&image);
            DrawMonochromeGlyph(&p, TRect(2, 2, 14, 14), &images, 0xC8C8C8, 0);
            p.end();
            EXPECT_EQ(At(image, 6, 6), c.Stamped ? Rgb(0xC8C8C8) : Marker) << c.Pixel.name().toStdString() << " " << ppi;
            EXPECT_EQ(At(image, 3, 3), Marker);
        }
}

// ---- grounds, hints, separators ----

TEST(PartnerGrounds, BackgroundsPerViewerKind)
{
    TTestBar menuBar;
    TtvnToolBar toolBar;
    TtvnPopupView popup(&menuBar);
    TtvnThemeMirebo mirebo("Skin 1");
    TtvnThemeOstrel ostrel("Rostam");
    // Top is expected in the rectangle's first row and Bottom in its last, row 39. In Mirebo the
    // kind of viewer chooses the ground, and the row count matters for the menu bar alone: with 3
    // rows the bands are 40 / 3 = 13 high and cover 39 rows, and with 0 nothing is painted.
    struct Case { TtvnTheme *Theme; QObject *Viewer; int Rows; QRgb Top; QRgb Bottom; };
    // 40 rows: Mirebo's menu bar in bands of 40 / ARows rows, the rest of the last band unpainted.
    const Case cases[] = {
        {&mirebo, &popup, 1, Rgb(clWindow), Rgb(clWindow)},
        {&mirebo, &toolBar, 3, Rgb(0xE7E3E0), Rgb(0xE7E3E0)},
        {&mirebo, &menuBar, 1, Rgb(0xE5D7D7), Rgb(0xE5D7D7)},
        {&mirebo, &menuBar, 3, Rgb(0xE5D7D7), Marker},   // 3 bands of 13: row 39 is left
        {&mirebo, &menuBar, 0, Marker, Marker},
        {&ostrel, &menuBar, 0, Rgb(0xFAFAFA), Rgb(0xFAFAFA)},   // whatever the viewer and rows
        {&ostrel, nullptr, 5, Rgb(0xFAFAFA), Rgb(0xFAFAFA)},
    };
    for (int ppi : Ppis)
        for (const Case &c : cases) {
            // The canvas is 10 rows taller than the rectangle, so row 40 shows whether a ground
            // runs over its bottom edge.
            const QImage image = Paint(30, 50, ppi, [&](QPainter *p) {
                c.Theme->PaintMenuBackGround(p, TRect(0, 0, 30, 40), c.Viewer, c.Rows);
            });
            const char *what = c.Viewer ? c.Viewer->metaObject()->className() : "nil";
            EXPECT_EQ(At(image, 10, 0), c.Top) << c.Theme->ThemeName().toStdString() << " " << what << " " << c.Rows;
            EXPECT_EQ(At(image, 10, 39), c.Bottom) << c.Theme->ThemeName().toStdString() << " " << what << " " << c.Rows;
            EXPECT_EQ(At(image, 10, 40), Marker);
        }
}

TEST(PartnerGrounds, OstrelHintsAndEmptySpace)
{
    TtvnThemeOstrel theme("Morvik");
    for (int ppi : Ppis) {
        const QImage hint = Paint(100, 40, ppi, [&](QPainter *p) {
            theme.PaintHintBackGround(p, TRect(0, 0, 100, 30));
            TtvnItemPaintData d = Item(TRect(0, 0, 100, 30));
            d.Caption = QStringLiteral("Hint");
            theme.PaintHintText(p, d);
        });
        // Column 2 is left of the centred text, so it shows the background's gradient from the
        // window colour down to the spine colour.
        EXPECT_EQ(At(hint, 2, 0), Rgb(clWindow));
        EXPECT_EQ(At(hint, 2, 29), Rgb(0xFEF2CA));
        const QRect text = BoxOf(hint, Rgb(0xB0640A));
        ASSERT_FALSE(text.isEmpty()) << ppi;
        // The text may be off the exact middle by a few pixels, since the ink of the letters is
        // not symmetrical within the font's line.
        EXPECT_LE(std::abs(text.center().x() - 50), 2);   // centred both ways
        EXPECT_LE(std::abs(text.center().y() - 15), 3);

        TtvnItemPaintData d = Item(TRect(10, 0, 200, 40));
        const QImage empty = Paint(210, 50, ppi, [&](QPainter *p) { theme.PaintEmptyMenuSpace(p, d); });
        // The spine consists of a fill and a line, so their two boxes are joined to get the whole:
        // 26 wide from the item's left edge. The line alone is at 10 + 24 = 34.
        EXPECT_EQ(BoxOf(empty, Rgb(0xFEF2CA)) | BoxOf(empty, Rgb(0xB0640A)), QRect(10, 0, 26, 40));
        EXPECT_EQ(BoxOf(empty, Rgb(0xB0640A)), QRect(34, 0, 1, 40));
        const QImage columns = Paint(30, 30, ppi, [&](QPainter *p) { theme.PaintColumnSeparator(p, TRect(5, 0, 7, 20)); });
        EXPECT_EQ(BoxOf(columns, Rgb(0xC5C5C5)), QRect(5, 0, 1, 20));
        // The light line lies at column 7, the exclusive right edge of the rectangle, so the
        // separator touches one column beyond the width it is given. The dark line is at its left
        // edge.
        EXPECT_EQ(BoxOf(columns, Rgb(0xF5F5F5)), QRect(7, 0, 1, 20));
    }
    // Quellan paints no empty space; Mirebo its spine.
    TtvnThemeQuellan quellan("Brennik");
    TtvnThemeMirebo mirebo("Skin 1");
    TtvnItemPaintData d = Item(TRect(0, 0, 100, 40));
    const QImage none = Paint(110, 50, 96, [&](QPainter *p) { quellan.PaintEmptyMenuSpace(p, d); });
    EXPECT_EQ(CountNot(none, Marker), 0);
    const QImage spine = Paint(110, 50, 96, [&](QPainter *p) { mirebo.PaintEmptyMenuSpace(p, d); });
    // The fill takes columns 0 to 24, the dark line column 25 and the light line column 26, which
    // is one column more than the spine width of 26.
    EXPECT_EQ(BoxOf(spine, Rgb(0xEFEFEF)), QRect(0, 0, 25, 40));
    EXPECT_EQ(BoxOf(spine, Rgb(0xF5F5F5)), QRect(26, 0, 1, 40));
}

TEST(PartnerGrounds, QuellanSetsItsFontSizeOnTheCanvas)
{
    TtvnThemeQuellan theme("Brennik");
    using TOp = std::function<void(QPainter *)>;
    TtvnItemPaintData d = Item(TRect(0, 0, 100, 30));
    // Sets tells whether the operation leaves Quellan's 11-point font on the caller's painter.
    // Code that draws on the same painter afterwards has to set its own font again. Measuring, in
    // contrast, leaves the painter's font alone.
    struct Case { const char *Name; TOp Op; bool Sets; };
    const Case cases[] = {
        {"item", [&](QPainter *p) { theme.PaintMenuItem(p, d); }, true},
        {"separator", [&](QPainter *p) { theme.PaintSeparatorMenuItem(p, d); }, true},
        {"tool-bar item", [&](QPainter *p) { theme.PaintToolbarItem(p, d); }, true},
        {"background", [&](QPainter *p) { theme.PaintMenuBackGround(p, d.ItemRect, nullptr, 1); }, true},
        {"border", [&](QPainter *p) { theme.PaintMenuBorder(p, d.ItemRect); }, false},
        {"empty space", [&](QPainter *p) { theme.PaintEmptyMenuSpace(p, d); }, false},
    };
    for (const Case &c : cases) {
        QImage image = Canvas(110, 40, 144);
        QPainter p(&image);
        p.setFont(TestFont(20));
        c.Op(&p);
        // The painter starts with a font sized in pixels, for which Qt reports a point size of -1,
        // so -1 here means that the font was not changed.
        EXPECT_EQ(p.font().pointSize(), c.Sets ? 11 : -1) << c.Name;
    }
}

TEST(PartnerGrounds, SeparatorsOnToolBarsAndMenus)
{
    TtvnThemeQuellan quellan("Feldmar");
    TtvnThemeMirebo mirebo("Skin 1");
    for (int ppi : Ppis) {
        TtvnItemPaintData d = Item(TRect(0, 0, 10, 30));
        // Quellan's tool-bar separator leaves 2 pixels at either end, Mirebo's runs the full height.
        const QImage q = Paint(20, 40, ppi, [&](QPainter *p) { quellan.PaintSeparatorToolbarItem(p, d); });
        // In an item 10 wide the dark line is at column 4 and the light one at 5. Quellan's lines
        // cover rows 2 to 27, which is 30 less 2 at either end.
        EXPECT_EQ(BoxOf(q, Rgb(clBtnShadow)), QRect(4, 2, 1, 26)) << ppi;
        EXPECT_EQ(BoxOf(q, Rgb(clBtnHighlight)), QRect(5, 2, 1, 26)) << ppi;
        const QImage m = Paint(20, 40, ppi, [&](QPainter *p) { mirebo.PaintSeparatorToolbarItem(p, d); });
        EXPECT_EQ(BoxOf(m, Rgb(clBtnShadow)), QRect(4, 0, 1, 30)) << ppi;

        TtvnItemPaintData s = Item(TRect(0, 4, 120, 7));
        const QImage qs = Paint(130, 10, ppi, [&](QPainter *p) { quellan.PaintSeparatorMenuItem(p, s); });
        // The rule runs from column 33 to the item's right edge, 33 + 87 = 120, in the item's
        // first row.
        EXPECT_EQ(BoxOf(qs, Rgb(0xC5C5C5)), QRect(33, 4, 87, 1)) << ppi;
        const QImage ms = Paint(130, 10, ppi, [&](QPainter *p) { mirebo.PaintSeparatorMenuItem(p, s); });
        // The box spans two parts in the same colour: the spine's line at column 25, which fills
        // all 3 rows, and the rule reaching to 120.
        EXPECT_EQ(BoxOf(ms, Rgb(0xC5C5C5)), QRect(25, 4, 95, 3)) << ppi;   // the spine's line and the rule

        TtvnItemPaintData r = Item(TRect(0, 0, 10, 30));
        r.PaintRootItems = priAsToolbar;
        const QImage mr = Paint(20, 40, ppi, [&](QPainter *p) { mirebo.PaintRootSeparatorMenuItem(p, r); });
        EXPECT_EQ(BoxOf(mr, Rgb(0x464646)), QRect(5, 2, 1, 26)) << ppi;
        // Both themes draw a root separator on tool bars at most; as part of a menu bar it stays
        // blank. One canvas serves for the two, since nothing may appear from either.
        r.PaintRootItems = priAsMenu;
        const QImage none = Paint(20, 40, ppi, [&](QPainter *p) {
            mirebo.PaintRootSeparatorMenuItem(p, r);
            quellan.PaintRootSeparatorMenuItem(p, r);
        });
        EXPECT_EQ(CountNot(none, Marker), 0);
    }
}

TEST(PartnerGrounds, MireboOutlookBarInTheBlueColours)
{
    TtvnThemeMirebo theme("Skin 1");
    EXPECT_EQ(theme.OutlookBarBorderColor(), clDefault);
    for (int ppi : Ppis) {
        TtvnItemPaintData d = Item(TRect(0, 0, 100, 30));
        d.Collapsed = false;
        d.Caption = QStringLiteral("Group");
        const QImage header = Paint(110, 40, ppi, [&](QPainter *p) { theme.PaintOutlookBarHeader(p, d); });
        // The header fades from the first row to the last, and its last column has an edge colour
        // of its own, read at half height.
        EXPECT_EQ(At(header, 50, 0), Rgb(0xFAF3EF));
        EXPECT_EQ(At(header, 50, 29), Rgb(0xCCC1BB));
        EXPECT_EQ(At(header, 99, 15), Rgb(0xE6E0DB));
        EXPECT_GT(Count(header, Rgb(0x8B4215)), 0);
        const QImage splitter = Paint(110, 20, ppi, [&](QPainter *p) {
            theme.PaintOutlookBarSplitter(p, TRect(0, 0, 100, 10));
            theme.PaintOutlookBarSplitterGrip(p, QPoint(50, 5));
        });
        EXPECT_EQ(At(splitter, 50, 0), Rgb(0xCF9365));
        // Row 1 stays unpainted between the line in row 0 and the gradient that fills rows 2 to 9.
        // The grip is centred on (50, 5), and the rows read here are outside it.
        EXPECT_EQ(At(splitter, 50, 1), Marker);
        EXPECT_EQ(At(splitter, 50, 2), Rgb(0xFFEFE3));
        EXPECT_EQ(At(splitter, 50, 9), Rgb(0xFFD6B6));
    }
}

TEST(QuellanPaint, ImagesOnlyFromOfficeImageLists)
{
    TCustomImageList plain(nullptr, 16, 16);
    TcxImageList office(nullptr, 16, 16);
    // Both lists get the same glyph, so the type of the list is the one difference between the
    // passes.
    for (TCustomImageList *list : {static_cast<TCustomImageList *>(&plain), static_cast<TCustomImageList *>(&office)})
        list->Add(SquareGlyph(16, QColor(200, 40, 40)));
    TtvnThemeQuellan theme("Brennik");
    for (int ppi : Ppis)
        for (TCustomImageList *list : {static_cast<TCustomImageList *>(&plain), static_cast<TCustomImageList *>(&office)}) {
            TtvnItemPaintData d = Item(TRect(0, 0, 150, 22));
            d.Images = list;
            const QImage item = Paint(160, 30, ppi, [&](QPainter *p) { theme.PaintMenuItem(p, d); });
            TtvnItemPaintData t = Item(TRect(0, 0, 60, 40));
            t.Images = list;
            t.ShowMenuCaptions = false;
            const QImage tool = Paint(70, 50, ppi, [&](QPainter *p) { theme.PaintToolbarItem(p, t); });
            // The glyph's solid square has 12 * 12 = 144 pixels. Quellan draws them from a
            // TcxImageList and ignores a plain list, in menus and on tool bars alike.
            const int expected = list == &office ? 12 * 12 : 0;
            EXPECT_EQ(Count(item, qRgb(200, 40, 40)), expected) << ppi;
            EXPECT_EQ(Count(tool, qRgb(200, 40, 40)), expected) << ppi;
        }
}

TEST(OstrelPaint, DisabledToolBarRootItemTintsItsImageLeftOfTheArrow)
{
    TCustomImageList images(nullptr, 16, 16);
    images.Add(SquareGlyph(16, QColor(0, 0, 0)));
    TtvnThemeOstrel theme("Morvik");
    for (int ppi : Ppis)
        for (bool enabled : {true, false}) {
            TtvnItemPaintData d = Item(TRect(0, 0, 80, 50));
            d.PaintRootItems = priAsToolbar;
            d.ShowMenuCaptions = false;
            d.ShowDropDownArrows = true;
            d.Images = &images;
            d.Enabled = enabled;
            QImage image = Canvas(90, 60, ppi);
            // The canvas is filled again with a light grey, so the tint has a known ground: 250 *
            // 170 / 256 = 166 in each channel.
            image.fill(QColor(250, 250, 250));
            QPainter p(&image);
            p.setFont(TestFont(12));
            theme.PaintRootSubMenuItem(&p, d);
            p.end();
            // Image box at (40 - 8 - 8, 25 - 8); the arrow's anchor at (40 + 8, 25).
            const QRgb ground = qRgb(250, 250, 250);
            // The item's middle is (40, 25), so the image box starts at (24, 17) and the point
            // read is its centre. An enabled item leaves the image out but still keeps its room:
            // the arrow starts at column 48 in both states and changes only its colour.
            EXPECT_EQ(At(image, 24 + 8, 17 + 8), enabled ? ground : Tinted(ground, 170)) << enabled << " " << ppi;
            EXPECT_EQ(BoxOf(image, enabled ? Rgb(0xB0640A) : Rgb(clGrayText)), QRect(48, 25, 7, 4)) << ppi;
        }
}
