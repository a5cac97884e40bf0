// Action-menu items: initial values and form-file entries, the link to a menu command
// (copying, following, loading, freeing), the container rules (one listing per item,
// moving, freeing in any order, deleting subtrees, ranges), InitiateAction's visiting
// order and the registration of the item classes.

#include "tvnActionMenu.h"
#include "tvnClasses.h"
#include "tvnExceptions.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Keeps the entries in their written order and keeps repeats, so a comparison with a whole list
// checks sequence and count as well as content.
QStringList Names(const QList<TStreamedProperty> &AProperties)
{
    QStringList names;
    for (const TStreamedProperty &p : AProperties)
        names << p.first;
    return names;
}

// Returns the value of the first entry with that name, or an invalid QVariant when there is none.
// A missing entry therefore fails an EXPECT_EQ against a real value instead of stopping the test;
// checks that an entry is absent go through Names() instead.
QVariant Value(const QList<TStreamedProperty> &AProperties, const QString &AName)
{
    for (const TStreamedProperty &p : AProperties)
        if (p.first == AName)
            return p.second;
    return QVariant();
}

// Flags, the form id and the status are written even at their initial values, while empty strings
// and an unset action are left out. The later steps move single values off their initial state and
// look at which entries appear.
TEST(ActionMenuItems, ANewItemHoldsNothingButItsFlagsInTheFormFile)
{
    TtvnActionMenuItem item;
    EXPECT_TRUE(item.Caption().isEmpty());
    EXPECT_TRUE(item.Hint().isEmpty());
    EXPECT_TRUE(item.ClassFormName().isEmpty());
    EXPECT_TRUE(item.MenuNumber().isEmpty());
    EXPECT_TRUE(item.PackageFile().isEmpty());
    EXPECT_TRUE(item.ResourceID().isEmpty());
    for (bool flag : {item.AutoMenuNumber(), item.AvailableInSearch(), item.Enabled(), item.Exclusive(), item.Modal(),
                      item.ShowInFormTitle(), item.SingleInstance(), item.VisibleInToolbar(), item.ReadOnly(),
                      item.HasEditForms(), item.ShowCaptionBar(), item.KeepOpen()})
        EXPECT_FALSE(flag);
    EXPECT_EQ(item.FormID(), 0);
    EXPECT_EQ(item.MenuItemStatus(), umsNormal);
    // The one flag that starts true. It is missing from the list expected below and shows up there
    // only once it has been set to false.
    EXPECT_TRUE(item.IsMainItem());
    EXPECT_EQ(item.Action(), nullptr);
    EXPECT_EQ(item.ActionLink(), nullptr);
    EXPECT_EQ(item.Parent(), nullptr);
    // True although Parent() is null, so HasParent() must not be used to find out whether the item
    // currently sits in a container.
    EXPECT_TRUE(item.HasParent());

    // Compares the complete list, so an added, dropped or reordered entry fails here. KeepOpen
    // comes after SingleInstance, out of alphabetical order.
    EXPECT_EQ(Names(item.WrittenProperties()),
              (QStringList{"AvailableInSearch", "Enabled", "Exclusive", "FormID", "HasEditForms", "MenuItemStatus",
                           "Modal", "ReadOnly", "ShowInFormTitle", "SingleInstance", "KeepOpen", "VisibleInToolbar"}));
    item.SetIsMainItem(false);
    item.SetCaption(QStringLiteral("Farms"));
    const QList<TStreamedProperty> written = item.WrittenProperties();
    EXPECT_EQ(Value(written, "IsMainItem"), QVariant(false));
    EXPECT_EQ(Value(written, "Caption"), QVariant(QStringLiteral("Farms")));
    // Caption goes ahead of the flags, so a value that becomes written is placed at its own
    // position and not appended at the end.
    EXPECT_EQ(Names(written).first(), QStringLiteral("Caption"));

    TtvnActionMenuSubItem sub;
    // Unlike the flags above, AutoMenuNumber is written only when true, and then as the first
    // entry.
    EXPECT_FALSE(Names(sub.WrittenProperties()).contains("AutoMenuNumber"));
    sub.SetAutoMenuNumber(true);
    EXPECT_EQ(Names(sub.WrittenProperties()).at(0), QStringLiteral("AutoMenuNumber"));
    EXPECT_FALSE(Names(sub.WrittenProperties()).contains("IsMainItem"));
    TtvnActionMenuSeparatorItem separator;
    // A separator writes nothing at all, not even the flags that a new ordinary item writes.
    EXPECT_TRUE(separator.WrittenProperties().isEmpty());

    // Calling this on any of the three classes raises; none of them supplies an implementation.
    EXPECT_THROW(item.MenuNumberVisible(), EAbstractError);
    EXPECT_THROW(sub.MenuNumberVisible(), EAbstractError);
    EXPECT_THROW(separator.MenuNumberVisible(), EAbstractError);
}

// The item starts with empty strings, zero and false flags, so each non-initial value it shows
// after SetAction must have come from the command.
TEST(ActionMenuItems, LinkingACommandCopiesItsValuesAndTheFormFileLeavesThemOut)
{
    TtvnMMAction command;
    command.SetName(QStringLiteral("actFarms"));
    command.SetCaption(QStringLiteral("Farms"));
    command.SetHint(QStringLiteral("Open farms"));
    // Also determines the resource key: no key is set here, yet the item ends up with "_12".
    command.SetFormID(12);
    command.SetMenuNumber(QStringLiteral("1"));
    command.SetClassFormName(QStringLiteral("TFrmClientFarms"));
    command.SetSingleInstance(true);
    command.SetKeepOpen(true);
    command.SetShowCaptionBar(true);
    // The command gets its package file by asking this handler, which fills in the reference; the
    // linked item then shows "farms.bpl".
    command.OnGetPackageFile = [](TtvnMMAction *, QString &AFile) { AFile = QStringLiteral("farms.bpl"); };

    TtvnActionMenuItem item;
    item.SetAction(&command);
    EXPECT_EQ(item.Action(), &command);
    EXPECT_EQ(item.FormID(), 12);
    EXPECT_EQ(item.ResourceID(), QStringLiteral("_12"));
    EXPECT_EQ(item.Caption(), QStringLiteral("Farms"));
    EXPECT_EQ(item.Hint(), QStringLiteral("Open farms"));
    EXPECT_EQ(item.MenuNumber(), QStringLiteral("1"));
    EXPECT_EQ(item.ClassFormName(), QStringLiteral("TFrmClientFarms"));
    EXPECT_EQ(item.PackageFile(), QStringLiteral("farms.bpl"));
    // The command was never given these three flags, so the true values are its own initial ones,
    // replacing the item's initial false.
    EXPECT_TRUE(item.Enabled());
    EXPECT_TRUE(item.AvailableInSearch());
    EXPECT_TRUE(item.VisibleInToolbar());
    EXPECT_TRUE(item.SingleInstance());
    EXPECT_TRUE(item.KeepOpen());
    EXPECT_FALSE(item.ShowCaptionBar());   // never copied
    EXPECT_FALSE(item.ShowInFormTitle());

    // Values shown from the command are not written; ShowInFormTitle and Hint follow the
    // link's plain tests, which hold while a command is linked.
    const QList<TStreamedProperty> written = item.WrittenProperties();
    EXPECT_EQ(Names(written), QStringList{"Action"});
    // The link is written as the command's name, which is why the command was named at the start
    // of the test.
    EXPECT_EQ(Value(written, "Action"), QVariant(QStringLiteral("actFarms")));
}

// A value counts as linked while item and command agree on it. Each property is judged separately,
// so an item can override some values and go on following the command in the rest.
TEST(ActionMenuItems, AnItemFollowsTheCommandOnlyWhileItShowsItsValue)
{
    TtvnMMAction command;
    command.SetFormID(12);
    command.SetCaption(QStringLiteral("Farms"));
    TtvnActionMenuItem follower, own;
    follower.SetAction(&command);
    own.SetAction(&command);
    // Has to come after SetAction, because linking copies the command's 12 over the item's form
    // id. The 7 then differs from 12 and breaks the link for this property alone.
    own.SetFormID(7);
    own.SetCaption(QStringLiteral("My farms"));
    EXPECT_TRUE(follower.ActionLink()->IsFormIDLinked());
    EXPECT_FALSE(own.ActionLink()->IsFormIDLinked());

    // The comparison is made against the value before the change: follower holds 12 like the
    // command and moves to 20, own holds 7 and stays.
    command.SetFormID(20);
    command.SetCaption(QStringLiteral("All farms"));
    command.SetMenuNumber(QStringLiteral("4"));
    command.SetHint(QStringLiteral("Every farm"));
    EXPECT_EQ(follower.FormID(), 20);
    EXPECT_EQ(follower.Caption(), QStringLiteral("All farms"));
    EXPECT_EQ(own.FormID(), 7);
    EXPECT_EQ(own.Caption(), QStringLiteral("My farms"));
    // own was never given a menu number or hint of its own, so both still arrive from the command.
    EXPECT_EQ(own.MenuNumber(), QStringLiteral("4"));
    EXPECT_EQ(own.Hint(), QStringLiteral("Every farm"));

    EXPECT_FALSE(Names(follower.WrittenProperties()).contains("FormID"));
    const QList<TStreamedProperty> written = own.WrittenProperties();
    // An overridden value has to be written, since it could not be recovered from the command on
    // loading.
    EXPECT_EQ(Value(written, "FormID"), QVariant(7));
    EXPECT_EQ(Value(written, "Caption"), QVariant(QStringLiteral("My farms")));
    EXPECT_FALSE(Names(written).contains("MenuNumber"));

    // The seventeen tests, each against its own value.
    TtvnActionMenuItemActionLink *link = follower.ActionLink();
    // Fifteen of the seventeen; the resource key and the caption bar flag behave differently and
    // are checked one by one further down.
    const bool tests[] = {link->IsCaptionLinked(), link->IsEnabledLinked(), link->IsAvailableInSearchLinked(),
                          link->IsClassFormNameLinked(), link->IsExclusiveLinked(), link->IsFormIDLinked(),
                          link->IsHasEditFormsLinked(), link->IsKeepOpenLinked(), link->IsMenuItemStatusLinked(),
                          link->IsMenuNumberLinked(), link->IsModalLinked(), link->IsPackageFileLinked(),
                          link->IsReadOnlyLinked(), link->IsSingleInstanceLinked(), link->IsVisibleInToolbarLinked()};
    // Prints the index on failure, which gives the position of the failing test in the array
    // above.
    for (size_t i = 0; i < std::size(tests); ++i)
        EXPECT_TRUE(tests[i]) << i;
    // The resource key is the command's getter ("_" and the form id): it changed with the
    // form id without being set, so the item kept the old key.
    EXPECT_EQ(follower.ResourceID(), QStringLiteral("_12"));
    // The item holds "_12" while the command now answers "_20".
    EXPECT_FALSE(link->IsResourceIDLinked());
    // Back at 12 the command answers "_12" again, so the test holds once more without any call
    // that sets the item's key.
    command.SetFormID(12);
    EXPECT_TRUE(link->IsResourceIDLinked());
    command.SetShowCaptionBar(true);
    EXPECT_FALSE(link->IsShowCaptionBarLinked());   // the command's True, the item's False
    follower.SetShowCaptionBar(true);
    EXPECT_TRUE(link->IsShowCaptionBarLinked());
    // The item now says true and the command false. With that link broken, the value pushed
    // through the link next is dropped and the item keeps true.
    follower.SetReadOnly(true);
    EXPECT_FALSE(link->IsReadOnlyLinked());
    link->SetReadOnly(false);
    EXPECT_TRUE(follower.ReadOnly());
}

// When the command is still loading, linking must not overwrite what the item already holds:
// "Mine" and 5 stay, while the empty menu number and the false flags are filled in.
TEST(ActionMenuItems, ALoadingCommandFillsOnlyUnsetValues)
{
    TtvnMMAction command;
    command.SetCaption(QStringLiteral("Command"));
    command.SetFormID(12);
    command.SetMenuNumber(QStringLiteral("3"));
    command.SetExclusive(true);
    // Must be set before SetAction, as the copying happens there.
    command.SetLoading(true);
    TtvnActionMenuItem item;
    item.SetCaption(QStringLiteral("Mine"));
    item.SetFormID(5);
    item.SetAction(&command);
    EXPECT_EQ(item.Caption(), QStringLiteral("Mine"));
    EXPECT_EQ(item.FormID(), 5);
    EXPECT_EQ(item.MenuNumber(), QStringLiteral("3"));
    EXPECT_TRUE(item.Enabled());
    EXPECT_TRUE(item.Exclusive());
    // The key was empty and so is taken from the command; it reads "_12" even though the item's
    // own form id is 5.
    EXPECT_EQ(item.ResourceID(), QStringLiteral("_12"));
}

TEST(ActionMenuItems, FreeingTheCommandKeepsTheCopiedValues)
{
    // Declared outside the block so that it outlives the command, whose destructor has to clear
    // the item's link.
    TtvnActionMenuItem item;
    {
        TtvnMMAction command;
        command.SetFormID(12);
        command.SetCaption(QStringLiteral("Farms"));
        item.SetAction(&command);
    }
    EXPECT_EQ(item.Action(), nullptr);
    EXPECT_EQ(item.ActionLink(), nullptr);
    EXPECT_EQ(item.FormID(), 12);
    EXPECT_EQ(item.Caption(), QStringLiteral("Farms"));
    // Without a command there is nothing left to compare with, so the copied form id is written as
    // the item's own.
    EXPECT_TRUE(Names(item.WrittenProperties()).contains("FormID"));
}

TEST(ActionMenuItems, APlainActionGivesCaptionAndHintAndCannotBeReadAsACommand)
{
    TCustomAction plain;
    plain.SetCaption(QStringLiteral("Print"));
    plain.SetHint(QStringLiteral("Print the list"));
    TtvnActionMenuItem item;
    // Any TCustomAction can be linked, but only caption and hint are taken from a plain one; the
    // form id stays 0.
    item.SetAction(&plain);
    EXPECT_EQ(item.Caption(), QStringLiteral("Print"));
    EXPECT_EQ(item.Hint(), QStringLiteral("Print the list"));
    EXPECT_EQ(item.FormID(), 0);
    // Raises instead of returning null, so null from Action() means that nothing is linked.
    EXPECT_THROW(item.Action(), EInvalidCast);
    QObject notAnItem;
    // The link checks its client on construction and refuses an object that is not a menu item.
    EXPECT_THROW(TtvnActionMenuItemActionLink link(&notAnItem), EInvalidCast);
}

TEST(ActionMenuContainers, AnItemIsListedOnceAndMovesToANewParent)
{
    TtvnActionMenuSubItem first, second;
    TtvnActionMenuItem item;
    item.SetParent(&first);
    item.SetParent(&first);
    EXPECT_EQ(first.Count(), 1);
    // Adding a listed item again returns its existing index, 0, and leaves the list as it was.
    EXPECT_EQ(first.Add(&item), 0);
    EXPECT_EQ(first.Count(), 1);
    // Setting a new parent removes the item from the old container's list; no separate removal is
    // needed.
    item.SetParent(&second);
    EXPECT_EQ(first.Count(), 0);
    EXPECT_EQ(second.Count(), 1);
    EXPECT_EQ(item.Parent(), &second);
    EXPECT_EQ(item.GetParentComponent(), &second);
    item.SetParent(nullptr);
    EXPECT_EQ(second.Count(), 0);

    // Streaming: a read item joins the container it was written under; while the item
    // itself loads, the parent component is left alone.
    item.ReadState(&first);
    EXPECT_EQ(first.GetItemIndex(&item), 0);
    item.SetLoading(true);
    item.SetParentComponent(&second);
    EXPECT_EQ(item.Parent(), &first);
    item.SetLoading(false);
    // The same call that was ignored during loading now moves the item.
    item.SetParentComponent(&second);
    EXPECT_EQ(item.Parent(), &second);
}

TEST(ActionMenuContainers, ItemsAndContainersCanBeFreedInAnyOrder)
{
    // Allocated on the heap so that the test decides the order in which containers and items are
    // destroyed.
    auto *container = new TtvnActionMenuSubItem;
    auto *other = new TtvnActionMenuSubItem;
    auto *a = new TtvnActionMenuItem;
    auto *b = new TtvnActionMenuItem;
    a->SetParent(container);
    b->SetParent(container);
    other->Add(a);   // listed in a container that is not its parent
    delete a;        // leaves both lists
    EXPECT_EQ(container->Count(), 1);
    EXPECT_EQ(other->Count(), 0);
    EXPECT_EQ(container->GetItem(0), b);

    delete container;   // the child stays, without a parent
    // The container's destructor must clear this pointer; the SetParent call that follows would
    // otherwise try to leave a freed container.
    EXPECT_EQ(b->Parent(), nullptr);
    b->SetParent(other);
    EXPECT_EQ(other->Count(), 1);
    delete b;
    EXPECT_EQ(other->Count(), 0);
    delete other;
}

TEST(ActionMenuContainers, DeleteFreesTheWholeSubtreeAndNothingUnlisted)
{
    TtvnActionMenuSubItem root;
    auto *sub = new TtvnActionMenuSubItem;
    auto *leaf = new TtvnActionMenuItem;
    auto *inner = new TtvnActionMenuSubItem;
    auto *innerLeaf = new TtvnActionMenuItem;
    sub->SetParent(&root);
    leaf->SetParent(sub);
    inner->SetParent(sub);
    innerLeaf->SetParent(inner);
    // A QPointer turns null when its object is destroyed, so the checks after deletion never touch
    // freed memory.
    QPointer<QObject> guards[] = {sub, leaf, inner, innerLeaf};

    // Lives on the stack, so Delete must leave an unlisted item alone rather than destroy it.
    TtvnActionMenuItem stranger;
    root.Delete(&stranger);
    for (const QPointer<QObject> &g : guards)
        EXPECT_TRUE(g);

    // One call on sub must also take leaf, inner and innerLeaf, two levels down.
    root.Delete(sub);
    for (const QPointer<QObject> &g : guards)
        EXPECT_FALSE(g);
    EXPECT_EQ(root.Count(), 0);
}

TEST(ActionMenuContainers, IndicesOutsideTheListRaiseAndChangeNothing)
{
    TtvnActionMenuSubItem container;
    TtvnActionMenuItem a, b, c;
    a.SetParent(&container);
    b.SetParent(&container);
    // Inserting at 0 gives c, a, b; exchanging 0 and 2 then gives b, a, c, the order the failing
    // calls below must preserve.
    container.Insert(0, &c);
    EXPECT_EQ(container.GetItem(0), &c);
    container.ExchangeItem(0, 2);
    EXPECT_EQ(container.GetItem(0), &b);
    EXPECT_EQ(container.GetItem(2), &c);
    EXPECT_EQ(container.GetItemIndex(&a), 1);
    TtvnActionMenuItem d;
    EXPECT_EQ(container.GetItemIndex(&d), -1);
    // With three items, index 3 is already out of range for GetItem and ExchangeItem, but Insert
    // accepts it as the end position, so its first bad index is 4.
    struct Case
    {
        const char *Name;
        std::function<void()> Call;
    } cases[] = {
        {"GetItem -1", [&] { container.GetItem(-1); }},
        {"GetItem 3", [&] { container.GetItem(3); }},
        {"Insert -1", [&] { container.Insert(-1, &d); }},
        {"Insert 4", [&] { container.Insert(4, &d); }},
        {"ExchangeItem 0, 3", [&] { container.ExchangeItem(0, 3); }},
        {"ExchangeItem -1, 0", [&] { container.ExchangeItem(-1, 0); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        EXPECT_THROW(k.Call(), EArgumentOutOfRangeException);
        // Checked after each failing call, so a change made before the exception was raised is
        // noticed in the case that caused it.
        EXPECT_EQ(container.Count(), 3);
        EXPECT_EQ(container.GetItem(0), &b);
        EXPECT_EQ(container.GetItem(2), &c);
    }
    // Inserting at Count() appends.
    container.Insert(3, &d);
    EXPECT_EQ(container.GetItem(3), &d);
}

TEST(ActionMenuContainers, InitiateActionVisitsTheTreeDepthFirstInListOrder)
{
    TActionList list;
    QStringList visited;
    // Records the name of each action being updated, which makes the visiting order visible; the
    // bool is left untouched.
    list.OnUpdate = [&](TCustomAction *AAction, bool &) { visited << AAction->Name(); };
    TtvnActionMenuSubItem root;
    // Creates a named command that is owned by the list and also attached to it, so that its
    // update reaches the list's OnUpdate handler.
    const auto command = [&](const QString &AName) {
        auto *action = new TtvnMMAction(&list);
        action->SetName(AName);
        action->SetActionList(&list);
        return action;
    };
    root.SetAction(command("root"));
    // The constructor argument sets the owner, SetParent the container. The two are independent,
    // and the GetChildren check at the end depends on that difference.
    auto *a = new TtvnActionMenuSubItem(&root);
    a->SetAction(command("a"));
    a->SetParent(&root);
    auto *a1 = new TtvnActionMenuItem(&root);
    a1->SetAction(command("a1"));
    a1->SetParent(a);
    auto *a2 = new TtvnActionMenuItem(&root);
    a2->SetAction(command("a2"));
    a2->SetParent(a);
    auto *separator = new TtvnActionMenuSeparatorItem(&root);
    separator->SetParent(&root);
    auto *b = new TtvnActionMenuItem(&root);
    b->SetAction(command("b"));
    b->SetParent(&root);
    root.InitiateAction();
    // The root's own action comes first, and a1 and a2 come before b. The separator has no action
    // and leaves no entry.
    EXPECT_EQ(visited, (QStringList{"root", "a", "a1", "a2", "b"}));

    // Children written under their container: only those the root owns.
    QObject elsewhere;
    // Listed under root but owned by another object, so it must be missing from the result.
    auto *foreign = new TtvnActionMenuItem(&elsewhere);
    foreign->SetParent(&root);
    QList<TtvnComponent *> children;
    root.GetChildren([&](TtvnComponent *AChild) { children << AChild; }, &root);
    // Only direct children are reported: root owns a1 and a2 as well, but they are listed under a.
    EXPECT_EQ(children, (QList<TtvnComponent *>{a, separator, b}));
}

TEST(ActionMenuRegistration, TheThreeItemClassesAreCreatedByName)
{
    RegisterActionMenuItemClasses();
    QObject owner;
    for (const QString &name : {QStringLiteral("TtvnActionMenuItem"), QStringLiteral("TtvnActionMenuSeparatorItem"),
                                QStringLiteral("TtvnActionMenuSubItem")}) {
        SCOPED_TRACE(name.toStdString());
        // ASSERT rather than EXPECT, so the test stops here instead of going on to use a class or
        // object that does not exist.
        ASSERT_NE(FindComponentClass(name), nullptr);
        QObject *item = CreateComponent(name, &owner);
        ASSERT_NE(item, nullptr);
        // Compares the class of the object actually created, which would catch a name registered
        // for the wrong class.
        EXPECT_EQ(QString::fromLatin1(item->metaObject()->className()), name);
        EXPECT_EQ(item->parent(), &owner);
    }
    // The base class stays unregistered, so it cannot be looked up by name.
    EXPECT_EQ(FindComponentClass(QStringLiteral("TtvnBaseActionMenuItem")), nullptr);
}

} // namespace
