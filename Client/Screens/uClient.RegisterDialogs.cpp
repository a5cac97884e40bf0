// The dialogs that exist install their class-level Execute here; the others keep the
// launcher that says they are not available.

#include "uClient.DialogLaunchers.h"

#include "fClient.EditMPR.h"
#include "fClient.EditMPRAnimals.h"
#include "fClient.EditRackNumber.h"
#include "fClient.EditGroup.h"
#include "fClient.EditUser.h"
#include "fClient.EditAnimal.h"
#include "fClient.EditFarm.h"
#include "fClient.EditSampler.h"
#include "fClient.EditConceptionService.h"

void RegisterDialogLaunchers()
{
    ResetDialogLaunchers();
    RegisterEditMPRDialog();
    RegisterEditMPRAnimalsDialog();
    RegisterEditRackNumbersDialog();
    RegisterEditUserDialog();
    RegisterEditGroupDialog();
    RegisterEditSamplerDialog();
    RegisterEditAnimalDialog();
    RegisterEditFarmDialog();
    RegisterEditConceptionServiceDialog();
}
