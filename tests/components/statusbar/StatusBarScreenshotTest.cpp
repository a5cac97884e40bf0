// Screenshots of the status bar (each panel type, each frame style, the simple text, the
// native style) and of a toast, written as PNG files when KRD_SCREENSHOT_DIR names a folder.

#include "tvnStatusBar.h"
#include "tvnStatusBarPopupForm.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// An unset variable gives an empty string, which the test takes as the sign to skip itself.
QString ShotDir()
{
    return qEnvironmentVariable("KRD_SCREENSHOT_DIR");
}

QString Suffix()
{
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    // A scale of 1.5 becomes "150", so runs at different scales write their files side by side
    // instead of replacing each other.
    return scale.isEmpty() ? QStringLiteral("100") : QString::number(qRound(scale.toDouble() * 100));
}

QImage Glyph(const QColor &AColor)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(AColor);
    p.setPen(Qt::NoPen);
    // Leaves a transparent border of two pixels round the dot, so the picture also shows whether
    // the panel's background comes through.
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return image;
}

const char *StyleName(TtvnPanelStyle AStyle)
{
    // Indexed by the value of the style, so the order has to match the enum exactly. A style put
    // in between would shift the names after it.
    static const char *names[] = {"psNone", "psUltraFlat", "psFlatRaised", "psFlatlowered",
                                  "psRaised", "psLowered", "psFrameLowered", "psFrameRaised"};
    return names[AStyle];
}

} // namespace

// Builds one window with a bar for each group of features, grabs it to a PNG file, then does the
// same for a toast. The pictures are meant to be looked at; the checks make sure that the window
// was shown, the grip is visible, the slide ended and the files were written.
TEST(Screenshots, StatusBarPanelsFramesAndToast)
{
    if (ShotDir().isEmpty())
        GTEST_SKIP() << "KRD_SCREENSHOT_DIR not set";
    // Saving an image does not create missing folders, so the folder is made first.
    QDir().mkpath(ShotDir());

    QWidget window;
    window.setWindowTitle(QStringLiteral("Status bar"));
    window.resize(720, 380);
    auto *layout = new QVBoxLayout(&window);
    // The panels refer to this list when they draw, so it has to stay alive until the window has
    // been grabbed.
    TCustomImageList images(&window, 16, 16);
    images.Add(Glyph(Qt::darkGreen));
    images.Add(Glyph(Qt::red));

    const auto addBar = [&](const QString &ACaption) {
        auto *label = new QLabel(ACaption, &window);
        layout->addWidget(label);
        auto *bar = new TtvnStatusBar(&window);
        // Own drawing and no grip for each captioned bar, so that they differ just in what they
        // are meant to show. The native bar further down turns both on again.
        bar->SetNativeStyle(false);
        bar->SetShowSizeGrip(false);
        layout->addWidget(bar);
        return bar;
    };

    // Each panel type.
    TtvnStatusBar *types = addBar(QStringLiteral("Text, glyph, date/time, ticker, progress (solid and gradient), popup"));
    auto *text = new TtvnTextPanel(&window);
    text->SetWidth(120);
    text->SetPrefixText(QStringLiteral("User: "));
    text->SetText(QStringLiteral("admin"));
    text->SetImages(&images);
    text->SetImageIndex(0);
    text->SetImageOffset(4);
    // Joining the bar comes last, and the order of these calls sets the order of the panels from
    // left to right.
    text->SetParent(types);
    auto *glyph = new TtvnGlyphPanel(&window);
    glyph->SetWidth(80);
    glyph->SetImages(&images);
    glyph->SetImageIndex(1);
    glyph->SetImageOffset(2);
    glyph->SetText(QStringLiteral("Offline"));
    glyph->SetParent(types);
    auto *clock = new TtvnDateTimePanel(&window);
    clock->SetWidth(150);
    clock->SetParent(types);
    auto *ticker = new TtvnNewsTickerPanel(&window);
    ticker->SetWidth(110);
    ticker->SetFillColor(clWhite);
    ticker->SetLines({QStringLiteral("Results are in"), QStringLiteral("Two reports mailed")});
    ticker->SetParent(types);
    // Comes after SetParent, because a ticker without a bar does not move on a tick.
    ticker->SetActive(true);
    // The ticker starts on a blank row and moves up one pixel a tick. Without these ticks the
    // picture would show an empty panel.
    for (int i = 0; i < 17; ++i)
        ticker->TimerTick();
    auto *solid = new TtvnProgressPanel(&window);
    solid->SetWidth(55);
    solid->SetPercentage(60);
    solid->SetParent(types);
    auto *gradient = new TtvnProgressPanel(&window);
    gradient->SetWidth(55);
    gradient->SetGradientStyle(gtLeftRight);
    gradient->SetPercentage(80);
    gradient->SetParent(types);
    auto *popup = new TtvnPopupPanel(&window);
    popup->SetFullWidth(true);
    // No width of its own, so the panel gets just what the others leave free. That is what makes
    // the path too long and brings out the ellipsis.
    popup->SetWidth(0);
    popup->SetPrefixText(QStringLiteral("Job: "));
    popup->SetText(QStringLiteral("C:\\Exports\\2026\\December\\results.pdf"));
    popup->SetTextTruncation(ttPathEllipsis);
    popup->SetParent(types);

    // Each frame style.
    TtvnStatusBar *frames = addBar(QStringLiteral("Frame styles"));
    // Walks the enum by number, so it needs psNone first, psFrameRaised last and no gaps. Eight
    // panels of 88 pixels take 704 of the window's 720.
    for (int style = psNone; style <= psFrameRaised; ++style) {
        auto *panel = new TtvnTextPanel(&window);
        panel->SetWidth(88);
        panel->SetPanelStyle(TtvnPanelStyle(style));
        panel->SetText(QString::fromLatin1(StyleName(TtvnPanelStyle(style))));
        panel->SetAlignment(taCenter);
        panel->SetParent(frames);
    }

    // Disabled and truncated texts, right aligned.
    TtvnStatusBar *states = addBar(QStringLiteral("Disabled, end ellipsis, right aligned"));
    auto *disabled = new TtvnTextPanel(&window);
    disabled->SetWidth(150);
    disabled->SetText(QStringLiteral("Disabled panel"));
    disabled->SetEnabled(false);
    disabled->SetParent(states);
    auto *ellipsis = new TtvnTextPanel(&window);
    ellipsis->SetWidth(150);
    ellipsis->SetText(QStringLiteral("A long text that does not fit in its panel"));
    ellipsis->SetTextTruncation(ttEndEllipsis);
    ellipsis->SetParent(states);
    auto *right = new TtvnTextPanel(&window);
    right->SetFullWidth(true);
    right->SetText(QStringLiteral("Right aligned"));
    right->SetAlignment(taRightJustify);
    right->SetTextOffset(6);
    right->SetParent(states);

    // The simple text across the whole bar.
    TtvnStatusBar *simple = addBar(QStringLiteral("Simple text"));
    // Gives the bar a panel, so the picture shows that the simple text takes its place.
    auto *hidden = new TtvnProgressPanel(&window);
    hidden->SetParent(simple);
    simple->SetSimpleText(QStringLiteral("Saving the recording session..."));
    simple->SetSimplePanelStyle(psFlatlowered);
    simple->SetSimplePanel(true);

    // The native style, with the size grip of a sizeable window.
    TtvnStatusBar *native = addBar(QStringLiteral("Native style"));
    native->SetNativeStyle(true);
    native->SetShowSizeGrip(true);
    auto *nativeText = new TtvnTextPanel(&window);
    nativeText->SetWidth(200);
    nativeText->SetText(QStringLiteral("Native panel"));
    nativeText->SetParent(native);
    auto *nativeProgress = new TtvnProgressPanel(&window);
    nativeProgress->SetWidth(150);
    nativeProgress->SetPercentage(45);
    nativeProgress->SetParent(native);

    // The window's own bar at the bottom, with its size grip.
    layout->addStretch(1);
    // A direct child of the window that keeps its size grip. The stretch above pushes it to the
    // bottom and the zero margins let it reach the corner.
    auto *bottom = new TtvnStatusBar(&window);
    bottom->SetNativeStyle(false);
    auto *bottomText = new TtvnTextPanel(&window);
    bottomText->SetFullWidth(true);
    bottomText->SetText(QStringLiteral("Ready"));
    bottomText->SetParent(bottom);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bottom);

    window.show();
    // The layout gives the bars their sizes when the window is shown, so the grab has to wait for
    // that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(bottom->SizeGripVisible());
    const QString barFile = ShotDir() + QStringLiteral("/statusbar-%1.png").arg(Suffix());
    ASSERT_TRUE(window.grab().save(barFile));

    // A toast over a grey desktop.
    TtvnPopupPanelSettings settings;
    settings.Title = QStringLiteral("Report mailed");
    settings.Text = {QStringLiteral("The session report of farm 1234567 was mailed."),
                     QStringLiteral("Two attachments.")};
    settings.ImageType = mtInformation;
    auto *toast = new TfrmStatusBarPopup;
    toast->ApplySettings(settings);
    // The clock is not replaced here, so the slide runs in real time and the next line waits for
    // it.
    toast->ShowOn(QRect(0, 0, 800, 600), QRect(0, 0, 800, 560));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toast->Sliding(); }, 3000));
    // Counted in device pixels. At a scale of 1 a toast of 200 x 70 gives an image of 240 x 110, a
    // border of 20 pixels on each side.
    QImage shot(toast->size() * toast->devicePixelRatioF() + QSize(40, 40), QImage::Format_ARGB32);
    // Lets the painter work in the toast's own units while the image keeps its full resolution.
    shot.setDevicePixelRatio(toast->devicePixelRatioF());
    shot.fill(QColor(90, 110, 140));
    {
        QPainter p(&shot);
        // The window system applies a window's opacity and render() does not, so the painter has
        // to bring it in for the grey to shine through.
        p.setOpacity(toast->windowOpacity());
        toast->render(&p, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
    }
    // The painter's block has ended by now, so nothing is still drawing on the image when it is
    // saved.
    ASSERT_TRUE(shot.save(ShotDir() + QStringLiteral("/toast-%1.png").arg(Suffix())));
    // The toast has not faded, so it has not freed itself and the test has to do it.
    delete toast;
}
