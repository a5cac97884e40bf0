#pragma once
// Painting themes and the process-wide theme class registry. A theme class is described
// by a class object (its name, display name and colour schemes, and how to create a
// theme); a theme is created for one colour scheme and never changes it. Themed controls
// call a theme's paint operations with a painter and a paint record.

#include "tvnMenuConsts.h"
#include "uColor.h"

#include <QPoint>
#include <QString>

#include <memory>

class QPainter;
class TtvnTheme;

// The class-level half of a theme class.
class TtvnThemeClass
{
public:
    virtual ~TtvnThemeClass() = default;

    virtual QString ClassName() const = 0;
    // The parent theme class; nil for the abstract base.
    virtual const TtvnThemeClass *ClassParent() const = 0;
    bool InheritsFrom(const TtvnThemeClass &AClass) const;

    // The name shown to users; the class name unless the class gives one.
    virtual QString ThemeName() const { return ClassName(); }
    virtual int ColorSchemesCount() const { return 1; }
    virtual QString ColorScheme(int AIndex) const;
    // The class's own spelling of AColorScheme (ASCII case ignored), else its first scheme.
    virtual QString ColorSchemeExists(const QString &AColorScheme) const;
    // The index of AColorScheme (ASCII case ignored), or -1.
    virtual int ColorSchemeIndex(const QString &AColorScheme) const;

    // Creates a theme of this class for the colour scheme; the caller owns it.
    virtual std::unique_ptr<TtvnTheme> Create(const QString &AActiveColorScheme) const = 0;
};

class TtvnTheme
{
public:
    explicit TtvnTheme(const QString &AActiveColorScheme);
    virtual ~TtvnTheme();
    TtvnTheme(const TtvnTheme &) = delete;
    TtvnTheme &operator=(const TtvnTheme &) = delete;

    static const TtvnThemeClass &ClassObject();
    virtual const TtvnThemeClass &ClassType() const { return ClassObject(); }
    QString ActiveColorScheme() const { return FActiveColorScheme; }

    // Operations without a base implementation raise EAbstractError ("Abstract Error").
    virtual void PaintMenuBackGround(QPainter *ACanvas, TRect ARect, QObject *AtvnMenuViewer, int ARows);
    virtual void PaintMenuBorder(QPainter *ACanvas, TRect ARect);
    virtual void PaintMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData);
    virtual void PaintSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData);
    virtual void PaintSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData);
    virtual void PaintToolbarItem(QPainter *ACanvas, TtvnItemPaintData APaintData);
    virtual void PaintSeparatorToolbarItem(QPainter *ACanvas, TtvnItemPaintData APaintData);
    virtual void PaintTile(QPainter *ACanvas, TtvnItemPaintData APaintData);
    virtual void PaintRootMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData);
    virtual void PaintRootSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData);
    virtual void PaintRootSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData);
    virtual void PaintColumnSeparator(QPainter *ACanvas, TRect ARect);
    virtual void PaintEmptyMenuSpace(QPainter *ACanvas, TtvnItemPaintData APaintData);
    virtual void PaintHintBackGround(QPainter *ACanvas, TRect ARect);
    virtual void PaintHintText(QPainter *ACanvas, TtvnItemPaintData APaintData);
    virtual TColor OutlookBarBorderColor();
    virtual void PaintOutlookBarHeader(QPainter *ACanvas, TtvnItemPaintData APaintData);
    virtual void PaintOutlookBarGroup(QPainter *ACanvas, TtvnItemPaintData APaintData);
    virtual void PaintOutlookBarFooter(QPainter *ACanvas, TtvnItemPaintData APaintData);
    virtual void PaintOutlookBarSplitter(QPainter *ACanvas, TRect ASplitterRect);
    virtual void PaintOutlookBarSplitterGrip(QPainter *ACanvas, QPoint APoint);
    virtual int MenuSpineWidth(QPainter *ACanvas, TCustomImageList *AImageList);
    virtual QPoint MenuPopupOffset(QObject *AtvnMenuViewer);
    virtual int MenuBorderWidthHorz();
    virtual int MenuBorderWidthVert();
    virtual int MenuColumnSeparatorWidth();
    virtual int MenuItemHeight(QPainter *ACanvas, QObject *AItem);
    virtual int MenuItemWidth(QPainter *ACanvas, const QString &AText);
    virtual TColor GetSelectionColor(int AIndex);
    virtual TColor GetBackGroundColor();

    // The class-level operations of this theme's class.
    QString ThemeName() const { return ClassType().ThemeName(); }

    // Horizontal logical pixels per inch of the painter's device (96 without a device).
    static int PixelsPerInch(QPainter *ACanvas);
    // A size given at 96 pixels per inch on the painter's device.
    static int Scaled(QPainter *ACanvas, int AValue);

protected:
    [[noreturn]] static void AbstractError();

private:
    QString FActiveColorScheme;
};

// Registry (process-wide, in registration order, no duplicates).
void RegisterThemeClass(const TtvnThemeClass &AThemeClass);
int ThemeClassCount();
const TtvnThemeClass *ThemeClassAt(int AIndex);
// The registered class named AName exactly; else the first registered class (nil when
// nothing is registered).
const TtvnThemeClass *FindThemeClass(const QString &AName);
// A theme of the class FindThemeClass gives for AName; nil when nothing is registered.
std::unique_ptr<TtvnTheme> CreateTheme(const QString &AName, const QString &AColorScheme);
