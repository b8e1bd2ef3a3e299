/*
 * Splits 4x4 matrices with decomp_affine into translation, rotation, stretch frame, stretch
 * factors and sign, and checks that these parts compose back to the same matrix. Small builders
 * make the inputs, and Decompose carries a matrix through gemAffineParts into crAffineParts. From
 * there the tests compare single parts, the composed matrix and the composed inverse, mostly
 * within a tolerance. A table covers named shapes, a seeded loop covers flattened ones, and the
 * last two tests set the parts by hand or send them through a stream.
 */
#include "voTransform/crAffineParts.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Fills the matrix row by row from sixteen values. The list must hold at least that many, since
// the iterator is not compared with the end. The translation is the last value of each of the
// first three rows.
crMatrix44 Rows(std::initializer_list<float> values) {
    crMatrix44 m;
    auto it = values.begin();
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            m.fMap[r][c] = *it++;
    // The elements were written directly, so the flags are reset by hand; a left-over identity
    // mark would contradict the values.
    m.fFlags = 0;
    return m;
}

crMatrix44 Scale(float x, float y, float z) {
    crMatrix44 m;
    m.MakeScaleMat(crVector3(x, y, z));
    return m;
}

crMatrix44 Rotate(int axis, float radians) {
    crMatrix44 m;
    m.SetRotate(axis, radians);
    return m;
}

crMatrix44 Translate(float x, float y, float z) {
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(x, y, z));
    return m;
}

// Only the element array goes into the decomposition, so the matrix flags have no influence on the
// parts.
crAffineParts Decompose(const crMatrix44& m) {
    gemAffineParts parts;
    decomp_affine(m.fMap, &parts);
    return crAffineParts(parts);
}

// std::isfinite rejects infinities as well as NaN, so a division by a zero stretch shows up here
// in either form.
bool Finite(const crMatrix44& m) {
    for (auto& row : m.fMap)
        for (float e : row)
            if (!std::isfinite(e))
                return false;
    return true;
}

} // namespace

// Rotations are compared with a tolerance because they are computed; the translation and the sign
// must come out exact.
TEST(crAffinePartsTest, IdentityDecomposesToIdentityParts) {
    crAffineParts p = Decompose(crMatrix44());
    EXPECT_EQ(p.fT, crVector3(0, 0, 0));
    EXPECT_NEAR(p.fQ.fW, 1.f, 1e-6f);
    EXPECT_NEAR(p.fQ.fX, 0.f, 1e-6f);
    EXPECT_NEAR(p.fU.fW, 1.f, 1e-6f);
    EXPECT_NEAR(p.fU.fZ, 0.f, 1e-6f);
    EXPECT_NEAR(p.fK.fX, 1.f, 1e-6f);
    EXPECT_NEAR(p.fK.fY, 1.f, 1e-6f);
    EXPECT_NEAR(p.fK.fZ, 1.f, 1e-6f);
    EXPECT_EQ(p.fF, 1.f);
}

// Decompose then compose gives the matrix back; the composed inverse undoes
// it; the sign and stretch come out as the construction says.
TEST(crAffinePartsTest, ComposeReproducesMatrix) {
    struct Case {
        const char* name;
        crMatrix44 m;
        float sign;
        // False where a stretch is zero. Such a matrix still has to decompose and compose back,
        // but its inverse is only required to be finite.
        bool invertible;
    };
    const Case cases[] = {
        {"translate", Translate(1, -2, 3), 1, true},
        {"rotate x", Rotate(0, 0.7f), 1, true},
        {"rotate y half turn", Rotate(1, 3.14159265f), 1, true},
        {"rotate z", Rotate(2, -2.1f), 1, true},
        {"uniform scale", Scale(3, 3, 3), 1, true},
        {"non-uniform scale", Scale(1, 2, 3), 1, true},
        {"two equal stretches", Scale(2, 2, 5), 1, true},
        {"scale inside rotation", Translate(4, 5, 6) * Rotate(2, 0.5f) * Scale(1, 2, 4), 1, true},
        {"rotation inside scale", Scale(1, 3, 0.5f) * Rotate(0, 0.9f) * Rotate(2, 0.3f), 1, true},
        {"shear", Rows({1, 0.5f, 0, 0, 0, 1, 0.25f, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 1, true},
        {"mirror", Scale(-1, 1, 1), -1, true},
        {"mirror rotated and moved", Translate(1, 1, 1) * Rotate(1, 1.0f) * Scale(2, -3, 1), -1,
         true},
        {"zero scale on one axis", Scale(2, 3, 0), 1, false},
        {"zero scale inside rotation", Rotate(2, 0.5f) * Scale(2, 0, 1), 1, false},
        {"zero scale on two axes", Scale(0, 4, 0), 1, false},
        {"rank one inside rotation", Rotate(2, 0.5f) * Scale(0, 4, 0), 1, false},
        {"zero 3x3", Rows({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1}), 1, false},
    };
    for (const Case& c : cases) {
        crAffineParts p = Decompose(c.m);
        // A mirror goes into the sign, not into the stretches: Scale(2, -3, 1) has a negative
        // determinant, so fF is -1 while all three factors stay non-negative.
        EXPECT_EQ(p.fF, c.sign) << c.name;
        // The small negative bound lets a stretch of zero come out a rounding error below zero.
        EXPECT_GE(p.fK.fX, -1e-6f) << c.name;
        EXPECT_GE(p.fK.fY, -1e-6f) << c.name;
        EXPECT_GE(p.fK.fZ, -1e-6f) << c.name;

        crMatrix44 composed;
        p.ComposeMatrix(&composed);
        EXPECT_EQ(composed.fFlags, 0u) << c.name;
        EXPECT_TRUE(composed.Compare(c.m, 1e-4f)) << c.name;

        crMatrix44 inverse;
        p.ComposeInverseMatrix(&inverse);
        // Checked for singular matrices too; the product with the composed matrix can be the
        // identity only where a true inverse exists.
        EXPECT_TRUE(Finite(inverse)) << c.name;
        if (c.invertible) {
            EXPECT_TRUE(crMatrix44::mult_fpu(inverse, composed)
                            .Compare(crMatrix44::IdentityMatrix(), 1e-4f))
                << c.name;
        }
    }
}

// Matrices that flatten one or two axes between two rotations: the
// rank-deficient branch must still give parts that compose back, whichever
// way its completion of the rotation happens to turn out.
TEST(crAffinePartsTest, RankDeficientMatricesCompose) {
    // A fixed seed repeats the same sequence of numbers in each run. The order of several draws
    // within one expression is left to the compiler, so the matrices can differ between compilers.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-2.f, 2.f);
    for (int n = 0; n < 300; n++) {
        // Alternates between one and two axes that keep a scale: n = 0 gives rank 1 and n = 1
        // gives rank 2. The z scale is zero in both cases, and the two rotation axes always
        // differ, as with n = 5, which uses axes 2 and 0.
        int rank = 1 + n % 2;
        crMatrix44 m = Rotate(n % 3, d(rng)) * Scale(d(rng), rank == 2 ? d(rng) : 0.f, 0.f) *
                       Rotate((n + 1) % 3, d(rng));
        // Set after the product, so the translation is not itself turned or flattened.
        m.SetTranslate(crVector3(d(rng), d(rng), d(rng)));
        crAffineParts p = Decompose(m);
        // A completed rotation that is not of unit length would bring a scale of its own into the
        // composed matrix.
        EXPECT_NEAR(p.fQ.MagnitudeSquared(), 1.f, 1e-4f) << n;
        crMatrix44 composed;
        p.ComposeMatrix(&composed);
        ASSERT_TRUE(composed.Compare(m, 1e-4f)) << n;
    }
}

// The scale acts first and the rotation second, so the rotation part must equal r itself. The
// scalar part of fU is compared by absolute value because a quaternion and its negative stand for
// the same rotation.
TEST(crAffinePartsTest, RotatedStretchSeparates) {
    crMatrix44 r = Rotate(0, 0.6f);
    crAffineParts p = Decompose(r * Scale(2, 3, 4));
    crMatrix44 rot;
    p.fQ.MakeMatrix(&rot);
    EXPECT_TRUE(rot.Compare(r, 1e-5f));
    // The stretch frame snuggles to the identity, so the factors keep their axes.
    EXPECT_NEAR(std::fabs(p.fU.fW), 1.f, 1e-5f);
    EXPECT_NEAR(p.fK.fX, 2.f, 1e-5f);
    EXPECT_NEAR(p.fK.fY, 3.f, 1e-5f);
    EXPECT_NEAR(p.fK.fZ, 4.f, 1e-5f);
}

// A zero stretch has no inverse; the other axes still invert and nothing
// becomes NaN.
TEST(crAffinePartsTest, InverseWithZeroStretchStaysFinite) {
    // Built by hand, so this tests composing alone, without the decomposition. Of the two points
    // sent out and back, only the coordinate on a stretched axis is compared; a y coordinate would
    // be lost in the zero stretch.
    crAffineParts p;
    p.fT = crVector3(1, 2, 3);
    p.fK = crVector3(2, 0, 4);
    crMatrix44 m, inv;
    p.ComposeMatrix(&m);
    p.ComposeInverseMatrix(&inv);
    ASSERT_TRUE(Finite(inv));
    crPoint3 x = inv * (m * crPoint3(1, 0, 0));
    EXPECT_NEAR(x.fX, 1.f, 1e-6f);
    crPoint3 z = inv * (m * crPoint3(0, 0, 5));
    EXPECT_NEAR(z.fZ, 5.f, 1e-6f);
}

// The scale of -3 makes this a mirrored matrix, so the record has to carry a negative sign.
TEST(crAffinePartsTest, StreamRecord) {
    crAffineParts p =
        Decompose(crMatrix44::IMatrixMul34(Translate(4, 5, 6), Rotate(1, 0.4f) * Scale(1, 2, -3)));
    crRAMStream s;
    p.Write(&s);
    // Fifteen floats of four bytes: three for the translation, four for each of the two
    // quaternions, three for the stretches and one for the sign.
    ASSERT_EQ(s.GetEOF(), 60u);
    s.Rewind();
    // The translation comes first in the record, so the first float is its x of 4. Reading it
    // moves the position, hence the second rewind before the full read.
    EXPECT_EQ(s.ReadLEFloat(), 4.f);
    s.Rewind();
    crAffineParts back;
    back.Read(&s);
    EXPECT_EQ(back.fT, p.fT);
    EXPECT_EQ(back.fQ, p.fQ);
    EXPECT_EQ(back.fU, p.fU);
    EXPECT_EQ(back.fK, p.fK);
    EXPECT_EQ(back.fF, p.fF);
}
