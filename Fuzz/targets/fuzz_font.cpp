// A ".v2f" font file, then text laid out and drawn with it into a small
// image with wrapping, clipping and a shadow, the settings taken from the
// input's first byte.
#include "FuzzSupport.h"

#include "voGImage/voFont.h"
#include "voGImage/voMipmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t settings = data[0];
    auto stream = fuzz::StreamOf(data + 1, size - 1);
    voFont* font = new voFont;
    if (font->ReadRaw(stream.get())) {
        voMipmap image(64, 32, voMipmap::kARGB32Config, 1);
        font->SetRenderFlag(voFont::kRenderShadow, (settings & 1) != 0);
        if (settings & 2)
            font->SetRenderWrapping(2, 2, 40, 20);
        if (settings & 4)
            font->SetRenderClipping(-3, -3, 50, 10);
        font->RenderString(&image, settings & 0x30, (settings >> 6) * 7,
                           ST::string("Fuzz \xC3\xA9t\xC3\xA9 text that wraps"));
        (void)font->CalcStringWidth(ST::string("width"));
        crRAMStream out;
        (void)font->WriteRaw(&out);
    }
    font->UnRef();
    return 0;
}
