// A journal book's mark-up: the input compiled as book source, its bytes
// taken as they come (scripts and age data may hand over anything).
#include "FuzzSupport.h"

#include "vfGameGUIMgr/vfBookSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vfBookSource book;
    const ST::string source(reinterpret_cast<const char*>(data), size, ST::assume_valid);
    book.ICompileSource(source, voLocation::kGlobalFixedLoc);
    // Compiling again must start from nothing.
    book.ICompileSource(source, voLocation::kGlobalFixedLoc);
    return 0;
}
