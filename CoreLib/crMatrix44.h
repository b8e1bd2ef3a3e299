// crMatrix44: the 4x4 transform of every object, camera and bound.
//
// Elements are fMap[row][column], stored row after row. Points and vectors
// are column vectors multiplied on the right (p' = M p), so the translation
// lives in the last column and A * B applies B first. Affine matrices keep
// the bottom row (0, 0, 0, 1); the point and vector transforms never read it.
//
// kIsIdent in fFlags is a promise that the matrix is the identity, which lets
// the very common untransformed object cost nothing: products with a flagged
// operand are copies and transforms by a flagged matrix return their input.
// Every operation that writes arbitrary elements clears it; only Reset,
// IsIdentity, Read and the products of flagged matrices set it.
//
// Every general product goes through mat_mult, chosen once at start-up from
// the processor's features; its SSE3 and portable variants give bit-identical
// results; operator* makes the SSE3 one inline. The rows are 16-byte aligned
// for whole-row loads. A plain value type, never shared by threads while written.
#pragma once

#include "CoreLib/crCpuId.h"
#include "CoreLib/crGeometry3.h"

#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

class crStream;

struct alignas(16) crMatrix44 {
    enum { kIsIdent = 0x1 };
    // The axes of a camera frame.
    enum { kRight = 0, kUp = 1, kView = 2 };

    float fMap[4][4];
    uint32_t fFlags;

    // A new matrix is the flagged identity.
    constexpr crMatrix44()
        : fMap{{1.f, 0.f, 0.f, 0.f},
               {0.f, 1.f, 0.f, 0.f},
               {0.f, 0.f, 1.f, 0.f},
               {0.f, 0.f, 0.f, 1.f}},
          fFlags(kIsIdent) {}

    // The process-wide flagged identity.
    static const crMatrix44& IdentityMatrix();

    // Identity handling.
    crMatrix44& Reset();
    void NotIdentity() { fFlags &= ~uint32_t(kIsIdent); }
    // Snaps elements within 0.00001 of the identity to exact 0 and 1 (even
    // when another element makes the answer false) and keeps kIsIdent in step.
    bool IsIdentity();

    // Products.
    // When the dispatcher holds the vector variant, the product of two
    // unflagged matrices is made here, inline, with that variant's own
    // arithmetic: a call costs about a tenth of the product itself, and the
    // caller's result is written in place. Flagged operands and the portable
    // variant go through the pointer.
    friend crMatrix44 operator*(const crMatrix44& a, const crMatrix44& b) {
#if defined(__SSE__)
        if (mat_mult.call == &mult_sse3 && !((a.fFlags | b.fFlags) & kIsIdent))
            return IRowProducts(a, b);
#endif
        return mat_mult.call(a, b);
    }
    // Points and vectors, inlined: bounds and shadows take several through
    // a matrix for every box.
    crPoint3 operator*(const crPoint3& p) const {
        if (fFlags & kIsIdent)
            return p;
        return crPoint3(fMap[0][0] * p.fX + fMap[0][1] * p.fY + fMap[0][2] * p.fZ + fMap[0][3],
                        fMap[1][0] * p.fX + fMap[1][1] * p.fY + fMap[1][2] * p.fZ + fMap[1][3],
                        fMap[2][0] * p.fX + fMap[2][1] * p.fY + fMap[2][2] * p.fZ + fMap[2][3]);
    }
    crVector3 operator*(const crVector3& v) const {
        if (fFlags & kIsIdent)
            return v;
        return crVector3(fMap[0][0] * v.fX + fMap[0][1] * v.fY + fMap[0][2] * v.fZ,
                         fMap[1][0] * v.fX + fMap[1][1] * v.fY + fMap[1][2] * v.fZ,
                         fMap[2][0] * v.fX + fMap[2][1] * v.fY + fMap[2][2] * v.fZ);
    }
    // The product of two affine matrices, ignoring both bottom rows and both
    // identity flags; the result has the bottom row (0, 0, 0, 1), flags 0.
    static crMatrix44 IMatrixMul34(const crMatrix44& a, const crMatrix44& b);
    // True when all 16 elements differ by strictly less than tolerance.
    bool Compare(const crMatrix44& other, float tolerance) const;

    // Builders.
    crMatrix44& MakeTranslateMat(const crVector3& translate);
    crMatrix44& MakeScaleMat(const crVector3& scale);
    // Writes column 3 only.
    crMatrix44& SetTranslate(const crScalarTriple& translate) {
        fMap[0][3] = translate.fX;
        fMap[1][3] = translate.fY;
        fMap[2][3] = translate.fZ;
        NotIdentity();
        return *this;
    }
    crVector3 GetTranslate() const { return crVector3(fMap[0][3], fMap[1][3], fMap[2][3]); }
    // Column axis (kRight, kUp or kView) of the upper 3x3 part.
    crVector3 GetAxis(int axis) const;
    // Writes the four elements of a rotation about axis 0, 1 or 2; callers
    // start from the identity. Any other axis leaves the matrix unchanged.
    crMatrix44& SetRotate(int axis, float radians);
    // An object frame at from looking along from - at: columns r, d, u.
    crMatrix44& Make(const crPoint3& from, const crPoint3& at, const crVector3& up);
    // An object frame at from whose third column is the up vector itself.
    crMatrix44& MakeUpPreserving(const crPoint3& from, const crPoint3& at, const crVector3& up);
    // World to camera: camera +Z along the line of sight, +Y up.
    crMatrix44& MakeCamera(const crPoint3& from, const crPoint3& at, const crVector3& up);
    static void MakeCameraMatrices(const crPoint3& from, const crPoint3& at, const crVector3& up,
                                   crMatrix44& worldToCamera, crMatrix44& cameraToWorld);
    // The six cube-face views around pos, in the order -X, +X, +Y, -Y, +Z,
    // -Z; both arrays hold six matrices.
    static void MakeEnvMapMatrices(const crPoint3& pos, crMatrix44* worldToCameras,
                                   crMatrix44* cameraToWorlds);
    // Divides the first three elements of rows 0..2 by their lengths and
    // returns the lengths; a row of length 0 is left as it is.
    crVector3 RemoveScale();

    // Inversion.
    float GetDeterminant() const;
    crMatrix44* GetAdjoint(crMatrix44* out) const;
    // Adjoint over determinant; a determinant of exactly 0 gives the flagged
    // identity. Does not look at this matrix's flag.
    crMatrix44* GetInverse(crMatrix44* out) const;
    crMatrix44* GetTranspose(crMatrix44* out) const;
    // True when the upper-left 3x3 part mirrors (negative determinant).
    bool GetParity() const;

    // Stream record: one byte, 0 for the identity (nothing follows) or 1 and
    // the 16 elements row by row. Writing snaps this matrix (IsIdentity); a
    // const matrix writes the same bytes from a snapped copy.
    void Read(crStream* stream);
    void Write(crStream* stream);
    void Write(crStream* stream) const;

    // The two variants of the general product and the dispatcher between
    // them. Both honour the identity flags the same way.
    static crMatrix44 mult_fpu(const crMatrix44& a, const crMatrix44& b);
    static crMatrix44 mult_sse3(const crMatrix44& a, const crMatrix44& b);
    static crCpuFunctionDispatcher<crMatrix44(const crMatrix44&, const crMatrix44&)> mat_mult;

private:
#if defined(__SSE__)
    // The full product of the vector variant, flags 0: each result row is
    // a[r][0] * b.row0 + a[r][1] * b.row1 + ..., each element of a's row
    // broadcast across a register with one shuffle, the four rows written
    // out straight so that their independent chains overlap. The terms are
    // added in the portable variant's order, so the two agree bit for bit
    // (the build never contracts them into fused multiply-adds).
    static crMatrix44 IRowProducts(const crMatrix44& a, const crMatrix44& b) {
        const __m128 b0 = _mm_load_ps(b.fMap[0]);
        const __m128 b1 = _mm_load_ps(b.fMap[1]);
        const __m128 b2 = _mm_load_ps(b.fMap[2]);
        const __m128 b3 = _mm_load_ps(b.fMap[3]);
        auto row = [&](const float* r) {
            const __m128 x = _mm_load_ps(r);
            __m128 sum = _mm_mul_ps(_mm_shuffle_ps(x, x, _MM_SHUFFLE(0, 0, 0, 0)), b0);
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 1, 1, 1)), b1));
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 2, 2, 2)), b2));
            return _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 3, 3)), b3));
        };
        const __m128 r0 = row(a.fMap[0]);
        const __m128 r1 = row(a.fMap[1]);
        const __m128 r2 = row(a.fMap[2]);
        const __m128 r3 = row(a.fMap[3]);
        // Every element is written below, so the identity the constructor
        // stores is dropped by the compiler.
        crMatrix44 out;
        _mm_store_ps(out.fMap[0], r0);
        _mm_store_ps(out.fMap[1], r1);
        _mm_store_ps(out.fMap[2], r2);
        _mm_store_ps(out.fMap[3], r3);
        out.fFlags = 0;
        return out;
    }
#endif
};
