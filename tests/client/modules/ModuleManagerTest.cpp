// The module manager: run-time packages by file name, their use counts, unloading and the
// texts of the failures.
#include "Shared.ManagerContainer.h"
#include "uClient.ModuleManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Loads a small test package, whose path the build supplies, through the module manager and
// follows its life from first use to unloading. The package leaves a named object under the
// application while it is loaded, and PackageObject looks for it, so the tests see the real
// library and not only the manager's bookkeeping. The fixture adds a temporary folder for copies
// and broken files, and counts the manager's update notices in FUpdates. The later tests make
// managers of their own in an inner scope, to see what their destruction unloads.
const QString PackagePath = QStringLiteral(KRD_TEST_PACKAGE);

// Returns a null pointer when the package's object is not there. As a QPointer, a result kept from
// before an unload turns null when the object is destroyed, so the tests can hold on to it and
// check it afterwards.
QPointer<QObject> PackageObject()
{
    return QCoreApplication::instance()->findChild<QObject *>(QStringLiteral("TestPackageObject"),
                                                              Qt::FindDirectChildrenOnly);
}

class ModuleManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so a missing folder or
        // package is reported once, here.
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(QFileInfo::exists(PackagePath)) << PackagePath.toStdString();
        FManager.SetOnUpdateModuleManager([this](QObject *) { ++FUpdates; });
    }

    QString WriteFile(const QString &AName, const QByteArray &AContent)
    {
        QFile file(FDir.filePath(AName));
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AContent);
        return file.fileName();
    }

    // Declared before the manager and therefore destroyed after it: packages copied into the
    // folder are unloaded before their files are deleted.
    QTemporaryDir FDir;
    TModuleManager FManager;
    int FUpdates = 0;
};

TEST_F(ModuleManagerTest, EmptyNameLoadsNothing)
{
    // An empty name counts as success and does nothing: no module entry, no notice, no error text.
    EXPECT_TRUE(FManager.LoadModule(QString(), true));
    EXPECT_TRUE(FManager.UnloadModule(QString()));
    EXPECT_TRUE(FManager.GetModules().empty());
    EXPECT_EQ(FUpdates, 0);
    EXPECT_EQ(FManager.GetLastErrorStr(), QString());
}

TEST_F(ModuleManagerTest, MissingPackageIsNotFound)
{
    const QString path = FDir.filePath(QStringLiteral("Screens.bpl"));
    EXPECT_FALSE(FManager.LoadModule(path, true));
    EXPECT_EQ(FManager.GetLastErrorStr(), QStringLiteral("Package \"%1\" not found!").arg(path));
    // A file that was never there leaves no entry behind, unlike the broken file further down,
    // which stays known with a count of 0.
    EXPECT_TRUE(FManager.GetModules().empty());
    EXPECT_EQ(FUpdates, 0);
    EXPECT_FALSE(FManager.UnloadModule(path));
    EXPECT_EQ(FUpdates, 0);
    EXPECT_FALSE(FManager.IsModuleLoaded(path));
}

TEST_F(ModuleManagerTest, SameNameInAnotherCaseCountsTheSameModule)
{
    const QString copy = FDir.filePath(QStringLiteral("Screens.so"));
    ASSERT_TRUE(QFile::copy(PackagePath, copy));
    ASSERT_TRUE(FManager.LoadModule(copy, true));
    // The file system is case-sensitive here, so the other spelling names a known module.
    ASSERT_TRUE(FManager.LoadModule(FDir.filePath(QStringLiteral("SCREENS.so")), true));
    // One entry for two spellings. No file SCREENS.so exists, so the second load succeeds only
    // because the name is matched without regard to case against a module that is already loaded.
    const std::vector<TModule *> modules = FManager.GetModules();
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0]->ModuleName(), copy);
    EXPECT_EQ(modules[0]->UseCount(), 2);
    EXPECT_TRUE(modules[0]->Loaded());
    EXPECT_NE(modules[0]->Instance(), 0u);
    EXPECT_TRUE(FManager.IsModuleLoaded(copy.toUpper()));
    // One notice per load, even though the second only raised the count.
    EXPECT_EQ(FUpdates, 2);
}

TEST_F(ModuleManagerTest, LastUseUnloadsThePackageAndWhatItMade)
{
    ASSERT_TRUE(FManager.LoadModule(PackagePath, true));
    ASSERT_TRUE(FManager.LoadModule(PackagePath, true));
    const QPointer<QObject> made = PackageObject();
    ASSERT_TRUE(made);

    // False does not mean failure here: this call leaves one use and the next one really unloads,
    // yet both return false. IsModuleLoaded is what tells them apart.
    EXPECT_FALSE(FManager.UnloadModule(PackagePath));
    EXPECT_TRUE(FManager.IsModuleLoaded(PackagePath));
    EXPECT_TRUE(made);
    EXPECT_FALSE(FManager.UnloadModule(PackagePath));
    EXPECT_FALSE(FManager.IsModuleLoaded(PackagePath));
    EXPECT_FALSE(made);
    const std::vector<TModule *> modules = FManager.GetModules();
    // The entry outlives the library, with count and instance back at 0, so the pointer in modules
    // stays usable for the second loading below.
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0]->UseCount(), 0);
    EXPECT_EQ(modules[0]->Instance(), 0u);
    // Two loads and two unloads, each with its notice.
    EXPECT_EQ(FUpdates, 4);

    // Giving back more than was taken keeps the count at 0; loading again works.
    EXPECT_FALSE(FManager.UnloadModule(PackagePath));
    EXPECT_EQ(modules[0]->UseCount(), 0);
    ASSERT_TRUE(FManager.LoadModule(PackagePath, true));
    EXPECT_TRUE(PackageObject());
    EXPECT_EQ(modules[0]->UseCount(), 1);
    // Gives back the use taken by the reload, so the package is unloaded again at the end of the
    // test.
    FManager.UnloadModule(PackagePath);
}

TEST_F(ModuleManagerTest, FileThatIsNoPackageRaisesAndCountsNoUse)
{
    const QString path = WriteFile(QStringLiteral("Broken.so"), "not a library");
    try {
        FManager.LoadModule(path, true);
        // Reached only when LoadModule returns instead of throwing.
        FAIL() << "no package error";
    } catch (const EPackageError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Can't load package %1.\n").arg(path)))
            << e.Message().toStdString();
        // The loader's own reason follows the first line. Its wording depends on the platform, so
        // only its presence is checked.
        EXPECT_GT(e.Message().size(), QStringLiteral("Can't load package %1.\n").arg(path).size());
    }
    // The same error comes from both ways of loading, with and without the package loader.
    EXPECT_THROW(FManager.LoadModule(path, false), EPackageError);
    const std::vector<TModule *> modules = FManager.GetModules();
    // Two failed attempts share one entry, and neither adds a use.
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0]->UseCount(), 0);
    EXPECT_FALSE(modules[0]->Loaded());

    // The file is gone now: the known module reports it missing.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(FManager.LoadModule(path, true));
    // A known module words this differently from an unknown one: "Package not found :" comes
    // before the path here, while a name without an entry gives the path between "Package" and
    // "not found!".
    EXPECT_EQ(FManager.GetLastErrorStr(), QStringLiteral("Package not found :\"%1\"!").arg(path));
    EXPECT_EQ(modules[0]->UseCount(), 0);
}

TEST_F(ModuleManagerTest, PlainLibraryLoadsWithoutThePackageLoader)
{
    ASSERT_TRUE(FManager.LoadModule(PackagePath, false));
    EXPECT_TRUE(FManager.IsModuleLoaded(PackagePath));
    EXPECT_FALSE(FManager.UnloadModule(PackagePath));
    EXPECT_FALSE(FManager.IsModuleLoaded(PackagePath));
}

TEST_F(ModuleManagerTest, ModulesFolderNamesItsPackages)
{
    ASSERT_TRUE(QFile::copy(PackagePath, FDir.filePath(QStringLiteral("First.so"))));
    ASSERT_TRUE(QFile::copy(PackagePath, FDir.filePath(QStringLiteral("Second.so"))));
    WriteFile(QStringLiteral("readme.txt"), "text");
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::copy(PackagePath, FDir.filePath(QStringLiteral("sub/Third.so"))));

    FManager.SetModulesFolder(FDir.path());
    // The manager adds the closing slash, so that a bare file name can be appended directly.
    EXPECT_EQ(FManager.ModulesFolder(), FDir.path() + QLatin1Char('/'));
    QStringList names;
    for (TModule *module : FManager.GetModules()) {
        names.append(module->ModuleName());
        // Setting the folder only lists the packages; loading waits for LoadModule.
        EXPECT_FALSE(module->Loaded());
    }
    names.sort();
    // Neither the text file nor the package in the sub folder is listed, and the names carry no
    // path. They were sorted first, so the test does not rely on the order of the listing.
    EXPECT_EQ(names, (QStringList{QStringLiteral("First.so"), QStringLiteral("Second.so")}));

    // Names are taken relative to the folder now.
    // A known name whose file is not there in that spelling.
    EXPECT_FALSE(FManager.LoadModule(QStringLiteral("first.so"), true));
    // first.so matches the entry First.so, hence the wording for a known module, but the path is
    // built from the spelling given and no such file exists. In the earlier test another spelling
    // worked because that module was loaded already.
    EXPECT_EQ(FManager.GetLastErrorStr(),
              QStringLiteral("Package not found :\"%1\"!").arg(FDir.path() + QStringLiteral("/first.so")));
    EXPECT_FALSE(FManager.LoadModule(QStringLiteral("Fourth.so"), true));
    // Fourth.so matches no entry, so the wording for an unknown package appears, with the folder
    // put in front.
    EXPECT_EQ(FManager.GetLastErrorStr(),
              QStringLiteral("Package \"%1\" not found!").arg(FDir.path() + QStringLiteral("/Fourth.so")));
    ASSERT_TRUE(FManager.LoadModule(QStringLiteral("Second.so"), true));
    EXPECT_TRUE(FManager.IsModuleLoaded(QStringLiteral("second.so")));
    FManager.UnloadModule(QStringLiteral("Second.so"));
}

// A manager that keeps its packages once loaded.
class TKeepingModuleManager : public TSharedModuleManager
{
public:
    // With true, a use count that falls to 0 no longer unloads the library.
    bool KeepModulesLoaded() override { return true; }
};

TEST(ModuleManagerLifeTest, KeptPackagesStayLoadedUntilTheManagerGoes)
{
    QPointer<QObject> made;
    {
        TKeepingModuleManager manager;
        ASSERT_TRUE(manager.LoadModule(PackagePath, true));
        made = PackageObject();
        EXPECT_FALSE(manager.UnloadModule(PackagePath));
        EXPECT_TRUE(manager.IsModuleLoaded(PackagePath));
        // The use is given back and counted as usual; only the unloading is left out, which is why
        // the object is still there.
        EXPECT_EQ(manager.GetModules().front()->UseCount(), 0);
        EXPECT_TRUE(made);
    }
    // The manager's destruction at the end of the scope unloads the package after all, so keeping
    // lasts only as long as the manager.
    EXPECT_FALSE(made);
}

TEST(ModuleManagerLifeTest, FreeingTheManagerUnloadsItsPackages)
{
    QPointer<QObject> made;
    {
        TModuleManager manager;
        ASSERT_TRUE(manager.LoadModule(PackagePath, true));
        made = PackageObject();
        ASSERT_TRUE(made);
    }
    // UnloadModule was never called, so the package still had a use count of 1: the destructor
    // unloads regardless of open uses.
    EXPECT_FALSE(made);
}

TEST(ModuleManagerLifeTest, ContainerServesBothInterfacesWithOneManager)
{
    TManagerContainer container;
    RegisterModuleManager(container);
    container.Build();
    const auto shared = container.Resolve<ISharedModuleManager>();
    const auto client = container.Resolve<IModuleManager>();
    // Both interfaces must lead to one object, or each would keep its own use counts for the same
    // package.
    EXPECT_EQ(static_cast<ISharedModuleManager *>(client.get()), shared.get());
    EXPECT_TRUE(client->LoadModule(QString(), true));
}

} // namespace
