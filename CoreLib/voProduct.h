// voProduct: the fixed identification of this build.
//
// Plain functions over build constants. The client titles its window and
// names the user data folder with LongName; every server connection carries
// BuildId, BuildType, BranchId and the product identifier in its connect
// header; the tools and the PNG writer print ProductString. Nothing here
// changes while the process runs.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>

namespace voProduct {

// Names.
const char* CoreName();  // "ZelLive"
const char* ShortName(); // the same as CoreName
const char* LongName();  // "Zel Live"

// Build numbers.
uint32_t BranchId();
uint32_t BuildId();
uint32_t BuildType();

// Build identification texts.
const char* Tag();       // source revision, 7 hexadecimal digits
const char* UUID();      // the product identifier, 36-character text form
const char* BuildDate(); // the compiler's date of this file
const char* BuildTime(); // the compiler's time of this file
const char* Rev();       // the same as Tag

// "ZelLive.1.918 - <tag> - External.Release", built once and kept.
const ST::string& ProductString();

} // namespace voProduct
