// A PNG image as the image readers take it.
#include "FuzzSupport.h"

#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto stream = fuzz::StreamOf(data, size);
    if (voMipmap* image = voPNG::Instance().ReadFromStream(stream.get()))
        image->UnRef();
    return 0;
}
