/*
 * Paints a gradient over the whole widget and then up to two rotated captions. The style objects
 * hold the settings and a plain pointer to the panel, which owns them; a setter that changes a
 * value asks the panel to repaint. PaintTo reads all settings afresh on each paint and takes its
 * colours from GradientAt, so nothing is cached between paints.
 */
#include "tvnGradientPanel.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

void TGradientStyle::SetSteps(int Value)
{
    if (Value == FSteps)
        return;
    FSteps = Value;
    FPanel->update();
}

void TGradientStyle::SetColorEnd(TColor Value)
{
    if (Value == FColorEnd)
        return;
    FColorEnd = Value;
    FPanel->update();
}

void TGradientStyle::SetColorBegin(TColor Value)
{
    if (Value == FColorBegin)
        return;
    FColorBegin = Value;
    FPanel->update();
}

void TGradientStyle::SetDirection(TDirection Value)
{
    if (Value == FDirection)
        return;
    FDirection = Value;
    FPanel->update();
}

void TCaptionStyle::SetAngle(int Value)
{
    if (Value < 0 || Value > 360 || Value == FAngle)
        return;
    FAngle = Value;
    FPanel->update();
}

void TCaptionStyle::SetOffSetX(int Value)
{
    if (Value == FOffSetX)
        return;
    FOffSetX = Value;
    FPanel->update();
}

void TCaptionStyle::SetOffSetY(int Value)
{
    if (Value == FOffSetY)
        return;
    FOffSetY = Value;
    FPanel->update();
}

TtvnGradientPanel::TtvnGradientPanel(QWidget *AParent)
    : QWidget(AParent),
      FGradientStyle(std::make_unique<TGradientStyle>(this)),
      FCaptionStyle(std::make_unique<TCaptionStyle>(this)),
      FTopCaptionStyle(std::make_unique<TCaptionStyle>(this))
{
    // Qt then does not clear the background first, so PaintTo must cover every pixel, whatever the
    // direction.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    setFont(f);
    resize(100, 100);
}

TtvnGradientPanel::~TtvnGradientPanel() = default;

void TtvnGradientPanel::SetCaption(const QString &Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    update();
}

void TtvnGradientPanel::SetTopCaption(const QString &Value)
{
    if (Value == FTopCaption)
        return;
    FTopCaption = Value;
    update();
}

void TtvnGradientPanel::SetStayOnTop(bool Value)
{
    if (Value == FStayOnTop)
        return;
    FStayOnTop = Value;
    // For a child panel the value is only stored, as the hint concerns windows.
    if (isWindow()) {
        // Read beforehand, because changing a window flag hides the widget.
        const bool wasVisible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, Value);   // re-creates the window
        if (wasVisible)
            show();
    }
}

TColor TtvnGradientPanel::GradientAt(TColor ABegin, TColor AEnd, int ADivisor, int APosition, bool AClamp)
{
    const TColor begin = ColorToRGB(ABegin);
    const TColor end = ColorToRGB(AEnd);
    // From 200 to 100 over a divisor of 50 the step is -2, so position 10 gives 180. Halves round
    // to the even number in the default rounding mode: 0.5 becomes 0 and 1.5 becomes 2. Between 0
    // and the divisor the result stays between both ends; masking or clamping matters only outside
    // that range.
    auto channel = [&](int b, int e) {
        const double step = double(e - b) / double(ADivisor);
        const int value = b + int(std::nearbyint(APosition * step));
        return AClamp ? std::clamp(value, 0, 255) : (value & 0xFF);
    };
    return RGBToColor(channel(GetRValue(begin), GetRValue(end)), channel(GetGValue(begin), GetGValue(end)),
                      channel(GetBValue(begin), GetBValue(end)));
}

void TtvnGradientPanel::PaintTo(QPainter *APainter)
{
    const int w = width();
    const int h = height();
    const TColor begin = FGradientStyle->ColorBegin();
    const TColor end = FGradientStyle->ColorEnd();
    const TDirection direction = FGradientStyle->Direction();
    // The number of pixels the gradient runs over; the nested shapes are limited by the shorter
    // side. A zero size must not reach GradientAt, which divides by it.
    const int divisor = direction == drLeftRight ? w : direction == drTopBottom ? h : std::min(w, h);
    APainter->save();
    APainter->setRenderHint(QPainter::Antialiasing, false);
    if (divisor <= 0) {
        // No room for a gradient: the begin colour.
        APainter->fillRect(rect(), ToQColor(begin));
    } else {
        switch (direction) {
        case drLeftRight:
        case drTopBottom: {
            // A solid fill per run of equal colour: a patterned fill over the whole panel
            // is split by Qt over its thread pool, which a panel's paint does not need.
            const bool across = direction == drLeftRight;
            const int length = across ? w : h;
            int first = 0;
            QRgb colour = ToQColor(GradientAt(begin, end, divisor, 0)).rgb();
            // The loop goes one past the last pixel so that the final run is filled too; there
            // next merely repeats the colour and is not used again. With a channel going from 0 to
            // 10 over 100 pixels, positions 0 to 5 all round to 0, so the first fill is made at i
            // = 6 and is 6 pixels wide.
            for (int i = 1; i <= length; ++i) {
                const QRgb next = i < length ? ToQColor(GradientAt(begin, end, divisor, i)).rgb() : colour;
                if (i < length && next == colour)
                    continue;
                APainter->fillRect(across ? QRect(first, 0, i - first, h) : QRect(0, first, w, i - first), QColor(colour));
                first = i;
                colour = next;
            }
            break;
        }
        case drSquare:
            // Each ring uses up two pixels of the shorter side, one at each edge, so the colour
            // position advances by two. At 100 by 100, ring 49 is the innermost and takes position
            // 98; at g = 50 nothing is left and the loop ends.
            for (int g = 0; g <= divisor / 2; ++g) {
                const QColor c = ToQColor(GradientAt(begin, end, divisor, 2 * g));
                const int l = g, t = g, r = w - g, b = h - g;   // exclusive right and bottom
                if (r <= l || b <= t)
                    break;
                APainter->fillRect(l, t, r - l, 1, c);
                APainter->fillRect(l, b - 1, r - l, 1, c);
                APainter->fillRect(l, t, 1, b - t, c);
                APainter->fillRect(r - 1, t, 1, b - t, c);
            }
            break;
        // The fill with the begin colour is needed because the ellipses leave the corners, and
        // possibly pixels between two outlines, untouched.
        case drCirculair:
            // Half the steps: beyond them the rectangle would turn inside out.
            APainter->fillRect(rect(), ToQColor(begin));
            APainter->setBrush(Qt::NoBrush);
            for (int g = 0; g <= divisor / 2; ++g) {
                const int l = g, t = g, r = w - g, b = h - g;
                if (r <= l || b <= t)
                    break;
                APainter->setPen(ToQColor(GradientAt(begin, end, divisor, 2 * g, true)));
                // One pixel less in width and height, since the pen's outline reaches one pixel
                // beyond the rectangle.
                APainter->drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
            }
            break;
        }
    }

    // Without a caption no font is needed (finding one is the costly part of a first paint).
    if (FCaption.isEmpty() && FTopCaption.isEmpty()) {
        // Balances the save made before the gradient, as the normal exit does.
        APainter->restore();
        return;
    }
    APainter->setPen(palette().color(QPalette::WindowText));
    APainter->setFont(font());
    // Measured for the painter's own device, which need not be this widget when PaintTo is called
    // directly.
    const QFontMetrics metrics(font(), APainter->device());
    auto drawRotated = [&](const QString &text, int angle, int x, int y) {
        if (text.isEmpty())
            return;
        APainter->save();
        APainter->translate(x, y);
        APainter->rotate(-angle);   // counter-clockwise, as the platform turns fonts
        // drawText places the baseline; moving down by the ascent makes the given point the text's
        // top left corner, around which it turns.
        APainter->drawText(QPoint(0, metrics.ascent()), text);
        APainter->restore();
    };
    // At 90 degrees and without offsets, this caption runs upwards from the bottom edge. The top
    // caption starts its own length below the top edge, so at 90 degrees it ends there.
    drawRotated(FCaption, FCaptionStyle->Angle(), FCaptionStyle->OffSetX() + w / 2, FCaptionStyle->OffSetY() + h);
    drawRotated(FTopCaption, FTopCaptionStyle->Angle(), FTopCaptionStyle->OffSetX() + w / 2,
                FTopCaptionStyle->OffSetY() + metrics.horizontalAdvance(FTopCaption));
    APainter->restore();
}

void TtvnGradientPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    PaintTo(&p);
}

void TtvnGradientPanel::enterEvent(QEnterEvent *AEvent)
{
    if (OnMouseEnter)
        OnMouseEnter(this);
    QWidget::enterEvent(AEvent);
}

void TtvnGradientPanel::leaveEvent(QEvent *AEvent)
{
    if (OnMouseLeave)
        OnMouseLeave(this);
    QWidget::leaveEvent(AEvent);
}
