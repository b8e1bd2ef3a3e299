// A BDF font file as the font converter imports it (from a file in the
// scratch folder, with a progress callback), then the imported font written
// as a ".v2f" record and read back.
#include "FuzzSupport.h"

#include "voGImage/voBDFConvertCallback.h"
#include "voGImage/voFont.h"

#include <cstdio>

namespace {

struct Progress : voBDFConvertCallback {
    void NumChars(uint16_t count) override { fTotal = count; }
    void CharDone() override { ++fDone; }
    uint16_t fTotal = 0;
    uint32_t fDone = 0;
};

} // namespace

// The importer reports each failure on standard output, as the converter's
// console shows it; a fuzz run would fill its log with them.
void fuzz::InitTarget() {
    (void)std::freopen("/dev/null", "w", stdout);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratchFile("font.bdf", data, size);
    Progress progress;
    voFont* font = new voFont;
    if (font->LoadFromBDF(path.c_str(), &progress)) {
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
