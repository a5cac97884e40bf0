// libFuzzer's entry for one target, chosen at build time by KRD_FUZZ_TARGET.
#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

namespace krd::fuzz {

void Fail(const char *ATarget, const QString &AWhat)
{
    std::fprintf(stderr, "%s: %s\n", ATarget, AWhat.toLocal8Bit().constData());
    std::abort();
}

} // namespace krd::fuzz

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krd::fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    return krd::fuzz::KRD_FUZZ_TARGET(AData, ASize);
}
