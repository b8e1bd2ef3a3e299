// Conversions between the engine's points and vectors and Bullet's, for the
// simulation's own sources. Bullet keeps both as btVector3; the engine tells
// a point from a vector, so the way back names which one it makes.
#pragma once

#include "CoreLib/crGeometry3.h"

#include <LinearMath/btVector3.h>

inline btVector3 ToBt(const crScalarTriple& v) {
    return btVector3(v.fX, v.fY, v.fZ);
}

inline crPoint3 PointOf(const btVector3& v) {
    return crPoint3(v.x(), v.y(), v.z());
}

inline crVector3 VectorOf(const btVector3& v) {
    return crVector3(v.x(), v.y(), v.z());
}
