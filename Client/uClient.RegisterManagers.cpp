/*
 * Puts every manager's registration into the container, each through the function its own unit
 * supplies, and calls Build last, because GetTDIManager answers nullptr as long as the container
 * is not built.
 */
#include "uClient.RegisterManagers.h"

#include "Shared.ManagerContainer.h"
#include "uClient.BusyManager.h"
#include "uClient.MenuManager.h"
#include "uClient.ModuleManager.h"
#include "uClient.RestActionManager.h"
#include "uClient.RightsManager.h"
#include "uClient.StyleManager.h"
#include "uClient.TDIManager.h"

void RegisterManagers(TManagerContainer &AContainer)
{
    RegisterRightsManager(AContainer);
    RegisterMenuManager(AContainer);
    RegisterTDIManager(AContainer);
    RegisterModuleManager(AContainer);
    RegisterBusyManager(AContainer);
    RegisterRestActionManager(AContainer);
    RegisterStyleManager(AContainer);
    AContainer.Build();
}
