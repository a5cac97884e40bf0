/*
 * Adds both menu item classes to the payload registry.
 */
#include "Shared.Menu.RestObjects.h"

#include "uRestObjects.Registry.h"

void RegisterSharedMenuRestObjectsClasses()
{
    RegisterPayloadClass<TSOBaseActionMenuItem>();
    RegisterPayloadClass<TSOActionMenuItem>();
}
