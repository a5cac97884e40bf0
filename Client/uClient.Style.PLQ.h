#pragma once
// The "KRDStyle" painter: an ultra-flat look with grey ($808080) empty areas, highlights and
// tab backgrounds, 1-pixel grey frames and white button frames (two for a default button).

#include "tvnFocusFrameStyle.h"

#include <QColor>

class TKRDStylePainter : public TtvnFocusFrameStyle
{
    Q_OBJECT
public:
    static constexpr const char *SkinName = "KRDStyle";
    // $808080: empty area, border highlight and tab background.
    static QColor GreyColor() { return QColor(0x80, 0x80, 0x80); }

    TKRDStylePainter();

    // The layout control's empty area.
    QColor LayoutControlEmptyAreaColor() const { return GreyColor(); }
    QColor BorderHighlightColor() const { return GreyColor(); }
    QColor DefaultTabBackgroundColor() const { return GreyColor(); }
    // The toggle of a toggle switch: clGrayText when checked, white when not.
    QColor ToggleSwitchToggleColor(bool AChecked) const;

    void polish(QPalette &APalette) override;
    void polish(QWidget *AWidget) override;
    void drawPrimitive(PrimitiveElement AElement, const QStyleOption *AOption, QPainter *APainter,
                       const QWidget *AWidget = nullptr) const override;
    void drawControl(ControlElement AElement, const QStyleOption *AOption, QPainter *APainter,
                     const QWidget *AWidget = nullptr) const override;
};

// Registers the painter under "KRDStyle" (once, at start) and removes it again.
void RegisterKRDStylePainter();
void UnregisterKRDStylePainter();
