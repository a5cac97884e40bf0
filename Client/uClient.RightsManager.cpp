/*
 * Answers right and capability tests from a cached copy of the group. HasRight and HasCapability
 * both go through Contains, which has Refresh read a stale copy again before it searches the list
 * of codes. One mutex guards the group and its time stamp; it has to be recursive, because
 * Contains calls Refresh while holding it.
 */
#include "uClient.RightsManager.h"

#include "Shared.ManagerContainer.h"
#include "uClient.RestActionManager.h"
#include "uRestObjects.Group.h"
#include "uSO.h"

#include <QMutexLocker>

#include <algorithm>

TRightsManager::TRightsManager()
    : TRightsManager([] { return std::static_pointer_cast<IRestActionManager>(GetRestActionManager()); },
                     [] { return QDateTime::currentDateTime(); })
{
}

// Starts with an empty group rather than none: if the first read fails, the tests answer False but
// Contains goes on refreshing, which it does not do without a group.
TRightsManager::TRightsManager(TRestActionManagerSource ARestActionManager, TClock AClock)
    : FRestActionManager(std::move(ARestActionManager)), FClock(std::move(AClock)),
      FGroup(std::make_unique<TKRDGroup>())
{
    Refresh();
}

TRightsManager::~TRightsManager() = default;

void TRightsManager::Refresh()
{
    QMutexLocker lock(&FCriticalSection);
    // Stamped before the request, so a failed read counts too: the next automatic attempt waits
    // until more than 60 seconds have passed, instead of each test sending a request.
    FLastUpdate = FClock();
    const std::shared_ptr<IRestActionManager> manager = FRestActionManager();
    if (!manager)
        return;
    std::shared_ptr<IRestResult> result;
    manager->NewAction()->SetRestURI(QStringLiteral("/group"))->Get(result);
    if (!result || !result->GetSuccessful())
        return;
    // An answer that cannot be read leaves no group, and every test answers False until
    // the next refresh.
    FGroup = Deserialize::CreateFromJSon<TKRDGroup>(result->GetContent(), true);
}

bool TRightsManager::Contains(bool ACapabilities, quint8 ACode)
{
    QMutexLocker lock(&FCriticalSection);
    // Without a group (an answer that could not be read) there is nothing to refresh: the
    // next explicit refresh, at login, reads it again.
    if (!FGroup)
        return false;
    // A copy exactly 60000 ms old is still used; at 60001 ms it is read again.
    if (!FLastUpdate.isValid() || FLastUpdate.msecsTo(FClock()) > RefreshAfterSeconds * 1000)
        Refresh();
    // Tested a second time because the refresh above may have dropped the group over an unreadable
    // answer.
    if (!FGroup)
        return false;
    const std::vector<qint32> &codes = ACapabilities ? FGroup->Capabilities : FGroup->Rights;
    return std::find(codes.begin(), codes.end(), qint32(ACode)) != codes.end();
}

bool TRightsManager::HasRight(quint8 ACode)
{
    return Contains(false, ACode);
}

bool TRightsManager::HasCapability(quint8 ACode)
{
    return Contains(true, ACode);
}

QString TRightsManager::GroupName() const
{
    QMutexLocker lock(&FCriticalSection);
    if (!FGroup || FGroup->Rights.empty() || !FGroup->Name.HasValue())
        return QString();
    return FGroup->Name.Value();
}

QDateTime TRightsManager::LastUpdate() const
{
    QMutexLocker lock(&FCriticalSection);
    return FLastUpdate;
}

bool TRightsManager::HasGroup() const
{
    QMutexLocker lock(&FCriticalSection);
    return FGroup != nullptr;
}

void RegisterRightsManager(TManagerContainer &AContainer)
{
    AContainer.RegisterSingleton<TRightsManager, IRightsManager>();
}

// Throws without a container, unlike GetTDIManager, which answers nullptr then.
std::shared_ptr<IRightsManager> GetRightsManager()
{
    TManagerContainer *container = GetManagerContainer();
    if (!container)
        throw EContainerException(QStringLiteral("The manager container does not exist"));
    return container->Resolve<IRightsManager>();
}
