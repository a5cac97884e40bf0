#pragma once
// The plain theme in system colours ("Default Theme"), the registry's fallback.

#include "tvnTheme.h"

class TtvnThemeDefault : public TtvnTheme
{
public:
    using TtvnTheme::TtvnTheme;

    static const TtvnThemeClass &ClassObject();
    const TtvnThemeClass &ClassType() const override { return ClassObject(); }

    int MenuBorderWidthHorz() override { return 3; }
    int MenuBorderWidthVert() override { return 3; }
    int MenuColumnSeparatorWidth() override { return 6; }
    QPoint MenuPopupOffset(QObject *) override { return QPoint(0, 0); }
    // Plain and sub-menu items: the viewer's image height + 6, or 22 without images;
    // separators 9; anything else 0 (device pixels).
    int MenuItemHeight(QPainter *ACanvas, QObject *AItem) override;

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

private:
    // The caption of a menu-bar item centred both ways, on the highlight when selected.
    void PaintMenuBarItem(QPainter *ACanvas, const TtvnItemPaintData &APaintData);
    // The image of a tool-bar-mode root item, AShift pixels left of the centre.
    void PaintRootImage(QPainter *ACanvas, const TtvnItemPaintData &APaintData, int AShift, int ACaptionHeight);
};
