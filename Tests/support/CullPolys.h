// Occluder polygons for tests of culling: a polygon from its vertices, and
// squares facing an eye that looks along +z.
//
// Header only; needs nothing but the polygon record.
#pragma once

#include "voScene/voCullPoly.h"

#include <algorithm>
#include <vector>

namespace test {

// The plane takes the normal (v1 - v0) x (v2 - v0), so the vertices run
// counter-clockwise about the side the polygon faces; the centre is the
// vertices' average, the radius the farthest vertex from it.
inline voCullPoly MakeCullPoly(std::vector<crPoint3> verts, uint32_t flags = voCullPoly::kNone) {
    voCullPoly poly;
    poly.fFlags = flags;
    poly.fVerts = std::move(verts);
    crVector3 sum;
    for (const crPoint3& v : poly.fVerts)
        sum += crVector3(v);
    poly.fCenter = crPoint3(sum / static_cast<float>(poly.fVerts.size()));
    for (const crPoint3& v : poly.fVerts)
        poly.fRadius = std::max(poly.fRadius, (v - poly.fCenter).Magnitude());
    if (poly.fVerts.size() >= 3) {
        poly.fNorm = ((poly.fVerts[1] - poly.fVerts[0]) % (poly.fVerts[2] - poly.fVerts[0]));
        poly.fNorm.Normalize();
        poly.fDist = -poly.fNorm.InnerProduct(poly.fVerts[0]);
    }
    return poly;
}

// A square of half size h about c in the plane z = c.z, facing -z (an eye
// at smaller z) or, with away, facing +z.
inline voCullPoly Square(const crPoint3& c, float h, uint32_t flags = voCullPoly::kNone,
                         bool away = false) {
    std::vector<crPoint3> v = {c + crVector3(-h, -h, 0), c + crVector3(-h, h, 0),
                               c + crVector3(h, h, 0), c + crVector3(h, -h, 0)};
    if (away)
        std::swap(v[1], v[3]);
    return MakeCullPoly(v, flags);
}

} // namespace test
