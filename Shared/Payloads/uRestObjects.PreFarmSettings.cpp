/*
 * Registers the request body by name and in the payload catalogue.
 */
#include "uRestObjects.PreFarmSettings.h"

#include "uRestObjects.Registry.h"

void RegisterRestObjectsPreFarmSettingsClasses()
{
    RegisterPayloadClass<TWebServiceSyncParams>();
}
