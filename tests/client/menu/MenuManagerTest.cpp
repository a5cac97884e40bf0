// The menu manager against menus built the way the login answer brings them.

#include "Shared.ManagerContainer.h"
#include "tvnMenuActions.h"
#include "tvnMenuEditorEx.h"
#include "uClient.MenuManager.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Feeds the menu manager with item trees like those of the login answer and checks the commands,
// menu items and editors it builds from them. Item, Separator and Items put a tree together,
// LoadSide passes it on as the side menu, and the lookups by form id or by command then show the
// result. Those trees are mostly temporaries that are gone once LoadSide returns, so what the
// lookups find has to live on its own. The last two tests cover the manager's registration in the
// container and the size of menu images.
std::unique_ptr<TSOActionMenuItem> Item(int AFormId, const QString &ACaption, const QString &AMenuNumber = QString())
{
    auto item = std::make_unique<TSOActionMenuItem>();
    item->FormId = AFormId;
    item->Caption = ACaption;
    // Without a number the field stays as the item was constructed, instead of being set to an
    // empty text.
    if (!AMenuNumber.isEmpty())
        item->MenuNumber = AMenuNumber;
    // Has to be set explicitly: an item that leaves it out counts as not enabled, as the test with
    // form id 21 shows.
    item->Enabled = true;
    return item;
}

std::unique_ptr<TSOBaseActionMenuItem> Separator()
{
    // A separator is an item of the base type alone, without form id or caption.
    return std::make_unique<TSOBaseActionMenuItem>();
}

// The items are unique pointers, which cannot be copied out of an initializer list, so they are
// taken by value and moved in one at a time. The comma fold works from left to right, so the menu
// order is the argument order.
template <class... T>
TMenuItemArray Items(T... AItems)
{
    TMenuItemArray items;
    (items.push_back(std::move(AItems)), ...);
    return items;
}

// Lists one level only: a sub menu appears by its caption and its children need a call of their
// own. A separator becomes "-", so its position can be compared too.
QStringList Captions(TtvnMenuItemList *AList)
{
    QStringList captions;
    for (TtvnBaseItemEx *item : AList->Items())
        captions << (item->IsSeparator() ? QStringLiteral("-") : item->Caption());
    return captions;
}

// The side menu as the login loads it.
class MenuManagerTest : public ::testing::Test
{
protected:
    // The side menu is the third of the five menus; the others are null, which loads nothing for
    // them.
    void LoadSide(const TMenuItemArray &AItems) { FManager.LoadMenus(nullptr, nullptr, &AItems, nullptr, nullptr); }
    TMenuManager FManager;
};

TEST_F(MenuManagerTest, ConvertsEveryValueOfTheServerItem)
{
    auto item = Item(14, QStringLiteral("Farms"), QStringLiteral("3"));
    item->ClassFormName = QStringLiteral("TfrmFarmOverview");
    item->AutomateClassFormName = QStringLiteral("TAutoFarm");
    item->PackageFile = QStringLiteral("Farms.bpl");
    item->HelpContext = 77;
    item->Exclusive = true;
    item->SingleInstance = true;
    item->KeepOpen = true;
    item->Modal = true;
    item->VisibleInToolbar = true;
    item->ResourceId = QStringLiteral("farms");
    // Arrives in the command under another name, AutoNumberSubMenu.
    item->AutoMenuNumber = true;
    item->AvailableInSearch = true;
    item->Hint = QStringLiteral("All farms");
    item->ReadOnly = true;
    item->HasEditForms = true;
    auto link = std::make_unique<TSOHATEOASLink>();
    link->Rel = QStringLiteral("self");
    link->href = QStringLiteral("/farms");
    item->Links.push_back(std::move(link));
    // The item is given away here, so the expectations below repeat the literal values instead of
    // reading them from it.
    LoadSide(Items(std::move(item)));

    TtvnMMAction *action = nullptr;
    ASSERT_TRUE(FManager.FindAction(14, action));
    EXPECT_EQ(action->Caption(), QStringLiteral("Farms"));
    EXPECT_EQ(action->ClassFormName(), QStringLiteral("TfrmFarmOverview"));
    EXPECT_EQ(action->AutomateClassFormName(), QStringLiteral("TAutoFarm"));
    EXPECT_EQ(action->PackageFile(), QStringLiteral("Farms.bpl"));
    EXPECT_EQ(action->HelpContext(), 77);
    EXPECT_TRUE(action->Exclusive() && action->SingleInstance() && action->KeepOpen() && action->Modal());
    EXPECT_TRUE(action->VisibleInToolbar() && action->AutoNumberSubMenu() && action->AvailableInSearch());
    EXPECT_TRUE(action->ReadOnly() && action->HasEditForms() && action->Enabled());
    EXPECT_EQ(action->ResourceID(), QStringLiteral("farms"));
    EXPECT_EQ(action->Hint(), QStringLiteral("All farms"));
    EXPECT_EQ(action->MenuNumber(), QStringLiteral("3"));
    ASSERT_EQ(action->Links()->Count(), 1);
    // The relation is stored as "self" and asked for as "SELF": the lookup ignores case.
    EXPECT_EQ(action->Links()->GetHRefByRel(QStringLiteral("SELF")), QStringLiteral("/farms"));
}

TEST_F(MenuManagerTest, MissingTextsAreEmptyAndAMissingResourceIdKeepsTheDefault)
{
    auto item = std::make_unique<TSOActionMenuItem>();
    item->FormId = 21;
    LoadSide(Items(std::move(item)));
    TtvnMMAction *action = nullptr;
    ASSERT_TRUE(FManager.FindAction(21, action));
    EXPECT_TRUE(action->Caption().isEmpty());
    EXPECT_TRUE(action->ClassFormName().isEmpty());
    // The default is an underscore followed by the form id, so 21 gives "_21".
    EXPECT_EQ(action->ResourceID(), QStringLiteral("_21"));
    EXPECT_FALSE(FManager.IsActionEnabled(21));
    // An unknown form id also gives false, so a false answer does not tell a disabled command from
    // a missing one.
    EXPECT_FALSE(FManager.IsActionEnabled(99));
}

TEST_F(MenuManagerTest, FirstItemOfAFormIdWinsButTheSecondStaysInTheTree)
{
    LoadSide(Items(Item(5, QStringLiteral("First")), Item(5, QStringLiteral("Second"))));
    TtvnMMAction *action = nullptr;
    ASSERT_TRUE(FManager.FindAction(5, action));
    EXPECT_EQ(action->Caption(), QStringLiteral("First"));
    TtvnBaseItemEx *item = nullptr;
    ASSERT_TRUE(FManager.FindMenuItem(5, item));
    TtvnMenuEditorEx *editor = FManager.GetSideMenuEditor();
    ASSERT_EQ(editor->Count(), 2);
    // The lookup by form id leads to the first of the two items, although both are in the editor.
    EXPECT_EQ(item, editor->GetItem(0));
    // The second item shows the first one's command.
    EXPECT_EQ(editor->GetItem(1)->Action(), action);
    EXPECT_EQ(editor->GetItem(1)->Caption(), QStringLiteral("First"));
}

TEST_F(MenuManagerTest, SeparatorsOnlyCountInsideSubMenus)
{
    auto data = Item(2, QStringLiteral("Data"), QStringLiteral("2"));
    data->SubMenuItemList.push_back(Item(3, QStringLiteral("Farms"), QStringLiteral("3")));
    data->SubMenuItemList.push_back(Separator());
    data->SubMenuItemList.push_back(Item(4, QStringLiteral("Animals"), QStringLiteral("4")));
    LoadSide(Items(Separator(), std::move(data), Item(6, QStringLiteral("Planning"))));

    TtvnMenuEditorEx *editor = FManager.GetSideMenuEditor();
    // Three items go in and two come out: the leading separator is dropped, which puts Data at
    // index 0 and Planning at index 1.
    EXPECT_EQ(Captions(editor->Items()), (QStringList{QStringLiteral("Data"), QStringLiteral("Planning")}));
    // An item with children becomes a sub menu item, a different class from the plain item that
    // Planning becomes.
    auto *sub = qobject_cast<TtvnSubMenuItemEx *>(editor->GetItem(0));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(Captions(sub->Items()), (QStringList{QStringLiteral("Farms"), QStringLiteral("-"), QStringLiteral("Animals")}));
    EXPECT_EQ(qobject_cast<TtvnMenuItemEx *>(editor->GetItem(1))->Caption(), QStringLiteral("Planning"));
}

TEST_F(MenuManagerTest, FormTitlesPutEveryTitleButTheLastInBrackets)
{
    auto data = Item(2, QStringLiteral("Data"), QStringLiteral("2"));
    data->SubMenuItemList.push_back(Item(3, QStringLiteral("Farms"), QStringLiteral("3")));
    LoadSide(Items(std::move(data)));
    // The numbers along the path are joined by dots in the first brackets, 2 and 3 giving [2.3].
    // The parent's caption follows in brackets of its own, and the form's caption stands bare at
    // the end.
    EXPECT_EQ(FManager.GetFormTitles(3), QStringLiteral("[2.3] [Data] Farms"));
    EXPECT_EQ(FManager.GetFormTitles(2), QStringLiteral("[2] Data"));
    // An unknown form id gives an empty text, not empty brackets.
    EXPECT_EQ(FManager.GetFormTitles(42), QString());
}

TEST_F(MenuManagerTest, LookupsOfUnknownOrNilGiveFalseAndNil)
{
    LoadSide(Items(Item(1, QStringLiteral("One"))));
    // A pointer that is not null and is never followed: only if the failed lookup writes to it can
    // the next check find null.
    TtvnMMAction *action = reinterpret_cast<TtvnMMAction *>(0x1);
    EXPECT_FALSE(FManager.FindAction(2, action));
    EXPECT_EQ(action, nullptr);
    TtvnBaseItemEx *item = reinterpret_cast<TtvnBaseItemEx *>(0x1);
    EXPECT_FALSE(FManager.FindMenuItemByAction(nullptr, item));
    EXPECT_EQ(item, nullptr);
    ASSERT_TRUE(FManager.FindAction(1, action));
    ASSERT_TRUE(FManager.FindMenuItemByAction(action, item));
    EXPECT_EQ(item->Action(), action);
}

TEST_F(MenuManagerTest, LoadingAgainReplacesTheWholeMenu)
{
    LoadSide(Items(Item(1, QStringLiteral("Old"))));
    TtvnMMAction *old = nullptr;
    ASSERT_TRUE(FManager.FindAction(1, old));
    // The loading below destroys the command, after which the raw pointer may no longer be used; a
    // QPointer turns null by itself when its object dies.
    QPointer<TtvnMMAction> oldAction(old);
    QPointer<TtvnMenuEditorEx> oldEditor(FManager.GetSideMenuEditor());

    LoadSide(Items(Item(2, QStringLiteral("New"))));
    // No event loop runs between the loading and this check, so the old objects must be deleted
    // during the loading and not later.
    EXPECT_TRUE(oldAction.isNull());
    EXPECT_TRUE(oldEditor.isNull());
    TtvnMMAction *action = nullptr;
    EXPECT_FALSE(FManager.FindAction(1, action));
    EXPECT_TRUE(FManager.FindAction(2, action));
    EXPECT_EQ(Captions(FManager.GetSideMenuEditor()->Items()), QStringList{QStringLiteral("New")});
}

TEST_F(MenuManagerTest, ExecuteHandlerReachesEveryCommandButTheAdditionalOnes)
{
    const TMenuItemArray side = Items(Item(1, QStringLiteral("Side")));
    const TMenuItemArray toolbar = Items(Item(2, QStringLiteral("Tool")), Separator());
    const TMenuItemArray additional = Items(Item(3, QStringLiteral("Extra")));
    FManager.LoadMenus(nullptr, nullptr, &side, &toolbar, &additional);
    // The toolbar list holds commands only: of the command and the separator passed in, one entry
    // remains.
    ASSERT_EQ(FManager.GetToolbarFixedActionList().size(), 1);

    QList<int> executed;
    // The handler is set after the loading, so it must be handed to commands that already exist.
    FManager.SetExecuteAction([&executed](QObject *ASender) {
        // The sender is the command itself, because the loop below passes it to its own OnExecute.
        executed << static_cast<TtvnMMAction *>(ASender)->FormID();
    });
    for (int formId : {1, 2, 3}) {
        TtvnMMAction *action = nullptr;
        ASSERT_TRUE(FManager.FindAction(formId, action));
        action->OnExecute(action);
    }
    // Form id 3 is executed as well but leaves no entry, because setting the handler skips the
    // additional commands already loaded.
    EXPECT_EQ(executed, (QList<int>{1, 2}));

    // Commands made after the handler was set get it too.
    FManager.LoadMenus(nullptr, nullptr, &side, nullptr, &additional);
    TtvnMMAction *action = nullptr;
    ASSERT_TRUE(FManager.FindAction(3, action));
    EXPECT_TRUE(bool(action->OnExecute));
    // The toolbar was passed as null this time, which empties the earlier list instead of keeping
    // it.
    EXPECT_TRUE(FManager.GetToolbarFixedActionList().isEmpty());
}

TEST(MenuManagerContainerTest, BothInterfacesGiveTheSameManager)
{
    CreateManagerContainer();
    RegisterMenuManager(*GetManagerContainer());
    GetManagerContainer()->Build();
    // Build only prepares the registrations; the manager comes into being when it is first asked
    // for, so this check must stand before GetMenuManager.
    EXPECT_FALSE(GetManagerContainer()->IsCreated<IMenuManager>());
    const std::shared_ptr<IMenuManager> manager = GetMenuManager();
    const auto shared = GetManagerContainer()->Resolve<ISharedClientMenuManager>();
    // The two pointers have different interface types, so one is converted to the shared interface
    // before the addresses are compared.
    EXPECT_EQ(static_cast<ISharedClientMenuManager *>(manager.get()), shared.get());
    FreeManagerContainer();
    EXPECT_EQ(GetManagerContainer(), nullptr);
}

TEST(MenuImageSizeTest, ScalesWithThePixelsPerInch)
{
    // The size is 16 pixels at 96 per inch and grows in proportion: 16 * 144 / 96 = 24 and 16 *
    // 120 / 96 = 20.
    EXPECT_EQ(MenuImageSize(96), 16);
    EXPECT_EQ(MenuImageSize(144), 24);
    EXPECT_EQ(MenuImageSize(120), 20);
    EXPECT_EQ(MenuImageSize(110), 18);   // 18.33 rounds down
}

} // namespace
