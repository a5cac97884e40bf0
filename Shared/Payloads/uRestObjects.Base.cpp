/*
 * Registers the record and file base classes as payload classes.
 */
#include "uRestObjects.Base.h"

#include "uRestObjects.Registry.h"

void RegisterRestObjectsBaseClasses()
{
    RegisterPayloadClass<TBaseRestObject>();
    RegisterPayloadClass<TBaseRestFile>();
}
