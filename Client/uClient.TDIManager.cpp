/*
 * Registers one tabbed-document manager under two interfaces and looks it up without requiring
 * that it exists: InitializeTDIManager does nothing while GetTDIManager has no manager to give.
 */
#include "uClient.TDIManager.h"

#include "Shared.ManagerContainer.h"

void RegisterTDIManager(TManagerContainer &AContainer)
{
    AContainer.RegisterSingleton<TTDIManager, ISharedTDIManager, ITDIManager>();
}

std::shared_ptr<ITDIManager> GetTDIManager()
{
    TManagerContainer *container = GetManagerContainer();
    if (!container || !container->Built() || !container->HasService<ITDIManager>())
        return nullptr;
    return container->Resolve<ITDIManager>();
}

void InitializeTDIManager(QWidget *APanel)
{
    if (const auto manager = GetTDIManager())
        manager->Initialize(APanel);
}
