/*
 * Paints a check box as a sliding switch. TrackSize derives the track from the font, and both
 * sizeHint and paintEvent build on it, so their margins and gaps have to change together. The
 * checked state stays with the base class; hitButton only sets the clickable area.
 */
#include "cxtvnToggleSwitch.h"

#include <QPainter>
#include <QStyleOptionButton>

TdxToggleSwitch::TdxToggleSwitch(QWidget *AParent) : TcxCheckBox(AParent)
{
    setCursor(Qt::PointingHandCursor);
}

QSize TdxToggleSwitch::TrackSize() const
{
    // Sized by the font, so that it grows with the screen's scale as the text does.
    const int height = fontMetrics().height();
    return {height * 2, height};
}

QSize TdxToggleSwitch::sizeHint() const
{
    const QSize track = TrackSize();
    int width = track.width() + 2;
    // The gap of half a font height is the same one paintEvent leaves before the caption.
    if (!text().isEmpty())
        width += fontMetrics().height() / 2 + fontMetrics().horizontalAdvance(text());
    return {width, track.height() + 4};
}

QSize TdxToggleSwitch::minimumSizeHint() const
{
    return sizeHint();
}

bool TdxToggleSwitch::hitButton(const QPoint &APos) const
{
    return rect().contains(APos);
}

void TdxToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize size = TrackSize();
    // Starts one pixel in, which leaves room for the focus ring, and is centred vertically: a
    // widget 30 high with a 16 high track gives a top of 7.
    const QRectF track(1, (height() - size.height()) / 2.0, size.width(), size.height());
    const bool on = Checked();
    const QPalette &colors = palette();
    const QColor grey(0x6d, 0x6d, 0x6d);
    painter.setPen(QPen(isEnabled() ? grey : colors.color(QPalette::Disabled, QPalette::WindowText), 1));
    painter.setBrush(on ? colors.color(QPalette::Highlight).lighter(150) : colors.color(QPalette::Base));
    const qreal radius = track.height() / 2.0;
    painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // The toggle: right when on, left when off.
    const qreal knob = track.height() - 4;
    // The knob keeps 2 pixels from the track's end: a 32 by 16 track starting at 1 gives a knob 12
    // wide, at 3 when off and at 19 when on.
    const qreal x = on ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(on ? grey : QColor(Qt::white));
    painter.setPen(QPen(grey, 1));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        QPen focus(colors.color(QPalette::Highlight), 1, Qt::DotLine);
        painter.setPen(focus);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
    if (!text().isEmpty()) {
        painter.setPen(colors.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QRectF label(track.right() + fontMetrics().height() / 2.0, 0, width() - track.right(), height());
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}
