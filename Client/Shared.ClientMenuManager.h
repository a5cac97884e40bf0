/*
 * Gives callers an interface to load the menus and find commands and items by form id, together
 * with the class that implements it. Content enters through LoadMenus alone; the lookups and
 * getters read what it left. The pointers they return stay the manager's property, and those to
 * editors, items and commands last only until the next LoadMenus. Derived classes can join in
 * through two protected hooks that run while commands are being made.
 */
#pragma once
// The menu manager: turns the server's menu items into menu commands, keeps them by form id
// and mirrors the server's tree in menu item trees. It needs the component library, so it
// lives with the client library.

#include "Shared.Menu.RestObjects.h"
#include "tvnComponent.h"

#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class TCustomImageList;
class TtvnBaseItemEx;
class TtvnMenuEditorEx;
class TtvnMMAction;

using TMenuItemArray = std::vector<std::unique_ptr<TSOBaseActionMenuItem>>;

// The Find methods return whether something was found and hand the result out through the
// reference parameter, which is null after a miss.
class ISharedClientMenuManager
{
public:
    virtual ~ISharedClientMenuManager() = default;
    virtual TNotifyEvent GetExecuteAction() const = 0;
    virtual void SetExecuteAction(const TNotifyEvent &AValue) = 0;
    // A null array leaves that menu empty.
    virtual void LoadMenus(const TMenuItemArray *AMainMenu, const TMenuItemArray *ATopMenu,
                           const TMenuItemArray *ASideMenu, const TMenuItemArray *AToolbarFixed,
                           const TMenuItemArray *AAdditional) = 0;
    virtual bool FindAction(int AFormID, TtvnMMAction *&AAction) const = 0;
    virtual bool FindMenuItem(int AFormID, TtvnBaseItemEx *&AItem) const = 0;
    virtual bool FindMenuItemByAction(TtvnMMAction *AAction, TtvnBaseItemEx *&AItem) const = 0;
    virtual QString GetFormTitles(int AFormID) const = 0;
    virtual bool IsActionEnabled(int AFormID) const = 0;
    virtual TtvnMenuEditorEx *GetMainMenuEditor() const = 0;
    virtual TCustomImageList *GetMainMenuImageList() const = 0;
    virtual TtvnMenuEditorEx *GetTopMenuEditor() const = 0;
    virtual TCustomImageList *GetTopMenuImageList() const = 0;
    virtual TtvnMenuEditorEx *GetSideMenuEditor() const = 0;
    virtual TCustomImageList *GetSideMenuImageList() const = 0;
    virtual const QList<TtvnMMAction *> &GetToolbarFixedActionList() const = 0;
};

// Virtual inheritance keeps a single interface base if a further class reaches
// ISharedClientMenuManager by a second path as well.
class TSharedClientMenuManager : public virtual ISharedClientMenuManager
{
public:
    TSharedClientMenuManager();
    ~TSharedClientMenuManager() override;
    // Copying is ruled out because the dictionaries hold owning raw pointers, and two managers
    // would free the same commands.
    TSharedClientMenuManager(const TSharedClientMenuManager &) = delete;
    TSharedClientMenuManager &operator=(const TSharedClientMenuManager &) = delete;

    TNotifyEvent GetExecuteAction() const override { return FExecuteAction; }
    void SetExecuteAction(const TNotifyEvent &AValue) override;
    void LoadMenus(const TMenuItemArray *AMainMenu, const TMenuItemArray *ATopMenu, const TMenuItemArray *ASideMenu,
                   const TMenuItemArray *AToolbarFixed, const TMenuItemArray *AAdditional) override;
    bool FindAction(int AFormID, TtvnMMAction *&AAction) const override;
    bool FindMenuItem(int AFormID, TtvnBaseItemEx *&AItem) const override;
    bool FindMenuItemByAction(TtvnMMAction *AAction, TtvnBaseItemEx *&AItem) const override;
    QString GetFormTitles(int AFormID) const override;
    bool IsActionEnabled(int AFormID) const override;
    TtvnMenuEditorEx *GetMainMenuEditor() const override { return FMainMenuEditor.get(); }
    TCustomImageList *GetMainMenuImageList() const override { return FMainMenuImageList.get(); }
    TtvnMenuEditorEx *GetTopMenuEditor() const override { return FTopMenuEditor.get(); }
    TCustomImageList *GetTopMenuImageList() const override { return FTopMenuImageList.get(); }
    TtvnMenuEditorEx *GetSideMenuEditor() const override { return FSideMenuEditor.get(); }
    TCustomImageList *GetSideMenuImageList() const override { return FSideMenuImageList.get(); }
    const QList<TtvnMMAction *> &GetToolbarFixedActionList() const override { return FToolbarFixedActionList; }

protected:
    // Called once for each new command of a menu that has an image list, before the command is in
    // its dictionary, so a lookup by form id does not find it yet. Does nothing here.
    virtual void DoAddActionImage(TtvnMMAction *AAction, TCustomImageList *AImageList);
    // Called at the end of each conversion. An override must not keep the pointer: LoadFlat
    // deletes a command whose form id it already holds right after this call.
    virtual void DoActionCreated(TtvnMMAction *AAction);

private:
    // Owns its commands: clearing it frees them.
    class TActionDictionary
    {
    public:
        ~TActionDictionary() { Clear(); }
        void Clear();
        bool Contains(int AFormID) const { return FItems.count(AFormID) > 0; }
        TtvnMMAction *Find(int AFormID) const;
        // An existing entry is not replaced: if the form id is taken, the command is not stored
        // and still belongs to the caller. Callers therefore look the id up first.
        void Add(int AFormID, TtvnMMAction *AAction) { FItems.emplace(AFormID, AAction); }
        template <class F>
        void ForEach(F AFunction) const
        {
            for (const auto &entry : FItems)
                AFunction(entry.second);
        }

    private:
        // Pass a dictionary by reference only, as a copy would free the same commands a second
        // time.
        std::map<int, TtvnMMAction *> FItems;
    };
    using TItemDictionary = std::map<int, TtvnBaseItemEx *>;

    TtvnMMAction *ConvertToAction(const TSOActionMenuItem &AItem);
    void BuildTree(const TMenuItemArray &AItems, TActionDictionary &AActions, TItemDictionary &AMenuItems,
                   TCustomImageList *AImageList, TtvnComponent *AParent, TtvnMenuEditorEx *AEditor);
    void LoadFlat(const TMenuItemArray *AItems, TActionDictionary &AActions, QList<TtvnMMAction *> &AList);
    static std::unique_ptr<TCustomImageList> CreateImageList();

    // Each menu has its own dictionary, so one form id can have up to five commands. They are
    // declared before the editors because members are destroyed in reverse order, which keeps the
    // commands alive longer than the trees linking to them.
    TActionDictionary FMainMenuActionDictionary;
    TActionDictionary FTopMenuActionDictionary;
    TActionDictionary FSideMenuActionDictionary;
    TActionDictionary FToolbarFixedActionDictionary;
    TActionDictionary FAdditionalActionDictionary;
    // For each form id the first item built, as a plain pointer into the tree of the matching
    // editor; replaced together with that tree.
    TItemDictionary FMainMenuItemList;
    TItemDictionary FTopMenuItemList;
    TItemDictionary FSideMenuItemList;
    // Keeps the server's order, which the dictionary, sorted by form id, loses. The commands
    // belong to the dictionary.
    QList<TtvnMMAction *> FToolbarFixedActionList;
    QList<TtvnMMAction *> FAdditionalItemList;
    std::unique_ptr<TtvnMenuEditorEx> FMainMenuEditor;
    // Made once in the constructor and kept across loads, unlike the editors.
    std::unique_ptr<TCustomImageList> FMainMenuImageList;
    std::unique_ptr<TtvnMenuEditorEx> FTopMenuEditor;
    std::unique_ptr<TCustomImageList> FTopMenuImageList;
    std::unique_ptr<TtvnMenuEditorEx> FSideMenuEditor;
    std::unique_ptr<TCustomImageList> FSideMenuImageList;
    // Given to each command at its conversion, so it should be set before LoadMenus.
    TNotifyEvent FExecuteAction;
};

// The side length of the menus' square images: 16 pixels at 96 ppi, scaled to APixelsPerInch.
int MenuImageSize(int APixelsPerInch);
