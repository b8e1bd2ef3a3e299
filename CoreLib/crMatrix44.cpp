/*
 * Builds, multiplies, inverts and streams 4x4 transforms, with kIsIdent deciding which paths skip
 * the arithmetic. Construction and Reset set that flag, so the builders clear it after writing
 * their elements; left on, it would make products and transforms ignore what was written. Both
 * product variants hand flagged operands to IIdentityProduct before doing any arithmetic. The
 * frame and camera builders share small helpers that fill rows or columns and leave the flag to
 * their caller. Results that go to an out pointer are finished in a local first, so out may be the
 * source matrix itself.
 */
#include "CoreLib/crMatrix44.h"

#include "CoreLib/crStream.h"

#include <cmath>

namespace {

// Constant-initialised, so it is valid before any dynamic initialiser runs.
constinit const crMatrix44 kIdentity;

// The shared part of both product variants: flagged operands make copies.
// Returns true when it has written the product.
inline bool IIdentityProduct(const crMatrix44& a, const crMatrix44& b, crMatrix44& out) {
    bool aIdent = (a.fFlags & crMatrix44::kIsIdent) != 0;
    bool bIdent = (b.fFlags & crMatrix44::kIsIdent) != 0;
    if (aIdent && bIdent) {
        out = kIdentity;
        return true;
    }
    if (aIdent) {
        out = b;
        return true;
    }
    if (bIdent) {
        out = a;
        return true;
    }
    // Here out is untouched, and the caller has to fill it.
    return false;
}

} // namespace

// Chosen before the ordinary static initialisers of other files run, so
// that matrices built during static initialisation can already be multiplied.
crCpuFunctionDispatcher<crMatrix44(const crMatrix44&, const crMatrix44&)> crMatrix44::mat_mult
    __attribute__((init_priority(1000))) (&crMatrix44::mult_fpu, &crMatrix44::mult_sse3);

const crMatrix44& crMatrix44::IdentityMatrix() {
    return kIdentity;
}

crMatrix44& crMatrix44::Reset() {
    *this = kIdentity;
    return *this;
}

bool crMatrix44::IsIdentity() {
    bool ident = true;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            float& e = fMap[r][c];
            if (r == c) {
                // A NaN element fails both comparisons and so counts as not identity. On the
                // diagonal 0.999995 becomes exactly 1, while 1.00002 stays as it is and clears the
                // flag.
                if (e >= 0.99999f && e <= 1.00001f)
                    e = 1.f;
                else
                    ident = false;
            } else {
                if (e >= -0.00001f && e <= 0.00001f)
                    e = 0.f;
                else
                    ident = false;
            }
        }
    }
    if (ident)
        fFlags |= kIsIdent;
    else
        fFlags &= ~uint32_t(kIsIdent);
    return ident;
}

// The products add the four terms of each element in the same order, so the
// scalar and vector variants agree bit for bit (the build never contracts
// them into fused multiply-adds).
crMatrix44 crMatrix44::mult_fpu(const crMatrix44& a, const crMatrix44& b) {
    crMatrix44 out;
    if (IIdentityProduct(a, b, out))
        return out;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            out.fMap[r][c] = a.fMap[r][0] * b.fMap[0][c] + a.fMap[r][1] * b.fMap[1][c] +
                             a.fMap[r][2] * b.fMap[2][c] + a.fMap[r][3] * b.fMap[3][c];
        }
    }
    // out was constructed as the flagged identity, so the flag must go. It goes even when the
    // product happens to equal the identity; only a later IsIdentity call would find that out.
    out.fFlags = 0;
    return out;
}

// The vector variant; the arithmetic is IRowProducts', which operator*
// also inlines.
__attribute__((target("sse3"))) crMatrix44 crMatrix44::mult_sse3(const crMatrix44& a,
                                                                 const crMatrix44& b) {
    // One flagged operand is enough for IIdentityProduct to write the result, so its return value
    // needs no check here.
    if ((a.fFlags | b.fFlags) & kIsIdent) {
        crMatrix44 out;
        IIdentityProduct(a, b, out);
        return out;
    }
    return IRowProducts(a, b);
}

crMatrix44 crMatrix44::IMatrixMul34(const crMatrix44& a, const crMatrix44& b) {
    crMatrix44 out;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            out.fMap[r][c] = a.fMap[r][0] * b.fMap[0][c] + a.fMap[r][1] * b.fMap[1][c] +
                             a.fMap[r][2] * b.fMap[2][c];
        }
        // With b's bottom row taken as (0, 0, 0, 1), a's own translation is simply added. Two pure
        // x translations of 2 and 3 give 1 * 3 + 2 = 5.
        out.fMap[r][3] = a.fMap[r][0] * b.fMap[0][3] + a.fMap[r][1] * b.fMap[1][3] +
                         a.fMap[r][2] * b.fMap[2][3] + a.fMap[r][3];
    }
    out.fMap[3][0] = out.fMap[3][1] = out.fMap[3][2] = 0.f;
    out.fMap[3][3] = 1.f;
    out.fFlags = 0;
    return out;
}

bool crMatrix44::Compare(const crMatrix44& other, float tolerance) const {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            // The negated test makes a NaN difference count as unequal. Because the comparison is
            // strict, a tolerance of 0 matches nothing, not even the matrix itself. Flags are not
            // compared.
            if (!(std::fabs(fMap[r][c] - other.fMap[r][c]) < tolerance))
                return false;
        }
    }
    return true;
}

crMatrix44& crMatrix44::MakeTranslateMat(const crVector3& translate) {
    Reset();
    fMap[0][3] = translate.fX;
    fMap[1][3] = translate.fY;
    fMap[2][3] = translate.fZ;
    // Reset has just set the flag. It is cleared even for a zero translation, which costs later
    // products the full arithmetic but not their result.
    fFlags = 0;
    return *this;
}

crMatrix44& crMatrix44::MakeScaleMat(const crVector3& scale) {
    Reset();
    fMap[0][0] = scale.fX;
    fMap[1][1] = scale.fY;
    fMap[2][2] = scale.fZ;
    fFlags = 0;
    return *this;
}

// A column is where the transform sends that unit axis, scale included. An axis outside 0..2 gives
// the zero vector.
crVector3 crMatrix44::GetAxis(int axis) const {
    if (axis < 0 || axis > 2)
        return crVector3();
    return crVector3(fMap[0][axis], fMap[1][axis], fMap[2][axis]);
}

crMatrix44& crMatrix44::SetRotate(int axis, float radians) {
    // Scripts pass any integer here; an axis that names no row of the
    // rotation must not reach the element writes below.
    int c1, c2;
    switch (axis) {
    case 0:
        c1 = 1;
        c2 = 2;
        break;
    case 1:
        c1 = 0;
        c2 = 2;
        break;
    case 2:
        c1 = 0;
        c2 = 1;
        break;
    default:
        return *this;
    }
    float c = std::cos(radians);
    float s = std::sin(radians);
    // Only these four elements change, so a rotation already present is not composed with the new
    // one, and the translation stays. From the identity, axis 2 and pi/2 send (1, 0, 0) to (0, -1,
    // 0).
    fMap[c1][c1] = c;
    fMap[c2][c2] = c;
    fMap[c1][c2] = s;
    fMap[c2][c1] = -s;
    NotIdentity();
    return *this;
}

namespace {

// Fills the upper 3x3 part only; the last column, the bottom row and the flag remain the caller's
// task.
void ISetColumns(crMatrix44& m, const crVector3& c0, const crVector3& c1, const crVector3& c2) {
    for (int r = 0; r < 3; r++) {
        m.fMap[r][0] = c0[r];
        m.fMap[r][1] = c1[r];
        m.fMap[r][2] = c2[r];
    }
}

// With unit, mutually perpendicular vectors as rows, the matrix measures a point along each of
// them, which is the world to camera direction; ISetColumns gives the reverse.
void ISetRows(crMatrix44& m, const crVector3& r0, const crVector3& r1, const crVector3& r2) {
    for (int c = 0; c < 3; c++) {
        m.fMap[0][c] = r0[c];
        m.fMap[1][c] = r1[c];
        m.fMap[2][c] = r2[c];
    }
}

// Needed where a builder writes over a matrix without Reset, since its bottom row may hold
// anything.
void ISetBottomRow(crMatrix44& m) {
    m.fMap[3][0] = m.fMap[3][1] = m.fMap[3][2] = 0.f;
    m.fMap[3][3] = 1.f;
}

} // namespace

// Each cross product is perpendicular to both its operands, which squares up the frame even if up
// is not at right angles to the line. From (0, -1, 0) to the origin with up (0, 0, 1), d is (0,
// -1, 0), r is (1, 0, 0) and u is (0, 0, -1). If up is parallel to the line and r comes out zero,
// Normalize leaves it so and columns 0 and 2 are zero.
crMatrix44& crMatrix44::Make(const crPoint3& from, const crPoint3& at, const crVector3& up) {
    crVector3 d = (from - at).Normalize();
    crVector3 r = (up % d).Normalize();
    crVector3 u = (r % d).Normalize();
    ISetColumns(*this, r, d, u);
    fMap[0][3] = from.fX;
    fMap[1][3] = from.fY;
    fMap[2][3] = from.fZ;
    ISetBottomRow(*this);
    fFlags = 0;
    return *this;
}

crMatrix44& crMatrix44::MakeUpPreserving(const crPoint3& from, const crPoint3& at,
                                         const crVector3& up) {
    MakeTranslateMat(crVector3(from));
    crVector3 u = crVector3(up).Normalize();
    crVector3 r = (up % (at - from)).Normalize();
    // f points from at back towards from, without its part along up, so the object stays upright
    // even when at is higher or lower.
    crVector3 f = (u % r).Normalize();
    ISetColumns(*this, r, f, u);
    NotIdentity();
    return *this;
}

crMatrix44& crMatrix44::MakeCamera(const crPoint3& from, const crPoint3& at, const crVector3& up) {
    crVector3 f = (at - from).Normalize();
    crVector3 r = (up % f).Normalize();
    crVector3 u = (f % r).Normalize();

    crMatrix44 rot;
    // r is negated so that camera +X is the viewer's right: looking along +Y with +Z up, r is (-1,
    // 0, 0) and the row becomes (1, 0, 0). The frame is therefore mirrored, and GetParity reports
    // true for it.
    ISetRows(rot, -r, u, f);
    rot.fFlags = 0;

    crMatrix44 trans;
    // As the right operand this applies first, moving the eye to the origin before rot turns the
    // world about it.
    trans.MakeTranslateMat(crVector3(-from.fX, -from.fY, -from.fZ));

    *this = rot * trans;
    return *this;
}

void crMatrix44::MakeCameraMatrices(const crPoint3& from, const crPoint3& at, const crVector3& up,
                                    crMatrix44& worldToCamera, crMatrix44& cameraToWorld) {
    // f keeps the length of at - from. At distance 1, which MakeEnvMapMatrices passes, the two
    // results are inverses of each other up to rounding.
    crVector3 f = at - from;
    crVector3 r = (f % up).Normalize();
    crVector3 u = (r % f).Normalize();

    ISetRows(worldToCamera, r, u, f);
    // These terms send from to the camera origin. With f = (0, 1, 0) and from = (0, 5, 0) the last
    // one is -5, so the point (0, 7, 0) gets depth 2.
    worldToCamera.fMap[0][3] = -r.InnerProduct(from);
    worldToCamera.fMap[1][3] = -u.InnerProduct(from);
    worldToCamera.fMap[2][3] = -f.InnerProduct(from);
    ISetBottomRow(worldToCamera);
    worldToCamera.fFlags = 0;

    ISetColumns(cameraToWorld, r, u, f);
    cameraToWorld.fMap[0][3] = from.fX;
    cameraToWorld.fMap[1][3] = from.fY;
    cameraToWorld.fMap[2][3] = from.fZ;
    ISetBottomRow(cameraToWorld);
    cameraToWorld.fFlags = 0;
}

void crMatrix44::MakeEnvMapMatrices(const crPoint3& pos, crMatrix44* worldToCameras,
                                    crMatrix44* cameraToWorlds) {
    struct Face {
        crVector3 look;
        crVector3 up;
    };
    // Each up is perpendicular to its look. The two Z faces cannot use Z as up, because the cross
    // product for r would be zero.
    static const Face kFaces[6] = {
        {crVector3(-1.f, 0.f, 0.f), crVector3(0.f, 0.f, 1.f)},
        {crVector3(1.f, 0.f, 0.f), crVector3(0.f, 0.f, 1.f)},
        {crVector3(0.f, 1.f, 0.f), crVector3(0.f, 0.f, 1.f)},
        {crVector3(0.f, -1.f, 0.f), crVector3(0.f, 0.f, 1.f)},
        {crVector3(0.f, 0.f, 1.f), crVector3(0.f, -1.f, 0.f)},
        {crVector3(0.f, 0.f, -1.f), crVector3(0.f, 1.f, 0.f)},
    };
    for (int i = 0; i < 6; i++)
        MakeCameraMatrices(pos, pos + kFaces[i].look, kFaces[i].up, worldToCameras[i],
                           cameraToWorlds[i]);
}

crVector3 crMatrix44::RemoveScale() {
    crVector3 lengths;
    for (int r = 0; r < 3; r++) {
        float len =
            std::sqrt(fMap[r][0] * fMap[r][0] + fMap[r][1] * fMap[r][1] + fMap[r][2] * fMap[r][2]);
        // Row lengths are the scale factors when the scale was applied after the rotation. A row
        // (0, 3, 4) gives 5 and becomes (0, 0.6, 0.8); its translation element is not divided. The
        // flag can stay as it is, since a flagged identity has unit rows and does not change.
        lengths[r] = len;
        // A zero row has no direction to keep; dividing it would fill the
        // matrix with NaN.
        if (len == 0.f)
            continue;
        fMap[r][0] /= len;
        fMap[r][1] /= len;
        fMap[r][2] /= len;
    }
    return lengths;
}

float crMatrix44::GetDeterminant() const {
    const float(&m)[4][4] = fMap;
    // Cofactor expansion along row 0, the 3x3 minors from 2x2 minors of
    // rows 2 and 3.
    float s0 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    float s1 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    float s2 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    float s3 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    float s4 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    float s5 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    // Each 2x2 minor serves two of the four cofactors, which is why they are computed beforehand.
    float c0 = m[1][1] * s0 - m[1][2] * s1 + m[1][3] * s2;
    float c1 = m[1][0] * s0 - m[1][2] * s3 + m[1][3] * s4;
    float c2 = m[1][0] * s1 - m[1][1] * s3 + m[1][3] * s5;
    float c3 = m[1][0] * s2 - m[1][1] * s4 + m[1][2] * s5;
    return m[0][0] * c0 - m[0][1] * c1 + m[0][2] * c2 - m[0][3] * c3;
}

namespace {

float IDet3(float a0, float a1, float a2, float b0, float b1, float b2, float c0, float c1,
            float c2) {
    return a0 * (b1 * c2 - b2 * c1) - a1 * (b0 * c2 - b2 * c0) + a2 * (b0 * c1 - b1 * c0);
}

} // namespace

crMatrix44* crMatrix44::GetAdjoint(crMatrix44* out) const {
    crMatrix44 adj;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            // The minor without row r and column c.
            float minor[9];
            int k = 0;
            for (int i = 0; i < 4; i++) {
                if (i == r)
                    continue;
                for (int j = 0; j < 4; j++) {
                    if (j == c)
                        continue;
                    minor[k++] = fMap[i][j];
                }
            }
            // The loops collected the nine remaining elements row by row, the order IDet3 expects.
            float cof = IDet3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6],
                              minor[7], minor[8]);
            // The adjoint is the transposed cofactor matrix.
            adj.fMap[c][r] = ((r + c) & 1) ? -cof : cof;
        }
    }
    adj.fFlags = 0;
    *out = adj;
    return out;
}

crMatrix44* crMatrix44::GetInverse(crMatrix44* out) const {
    float det = GetDeterminant();
    // Only an exact 0 is refused, because small determinants are normal for small scales: a
    // uniform scale of 0.001 has about 1e-9 and still inverts.
    if (det == 0.f) {
        out->Reset();
        return out;
    }
    crMatrix44 adj;
    GetAdjoint(&adj);
    // For a uniform scale of 2 the determinant is 8 and the adjoint's diagonal is (4, 4, 4, 8), so
    // the inverse has (0.5, 0.5, 0.5, 1).
    float inv = 1.f / det;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++)
            adj.fMap[r][c] *= inv;
    }
    *out = adj;
    return out;
}

crMatrix44* crMatrix44::GetTranspose(crMatrix44* out) const {
    crMatrix44 t;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++)
            t.fMap[r][c] = fMap[c][r];
    }
    // t was constructed with the flag set, so it must take this matrix's state; a transposed
    // identity is still the identity.
    t.fFlags = fFlags & kIsIdent;
    *out = t;
    return out;
}

bool crMatrix44::GetParity() const {
    if (fFlags & kIsIdent)
        return false;
    float det = IDet3(fMap[0][0], fMap[0][1], fMap[0][2], fMap[1][0], fMap[1][1], fMap[1][2],
                      fMap[2][0], fMap[2][1], fMap[2][2]);
    // Mirroring one axis, as scale (-1, 1, 1) does, gives a negative value; mirroring two gives a
    // positive one and false. A flattened matrix with determinant 0 also gives false.
    return det < 0.f;
}

void crMatrix44::Read(crStream* stream) {
    if (stream->ReadByte() == 0) {
        Reset();
        return;
    }
    stream->ReadLEFloat(16, &fMap[0][0]);
    // fFlags still describes the contents from before the read. Without this call, reading into a
    // newly constructed matrix would leave it flagged, and products would ignore the elements just
    // loaded.
    IsIdentity();
}

void crMatrix44::Write(crStream* stream) {
    // This runs before the byte is chosen, so a matrix that is the identity but unflagged is also
    // written in the short form.
    if (IsIdentity()) {
        stream->WriteByte(0);
        return;
    }
    stream->WriteByte(1);
    stream->WriteLEFloat(16, &fMap[0][0]);
}

void crMatrix44::Write(crStream* stream) const {
    // The copy is not const, so the call below picks the snapping overload; calling Write on this
    // object would recurse without end.
    crMatrix44 copy = *this;
    copy.Write(stream);
}
