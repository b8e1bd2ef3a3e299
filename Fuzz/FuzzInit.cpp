// The set-up every fuzz target shares, built into each target program (not
// into the support library: libFuzzer only looks for LLVMFuzzerInitialize
// weakly, which would not pull it out of an archive). A target with set-up
// of its own defines fuzz::InitTarget, which replaces the empty default.
#include "FuzzSupport.h"

[[gnu::weak]] void fuzz::InitTarget() {}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitProcess();
    fuzz::InitTarget();
    return 0;
}
