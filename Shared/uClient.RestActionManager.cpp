/*
 * Registers TKRDRestActionManager as a singleton in the manager container and hands it out as
 * IKRDRestActionManager, throwing EContainerException when GetManagerContainer returns no
 * container.
 */
#include "uClient.RestActionManager.h"

#include "Shared.ManagerContainer.h"

TKRDRestActionManager::TKRDRestActionManager() = default;

void RegisterRestActionManager(TManagerContainer &AContainer)
{
    AContainer.RegisterSingleton<TKRDRestActionManager, IKRDRestActionManager>();
}

std::shared_ptr<IKRDRestActionManager> GetRestActionManager()
{
    TManagerContainer *container = GetManagerContainer();
    if (!container)
        throw EContainerException(QStringLiteral("The manager container does not exist"));
    return container->Resolve<IKRDRestActionManager>();
}
