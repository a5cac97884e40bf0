/*
 * Builds menu commands and menu item trees from the server's items and answers lookups by form id.
 * LoadMenus replaces everything: BuildTree walks the main, top and side menus recursively, while
 * LoadFlat fills the toolbar and additional lists, which have no tree. Both get their commands
 * from ConvertToAction, which also attaches the current execute handler. Dictionaries own the
 * commands and tree items merely link to them, so trees have to go before the commands are freed.
 */
#include "Shared.ClientMenuManager.h"

#include "tvnImageList.h"
#include "tvnMenuActions.h"
#include "tvnMenuEditorEx.h"
#include "tvnText.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The monitor the main window is on; the primary one before there is a window.
int MainWindowPixelsPerInch()
{
    // The first visible top-level widget with a screen is taken for the main window.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->screen())
            return qRound(window->screen()->logicalDotsPerInch());
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return qRound(screen->logicalDotsPerInch());
    // Without any screen the images keep their unscaled 16 pixels.
    return 96;
}

} // namespace

int MenuImageSize(int APixelsPerInch)
{
    // At 144 ppi this gives 16 x 144 / 96 = 24 pixels, at 120 ppi 20.
    return tvn::MulDiv(16, APixelsPerInch, 96);
}

void TSharedClientMenuManager::TActionDictionary::Clear()
{
    std::map<int, TtvnMMAction *> items;
    // The map is emptied before the first delete, so a lookup made while a command is being
    // destroyed cannot find a freed one.
    items.swap(FItems);
    for (const auto &entry : items)
        delete entry.second;
}

TtvnMMAction *TSharedClientMenuManager::TActionDictionary::Find(int AFormID) const
{
    const auto found = FItems.find(AFormID);
    return found == FItems.end() ? nullptr : found->second;
}

// The editors and image lists exist from the start, so their getters give an object even before
// the first LoadMenus.
TSharedClientMenuManager::TSharedClientMenuManager()
    : FMainMenuEditor(std::make_unique<TtvnMenuEditorEx>()),
      FMainMenuImageList(CreateImageList()),
      FTopMenuEditor(std::make_unique<TtvnMenuEditorEx>()),
      FTopMenuImageList(CreateImageList()),
      FSideMenuEditor(std::make_unique<TtvnMenuEditorEx>()),
      FSideMenuImageList(CreateImageList())
{
}

TSharedClientMenuManager::~TSharedClientMenuManager()
{
    // The trees first: their items link to the commands the dictionaries free.
    FMainMenuEditor.reset();
    FTopMenuEditor.reset();
    FSideMenuEditor.reset();
    // The item lists hold plain pointers and free nothing; clearing them drops what pointed into
    // the trees.
    FMainMenuItemList.clear();
    FTopMenuItemList.clear();
    FSideMenuItemList.clear();
}

std::unique_ptr<TCustomImageList> TSharedClientMenuManager::CreateImageList()
{
    // The size is settled once, when the manager is constructed; a later move to a monitor with
    // another scale does not change it.
    const int size = MenuImageSize(MainWindowPixelsPerInch());
    return std::make_unique<TCustomImageList>(nullptr, size, size);
}

void TSharedClientMenuManager::SetExecuteAction(const TNotifyEvent &AValue)
{
    // Kept for the commands ConvertToAction makes later; the loops below pass it to commands that
    // exist already.
    FExecuteAction = AValue;
    const auto assign = [&AValue](TtvnMMAction *AAction) { AAction->OnExecute = AValue; };
    FMainMenuActionDictionary.ForEach(assign);
    FTopMenuActionDictionary.ForEach(assign);
    FSideMenuActionDictionary.ForEach(assign);
    FToolbarFixedActionDictionary.ForEach(assign);
}

void TSharedClientMenuManager::DoAddActionImage(TtvnMMAction *, TCustomImageList *) {}

void TSharedClientMenuManager::DoActionCreated(TtvnMMAction *) {}

// The caller owns the new command and must either put it into a dictionary or delete it.
TtvnMMAction *TSharedClientMenuManager::ConvertToAction(const TSOActionMenuItem &AItem)
{
    auto *action = new TtvnMMAction();
    action->SetAvailableInSearch(AItem.AvailableInSearch);
    action->SetAutoNumberSubMenu(AItem.AutoMenuNumber);
    action->SetCaption(AItem.Caption.GetValueOrDefault());
    action->SetClassFormName(AItem.ClassFormName.GetValueOrDefault());
    action->SetAutomateClassFormName(AItem.AutomateClassFormName.GetValueOrDefault());
    action->SetEnabled(AItem.Enabled);
    action->SetExclusive(AItem.Exclusive);
    action->SetFormID(AItem.FormId);
    action->SetHasEditForms(AItem.HasEditForms);
    action->SetHelpContext(AItem.HelpContext);
    action->SetHint(AItem.Hint.GetValueOrDefault());
    // Without links from the server the command's own link list is left as it was created.
    if (!AItem.Links.empty()) {
        action->Links()->Clear();
        for (const auto &link : AItem.Links) {
            TLinkItem *item = action->Links()->Add();
            item->Relation = link->Rel;
            item->HRef = link->href;
        }
    }
    action->SetModal(AItem.Modal);
    action->SetMenuItemStatus(AItem.MenuItemStatus);
    action->SetMenuNumber(AItem.MenuNumber.GetValueOrDefault());
    action->SetPackageFile(AItem.PackageFile.GetValueOrDefault());
    action->SetReadOnly(AItem.ReadOnly);
    // Set only when the server sent one, so that a missing id leaves the command's initial value
    // instead of overwriting it.
    if (AItem.ResourceId.HasValue())
        action->SetResourceID(AItem.ResourceId.Value());
    action->SetSingleInstance(AItem.SingleInstance);
    action->SetKeepOpen(AItem.KeepOpen);
    action->SetVisibleInToolbar(AItem.VisibleInToolbar);
    // The handler and all properties are set before the hook runs, so an override of
    // DoActionCreated sees the finished command and may still change it.
    action->OnExecute = FExecuteAction;
    DoActionCreated(action);
    return action;
}

// Adds the items of one level below AParent, or to the editor itself when AParent is null, then
// calls itself for each sub-menu. If form id 5 occurs twice in a menu, two tree items are made but
// both link to the one command built from the first; AMenuItems also keeps the first item.
void TSharedClientMenuManager::BuildTree(const TMenuItemArray &AItems, TActionDictionary &AActions,
                                         TItemDictionary &AMenuItems, TCustomImageList *AImageList,
                                         TtvnComponent *AParent, TtvnMenuEditorEx *AEditor)
{
    for (const auto &element : AItems) {
        const auto *serverItem = dynamic_cast<const TSOActionMenuItem *>(element.get());
        if (!serverItem) {
            // A separator: outside a sub-menu it has no parent and so is no root item.
            auto *separator = new TtvnSeparatorMenuItemEx(AEditor);
            separator->SetParent(AParent);
            continue;
        }
        // The item's class depends on this, so it must be known before the item is created.
        const bool hasChildren = !serverItem->SubMenuItemList.empty();
        TtvnBaseItemEx *item = hasChildren ? static_cast<TtvnBaseItemEx *>(new TtvnSubMenuItemEx(AEditor))
                                           : new TtvnMenuItemEx(AEditor);
        // The first item of a form id wins in both dictionaries.
        TtvnMMAction *action = AActions.Find(serverItem->FormId);
        if (!action) {
            action = ConvertToAction(*serverItem);
            // Runs only for a new command, so a repeated form id does not add its image again.
            if (AImageList)
                DoAddActionImage(action, AImageList);
            AActions.Add(action->FormID(), action);
            AMenuItems.emplace(action->FormID(), item);
        }
        item->SetAction(action);
        if (AParent)
            item->SetParent(AParent);
        else
            AEditor->Add(item);
        // Children are built even if the command was reused, since the sub-menu belongs to this
        // item and not to the command.
        if (hasChildren)
            BuildTree(serverItem->SubMenuItemList, AActions, AMenuItems, AImageList, item, AEditor);
    }
}

void TSharedClientMenuManager::LoadFlat(const TMenuItemArray *AItems, TActionDictionary &AActions,
                                        QList<TtvnMMAction *> &AList)
{
    // The list goes first because it points to commands that the dictionary frees in the next
    // step.
    AList.clear();
    AActions.Clear();
    if (!AItems)
        return;
    for (const auto &element : *AItems) {
        const auto *serverItem = dynamic_cast<const TSOActionMenuItem *>(element.get());
        // Separators have no command and are left out of a flat list.
        if (!serverItem)
            continue;
        // DoActionCreated has already run for this command even if it turns out to be a duplicate
        // and is deleted below.
        TtvnMMAction *action = ConvertToAction(*serverItem);
        if (AActions.Contains(action->FormID())) {
            // The dictionary keeps the first command of a form id; a second one would leak.
            delete action;
            continue;
        }
        AActions.Add(action->FormID(), action);
        AList.append(action);
    }
}

// Every editor, item and command pointer obtained earlier is invalid after this call and has to be
// fetched again. The image lists stay the same objects.
void TSharedClientMenuManager::LoadMenus(const TMenuItemArray *AMainMenu, const TMenuItemArray *ATopMenu,
                                         const TMenuItemArray *ASideMenu, const TMenuItemArray *AToolbarFixed,
                                         const TMenuItemArray *AAdditional)
{
    // The old trees go first: their items still link to the old commands.
    FMainMenuItemList.clear();
    FTopMenuItemList.clear();
    FSideMenuItemList.clear();
    FMainMenuEditor = std::make_unique<TtvnMenuEditorEx>();
    FTopMenuEditor = std::make_unique<TtvnMenuEditorEx>();
    FSideMenuEditor = std::make_unique<TtvnMenuEditorEx>();

    FMainMenuActionDictionary.Clear();
    if (AMainMenu)
        BuildTree(*AMainMenu, FMainMenuActionDictionary, FMainMenuItemList, FMainMenuImageList.get(), nullptr,
                  FMainMenuEditor.get());
    FTopMenuActionDictionary.Clear();
    if (ATopMenu)
        BuildTree(*ATopMenu, FTopMenuActionDictionary, FTopMenuItemList, FTopMenuImageList.get(), nullptr,
                  FTopMenuEditor.get());
    FSideMenuActionDictionary.Clear();
    // No image list is passed, so DoAddActionImage is not called for side menu commands.
    if (ASideMenu)
        BuildTree(*ASideMenu, FSideMenuActionDictionary, FSideMenuItemList, nullptr, nullptr, FSideMenuEditor.get());

    LoadFlat(AToolbarFixed, FToolbarFixedActionDictionary, FToolbarFixedActionList);
    LoadFlat(AAdditional, FAdditionalActionDictionary, FAdditionalItemList);
}

// The order of the dictionaries decides: a form id in both the top menu and the toolbar has two
// separate commands, and the top menu's is returned.
bool TSharedClientMenuManager::FindAction(int AFormID, TtvnMMAction *&AAction) const
{
    for (const TActionDictionary *dictionary : {&FMainMenuActionDictionary, &FTopMenuActionDictionary,
                                                &FSideMenuActionDictionary, &FToolbarFixedActionDictionary,
                                                &FAdditionalActionDictionary}) {
        // The assignment is intended: the result is stored and tested in one step.
        if ((AAction = dictionary->Find(AFormID)))
            return true;
    }
    AAction = nullptr;
    return false;
}

// Only the three trees have items, so a form id found solely in the toolbar or additional list has
// a command but no item here.
bool TSharedClientMenuManager::FindMenuItem(int AFormID, TtvnBaseItemEx *&AItem) const
{
    for (const TItemDictionary *dictionary : {&FMainMenuItemList, &FTopMenuItemList, &FSideMenuItemList}) {
        const auto found = dictionary->find(AFormID);
        if (found != dictionary->end()) {
            AItem = found->second;
            return true;
        }
    }
    AItem = nullptr;
    return false;
}

// The search goes by form id, not by pointer: for a toolbar command it can return a main menu item
// that links to a different command with the same id.
bool TSharedClientMenuManager::FindMenuItemByAction(TtvnMMAction *AAction, TtvnBaseItemEx *&AItem) const
{
    AItem = nullptr;
    return AAction && FindMenuItem(AAction->FormID(), AItem);
}

QString TSharedClientMenuManager::GetFormTitles(int AFormID) const
{
    TtvnBaseItemEx *item = nullptr;
    if (!FindMenuItem(AFormID, item))
        return QString();
    const TFormTitles titles = item->GetFormTitles();
    QString text;
    // All titles but the last are put in brackets: A, B and C become "[A] [B] C", a single title
    // stays plain.
    for (int i = 0; i < titles.size(); ++i)
        text += i + 1 < titles.size() ? QStringLiteral("[") + titles[i].Text + QStringLiteral("] ") : titles[i].Text;
    return text;
}

bool TSharedClientMenuManager::IsActionEnabled(int AFormID) const
{
    TtvnMMAction *action = nullptr;
    // An unknown form id counts as disabled, and the test order keeps the null command from being
    // used.
    return FindAction(AFormID, action) && action->Enabled();
}
