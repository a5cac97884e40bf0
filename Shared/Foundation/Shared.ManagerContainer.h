#pragma once
// The process-wide container of the shell's managers. Each manager's unit registers its class
// under one or two interfaces as a singleton; the container creates it on the first resolution
// of either interface (never at registration or build), hands out the same object under both,
// and releases its managers in the reverse order of their creation when it is freed.
//
//   void RegisterRestActionManager(TManagerContainer &AContainer)
//   {
//       AContainer.RegisterSingleton<TKRDRestActionManager, IKRDRestActionManager, IRestActionManager>();
//   }
//   std::shared_ptr<IKRDRestActionManager> GetRestActionManager()
//   {
//       return GetManagerContainer()->Resolve<IKRDRestActionManager>();
//   }

#include "uExceptions.h"

#include <QString>

#include <functional>
#include <type_traits>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

// Registration or resolution that the container cannot serve.
class EContainerException : public Exception
{
    using Exception::Exception;
};

class TManagerContainer
{
public:
    TManagerContainer() = default;
    ~TManagerContainer();
    TManagerContainer(const TManagerContainer &) = delete;
    TManagerContainer &operator=(const TManagerContainer &) = delete;

    // TImpl, made with its default constructor, serves each of the one or two interfaces.
    template <class TImpl, class... TInterfaces>
    void RegisterSingleton()
    {
        static_assert(sizeof...(TInterfaces) >= 1 && sizeof...(TInterfaces) <= 2,
                      "a manager is registered under one or two interfaces");
        static_assert((std::is_base_of_v<TInterfaces, TImpl> && ...), "the class must implement each interface");
        auto registration = std::make_unique<TRegistration>();
        registration->Name = QString::fromLatin1(typeid(TImpl).name());
        registration->Factory = [] { return std::static_pointer_cast<void>(std::make_shared<TImpl>()); };
        TRegistration *entry = registration.get();
        (AddService(typeid(TInterfaces), entry,
                    [](const std::shared_ptr<void> &AInstance) {
                        std::shared_ptr<TInterfaces> service = std::static_pointer_cast<TImpl>(AInstance);
                        return std::static_pointer_cast<void>(service);
                    }),
         ...);
        FRegistrations.push_back(std::move(registration));
    }

    // Ends the registrations; resolution is possible from now on.
    void Build();
    bool Built() const { return FBuilt; }

    // The singleton serving TInterface, created now when this is its first resolution.
    template <class TInterface>
    std::shared_ptr<TInterface> Resolve()
    {
        return std::static_pointer_cast<TInterface>(ResolveService(typeid(TInterface)));
    }
    template <class TInterface>
    bool HasService() const
    {
        return FServices.count(typeid(TInterface)) > 0;
    }
    // Whether the singleton serving TInterface exists yet.
    template <class TInterface>
    bool IsCreated() const
    {
        const auto found = FServices.find(typeid(TInterface));
        return found != FServices.end() && found->second.Registration->Instance != nullptr;
    }

private:
    using TCaster = std::function<std::shared_ptr<void>(const std::shared_ptr<void> &)>;
    struct TRegistration
    {
        QString Name;
        std::function<std::shared_ptr<void>()> Factory;
        std::shared_ptr<void> Instance;
        bool Creating = false;
    };
    struct TService
    {
        TRegistration *Registration = nullptr;
        TCaster Cast;
    };

    void AddService(const std::type_info &AInterface, TRegistration *ARegistration, TCaster ACast);
    std::shared_ptr<void> ResolveService(const std::type_info &AInterface);

    std::vector<std::unique_ptr<TRegistration>> FRegistrations;
    std::unordered_map<std::type_index, TService> FServices;
    std::vector<TRegistration *> FCreationOrder;
    bool FBuilt = false;
};

// Creates the container (once, first thing at start).
void CreateManagerContainer();
// The container; nullptr before it is created and after it is freed.
TManagerContainer *GetManagerContainer();
// Frees the container and with it every manager it created.
void FreeManagerContainer();
