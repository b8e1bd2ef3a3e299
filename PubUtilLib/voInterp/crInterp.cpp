#include "voInterp/crInterp.h"

#include "voTransform/crDecompAffine.h"

void crInterp::LinInterp(const crColorRGBA& a, const crColorRGBA& b, float t, crColorRGBA* out) {
    *out = a + (b - a) * t;
}

void crInterp::LinInterp(const crMatrix33& a, const crMatrix33& b, float t, crMatrix33* out) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out->fMap[r][c] = a.fMap[r][c] + (b.fMap[r][c] - a.fMap[r][c]) * t;
    }
}

void crInterp::LinInterp(const crQuat& a, const crQuat& b, float t, crQuat* out) {
    if (t == 0.f)
        *out = a;
    else if (t == 1.f)
        *out = b;
    else
        out->SetFromSlerp(a, b, t);
}

void crInterp::LinInterp(const crScaleValue& a, const crScaleValue& b, float t, crScaleValue* out) {
    LinInterp(a.fS, b.fS, t, &out->fS);
    LinInterp(a.fQ, b.fQ, t, &out->fQ);
}

void crInterp::LinInterp(const crAffineParts& a, const crAffineParts& b, float t,
                         crAffineParts* out) {
    LinInterp(a.fT, b.fT, t, &out->fT);
    LinInterp(a.fK, b.fK, t, &out->fK);
    LinInterp(a.fQ, b.fQ, t, &out->fQ);
    LinInterp(a.fU, b.fU, t, &out->fU);
    out->fF = a.fF;
}

void crInterp::LinInterp(const crMatrix44& a, const crMatrix44& b, float t, crMatrix44* out) {
    if (t == 0.f) {
        *out = a;
        return;
    }
    if (t == 1.f) {
        *out = b;
        return;
    }
    gemAffineParts gemA;
    gemAffineParts gemB;
    decomp_affine(a.fMap, &gemA);
    decomp_affine(b.fMap, &gemB);
    crAffineParts partsOut;
    LinInterp(crAffineParts(gemA), crAffineParts(gemB), t, &partsOut);
    partsOut.ComposeMatrix(out);
}

float crInterp::BezValue(float v1, float outTan, float v2, float inTan, uint32_t frameSpan,
                         float t) {
    const float m = frameSpan * 160.f / 3.f;
    const float p0 = v1;
    const float p1 = v1 + m * outTan;
    const float p2 = v2 + m * inTan;
    const float p3 = v2;
    const float s = 1.f - t;
    return s * s * s * p0 + 3.f * t * s * s * p1 + 3.f * t * t * s * p2 + t * t * t * p3;
}

void crInterp::BezInterp(const crBezScalarKey& k1, const crBezScalarKey& k2, float t, float* out) {
    *out = BezValue(k1.fValue, k1.fOutTan, k2.fValue, k2.fInTan, k2.fFrame - k1.fFrame, t);
}

void crInterp::BezInterp(const crBezPoint3Key& k1, const crBezPoint3Key& k2, float t,
                         crScalarTriple* out) {
    const uint32_t span = k2.fFrame - k1.fFrame;
    for (int i = 0; i < 3; ++i)
        (*out)[i] = BezValue(k1.fValue[i], k1.fOutTan[i], k2.fValue[i], k2.fInTan[i], span, t);
}

void crInterp::BezInterp(const crBezScaleKey& k1, const crBezScaleKey& k2, float t,
                         crScaleValue* out) {
    const uint32_t span = k2.fFrame - k1.fFrame;
    for (int i = 0; i < 3; ++i)
        out->fS[i] =
            BezValue(k1.fValue.fS[i], k1.fOutTan[i], k2.fValue.fS[i], k2.fInTan[i], span, t);
    LinInterp(k1.fValue.fQ, k2.fValue.fQ, t, &out->fQ);
}
