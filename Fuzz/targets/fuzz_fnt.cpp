// A Windows FNT font resource as the font converter imports it, then the
// imported font written as a ".v2f" record and read back.
#include "FuzzSupport.h"

#include "voGImage/voFont.h"

#include <cstdio>

// The importer reports each failure on standard output, as the converter's
// console shows it; a fuzz run would fill its log with them.
void fuzz::InitTarget() {
    (void)std::freopen("/dev/null", "w", stdout);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto stream = fuzz::StreamOf(data, size);
    voFont* font = new voFont;
    if (font->LoadFromFNTStream(stream.get())) {
        crRAMStream out;
        if (font->WriteRaw(&out)) {
            out.Rewind();
            voFont* back = new voFont;
            (void)back->ReadRaw(&out);
            back->UnRef();
        }
    }
    font->UnRef();
    return 0;
}
