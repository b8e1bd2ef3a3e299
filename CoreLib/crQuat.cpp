#include "CoreLib/crQuat.h"

#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"

#include <cmath>
#include <limits>
#include <numbers>

crQuat crQuat::operator*(const crQuat& b) const {
    return crQuat(fW * b.fX + fX * b.fW + fY * b.fZ - fZ * b.fY,
                  fW * b.fY + fY * b.fW + fZ * b.fX - fX * b.fZ,
                  fW * b.fZ + fZ * b.fW + fX * b.fY - fY * b.fX,
                  fW * b.fW - fX * b.fX - fY * b.fY - fZ * b.fZ);
}

void crQuat::Normalize() {
    float len = std::sqrt(MagnitudeSquared());
    if (len == 0.f) {
        Identity();
        return;
    }
    fX /= len;
    fY /= len;
    fZ /= len;
    fW /= len;
}

void crQuat::NormalizeIfNeeded() {
    float len2 = MagnitudeSquared();
    if (len2 == 1.f)
        return;
    if (len2 == 0.f) {
        Identity();
        return;
    }
    float inv = static_cast<float>(1.0 / std::sqrt(static_cast<double>(len2)));
    fX *= inv;
    fY *= inv;
    fZ *= inv;
    fW *= inv;
}

void crQuat::MakeMatrix(crMatrix44* out) const {
    float xx = fX * fX, yy = fY * fY, zz = fZ * fZ;
    float xy = fX * fY, xz = fX * fZ, yz = fY * fZ;
    float wx = fW * fX, wy = fW * fY, wz = fW * fZ;
    float(&m)[4][4] = out->fMap;
    m[0][0] = 1.f - 2.f * yy - 2.f * zz;
    m[0][1] = 2.f * xy - 2.f * wz;
    m[0][2] = 2.f * xz + 2.f * wy;
    m[1][0] = 2.f * xy + 2.f * wz;
    m[1][1] = 1.f - 2.f * xx - 2.f * zz;
    m[1][2] = 2.f * yz - 2.f * wx;
    m[2][0] = 2.f * xz - 2.f * wy;
    m[2][1] = 2.f * yz + 2.f * wx;
    m[2][2] = 1.f - 2.f * xx - 2.f * yy;
    m[0][3] = m[1][3] = m[2][3] = 0.f;
    m[3][0] = m[3][1] = m[3][2] = 0.f;
    m[3][3] = 1.f;
    out->NotIdentity();
}

crPoint3 crQuat::Rotate(const crScalarTriple& v) const {
    float len2 = MagnitudeSquared();
    // A zero quaternion (or one so short that 1 / |q|^2 overflows) has no
    // rotation to apply; as in Normalize it stands for the identity, so the
    // vector comes back unchanged instead of as three NaNs.
    if (len2 < std::numeric_limits<float>::min())
        return crPoint3(v.fX, v.fY, v.fZ);
    crQuat inv = Conjugate() * (1.f / len2);
    crQuat r = inv * crQuat(v.fX, v.fY, v.fZ, 0.f) * *this;
    return crPoint3(r.fX, r.fY, r.fZ);
}

void crQuat::SetFromMatrix(const crMatrix44& mat) {
    const float(&m)[4][4] = mat.fMap;
    float w2 = (1.f + m[0][0] + m[1][1] + m[2][2]) * 0.25f;
    if (w2 > 1e-6f) {
        fW = std::sqrt(w2);
        float s = 1.f / (4.f * fW);
        fX = (m[2][1] - m[1][2]) * s;
        fY = (m[0][2] - m[2][0]) * s;
        fZ = (m[1][0] - m[0][1]) * s;
        return;
    }
    fW = 0.f;
    float x2 = -(m[1][1] + m[2][2]) * 0.5f;
    if (x2 > 1e-6f) {
        fX = std::sqrt(x2);
        fY = m[1][0] / (2.f * fX);
        fZ = m[2][0] / (2.f * fX);
        return;
    }
    fX = 0.f;
    float y2 = (1.f - m[2][2]) * 0.5f;
    if (y2 > 1e-6f) {
        fY = std::sqrt(y2);
        fZ = m[2][1] / (2.f * fY);
        return;
    }
    fY = 0.f;
    fZ = 1.f;
}

crQuat crQuat::QuatFromMatrix44(const crMatrix44& mat) {
    const float(&m)[4][4] = mat.fMap;
    crQuat q;
    float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace >= 0.f) {
        float s = std::sqrt(trace + 1.f);
        q.fW = s * 0.5f;
        float h = 0.5f / s;
        q.fX = (m[2][1] - m[1][2]) * h;
        q.fY = (m[0][2] - m[2][0]) * h;
        q.fZ = (m[1][0] - m[0][1]) * h;
        return q;
    }
    int axis = 0;
    if (m[1][1] > m[0][0])
        axis = 1;
    if (m[2][2] > m[axis][axis])
        axis = 2;
    if (axis == 0) {
        float s = std::sqrt(m[0][0] - (m[1][1] + m[2][2]) + 1.f);
        float h = 0.5f / s;
        q.fX = s * 0.5f;
        q.fY = (m[0][1] + m[1][0]) * h;
        q.fZ = (m[2][0] + m[0][2]) * h;
        q.fW = (m[2][1] - m[1][2]) * h;
    } else if (axis == 1) {
        float s = std::sqrt(m[1][1] - (m[0][0] + m[2][2]) + 1.f);
        float h = 0.5f / s;
        q.fY = s * 0.5f;
        q.fX = (m[0][1] + m[1][0]) * h;
        q.fZ = (m[1][2] + m[2][1]) * h;
        q.fW = (m[0][2] - m[2][0]) * h;
    } else {
        float s = std::sqrt(m[2][2] - (m[0][0] + m[1][1]) + 1.f);
        float h = 0.5f / s;
        q.fZ = s * 0.5f;
        q.fX = (m[2][0] + m[0][2]) * h;
        q.fY = (m[1][2] + m[2][1]) * h;
        q.fW = (m[1][0] - m[0][1]) * h;
    }
    return q;
}

void crQuat::SetFromSlerp(const crQuat& a, const crQuat& b, float t, int spin) {
    double c = a.Dot(b);
    double sign = 1.0;
    if (c < 0.0) {
        c = -c;
        sign = -1.0;
    }
    double wa, wb;
    if (1.0 - c < 1e-6) {
        // Nearly the same rotation: sin(theta) would vanish below.
        wa = 1.0 - t;
        wb = t;
    } else {
        double theta = std::acos(c);
        double phi = theta + spin * std::numbers::pi;
        double sinTheta = std::sin(theta);
        wa = std::sin(theta - t * phi) / sinTheta;
        wb = std::sin(t * phi) / sinTheta;
    }
    float fa = static_cast<float>(wa);
    float fb = static_cast<float>(sign * wb);
    Set(fa * a.fX + fb * b.fX, fa * a.fY + fb * b.fY, fa * a.fZ + fb * b.fZ, fa * a.fW + fb * b.fW);
}

void crQuat::Read(crStream* stream) {
    float v[4];
    stream->ReadLEFloat(4, v);
    Set(v[0], v[1], v[2], v[3]);
}

void crQuat::Write(crStream* stream) const {
    const float v[4] = {fX, fY, fZ, fW};
    stream->WriteLEFloat(4, v);
}
