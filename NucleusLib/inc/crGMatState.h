// crGMatState: the render state of one material layer, five 32-bit words
// (blend, clamp, shade, Z and misc flags), always kept and streamed in that
// order.
//
// A plain value. The layers carry one each; the renderer interface keeps two
// more, the bits it forces on and the bits it forces off in every layer it
// draws, which is why the record sits with the nucleus interfaces. Words are
// addressed by StateIdx. The flag values are carried by layer records and
// read by the renderer; the layers set and test only the ones they need.
#pragma once

#include <cstdint>

struct crGMatState {
    enum StateIdx : uint32_t { kBlend = 0, kClamp = 1, kShade = 2, kZ = 3, kMisc = 4 };
    static constexpr uint32_t kNumStates = 5;

    // Word 0: how the layer's colour and alpha combine with what is below.
    enum crGMatBlendFlags : uint32_t {
        kBlendTest = 0x1,
        kBlendAlpha = 0x2,
        kBlendMult = 0x4,
        kBlendAdd = 0x8,
        kBlendAddColorTimesAlpha = 0x10,
        kBlendAntiAlias = 0x20,
        kBlendDetail = 0x40,
        kBlendNoColor = 0x80,
        kBlendMADD = 0x100,
        kBlendDot3 = 0x200,
        kBlendAddSigned = 0x400,
        kBlendAddSigned2X = 0x800,
        // The blend modes proper; test, anti-alias and no-colour are not
        // modes and survive a change of mode.
        kBlendMask = kBlendAlpha | kBlendMult | kBlendAdd | kBlendAddColorTimesAlpha |
                     kBlendDetail | kBlendMADD | kBlendDot3 | kBlendAddSigned | kBlendAddSigned2X,
        kBlendInvertAlpha = 0x1000,
        kBlendInvertColor = 0x2000,
        kBlendAlphaMult = 0x4000,
        kBlendAlphaAdd = 0x8000,
        kBlendNoVtxAlpha = 0x10000,
        kBlendNoTexColor = 0x20000,
        kBlendNoTexAlpha = 0x40000,
        kBlendInvertVtxAlpha = 0x80000,
        kBlendAlphaAlways = 0x100000,
        kBlendInvertFinalColor = 0x200000,
        kBlendInvertFinalAlpha = 0x400000,
        kBlendEnvBumpNext = 0x800000,
        kBlendSubtract = 0x1000000,
        kBlendRevSubtract = 0x2000000,
        kBlendAlphaTestHigh = 0x4000000,
        kBlendAlphaPremultiplied = 0x8000000,
    };

    static_assert(kBlendMask == 0xf5e);

    // Word 1
    enum crGMatClampFlags : uint32_t {
        kClampTextureU = 0x1,
        kClampTextureV = 0x2,
        kClampTexture = 0x3,
    };

    // Word 2
    enum crGMatShadeFlags : uint32_t {
        kShadeSoftShadow = 0x1,
        kShadeNoProjectors = 0x2,
        kShadeEnvironMap = 0x4,
        kShadeVertexShade = 0x20,
        kShadeNoShade = 0x40,
        kShadeBlack = kShadeNoShade,
        kShadeSpecular = 0x80,
        kShadeWhite = 0x200,
        kShadeSpecularAlpha = 0x400,
        kShadeSpecularColor = 0x800,
        kShadeSpecularHighlight = 0x1000,
        kShadeVertColShade = 0x2000,
        kShadeInherit = 0x4000,
        kShadeIgnoreVtxIllum = 0x8000,
        kShadeEmissive = 0x10000,
        kShadeReallyNoFog = 0x20000,
    };

    // Word 3
    enum crGMatZFlags : uint32_t {
        kZIncLayer = 0x1,
        kZClearZ = 0x4,
        kZNoZRead = 0x8,
        kZNoZWrite = 0x10,
        kZMask = 0x1c,
        kZLODBias = 0x20,
    };

    // Word 4
    enum crGMatMiscFlags : uint32_t {
        kMiscWireFrame = 0x1,
        kMiscDrawMeshOutlines = 0x2,
        kMiscTwoSided = 0x4,
        kMiscDrawAsSplats = 0x8,
        kMiscAdjustPlane = 0x10,
        kMiscAdjustCylinder = 0x20,
        kMiscAdjustSphere = 0x40,
        kMiscAdjust = 0x70,
        kMiscTroubledLoner = 0x80,
        kMiscBindSkip = 0x100,
        kMiscBindMask = 0x200,
        kMiscBindNext = 0x400,
        kMiscLightMap = 0x800,
        kMiscUseReflectionXform = 0x1000,
        kMiscPerspProjection = 0x2000,
        kMiscOrthoProjection = 0x4000,
        kMiscProjection = 0x6000,
        kMiscRestartPassHere = 0x8000,
        kMiscBumpLayer = 0x10000,
        kMiscBumpDu = 0x20000,
        kMiscBumpDv = 0x40000,
        kMiscBumpDw = 0x80000,
        kMiscBumpChans = 0xe0000,
        kMiscNoShadowAlpha = 0x100000,
        kMiscUseRefractionXform = 0x200000,
        kMiscCam2Screen = 0x400000,
        kAllMiscFlags = 0xffffffff,
    };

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

    // A layer whose Z word has kZNoZWrite and whose misc word lacks
    // kMiscRestartPassHere continues the render pass of the layer before it;
    // every other layer starts a pass.
    bool StartsPass() const {
        return (fZFlags & kZNoZWrite) == 0 || (fMiscFlags & kMiscRestartPassHere) != 0;
    }

    bool operator==(const crGMatState&) const = default;
};
