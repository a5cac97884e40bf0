#pragma once
// The "QLFancy Theme": menus and tool bars on a deep blue or grey ground with glossy
// highlights, in two colour schemes; menu texts at their own font size. No tiles, hints
// or outlook bars. Every size is in device pixels.

#include "tvnTheme.h"

class TtvnThemeQuellan : public TtvnTheme
{
public:
    explicit TtvnThemeQuellan(const QString &AActiveColorScheme);

    static const TtvnThemeClass &ClassObject();
    const TtvnThemeClass &ClassType() const override { return ClassObject(); }

    // The point size of every text the theme paints or measures.
    virtual int MenuFontSize() { return 11; }

    // A viewer whose Tag is 1 gets a black ground under "Brennik".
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
    // A drop-down item on a bar other than TtvnToolBar raises EInvalidCast; without a bar
    // the drop-down part is 12 pixels wide.
    void PaintToolbarItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;
    void PaintSeparatorToolbarItem(QPainter *ACanvas, TtvnItemPaintData APaintData) override;

    // The image width, or 0 without an image list.
    int MenuSpineWidth(QPainter *ACanvas, TCustomImageList *AImageList) override;
    QPoint MenuPopupOffset(QObject *) override { return QPoint(0, 0); }
    int MenuBorderWidthHorz() override { return 2; }
    int MenuBorderWidthVert() override { return 2; }
    int MenuColumnSeparatorWidth() override { return 2; }
    // As the Ostrel theme: image height + 6 or 22, separators 3, anything else 0.
    int MenuItemHeight(QPainter *ACanvas, QObject *AItem) override;
    // The text's width in the display's default font at MenuFontSize, whatever ACanvas holds.
    int MenuItemWidth(QPainter *ACanvas, const QString &AText) override;

    TColor GetSelectionColor(int AIndex) override;
    TColor GetBackGroundColor() override;
    // White on the blue scheme, black on the grey one; the other way round for a
    // highlighted (selected or down) enabled item. clNone for an unknown scheme.
    TColor TextColor(const TtvnItemPaintData &APaintData) const;

    // 0 "Brennik", 1 "Feldmar"; -1 for a scheme the class does not know.
    int SchemeIndex() const { return FSchemeIndex; }

private:
    void UseMenuFont(QPainter *ACanvas);
    void PaintSelection(QPainter *ACanvas, const TRect &ARect);
    void PaintRootImage(QPainter *ACanvas, const TtvnItemPaintData &APaintData, int AShift, int ACaptionHeight);

    int FSchemeIndex;
};

// Draws image AIndex of AImages (an office-style image list; others draw nothing) at
// ABox's top-left, shrunk to fit ABox when larger, greyed when not AEnabled.
void DrawListImageInBox(QPainter *ACanvas, TCustomImageList *AImages, const TRect &ABox, int AIndex, bool AEnabled);
