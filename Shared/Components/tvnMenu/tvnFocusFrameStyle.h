#pragma once
// A style that shows the keyboard focus plainly: a 2-pixel frame in black or white, whichever
// stands out from the control's background, where the base style draws a faint one or none
// (buttons, check boxes, radio buttons, grid cells, combo boxes).

#include <QProxyStyle>

class TtvnFocusFrameStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Over the style of that name (the application's own when empty).
    explicit TtvnFocusFrameStyle(const QString &ABaseStyle = {});

    void drawPrimitive(PrimitiveElement AElement, const QStyleOption *AOption, QPainter *APainter,
                       const QWidget *AWidget = nullptr) const override;
    void drawControl(ControlElement AElement, const QStyleOption *AOption, QPainter *APainter,
                     const QWidget *AWidget = nullptr) const override;
    void drawComplexControl(ComplexControl AControl, const QStyleOptionComplex *AOption, QPainter *APainter,
                            const QWidget *AWidget = nullptr) const override;
};

// Puts the style over the application's style (once; the program does this at start).
void InstallFocusFrameStyle();
