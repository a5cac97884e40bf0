// The login picture and the splash are drawn in device pixels: at 200 % their edges are as
// fine as the screen, not 1x pixels blown up into 2x2 blocks.

#include "Login.Form.h"
#include "Splash.Form.h"

#include "DemoServerTest.h"

#include "Shared.ManagerContainer.h"
#include "uClient.RestActionManager.h"

#include <QDir>
#include <QImage>
#include <QTest>

namespace {

// Of the 2x2 blocks of ARect (device pixels) that hold an edge, the share whose four pixels
// differ: about 0 for a 1x picture scaled up, well above 0 for one drawn at 2x.
double FineEdgeShare(const QImage &AImage, const QRect &ARect)
{
    int edges = 0;
    int fine = 0;
    for (int y = ARect.top(); y + 3 < ARect.bottom(); y += 2)
        for (int x = ARect.left(); x + 3 < ARect.right(); x += 2) {
            const QRgb a = AImage.pixel(x, y);
            const bool uniform = AImage.pixel(x + 1, y) == a && AImage.pixel(x, y + 1) == a && AImage.pixel(x + 1, y + 1) == a;
            const bool edge = AImage.pixel(x + 2, y) != a || AImage.pixel(x, y + 2) != a;
            if (!edge && uniform)
                continue;
            ++edges;
            if (!uniform)
                ++fine;
        }
    return edges == 0 ? 0.0 : double(fine) / edges;
}

TEST(PictureSharpnessTest, TheSplashTakesItsDoubleSourceAndDrawsTheTextsAt2x)
{
    const QString picture = QStringLiteral(KRD_RESOURCES_DIR "/images/Splash-KRD3.png");
    EXPECT_EQ(TfrmSplash::PictureFileFor(picture, 1.0), picture);
    EXPECT_EQ(TfrmSplash::PictureFileFor(picture, 1.5), QStringLiteral(KRD_RESOURCES_DIR "/images/Splash-KRD3@2x.png"));
    EXPECT_EQ(TfrmSplash::PictureFileFor(picture, 2.0), QStringLiteral(KRD_RESOURCES_DIR "/images/Splash-KRD3@2x.png"));
    EXPECT_EQ(TfrmSplash::PictureFileFor(QStringLiteral("/nonexistent/Splash-KRD3.png"), 2.0),
              QStringLiteral("/nonexistent/Splash-KRD3.png"));

    TfrmSplash single;
    ASSERT_TRUE(single.Prepare(picture, 1.0));
    TfrmSplash doubled;
    ASSERT_TRUE(doubled.Prepare(picture, 2.0));
    // The same window, twice the pixels.
    EXPECT_EQ(doubled.size(), single.size());
    EXPECT_EQ(doubled.Picture().size(), single.Picture().size() * 2);
    EXPECT_EQ(doubled.Picture().devicePixelRatio(), 2.0);
    // The product name and version (logical 30..330 x 70..160) are drawn at 2x.
    EXPECT_GT(FineEdgeShare(doubled.Picture(), QRect(60, 140, 600, 180)), 0.3);
    // Scaled up, the 1x picture would be blocks.
    const QImage blown = single.Picture().scaled(single.Picture().size() * 2);
    EXPECT_LT(FineEdgeShare(blown, QRect(60, 140, 600, 180)), 0.05);
}

class LoginPictureTest : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        CreateManagerContainer();
        RegisterRestActionManager(*GetManagerContainer());
        GetManagerContainer()->Build();
    }
    void TearDown() override
    {
        FreeManagerContainer();
        TDemoServerTest::TearDown();
    }
};

TEST_F(LoginPictureTest, TheLoginPictureIsPaintedForTheDevice)
{
    TfrmLogin dialog({QStringLiteral("ClientApp")});
    QWidget *picture = dialog.findChild<QWidget *>(QStringLiteral("imgLogin"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(320, 70));
    QImage image(picture->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    picture->render(&image);
    // The caption "Milk Recording" at logical (16..250, 20..50).
    EXPECT_GT(FineEdgeShare(image, QRect(32, 40, 470, 60)), 0.3);
}

// Screenshots for the eye (KRD_SCREENSHOT_DIR; run under Xvfb with QT_SCALE_FACTOR=2).
TEST_F(LoginPictureTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "KRD_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    TfrmLogin dialog({QStringLiteral("ClientApp")});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/login-%1.png").arg(scale)));
    TfrmSplash splash;
    ASSERT_TRUE(splash.Prepare(QStringLiteral(KRD_RESOURCES_DIR "/images/Splash-KRD3.png")));
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    EXPECT_TRUE(splash.grab().save(folder + QStringLiteral("/splash-%1.png").arg(scale)));
}

} // namespace
