// The dialogs that exist install their class-level Execute here; the others keep the
// launcher that says they are not available.

#include "uClient.DialogLaunchers.h"

void RegisterEditMPRDialog();
void RegisterEditMPRAnimalsDialog();
void RegisterEditRackNumbersDialog();

void RegisterDialogLaunchers()
{
    ResetDialogLaunchers();
    RegisterEditMPRDialog();
    RegisterEditMPRAnimalsDialog();
    RegisterEditRackNumbersDialog();
}
