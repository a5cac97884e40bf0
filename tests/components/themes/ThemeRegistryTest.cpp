// Theme classes, the registry and the look-and-feel controller.

#include "tvnExceptions.h"
#include "tvnLookAndFeel.h"
#include "tvnThemeDefault.h"
#include "tvnThemeKRD.h"
#include "tvnThemeMirebo.h"
#include "tvnThemeOstrel.h"
#include "tvnThemeQuellan.h"
#include "tvnThemeTavrin.h"
#include "tvnThemeTervane.h"
#include "tvnThemes.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <iterator>

namespace {

// A theme class that counts the themes it creates (registered after the library's).
class TCountingThemeClass final : public TtvnThemeTervaneClass
{
public:
    // Lookup by name goes through this string: SetTheme("TCountingTheme") reaches Create below
    // only while the two spellings match exactly.
    QString ClassName() const override { return QStringLiteral("TCountingTheme"); }
    const TtvnThemeClass *ClassParent() const override { return &TtvnThemeTervane::ClassObject(); }
    // Each call is one theme object made, so the count shows how often a controller builds a
    // theme. The object returned is a plain TtvnThemeTervane and knows that theme's five colour
    // schemes.
    std::unique_ptr<TtvnTheme> Create(const QString &AScheme) const override
    {
        ++Created;
        return std::make_unique<TtvnThemeTervane>(AScheme);
    }
    // Mutable because Create is const. Nothing resets the count, so a test that compares it with
    // fixed numbers must be the only one in the process to create this theme.
    mutable int Created = 0;
};

// One static object serves the whole run. The registry hands back class addresses and the tests
// compare them, so the object must keep its address and outlive each test.
TCountingThemeClass &CountingClass()
{
    static TCountingThemeClass cls;
    return cls;
}

// A window that records when the theme changes.
class TThemedWindow : public QWidget, public ItvnLookAndFeel
{
public:
    void LookAndFeelChanged() override { ++Changes; }
    int Changes = 0;
};

// SetUp runs before each test of this fixture, so the same classes are registered many times in
// one process. The tests therefore depend on repeated registration leaving the order unchanged.
class ThemeRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The library's classes go in first: the order test expects them at indexes 0 to 6 and
        // looks for the counting class behind them.
        RegisterThemeClasses();
        RegisterThemeClass(CountingClass());
    }
};

} // namespace

TEST_F(ThemeRegistry, DefaultIsFirstAndTheFallback)
{
    RegisterThemeClasses();   // again: no duplicates
    // The start-up order; the first is the fallback.
    const TtvnThemeClass *const order[] = {
        &TtvnThemeDefault::ClassObject(), &TtvnThemeTervane::ClassObject(), &TtvnThemeOstrel::ClassObject(),
        &TtvnThemeTavrin::ClassObject(),  &TtvnThemeKRD::ClassObject(),     &TtvnThemeQuellan::ClassObject(),
        &TtvnThemeMirebo::ClassObject(),
    };
    // Seven library classes, so the count below must reach at least 8 with the counting class. The
    // assertion stops the test before ThemeClassAt is asked for entries that do not exist.
    const int library = int(std::size(order));
    ASSERT_GE(ThemeClassCount(), library + 1);
    for (int i = 0; i < library; ++i)
        EXPECT_EQ(ThemeClassAt(i), order[i]) << i << " " << ThemeClassAt(i)->ClassName().toStdString();
    bool counted = false;   // tests register their own classes after the library's
    // The whole tail is searched instead of index 7 alone, because classes registered by other
    // tests may stand before the counting class.
    for (int i = library; i < ThemeClassCount(); ++i)
        counted = counted || ThemeClassAt(i) == &CountingClass();
    EXPECT_TRUE(counted);
    // One past the last index gives a null pointer, not an exception, so a caller has to check the
    // result.
    EXPECT_EQ(ThemeClassAt(ThemeClassCount()), nullptr);

    // A name that matches no class exactly, the empty one included, yields the default theme's
    // class. The caller gets a usable class but no sign that the name was unknown.
    struct Case { const char *Name; const TtvnThemeClass *Expected; };
    const Case cases[] = {
        {"TtvnThemeKRD", &TtvnThemeKRD::ClassObject()},
        {"ttvnthemekrd", &TtvnThemeDefault::ClassObject()},   // exact, case-sensitive
        {"TtvnThemeTervane", &TtvnThemeTervane::ClassObject()},
        {"TtvnThemeOffice2010KRD", &TtvnThemeDefault::ClassObject()},
        {"", &TtvnThemeDefault::ClassObject()},
        {"TtvnThemeDefault", &TtvnThemeDefault::ClassObject()},
        {"TtvnThemeOstrel", &TtvnThemeOstrel::ClassObject()},
        {"TtvnThemeTavrin", &TtvnThemeTavrin::ClassObject()},
        {"TtvnThemeQuellan", &TtvnThemeQuellan::ClassObject()},
        {"TtvnThemeMirebo", &TtvnThemeMirebo::ClassObject()},
        {"TtvnThemeMIREBO", &TtvnThemeDefault::ClassObject()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindThemeClass(c.Name), c.Expected) << c.Name;

    auto theme = CreateTheme("TtvnThemeKRD", "Green");
    ASSERT_TRUE(theme);
    // The class object and the C++ type are checked separately: ClassType could name the right
    // class while the object itself was of another type.
    EXPECT_EQ(&theme->ClassType(), &TtvnThemeKRD::ClassObject());
    EXPECT_EQ(theme->ActiveColorScheme(), "Green");
    EXPECT_NE(dynamic_cast<TtvnThemeKRD *>(theme.get()), nullptr);
}

// A class is asked about its names, schemes and ancestry through its ClassObject, without creating
// a theme. Classes are compared by address, so one object must stand for each class.
TEST_F(ThemeRegistry, IdentityOfTheThemeClasses)
{
    const TtvnThemeClass &def = TtvnThemeDefault::ClassObject();
    const TtvnThemeClass &ter = TtvnThemeTervane::ClassObject();
    const TtvnThemeClass &krd = TtvnThemeKRD::ClassObject();
    EXPECT_EQ(def.ThemeName(), "Default Theme");
    EXPECT_EQ(ter.ThemeName(), "Office 2010 Theme");
    EXPECT_EQ(krd.ThemeName(), "Office 2010 ThemeKRD");
    EXPECT_EQ(TtvnTheme::ClassObject().ThemeName(), "TtvnTheme");   // the class name
    EXPECT_EQ(def.ColorSchemesCount(), 1);
    EXPECT_EQ(def.ColorScheme(0), "Default");
    // The default theme answers "Default" even for index 7, while the Office classes below return
    // an empty string at 5, one past their last index. Loops over schemes should be bounded by
    // ColorSchemesCount.
    EXPECT_EQ(def.ColorScheme(7), "Default");
    const QStringList schemes = {"Blue", "Black", "Silver", "Green", "Gray"};
    for (const TtvnThemeClass *cls : {&ter, &krd}) {
        ASSERT_EQ(cls->ColorSchemesCount(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(cls->ColorScheme(i), schemes[i]);
        EXPECT_EQ(cls->ColorScheme(5), "");
    }
    // The relation runs one way, from descendant to ancestor: KRD descends from Tervane and from
    // the base, Tervane not from KRD, and the default theme stands outside that branch.
    EXPECT_TRUE(krd.InheritsFrom(ter));
    EXPECT_TRUE(krd.InheritsFrom(TtvnTheme::ClassObject()));
    EXPECT_FALSE(ter.InheritsFrom(krd));
    EXPECT_FALSE(def.InheritsFrom(ter));
    EXPECT_EQ(TtvnThemeKRD("Blue").ThemeName(), "Office 2010 ThemeKRD");
}

TEST_F(ThemeRegistry, ColorSchemeLookupIgnoresAsciiCaseOnly)
{
    const TtvnThemeClass &ter = TtvnThemeTervane::ClassObject();
    // Exists is a scheme name, not a flag: the class's own spelling on a match, its first scheme
    // otherwise. "blue" and "Purple" both give "Blue", and only the index, 0 against -1, tells
    // them apart.
    struct Case { QString Name; QString Exists; int Index; };
    const Case cases[] = {
        {"blue", "Blue", 0}, {"BLACK", "Black", 1}, {"sILVER", "Silver", 2}, {"Green", "Green", 3},
        {"gray", "Gray", 4}, {"Purple", "Blue", -1}, {"", "Blue", -1}, {"Gray ", "Blue", -1},
        {QString::fromUtf8("gr\u00C1y"), "Blue", -1},
    };
    // Only the case of ASCII letters is folded. The trailing blank in "Gray " is not trimmed and
    // the accented letter does not match a plain one, so both count as unknown.
    for (const Case &c : cases) {
        EXPECT_EQ(ter.ColorSchemeExists(c.Name), c.Exists) << c.Name.toStdString();
        EXPECT_EQ(ter.ColorSchemeIndex(c.Name), c.Index) << c.Name.toStdString();
    }
    EXPECT_EQ(TtvnThemeDefault::ClassObject().ColorSchemeExists("Blue"), "Default");
    EXPECT_EQ(TtvnThemeDefault::ClassObject().ColorSchemeIndex("default"), 0);
}

// The base class has three kinds of operation: those that do nothing, those that throw until a
// descendant overrides them, and those that return a neutral value. A new theme must override the
// throwing ones that its callers use.
TEST_F(ThemeRegistry, BaseOperations)
{
    TtvnTheme base("Default");
    QImage image(20, 20, QImage::Format_ARGB32);
    // A solid fill makes stray drawing visible: the pixel read at the end must still be blue after
    // the two calls that are expected to paint nothing.
    image.fill(Qt::blue);
    QPainter p(&image);
    TtvnItemPaintData data;
    data.ItemRect = TRect(0, 0, 20, 20);
    data.Enabled = true;
    base.PaintTile(&p, data);   // paints nothing
    base.PaintToolbarItem(&p, data);
    EXPECT_THROW(base.PaintMenuItem(&p, data), EAbstractError);
    EXPECT_THROW(base.PaintMenuBackGround(&p, data.ItemRect, nullptr, 1), EAbstractError);
    EXPECT_THROW(base.MenuBorderWidthHorz(), EAbstractError);
    EXPECT_THROW(base.MenuPopupOffset(nullptr), EAbstractError);
    EXPECT_THROW(base.MenuItemHeight(&p, nullptr), EAbstractError);
    EXPECT_EQ(base.OutlookBarBorderColor(), clDefault);
    EXPECT_EQ(base.GetSelectionColor(0), clNone);
    EXPECT_EQ(base.GetBackGroundColor(), clNone);
    EXPECT_EQ(base.MenuSpineWidth(&p, nullptr), 0);
    // The width is measured with the painter, so this has to run while the painter is still active
    // on the image.
    EXPECT_GT(base.MenuItemWidth(&p, "Wide text"), base.MenuItemWidth(&p, "W"));
    p.end();
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::blue));
}

TEST_F(ThemeRegistry, OfficeColoursPerScheme)
{
    struct Case
    {
        const char *Scheme;
        // The digit in a field name is the index passed to the method: Sel1 is
        // GetSelectionColor(1), Outer3 is SelectionOuterColor(3), and Tile0 is
        // TileGradientColor(0).
        TColor Text, Sel0, Sel1, Sel2, Outer3, Inner0, Corner0, Tile0, Tile1;
    };
    const Case cases[] = {
        {"Blue", 0x6E1500, 0xB2F1F9, 0x8AE4FD, 0xDFFCFC, 0xB3D0D7, 0xFBFFFF, 0xEEF9FB, 0xEEF9FB, 0xA2ECF6},
        {"Black", 0x5C534C, 0xB2F1F9, 0x8AE4FD, 0xDFFCFC, 0xB3D0D7, 0xFBFFFF, 0xEEF9FB, 0xEEF9FB, 0xA2ECF6},
        {"Silver", 0x464646, 0xB2F1F9, 0x8AE4FD, 0xDFFCFC, 0xB3D0D7, 0xFBFFFF, 0xEEF9FB, 0xEEF9FB, 0xA2ECF6},
        // Green: $46B77B and $B6DDD1 shifted by +20 (each channel clamped).
        {"Green", 0x464646, 0xB6DDD1, 0x5ACB8F, 0xCAF1E5, 0xCAF1E5, 0xB6DDD1, 0x5ACB8F, 0x19B47F, 0x209C5B},
        {"Gray", 0x464646, 0xFFFFFF, 0xC3C3C3, 0xE7E3E0, 0xE7E3E0, 0xFFFFFF, 0xC3C3C3, 0x19B47F, 0x209C5B},
    };
    // The Green shift is 20, or $14, per channel: $46 + $14 = $5A, $B7 + $14 = $CB and $7B + $14 =
    // $8F give Sel1, 0x5ACB8F. None of these sums passes 255, so the clamp does not act here.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Scheme);
        TtvnThemeTervane t(c.Scheme);
        EXPECT_EQ(t.TextColor(true), c.Text);
        EXPECT_EQ(t.TextColor(false), clBtnShadow);
        EXPECT_EQ(t.GetSelectionColor(0), c.Sel0);
        EXPECT_EQ(t.GetSelectionColor(1), c.Sel1);
        EXPECT_EQ(t.GetSelectionColor(2), c.Sel2);
        // Selection colours exist for indexes 0 to 2, and an index on either side gives clNone.
        // The outer colours reach index 3, so the valid ranges differ between the methods.
        EXPECT_EQ(t.GetSelectionColor(3), clNone);
        EXPECT_EQ(t.GetSelectionColor(-1), clNone);
        EXPECT_EQ(t.SelectionOuterColor(3), c.Outer3);
        EXPECT_EQ(t.SelectionInnerColor(0), c.Inner0);
        EXPECT_EQ(t.SelectionCornerColor(0), c.Corner0);
        EXPECT_EQ(t.SelectionCornerColor(2), clNone);
        EXPECT_EQ(t.TileGradientColor(0), c.Tile0);
        EXPECT_EQ(t.TileGradientColor(1), c.Tile1);
        EXPECT_EQ(t.GetBackGroundColor(), TColor(0xE7E3E0));
    }
    TtvnThemeTervane unknown("Purple");   // made directly, not through the controller
    // The constructor does not replace an unknown scheme by the first one. The index stays -1 and
    // the colours asked for here come back as clNone, even the disabled text that is clBtnShadow
    // in a known scheme.
    EXPECT_EQ(unknown.SchemeIndex(), -1);
    EXPECT_EQ(unknown.TextColor(true), clNone);
    EXPECT_EQ(unknown.TextColor(false), clNone);
    EXPECT_EQ(unknown.GetSelectionColor(0), clNone);
    EXPECT_EQ(unknown.GetBackGroundColor(), clNone);
    EXPECT_EQ(unknown.TileGradientColor(0), clNone);
    EXPECT_EQ(TtvnThemeTervane("Blue").OutlookSplitterLineColor(), TColor(0xCF9365));
    EXPECT_EQ(TtvnThemeTervane("Silver").OutlookHeaderTextColor(), TColor(0x000000));
}

TEST_F(ThemeRegistry, MetricsScaleWithThePainterDevice)
{
    // Spine is 22 x Dpi / 96 with halves rounded up: at 120 it is 27.5 -> 28, at 144 exactly 33.
    struct Case { int Dpi; int Spine; };
    const Case cases[] = {{96, 22}, {120, 28}, {144, 33}, {192, 44}};
    for (const Case &c : cases) {
        QImage image(4, 4, QImage::Format_ARGB32);
        // Qt stores whole dots per metre, so the way back must round: 120 ppi becomes 4724, which
        // is 119.99 ppi again, and cutting that off would report 119. The resolution is set before
        // the painter opens on the image.
        image.setDotsPerMeterX(qRound(c.Dpi / 0.0254));
        image.setDotsPerMeterY(qRound(c.Dpi / 0.0254));
        QPainter p(&image);
        EXPECT_EQ(TtvnTheme::PixelsPerInch(&p), c.Dpi);
        TtvnThemeTervane ter("Blue");
        TtvnThemeDefault def("Default");
        EXPECT_EQ(ter.MenuSpineWidth(&p, nullptr), c.Spine) << c.Dpi;
        EXPECT_EQ(def.MenuSpineWidth(&p, nullptr), 0);
    }
    TtvnThemeTervane ter("Blue");
    TtvnThemeDefault def("Default");
    // These metrics take no painter, so they are fixed pixel counts that do not follow the device
    // resolution as the spine width does.
    EXPECT_EQ(ter.MenuBorderWidthHorz(), 2);
    EXPECT_EQ(ter.MenuBorderWidthVert(), 2);
    EXPECT_EQ(ter.MenuColumnSeparatorWidth(), 2);
    EXPECT_EQ(def.MenuBorderWidthHorz(), 3);
    EXPECT_EQ(def.MenuBorderWidthVert(), 3);
    EXPECT_EQ(def.MenuColumnSeparatorWidth(), 6);
    EXPECT_EQ(ter.MenuPopupOffset(nullptr), QPoint(0, 0));
    EXPECT_EQ(def.MenuPopupOffset(nullptr), QPoint(0, 0));
}

TEST_F(ThemeRegistry, ControllerFollowsTheMainWindowSequence)
{
    // Declared before the controller, so the controller is destroyed first, while the window it
    // was given still exists.
    TThemedWindow window;
    TtvnLookAndFeelController controller(&window);
    EXPECT_EQ(controller.MenuTheme(), nullptr);
    EXPECT_EQ(controller.Theme(), "");
    EXPECT_EQ(controller.ColorScheme(), "");
    // The default direction is a set of two flags, right and down together, not a single value.
    EXPECT_EQ(controller.AnimationDirection(), TtvnAnimationDirection(adRight | adDown));
    EXPECT_TRUE(controller.Blend());
    EXPECT_TRUE(controller.Native());

    // The form resource: an unregistered class name, then the scheme "Default".
    controller.SetTheme("TtvnThemeOffice2010KRD");
    ASSERT_NE(controller.MenuTheme(), nullptr);
    EXPECT_EQ(&controller.MenuTheme()->ClassType(), &TtvnThemeDefault::ClassObject());
    EXPECT_EQ(controller.ColorScheme(), "Default");
    EXPECT_EQ(window.Changes, 1);
    // The pointer is kept to show that setting the current scheme again neither replaces the theme
    // object nor notifies the window.
    TtvnTheme *before = controller.MenuTheme();
    controller.SetColorScheme("Default");
    EXPECT_EQ(controller.MenuTheme(), before);
    EXPECT_EQ(window.Changes, 1);

    // Shown: the product theme; "Default" is unknown to it, so its first scheme.
    controller.SetTheme("TtvnThemeKRD");
    EXPECT_EQ(&controller.MenuTheme()->ClassType(), &TtvnThemeKRD::ClassObject());
    EXPECT_EQ(controller.ColorScheme(), "Blue");
    EXPECT_EQ(controller.MenuTheme()->ActiveColorScheme(), "Blue");
    // The move from "Default" to "Blue" is part of the theme change: the window hears of both in
    // one notification, not two.
    EXPECT_EQ(window.Changes, 2);

    // The same name again changes nothing.
    before = controller.MenuTheme();
    controller.SetTheme("TtvnThemeKRD");
    EXPECT_EQ(controller.MenuTheme(), before);
    EXPECT_EQ(window.Changes, 2);

    // Silver carried to the default theme gives "Default"; back gives "Blue".
    controller.SetColorScheme("Silver");
    EXPECT_EQ(controller.ColorScheme(), "Silver");
    EXPECT_EQ(window.Changes, 3);
    controller.SetTheme("TtvnThemeDefault");
    EXPECT_EQ(controller.ColorScheme(), "Default");
    controller.SetTheme("TtvnThemeKRD");
    EXPECT_EQ(controller.ColorScheme(), "Blue");
    // Three changes so far plus the two theme switches. The controller keeps only the resolved
    // scheme, so Silver is lost on the way through the default theme.
    EXPECT_EQ(window.Changes, 5);
}

TEST_F(ThemeRegistry, ControllerResolvesSchemesAndCreatesOneThemePerChange)
{
    TtvnLookAndFeelController controller;
    controller.SetTheme("TCountingTheme");
    // The scheme is settled before the theme is built: one object is created, already with "Blue",
    // although no scheme was set.
    EXPECT_EQ(CountingClass().Created, 1);
    EXPECT_EQ(controller.ColorScheme(), "Blue");

    // Created is the running total, starting from the 1 above, so the steps depend on their order:
    // the second one creates nothing only because the first has stored "Gray".
    struct Step { const char *Set; const char *Stored; int Created; };
    const Step steps[] = {
        {"gray", "Gray", 2},      // the class's spelling, one theme object
        {"Gray", "Gray", 2},      // equal: nothing
        {"Purple", "Blue", 3},    // unknown: the first scheme
        {"", "Blue", 4},          // empty: the first scheme (re-created: "" differs from "Blue")
        {"SILVER", "Silver", 5},
    };
    for (const Step &s : steps) {
        controller.SetColorScheme(s.Set);
        EXPECT_EQ(controller.ColorScheme(), s.Stored) << s.Set;
        EXPECT_EQ(controller.MenuTheme()->ActiveColorScheme(), s.Stored) << s.Set;
        EXPECT_EQ(CountingClass().Created, s.Created) << s.Set;
    }
}

// Setting a scheme with no theme present builds the default theme, which knows only "Default". The
// request for Green is not remembered, so the later switch to Tervane starts at Blue although that
// theme has a Green scheme.
TEST_F(ThemeRegistry, ColorSchemeFirstCreatesTheFallbackTheme)
{
    TtvnLookAndFeelController controller;
    controller.SetColorScheme("Green");
    ASSERT_NE(controller.MenuTheme(), nullptr);
    EXPECT_EQ(&controller.MenuTheme()->ClassType(), &TtvnThemeDefault::ClassObject());
    EXPECT_EQ(controller.ColorScheme(), "Default");
    controller.SetTheme("TtvnThemeTervane");
    EXPECT_EQ(controller.ColorScheme(), "Blue");
}

TEST_F(ThemeRegistry, EveryThemedComponentOfEveryWindowIsNotified)
{
    TThemedWindow first, second;
    // The window class declares no constructor that takes a parent, so the child is attached
    // afterwards. From then on the first window owns and deletes it.
    auto *child = new TThemedWindow;
    child->setParent(&first);
    TThemedWindow loose;   // a window too: top-level widgets are the screen list
    // This controller has no owner, so it has to find the windows through the application's list
    // of top-level widgets. None of them is shown, which means that hidden windows are notified
    // too.
    TtvnLookAndFeelController controller;
    controller.SetTheme("TtvnThemeKRD");
    EXPECT_EQ(first.Changes, 1);
    EXPECT_EQ(second.Changes, 1);
    // The child is reached through its parent, and exactly once.
    EXPECT_EQ(child->Changes, 1);
    EXPECT_EQ(loose.Changes, 1);
}
