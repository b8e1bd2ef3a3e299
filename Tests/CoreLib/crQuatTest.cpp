#include "CoreLib/crQuat.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

crQuat AxisAngle(float x, float y, float z, float radians) {
    float len = std::sqrt(x * x + y * y + z * z);
    float s = std::sin(radians * 0.5f) / len;
    return crQuat(x * s, y * s, z * s, std::cos(radians * 0.5f));
}

// Quaternions q and -q are the same rotation.
void ExpectSameRotation(const crQuat& a, const crQuat& b, float tol = 1e-5f) {
    EXPECT_NEAR(std::fabs(a.Dot(b)), 1.f, tol)
        << a.fX << " " << a.fY << " " << a.fZ << " " << a.fW << " vs " << b.fX << " " << b.fY << " "
        << b.fZ << " " << b.fW;
}

void ExpectQuat(const crQuat& q, float x, float y, float z, float w, float tol = 1e-6f) {
    EXPECT_NEAR(q.fX, x, tol);
    EXPECT_NEAR(q.fY, y, tol);
    EXPECT_NEAR(q.fZ, z, tol);
    EXPECT_NEAR(q.fW, w, tol);
}

const float kPi = 3.14159265f;

} // namespace

TEST(crQuatTest, HamiltonProduct) {
    crQuat i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    ExpectQuat(i * j, 0, 0, 1, 0);
    ExpectQuat(j * i, 0, 0, -1, 0);
    ExpectQuat(j * k, 1, 0, 0, 0);
    ExpectQuat(i * i, 0, 0, 0, -1);
}

// Matrix to quaternion and back over the branches of both conversions:
// positive trace, and half turns whose largest diagonal is x, y or z.
TEST(crQuatTest, MatrixConversionsRoundTrip) {
    const crQuat cases[] = {
        crQuat(0, 0, 0, 1),           AxisAngle(1, 0, 0, 0.3f), AxisAngle(0, 1, 0, -1.2f),
        AxisAngle(1, 2, 3, 2.0f),     AxisAngle(1, 0, 0, kPi),  AxisAngle(0, 1, 0, kPi),
        AxisAngle(0, 0, 1, kPi),      AxisAngle(1, 1, 0, kPi),  AxisAngle(0, 1, 1, 3.0f),
        AxisAngle(-1, 0.2f, 1, 2.9f),
    };
    for (const crQuat& q : cases) {
        crMatrix44 m;
        q.MakeMatrix(&m);
        EXPECT_EQ(m.fFlags, 0u);
        ExpectSameRotation(crQuat::QuatFromMatrix44(m), q);
        crQuat set;
        set.SetFromMatrix(m);
        ExpectSameRotation(set, q);
    }
    ExpectQuat(crQuat::QuatFromMatrix44(crMatrix44()), 0, 0, 0, 1);
}

// Rotate turns the opposite way from MakeMatrix.
TEST(crQuatTest, RotateIsTransposeOfMakeMatrix) {
    crQuat q = AxisAngle(0.3f, -1, 0.5f, 1.1f);
    crMatrix44 m, t;
    q.MakeMatrix(&m);
    m.GetTranspose(&t);
    crVector3 v(1, 2, 3);
    crPoint3 r = q.Rotate(v);
    crVector3 expected = t * v;
    EXPECT_NEAR(r.fX, expected.fX, 1e-5f);
    EXPECT_NEAR(r.fY, expected.fY, 1e-5f);
    EXPECT_NEAR(r.fZ, expected.fZ, 1e-5f);

    // A quarter turn about z: MakeMatrix takes x to y, Rotate takes x to -y.
    crQuat z = AxisAngle(0, 0, 1, kPi / 2);
    crPoint3 rx = z.Rotate(crVector3(1, 0, 0));
    EXPECT_NEAR(rx.fY, -1.f, 1e-6f);
}

TEST(crQuatTest, Slerp) {
    crQuat a = AxisAngle(0, 0, 1, 0.f);
    crQuat b = AxisAngle(0, 0, 1, kPi / 2);
    crQuat q;
    q.SetFromSlerp(a, b, 0.f);
    ExpectQuat(q, a.fX, a.fY, a.fZ, a.fW);
    q.SetFromSlerp(a, b, 1.f);
    ExpectQuat(q, b.fX, b.fY, b.fZ, b.fW);
    q.SetFromSlerp(a, b, 0.5f);
    crQuat half = AxisAngle(0, 0, 1, kPi / 4);
    ExpectQuat(q, half.fX, half.fY, half.fZ, half.fW);

    // The shorter arc: -b is the same rotation and gives the same result.
    crQuat nb = b * -1.f;
    crQuat q2;
    q2.SetFromSlerp(a, nb, 0.5f);
    ExpectQuat(q2, half.fX, half.fY, half.fZ, half.fW);

    // Nearly equal inputs blend linearly.
    crQuat c(0.f, 0.f, 0.0005f, 0.99999988f);
    q.SetFromSlerp(a, c, 0.25f);
    ExpectQuat(q, 0.75f * a.fX + 0.25f * c.fX, 0.75f * a.fY + 0.25f * c.fY,
               0.75f * a.fZ + 0.25f * c.fZ, 0.75f * a.fW + 0.25f * c.fW);
}

// A quaternion with no length cannot be inverted; Rotate treats it as the
// identity rather than dividing by zero, while a scaled unit quaternion still
// rotates (q^-1 takes the scale out again).
TEST(crQuatTest, RotateOfZeroQuaternionLeavesVectorUnchanged) {
    const crVector3 v(1.5f, -2.f, 3.f);
    const crQuat degenerate[] = {crQuat(0, 0, 0, 0), crQuat(-0.f, 0, 0, -0.f),
                                 crQuat(1e-30f, 0, 0, 0)};
    for (const crQuat& q : degenerate) {
        const crPoint3 r = q.Rotate(v);
        EXPECT_EQ(r.fX, v.fX);
        EXPECT_EQ(r.fY, v.fY);
        EXPECT_EQ(r.fZ, v.fZ);
    }

    const crQuat scaled = AxisAngle(0, 0, 1, 1.5707963f) * 2.f;
    const crPoint3 r = scaled.Rotate(crVector3(1, 0, 0));
    EXPECT_NEAR(r.fX, 0.f, 1e-5f);
    EXPECT_NEAR(r.fY, -1.f, 1e-5f);
    EXPECT_NEAR(r.fZ, 0.f, 1e-5f);
}

TEST(crQuatTest, NormalizeKeepsZeroFinite) {
    crQuat q(0, 0, 0, 2);
    q.Normalize();
    ExpectQuat(q, 0, 0, 0, 1);

    crQuat zero(0, 0, 0, 0);
    zero.Normalize();
    ExpectQuat(zero, 0, 0, 0, 1);
    crQuat zero2(0, 0, 0, 0);
    zero2.NormalizeIfNeeded();
    ExpectQuat(zero2, 0, 0, 0, 1);

    crQuat unit(0.6f, 0.f, 0.f, 0.8f);
    float len2 = unit.MagnitudeSquared();
    crQuat copy = unit;
    copy.NormalizeIfNeeded();
    if (len2 == 1.f) {
        EXPECT_EQ(copy, unit);
    }
    EXPECT_NEAR(copy.MagnitudeSquared(), 1.f, 1e-6f);

    crQuat big(3, 0, 4, 0);
    big.NormalizeIfNeeded();
    ExpectQuat(big, 0.6f, 0, 0.8f, 0);
}

TEST(crQuatTest, StreamRecord) {
    crQuat q(1, 2, 3, 4);
    crRAMStream s;
    q.Write(&s);
    ASSERT_EQ(s.GetEOF(), 16u);
    s.Rewind();
    EXPECT_EQ(s.ReadLEFloat(), 1.f);
    EXPECT_EQ(s.ReadLEFloat(), 2.f);
    EXPECT_EQ(s.ReadLEFloat(), 3.f);
    EXPECT_EQ(s.ReadLEFloat(), 4.f);
    s.Rewind();
    crQuat back;
    back.Read(&s);
    EXPECT_EQ(back, q);
}
