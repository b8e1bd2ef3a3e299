/*
 * Turns a decal's age into vertex data: the Age methods ask the shared ramp for an attenuation,
 * which is multiplied by a vertex's base opacity and written into the place the decal uses for it.
 * The base opacity is the z of the original coordinates kept by the auxiliary span, so repeated
 * ageing starts from unchanged values and errors do not add up. WriteRun holds the loops for whole
 * runs, while IWriteAtten serves one vertex and copes with those outside the reserved range. With
 * a null fVtxBase, Age writes no vertices but still reports death.
 */
#include "voDrawable/voDynaDecal.h"

#include "voDrawable/voAuxSpan.h"

namespace {

// An opacity as a colour byte (x 255.99, truncated). The intensity comes
// from a page record, so values outside [0, 1] are held to the ends rather
// than converted out of range.
uint32_t OpacityByte(float opacity) {
    // The negated comparison also sends a NaN to 0, which a plain opacity <= 0 test would let
    // through to the conversion.
    if (!(opacity > 0.f))
        return 0;
    if (opacity >= 1.f)
        return 255;
    // An opacity of 0.5 gives 127.995 and so 127; one just below 1 gives 255.
    return static_cast<uint32_t>(opacity * 255.99f);
}

// The attenuation a x base(i) into n vertices carried in one way; one loop
// per mode, so the loop over the vertices carries no branch.
template <class Base>
void WriteRun(voDecalVtxFormat* vtx, uint32_t n, float a, voDynaDecal::AttenMode mode, Base base) {
    switch (mode) {
    case voDynaDecal::kAttenGrey:
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t g = OpacityByte(a * base(i));
            vtx[i].fDiffuse = 0xFF000000u | (g << 16) | (g << 8) | g;
        }
        break;
    case voDynaDecal::kAttenAlpha:
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t alpha = OpacityByte(a * base(i));
            // Only the top byte changes, so the colour under it survives: 0x00336699 with alpha
            // 127 becomes 0x7F336699.
            vtx[i].fDiffuse = (vtx[i].fDiffuse & 0x00FFFFFFu) | (alpha << 24);
        }
        break;
    case voDynaDecal::kAttenSecondChannel:
        for (uint32_t i = 0; i < n; ++i)
            vtx[i].fUVW[1].fX = a * base(i);
        break;
    }
}

} // namespace

void voDynaDecal::WriteAttenRun(voDecalVtxFormat* vtx, const crPoint3* orig, uint32_t n, float a,
                                AttenMode mode) {
    WriteRun(vtx, n, a, mode, [orig](uint32_t i) { return orig[i].fZ; });
}

void voDynaDecal::WriteAttenRun(voDecalVtxFormat* vtx, const float* opacity, uint32_t n, float a,
                                AttenMode mode) {
    WriteRun(vtx, n, a, mode, [opacity](uint32_t i) { return opacity[i]; });
}

bool voDynaDecal::IAgeAndAtten(double t, float ramp, float decay, float life, float& age,
                               float& atten) const {
    return AgeAndAtten(fBirth, fInitAtten, fNumVerts, t, ramp, decay, life, age, atten);
}

const crPoint3* voDynaDecal::IOrigUVW(uint32_t i) const {
    if (!fAuxSpan)
        return nullptr;
    // The per-vertex lists run over the span's reserved range.
    const uint32_t v = uint32_t(fStartVtx) + i;
    // Tested before the subtraction, which is unsigned and would wrap. With fVBufferInit 100 and
    // fStartVtx 120, vertex 5 is number 125 and reads entry 25.
    if (v < fAuxSpan->fVBufferInit)
        return nullptr;
    const uint32_t at = v - fAuxSpan->fVBufferInit;
    return at < fAuxSpan->fOrigUVW.size() ? &fAuxSpan->fOrigUVW[at] : nullptr;
}

void voDynaDecal::IWriteAtten(uint32_t i, float a) {
    const crPoint3* o = IOrigUVW(i);
    const float opacity = o ? a * o->fZ : 0.f;
    voDecalVtxFormat& vtx = fVtxBase[i];
    if (fFlags & kAttenColor) {
        const uint32_t g = OpacityByte(opacity);
        vtx.fDiffuse = 0xFF000000u | (g << 16) | (g << 8) | g;
    } else if (fAuxSpan && (fAuxSpan->fFlags & voAuxSpan::kRTLit)) {
        const uint32_t alpha = OpacityByte(opacity);
        vtx.fDiffuse = (vtx.fDiffuse & 0x00FFFFFFu) | (alpha << 24);
    } else {
        vtx.fUVW[1].fX = opacity;
    }
}

void voDynaDecal::IWriteAttenAll(float a) {
    const crPoint3* first = IOrigUVW(0);
    // The vertices are consecutive, so a first and a last one inside the range put those between
    // them inside too. The count is tested first because fNumVerts - 1u would wrap on 0.
    if (!fNumVerts || !first || !IOrigUVW(fNumVerts - 1u)) {
        for (uint32_t i = 0; i < fNumVerts; ++i)
            IWriteAtten(i, a);
        return;
    }
    // The whole decal lies in the reserved range.
    const AttenMode mode = (fFlags & kAttenColor)                   ? kAttenGrey
                           : (fAuxSpan->fFlags & voAuxSpan::kRTLit) ? kAttenAlpha
                                                                    : kAttenSecondChannel;
    WriteAttenRun(fVtxBase, first, fNumVerts, a, mode);
}

void voDynaDecal::IWriteSpread(float a, float su, float sv, bool vFromEdge) {
    for (uint32_t i = 0; i < fNumVerts; ++i) {
        IWriteAtten(i, a);
        if (const crPoint3* o = IOrigUVW(i)) {
            // With su 0.5, u = 1 becomes 0.75 and u = 0.5 stays put. Working from the original
            // coordinates keeps the scale from building up over calls.
            fVtxBase[i].fUVW[0].fX = (o->fX - 0.5f) * su + 0.5f;
            fVtxBase[i].fUVW[0].fY = vFromEdge ? o->fY * sv : (o->fY - 0.5f) * sv + 0.5f;
        }
    }
}

bool voDynaSplot::Age(double t, float ramp, float decay, float life) {
    float age, atten;
    if (!IAgeAndAtten(t, ramp, decay, life, age, atten))
        return true;
    // In the steady phase the full attenuation is written once.
    if (age >= ramp && age <= decay) {
        // kFresh is set during both fades, so the first call in the steady phase still writes once
        // and the next ones return here.
        if (!(fFlags & kFresh))
            return false;
        fFlags &= ~kFresh;
    } else {
        fFlags |= kFresh;
    }
    if (fVtxBase)
        IWriteAttenAll(atten);
    return false;
}

bool voDynaRipple::Age(double t, float ramp, float decay, float life) {
    float age, atten;
    if (!IAgeAndAtten(t, ramp, decay, life, age, atten))
        return true;
    if (fVtxBase)
        IWriteSpread(atten, fC1U / (1.f + age * fC2U), fC1V / (1.f + age * fC2V), false);
    fFlags &= ~kFresh;
    return false;
}

bool voDynaRippleVS::Age(double t, float ramp, float decay, float life) {
    float age, atten;
    // The attenuation goes unused; the call is made for its verdict on death.
    if (!IAgeAndAtten(t, ramp, decay, life, age, atten))
        return true;
    fFlags &= ~kFresh;
    return false;
}

bool voDynaWake::Age(double t, float ramp, float decay, float life) {
    float age, atten;
    if (!IAgeAndAtten(t, ramp, decay, life, age, atten))
        return true;
    if (fVtxBase)
        IWriteSpread(atten, fC1U / (1.f + age * fC2U), fC1V / (1.f + age * fC2V), true);
    fFlags &= ~kFresh;
    return false;
}
