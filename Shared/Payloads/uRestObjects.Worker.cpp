/*
 * Registers the payloads for starting and stopping server jobs.
 */
#include "uRestObjects.Worker.h"

#include "uRestObjects.Registry.h"

void RegisterRestObjectsWorkerClasses()
{
    RegisterPayloadClass<TKRDWorkerResponse>();
    RegisterPayloadClass<TKRDWorkerTerminate>();
}
