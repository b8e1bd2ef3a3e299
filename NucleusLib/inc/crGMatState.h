// crGMatState: the render state of one material layer, five 32-bit words
// (blend, clamp, shade, Z and misc flags), always kept and streamed in that
// order.
//
// A plain value. The layers carry one each; the renderer interface keeps two
// more, the bits it forces on and the bits it forces off in every layer it
// draws, which is why the record sits with the nucleus interfaces. Words are
// addressed by StateIdx; the flag values inside them belong to the materials.
#pragma once

#include <cstdint>

struct crGMatState {
    enum StateIdx : uint32_t { kBlend = 0, kClamp = 1, kShade = 2, kZ = 3, kMisc = 4 };
    static constexpr uint32_t kNumStates = 5;

    uint32_t fBlendFlags = 0;
    uint32_t fClampFlags = 0;
    uint32_t fShadeFlags = 0;
    uint32_t fZFlags = 0;
    uint32_t fMiscFlags = 0;

    // The word of one index; an index that names no word reads the blend
    // word.
    uint32_t& Value(StateIdx idx) {
        switch (idx) {
        case kBlend:
            break;
        case kClamp:
            return fClampFlags;
        case kShade:
            return fShadeFlags;
        case kZ:
            return fZFlags;
        case kMisc:
            return fMiscFlags;
        }
        return fBlendFlags;
    }
    uint32_t Value(StateIdx idx) const { return const_cast<crGMatState*>(this)->Value(idx); }

    void Clear() { *this = crGMatState(); }

    bool operator==(const crGMatState&) const = default;
};
