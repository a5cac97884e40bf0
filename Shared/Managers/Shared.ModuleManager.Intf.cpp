/*
 * Builds and destroys a module record here, where QPluginLoader and QLibrary can be included for
 * the owning pointers.
 */
#include "Shared.ModuleManager.Intf.h"

#include <QLibrary>
#include <QPluginLoader>

TModule::TModule(const QString &AModuleName)
    : FModuleName(AModuleName)
{
}

TModule::~TModule() = default;

void TModule::SetLoader(std::unique_ptr<QPluginLoader> ALoader)
{
    FLoader = std::move(ALoader);
}

void TModule::SetLibrary(std::unique_ptr<QLibrary> ALibrary)
{
    FLibrary = std::move(ALibrary);
}
