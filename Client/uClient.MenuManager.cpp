/*
 * Puts one menu manager behind both interfaces; the container must exist and hold the registration
 * before GetMenuManager is called.
 */
#include "uClient.MenuManager.h"

#include "Shared.ManagerContainer.h"

void TMenuManager::DoAddActionImage(TtvnMMAction *, TCustomImageList *) {}

void RegisterMenuManager(TManagerContainer &AContainer)
{
    AContainer.RegisterSingleton<TMenuManager, IMenuManager, ISharedClientMenuManager>();
}

std::shared_ptr<IMenuManager> GetMenuManager()
{
    return GetManagerContainer()->Resolve<IMenuManager>();
}
