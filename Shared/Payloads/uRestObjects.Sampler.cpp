/*
 * Registers the sampler payload class and its validate envelope.
 */
#include "uRestObjects.Sampler.h"

#include "uKRD.Global.h"
#include "uRestObjects.Registry.h"

void RegisterRestObjectsSamplerClasses()
{
    RegisterPayloadClass<TSampler>();
    RegisterValidateEnvelope<TSampler>();
}
