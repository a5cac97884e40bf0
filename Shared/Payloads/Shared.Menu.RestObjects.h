/*
 * Models the menu as a tree of serialisable objects. Each full item owns its children through
 * pointers to the base item, so separators and full items can stand in one list in their order,
 * and destroying an item destroys everything below it. Code that walks the tree has to find out an
 * element's real class before it reads a caption or goes deeper.
 */
#pragma once
// The server's menu items, as the login answer sends them.

#include "Shared.Objects.h"
#include "uNullable.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>
#include <vector>

// Status of a menu entry; its values are declared with the menu components.
enum TtvnMenuItemStatus : int;

// A bare item is a separator.
class TSOBaseActionMenuItem : public TSerializableObject
{
    KRD_SERIALIZABLE(TSOBaseActionMenuItem, TSerializableObject, "Shared.Menu.RestObjects")
};

// Texts are nullable, so a missing caption differs from an empty one, while flags and numbers
// start as false and 0.
class TSOActionMenuItem : public TSOBaseActionMenuItem
{
    KRD_SERIALIZABLE(TSOActionMenuItem, TSOBaseActionMenuItem, "Shared.Menu.RestObjects")
public:
    qint32 FormId = 0;
    QXNullable<QString> Caption;
    QXNullable<QString> ClassFormName;
    QXNullable<QString> AutomateClassFormName;
    QXNullable<QString> PackageFile;
    qint32 HelpContext = 0;
    bool Exclusive = false;
    bool SingleInstance = false;
    bool KeepOpen = false;
    bool Modal = false;
    QXNullable<QString> MenuNumber;
    bool Enabled = false;
    bool VisibleInToolbar = false;
    QXNullable<QString> ResourceId;
    bool AutoMenuNumber = false;
    bool AvailableInSearch = false;
    QXNullable<QString> Hint;
    // The enum is only declared here, with int as its fixed underlying type. That is enough for a
    // member, but no named value is visible, hence the cast of 0.
    TtvnMenuItemStatus MenuItemStatus = TtvnMenuItemStatus(0);
    std::vector<std::unique_ptr<TSOBaseActionMenuItem>> SubMenuItemList;   // an item with children is a sub-menu
    bool ReadOnly = false;
    bool HasEditForms = false;
    std::vector<std::unique_ptr<TSOHATEOASLink>> Links;
    bool IsMainItem = false;

    // A new field needs its own entry here, or it takes no part in reading and writing.
    static void DefineMembers(TMemberTable<TSOActionMenuItem> &t)
    {
        t.Add("FormId", &TSOActionMenuItem::FormId);
        t.Add("Caption", &TSOActionMenuItem::Caption);
        t.Add("ClassFormName", &TSOActionMenuItem::ClassFormName);
        t.Add("AutomateClassFormName", &TSOActionMenuItem::AutomateClassFormName);
        t.Add("PackageFile", &TSOActionMenuItem::PackageFile);
        t.Add("HelpContext", &TSOActionMenuItem::HelpContext);
        t.Add("Exclusive", &TSOActionMenuItem::Exclusive);
        t.Add("SingleInstance", &TSOActionMenuItem::SingleInstance);
        t.Add("KeepOpen", &TSOActionMenuItem::KeepOpen);
        t.Add("Modal", &TSOActionMenuItem::Modal);
        t.Add("MenuNumber", &TSOActionMenuItem::MenuNumber);
        t.Add("Enabled", &TSOActionMenuItem::Enabled);
        t.Add("VisibleInToolbar", &TSOActionMenuItem::VisibleInToolbar);
        t.Add("ResourceId", &TSOActionMenuItem::ResourceId);
        t.Add("AutoMenuNumber", &TSOActionMenuItem::AutoMenuNumber);
        t.Add("AvailableInSearch", &TSOActionMenuItem::AvailableInSearch);
        t.Add("Hint", &TSOActionMenuItem::Hint);
        t.Add("MenuItemStatus", &TSOActionMenuItem::MenuItemStatus);
        t.Add("SubMenuItemList", &TSOActionMenuItem::SubMenuItemList);
        t.Add("ReadOnly", &TSOActionMenuItem::ReadOnly);
        t.Add("HasEditForms", &TSOActionMenuItem::HasEditForms);
        t.Add("Links", &TSOActionMenuItem::Links);
        t.Add("IsMainItem", &TSOActionMenuItem::IsMainItem);
    }
};

void RegisterSharedMenuRestObjectsClasses();
