// Pieces shared by the render-side and physics message tests: the fixed keys
// these messages address, byte builders for the field forms the common
// builder lacks (colours, wide safe strings, matrices, fixed-key
// references), and a stand-in render request.
#pragma once

#include "MsgTestSupport.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voUoid.h"
#include "voMessage/voRenderRequestMsg.h"

#include <initializer_list>
#include <string>

namespace test {

// A fixed key of the test manager, registered on first use.
inline voKey FixedTestKey(voFixedKeyId id) {
    const voUoid uoid(id);
    if (voKey key = Mgr().FindKey(uoid))
        return key;
    return Mgr().AddKey(uoid);
}
inline voKey LOSKey() {
    return FixedTestKey(kLOSObject_KEY);
}
inline voKey ClientKey() {
    return FixedTestKey(kClient_KEY);
}

// The pieces one after another.
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.Add(part);
    return all;
}

// r, g, b, a as four floats.
inline Bytes Color(float r, float g, float b, float a) {
    return Bytes().F32(r).F32(g).F32(b).F32(a);
}

// Wide safe string.
inline Bytes WStr(const std::u16string& text) {
    return Bytes().WSafe(text);
}

// Sixteen floats, row by row.
inline Bytes Matrix(std::initializer_list<float> elements) {
    Bytes bytes;
    for (float element : elements)
        bytes.F32(element);
    return bytes;
}

// A key reference to a fixed key: the global fixed page, object id 0.
inline Bytes FixedKey(uint16_t classIndex, const std::string& name) {
    return Bytes().Key(0, classIndex, 0, name);
}

// A render request as the renderer would hand one over.
class TestRenderRequest : public voRenderRequestBase {};

} // namespace test
