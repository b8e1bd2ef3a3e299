/*
 * Checks the arithmetic of vectors, points and colours with small hand-computed values, and the
 * bytes they put into a stream. The stream tests write to a RAM stream, check the length, then
 * rewind and read back into a fresh object.
 */
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crColor.h"
#include "CoreLib/crStream.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(crGeometry3Test, VectorOperations) {
    struct Case {
        crVector3 in;
        crVector3 normalized;
    };
    // The zero vector has no direction and must stay zero instead of dividing by its length; (3,
    // 0, 4) has length 5 and gives (0.6, 0, 0.8).
    const Case cases[] = {
        {crVector3(0, 0, 0), crVector3(0, 0, 0)},
        {crVector3(3, 0, 4), crVector3(0.6f, 0, 0.8f)},
        {crVector3(0, -2, 0), crVector3(0, -1, 0)},
    };
    for (const Case& c : cases) {
        crVector3 v = c.in;
        v.Normalize();
        EXPECT_FLOAT_EQ(v.fX, c.normalized.fX);
        EXPECT_FLOAT_EQ(v.fY, c.normalized.fY);
        EXPECT_FLOAT_EQ(v.fZ, c.normalized.fZ);
    }

    crVector3 x(1, 0, 0), y(0, 1, 0);
    // The % operator is the cross product, so swapping the operands flips the sign.
    EXPECT_EQ(x % y, crVector3(0, 0, 1));
    EXPECT_EQ(y % x, crVector3(0, 0, -1));
    EXPECT_EQ(crVector3(1, 2, 3).InnerProduct(crVector3(4, 5, 6)), 32.f);
    EXPECT_EQ(crVector3(3, 0, 4).Magnitude(), 5.f);

    // Points and vectors combine as positions and displacements.
    crPoint3 p(1, 1, 1);
    crVector3 d = crPoint3(4, 5, 6) - p;
    EXPECT_EQ(d, crVector3(3, 4, 5));
    EXPECT_EQ(p + d, crPoint3(4, 5, 6));
    crPoint3 q = p;
    q[2] = 9;
    EXPECT_EQ(q.fZ, 9.f);
}

TEST(crGeometry3Test, TripleStreamRecord) {
    crRAMStream s;
    crPoint3(1.f, -2.f, 0.5f).Write(&s);
    ASSERT_EQ(s.GetEOF(), 12u);
    // Little-endian floats in x, y, z order without a header: 0x3F800000, 0xC0000000, 0x3F000000.
    const uint8_t expected[12] = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00,
                                  0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F};
    EXPECT_EQ(std::memcmp(s.GetData(), expected, 12), 0);
    s.Rewind();
    crVector3 v;
    v.Read(&s);
    EXPECT_EQ(v, crVector3(1.f, -2.f, 0.5f));
}

TEST(crColorTest, PackedAndFloatForms) {
    crColorRGBA c;
    c.FromARGB32(0x80FF0000u);
    EXPECT_EQ(c.r, 1.f);
    EXPECT_EQ(c.g, 0.f);
    EXPECT_EQ(c.b, 0.f);
    EXPECT_FLOAT_EQ(c.a, 128.f / 255.f);

    crColor32 packed(0x11223344u);
    // Viewed as raw memory, the lowest byte of the ARGB value comes first.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&packed);
    EXPECT_EQ(bytes[0], 0x44); // blue
    EXPECT_EQ(bytes[1], 0x33); // green
    EXPECT_EQ(bytes[2], 0x22); // red
    EXPECT_EQ(bytes[3], 0x11); // alpha
    EXPECT_EQ(packed.ToARGB32(), 0x11223344u);

    crRAMStream s;
    crColorRGBA(0.25f, 0.5f, 0.75f, 1.f).Write(&s);
    ASSERT_EQ(s.GetEOF(), 16u);
    s.Rewind();
    crColorRGBA back;
    back.Read(&s);
    EXPECT_EQ(back, crColorRGBA(0.25f, 0.5f, 0.75f, 1.f));
}
