// Screenshots of menu bars in the three root modes, a popup with a sub-popup, a two-column
// popup and a tool bar in every theme and colour scheme, written as PNG files when
// KRD_SCREENSHOT_DIR names a folder; skipped otherwise.

#include "tvnLookAndFeel.h"
#include "tvnMenuAnimation.h"
#include "tvnMenuEditorEx.h"
#include "tvnThemes.h"
#include "tvnToolBar.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Renders the menus under a fixed list of themes and schemes and saves the pictures; none is
// compared with a reference. For each theme two scenes are built in turn: TShotScene sets up a
// window with three menu bars and a tool bar, simulated clicks and moves open and hover the
// popups, and Shot pastes the window and its popup chain into one image. ScreenGeometryAt is
// shared by the whole process, so the second scene's short monitor has to be undone before the
// next theme.
class TShotMenuBar : public TtvnMenuViewer
{
public:
    using TtvnMenuViewer::TtvnMenuViewer;
    bool IsVertical() const override { return false; }
    // One bar hovers a sub-menu item below to show its hot look, so hovering alone must not open a
    // popup.
    bool HoverOpensSubMenus() const override { return false; }
    void Add(TtvnBaseItemEx *AItem) { AddMenuItem(AItem); }
};

// AKind wraps at 3: 0 gives a circle, 1 a rounded square, 2 a triangle and 3 a circle again, so
// the fourth icon differs from the first by colour only.
QImage Glyph(QColor AColour, int AKind)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AColour.darker(150), 2));
    p.setBrush(AColour);
    if (AKind % 3 == 0)
        p.drawEllipse(QRect(4, 4, 24, 24));
    else if (AKind % 3 == 1)
        p.drawRoundedRect(QRect(5, 5, 22, 22), 4, 4);
    else
        p.drawPolygon(QPolygon({QPoint(16, 3), QPoint(29, 28), QPoint(3, 28)}));
    return image;
}

void MoveTo(QWidget *AWidget, const QPoint &APoint)
{
    // No button is held, so this is a hover and not a drag. sendEvent delivers it at once, without
    // moving the real cursor, so the widget has handled it when MoveTo returns.
    QMouseEvent event(QEvent::MouseMove, APoint, AWidget->mapToGlobal(APoint), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(AWidget, &event);
}

QPoint Centre(TtvnMenuViewer *AView, TtvnBaseItemEx *AItem)
{
    // PaintRect is relative to the client area; ClientOrigin turns it into widget coordinates, as
    // mouse events need. The item must already be laid out in AView.
    return AItem->ViewData()->PaintRect.ToQRect().center() + AView->ClientOrigin();
}

// Window is the only owning pointer here; the rest are created with the window or the editor as
// owner and are never deleted by the scene. MenuBar shows the original tree, so clicks on File,
// Recent and Many must go through it or a popup below it.
struct TShotScene
{
    std::unique_ptr<QWidget> Window;
    TtvnLookAndFeelController *Controller = nullptr;
    TtvnMenuEditorEx *Editor = nullptr;
    TcxImageList *Images = nullptr;
    TShotMenuBar *MenuBar = nullptr;
    TtvnSubMenuItemEx *File = nullptr;
    TtvnSubMenuItemEx *Recent = nullptr;
    TtvnSubMenuItemEx *Many = nullptr;

    // Builds an entry owned by the editor and hangs it under AParent, a sub-menu or the editor
    // itself, in call order. SetParent comes last, when caption, image and shortcut are set.
    TtvnBaseItemEx *Item(TtvnComponent *AParent, const QString &ACaption, int AImage = 0, TShortCut AShortCut = 0)
    {
        auto *item = new TtvnMenuItemEx(Editor);
        item->SetCaption(ACaption);
        item->SetImageIndex(AImage);
        item->SetShortCut(AShortCut);
        item->SetParent(AParent);
        return item;
    }
    TtvnSubMenuItemEx *Sub(TtvnComponent *AParent, const QString &ACaption, int AImage = 0)
    {
        auto *item = new TtvnSubMenuItemEx(Editor);
        item->SetCaption(ACaption);
        item->SetImageIndex(AImage);
        item->SetParent(AParent);
        return item;
    }
    void Separator(TtvnComponent *AParent)
    {
        (new TtvnSeparatorMenuItemEx(Editor))->SetParent(AParent);
    }

    TShotScene(const QString &ATheme, const QString &AScheme)
    {
        Window = std::make_unique<QWidget>();
        Window->setWindowTitle("Menus");
        Window->resize(760, 420);
        QPalette pal = Window->palette();
        pal.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
        Window->setPalette(pal);
        Window->setAutoFillBackground(true);
        Controller = new TtvnLookAndFeelController(Window.get());
        Controller->SetTheme(ATheme);
        Controller->SetColorScheme(AScheme);
        Controller->SetBlend(false);
        Editor = new TtvnMenuEditorEx(Window.get());
        Images = new TcxImageList(Window.get(), 16, 16);
        const QColor colours[] = {QColor(200, 60, 50), QColor(40, 120, 200), QColor(60, 160, 80), QColor(220, 160, 30)};
        for (int i = 0; i < 4; ++i)
            Images->Add(Glyph(colours[i], i));

        File = Sub(Editor, "File", 0);
        Item(File, "New", 0, 0x4000 | 'N');
        Item(File, "Open...", 1, 0x4000 | 'O');
        Recent = Sub(File, "Recent files", 2);
        Item(Recent, "Farm overview.pdf", 1);
        Item(Recent, "Planning week 12.pdf", 1);
        Item(Recent, "Sessions.pdf", 1);
        Separator(File);
        Item(File, "Save", 3, 0x4000 | 'S');
        Item(File, "Save as...", 3)->SetEnabled(false);
        Separator(File);
        Item(File, "Exit", 0);
        TtvnSubMenuItemEx *edit = Sub(Editor, "&Edit", 1);
        Item(edit, "Copy", 1);
        Many = Sub(Editor, "Many", 2);
        // Sixteen entries overflow the 330-pixel monitor of the column shot once an entry is 21
        // pixels high (16 * 21 = 336).
        for (int i = 1; i <= 16; ++i)
            Item(Many, QStringLiteral("Entry number %1").arg(i), i % 4);
        auto *help = new TtvnMenuItemEx(Editor);
        help->SetCaption("Help");
        help->SetImageIndex(3);
        help->SetParent(Editor);
        Separator(Editor);
        auto *off = new TtvnMenuItemEx(Editor);
        off->SetCaption("Offline");
        off->SetImageIndex(2);
        off->SetEnabled(false);
        off->SetParent(Editor);

        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        const TPaintRootItems modes[] = {priAsMenu, priAsToolbar, priAsSubItems};
        const int heights[] = {24, 52, 24};
        int y = 0;
        for (int m = 0; m < 3; ++m) {
            auto *bar = new TShotMenuBar(Window.get());
            bar->setFont(font);
            bar->SetPaintRootItems(modes[m]);
            bar->SetDrawOwnBackground(true);
            bar->SetShowMenuNumbers(false);
            bar->SetLookAndFeelController(Controller);
            bar->SetImages(Images);
            // In tool-bar mode the items share out the bar's width: here (460 - 8) / 5, about 90
            // pixels each, beside one separator. The bars start at y = 0, 30 and 88.
            bar->setGeometry(0, y, m == 1 ? 460 : 760, heights[m]);
            y += heights[m] + 6;
            if (m == 0)
                MenuBar = bar;
        }
        // Items belong to one viewer at a time: each bar gets the same tree's root items
        // shown by this scene's first bar; the others show copies.
        for (TtvnBaseItemEx *item : Editor->Items()->Items())
            MenuBar->Add(item);
        // Children come in creation order, so bars[0] is MenuBar and bars[1] is the tool-bar-mode
        // bar.
        const QList<TShotMenuBar *> bars = Window->findChildren<TShotMenuBar *>();
        for (int b = 1; b < bars.size(); ++b) {
            auto *copies = new TtvnMenuEditorEx(Window.get());
            for (TtvnBaseItemEx *item : Editor->Items()->Items()) {
                // Separators are sorted out first, then sub-menus; anything else becomes a plain
                // item. Only the root level is copied, so the copied sub-menus have no entries and
                // filled popups open from MenuBar alone.
                TtvnBaseItemEx *copy = item->IsSeparator() ? static_cast<TtvnBaseItemEx *>(new TtvnSeparatorMenuItemEx(copies))
                                       : qobject_cast<TtvnSubMenuItemEx *>(item) ? static_cast<TtvnBaseItemEx *>(new TtvnSubMenuItemEx(copies))
                                                                                 : new TtvnMenuItemEx(copies);
                copy->SetCaption(item->Caption());
                copy->SetImageIndex(item->ImageIndex());
                copy->SetEnabled(item->Enabled());
                copy->SetParent(copies);
                bars[b]->Add(copy);
            }
        }
        // Hover the second item of the tool-bar-mode bar.
        TShotMenuBar *toolMode = bars.size() > 1 ? bars[1] : nullptr;
        if (toolMode && toolMode->MenuItems().Count() > 1)
            MoveTo(toolMode, Centre(toolMode, toolMode->MenuItems().GetMenuItem(1)));

        auto *tools = new TtvnToolBar(Window.get());
        tools->setFont(font);
        // Below where the popups open, so it shows whole.
        tools->setGeometry(0, 370, 760, 36);
        tools->SetLookAndFeelController(Controller);
        tools->ToolButtonSettings()->ShowButtonCaption = true;
        auto *menu = new QMenu(Window.get());
        menu->addAction("One");
        const char *captions[] = {"New", "Open", "Print", "Export", "Delete"};
        // Buttons 0 and 1 are plain, 2 drops a menu, 3 is split and 4 is disabled. The image index
        // wraps, so button 4 reuses icon 0.
        for (int i = 0; i < 5; ++i) {
            auto *button = new TtvnToolButton;
            button->SetCaption(captions[i]);
            button->SetImages(Images);
            button->SetImageIndex(i % 4);
            if (i == 2)
                button->SetDropdownMenu(menu);
            if (i == 3) {
                button->SetKind(tbkSplit);
                button->SetSplitDropdownMenu(menu);
            }
            if (i == 4)
                button->setEnabled(false);
            tools->AddToolbarControl(button);
        }
        auto *right = new TtvnToolButton;
        right->SetCaption("Help");
        right->SetImages(Images);
        right->SetImageIndex(3);
        right->SetAlignment(tbaRight);
        right->SetDown(true);
        tools->AddToolbarControl(right);

        Window->show();
        Window->activateWindow();
        // EXPECT, not ASSERT: a fatal assertion returns from its function, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }

    // The window with its open popups drawn where they stand.
    QImage Shot()
    {
        // A running popup animation is ended and pending events are handled first, so the grabs
        // show settled windows.
        StopWindowAnimation(nullptr);
        QCoreApplication::processEvents();
        const qreal dpr = Window->devicePixelRatioF();
        QRect area(Window->mapToGlobal(QPoint(0, 0)), Window->size());
        QList<TtvnPopupView *> popups;
        // Walks the chain from the bar's popup to the deepest one; this order later paints
        // sub-popups over their parents.
        for (TtvnPopupView *p = MenuBar->PopupView(); p; p = p->PopupView()) {
            popups << p;
            area |= QRect(p->pos(), p->size());
        }
        // Sizes are logical and the image needs device pixels: 760 x 420 at a ratio of 1.5 becomes
        // 1140 x 630.
        QImage image(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(QColor(0x80, 0x80, 0x80));
        QPainter painter(&image);
        // Screen positions are shifted by the area's corner. With the window at x = 100 and a
        // popup at 90, the area starts at 90 and the window is drawn at 10.
        painter.drawPixmap(Window->mapToGlobal(QPoint(0, 0)) - area.topLeft(), Window->grab());
        for (TtvnPopupView *p : popups)
            painter.drawPixmap(p->pos() - area.topLeft(), p->grab());
        return image;
    }
};

} // namespace

TEST(MenuScreenshots, ThemesAndSchemes)
{
    const QString dir = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "KRD_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    RegisterThemeClasses();
    // Any value of QT_SCALE_FACTOR gives the suffix 144; the value itself is not read.
    const QString suffix = qEnvironmentVariable("QT_SCALE_FACTOR").isEmpty() ? "96" : "144";
    struct TCase { const char *Theme; const char *Scheme; };
    const TCase cases[] = {
        {"TtvnThemeDefault", "Default"}, {"TtvnThemeTervane", "Blue"},   {"TtvnThemeTervane", "Black"},
        {"TtvnThemeTervane", "Silver"},  {"TtvnThemeTervane", "Green"}, {"TtvnThemeTervane", "Gray"},
        {"TtvnThemeKRD", "Blue"},
        {"TtvnThemeOstrel", "Morvik"},   {"TtvnThemeOstrel", "Delsano"}, {"TtvnThemeOstrel", "Rostam"},
        {"TtvnThemeTavrin", "Blue"},     {"TtvnThemeTavrin", "Black"},   {"TtvnThemeTavrin", "Silver"},
        {"TtvnThemeTavrin", "Green"},    {"TtvnThemeTavrin", "Gray"},
        {"TtvnThemeQuellan", "Brennik"}, {"TtvnThemeQuellan", "Feldmar"}, {"TtvnThemeMirebo", "Skin 1"},
    };
    const auto screenAt = TtvnPopupView::ScreenGeometryAt;
    for (const TCase &c : cases) {
        // All four parts are filled in by one call, giving for example menus-TtvnThemeKRD-Blue-96
        // in the chosen folder.
        const QString base = QStringLiteral("%1/menus-%2-%3-%4").arg(dir, c.Theme, c.Scheme, suffix);
        {
            // A popup with a sub-popup.
            TShotScene scene(c.Theme, c.Scheme);
            QTest::mouseClick(scene.MenuBar, Qt::LeftButton, {}, Centre(scene.MenuBar, scene.File));
            TtvnPopupView *popup = scene.MenuBar->PopupView();
            ASSERT_TRUE(popup);
            // A click opens the sub-popup at once, without the hover delay.
            QTest::mouseClick(popup, Qt::LeftButton, {}, Centre(popup, scene.Recent));
            ASSERT_TRUE(popup->PopupView());
            MoveTo(popup->PopupView(), Centre(popup->PopupView(), popup->PopupView()->MenuItems().GetMenuItem(1)));
            EXPECT_TRUE(scene.Shot().save(base + "-popups.png"));
        }
        {
            // Two columns on a short monitor.
            TtvnPopupView::ScreenGeometryAt = [](const QPoint &) { return QRect(0, 0, 1600, 330); };
            TShotScene scene(c.Theme, c.Scheme);
            // The pretend monitor starts at (0, 0), so the window moves there to keep the popup's
            // anchor on it.
            scene.Window->move(0, 0);
            QTest::mouseClick(scene.MenuBar, Qt::LeftButton, {}, Centre(scene.MenuBar, scene.Many));
            TtvnPopupView *popup = scene.MenuBar->PopupView();
            ASSERT_TRUE(popup);
            EXPECT_EQ(popup->Columns(), 2);
            MoveTo(popup, Centre(popup, popup->MenuItems().GetMenuItem(12)));
            EXPECT_TRUE(scene.Shot().save(base + "-columns.png"));
            // The next theme's first scene needs the real monitor again.
            TtvnPopupView::ScreenGeometryAt = screenAt;
        }
    }
}
