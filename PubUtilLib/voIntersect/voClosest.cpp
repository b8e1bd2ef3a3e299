#include "voIntersect/voClosest.h"

namespace {

// Squared lengths below this make a direction degenerate.
constexpr float kDegenerate = 0.00001f;

float IClamp01(float t) {
    return t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
}

} // namespace

uint32_t voClosest::PointOnLine(const crPoint3& point, const crPoint3& start, const crVector3& dir,
                                crPoint3& closest, uint32_t flags) {
    const float len2 = dir.MagnitudeSquared();
    if (len2 < kDegenerate) {
        closest = start;
        return kClamp;
    }
    const float t = (point - start).InnerProduct(dir) / len2;
    closest = start;
    if (t < 0.f)
        return kClampLower1;
    if (t > 1.f && (flags & kClampUpper1)) {
        closest = start + dir;
        return kClampUpper1;
    }
    closest = start + dir * t;
    return 0;
}

void voClosest::PointsOnLines(const crPoint3& p, const crVector3& u, const crPoint3& q,
                              const crVector3& v, crPoint3& cp, crPoint3& cq, uint32_t flags) {
    (void)flags; // every caller searches the two segments clamped at both ends
    const float uLen2 = u.MagnitudeSquared();
    if (uLen2 < kDegenerate) {
        cp = p;
        PointOnLine(p, q, v, cq, kClamp);
        return;
    }

    // e is the part of v that does not run along u; without it the segments
    // are parallel and any nearest point of one pairs with its projection.
    const float k = v.InnerProduct(u) / uLen2;
    const crVector3 e = u * k - v;
    const float eLen2 = e.MagnitudeSquared();
    if (eLen2 < kDegenerate) {
        PointOnLine(p, q, v, cq, kClamp);
        PointOnLine(cq, p, u, cp, kClampLower0 | kClampUpper0 | kClampLower1);
        return;
    }

    // With s chosen best for each t, the gap between the lines is h + t * e;
    // the t that minimises it, clamped to the segment, then gives s.
    const crVector3 w = p - q;
    const crVector3 h = w - u * (w.InnerProduct(u) / uLen2);
    float t = IClamp01(-e.InnerProduct(h) / eLen2);
    const float s = ((q + v * t) - p).InnerProduct(u) / uLen2;
    const float vLen2 = v.MagnitudeSquared();
    if (s >= 1.f) {
        cp = p + u;
        t = IClamp01((cp - q).InnerProduct(v) / vLen2);
        cq = q + v * t;
    } else if (s > 0.f) {
        cp = p + u * s;
        cq = q + v * t;
    } else {
        cp = p;
        t = IClamp01((p - q).InnerProduct(v) / vLen2);
        cq = q + v * t;
    }
}
