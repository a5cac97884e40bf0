/*
 * Registers the group payload classes, and a validate envelope for TKRDGroup alone.
 */
#include "uRestObjects.Group.h"

#include "uKRD.Global.h"
#include "uRestObjects.Registry.h"

void RegisterRestObjectsGroupClasses()
{
    RegisterPayloadClass<TKRDGroup>();
    RegisterPayloadClass<TKRDGroupCodes>();
    RegisterValidateEnvelope<TKRDGroup>();
}
