/*
 * Returns build constants as string literals and plain numbers, so callers never free a result;
 * ProductString alone assembles its text from the others.
 */
#include "CoreLib/voProduct.h"

#include "CoreLib/stFormat.h"

// The build may stamp its own revision; a plain build carries this one.
#ifndef ZEL_BUILD_TAG
#define ZEL_BUILD_TAG "5e1f0a7"
#endif

namespace voProduct {

const char* CoreName() {
    return "ZelLive";
}

const char* ShortName() {
    return "ZelLive";
}

const char* LongName() {
    return "Zel Live";
}

uint32_t BranchId() {
    return 1;
}

uint32_t BuildId() {
    return 918;
}

uint32_t BuildType() {
    return 50;
}

const char* Tag() {
    return ZEL_BUILD_TAG;
}

const char* UUID() {
    return "6d3c2a41-8b7e-4f15-9c20-5a1e7d4b9f63";
}

// Moves only when this file is recompiled, so an incremental build can keep an older date.
const char* BuildDate() {
    return __DATE__;
}

const char* BuildTime() {
    return __TIME__;
}

const char* Rev() {
    return ZEL_BUILD_TAG;
}

const ST::string& ProductString() {
    // Built on the first call, once even if threads race; the default tag gives "ZelLive.1.918 -
    // 5e1f0a7 - External.Release".
    static const ST::string product =
        ST::format("{}.{}.{} - {} - External.Release", CoreName(), BranchId(), BuildId(), Tag());
    return product;
}

} // namespace voProduct
