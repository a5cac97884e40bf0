// The dialogs that exist install their class-level Execute here; the others keep the
// launcher that says they are not available.

#include "uClient.DialogLaunchers.h"

#include "fClient.EditGroup.h"
#include "fClient.EditUser.h"

void RegisterDialogLaunchers()
{
    ResetDialogLaunchers();
    RegisterEditUserDialog();
    RegisterEditGroupDialog();
}
