#pragma once
// The client's tabbed-document manager, reached through the manager container.

#include "Shared.TDIManager.h"

#include <memory>

class TManagerContainer;

class ITDIManager : public virtual ISharedTDIManager
{
};

class TTDIManager : public TSharedTDIManager, public ITDIManager
{
public:
    TTDIManager() = default;
};

// Registers TTDIManager as the singleton serving ISharedTDIManager and ITDIManager.
void RegisterTDIManager(TManagerContainer &AContainer);
// The manager from the container; nullptr while no built container serves it.
std::shared_ptr<ITDIManager> GetTDIManager();
// Builds the tab host inside APanel.
void InitializeTDIManager(QWidget *APanel);
