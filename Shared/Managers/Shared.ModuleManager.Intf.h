#pragma once
// The run-time packages in which screens may live: one loaded package (TModule) and the
// interface of the manager that loads and unloads them by file name.

#include "uExceptions.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QLibrary;
class QPluginLoader;

// Called after every load or unload request that found or made a module; the sender is
// the manager (nullptr: it is no QObject).
using TModuleManagerNotifyEvent = std::function<void(QObject *ASender)>;

// A package file that cannot be loaded ("Can't load package %s." and the loader's reason).
class EPackageError : public Exception
{
    using Exception::Exception;
};

class TModule
{
public:
    explicit TModule(const QString &AModuleName = QString());
    ~TModule();
    TModule(const TModule &) = delete;
    TModule &operator=(const TModule &) = delete;

    QString ModuleName() const { return FModuleName; }
    // The package handle: nonzero exactly while loaded.
    quint32 Instance() const { return FInstance; }
    bool Loaded() const { return FLoaded; }
    int UseCount() const { return FUseCount; }

    void SetLoaded(bool AValue) { FLoaded = AValue; }
    void SetInstance(quint32 AValue) { FInstance = AValue; }
    void SetUseCount(int AValue) { FUseCount = AValue; }
    // What holds the package while it is loaded: the plugin loader of a run-time package or
    // the library of a plain one (nullptr otherwise).
    QPluginLoader *Loader() const { return FLoader.get(); }
    void SetLoader(std::unique_ptr<QPluginLoader> ALoader);
    QLibrary *Library() const { return FLibrary.get(); }
    void SetLibrary(std::unique_ptr<QLibrary> ALibrary);

private:
    bool FLoaded = false;
    quint32 FInstance = 0;
    int FUseCount = 0;
    QString FModuleName;
    std::unique_ptr<QPluginLoader> FLoader;
    std::unique_ptr<QLibrary> FLibrary;
};

class ISharedModuleManager
{
public:
    virtual ~ISharedModuleManager() = default;

    virtual TModuleManagerNotifyEvent GetOnUpdateModuleManager() const = 0;
    virtual void SetOnUpdateModuleManager(const TModuleManagerNotifyEvent &AValue) = 0;
    // Takes every package file of the folder (not its sub-folders) as a module.
    virtual void SetModulesFolder(const QString &AFolder) = 0;
    // True for an empty name and for a package that is (now) loaded; otherwise False with the
    // reason in GetLastErrorStr. Every request for a known module counts one use.
    virtual bool LoadModule(const QString &AName, bool AUsePackage) = 0;
    // Gives one use back; True only for the empty name.
    virtual bool UnloadModule(const QString &AName) = 0;
    virtual bool IsModuleLoaded(const QString &AName) const = 0;
    // The known modules (owned by the manager).
    virtual std::vector<TModule *> GetModules() const = 0;
    virtual QString GetLastErrorStr() const = 0;
};
