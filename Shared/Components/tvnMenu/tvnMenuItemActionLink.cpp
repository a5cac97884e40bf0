/*
 * Passes new values of an action on to its menu item for as long as the item still agrees with the
 * action. A check asks the base class first and then compares the item's value with the action's;
 * a setter writes to the item when its check succeeds. The setters therefore have to run while the
 * action still holds its old value, since after the change the comparison would fail and the item
 * would stay behind.
 */
#include "tvnMenuItemActionLink.h"

#include "tvnMenuCommon.h"

bool TtvnMenuItemActionLink::IsCaptionLinked()
{
    // The base check comes first, and && skips the comparison, which dereferences the action, when
    // it fails.
    return TtvnMMActionLink::IsCaptionLinked() && Client->Caption() == Action()->Caption();
}

bool TtvnMenuItemActionLink::IsEnabledLinked()
{
    return TtvnMMActionLink::IsEnabledLinked() && Client->Enabled() == Action()->Enabled();
}

// Compares the item's OnClick with the action's OnExecute through SameCode; no setter here depends
// on this check.
bool TtvnMenuItemActionLink::IsOnExecuteLinked()
{
    return TtvnMMActionLink::IsOnExecuteLinked() && Client->OnClick.SameCode(Action()->OnExecute);
}

void TtvnMenuItemActionLink::SetCaption(const QString &Value)
{
    // With both captions "Open", SetCaption("Load") reaches the item; an item renamed to "Open
    // file" keeps its own text.
    if (IsCaptionLinked())
        Client->SetCaption(Value);
}

void TtvnMenuItemActionLink::SetEnabled(bool Value)
{
    // A disabled item under an enabled action is not linked. Once the action is disabled too, the
    // values agree again and the next SetEnabled(true) reaches the item.
    if (IsEnabledLinked())
        Client->SetEnabled(Value);
}

bool TtvnMenuItemActionLink::IsAvailableInSearchLinked()
{
    // From here on the values are read through MMAction() instead of Action(), as they are not
    // among the standard action properties.
    return TtvnMMActionLink::IsAvailableInSearchLinked() && Client->AvailableInSearch() == MMAction()->AvailableInSearch();
}

bool TtvnMenuItemActionLink::IsClassFormNameLinked()
{
    return TtvnMMActionLink::IsClassFormNameLinked() && Client->ClassFormName() == MMAction()->ClassFormName();
}

bool TtvnMenuItemActionLink::IsExclusiveLinked()
{
    return TtvnMMActionLink::IsExclusiveLinked() && Client->Exclusive() == MMAction()->Exclusive();
}

bool TtvnMenuItemActionLink::IsFormIDLinked()
{
    return TtvnMMActionLink::IsFormIDLinked() && Client->FormID() == MMAction()->FormID();
}

bool TtvnMenuItemActionLink::IsMenuNumberLinked()
{
    return TtvnMMActionLink::IsMenuNumberLinked() && Client->MenuNumber() == MMAction()->MenuNumber();
}

bool TtvnMenuItemActionLink::IsMenuItemStatusLinked()
{
    return TtvnMMActionLink::IsMenuItemStatusLinked() && Client->MenuItemStatus() == MMAction()->MenuItemStatus();
}

bool TtvnMenuItemActionLink::IsModalLinked()
{
    return TtvnMMActionLink::IsModalLinked() && Client->Modal() == MMAction()->Modal();
}

bool TtvnMenuItemActionLink::IsPackageFileLinked()
{
    return TtvnMMActionLink::IsPackageFileLinked() && Client->PackageFile() == MMAction()->PackageFile();
}

bool TtvnMenuItemActionLink::IsResourceIDLinked()
{
    return TtvnMMActionLink::IsResourceIDLinked() && Client->ResourceID() == MMAction()->ResourceID();
}

bool TtvnMenuItemActionLink::IsSingleInstanceLinked()
{
    return TtvnMMActionLink::IsSingleInstanceLinked() && Client->SingleInstance() == MMAction()->SingleInstance();
}

bool TtvnMenuItemActionLink::IsVisibleInToolbarLinked()
{
    return TtvnMMActionLink::IsVisibleInToolbarLinked() && Client->VisibleInToolbar() == MMAction()->VisibleInToolbar();
}

bool TtvnMenuItemActionLink::IsKeepOpenLinked()
{
    return TtvnMMActionLink::IsKeepOpenLinked() && Client->KeepOpen() == MMAction()->KeepOpen();
}

void TtvnMenuItemActionLink::SetAvailableInSearch(bool Value)
{
    if (IsAvailableInSearchLinked())
        Client->SetAvailableInSearch(Value);
}

void TtvnMenuItemActionLink::SetClassFormName(const QString &Value)
{
    if (IsClassFormNameLinked())
        Client->SetClassFormName(Value);
}

void TtvnMenuItemActionLink::SetExclusive(bool Value)
{
    if (IsExclusiveLinked())
        Client->SetExclusive(Value);
}

void TtvnMenuItemActionLink::SetFormID(int Value)
{
    // Equality alone makes the link, wherever the values came from: if both ids are 0, the item
    // takes the action's next id.
    if (IsFormIDLinked())
        Client->SetFormID(Value);
}

void TtvnMenuItemActionLink::SetMenuNumber(const QString &Value)
{
    // The number travels as text here, while the paint record holds an int.
    if (IsMenuNumberLinked())
        Client->SetMenuNumber(Value);
}

void TtvnMenuItemActionLink::SetMenuItemStatus(TtvnMenuItemStatus Value)
{
    if (IsMenuItemStatusLinked())
        Client->SetMenuItemStatus(Value);
}

void TtvnMenuItemActionLink::SetModal(bool Value)
{
    if (IsModalLinked())
        Client->SetModal(Value);
}

void TtvnMenuItemActionLink::SetPackageFile(const QString &Value)
{
    if (IsPackageFileLinked())
        Client->SetPackageFile(Value);
}

void TtvnMenuItemActionLink::SetResourceID(const QString &Value)
{
    if (IsResourceIDLinked())
        Client->SetResourceID(Value);
}

void TtvnMenuItemActionLink::SetSingleInstance(bool Value)
{
    if (IsSingleInstanceLinked())
        Client->SetSingleInstance(Value);
}

void TtvnMenuItemActionLink::SetVisibleInToolbar(bool Value)
{
    if (IsVisibleInToolbarLinked())
        Client->SetVisibleInToolbar(Value);
}

void TtvnMenuItemActionLink::SetKeepOpen(bool Value)
{
    if (IsKeepOpenLinked())
        Client->SetKeepOpen(Value);
}
