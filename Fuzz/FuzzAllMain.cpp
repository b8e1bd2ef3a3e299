// libFuzzer's entry points for the program that holds every target: the
// environment variable FUZZ_TARGET names the one this process runs
// (scripts/fuzz sets it), and every input goes to it.
#include "FuzzTargetTable.h"

#include <cstdlib>

namespace {
const fuzz::Target* gTarget = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gTarget = fuzz::FindTarget(std::getenv("FUZZ_TARGET"));
    if (!gTarget)
        std::exit(2);
    fuzz::InitTargetProcess(*gTarget);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return gTarget->testOneInput(data, size);
}
