/*
 * Keeps a list of package files keyed by lower-cased name and loads, counts and unloads them on
 * request. A folder scan or a first request enters a module; LoadModule then lets LoadPackageFile
 * fill in its loader or library, and UnloadModule gives uses back until UnloadPackage may run. One
 * recursive mutex guards the list, the folder, the error text and the callback. The callback is
 * copied under the lock and called after it is released, so a handler does not hold up other
 * threads.
 */
#include "Shared.ModuleManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutexLocker>
#include <QPluginLoader>
#include <QPointer>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

namespace {

// Handles are only told apart from 0 and from each other; the loader keeps the real one.
quint32 NextModuleHandle()
{
    static quint32 handle = 0;
    // Zero means "not loaded", so the wrap is stepped over: after 4294967295 the next handle is 1.
    if (++handle == 0)
        ++handle;
    return handle;
}

QString KeyOf(const QString &AName)
{
    // "Screens.DLL" and "screens.dll" give one key, so names that differ in case share a module
    // and its use count.
    return AName.toLower();
}

// Whether the object's class lives in the library file (so it goes when the library goes).
bool ClassLivesIn(const QObject *AObject, const QString &ALibraryPath)
{
#if defined(Q_OS_UNIX)
    // The meta-object is static data of the file that defines the class, so the file dladdr
    // reports for its address is the one the class came from. Canonical paths make a symbolic link
    // and its target compare equal.
    Dl_info info{};
    if (dladdr(static_cast<const void *>(AObject->metaObject()), &info) == 0 || !info.dli_fname)
        return false;
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath() ==
           QFileInfo(ALibraryPath).canonicalFilePath();
#else
    Q_UNUSED(AObject);
    Q_UNUSED(ALibraryPath);
    // Without dladdr nothing is claimed for the package, so UnloadPackage deletes no application
    // children on such platforms.
    return false;
#endif
}

bool IsPackageFile(const QString &AFileName)
{
    return QLibrary::isLibrary(AFileName);
}

} // namespace

TSharedModuleManager::TSharedModuleManager() = default;

TSharedModuleManager::~TSharedModuleManager()
{
    QMutexLocker lock(&FCriticalSection);
    for (const std::shared_ptr<TModule> &module : std::as_const(FModuleList)) {
        if (module->Loaded()) {
            // Outstanding uses no longer matter at the end. Called from a destructor,
            // UnloadPackage is this class's version, not an override of a derived class.
            module->SetUseCount(0);
            UnloadPackage(*module);
        }
    }
    FModuleList.clear();
}

TModuleManagerNotifyEvent TSharedModuleManager::GetOnUpdateModuleManager() const
{
    QMutexLocker lock(&FCriticalSection);
    return FOnUpdateModuleManager;
}

void TSharedModuleManager::SetOnUpdateModuleManager(const TModuleManagerNotifyEvent &AValue)
{
    QMutexLocker lock(&FCriticalSection);
    FOnUpdateModuleManager = AValue;
}

QString TSharedModuleManager::ModulesFolder() const
{
    QMutexLocker lock(&FCriticalSection);
    return FModulesFolder;
}

void TSharedModuleManager::SetModulesFolder(const QString &AFolder)
{
    QMutexLocker lock(&FCriticalSection);
    QString folder = AFolder;
    // File paths are later made by plain concatenation of folder and name, so the separator must
    // be in place.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QDir::separator()))
        folder += QLatin1Char('/');
    FModulesFolder = folder;
    // QDir of an empty path means the current directory, which must not be scanned.
    if (folder.isEmpty())
        return;
    QCoreApplication::addLibraryPath(folder);
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo &file : files) {
        if (!IsPackageFile(file.fileName()))
            continue;
        const QString key = KeyOf(file.fileName());
        // A module already in the list keeps its state, so setting a folder again does not disturb
        // loaded packages.
        if (!FModuleList.contains(key))
            FModuleList.insert(key, std::make_shared<TModule>(file.fileName()));
    }
}

bool TSharedModuleManager::LoadModule(const QString &AName, bool AUsePackage)
{
    if (AName.isEmpty())
        return true;
    TModuleManagerNotifyEvent notify;
    bool result = false;
    {
        QMutexLocker lock(&FCriticalSection);
        const QString path = FModulesFolder + AName;
        const QString key = KeyOf(AName);
        // A file that came into the folder after the scan is still found, on its first request.
        if (!FModuleList.contains(key) && QFileInfo::exists(path))
            FModuleList.insert(key, std::make_shared<TModule>(AName));
        const std::shared_ptr<TModule> module = FModuleList.value(key);
        if (!module) {
            FLastErrorStr = QStringLiteral("Package \"%1\" not found!").arg(path);
            return false;
        }
        // A loaded package only gains a use; AUsePackage has no effect then.
        if (module->Loaded()) {
            result = true;
        } else if (QFileInfo::exists(path)) {
            // A loader error goes to the caller; the use is not counted then.
            LoadPackageFile(*module, path, AUsePackage);
            result = module->Instance() != 0;
            if (!result)
                FLastErrorStr = QStringLiteral("Cannot load package \"%1\"!").arg(path);
        } else {
            FLastErrorStr = QStringLiteral("Package not found :\"%1\"!").arg(path);
        }
        // Two successful requests make a count of 2 and so need two calls of UnloadModule; a
        // failed one leaves the count as it was.
        if (result)
            module->SetUseCount(module->UseCount() + 1);
        notify = FOnUpdateModuleManager;
    }
    if (notify)
        notify(nullptr);
    return result;
}

bool TSharedModuleManager::UnloadModule(const QString &AName)
{
    if (AName.isEmpty())
        return true;
    TModuleManagerNotifyEvent notify;
    {
        QMutexLocker lock(&FCriticalSection);
        const std::shared_ptr<TModule> module = FModuleList.value(KeyOf(AName));
        if (!module)
            return false;
        // The count stops at 0, so surplus calls cannot cancel a use taken later.
        if (module->UseCount() > 0)
            module->SetUseCount(module->UseCount() - 1);
        if (!KeepModulesLoaded() && module->UseCount() == 0 && module->Loaded())
            UnloadPackage(*module);
        notify = FOnUpdateModuleManager;
    }
    if (notify)
        notify(nullptr);
    return false;
}

bool TSharedModuleManager::IsModuleLoaded(const QString &AName) const
{
    QMutexLocker lock(&FCriticalSection);
    const std::shared_ptr<TModule> module = FModuleList.value(KeyOf(AName));
    return module && module->Loaded();
}

std::vector<TModule *> TSharedModuleManager::GetModules() const
{
    QMutexLocker lock(&FCriticalSection);
    std::vector<TModule *> modules;
    modules.reserve(FModuleList.size());
    for (const std::shared_ptr<TModule> &module : FModuleList)
        modules.push_back(module.get());
    // The pointers stay valid as long as the manager lives, since modules leave the list only in
    // its destructor. They come in key order.
    return modules;
}

QString TSharedModuleManager::GetLastErrorStr() const
{
    QMutexLocker lock(&FCriticalSection);
    return FLastErrorStr;
}

void TSharedModuleManager::LoadPackageFile(TModule &AModule, const QString &APath, bool AUsePackage)
{
    if (AUsePackage) {
        // The loader stays local until everything has succeeded, so an exception leaves the module
        // unchanged.
        auto loader = std::make_unique<QPluginLoader>(APath);
        if (!loader->load())
            throw EPackageError(QStringLiteral("Can't load package %1.\n%2").arg(APath, loader->errorString()));
        // A plugin without its root object gives no handle.
        if (!loader->instance()) {
            // The module keeps handle 0, which LoadModule reports as a failure.
            loader->unload();
            return;
        }
        AModule.SetLoader(std::move(loader));
    } else {
        auto library = std::make_unique<QLibrary>(APath);
        if (!library->load())
            throw EPackageError(QStringLiteral("Can't load package %1.\n%2").arg(APath, library->errorString()));
        // A plain library initialises itself as a package through its optional entry point.
        using TInitializePackage = void (*)();
        if (auto initialize = reinterpret_cast<TInitializePackage>(library->resolve("InitializePackage"))) {
            try {
                initialize();
            } catch (...) {
                // The library object's destructor would not unload the file, so that is done
                // before the exception goes on.
                library->unload();
                throw;
            }
        }
        AModule.SetLibrary(std::move(library));
    }
    AModule.SetInstance(NextModuleHandle());
    AModule.SetLoaded(true);
}

void TSharedModuleManager::UnloadPackage(TModule &AModule)
{
    QPluginLoader *loader = AModule.Loader();
    QLibrary *library = AModule.Library();
    // Read first, because the path is needed to recognise the package's objects while its code is
    // still in memory.
    const QString path = loader ? loader->fileName() : library ? library->fileName() : QString();
    // Objects the package made for the application go before their code does.
    QCoreApplication *application = QCoreApplication::instance();
    if (application && !path.isEmpty()) {
        // Deleting one object may delete others of the list; QPointer turns those entries null,
        // and the loop skips them.
        QList<QPointer<QObject>> children;
        for (QObject *child : application->children())
            children.append(child);
        // The root object belongs to the plugin loader, which deletes it on unload, so the loop
        // must leave it alone.
        QObject *root = loader ? loader->instance() : nullptr;
        // From the last to the first; one may take others with it.
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            if (*it && *it != root && ClassLivesIn(*it, path))
                delete it->data();
        }
    }
    if (loader)
        loader->unload();
    if (library)
        library->unload();
    // Dropping the loader objects alone would leave the file in memory; that is why unload comes
    // before this.
    AModule.SetLoader(nullptr);
    AModule.SetLibrary(nullptr);
    AModule.SetInstance(0);
    AModule.SetLoaded(false);
}
