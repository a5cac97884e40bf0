/*
 * Adds the link class to the payload registry.
 */
#include "Shared.Objects.h"

#include "uRestObjects.Registry.h"

void RegisterSharedObjectsClasses()
{
    RegisterPayloadClass<TSOHATEOASLink>();
}
