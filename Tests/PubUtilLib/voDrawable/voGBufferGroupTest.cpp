/*
 * Checks a group's vertex, index and colour storage: its sizes per format byte, its records, its
 * reservations, and how it is filled and handed to the pipeline. Storage tests follow the order a
 * caller needs: reserve first, then pass the returned buffer, cell and offset on to the fill call,
 * which writes only inside a matching cell. Record tests share one hand-built encoded record that
 * serves both as input and as the expected output, so any change to the byte layout must be made
 * there too. The last test swaps in a pipeline that logs the group's callbacks, so their order can
 * be compared.
 */
#include "voDrawable/voGBufferGroup.h"

#include "CoreLib/crStream.h"
#include "SpanRecordBytes.h"
#include "crGDeviceRef.h"
#include "support/UserData.h"
#include "voDrawable/voGeometrySpan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using test::SpanBytes;

// Expected sizes for one format byte. lite counts the bytes without colours; stride adds 8 for the
// diffuse and specular words. The low four bits of the format count UVW channels of 12 bytes, bits
// 4 and 5 count weights of 4 bytes, and 0x40 asks for the index word. So 0x63 gives 24 + 3 * 12 +
// 2 * 4 + 4 = 72, and 80 with colours.
struct StrideCase {
    uint8_t format;
    uint32_t lite, stride, weights;
};

TEST(GBufferGroup, StridesFollowTheFormat) {
    const StrideCase cases[] = {
        {0x00, 24, 32, 0}, {0x01, 36, 44, 0}, {0x23, 68, 76, 2},
        {0x63, 72, 80, 2}, {0x43, 60, 68, 0}, // the index word rides only with weights
        {0x41, 36, 44, 0}, {0x70, 40, 48, 3},
    };
    for (const StrideCase& c : cases) {
        voGBufferGroup group(c.format, false, false);
        EXPECT_EQ(group.GetVertexLiteStride(), c.lite) << int(c.format);
        EXPECT_EQ(group.GetVertexSize(), c.stride) << int(c.format);
        EXPECT_EQ(group.GetNumSkinWeights(), c.weights) << int(c.format);
    }
    // Format 0x41 is 40 bytes in a geometry span, which counts the index
    // word without weights.
    EXPECT_EQ(voGeometrySpan::GetVertexSize(0x41), 40u);
}

// ---- records ----

// A group record with one encoded buffer of two vertices (format 0x00), one
// index buffer and one cell.
SpanBytes EncodedGroup() {
    SpanBytes b;
    // The header holds the format with the encoded bit, a total of 70 bytes (64 of expanded
    // vertices plus 6 of indices) and the number of vertex buffers.
    b.U8(0x80).U32(2 * 32 + 2 * 3).U32(1);
    b.U16(2);
    // x, y and z each open with a base float, a flag byte and a run count. With flag 1 both
    // vertices share the base, so x and z need nothing more. y has flag 0, so each vertex adds a
    // 16-bit offset to the base of 2, and the first one's offset is 0.
    b.F32(1.f).U8(1).U16(2).F32(2.f).U8(0).U16(2).U16(0).F32(3.f).U8(1).U16(2);
    // The normal has no run header, so its three bytes are repeated in full for the second vertex.
    b.U8(127).U8(127).U8(255);
    for (int c = 0; c < 4; ++c)
        b.U16(2).U8(uint8_t(0x10 * c)); // two left: a raw run
    // Offsets are in steps of 1/1024 here, so 1024 adds 1 and y becomes 3. x and z have no bytes
    // in this vertex because their runs still cover it.
    b.U16(1024);                        // y of the second vertex: 2 + 1
    b.U8(127).U8(127).U8(255);
    // The colour runs opened by the first vertex go on, so only the values follow: 0x01, 0x11,
    // 0x21, 0x31. With the lowest byte first they make the diffuse word 0x31211101.
    for (int c = 0; c < 4; ++c)
        b.U8(uint8_t(0x10 * c + 1));
    // One index buffer of three indices. No colour count stands before it, unlike in a plain
    // record.
    b.U32(1).U32(3).U16(0).U16(1).U16(1);
    // The cell list comes last: one cell with vertex start 0, no colour start, and a length of 2.
    // Having no colour start, the cell reads back as interleaved.
    b.U32(1).U32(0).U32(0xFFFFFFFF).U32(2);
    return b;
}

TEST(GBufferGroupRecord, EncodedRoundTripsByteForByte) {
    crRAMStream in;
    test::Fill(in, EncodedGroup());
    // The format given here does not matter for reading, because the record brings its own.
    voGBufferGroup group(0, false, false);
    ASSERT_TRUE(group.Read(&in));
    EXPECT_TRUE(in.AtEnd());
    ASSERT_EQ(group.GetNumVertexBuffers(), 1u);
    EXPECT_EQ(group.GetVertBufferSize(0), 64u);
    EXPECT_EQ(group.GetVertBufferStart(0), 0u);
    EXPECT_EQ(group.GetVertBufferEnd(0), -1);
    EXPECT_EQ(group.GetColorBufferCount(0), 0u);
    EXPECT_EQ(group.GetVertexBufferRef(0), nullptr);
    float y1;
    uint32_t diffuse1;
    // 32 skips the first vertex; y lies 4 bytes into the second one and the diffuse word 24 bytes
    // in, after position and normal.
    std::memcpy(&y1, group.GetVertBufferData(0) + 32 + 4, 4);
    std::memcpy(&diffuse1, group.GetVertBufferData(0) + 32 + 24, 4);
    EXPECT_EQ(y1, 3.f);
    EXPECT_EQ(diffuse1, 0x31211101u);
    ASSERT_EQ(group.GetNumIndexBuffers(), 1u);
    EXPECT_EQ(group.GetIndexBufferCount(0), 3u);
    EXPECT_EQ(group.GetIndexBufferData(0)[2], 1);
    ASSERT_EQ(group.GetNumCells(0), 1u);
    EXPECT_TRUE(group.GetCell(0, 0).IsInterleaved());
    EXPECT_EQ(group.GetCell(0, 0).fLength, 2u);

    crRAMStream out;
    group.Write(&out);
    EXPECT_EQ(test::Hex(out), test::Hex(EncodedGroup().Get()));
}

// A plain record is read as it is and written encoded, with kEncoded set in
// the group.
TEST(GBufferGroupRecord, PlainRecordIsWrittenEncoded) {
    crRAMStream encoded;
    test::Fill(encoded, EncodedGroup());
    voGBufferGroup source(0, false, false);
    ASSERT_TRUE(source.Read(&encoded));

    // The expanded vertices of the encoded record are reused, so both records describe the same
    // geometry. The size field is 0 here, and the written record must still hold 70, so writing
    // works the total out afresh.
    SpanBytes plain;
    plain.U8(0x00).U32(0).U32(1).U32(64);
    plain.Raw(std::vector<uint8_t>(source.GetVertBufferData(0), source.GetVertBufferData(0) + 64));
    // One separate colour, diffuse then specular. It is read into the group but does not appear in
    // the encoded output, which has to match a record without colours.
    plain.U32(1).U32(0xAABBCCDD).U32(0x11223344);
    plain.U32(1).U32(3).U16(0).U16(1).U16(1);
    plain.U32(1).U32(0).U32(0xFFFFFFFF).U32(2);
    crRAMStream in;
    test::Fill(in, plain);
    // Starts with the encoded bit set to show that reading a plain record clears it. Writing then
    // sets it again, so Write changes the group's format as well as the stream.
    voGBufferGroup group(0x80, false, false);
    ASSERT_TRUE(group.Read(&in));
    EXPECT_EQ(group.GetVertexFormat(), 0x00);
    ASSERT_EQ(group.GetColorBufferCount(0), 1u);
    EXPECT_EQ(group.GetColorBufferData(0)[0].fSpecular, 0x11223344u);

    crRAMStream out;
    group.Write(&out);
    EXPECT_EQ(group.GetVertexFormat(), 0x80);
    EXPECT_EQ(test::Hex(out), test::Hex(EncodedGroup().Get()));
}

// A damaged record with the name of its test.
struct RefusedCase {
    std::string name;
    SpanBytes record;
};

// GoogleTest picks this up by argument lookup, so a failing case is reported by its name and not
// as a dump of the struct's bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class GBufferGroupRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

// A damaged record leaves an empty group and a line in the resources log.
TEST_P(GBufferGroupRefusedTest, LeavesTheGroupEmptyAndLogs) {
    crRAMStream in;
    test::Fill(in, GetParam().record);
    // The log is shared and keeps growing, so the search below starts at its present end.
    // Otherwise a line logged by an earlier case would satisfy it.
    const size_t logged = test::ResourcesLog().size();
    voGBufferGroup group(0, false, false);
    uint32_t vb, cell, offset;
    // The group must hold something before the read, or being empty afterwards would prove
    // nothing.
    ASSERT_TRUE(
        group.ReserveVertStorage(10, &vb, &cell, &offset, voGBufferGroup::kReserveInterleaved));
    EXPECT_FALSE(group.Read(&in));
    EXPECT_EQ(group.GetNumVertexBuffers(), 0u);
    EXPECT_EQ(group.GetNumIndexBuffers(), 0u);
    EXPECT_NE(test::ResourcesLog().find("voGBufferGroup: record dropped", logged),
              std::string::npos);
}

// Large enough to exceed any record here, and awkward for 32-bit arithmetic: times 8 bytes per
// colour or 12 per cell it is a multiple of 2^32, so a product kept in 32 bits would be 0 and look
// as if it fitted.
constexpr uint32_t kHuge = 0x40000000;

// Each record is sound up to the one count or length its name mentions, so the read gets as far as
// that field. The names become part of the test names, so they must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, GBufferGroupRefusedTest,
    ::testing::Values(
        RefusedCase{"HeaderCutShort", SpanBytes().U8(0x80).U32(0)},
        RefusedCase{"NineUVWChannelsEncoded", SpanBytes().U8(0x89).U32(0).U32(0).U32(0)},
        RefusedCase{"VertexBuffersBeyondTheBytes", SpanBytes().U8(0x80).U32(0).U32(kHuge)},
        RefusedCase{"EncodedVerticesBeyondTheBytes",
                    SpanBytes().U8(0x80).U32(0).U32(1).U16(60000).U32(0)},
        RefusedCase{"EncodedVerticesCutShort",
                    SpanBytes().U8(0x80).U32(0).U32(1).U16(1).F32(0).U8(1).U16(1).U32(0)},
        RefusedCase{"PlainBytesBeyondTheRecord",
                    SpanBytes().U8(0x00).U32(0).U32(1).U32(kHuge).U32(0)},
        RefusedCase{"ColoursBeyondTheRecord",
                    SpanBytes().U8(0x00).U32(0).U32(1).U32(0).U32(kHuge).U32(0)},
        RefusedCase{"IndexBuffersBeyondTheRecord", SpanBytes().U8(0x80).U32(0).U32(0).U32(kHuge)},
        RefusedCase{"IndicesBeyondTheRecord", SpanBytes().U8(0x80).U32(0).U32(0).U32(1).U32(kHuge)},
        RefusedCase{"CellsBeyondTheRecord",
                    SpanBytes().U8(0x00).U32(0).U32(1).U32(0).U32(0).U32(0).U32(kHuge).U32(0)}),
    [](const auto& info) { return info.param.name; });

// A group whose format has more UVW channels than the coder holds is
// written plain, and reads back.
TEST(GBufferGroupRecord, WideFormatIsWrittenPlain) {
    // Ten UVW channels make a stride of 24 + 120 + 8 = 152 bytes, so the three vertices below take
    // 456.
    voGBufferGroup group(0x0A, false, false);
    uint32_t vb, cell, offset;
    ASSERT_TRUE(
        group.ReserveVertStorage(3, &vb, &cell, &offset, voGBufferGroup::kReserveInterleaved));
    for (uint32_t i = 0; i < group.GetVertBufferSize(0); ++i)
        group.GetVertBufferData(0)[i] = static_cast<uint8_t>(i);
    crRAMStream out;
    group.Write(&out);
    EXPECT_EQ(group.GetVertexFormat(), 0x0A);
    out.Rewind();
    voGBufferGroup back(0, false, false);
    ASSERT_TRUE(back.Read(&out));
    ASSERT_EQ(back.GetVertBufferSize(0), group.GetVertBufferSize(0));
    // Bytes are compared, not floats, since the counting pattern need not form ordinary float
    // values.
    EXPECT_EQ(0, std::memcmp(back.GetVertBufferData(0), group.GetVertBufferData(0),
                             group.GetVertBufferSize(0)));
}

// ---- reservations ----

TEST(GBufferGroupStorage, VertexReservationLimits) {
    voGBufferGroup group(0, false, false);
    // The 9s are marker values: a refused request must leave the results untouched.
    uint32_t vb = 9, cell = 9, offset = 9;
    // A single request must stay below 32000 vertices, while a buffer may fill up to exactly 32000
    // through several requests, as the next steps show.
    EXPECT_FALSE(
        group.ReserveVertStorage(32000, &vb, &cell, &offset, voGBufferGroup::kReserveInterleaved));
    EXPECT_EQ(group.GetNumVertexBuffers(), 0u);
    EXPECT_EQ(vb, 9u);
    ASSERT_TRUE(
        group.ReserveVertStorage(31999, &vb, &cell, &offset, voGBufferGroup::kReserveInterleaved));
    EXPECT_EQ(vb, 0u);
    EXPECT_EQ(group.GetVertBufferSize(0), 31999u * 32);
    // One more fits the buffer and extends its interleaved cell.
    ASSERT_TRUE(
        group.ReserveVertStorage(1, &vb, &cell, &offset, voGBufferGroup::kReserveInterleaved));
    EXPECT_EQ(vb, 0u);
    EXPECT_EQ(cell, 0u);
    EXPECT_EQ(offset, 31999u);
    EXPECT_EQ(group.GetCell(0, 0).fLength, 32000u);
    // The buffer is full now.
    ASSERT_TRUE(
        group.ReserveVertStorage(1, &vb, &cell, &offset, voGBufferGroup::kReserveInterleaved));
    EXPECT_EQ(vb, 1u);
    EXPECT_EQ(offset, 0u);
}

TEST(GBufferGroupStorage, SeparatedIsolatedAndColourCells) {
    voGBufferGroup group(0x01, false, false);
    uint32_t vb, cell, offset;
    ASSERT_TRUE(
        group.ReserveVertStorage(10, &vb, &cell, &offset, voGBufferGroup::kReserveInterleaved));
    ASSERT_TRUE(
        group.ReserveVertStorage(5, &vb, &cell, &offset, voGBufferGroup::kReserveSeparated));
    EXPECT_EQ(vb, 0u);
    EXPECT_EQ(cell, 1u);
    EXPECT_EQ(offset, 0u);
    // Cells start at byte offsets. The ten interleaved vertices take 44 bytes each, so this one
    // starts at 440; its own five take only 36 each, because their colours go to the colour array.
    EXPECT_EQ(group.GetCell(0, 1).fVtxStart, 10u * 44);
    EXPECT_EQ(group.GetCell(0, 1).fColorStart, 0u);
    EXPECT_EQ(group.GetVertBufferSize(0), 10u * 44 + 5u * 36);
    EXPECT_EQ(group.GetColorBufferCount(0), 5u);
    // An interleaved request after a separated cell starts a new cell.
    ASSERT_TRUE(
        group.ReserveVertStorage(2, &vb, &cell, &offset, voGBufferGroup::kReserveInterleaved));
    EXPECT_EQ(cell, 2u);
    EXPECT_EQ(group.GetCell(0, 2).fVtxStart, 10u * 44 + 5u * 36);
    // A colours-only cell adds nothing to the vertex bytes, so its vertex start is 0xFFFFFFFF. Its
    // colours follow the five of the separated cell.
    ASSERT_TRUE(group.ReserveVertStorage(3, &vb, &cell, &offset, voGBufferGroup::kReserveColors));
    EXPECT_EQ(group.GetCell(0, 3).fColorStart, 5u);
    EXPECT_EQ(group.GetCell(0, 3).fVtxStart, 0xFFFFFFFFu);
    EXPECT_EQ(group.GetColorBufferCount(0), 8u);
    // The first buffer has plenty of room; the isolate flag alone forces a new one.
    ASSERT_TRUE(group.ReserveVertStorage(1, &vb, &cell, &offset,
                                         voGBufferGroup::kReserveInterleaved |
                                             voGBufferGroup::kReserveIsolate));
    EXPECT_EQ(vb, 1u);
    EXPECT_EQ(group.GetNumVertexBuffers(), 2u);
}

TEST(GBufferGroupStorage, IndexReservationsAndDeletion) {
    voGBufferGroup group(0, false, false);
    uint32_t ib = 9, start = 9;
    uint16_t* data = nullptr;
    EXPECT_FALSE(group.ReserveIndexStorage(32000, &ib, &start, &data));
    EXPECT_EQ(group.GetNumIndexBuffers(), 0u);
    ASSERT_TRUE(group.ReserveIndexStorage(31990, &ib, &start, &data));
    EXPECT_EQ(ib, 0u);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(data, group.GetIndexBufferData(0));
    // 31990 + 9 = 31999 still fits, but one more would reach 32000. Index buffers therefore stop
    // one short of what vertex buffers allow.
    ASSERT_TRUE(group.ReserveIndexStorage(9, &ib, &start, &data));
    EXPECT_EQ(ib, 0u);
    EXPECT_EQ(start, 31990u);
    // The count must stay below 32000.
    ASSERT_TRUE(group.ReserveIndexStorage(1, &ib, &start));
    EXPECT_EQ(ib, 1u);

    uint16_t* idx = group.GetIndexBufferData(0);
    for (uint16_t i = 0; i < 10; ++i)
        idx[i] = i;
    // Removes indices 2, 3 and 4, so the old index 5 moves down to position 2 and the count falls
    // from 31999 to 31996.
    group.DeleteIndicesFromStorage(0, 2, 3);
    EXPECT_EQ(group.GetIndexBufferCount(0), 31996u);
    EXPECT_EQ(group.GetIndexBufferData(0)[2], 5);
    // A range beyond the buffer changes nothing.
    group.DeleteIndicesFromStorage(0, 31990, 10);
    group.DeleteIndicesFromStorage(5, 0, 1);
    EXPECT_EQ(group.GetIndexBufferCount(0), 31996u);
    group.DeleteIndicesFromStorage(0, 31990, 6); // up to the end
    EXPECT_EQ(group.GetIndexBufferCount(0), 31990u);
}

// Growing storage releases the device copy; filling it marks it dirty.
TEST(GBufferGroupStorage, DeviceReferencesFollowTheStorage) {
    voGBufferGroup group(0, false, false);
    uint32_t vb, cell, offset;
    ASSERT_TRUE(
        group.ReserveVertStorage(4, &vb, &cell, &offset, voGBufferGroup::kReserveInterleaved));
    auto* ref = new crGDeviceRef;
    // The group takes its own reference beside the test's, hence a count of 2.
    group.SetVertexBufferRef(0, ref);
    EXPECT_EQ(ref->RefCnt(), 2);

    voGeometrySpan span;
    span.fFormat = 0;
    span.fNumVerts = 1;
    span.fVertexData = std::make_shared<uint8_t[]>(24);
    // Offset 3 is the last of the four reserved vertices, so the one-vertex span just fits.
    group.StuffToVertStorage(&span, 0, 0, 3, voGBufferGroup::kReserveInterleaved);
    EXPECT_TRUE(ref->IsDirty());
    ASSERT_TRUE(
        group.ReserveVertStorage(4, &vb, &cell, &offset, voGBufferGroup::kReserveInterleaved));
    EXPECT_EQ(group.GetVertexBufferRef(0), nullptr);
    EXPECT_EQ(ref->RefCnt(), 1);
    // Gives up the test's own reference, the last one left after the group dropped its share.
    ref->UnRef();
}

// ---- filling from geometry spans ----

// Source vertex of format srcFormat: position (1,2,3), normal (4,5,6), UVW
// channels (10u+1, 10u+2, 10u+3), weights 0.25 each, index word 0x04030201.
voGeometrySpan& Source(voGeometrySpan& span, uint8_t srcFormat) {
    const uint32_t size = voGeometrySpan::GetVertexSize(srcFormat);
    span.fFormat = srcFormat;
    span.fNumVerts = 2;
    span.fVertexData = std::make_shared<uint8_t[]>(2 * size);
    span.fDiffuseRGBA = {0xFF112233, 0xFF445566};
    span.fSpecularRGBA = {0x01, 0x02};
    for (int v = 0; v < 2; ++v) {
        std::vector<float> f = {1, 2, 3, 4, 5, 6};
        for (uint32_t u = 0; u < (srcFormat & 0xFu); ++u)
            for (int c = 1; c <= 3; ++c)
                f.push_back(10.f * u + c);
        for (uint32_t w = 0; w < ((srcFormat >> 4) & 3u); ++w)
            f.push_back(0.25f);
        uint8_t* p = span.fVertexData.get() + v * size;
        std::memcpy(p, f.data(), 4 * f.size());
        // The index word is written even when there are no weights, matching the 40 bytes a span
        // counts for format 0x41.
        if (srcFormat & 0x40) {
            const uint32_t word = 0x04030201;
            std::memcpy(p + 4 * f.size(), &word, 4);
        }
    }
    return span;
}

// Copies the bytes out, since reading a float through a cast byte pointer would break the aliasing
// rules and might be misaligned.
float FloatAt(const uint8_t* p, uint32_t at) {
    float v;
    std::memcpy(&v, p + at, 4);
    return v;
}

uint32_t WordAt(const uint8_t* p, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}

TEST(GBufferGroupStorage, StuffsInterleavedVertices) {
    voGeometrySpan span;
    Source(span, 0x41); // one UVW channel and an index word, 40 bytes
    voGBufferGroup group(0x41, false, false);
    uint32_t vb, cell, offset;
    ASSERT_TRUE(
        group.ReserveVertStorage(2, &vb, &cell, &offset, voGBufferGroup::kReserveInterleaved));
    group.StuffToVertStorage(&span, vb, cell, offset, voGBufferGroup::kReserveInterleaved);
    // The second vertex, one stride of 44 bytes in. Interleaved colours sit between the normal and
    // the UVW channels, at 24 and 28, so the first channel starts at 32.
    const uint8_t* v1 = group.GetVertBufferData(0) + 44;
    EXPECT_EQ(FloatAt(v1, 0), 1.f);
    EXPECT_EQ(FloatAt(v1, 12), 4.f); // normal right after the position: no index word
    EXPECT_EQ(WordAt(v1, 24), 0xFF445566u);
    EXPECT_EQ(WordAt(v1, 28), 0x02u);
    EXPECT_EQ(FloatAt(v1, 32), 1.f);
    EXPECT_EQ(FloatAt(v1, 40), 3.f);
}

TEST(GBufferGroupStorage, StuffsSeparatedVerticesWithMoreWeights) {
    voGeometrySpan span;
    Source(span, 0x51);                       // one weight, index word, one UVW channel
    voGBufferGroup group(0x62, false, false); // two weights, index word, two channels
    uint32_t vb, cell, offset;
    ASSERT_TRUE(
        group.ReserveVertStorage(2, &vb, &cell, &offset, voGBufferGroup::kReserveSeparated));
    group.StuffToVertStorage(&span, vb, cell, offset, voGBufferGroup::kReserveSeparated);
    const uint32_t lite = group.GetVertexLiteStride();
    // Position and normal take 24 bytes, two UVW channels 24, two weights 8 and the index word 4,
    // which makes 60. Colours are not counted, as this cell keeps them apart.
    ASSERT_EQ(lite, 24u + 24 + 8 + 4);
    const uint8_t* v0 = group.GetVertBufferData(0);
    EXPECT_EQ(FloatAt(v0, 12), 0.25f);
    // Weights and channels the source lacks are left at zero, and the fields after them keep the
    // offsets of the group's format.
    EXPECT_EQ(FloatAt(v0, 16), 0.f); // the source has one weight
    EXPECT_EQ(WordAt(v0, 20), 0x04030201u);
    EXPECT_EQ(FloatAt(v0, 24), 4.f);
    EXPECT_EQ(FloatAt(v0, 36), 1.f);
    EXPECT_EQ(FloatAt(v0, 48), 0.f); // the source has one UVW channel
    EXPECT_EQ(group.GetColorBufferData(0)[1].fDiffuse, 0xFF445566u);
    EXPECT_EQ(group.GetColorBufferData(0)[1].fSpecular, 0x02u);
}

// A cell or range outside storage is not written.
TEST(GBufferGroupStorage, StuffOutsideStorageWritesNothing) {
    voGeometrySpan span;
    Source(span, 0x00);
    voGBufferGroup group(0x00, false, false);
    uint32_t vb, cell, offset;
    ASSERT_TRUE(
        group.ReserveVertStorage(2, &vb, &cell, &offset, voGBufferGroup::kReserveInterleaved));
    // Four misses in turn: two vertices from offset 1 overrun a cell of two, cell 5 and buffer 3
    // do not exist, and the last call asks for a separated write into an interleaved cell. The
    // source positions are not zero, so a stray write would show up in the byte check.
    group.StuffToVertStorage(&span, 0, 0, 1, voGBufferGroup::kReserveInterleaved);
    group.StuffToVertStorage(&span, 0, 5, 0, voGBufferGroup::kReserveInterleaved);
    group.StuffToVertStorage(&span, 3, 0, 0, voGBufferGroup::kReserveInterleaved);
    group.StuffToVertStorage(&span, 0, 0, 0, voGBufferGroup::kReserveSeparated);
    for (uint32_t i = 0; i < group.GetVertBufferSize(0); ++i)
        ASSERT_EQ(group.GetVertBufferData(0)[i], 0) << i;
}

} // namespace

#include "PubUtilLib/voPipeline/TestPipeline.h"
#include "voPipeline/crG3DDeviceSelector.h"

namespace {

// Records which device buffers the group asks the pipeline to check.
class CheckingPipeline : public test::TestPipeline {
public:
    using TestPipeline::TestPipeline;
    void CheckVertexBufferRef(voGBufferGroup* owner, uint32_t idx) override {
        fChecks.push_back({owner, 'v', idx});
    }
    void CheckIndexBufferRef(voGBufferGroup* owner, uint32_t idx) override {
        fChecks.push_back({owner, 'i', idx});
    }
    // One logged call. The defaulted comparison lets whole lists be checked at once, order
    // included.
    struct Check {
        voGBufferGroup* owner;
        char kind;
        uint32_t idx;
        bool operator==(const Check&) const = default;
    };
    std::vector<Check> fChecks;
};

TEST(GBufferGroupStorage, SendsEveryVertexBufferThenEveryIndexBuffer) {
    voGBufferGroup group(0, false, false);
    uint32_t vb, cell, offset, ib, start;
    // Without the isolate flag the second request would extend the first buffer, and there would
    // be only one to report.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(group.ReserveVertStorage(4, &vb, &cell, &offset,
                                             voGBufferGroup::kReserveInterleaved |
                                                 voGBufferGroup::kReserveIsolate));
    ASSERT_TRUE(group.ReserveIndexStorage(6, &ib, &start));
    // Declared before the pipeline that receives its address, so it is destroyed after it.
    crG3DDeviceModeRecord mode;
    CheckingPipeline pipe(&mode);
    group.ISendStorageToBuffers(&pipe, true);
    using C = CheckingPipeline::Check;
    EXPECT_EQ(pipe.fChecks, (std::vector<C>{{&group, 'v', 0}, {&group, 'v', 1}, {&group, 'i', 0}}));
}

} // namespace
