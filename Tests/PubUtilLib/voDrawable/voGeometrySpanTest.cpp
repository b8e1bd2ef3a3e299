/*
 * Checks voGeometrySpan in three ways: reading and writing its binary record, keeping the lists
 * that tie instanced spans together, and building a span from arrays. The record tests assemble
 * bytes by hand with GeoRecord or Cut, feed them through a crRAMStream into Read, and compare the
 * fields or the bytes that Write gives back. The instance tests reach the group table and number
 * flags through static functions, so that state outlives a single span. They therefore use
 * different group numbers and check that the entries and flags are released again.
 */
#include "voDrawable/voGeometrySpan.h"

#include "CoreLib/crStream.h"
#include "SpanRecordBytes.h"
#include "support/UserData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using test::SpanBytes;

// One record shape, from which GeoRecord derives the bytes. With numVerts at 0, numIndices must be
// 0 too, because the indices are made modulo numVerts.
struct GeoCase {
    std::string name;
    uint8_t format;
    uint32_t props;
    uint32_t numVerts;
    uint32_t numIndices;
    uint32_t group; // instance group, 0 for none
    uint32_t count; // members of the group
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const GeoCase& c, std::ostream* os) {
    *os << c.name;
}

// Writes the fields in the order Read consumes them. The first matrix moves by (1, 2, 3) and the
// second undoes it; the box from 0 to 4 is the local bounds. Most fields get distinct values, so a
// swapped or skipped field shows up in the checks.
SpanBytes GeoRecord(const GeoCase& c) {
    SpanBytes b;
    b.Translate(1, 2, 3).Translate(-1, -2, -3).Box(0, 0, 0, 4, 4, 4).Ident().Ident();
    b.U32(7).U8(2).U16(1).U16(9).U16(8).F32(-1.f).F32(250.f);
    b.U8(c.format).U32(c.props).U32(c.numVerts).U32(c.numIndices).U32(0).U8(0).U32(4);
    // The height takes up space in the record only when its property bit is set; otherwise the
    // vertex data follows the decal level directly.
    if (c.props & voGeometrySpan::kWaterHeight)
        b.F32(42.f);
    const uint32_t size = voGeometrySpan::GetVertexSize(c.format);
    // Each float encodes its place as 100 * vertex + index, so vertex 1 starts with 100, 101, 102,
    // which the test reads back as its position.
    for (uint32_t v = 0; v < c.numVerts; ++v)
        for (uint32_t i = 0; i < size / 4; ++i)
            b.F32(float(v * 100 + i));
    // The colour data is laid out by kind, not by vertex: eight floats for every vertex, then all
    // diffuse words, then all specular words. The steps of 0.125 are exact in binary, so the test
    // can compare them with ==.
    for (uint32_t v = 0; v < c.numVerts; ++v)
        for (int i = 0; i < 8; ++i)
            b.F32(0.125f * i + v);
    for (uint32_t v = 0; v < c.numVerts; ++v)
        b.U32(0xFF000000 | v);
    for (uint32_t v = 0; v < c.numVerts; ++v)
        b.U32(0x00AB0000 | v);
    for (uint32_t i = 0; i < c.numIndices; ++i)
        b.U16(uint16_t(i % c.numVerts));
    // Group 0 ends the record here. Any other number is followed by the member count, so the tail
    // is four or eight bytes long.
    b.U32(c.group);
    if (c.group)
        b.U32(c.count);
    return b;
}

class GeoRecordTest : public ::testing::TestWithParam<GeoCase> {};

// Reading must use up the whole stream, and writing the span again must give the same bytes. The
// field checks in between catch errors that Read and Write could make alike and so cancel out.
TEST_P(GeoRecordTest, RoundTripsByteForByte) {
    const GeoCase& c = GetParam();
    const SpanBytes expected = GeoRecord(c);
    crRAMStream in;
    test::Fill(in, expected);
    auto span = std::make_unique<voGeometrySpan>();
    ASSERT_TRUE(span->Read(&in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(span->fBaseMatrix, 7u);
    EXPECT_EQ(span->fNumMatrices, 2);
    EXPECT_EQ(span->fPenBoneIdx, 8u);
    EXPECT_EQ(span->fMaxDist, 250.f);
    EXPECT_EQ(span->fFormat, c.format);
    EXPECT_EQ(span->fNumVerts, c.numVerts);
    EXPECT_EQ(span->fNumIndices, c.numIndices);
    EXPECT_EQ(span->fDecalLevel, 4u);
    EXPECT_EQ(span->fWaterHeight, c.props & voGeometrySpan::kWaterHeight ? 42.f : 0.f);
    // The world bounds are the local bounds moved by the local-to-world matrix.
    EXPECT_EQ(span->fWorldBounds.GetMins(), crPoint3(1, 2, 3));
    EXPECT_EQ(span->fWorldBounds.GetMaxs(), crPoint3(5, 6, 7));
    EXPECT_EQ(span->fVertexData == nullptr, c.numVerts == 0);
    if (c.numVerts > 1) {
        EXPECT_EQ(span->Position(1), crPoint3(100, 101, 102));
        // The alpha is the last of the vertex's eight floats: 0.125 * 7 + 1 = 1.875.
        EXPECT_EQ(span->fAddColor[1].a, 1.875f);
        EXPECT_EQ(span->fSpecularRGBA[1], 0x00AB0001u);
    }
    EXPECT_EQ(span->fInstanceGroupID, c.group);

    crRAMStream out;
    span->Write(&out);
    // Comparing hex text rather than byte vectors makes a mismatch readable in the failure output.
    EXPECT_EQ(test::Hex(out), test::Hex(expected.Get()));
}

constexpr uint32_t kWater = voGeometrySpan::kWaterHeight;

// The lambda turns each case's name into part of the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeoRecordTest,
    ::testing::Values(GeoCase{"NoVerticesHasNoVertexRows", 0x73, 0, 0, 0, 0, 0},
                      GeoCase{"WaterHeightBeforeTheVertices", 0x00, kWater, 2, 3, 0, 0},
                      GeoCase{"OneUVWithIndexWord", 0x41, 0, 3, 6, 0, 0},
                      GeoCase{"SkinnedTwoChannels", 0x72, 0, 2, 3, 0, 0},
                      GeoCase{"GroupOfOne", 0x00, 0x20, 1, 3, 5, 1}),
    [](const auto& info) { return info.param.name; });

// A record that Read must turn down, with the reason as its name.
struct RefusedCase {
    std::string name;
    SpanBytes record;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class GeoRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

// A refused record must leave no counts, vertices or group list behind, even where the fault lies
// at the very end, after the vertices and indices.
TEST_P(GeoRefusedTest, LeavesTheSpanEmptyAndLogs) {
    crRAMStream in;
    test::Fill(in, GetParam().record);
    // The log may already hold the same message from an earlier case; searching from this length
    // on accepts only what this Read adds.
    const size_t logged = test::ResourcesLog().size();
    voGeometrySpan span;
    EXPECT_FALSE(span.Read(&in));
    EXPECT_EQ(span.fNumVerts, 0u);
    EXPECT_EQ(span.fNumIndices, 0u);
    EXPECT_EQ(span.fVertexData, nullptr);
    EXPECT_EQ(span.fInstanceRefs, nullptr);
    EXPECT_NE(test::ResourcesLog().find("voGeometrySpan: record dropped", logged),
              std::string::npos);
}

// A record cut after its fixed part, with other counts.
SpanBytes Cut(uint32_t numVerts, uint32_t numIndices) {
    // The record stops right after the fixed fields, before the vertices, indices and group
    // number. A non-zero count thus promises data that isn't there, while Cut(0, 0) lacks just the
    // group number, which callers can append.
    SpanBytes b;
    b.Ident().Ident().Box(0, 0, 0, 1, 1, 1).Ident().Ident();
    b.U32(0).U8(0).U16(0).U16(0).U16(0).F32(-1).F32(-1);
    return b.U8(0).U32(0).U32(numVerts).U32(numIndices).U32(0).U8(0).U32(0);
}

// Two vertices and three indices give the index list 0, 1, 0. Changing the last one to 2 makes it
// one past the highest valid vertex, 1, while the record's length stays right.
SpanBytes BadIndex() {
    GeoCase c{"", 0x00, 0, 2, 3, 0, 0};
    SpanBytes b = GeoRecord(c);
    // Group 0 takes the last four bytes, so the last 16-bit index begins six bytes from the end,
    // low byte first.
    std::vector<uint8_t> bytes = b.Get();
    // The last index (before the group number) names vertex 2 of 2.
    bytes[bytes.size() - 6] = 2;
    return SpanBytes().Raw(bytes);
}

// The counts are huge as well as unbacked: 0x40000000 indices of two bytes each would need
// 0x80000000 bytes. The last case has both group words in place, so the number itself is what gets
// it refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeoRefusedTest,
    ::testing::Values(RefusedCase{"VerticesBeyondTheRecord", Cut(0x1000000, 0)},
                      RefusedCase{"IndicesBeyondTheRecord", Cut(0, 0x40000000)},
                      RefusedCase{"IndexNamesAMissingVertex", BadIndex()},
                      RefusedCase{"GroupNumberCutShort", Cut(0, 0)},
                      RefusedCase{"GroupCountCutShort", Cut(0, 0).U32(3)},
                      RefusedCase{"GroupNumberOutOfRange", Cut(0, 0).U32(0x7FFFFFFF).U32(2)}),
    [](const auto& info) { return info.param.name; });

// ---- instance groups ----

std::unique_ptr<voGeometrySpan> ReadMember(uint32_t group, uint32_t count) {
    // Each call reads a separate record, so members meet only through the group number. The caller
    // must ask for the same count for each member of a group.
    GeoCase c{"", 0x00, voGeometrySpan::kInstanced, 2, 3, group, count};
    crRAMStream in;
    test::Fill(in, GeoRecord(c));
    auto span = std::make_unique<voGeometrySpan>();
    EXPECT_TRUE(span->Read(&in));
    return span;
}

// The table holds a group only while members are still expected: the entry is there after the
// first and second of three and gone after the third. The shared list lives on in the members
// themselves.
TEST(GeoInstances, ThreeMembersShareOneList) {
    auto first = ReadMember(7, 3);
    EXPECT_TRUE(voGeometrySpan::HasInstanceGroupEntry(7));
    EXPECT_EQ(voGeometrySpan::GetHighestReadInstanceGroup(), 7);
    // Group numbers start at 1 and flag bits at 0, so group 7 owns bit 6.
    EXPECT_TRUE(voGeometrySpan::GetInstanceGroupIDFlags().IsBitSet(6));
    auto second = ReadMember(7, 3);
    EXPECT_TRUE(voGeometrySpan::HasInstanceGroupEntry(7));
    auto third = ReadMember(7, 3);
    EXPECT_FALSE(voGeometrySpan::HasInstanceGroupEntry(7));
    // Group 7 was the only one still waiting, so the highest number falls back to 0.
    EXPECT_EQ(voGeometrySpan::GetHighestReadInstanceGroup(), 0);

    ASSERT_NE(first->fInstanceRefs, nullptr);
    EXPECT_EQ(first->fInstanceRefs, second->fInstanceRefs);
    EXPECT_EQ(first->fInstanceRefs, third->fInstanceRefs);
    EXPECT_EQ(*first->fInstanceRefs,
              (voGeometrySpan::InstanceList{first.get(), second.get(), third.get()}));
    // Every member read its own copy of the vertices.
    EXPECT_NE(first->fVertexData, second->fVertexData);

    // Writing gives the group's size as the count.
    crRAMStream out;
    second->Write(&out);
    const std::vector<uint8_t> bytes = test::StreamBytes(out);
    // The count is the record's last 32-bit word, and its low byte comes first, four bytes from
    // the end.
    EXPECT_EQ(bytes[bytes.size() - 4], 3);

    // Clearing one member leaves the others' list and data intact.
    second.reset();
    EXPECT_EQ(first->fInstanceRefs->size(), 2u);
    EXPECT_EQ(first->Position(1), crPoint3(100, 101, 102));
    // ClearBuffers leaves the group just as destruction does, but the span object stays and its
    // group fields can be checked.
    third->ClearBuffers();
    EXPECT_EQ(third->fInstanceRefs, nullptr);
    EXPECT_EQ(third->fInstanceGroupID, 0u);
    EXPECT_EQ(*first->fInstanceRefs, voGeometrySpan::InstanceList{first.get()});
    first.reset();
    // The number stays taken until the last member is gone; only then is its flag cleared.
    EXPECT_FALSE(voGeometrySpan::GetInstanceGroupIDFlags().IsBitSet(6));
}

// A count of 1 is complete as soon as it is read, so nothing waits in the table, yet the span
// still gets a list and its number is flagged.
TEST(GeoInstances, GroupOfOneIsNeverInTheTable) {
    auto span = ReadMember(5, 1);
    EXPECT_FALSE(voGeometrySpan::HasInstanceGroupEntry(5));
    ASSERT_NE(span->fInstanceRefs, nullptr);
    EXPECT_EQ(*span->fInstanceRefs, voGeometrySpan::InstanceList{span.get()});
    EXPECT_TRUE(voGeometrySpan::GetInstanceGroupIDFlags().IsBitSet(4));
    span.reset();
    EXPECT_FALSE(voGeometrySpan::GetInstanceGroupIDFlags().IsBitSet(4));
}

// A group whose count never completes leaves nothing once its members are
// gone: the same number on a later page starts a fresh list.
TEST(GeoInstances, IncompleteGroupLeavesNoDanglingList) {
    // Two of three members leave the group waiting in the table, so their destruction has to
    // remove the entry as well as the list.
    auto a = ReadMember(9, 3);
    auto b = ReadMember(9, 3);
    a.reset();
    b.reset();
    EXPECT_FALSE(voGeometrySpan::HasInstanceGroupEntry(9));
    EXPECT_EQ(voGeometrySpan::GetHighestReadInstanceGroup(), 0);
    EXPECT_FALSE(voGeometrySpan::GetInstanceGroupIDFlags().IsBitSet(8));

    // The new group has a count of 2. A leftover list would show up here as extra members beside
    // c.
    auto c = ReadMember(9, 2);
    ASSERT_NE(c->fInstanceRefs, nullptr);
    EXPECT_EQ(*c->fInstanceRefs, voGeometrySpan::InstanceList{c.get()});
    auto d = ReadMember(9, 2);
    EXPECT_EQ(*d->fInstanceRefs, (voGeometrySpan::InstanceList{c.get(), d.get()}));
    EXPECT_FALSE(voGeometrySpan::HasInstanceGroupEntry(9));
}

// Leaving a group keeps private copies of the shared data.
TEST(GeoInstances, UnInstanceKeepsPrivateCopies) {
    auto a = ReadMember(11, 2);
    auto b = ReadMember(11, 2);
    // Read gave each member its own arrays, so sharing is set up by hand. Both pointers are equal
    // before UnInstance, and the inequality afterwards proves that copies were made.
    b->fVertexData = a->fVertexData; // members that share their vertices
    b->fMultColor = a->fMultColor;
    b->UnInstance();
    EXPECT_EQ(b->fInstanceRefs, nullptr);
    EXPECT_FALSE(b->fProps & voGeometrySpan::kInstanced);
    EXPECT_NE(b->fVertexData, a->fVertexData);
    EXPECT_NE(b->fMultColor, a->fMultColor);
    EXPECT_EQ(b->Position(1), a->Position(1));
    EXPECT_EQ(*a->fInstanceRefs, voGeometrySpan::InstanceList{a.get()});
    // The last member leaving frees number 11, which is bit 10.
    a->UnInstance();
    EXPECT_FALSE(voGeometrySpan::GetInstanceGroupIDFlags().IsBitSet(10));
}

// ---- building ----

TEST(GeoCreate, BuildsVerticesColoursAndBounds) {
    // Format 0x02 gives two texture channels, so a vertex is 3 position + 3 normal + 2 * 3 channel
    // floats: 12 floats, or 48 bytes.
    voGeometrySpan span;
    crMatrix44 l2w;
    l2w.MakeTranslateMat(crVector3(10, 0, 0));
    span.BeginCreate(nullptr, l2w, 0x02);
    EXPECT_TRUE(span.fCreating);
    EXPECT_EQ(span.fWorldToLocal.fMap[0][3], -10.f);
    const crPoint3 pos[3] = {{0, 0, 0}, {1, 2, 3}, {-1, 0, 5}};
    const crVector3 normals[3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    const crPoint3 uvws[6] = {{0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0},
                              {0.4f, 0, 0}, {0.5f, 0, 0}, {0.6f, 0, 0}};
    // Two vertices with two channels take four of the six points, vertex by vertex: points 0 and 1
    // for the first, 2 and 3 for the second.
    span.AddVertexArray(2, pos, normals, nullptr, uvws, 2);
    const uint32_t colors[1] = {0x80FF0000};
    span.AddVertexArray(1, pos + 2, nullptr, colors, nullptr, 0);
    EXPECT_EQ(span.fVertAccum[0].fColor, 0xFFFFFFFFu); // white without colours
    span.AddIndex(0);
    span.AddIndex(1);
    span.AddIndex(2);
    span.EndCreate();

    EXPECT_FALSE(span.fCreating);
    EXPECT_TRUE(span.fVertAccum.empty());
    ASSERT_EQ(span.fNumVerts, 3u);
    EXPECT_EQ(span.fNumIndices, 3u);
    EXPECT_EQ(span.Position(1), crPoint3(1, 2, 3));
    float vtx[12];
    std::memcpy(vtx, span.fVertexData.get() + 48, sizeof(vtx)); // vertex 1
    EXPECT_EQ(vtx[4], 1.f);                                     // normal y
    EXPECT_EQ(vtx[6], 0.3f); // second vertex: its first channel is the third point
    EXPECT_EQ(vtx[9], 0.4f); // and its second the fourth
    EXPECT_EQ(span.fDiffuseRGBA, (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0x80FF0000}));
    EXPECT_EQ(span.fLocalBounds.GetMins(), crPoint3(-1, 0, 0));
    EXPECT_EQ(span.fLocalBounds.GetMaxs(), crPoint3(1, 2, 5));
    // The local minimum x of -1 moved by 10 gives 9.
    EXPECT_EQ(span.fWorldBounds.GetMins(), crPoint3(9, 0, 0));
}

// The points reach only z = 1, but with the water height at 20 the local bounds go up to 25, five
// above it. The minimum stays at the points' own.
TEST(GeoCreate, WaterHeightWidensTheBounds) {
    voGeometrySpan span;
    span.BeginCreate(nullptr, crMatrix44(), 0x00);
    span.fProps = voGeometrySpan::kWaterHeight;
    span.fWaterHeight = 20.f;
    const crPoint3 pos[2] = {{0, 0, 0}, {1, 1, 1}};
    span.AddVertexArray(2, pos, nullptr, nullptr, nullptr, 0);
    span.EndCreate();
    EXPECT_EQ(span.fLocalBounds.GetMins(), crPoint3(0, 0, 0));
    EXPECT_EQ(span.fLocalBounds.GetMaxs(), crPoint3(1, 1, 25));
}

// The first build leaves one vertex in the span; the second, empty one must clear it rather than
// keep the old data.
TEST(GeoCreate, NothingBuiltLeavesNoVertices) {
    voGeometrySpan span;
    span.BeginCreate(nullptr, crMatrix44(), 0x00);
    const crPoint3 pos[1] = {{0, 0, 0}};
    span.AddVertexArray(1, pos, nullptr, nullptr, nullptr, 0);
    span.EndCreate();
    span.BeginCreate(nullptr, crMatrix44(), 0x00);
    span.EndCreate();
    EXPECT_EQ(span.fNumVerts, 0u);
    EXPECT_EQ(span.fVertexData, nullptr);
    EXPECT_FALSE(span.fCreating);
}

} // namespace
