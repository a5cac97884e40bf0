/*
 * Keeps the catalogue of payload classes and fills it by calling the registration function of each
 * unit. Those functions go through RegisterPayloadClass, which registers a class by name and then
 * calls AddToCatalogue. The catalogue must be complete before it is walked, because reading it
 * takes no lock.
 */
#include "uRestObjects.Registry.h"

#include "RestServer.Base.User.h"
#include "RestServer.Objects.h"
#include "Shared.Codes.h"
#include "Shared.Menu.RestObjects.h"
#include "Shared.Objects.h"
#include "uKRD.Global.h"
#include "uRestObjects.Animal.h"
#include "uRestObjects.Base.h"
#include "uRestObjects.Company.h"
#include "uRestObjects.Conception.h"
#include "uRestObjects.Farm.h"
#include "uRestObjects.FarmOverview.h"
#include "uRestObjects.FarmSettings.h"
#include "uRestObjects.Group.h"
#include "uRestObjects.MailLog.h"
#include "uRestObjects.MCResultItem.h"
#include "uRestObjects.MilkYields.h"
#include "uRestObjects.MPR.h"
#include "uRestObjects.Orders.h"
#include "uRestObjects.Planning.h"
#include "uRestObjects.PreFarmSettings.h"
#include "uRestObjects.ResultFile.h"
#include "uRestObjects.Sampler.h"
#include "uRestObjects.Settings.h"
#include "uRestObjects.User.h"
#include "uRestObjects.Worker.h"

#include <algorithm>
#include <mutex>

namespace {

// The lock and the list it protects while classes are added.
struct TCatalogue
{
    std::mutex Lock;
    std::vector<const TClassInfo *> Classes;
};

TCatalogue &Catalogue()
{
    // Built on the first call, so a registration cannot reach the list before it exists; the
    // language makes that first call thread-safe.
    static TCatalogue catalogue;
    return catalogue;
}

} // namespace

void krd::payloads::AddToCatalogue(const TClassInfo &AClass)
{
    TCatalogue &catalogue = Catalogue();
    std::lock_guard<std::mutex> guard(catalogue.Lock);
    // Compares addresses, not names: a class counts as present when the same class info object is
    // listed. This keeps the catalogue free of duplicates when registration runs again.
    if (std::find(catalogue.Classes.begin(), catalogue.Classes.end(), &AClass) == catalogue.Classes.end())
        catalogue.Classes.push_back(&AClass);
}

// Gives out the list itself, not a copy. A later addition could move its elements, so iterators
// must not be held across a registration.
const std::vector<const TClassInfo *> &RegisteredPayloadClasses()
{
    // Registration runs at start, before anyone walks the catalogue.
    return Catalogue().Classes;
}

// The order of the calls sets the order of the catalogue on the first run; a repeated run adds no
// entries.
void RegisterAllSerializableClasses()
{
    RegisterSOClasses();
    // Entered one by one here, ahead of the classes that the unit functions below add.
    RegisterPayloadClass<TSerializableObject>();
    RegisterPayloadClass<TSORestBaseColor>();
    RegisterPayloadClass<TSORestBaseFont>();
    RegisterPayloadClass<TSORestBaseCellFrame>();
    RegisterPayloadClass<TSORestBaseCellValue>();

    RegisterRestServerObjectsClasses();
    RegisterKRDGlobalClasses();
    RegisterRestObjectsBaseClasses();
    RegisterSharedCodesClasses();
    RegisterSharedObjectsClasses();
    RegisterSharedMenuRestObjectsClasses();
    RegisterRestServerBaseUserClasses();
    RegisterRestObjectsUserClasses();
    RegisterRestObjectsGroupClasses();
    RegisterRestObjectsCompanyClasses();
    RegisterRestObjectsSettingsClasses();
    RegisterRestObjectsConceptionClasses();
    RegisterRestObjectsSamplerClasses();
    RegisterRestObjectsWorkerClasses();
    RegisterRestObjectsPreFarmSettingsClasses();
    RegisterRestObjectsFarmClasses();
    RegisterRestObjectsFarmOverviewClasses();
    RegisterRestObjectsAnimalClasses();
    RegisterRestObjectsMCResultItemClasses();
    RegisterRestObjectsOrdersClasses();
    RegisterRestObjectsMilkYieldsClasses();
    RegisterRestObjectsFarmSettingsClasses();
    RegisterRestObjectsMPRClasses();
    RegisterRestObjectsMailLogClasses();
    RegisterRestObjectsResultFileClasses();
    RegisterRestObjectsPlanningClasses();
}
