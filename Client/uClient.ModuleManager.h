#pragma once
// The client's module manager: the container's singleton behind IModuleManager and
// ISharedModuleManager. The tabbed-document manager resolves IModuleManager from the container.

#include "Shared.ModuleManager.h"

class TManagerContainer;

class IModuleManager : public virtual ISharedModuleManager
{
};

class TModuleManager : public TSharedModuleManager, public IModuleManager
{
public:
    TModuleManager();
    // Packages are unloaded when their last use is given back.
    bool KeepModulesLoaded() override;
};

// Registers TModuleManager as the singleton serving IModuleManager and ISharedModuleManager.
void RegisterModuleManager(TManagerContainer &AContainer);
