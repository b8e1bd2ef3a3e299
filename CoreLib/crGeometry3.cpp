#include "CoreLib/crGeometry3.h"

#include "CoreLib/crStream.h"

void crScalarTriple::Read(crStream* stream) {
    float v[3];
    stream->ReadLEFloat(3, v);
    Set(v[0], v[1], v[2]);
}

void crScalarTriple::Write(crStream* stream) const {
    const float v[3] = {fX, fY, fZ};
    stream->WriteLEFloat(3, v);
}
