// The tool bar offscreen: layout and wrapping, button widths, drop-down and split menus,
// disabled buttons, the action link, entries and their controls, painting.

#include "MenuPaintTestUtils.h"
#include "tvnLookAndFeel.h"
#include "tvnThemes.h"
#include "tvnToolBar.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace menutest;

namespace {

// Each test gets a fresh, shown and active 400 by 200 window with a 150 by 36 tool bar on the
// TtvnThemeTervane theme. Item and Button put controls on the bar through AddToolbarControl, which
// lays the bar out at once unless an update is open, so a test can read geometry straight after
// adding. Text measures captions with the bar's own font for the expected widths. The theme
// classes are registered before SetTheme, because the theme is chosen by its class name.
class ToolBarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterThemeClasses();
        window = std::make_unique<QWidget>();
        window->resize(400, 200);
        controller = new TtvnLookAndFeelController(window.get());
        controller->SetTheme(QStringLiteral("TtvnThemeTervane"));
        bar = new TtvnToolBar(window.get());
        bar->setFont(TestFont(12));
        bar->setGeometry(0, 0, 150, 36);
        bar->SetLookAndFeelController(controller);
        window->show();
        window->activateWindow();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test sends
        // mouse events to a window that never became active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The bar and the controller were both constructed on the window and the fixture does not free
    // them itself, so neither pointer may be used after this.
    void TearDown() override { window.reset(); }

    // The height of 10 is a throwaway value, since the layout gives items the bar's 36-pixel
    // button height. The alignment is set before the item is added, so the first layout already
    // puts it at the correct end.
    TtvnToolItem *Item(int AWidth, TToolButtonAlignment AAlignment = tbaLeft)
    {
        auto *item = new TtvnToolItem;
        item->resize(AWidth, 10);
        item->SetAlignment(AAlignment);
        bar->AddToolbarControl(item);
        return item;
    }
    // The button starts without a parent and the bar takes it over; RemoveButton later frees it.
    TtvnToolButton *Button(const QString &ACaption)
    {
        auto *button = new TtvnToolButton;
        button->SetCaption(ACaption);
        bar->AddToolbarControl(button);
        return button;
    }
    // Measures with the bar's font and on the bar as device, so the expected widths hold whatever
    // font the machine supplies.
    int Text(const QString &ACaption) { return QFontMetrics(bar->font(), bar).horizontalAdvance(ACaption); }

    std::unique_ptr<QWidget> window;
    TtvnLookAndFeelController *controller = nullptr;
    TtvnToolBar *bar = nullptr;
};

} // namespace

TEST_F(ToolBarFixture, ThirdButtonWrapsAndTheBarGrows)
{
    // The bar is 150 wide: two items reach 120, and a third would reach 180, so it starts a new
    // row. That row begins at 36 + 2 = 38, below a 2-pixel gap.
    TtvnToolItem *a = Item(60), *b = Item(60), *c = Item(60);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 60, 36));
    EXPECT_EQ(b->geometry(), QRect(60, 0, 60, 36));
    EXPECT_EQ(c->geometry(), QRect(0, 38, 60, 36));
    EXPECT_EQ(bar->RowCount(), 2);
    EXPECT_EQ(bar->height(), 2 * 36 + 4 - 2);
    // Two rows paint a shadow and a highlight line above the second.
    const QImage image = bar->PaintBitmap();
    // Column 140 lies right of the second item, which ends at 120, so the bar's own pixels are
    // read here. Rows 36 and 37 are the gap between the two rows.
    EXPECT_EQ(At(image, 140, 36), Rgb(clBtnShadow));
    EXPECT_EQ(At(image, 140, 37), Rgb(clBtnHighlight));
}

TEST_F(ToolBarFixture, RightAlignedItemsTakeTheRightEnd)
{
    bar->resize(300, 36);
    // Added first, the right-aligned item takes 300 - 50 = 250 as its left edge, and that edge
    // becomes the limit for the left-aligned items on the same row. The 200-wide item fits below
    // it; the next 60 would reach 260 and wraps, although the bar itself is 300 wide.
    TtvnToolItem *right = Item(50, tbaRight);
    TtvnToolItem *fits = Item(200);
    EXPECT_EQ(right->x(), 250);
    EXPECT_EQ(fits->geometry(), QRect(0, 0, 200, 36));
    TtvnToolItem *wide = Item(60);   // would reach past 250
    EXPECT_EQ(wide->geometry(), QRect(0, 38, 60, 36));
}

TEST_F(ToolBarFixture, AnItemWiderThanTheBarStaysOnItsRow)
{
    // The first item of a row is placed even if it is too wide. The following item would start at
    // 400, past the bar's 150, so it goes to the next row.
    TtvnToolItem *wide = Item(400);
    EXPECT_EQ(wide->geometry(), QRect(0, 0, 400, 36));
    EXPECT_EQ(bar->RowCount(), 1);
    TtvnToolItem *next = Item(20);
    EXPECT_EQ(next->geometry(), QRect(0, 38, 20, 36));
}

TEST_F(ToolBarFixture, ButtonWidths)
{
    QMenu menu;
    TtvnToolButton *narrow = Button("i");
    narrow->SetDropdownMenu(&menu);
    // GetButtonWidth gives the natural width: the caption, 8 pixels of padding and 12 for the
    // arrow. The limits are applied afterwards by the layout, which is why width() can differ from
    // it.
    EXPECT_EQ(narrow->GetButtonWidth(), Text("i") + 8 + 12);
    EXPECT_EQ(narrow->width(), 40 + 12);   // raised to the minimum plus the arrow

    const QString long_ = QStringLiteral("A rather long caption for a button");
    TtvnToolButton *wide = Button(long_);
    // The default maximum of 75 caps the button; lifting the limit below widens it at once,
    // without the button being added again.
    EXPECT_EQ(wide->width(), 75);
    bar->ToolButtonSettings()->SetNoMaximumButtonWidth(true);
    EXPECT_EQ(wide->width(), Text(long_) + 8);

    TtvnToolButton *split = Button("Go");
    split->SetKind(tbkSplit);
    // A split button counts the 12 pixels of its arrow part even though no menu has been assigned
    // to it.
    EXPECT_EQ(split->GetButtonWidth(), Text("Go") + 8 + 12);
}

TEST_F(ToolBarFixture, UpdatesAreHeldUntilTheLastEndUpdate)
{
    // The two calls nest. The first EndUpdate lowers the count to 1 and lays nothing out; the
    // second reaches 0 and places both items. The surplus third call must leave the count at 0, or
    // a later BeginUpdate would start from the wrong number.
    bar->BeginUpdate();
    bar->BeginUpdate();
    TtvnToolItem *a = Item(60);
    TtvnToolItem *b = Item(60);
    bar->EndUpdate();
    EXPECT_EQ(b->x(), 0);   // not laid out yet
    bar->EndUpdate();
    bar->EndUpdate();        // never below 0
    EXPECT_EQ(bar->UpdateCount(), 0);
    EXPECT_EQ(a->x(), 0);
    EXPECT_EQ(b->x(), 60);
}

TEST_F(ToolBarFixture, DropDownAndSplitMenus)
{
    QMenu dropMenu, splitMenu;
    dropMenu.addAction("One");
    splitMenu.addAction("Two");
    TtvnToolButton *drop = Button("Drop");
    drop->SetDropdownMenu(&dropMenu);
    TtvnToolButton *split = Button("Split");
    split->SetKind(tbkSplit);
    split->SetSplitDropdownMenu(&splitMenu);
    int clicks = 0;
    // Both buttons share one counter, so a click reported by the wrong button shows up as well.
    split->OnClick = [&](QObject *) { ++clicks; };
    drop->OnClick = [&](QObject *) { ++clicks; };

    // A plain drop-down button opens its menu on the press, drops its hover state and gives no
    // click on the release. The menu is hidden by hand before the release is sent.
    QTest::mousePress(drop, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(dropMenu.isVisible());
    EXPECT_EQ(drop->MouseInButton(), mibFalse);
    dropMenu.hide();
    QTest::mouseRelease(drop, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 0);

    // The main part of a split button clicks; its arrow part opens the menu.
    QTest::mouseClick(split, Qt::LeftButton, {}, QPoint(3, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(splitMenu.isVisible());
    QEnterEvent enter(QPointF(split->width() - 3, 5), QPointF(split->width() - 3, 5),
                      split->mapToGlobal(QPointF(split->width() - 3, 5)));
    QApplication::sendEvent(split, &enter);
    // The arrow part is the last 12 pixels, so a point 3 from the right edge lies in it. The enter
    // event is built by hand, so the hover part does not depend on where the real cursor is.
    EXPECT_EQ(split->MouseInButton(), mibSplitButton);
    QTest::mousePress(split, Qt::LeftButton, {}, QPoint(split->width() - 3, 5));
    EXPECT_TRUE(splitMenu.isVisible());
    // The menu opens below the button, aligned with the left edge of the arrow part and not with
    // the button.
    EXPECT_EQ(splitMenu.pos(), split->mapToGlobal(QPoint(split->width() - 12, split->height())));
    splitMenu.hide();
    QTest::mouseRelease(split, Qt::LeftButton, {}, QPoint(split->width() - 3, 5));
    EXPECT_EQ(clicks, 1);

    // Disabled buttons: neither clicks nor menus.
    bar->SetDisableAllButtons(true);
    QTest::mouseClick(split, Qt::LeftButton, {}, QPoint(3, 5));
    QTest::mousePress(drop, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(dropMenu.isVisible());
}

TEST_F(ToolBarFixture, ActionLinkFollowsWhileTheButtonShowsTheActionsValue)
{
    TCustomAction action;
    action.SetCaption("Print");
    action.SetImageIndex(2);
    int runs = 0;
    action.OnExecute = [&](QObject *) { ++runs; };
    TtvnToolButton *button = Button("");
    // A change of the action reaches the button only if the button showed the action's previous
    // value, and each property is judged by itself. Taking over the action copies its caption and
    // image index first.
    button->SetAction(&action);
    EXPECT_EQ(button->Caption(), "Print");
    EXPECT_EQ(button->ImageIndex(), 2);
    EXPECT_FALSE(button->Down());
    action.SetChecked(true);
    EXPECT_TRUE(button->Down());
    action.SetImageIndex(3);
    EXPECT_EQ(button->ImageIndex(), 3);
    button->SetDown(false);     // the button no longer shows the action's value
    button->SetImageIndex(7);
    // The button already shows False while the action was True, so nothing is passed on, but from
    // here both hold False and the link works again. The image index stays apart: the button has 7
    // while the action goes from 3 to 4.
    action.SetChecked(false);
    action.SetImageIndex(4);
    EXPECT_FALSE(button->Down());
    EXPECT_EQ(button->ImageIndex(), 7);
    action.SetChecked(true);    // both were False: the button follows again
    EXPECT_TRUE(button->Down());
    action.SetCaption("Print all");
    EXPECT_EQ(button->Caption(), "Print all");
    // The button has no OnClick, so the click runs the action. Its ActionComponent is null again
    // once the run is over.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(action.ActionComponent(), nullptr);
}

TEST_F(ToolBarFixture, EntriesAndTheirControls)
{
    TtvnToolButton *a = Button("A");
    TtvnToolButton *b = Button("B");   // both unnamed
    TtvnToolButton *c = Button("C");
    // These guarded pointers turn null when their button is destroyed, which is how the test tells
    // a freed button from one merely taken off the list.
    QPointer<TtvnToolButton> ga(a), gb(b), gc(c);
    delete b;   // freed elsewhere: only its own entry goes
    EXPECT_EQ(bar->ToolbarControlCount(), 2);
    EXPECT_EQ(bar->GetControl(0), a);
    EXPECT_EQ(bar->GetControl(1), c);
    // The remaining buttons were laid out again after the deletion: the third now starts where the
    // first one ends.
    EXPECT_EQ(c->x(), a->width());
    bar->RemoveButton(c);   // removes and frees
    EXPECT_FALSE(gc);
    EXPECT_EQ(bar->ToolbarControlCount(), 1);
    bar->RemoveButton(0);
    EXPECT_FALSE(ga);
    EXPECT_EQ(bar->ToolbarControlCount(), 0);

    // Entries by name: duplicates are skipped; controls are found among the children.
    auto *save = new TtvnToolButton(bar);
    save->setObjectName("btnSave");
    save->SetCaption("Save");
    // Names are compared without regard to case, so BTNSAVE repeats btnSave. A name with no
    // matching child keeps its entry, whose control is null.
    bar->ReadToolbarControls({"btnSave", "BTNSAVE", "btnMissing"});
    EXPECT_EQ(bar->ToolbarControlNames(), QStringList({"btnSave", "btnMissing"}));
    EXPECT_EQ(bar->GetControl(0), save);
    EXPECT_EQ(bar->GetControl(1), nullptr);
    save->setObjectName("btnStore");
    // For an entry with a control the name is read from the control, so renaming shows at once;
    // the missing one keeps its stored text.
    EXPECT_EQ(bar->ToolbarControlNames(), QStringList({"btnStore", "btnMissing"}));
    bar->ExchangeControls(0, 1);
    EXPECT_EQ(bar->GetControl(1), save);
    bar->ClearButtons();
    EXPECT_EQ(bar->ToolbarControlNames(), QStringList());
}

TEST_F(ToolBarFixture, ButtonPaintsOnTheBarsBackground)
{
    TcxImageList images(nullptr, 16, 16);
    images.Add(SquareGlyph(16, QColor(20, 90, 200)));
    TtvnToolButton *button = Button("Print");
    button->SetImages(&images);
    button->SetImageIndex(0);
    // The leave event makes sure that the first picture is painted without the hover state,
    // wherever the cursor happens to be.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QImage image = button->PaintBitmap();
    EXPECT_EQ(At(image, 1, 1), Rgb(0xE7E3E0));   // the bar's background under the button
    EXPECT_FALSE(BoxOf(image, qRgb(20, 90, 200)).isEmpty());
    // Hovered: the selection.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), button->mapToGlobal(QPointF(3, 3)));
    QApplication::sendEvent(button, &enter);
    image = button->PaintBitmap();
    EXPECT_EQ(At(image, 0, 0), Rgb(0xFAFAFA));
    // Disabled images replace the images of a disabled button.
    TcxImageList disabled(nullptr, 16, 16);
    disabled.Add(SquareGlyph(16, QColor(10, 200, 10)));
    button->SetDisabledImages(&disabled);
    button->setEnabled(false);
    image = button->PaintBitmap();
    EXPECT_TRUE(BoxOf(image, qRgb(20, 90, 200)).isEmpty());
    // The expected grey comes from the same routine that greys the image, read at the middle of
    // the solid square.
    const QRgb greyed = TCustomImageList::GreyedImage(disabled.Image(0)).pixelColor(8, 8).rgb();
    EXPECT_FALSE(BoxOf(image, greyed).isEmpty());
}

TEST_F(ToolBarFixture, ScalingGrowsTheButtonSettings)
{
    // A factor of 3 / 2 turns the height 36 into 54, the minimum 40 into 60 and the maximum 75
    // into 112.5, which becomes 113. The empty bar takes the height of its one row.
    bar->ChangeScale(3, 2);
    EXPECT_EQ(bar->ToolButtonSettings()->ButtonHeight, 54);
    EXPECT_EQ(bar->ToolButtonSettings()->MinButtonWidth, 60);
    EXPECT_EQ(bar->ToolButtonSettings()->MaxButtonWidth(), 113);   // 112.5 rounded away from zero
    EXPECT_EQ(bar->height(), 54);
}

TEST_F(ToolBarFixture, BarEventsMenusAndInactiveImages)
{
    int entered = 0, left = 0;
    bar->OnMouseEnter = [&](QObject *) { ++entered; };
    bar->OnMouseLeave = [&](QObject *) { ++left; };
    QEnterEvent enter(QPointF(140, 5), QPointF(140, 5), bar->mapToGlobal(QPointF(140, 5)));
    QApplication::sendEvent(bar, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);

    // A right press on the bar shows the bar's menu with the bar as its component.
    QMenu menu;
    menu.addAction("Customise");
    bar->SetPopupMenu(&menu);
    QTest::mousePress(bar, Qt::RightButton, {}, QPoint(140, 5));
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.property("PopupComponent").value<QObject *>(), bar);
    menu.hide();

    // The bar's context menu clears the hover state of its buttons.
    TtvnToolButton *button = Button("Go");
    // The hover state is set directly, so the context menu event is the one thing that can clear
    // it.
    button->SetMouseInButton(mibButton);
    QContextMenuEvent context(QContextMenuEvent::Mouse, QPoint(140, 5), bar->mapToGlobal(QPoint(140, 5)));
    QApplication::sendEvent(bar, &context);
    EXPECT_EQ(button->MouseInButton(), mibFalse);

    // Greyed without focus: the inactive images until hovered.
    TcxImageList images(nullptr, 16, 16), inactive(nullptr, 16, 16);
    images.Add(SquareGlyph(16, QColor(20, 90, 200)));
    inactive.Add(SquareGlyph(16, QColor(150, 150, 150)));
    button->SetImages(&images);
    button->SetInactiveImages(&inactive);
    button->SetImageIndex(0);
    // The button is not hovered at this point, because the context menu event above reset it, so
    // the inactive list is used. Setting the hover state below brings back the normal images.
    bar->ToolButtonSettings()->GrayedNoFocus = true;
    QImage image = button->PaintBitmap();
    EXPECT_FALSE(BoxOf(image, qRgb(150, 150, 150)).isEmpty());
    EXPECT_TRUE(BoxOf(image, qRgb(20, 90, 200)).isEmpty());
    button->SetMouseInButton(mibButton);
    image = button->PaintBitmap();
    EXPECT_FALSE(BoxOf(image, qRgb(20, 90, 200)).isEmpty());
}
