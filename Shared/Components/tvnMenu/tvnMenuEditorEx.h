#pragma once
// The menu item tree: the root component (menu editor) with plain items, sub-menu items
// and separators below it.

#include "tvnMenuCommon.h"

class TtvnMenuItemEx : public TtvnBaseItemEx
{
    Q_OBJECT
public:
    using TtvnBaseItemEx::TtvnBaseItemEx;
    // The theme's menu item (in a popup view) or root item painting.
    void Paint(QPainter *ACanvas) override;
    bool MenuNumberVisible() override { return true; }
};

class TtvnSubMenuItemEx : public TtvnBaseContainerItemEx
{
    Q_OBJECT
public:
    using TtvnBaseContainerItemEx::TtvnBaseContainerItemEx;
    void Click() override;
    // Asks the viewer showing the item to open its sub-menu (nothing outside a viewer).
    void ShowSubMenu() override;
    void Paint(QPainter *ACanvas) override;
    bool MenuNumberVisible() override { return true; }
};

class TtvnSeparatorMenuItemEx : public TtvnBaseItemEx
{
    Q_OBJECT
public:
    using TtvnBaseItemEx::TtvnBaseItemEx;
    bool IsSeparator() const override { return true; }
    void Paint(QPainter *ACanvas) override;
    bool MenuNumberVisible() override { return false; }
};

class TtvnMenuEditorEx : public TtvnComponent, public IMenuItemContainer, public IMenuEditorChangeNotificationSender
{
    Q_OBJECT
public:
    explicit TtvnMenuEditorEx(QObject *AOwner = nullptr);
    ~TtvnMenuEditorEx() override;

    TtvnMenuItemList *Items() { return &FItems; }
    bool AutoNumberRoot() const { return FAutoNumberRoot; }
    void SetAutoNumberRoot(bool Value);
    QMenu *PopupMenu() const { return FPopupMenu.data(); }
    void SetPopupMenu(QMenu *Value) { FPopupMenu = Value; }

    // Add and Insert list the item without setting its Parent.
    int Add(TtvnBaseItemEx *AItem) override { return FItems.Add(AItem); }
    bool AutoNumber() override { return FAutoNumberRoot; }
    int Count() override { return FItems.Count(); }
    void Delete(TtvnBaseItemEx *AItem) override { DeleteMenuItem(FItems, AItem); }
    // Swaps two root items and sends the change notification.
    void ExchangeItem(int AIndex1, int AIndex2) override;
    TtvnBaseItemEx *GetItem(int Index) override { return FItems.GetMenuItem(Index); }
    int GetItemIndex(TtvnBaseItemEx *AItem) override { return FItems.IndexOf(AItem); }
    int GetAutoNumber(TtvnBaseItemEx *AItem) override { return MenuAutoNumber(FItems, AItem); }
    void Insert(int AIndex, TtvnBaseItemEx *AItem) override { FItems.Insert(AIndex, AItem); }
    void Unlist(TtvnBaseItemEx *AItem) override { FItems.Remove(AItem); }

    // Calls MenuEditorChanged of every component of every window that implements it.
    void SendChangeNotification() override;

    // Deletes every root item, from the last to the first.
    void Clear();
    // Each root item's InitiateAction, depth first through the whole tree.
    void InitiateAction();

private:
    TtvnMenuItemList FItems;
    bool FAutoNumberRoot = false;
    QPointer<QMenu> FPopupMenu;
};
