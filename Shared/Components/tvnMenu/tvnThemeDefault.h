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
};
