#pragma once
// The office-style theme with blue tiles whose top-right and bottom-left corners are
// rounded ("Office 2010 Theme Tavrin"); everything but the tile is the office-style theme's.

#include "tvnThemeTervane.h"

class TtvnThemeTavrin : public TtvnThemeTervane
{
public:
    using TtvnThemeTervane::TtvnThemeTervane;

    static const TtvnThemeClass &ClassObject();
    const TtvnThemeClass &ClassType() const override { return ClassObject(); }

    // Device pixels; no image and no picture.
    void PaintTile(QPainter *ACanvas, TtvnItemPaintData APaintData) override;

    static constexpr TColor TileColor = 0xBF7907;
};
