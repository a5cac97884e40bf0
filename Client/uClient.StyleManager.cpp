/*
 * Makes the look-and-feel data module together with the manager and lends it out through GetData,
 * so that pointer is valid only as long as the manager lives. GetStyleManager throws when there is
 * no container.
 */
#include "uClient.StyleManager.h"

#include "Shared.ManagerContainer.h"

TPLQStyleManager::TPLQStyleManager()
    : FData(std::make_unique<TdmlookAndFeelDataPLQ>())
{
}

TPLQStyleManager::~TPLQStyleManager() = default;

void RegisterStyleManager(TManagerContainer &AContainer)
{
    AContainer.RegisterSingleton<TPLQStyleManager, IPLQStyleManager>();
}

std::shared_ptr<IPLQStyleManager> GetStyleManager()
{
    TManagerContainer *container = GetManagerContainer();
    if (!container)
        throw EContainerException(QStringLiteral("The manager container does not exist"));
    return container->Resolve<IPLQStyleManager>();
}
