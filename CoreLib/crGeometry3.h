// Points, vectors and planes: the value types of all geometry.
//
// crScalarTriple holds three floats; crPoint3 (a position) and crVector3 (a
// direction or displacement) add no field. They stay separate types so that a
// matrix can move a point by its translation and leave a vector's position
// alone, and so that point - point gives a vector while point + vector gives a
// point. Plain values: copied freely, owned by whoever holds them, never
// shared between threads while one of them writes.
//
// The stream record of every triple is three little-endian 32-bit floats,
// x, y, z.
#pragma once

#include <cmath>

class crStream;

struct crScalarTriple {
    float fX = 0.f;
    float fY = 0.f;
    float fZ = 0.f;

    constexpr crScalarTriple() = default;
    constexpr crScalarTriple(float x, float y, float z) : fX(x), fY(y), fZ(z) {}

    void Set(float x, float y, float z) {
        fX = x;
        fY = y;
        fZ = z;
    }

    // Component access by axis number 0..2 (any other number reads z).
    float& operator[](int axis) { return axis == 0 ? fX : (axis == 1 ? fY : fZ); }
    float operator[](int axis) const { return axis == 0 ? fX : (axis == 1 ? fY : fZ); }

    // Length and dot product.
    float MagnitudeSquared() const { return fX * fX + fY * fY + fZ * fZ; }
    float Magnitude() const { return std::sqrt(MagnitudeSquared()); }
    float InnerProduct(const crScalarTriple& o) const { return fX * o.fX + fY * o.fY + fZ * o.fZ; }

    // Exact component comparison.
    bool operator==(const crScalarTriple& o) const {
        return fX == o.fX && fY == o.fY && fZ == o.fZ;
    }
    bool operator!=(const crScalarTriple& o) const { return !(*this == o); }

    // Stream record: x, y, z.
    void Read(crStream* stream);
    void Write(crStream* stream) const;
};

// A direction or displacement.
struct crVector3 : public crScalarTriple {
    constexpr crVector3() = default;
    constexpr crVector3(float x, float y, float z) : crScalarTriple(x, y, z) {}
    constexpr explicit crVector3(const crScalarTriple& t) : crScalarTriple(t) {}

    crVector3 operator+(const crVector3& o) const {
        return crVector3(fX + o.fX, fY + o.fY, fZ + o.fZ);
    }
    crVector3 operator-(const crVector3& o) const {
        return crVector3(fX - o.fX, fY - o.fY, fZ - o.fZ);
    }
    crVector3 operator-() const { return crVector3(-fX, -fY, -fZ); }
    crVector3 operator*(float s) const { return crVector3(fX * s, fY * s, fZ * s); }
    crVector3 operator/(float s) const { return crVector3(fX / s, fY / s, fZ / s); }
    crVector3& operator+=(const crVector3& o) {
        fX += o.fX;
        fY += o.fY;
        fZ += o.fZ;
        return *this;
    }
    crVector3& operator-=(const crVector3& o) {
        fX -= o.fX;
        fY -= o.fY;
        fZ -= o.fZ;
        return *this;
    }
    crVector3& operator*=(float s) {
        fX *= s;
        fY *= s;
        fZ *= s;
        return *this;
    }

    // Cross product.
    crVector3 operator%(const crVector3& b) const {
        return crVector3(fY * b.fZ - fZ * b.fY, fZ * b.fX - fX * b.fZ, fX * b.fY - fY * b.fX);
    }

    // Scales to unit length; a vector of length exactly 0 is left unchanged.
    crVector3& Normalize() {
        float len = Magnitude();
        if (len != 0.f) {
            float inv = 1.f / len;
            fX *= inv;
            fY *= inv;
            fZ *= inv;
        }
        return *this;
    }
};

inline crVector3 operator*(float s, const crVector3& v) {
    return v * s;
}

// A position.
struct crPoint3 : public crScalarTriple {
    constexpr crPoint3() = default;
    constexpr crPoint3(float x, float y, float z) : crScalarTriple(x, y, z) {}
    constexpr explicit crPoint3(const crScalarTriple& t) : crScalarTriple(t) {}

    crPoint3 operator+(const crVector3& v) const {
        return crPoint3(fX + v.fX, fY + v.fY, fZ + v.fZ);
    }
    crPoint3 operator-(const crVector3& v) const {
        return crPoint3(fX - v.fX, fY - v.fY, fZ - v.fZ);
    }
    crVector3 operator-(const crPoint3& p) const {
        return crVector3(fX - p.fX, fY - p.fY, fZ - p.fZ);
    }
    // Sums and scalings of points serve centres and blends.
    crPoint3 operator+(const crPoint3& p) const {
        return crPoint3(fX + p.fX, fY + p.fY, fZ + p.fZ);
    }
    crPoint3 operator*(float s) const { return crPoint3(fX * s, fY * s, fZ * s); }
    crPoint3 operator/(float s) const { return crPoint3(fX / s, fY / s, fZ / s); }
    crPoint3& operator+=(const crVector3& v) {
        fX += v.fX;
        fY += v.fY;
        fZ += v.fZ;
        return *this;
    }
    crPoint3& operator-=(const crVector3& v) {
        fX -= v.fX;
        fY -= v.fY;
        fZ -= v.fZ;
        return *this;
    }
    crPoint3& operator*=(float s) {
        fX *= s;
        fY *= s;
        fZ *= s;
        return *this;
    }
};

inline crPoint3 operator*(float s, const crPoint3& p) {
    return p * s;
}

// A pair of floats; the bounds use it as a (minimum, maximum) range.
struct crPoint2 {
    float fX = 0.f;
    float fY = 0.f;

    constexpr crPoint2() = default;
    constexpr crPoint2(float x, float y) : fX(x), fY(y) {}
};

// Four floats; a mouse mapping keeps its screen box in one as (x minimum,
// x maximum, y minimum, y maximum).
struct crPoint4 {
    float fX = 0.f;
    float fY = 0.f;
    float fZ = 0.f;
    float fW = 0.f;

    constexpr crPoint4() = default;
    constexpr crPoint4(float x, float y, float z, float w) : fX(x), fY(y), fZ(z), fW(w) {}
};

// The plane of points x with fN . x + fD = 0.
struct crPlane3 {
    crVector3 fN;
    float fD = 0.f;

    constexpr crPlane3() = default;
    constexpr crPlane3(const crVector3& n, float d) : fN(n), fD(d) {}
};
