#pragma once
// The action link of a menu item (the items are in tvnMenuCommon.h).

#include "tvnMenuActions.h"
#include "tvnMenuConsts.h"

class TtvnBaseItemEx;

// The link of a menu item: the item follows a value of the action while it still shows
// the action's current value.
class TtvnMenuItemActionLink : public TtvnMMActionLink
{
public:
    explicit TtvnMenuItemActionLink(TtvnBaseItemEx *AClient) : Client(AClient) {}
    TtvnBaseItemEx *Client;

    bool IsCaptionLinked() override;
    bool IsEnabledLinked() override;
    bool IsOnExecuteLinked() override;
    void SetCaption(const QString &Value) override;
    void SetEnabled(bool Value) override;

    bool IsAvailableInSearchLinked() override;
    bool IsClassFormNameLinked() override;
    bool IsExclusiveLinked() override;
    bool IsFormIDLinked() override;
    bool IsMenuNumberLinked() override;
    bool IsMenuItemStatusLinked() override;
    bool IsModalLinked() override;
    bool IsPackageFileLinked() override;
    bool IsResourceIDLinked() override;
    bool IsSingleInstanceLinked() override;
    bool IsVisibleInToolbarLinked() override;
    bool IsKeepOpenLinked() override;
    void SetAvailableInSearch(bool Value) override;
    void SetClassFormName(const QString &Value) override;
    void SetExclusive(bool Value) override;
    void SetFormID(int Value) override;
    void SetMenuNumber(const QString &Value) override;
    void SetMenuItemStatus(TtvnMenuItemStatus Value) override;
    void SetModal(bool Value) override;
    void SetPackageFile(const QString &Value) override;
    void SetResourceID(const QString &Value) override;
    void SetSingleInstance(bool Value) override;
    void SetVisibleInToolbar(bool Value) override;
    void SetKeepOpen(bool Value) override;
};
