/*
 * Registers the planning classes and gives a new planning report its file object.
 */
#include "uRestObjects.Planning.h"

#include "uKRD.Global.h"
#include "uRestObjects.Registry.h"

// Report is never null on a freshly built object.
TPlanningReport::TPlanningReport()
    : Report(std::make_unique<TBaseRestFile>())
{
}

void RegisterRestObjectsPlanningClasses()
{
    RegisterPayloadClass<TPlanningReport>();
    RegisterPayloadClass<TPlanningItem>();
    RegisterPayloadClass<TPlanningItemsForm>();
    RegisterPayloadClass<TPlanningItemSearch>();
    RegisterValidateEnvelope<TPlanningReport>();
}
