#include "CoreLib/crGeometry3.h"

#include "CoreLib/crStream.h"

void crScalarTriple::Read(crStream* stream) {
    // One value at a time, each taken from the stream's read window without
    // a call: read through a small array, the three would be stored one by
    // one and loaded back two at a time, which stalls on every point.
    fX = stream->ReadLEFloat();
    fY = stream->ReadLEFloat();
    fZ = stream->ReadLEFloat();
}

void crScalarTriple::Write(crStream* stream) const {
    const float v[3] = {fX, fY, fZ};
    stream->WriteLEFloat(3, v);
}
