#pragma once
// Registration of every payload class of the program, called once at start before the
// first object is read by name.
//
// Each payload unit has a registration function (RegisterRestObjectsUserClasses, ...) that
// registers its classes with RegisterPayloadClass<T>() and the validate envelopes its
// classes travel in with RegisterValidateEnvelope<T>() (uKRD.Global.h).
// RegisterAllSerializableClasses calls every unit's function; a new payload unit adds its
// call there. The catalogue of payload classes is what the registry-wide round-trip test walks.

#include "uSOClasses.h"

#include <vector>

// Registers the payload classes of every unit. Calling it again does no harm.
void RegisterAllSerializableClasses();

// The payload classes registered through RegisterPayloadClass, in registration order,
// each once.
const std::vector<const TClassInfo *> &RegisteredPayloadClasses();

namespace krd::payloads {
void AddToCatalogue(const TClassInfo &AClass);
} // namespace krd::payloads

// Registers T by name (TRttiCacheList) and records it in the payload catalogue.
template <class T>
void RegisterPayloadClass()
{
    RegisterSerializableClass<T>();
    krd::payloads::AddToCatalogue(T::StaticClassInfo());
}
