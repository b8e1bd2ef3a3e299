// Drawable geometry from a page: a buffer group (its vertex format from the
// input's second byte), a geometry span or an icicle, chosen by the first
// byte. A record that reads is written back.
#include "FuzzSupport.h"

#include "voDrawable/voGBufferGroup.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voSpan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const uint8_t kind = data[0] % 3, format = data[1];
    auto stream = fuzz::StreamOf(data + 2, size - 2);
    crRAMStream out;
    if (kind == 0) {
        voGBufferGroup group(format, false, false);
        if (group.Read(stream.get()))
            group.Write(&out);
    } else if (kind == 1) {
        voGeometrySpan span;
        if (span.Read(stream.get()))
            span.Write(&out);
    } else {
        voIcicle icicle;
        if (icicle.Read(stream.get()))
            icicle.Write(&out);
    }
    return 0;
}
