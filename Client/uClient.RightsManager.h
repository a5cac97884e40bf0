#pragma once
// The rights manager: the current user's group as GET "/group" reports it, and whether a right
// or capability code is among the group's. The group is read when the manager is made, on each
// Refresh, and again before a test when it is more than 60 seconds old.

#include <QDateTime>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <memory>

class IRestActionManager;
class TKRDGroup;
class TManagerContainer;

// Right codes of the group (the group screen's columns).
namespace KRDRight {
constexpr quint8 Users = 10;
constexpr quint8 UsersCreate = 11;
constexpr quint8 UsersUpdate = 12;
constexpr quint8 UsersDelete = 13;
constexpr quint8 UsersUpdateAny = 14;
constexpr quint8 UsersDeleteAny = 15;
constexpr quint8 UsersViewAny = 16;
constexpr quint8 UsersGroups = 17;
constexpr quint8 Farms = 20;
constexpr quint8 FarmsCreate = 21;
constexpr quint8 FarmsUpdate = 22;
constexpr quint8 FarmsDelete = 23;
constexpr quint8 FarmsUpdateAll = 24;
constexpr quint8 FarmsDeleteAll = 25;
constexpr quint8 FarmsViewAll = 101;
constexpr quint8 FarmsViewFHRS = 102;
constexpr quint8 FarmsViewCRV = 103;
constexpr quint8 FarmsViewKRD = 104;
} // namespace KRDRight

// Capability codes of the group.
namespace KRDCapability {
constexpr quint8 FarmMasterDataSync = 1;
constexpr quint8 MilkingsSync = 2;
constexpr quint8 SessionSync = 3;
constexpr quint8 ReportByEmail = 4;
constexpr quint8 SampleOrders = 5;
constexpr quint8 InitialFarmData = 6;
constexpr quint8 CheckNewFiles = 7;
constexpr quint8 BarcodeIds = 8;
constexpr quint8 ExternalID = 9;
constexpr quint8 Company = 10;
constexpr quint8 KODA = 11;
constexpr quint8 RackColumn = 12;
constexpr quint8 CRVPositions = 13;
} // namespace KRDCapability

class IRightsManager
{
public:
    virtual ~IRightsManager() = default;

    virtual bool HasRight(quint8 ACode) = 0;
    virtual bool HasCapability(quint8 ACode) = 0;
    // Reads "/group" now; an unsuccessful answer keeps the group as it was.
    virtual void Refresh() = 0;
};

class TRightsManager : public IRightsManager
{
public:
    using TClock = std::function<QDateTime()>;
    using TRestActionManagerSource = std::function<std::shared_ptr<IRestActionManager>()>;

    static constexpr qint64 RefreshAfterSeconds = 60;

    // The container's form: the REST manager from GetRestActionManager, the system clock.
    TRightsManager();
    // Reads through the given REST manager and clock (tests).
    TRightsManager(TRestActionManagerSource ARestActionManager, TClock AClock);
    ~TRightsManager() override;
    TRightsManager(const TRightsManager &) = delete;
    TRightsManager &operator=(const TRightsManager &) = delete;

    bool HasRight(quint8 ACode) override;
    bool HasCapability(quint8 ACode) override;
    void Refresh() override;

    // The group's name; empty without a group or when it has no rights.
    QString GroupName() const;
    // When the group was last read (the clock's time).
    QDateTime LastUpdate() const;
    bool HasGroup() const;

private:
    bool Contains(bool ACapabilities, quint8 ACode);

    TRestActionManagerSource FRestActionManager;
    TClock FClock;
    std::unique_ptr<TKRDGroup> FGroup;
    QDateTime FLastUpdate;
    mutable QRecursiveMutex FCriticalSection;
};

// Registers TRightsManager as the singleton serving IRightsManager.
void RegisterRightsManager(TManagerContainer &AContainer);
std::shared_ptr<IRightsManager> GetRightsManager();
