#include "voDrawable/voVertCoder.h"

#include "CoreLib/crStream.h"
#include "SpanRecordBytes.h"
#include "voDrawable/voGBufferGroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using test::SpanBytes;

// One vertex of the interleaved layout of a format without weights.
struct Vtx {
    crPoint3 pos;
    crPoint3 normal;
    uint32_t diffuse = 0;
    std::vector<crPoint3> uvws;
};

std::vector<uint8_t> Interleave(uint8_t format, const std::vector<Vtx>& verts) {
    const uint32_t stride = voGBufferGroup::CalcStride(format);
    std::vector<uint8_t> bytes(stride * verts.size());
    for (size_t i = 0; i < verts.size(); ++i) {
        uint8_t* p = bytes.data() + i * stride;
        std::memcpy(p, &verts[i].pos, 12);
        std::memcpy(p + 12, &verts[i].normal, 12);
        std::memcpy(p + 24, &verts[i].diffuse, 4);
        std::memset(p + 28, 0xEE, 4); // a specular colour, which is not stored
        for (size_t u = 0; u < verts[i].uvws.size(); ++u)
            std::memcpy(p + 32 + 12 * u, &verts[i].uvws[u], 12);
    }
    return bytes;
}

std::vector<uint8_t> Encode(uint8_t format, const std::vector<Vtx>& verts) {
    const std::vector<uint8_t> raw = Interleave(format, verts);
    crRAMStream s;
    voVertCoder coder;
    EXPECT_TRUE(coder.Write(&s, raw.data(), format, voGBufferGroup::CalcStride(format),
                            static_cast<uint16_t>(verts.size())));
    return test::StreamBytes(s);
}

// A float run header: offset, all-same flag, length.
SpanBytes& FloatRun(SpanBytes& b, float offset, bool same, uint16_t length) {
    return b.F32(offset).U8(same ? 1 : 0).U16(length);
}

constexpr uint8_t kNormalZero = 127; // (0.5 x 0 + 0.5) x 255.9, truncated
constexpr uint8_t kNormalOne = 255;

TEST(VertCoder, OneVertexIsAllSameRunsOfOne) {
    Vtx v{crPoint3(1.5f, -2.f, 3.f), crPoint3(0, 0, 1), 0xFF804020, {}};
    SpanBytes expected;
    FloatRun(expected, 1.5f, true, 1);
    FloatRun(expected, -2.f, true, 1);
    FloatRun(expected, 3.f, true, 1);
    expected.U8(kNormalZero).U8(kNormalZero).U8(kNormalOne);
    // Fewer than four vertices left: raw runs, one byte each, lowest first.
    expected.U16(1).U8(0x20).U16(1).U8(0x40).U16(1).U8(0x80).U16(1).U8(0xFF);
    EXPECT_EQ(test::Hex(Encode(0x00, {v})), test::Hex(expected.Get()));
}

// x of the last vertex lies beyond 65535 steps of 1/1024 above the others:
// x's first run is cut at three vertices and is not all-same although its
// values are equal; y and z run all-same over the whole buffer.
TEST(VertCoder, RangeCutsAFloatRun) {
    std::vector<Vtx> verts(4);
    verts[3].pos.fX = 70.f;
    SpanBytes expected;
    for (int i = 0; i < 4; ++i) {
        if (i == 0) {
            FloatRun(expected, 0.f, false, 3).U16(0);
            FloatRun(expected, 0.f, true, 4);
            FloatRun(expected, 0.f, true, 4);
        } else if (i < 3) {
            expected.U16(0);
        } else {
            FloatRun(expected, 70.f, true, 1);
        }
        expected.U8(kNormalZero).U8(kNormalZero).U8(kNormalZero);
        if (i == 0)
            for (int c = 0; c < 4; ++c)
                expected.U16(0x8004).U8(0);
    }
    EXPECT_EQ(test::Hex(Encode(0x00, verts)), test::Hex(expected.Get()));
}

// Values within range give u16 steps above the lowest quantised value.
TEST(VertCoder, FloatStepsAboveTheRunOffset) {
    std::vector<Vtx> verts(2);
    verts[0].pos = crPoint3(2.f, 0, 0);
    verts[1].pos = crPoint3(1.f + 3.f / 1024.f, 0, 0);
    const std::vector<uint8_t> bytes = Encode(0x00, verts);
    SpanBytes head;
    FloatRun(head, 1.f + 3.f / 1024.f, false, 2).U16(1021); // 2 - (1 + 3/1024) = 1021 steps
    ASSERT_GE(bytes.size(), head.Get().size());
    EXPECT_EQ(test::Hex(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9)),
              test::Hex(head.Get()));
}

struct ByteRunCase {
    std::string name;
    std::string bytes; // one diffuse byte per vertex (all four channels alike)
    std::vector<std::vector<uint8_t>> perVertex; // each channel's stream bytes at each vertex
};

void PrintTo(const ByteRunCase& c, std::ostream* os) {
    *os << c.name;
}

class ByteRunTest : public ::testing::TestWithParam<ByteRunCase> {};

TEST_P(ByteRunTest, ChoosesTheRuns) {
    const ByteRunCase& c = GetParam();
    std::vector<Vtx> verts(c.bytes.size());
    for (size_t i = 0; i < verts.size(); ++i)
        verts[i].diffuse = 0x01010101u * static_cast<uint8_t>(c.bytes[i]);
    SpanBytes expected;
    for (size_t i = 0; i < verts.size(); ++i) {
        if (i == 0)
            for (int a = 0; a < 3; ++a)
                FloatRun(expected, 0.f, true, static_cast<uint16_t>(verts.size()));
        expected.U8(kNormalZero).U8(kNormalZero).U8(kNormalZero);
        for (int ch = 0; ch < 4; ++ch)
            expected.Raw(c.perVertex[i]);
    }
    EXPECT_EQ(test::Hex(Encode(0x00, verts)), test::Hex(expected.Get()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteRunTest,
    ::testing::Values(
        ByteRunCase{
            "FiveSameThenOne", "AAAAAB", {{0x05, 0x80, 'A'}, {}, {}, {}, {}, {0x01, 0x00, 'B'}}},
        ByteRunCase{"OneThenNineSame",
                    "ABBBBBBBBB",
                    {{0x01, 0x00, 'A'}, {0x09, 0x80, 'B'}, {}, {}, {}, {}, {}, {}, {}, {}}},
        ByteRunCase{"ThreeLeftAreRaw", "ABC", {{0x03, 0x00, 'A'}, {'B'}, {'C'}}},
        ByteRunCase{"AllSame", "AAAA", {{0x04, 0x80, 'A'}, {}, {}, {}}},
        ByteRunCase{
            "RawUntilFourEqual",
            "ABCDDDDE",
            {{0x03, 0x00, 'A'}, {'B'}, {'C'}, {0x04, 0x80, 'D'}, {}, {}, {}, {0x01, 0x00, 'E'}}}),
    [](const auto& info) { return info.param.name; });

// Decoding gives back every value on its grid, the normals within a byte's
// step, and a zero specular colour.
TEST(VertCoder, DecodesWhatItEncodes) {
    const uint8_t format = 0x02; // two UVW channels
    std::vector<Vtx> verts;
    for (int i = 0; i < 50; ++i) {
        Vtx v;
        v.pos = crPoint3(i * 0.25f, 100.f - i / 1024.f, i < 30 ? 5.f : 6.f);
        v.normal = crPoint3(0.f, i % 2 ? 1.f : -1.f, 0.5f);
        v.diffuse = i < 20 ? 0xFF00FF00u : 0x80000000u + i;
        v.uvws = {crPoint3(i / 64.f, 1.f - i / 65536.f, 0.f), crPoint3(0.5f, 0.5f, 0.f)};
        verts.push_back(v);
    }
    const std::vector<uint8_t> raw = Interleave(format, verts);
    const std::vector<uint8_t> encoded = Encode(format, verts);
    EXPECT_LT(encoded.size(), raw.size() / 2);

    crRAMStream in;
    test::Fill(in, encoded);
    std::vector<uint8_t> decoded(raw.size());
    voVertCoder coder;
    ASSERT_TRUE(coder.Read(&in, decoded.data(), format, 56, 50));
    EXPECT_TRUE(in.AtEnd());
    for (size_t i = 0; i < verts.size(); ++i) {
        const uint8_t* p = decoded.data() + i * 56;
        float f[14];
        uint32_t diffuse, specular;
        std::memcpy(f, p, 24);
        std::memcpy(&diffuse, p + 24, 4);
        std::memcpy(&specular, p + 28, 4);
        std::memcpy(f + 6, p + 32, 24);
        EXPECT_EQ(crPoint3(f[0], f[1], f[2]), verts[i].pos) << i;
        EXPECT_NEAR(f[4], verts[i].normal.fY, 2.f / 255.f) << i;
        EXPECT_NEAR(f[5], 0.5f, 2.f / 255.f) << i;
        EXPECT_EQ(diffuse, verts[i].diffuse) << i;
        EXPECT_EQ(specular, 0u) << i;
        EXPECT_EQ(crPoint3(f[6], f[7], f[8]), verts[i].uvws[0]) << i;
        EXPECT_EQ(crPoint3(f[9], f[10], f[11]), verts[i].uvws[1]) << i;
    }
}

// Damaged streams stop the decoder instead of running past the bytes.
TEST(VertCoder, RefusesDamagedStreams) {
    std::vector<Vtx> verts(6);
    const std::vector<uint8_t> good = Encode(0x00, verts);
    std::vector<uint8_t> dest(6 * 32);
    voVertCoder coder;
    for (size_t cut = 0; cut < good.size(); ++cut) {
        crRAMStream in;
        test::Fill(in, std::vector<uint8_t>(good.begin(), good.begin() + cut));
        EXPECT_FALSE(coder.Read(&in, dest.data(), 0x00, 32, 6)) << cut;
    }
    // A float run of length 0 would make the run count wrap round.
    SpanBytes zeroRun;
    FloatRun(zeroRun, 0.f, true, 0);
    crRAMStream in;
    test::Fill(in, zeroRun);
    EXPECT_FALSE(coder.Read(&in, dest.data(), 0x00, 32, 1));
    // More UVW channels than the coder holds.
    crRAMStream in2;
    test::Fill(in2, std::vector<uint8_t>(4096, 0));
    std::vector<uint8_t> wide(200);
    EXPECT_FALSE(coder.Read(&in2, wide.data(), 0x09, voGBufferGroup::CalcStride(0x09), 1));
}

} // namespace

namespace {

// A same run longer than a header's 15 bits is cut and continued, so a long
// buffer read from a plain record encodes and decodes again.
TEST(VertCoder, LongColourRunsAreCut) {
    std::vector<Vtx> verts(40000);
    for (Vtx& v : verts)
        v.diffuse = 0x7F7F7F7F;
    verts.back().diffuse = 0x01010101;
    const std::vector<uint8_t> encoded = Encode(0x00, verts);
    const std::vector<uint8_t> head(encoded.begin() + 24, encoded.begin() + 27);
    EXPECT_EQ(test::Hex(head), test::Hex(std::vector<uint8_t>{0xFF, 0xFF, 0x7F}));

    crRAMStream in;
    test::Fill(in, encoded);
    std::vector<uint8_t> decoded(verts.size() * 32);
    voVertCoder coder;
    ASSERT_TRUE(coder.Read(&in, decoded.data(), 0x00, 32, 40000));
    for (size_t i : {size_t(0), size_t(32766), size_t(32767), size_t(39998), size_t(39999)}) {
        uint32_t diffuse;
        std::memcpy(&diffuse, decoded.data() + i * 32 + 24, 4);
        EXPECT_EQ(diffuse, verts[i].diffuse) << i;
    }
}

} // namespace
