// The splash picture: labels, premultiplied alpha and the switches that keep it away.

#include "Splash.Form.h"
#include "uExceptions.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The expected values are channel times alpha over 255: at alpha 128, 200 becomes 100 (100.4), 100
// becomes 50 (50.2) and 50 becomes 25 (25.1), while alpha itself stays 128.
TEST(SplashTest, PremultipliesEveryChannelByItsAlpha)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 100, 50, 128));
    // Full transparency must wipe the colour: 255 times 0 leaves zero in each channel.
    image.setPixel(1, 0, qRgba(255, 255, 255, 0));
    PremultiplyAlpha(image);
    EXPECT_EQ(image.pixel(0, 0), qRgba(100, 50, 25, 128));
    EXPECT_EQ(image.pixel(1, 0), qRgba(0, 0, 0, 0));

    // Two bytes per pixel, so it has to be refused with an exception. If nothing is thrown, FAIL
    // ends the test before the catch block can check the text.
    QImage narrow(2, 2, QImage::Format_RGB16);
    try {
        PremultiplyAlpha(narrow);
        FAIL() << "a 16-bit picture was taken";
    } catch (const Exception &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Wrong bitmap format - must be 32 bits/pixel"));
    }
}

TEST(SplashTest, PreparedPictureKeepsItsShapeAndCarriesTheLabels)
{
    TfrmSplash splash;
    // A failed load returns false and leaves the object usable, since the same splash is prepared
    // again on the next line.
    EXPECT_FALSE(splash.Prepare(QStringLiteral("/nonexistent/Splash-KRD3.png")));
    ASSERT_TRUE(splash.Prepare(QStringLiteral(KRD_RESOURCES_DIR "/images/Splash-KRD3.png")));
    const QImage &picture = splash.Picture();
    EXPECT_EQ(splash.size(), picture.size());
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    // The rounded corner stays see-through; the body is opaque.
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(100, 200)), 255);

    // The product name is drawn in white over the dark red picture.
    const QImage plain(QStringLiteral(KRD_RESOURCES_DIR "/images/Splash-KRD3.png"));
    // Dark red has little green and white has full green, so a rise of more than 100 in green
    // marks label pixels. The window searched holds 50 by 170 pixels, and over 100 of them must
    // change.
    int whiter = 0;
    for (int y = 70; y < 120; ++y)
        for (int x = 30; x < 200; ++x)
            if (qGreen(picture.pixel(x, y)) > qGreen(plain.pixel(x, y)) + 100)
                ++whiter;
    EXPECT_GT(whiter, 100);
    const QList<TLabelData> labels = splash.Labels();
    // Has to stop the test on a wrong count, because labels[1] is read next.
    ASSERT_EQ(labels.size(), 3);
    EXPECT_TRUE(labels[1].Caption.endsWith(QStringLiteral(KRD_VERSION_TEXT)));
}

TEST(SplashTest, SwitchesAndAMissingPictureKeepTheSplashAway)
{
    // Both switch prefixes and both cases are tried here. These calls come before the plain one,
    // which leaves a window behind and would spoil the null checks.
    TfrmSplash::ShowSplash({QStringLiteral("/NS")});
    EXPECT_EQ(TfrmSplash::Current(), nullptr);
    TfrmSplash::ShowSplash({QStringLiteral("-am")});
    EXPECT_EQ(TfrmSplash::Current(), nullptr);
    // The test program has no picture beside it: the window exists but stays hidden.
    TfrmSplash::ShowSplash({});
    ASSERT_NE(TfrmSplash::Current(), nullptr);
    EXPECT_FALSE(TfrmSplash::Current()->isVisible());
    // Closing must also reset Current(), so that no splash is left for later tests.
    TfrmSplash::CloseSplash();
    EXPECT_EQ(TfrmSplash::Current(), nullptr);
}

TEST(SplashTest, FreshLabelsAreBoldTahomaInTheGivenColour)
{
    // A default-constructed QColor is invalid, and the label then falls back to black.
    const TLabelData label = TLabelData::Create(QColor());
    EXPECT_EQ(label.FontColor, QColor(Qt::black));
    EXPECT_EQ(label.FontName, QStringLiteral("Tahoma"));
    EXPECT_EQ(label.FontSize, 8);
    EXPECT_EQ(label.FontStyle, 1);
    EXPECT_TRUE(label.Visible && label.Caption.isEmpty() && label.Left == 0 && label.Top == 0);
}

} // namespace
