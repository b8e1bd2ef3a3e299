// voClosest: closest points between points, lines and segments, for the
// volume tests that need the distance from something to an axis (cones and
// cylinders).
//
// Stateless. A line is given as a start point and a direction; a segment is
// the part of that line from the start (parameter 0) to start + direction
// (parameter 1). A direction shorter than sqrt(0.00001) counts as no
// direction at all, and the start point stands in for the whole line.
#pragma once

#include "CoreLib/crGeometry3.h"

#include <cstdint>

// Which ends a search is clamped at, and (as results) which end a point was
// clamped to. Index 0 names the first line of a pair, 1 the second; the
// single-line search uses the bits of line 1.
enum voClosestClampFlags : uint32_t {
    kClampLower0 = 0x1,
    kClampUpper0 = 0x2,
    kClamp0 = kClampLower0 | kClampUpper0,
    kClampLower1 = 0x4,
    kClampLower = kClampLower0 | kClampLower1,
    kClampUpper1 = 0x8,
    kClampUpper = kClampUpper0 | kClampUpper1,
    kClamp1 = kClampLower1 | kClampUpper1,
    kClamp = kClamp0 | kClamp1
};

class voClosest {
public:
    // The point of the line start + t * dir nearest to point, written to
    // closest. The lower end is always clamped (t < 0 gives the start and
    // kClampLower1); the upper end only when flags hold kClampUpper1 (then t
    // > 1 gives start + dir and kClampUpper1). Returns 0 when nothing was
    // clamped, kClamp for a degenerate direction.
    static uint32_t PointOnLine(const crPoint3& point, const crPoint3& start, const crVector3& dir,
                                crPoint3& closest, uint32_t flags);

    // The closest pair of points cp on the segment p + s * u and cq on the
    // segment q + t * v, s and t in [0, 1]. Parallel segments give one pair
    // of the many; degenerate directions fall back to the start points.
    static void PointsOnLines(const crPoint3& p, const crVector3& u, const crPoint3& q,
                              const crVector3& v, crPoint3& cp, crPoint3& cq, uint32_t flags);
};
