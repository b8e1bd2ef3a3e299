// crQuat: a rotation as a quaternion, the vector part first (fX, fY, fZ) and
// the scalar part last (fW).
//
// Products follow the Hamilton rule. MakeMatrix gives the matrix of q v q*
// for column vectors; Rotate turns the other way (q^-1 v q), as its callers
// expect. A plain value type; a new quaternion is the identity (0, 0, 0, 1).
// Stream record: x, y, z, w as little-endian 32-bit floats.
#pragma once

#include "CoreLib/crGeometry3.h"

class crStream;
struct crMatrix44;

struct crQuat {
    float fX = 0.f;
    float fY = 0.f;
    float fZ = 0.f;
    float fW = 1.f;

    constexpr crQuat() = default;
    constexpr crQuat(float x, float y, float z, float w) : fX(x), fY(y), fZ(z), fW(w) {}

    void Set(float x, float y, float z, float w) {
        fX = x;
        fY = y;
        fZ = z;
        fW = w;
    }
    void Identity() { Set(0.f, 0.f, 0.f, 1.f); }

    // Arithmetic.
    crQuat operator*(const crQuat& b) const; // Hamilton product
    crQuat operator+(const crQuat& b) const {
        return crQuat(fX + b.fX, fY + b.fY, fZ + b.fZ, fW + b.fW);
    }
    crQuat operator-(const crQuat& b) const {
        return crQuat(fX - b.fX, fY - b.fY, fZ - b.fZ, fW - b.fW);
    }
    crQuat operator*(float s) const { return crQuat(fX * s, fY * s, fZ * s, fW * s); }
    crQuat Conjugate() const { return crQuat(-fX, -fY, -fZ, fW); }
    float Dot(const crQuat& b) const { return fX * b.fX + fY * b.fY + fZ * b.fZ + fW * b.fW; }
    float MagnitudeSquared() const { return Dot(*this); }
    bool operator==(const crQuat& b) const {
        return fX == b.fX && fY == b.fY && fZ == b.fZ && fW == b.fW;
    }
    bool operator!=(const crQuat& b) const { return !(*this == b); }

    // Normalisation. A zero quaternion has no rotation to keep and becomes
    // the identity rather than four NaNs.
    void Normalize();
    // Only divides when the squared length is not exactly 1.
    void NormalizeIfNeeded();

    // Conversions to and from matrices.
    void MakeMatrix(crMatrix44* out) const;
    // The vector part of q^-1 (v, 0) q. A zero quaternion (too short to
    // invert) leaves v unchanged.
    crPoint3 Rotate(const crScalarTriple& v) const;
    // The rotation part of m.
    void SetFromMatrix(const crMatrix44& m);
    // The rotation part of m by Shoemake's method.
    static crQuat QuatFromMatrix44(const crMatrix44& m);

    // Spherical interpolation from a (t = 0) to b (t = 1) along the shorter
    // arc, with spin extra half turns; not renormalised.
    void SetFromSlerp(const crQuat& a, const crQuat& b, float t, int spin = 0);

    // Stream record: x, y, z, w.
    void Read(crStream* stream);
    void Write(crStream* stream) const;
};
