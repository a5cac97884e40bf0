// Screenshots of the tile control and the message dialog, written as PNG files when
// KRD_SCREENSHOT_DIR names a folder (run under Xvfb or offscreen); skipped otherwise.

#include "tvnGradientPanel.h"
#include "tvnLookAndFeel.h"
#include "tvnThemes.h"
#include "tvnTileControl.h"
#include "uMessageDialog.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An unset variable and an empty one both come back as an empty string, which the test below takes
// as its signal to skip.
QString ShotDir()
{
    return qEnvironmentVariable("KRD_SCREENSHOT_DIR");
}

// A simple white glyph for the tiles' pictures.
QImage Glyph(int kind)
{
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size holds uninitialised pixels, so it is cleared before the outline is
    // painted on it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 8));
    p.setBrush(Qt::NoBrush);
    // The shape repeats every three tiles: kind 0 is a circle, kind 4 gives 1 and a square, kind
    // 11 gives 2 and a triangle.
    switch (kind % 3) {
    case 0: p.drawEllipse(QRect(20, 20, 88, 88)); break;
    case 1: p.drawRect(QRect(24, 24, 80, 80)); break;
    default: {
        QPainterPath path;
        path.moveTo(64, 16);
        path.lineTo(112, 108);
        path.lineTo(16, 108);
        path.closeSubpath();
        p.drawPath(path);
    }
    }
    return image;
}

} // namespace

TEST(Screenshots, TileControlAndMessageDialog)
{
    if (ShotDir().isEmpty())
        GTEST_SKIP() << "KRD_SCREENSHOT_DIR not set";
    // Saving an image does not create folders, so the whole path is made first; an existing folder
    // is no error.
    QDir().mkpath(ShotDir());
    RegisterThemeClasses();

    QWidget main;
    main.setWindowTitle("Menu");
    main.resize(1500, 820);
    // The palette is edited as a copy, so the new colour counts only once it is set back on the
    // window.
    QPalette pal = main.palette();
    pal.setColor(QPalette::Window, ToQColor(clGray));
    main.setPalette(pal);
    main.setAutoFillBackground(true);
    TtvnLookAndFeelController controller(&main);
    controller.SetTheme("TtvnThemeKRD");

    auto *tiles = new TtvnTileControl(&main);
    tiles->setGeometry(0, 0, 1500, 820);
    QFont font("Tahoma");
    // A size in pixels keeps the text height independent of the screen's resolution.
    font.setPixelSize(15);
    tiles->setFont(font);
    tiles->SetLookAndFeelController(&controller);
    tiles->TileSettings()->ShowCaption = true;
    tiles->SetTileMarginX(5);
    tiles->SetTileMarginY(5);
    auto *background = new TtvnGradientPanel(tiles);
    background->setGeometry(tiles->rect());
    background->GradientStyle()->SetDirection(drTopBottom);
    background->GradientStyle()->SetColorBegin(clGray);
    background->GradientStyle()->SetColorEnd(clWhite);
    // The panel fills the whole control, so it goes beneath its sibling widgets instead of
    // covering them.
    background->lower();

    const char *captions[] = {"Farms", "Animals", "Recording sessions", "Batch entry", "Planning", "Printing",
                              "Users", "Groups", "System settings", "Companies",
                              "Completion and ICAR frequency overview", "Conception services"};
    QObject owner;
    // The handler below captures this list by reference and reads it by action index, so it needs
    // one picture per action, in the same order.
    QList<QImage> pictures;
    for (int i = 0; i < 12; ++i)
        pictures << Glyph(i);
    tiles->BeginUpdate();
    for (int i = 0; i < 12; ++i) {
        auto *action = new TtvnMMAction(&owner);
        action->SetCaption(captions[i]);
        action->SetMenuNumber(QString::number(i + 1));
        tiles->TileActions().append(action);
    }
    // The tile's place is found through its action, so the action must be in the list: indexOf
    // gives -1 otherwise, which is no valid picture index. Indexes 2 and 8 (Recording sessions,
    // System settings) get a submenu mark, and index 9 (Companies) is shown disabled.
    tiles->OnSetTileAction = [&](QObject *, TtvnTile *tile) {
        const int i = tiles->TileActions().indexOf(static_cast<TtvnMMAction *>(tile->Action()));
        tile->SetPicture(pictures[i]);
        tile->SetHasSubMenu(i == 2 || i == 8);
        tile->setEnabled(i != 9);
    };
    tiles->EndUpdate();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    tiles->setFocus();
    QTest::keyClick(tiles, Qt::Key_Right);
    QTest::keyClick(tiles, Qt::Key_Down);
    // The wait runs the event loop, so repaints caused by the key presses are handled before the
    // window is grabbed.
    QTest::qWait(100);
    EXPECT_TRUE(main.grab().save(ShotDir() + "/tiles.png"));

    // The same menu at 144 ppi in a smaller window.
    tiles->SetPixelsPerInch(144);
    // No layout links the three widgets, so each is resized by hand; the background comes last
    // because it copies the control's new rectangle.
    main.resize(1300, 700);
    tiles->setGeometry(0, 0, 1300, 700);
    background->setGeometry(tiles->rect());
    QTest::qWait(100);
    EXPECT_TRUE(main.grab().save(ShotDir() + "/tiles-144.png"));
    main.hide();

    struct Shot { const char *File; TMessageDialogRequest Request; };
    TMessageDialogRequest styled;
    styled.Caption = "Farm";
    styled.Message = "The farm has open recording sessions. Close them before you move the farm to another "
                     "milk-recording organisation.\n\nDo you want to close them now?";
    styled.DlgType = mtConfirmation;
    styled.Buttons = {mdbYes, mdbNo, mdbCancel};
    styled.DefaultButton = mdbYes;
    // Both variants start as copies of the styled request, so whatever they don't set again, such
    // as the caption, stays the same.
    TMessageDialogRequest shortOne = styled;
    shortOne.Message = "Save?";
    shortOne.DlgType = mtWarning;
    TMessageDialogRequest plain = styled;
    plain.Styled = false;
    plain.DlgType = mtInformation;
    plain.Message = "The report was sent by e-mail.";
    plain.Buttons = {mdbOK};
    plain.DefaultButton = mdbOK;
    for (const Shot &s : {Shot{"dialog-styled.png", styled}, Shot{"dialog-short.png", shortOne},
                          Shot{"dialog-plain.png", plain}}) {
        TMessageDialogForm form(s.Request);
        // The form is shown without a modal loop, so the test runs on and can grab it with no
        // button pressed.
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QTest::qWait(50);
        EXPECT_TRUE(form.grab().save(ShotDir() + "/" + s.File));
        form.hide();
    }
}
