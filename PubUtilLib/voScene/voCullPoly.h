// voCullPoly: one planar polygon of an occluder, in the space its list
// belongs to (world for the polygons handed to the pipeline, local for a
// mobile occluder's own copy). Occluders make and own them; the pipeline's
// cull tree only borrows them for the frame in which they were submitted.
//
// A hole is a window cut into an occluder: it takes part only when seen
// from behind its plane. fClipped is scratch of the cull tree and is never
// stored.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crGeometry3.h"

#include <cstdint>
#include <vector>

class voCullPoly {
public:
    enum : uint32_t {
        kNone = 0x0,
        kHole = 0x1,     // a hole in the occluder
        kTwoSided = 0x2, // occludes from both sides
    };

    bool IsHole() const { return (fFlags & kHole) != 0; }
    bool IsTwoSided() const { return (fFlags & kTwoSided) != 0; }

    uint32_t fFlags = kNone;
    crBitVector fClipped;         // edge i lies on a plane already in the tree
    std::vector<crPoint3> fVerts; // in order; the last closes to the first
    crVector3 fNorm;
    float fDist = 0.f; // fNorm . p + fDist is 0 on the plane, positive in front
    crPoint3 fCenter;
    float fRadius = 0.f; // of a sphere about fCenter holding every vertex
};
