#pragma once
// Checks that run on an object of a given family after it was read from JSON, with the JSON it
// was read from: how a class says what a missing member means without a hook of its own (a
// class with one would leave the fast reader for every read). Registered once at start, before
// any read; an object a check applies to is read through the tree.

#include "uSOClasses.h"

#include <functional>

struct TReadCheck
{
    std::function<bool(const TSerializableObject &)> Applies;
    std::function<void(TSerializableObject &, const TJsonValue &)> Check;
};

// Adds ACheck; the same Applies twice is not detected.
void RegisterReadCheck(TReadCheck ACheck);

namespace ReadChecks {
// True when a registered check applies to AObject.
bool Apply(const TSerializableObject &AObject);
// Runs the checks that apply to AObject.
void Run(TSerializableObject &AObject, const TJsonValue &AJson);
} // namespace ReadChecks
