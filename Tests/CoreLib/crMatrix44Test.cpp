/*
 * Exercises crMatrix44: products, transforms, identity detection, the stream record, inversion,
 * and the builders for rotations, frames and cameras. Matrices are indexed row first and act on
 * column vectors, with the translation in the fourth column. Products, point transforms and parity
 * take the identity flag in fFlags at its word and skip the elements, so a test that fills fMap by
 * hand also has to set fFlags. The helpers build such matrices and compare results either bit for
 * bit or within a tolerance.
 */
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Fills the matrix row by row. The list must hold at least sixteen values, because the iterator is
// advanced without a check against the end. Clearing the flags replaces the identity flag set by
// the default constructor, which would make products ignore these elements.
crMatrix44 Rows(std::initializer_list<float> values) {
    crMatrix44 m;
    auto it = values.begin();
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            m.fMap[r][c] = *it++;
    m.fFlags = 0;
    return m;
}

// Stricter than comparing floats: 0 and -0 count as different, and the flags must match too.
bool SameBits(const crMatrix44& a, const crMatrix44& b) {
    return std::memcmp(a.fMap, b.fMap, sizeof(a.fMap)) == 0 && a.fFlags == b.fFlags;
}

bool HasNaN(const crMatrix44& m) {
    for (auto& row : m.fMap)
        for (float e : row)
            if (std::isnan(e))
                return true;
    return false;
}

// Callers seed the generator with a constant, so a failing matrix comes up again on the next run.
crMatrix44 RandomMatrix(std::mt19937& rng) {
    std::uniform_real_distribution<float> dist(-100.f, 100.f);
    crMatrix44 m;
    for (auto& row : m.fMap)
        for (float& e : row)
            e = dist(rng);
    m.fFlags = 0;
    return m;
}

void ExpectPoint(const crScalarTriple& p, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(p.fX, x, tol);
    EXPECT_NEAR(p.fY, y, tol);
    EXPECT_NEAR(p.fZ, z, tol);
}

std::vector<uint8_t> Bytes(crRAMStream& s) {
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetEOF());
}

} // namespace

// The two product variants must agree bit for bit on every input, and the
// dispatcher must hand out one of them.
TEST(crMatrix44Test, ProductVariantsAgree) {
    // Without SSE3 the vector variant cannot run, and the last check, that the dispatcher chose
    // it, would not hold.
    if (!crCpuId::Instance().has_sse3)
        GTEST_SKIP() << "processor has no SSE3";

    std::mt19937 rng(1234);
    std::vector<crMatrix44> inputs;
    inputs.push_back(crMatrix44()); // flagged identity
    crMatrix44 unflagged;           // identity values without the flag
    unflagged.fFlags = 0;
    inputs.push_back(unflagged);
    inputs.push_back(Rows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Signed zeros, denormals such as 1e-40, and large values. The largest product is 1e36, still
    // below the float limit of about 3.4e38, so no infinity arises that could turn into a NaN.
    inputs.push_back(
        Rows({-0.f, 1e-40f, -1e-40f, 0, 1e18f, -1e18f, 3e-39f, 1, 0, 0, -0.f, 2, 0, 0, 0, 1}));
    inputs.push_back(Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    for (int i = 0; i < 200; i++)
        inputs.push_back(RandomMatrix(rng));

    // Each ordered pair is tried, 205 * 205 in all, since either operand alone may carry the flag.
    for (const crMatrix44& a : inputs) {
        for (const crMatrix44& b : inputs) {
            crMatrix44 fpu = crMatrix44::mult_fpu(a, b);
            crMatrix44 sse = crMatrix44::mult_sse3(a, b);
            ASSERT_TRUE(SameBits(fpu, sse));
            // operator* makes the vector product inline: the same bits again.
            ASSERT_TRUE(SameBits(fpu, a * b));
            ASSERT_FALSE(HasNaN(fpu));
            bool aIdent = (a.fFlags & crMatrix44::kIsIdent) != 0;
            bool bIdent = (b.fFlags & crMatrix44::kIsIdent) != 0;
            // With one flagged operand the result takes the other's flags, and with none it has no
            // flags. Identity values without the flag therefore do not make the product flagged.
            uint32_t expected = aIdent && bIdent ? uint32_t(crMatrix44::kIsIdent)
                                : aIdent         ? b.fFlags
                                : bIdent         ? a.fFlags
                                                 : 0u;
            ASSERT_EQ(fpu.fFlags, expected);
        }
    }
    EXPECT_TRUE(crMatrix44::mat_mult.call == &crMatrix44::mult_sse3);
}

TEST(crMatrix44Test, ProductHonoursIdentityFlag) {
    std::mt19937 rng(7);
    crMatrix44 m = RandomMatrix(rng);
    const crMatrix44& ident = crMatrix44::IdentityMatrix();
    EXPECT_TRUE(SameBits(ident * m, m));
    EXPECT_TRUE(SameBits(m * ident, m));
    crMatrix44 both = ident * ident;
    EXPECT_TRUE(SameBits(both, ident));
    EXPECT_EQ(both.fFlags, uint32_t(crMatrix44::kIsIdent));

    // A flagged matrix is trusted: its elements are not looked at.
    crMatrix44 lying = m;
    // Code that writes fMap directly has to update fFlags as well, or products go on skipping the
    // new elements.
    lying.fFlags = crMatrix44::kIsIdent;
    EXPECT_TRUE(SameBits(lying * m, m));

    // Order: A * B applies B first.
    crMatrix44 t, s;
    t.MakeTranslateMat(crVector3(1, 0, 0));
    s.MakeScaleMat(crVector3(2, 2, 2));
    // In t * s the point is scaled to (2, 2, 2) and then moved to (3, 2, 2); in s * t it moves to
    // (2, 1, 1) first and ends at (4, 2, 2).
    ExpectPoint((t * s) * crPoint3(1, 1, 1), 3, 2, 2);
    ExpectPoint((s * t) * crPoint3(1, 1, 1), 4, 2, 2);
    EXPECT_EQ((t * s).fFlags, 0u);
}

TEST(crMatrix44Test, PointAndVectorTransforms) {
    crMatrix44 m = Rows({0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 2, 30, 0, 0, 0, 1});
    // For the point, the first row gives -1 * 2 + 10 = 8. The vector below is a displacement, so
    // it leaves out the translation and gets -2.
    ExpectPoint(m * crPoint3(1, 2, 3), 8, 21, 36);
    ExpectPoint(m * crVector3(1, 2, 3), -2, 1, 6);
    // No division by w: the bottom row is never read.
    m.fMap[3][3] = 5;
    ExpectPoint(m * crPoint3(1, 2, 3), 8, 21, 36);
    // A flagged matrix returns its input.
    crMatrix44 lying = m;
    lying.fFlags = crMatrix44::kIsIdent;
    ExpectPoint(lying * crPoint3(1, 2, 3), 1, 2, 3);

    // The 3x4 product sets the bottom row instead of computing it: the corner comes out as 1
    // although both inputs hold 5 there.
    crMatrix44 affine = crMatrix44::IMatrixMul34(m, m);
    EXPECT_EQ(affine.fFlags, 0u);
    EXPECT_EQ(affine.fMap[3][3], 1.f);
    ExpectPoint(affine * crPoint3(1, 2, 3), (m * (m * crPoint3(1, 2, 3))).fX,
                (m * (m * crPoint3(1, 2, 3))).fY, (m * (m * crPoint3(1, 2, 3))).fZ);
}

TEST(crMatrix44Test, IsIdentitySnapsEveryElement) {
    crMatrix44 near =
        Rows({1.000005f, 0.000005f, 0, 0, -0.000005f, 0.999995f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // IsIdentity is more than a query: it rounds near-identity elements to exact 0 or 1 and
    // updates the flag.
    EXPECT_TRUE(near.IsIdentity());
    EXPECT_EQ(near.fFlags, uint32_t(crMatrix44::kIsIdent));
    EXPECT_EQ(near.fMap[0][0], 1.f);
    EXPECT_EQ(near.fMap[0][1], 0.f);
    EXPECT_EQ(near.fMap[1][0], 0.f);

    // One large element: false, flag cleared, but the others still snap.
    crMatrix44 far = near;
    far.fMap[0][0] = 1.000005f;
    far.fMap[1][1] = 0.999995f;
    far.fMap[2][3] = 5.f;
    EXPECT_FALSE(far.IsIdentity());
    EXPECT_EQ(far.fFlags, 0u);
    EXPECT_EQ(far.fMap[0][0], 1.f);
    EXPECT_EQ(far.fMap[1][1], 1.f);
    EXPECT_EQ(far.fMap[2][3], 5.f);
}

TEST(crMatrix44Test, StreamRecord) {
    // Near-identity writes as the single byte 0 and snaps the written matrix.
    crMatrix44 near = Rows({1.000005f, 0, 0, 0, 0, 1, 0, 0.000002f, 0, 0, 1, 0, 0, 0, 0, 1});
    crRAMStream s;
    near.Write(&s);
    EXPECT_EQ(Bytes(s), std::vector<uint8_t>{0});
    EXPECT_EQ(near.fMap[0][0], 1.f);
    EXPECT_EQ(near.fFlags, uint32_t(crMatrix44::kIsIdent));

    // Filled with nines and unflagged, so the one-byte record has to restore all sixteen elements
    // and the flag.
    crMatrix44 back = Rows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    s.Rewind();
    back.Read(&s);
    EXPECT_TRUE(SameBits(back, crMatrix44::IdentityMatrix()));

    // A general matrix: byte 1 and 16 little-endian floats row by row.
    const crMatrix44 m = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1});
    crRAMStream g;
    m.Write(&g);
    std::vector<uint8_t> bytes = Bytes(g);
    // One leading byte plus 16 * 4 bytes of floats; the second float starts at byte 5.
    ASSERT_EQ(bytes.size(), 65u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[4], 0x3F);     // 1.0f = 0x3F800000
    EXPECT_EQ(bytes[5 + 3], 0x40); // 2.0f = 0x40000000
    g.Rewind();
    crMatrix44 r;
    r.Read(&g);
    EXPECT_TRUE(SameBits(r, m));

    // A stored matrix within the tolerance of the identity comes back flagged.
    crRAMStream stored;
    // The record is put together by hand because Write would reduce a near-identity matrix to the
    // single byte 0.
    stored.WriteByte(1);
    float elems[16] = {1.000001f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.000003f, 1};
    stored.WriteLEFloat(16, elems);
    stored.Rewind();
    r.Read(&stored);
    EXPECT_TRUE(SameBits(r, crMatrix44::IdentityMatrix()));
}

TEST(crMatrix44Test, InverseAdjointDeterminant) {
    crMatrix44 m = Rows({2, 0, 1, 3, 1, 3, 0, -1, 0, 1, 4, 2, 0, 0, 0, 1});
    // The bottom row is 0, 0, 0, 1, so the upper 3x3 part decides the determinant: 24 + 1 = 25.
    EXPECT_NEAR(m.GetDeterminant(), 2 * (12 - 0) - 0 + 1 * (1 - 0), 1e-4f);
    crMatrix44 inv;
    EXPECT_EQ(m.GetInverse(&inv), &inv);
    EXPECT_EQ(inv.fFlags, 0u);
    crMatrix44 prod = crMatrix44::mult_fpu(m, inv);
    EXPECT_TRUE(prod.Compare(crMatrix44::IdentityMatrix(), 1e-4f));

    // Adjoint = det * inverse.
    crMatrix44 adj;
    adj.Reset();
    m.GetAdjoint(&adj);
    EXPECT_EQ(adj.fFlags, 0u);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(adj.fMap[r][c], inv.fMap[r][c] * m.GetDeterminant(), 1e-4f);

    // Singular gives the flagged identity.
    crMatrix44 singular = Rows({1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    crMatrix44 out = m;
    singular.GetInverse(&out);
    EXPECT_TRUE(SameBits(out, crMatrix44::IdentityMatrix()));

    // In place.
    crMatrix44 self = m;
    // Source and destination are the same object, so the inverse must not overwrite elements it
    // still needs.
    self.GetInverse(&self);
    EXPECT_TRUE(self.Compare(inv, 1e-6f));

    crMatrix44 t;
    m.GetTranspose(&t);
    EXPECT_EQ(t.fMap[0][3], 0.f);
    EXPECT_EQ(t.fMap[3][0], 3.f);
}

TEST(crMatrix44Test, ParityAndCompare) {
    struct Case {
        crVector3 scale;
        bool mirrors;
    };
    // An odd number of negative factors mirrors: 2 * 3 * -0.5 is negative, while two sign flips
    // cancel out.
    const Case cases[] = {
        {crVector3(1, 1, 1), false},
        {crVector3(-1, 1, 1), true},
        {crVector3(-1, -1, 1), false},
        {crVector3(2, 3, -0.5f), true},
    };
    for (const Case& c : cases) {
        crMatrix44 m;
        m.MakeScaleMat(c.scale);
        EXPECT_EQ(m.GetParity(), c.mirrors) << c.scale.fX << " " << c.scale.fY;
    }
    crMatrix44 lying;
    lying.MakeScaleMat(crVector3(-1, 1, 1));
    lying.fFlags = crMatrix44::kIsIdent;
    EXPECT_FALSE(lying.GetParity());

    crMatrix44 a, b;
    b.fMap[1][2] = 0.00009f;
    EXPECT_TRUE(a.Compare(b, 0.0001f));
    // The tolerance itself is excluded: a difference equal to it already counts as unequal.
    b.fMap[1][2] = 0.0001f;
    EXPECT_FALSE(a.Compare(b, 0.0001f));
}

TEST(crMatrix44Test, BuildersTranslateRotate) {
    crMatrix44 m;
    m.SetTranslate(crPoint3(1, 2, 3));
    EXPECT_EQ(m.fFlags, 0u);
    ExpectPoint(m.GetTranslate(), 1, 2, 3);
    ExpectPoint(m * crPoint3(0, 0, 0), 1, 2, 3);

    struct Case {
        int axis;
        crPoint3 in;
        crPoint3 out;
    };
    const float half = 1.5707964f;
    // The direction of a positive quarter turn depends on the axis: about axis 1 it follows the
    // right-hand rule, about axes 0 and 2 it goes the opposite way.
    const Case cases[] = {
        {0, crPoint3(0, 1, 0), crPoint3(0, 0, -1)},
        {1, crPoint3(1, 0, 0), crPoint3(0, 0, -1)},
        {2, crPoint3(1, 0, 0), crPoint3(0, -1, 0)},
    };
    for (const Case& c : cases) {
        crMatrix44 r;
        r.SetRotate(c.axis, half);
        EXPECT_EQ(r.fFlags, 0u);
        ExpectPoint(r * c.in, c.out.fX, c.out.fY, c.out.fZ);
    }

    // Any other axis writes nothing.
    for (int axis : {-1, 3, 100, -2147483647}) {
        crMatrix44 r;
        r.SetTranslate(crVector3(4, 5, 6));
        crMatrix44 before = r;
        r.SetRotate(axis, half);
        EXPECT_TRUE(SameBits(r, before)) << axis;
    }

    EXPECT_EQ(m.GetAxis(crMatrix44::kRight).fX, 1.f);
    crMatrix44 z;
    z.SetRotate(2, half);
    // GetAxis reads a column, the image of a basis vector. Row 1 of this matrix would give (-1, 0,
    // 0) instead.
    ExpectPoint(z.GetAxis(crMatrix44::kUp), 1, 0, 0);
}

TEST(crMatrix44Test, FrameBuilders) {
    const crPoint3 from(0, 0, 0);
    const crPoint3 at(0, 1, 0);
    const crVector3 up(0, 0, 1);

    crMatrix44 m;
    // Make points axis 1 against the line of sight and axis 2 against up. MakeUpPreserving below
    // keeps axis 2 along up and reverses axis 0 instead, so both frames stay right-handed.
    m.Make(from, at, up);
    ExpectPoint(m.GetAxis(0), 1, 0, 0);
    ExpectPoint(m.GetAxis(1), 0, -1, 0);
    ExpectPoint(m.GetAxis(2), 0, 0, -1);
    EXPECT_EQ(m.fFlags, 0u);

    crMatrix44 p;
    p.MakeUpPreserving(from, at, up);
    ExpectPoint(p.GetAxis(0), -1, 0, 0);
    ExpectPoint(p.GetAxis(1), 0, -1, 0);
    ExpectPoint(p.GetAxis(2), 0, 0, 1);

    // World to camera: camera x = world x, y = world z, z = world y.
    crMatrix44 cam;
    // The camera looks along world y. Swapping y and z makes camera space left-handed, with depth
    // growing ahead: a point 3 units in front lands at z = 3.
    cam.MakeCamera(crPoint3(1, 2, 3), crPoint3(1, 3, 3), up);
    ExpectPoint(cam * crPoint3(1, 2, 3), 0, 0, 0);
    ExpectPoint(cam * crPoint3(2, 2, 3), 1, 0, 0);
    ExpectPoint(cam * crPoint3(1, 2, 4), 0, 1, 0);
    ExpectPoint(cam * crPoint3(1, 5, 3), 0, 0, 3);

    // A translated frame keeps its origin at from.
    crMatrix44 moved;
    moved.Make(crPoint3(5, 6, 7), crPoint3(5, 7, 7), up);
    ExpectPoint(moved * crPoint3(0, 0, 0), 5, 6, 7);
}

TEST(crMatrix44Test, CameraAndEnvMapMatrices) {
    crMatrix44 w2c, c2w;
    crMatrix44::MakeCameraMatrices(crPoint3(1, 2, 3), crPoint3(1, 3, 3), crVector3(0, 0, 1), w2c,
                                   c2w);
    EXPECT_TRUE(crMatrix44::mult_fpu(w2c, c2w).Compare(crMatrix44::IdentityMatrix(), 1e-5f));
    // The line of sight is camera +z.
    ExpectPoint(w2c * crPoint3(1, 4, 3), 0, 0, 2);

    const crPoint3 pos(10, 20, 30);
    crMatrix44 w2cs[6], c2ws[6];
    crMatrix44::MakeEnvMapMatrices(pos, w2cs, c2ws);
    // The six faces come in this fixed order: -x, +x, +y, -y, +z, -z. A point one unit along each
    // look direction must land at depth 1.
    const crVector3 looks[6] = {crVector3(-1, 0, 0), crVector3(1, 0, 0), crVector3(0, 1, 0),
                                crVector3(0, -1, 0), crVector3(0, 0, 1), crVector3(0, 0, -1)};
    for (int i = 0; i < 6; i++) {
        ExpectPoint(w2cs[i] * (pos + looks[i]), 0, 0, 1);
        ExpectPoint(c2ws[i] * crPoint3(0, 0, 0), pos.fX, pos.fY, pos.fZ, 1e-4f);
        EXPECT_TRUE(
            crMatrix44::mult_fpu(w2cs[i], c2ws[i]).Compare(crMatrix44::IdentityMatrix(), 1e-4f))
            << i;
    }
}

TEST(crMatrix44Test, RemoveScaleLeavesZeroRowsAlone) {
    // Lengths are taken per row over the first three columns: (3, 0, 4) gives 5, the empty row 0
    // and the third row 2. The fourth column is not divided, so 7 stays 7.
    crMatrix44 m = Rows({3, 0, 4, 7, 0, 0, 0, 8, 0, 2, 0, 9, 0, 0, 0, 1});
    crVector3 lengths = m.RemoveScale();
    ExpectPoint(lengths, 5, 0, 2);
    EXPECT_FLOAT_EQ(m.fMap[0][0], 0.6f);
    EXPECT_FLOAT_EQ(m.fMap[0][2], 0.8f);
    EXPECT_EQ(m.fMap[0][3], 7.f);
    EXPECT_EQ(m.fMap[1][0], 0.f);
    EXPECT_EQ(m.fMap[1][1], 0.f);
    EXPECT_EQ(m.fMap[2][1], 1.f);
    EXPECT_FALSE(HasNaN(m));
}
