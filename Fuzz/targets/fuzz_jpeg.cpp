// A JPEG body as the image readers take it (after the engine's own size
// word, which the input supplies).
#include "FuzzSupport.h"

#include "voGImage/voJPEG.h"
#include "voGImage/voMipmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto stream = fuzz::StreamOf(data, size);
    if (voMipmap* image = voJPEG::Instance().ReadFromStream(stream.get()))
        image->UnRef();
    return 0;
}
