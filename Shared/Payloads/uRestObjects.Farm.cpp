/*
 * Registers the farm payload classes; the list row TFarmSearch gets no validate envelope.
 */
#include "uRestObjects.Farm.h"

#include "uKRD.Global.h"
#include "uRestObjects.Registry.h"

void RegisterRestObjectsFarmClasses()
{
    RegisterPayloadClass<TFarm>();
    RegisterPayloadClass<TFarmSearch>();
    RegisterPayloadClass<TFarmEditForm>();
    RegisterValidateEnvelope<TFarm>();
    RegisterValidateEnvelope<TFarmEditForm>();
}
