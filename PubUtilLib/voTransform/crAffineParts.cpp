/*
 * Rebuilds a matrix or its inverse from stored parts and streams the parts as fifteen floats. Both
 * composers turn the two quaternions into 3x3 arrays, fold the stretch into one symmetric matrix,
 * multiply, apply the sign, and let IWrite add the translation column.
 */
#include "voTransform/crAffineParts.h"

#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"

namespace {

using Mat3 = float[3][3];

void IRotation(const crQuat& q, Mat3 out) {
    crMatrix44 m;
    q.MakeMatrix(&m);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            out[r][c] = m.fMap[r][c];
}

// out must be a different array from a and b, which are still read while it fills.
void IMul(const Mat3 a, const Mat3 b, Mat3 out) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

// U diag(k) U^T.
void IStretch(const Mat3 u, const crVector3& k, Mat3 out) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            out[r][c] =
                u[r][0] * k.fX * u[c][0] + u[r][1] * k.fY * u[c][1] + u[r][2] * k.fZ * u[c][2];
}

void IWrite(const Mat3 m, const crVector3& t, crMatrix44* out) {
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            out->fMap[r][c] = m[r][c];
        out->fMap[r][3] = t[r];
    }
    out->fMap[3][0] = out->fMap[3][1] = out->fMap[3][2] = 0.f;
    out->fMap[3][3] = 1.f;
    out->NotIdentity();
}

float IReciprocal(float k) {
    return k != 0.f ? 1.f / k : 1.f;
}

} // namespace

crAffineParts::crAffineParts(const gemAffineParts& parts)
    : fT(parts.t.x, parts.t.y, parts.t.z), fQ(parts.q.x, parts.q.y, parts.q.z, parts.q.w),
      fU(parts.u.x, parts.u.y, parts.u.z, parts.u.w), fK(parts.k.x, parts.k.y, parts.k.z),
      fF(parts.f) {}

void crAffineParts::ComposeMatrix(crMatrix44* out) const {
    Mat3 r, u, s, m;
    IRotation(fQ, r);
    IRotation(fU, u);
    IStretch(u, fK, s);
    IMul(r, s, m);
    // Negates only the 3x3 part; the translation lies outside the sign.
    if (fF < 0.f) {
        for (auto& row : m)
            for (float& e : row)
                e = -e;
    }
    IWrite(m, fT, out);
}

void crAffineParts::ComposeInverseMatrix(crMatrix44* out) const {
    Mat3 rt, u, s, m;
    // The conjugate inverts the rotation only while fQ has unit length.
    IRotation(fQ.Conjugate(), rt);
    IRotation(fU, u);
    crVector3 inv(IReciprocal(fK.fX), IReciprocal(fK.fY), IReciprocal(fK.fZ));
    IStretch(u, inv, s);
    // Inverting a product reverses it: (R S)^-1 = S^-1 R^T.
    IMul(s, rt, m);
    if (fF < 0.f) {
        for (auto& row : m)
            for (float& e : row)
                e = -e;
    }
    // Uses m after the sign flip. With no rotation, stretch 2 and fT (4, 0, 0), t.x is -(0.5 * 4)
    // = -2.
    crVector3 t;
    for (int i = 0; i < 3; i++)
        t[i] = -(m[i][0] * fT.fX + m[i][1] * fT.fY + m[i][2] * fT.fZ);
    IWrite(m, t, out);
}

void crAffineParts::Read(crStream* stream) {
    fT.Read(stream);
    fQ.Read(stream);
    fU.Read(stream);
    fK.Read(stream);
    fF = stream->ReadLEFloat();
}

// Field order must match Read, as the record carries no tags.
void crAffineParts::Write(crStream* stream) const {
    fT.Write(stream);
    fQ.Write(stream);
    fU.Write(stream);
    fK.Write(stream);
    stream->WriteLEFloat(fF);
}
