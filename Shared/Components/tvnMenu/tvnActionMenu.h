#pragma once
// Action-menu items: a data tree of menu entries with the screen metadata of a menu
// command, for hosts that build menus of their own. An item linked to a command copies
// the command's values and follows a changed value while it still shows the old one.
// Containers reference their children without owning them.

#include "tvnMenuActions.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

class TtvnBaseActionMenuItem;
class TtvnActionMenuItemActionLink;

// The entries of a container item. Delete is the one operation that frees an item.
class IActionMenuContainer
{
public:
    static constexpr const char *IID = "{62DC36F3-2714-4014-A42C-2034DE6DEE7B}";
    virtual ~IActionMenuContainer() = default;
    // Appends AItem (an item already listed keeps its place); returns its index.
    virtual int Add(TtvnBaseActionMenuItem *AItem) = 0;
    virtual int Count() = 0;
    // Removes AItem, deletes a container's own entries from the last to the first, then
    // frees AItem; nothing when AItem is not listed.
    virtual void Delete(TtvnBaseActionMenuItem *AItem) = 0;
    // Swaps two entries; an index outside 0..Count - 1 raises EArgumentOutOfRangeException.
    virtual void ExchangeItem(int AIndex1, int AIndex2) = 0;
    virtual TtvnBaseActionMenuItem *GetItem(int Index) = 0;
    virtual int GetItemIndex(TtvnBaseActionMenuItem *AItem) = 0;
    virtual void Insert(int AIndex, TtvnBaseActionMenuItem *AItem) = 0;
};

// One property of a form-file entry: its name and value.
using TStreamedProperty = QPair<QString, QVariant>;

class TtvnBaseActionMenuItem : public TtvnComponent
{
    Q_OBJECT
public:
    explicit TtvnBaseActionMenuItem(QObject *AOwner = nullptr);
    ~TtvnBaseActionMenuItem() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value) { FCaption = Value; }
    // The container the item was added to (not owned).
    QObject *Parent() const { return FParent.data(); }
    // Lists the item in Value when Value is a container; a former container lets it go.
    void SetParent(QObject *Value);
    TtvnActionMenuItemActionLink *ActionLink() const { return FActionLink.get(); }
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value) { FHint = Value; }
    bool AutoMenuNumber() const { return FAutoMenuNumber; }
    void SetAutoMenuNumber(bool Value) { FAutoMenuNumber = Value; }
    bool AvailableInSearch() const { return FAvailableInSearch; }
    void SetAvailableInSearch(bool Value) { FAvailableInSearch = Value; }
    QString ClassFormName() const { return FClassFormName; }
    void SetClassFormName(const QString &Value) { FClassFormName = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool Value) { FExclusive = Value; }
    int FormID() const { return FFormID; }
    void SetFormID(int Value) { FFormID = Value; }
    QString MenuNumber() const { return FMenuNumber; }
    void SetMenuNumber(const QString &Value) { FMenuNumber = Value; }
    TtvnMenuItemStatus MenuItemStatus() const { return FMenuItemStatus; }
    void SetMenuItemStatus(TtvnMenuItemStatus Value) { FMenuItemStatus = Value; }
    bool Modal() const { return FModal; }
    void SetModal(bool Value) { FModal = Value; }
    QString PackageFile() const { return FPackageFile; }
    void SetPackageFile(const QString &Value) { FPackageFile = Value; }
    QString ResourceID() const { return FResourceID; }
    void SetResourceID(const QString &Value) { FResourceID = Value; }
    bool ShowInFormTitle() const { return FShowInFormTitle; }
    void SetShowInFormTitle(bool Value) { FShowInFormTitle = Value; }
    bool SingleInstance() const { return FSingleInstance; }
    void SetSingleInstance(bool Value) { FSingleInstance = Value; }
    bool VisibleInToolbar() const { return FVisibleInToolbar; }
    void SetVisibleInToolbar(bool Value) { FVisibleInToolbar = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool HasEditForms() const { return FHasEditForms; }
    void SetHasEditForms(bool Value) { FHasEditForms = Value; }
    bool ShowCaptionBar() const { return FShowCaptionBar; }
    void SetShowCaptionBar(bool Value) { FShowCaptionBar = Value; }
    bool KeepOpen() const { return FKeepOpen; }
    void SetKeepOpen(bool Value) { FKeepOpen = Value; }
    bool IsMainItem() const { return FIsMainItem; }
    void SetIsMainItem(bool Value) { FIsMainItem = Value; }

    // The linked command; EInvalidCast when the link holds an action that is not one.
    TtvnMMAction *Action() const;
    // Links the command (copying its values) or, for nil, drops the link.
    void SetAction(TCustomAction *Value);

    // Gives the command's action list its update turn; containers then visit their entries.
    virtual void InitiateAction();
    // Declared for descendants; no class implements it (EAbstractError).
    virtual bool MenuNumberVisible();

    // Streaming: the parent is the component the item is written under.
    QObject *GetParentComponent() const { return Parent(); }
    bool HasParent() const { return true; }
    void SetParentComponent(QObject *Value);
    void ReadState(QObject *AReaderParent);
    // The properties a form file holds for the item, in published order.
    QList<TStreamedProperty> WrittenProperties() const;

    void Notification(TtvnComponent *AComponent, TOperation Operation) override;

protected:
    virtual void ActionChange(QObject *Sender, bool CheckDefaults);
    virtual std::unique_ptr<TtvnActionMenuItemActionLink> GetActionLinkClass();
    // The published property names of the class, in order.
    virtual QStringList PublishedProperties() const = 0;

private:
    friend class TtvnActionMenuItemActionLink;
    friend class TtvnBaseActionContainerItem;
    bool IsStored(const QString &AName) const;
    QVariant PropertyValue(const QString &AName) const;

    QString FCaption;
    QPointer<QObject> FParent;
    std::unique_ptr<TtvnActionMenuItemActionLink> FActionLink;
    QString FHint;
    bool FAutoMenuNumber = false;
    bool FAvailableInSearch = false;
    QString FClassFormName;
    bool FEnabled = false;
    bool FExclusive = false;
    int FFormID = 0;
    QString FMenuNumber;
    TtvnMenuItemStatus FMenuItemStatus = umsNormal;
    bool FModal = false;
    QString FPackageFile;
    QString FResourceID;
    bool FShowInFormTitle = false;
    bool FSingleInstance = false;
    bool FVisibleInToolbar = false;
    bool FReadOnly = false;
    bool FHasEditForms = false;
    bool FShowCaptionBar = false;
    bool FKeepOpen = false;
    bool FIsMainItem = true;
    // The containers that list the item, so a freed item leaves them all.
    QList<QPointer<QObject>> FListedIn;
};

class TtvnActionMenuItem : public TtvnBaseActionMenuItem
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TtvnActionMenuItem(QObject *AOwner = nullptr) : TtvnBaseActionMenuItem(AOwner) {}

protected:
    QStringList PublishedProperties() const override;
};

class TtvnActionMenuSeparatorItem : public TtvnBaseActionMenuItem
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TtvnActionMenuSeparatorItem(QObject *AOwner = nullptr) : TtvnBaseActionMenuItem(AOwner) {}

protected:
    QStringList PublishedProperties() const override { return {}; }
};

class TtvnBaseActionContainerItem : public TtvnBaseActionMenuItem, public IActionMenuContainer
{
    Q_OBJECT
public:
    explicit TtvnBaseActionContainerItem(QObject *AOwner = nullptr);
    ~TtvnBaseActionContainerItem() override;

    int Add(TtvnBaseActionMenuItem *AItem) override;
    int Count() override { return int(FItems.size()); }
    void Delete(TtvnBaseActionMenuItem *AItem) override;
    void ExchangeItem(int AIndex1, int AIndex2) override;
    TtvnBaseActionMenuItem *GetItem(int Index) override;
    int GetItemIndex(TtvnBaseActionMenuItem *AItem) override { return int(FItems.indexOf(AItem)); }
    void Insert(int AIndex, TtvnBaseActionMenuItem *AItem) override;

    void InitiateAction() override;
    // Proc for each listed entry owned by ARoot, in list order (a form file writes them
    // nested under their container).
    void GetChildren(const std::function<void(TtvnComponent *AChild)> &Proc, QObject *ARoot);

private:
    friend class TtvnBaseActionMenuItem;
    void Unlist(TtvnBaseActionMenuItem *AItem);
    void Listed(TtvnBaseActionMenuItem *AItem);

    QList<TtvnBaseActionMenuItem *> FItems;
};

class TtvnActionMenuSubItem : public TtvnBaseActionContainerItem
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TtvnActionMenuSubItem(QObject *AOwner = nullptr) : TtvnBaseActionContainerItem(AOwner) {}

protected:
    QStringList PublishedProperties() const override;
};

// The link of an action-menu item: each test holds while the item shows the command's
// value; a setter copies a new value into the item only then.
class TtvnActionMenuItemActionLink : public TtvnMMActionLink
{
public:
    // AClient must be an action-menu item (EInvalidCast otherwise).
    explicit TtvnActionMenuItemActionLink(QObject *AClient);
    TtvnBaseActionMenuItem *Client = nullptr;

    bool IsCaptionLinked() override;
    bool IsEnabledLinked() override;
    void SetCaption(const QString &Value) override;
    void SetEnabled(bool Value) override;

    bool IsAvailableInSearchLinked() override;
    bool IsClassFormNameLinked() override;
    bool IsExclusiveLinked() override;
    bool IsFormIDLinked() override;
    bool IsHasEditFormsLinked() override;
    bool IsKeepOpenLinked() override;
    bool IsMenuItemStatusLinked() override;
    bool IsMenuNumberLinked() override;
    bool IsModalLinked() override;
    bool IsPackageFileLinked() override;
    bool IsReadOnlyLinked() override;
    bool IsResourceIDLinked() override;
    bool IsShowCaptionBarLinked() override;
    bool IsSingleInstanceLinked() override;
    bool IsVisibleInToolbarLinked() override;
    void SetAvailableInSearch(bool Value) override;
    void SetClassFormName(const QString &Value) override;
    void SetExclusive(bool Value) override;
    void SetFormID(int Value) override;
    void SetHasEditForms(bool Value) override;
    void SetKeepOpen(bool Value) override;
    void SetMenuItemStatus(TtvnMenuItemStatus Value) override;
    void SetMenuNumber(const QString &Value) override;
    void SetModal(bool Value) override;
    void SetPackageFile(const QString &Value) override;
    void SetReadOnly(bool Value) override;
    void SetResourceID(const QString &Value) override;
    void SetShowCaptionBar(bool Value) override;
    void SetSingleInstance(bool Value) override;
    void SetVisibleInToolbar(bool Value) override;
};

// Registers the three concrete item classes for forms.
void RegisterActionMenuItemClasses();
