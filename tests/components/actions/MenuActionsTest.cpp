// Menu command actions: defaults, the push-before-store rule of the setters, ResourceID,
// the title path, links and AssignTo.

#include "tvnMenuActions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Exercises a menu action together with the objects around it: the links that are offered new
// values, the sub-item and link collections, the parent pointer and copying with AssignTo. The
// notification tests rest on TRecordingLink, which attaches itself to an action and logs what a
// setter call carried next to what the action still held at that moment. A typical test builds
// actions on the stack, changes them through their setters, then reads the getters and the log, so
// that stored state and notifications are checked apart. Lifetime matters throughout: sub items
// and parent pointers refer to actions they do not own, and they react when such an action is
// destroyed.
struct TPush
{
    QString Property;
    QString Value;
    QString StoredAtCall;   // the action's own value when the link was called
};

// Records every setter call with what the action held at that moment.
class TRecordingLink : public TtvnMMActionLink
{
public:
    // AAction is not owned and must outlive the calls that reach this link. FAction keeps the
    // concrete type because the overrides read its menu getters.
    explicit TRecordingLink(TtvnMMAction *AAction) : FAction(AAction)
    {
        // The handler is installed after the action is attached, so a change signalled by the
        // attachment itself would not be counted.
        SetAction(AAction);
        OnChange = [this](QObject *) { ++Changes; };
    }
    std::vector<TPush> Pushes;
    int Changes = 0;

    // The getter runs as an argument, before Rec is entered and while the action's setter is still
    // in progress. The log therefore holds the value from before the store, provided the setter
    // offers first. The same holds for the overrides below.
    void SetAvailableInSearch(bool v) override { Rec("AvailableInSearch", v, FAction->AvailableInSearch()); }
    void SetClassFormName(const QString &v) override { Rec("ClassFormName", v, FAction->ClassFormName()); }
    void SetExclusive(bool v) override { Rec("Exclusive", v, FAction->Exclusive()); }
    void SetFormID(int v) override { Rec("FormID", QString::number(v), QString::number(FAction->FormID())); }
    void SetHasEditForms(bool v) override { Rec("HasEditForms", v, FAction->HasEditForms()); }
    void SetMenuNumber(const QString &v) override { Rec("MenuNumber", v, FAction->MenuNumber()); }
    // The enum is logged as its decimal number, the same text that the case table expects, such as
    // "2".
    void SetMenuItemStatus(TtvnMenuItemStatus v) override
    {
        Rec("MenuItemStatus", QString::number(int(v)), QString::number(int(FAction->MenuItemStatus())));
    }
    void SetModal(bool v) override { Rec("Modal", v, FAction->Modal()); }
    void SetPackageFile(const QString &v) override { Rec("PackageFile", v, FAction->PackageFile()); }
    void SetReadOnly(bool v) override { Rec("ReadOnly", v, FAction->ReadOnly()); }
    void SetResourceID(const QString &v) override { Rec("ResourceID", v, FAction->ResourceID()); }
    void SetSingleInstance(bool v) override { Rec("SingleInstance", v, FAction->SingleInstance()); }
    void SetVisibleInToolbar(bool v) override { Rec("VisibleInToolbar", v, FAction->VisibleInToolbar()); }
    void SetKeepOpen(bool v) override { Rec("KeepOpen", v, FAction->KeepOpen()); }
    void SetShowCaptionBar(bool v) override { Rec("ShowCaptionBar", v, FAction->ShowCaptionBar()); }

private:
    void Rec(const char *p, const QString &v, const QString &stored) { Pushes.push_back({QString::fromLatin1(p), v, stored}); }
    // The texts must be QStrings. With plain character literals the pointer would convert to bool
    // in preference to QString, and this overload would call itself without end.
    void Rec(const char *p, bool v, bool stored) { Rec(p, v ? QStringLiteral("1") : QStringLiteral("0"), stored ? QStringLiteral("1") : QStringLiteral("0")); }
    TtvnMMAction *FAction;
};

// Writes a flag in the same form as TRecordingLink::Rec, so table values, getters and logged
// values can be compared as text.
QString B(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

// Later tests start from these values. A flag that begins true, such as VisibleInToolbar, has to
// be set to false there to count as a change at all.
TEST(MenuAction, NewActionHasTheDefaults)
{
    TtvnMMAction a;
    EXPECT_TRUE(a.AvailableIfUpdateServerBusy());
    EXPECT_TRUE(a.AvailableInSearch());
    EXPECT_TRUE(a.DBMustBeOpen());
    EXPECT_TRUE(a.ShowBusyOnStartup());
    EXPECT_TRUE(a.VisibleInToolbar());
    EXPECT_TRUE(a.ShowCaptionBar());
    for (bool flag : {a.HideMenuNumber(), a.AutoNumberSubMenu(), a.SingleInstance(), a.Exclusive(), a.Modal(),
                      a.KeepOpen(), a.BeginGroup(), a.ReadOnly(), a.HasEditForms(), a.Checked()})
        EXPECT_FALSE(flag);
    EXPECT_EQ(a.FormID(), 0);
    EXPECT_EQ(a.ImageIndex(), -1);
    EXPECT_EQ(a.MenuItemStatus(), umsNormal);
    EXPECT_EQ(a.SubItems()->Count(), 0);
    EXPECT_EQ(a.Links()->Count(), 0);
    EXPECT_EQ(a.SubItems()->GetOwner(), &a);
    EXPECT_EQ(a.Links()->GetOwner(), &a);
    EXPECT_TRUE(a.Enabled());
    EXPECT_TRUE(a.Visible());
    EXPECT_EQ(a.ParentAction(), nullptr);
    EXPECT_TRUE(a.ResourceID().isEmpty());
    EXPECT_TRUE(a.Route().isEmpty());
}

// An empty stored id is replaced by "_" and the form id, unless the form id is 0.
// IsResourceIDStored is false just when the resulting id equals that derived text: with form id
// 12, a stored "_12" need not be streamed, whereas "_13" must be.
TEST(MenuAction, ResourceIDTable)
{
    struct Case { int FormID; QString Stored; QString Expected; bool Streamed; };
    const Case cases[] = {
        {0, QString(), QString(), true},       // "" differs from "_0"
        {12, QString(), QStringLiteral("_12"), false},
        {-3, QString(), QStringLiteral("_-3"), false},
        {0, QStringLiteral("ABC"), QStringLiteral("ABC"), true},
        {12, QStringLiteral("ABC"), QStringLiteral("ABC"), true},
        {12, QStringLiteral("_12"), QStringLiteral("_12"), false},
        {12, QStringLiteral("_13"), QStringLiteral("_13"), true},
    };
    for (const Case &c : cases) {
        TtvnMMAction a;
        a.SetFormID(c.FormID);
        a.SetResourceID(c.Stored);
        EXPECT_EQ(a.ResourceID(), c.Expected) << c.FormID << " " << c.Stored.toStdString();
        EXPECT_EQ(a.IsResourceIDStored(), c.Streamed) << c.FormID << " " << c.Stored.toStdString();
    }
}

// Each pushed property: set a new value, check the link saw it while the action still
// held the old one, and that the value is stored and a change signalled; then set the
// same value again and check nothing happens.
TEST(MenuAction, PushedSettersOfferTheValueBeforeStoringIt)
{
    struct Case
    {
        const char *Property;
        std::function<void(TtvnMMAction &)> SetNew;
        std::function<QString(TtvnMMAction &)> Get;
        // Has to differ from the default of a new action, or the first SetNew would be taken as no
        // change and push nothing.
        QString NewValue;
    };
    // A setter belongs in this table only if it offers its value to the links. Modal, ReadOnly,
    // ResourceID and ShowCaptionBar have overrides in TRecordingLink too, but the action stores
    // them without an offer.
    const std::vector<Case> cases = {
        {"AvailableInSearch", [](TtvnMMAction &a) { a.SetAvailableInSearch(false); }, [](TtvnMMAction &a) { return B(a.AvailableInSearch()); }, "0"},
        {"ClassFormName", [](TtvnMMAction &a) { a.SetClassFormName("TfrmFarm"); }, [](TtvnMMAction &a) { return a.ClassFormName(); }, "TfrmFarm"},
        {"Exclusive", [](TtvnMMAction &a) { a.SetExclusive(true); }, [](TtvnMMAction &a) { return B(a.Exclusive()); }, "1"},
        {"FormID", [](TtvnMMAction &a) { a.SetFormID(12); }, [](TtvnMMAction &a) { return QString::number(a.FormID()); }, "12"},
        {"HasEditForms", [](TtvnMMAction &a) { a.SetHasEditForms(true); }, [](TtvnMMAction &a) { return B(a.HasEditForms()); }, "1"},
        {"KeepOpen", [](TtvnMMAction &a) { a.SetKeepOpen(true); }, [](TtvnMMAction &a) { return B(a.KeepOpen()); }, "1"},
        {"MenuItemStatus", [](TtvnMMAction &a) { a.SetMenuItemStatus(TtvnMenuItemStatus(2)); }, [](TtvnMMAction &a) { return QString::number(int(a.MenuItemStatus())); }, "2"},
        {"MenuNumber", [](TtvnMMAction &a) { a.SetMenuNumber("1.2"); }, [](TtvnMMAction &a) { return a.MenuNumber(); }, "1.2"},
        {"PackageFile", [](TtvnMMAction &a) { a.SetPackageFile("farm.bpl"); }, [](TtvnMMAction &a) { return a.PackageFile(); }, "farm.bpl"},
        {"SingleInstance", [](TtvnMMAction &a) { a.SetSingleInstance(true); }, [](TtvnMMAction &a) { return B(a.SingleInstance()); }, "1"},
        {"VisibleInToolbar", [](TtvnMMAction &a) { a.SetVisibleInToolbar(false); }, [](TtvnMMAction &a) { return B(a.VisibleInToolbar()); }, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Property);
        TtvnMMAction action;
        // Read before the change, to be compared with what the links saw. For FormID this is "0",
        // while the value offered is "12".
        const QString oldValue = c.Get(action);
        // Two links on one action show that the setter serves both, and that each gets one offer
        // and one change signal.
        TRecordingLink first(&action), second(&action);
        c.SetNew(action);
        for (TRecordingLink *link : {&first, &second}) {
            // Must stop the test on a mismatch, because the next lines index the first entry.
            ASSERT_EQ(link->Pushes.size(), 1u);
            EXPECT_EQ(link->Pushes[0].Property, QString::fromLatin1(c.Property));
            EXPECT_EQ(link->Pushes[0].Value, c.NewValue);
            EXPECT_EQ(link->Pushes[0].StoredAtCall, oldValue);
            EXPECT_EQ(link->Changes, 1);
        }
        EXPECT_EQ(c.Get(action), c.NewValue);

        c.SetNew(action);   // the same value again
        EXPECT_EQ(first.Pushes.size(), 1u);
        EXPECT_EQ(first.Changes, 1);
    }
}

TEST(MenuAction, DirectlyWrittenMembersNotifyNobody)
{
    TtvnMMAction action;
    TRecordingLink link(&action);
    action.SetModal(true);
    action.SetResourceID("X");
    action.SetShowCaptionBar(false);
    action.SetReadOnly(true);
    action.SetRoute("/farm");
    action.SetBeginGroup(true);
    // Declared after action and so destroyed before it, while action still points here.
    // FreedSubActionsLeaveTheSubItems checks that such a pointer is then cleared.
    TtvnMMAction parent;
    action.SetParentAction(&parent);
    EXPECT_TRUE(link.Pushes.empty());
    EXPECT_EQ(link.Changes, 0);
    EXPECT_TRUE(action.Modal());
    EXPECT_EQ(action.ResourceID(), "X");
    EXPECT_EQ(action.ParentAction(), &parent);
}

// AvailableInSearch starts as true, so false and then true are two real changes, each with its own
// push. The busy flag must not suppress or add one.
TEST(MenuAction, AvailableInSearchOffAndOnPushesBothWhateverTheBusyFlag)
{
    for (bool busyFlag : {true, false}) {
        TtvnMMAction action;
        // Set before the link is attached, so that nothing it might signal enters the counts.
        action.SetAvailableIfUpdateServerBusy(busyFlag);
        TRecordingLink link(&action);
        action.SetAvailableInSearch(false);
        action.SetAvailableInSearch(true);
        ASSERT_EQ(link.Pushes.size(), 2u);
        EXPECT_EQ(link.Pushes[0].Value, "0");
        EXPECT_EQ(link.Pushes[1].Value, "1");
        EXPECT_EQ(link.Changes, 2);
        EXPECT_TRUE(action.AvailableInSearch());
    }
}

// A plain TActionLink has no setters for the menu values, yet it still gets the change signal. The
// second half shows that a menu link decides by the kind of action it is attached to: the menu
// queries hold for a TtvnMMAction and fail for a TCustomAction, where the caption is still linked.
TEST(MenuAction, PlainLinksAreNotOfferedMenuValues)
{
    TtvnMMAction action;
    TActionLink plain;
    int changes = 0;
    plain.OnChange = [&](QObject *) { ++changes; };
    plain.SetAction(&action);
    action.SetFormID(5);
    EXPECT_EQ(changes, 1);
    TtvnMMActionLink base;
    base.SetAction(&action);
    EXPECT_TRUE(base.IsFormIDLinked());
    EXPECT_TRUE(base.IsShowInFormTitleLinked());
    TCustomAction other;
    base.SetAction(&other);
    EXPECT_FALSE(base.IsFormIDLinked());
    EXPECT_TRUE(base.IsCaptionLinked());
}

// A getter hands the stored value to the handler by reference and returns what the handler leaves
// in it. The handler can thus extend the value, as "TfrmStored" becomes "TfrmStoredX", or replace
// it, as with the package file.
TEST(MenuAction, GettersPassThroughTheHostHandlers)
{
    TtvnMMAction action;
    action.SetClassFormName("TfrmStored");
    action.SetPackageFile("stored.bpl");
    action.OnGetClassFormName = [](TtvnMMAction *, QString &name) { name = name + "X"; };
    action.OnGetPackageFile = [](TtvnMMAction *, QString &file) { file = "other.bpl"; };
    EXPECT_EQ(action.ClassFormName(), "TfrmStoredX");
    EXPECT_EQ(action.PackageFile(), "other.bpl");
    // The setter compares with the stored field, not with the getter.
    TRecordingLink link(&action);
    // The getter would give "TfrmStoredX" here, so a comparison with it would see a change and
    // push.
    action.SetClassFormName("TfrmStored");
    EXPECT_TRUE(link.Pushes.empty());

    TtvnMMAction copy;
    // The copy receives what the getters return, as a stored value, and not the handlers. If the
    // class name handler came along as well, the copy's getter would add a second "X".
    action.AssignTo(&copy);
    EXPECT_EQ(copy.ClassFormName(), "TfrmStoredX");
    EXPECT_EQ(copy.PackageFile(), "other.bpl");
    EXPECT_FALSE(bool(copy.OnGetClassFormName));
}

// The search goes in the order of adding, so "SELF" finds "/first" and not "/second". An empty
// relation can be looked up like any other, and a relation that is absent gives an empty string.
TEST(MenuAction, GetHRefByRelIgnoresCaseAndTakesTheFirst)
{
    TtvnMMAction action;
    auto add = [&](const char *rel, const char *href) {
        TLinkItem *l = action.Links()->Add();
        l->Relation = rel;
        l->HRef = href;
    };
    add("next", "/n");
    add("self", "/first");
    add("Self", "/second");
    add("", "/empty");
    EXPECT_EQ(action.Links()->GetHRefByRel("SELF"), "/first");
    EXPECT_EQ(action.Links()->GetHRefByRel("Next"), "/n");
    EXPECT_EQ(action.Links()->GetHRefByRel(""), "/empty");
    EXPECT_EQ(action.Links()->GetHRefByRel("prev"), "");
    EXPECT_EQ(action.Links()->GetItem(1)->DisplayName(), "self (/first)");
    // Without a relation the display name falls back to the class name, even though this item has
    // an HRef.
    EXPECT_EQ(action.Links()->GetItem(3)->DisplayName(), "TLinkItem");
}

// The title runs from the outermost ancestor down to the action. An ancestor with a number adds it
// and a dot, one without adds nothing, and the action's own number closes the row. So "7", "" and
// "5" give "[7.5]", while "2" above an empty own number keeps its dot: "[2.]".
TEST(MenuAction, MenuNumberTitleTable)
{
    // Depth tells how many of the three actions are chained: 1 leaves own without a parent, 3
    // links all of them.
    struct Case { const char *Grand; const char *Parent; const char *Own; const char *Expected; int Depth; };
    const Case cases[] = {
        {"1", "2", "3", "[1.2.3]", 3},
        {"", "2", "", "[2.]", 2},
        {"", "", "", "[]", 3},
        {"", "", "4", "[4]", 1},
        {"7", "", "5", "[7.5]", 3},
    };
    for (const Case &c : cases) {
        TtvnMMAction grand, parent, own;
        grand.SetMenuNumber(c.Grand);
        parent.SetMenuNumber(c.Parent);
        own.SetMenuNumber(c.Own);
        if (c.Depth >= 2)
            own.SetParentAction(&parent);
        if (c.Depth >= 3)
            parent.SetParentAction(&grand);
        EXPECT_EQ(own.MenuNumberTitle(), QString::fromLatin1(c.Expected));
    }
}

TEST(MenuAction, AssignToCopiesTheMenuMembersInOrder)
{
    TtvnMMAction parent;
    // Declared before src and dst so that they are destroyed after them. Destroying an action
    // earlier would take its entries out of the sub items.
    TtvnMMAction sub1, sub2;
    TtvnMMAction src;
    src.SetCaption("Farms");
    src.SetHint("hint");
    src.SetEnabled(false);
    src.SetImageIndex(3);
    src.SetAvailableIfUpdateServerBusy(false);
    src.SetAvailableInSearch(false);
    src.SetDBMustBeOpen(false);
    src.SetAutoNumberSubMenu(true);
    src.SetAutomateClassFormName("Auto");
    src.SetBeginGroup(true);
    src.SetClassFormName("TfrmFarm");
    src.SetClassInputName("In");
    src.SetClassSettingsName("Set");
    src.SetExclusive(true);
    src.SetFormID(12);
    src.SetHasEditForms(true);
    src.SetHideMenuNumber(true);
    src.SetKeepOpen(true);
    src.SetMenuNumber("3");
    src.SetModal(true);
    src.SetMenuItemStatus(TtvnMenuItemStatus(1));
    src.SetPackageFile("p.bpl");
    src.SetParentAction(&parent);
    src.SetReadOnly(true);
    src.SetShowCaptionBar(false);
    src.SetSingleInstance(true);
    src.SetVisibleInToolbar(false);
    // This and the route get values other than the defaults, so that the checks on dst can tell a
    // skipped member from a copied one.
    src.SetShowBusyOnStartup(false);
    src.SetRoute("/r");
    src.SubItems()->Add()->SetAction(&sub1);
    src.SubItems()->Add()->SetAction(&sub2);
    TLinkItem *l = src.Links()->Add();
    l->Relation = "self";
    l->HRef = "/x";

    TtvnMMAction dst;
    // The old sub item and the old link must be gone after the copy. Appending instead of
    // replacing would leave counts of 3 and 2.
    dst.SubItems()->Add()->SetAction(&sub2);
    dst.Links()->Add()->Relation = "old";
    TRecordingLink link(&dst);
    src.AssignTo(&dst);

    EXPECT_EQ(dst.Caption(), "Farms");
    EXPECT_EQ(dst.Hint(), "hint");
    EXPECT_FALSE(dst.Enabled());
    EXPECT_EQ(dst.ImageIndex(), 3);
    EXPECT_FALSE(dst.AvailableIfUpdateServerBusy());
    EXPECT_FALSE(dst.AvailableInSearch());
    EXPECT_FALSE(dst.DBMustBeOpen());
    EXPECT_TRUE(dst.AutoNumberSubMenu());
    EXPECT_EQ(dst.AutomateClassFormName(), "Auto");
    EXPECT_TRUE(dst.BeginGroup());
    EXPECT_EQ(dst.ClassFormName(), "TfrmFarm");
    EXPECT_EQ(dst.ClassInputName(), "In");
    EXPECT_EQ(dst.ClassSettingsName(), "Set");
    EXPECT_TRUE(dst.Exclusive());
    EXPECT_EQ(dst.FormID(), 12);
    EXPECT_TRUE(dst.HasEditForms());
    EXPECT_TRUE(dst.HideMenuNumber());
    EXPECT_TRUE(dst.KeepOpen());
    EXPECT_EQ(dst.MenuNumber(), "3");
    EXPECT_TRUE(dst.Modal());
    EXPECT_EQ(int(dst.MenuItemStatus()), 1);
    EXPECT_EQ(dst.PackageFile(), "p.bpl");
    EXPECT_EQ(dst.ParentAction(), &parent);
    EXPECT_TRUE(dst.ReadOnly());
    EXPECT_FALSE(dst.ShowCaptionBar());
    EXPECT_TRUE(dst.SingleInstance());
    EXPECT_FALSE(dst.VisibleInToolbar());
    // The "_"-form of the resource id arrives as a stored value.
    dst.SetFormID(99);
    // src had no id of its own, so its getter gave "_12" and AssignTo stored that text in dst. A
    // derived id would now follow the new form id and read "_99".
    EXPECT_EQ(dst.ResourceID(), "_12");
    // Not copied.
    EXPECT_TRUE(dst.ShowBusyOnStartup());
    EXPECT_TRUE(dst.Route().isEmpty());
    ASSERT_EQ(dst.SubItems()->Count(), 2);
    EXPECT_EQ(dst.SubItems()->GetItem(0)->Action(), &sub1);
    EXPECT_EQ(dst.SubItems()->GetItem(1)->Action(), &sub2);
    ASSERT_EQ(dst.Links()->Count(), 1);
    EXPECT_EQ(dst.Links()->GetItem(0)->Relation, "self");
    EXPECT_EQ(dst.Links()->GetItem(0)->HRef, "/x");

    // The setter-copied members went through the links, in the order of the copy.
    QStringList order;
    for (const TPush &p : link.Pushes)
        order << p.Property;
    // The last FormID comes from SetFormID(99) above and not from the copy. Modal, ReadOnly,
    // ResourceID and ShowCaptionBar are absent because their setters make no offer. A change in
    // the copy order inside AssignTo shows up here.
    EXPECT_EQ(order, QStringList({"AvailableInSearch", "ClassFormName", "Exclusive", "FormID", "HasEditForms",
                                  "KeepOpen", "MenuNumber", "MenuItemStatus", "PackageFile", "SingleInstance",
                                  "VisibleInToolbar", "FormID"}));
}

TEST(MenuAction, FreedSubActionsLeaveTheSubItems)
{
    TtvnMMAction owner;
    auto keep = std::make_unique<TtvnMMAction>();
    auto gone = std::make_unique<TtvnMMAction>();
    keep->SetName("keep");
    owner.SubItems()->Add()->SetAction(gone.get());
    owner.SubItems()->Add()->SetAction(keep.get());
    owner.SubItems()->Add()->SetAction(gone.get());
    EXPECT_EQ(owner.SubItems()->GetItem(1)->DisplayName(), "keep");
    // Two of the three entries refer to this action. Both must go, so that no item is left with a
    // pointer to a destroyed action.
    gone.reset();
    ASSERT_EQ(owner.SubItems()->Count(), 1);
    EXPECT_EQ(owner.SubItems()->GetItem(0)->Action(), keep.get());

    TtvnMMAction child;
    {
        // Lives only in the inner block, so child outlives its parent and must find the pointer
        // null afterwards.
        TtvnMMAction parent;
        child.SetParentAction(&parent);
    }
    EXPECT_EQ(child.ParentAction(), nullptr);
}

// Assigning works between items of the same kind and copies their content. Between different kinds
// it raises EConvertError, whose message names the source first and the target second.
TEST(MenuAction, AssignErrorsBetweenItemKinds)
{
    TtvnMMAction action;
    TSubItem *sub = action.SubItems()->Add();
    TLinkItem *link = action.Links()->Add();
    TSubItem *sub2 = action.SubItems()->Add();
    sub2->SetAction(&action);
    sub->Assign(sub2);
    EXPECT_EQ(sub->Action(), &action);
    try {
        sub->Assign(link);
        FAIL() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TLinkItem to a TSubItem");
    }
    // Calling AssignTo directly, in the other direction, must fail in the same way as Assign.
    EXPECT_THROW(link->AssignTo(sub), EConvertError);
    TLinkItem *link2 = action.Links()->Add();
    link->Relation = "r";
    link->HRef = "h";
    link2->Assign(link);
    EXPECT_EQ(link2->Relation, "r");
    EXPECT_EQ(link2->HRef, "h");
}

// Execute tells by its result whether the action ran. After disabling it returns false and the
// count stays at 1.
TEST(MenuAction, ExecuteRunsTheHandlerOnlyWhenEnabled)
{
    TtvnMMAction action;
    int runs = 0;
    action.OnExecute = [&](QObject *sender) { EXPECT_EQ(sender, &action); ++runs; };
    EXPECT_TRUE(action.Execute());
    action.SetEnabled(false);
    EXPECT_FALSE(action.Execute());
    EXPECT_EQ(runs, 1);
}
