/*
 * Registers one module manager under both interfaces and answers that modules need not stay
 * loaded.
 */
#include "uClient.ModuleManager.h"

#include "Shared.ManagerContainer.h"

TModuleManager::TModuleManager() = default;

bool TModuleManager::KeepModulesLoaded()
{
    return false;
}

void RegisterModuleManager(TManagerContainer &AContainer)
{
    AContainer.RegisterSingleton<TModuleManager, IModuleManager, ISharedModuleManager>();
}
