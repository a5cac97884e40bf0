/*
 * Registers the REST action manager as a container singleton and resolves it through its
 * interface, with a request deadline the environment can override on construction.
 */
#include "uClient.RestActionManager.h"

#include "Shared.ManagerContainer.h"

TKRDRestActionManager::TKRDRestActionManager()
{
    // A shorter overall deadline for synchronous requests, in seconds (test runs use it).
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("KRD_REQUEST_DEADLINE", &ok);
    // An unset, non-numeric, zero or negative value leaves the deadline as it was; "30" sets 30000
    // ms.
    if (ok && seconds > 0)
        SetRequestDeadline(seconds * 1000);
}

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
