// Screenshots of the tiles of the partner themes that paint them, in every colour scheme,
// written as PNG files when KRD_SCREENSHOT_DIR names a folder; skipped otherwise. Their menus,
// popups and tool bars are in the menu screenshots.

#include "tvnLookAndFeel.h"
#include "tvnMenuActions.h"
#include "tvnThemes.h"
#include "tvnTileControl.h"

#include <QDir>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

// Builds a window of six tiles for each pair of theme and scheme, shows it and saves a grab of it.
// The sole checks are that the tiles exist, that the window was exposed and that the file was
// written; how the tiles look is left to whoever opens the pictures.
TEST(PartnerScreenshots, Tiles)
{
    const QString dir = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "KRD_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    RegisterThemeClasses();
    // Any non-empty scale factor gives the suffix 144, whatever its value, so a run at another
    // factor than 1.5 gets a misleading name.
    const QString suffix = qEnvironmentVariable("QT_SCALE_FACTOR").isEmpty() ? "96" : "144";
    QImage picture(80, 80, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is handed to a tile.
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(240, 240, 240));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(10, 10, 60, 60));
    }
    struct TCase { const char *Theme; const char *Scheme; };
    const TCase cases[] = {
        {"TtvnThemeTavrin", "Blue"},  {"TtvnThemeTavrin", "Black"}, {"TtvnThemeTavrin", "Silver"},
        {"TtvnThemeTavrin", "Green"}, {"TtvnThemeTavrin", "Gray"},  {"TtvnThemeMirebo", "Skin 1"},
    };
    const char *captions[] = {"Farm overview", "Recording sessions", "Planning", "Printing", "User management",
                              "System settings with a long caption"};
    for (const TCase &c : cases) {
        // Declared before the window, so it is destroyed after it: the actions it owns outlive the
        // tile control that refers to them.
        QObject owner;
        QWidget window;
        window.setWindowTitle("Tiles");
        window.resize(760, 420);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        auto *controller = new TtvnLookAndFeelController(&window);
        controller->SetTheme(c.Theme);
        controller->SetColorScheme(c.Scheme);
        auto *tiles = new TtvnTileControl(&window);
        tiles->setGeometry(0, 0, 760, 420);
        tiles->SetColor(clGray);
        tiles->SetLookAndFeelController(controller);
        tiles->TileSettings()->ShowCaption = true;
        // The tiles are built from the actions when the update closes, so GetTile may be used only
        // after EndUpdate. The count is asserted first because the tiles are dereferenced next.
        tiles->BeginUpdate();
        for (int i = 0; i < 6; ++i) {
            auto *action = new TtvnMMAction(&owner);
            action->SetCaption(captions[i]);
            action->SetMenuNumber(QString::number(i + 1));
            // The fifth tile is disabled, so each picture also shows the disabled colours.
            action->SetEnabled(i != 4);
            tiles->TileActions().append(action);
        }
        tiles->EndUpdate();
        ASSERT_EQ(tiles->TileCount(), 6);
        tiles->GetTile(1)->SetHasSubMenu(true);
        tiles->GetTile(3)->SetHasSubMenu(true);
        tiles->GetTile(2)->SetPicture(picture);   // these themes draw no picture
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        const QString file = QStringLiteral("%1/tiles-%2-%3-%4.png").arg(dir, c.Theme, c.Scheme, suffix);
        EXPECT_TRUE(window.grab().save(file));
    }
}
