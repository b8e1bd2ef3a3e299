// Expected bytes of the span, buffer-group and geometry-span records, field
// by field, for the tests of this folder.
#pragma once

#include "support/RecordBytes.h"

#include <cstdint>

namespace test {

class SpanBytes : public BasicBytes<SpanBytes> {
public:
    // The identity matrix record: one zero byte.
    SpanBytes& Ident() { return U8(0); }
    // A translation matrix record: 1, then the elements row by row.
    SpanBytes& Translate(float x, float y, float z) {
        U8(1);
        const float m[16] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
        for (float v : m)
            F32(v);
        return *this;
    }
    // An axis-aligned box record as a read box writes it again (its sphere
    // is made on reading).
    SpanBytes& Box(float x0, float y0, float z0, float x1, float y1, float z1) {
        return U32(kAxisAligned | kSphereSet).U32(0).Pt(x0, y0, z0).Pt(x1, y1, z1);
    }

    // The common span record; water is written only when props asks for it.
    SpanBytes& Span(uint32_t props, float water = 0.f, int32_t material = 3) {
        U32(1).I32(material).Translate(1, 2, 3).Translate(-1, -2, -3).U32(props);
        Box(0, 0, 0, 1, 1, 1).Box(1, 2, 3, 2, 3, 4);
        U32(2).U32(5).U16(1).U16(7).U16(6).F32(10.f).F32(500.f);
        if (props & 0x10)
            F32(water);
        return *this;
    }
    // The vertex span fields.
    SpanBytes& Vertex(uint32_t group, uint32_t vb, uint32_t cell, uint32_t offset, uint32_t start,
                      uint32_t length) {
        return U32(group).U32(vb).U32(cell).U32(offset).U32(start).U32(length);
    }
    // One face sort entry.
    SpanBytes& Tri(uint16_t a, uint16_t b, uint16_t c, uint16_t span, float x, float y, float z) {
        return U16(a).U16(b).U16(c).U16(span).Pt(x, y, z);
    }

private:
    static constexpr uint32_t kAxisAligned = 0x1;
    static constexpr uint32_t kSphereSet = 0x2;
};

} // namespace test
