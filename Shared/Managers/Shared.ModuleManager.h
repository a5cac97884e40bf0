#pragma once
// The shared base of the module manager: loads run-time packages (Qt plugins) by file name,
// counts their uses and unloads them when the last use is given back.

#include "Shared.ModuleManager.Intf.h"

#include <QMap>
#include <QRecursiveMutex>
#include <QString>

#include <memory>

class TSharedModuleManager : public virtual ISharedModuleManager
{
public:
    TSharedModuleManager();
    ~TSharedModuleManager() override;
    TSharedModuleManager(const TSharedModuleManager &) = delete;
    TSharedModuleManager &operator=(const TSharedModuleManager &) = delete;

    TModuleManagerNotifyEvent GetOnUpdateModuleManager() const override;
    void SetOnUpdateModuleManager(const TModuleManagerNotifyEvent &AValue) override;
    void SetModulesFolder(const QString &AFolder) override;
    bool LoadModule(const QString &AName, bool AUsePackage) override;
    bool UnloadModule(const QString &AName) override;
    bool IsModuleLoaded(const QString &AName) const override;
    std::vector<TModule *> GetModules() const override;
    QString GetLastErrorStr() const override;

    QString ModulesFolder() const;

    // True keeps a package loaded when its last use is given back.
    virtual bool KeepModulesLoaded() = 0;

protected:
    // Loads the package file; throws EPackageError when it cannot be loaded.
    virtual void LoadPackageFile(TModule &AModule, const QString &APath, bool AUsePackage);
    // Frees what the package made and unloads it; the module is left not loaded, handle 0.
    virtual void UnloadPackage(TModule &AModule);

private:
    mutable QRecursiveMutex FCriticalSection;
    TModuleManagerNotifyEvent FOnUpdateModuleManager;
    QMap<QString, std::shared_ptr<TModule>> FModuleList;   // by lower-cased file name
    QString FLastErrorStr;
    QString FModulesFolder;
};
