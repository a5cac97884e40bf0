/*
 * Provides the base theme, whose operations throw, do nothing or return neutral values, and the
 * process-wide list of theme classes. CreateTheme looks a class up by name and lets its class
 * object create the theme. Class objects are compared by address, both in InheritsFrom and when
 * registering, so each class needs a single object that outlives its use in the list.
 */
#include "tvnTheme.h"

#include "tvnExceptions.h"
#include "tvnText.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <vector>

// ---- TtvnThemeClass ----

bool TtvnThemeClass::InheritsFrom(const TtvnThemeClass &AClass) const
{
    // Starts at this class itself, so a class counts as inheriting from itself.
    for (const TtvnThemeClass *c = this; c; c = c->ClassParent())
        if (c == &AClass)
            return true;
    return false;
}

QString TtvnThemeClass::ColorScheme(int) const
{
    return QStringLiteral("Default");
}

QString TtvnThemeClass::ColorSchemeExists(const QString &AColorScheme) const
{
    // Both calls are virtual, so a derived class's own scheme list is searched. With the base list
    // "default" gives "Default", and so does an unknown name.
    const int index = ColorSchemeIndex(AColorScheme);
    return ColorScheme(index >= 0 ? index : 0);
}

int TtvnThemeClass::ColorSchemeIndex(const QString &AColorScheme) const
{
    for (int i = 0; i < ColorSchemesCount(); ++i)
        if (tvn::SameTextAscii(ColorScheme(i), AColorScheme))
            return i;
    return -1;
}

namespace {

class TBaseThemeClass final : public TtvnThemeClass
{
public:
    QString ClassName() const override { return QStringLiteral("TtvnTheme"); }
    const TtvnThemeClass *ClassParent() const override { return nullptr; }
    std::unique_ptr<TtvnTheme> Create(const QString &AActiveColorScheme) const override
    {
        return std::make_unique<TtvnTheme>(AActiveColorScheme);
    }
};

std::vector<const TtvnThemeClass *> &Registry()
{
    // Created on first use, so classes can register from static initialisers in any file. The list
    // holds plain pointers and owns nothing.
    static std::vector<const TtvnThemeClass *> list;
    return list;
}

} // namespace

// ---- TtvnTheme ----

TtvnTheme::TtvnTheme(const QString &AActiveColorScheme) : FActiveColorScheme(AActiveColorScheme) {}

TtvnTheme::~TtvnTheme() = default;

const TtvnThemeClass &TtvnTheme::ClassObject()
{
    static const TBaseThemeClass cls;
    return cls;
}

// Declared noreturn in the header, which is why the value-returning operations below need no
// return statement.
void TtvnTheme::AbstractError()
{
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

int TtvnTheme::PixelsPerInch(QPainter *ACanvas)
{
    if (ACanvas && ACanvas->device())
        return ACanvas->device()->logicalDpiX();
    return 96;
}

int TtvnTheme::Scaled(QPainter *ACanvas, int AValue)
{
    // At 120 pixels per inch 6 becomes 720 / 96 = 7.5, rounded to 8, and -6 becomes -8. Without a
    // device the value comes back unchanged.
    return tvn::MulDiv(AValue, PixelsPerInch(ACanvas), 96);
}

// A concrete theme has to override the throwing operations that its controls call; the empty ones
// can be left as they are.
void TtvnTheme::PaintMenuBackGround(QPainter *, TRect, QObject *, int) { AbstractError(); }
void TtvnTheme::PaintMenuBorder(QPainter *, TRect) { AbstractError(); }
void TtvnTheme::PaintMenuItem(QPainter *, TtvnItemPaintData) { AbstractError(); }
void TtvnTheme::PaintSubMenuItem(QPainter *, TtvnItemPaintData) { AbstractError(); }
void TtvnTheme::PaintSeparatorMenuItem(QPainter *, TtvnItemPaintData) { AbstractError(); }
void TtvnTheme::PaintToolbarItem(QPainter *, TtvnItemPaintData) {}
void TtvnTheme::PaintSeparatorToolbarItem(QPainter *, TtvnItemPaintData) {}
void TtvnTheme::PaintTile(QPainter *, TtvnItemPaintData) {}
void TtvnTheme::PaintRootMenuItem(QPainter *, TtvnItemPaintData) { AbstractError(); }
void TtvnTheme::PaintRootSubMenuItem(QPainter *, TtvnItemPaintData) { AbstractError(); }
void TtvnTheme::PaintRootSeparatorMenuItem(QPainter *, TtvnItemPaintData) { AbstractError(); }
void TtvnTheme::PaintColumnSeparator(QPainter *, TRect) { AbstractError(); }
void TtvnTheme::PaintEmptyMenuSpace(QPainter *, TtvnItemPaintData) { AbstractError(); }
void TtvnTheme::PaintHintBackGround(QPainter *, TRect) {}
void TtvnTheme::PaintHintText(QPainter *, TtvnItemPaintData) {}
TColor TtvnTheme::OutlookBarBorderColor() { return clDefault; }
void TtvnTheme::PaintOutlookBarHeader(QPainter *, TtvnItemPaintData) {}
void TtvnTheme::PaintOutlookBarGroup(QPainter *, TtvnItemPaintData) {}
void TtvnTheme::PaintOutlookBarFooter(QPainter *, TtvnItemPaintData) {}
void TtvnTheme::PaintOutlookBarSplitter(QPainter *, TRect) {}
void TtvnTheme::PaintOutlookBarSplitterGrip(QPainter *, QPoint) {}
int TtvnTheme::MenuSpineWidth(QPainter *, TCustomImageList *) { return 0; }
QPoint TtvnTheme::MenuPopupOffset(QObject *) { AbstractError(); }
int TtvnTheme::MenuBorderWidthHorz() { AbstractError(); }
int TtvnTheme::MenuBorderWidthVert() { AbstractError(); }
int TtvnTheme::MenuColumnSeparatorWidth() { AbstractError(); }
int TtvnTheme::MenuItemHeight(QPainter *, QObject *) { AbstractError(); }

int TtvnTheme::MenuItemWidth(QPainter *ACanvas, const QString &AText)
{
    if (!ACanvas)
        return 0;
    // The bare text advance in the painter's current font, with no margin, image or shortcut
    // included.
    return QFontMetrics(ACanvas->font(), ACanvas->device()).horizontalAdvance(AText);
}

TColor TtvnTheme::GetSelectionColor(int) { return clNone; }
TColor TtvnTheme::GetBackGroundColor() { return clNone; }

// ---- registry ----

void RegisterThemeClass(const TtvnThemeClass &AThemeClass)
{
    auto &list = Registry();
    // Compares addresses, not names. Two class objects with the same name both enter the list, and
    // FindThemeClass then returns the one registered first.
    for (const TtvnThemeClass *c : list)
        if (c == &AThemeClass)
            return;
    list.push_back(&AThemeClass);
}

int ThemeClassCount()
{
    return int(Registry().size());
}

const TtvnThemeClass *ThemeClassAt(int AIndex)
{
    const auto &list = Registry();
    if (AIndex < 0 || AIndex >= int(list.size()))
        return nullptr;
    return list[size_t(AIndex)];
}

const TtvnThemeClass *FindThemeClass(const QString &AName)
{
    const auto &list = Registry();
    for (const TtvnThemeClass *c : list)
        if (c->ClassName() == AName)
            return c;
    // The first registered class serves unknown names, so the order of registration matters. The
    // name comparison above is case-sensitive, unlike that of colour schemes.
    return list.empty() ? nullptr : list.front();
}

std::unique_ptr<TtvnTheme> CreateTheme(const QString &AName, const QString &AColorScheme)
{
    const TtvnThemeClass *cls = FindThemeClass(AName);
    if (!cls)
        return nullptr;
    // The scheme name is passed on as given, even when the lookup fell back to another class than
    // the one named.
    return cls->Create(AColorScheme);
}
