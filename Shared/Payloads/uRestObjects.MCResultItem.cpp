/*
 * Registers the milk sample result as a payload class, without validate envelope.
 */
#include "uRestObjects.MCResultItem.h"

#include "uRestObjects.Registry.h"

void RegisterRestObjectsMCResultItemClasses()
{
    RegisterPayloadClass<TMCResultItem>();
}
