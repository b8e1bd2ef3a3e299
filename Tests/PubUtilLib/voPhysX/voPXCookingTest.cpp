// Mesh streams: plain lists written by the engine's writer, and cooked
// streams of the older library built here item by item, read back whole,
// damaged, cut short and with huge counts.
#include "voPhysX/voPXCooking.h"

#include "CoreLib/crStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes exactly four bytes, so the string's terminator does not reach the stream; in "NXS\x01"
// the fourth byte is the value 1.
void Tag(crStream& s, const char* t) {
    s.Write(4, t);
}

// Point i is (i, 2i, -i), so a point read from the wrong offset does not match what the tests
// expect.
void Points(crStream& s, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        s.WriteLEFloat(float(i));
        s.WriteLEFloat(float(i) * 2.f);
        s.WriteLEFloat(-float(i));
    }
}

void Zeros(crStream& s, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        s.WriteByte(0);
}

// An index list whose width follows its maximum word.
void MaxList(crStream& s, uint32_t count, uint32_t max) {
    // The maximum is written first and sets the item size: 10 gives one byte, 300 gives two and
    // 70000 gives four. The callers below use all three widths.
    s.WriteLE32(max);
    Zeros(s, count * (max > 0xFFFF ? 4 : max <= 0xFF ? 1 : 2));
}

// The float decides the length: above -1, 48 more bytes follow. The hull passes 0 and gets them;
// the mesh passes -2 and does not.
void Suffix(crStream& s, float v) {
    s.WriteLE32(3);
    Zeros(s, 3 + 44);
    s.WriteLEFloat(v);
    if (v > -1.f)
        Zeros(s, 48);
}

// A cooked hull of numVerts points; the search data is zeros of the sizes
// the reader skips. bad names one item to damage.
void CookedHull(crStream& s, uint32_t numVerts, const std::string& bad = "") {
    // Small counts that size the skipped blocks. 2 * b, or 12, is also written as a word of its
    // own, and the "u4" damage puts 1 in its place.
    const uint32_t a = 4, b = 6, c = 2;
    Tag(s, "NXS\x01");
    Tag(s, bad == "CVXM" ? "CVXX" : "CVXM");
    s.WriteLE32(bad == "CVXMv" ? 3 : 2);
    s.WriteLE32(0);
    Tag(s, "ICE\x01");
    Tag(s, "CLHL");
    s.WriteLE32(0);
    Tag(s, "ICE\x01");
    Tag(s, "CVHL");
    s.WriteLE32(5);
    s.WriteLE32(numVerts);
    s.WriteLE32(a);
    s.WriteLE32(b);
    s.WriteLE32(c);
    s.WriteLE32(bad == "u4" ? 1 : 2 * b);
    s.WriteLE32(2 * b);
    Points(s, numVerts);
    // The highest index is one less than the count; the "max" damage writes the count itself, one
    // too many.
    s.WriteLE32(bad == "max" ? numVerts : numVerts - 1);
    // Indices take one byte while the highest fits in it, so 256 points still use bytes. 300
    // points have 299 as the highest and need two bytes each.
    Zeros(s, 3 * a * (numVerts - 1 <= 0xFF ? 1 : 2));
    s.WriteLE16(0);
    Zeros(s, 2 * numVerts);
    Zeros(s, 12);
    Zeros(s, 36 * c);
    Zeros(s, 2 * b);
    MaxList(s, 2 * b, 300);
    Zeros(s, 8);
    Zeros(s, 4 * b);
    for (int i = 0; i < 3; ++i)
        MaxList(s, b, 70000);
    Zeros(s, 2 * b);
    Tag(s, "ICE\x01");
    Tag(s, "VALE");
    s.WriteLE32(2);
    s.WriteLE32(5);
    s.WriteLE32(7);
    MaxList(s, 5, 10);
    Zeros(s, 7);
    Suffix(s, 0.f);
    // The support map belongs only to hulls of more than 32 points. Leaving it out of a larger one
    // makes the reader run past the end, which is the "cut short" case.
    if (numVerts > 32 && bad != "noSUPM") {
        Tag(s, "ICE\x01");
        Tag(s, bad == "SUPM" ? "SUPX" : "SUPM");
        s.WriteLE32(0);
        Tag(s, "ICE\x01");
        Tag(s, "GAUS");
        s.WriteLE32(0);
        s.WriteLE32(0);
        s.WriteLE32(3);
        Zeros(s, 6);
    }
}

// Builds a cooked mesh whose index width and optional blocks follow flags. A nonzero badIndex
// replaces the very first index; 0 means no damage.
void CookedMesh(crStream& s, uint32_t flags, uint32_t numVerts, uint32_t numTris,
                uint32_t badIndex = 0) {
    Tag(s, "NXS\x01");
    Tag(s, "MESH");
    s.WriteLE32(0);
    s.WriteLE32(flags);
    Zeros(s, 12);
    s.WriteLE32(numVerts);
    s.WriteLE32(numTris);
    Points(s, numVerts);
    for (uint32_t i = 0; i < 3 * numTris; ++i) {
        // Indices cycle through the points: with 5 points they run 0, 1, 2, 3, 4, 0 and so on,
        // which lets the test predict each as i % 5.
        const uint32_t v = (i == 0 && badIndex) ? badIndex : i % numVerts;
        // The byte flag is tested first, so 0x18, with both width flags set, means bytes.
        if (flags & 0x8)
            s.WriteByte(uint8_t(v));
        else if (flags & 0x10)
            s.WriteLE16(uint16_t(v));
        else
            s.WriteLE32(v);
    }
    if (flags & 0x1)
        Zeros(s, 2 * numTris);
    if (flags & 0x2)
        MaxList(s, numTris, 0x100);
    s.WriteLE32(1);
    s.WriteLE32(0x100);
    Zeros(s, 2 * numTris + 2 * numTris);
    Suffix(s, -2.f);
    s.WriteLE32(1);
    Zeros(s, numTris);
}

// Returns the exception's message, or an empty string if the hull reads. The points are thrown
// away, but the stream stays where the reader stopped, so a caller can check that it is at its
// end.
std::string HullError(crRAMStream& s) {
    s.Rewind();
    std::vector<crPoint3> verts;
    try {
        voPXCooking::ReadConvexHull26(&s, verts);
    } catch (const voPXCookingException& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(voPXCookingTest, PlainListsRoundTrip) {
    const std::vector<crPoint3> verts{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::vector<uint32_t> idx{0, 1, 2, 0, 2, 3, 1, 2, 3};
    crRAMStream hull, mesh;
    voPXCooking::WriteConvexHull(&hull, verts);
    voPXCooking::WriteTriMesh(&mesh, idx, verts);
    // Writing leaves each stream at its end, so both must be rewound before reading.
    hull.Rewind();
    mesh.Rewind();
    std::vector<crPoint3> gotHull, gotVerts;
    std::vector<uint32_t> gotIdx;
    voPXCooking::ReadConvexHull26(&hull, gotHull);
    voPXCooking::ReadTriMesh26(&mesh, gotIdx, gotVerts);
    EXPECT_EQ(gotHull, verts);
    EXPECT_EQ(gotVerts, verts);
    EXPECT_EQ(gotIdx, idx);
    EXPECT_TRUE(hull.AtEnd());
    EXPECT_TRUE(mesh.AtEnd());
}

TEST(voPXCookingTest, CookedHullsWithAndWithoutSupportMap) {
    // 32 and 33 lie on either side of the support map's limit. The damaged streams of 8 points
    // fail before that part is reached.
    struct Case {
        uint32_t numVerts;
        std::string bad;
        std::string error; // empty: reads
    } cases[] = {
        {32, "", ""},
        {33, "", ""},
        {300, "", ""}, // 16-bit face indices
        {33, "noSUPM", "Mesh stream is cut short"},
        {33, "SUPM", "Invalid SUPM header"},
        {8, "CVXM", "Invalid CVXM header"},
        {8, "CVXMv", "Invalid CVXM: Only version 2 supported"},
        {8, "u4", "Invalid u4"},
        {8, "max", "Invalid maxVertIndex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numVerts);
        SCOPED_TRACE(c.bad);
        crRAMStream s;
        CookedHull(s, c.numVerts, c.bad);
        EXPECT_EQ(HullError(s), c.error);
        if (c.error.empty()) {
            EXPECT_TRUE(s.AtEnd());
            // HullError kept no points, so the stream is read a second time to check them. For 33
            // the last one is (32, 64, -32), exact in floats.
            s.Rewind();
            std::vector<crPoint3> verts;
            voPXCooking::ReadConvexHull26(&s, verts);
            ASSERT_EQ(verts.size(), c.numVerts);
            EXPECT_EQ(verts.back(), crPoint3(float(c.numVerts - 1), 2.f * (c.numVerts - 1),
                                             -float(c.numVerts - 1)));
        }
    }
}

TEST(voPXCookingTest, CookedMeshIndexWidthsFollowFlags) {
    for (uint32_t flags : {0x0u, 0x8u, 0x10u, 0x18u, 0x1u | 0x2u | 0x10u}) {
        SCOPED_TRACE(flags);
        crRAMStream s;
        CookedMesh(s, flags, 5, 4);
        s.Rewind();
        std::vector<uint32_t> idx;
        std::vector<crPoint3> verts;
        voPXCooking::ReadTriMesh26(&s, idx, verts);
        // Nothing may be left over, which shows that the skipped blocks were given their right
        // sizes, including the two optional ones in the last flag set.
        EXPECT_TRUE(s.AtEnd());
        ASSERT_EQ(idx.size(), 12u);
        for (size_t i = 0; i < idx.size(); ++i)
            EXPECT_EQ(idx[i], i % 5);
        EXPECT_EQ(verts.size(), 5u);
    }
}

TEST(voPXCookingTest, BadStreamsFailCleanly) {
    // Reads a mesh and returns the error text, empty on success. The lists start with contents of
    // their own, so a reader that cleared or filled the indices before failing would be noticed.
    auto meshError = [](crRAMStream& s) -> std::string {
        s.Rewind();
        std::vector<uint32_t> idx{7};
        std::vector<crPoint3> verts{{1, 1, 1}};
        try {
            voPXCooking::ReadTriMesh26(&s, idx, verts);
        } catch (const voPXCookingException& e) {
            EXPECT_EQ(idx, std::vector<uint32_t>{7}); // left as it was
            return e.what();
        }
        return "";
    };
    {
        crRAMStream s;
        Tag(s, "ABCD");
        // The magic is read as a little-endian word, so 'A' (0x41) ends up as the lowest byte.
        EXPECT_EQ(meshError(s), "Invalid header magic value 44434241");
    }
    {
        // A huge triangle count after a few bytes: no allocation, no wrap.
        crRAMStream s;
        s.WriteLE32(voPXCooking::kPlainMagic);
        s.WriteLE32(0);
        // 3 * 0x55555556 is 0x100000002, which 32 bits would cut to 2, so a size check in that
        // width would see a tiny list.
        s.WriteLE32(0x55555556); // 3 * count wraps 32 bits
        EXPECT_EQ(meshError(s), "Mesh stream is cut short");
    }
    {
        crRAMStream s;
        s.WriteLE32(voPXCooking::kPlainMagic);
        s.WriteLE32(0xFFFFFFFF);
        EXPECT_EQ(meshError(s), "Mesh stream is cut short");
    }
    {
        crRAMStream s;
        // With 5 points the valid indices are 0 to 4. The stream is otherwise whole, so only the
        // range check can refuse it.
        CookedMesh(s, 0x8, 5, 4, 9);
        EXPECT_EQ(meshError(s), "Invalid vertex index 9");
    }
    {
        // Every cut of a good cooked mesh and hull fails with an exception.
        crRAMStream whole, hull;
        CookedMesh(whole, 0x1 | 0x2, 5, 4);
        // 33 points, so that the cuts also fall inside the support map.
        CookedHull(hull, 33);
        std::vector<uint8_t> bytes(whole.GetEOF()), hullBytes(hull.GetEOF());
        whole.Rewind();
        whole.Read(uint32_t(bytes.size()), bytes.data());
        hull.Rewind();
        hull.Read(uint32_t(hullBytes.size()), hullBytes.data());
        // Starts with an empty stream and stops one byte short of the whole, since the full length
        // would read without an error.
        for (uint32_t cut = 0; cut < bytes.size(); ++cut) {
            crRAMStream s;
            s.Write(cut, bytes.data());
            EXPECT_NE(meshError(s), "") << cut;
        }
        for (uint32_t cut = 0; cut < hullBytes.size(); ++cut) {
            crRAMStream s;
            s.Write(cut, hullBytes.data());
            EXPECT_NE(HullError(s), "") << cut;
        }
    }
}
