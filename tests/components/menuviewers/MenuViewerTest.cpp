// Menu viewers and popup views driven offscreen with QTest: layout in the three modes,
// popup filling, columns and placement, hover and click opening, Escape, closing on a
// press elsewhere, context-menu lookup and the viewer's lifetime.

#include "MenuPaintTestUtils.h"
#include "tvnLookAndFeel.h"
#include "tvnMenuActions.h"
#include "tvnMenuAnimation.h"
#include "tvnMenuEditorEx.h"
#include "tvnMenuUtils.h"
#include "tvnThemes.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace menutest;

namespace {

// Drives live menu viewers with simulated mouse and key events and reads the outcome from the
// items' ViewData, the popups' geometry and painted pixels. The fixture tests build a tree under
// the editor, add its root items to the bar and click or hover item centres; a popup is then
// reached through PopupView of the bar, and a nested one through PopupView of its parent popup.
// The animation clock and ScreenGeometryAt are process-wide hooks that SetUp replaces and TearDown
// puts back. Two tests without the fixture check the column and placement calculations on plain
// numbers.
class TTestMenuBar : public TtvnMenuViewer
{
public:
    using TtvnMenuViewer::TtvnMenuViewer;
    bool IsVertical() const override { return false; }
    // Opening takes a click; hovering switches popups only once ForceOpen is set.
    bool HoverOpensSubMenus() const override { return false; }
    void Add(TtvnBaseItemEx *AItem) { AddMenuItem(AItem); }
};

// A plain mouse move (no button), as the window system sends it.
void MoveTo(QWidget *AWidget, const QPoint &APoint)
{
    QMouseEvent event(QEvent::MouseMove, APoint, AWidget->mapToGlobal(APoint), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(AWidget, &event);
}

void ProcessDeletes()
{
    // Closed popups are freed by deferred deletes, which processEvents leaves alone when no event
    // loop is running, so they are sent explicitly; then the events their destruction caused are
    // handled. Checks that a popup is gone must come after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A window with a menu bar over a menu editor's tree, under a chosen theme.
class MenuViewerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterThemeClasses();
        SetAnimationClock([] { return qint64(1) << 40; });   // every animation ends at its first round
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        controller = new TtvnLookAndFeelController(window.get());
        // The border of 3 and the item height of 22 pixels that later tests calculate with belong
        // to this theme.
        controller->SetTheme(QStringLiteral("TtvnThemeDefault"));
        editor = new TtvnMenuEditorEx(window.get());
        bar = new TTestMenuBar(window.get());
        bar->setGeometry(0, 0, 600, 24);
        bar->setFont(TestFont(12));
        bar->SetLookAndFeelController(controller);
        bar->SetShowMenuNumbers(false);
        other = new QWidget(window.get());
        other->setGeometry(0, 200, 600, 200);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        savedScreenAt = TtvnPopupView::ScreenGeometryAt;
        // A fixed monitor keeps popup placement independent of the machine; tests that need
        // another size replace the hook again.
        TtvnPopupView::ScreenGeometryAt = [](const QPoint &) { return QRect(0, 0, 1280, 1024); };
    }

    void TearDown() override
    {
        // The window goes first, while the fake clock and monitor are still in place for whatever
        // its destruction triggers; the hooks are put back afterwards, since later tests in the
        // process share them.
        window.reset();
        ProcessDeletes();
        SetAnimationClock(nullptr);
        TtvnPopupView::ScreenGeometryAt = savedScreenAt;
    }

    // editor owns the item; AParent decides where it stands in the tree, after the entries added
    // before it.
    TtvnSubMenuItemEx *SubMenu(const QString &ACaption, TtvnComponent *AParent)
    {
        auto *item = new TtvnSubMenuItemEx(editor);
        item->SetCaption(ACaption);
        item->SetParent(AParent);
        return item;
    }
    TtvnMenuItemEx *Plain(const QString &ACaption, TtvnComponent *AParent)
    {
        auto *item = new TtvnMenuItemEx(editor);
        item->SetCaption(ACaption);
        item->SetParent(AParent);
        return item;
    }
    TtvnSeparatorMenuItemEx *Separator(TtvnComponent *AParent)
    {
        auto *item = new TtvnSeparatorMenuItemEx(editor);
        item->SetParent(AParent);
        return item;
    }
    QPoint Centre(TtvnMenuViewer *AView, TtvnBaseItemEx *AItem)
    {
        // PaintRect is in client coordinates, mouse events in widget coordinates. The item must
        // have been laid out in AView, so call this after adding it or opening its popup.
        return AItem->ViewData()->PaintRect.ToQRect().center() + AView->ClientOrigin();
    }
    QStringList Captions(TtvnMenuViewer *AView)
    {
        // Separators become a dash, so one comparison covers order, hidden entries and separators.
        QStringList list;
        for (TtvnBaseItemEx *item : AView->MenuItems().Items())
            list << (item->IsSeparator() ? QStringLiteral("-") : item->Caption());
        return list;
    }

    std::unique_ptr<QWidget> window;
    TtvnLookAndFeelController *controller = nullptr;
    TtvnMenuEditorEx *editor = nullptr;
    TTestMenuBar *bar = nullptr;
    QWidget *other = nullptr;
    std::function<QRect(const QPoint &)> savedScreenAt;
};

} // namespace

// Separators at the start and end are dropped. With hidden B gone three separators meet between A
// and C, and one is left.
TEST_F(MenuViewerFixture, PopupShowsVisibleEntriesWithoutStraySeparators)
{
    TtvnSubMenuItemEx *file = SubMenu("File", editor);
    Separator(file);
    Plain("A", file);
    Separator(file);
    Separator(file);
    Plain("B", file)->SetVisible(false);
    Separator(file);
    Plain("C", file);
    Separator(file);
    bar->Add(file);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, file));
    TtvnPopupView *popup = bar->PopupView();
    ASSERT_TRUE(popup);
    EXPECT_EQ(Captions(popup), QStringList({"A", "-", "C"}));
    // Opening the popup makes it the viewer of the entries; View is compared as the interface type
    // it is stored as.
    for (TtvnBaseItemEx *item : popup->MenuItems().Items())
        EXPECT_EQ(item->ViewData()->View, static_cast<ItvnMenuViewer *>(popup));
    EXPECT_TRUE(file->ViewData()->SubMenuOpen);
    EXPECT_EQ(bar->ActivePopupItem(), file);
}

TEST_F(MenuViewerFixture, EmptySubMenusOpenAnEmptyPopup)
{
    // One sub-menu holds only separators, the other only a hidden entry; both still open a popup,
    // with no items.
    TtvnSubMenuItemEx *seps = SubMenu("Seps", editor);
    Separator(seps);
    Separator(seps);
    TtvnSubMenuItemEx *hidden = SubMenu("Hidden", editor);
    Plain("X", hidden)->SetVisible(false);
    bar->Add(seps);
    bar->Add(hidden);
    for (TtvnSubMenuItemEx *item : {seps, hidden}) {
        // Each round starts with no popup open; the first call finds none to close.
        bar->ClosePopup();
        QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, item));
        ASSERT_TRUE(bar->PopupView());
        EXPECT_EQ(bar->PopupView()->MenuItems().Count(), 0);
        EXPECT_EQ(bar->PopupView()->height(), 2 * 3);   // the default theme's border
    }
}

TEST_F(MenuViewerFixture, ColumnsFollowTheMonitorHeight)
{
    // Twenty items of 22 pixels on a monitor 250 high: 11 (242 < 250) and 9.
    TtvnPopupView::ScreenGeometryAt = [](const QPoint &) { return QRect(0, 0, 1280, 250); };
    TtvnSubMenuItemEx *many = SubMenu("Many", editor);
    for (int i = 0; i < 20; ++i)
        Plain(QStringLiteral("Entry %1").arg(i), many);
    bar->Add(many);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, many));
    TtvnPopupView *popup = bar->PopupView();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->Columns(), 2);
    int first = 0;
    for (TtvnBaseItemEx *item : popup->MenuItems().Items())
        first += item->ViewData()->Column == 1;
    // Eleven items make 242; a twelfth would make 264, over 250.
    EXPECT_EQ(first, 11);
    EXPECT_EQ(popup->ColumnHeight(), 11 * 22);
    // Two borders of 3, two columns and the 6-pixel column separator.
    EXPECT_EQ(popup->width(), 2 * 3 + 2 * popup->ColumnWidth() + 6);
    EXPECT_EQ(popup->height(), 2 * 3 + 11 * 22);
    // Column 2 starts at the top, right of the separator.
    TtvnBaseItemEx *twelfth = popup->MenuItems().GetMenuItem(11);
    // Item rectangles leave out the border, so the first row starts at 0.
    EXPECT_EQ(twelfth->ViewData()->PaintRect, TRect(popup->ColumnWidth() + 6, 0, 2 * popup->ColumnWidth() + 6, 22));
    // The empty space lies under the last column only.
    EXPECT_EQ(popup->MenuRect(), TRect(popup->ColumnWidth() + 6, 9 * 22, popup->ClientWidth(), popup->ClientHeight()));
    // The window stays on the monitor.
    EXPECT_GE(popup->y(), 0);
    // The window is 242 + 6 = 248 high, so it fits at y = 0 to 2.
    EXPECT_LE(popup->y() + popup->height(), 250);
}

// A column's running height has to start with the item that opened it. In the second case 30 + 20
// passes 35, so item 4 opens column 2 at height 20; item 5 would make 40, so it opens column 3.
// Counting from 0 instead, item 5 would seem to fit with 20.
TEST(PopupColumns, LaterColumnsCountTheirFirstItem)
{
    struct Case { QList<int> heights; int monitor; QList<int> columns; int height; };
    const Case cases[] = {
        {QList<int>(20, 20), 250, [] { QList<int> c(12, 1); c += QList<int>(8, 2); return c; }(), 240},
        {{10, 10, 10, 20, 20}, 35, {1, 1, 1, 2, 3}, 30},   // column 2 would otherwise hold 40 of 30
        {{10, 10, 10, 30, 30}, 35, {1, 1, 1, 2, 3}, 30},
        {{300}, 250, {1}, 300},                             // taller than the monitor: still column 1
        {{}, 250, {}, 0},
    };
    for (const Case &c : cases) {
        // Starts at -1 so that an untouched result shows, also for the empty list, where 0 is
        // expected.
        int height = -1;
        const QList<int> columns = CalculatePopupColumns(c.heights, c.monitor, height);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(height, c.height);
        // No column is taller than the window's column height.
        QMap<int, int> sums;
        for (int i = 0; i < columns.size(); ++i)
            sums[columns[i]] += c.heights[i];
        for (int sum : sums)
            EXPECT_LE(sum, height);
    }
}

TEST(PopupPlacement, Table)
{
    const QRect first(0, 0, 800, 600);
    const QRect second(800, 0, 1024, 768);
    struct Case { QRect screen; QPoint anchor; QSize size; bool parentPopup; int parentLeft; int columns; int columnWidth; QPoint offset; QPoint expected; };
    // 560 + 80 passes 600, so y = 600 - 80 = 520; a height of 700 would give -100, so 0 is used.
    // 780 + 50 passes 800, so x = 750, but beside a parent popup it becomes 600 + (2 - 1) * 100 -
    // 50 = 650. On the second monitor the limits are 1824 - 50 = 1774 and 768 - 80 = 688.
    const Case cases[] = {
        {first, {100, 100}, {50, 80}, false, 0, 1, 0, {0, 0}, {100, 100}},
        {first, {100, 560}, {50, 80}, false, 0, 1, 0, {0, 0}, {100, 520}},      // up from the bottom
        {first, {100, 100}, {50, 700}, false, 0, 1, 0, {0, 0}, {100, 0}},       // taller: top kept
        {first, {780, 10}, {50, 80}, false, 0, 1, 0, {0, 0}, {750, 10}},        // against the right edge
        {first, {780, 10}, {50, 80}, true, 600, 2, 100, {0, 0}, {650, 10}},     // left of the parent's last column
        {second, {1800, 740}, {50, 80}, false, 0, 1, 0, {0, 0}, {1774, 688}},   // the anchor's own monitor
        {second, {900, 100}, {50, 80}, false, 0, 1, 0, {2, 3}, {902, 103}},     // the theme's offset
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlacePopup(c.screen, c.anchor, c.size, c.parentPopup, c.parentLeft, c.columns, c.columnWidth, c.offset),
                  c.expected);
}

TEST_F(MenuViewerFixture, PopupOpensOnTheScreenOfItsAnchor)
{
    // Two monitors side by side; the bar sits on the second one.
    TtvnPopupView::ScreenGeometryAt = [](const QPoint &p) {
        return p.x() >= 800 ? QRect(800, 0, 1024, 768) : QRect(0, 0, 800, 600);
    };
    // Three entries and the border make 3 * 22 + 6 = 72, and 700 + 72 passes 768, so the popup
    // cannot simply hang below the bar.
    window->move(1500, 700);
    QTest::qWait(10);
    TtvnSubMenuItemEx *file = SubMenu("File", editor);
    for (int i = 0; i < 3; ++i)
        Plain(QStringLiteral("Entry %1").arg(i), file);
    bar->Add(file);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, file));
    TtvnPopupView *popup = bar->PopupView();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->y() + popup->height(), 768);   // moved up to the second monitor's bottom
    EXPECT_GE(popup->x(), 800);
}

TEST_F(MenuViewerFixture, ItemRectsInTheRootModes)
{
    TtvnMenuEditorEx *tree = editor;
    QList<TtvnBaseItemEx *> items;
    // 5 items and 3 separators across 100 pixels in tool-bar mode: 16, 15, 15, 15, 15 and 8.
    const char *layout = "i-i-ii-i";
    for (const char *c = layout; *c; ++c)
        items << (*c == 'i' ? static_cast<TtvnBaseItemEx *>(Plain("x", tree)) : Separator(tree));
    bar->resize(100, 30);
    bar->SetPaintRootItems(priAsToolbar);
    for (TtvnBaseItemEx *item : items)
        bar->Add(item);
    QList<int> widths;
    int x = 0;
    for (TtvnBaseItemEx *item : items) {
        const TRect r = item->ViewData()->PaintRect;
        // Each rectangle starts where the last one ended: no gaps and no overlap.
        EXPECT_EQ(r.Left, x);
        EXPECT_EQ(r.Height(), 30);
        widths << r.Width();
        x = r.Right;
    }
    // 100 - 3 * 8 = 76 pixels for 5 items is 15 each with 1 left over, which goes to the first.
    EXPECT_EQ(widths, QList<int>({16, 8, 15, 8, 15, 15, 8, 15}));
    EXPECT_EQ(x, 100);

    // Narrower than the separators: items get nothing, never a negative width.
    bar->resize(20, 30);
    // 20 - 3 * 8 leaves -4 to share out.
    for (TtvnBaseItemEx *item : items)
        EXPECT_GE(item->ViewData()->PaintRect.Width(), 0);

    // Menu-bar mode: caption width + 12 each; separators keep their rectangle.
    bar->resize(600, 24);
    bar->SetPaintRootItems(priAsMenu);
    TtvnTheme *theme = controller->MenuTheme();
    // The width has to be measured at the bar's own density and font to match the layout to the
    // pixel.
    QImage measure = Canvas(1, 1, bar->logicalDpiX());
    QPainter p(&measure);
    p.setFont(bar->font());
    EXPECT_EQ(items[0]->ViewData()->PaintRect, TRect(0, 0, theme->MenuItemWidth(&p, "x") + 12, 24));
}

TEST_F(MenuViewerFixture, OnlySeparatorsInToolbarModeDoNotDivideByZero)
{
    // With no plain items the width would be shared among none; the separators still get 8 pixels
    // each, at 0, 8 and 16.
    QList<TtvnBaseItemEx *> seps;
    for (int i = 0; i < 3; ++i)
        seps << Separator(editor);
    bar->SetPaintRootItems(priAsToolbar);
    for (TtvnBaseItemEx *s : seps)
        bar->Add(s);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(seps[i]->ViewData()->PaintRect, TRect(8 * i, 0, 8 * i + 8, 24));
}

TEST_F(MenuViewerFixture, HoverOpensAfterTheDelayOnly)
{
    TtvnSubMenuItemEx *file = SubMenu("File", editor);
    TtvnSubMenuItemEx *recent = SubMenu("Recent", file);
    Plain("One", recent);
    Plain("Close", file);
    bar->Add(file);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, file));
    TtvnPopupView *popup = bar->PopupView();
    ASSERT_TRUE(popup);
    TtvnBaseItemEx *close = popup->MenuItems().GetMenuItem(1);

    // Hover shorter than 400 ms, then away: nothing opens.
    MoveTo(popup, Centre(popup, recent));
    // The hover only starts the timer and notes which item is waiting.
    EXPECT_TRUE(popup->PopupTimerActive());
    EXPECT_EQ(popup->PopupItem(), recent);
    QTest::qWait(150);
    // Moving to a plain entry after 150 ms must drop the pending popup; the waits add up to 150 +
    // 150 + 350 = 650 ms, well past the 400 ms delay.
    MoveTo(popup, Centre(popup, close));
    QTest::qWait(150);
    MoveTo(popup, QPoint(popup->width() + 5, popup->height() + 5));
    QTest::qWait(350);
    EXPECT_FALSE(popup->PopupView());
    EXPECT_FALSE(popup->PopupTimerActive());

    // Staying opens the sub-popup.
    MoveTo(popup, Centre(popup, recent));
    // 400 ms plus 150 ms of slack for a slow machine.
    QTest::qWait(550);
    ASSERT_TRUE(popup->PopupView());
    EXPECT_EQ(popup->ActivePopupItem(), recent);
    EXPECT_EQ(Captions(popup->PopupView()), QStringList({"One"}));
}

TEST_F(MenuViewerFixture, ForceOpenSwitchesPopupsOnHover)
{
    TtvnSubMenuItemEx *file = SubMenu("File", editor);
    Plain("Open", file);
    TtvnSubMenuItemEx *edit = SubMenu("Edit", editor);
    Plain("Copy", edit);
    Plain("Paste", edit);
    bar->Add(file);
    bar->Add(edit);
    // Hovering before any click opens nothing on a bar.
    MoveTo(bar, Centre(bar, edit));
    EXPECT_FALSE(bar->PopupView());
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, file));
    ASSERT_TRUE(bar->PopupView());
    // The click sets ForceOpen; from then on a hover on another root item switches popups at once,
    // so no wait follows the move.
    EXPECT_TRUE(bar->ForceOpen());
    MoveTo(bar, Centre(bar, edit));
    ASSERT_TRUE(bar->PopupView());
    EXPECT_EQ(bar->ActivePopupItem(), edit);
    EXPECT_EQ(Captions(bar->PopupView()), QStringList({"Copy", "Paste"}));
    EXPECT_FALSE(file->ViewData()->SubMenuOpen);
    EXPECT_TRUE(edit->ViewData()->SubMenuOpen);
}

TEST_F(MenuViewerFixture, EscapeClosesTheNewestPopupAndReturnsFocus)
{
    TtvnSubMenuItemEx *file = SubMenu("File", editor);
    TtvnSubMenuItemEx *recent = SubMenu("Recent", file);
    Plain("One", recent);
    bar->Add(file);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, file));
    TtvnPopupView *popup = bar->PopupView();
    ASSERT_TRUE(popup);
    QTest::mouseClick(popup, Qt::LeftButton, {}, Centre(popup, recent));
    // A QPointer turns null when the popup is destroyed, which a raw pointer could not show.
    QPointer<TtvnPopupView> sub = popup->PopupView();
    ASSERT_TRUE(sub);
    QTest::keyClick(sub.data(), Qt::Key_Escape);
    // Closing only schedules the deletion, so the pointer is checked after the deletes are sent.
    ProcessDeletes();
    EXPECT_FALSE(sub);
    ASSERT_TRUE(bar->PopupView());
    EXPECT_FALSE(bar->PopupView()->PopupView());
    // Focus goes to the popup that is now the deepest, so the next key reaches it.
    EXPECT_EQ(QApplication::focusWidget(), bar->PopupView());
    // Escape in the bar closes the deepest popup below it.
    QTest::keyClick(bar, Qt::Key_Escape);
    ProcessDeletes();
    EXPECT_FALSE(bar->PopupView());
}

TEST_F(MenuViewerFixture, PressElsewhereClosesTheChain)
{
    TtvnSubMenuItemEx *file = SubMenu("File", editor);
    Plain("Open", file);
    bar->Add(file);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, file));
    QPointer<TtvnPopupView> popup = bar->PopupView();
    ASSERT_TRUE(popup);
    // A press inside the popup keeps it.
    QTest::mousePress(popup.data(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(bar->PopupView(), popup.data());
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(10, 10));
    ProcessDeletes();
    EXPECT_FALSE(popup);
    EXPECT_FALSE(bar->PopupView());
    EXPECT_FALSE(file->ViewData()->SubMenuOpen);
}

TEST_F(MenuViewerFixture, PlainItemRunsThenTheChainCloses)
{
    TtvnSubMenuItemEx *file = SubMenu("File", editor);
    TtvnSubMenuItemEx *recent = SubMenu("Recent", file);
    TtvnMenuItemEx *one = Plain("One", recent);
    TtvnMenuItemEx *off = Plain("Off", recent);
    // The disabled item's handler counts as well, so a wrongly delivered click would show in runs.
    off->SetEnabled(false);
    int runs = 0;
    one->OnClick = [&](QObject *) { ++runs; };
    off->OnClick = [&](QObject *) { ++runs; };
    bar->Add(file);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, file));
    QTest::mouseClick(bar->PopupView(), Qt::LeftButton, {}, Centre(bar->PopupView(), recent));
    TtvnPopupView *sub = bar->PopupView()->PopupView();
    ASSERT_TRUE(sub);
    QTest::mouseClick(sub, Qt::LeftButton, {}, Centre(sub, off));   // disabled: nothing
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(bar->PopupView());
    QTest::mouseClick(sub, Qt::LeftButton, {}, Centre(sub, one));
    EXPECT_EQ(runs, 1);
    ProcessDeletes();
    EXPECT_FALSE(bar->PopupView());
}

// The search takes the item's own menu, then that of each parent sub-menu from the nearest up,
// then the editor's, else null. The menus are set in such an order that each new one must win over
// the last for b.
TEST_F(MenuViewerFixture, ContextMenuLookup)
{
    QMenu own, parentMenu, editorMenu;
    TtvnSubMenuItemEx *file = SubMenu("File", editor);
    TtvnSubMenuItemEx *recent = SubMenu("Recent", file);
    TtvnMenuItemEx *a = Plain("A", recent);
    TtvnMenuItemEx *b = Plain("B", recent);
    a->SetPopupMenu(&own);
    EXPECT_EQ(TtvnMenuViewer::FindContextMenu(a), &own);
    EXPECT_EQ(TtvnMenuViewer::FindContextMenu(b), nullptr);
    editor->SetPopupMenu(&editorMenu);
    EXPECT_EQ(TtvnMenuViewer::FindContextMenu(b), &editorMenu);
    file->SetPopupMenu(&parentMenu);
    EXPECT_EQ(TtvnMenuViewer::FindContextMenu(b), &parentMenu);
    recent->SetPopupMenu(&own);
    EXPECT_EQ(TtvnMenuViewer::FindContextMenu(b), &own);

    // A right click shows it with the item as its component; the flag holds while it is shown.
    bar->Add(file);
    QTest::mouseClick(bar, Qt::RightButton, {}, Centre(bar, file));
    EXPECT_TRUE(parentMenu.isVisible());
    EXPECT_TRUE(bar->ShowingPopupMenu());
    EXPECT_EQ(parentMenu.property("PopupComponent").value<QObject *>(), file);
    parentMenu.hide();
    EXPECT_FALSE(bar->ShowingPopupMenu());
}

TEST_F(MenuViewerFixture, DestroyedViewersLeaveNoDanglingView)
{
    TtvnSubMenuItemEx *file = SubMenu("File", editor);
    TtvnMenuItemEx *open = Plain("Open", file);
    bar->Add(file);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, file));
    ASSERT_TRUE(bar->PopupView());
    EXPECT_EQ(open->ViewData()->View, static_cast<ItvnMenuViewer *>(bar->PopupView()));
    // Sets MouseOver, so there is a state for the destruction to clear.
    MoveTo(bar->PopupView(), Centre(bar->PopupView(), open));
    delete bar;
    // bar is a child of window, so deleting it here also takes it off the window's list and
    // TearDown does not free it twice; null keeps the old pointer from being used.
    bar = nullptr;
    // The popup goes with the bar, so its entries lose their viewer too.
    EXPECT_EQ(open->ViewData()->View, nullptr);
    EXPECT_FALSE(open->ViewData()->MouseOver);
    EXPECT_EQ(file->ViewData()->View, nullptr);
    // Painting an item without a viewer is harmless.
    QImage image = Canvas(10, 10, 96);
    QPainter p(&image);
    open->Paint(&p);
}

TEST_F(MenuViewerFixture, PaintingWithAndWithoutATheme)
{
    TtvnSubMenuItemEx *file = SubMenu("File", editor);
    bar->Add(file);
    QImage image = bar->PaintBitmap();
    EXPECT_FALSE(BoxOf(image, Rgb(clWindowText)).isEmpty());   // the caption
    // Without a controller the bar falls back to plain colours: button face with black, centred
    // text.
    bar->SetLookAndFeelController(nullptr);
    image = bar->PaintBitmap();
    EXPECT_EQ(At(image, 0, 0), Rgb(clBtnFace));
    const QRect text = BoxOf(image, Rgb(clBlack));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_NEAR(text.center().x(), bar->width() / 2, 6);
}

TEST_F(MenuViewerFixture, TwoColumnPopupPaintsItsSeparatorAndBorder)
{
    controller->SetTheme(QStringLiteral("TtvnThemeTervane"));
    // One column has room for only part of the six entries, so a second one is needed.
    TtvnPopupView::ScreenGeometryAt = [](const QPoint &) { return QRect(0, 0, 1280, 100); };
    TtvnSubMenuItemEx *many = SubMenu("Many", editor);
    for (int i = 0; i < 6; ++i)
        Plain(QStringLiteral("Entry %1").arg(i), many);
    bar->Add(many);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, many));
    TtvnPopupView *popup = bar->PopupView();
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->Columns(), 2);
    const QImage image = popup->PaintBitmap();
    EXPECT_EQ(At(image, 0, 0), Rgb(0xAEA9A6));
    // The two pixels at x and x + 1 are the separator's darker and lighter line; column 2 begins
    // at x + 2.
    const int x = 2 + popup->ColumnWidth();   // border + column 1
    EXPECT_EQ(At(image, x, 10), Rgb(0xC5C5C5));
    EXPECT_EQ(At(image, x + 1, 10), Rgb(0xF5F5F5));
    // Column 2's spine starts at its own left edge.
    EXPECT_EQ(At(image, x + 2 + 2, 10), Rgb(clWindow));
}

TEST_F(MenuViewerFixture, PopupFreedWhileItAnimates)
{
    SetAnimationClock([] { return qint64(0); });   // time stands still: the animation keeps running
    // Fading and sliding are both tried, as the popup may be freed during either.
    for (const bool blend : {true, false}) {
        controller->SetBlend(blend);
        TtvnSubMenuItemEx *file = SubMenu("File", editor);
        Plain("Open", file);
        bar->Add(file);
        QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, file));
        QPointer<TtvnPopupView> popup = bar->PopupView();
        ASSERT_TRUE(popup);
        QCoreApplication::processEvents();   // the posted start
        ASSERT_TRUE(AnimationRunning());
        EXPECT_EQ(AnimatedWindow(), popup.data());
        delete popup.data();
        EXPECT_FALSE(AnimationRunning());
        // A tick or step that arrives late, even with the current generation, must find no window
        // to touch.
        AnimationTick();
        AnimationStep(AnimationGeneration());
        EXPECT_FALSE(bar->PopupView());
        bar->ClosePopup();
    }
}

TEST_F(MenuViewerFixture, SubPopupPastTheRightEdgeOpensLeftOfItsParent)
{
    window->move(0, 0);
    QTest::qWait(10);
    TtvnSubMenuItemEx *file = SubMenu("File", editor);
    TtvnSubMenuItemEx *recent = SubMenu("Recent documents of this farm", file);
    Plain("A rather long document name.pdf", recent);
    bar->Add(file);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, file));
    TtvnPopupView *popup = bar->PopupView();
    ASSERT_TRUE(popup);
    // A monitor that ends just right of the first popup.
    const int right = popup->x() + popup->width() + 20;
    TtvnPopupView::ScreenGeometryAt = [right](const QPoint &) { return QRect(0, 0, right, 1024); };
    QTest::mouseClick(popup, Qt::LeftButton, {}, Centre(popup, recent));
    TtvnPopupView *sub = popup->PopupView();
    ASSERT_TRUE(sub);
    // The parent's last column starts at its x plus the width of the columns before it; the
    // sub-popup ends there. With one column that is the parent's left edge.
    EXPECT_EQ(sub->x(), popup->x() + (popup->Columns() - 1) * popup->ColumnWidth() - sub->width());
    // Without room on the right the first popup keeps to the monitor's right edge.
    bar->ClosePopup();
    ProcessDeletes();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    TtvnPopupView::ScreenGeometryAt = [](const QPoint &) { return QRect(0, 0, 60, 1024); };
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, file));
    ASSERT_TRUE(bar->PopupView());
    // The right edge wins even over the left one: a popup wider than 60 pixels gets a negative x.
    EXPECT_EQ(bar->PopupView()->x() + bar->PopupView()->width(), 60);
}

// A "remove this entry" item frees itself in its own handler, on the bar and in a popup, and a
// sub-menu item does so before its sub-menu would open: nothing is written to the freed item
// afterwards (the sanitizer build aborts on that).
TEST_F(MenuViewerFixture, AnItemThatFreesItselfOnClickIsNotTouchedAfterwards)
{
    // ASender is the clicked item itself, so it dies while its click is still being handled.
    const auto freeSelf = [](QObject *ASender) { delete ASender; };

    QPointer<TtvnMenuItemEx> root = Plain("Remove me", editor);
    root->OnClick = freeSelf;
    bar->Add(root);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, root));
    EXPECT_TRUE(root.isNull());
    // The freed item must also leave the viewer's list, or the next layout would use it.
    EXPECT_EQ(bar->MenuItems().Count(), 0);

    TtvnSubMenuItemEx *file = SubMenu("File", editor);
    QPointer<TtvnMenuItemEx> entry = Plain("Forget this farm", file);
    Plain("Keep", file);
    QPointer<TtvnSubMenuItemEx> gone = SubMenu("Gone", file);
    // Gives Gone an entry, so it really would open a popup if it lived on.
    Plain("Inside", gone);
    entry->OnClick = freeSelf;
    gone->OnClick = freeSelf;
    bar->Add(file);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, file));
    ASSERT_TRUE(bar->PopupView());
    QTest::mouseClick(bar->PopupView(), Qt::LeftButton, {}, Centre(bar->PopupView(), gone));
    EXPECT_TRUE(gone.isNull());
    // Losing Gone leaves its parent popup open, so the other entry can still be clicked there.
    ASSERT_TRUE(bar->PopupView());
    EXPECT_FALSE(bar->PopupView()->PopupView());   // a freed sub-menu opens nothing
    QTest::mouseClick(bar->PopupView(), Qt::LeftButton, {}, Centre(bar->PopupView(), entry));
    EXPECT_TRUE(entry.isNull());
    ProcessDeletes();
    EXPECT_FALSE(bar->PopupView());

    // The same through a command: its handler frees the item that ran it.
    TtvnMMAction forget;
    forget.OnExecute = [](QObject *ASender) {
        // The sender may be the action instead of the item; ActionComponent then names the item
        // that ran it.
        auto *action = dynamic_cast<TCustomAction *>(ASender);
        delete (action ? action->ActionComponent() : ASender);
    };
    QPointer<TtvnMenuItemEx> commanded = Plain("Forget by command", editor);
    commanded->SetAction(&forget);
    bar->Add(commanded);
    QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, commanded));
    EXPECT_TRUE(commanded.isNull());
    // Only File is left: the two others freed themselves.
    EXPECT_EQ(bar->MenuItems().Count(), 1);
}

namespace {

// Notes how each popup window looks at the moment it is first shown.
class TFirstShowWatcher : public QObject
{
public:
    struct TShown
    {
        // Empty when the window has no mask.
        QRect Mask;
        QRect Rect;
        double Opacity = 1.0;
    };
    QList<TShown> Shown;

protected:
    // Installed on the application, so it sees events for all objects; the cast keeps popups only.
    // The state is noted before the popup itself handles the Show event, and the base call lets
    // the event pass on.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Show)
            if (auto *popup = qobject_cast<TtvnPopupView *>(AWatched))
                Shown.append({popup->mask().boundingRect(), popup->rect(), popup->windowOpacity()});
        return QObject::eventFilter(AWatched, AEvent);
    }
};

} // namespace

// Without a compositor the opacity is ignored: a popup that showed before its first animation
// step would flash in full. It is created hidden and first shows already cut to its first
// step (sliding), or at its first opacity (blending).
TEST_F(MenuViewerFixture, APopupFirstShowsAtItsFirstAnimationStep)
{
    qint64 now = 1000;
    // now is captured by reference, so changing it moves the animation's time without waiting.
    SetAnimationClock([&now] { return now; });
    TFirstShowWatcher watcher;
    qApp->installEventFilter(&watcher);
    for (const bool blend : {false, true}) {
        SCOPED_TRACE(blend);
        watcher.Shown.clear();
        controller->SetBlend(blend);
        controller->SetAnimationDirection(adDown);
        TtvnSubMenuItemEx *file = SubMenu("File", editor);
        for (int i = 0; i < 5; ++i)
            Plain(QStringLiteral("Entry %1").arg(i), file);
        bar->Add(file);
        // The animation start has to read 1000 in both rounds; the first left the clock at 1150.
        now = 1000;
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar, file));
        QPointer<TtvnPopupView> popup = bar->PopupView();
        ASSERT_TRUE(popup);
        if (!blend)
            EXPECT_FALSE(popup->isVisible());   // nothing before the first step
        now = 1000 + 10;                       // level 16 of 150 ms
        AnimationTick();
        ASSERT_TRUE(popup->isVisible());
        ASSERT_EQ(watcher.Shown.size(), 1);
        const TFirstShowWatcher::TShown &first = watcher.Shown.first();
        if (blend) {
            // 10 of 150 ms is about 0.07 of the way.
            EXPECT_LT(first.Opacity, 0.2);
        } else {
            // Only the top strip of the first step, never the whole window.
            EXPECT_FALSE(first.Mask.isEmpty());
            EXPECT_EQ(first.Mask.width(), first.Rect.width());
            // A fifteenth of the height is due, about 7 of 5 * 22 + 6 = 116 pixels, below the
            // limit of 29.
            EXPECT_LT(first.Mask.height(), first.Rect.height() / 4);
        }
        now = 1000 + 150;
        AnimationTick();
        EXPECT_FALSE(AnimationRunning());
        EXPECT_TRUE(popup->isVisible());
        // At the end the mask must be gone, or the popup would stay cut.
        EXPECT_TRUE(popup->mask().isEmpty());
        EXPECT_EQ(watcher.Shown.size(), 1);
        bar->ClosePopup();
        ProcessDeletes();
    }
    // The watcher is local, so it is taken off the application before it goes out of scope.
    qApp->removeEventFilter(&watcher);
}
