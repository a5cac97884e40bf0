#pragma once
// The "Ostrel Theme": menus on a light ground with a tinted spine, in three colour
// schemes. It paints no tool-bar items, tiles or outlook bars. Every size is in device pixels.

#include "tvnTheme.h"

class TtvnThemeOstrel : public TtvnTheme
{
public:
    explicit TtvnThemeOstrel(const QString &AActiveColorScheme);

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
    void PaintHintBackGround(QPainter *ACanvas, TRect ARect) override;
    void PaintHintText(QPainter *ACanvas, TtvnItemPaintData APaintData) override;

    // The image width + 10, or 26 without an image list.
    int MenuSpineWidth(QPainter *ACanvas, TCustomImageList *AImageList) override;
    QPoint MenuPopupOffset(QObject *) override { return QPoint(0, 0); }
    int MenuBorderWidthHorz() override { return 2; }
    int MenuBorderWidthVert() override { return 2; }
    int MenuColumnSeparatorWidth() override { return 2; }
    // Plain and sub-menu items: the viewer's image height + 6, or 22 without images;
    // separators 3; anything else 0.
    int MenuItemHeight(QPainter *ACanvas, QObject *AItem) override;

    // 0 "Morvik", 1 "Delsano", 2 "Rostam"; -1 for a scheme the class does not know.
    int SchemeIndex() const { return FSchemeIndex; }
    TColor BaseColor() const { return TColor(FBaseColor); }
    // The text colour of a plain menu item.
    TColor MenuTextColor(const TtvnItemPaintData &APaintData) const;

private:
    void PaintSpine(QPainter *ACanvas, const TRect &ARect);
    void PaintMenuSelection(QPainter *ACanvas, const TRect &ARect);
    void PaintToolbarSelection(QPainter *ACanvas, const TRect &ARect);

    quint32 FBaseColor;
    int FSchemeIndex;
};
