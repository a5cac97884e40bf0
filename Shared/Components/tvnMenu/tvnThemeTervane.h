#pragma once
// The office-style theme ("Office 2010 Theme") with five colour schemes; the product
// theme descends from it.

#include "tvnTheme.h"

class TtvnThemeTervaneClass : public TtvnThemeClass
{
public:
    QString ClassName() const override { return QStringLiteral("TtvnThemeTervane"); }
    const TtvnThemeClass *ClassParent() const override { return &TtvnTheme::ClassObject(); }
    QString ThemeName() const override { return QStringLiteral("Office 2010 Theme"); }
    int ColorSchemesCount() const override { return 5; }
    // "Blue", "Black", "Silver", "Green", "Gray"; empty beyond.
    QString ColorScheme(int AIndex) const override;
    std::unique_ptr<TtvnTheme> Create(const QString &AActiveColorScheme) const override;
};

class TtvnThemeTervane : public TtvnTheme
{
public:
    explicit TtvnThemeTervane(const QString &AActiveColorScheme);

    static const TtvnThemeClass &ClassObject();
    const TtvnThemeClass &ClassType() const override { return ClassObject(); }

    int MenuBorderWidthHorz() override { return 2; }
    int MenuBorderWidthVert() override { return 2; }
    int MenuColumnSeparatorWidth() override { return 2; }
    QPoint MenuPopupOffset(QObject *) override { return QPoint(0, 0); }
    // Separators 2, plain and sub-menu items 22, anything else 0; scaled.
    int MenuItemHeight(QPainter *ACanvas, QObject *AItem) override;
    int MenuSpineWidth(QPainter *ACanvas, TCustomImageList *AImageList) override;

    void PaintMenuBackGround(QPainter *ACanvas, TRect ARect, QObject *AtvnMenuViewer, int ARows) override;
    void PaintMenuBorder(QPainter *ACanvas, TRect ARect) override;
    void PaintColumnSeparator(QPainter *ACanvas, TRect ARect) override;
    void PaintEmptyMenuSpace(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintRootMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintRootSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintRootSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintToolbarItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintSeparatorToolbarItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintTile(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintOutlookBarHeader(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintOutlookBarGroup(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintOutlookBarFooter(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintOutlookBarSplitter(QPainter *ACanvas, TRect ASplitterRect) override;

    TColor GetSelectionColor(int AIndex) override;
    TColor GetBackGroundColor() override;

    // The per-scheme colours (clNone for an index outside the table or an unknown scheme).
    TColor TextColor(bool AEnabled) const;
    TColor SelectionOuterColor(int AIndex);
    TColor SelectionInnerColor(int AIndex);
    TColor SelectionCornerColor(int AIndex);
    TColor TileGradientColor(int AIndex) const;
    TColor OutlookSplitterLineColor() const;
    TColor OutlookSplitterGradientStart() const;
    TColor OutlookSplitterGradientEnd() const;
    TColor OutlookHeaderTextColor() const;

    // The index of the active scheme: 0 Blue, 1 Black, 2 Silver, 3 Green, 4 Gray.
    int SchemeIndex() const { return FSchemeIndex; }

protected:
    // The white strip left of the items with its two-tone edge.
    void PaintSpine(QPainter *ACanvas, const TRect &ARect, TCustomImageList *AImages);
    // The scheme's three-layer highlight over ARect.
    void PaintSelection(QPainter *ACanvas, const TRect &ARect);

private:
    // The image of a tool-bar-mode root item, AShift pixels left of the centre.
    void PaintRootImage(QPainter *ACanvas, const TtvnItemPaintData &APaintData, int AShift, int ACaptionHeight);

    int FSchemeIndex;
};
