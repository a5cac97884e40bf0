/*
 * Adds the code row class to the payload registry.
 */
#include "Shared.Codes.h"

#include "uRestObjects.Registry.h"

void RegisterSharedCodesClasses()
{
    RegisterPayloadClass<TSOQXCode>();
}
