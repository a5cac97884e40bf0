/*
 * Lists the targets under their names and does the set-up they share, which PayloadReader depends
 * on because it walks the registered classes.
 */
#include "../FuzzTargets.h"

#include "uRestObjects.Registry.h"
#include "uSO.h"

namespace krd::fuzz {

const std::vector<TTarget> &Targets()
{
    static const std::vector<TTarget> targets{
        {"payload_reader", &PayloadReader},
        {"job_progress", &JobProgress},
        {"multipart_writer", &MultipartWriter},
        {"datetime_roundtrip", &DateTimeRoundTrip},
    };
    return targets;
}

void Initialize()
{
    RegisterAllSerializableClasses();
    JsonIgnoreParseErrors = true;
}

} // namespace krd::fuzz
