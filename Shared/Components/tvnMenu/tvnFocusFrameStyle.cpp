/*
 * Wraps another style and replaces or adds to its focus drawing. The focus rectangle primitive is
 * replaced outright, while push buttons and combo boxes are first drawn by the base style and then
 * framed. Each path picks a background colour and hands it to DrawFocusFrame, which derives the
 * frame's colour from it.
 */
#include "tvnFocusFrameStyle.h"

#include <QApplication>
#include <QPainter>

#include <cmath>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// Relative luminance, from 0 for black to 1 for white: each channel is made linear before
// weighting, because stored sRGB values are not proportional to light.
double Luminance(const QColor &AColor)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(AColor.redF()) + 0.7152 * channel(AColor.greenF()) + 0.0722 * channel(AColor.blueF());
}

// Black on light backgrounds, white on dark ones: at least 4.5:1 either way.
QColor FrameColor(const QColor &ABackground)
{
    // Near 0.18 both choices contrast about equally: black gives 0.23 / 0.05 = 4.6, white 1.05 /
    // 0.23 = 4.57.
    return Luminance(ABackground) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
}

void DrawFocusFrame(QPainter *APainter, const QRect &ARect, const QColor &ABackground)
{
    // A one-pixel pen covers one pixel more than the rectangle's width, hence -2 on the far sides:
    // a 20 pixel wide control gets a frame over pixels 1 to 18, leaving one free at each edge.
    const QRect frame = ARect.adjusted(1, 1, -2, -2);
    if (frame.width() < 2 || frame.height() < 2)
        return;
    APainter->save();
    APainter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(FrameColor(ABackground), 1, Qt::SolidLine);
    APainter->setPen(pen);
    APainter->setBrush(Qt::NoBrush);
    APainter->drawRect(frame);
    // The second outline lies directly inside the first, which makes the frame two pixels thick.
    APainter->drawRect(frame.adjusted(1, 1, -1, -1));
    APainter->restore();
}

QColor BackgroundOf(const QStyleOption *AOption, const QWidget *AWidget)
{
    if (const auto *focus = qstyleoption_cast<const QStyleOptionFocusRect *>(AOption); focus && focus->backgroundColor.isValid())
        return focus->backgroundColor;
    if (AWidget && AWidget->backgroundRole() != QPalette::NoRole)
        return AOption->palette.color(AWidget->backgroundRole());
    return AOption->palette.color(QPalette::Window);
}

} // namespace

// A new base instance is made from the name because a proxy style takes ownership of its base.
TtvnFocusFrameStyle::TtvnFocusFrameStyle(const QString &ABaseStyle)
    : QProxyStyle(QStyleFactory::create(ABaseStyle.isEmpty() ? QApplication::style()->name() : ABaseStyle))
{
}

void TtvnFocusFrameStyle::drawPrimitive(PrimitiveElement AElement, const QStyleOption *AOption, QPainter *APainter,
                                        const QWidget *AWidget) const
{
    if (AElement == PE_FrameFocusRect) {
        DrawFocusFrame(APainter, AOption->rect, BackgroundOf(AOption, AWidget));
        return;
    }
    QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
}

void TtvnFocusFrameStyle::drawControl(ControlElement AElement, const QStyleOption *AOption, QPainter *APainter,
                                      const QWidget *AWidget) const
{
    // The base goes first, or its bevel would cover the frame.
    QProxyStyle::drawControl(AElement, AOption, APainter, AWidget);
    if (AElement == CE_PushButtonBevel && (AOption->state & State_HasFocus))
        DrawFocusFrame(APainter, AOption->rect, AOption->palette.color(QPalette::Button));
}

void TtvnFocusFrameStyle::drawComplexControl(ComplexControl AControl, const QStyleOptionComplex *AOption,
                                             QPainter *APainter, const QWidget *AWidget) const
{
    QProxyStyle::drawComplexControl(AControl, AOption, APainter, AWidget);
    if (AControl == CC_ComboBox && (AOption->state & State_HasFocus))
        DrawFocusFrame(APainter, AOption->rect, AOption->palette.color(QPalette::Button));
}

void InstallFocusFrameStyle()
{
    if (!qobject_cast<TtvnFocusFrameStyle *>(QApplication::style()))
        QApplication::setStyle(new TtvnFocusFrameStyle());
}
