// The manager container: lazy singletons under one or two interfaces, released newest first.
#include "Shared.ManagerContainer.h"
#include "uClient.RestActionManager.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Shared by all the managers below, which append to it when made and freed, so its order is the
// order of their lifetimes. The fixture empties it before each of its tests.
QStringList GEvents;

class IFirstFace
{
public:
    virtual ~IFirstFace() = default;
    virtual QString Name() const = 0;
};
class ISecondFace
{
public:
    virtual ~ISecondFace() = default;
    virtual int Number() const = 0;
};
class IOtherFace
{
public:
    virtual ~IOtherFace() = default;
};
// Never registered anywhere, so that resolving it has to fail.
class IUnregistered
{
public:
    virtual ~IUnregistered() = default;
};

// The two bases are unrelated, so pointers to them differ in address within one object. Tests must
// cast to this class before comparing.
class TTwoFacedManager : public IFirstFace, public ISecondFace
{
public:
    TTwoFacedManager() { GEvents.append(QStringLiteral("create two")); }
    ~TTwoFacedManager() override { GEvents.append(QStringLiteral("free two")); }
    QString Name() const override { return QStringLiteral("two"); }
    int Number() const override { return 2; }
};

class TOtherManager : public IOtherFace
{
public:
    TOtherManager() { GEvents.append(QStringLiteral("create other")); }
    ~TOtherManager() override { GEvents.append(QStringLiteral("free other")); }
};

// Resolves another manager while it is made, as the tabbed-document manager does.
class IDependentFace
{
public:
    virtual ~IDependentFace() = default;
};
class TDependentManager : public IDependentFace
{
public:
    // Resolving in the initializer list finishes the other manager before this constructor's body
    // runs, so "create other" is logged before "create dependent". It works only on a built
    // container that has IOtherFace registered.
    TDependentManager() : FOther(GetManagerContainer()->Resolve<IOtherFace>())
    {
        GEvents.append(QStringLiteral("create dependent"));
    }
    ~TDependentManager() override { GEvents.append(QStringLiteral("free dependent")); }

private:
    // Shared ownership keeps the other manager alive until this one is gone, whatever the
    // container releases.
    std::shared_ptr<IOtherFace> FOther;
};

class ManagerContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GEvents.clear();
        CreateManagerContainer();
        GetManagerContainer()->RegisterSingleton<TTwoFacedManager, IFirstFace, ISecondFace>();
        GetManagerContainer()->RegisterSingleton<TOtherManager, IOtherFace>();
        GetManagerContainer()->RegisterSingleton<TDependentManager, IDependentFace>();
    }
    // Some tests free the container themselves, so this may be the second call and has to cope
    // with there being none.
    void TearDown() override { FreeManagerContainer(); }
};

} // namespace

TEST_F(ManagerContainerTest, NothingIsMadeByRegistrationOrBuild)
{
    GetManagerContainer()->Build();
    // Building only opens the container for resolving; a manager is made on its first Resolve.
    EXPECT_TRUE(GEvents.isEmpty());
    EXPECT_FALSE(GetManagerContainer()->IsCreated<IFirstFace>());
}

TEST_F(ManagerContainerTest, OneObjectServesBothInterfaces)
{
    TManagerContainer &container = *GetManagerContainer();
    container.Build();
    const std::shared_ptr<ISecondFace> second = container.Resolve<ISecondFace>();
    EXPECT_EQ(GEvents, QStringList{QStringLiteral("create two")});
    const std::shared_ptr<IFirstFace> first = container.Resolve<IFirstFace>();
    // Still one event: asking for the second interface must reuse the object made for the other
    // one.
    EXPECT_EQ(GEvents.size(), 1);
    // Both pointers are cast down to the concrete class, since the interface pointers themselves
    // cannot be compared.
    EXPECT_EQ(dynamic_cast<TTwoFacedManager *>(first.get()), dynamic_cast<TTwoFacedManager *>(second.get()));
    EXPECT_EQ(first->Name(), QStringLiteral("two"));
    EXPECT_EQ(second->Number(), 2);
    EXPECT_EQ(container.Resolve<IFirstFace>(), first);
    EXPECT_TRUE(container.IsCreated<ISecondFace>());
}

TEST_F(ManagerContainerTest, ManagersGoInTheReverseOrderOfTheirCreation)
{
    TManagerContainer &container = *GetManagerContainer();
    container.Build();
    (void)container.Resolve<IFirstFace>();
    (void)container.Resolve<IDependentFace>();   // makes "other" first, inside its own creation
    EXPECT_EQ(GEvents, (QStringList{QStringLiteral("create two"), QStringLiteral("create other"),
                                    QStringLiteral("create dependent")}));
    // Drops the creation entries so that the next comparison sees only the releases.
    GEvents.clear();
    FreeManagerContainer();
    EXPECT_EQ(GetManagerContainer(), nullptr);
    // The order counts from when each creation finished: "other" was completed inside the creation
    // of "dependent", so it goes after it. A manager can thus still use what it resolved while it
    // is being destroyed.
    EXPECT_EQ(GEvents, (QStringList{QStringLiteral("free dependent"), QStringLiteral("free other"),
                                    QStringLiteral("free two")}));
}

TEST_F(ManagerContainerTest, ManagersNeverResolvedAreNeverMade)
{
    GetManagerContainer()->Build();
    (void)GetManagerContainer()->Resolve<IOtherFace>();
    FreeManagerContainer();
    // Only the manager that was asked for appears; freeing the container must not create the
    // others just to release them.
    EXPECT_EQ(GEvents, (QStringList{QStringLiteral("create other"), QStringLiteral("free other")}));
}

TEST_F(ManagerContainerTest, ResolutionRulesAreEnforced)
{
    TManagerContainer &container = *GetManagerContainer();
    EXPECT_THROW(container.Resolve<IFirstFace>(), EContainerException);   // not built yet
    // IOtherFace was registered in SetUp, and the container is not built yet, so it is the
    // duplicate that is refused. The extra parentheses keep the comma in the template arguments
    // from splitting the macro's argument.
    EXPECT_THROW((container.RegisterSingleton<TOtherManager, IOtherFace>()), EContainerException);
    container.Build();
    EXPECT_THROW(container.Resolve<IUnregistered>(), EContainerException);
    EXPECT_TRUE(GEvents.isEmpty());
}

// Uses no fixture, because that would create a container before the first check.
TEST(ManagerContainerLifetimeTest, ContainerIsNilBeforeCreationAndAfterFreeing)
{
    EXPECT_EQ(GetManagerContainer(), nullptr);
    CreateManagerContainer();
    EXPECT_NE(GetManagerContainer(), nullptr);
    FreeManagerContainer();
    EXPECT_EQ(GetManagerContainer(), nullptr);
}

TEST(ManagerContainerLifetimeTest, RestActionManagerIsTheContainersSingleton)
{
    CreateManagerContainer();
    RegisterRestActionManager(*GetManagerContainer());
    GetManagerContainer()->Build();
    EXPECT_FALSE(GetManagerContainer()->IsCreated<IKRDRestActionManager>());
    const std::shared_ptr<IKRDRestActionManager> manager = GetRestActionManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetRestActionManager(), manager);
    EXPECT_EQ(manager->GetAuthenticationMode(), amBasic);
    EXPECT_EQ(manager->GetPort(), 0);
    // The idle client count is read through the base class, so the registered object has to derive
    // from it.
    auto *base = dynamic_cast<TBaseRestActionManager *>(manager.get());
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->IdleClientCount(), 10);
    // A weak pointer watches the manager without keeping it alive; the local shared pointer does
    // that. Freeing the container gives up only its own share.
    const std::weak_ptr<IKRDRestActionManager> watch = manager;
    FreeManagerContainer();
    EXPECT_FALSE(watch.expired());   // still held here
    // Without a container the accessor throws instead of returning null, even though the old
    // manager still exists.
    EXPECT_THROW(GetRestActionManager(), EContainerException);
}
