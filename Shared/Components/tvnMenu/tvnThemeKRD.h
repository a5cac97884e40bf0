#pragma once
// The product theme: the office-style theme with the product's dark-red main-menu tiles.

#include "tvnThemeTervane.h"

class TtvnThemeKRD : public TtvnThemeTervane
{
public:
    using TtvnThemeTervane::TtvnThemeTervane;

    static const TtvnThemeClass &ClassObject();
    const TtvnThemeClass &ClassType() const override { return ClassObject(); }

    // The tile colour (red 139), white inner frame, number, caption, picture and the
    // orange sub-menu badge.
    void PaintTile(QPainter *ACanvas, TtvnItemPaintData APaintData) override;

    static constexpr TColor TileColor = 139;
};
