// One libFuzzer target: VELSTRO_FUZZ_TARGET names the entry of fuzzentries.h it runs.
#include "fuzzentries.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!findFuzzTarget(VELSTRO_FUZZ_TARGET))
        std::abort();
    fuzzInitOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzTarget *target = findFuzzTarget(VELSTRO_FUZZ_TARGET);
    return target->entry(data, size);
}
