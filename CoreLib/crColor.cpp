#include "CoreLib/crColor.h"

#include "CoreLib/crStream.h"

crColorRGBA& crColorRGBA::FromARGB32(uint32_t argb) {
    const float kScale = 0.003921569f; // 1/255
    r = float((argb >> 16) & 0xFF) * kScale;
    g = float((argb >> 8) & 0xFF) * kScale;
    b = float(argb & 0xFF) * kScale;
    a = float(argb >> 24) * kScale;
    return *this;
}

void crColorRGBA::Read(crStream* stream) {
    float v[4];
    stream->ReadLEFloat(4, v);
    Set(v[0], v[1], v[2], v[3]);
}

void crColorRGBA::Write(crStream* stream) const {
    const float v[4] = {r, g, b, a};
    stream->WriteLEFloat(4, v);
}
