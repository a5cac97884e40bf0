/*
 * Registers the sampling order class by name and in the payload catalogue.
 */
#include "uRestObjects.Orders.h"

#include "uRestObjects.Registry.h"

void RegisterRestObjectsOrdersClasses()
{
    RegisterPayloadClass<TAnimalSamplingOrder>();
}
