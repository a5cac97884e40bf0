// The tabbed-document manager: opening as a tab or modally with the command's flags,
// captions, single instance, exclusive screens, closing (own tab, deferred, refusals,
// KeepOpen), the veto on tab changes, notifications, the popup and the container.

#include "ShellTestSupport.h"

#include "Shared.TranslationManager.h"
#include "uClient.RegisterScreens.h"

#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Gives each test its own freshly built shell, since the test framework makes a new fixture object
// per test. Tables that need a clean shell for every row use a plain TEST with a local
// TShellFixture instead.
class TDIManagerTest : public ::testing::Test
{
protected:
    TShellFixture F;
};

TEST_F(TDIManagerTest, ContainerServesOneManagerUnderBothInterfacesCreatedOnFirstUse)
{
    // A container of its own is used, because the fixture's has already created its manager during
    // InitializeTDIManager and could not show that creation waits for the first Resolve.
    TManagerContainer container;
    RegisterTDIManager(container);
    container.Build();
    EXPECT_FALSE(container.IsCreated<ITDIManager>());
    const auto shared = container.Resolve<ISharedTDIManager>();
    const auto client = container.Resolve<ITDIManager>();
    EXPECT_TRUE(container.IsCreated<ITDIManager>());
    // The two pointers have different interface types, so the client pointer is converted to the
    // shared interface first; equal addresses then prove that both names lead to one object.
    EXPECT_EQ(shared.get(), static_cast<ISharedTDIManager *>(client.get()));
}

TEST_F(TDIManagerTest, OpeningAsTabHandsTheScreenItsCommandAndShowsItInTheHost)
{
    // The main window is already shown by the fixture, so a false here means that the panel itself
    // is hidden while there are no tabs. It appears with the first tab and hides again with the
    // last.
    EXPECT_FALSE(F.Panel->isVisible());
    TtvnMMAction *action = F.Action(40, QStringLiteral("TfrmTestScreen"), QStringLiteral("Farms"));
    QWidget *form = F.Manager->OpenForm(action, 7, false);
    ASSERT_NE(form, nullptr);
    auto *screen = qobject_cast<TfrmTestScreen *>(form);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetMenuAction(), action);
    EXPECT_EQ(screen->GetSourceId(), 40);
    // The parameter form of OpenForm must deliver its value exactly once; comparing the whole list
    // catches a second delivery as well as a missing one.
    EXPECT_EQ(screen->Parameters, QList<qintptr>{7});
    EXPECT_EQ(screen->AfterCreateCount, 1);
    EXPECT_EQ(screen->AfterShowCount, 1);
    EXPECT_EQ(form->parentWidget(), F.Tabs()->ClientArea());
    EXPECT_TRUE(F.Panel->isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->geometry(), F.Tabs()->ClientArea()->rect());
    EXPECT_EQ(F.Manager->GetTabCount(), 1);
    EXPECT_EQ(F.Manager->GetFormCount(), 1);
    EXPECT_EQ(F.Manager->GetActiveForm(), form);
    EXPECT_EQ(F.Tabs()->TabCaption(0), QStringLiteral("Farms"));
    EXPECT_TRUE(F.Tabs()->isEnabled());
    EXPECT_EQ(F.Manager->GetState(), msReady);
    EXPECT_EQ(F.Manager->GetTDIForm(0)->ImageIndex, 0);
}

TEST_F(TDIManagerTest, AmpersandsShowLiterallyWhenAppendedAndMarkAnAcceleratorWhenInsertedFirst)
{
    struct TCase
    {
        QString Caption;
        bool InsertFirst;
        QString TabText;
    };
    // An appended caption has each ampersand doubled, so "A && B" with two becomes "A &&&& B" with
    // four, and the tab bar draws them as text. A caption inserted first is passed on unchanged,
    // so the single one in "Milk&Yields" marks the Y as accelerator.
    const QList<TCase> cases = {
        {QStringLiteral("Milk&Yields"), false, QStringLiteral("Milk&&Yields")},
        {QStringLiteral("A && B"), false, QStringLiteral("A &&&& B")},
        {QStringLiteral("Milk&Yields"), true, QStringLiteral("Milk&Yields")},
        {QStringLiteral("Plain"), true, QStringLiteral("Plain")},
    };
    // The tabs pile up over the rows, so each command needs a form id of its own: 101, 102 and so
    // on.
    int id = 100;
    for (const TCase &c : cases) {
        TtvnMMAction *action = F.Action(++id, QStringLiteral("TfrmTestScreen"), c.Caption);
        QWidget *form = F.Manager->OpenForm(action, c.InsertFirst);
        ASSERT_NE(form, nullptr);
        // The count is read after opening, so an appended tab is at count - 1. In the third row
        // two tabs are already open and the new one still has to come at 0, pushing the others up.
        const int index = c.InsertFirst ? 0 : F.Manager->GetTabCount() - 1;
        EXPECT_EQ(F.Tabs()->TabCaption(index), c.TabText) << c.Caption.toStdString();
        EXPECT_EQ(F.Tabs()->TabIndex(), index);
        EXPECT_EQ(F.Manager->GetTDIForm(index)->Form, form);
    }
}

TEST_F(TDIManagerTest, SingleInstanceSelectsTheOpenTabUpdatesItAndReturnsNothing)
{
    TtvnMMAction *first = F.Action(20, QStringLiteral("TfrmTestScreen"));
    first->SetSingleInstance(true);
    auto *screen = qobject_cast<TfrmTestScreen *>(F.Manager->OpenForm(first, false));
    ASSERT_NE(screen, nullptr);
    // A second tab is opened so that the first is no longer the active one; otherwise the jump
    // back to index 0 below would not be visible.
    ASSERT_NE(F.Manager->OpenForm(F.Action(21, QStringLiteral("TfrmOtherScreen")), false), nullptr);
    ASSERT_EQ(F.Tabs()->TabIndex(), 1);

    // Another command for the same class.
    TtvnMMAction *second = F.Action(22, QStringLiteral("TfrmTestScreen"));
    second->SetSingleInstance(true);
    // Null here does not mean failure: no new screen was made, but the open one was selected and
    // took over the new command, its form id 22 and the parameter 9. A caller cannot tell the two
    // cases apart by the return value alone.
    EXPECT_EQ(F.Manager->OpenForm(second, 9, false), nullptr);
    EXPECT_EQ(F.Manager->GetTabCount(), 2);
    EXPECT_EQ(F.Tabs()->TabIndex(), 0);
    EXPECT_EQ(F.Manager->GetActiveForm(), screen);
    EXPECT_EQ(screen->GetMenuAction(), second);
    EXPECT_EQ(screen->GetSourceId(), 22);
    EXPECT_EQ(screen->Parameters.last(), 9);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(F.Screen(1)->isVisible());
    EXPECT_TRUE(F.Tabs()->isEnabled());
}

TEST_F(TDIManagerTest, SingleInstanceSubMenuIsFoundByFormId)
{
    // The factory is registered under a name that differs from the class it makes, so this
    // screen's meta-object still says TfrmTestScreen. The match for this name has to come from the
    // command's form id, not from the class.
    RegisterFormClass(QStringLiteral("TfrmSubMenu"), [] { return static_cast<QWidget *>(new TfrmTestScreen()); });
    TtvnMMAction *action = F.Action(30, QStringLiteral("TfrmSubMenu"));
    action->SetSingleInstance(true);
    ASSERT_NE(F.Manager->OpenForm(action, false), nullptr);
    TtvnMMAction *other = F.Action(31, QStringLiteral("TfrmSubMenu"));
    other->SetSingleInstance(true);
    // Another form id of the sub-menu class is a screen of its own.
    EXPECT_NE(F.Manager->OpenForm(other, false), nullptr);
    // Id 30 is open at index 0 while 31 is active, so the repeated command must select the first
    // tab and open nothing.
    EXPECT_EQ(F.Manager->OpenForm(action, false), nullptr);
    EXPECT_EQ(F.Manager->GetTabCount(), 2);
    EXPECT_EQ(F.Tabs()->TabIndex(), 0);
    // The form class registry is reached through free functions and outlives the fixture, so the
    // extra name is taken out again for the tests that follow.
    UnRegisterFormClass(QStringLiteral("TfrmSubMenu"));
}

TEST_F(TDIManagerTest, ExclusiveScreenPassesWhenOnlyKeepOpenTabsAreOpen)
{
    // A tab whose command has KeepOpen does not stand in the way of an exclusive screen, so it
    // stays open beside it and no message is shown.
    TtvnMMAction *menu = F.Action(0, QStringLiteral("TfrmTestScreen"), QStringLiteral("Menu"));
    menu->SetKeepOpen(true);
    ASSERT_NE(F.Manager->OpenForm(menu, false), nullptr);
    TtvnMMAction *exclusive = F.Action(50, QStringLiteral("TfrmOtherScreen"));
    exclusive->SetExclusive(true);
    EXPECT_NE(F.Manager->OpenForm(exclusive, false), nullptr);
    EXPECT_EQ(F.Manager->GetTabCount(), 2);
    EXPECT_TRUE(F.Presenter->Records.isEmpty());
}

TEST(TDIManagerExclusiveTest, ExclusiveScreenWithOtherScreensOpen)
{
    struct TCase
    {
        const char *Name;
        int Handler;   // 0 none, 1 answers true, 2 answers false
        bool Opens;
        int TabsAfter;
        QStringList Messages;
    };
    // Without a handler the manager refuses by itself and shows the message. With one, the
    // handler's answer decides and no message appears. A true answer takes the two open tabs away
    // and leaves only the exclusive screen, hence 1.
    const QList<TCase> cases = {
        {"no handler", 0, false, 2, {QStringLiteral("Close all open screens.")}},
        {"handler allows", 1, true, 1, {}},
        {"handler refuses", 2, false, 2, {}},
    };
    for (const TCase &c : cases) {
        TShellFixture f;
        TtvnMMAction *menu = f.Action(0, QStringLiteral("TfrmTestScreen"), QStringLiteral("Menu"));
        menu->SetKeepOpen(true);
        ASSERT_NE(f.Manager->OpenForm(menu, false), nullptr);
        ASSERT_NE(f.Manager->OpenForm(f.Action(1, QStringLiteral("TfrmTestScreen")), false), nullptr);
        // The handler only counts and answers; it closes nothing. The tabs that disappear in the
        // allowing row are therefore closed by the manager.
        int asked = 0;
        if (c.Handler != 0)
            f.Manager->SetOnAskCloseOpenScreens([&asked, &c] {
                ++asked;
                return c.Handler == 1;
            });
        TtvnMMAction *exclusive = f.Action(50, QStringLiteral("TfrmOtherScreen"));
        exclusive->SetExclusive(true);
        QWidget *form = f.Manager->OpenForm(exclusive, false);
        EXPECT_EQ(form != nullptr, c.Opens) << c.Name;
        EXPECT_EQ(f.Manager->GetTabCount(), c.TabsAfter) << c.Name;
        EXPECT_EQ(f.Messages(), c.Messages) << c.Name;
        EXPECT_EQ(asked, c.Handler != 0 ? 1 : 0) << c.Name;
        EXPECT_TRUE(f.Tabs()->isEnabled()) << c.Name;
        if (c.Opens) {
            // Every tab went, the menu with its KeepOpen too.
            EXPECT_EQ(f.Manager->GetActiveForm(), form) << c.Name;
            EXPECT_EQ(f.Manager->IndexOfFormID(0), -1) << c.Name;
        }
        if (!c.Opens) {
            // ExecuteForm must refuse under the same rule. It comes last because it may ask or
            // report once more, which would upset the counts checked above.
            EXPECT_FALSE(f.Manager->ExecuteForm(exclusive, false)) << c.Name;
        }
    }
}

TEST_F(TDIManagerTest, ModalOkRefreshesTheActiveTabOnceAndCancelDoesNot)
{
    auto *tab = qobject_cast<TfrmTestScreen *>(F.Manager->OpenForm(F.Action(1, QStringLiteral("TfrmTestScreen")), false));
    ASSERT_NE(tab, nullptr);
    TtvnMMAction *modal = F.Action(60, QStringLiteral("TfrmModalScreen"));
    modal->SetModal(true);

    struct TCase
    {
        int Result;
        bool Changed;
        int Refreshes;
    };
    // A refresh needs both the result 1 and a tab whose data has changed: result 2 leaves the
    // changed flag standing for later, and an unchanged tab has nothing to read again.
    const QList<TCase> cases = {{1, true, 1}, {2, true, 0}, {1, false, 0}};
    for (const TCase &c : cases) {
        tab->RefreshCount = 0;
        tab->SetDataHasChanged(c.Changed);
        TfrmModalScreen::NextResult = c.Result;
        EXPECT_EQ(F.Manager->ExecuteForm(modal, false), c.Result == 1);
        EXPECT_EQ(tab->RefreshCount, c.Refreshes);
        EXPECT_EQ(tab->GetDataHasChanged(), c.Changed && c.Result != 1);

        tab->RefreshCount = 0;
        tab->SetDataHasChanged(c.Changed);
        // The same row is run again through OpenForm, which returns null for a modal command
        // whatever the result was, but has to refresh the tab by the same rule.
        EXPECT_EQ(F.Manager->OpenForm(modal, false), nullptr);
        EXPECT_EQ(tab->RefreshCount, c.Refreshes);
    }
    // Three rows, each shown once by ExecuteForm and once by OpenForm, make 6.
    EXPECT_EQ(TfrmModalScreen::Shown, 6);
    // The default help id -1 gives every modal screen the help button.
    EXPECT_TRUE(TfrmModalScreen::LastFlags.testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(F.Manager->GetTabCount(), 1);
    EXPECT_TRUE(F.Tabs()->isEnabled());
    // Deferred deletions are delivered here, before the search for leftover modal screens; without
    // this a screen merely waiting to be deleted could still be found.
    ProcessPostedEvents();
    EXPECT_EQ(F.Tabs()->ClientArea()->findChildren<TfrmModalScreen *>().size(), 0);
    EXPECT_FALSE(F.Manager->IsFormClassOpen(QStringLiteral("TfrmModalScreen")));
}

TEST_F(TDIManagerTest, ExecuteFormByIdRunsTheCommandOfTheFormId)
{
    TtvnMMAction *modal = F.Action(61, QStringLiteral("TfrmModalScreen"));
    modal->SetModal(true);
    // The modal screen reads NextResult in its showEvent, so the value must be set before each
    // call. It stays in force until it is changed.
    TfrmModalScreen::NextResult = 1;
    EXPECT_TRUE(F.Manager->ExecuteFormByID(61, false));
    TfrmModalScreen::NextResult = 2;
    EXPECT_FALSE(F.Manager->ExecuteFormByID(61, false));
    EXPECT_EQ(TfrmModalScreen::Shown, 2);
    EXPECT_TRUE(F.Presenter->Records.isEmpty());
}

TEST_F(TDIManagerTest, UnknownFormIdShowsTheErrorAndOpensNothing)
{
    // No command was made for 77 or 78, so the test menu manager's FindAction answers false. The
    // recording presenter keeps the text, so that the test can read it afterwards.
    EXPECT_EQ(F.Manager->OpenFormByID(77, false), nullptr);
    EXPECT_FALSE(F.Manager->ExecuteFormByID(78, false));
    ASSERT_EQ(F.Presenter->Records.size(), 2);
    EXPECT_EQ(F.Presenter->Records[0].Text, QStringLiteral("FormID 77 not found !!"));
    EXPECT_EQ(F.Presenter->Records[1].Text, QStringLiteral("FormID 78 not found !!"));
    EXPECT_EQ(F.Presenter->Records[0].Flags, mbxOK | mbxIconError);
    EXPECT_EQ(F.Manager->GetTabCount(), 0);
}

TEST_F(TDIManagerTest, UnknownClassRaisesAndLeavesTheControlEnabled)
{
    TtvnMMAction *action = F.Action(70, QStringLiteral("TfrmNowhere"));
    // The exception must pass through to the caller, yet the tab control has to be enabled again
    // on the way out. Otherwise one bad command would leave the whole tab host dead.
    EXPECT_THROW(F.Manager->OpenForm(action, false), EClassNotFound);
    EXPECT_TRUE(F.Tabs()->isEnabled());
    EXPECT_EQ(F.Manager->GetTabCount(), 0);
    action->SetModal(true);
    // The exception is caught by hand because its text is checked too, which EXPECT_THROW alone
    // cannot do. FAIL leaves the test if nothing is thrown.
    try {
        F.Manager->ExecuteForm(action, false);
        FAIL() << "no exception";
    } catch (const EClassNotFound &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Class TfrmNowhere not found"));
    }
    EXPECT_TRUE(F.Tabs()->isEnabled());
}

TEST_F(TDIManagerTest, PackageThatCannotBeLoadedShowsTheModuleManagersText)
{
    TtvnMMAction *action = F.Action(90, QStringLiteral("TfrmTestScreen"));
    action->SetPackageFile(QStringLiteral("NoSuchPackage.bpl"));
    EXPECT_EQ(F.Manager->OpenForm(action, false), nullptr);
    action->SetModal(true);
    EXPECT_FALSE(F.Manager->ExecuteForm(action, false));
    // The text is read once, after both attempts, and compared with both messages; this works
    // because the same package fails in the same way each time.
    const QString expected = F.Container->Resolve<IModuleManager>()->GetLastErrorStr();
    EXPECT_TRUE(expected.contains(QStringLiteral("NoSuchPackage.bpl")));
    // Both routes must report the failure once each and not throw, unlike an unknown class.
    EXPECT_EQ(F.Messages(), (QStringList{expected, expected}));
    EXPECT_EQ(F.Presenter->Records[0].Flags, mbxOK | mbxIconError);
    EXPECT_EQ(F.Manager->GetTabCount(), 0);
    EXPECT_TRUE(F.Tabs()->isEnabled());
    EXPECT_EQ(TfrmModalScreen::Shown, 0);
}

#ifdef KRD_TEST_PACKAGE
TEST_F(TDIManagerTest, ScreensPackageIsInUseWhileItsTabIsOpen)
{
    const QString package = QStringLiteral(KRD_TEST_PACKAGE);
    const auto modules = F.Container->Resolve<IModuleManager>();
    // Answers -1 for a package that is not in the list, so that a module that is loaded but
    // unused, with count 0, can be told from one that is absent.
    const auto useCount = [&] {
        for (TModule *module : modules->GetModules())
            if (module->ModuleName() == package)
                return module->UseCount();
        return -1;
    };
    TtvnMMAction *action = F.Action(91, QStringLiteral("TfrmTestScreen"));
    action->SetPackageFile(package);
    QWidget *form = F.Manager->OpenForm(action, false);
    ASSERT_NE(form, nullptr) << F.Messages().join('\n').toStdString();
    EXPECT_TRUE(modules->IsModuleLoaded(package));
    EXPECT_EQ(useCount(), 1);
    // The count has to drop within CloseForm: it is checked on the next line without a turn of the
    // event loop.
    EXPECT_TRUE(F.Manager->CloseForm(form));
    EXPECT_EQ(useCount(), 0);

    TtvnMMAction *modal = F.Action(92, QStringLiteral("TfrmModalScreen"));
    modal->SetModal(true);
    modal->SetPackageFile(package);
    // A modal screen uses the package only while it runs, so the count is back at 0 when
    // ExecuteForm returns.
    EXPECT_TRUE(F.Manager->ExecuteForm(modal, false));
    EXPECT_EQ(useCount(), 0);
    EXPECT_TRUE(F.Presenter->Records.isEmpty());
}
#endif

TEST_F(TDIManagerTest, PopupCommandsShowInTheChosenLanguage)
{
    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/../Client/Language.udic");
    if (!QFile::exists(file))
        GTEST_SKIP() << "the language file is built with the program";
    // The translation manager is a shared instance, so it is released before loading to start
    // without an earlier dictionary, and released at the end so that later tests see the English
    // menu texts again.
    TTranslationManager::ReleaseInstance();
    ASSERT_TRUE(TTranslationManager::Instance()->LoadDictionary(file, 1043));
    ASSERT_NE(F.Manager->OpenForm(F.Action(1, QStringLiteral("TfrmTestScreen")), false), nullptr);
    QMenu *popup = F.Main->findChild<QMenu *>(QStringLiteral("TDITabPopupMenu"));
    ASSERT_NE(popup, nullptr);
    // The fixture set the manager up before the dictionary was loaded, so the popup is opened
    // first and its texts are read after that; they have to follow the language chosen since.
    QTest::mouseClick(F.Tabs()->TabBar(), Qt::RightButton, {}, F.Tabs()->TabBar()->tabRect(0).center());
    EXPECT_EQ(popup->actions().at(0)->text(), QStringLiteral("Tabblad sluiten"));
    EXPECT_EQ(popup->actions().at(2)->text(), QStringLiteral("Alle andere tabbladen sluiten"));
    popup->hide();
    TTranslationManager::ReleaseInstance();
}

TEST_F(TDIManagerTest, ScreenThatRefusesToShowIsFreedUnshown)
{
    // NextShow is static and is not used up by the first screen: it answers for every screen made
    // until it is reset. The override writes it into the show flag after the base has run.
    TfrmTestScreen::NextShow = false;
    EXPECT_EQ(F.Manager->OpenForm(F.Action(80, QStringLiteral("TfrmTestScreen")), false), nullptr);
    TfrmTestScreen::NextShow.reset();
    EXPECT_EQ(F.Manager->GetTabCount(), 0);
    EXPECT_FALSE(F.Manager->IsFormClassOpen(QStringLiteral("TfrmTestScreen")));
    EXPECT_TRUE(F.Tabs()->isEnabled());
}

TEST_F(TDIManagerTest, CloseAllTabsStopsAtTheFirstRefusal)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(F.Manager->OpenForm(F.Action(i + 1, QStringLiteral("TfrmTestScreen")), false), nullptr);
    // Tabs close from the last to the first. With ids 1 to 4 at indexes 0 to 3, indexes 3 and 2
    // go, index 1 refuses and the run stops, so two tabs stay and index 0 is never asked.
    F.Screen(1)->AllowClose = false;
    QPointer<TfrmTestScreen> first = F.Screen(0);
    EXPECT_FALSE(F.Manager->CloseAllTabs(false, false, -1));
    EXPECT_EQ(F.Manager->GetTabCount(), 2);
    EXPECT_EQ(F.Manager->IndexOfFormID(1), 0);
    EXPECT_EQ(F.Manager->IndexOfFormID(2), 1);
    EXPECT_EQ(first->BeforeCloseCount, 0);
    // Forced, nobody is asked.
    EXPECT_TRUE(F.Manager->CloseAllTabs(false, true, -1));
    EXPECT_EQ(F.Manager->GetTabCount(), 0);
    EXPECT_FALSE(F.Panel->isVisible());
    // The tabs are gone at once, but the screens are freed by the event loop; the guarded pointer
    // becomes null only after this.
    ProcessPostedEvents();
    EXPECT_TRUE(first.isNull());
}

TEST_F(TDIManagerTest, CloseAllTabsSkipsKeepOpenAndTheExceptedTab)
{
    TtvnMMAction *menu = F.Action(0, QStringLiteral("TfrmTestScreen"));
    menu->SetKeepOpen(true);
    ASSERT_NE(F.Manager->OpenForm(menu, false), nullptr);
    for (int i = 1; i <= 3; ++i)
        ASSERT_NE(F.Manager->OpenForm(F.Action(i, QStringLiteral("TfrmTestScreen")), false), nullptr);
    // The first argument spares KeepOpen tabs and the last one names a form id, not a tab index.
    // Of ids 0 to 3, the menu 0 and the excepted 2 remain, and 2 moves up from index 2 to 1.
    EXPECT_TRUE(F.Manager->CloseAllTabs(true, false, 2));
    EXPECT_EQ(F.Manager->GetTabCount(), 2);
    EXPECT_EQ(F.Manager->IndexOfFormID(0), 0);
    EXPECT_EQ(F.Manager->IndexOfFormID(2), 1);
}

TEST_F(TDIManagerTest, ClosingTabsShowsTheTabThatMovesIntoPlaceAndFreesTheScreen)
{
    for (int i = 1; i <= 3; ++i)
        ASSERT_NE(F.Manager->OpenForm(F.Action(i, QStringLiteral("TfrmTestScreen")), false), nullptr);
    // The true argument also selects the tab that is found, which makes the middle screen the
    // active form for the next line.
    F.Manager->FindFormByID(2, true);
    QPointer<QWidget> middle = F.Manager->GetActiveForm();
    EXPECT_TRUE(F.Manager->CloseForm(middle));
    EXPECT_EQ(F.Manager->GetTabCount(), 2);
    // The index stays at 1 but now belongs to id 3, which moved into the gap. Only when the last
    // tab closes does the selection go back to the one before it.
    EXPECT_EQ(F.Tabs()->TabIndex(), 1);
    EXPECT_EQ(F.Manager->GetActiveForm(), F.Manager->FindFormByID(3, false));
    EXPECT_TRUE(F.Manager->GetActiveForm()->isVisible());
    // The screen has lost its tab already, so a second close finds nothing and answers false, even
    // though the event loop has not yet run to free it.
    EXPECT_FALSE(F.Manager->CloseForm(middle));
    ProcessPostedEvents();
    EXPECT_TRUE(middle.isNull());
    // The last tab: now the tab before it shows.
    EXPECT_TRUE(F.Manager->CloseActiveTab(false));
    EXPECT_EQ(F.Manager->GetActiveForm(), F.Manager->FindFormByID(1, false));
    EXPECT_TRUE(F.Manager->CloseActiveTab(false));
    EXPECT_EQ(F.Manager->GetTabCount(), 0);
    EXPECT_FALSE(F.Panel->isVisible());
    EXPECT_EQ(F.Manager->GetActiveForm(), nullptr);
}

TEST_F(TDIManagerTest, DeferredCloseWaitsForTheEventLoopAndKeepOpenRefuses)
{
    TtvnMMAction *menu = F.Action(0, QStringLiteral("TfrmTestScreen"));
    menu->SetKeepOpen(true);
    ASSERT_NE(F.Manager->OpenForm(menu, false), nullptr);
    // KeepOpen is judged at the time of the request, so the refusal comes back as false at once
    // and nothing is posted that could close the menu later.
    EXPECT_FALSE(F.Manager->CloseActiveTab(true));
    ProcessPostedEvents();
    EXPECT_EQ(F.Manager->GetTabCount(), 1);

    ASSERT_NE(F.Manager->OpenForm(F.Action(1, QStringLiteral("TfrmTestScreen")), false), nullptr);
    // True here means that the close was accepted, not that it is done: the count stays 2 until
    // the event loop has run.
    EXPECT_TRUE(F.Manager->CloseActiveTab(true));
    EXPECT_EQ(F.Manager->GetTabCount(), 2);
    ProcessPostedEvents();
    EXPECT_EQ(F.Manager->GetTabCount(), 1);
    EXPECT_EQ(F.Manager->IndexOfFormID(0), 0);
}

TEST_F(TDIManagerTest, TheTabsCloseButtonPostsADeferredClose)
{
    ASSERT_NE(F.Manager->OpenForm(F.Action(1, QStringLiteral("TfrmTestScreen")), false), nullptr);
    ASSERT_NE(F.Manager->OpenForm(F.Action(2, QStringLiteral("TfrmTestScreen")), false), nullptr);
    // There is one close button for the whole control and it sits on the active tab only. After
    // tab 1 has closed, the very same button must have survived and moved to tab 0, as the last
    // check shows.
    QToolButton *close = F.Tabs()->CloseButton();
    EXPECT_EQ(F.Tabs()->TabBar()->tabButton(1, QTabBar::RightSide), close);
    EXPECT_EQ(F.Tabs()->TabBar()->tabButton(0, QTabBar::RightSide), nullptr);
    close->click();
    EXPECT_EQ(F.Manager->GetTabCount(), 2);
    ProcessPostedEvents();
    EXPECT_EQ(F.Manager->GetTabCount(), 1);
    EXPECT_EQ(F.Manager->IndexOfFormID(1), 0);
    EXPECT_EQ(F.Tabs()->TabBar()->tabButton(0, QTabBar::RightSide), close);
}

TEST_F(TDIManagerTest, ScreensCloseRequestClosesItsOwnTabJudgedByItsOwnCommand)
{
    TtvnMMAction *menu = F.Action(0, QStringLiteral("TfrmTestScreen"));
    menu->SetKeepOpen(true);
    ASSERT_NE(F.Manager->OpenForm(menu, false), nullptr);
    ASSERT_NE(F.Manager->OpenForm(F.Action(1, QStringLiteral("TfrmTestScreen")), false), nullptr);
    ASSERT_NE(F.Manager->OpenForm(F.Action(2, QStringLiteral("TfrmTestScreen")), false), nullptr);
    // The middle tab is used because id 2 is the active one. A close request that wrongly went to
    // the active tab would remove id 2 instead of id 1.
    TfrmTestScreen *middle = F.Screen(1);
    TfrmTestScreen *menuScreen = F.Screen(0);

    // A busy screen stays; the menu's KeepOpen keeps it.
    middle->SetFormIsBusy(true);
    EXPECT_FALSE(middle->close());
    EXPECT_FALSE(menuScreen->close());
    ProcessPostedEvents();
    EXPECT_EQ(F.Manager->GetTabCount(), 3);

    // An idle screen that is not the active tab closes its own tab, after the request.
    middle->SetFormIsBusy(false);
    // The false only says that the widget itself did not close; the same answer was given by the
    // busy screen. Whether the request was accepted shows in the tab count after the posted
    // events.
    EXPECT_FALSE(middle->close());
    EXPECT_EQ(F.Manager->GetTabCount(), 3);
    ProcessPostedEvents();
    EXPECT_EQ(F.Manager->GetTabCount(), 2);
    EXPECT_EQ(F.Manager->IndexOfFormID(1), -1);
    EXPECT_EQ(F.Manager->IndexOfFormID(2), 1);
}

TEST_F(TDIManagerTest, TabChangeVetoNotificationsAndRefreshOnActivation)
{
    ASSERT_NE(F.Manager->OpenForm(F.Action(1, QStringLiteral("TfrmTestScreen")), false), nullptr);
    ASSERT_NE(F.Manager->OpenForm(F.Action(2, QStringLiteral("TfrmTestScreen")), false), nullptr);
    TfrmTestScreen *first = F.Screen(0);
    TfrmTestScreen *second = F.Screen(1);
    int activated = 0;
    int deactivated = 0;
    // The comparison adds 1 only when the sender is the screen expected, so a call with another
    // sender leaves the count at 0 and fails below.
    first->OnActivate = [&](QObject *ASender) { activated += ASender == first; };
    second->OnDeactivate = [&](QObject *ASender) { deactivated += ASender == second; };
    first->SetDataHasChanged(true);
    // Opening the two tabs may have been reported already, so the log is emptied to hold only what
    // the clicks cause.
    F.Main->Log.clear();

    F.Manager->DisableTabChange();
    // While changes are disabled the click must leave no trace at all: no move, no notice to the
    // main window and no refresh of the changed first screen. The identical click after
    // EnableTabChange then does all three.
    QTest::mouseClick(F.Tabs()->TabBar(), Qt::LeftButton, {}, F.Tabs()->TabBar()->tabRect(0).center());
    EXPECT_EQ(F.Tabs()->TabIndex(), 1);
    EXPECT_TRUE(F.Main->Log.isEmpty());
    EXPECT_EQ(first->RefreshCount, 0);

    F.Manager->EnableTabChange();
    QTest::mouseClick(F.Tabs()->TabBar(), Qt::LeftButton, {}, F.Tabs()->TabBar()->tabRect(0).center());
    EXPECT_EQ(F.Tabs()->TabIndex(), 0);
    EXPECT_EQ(F.Main->Log, (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
    // The first screen was marked as changed while it was in the background, so it is refreshed
    // once on becoming active and its mark is cleared, which keeps the next activation from
    // refreshing again.
    EXPECT_EQ(first->RefreshCount, 1);
    EXPECT_FALSE(first->GetDataHasChanged());
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(deactivated, 1);
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(first->isVisible());
    // The active caption is drawn bold, on tabs 25 high at the bottom.
    EXPECT_TRUE(F.Tabs()->TabBar()->CaptionFont(0).bold());
    EXPECT_FALSE(F.Tabs()->TabBar()->CaptionFont(1).bold());
    EXPECT_EQ(F.Tabs()->TabBar()->tabRect(0).height(), 25);
    EXPECT_EQ(F.Tabs()->TabBar()->shape(), QTabBar::RoundedSouth);
    // QRect::bottom() is the last row inside the rectangle, so a bar placed directly under the
    // client area starts at bottom + 1 and the comparison holds.
    EXPECT_GE(F.Tabs()->TabBar()->mapTo(F.Tabs(), QPoint(0, 0)).y(), F.Tabs()->ClientArea()->geometry().bottom());
    TTDITabBar *bar = F.Tabs()->TabBar();
    QImage painted(bar->sizeHint(), QImage::Format_ARGB32);
    painted.fill(Qt::transparent);
    // The bar gets the size of the image before it is drawn, so that the tab rectangles read next
    // lie on the same pixels as in the picture.
    bar->resize(bar->sizeHint());
    bar->render(&painted);
    const QRect active = bar->tabRect(0);
    bool drawn = false;
    // Looks for one pixel in the active tab that differs from a reference pixel just inside its
    // corner. If nothing had been painted, every pixel would still have the same transparent
    // value. Both loops stop at the first difference.
    for (int x = active.left(); x <= active.right() && !drawn; ++x)
        for (int y = active.top(); y <= active.bottom() && !drawn; ++y)
            drawn = painted.pixel(x, y) != painted.pixel(active.left() + 1, active.top() + 1);
    EXPECT_TRUE(drawn);
}

TEST_F(TDIManagerTest, RightClickSelectsTheTabAndOpensThePopupWithCloseTabByKeepOpen)
{
    TtvnMMAction *menu = F.Action(0, QStringLiteral("TfrmTestScreen"), QStringLiteral("Menu"));
    menu->SetKeepOpen(true);
    ASSERT_NE(F.Manager->OpenForm(menu, false), nullptr);
    ASSERT_NE(F.Manager->OpenForm(F.Action(1, QStringLiteral("TfrmTestScreen")), false), nullptr);
    QMenu *popup = F.Main->findChild<QMenu *>(QStringLiteral("TDITabPopupMenu"));
    ASSERT_NE(popup, nullptr);
    const QList<QAction *> items = popup->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Close tab"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Close all tabs"));
    EXPECT_EQ(items[2]->text(), QStringLiteral("Close all other tabs"));

    struct TCase
    {
        int Tab;
        bool CloseEnabled;
    };
    // Tab 1 is active after opening, so the first row also proves that a right click selects.
    // "Close tab" is then off for the KeepOpen menu at 0 and on again for tab 1, which shows that
    // it is set anew each time.
    for (const TCase &c : {TCase{0, false}, TCase{1, true}}) {
        QTest::mouseClick(F.Tabs()->TabBar(), Qt::RightButton, {}, F.Tabs()->TabBar()->tabRect(c.Tab).center());
        EXPECT_EQ(F.Tabs()->TabIndex(), c.Tab);
        // The test goes on while the popup is still visible, so opening it must not block. It is
        // hidden by hand before the next click.
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(items[0]->isEnabled(), c.CloseEnabled);
        popup->hide();
    }
    // "Close all tabs" leaves the KeepOpen menu.
    items[1]->trigger();
    EXPECT_EQ(F.Manager->GetTabCount(), 1);
    EXPECT_EQ(F.Manager->IndexOfFormID(0), 0);
}

TEST_F(TDIManagerTest, FindingScreensAndTheActiveHelpId)
{
    // Starts at 5 so that the check for 0 proves that the failing call writes to the variable
    // instead of leaving it as it was.
    int helpId = 5;
    EXPECT_FALSE(F.Manager->TryGetActiveHelpId(helpId));
    EXPECT_EQ(helpId, 0);
    EXPECT_FALSE(F.Manager->HasOpenScreens(false));
    EXPECT_FALSE(F.Manager->HasOpenScreens(true));
    QWidget *a = F.Manager->OpenForm(F.Action(11, QStringLiteral("TfrmTestScreen")), false);
    EXPECT_TRUE(F.Manager->HasOpenScreens(false));
    EXPECT_TRUE(F.Manager->HasOpenScreens(true));
    QWidget *b = F.Manager->OpenForm(F.Action(12, QStringLiteral("TfrmOtherScreen")), false);
    EXPECT_TRUE(F.Manager->TryGetActiveHelpId(helpId));
    // The -1 is the screen's default help id and still counts as found, so callers must go by the
    // return value and not by the sign of the id.
    EXPECT_EQ(helpId, -1);
    EXPECT_EQ(F.Manager->FindFormByID(11, false), a);
    EXPECT_EQ(F.Tabs()->TabIndex(), 1);
    EXPECT_EQ(F.Manager->FindFormByClassName(QStringLiteral("TfrmTestScreen"), true), a);
    EXPECT_EQ(F.Tabs()->TabIndex(), 0);
    // Class names are compared with regard to case, so the lower-case spelling finds nothing
    // although that screen is open.
    EXPECT_EQ(F.Manager->FindFormByClassName(QStringLiteral("tfrmotherscreen"), false), nullptr);
    EXPECT_EQ(F.Manager->FindFormByClassName(QStringLiteral("TfrmOtherScreen"), false), b);
    EXPECT_EQ(F.Manager->IndexOfFormID(12), 1);
    EXPECT_EQ(F.Manager->IndexOfFormID(13), -1);
    EXPECT_TRUE(F.Manager->IsFormClassOpen(QStringLiteral("TfrmOtherScreen")));
    // The question covers more than the tabs: the main window was never opened through the manager
    // and is still reported as open.
    EXPECT_TRUE(F.Manager->IsFormClassOpen(QStringLiteral("TTestMainWindow")));
    EXPECT_FALSE(F.Manager->IsFormClassOpen(QStringLiteral("TfrmModalScreen")));
    F.Manager->SetTabCaption(1, QStringLiteral("Renamed"));
    // Only indexes 0 and 1 exist, so this call has to be ignored and must not disturb the caption
    // set just before.
    F.Manager->SetTabCaption(5, QStringLiteral("Nowhere"));
    EXPECT_EQ(F.Tabs()->TabCaption(1), QStringLiteral("Renamed"));
}

TEST_F(TDIManagerTest, ScreenFreedElsewhereTakesItsTabWithIt)
{
    ASSERT_NE(F.Manager->OpenForm(F.Action(1, QStringLiteral("TfrmTestScreen")), false), nullptr);
    ASSERT_NE(F.Manager->OpenForm(F.Action(2, QStringLiteral("TfrmTestScreen")), false), nullptr);
    // The screen is deleted behind the manager's back, without CloseForm. Its tab and its entry
    // have to go during the delete itself, as no events are processed before the counts are read.
    delete F.Screen(1);
    EXPECT_EQ(F.Manager->GetTabCount(), 1);
    EXPECT_EQ(F.Manager->GetFormCount(), 1);
    EXPECT_EQ(F.Manager->IndexOfFormID(1), 0);
}

// The hooks, in the order the manager runs them.
class THookedManager : public TSharedTDIManager
{
public:
    QStringList Log;

protected:
    // Marks form id 0 as the menu. HasOpenScreens(true) leaves such a tab out, which the test
    // below uses; with false it is counted like any other.
    bool IsMenuFormID(int AFormID) override { return AFormID == 0; }
    void DoBeforeOpenForm() override { Log.append(QStringLiteral("BeforeOpen")); }
    void DoBeforeExecuteForm() override { Log.append(QStringLiteral("BeforeExecute")); }
    void DoBeforeCreateForm(TtvnMMAction *) override { Log.append(QStringLiteral("BeforeCreate")); }
    void DoBeforeShowModal(TtvnMMAction *) override { Log.append(QStringLiteral("BeforeShowModal")); }
    void DoBeforeShowTab(TtvnMMAction *) override { Log.append(QStringLiteral("BeforeShowTab")); }
    void DoAfterModalForm(TtvnMMAction *) override { Log.append(QStringLiteral("AfterModal")); }
    void DoAfterOpenTab() override { Log.append(QStringLiteral("AfterOpenTab")); }
    void DoAfterCloseTab() override { Log.append(QStringLiteral("AfterCloseTab")); }
    void DoAfterCloseTabAttempt() override { Log.append(QStringLiteral("AfterCloseAttempt")); }
    void DoBeforeCloseTab() override { Log.append(QStringLiteral("BeforeCloseTab")); }
    void DoTabActivated(QWidget *) override { Log.append(QStringLiteral("TabActivated")); }
};

TEST_F(TDIManagerTest, HooksRunInTheirOrder)
{
    // The host is declared before the manager, so it is destroyed after it and the manager never
    // outlives the panel it was given. The fixture only supplies the commands and the registered
    // classes here.
    QWidget host;
    THookedManager manager;
    manager.Initialize(&host);
    // The menu alone does not count as an open screen where the menu is told apart.
    TtvnMMAction *menu = F.Action(0, QStringLiteral("TfrmOtherScreen"));
    ASSERT_NE(manager.OpenForm(menu, false), nullptr);
    EXPECT_FALSE(manager.HasOpenScreens(true));
    EXPECT_TRUE(manager.HasOpenScreens(false));
    EXPECT_TRUE(manager.CloseAllTabs(false, true, -1));
    manager.Log.clear();
    TtvnMMAction *action = F.Action(1, QStringLiteral("TfrmTestScreen"));
    auto *screen = qobject_cast<TfrmTestScreen *>(manager.OpenForm(action, false));
    ASSERT_NE(screen, nullptr);
    // TabActivated comes before AfterOpenTab, so an override of the latter already finds the new
    // tab active.
    EXPECT_EQ(manager.Log, (QStringList{QStringLiteral("BeforeOpen"), QStringLiteral("BeforeCreate"),
                                        QStringLiteral("BeforeShowTab"), QStringLiteral("TabActivated"),
                                        QStringLiteral("AfterOpenTab")}));
    manager.Log.clear();
    screen->AllowClose = false;
    EXPECT_FALSE(manager.CloseForm(screen));
    // A refused close still runs the attempt hook, but not AfterCloseTab, and then reports the
    // remaining tab as activated again.
    EXPECT_EQ(manager.Log, (QStringList{QStringLiteral("BeforeCloseTab"), QStringLiteral("AfterCloseAttempt"),
                                        QStringLiteral("TabActivated")}));
    manager.Log.clear();
    screen->AllowClose = true;
    EXPECT_TRUE(manager.CloseForm(screen));
    // Here AfterCloseTab runs before the attempt hook. TabActivated is missing because the only
    // tab has gone and there is none left to activate.
    EXPECT_EQ(manager.Log, (QStringList{QStringLiteral("BeforeCloseTab"), QStringLiteral("AfterCloseTab"),
                                        QStringLiteral("AfterCloseAttempt")}));
    manager.Log.clear();
    action->SetModal(true);
    auto *modal = F.Action(2, QStringLiteral("TfrmModalScreen"));
    modal->SetModal(true);
    EXPECT_TRUE(manager.ExecuteForm(modal, false));
    // The modal route has its own opening hook, BeforeExecute in place of BeforeOpen, shares
    // BeforeCreate, and runs none of the tab hooks.
    EXPECT_EQ(manager.Log, (QStringList{QStringLiteral("BeforeExecute"), QStringLiteral("BeforeCreate"),
                                        QStringLiteral("BeforeShowModal"), QStringLiteral("AfterModal")}));
}

} // namespace

// The program takes back at its end what it registered at its start: every working screen's
// registration has its unregistration.
TEST(ScreenRegistrationTest, EveryWorkingScreenRegisteredIsUnregisteredAgain)
{
    // The registry is emptied first and its names and factories are kept aside, because classes
    // registered by other tests would otherwise show up as left over.
    QList<QPair<QString, TFormFactory>> before;
    for (const QString &name : RegisteredFormClasses()) {
        before.append({name, FindFormClass(name)});
        UnRegisterFormClass(name);
    }
    RegisterWorkingScreens();
    const QStringList registered = RegisteredFormClasses();
    UnRegisterWorkingScreens();
    const QStringList left = RegisteredFormClasses();
    // The saved classes are put back before the checks, so that a failing check does not leave the
    // registry empty for other tests.
    for (const auto &[name, factory] : std::as_const(before))
        RegisterFormClass(name, factory);

    // These names show that the registration did something at all; if it had registered nothing,
    // the check for an empty remainder would pass without proving anything.
    EXPECT_TRUE(registered.contains(QStringLiteral("TfrmClientUserManageMain")));
    EXPECT_TRUE(registered.contains(QStringLiteral("TfrmClientGroupManageMain")));
    EXPECT_TRUE(registered.contains(QStringLiteral("TFrmClientFarms")));
    EXPECT_EQ(left, QStringList()) << "registered at start and never taken back";
}
