/*
 * Keeps two hand-written lists with one call per screen, the second the exact mirror of the first.
 */
#include "uClient.RegisterScreens.h"

#include "fClient.EditCompanies.h"
#include "fClient.Farms.h"
#include "fClient.GroupManagement.h"
#include "fClient.MPRCompletion.Overview.h"
#include "fClient.Planning.h"
#include "fClient.Printing.h"
#include "fClient.SystemSettings.h"
#include "fClient.UserManagement.h"

void RegisterWorkingScreens()
{
    RegisterClientPlanningForm();
    RegisterPrintingForm();
    RegisterUserManagementForm();
    RegisterGroupManagementForm();
    RegisterClientFarmsForm();
    RegisterSystemSettingsForm();
    RegisterEditCompaniesForm();
    RegisterMPRCompletionOverviewForm();
}

void UnRegisterWorkingScreens()
{
    // A screen added to RegisterWorkingScreens needs its counterpart at the mirrored place here:
    // the one registered last leaves first, or its registration outlives this call.
    UnRegisterMPRCompletionOverviewForm();
    UnRegisterEditCompaniesForm();
    UnRegisterSystemSettingsForm();
    UnRegisterClientFarmsForm();
    UnRegisterGroupManagementForm();
    UnRegisterUserManagementForm();
    UnRegisterPrintingForm();
    UnRegisterClientPlanningForm();
}
