// The menu item tree: numbering, titles, parents, links to commands, clicks, deletion,
// change notifications and the paint records handed to the theme.

#include "tvnExceptions.h"
#include "tvnLookAndFeel.h"
#include "tvnMenuEditorEx.h"
#include "tvnThemes.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Builds a menu tree around one editor. The helpers pass Editor to the item's constructor but set
// the place in the tree separately through SetParent, so an item made for this editor can sit at
// the root, under a sub-menu or, when a test skips the helpers, nowhere.
struct TTree
{
    TtvnMenuEditorEx Editor;
    TtvnBaseItemEx *Item(TtvnBaseItemEx *item, TtvnComponent *parent, const char *caption, const char *number = "",
                         int formID = 0)
    {
        item->SetCaption(caption);
        item->SetMenuNumber(number);
        item->SetFormID(formID);
        // The parent comes last, so the caption, number and form ID are set while the item is
        // still outside the tree. Building has to stay silent:
        // ChangeNotificationsReachTheReceivers expects exactly one change after two items are
        // built and one of them is disabled.
        item->SetParent(parent);
        return item;
    }
    TtvnMenuItemEx *Plain(TtvnComponent *parent, const char *caption, const char *number = "", int formID = 0)
    {
        // Item returns the pointer it was given, so casting back to the type created here is
        // valid. The same holds for Sub and Separator.
        return static_cast<TtvnMenuItemEx *>(Item(new TtvnMenuItemEx(&Editor), parent, caption, number, formID));
    }
    TtvnSubMenuItemEx *Sub(TtvnComponent *parent, const char *caption, const char *number = "", int formID = 0)
    {
        return static_cast<TtvnSubMenuItemEx *>(Item(new TtvnSubMenuItemEx(&Editor), parent, caption, number, formID));
    }
    TtvnSeparatorMenuItemEx *Separator(TtvnComponent *parent)
    {
        return static_cast<TtvnSeparatorMenuItemEx *>(Item(new TtvnSeparatorMenuItemEx(&Editor), parent, ""));
    }
};

// Counts the notifications it gets. The test only constructs this window and never hands it to the
// editor or to an item, so the sender has to find it without being told.
class TReceiverWindow : public QWidget, public IMenuEditorChangeNotification
{
public:
    void MenuEditorChanged() override { ++Changes; }
    int Changes = 0;
};

// A theme that records which operation painted which record.
struct TPaintCall { QString Operation; TtvnItemPaintData Data; };
// One list shared by every TRecordingTheme, because a test has no pointer to the theme instance
// that Create makes. It is never emptied on its own: clear it before the first paint of a test, or
// the indexes used in the checks shift.
QList<TPaintCall> &PaintCalls()
{
    static QList<TPaintCall> calls;
    return calls;
}

// Each operation stores its own name with a copy of the record and ignores the painter, which is
// why the test can paint with a null painter.
class TRecordingTheme : public TtvnTheme
{
public:
    using TtvnTheme::TtvnTheme;
    void PaintMenuItem(QPainter *, TtvnItemPaintData d) override { PaintCalls().append({"MenuItem", d}); }
    void PaintSubMenuItem(QPainter *, TtvnItemPaintData d) override { PaintCalls().append({"SubMenuItem", d}); }
    void PaintSeparatorMenuItem(QPainter *, TtvnItemPaintData d) override { PaintCalls().append({"Separator", d}); }
    void PaintRootMenuItem(QPainter *, TtvnItemPaintData d) override { PaintCalls().append({"RootMenuItem", d}); }
    void PaintRootSubMenuItem(QPainter *, TtvnItemPaintData d) override { PaintCalls().append({"RootSubMenuItem", d}); }
    void PaintRootSeparatorMenuItem(QPainter *, TtvnItemPaintData d) override { PaintCalls().append({"RootSeparator", d}); }
};

// Lets the recording theme be chosen by name. The string from ClassName has to match the one
// passed to SetTheme, and ClassParent places the class directly under TtvnTheme.
class TRecordingThemeClass final : public TtvnThemeClass
{
public:
    QString ClassName() const override { return QStringLiteral("TRecordingTheme"); }
    const TtvnThemeClass *ClassParent() const override { return &TtvnTheme::ClassObject(); }
    std::unique_ptr<TtvnTheme> Create(const QString &s) const override { return std::make_unique<TRecordingTheme>(s); }
};

// Stands in for a real menu view. A test sets the fields to choose what kind of view an item
// believes it is in. The show flags are fixed as a mix of true and false, so the paint test can
// check one of each.
class TFakeViewer : public ItvnMenuViewer
{
public:
    bool Popup = true;
    bool MouseInside = false;
    TCustomImageList *FImages = nullptr;
    TCustomImageList *FRootImages = nullptr;
    TtvnLookAndFeelController *Controller = nullptr;
    TtvnSubMenuItemEx *PoppedUp = nullptr;
    bool IsPopupView() const override { return Popup; }
    TCustomImageList *Images() const override { return FImages; }
    TCustomImageList *RootImages() const override { return FRootImages; }
    bool MouseInView() const override { return MouseInside; }
    TtvnLookAndFeelController *LookAndFeelController() const override { return Controller; }
    bool ShowMenuCaptions() const override { return true; }
    bool ShowMenuImages() const override { return false; }
    bool ShowMenuNumbers() const override { return true; }
    bool ShowDropDownArrows() const override { return true; }
    bool ShowSpine() const override { return false; }
    TPaintRootItems PaintRootItems() const override { return priAsToolbar; }
    // Only remembers the item, so a test can see that a sub-menu was asked to open without a
    // window appearing.
    void DoPopup(TtvnSubMenuItemEx *AItem) override { PoppedUp = AItem; }
};

} // namespace

TEST(MenuTree, AutoNumbersCountVisibleItemsWhilePositionsCountAll)
{
    TTree t;
    auto *sub = t.Sub(&t.Editor, "Data", "2");
    sub->SetAutoMenuNumber(true);
    auto *a = t.Plain(sub, "A");
    auto *sep = t.Separator(sub);
    auto *b = t.Plain(sub, "B");
    auto *hidden = t.Plain(sub, "Hidden");
    hidden->SetVisible(false);
    auto *c = t.Plain(sub, "C");
    struct Case { TtvnBaseItemEx *Item; int Painted; const char *Position; };
    // GetAutoNumber walks the children and counts only visible entries that are not separators: A
    // makes 1, the separator leaves it at 1, B makes 2, the hidden item leaves it at 2 and C makes
    // 3. GetMenuNumber gives the place in the list plus one whatever the entry is, so the hidden
    // item at index 3 has "4".
    const Case cases[] = {{a, 1, "1"}, {sep, 1, "2"}, {b, 2, "3"}, {hidden, 2, "4"}, {c, 3, "5"}};
    for (const Case &k : cases) {
        EXPECT_EQ(sub->GetAutoNumber(k.Item), k.Painted) << k.Item->Caption().toStdString();
        EXPECT_EQ(k.Item->GetMenuNumber(), k.Position) << k.Item->Caption().toStdString();
    }
    TtvnMenuItemEx stranger;
    EXPECT_EQ(sub->GetAutoNumber(&stranger), 3);   // not found: the count after the walk
    sub->SetAutoMenuNumber(false);
    // With automatic numbers off in the container, the text stored in the item counts again,
    // although B still stands third.
    b->SetMenuNumber("7");
    EXPECT_EQ(b->GetMenuNumber(), "7");
    EXPECT_EQ(sub->GetMenuNumber(), "2");
    // The same rule one level up: once the root numbers itself, the stored "2" gives way to the
    // item's position, 1.
    t.Editor.SetAutoNumberRoot(true);
    EXPECT_EQ(sub->GetMenuNumber(), "1");
}

TEST(MenuTree, FormTitlesTable)
{
    TTree t;
    auto *data = t.Sub(&t.Editor, "Data", "2", 100);
    auto *farms = t.Plain(data, "Farms", "3", 12);
    auto *reports = t.Sub(data, "Reports", " ", 101);
    auto *annual = t.Plain(reports, "Annual", "1", 13);
    auto *root = t.Plain(&t.Editor, "Exit", "9", 5);
    // Constructed for the editor but never given a parent, so its titles hold just its own number
    // and caption.
    auto *loose = new TtvnMenuItemEx(&t.Editor);
    loose->SetCaption("Loose");
    loose->SetMenuNumber("4");

    struct Case { TtvnBaseItemEx *Item; TFormTitles Expected; };
    // The first entry joins the numbers from the outermost ancestor inwards with dots and carries
    // form ID 0; after it comes one entry per level with that level's own form ID. For farms, "2"
    // and "3" give "2.3". For annual, "2", the blank and "1" give "2.1", yet Reports still keeps
    // its title entry.
    const Case cases[] = {
        {farms, {{"2.3", 0}, {"Data", 100}, {"Farms", 12}}},
        {annual, {{"2.1", 0}, {"Data", 100}, {"Reports", 101}, {"Annual", 13}}},   // a blank number adds nothing
        {root, {{"9", 0}, {"Exit", 5}}},     // the editor is not a menu item: the walk ends there
        {loose, {{"4", 0}, {"Loose", 0}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.Item->GetFormTitles(), c.Expected) << c.Item->Caption().toStdString();

    // Data now numbers its direct children by position: Farms is first and gets 1, and Reports is
    // second and gets 2 in place of its blank. Reports does not number its own children, so Annual
    // keeps its stored "1", which makes "2.2.1".
    data->SetAutoMenuNumber(true);
    EXPECT_EQ(farms->GetFormTitles().first().Text, "2.1");
    EXPECT_EQ(annual->GetFormTitles().first().Text, "2.2.1");
}

TEST(MenuTree, SettingTheParentTwiceMovesTheItem)
{
    TTree t;
    auto *first = t.Sub(&t.Editor, "First");
    auto *second = t.Sub(&t.Editor, "Second");
    auto *item = t.Plain(first, "Item");
    EXPECT_EQ(first->Count(), 1);
    item->SetParent(second);
    EXPECT_EQ(first->Count(), 0);
    EXPECT_EQ(second->Count(), 1);
    // Setting the parent it already has must not list the item a second time.
    item->SetParent(second);
    EXPECT_EQ(second->Count(), 1);
    EXPECT_EQ(t.Editor.Count(), 2);
    // The editor's own Add lists an item without making it the parent.
    TtvnMenuItemEx extra(&t.Editor);
    // Add returns the index of the new entry: First and Second hold 0 and 1, so this one gets 2.
    EXPECT_EQ(t.Editor.Add(&extra), 2);
    EXPECT_EQ(extra.Parent(), nullptr);
    // extra is a local declared after t, so it is destroyed before the editor. It is taken off the
    // list first, and no entry for it is left at that point.
    t.Editor.Unlist(&extra);
}

TEST(MenuTree, DeleteFreesTheSubtreeAndIgnoresStrangers)
{
    TTree t;
    auto *data = t.Sub(&t.Editor, "Data");
    auto *inner = t.Sub(data, "Inner");
    // A QPointer turns null when its object is destroyed, so the checks after the deletion never
    // have to look into freed items.
    QPointer<TtvnBaseItemEx> leaf = t.Plain(inner, "Leaf");
    QPointer<TtvnBaseItemEx> innerGuard = inner;
    QPointer<TtvnBaseItemEx> dataGuard = data;
    auto *other = t.Plain(&t.Editor, "Other");

    TtvnMenuEditorEx foreign;
    TtvnMenuItemEx notListed(&foreign);
    foreign.Delete(other);                  // not in that editor's list
    EXPECT_EQ(t.Editor.Count(), 2);
    // Delete acts on direct children only. Other sits beside Data at the root, so it has to
    // survive and keep index 1.
    data->Delete(other);                     // not among data's children
    EXPECT_EQ(t.Editor.GetItemIndex(other), 1);

    // Frees Data and everything below it, two levels down to the leaf. A plain delete of a
    // container behaves differently; see FreedItemsLeaveTheirContainer.
    t.Editor.Delete(data);
    EXPECT_TRUE(dataGuard.isNull());
    EXPECT_TRUE(innerGuard.isNull());
    EXPECT_TRUE(leaf.isNull());
    EXPECT_EQ(t.Editor.Count(), 1);
    t.Editor.Clear();
    EXPECT_EQ(t.Editor.Count(), 0);
    // Last on an empty list answers null, so callers have to test the result.
    EXPECT_EQ(t.Editor.Items()->Last(), nullptr);
}

TEST(MenuTree, ChangeNotificationsReachTheReceivers)
{
    TReceiverWindow window;
    // Declared after the window, so the tree is torn down while the receiver still exists.
    TTree t;
    auto *data = t.Sub(&t.Editor, "Data");
    auto *item = t.Plain(data, "Item");
    item->SetEnabled(false);
    EXPECT_EQ(window.Changes, 1);
    item->SetEnabled(false);     // unchanged: nothing
    item->SetVisible(false);
    item->SetMenuItemStatus(TtvnMenuItemStatus(1));
    QFont f = item->Font();
    // Flipping bold guarantees a font that differs from the current one. Setting an equal value
    // may count as no change, as the repeated SetEnabled(false) above does.
    f.setBold(!f.bold());
    item->SetFont(f);
    // One change from disabling the item, then one each from visibility, status and font make 4.
    EXPECT_EQ(window.Changes, 4);
    // The editor's exchange sends a notification even when an entry is swapped with itself.
    t.Editor.ExchangeItem(0, 0);
    EXPECT_EQ(window.Changes, 5);
    data->ExchangeItem(0, 0);    // a container item's exchange sends nothing
    EXPECT_EQ(window.Changes, 5);
    t.Editor.SetAutoNumberRoot(true);
    EXPECT_EQ(window.Changes, 6);

    // Ancestors without a sender: the value is stored, nobody hears of it.
    TtvnSubMenuItemEx orphanParent;
    // Declared after its parent, so it is destroyed first.
    TtvnMenuItemEx orphan;
    orphan.SetParent(&orphanParent);
    orphan.SetEnabled(false);
    EXPECT_FALSE(orphan.Enabled());
    EXPECT_EQ(window.Changes, 6);
}

TEST(MenuTree, ItemsFollowTheirCommand)
{
    TTree t;
    TtvnMMAction action;
    action.SetCaption("Farms");
    action.SetFormID(12);
    action.SetClassFormName("TfrmFarm");
    action.SetPackageFile("farm.bpl");
    action.SetMenuNumber("3");
    action.SetModal(true);
    action.SetSingleInstance(true);
    action.SetImageIndex(4);
    action.SetHint("Open farms");
    // The caption starts out empty and nothing else is set, so the values checked below can only
    // come from the command or from defaults.
    auto *item = t.Plain(&t.Editor, "");
    item->SetAction(&action);
    EXPECT_EQ(item->Caption(), "Farms");
    EXPECT_EQ(item->FormID(), 12);
    EXPECT_EQ(item->ClassFormName(), "TfrmFarm");
    EXPECT_EQ(item->PackageFile(), "farm.bpl");
    EXPECT_EQ(item->MenuNumber(), "3");
    // No resource ID was set on the command. The expected value is an underscore followed by the
    // form ID, 12.
    EXPECT_EQ(item->ResourceID(), "_12");
    EXPECT_TRUE(item->Modal());
    EXPECT_TRUE(item->SingleInstance());
    EXPECT_TRUE(item->AvailableInSearch());
    EXPECT_TRUE(item->VisibleInToolbar());
    EXPECT_EQ(item->ImageIndex(), 4);
    EXPECT_EQ(item->Hint(), "Open farms");

    // The link's tests hold while the item shows the command's value.
    TtvnMenuItemActionLink *link = item->ActionLink();
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->IsFormIDLinked());
    EXPECT_TRUE(link->IsClassFormNameLinked());
    // Giving the item a value of its own breaks the link for that one property. The test compares
    // the two sides: the item has 99 while the command still has 12.
    item->SetFormID(99);
    item->SetClassFormName("Other");
    EXPECT_FALSE(link->IsFormIDLinked());
    EXPECT_FALSE(link->IsClassFormNameLinked());
    // A value pushed through the link is dropped while the property is unlinked, so the item stays
    // at 99 instead of taking 13.
    link->SetFormID(13);
    EXPECT_EQ(item->FormID(), 99);
    // A change of the command brings every value over again.
    action.SetFormID(14);
    // This overwrites the item's own 99: a value set on an item lasts only until the command next
    // changes.
    EXPECT_EQ(item->FormID(), 14);
    action.SetCaption("Farms 2");
    EXPECT_EQ(item->Caption(), "Farms 2");

    // Freeing the command clears the item's action.
    {
        TtvnMMAction temporary;
        item->SetAction(&temporary);
        EXPECT_EQ(item->Action(), &temporary);
    }
    // The temporary command was destroyed at the end of the block, and the item must not keep a
    // pointer to it.
    EXPECT_EQ(item->Action(), nullptr);
}

TEST(MenuTree, CheckDefaultsKeepsSetValuesButEnablesForCommands)
{
    struct Case { bool MenuCommand; bool Expected; };
    for (const Case &c : {Case{true, true}, Case{false, false}}) {
        TTree t;
        // Runs once with the menu command type and once with the plain base action. Only the first
        // may override the item's disabled state.
        std::unique_ptr<TCustomAction> action(c.MenuCommand ? new TtvnMMAction : new TCustomAction);
        action->SetCaption("From action");
        action->SetLoading(true);   // values read from a form resource: keep the item's own
        auto *item = t.Plain(&t.Editor, "Own caption");
        item->SetEnabled(false);
        item->SetAction(action.get());
        EXPECT_EQ(item->Caption(), "Own caption");
        // While the action is loading, the item keeps its own caption in both cases. Enabled is
        // the exception: a menu command switches the item back on, a plain action leaves it off.
        EXPECT_EQ(item->Enabled(), c.Expected) << c.MenuCommand;
    }
}

TEST(MenuTree, ClickRunsTheHandlerOrTheCommand)
{
    TTree t;
    TActionList list;
    int updates = 0, executes = 0, own = 0;
    list.OnUpdate = [&](TCustomAction *, bool &) { ++updates; };
    TtvnMMAction action;
    action.SetActionList(&list);
    action.OnExecute = [&](QObject *) { ++executes; };
    auto *item = t.Plain(&t.Editor, "Item");
    item->SetAction(&action);
    // Set by hand, since no mouse event takes place here; Click has to reset it.
    item->ViewData()->MouseDown = true;
    item->Click();   // OnClick is the command's handler: through the link
    EXPECT_EQ(executes, 1);
    // Going through the link also asks the action list for an update, so one click gives one
    // update and one execution.
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(item->ViewData()->MouseDown);

    item->OnClick = [&](QObject *sender) { EXPECT_EQ(sender, item); ++own; };
    item->Click();   // a handler of its own: called directly
    EXPECT_EQ(own, 1);
    // Still 1: an own handler replaces the command's handler, the two do not both run.
    EXPECT_EQ(executes, 1);

    // After the command is freed, the handler taken at link time still runs.
    auto temporary = std::make_unique<TtvnMMAction>();
    int tempRuns = 0;
    temporary->OnExecute = [&](QObject *) { ++tempRuns; };
    auto *other = t.Plain(&t.Editor, "Other");
    other->SetAction(temporary.get());
    // Frees the command while the item still refers to it. The action becomes null, but the
    // handler was copied into the item, so the click below still runs it and tempRuns reaches 1.
    temporary.reset();
    EXPECT_EQ(other->Action(), nullptr);
    other->Click();
    EXPECT_EQ(tempRuns, 1);

    // A sub-menu item also opens its sub-menu in its viewer.
    TFakeViewer viewer;
    auto *sub = t.Sub(&t.Editor, "Sub");
    sub->Click();   // not in a viewer: nothing
    // The view is normally what makes an item able to open a popup, so the same Click that did
    // nothing above now reaches DoPopup.
    sub->ViewData()->View = &viewer;
    sub->Click();
    EXPECT_EQ(viewer.PoppedUp, sub);
}

TEST(MenuTree, InitiateActionReachesTheWholeTreeDepthFirst)
{
    TTree t;
    TActionList list;
    QStringList order;
    // Records the caption of each command that is asked for an update, which turns the visiting
    // order into a list.
    list.OnUpdate = [&](TCustomAction *a, bool &) { order << a->Caption(); };
    QList<TtvnMMAction *> actions;
    auto link = [&](TtvnBaseItemEx *item, const char *name) {
        auto *a = new TtvnMMAction(&t.Editor);
        a->SetCaption(name);
        a->SetActionList(&list);
        item->SetAction(a);
    };
    auto *data = t.Sub(&t.Editor, "");
    link(data, "Data");
    link(t.Plain(data, ""), "Farms");
    auto *inner = t.Sub(data, "");
    link(inner, "Inner");
    link(t.Plain(inner, ""), "Deep");
    link(t.Plain(&t.Editor, ""), "Exit");
    t.Editor.InitiateAction();
    // Each item comes before its children, and siblings follow list order: Data, its child Farms,
    // then Inner with Deep below it, and Exit last.
    EXPECT_EQ(order, QStringList({"Data", "Farms", "Inner", "Deep", "Exit"}));
}

TEST(MenuTree, PaintRecordsGoToTheThemeOperationOfTheViewer)
{
    // Static, so the class object lives on after the test and a registration that outlasts it does
    // not refer to a dead local.
    static TRecordingThemeClass cls;
    RegisterThemeClasses();
    RegisterThemeClass(cls);
    TtvnLookAndFeelController controller;
    controller.SetTheme("TRecordingTheme");
    TCustomImageList images, rootImages;
    TFakeViewer viewer;
    viewer.Controller = &controller;
    viewer.FImages = &images;
    viewer.FRootImages = &rootImages;

    TTree t;
    auto *sub = t.Sub(&t.Editor, "Data", "2");
    sub->SetAutoMenuNumber(true);
    auto *a = t.Plain(sub, "A", "x");
    auto *sep = t.Separator(sub);
    auto *b = t.Plain(sub, "B");
    auto *sep2 = t.Separator(sub);
    sep2->SetAutoMenuNumber(true);
    for (TtvnBaseItemEx *i : QList<TtvnBaseItemEx *>{sub, a, sep, b, sep2})
        i->ViewData()->View = &viewer;
    b->ViewData()->PaintRect = TRect(1, 2, 30, 22);
    // Marks the item's sub-menu as open, so it can be painted as selected while the mouse is
    // outside the viewer.
    b->ViewData()->SubMenuOpen = true;
    b->SetShortCut(0x4046);

    // The checks below use fixed indexes in painting order: 0 is b, 1 is a, 2 is sep, 3 is sep2,
    // all in a popup view, then 4 is sub and 5 is b again in a root view.
    PaintCalls().clear();
    b->Paint(nullptr);
    a->Paint(nullptr);
    sep->Paint(nullptr);
    sep2->Paint(nullptr);
    // From here on the same viewer acts as a root view with the mouse inside. That switches the
    // items to the root operations and the root images, and b loses its selection although its
    // sub-menu is still marked open.
    viewer.Popup = false;
    viewer.MouseInside = true;
    sub->Paint(nullptr);
    b->Paint(nullptr);
    ASSERT_EQ(PaintCalls().size(), 6);
    const TtvnItemPaintData &pb = PaintCalls()[0].Data;
    EXPECT_EQ(PaintCalls()[0].Operation, "MenuItem");
    EXPECT_EQ(pb.ItemRect, TRect(1, 2, 30, 22));
    EXPECT_EQ(pb.Caption, "B");
    EXPECT_EQ(pb.MenuNumber, 2);        // the parent's painted number
    EXPECT_TRUE(pb.Selected);           // its sub-menu is open and the mouse is not in the viewer
    EXPECT_TRUE(pb.Down);
    EXPECT_EQ(pb.Images, &images);      // a popup view: its images
    EXPECT_EQ(pb.ShortCut, TShortCut(0x4046));
    EXPECT_EQ(pb.PaintRootItems, priAsToolbar);
    EXPECT_TRUE(pb.ShowDropDownArrows);
    EXPECT_FALSE(pb.ShowMenuImages);
    // The stored number "x" is not used: the parent numbers its children, and a is the first.
    EXPECT_EQ(PaintCalls()[1].Data.MenuNumber, 1);
    EXPECT_EQ(PaintCalls()[2].Operation, "Separator");
    EXPECT_EQ(PaintCalls()[2].Data.MenuNumber, 1);   // the parent's number for it
    EXPECT_EQ(PaintCalls()[3].Data.MenuNumber, 3);   // its own: 1 + two numbered entries before it
    EXPECT_EQ(PaintCalls()[4].Operation, "RootSubMenuItem");
    // The root does not number itself here, so this is the stored "2" turned into a number; its
    // position would give 1.
    EXPECT_EQ(PaintCalls()[4].Data.MenuNumber, 2);
    EXPECT_EQ(PaintCalls()[4].Data.Images, &rootImages);
    EXPECT_EQ(PaintCalls()[5].Operation, "RootMenuItem");
    EXPECT_FALSE(PaintCalls()[5].Data.Selected);     // the mouse is in the viewer
    // The qualified name bypasses virtual dispatch and runs the base version itself. It throws, so
    // every item class that gets painted needs its own Paint, and the same goes for
    // MenuNumberVisible on the next line.
    EXPECT_THROW(static_cast<TtvnBaseItemEx &>(*a).TtvnBaseItemEx::Paint(nullptr), EAbstractError);
    EXPECT_THROW(a->TtvnBaseItemEx::MenuNumberVisible(), EAbstractError);
    EXPECT_TRUE(a->MenuNumberVisible());
    EXPECT_FALSE(sep->MenuNumberVisible());
}

TEST(MenuTree, FreedItemsLeaveTheirContainer)
{
    TTree t;
    auto *data = t.Sub(&t.Editor, "Data");
    auto *item = t.Plain(data, "Item");
    delete item;
    EXPECT_EQ(data->Count(), 0);
    auto *child = t.Plain(data, "Child");
    // Unlike Delete on the editor, a plain delete frees only the container. The child has its
    // parent cleared and is not moved up to the editor, whose list ends up empty.
    delete data;   // the child stays alive without its container
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(t.Editor.Count(), 0);
}
