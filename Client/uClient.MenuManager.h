#pragma once
// The client's menu manager: the container's singleton behind IMenuManager and
// ISharedClientMenuManager.

#include "Shared.ClientMenuManager.h"

#include <memory>

class TManagerContainer;

class IMenuManager : public virtual ISharedClientMenuManager
{
};

class TMenuManager : public TSharedClientMenuManager, public IMenuManager
{
protected:
    // This client's menus carry no images.
    void DoAddActionImage(TtvnMMAction *AAction, TCustomImageList *AImageList) override;
};

// Registers TMenuManager as the singleton serving IMenuManager and ISharedClientMenuManager.
void RegisterMenuManager(TManagerContainer &AContainer);
// The process-wide menu manager.
std::shared_ptr<IMenuManager> GetMenuManager();
