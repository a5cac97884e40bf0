#pragma once
// The "Mirebo Theme": office-style menus, tool bars, outlook bars and gradient tiles in one
// colour scheme ("Skin 1"), with an orange highlight. Every size is in device pixels.

#include "tvnTheme.h"

class TtvnThemeMirebo : public TtvnTheme
{
public:
    using TtvnTheme::TtvnTheme;

    static const TtvnThemeClass &ClassObject();
    const TtvnThemeClass &ClassType() const override { return ClassObject(); }

    void PaintMenuBackGround(QPainter *ACanvas, TRect ARect, QObject *AtvnMenuViewer, int ARows) override;
    void PaintMenuBorder(QPainter *ACanvas, TRect ARect) override;
    void PaintMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintRootMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintRootSubMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintRootSeparatorMenuItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintColumnSeparator(QPainter *ACanvas, TRect ARect) override;
    void PaintEmptyMenuSpace(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintToolbarItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintSeparatorToolbarItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    // A gradient tile with a red corner triangle for tiles with children.
    void PaintTile(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintOutlookBarHeader(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintOutlookBarGroup(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintOutlookBarFooter(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintOutlookBarSplitter(QPainter *ACanvas, TRect ASplitterRect) override;
    void PaintOutlookBarSplitterGrip(QPainter *, QPoint) override {}

    int MenuSpineWidth(QPainter *, TCustomImageList *) override { return 26; }
    QPoint MenuPopupOffset(QObject *) override { return QPoint(0, 0); }
    int MenuBorderWidthHorz() override { return 2; }
    int MenuBorderWidthVert() override { return 2; }
    int MenuColumnSeparatorWidth() override { return 2; }
    // Separators 2, plain and sub-menu items 22, anything else 0.
    int MenuItemHeight(QPainter *ACanvas, QObject *AItem) override;

    // $CCF5FF, $A1E7FF, $78DCFF for 0, 1, 2; clNone for any other index.
    TColor GetSelectionColor(int AIndex) override;
    TColor GetBackGroundColor() override { return 0xE7E3E0; }
    static TColor TextColor(bool AEnabled) { return AEnabled ? TColor(0x464646) : clBtnShadow; }

private:
    void PaintSpine(QPainter *ACanvas, TRect ARect);
    void PaintSelection(QPainter *ACanvas, const TRect &ARect);
    void PaintRootImage(QPainter *ACanvas, const TtvnItemPaintData &APaintData, int AShift, int ACaptionHeight);
};
