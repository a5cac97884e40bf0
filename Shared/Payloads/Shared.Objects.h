#pragma once
// Small shared payloads and the copy of an object through its JSON form.

#include "uSO.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>
#include <type_traits>

// A hypermedia link of a server menu item.
class TSOHATEOASLink : public TSerializableObject
{
    KRD_SERIALIZABLE(TSOHATEOASLink, TSerializableObject, "Shared.Objects")
public:
    QString Rel;
    QString href;

    static void DefineMembers(TMemberTable<TSOHATEOASLink> &t)
    {
        t.Add("Rel", &TSOHATEOASLink::Rel);
        t.Add("href", &TSOHATEOASLink::href);
    }
};

// A new T filled from the JSON form of AObject (missing members reset, hooks of the copy
// run); nullptr for nullptr.
template <class T>
std::unique_ptr<T> CloneObject(T *AObject)
{
    static_assert(std::is_base_of_v<TSerializableObject, T>);
    if (!AObject)
        return nullptr;
    std::unique_ptr<T> result = std::make_unique<T>();
    const TJsonDocument tree = Serialize::ToJsonObject(*AObject, true, false);
    Deserialize::FromJSon(result.get(), &tree, false);
    return result;
}

void RegisterSharedObjectsClasses();
