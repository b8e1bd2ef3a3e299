// Checks that every value the physics layer hands to Bullet must pass. One
// non-finite number in a pose or velocity spreads through the solver to every
// body it touches, and into the broadphase of its world.
#pragma once

#include <LinearMath/btTransform.h>

#include <cmath>

namespace voPXValidate {

inline bool IsFinite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Finite, and the basis a rotation: rows of unit length at right angles and
// no mirror (within float rounding of a normalised quaternion).
inline bool IsValidPose(const btTransform& pose) {
    if (!IsFinite(pose.getOrigin()))
        return false;
    const btMatrix3x3& b = pose.getBasis();
    for (int i = 0; i < 3; ++i) {
        if (!IsFinite(b[i]) || std::fabs(b[i].length2() - 1.f) > 1e-3f)
            return false;
    }
    return std::fabs(b[0].dot(b[1])) < 1e-3f && std::fabs(b[0].dot(b[2])) < 1e-3f &&
           std::fabs(b[1].dot(b[2])) < 1e-3f && b.determinant() > 0.f;
}

} // namespace voPXValidate
