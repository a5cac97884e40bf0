// The status bar: panel layout, progress values and widths at 96 and 144 ppi, frames,
// text truncation, timed simple texts, ownership of panels, timer panels and the ticker,
// mouse routing (clicks, double clicks, context menus, hints), the size grip and the
// registration of the panel classes.

#include "tvnClasses.h"
#include "tvnExceptions.h"
#include "tvnStatusBar.h"
#include "tvnStatusBarPopupForm.h"
#include "uExceptions.h"
#include "uFormatSettings.h"
#include "uPlatformTypes.h"
#include "tvnText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Paints the bar into an image of its own size, so the tests can check exact pixels without
// reading the screen. The resolution is stored with the image: 96 ppi becomes 3780 dots per metre,
// 144 ppi 5669.
QImage PaintBar(TtvnCustomStatusBar &ABar, int APpi = 96)
{
    QImage image(ABar.size(), QImage::Format_ARGB32);
    const int dpm = qRound(APpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // A colour the bar's background does not use, so a spot the bar failed to paint shows up as
    // black.
    image.fill(Qt::black);
    QPainter painter(&image);
    ABar.PaintTo(&painter);
    return image;
}

TColor At(const QImage &AImage, int X, int Y)
{
    // Turned into a TColor so that a pixel can be compared directly with constants such as clNavy.
    return FromQColor(AImage.pixelColor(X, Y));
}

// A shown bar of the given width inside a plain window (no size grip unless asked).
struct TBarFixture
{
    explicit TBarFixture(int AWidth = 300)
    {
        Window.resize(AWidth, 100);
        // A child of Window, so it is freed together with it. That also frees the panels the bar
        // holds at the end of a test.
        Bar = new TtvnStatusBar(&Window);
        Bar->SetShowSizeGrip(false);
        Bar->SetNativeStyle(false);
        // Placed by hand instead of by a layout, so the expected rectangles can be fixed numbers.
        // A height of 19 gives the panels rows 1 to 17.
        Bar->setGeometry(0, 0, AWidth, 19);
        Window.show();
    }
    template <class T>
    T *AddPanel(int AWidth, bool AFullWidth = false)
    {
        auto *panel = new T(&Window);
        panel->SetWidth(AWidth);
        panel->SetFullWidth(AFullWidth);
        // The panel is made with the window as its owner and handed to the bar here. After this
        // call the bar is the one that frees it.
        panel->SetParent(Bar);
        return panel;
    }

    QWidget Window;
    TtvnStatusBar *Bar;
};

TEST(StatusBarLayout, FullWidthPanelsShareTheFreeWidth)
{
    struct Case
    {
        int BarWidth;
        TRect Expected[3];
    } cases[] = {
        // 80 free pixels: 40 to each full-width panel.
        {300, {TRect(1, 1, 49, 18), TRect(51, 1, 189, 18), TRect(191, 1, 299, 18)}},
        // 81 free pixels: the first full-width panel takes the odd one.
        {301, {TRect(1, 1, 49, 18), TRect(51, 1, 190, 18), TRect(192, 1, 300, 18)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.BarWidth);
        TBarFixture f(c.BarWidth);
        auto *a = f.AddPanel<TtvnTextPanel>(50);
        // The width of a full-width panel is its minimum, to which its share of the free width is
        // added. In a bar of 300 that makes 100 + 40 = 140.
        auto *b = f.AddPanel<TtvnTextPanel>(100, true);
        auto *d = f.AddPanel<TtvnTextPanel>(70, true);
        // A paint rectangle is the panel's room less one pixel on each side: 50 pixels from 0 give
        // 1 to 49. Right and bottom are the first pixel outside.
        EXPECT_EQ(a->PaintRect(), c.Expected[0]);
        EXPECT_EQ(b->PaintRect(), c.Expected[1]);
        EXPECT_EQ(d->PaintRect(), c.Expected[2]);
        EXPECT_FALSE(a->IsLastPanel());
        EXPECT_TRUE(d->IsLastPanel());
    }
}

TEST(StatusBarLayout, AnInvisiblePanelTakesNoRoomAndTheRestMoveLeft)
{
    TBarFixture f;
    auto *a = f.AddPanel<TtvnTextPanel>(50);
    auto *b = f.AddPanel<TtvnTextPanel>(60);
    auto *c = f.AddPanel<TtvnTextPanel>(70);
    a->SetVisible(false);
    // A hidden panel stays in the list but gets an empty rectangle, so b starts at the left edge
    // as if a were not there.
    EXPECT_TRUE(a->PaintRect().IsEmpty());
    EXPECT_EQ(b->PaintRect(), TRect(1, 1, 59, 18));
    EXPECT_EQ(c->PaintRect(), TRect(61, 1, 129, 18));
    // Width changes lay out again; a resize of the bar too.
    b->SetWidth(10);
    // b now takes 0 to 10, so c moves to 10 to 80 and paints from 11 to 79.
    EXPECT_EQ(c->PaintRect(), TRect(11, 1, 79, 18));
    c->SetFullWidth(true);
    // The last panel takes all the rest, from 10 to 300.
    EXPECT_EQ(c->PaintRect(), TRect(11, 1, 299, 18));
    f.Bar->resize(400, 19);
    EXPECT_EQ(c->PaintRect(), TRect(11, 1, 399, 18));
}

TEST(StatusBarProgress, ValuesFollowTheRangeFromMinToMax)
{
    TtvnProgressPanel p;
    p.SetMax(200);
    p.SetPercentage(50);
    // 50 % of the range 0 to 200. Position and percentage are two views of one value, so setting
    // either moves the other.
    EXPECT_DOUBLE_EQ(p.Position(), 100);
    p.SetPosition(250);
    // A position past Max is cut down to Max, unlike a step past it, which starts over.
    EXPECT_DOUBLE_EQ(p.Position(), 200);
    EXPECT_DOUBLE_EQ(p.Percentage(), 100);

    TtvnProgressPanel s;
    s.SetPosition(99.5);
    s.StepIt();
    EXPECT_DOUBLE_EQ(s.Position(), 0);   // past Max: starts over
    s.SetPosition(10);
    s.SetStep(5);
    s.StepIt();
    EXPECT_DOUBLE_EQ(s.Position(), 15);
    EXPECT_DOUBLE_EQ(s.Percentage(), 15);

    // A range that does not start at 0.
    TtvnProgressPanel r;
    r.SetMax(100);
    r.SetMin(50);
    // Raising Min above the current position takes the position along, from 0 to 50.
    EXPECT_DOUBLE_EQ(r.Position(), 50);
    EXPECT_DOUBLE_EQ(r.Percentage(), 0);
    r.SetPosition(100);
    EXPECT_DOUBLE_EQ(r.Percentage(), 100);
    r.SetPosition(75);
    // 75 is halfway between 50 and 100. Dividing by Max alone would give 75 %.
    EXPECT_DOUBLE_EQ(r.Percentage(), 50);
    r.SetPercentage(20);
    // 20 % of the 50 wide range is 10, counted from Min: 60.
    EXPECT_DOUBLE_EQ(r.Position(), 60);
    r.SetPosition(10);
    // Below Min the position is raised to Min.
    EXPECT_DOUBLE_EQ(r.Position(), 50);
    r.SetPercentage(150);
    EXPECT_DOUBLE_EQ(r.Percentage(), 100);
    EXPECT_DOUBLE_EQ(r.Position(), 100);
    r.SetPercentage(0);
    EXPECT_DOUBLE_EQ(r.Position(), 50);

    // An empty range keeps the old percentage.
    TtvnProgressPanel e;
    e.SetPercentage(30);
    // Min and Max are now both 0, so there is no range to divide by. The position follows to 0 and
    // the percentage stays at 30.
    e.SetMax(0);
    EXPECT_DOUBLE_EQ(e.Position(), 0);
    EXPECT_DOUBLE_EQ(e.Percentage(), 30);
    e.SetMax(100);
    e.SetPercentage(40);
    // The same empty range reached from the other side, by lifting Min up to Max.
    e.SetMin(100);
    EXPECT_DOUBLE_EQ(e.Percentage(), 40);
    e.SetOffset(-3);
    // A negative offset would push the bar out of its panel, so it is raised to 0.
    EXPECT_EQ(e.Offset(), 0);
}

TEST(StatusBarProgress, BarWidthsAt96And144Ppi)
{
    // A 100-pixel panel: paint rectangle 98 wide (150 and 148 at 144 ppi), bar inside the
    // offset of 2, right edge at left + round(width * percentage / 100) - 1.
    struct Case
    {
        int Ppi;
        double Percentage;
        // Number of coloured columns. At 96 ppi and 50 % the right edge is 1 + 49 - 1 = 49 and the
        // bar starts at 3, so 46 columns. At 1 % the edge is 1, left of the start, so nothing is
        // drawn. At 100 % the offset on the right stops the bar at 93 columns.
        int Expected;
    } cases[] = {
        {96, 0, 0}, {96, 1, 0}, {96, 50, 46}, {96, 100, 93},
        {144, 0, 0}, {144, 1, 0}, {144, 50, 71}, {144, 100, 143},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Ppi << " ppi, " << c.Percentage << " %");
        TBarFixture f;
        auto *panel = f.AddPanel<TtvnProgressPanel>(100);
        auto *after = f.AddPanel<TtvnTextPanel>(50);
        // Sizes are given at 96 ppi; the bar scales them for its screen.
        f.Bar->SetPixelsPerInch(c.Ppi);
        EXPECT_EQ(f.Bar->height(), tvn::MulDiv(19, c.Ppi, 96));
        panel->SetFillColor(clWhite);
        panel->SetPanelStyle(psNone);
        panel->SetPercentage(c.Percentage);
        EXPECT_EQ(panel->PaintRect().Width(), tvn::MulDiv(100, c.Ppi, 96) - 2);
        EXPECT_EQ(after->PaintRect().Left, tvn::MulDiv(100, c.Ppi, 96) + 1);
        const QImage image = PaintBar(*f.Bar, c.Ppi);
        const int y = f.Bar->height() / 2;
        // Counts along one row at half height, across the whole bar, so a bar running into the
        // next panel would be counted as well.
        int navy = 0;
        for (int x = 0; x < image.width(); ++x)
            if (At(image, x, y) == clNavy)
                ++navy;
        EXPECT_EQ(navy, c.Expected);
        // With an empty bar there are no edges to look at.
        if (c.Expected > 0) {
            const TRect bar = panel->BarRect();
            EXPECT_EQ(At(image, bar.Left, y), clNavy);
            EXPECT_EQ(At(image, bar.Left - 1, y), clWhite);
            // Right is the first column outside the bar, so it must show the fill colour, while
            // Left already belongs to the bar.
            EXPECT_EQ(At(image, bar.Right, y), clWhite);
            EXPECT_EQ(At(image, bar.Left, bar.Top), clNavy);
            EXPECT_EQ(At(image, bar.Left, bar.Top - 1), clWhite);
        }
    }
}

TEST(StatusBarProgress, GradientsRunFromStartToEndColour)
{
    TBarFixture f;
    auto *panel = f.AddPanel<TtvnProgressPanel>(100);
    panel->SetPanelStyle(psNone);
    panel->SetColorStart(clRed);
    panel->SetColorEnd(clBlue);
    // A full bar, so that both ends of the gradient are visible.
    panel->SetPercentage(100);
    const TRect bar = panel->BarRect();
    const int midY = (bar.Top + bar.Bottom) / 2;
    const int midX = (bar.Left + bar.Right) / 2;
    struct Case
    {
        tvnStatusBar::TGradientStyle Style;
        // First is the place where the start colour must lie, Last the end colour. The two swap
        // for the reversed styles.
        QPoint First, Last;
    } cases[] = {
        {gtLeftRight, {bar.Left, midY}, {bar.Right - 1, midY}},
        {gtRightLeft, {bar.Right - 1, midY}, {bar.Left, midY}},
        {gtTopBottom, {midX, bar.Top}, {midX, bar.Bottom - 1}},
        {gtBottomTop, {midX, bar.Bottom - 1}, {midX, bar.Top}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Style));
        panel->SetGradientStyle(c.Style);
        const QImage image = PaintBar(*f.Bar);
        const TColor first = At(image, c.First.x(), c.First.y());
        const TColor last = At(image, c.Last.x(), c.Last.y());
        // The outermost pixels need not be the pure colours, so the check asks for mostly red at
        // one end and mostly blue at the other.
        EXPECT_GT(GetRValue(first), 200);
        EXPECT_LT(GetBValue(first), 55);
        EXPECT_GT(GetBValue(last), 200);
        EXPECT_LT(GetRValue(last), 55);
    }
}

TEST(StatusBarFrames, EachStyleDrawsItsLines)
{
    // Probes: the top-left corner, the middle of the top, left, bottom and right lines,
    // the inner ring below the top and above the bottom, and the middle.
    const TColor fill = clYellow;
    const TColor flat = clRed;
    // These are system colours, which stand for whatever the current theme uses. They have to be
    // resolved to real values before they can be compared with pixels.
    const TColor hi = ColorToRGB(clBtnHighlight), sh = ColorToRGB(clBtnShadow), dk = ColorToRGB(cl3DDkShadow),
                 lt = ColorToRGB(cl3DLight), face = ColorToRGB(clBtnFace);
    struct Case
    {
        TtvnPanelStyle Style;
        // One expected colour for each probe. psRaised and psLowered show the button face in the
        // middle: they paint over the panel's fill colour, where the other styles keep it.
        TColor Corner, Top, Left, Bottom, Right, InnerTop, InnerBottom, Middle;
    } cases[] = {
        {psNone, fill, fill, fill, fill, fill, fill, fill, fill},
        {psUltraFlat, fill, flat, flat, flat, flat, fill, fill, fill},
        {psFlatRaised, hi, hi, hi, sh, sh, fill, fill, fill},
        {psFlatlowered, sh, sh, sh, hi, hi, fill, fill, fill},
        {psRaised, hi, hi, hi, dk, dk, lt, sh, face},
        {psLowered, sh, sh, sh, hi, hi, dk, lt, face},
        {psFrameLowered, sh, sh, sh, hi, hi, hi, sh, fill},
        {psFrameRaised, lt, lt, lt, dk, dk, dk, lt, fill},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Style));
        TBarFixture f;
        // Red occurs in no other style's expected colours, so it shows that psUltraFlat is the one
        // that uses the bar's own line colour.
        f.Bar->SetUltraFlatColor(flat);
        auto *panel = f.AddPanel<TtvnTextPanel>(100);
        panel->SetFillColor(fill);
        panel->SetPanelStyle(c.Style);
        const QImage image = PaintBar(*f.Bar);
        const TRect r = panel->PaintRect();
        // The middle of each side, well away from the corners, where two lines of different colour
        // meet.
        const int mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2;
        EXPECT_EQ(At(image, r.Left, r.Top), c.Corner);
        EXPECT_EQ(At(image, mx, r.Top), c.Top);
        EXPECT_EQ(At(image, r.Left, my), c.Left);
        // Bottom and Right lie just outside the rectangle, so the outer line is at Bottom - 1 and
        // the inner ring at Bottom - 2.
        EXPECT_EQ(At(image, mx, r.Bottom - 1), c.Bottom);
        EXPECT_EQ(At(image, r.Right - 1, my), c.Right);
        EXPECT_EQ(At(image, mx, r.Top + 1), c.InnerTop);
        EXPECT_EQ(At(image, mx, r.Bottom - 2), c.InnerBottom);
        EXPECT_EQ(At(image, mx, my), c.Middle);
        // Nothing outside the panel: the bar's colour between panels.
        EXPECT_EQ(At(image, r.Right, my), ColorToRGB(clBtnFace));
    }
}

TEST(StatusBarFrames, UltraFlatLeavesTheCornersOut)
{
    TBarFixture f;
    f.Bar->SetUltraFlatColor(clRed);
    // No style is set here: a new panel is ultra flat by default.
    auto *panel = f.AddPanel<TtvnTextPanel>(100);
    panel->SetFillColor(clYellow);
    const QImage image = PaintBar(*f.Bar);
    const TRect r = panel->PaintRect();
    for (const QPoint corner : {QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Top), QPoint(r.Left, r.Bottom - 1),
                                QPoint(r.Right - 1, r.Bottom - 1)})
        EXPECT_EQ(At(image, corner.x(), corner.y()), clYellow) << corner.x() << "," << corner.y();
    // The lines begin one pixel away from each corner, so the neighbours of the corner pixels are
    // already red.
    EXPECT_EQ(At(image, r.Left + 1, r.Top), clRed);
    EXPECT_EQ(At(image, r.Right - 2, r.Bottom - 1), clRed);
}

TEST(StatusBarFrames, NativeStyleDrawsNoOwnFrame)
{
    TBarFixture f;
    f.Bar->SetUltraFlatColor(clRed);
    auto *panel = f.AddPanel<TtvnTextPanel>(100);
    f.Bar->SetNativeStyle(true);
    const QImage image = PaintBar(*f.Bar);
    const TRect r = panel->PaintRect();
    // What the native style draws depends on the platform, so the check just rules out the bar's
    // own line colour.
    EXPECT_NE(At(image, (r.Left + r.Right) / 2, r.Top), clRed);
    f.Bar->SetNativeStyle(false);
    // Switching back must bring the frame back, which shows that the style itself was kept.
    EXPECT_EQ(At(PaintBar(*f.Bar), (r.Left + r.Right) / 2, r.Top), clRed);
}

TEST(StatusBarText, TruncationKeepsTheEndOfAPath)
{
    const QFontMetrics metrics(QApplication::font());
    const QString path = QStringLiteral("C:\\Data\\Farms\\Exports\\2026\\report.pdf");
    // Measured with the font in use, so that the file name and a little of the start fit whatever
    // the font is.
    const int narrow = metrics.horizontalAdvance(QStringLiteral("C:\\Da...\\report.pdf")) + 1;
    struct Case
    {
        QString Text;
        TTextTruncation Truncation;
        int Width;
    } cases[] = {
        {path, ttNone, narrow},
        {path, ttEndEllipsis, narrow},
        {path, ttPathEllipsis, narrow},
        {QStringLiteral("/home/user/documents/farm-list.csv"), ttPathEllipsis, narrow},
        {path, ttPathEllipsis, 10000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text.toStdString() + " " + std::to_string(int(c.Truncation)));
        const QString shown = TruncatedPanelText(metrics, c.Text, c.Width, c.Truncation);
        // A text that fits is returned unchanged even when truncation is on; the width of 10000
        // covers that.
        if (c.Truncation == ttNone || metrics.horizontalAdvance(c.Text) <= c.Width) {
            EXPECT_EQ(shown, c.Text);
            continue;
        }
        EXPECT_LE(metrics.horizontalAdvance(shown), c.Width);
        EXPECT_TRUE(shown.contains(QStringLiteral("...")));
        if (c.Truncation == ttEndEllipsis) {
            EXPECT_TRUE(shown.endsWith(QStringLiteral("...")));
            // Without its three dots the rest has to be a plain beginning of the text.
            EXPECT_TRUE(c.Text.startsWith(shown.chopped(3)));
        } else {
            // The last separator and the file name, here \report.pdf. Both kinds of slash are
            // looked for and the later one counts; the kind that is missing gives -1 and loses.
            const QString last = c.Text.mid(std::max(c.Text.lastIndexOf('\\'), c.Text.lastIndexOf('/')));
            EXPECT_TRUE(shown.endsWith(QStringLiteral("...") + last)) << shown.toStdString();
            // What stands before the dots has to be the unchanged start of the path, such as
            // C:\Da.
            EXPECT_TRUE(c.Text.startsWith(shown.left(shown.indexOf(QStringLiteral("..."))))) << shown.toStdString();
        }
    }
}

TEST(StatusBarText, DisabledTextIsEmbossedAndTextOffsetMovesIt)
{
    TBarFixture f;
    auto *panel = f.AddPanel<TtvnTextPanel>(200);
    panel->SetPanelStyle(psNone);
    panel->SetFillColor(clWhite);
    // Letters made of upright strokes give clear dark columns, so a shift can be measured to the
    // pixel.
    panel->SetText(QStringLiteral("IIIIIIII"));
    // Columns holding a pixel with a grey level in ALow..AHigh.
    const auto columns = [&](int ALow, int AHigh) {
        // Paints again on each call, so the list shows the panel's state at that moment.
        const QImage image = PaintBar(*f.Bar);
        QList<int> xs;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) >= ALow && qGray(image.pixel(x, y)) <= AHigh) {
                    xs << x;
                    // One matching pixel is enough, and each column is listed once.
                    break;
                }
        return xs;
    };
    const QList<int> plain = columns(0, 90);
    ASSERT_FALSE(plain.isEmpty());
    panel->SetTextOffset(10);
    const QList<int> moved = columns(0, 90);
    ASSERT_FALSE(moved.isEmpty());
    // The text has to move by exactly the offset. Comparing the first dark columns keeps the check
    // free of the font's own margins.
    EXPECT_EQ(moved.first(), plain.first() + 10);
    panel->SetEnabled(false);
    // Disabled text has no dark pixels left, just the middle greys of the shadow colour.
    EXPECT_TRUE(columns(0, 90).isEmpty());
    EXPECT_FALSE(columns(100, 200).isEmpty());
}

TEST(StatusBarSimpleText, ReplacesThePanelsAndATimedTextRestoresTheFirstText)
{
    TBarFixture f;
    auto *progress = f.AddPanel<TtvnProgressPanel>(200);
    progress->SetPercentage(100);
    // A spot inside the full progress bar. Its colour tells whether the panels or the simple text
    // are being drawn.
    const int y = 9, x = progress->BarRect().Left + 5;
    EXPECT_EQ(At(PaintBar(*f.Bar), x, y), clNavy);

    // This text is set by hand and has to come back after the timed texts below.
    f.Bar->SetSimpleText(QStringLiteral("Ready"));
    f.Bar->SetSimplePanel(true);
    EXPECT_NE(At(PaintBar(*f.Bar), x, y), clNavy);
    f.Bar->SetSimplePanel(false);

    f.Bar->ShowSimpleTextTimed(QStringLiteral("Saved"), 2000);
    ASSERT_NE(f.Bar->SimpleTextTimer(), nullptr);
    // The bar has a timer just while a timed text is pending; the null check further down shows
    // that it is gone afterwards.
    EXPECT_TRUE(f.Bar->SimpleTextTimer()->isActive());
    EXPECT_EQ(f.Bar->SimpleTextTimer()->interval(), 2000);
    EXPECT_TRUE(f.Bar->SimplePanel());
    EXPECT_EQ(f.Bar->SimpleText(), QStringLiteral("Saved"));

    // A second timed text before the first ends: the first text is still the one restored.
    f.Bar->ShowSimpleTextTimed(QStringLiteral("Printed"), 30);
    EXPECT_EQ(f.Bar->SimpleText(), QStringLiteral("Printed"));
    // SimplePanel was off before the first timed text, so the end of the timer has to turn it off
    // again as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Bar->SimplePanel(); }, 2000));
    EXPECT_EQ(f.Bar->SimpleText(), QStringLiteral("Ready"));
    EXPECT_EQ(f.Bar->SimpleTextTimer(), nullptr);
    EXPECT_EQ(At(PaintBar(*f.Bar), x, y), clNavy);

    // Cancelling restores at once; a cancel with nothing pending changes nothing.
    f.Bar->ShowSimpleTextTimed(QStringLiteral("Busy"), 60000);
    f.Bar->CancelSimpleTextTimed();
    EXPECT_FALSE(f.Bar->SimplePanel());
    EXPECT_EQ(f.Bar->SimpleText(), QStringLiteral("Ready"));
    f.Bar->SetSimpleText(QStringLiteral("Own"));
    // The earlier cancel already used up the saved text. If it were restored again, "Ready" would
    // overwrite "Own".
    f.Bar->CancelSimpleTextTimed();
    EXPECT_EQ(f.Bar->SimpleText(), QStringLiteral("Own"));
}

TEST(StatusBarPanels, TheBarIsTheOneOwner)
{
    auto owner = std::make_unique<QObject>();
    TBarFixture f;
    // QPointers, because the test frees panels in several ways and has to see when each one is
    // gone.
    QPointer<TtvnTextPanel> a = new TtvnTextPanel(owner.get());
    QPointer<TtvnTextPanel> b = new TtvnTextPanel(owner.get());
    a->SetParent(f.Bar);
    a->SetParent(f.Bar);   // the same bar again: listed once
    EXPECT_EQ(f.Bar->Count(), 1);
    // Adding a panel that is already listed gives its present index instead of a second entry,
    // which the bar would otherwise free twice.
    EXPECT_EQ(f.Bar->Add(a), 0);
    EXPECT_EQ(f.Bar->Count(), 1);
    b->SetParent(f.Bar);
    // a takes 50 pixels, so b starts one pixel after that.
    EXPECT_EQ(b->PaintRect().Left, 51);

    // A panel freed elsewhere leaves the list; the rest move left.
    delete a.data();
    EXPECT_EQ(f.Bar->Count(), 1);
    EXPECT_EQ(b->PaintRect().Left, 1);

    // Removed: no longer the bar's; back with its owner.
    f.Bar->Remove(b);
    EXPECT_EQ(f.Bar->Count(), 0);
    EXPECT_EQ(b->Parent(), nullptr);
    // While the bar holds a panel, the bar is its QObject parent. Remove gives the panel back to
    // the owner it was made with, so someone still frees it.
    EXPECT_EQ(b->parent(), owner.get());

    // Another bar takes it from the first.
    TtvnStatusBar second;
    b->SetParent(f.Bar);
    // Moving to another bar has to take the panel off the first list, or both bars would believe
    // that they own it.
    b->SetParent(&second);
    EXPECT_EQ(f.Bar->Count(), 0);
    EXPECT_EQ(second.Count(), 1);

    // The owner going first does not free a panel the bar holds, and the bar frees it once.
    owner.reset();
    ASSERT_TRUE(b);
    auto *bar = new TtvnStatusBar;
    b->SetParent(bar);
    // Deleting a bar frees the panels it still holds.
    delete bar;
    EXPECT_FALSE(b);
}

TEST(StatusBarPanels, AddDeleteAndMoveLayOutAgain)
{
    TBarFixture f;
    auto *a = f.AddPanel<TtvnTextPanel>(50);
    auto *b = f.AddPanel<TtvnTextPanel>(60);
    auto *c = f.AddPanel<TtvnTextPanel>(70);
    // The order becomes c, a, b. c takes 70 pixels, so a starts at 71.
    f.Bar->Move(2, 0);
    EXPECT_EQ(f.Bar->Panel(0), c);
    EXPECT_EQ(c->PaintRect().Left, 1);
    EXPECT_EQ(a->PaintRect().Left, 71);
    EXPECT_TRUE(b->IsLastPanel());
    QPointer<TtvnTextPanel> guard(a);
    // Index 1 is a after the move. Delete frees the panel and not just its entry, as the guard
    // shows.
    f.Bar->Delete(1);
    EXPECT_FALSE(guard);
    EXPECT_EQ(b->PaintRect().Left, 71);
    // Two panels are left, so index 5 is out of range, and so is a move to index 2. Both calls
    // have to fail without changing the list, which the last count checks.
    EXPECT_THROW(f.Bar->Delete(5), EListError);
    EXPECT_THROW(f.Bar->Move(0, 2), EListError);
    EXPECT_EQ(f.Bar->Count(), 2);
}

TEST(StatusBarTimerPanels, TicksWithoutABarDoNothingAndTheTickerScrolls)
{
    TtvnNewsTickerPanel loose;
    loose.SetLines({QStringLiteral("One")});
    loose.SetActive(true);
    // The timer runs even without a bar. It is the tick that has to notice that there is nowhere
    // to draw and leave the position alone.
    EXPECT_TRUE(loose.UpdateTimer()->isActive());
    EXPECT_EQ(loose.UpdateTimer()->interval(), 50);
    loose.TimerTick();
    EXPECT_EQ(loose.ReadPosition(), 0);

    TBarFixture f;
    auto *ticker = f.AddPanel<TtvnNewsTickerPanel>(150);
    ticker->SetPanelStyle(psNone);
    ticker->SetFillColor(clWhite);
    ticker->SetLines({QStringLiteral("Milk test results are in"), QStringLiteral("Second line")});
    // This starts the 50 ms timer as well, but the test runs no event loop from here on, so just
    // the direct TimerTick calls move the ticker.
    ticker->SetActive(true);
    const int h = ticker->PaintRect().Height();
    // Two lines plus a blank row above and one below, each as high as the panel: 2 + 2 = 4.
    EXPECT_EQ(ticker->TickerHeight(), 4 * h);

    // New lines while active rebuild the ticker.
    ticker->SetLines({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    EXPECT_EQ(ticker->TickerHeight(), 5 * h);

    const TRect r = ticker->PaintRect();
    // Reads the panel pixel by pixel, row for row, so that two moments can be compared as whole
    // rows.
    const auto rows = [&] {
        const QImage image = PaintBar(*f.Bar);
        QList<QList<TColor>> result;
        for (int y = r.Top; y < r.Bottom; ++y) {
            QList<TColor> row;
            for (int x = r.Left; x < r.Right; ++x)
                row << At(image, x, y);
            result << row;
        }
        return result;
    };
    // At first the blank row above the first line shows.
    for (const QList<TColor> &row : rows())
        for (TColor c : row)
            ASSERT_EQ(c, clWhite);
    // As many ticks as the panel is high move the blank row out completely and bring the first
    // line in.
    for (int i = 0; i < h; ++i)
        ticker->TimerTick();
    const QList<QList<TColor>> before = rows();
    bool text = false;
    for (const QList<TColor> &row : before)
        text = text || row.contains(clBlack) || std::any_of(row.begin(), row.end(), [](TColor c) { return c != clWhite; });
    EXPECT_TRUE(text);
    // One tick moves everything up by one row.
    ticker->TimerTick();
    const QList<QList<TColor>> after = rows();
    // Stops one row early: the last row has just come in from below and has no counterpart in the
    // earlier picture.
    for (int y = 0; y + 1 < before.size(); ++y)
        EXPECT_EQ(after[y], before[y + 1]) << y;
    // Back to the start after the last row.
    while (ticker->ReadPosition() != 0)
        ticker->TimerTick();
    // Getting here is the check. The loop above ends only if the position goes back to 0 by
    // itself.
    SUCCEED();
    ticker->SetActive(false);
    EXPECT_FALSE(ticker->UpdateTimer()->isActive());
}

TEST(StatusBarTimerPanels, DateTimePanelShowsNowByTheLocaleFormats)
{
    TFormatSettings settings;
    settings.ShortDateFormat = QStringLiteral("dd-MM-yyyy");
    settings.LongTimeFormat = QStringLiteral("HH:mm:ss");
    // Puts the formats in place for as long as scope lives, and so comes before the panel is made.
    // The machine's own locale then has no say in the expected text.
    TFormatSettingsScope scope(settings);
    TtvnDateTimePanel panel;
    EXPECT_EQ(panel.Format(), QStringLiteral("dd-MM-yyyy, HH:mm:ss"));
    EXPECT_TRUE(panel.UpdateTimer()->isActive());
    EXPECT_EQ(panel.UpdateTimer()->interval(), 1000);
    const QString before = QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy, HH:mm:ss"));
    const QString shown = panel.DisplayText();
    const QString after = QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy, HH:mm:ss"));
    // The second may change between the calls, so the text may match the time just before or just
    // after it was read.
    EXPECT_TRUE(shown == before || shown == after) << shown.toStdString();
}

TEST(StatusBarMouse, ClicksDoubleClicksContextMenusAndHintsGoToThePanelUnderTheMouse)
{
    TBarFixture f(400);
    // Four panels of 80 pixels fill 320 of the 400, which leaves 320 to 400 free for the checks of
    // the bar's own handling.
    TtvnBasePanel *panels[] = {f.AddPanel<TtvnTextPanel>(80), f.AddPanel<TtvnGlyphPanel>(80),
                               f.AddPanel<TtvnProgressPanel>(80), f.AddPanel<TtvnDateTimePanel>(80)};
    QList<QString> log;
    QMenu menus[4];
    for (int i = 0; i < 4; ++i) {
        TtvnBasePanel *p = panels[i];
        // i is captured by value, because the handlers run after this loop has ended and each has
        // to report its own number.
        p->OnClick = [&log, i](QObject *) { log << QStringLiteral("click %1").arg(i); };
        p->OnDblClick = [&log, i](QObject *) { log << QStringLiteral("dbl %1").arg(i); };
        p->OnContextPopup = [&log, i](QObject *, QPoint APos, bool &AHandled) {
            log << QStringLiteral("context %1 at %2").arg(i).arg(APos.x());
            AHandled = i == 0;
        };
        p->SetHint(QStringLiteral("hint %1").arg(i));
        // Panel 1 has a hint text but does not show it, so the hint checks can tell the two apart.
        p->SetShowHint(i != 1);
        menus[i].addAction(QStringLiteral("Item"));
        p->SetPopupMenu(&menus[i]);
    }
    f.Bar->OnClick = [&log](QObject *) { log << QStringLiteral("bar click"); };
    f.Bar->OnDblClick = [&log](QObject *) { log << QStringLiteral("bar dbl"); };

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QPoint at(panels[i]->PaintRect().Left + 10, 9);
        log.clear();
        QTest::mouseClick(f.Bar, Qt::LeftButton, Qt::NoModifier, at);
        // Compares the whole log, so a click on a panel that also reached the bar's own OnClick
        // would fail here.
        EXPECT_EQ(log, QStringList{QStringLiteral("click %1").arg(i)});
        log.clear();
        QTest::mouseDClick(f.Bar, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(log.count(QStringLiteral("dbl %1").arg(i)), 1);
        // QTest sends a complete first click ahead of the double click, so one click entry is
        // allowed but a second is not.
        EXPECT_LE(log.count(QStringLiteral("click %1").arg(i)), 1);
        log.clear();
        QTest::mouseClick(f.Bar, Qt::RightButton, Qt::NoModifier, at);
        EXPECT_TRUE(log.isEmpty());   // the right button is no click

        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, f.Bar->mapToGlobal(at));
        QApplication::sendEvent(f.Bar, &menuEvent);
        EXPECT_TRUE(menuEvent.isAccepted());
        // The handler runs for each panel, also where a menu follows, and gets the position in the
        // bar's coordinates, not the panel's.
        EXPECT_EQ(log, QStringList{QStringLiteral("context %1 at %2").arg(i).arg(at.x())});
        // Panel 0 handles its own; the others pop up their menu.
        EXPECT_EQ(menus[i].isVisible(), i != 0);
        // An open popup menu would catch the mouse events meant for the bar in the next round.
        menus[i].hide();

        EXPECT_EQ(f.Bar->HintAt(at), i == 1 ? QString() : QStringLiteral("hint %1").arg(i));
    }

    // Beside the panels: the bar's own handling.
    const QPoint free(390, 9);
    log.clear();
    QTest::mouseClick(f.Bar, Qt::LeftButton, Qt::NoModifier, free);
    EXPECT_EQ(log, QStringList{QStringLiteral("bar click")});
    log.clear();
    QTest::mouseDClick(f.Bar, Qt::LeftButton, Qt::NoModifier, free);
    EXPECT_EQ(log.count(QStringLiteral("bar dbl")), 1);
    QContextMenuEvent outside(QContextMenuEvent::Mouse, free, f.Bar->mapToGlobal(free));
    QApplication::sendEvent(f.Bar, &outside);
    // The bar itself has no menu here, so the event stays unaccepted and can go on to the window
    // behind it.
    EXPECT_FALSE(outside.isAccepted());
    EXPECT_TRUE(f.Bar->HintAt(free).isEmpty());

    // The tool tip event shows the hint of the panel under the mouse.
    const QPoint hinted(panels[2]->PaintRect().Left + 5, 9);
    QHelpEvent help(QEvent::ToolTip, hinted, f.Bar->mapToGlobal(hinted));
    QApplication::sendEvent(f.Bar, &help);
    EXPECT_TRUE(help.isAccepted());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("hint 2"));
    const QPoint silent(panels[1]->PaintRect().Left + 5, 9);
    QHelpEvent none(QEvent::ToolTip, silent, f.Bar->mapToGlobal(silent));
    QApplication::sendEvent(f.Bar, &none);
    // A panel that does not show its hint must leave the event unaccepted too, although a hint
    // text is set.
    EXPECT_FALSE(none.isAccepted());

    // A shown hint follows the mouse to the next panel, and goes where there is none.
    QApplication::sendEvent(f.Bar, &help);
    ASSERT_EQ(QToolTip::text(), QStringLiteral("hint 2"));
    // No new tool tip event is sent: the move alone has to change the text while a hint is on
    // show.
    QTest::mouseMove(f.Bar, QPoint(panels[3]->PaintRect().Left + 5, 9));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("hint 3"));
    QTest::mouseMove(f.Bar, QPoint(panels[1]->PaintRect().Left + 5, 9));
    // Qt hides a tool tip with a short delay, so the check has to wait for it.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    // The tool tip is shared by the whole application, so none may be left over for the next test.
    QToolTip::hideText();
}

TEST(StatusBarMouse, EnterAndLeaveAreReported)
{
    TBarFixture f;
    QStringList log;
    // Also logs the sender's name, to show that the handler is given the bar itself.
    f.Bar->OnMouseEnter = [&log](QObject *ASender) { log << QStringLiteral("enter") << ASender->objectName(); };
    f.Bar->OnMouseLeave = [&log](QObject *) { log << QStringLiteral("leave"); };
    f.Bar->setObjectName(QStringLiteral("bar"));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(f.Bar, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.Bar, &leave);
    // The brackets round the list are needed: the macro would take the commas between the braces
    // as separators of its own arguments.
    EXPECT_EQ(log, (QStringList{"enter", "bar", "leave"}));
}

TEST(StatusBarLayout, NothingIsLaidOutWhileTheBarLoads)
{
    TBarFixture f;
    f.Bar->SetLoading(true);
    auto *a = f.AddPanel<TtvnTextPanel>(50);
    auto *b = f.AddPanel<TtvnTextPanel>(60);
    EXPECT_TRUE(a->PaintRect().IsEmpty());
    EXPECT_TRUE(b->PaintRect().IsEmpty());
    // Leaving the loading state lays out all panels added meanwhile in one go: a takes 0 to 50 and
    // b 50 to 110, which paints from 51 to 109.
    f.Bar->SetLoading(false);
    EXPECT_EQ(b->PaintRect(), TRect(51, 1, 109, 18));
}

// A bar that counts the requests for a window resize instead of passing them to the system, where
// a real resize would take over the mouse.
class TGripBar : public TtvnStatusBar
{
public:
    using TtvnStatusBar::TtvnStatusBar;
    int Requests = 0;

protected:
    bool RequestSystemResize() override
    {
        ++Requests;
        // Tells the caller that the resize was taken on, so the press counts as handled.
        return true;
    }
};

TEST(StatusBarSizeGrip, ShownOnlyOnASizeableFormAndAPressAsksForAResize)
{
    QWidget form;
    form.resize(300, 100);
    auto *bar = new TGripBar(&form);
    bar->SetNativeStyle(false);
    // At the bottom of the form: 81 + 19 = 100, the form's height.
    bar->setGeometry(0, 81, 300, 19);
    form.show();
    EXPECT_TRUE(bar->SizeGripVisible());
    EXPECT_TRUE(bar->InSizeGrip(QPoint(290, 10)));
    // The grip is 14 pixels wide, so in a bar of 300 it begins at 286. 290 lies inside and 280
    // does not.
    EXPECT_FALSE(bar->InSizeGrip(QPoint(280, 10)));

    QTest::mouseMove(bar, QPoint(295, 10));
    EXPECT_EQ(bar->cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(295, 10));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(295, 10));
    EXPECT_EQ(bar->Requests, 1);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    // A click elsewhere on the bar leaves the count at 1.
    EXPECT_EQ(bar->Requests, 1);

    // The grip image sits in the bottom-right corner, 14 pixels from the edges.
    const auto gripPixels = [&] {
        const QImage image = PaintBar(*bar);
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (At(image, x, y) == ColorToRGB(clBtnShadow)) {
                    EXPECT_GE(x, 286);
                    EXPECT_GE(y, 5);
                    ++n;
                }
        return n;
    };
    EXPECT_GT(gripPixels(), 10);

    bar->SetShowSizeGrip(false);
    EXPECT_FALSE(bar->SizeGripVisible());
    EXPECT_EQ(gripPixels(), 0);
    bar->SetShowSizeGrip(true);
    // A fixed size means that the form cannot be resized, so the grip has to go even though it is
    // switched on.
    form.setFixedSize(300, 100);
    EXPECT_FALSE(bar->SizeGripVisible());

    QWidget window;
    auto *inner = new QWidget(&window);
    // Its parent is a plain widget inside the window and not the window itself, so it gets no
    // grip. Declared after window, it is destroyed first and so is not freed a second time as a
    // child.
    TtvnStatusBar nested(inner);
    EXPECT_FALSE(nested.SizeGripVisible());
}

TEST(StatusBarPanels, ImageAndTextRectanglesOfATextPanel)
{
    TBarFixture f;
    TCustomImageList images(nullptr, 16, 16);
    QImage red(16, 16, QImage::Format_ARGB32);
    // One solid colour, so that a single pixel shows whether the image was drawn there.
    red.fill(Qt::red);
    images.Add(red);
    auto *panel = f.AddPanel<TtvnTextPanel>(100);
    // Without an image the text has the whole panel.
    EXPECT_EQ(panel->TextRect(), panel->PaintRect());
    EXPECT_TRUE(panel->ImageRect().IsEmpty());
    panel->SetImages(&images);
    panel->SetImageIndex(0);
    panel->SetImageOffset(4);
    const TRect r = panel->PaintRect();
    // 20 is the offset of 4 plus the image width of 16. The text starts where the image rectangle
    // ends.
    EXPECT_EQ(panel->ImageRect(), TRect(r.Left, r.Top, r.Left + 20, r.Bottom));
    EXPECT_EQ(panel->TextRect(), TRect(r.Left + 20, r.Top, r.Right, r.Bottom));
    panel->SetImageAlignment(taRightJustify);
    EXPECT_EQ(panel->ImageRect(), TRect(r.Right - 20, r.Top, r.Right, r.Bottom));
    EXPECT_EQ(panel->TextRect(), TRect(r.Left, r.Top, r.Right - 20, r.Bottom));
    panel->SetImageAlignment(taCenter);
    // A centred image leaves no place beside it, so the text gets no room at all.
    EXPECT_TRUE(panel->TextRect().IsEmpty());
    // The image is drawn centred in its rectangle; greyed when disabled.
    const QImage image = PaintBar(*f.Bar);
    EXPECT_EQ(At(image, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), clRed);
    panel->SetEnabled(false);
    EXPECT_NE(At(PaintBar(*f.Bar), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), clRed);
    panel->SetImageAllwaysEnabled(true);
    // The panel is still disabled here. This property alone brings the image's colour back.
    EXPECT_EQ(At(PaintBar(*f.Bar), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), clRed);

    // A glyph panel places its image after the offset and one pixel.
    auto *glyph = f.AddPanel<TtvnGlyphPanel>(60);
    glyph->SetImages(&images);
    glyph->SetImageIndex(0);
    glyph->SetImageOffset(2);
    const TRect g = glyph->PaintRect();
    const QImage painted = PaintBar(*f.Bar);
    EXPECT_NE(At(painted, g.Left + 2, 9), clRed);
    // 2 for the offset and 1 more makes 3. The image is 16 wide, so it covers columns 3 to 18, and
    // the checks on 2 and 19 fix both edges.
    EXPECT_EQ(At(painted, g.Left + 3, 9), clRed);
    EXPECT_EQ(At(painted, g.Left + 18, 9), clRed);
    EXPECT_NE(At(painted, g.Left + 19, 9), clRed);
}

TEST(StatusBarPanels, PopupPanelOpensItsToastOnDoubleClick)
{
    TBarFixture f;
    auto *panel = f.AddPanel<TtvnPopupPanel>(100);
    panel->PopupSettings()->Title = QStringLiteral("Export");
    panel->PopupSettings()->Text = {QStringLiteral("Done")};
    const auto toasts = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmStatusBarPopup *>(w))
                ++n;
        return n;
    };
    // Toasts left open by other tests would be counted too, so the checks compare with this number
    // and not with 0.
    const int before = toasts();
    // First the counter-check: with the setting off, the same double click must open nothing.
    panel->PopupSettings()->PopupOnDblClick = false;
    QTest::mouseDClick(f.Bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 9));
    EXPECT_EQ(toasts(), before);
    panel->PopupSettings()->PopupOnDblClick = true;
    QTest::mouseDClick(f.Bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 9));
    EXPECT_EQ(toasts(), before + 1);
    // topLevelWidgets returns a list of its own, so deleting a toast inside the loop does not
    // disturb it.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *toast = qobject_cast<TfrmStatusBarPopup *>(w)) {
            EXPECT_EQ(toast->lblTitle->text(), QStringLiteral("Export"));
            delete toast;
        }
}

// A panel whose double-click handler frees it (a notice dismissed by a double click): the
// panel's own settings are not read afterwards (the sanitizer build aborts on that), and no
// toast opens for the freed panel.
TEST(StatusBarPanels, APopupPanelFreedByItsOwnDoubleClickHandlerIsNotReadAfterwards)
{
    TBarFixture f;
    QPointer<TtvnPopupPanel> panel = f.AddPanel<TtvnPopupPanel>(100);
    panel->PopupSettings()->Title = QStringLiteral("Export");
    // The panel is freed while its own double-click code is still running, so that code may not
    // touch the panel after the handler returns.
    panel->OnDblClick = [](QObject *ASender) { delete ASender; };
    const auto toasts = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmStatusBarPopup *>(w))
                ++n;
        return n;
    };
    const int before = toasts();
    QTest::mouseDClick(f.Bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 9));
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(toasts(), before);
    // The freed panel has also taken itself off the bar's list, so the bar will not free it again.
    EXPECT_EQ(f.Bar->Count(), 0);
}

TEST(StatusBarRegistration, SixPanelClassesInOrderCreatedByName)
{
    RegisterStatusBarPanelClasses();
    RegisterStatusBarPanelClasses();   // again: no duplicates
    QStringList names;
    for (const QMetaObject *cls : PanelClasses())
        names << QString::fromLatin1(cls->className());
    // The order is part of the check, because the list is compared as it stands.
    EXPECT_EQ(names, (QStringList{"TtvnTextPanel", "TtvnGlyphPanel", "TtvnDateTimePanel", "TtvnNewsTickerPanel",
                                  "TtvnProgressPanel", "TtvnPopupPanel"}));
    QObject owner;
    for (const QString &name : names) {
        QObject *created = CreateComponent(name, &owner);
        ASSERT_NE(created, nullptr) << name.toStdString();
        // The name has to give exactly that class, not just something derived from the same base,
        // and the owner has to be passed on so that the object is freed.
        EXPECT_EQ(QString::fromLatin1(created->metaObject()->className()), name);
        EXPECT_EQ(created->parent(), &owner);
    }

    // A streamed panel joins the bar it was written under; anything else is refused.
    TtvnStatusBar bar;
    TtvnProgressPanel panel;
    // Stands in for reading from a stream: the parent handed over becomes the panel's bar.
    panel.ReadState(&bar);
    EXPECT_EQ(panel.Parent(), &bar);
    TtvnTextPanel stray;
    QWidget notABar;
    EXPECT_THROW(stray.ReadState(&notABar), EInvalidCast);
    // The refused call must leave the panel without a bar and not half attached.
    EXPECT_EQ(stray.Parent(), nullptr);
    // The bar frees the panels it holds, and this one lives on the stack, so it is taken out
    // before either is destroyed.
    bar.Remove(&panel);
}

} // namespace
