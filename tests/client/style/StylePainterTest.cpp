// The "KRDStyle" painter, the painter registry, the layout look-and-feels and the style manager.
#include "Shared.ManagerContainer.h"
#include "dClient.LookAndFeel.Data.h"
#include "uClient.Style.PLQ.h"
#include "uClient.StyleManager.h"
#include "uLookAndFeelPainters.h"

#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The painter registry is shared by the whole program, so each test registers the painter and
// takes it out again. One test unregisters it itself, so UnregisterKRDStylePainter must put up
// with a second call.
class StylePainterTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterKRDStylePainter(); }
    void TearDown() override { UnregisterKRDStylePainter(); }

    // Draws the widget into an image without showing it on screen, so that single pixels can be
    // checked.
    static QImage Render(QWidget &AWidget)
    {
        QImage image(AWidget.size(), QImage::Format_ARGB32);
        // 3780 dots per metre is 3780 / 39.37, about 96 per inch; fixing it keeps the drawing from
        // depending on the resolution of the screen.
        image.setDotsPerMeterX(3780);   // 96 ppi
        image.setDotsPerMeterY(3780);
        // Whatever the widget leaves unpainted stays black and cannot pass for a white or grey
        // frame.
        image.fill(Qt::black);
        AWidget.render(&image);
        return image;
    }
};

TEST_F(StylePainterTest, PainterIsRegisteredByItsSkinName)
{
    QStyle *painter = TLookAndFeelPainters::Painter(QStringLiteral("KRDStyle"));
    ASSERT_NE(painter, nullptr);
    EXPECT_NE(dynamic_cast<TKRDStylePainter *>(painter), nullptr);
    EXPECT_TRUE(TLookAndFeelPainters::Names().contains(QStringLiteral("KRDStyle")));
    // An unknown name gives null, not some default painter; LayoutLookAndFeelColoursALayout relies
    // on this for the same name.
    EXPECT_EQ(TLookAndFeelPainters::Painter(QStringLiteral("KRDStyleTab")), nullptr);
    // A second registration under the name is refused.
    EXPECT_FALSE(TLookAndFeelPainters::Register(QStringLiteral("KRDStyle"),
                                                [] { return std::unique_ptr<QStyle>(new TKRDStylePainter()); }));
    // Once the name is gone, lookup gives null and ApplySkin reports false instead of touching the
    // widget's style.
    UnregisterKRDStylePainter();
    EXPECT_EQ(TLookAndFeelPainters::Painter(QStringLiteral("KRDStyle")), nullptr);
    QWidget widget;
    EXPECT_FALSE(TLookAndFeelPainters::ApplySkin(&widget, QStringLiteral("KRDStyle")));
}

TEST_F(StylePainterTest, DefaultButtonHasTwoWhiteFramesOthersOne)
{
    const QColor white(Qt::white);
    for (const bool isDefault : {false, true}) {
        SCOPED_TRACE(isDefault ? "default" : "plain");
        QPushButton button(QStringLiteral("OK"));
        QPalette palette = button.palette();
        // A dark face makes the white frames stand out and lets the checks for "not white" mean
        // something.
        palette.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
        button.setPalette(palette);
        ASSERT_TRUE(TLookAndFeelPainters::ApplySkin(&button, QStringLiteral("KRDStyle")));
        button.setDefault(isDefault);
        button.resize(90, 30);
        const QImage image = Render(button);
        // Samples are taken at mid-height, row 15 of 30, and mid-width, column 45 of 90, away from
        // the corners.
        const int middle = image.height() / 2;
        // The outer frame on all four sides.
        EXPECT_EQ(image.pixelColor(0, middle), white);
        EXPECT_EQ(image.pixelColor(image.width() - 1, middle), white);
        EXPECT_EQ(image.pixelColor(45, 0), white);
        EXPECT_EQ(image.pixelColor(45, image.height() - 1), white);
        // The inner one only on a default button.
        EXPECT_EQ(image.pixelColor(1, middle) == white, isDefault);
        EXPECT_EQ(image.pixelColor(45, 1) == white, isDefault);
        // Two pixels in, the face must show again, so a default button has two frames and no more.
        EXPECT_NE(image.pixelColor(2, middle), white);
    }
}

TEST_F(StylePainterTest, FramesGetAGreyBorder)
{
    QFrame frame;
    frame.setFrameShape(QFrame::StyledPanel);
    frame.resize(40, 40);
    ASSERT_TRUE(TLookAndFeelPainters::ApplySkin(&frame, QStringLiteral("KRDStyle")));
    const QImage image = Render(frame);
    const QColor grey(0x80, 0x80, 0x80);
    // The middle of each side of the 40 by 40 frame; 39 is the last row and column.
    for (const QPoint point : {QPoint(0, 20), QPoint(39, 20), QPoint(20, 0), QPoint(20, 39)})
        EXPECT_EQ(image.pixelColor(point), grey) << point.x() << "," << point.y();
    // The unchecked cast holds only while the painter under this name is a TKRDStylePainter, which
    // PainterIsRegisteredByItsSkinName checks with a dynamic_cast.
    auto *painter = static_cast<TKRDStylePainter *>(TLookAndFeelPainters::Painter(QStringLiteral("KRDStyle")));
    EXPECT_EQ(painter->ToggleSwitchToggleColor(false), QColor(Qt::white));
    EXPECT_NE(painter->ToggleSwitchToggleColor(true), QColor(Qt::white));
}

TEST_F(StylePainterTest, LayoutLookAndFeelColoursALayout)
{
    TdmlookAndFeelDataPLQ data;
    const auto list = data.LayoutLookAndFeelList();
    // Must stop the test on a wrong size, because the list is indexed next. The order counts too:
    // "KRDStyle" comes first.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->SkinName, QStringLiteral("KRDStyle"));
    EXPECT_EQ(list[1]->SkinName, QStringLiteral("KRDStyleTab"));

    QWidget layout;
    auto *group = new QGroupBox(QStringLiteral("Farm"), &layout);
    auto *caption = new QLabel(QStringLiteral("Name"), group);
    auto *box = new QVBoxLayout(&layout);
    box->addWidget(group);
    QStyle *before = caption->style();
    // Applied first on purpose: it must change the colours yet leave the style alone, which could
    // not be seen once the other look has set its painter.
    data.LayoutSkinLookAndFeelTab->Apply(&layout);
    EXPECT_EQ(caption->style(), before);   // "KRDStyleTab" has no painter
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(Qt::white));

    // Goes over the same widgets again, so it also shows that a later look replaces an earlier
    // one. It reaches the nested caption, not just the direct children.
    data.LayoutSkinLookAndFeel->Apply(&layout);
    EXPECT_EQ(caption->style(), TLookAndFeelPainters::Painter(QStringLiteral("KRDStyle")));
    EXPECT_EQ(group->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(group->palette().color(QPalette::WindowText), QColor(Qt::white));
}

TEST_F(StylePainterTest, StyleManagerOwnsTheDataForTheContainersLife)
{
    // The order matters: the container must exist before the style manager is registered in it,
    // and it is built before the manager is asked for.
    CreateManagerContainer();
    RegisterStyleManager(*GetManagerContainer());
    GetManagerContainer()->Build();
    // A QPointer turns null by itself when its object is destroyed, which is how the last check
    // can tell that freeing the container deleted the data.
    QPointer<TdmlookAndFeelDataPLQ> data = GetStyleManager()->GetData();
    ASSERT_TRUE(data);
    // A second call must hand out the same object, not a new one.
    EXPECT_EQ(GetStyleManager()->GetData(), data.data());
    FreeManagerContainer();
    EXPECT_FALSE(data);
}

} // namespace
