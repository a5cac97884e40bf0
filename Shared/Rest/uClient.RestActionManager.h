#pragma once
// The client's REST action manager: the container's singleton behind IKRDRestActionManager.

#include "RestServer.ActionManager.h"

#include <memory>

class TManagerContainer;

class IKRDRestActionManager : public virtual IRestActionManager
{
};

class TKRDRestActionManager : public TBaseRestActionManager, public IKRDRestActionManager
{
public:
    TKRDRestActionManager();
};

// Registers TKRDRestActionManager as the singleton serving IKRDRestActionManager.
void RegisterRestActionManager(TManagerContainer &AContainer);
// The process-wide action manager.
std::shared_ptr<IKRDRestActionManager> GetRestActionManager();
