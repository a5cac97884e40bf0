#pragma once
// Menu command actions: one entry of the program's menu with the metadata of the screen
// it opens, its sub-menu actions and named links. Clients follow it through links of
// TtvnMMActionLink; a changed value is offered to the links before the action stores it.

#include "tvnActionBase.h"
#include "tvnCollection.h"
#include "tvnMenuConsts.h"

#include <QStringList>

#include <functional>

class TtvnMMAction;

class TSubItem : public TCollectionItem
{
public:
    using TCollectionItem::TCollectionItem;
    QString ClassName() const override { return QStringLiteral("TSubItem"); }
    QString DisplayName() const override;
    void Assign(const TCollectionItem *ASource) override;

    TtvnMMAction *Action() const { return FAction; }
    void SetAction(TtvnMMAction *Value);

private:
    TtvnMMAction *FAction = nullptr;
};

class TSubItems : public TCollection
{
public:
    explicit TSubItems(TtvnMMAction *AOwner);
    TSubItem *Add();
    TSubItem *Items(int AIndex) const { return GetItem(AIndex); }
    TSubItem *GetItem(int AIndex) const { return static_cast<TSubItem *>(BaseItem(AIndex)); }
    void SetItem(int AIndex, const TSubItem *Value) { GetItem(AIndex)->Assign(Value); }

protected:
    void Update(TCollectionItem *) override {}
};

class TLinkItem : public TCollectionItem
{
public:
    using TCollectionItem::TCollectionItem;
    QString ClassName() const override { return QStringLiteral("TLinkItem"); }
    QString DisplayName() const override;
    void AssignTo(TCollectionItem *ADest) const override;

    QString Relation;
    QString HRef;
};

class TLinkCollection : public TCollection
{
public:
    explicit TLinkCollection(TtvnMMAction *AOwner);
    TLinkItem *Add();
    TLinkItem *GetItem(int AIndex) const { return static_cast<TLinkItem *>(BaseItem(AIndex)); }
    void SetItem(int AIndex, const TLinkItem *Value) { GetItem(AIndex)->Assign(Value); }
    // The address of the first link whose relation equals ARelation ignoring case; empty when none.
    QString GetHRefByRel(const QString &ARelation) const;

protected:
    void Update(TCollectionItem *) override {}
};

// The link through which clients follow a TtvnMMAction. Every test holds while the linked
// action is a TtvnMMAction; every setter does nothing. Client link classes override them.
class TtvnMMActionLink : public TActionLink
{
public:
    virtual bool IsAvailableInSearchLinked();
    virtual bool IsClassFormNameLinked();
    virtual bool IsExclusiveLinked();
    virtual bool IsFormIDLinked();
    virtual bool IsHasEditFormsLinked();
    virtual bool IsMenuNumberLinked();
    virtual bool IsMenuItemStatusLinked();
    virtual bool IsModalLinked();
    virtual bool IsPackageFileLinked();
    virtual bool IsReadOnlyLinked();
    virtual bool IsResourceIDLinked();
    virtual bool IsShowInFormTitleLinked();
    virtual bool IsSingleInstanceLinked();
    virtual bool IsVisibleInToolbarLinked();
    virtual bool IsKeepOpenLinked();
    virtual bool IsShowCaptionBarLinked();

    virtual void SetAvailableInSearch(bool) {}
    virtual void SetClassFormName(const QString &) {}
    virtual void SetExclusive(bool) {}
    virtual void SetFormID(int) {}
    virtual void SetHasEditForms(bool) {}
    virtual void SetMenuNumber(const QString &) {}
    virtual void SetMenuItemStatus(TtvnMenuItemStatus) {}
    virtual void SetModal(bool) {}
    virtual void SetPackageFile(const QString &) {}
    virtual void SetReadOnly(bool) {}
    virtual void SetResourceID(const QString &) {}
    virtual void SetShowInFormTitle(bool) {}
    virtual void SetSingleInstance(bool) {}
    virtual void SetVisibleInToolbar(bool) {}
    virtual void SetKeepOpen(bool) {}
    virtual void SetShowCaptionBar(bool) {}

protected:
    TtvnMMAction *MMAction() const;
};

using TOnGetClassFormName = std::function<void(TtvnMMAction *ATvnMMAction, QString &AClassFormName)>;
using TOnGetPackageFile = std::function<void(TtvnMMAction *ATvnMMAction, QString &APackageFile)>;
using TOnGetCustomDropDown = std::function<void(TtvnMMAction *ATvnMMAction, QStringList &ADropDownItems)>;

class TtvnMMAction : public TCustomAction
{
    Q_OBJECT
public:
    explicit TtvnMMAction(QObject *AOwner = nullptr);
    ~TtvnMMAction() override;

    int FormID() const { return FFormID; }
    void SetFormID(int Value);
    // The stored name, passed through OnGetPackageFile when assigned.
    QString PackageFile();
    void SetPackageFile(const QString &Value);
    // The stored name, passed through OnGetClassFormName when assigned.
    QString ClassFormName();
    void SetClassFormName(const QString &Value);
    QString ClassInputName() const { return FClassInputName; }
    void SetClassInputName(const QString &Value) { FClassInputName = Value; }
    TSubItems *SubItems() const { return FSubItems.get(); }
    TtvnMMAction *ParentAction() const { return FParentAction; }
    void SetParentAction(TtvnMMAction *Value);
    bool VisibleInToolbar() const { return FVisibleInToolbar; }
    void SetVisibleInToolbar(bool Value);
    QString MenuNumber() const { return FMenuNumber; }
    void SetMenuNumber(const QString &Value);
    QString ClassSettingsName() const { return FClassSettingsName; }
    void SetClassSettingsName(const QString &Value) { FClassSettingsName = Value; }
    bool AvailableIfUpdateServerBusy() const { return FAvailableIfUpdateServerBusy; }
    void SetAvailableIfUpdateServerBusy(bool Value) { FAvailableIfUpdateServerBusy = Value; }
    bool AvailableInSearch() const { return FAvailableInSearch; }
    void SetAvailableInSearch(bool Value);
    bool HideMenuNumber() const { return FHideMenuNumber; }
    void SetHideMenuNumber(bool Value) { FHideMenuNumber = Value; }
    bool AutoNumberSubMenu() const { return FAutoNumberSubMenu; }
    void SetAutoNumberSubMenu(bool Value) { FAutoNumberSubMenu = Value; }
    bool SingleInstance() const { return FSingleInstance; }
    void SetSingleInstance(bool Value);
    bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool Value);
    bool Modal() const { return FModal; }
    void SetModal(bool Value) { FModal = Value; }
    // The stored key; else "_" and the form id when the form id is not 0; else empty.
    QString ResourceID() const;
    void SetResourceID(const QString &Value) { FResourceID = Value; }
    bool ShowBusyOnStartup() const { return FShowBusyOnStartup; }
    void SetShowBusyOnStartup(bool Value) { FShowBusyOnStartup = Value; }
    QString AutomateClassFormName() const { return FAutomateClassFormName; }
    void SetAutomateClassFormName(const QString &Value) { FAutomateClassFormName = Value; }
    bool DBMustBeOpen() const { return FDBMustBeOpen; }
    void SetDBMustBeOpen(bool Value) { FDBMustBeOpen = Value; }
    TtvnMenuItemStatus MenuItemStatus() const { return FMenuItemStatus; }
    void SetMenuItemStatus(TtvnMenuItemStatus Value);
    bool KeepOpen() const { return FKeepOpen; }
    void SetKeepOpen(bool Value);
    bool ShowCaptionBar() const { return FShowCaptionBar; }
    void SetShowCaptionBar(bool Value) { FShowCaptionBar = Value; }
    bool BeginGroup() const { return FBeginGroup; }
    void SetBeginGroup(bool Value) { FBeginGroup = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool HasEditForms() const { return FHasEditForms; }
    void SetHasEditForms(bool Value);
    TLinkCollection *Links() const { return FLinks.get(); }
    QString Route() const { return FRoute; }
    void SetRoute(const QString &Value) { FRoute = Value; }

    // The numbered path: "[" + the ancestors' numbers and the own number joined by "." + "]".
    QString MenuNumberTitle() const;

    TOnGetClassFormName OnGetClassFormName;
    TOnGetPackageFile OnGetPackageFile;
    TOnGetCustomDropDown OnGetCustomDropDown;

    // Stream rules: ResourceID only when it is not the form id's default, Route when not empty.
    bool IsResourceIDStored() const;
    bool IsRouteStored() const { return !FRoute.isEmpty(); }

    // Copies the standard action values, then (for a TtvnMMAction) the members of this
    // action, its sub-items and its links into ADest.
    void AssignTo(TCustomAction *ADest) override;

    void Notification(TtvnComponent *AComponent, TOperation Operation) override;

private:
    friend class TSubItem;
    // Offers Value to every TtvnMMActionLink client before the action stores it.
    template <class F>
    void PushToLinks(F ASetter);

    int FFormID = 0;
    QString FPackageFile;
    QString FClassFormName;
    QString FClassInputName;
    std::unique_ptr<TSubItems> FSubItems;
    TtvnMMAction *FParentAction = nullptr;
    bool FVisibleInToolbar = true;
    QString FMenuNumber;
    QString FClassSettingsName;
    bool FAvailableIfUpdateServerBusy = true;
    bool FAvailableInSearch = true;
    bool FHideMenuNumber = false;
    bool FAutoNumberSubMenu = false;
    bool FSingleInstance = false;
    bool FExclusive = false;
    bool FModal = false;
    QString FResourceID;
    bool FShowBusyOnStartup = true;
    QString FAutomateClassFormName;
    bool FDBMustBeOpen = true;
    TtvnMenuItemStatus FMenuItemStatus = umsNormal;
    bool FKeepOpen = false;
    bool FShowCaptionBar = true;
    bool FBeginGroup = false;
    bool FReadOnly = false;
    bool FHasEditForms = false;
    std::unique_ptr<TLinkCollection> FLinks;
    QString FRoute;
};
