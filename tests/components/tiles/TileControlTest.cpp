// The tile control: layout passes at 96 and 144 ppi, keyboard moves, clicks, the
// synchronisation with the commands, the paint record, the hover fade and painted pixels.

#include "tvnMenuUtils.h"
#include "tvnTheme.h"
#include "tvnThemeKRD.h"
#include "tvnThemes.h"
#include "tvnTileControl.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A main window of the given width holding a tile control with a client area of the
// given size.
struct TFixture
{
    // The two widths do different work: AMainWidth selects the starting tile size, while the
    // client area decides how many tiles fit in a row and how far they must shrink.
    TFixture(int AMainWidth, int AClientWidth, int AClientHeight, int APpi, int ATiles, int AMargin = 5)
    {
        Main.resize(AMainWidth, 1000);
        Control = new TtvnTileControl(&Main);
        Control->SetPixelsPerInch(APpi);
        Control->setGeometry(0, 0, AClientWidth, AClientHeight);
        Control->SetTileMarginX(AMargin);
        Control->SetTileMarginY(AMargin);
        // The tiles are created from the action list at EndUpdate, so the whole list is filled
        // inside one update.
        Control->BeginUpdate();
        for (int i = 0; i < ATiles; ++i) {
            auto *action = new TtvnMMAction(&Owner);
            action->SetCaption(QStringLiteral("Tile %1").arg(i + 1));
            action->SetMenuNumber(QString::number(i + 1));
            // The handler keeps the fixture's address and the zero-based index, so the fixture
            // must stay where it was built. Clicked holds 0 for the tile captioned "Tile 1".
            action->OnExecute = [this, i](QObject *) { Clicked.append(i); };
            Actions.append(action);
            Control->TileActions().append(action);
        }
        Control->EndUpdate();
    }
    // The bounds are relative to the tile control. GetTile throws for an index outside the list,
    // so a missing tile ends the test instead of giving an empty rectangle.
    QRect Bounds(int i) const { return Control->GetTile(i)->geometry(); }

    // Declared before Main on purpose of order: members are destroyed in reverse, so the window
    // with its tiles goes first and the actions those tiles show go last.
    QObject Owner;
    QWidget Main;
    TtvnTileControl *Control;
    QList<TtvnMMAction *> Actions;
    QList<int> Clicked;
};

// The event is delivered directly and handled before the call returns, so the control needs
// neither a visible window nor the keyboard focus. No key release follows.
void Press(TtvnTileControl *c, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(c, &e);
}

// Returns a list rather than one index so that a test can tell no frame, one frame and several
// frames apart.
QList<int> FocusedTiles(TtvnTileControl *c)
{
    QList<int> result;
    for (int i = 0; i < c->TileCount(); ++i)
        if (c->GetTile(i)->IsFocused())
            result << i;
    return result;
}

} // namespace

TEST(TileLayout, SizeAndMarginTable)
{
    // Size and margin step with the width of the main window: 240 x 160 at 1600, then 0.9, 0.75
    // and 0.65 of it. The pairs 1440/1439 and 1280/1279 pin down where the lower steps begin.
    struct Case { int MainWidth; int Ppi; int W, H; int Margin; };
    const Case cases[] = {
        {1700, 96, 240, 160, 5},  {1600, 96, 240, 160, 5},
        {1500, 96, 216, 144, 5},  // 5 x 0.9 lies just above 4.5
        {1440, 96, 216, 144, 5},  {1439, 96, 180, 120, 4}, {1280, 96, 180, 120, 4},
        {1279, 96, 156, 104, 3},  {800, 96, 156, 104, 3},
        {1700, 144, 360, 240, 8}, // MulDiv(5, 144, 96) = 7.5 -> 8
        {1500, 144, 324, 216, 8}, {1300, 144, 270, 180, 6}, {1000, 144, 234, 156, 5},
        {1500, 120, 270, 180, 6},
    };
    // The margin takes the width factor first and the resolution second, rounding each time. For
    // 1500 at 144 ppi, 5 x 0.9 gives 5, then 7.5 gives 8; the other order would end at 8 x 0.9 =
    // 7.2, which is 7.
    for (const Case &c : cases) {
        // A client area of 4000 x 3000 holds three tiles at their largest size, so nothing shrinks
        // and the table shows the starting values.
        TFixture f(c.MainWidth, 4000, 3000, c.Ppi, 3);
        SCOPED_TRACE(testing::Message() << c.MainWidth << " @ " << c.Ppi);
        EXPECT_EQ(f.Control->TileMargin(), QPoint(c.Margin, c.Margin));
        EXPECT_EQ(f.Bounds(0), QRect(c.Margin, c.Margin, c.W, c.H));
        EXPECT_EQ(f.Bounds(1), QRect(2 * c.Margin + c.W, c.Margin, c.W, c.H));
        EXPECT_EQ(f.Control->TileMaxInRow(), 4);
        // Rows counts the row breaks, not the rows: three tiles in one row give 0, seven tiles in
        // two rows give 1.
        EXPECT_EQ(f.Control->Rows(), 0);
    }
}

// Each shrinking step takes 2 pixels off both sides, so 240 x 160 reaches 234 x 154 after three.
// Five tiles then end at 5 + 4 x 239 + 234 = 1195, inside 1200. At 236 they would end at 1205, and
// the third row this forces would pass the bottom.
TEST(TileLayout, TenTilesShrinkUntilFivePerRowFit)
{
    TFixture f(1600, 1200, 400, 96, 10);
    // For ten tiles the limit per row is 99 instead of 4, so in practice the client width alone
    // decides where a row ends.
    EXPECT_EQ(f.Control->TileMaxInRow(), 99);
    for (int i = 0; i < 10; ++i) {
        const int col = i % 5, row = i / 5;
        EXPECT_EQ(f.Bounds(i), QRect(5 + col * 239, 5 + row * 159, 234, 154)) << i;
        EXPECT_EQ(f.Control->GetTile(i)->TilePos(), QPoint(col, row)) << i;
    }
    EXPECT_EQ(f.Bounds(9).y() + f.Bounds(9).height(), 318);
    // A full last row still counts its break, which makes this 2 although the tiles occupy rows 0
    // and 1. The keyboard moves depend on this value.
    EXPECT_EQ(f.Control->Rows(), 2);   // the last tile ended a full row
}

TEST(TileLayout, SameExampleAt144PpiScalesTheStart)
{
    // 1200 x 400 at 144 ppi: 360 x 240 tiles, margins 8; three fit per row by width, two
    // rows would need 8 + 248 + 240 = 496 > 400, so the tiles shrink until two rows fit
    // (height < 400 - 16 - 8 -> 186) and then five fit in a row once 5 x (w + 8) + 8 <= 1200.
    TFixture f(1600, 1200, 400, 144, 10);
    const QRect first = f.Bounds(0);
    EXPECT_EQ(first.topLeft(), QPoint(8, 8));
    EXPECT_EQ(first.width() - first.height(), 120);   // both shrink by the same steps
    const QRect last = f.Bounds(9);
    EXPECT_LT(last.y() + last.height(), 400);
    // The first pass with all tiles above the bottom is the one kept: one step larger fails.
    const int w = first.width(), h = first.height();
    // A replay of the layout pass with tiles one step larger, w + 2 by h + 2. The variable col is
    // the one-based column of the tile to be placed next.
    int x = 8, y = 8, col = 1;
    bool fits = true;
    for (int i = 0; i < 10 && fits; ++i) {
        // The top is saved first because the wrap below already moves y on to the row of the next
        // tile.
        const int top = y;
        x += w + 2 + 8;
        // The wrap looks at the right edge of the next tile: if that would pass 1200, the tile
        // starts a new row at the left margin.
        if (++col > 99 || 1200 < x + w + 2) { x = 8; y += h + 2 + 8; col = 1; }
        fits = top + h + 2 < 400;
    }
    EXPECT_FALSE(fits);
}

TEST(TileLayout, OversizedSingleTileShrinksBelowTheClientHeight)
{
    // Only the height ends the shrinking here. The tile stops at 94 pixels high while it is still
    // 174 wide in a client area of 100, because the first tile of a row is placed whatever its
    // width.
    TFixture f(1600, 100, 100, 96, 1);
    EXPECT_EQ(f.Bounds(0), QRect(5, 5, 174, 94));   // 5 + 94 < 100, 5 + 96 is not

    TFixture g(1600, 100, 1, 96, 1, 0);   // nothing fits: stops once the height reaches 0
    EXPECT_LE(g.Bounds(0).height(), 2);
    // Both sides lose the same amount at each step, so the starting difference of 240 - 160 = 80
    // survives even when the height has run down to nothing.
    EXPECT_EQ(g.Bounds(0).width() - g.Bounds(0).height(), 80);
}

// The client area is narrower than one tile. The check for a new row concerns the tile that
// follows, so each row still receives one tile, at a distance of 160 + 5 = 165 from the row above.
TEST(TileLayout, WideTileStillTakesTheFirstColumn)
{
    TFixture f(1600, 200, 2000, 96, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.Bounds(i), QRect(5, 5 + i * 165, 240, 160)) << i;
    // A row break follows each of the three tiles, the last one included.
    EXPECT_EQ(f.Control->Rows(), 3);
}

TEST(TileKeys, MovesOverSevenTiles)
{
    // 4 tiles in row 0, 3 in row 1.
    TFixture f(1600, 1200, 400, 96, 7);
    // The steps below assume this arrangement. Four full-size tiles end at 5 + 3 x 245 + 240 =
    // 980, and a fifth would end at 1225, beyond the 1200 available.
    ASSERT_EQ(f.Control->Rows(), 1);
    // Expected is the column and row after the key. The steps run on one control, so each starts
    // where the one before it ended.
    struct Step { int Key; QPoint Expected; };
    const Step steps[] = {
        {Qt::Key_Left, {0, 0}},  {Qt::Key_Up, {0, 0}},     {Qt::Key_Right, {1, 0}}, {Qt::Key_Right, {2, 0}},
        {Qt::Key_Right, {3, 0}}, {Qt::Key_Right, {3, 0}},  // no tile at (4, 0)
        {Qt::Key_Down, {2, 1}},  // row 1 is shorter: its last tile
        {Qt::Key_Down, {2, 1}},  // from row FRows nothing
        {Qt::Key_Right, {2, 1}}, {Qt::Key_Up, {2, 0}},     {Qt::Key_Left, {1, 0}},  {Qt::Key_Down, {1, 1}},
        {Qt::Key_Left, {0, 1}},  {Qt::Key_Tab, {0, 1}},    {Qt::Key_A, {0, 1}},
    };
    // Down from column 3 goes to the shorter row's last tile instead of being refused, and Up from
    // there keeps column 2: the column left behind is not remembered.
    for (const Step &s : steps) {
        Press(f.Control, s.Key);
        EXPECT_EQ(f.Control->FocusedTile(), s.Expected) << s.Key;
    }
    // The last position is column 0 of row 1, which is tile 1 x 4 + 0 = 4.
    EXPECT_EQ(FocusedTiles(f.Control), QList<int>{4});
}

TEST(TileKeys, DownAfterAFullLastRowLeavesNoFrame)
{
    TFixture f(1600, 1200, 400, 96, 10);
    Press(f.Control, Qt::Key_Right);
    Press(f.Control, Qt::Key_Right);
    EXPECT_EQ(FocusedTiles(f.Control), QList<int>{2});
    Press(f.Control, Qt::Key_Down);
    EXPECT_EQ(FocusedTiles(f.Control), QList<int>{7});
    // Down is allowed while the row is below Rows. Ten tiles in two full rows give Rows = 2, so
    // the position can move from row 1 to row 2, where no tile stands to carry the frame.
    Press(f.Control, Qt::Key_Down);
    EXPECT_EQ(f.Control->FocusedTile(), QPoint(2, 2));
    EXPECT_TRUE(FocusedTiles(f.Control).isEmpty());
    Press(f.Control, Qt::Key_Return);   // nothing focused: only the frames
    EXPECT_TRUE(f.Clicked.isEmpty());
}

TEST(TileKeys, EnterClicksTheFocusedTileUnlessAllAreDisabled)
{
    TFixture f(1600, 1200, 400, 96, 7);
    Press(f.Control, Qt::Key_Return);    // no frame yet: only the frames are refreshed
    EXPECT_TRUE(f.Clicked.isEmpty());
    // The first Enter puts the frame on tile 0 without running it. Only a tile that already shows
    // the frame is clicked.
    EXPECT_EQ(FocusedTiles(f.Control), QList<int>{0});
    Press(f.Control, Qt::Key_Down);
    Press(f.Control, Qt::Key_Return);
    EXPECT_EQ(f.Clicked, QList<int>{4});
    // The frame stays where it is, but Enter no longer reaches the action: the list of clicks
    // keeps its single entry.
    f.Control->SetDisableAllButtons(true);
    Press(f.Control, Qt::Key_Return);
    EXPECT_EQ(f.Clicked, QList<int>{4});

    // Losing the focus clears every frame.
    f.Main.show();
    f.Control->setFocus();
    // The event is sent by hand so that the result does not depend on whether the window system
    // really moves the focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(f.Control, &out);
    EXPECT_TRUE(FocusedTiles(f.Control).isEmpty());
}

TEST(TileMouse, ClickRunsTheTileUnlessAllAreDisabled)
{
    TFixture f(1600, 1200, 400, 96, 3);
    f.Main.show();
    // The simulated clicks go to a real window, which has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Main));
    QTest::mouseClick(f.Control->GetTile(1), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(f.Clicked, QList<int>{1});
    f.Control->SetDisableAllButtons(true);
    QTest::mouseClick(f.Control->GetTile(2), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(f.Clicked, QList<int>{1});
    f.Control->SetDisableAllButtons(false);
    // A handler of its own runs instead of the action.
    int own = 0;
    // The handler belongs to this one tile. While it is set, the action's OnExecute is not called,
    // which is why the list of clicks stays at one entry.
    f.Control->GetTile(2)->OnClick = [&](QObject *) { ++own; };
    QTest::mouseClick(f.Control->GetTile(2), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(own, 1);
    EXPECT_EQ(f.Clicked, QList<int>{1});
    // Pressing the control itself lays out and takes the focus.
    QTest::mouseClick(f.Control, Qt::LeftButton, {}, QPoint(1190, 390));
    // The point (1190, 390) lies right of the last tile, which ends at 5 + 2 x 245 + 240 = 735, so
    // the press reached the control itself.
    EXPECT_TRUE(f.Control->hasFocus());
}

TEST(TileSync, TilesFollowTheCommands)
{
    TFixture f(1600, 1200, 400, 96, 0);
    QList<TtvnTile *> seen;
    // The hook runs once for each tile that receives its action, in index order, so the recorded
    // pointers can be compared with the tiles by position.
    f.Control->OnSetTileAction = [&](QObject *sender, TtvnTile *tile) {
        EXPECT_EQ(sender, f.Control);
        seen << tile;
    };
    TtvnMMAction a1, a2, a3;
    a1.SetCaption("One");
    a2.SetCaption("Two");
    a3.SetCaption("Three");
    f.Control->BeginUpdate();
    f.Control->TileActions() = {&a1, &a2, &a3};
    // TileActions returns the list itself. Changing it does not touch the tiles; that is left to
    // EndUpdate.
    EXPECT_EQ(f.Control->TileCount(), 0);   // nothing until EndUpdate
    f.Control->EndUpdate();
    ASSERT_EQ(f.Control->TileCount(), 3);
    EXPECT_EQ(seen.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(seen[i], f.Control->GetTile(i));
    EXPECT_EQ(f.Control->GetTile(1)->Caption(), "Two");
    EXPECT_EQ(f.Control->GetTile(2)->Action(), &a3);
    TtvnTile *first = f.Control->GetTile(0);

    f.Control->BeginUpdate();
    f.Control->TileActions() = {&a3};
    f.Control->EndUpdate();
    ASSERT_EQ(f.Control->TileCount(), 1);
    // Tiles are reused by position and not matched by action: the tile that showed "One" now shows
    // "Three", and the surplus is removed from the end. A pointer to a tile therefore does not
    // identify a command.
    EXPECT_EQ(f.Control->GetTile(0), first);   // freed from the end
    EXPECT_EQ(f.Control->GetTile(0)->Caption(), "Three");
    EXPECT_THROW(f.Control->GetTile(1), EArgumentOutOfRangeException);
    EXPECT_THROW(f.Control->GetTile(-1), EArgumentOutOfRangeException);
}

TEST(TileSync, HandMadeTilesStayAndExchangeKeepsPositions)
{
    TFixture f(1600, 1200, 400, 96, 0);
    // The action list is empty here, yet EndUpdate keeps the tiles, since AddTile put them there
    // and not an action.
    f.Control->BeginUpdate();
    for (int i = 0; i < 3; ++i) {
        auto *tile = new TtvnTile(f.Control, f.Control);
        tile->SetCaption(QString::number(i));
        f.Control->AddTile(tile);
    }
    f.Control->EndUpdate();
    ASSERT_EQ(f.Control->TileCount(), 3);
    TtvnTile *t0 = f.Control->GetTile(0);
    TtvnTile *t2 = f.Control->GetTile(2);
    const QRect r0 = t0->geometry(), r2 = t2->geometry();
    EXPECT_EQ(r0.topLeft(), QPoint(5, 5));
    // The exchange swaps the places in the list only. Both tiles keep their bounds until the next
    // layout.
    f.Control->ExchangeControls(0, 2);
    EXPECT_EQ(f.Control->GetTile(0), t2);
    EXPECT_EQ(t0->geometry(), r0);
    EXPECT_EQ(t2->geometry(), r2);
    f.Control->UpdateTileLayout();
    // The layout calculates the bounds and this call moves the tiles to them, so the two belong
    // together in this order. The tile now at index 0 then takes the first position.
    f.Control->ApplyTileBounds();
    EXPECT_EQ(t2->geometry(), r0);
    f.Control->ClearTiles();
    EXPECT_EQ(f.Control->TileCount(), 0);
}

TEST(TilePaintData, FromTheTileAndItsCommand)
{
    // ItemRect is the tile less 3 pixels on each side, so Width is 6 more than the width that
    // counts. From the font's 10 points the size grows by 1 from 120, by 2 from 160 and by 3 from
    // 200: 166 - 6 = 160 gives 12, while 165 gives 11.
    struct Case { int Width; const char *Number; int Expected; int FontSize; };
    const Case cases[] = {
        {206, "3", 3, 13},     // ItemRect 200 wide: +3
        {205, "12", 12, 12},   // 199: +2
        {166, "1.2", 0, 12},   // not a number: 0, no number shown
        {165, "", 0, 11},
        {126, "7", 7, 11},
        {125, "7", 7, 10},
    };
    for (const Case &c : cases) {
        TFixture f(1600, 1200, 400, 96, 0);
        TtvnMMAction action;
        action.SetMenuNumber(c.Number);
        action.SetCaption("Farms");
        TActionList list;
        TCustomImageList images;
        // The tile has no image list of its own. It finds the images through its action and the
        // list that action belongs to.
        list.SetImages(&images);
        action.SetActionList(&list);
        auto *tile = new TtvnTile(f.Control, f.Control);
        QFont font("DejaVu Sans");
        font.setPointSize(10);
        font.setBold(true);
        tile->setFont(font);
        tile->SetAction(&action);
        tile->setGeometry(0, 0, c.Width, 100);
        tile->SetHasSubMenu(true);
        f.Control->TileSettings()->ShowCaption = true;
        const TtvnItemPaintData d = tile->PaintData();
        EXPECT_EQ(d.ItemRect, TRect(3, 3, c.Width - 3, 97));
        EXPECT_EQ(d.MenuNumber, c.Expected) << c.Number;
        EXPECT_EQ(tile->MenuNumber(), c.Expected);
        // A number is shown from 1 upwards. Text that is not a whole number and empty text both
        // become 0, which hides it.
        EXPECT_EQ(d.ShowMenuNumbers, c.Expected >= 1);
        EXPECT_EQ(d.FontSize, c.FontSize) << c.Width;
        EXPECT_EQ(d.FontStyle, TFontStyles(fsBold));
        EXPECT_EQ(d.Caption, "Farms");
        EXPECT_EQ(d.Images, &images);
        EXPECT_TRUE(d.ShowMenuCaptions);
        EXPECT_TRUE(d.ShowMenuImages);
        EXPECT_TRUE(d.HasChilds);
        EXPECT_TRUE(d.Enabled);
        EXPECT_FALSE(d.Selected);
        EXPECT_EQ(d.BGGradientDirection, gdVertical);
        EXPECT_EQ(d.Lighten, 0);
    }
    // Without a command: no images and no number from one.
    TFixture f(1600, 1200, 400, 96, 0);
    auto *tile = new TtvnTile(f.Control, f.Control);
    tile->setGeometry(0, 0, 200, 100);
    const TtvnItemPaintData d = tile->PaintData();
    EXPECT_EQ(d.Images, nullptr);
    // -1 stands for no command at all, as opposed to the 0 of a command whose number cannot be
    // read. Both keep the number hidden.
    EXPECT_EQ(d.MenuNumber, -1);
    EXPECT_FALSE(d.ShowMenuNumbers);
}

TEST(TileActionLink, FollowsTheCommandWhileShowingItsValue)
{
    TFixture f(1600, 1200, 400, 96, 0);
    TtvnMMAction action;
    action.SetImageIndex(2);
    auto *tile = new TtvnTile(f.Control, f.Control);
    tile->SetAction(&action);
    EXPECT_EQ(tile->ImageIndex(), 2);
    action.SetChecked(true);
    EXPECT_TRUE(tile->Down());
    action.SetImageIndex(4);
    EXPECT_EQ(tile->ImageIndex(), 4);
    // The link's tests hold only while the tile shows the action's value.
    TtvnTileActionLink link(tile);
    link.SetAction(&action);
    EXPECT_TRUE(link.IsCheckedLinked());
    EXPECT_TRUE(link.IsImageIndexLinked());
    // The tile now differs from the action: not down against checked, and image 7 against 4. This
    // ends the link for each of the two values.
    tile->SetDown(false);
    tile->SetImageIndex(7);
    EXPECT_FALSE(link.IsCheckedLinked());
    EXPECT_FALSE(link.IsImageIndexLinked());
    // The link passes a value on only while it is linked, so these two calls leave the tile's own
    // values alone.
    link.SetChecked(true);
    link.SetImageIndex(9);
    EXPECT_FALSE(tile->Down());
    EXPECT_EQ(tile->ImageIndex(), 7);
    link.SetAction(nullptr);
    // A change of the action refreshes the tile from it (the platform's action change).
    action.SetImageIndex(5);
    // A change of the action itself takes another way than the link's setters: it overwrites the
    // tile's own 7 although that value was no longer linked.
    EXPECT_EQ(tile->ImageIndex(), 5);
    action.SetEnabled(false);
    EXPECT_FALSE(tile->Enabled());
    {
        TtvnMMAction gone;
        tile->SetAction(&gone);
    }
    // The action was destroyed at the end of the block while the tile still showed it. The tile
    // must drop its pointer then, or later painting would use a dead object.
    EXPECT_EQ(tile->Action(), nullptr);
}

TEST(TilePaint, PixelProbesOfAFocusedTile)
{
    // The controller finds a theme by name in the registry. Without this registration TtvnThemeKRD
    // would not be found there.
    RegisterThemeClasses();
    for (int ppi : {96, 144}) {
        TFixture f(1600, 1200, 400, ppi, 1);
        TtvnLookAndFeelController controller;
        controller.SetTheme("TtvnThemeKRD");
        f.Control->SetLookAndFeelController(&controller);
        f.Control->SetColor(clGray);
        TtvnTile *tile = f.Control->GetTile(0);
        // Fixed bounds replace those of the layout, so the probes below hit the same pixels at 96
        // and at 144 ppi.
        tile->setGeometry(0, 0, 200, 120);
        Press(f.Control, Qt::Key_Right);   // no tile there: the frame stays on the first
        ASSERT_TRUE(tile->IsFocused());
        const QImage image = tile->PaintBitmap();
        ASSERT_EQ(image.size(), QSize(200, 120));
        // The bitmap has to carry the control's resolution, because the themes take their scale
        // from the device they paint on. Whole dots per metre make the rounding necessary.
        EXPECT_EQ(qRound(image.dotsPerMeterX() * 0.0254), ppi);
        // The default frame colour equals the tile's (clGray): the frame turns black to show.
        const QColor frame(0, 0, 0), white(255, 255, 255), red(139, 0, 0);
        EXPECT_EQ(image.pixelColor(0, 60), frame);      // the focus frame, 2 pixels wide
        EXPECT_EQ(image.pixelColor(1, 60), frame);
        EXPECT_EQ(image.pixelColor(199, 60), frame);
        EXPECT_EQ(image.pixelColor(100, 119), frame);
        // Seen from the edge, pixels 0 and 1 are the frame, a band of tile colour follows, R1 is
        // at 4 and R2 starts at 5. On the right the same distances give 199 - 4 = 195 and 199 - 5
        // = 194.
        EXPECT_EQ(image.pixelColor(2, 60), QColor(128, 128, 128));   // the tile's colour (clGray)
        EXPECT_EQ(image.pixelColor(4, 60), white);      // R1
        EXPECT_EQ(image.pixelColor(195, 60), white);
        EXPECT_EQ(image.pixelColor(5, 60), red);        // R2
        EXPECT_EQ(image.pixelColor(194, 114), red);

        // No controller: the tile's colour only.
        f.Control->SetLookAndFeelController(nullptr);
        const QImage plain = tile->PaintBitmap();
        EXPECT_EQ(plain.pixelColor(100, 60), QColor(128, 128, 128));
    }
}

// The fade runs on a timer, so the test waits in the event loop for its end. Lighten climbs to 25
// while the mouse is inside and returns to 0 after it has left.
TEST(TileFade, TwentyFiveStepsInAndOut)
{
    RegisterThemeClasses();
    TFixture f(1600, 1200, 400, 96, 1);
    TtvnLookAndFeelController controller;
    controller.SetTheme("TtvnThemeKRD");
    f.Control->SetLookAndFeelController(&controller);
    TtvnTile *tile = f.Control->GetTile(0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(tile, &enter);
    EXPECT_EQ(tile->MouseInButton(), 1);
    EXPECT_TRUE(tile->IsFading());
    EXPECT_TRUE(tile->PaintData().Selected);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tile->IsFading(); }, 5000));
    EXPECT_EQ(tile->Lighten(), 25);
    // Lighten is added to each channel of the resting colour (139, 0, 0): 139 + 25 = 164 and 0 +
    // 25 = 25.
    EXPECT_EQ(tile->PaintBitmap().pixelColor(50, 50), QColor(164, 25, 25));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tile, &leave);
    EXPECT_EQ(tile->MouseInButton(), 0);
    // Waiting for the first step down proves that the fade-out has begun. Waiting for IsFading
    // alone could succeed before it starts, with Lighten still at 25.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tile->Lighten() < 25; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tile->IsFading(); }, 5000));
    EXPECT_EQ(tile->Lighten(), 0);
    EXPECT_EQ(tile->PaintBitmap().pixelColor(50, 50), QColor(139, 0, 0));
}

// The focus frame must show against the band of tile colour it is drawn on.
TEST(TilePaint, FocusFrameShowsAgainstTheTileColour)
{
    // The configured frame colour is used when it differs from the tile. If the two are equal it
    // gives way to black or white, whichever stands out: black on mid grey, white on black and on
    // the dark blue.
    struct Case { TColor Tile; TColor Frame; QColor Expected; };
    const Case cases[] = {
        {clGray, 0x808080, QColor(0, 0, 0)},                   // the menu screen's own colours
        {clBlack, clBlack, QColor(255, 255, 255)},
        {clWhite, 0x808080, QColor(128, 128, 128)},            // differs: the frame colour itself
        {RGBToColor(240, 240, 240), clBlue, QColor(0, 0, 255)},
        {RGBToColor(40, 60, 90), RGBToColor(40, 60, 90), QColor(255, 255, 255)},
    };
    for (const Case &c : cases) {
        TFixture f(1600, 1200, 400, 96, 1);
        f.Control->SetColor(c.Tile);
        TtvnTile *tile = f.Control->GetTile(0);
        tile->setGeometry(0, 0, 200, 120);
        tile->SetFocusRectangleColor(c.Frame);
        tile->SetIsFocused(true);
        const QImage focused = tile->PaintBitmap();
        // Both columns of the left edge and one point on each other edge of the 200 x 120 tile, so
        // a frame missing on one side is noticed.
        for (QPoint pt : {QPoint(0, 60), QPoint(1, 60), QPoint(199, 60), QPoint(100, 0), QPoint(100, 119)})
            EXPECT_EQ(focused.pixelColor(pt), c.Expected) << pt.x() << "," << pt.y() << " tile " << c.Tile;
        // No controller is set, so no theme covers the middle and the plain tile colour shows
        // there.
        EXPECT_EQ(focused.pixelColor(100, 60), ToQColor(c.Tile));
        tile->SetIsFocused(false);
        // The same pixel without the focus shows the tile colour again, so the colour measured
        // before came from the frame.
        EXPECT_EQ(tile->PaintBitmap().pixelColor(0, 60), ToQColor(c.Tile));
    }
}

// Under every theme the library offers and on every tile colour the frame stands out from the
// band of tile colour around it by at least 3:1, so a keyboard user sees which tile Enter opens.
TEST(TilePaint, FocusFrameIsVisibleInEveryTheme)
{
    RegisterThemeClasses();
    // With an empty registry the loops would check nothing and the test would still pass.
    ASSERT_GT(ThemeClassCount(), 0);
    const TColor colours[] = {clGray, clBtnFace, clWhite, clBlack, RGBToColor(0x7A, 0x7A, 0x7A),
                              RGBToColor(139, 0, 0)};
    // The count is read from the registry at run time, so a theme class that is registered later
    // on is covered without a change here.
    for (int i = 0; i < ThemeClassCount(); ++i) {
        const QString theme = ThemeClassAt(i)->ClassName();
        for (TColor colour : colours) {
            // The trace names the theme and the tile colour as six hexadecimal digits, because a
            // failed pixel alone would not show which combination it came from.
            SCOPED_TRACE((theme + QStringLiteral(" on %1").arg(colour, 6, 16)).toStdString());
            TFixture f(1600, 1200, 400, 96, 1);
            TtvnLookAndFeelController controller;
            controller.SetTheme(theme);
            f.Control->SetLookAndFeelController(&controller);
            f.Control->SetColor(colour);
            TtvnTile *tile = f.Control->GetTile(0);
            tile->setGeometry(0, 0, 200, 120);
            tile->SetIsFocused(true);
            const QImage image = tile->PaintBitmap();
            const QColor fill = ToQColor(colour);
            for (QPoint pt : {QPoint(0, 60), QPoint(1, 60), QPoint(199, 60), QPoint(100, 0), QPoint(100, 119)})
                EXPECT_GE(ContrastRatio(image.pixelColor(pt), fill), 3.0) << pt.x() << "," << pt.y();
        }
    }
}
