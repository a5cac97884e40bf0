/*
 * Keeps one lazily created object per registration and hands it out under each interface it was
 * registered for. The container has two phases: AddService accepts entries until Build sets
 * FBuilt, and ResolveService refuses to work before that. The free functions manage the single
 * global instance around these phases.
 */
#include "Shared.ManagerContainer.h"

namespace {
TManagerContainer *GManagerContainer = nullptr;
} // namespace

TManagerContainer::~TManagerContainer()
{
    // Later managers may use earlier ones while they go: the newest goes first.
    while (!FCreationOrder.empty()) {
        TRegistration *registration = FCreationOrder.back();
        FCreationOrder.pop_back();
        // Drops only the container's reference, so a manager that someone still holds by
        // shared_ptr outlives this loop.
        registration->Instance.reset();
    }
}

void TManagerContainer::AddService(const std::type_info &AInterface, TRegistration *ARegistration, TCaster ACast)
{
    if (FBuilt)
        throw EContainerException(QStringLiteral("The container is built; %1 cannot be registered any more")
                                      .arg(ARegistration->Name));
    if (FServices.count(AInterface))
        throw EContainerException(
            QStringLiteral("Service %1 is registered twice").arg(QString::fromLatin1(AInterface.name())));
    FServices.emplace(AInterface, TService{ARegistration, std::move(ACast)});
}

void TManagerContainer::Build()
{
    FBuilt = true;
}

std::shared_ptr<void> TManagerContainer::ResolveService(const std::type_info &AInterface)
{
    const QString name = QString::fromLatin1(AInterface.name());
    if (!FBuilt)
        throw EContainerException(QStringLiteral("Cannot resolve type %1: the container is not built").arg(name));
    const auto found = FServices.find(AInterface);
    if (found == FServices.end())
        throw EContainerException(QStringLiteral("Cannot resolve type %1: no component is registered").arg(name));
    TRegistration *registration = found->second.Registration;
    if (!registration->Instance) {
        if (registration->Creating)
            throw EContainerException(
                QStringLiteral("Circular dependency while creating %1").arg(registration->Name));
        // The factory may resolve other services and re-enter this method. The flag turns a cycle
        // back to this registration into an exception instead of endless recursion. It is cleared
        // on failure too, so a later call can try again.
        registration->Creating = true;
        try {
            registration->Instance = registration->Factory();
        } catch (...) {
            registration->Creating = false;
            throw;
        }
        registration->Creating = false;
        // Recorded only after the factory returns, so whatever the constructor resolved stands
        // earlier in the list and is released later.
        FCreationOrder.push_back(registration);
    }
    return found->second.Cast(registration->Instance);
}

void CreateManagerContainer()
{
    if (!GManagerContainer)
        GManagerContainer = new TManagerContainer();
}

TManagerContainer *GetManagerContainer()
{
    return GManagerContainer;
}

void FreeManagerContainer()
{
    TManagerContainer *container = GManagerContainer;
    // Managers that look for the container while they go find none.
    GManagerContainer = nullptr;
    delete container;
}
