// crInterp: the interpolation helpers of the key-frame controllers.
//
// GetBoundaryKeyFrames finds the two keys around a time in a key array,
// starting its search where the last one ended; LinInterp blends two values
// of one type by a fraction (rotations spherically); BezInterp follows the
// cubic of two Bezier keys. Pure functions of their arguments, except for the
// search index the caller passes in and gets back.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crQuat.h"
#include "voInterp/crKeys.h"
#include "voTransform/crAffineParts.h"

#include <cstdint>

class crInterp {
public:
    // The keys around time (seconds) in keys[0 .. numKeys-1], sorted by frame,
    // and the fraction between them. Outside the keys' range both keys are
    // the nearest end key and the fraction is 0; a single key is both keys.
    // *index holds the search start on entry and the first key's index on
    // return; the search walks forwards or backwards, wrapping once.
    // numKeys must be at least 1.
    template <class KeyT>
    static void GetBoundaryKeyFrames(float time, uint32_t numKeys, const KeyT* keys,
                                     uint32_t* index, const KeyT** key1, const KeyT** key2,
                                     float* fraction, bool forwards);

    // Linear blends from a (t = 0) to b (t = 1). The scalar and triple
    // blends are inline: every animated layer runs them each frame.
    static void LinInterp(float a, float b, float t, float* out) { *out = a + (b - a) * t; }
    static void LinInterp(const crScalarTriple& a, const crScalarTriple& b, float t,
                          crScalarTriple* out) {
        out->fX = a.fX + (b.fX - a.fX) * t;
        out->fY = a.fY + (b.fY - a.fY) * t;
        out->fZ = a.fZ + (b.fZ - a.fZ) * t;
    }
    static void LinInterp(const crColorRGBA& a, const crColorRGBA& b, float t, crColorRGBA* out);
    static void LinInterp(const crMatrix33& a, const crMatrix33& b, float t, crMatrix33* out);
    // Rotations: a at t = 0, b at t = 1, else the spherical blend.
    static void LinInterp(const crQuat& a, const crQuat& b, float t, crQuat* out);
    // Stretch linearly, its axes spherically.
    static void LinInterp(const crScaleValue& a, const crScaleValue& b, float t, crScaleValue* out);
    // Translation and stretch linearly, both rotations spherically, the sign
    // from a.
    static void LinInterp(const crAffineParts& a, const crAffineParts& b, float t,
                          crAffineParts* out);
    // a at t = 0, b at t = 1, else the blend of their affine parts.
    static void LinInterp(const crMatrix44& a, const crMatrix44& b, float t, crMatrix44* out);

    // Bezier blends of two keys; tangents are per 1/4800 s (160 per frame).
    static void BezInterp(const crBezScalarKey& k1, const crBezScalarKey& k2, float t, float* out);
    static void BezInterp(const crBezPoint3Key& k1, const crBezPoint3Key& k2, float t,
                          crScalarTriple* out);
    // The stretch along the cubic, its axes spherically.
    static void BezInterp(const crBezScaleKey& k1, const crBezScaleKey& k2, float t,
                          crScaleValue* out);

    // One component of the cubic between values v1 and v2 with the first
    // key's out-tangent and the second key's in-tangent over frameSpan frames.
    static float BezValue(float v1, float outTan, float v2, float inTan, uint32_t frameSpan,
                          float t);
};

template <class KeyT>
void crInterp::GetBoundaryKeyFrames(float time, uint32_t numKeys, const KeyT* keys, uint32_t* index,
                                    const KeyT** key1, const KeyT** key2, float* fraction,
                                    bool forwards) {
    const float frame = time * crKeyFrame::kFramesPerSecond;
    const uint32_t last = numKeys - 1;

    *fraction = 0.f;
    if (numKeys == 1 || frame > keys[last].fFrame) {
        // Past the end, or a track of one key: there is no second key to
        // read, whatever the time.
        *key1 = *key2 = &keys[last];
        *index = last;
        return;
    }
    if (frame < keys[0].fFrame) {
        *key1 = *key2 = &keys[0];
        *index = 0;
        return;
    }

    const uint32_t numPairs = numKeys - 1;
    uint32_t pair = (*index > 0 && *index < last) ? *index : 0;
    for (uint32_t tried = 0; tried < numPairs; ++tried) {
        const KeyT& a = keys[pair];
        const KeyT& b = keys[pair + 1];
        if (a.fFrame <= frame && frame <= b.fFrame) {
            *key1 = &a;
            *key2 = &b;
            *index = pair;
            // Two keys on one frame enclose only that frame: take the first.
            if (b.fFrame != a.fFrame)
                *fraction =
                    (time - a.GetTime()) / ((b.fFrame - a.fFrame) / crKeyFrame::kFramesPerSecond);
            return;
        }
        if (forwards)
            pair = pair + 1 < numPairs ? pair + 1 : 0;
        else
            pair = pair > 0 ? pair - 1 : numPairs - 1;
    }

    // Keys out of order enclose nothing; hold the first key.
    *key1 = *key2 = &keys[0];
    *index = 0;
}
