// The linear gradients of the gradient panel, pixel by pixel, also when the panel is painted
// into another surface at an offset.

#include "tvnGradientPanel.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

// Paints each panel through a translated painter into a larger magenta image, then compares every
// pixel of the panel's area with the colour GradientAt gives for its column or row. Magenta left
// just beyond the edges shows that painting stopped there.
TEST(GradientPanel, LinearGradientsLineByLine)
{
    struct Case { TDirection direction; TColor begin; TColor end; int w; int h; };
    const Case cases[] = {
        {drTopBottom, RGBToColor(0, 32, 200), RGBToColor(255, 96, 0), 40, 300},
        {drLeftRight, RGBToColor(10, 200, 30), RGBToColor(240, 0, 120), 333, 17},
        {drTopBottom, RGBToColor(255, 255, 255), RGBToColor(0, 0, 0), 5, 1},
        {drLeftRight, RGBToColor(1, 2, 3), RGBToColor(1, 2, 3), 1, 9},
    };
    // The two offsets differ, so swapping x and y would show.
    const QPoint offset(7, 3);
    for (const Case &c : cases) {
        TtvnGradientPanel panel;
        panel.resize(c.w, c.h);
        panel.GradientStyle()->SetDirection(c.direction);
        panel.GradientStyle()->SetColorBegin(c.begin);
        panel.GradientStyle()->SetColorEnd(c.end);
        QImage image(c.w + 20, c.h + 20, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        {
            // The inner scope ends the painter before the image's pixels are read.
            QPainter painter(&image);
            painter.translate(offset);
            panel.PaintTo(&painter);
        }
        // The divisor is the full length, so the last position stays one step short of it: 332 of
        // 333. A length of 1 uses position 0 only.
        const int divisor = c.direction == drLeftRight ? c.w : c.h;
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const TColor expected = TtvnGradientPanel::GradientAt(c.begin, c.end, divisor,
                                                                       c.direction == drLeftRight ? x : y);
                const QRgb pixel = image.pixel(offset.x() + x, offset.y() + y);
                // Every mismatch is counted, but only the first three are reported one by one.
                if (pixel != ToQColor(expected).rgb() && ++wrong <= 3)
                    ADD_FAILURE() << "direction " << c.direction << " at " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        // Nothing beyond the panel.
        EXPECT_EQ(image.pixel(offset.x() + c.w, offset.y()), QColor(Qt::magenta).rgb());
        EXPECT_EQ(image.pixel(offset.x(), offset.y() + c.h), QColor(Qt::magenta).rgb());
    }
}
