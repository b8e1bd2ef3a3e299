#include "voDrawable/voMorphDelta.h"

#include "CoreLib/crStream.h"
#include "support/TestResMgr.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voAccessSpan.h"
#include "voDrawable/voGeometrySpan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kVerts = 4;

// A source span of kVerts vertices at (i, 0, 0) with normal (0, 0, 1) and
// numUVs texture channels, channel u of vertex i at (i, u, 0).
std::unique_ptr<voGeometrySpan> MakeGeo(uint32_t numUVs) {
    auto geo = std::make_unique<voGeometrySpan>();
    geo->BeginCreate(nullptr, crMatrix44(), static_cast<uint8_t>(numUVs));
    std::vector<crPoint3> pos, uvws;
    std::vector<crVector3> norms;
    for (uint32_t i = 0; i < kVerts; ++i) {
        pos.emplace_back(float(i), 0.f, 0.f);
        norms.emplace_back(0.f, 0.f, 1.f);
        for (uint32_t u = 0; u < numUVs; ++u)
            uvws.emplace_back(float(i), float(u), 0.f);
    }
    geo->AddVertexArray(kVerts, pos.data(), norms.data(), nullptr, numUVs ? uvws.data() : nullptr,
                        numUVs);
    for (uint16_t idx : {0, 1, 2, 1, 2, 3})
        geo->AddIndex(idx);
    geo->EndCreate();
    return geo;
}

crScalarTriple Read3(const uint8_t* at) {
    crScalarTriple t;
    std::memcpy(&t.fX, at, 4);
    std::memcpy(&t.fY, at + 4, 4);
    std::memcpy(&t.fZ, at + 8, 4);
    return t;
}

crScalarTriple Pos(const voAccessSpan& acc, uint32_t v) {
    return Read3(acc.AccessVtx().Channel(voAccessVtxSpan::kPosition, v));
}
crScalarTriple Norm(const voAccessSpan& acc, uint32_t v) {
    return Read3(acc.AccessVtx().Channel(voAccessVtxSpan::kNormal, v));
}
crScalarTriple UVW(const voAccessSpan& acc, uint32_t v, uint32_t chan) {
    return Read3(acc.AccessVtx().Channel(voAccessVtxSpan::kUVW, v) + 12 * chan);
}

#define EXPECT_TRIPLE(t, x, y, z)                                                                  \
    do {                                                                                           \
        const crScalarTriple tt = (t);                                                             \
        EXPECT_FLOAT_EQ(tt.fX, x);                                                                 \
        EXPECT_FLOAT_EQ(tt.fY, y);                                                                 \
        EXPECT_FLOAT_EQ(tt.fZ, z);                                                                 \
    } while (0)

// A delta moving vertex 1 by (2, 0, 0), its normal by (0, 4, 0) and its one
// texture channel by (0, 0, 8).
voMorphDelta OneVertexDelta(float ownWeight) {
    voMorphDelta d;
    d.SetWeight(ownWeight);
    d.SetNumSpans(1);
    d.AllocDeltas(0, 1, 1);
    voMorphSpan& s = d.GetSpan(0);
    s.fDeltas[0].fIdx = 1;
    s.fDeltas[0].fPos.Set(2.f, 0.f, 0.f);
    s.fDeltas[0].fNorm.Set(0.f, 4.f, 0.f);
    s.fUVWs[0].Set(0.f, 0.f, 8.f);
    return d;
}

struct WeightCase {
    std::string name;
    float given;
    float own;
    float applied; // the weight that should reach the vertex; 0 for none
};

void PrintTo(const WeightCase& c, std::ostream* os) {
    *os << c.name;
}

class MorphApplyWeightTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(MorphApplyWeightTest, AddsWeightedOffsetsToTheVertex) {
    const WeightCase& c = GetParam();
    auto geo = MakeGeo(1);
    std::vector<voAccessSpan> spans(1);
    voAccessGeometry::IAccessSpanFromSourceSpan(spans[0], geo.get());

    OneVertexDelta(c.own).Apply(spans, c.given);

    const float w = c.applied;
    EXPECT_TRIPLE(Pos(spans[0], 1), 1.f + 2.f * w, 0.f, 0.f);
    EXPECT_TRIPLE(Norm(spans[0], 1), 0.f, 4.f * w, 1.f);
    EXPECT_TRIPLE(UVW(spans[0], 1, 0), 1.f, 0.f, 8.f * w);
    // No other vertex moves.
    for (uint32_t v : {0u, 2u, 3u})
        EXPECT_TRIPLE(Pos(spans[0], v), float(v), 0.f, 0.f);
}

INSTANTIATE_TEST_SUITE_P(Weights, MorphApplyWeightTest,
                         ::testing::Values(WeightCase{"half", 0.5f, 0.f, 0.5f},
                                           WeightCase{"full", 1.f, 0.f, 1.f},
                                           WeightCase{"at_threshold", 0.01f, 1.f, 0.f},
                                           WeightCase{"zero", 0.f, 1.f, 0.f},
                                           WeightCase{"negative", -0.5f, 1.f, 0.f},
                                           WeightCase{"own_weight", -1.f, 0.75f, 0.75f},
                                           WeightCase{"own_weight_too_small", -1.f, 0.005f, 0.f}),
                         [](const auto& info) { return info.param.name; });

// One cursor runs through the texture offsets of all deltas of a span: with
// three channels, delta 1's channel 0 is the fourth entry. Offsets for
// channels the vertices lack are passed over, not written.
TEST(MorphApplyTest, TextureOffsetsAreDeltaMajor) {
    auto geo = MakeGeo(2);
    std::vector<voAccessSpan> spans(1);
    voAccessGeometry::IAccessSpanFromSourceSpan(spans[0], geo.get());

    voMorphDelta d;
    d.SetNumSpans(1);
    d.AllocDeltas(0, 2, 3);
    voMorphSpan& s = d.GetSpan(0);
    ASSERT_EQ(s.fUVWs.size(), 6u);
    s.fDeltas[0].fIdx = 0;
    s.fDeltas[1].fIdx = 3;
    for (size_t i = 0; i < 6; ++i)
        s.fUVWs[i].Set(float(10 * (i + 1)), 0.f, 0.f);
    d.Apply(spans, 1.f);

    EXPECT_TRIPLE(UVW(spans[0], 0, 0), 10.f, 0.f, 0.f);
    EXPECT_TRIPLE(UVW(spans[0], 0, 1), 20.f, 1.f, 0.f);
    EXPECT_TRIPLE(UVW(spans[0], 3, 0), 3.f + 40.f, 0.f, 0.f);
    EXPECT_TRIPLE(UVW(spans[0], 3, 1), 3.f + 50.f, 1.f, 0.f);
}

// Vertex indices beyond the span would write outside its storage; such a
// delta is passed over and the rest of the span still applies. Deltas with
// more spans than were opened apply only to those opened.
TEST(MorphApplyTest, SkipsVerticesBeyondTheSpanAndSpansNotGiven) {
    auto geo = MakeGeo(1);
    std::vector<voAccessSpan> spans(1);
    voAccessGeometry::IAccessSpanFromSourceSpan(spans[0], geo.get());

    voMorphDelta d;
    d.SetNumSpans(2);
    d.AllocDeltas(0, 3, 1);
    d.AllocDeltas(1, 1, 0);
    voMorphSpan& s = d.GetSpan(0);
    const uint16_t idx[3] = {kVerts, 2, 0xFFFF};
    for (int i = 0; i < 3; ++i) {
        s.fDeltas[i].fIdx = idx[i];
        s.fDeltas[i].fPos.Set(1.f, 1.f, 1.f);
        s.fUVWs[i].Set(float(i + 1), 0.f, 0.f);
    }
    d.GetSpan(1).fDeltas[0].fPos.Set(5.f, 5.f, 5.f);
    d.Apply(spans, 1.f);

    EXPECT_TRIPLE(Pos(spans[0], 2), 3.f, 1.f, 1.f);
    // Its own offset, not that of the skipped delta before it.
    EXPECT_TRIPLE(UVW(spans[0], 2, 0), 2.f + 2.f, 0.f, 0.f);
    for (uint32_t v : {0u, 1u, 3u})
        EXPECT_TRIPLE(Pos(spans[0], v), float(v), 0.f, 0.f);
}

// An array applies delta k with weight k of the list, or with each delta's
// own weight without a list.
TEST(MorphArrayTest, AppliesEachDeltaWithItsWeight) {
    voMorphArray layer;
    layer.AddDelta(OneVertexDelta(0.25f));
    layer.AddDelta(OneVertexDelta(0.5f));
    ASSERT_EQ(layer.GetNumDeltas(), 2u);
    layer.SetWeight(0, 0.75f);
    EXPECT_EQ(layer.GetWeight(0), 0.75f);

    auto geo = MakeGeo(1);
    std::vector<voAccessSpan> spans(1);
    voAccessGeometry::IAccessSpanFromSourceSpan(spans[0], geo.get());
    layer.Apply(spans);
    EXPECT_FLOAT_EQ(Pos(spans[0], 1).fX, 1.f + 2.f * (0.75f + 0.5f));

    const std::vector<float> weights = {0.f, 1.f};
    layer.Apply(spans, &weights);
    EXPECT_FLOAT_EQ(Pos(spans[0], 1).fX, 1.f + 2.f * (0.75f + 0.5f + 1.f));

    layer.Reset();
    EXPECT_EQ(layer.GetNumDeltas(), 0u);
}

// ---- records ----

// The bytes of a delta of one span holding two vertex deltas with three
// texture channels, followed by an empty span that still names four channels.
void HandWrittenDelta(crRAMStream& s) {
    s.WriteLEFloat(0.625f);
    s.WriteLE32(2u);
    s.WriteLE32(2u); // deltas
    s.WriteLE32(3u); // channels
    for (uint16_t i = 0; i < 2; ++i) {
        s.WriteLE16(static_cast<uint16_t>(7 + i));
        s.WriteLE16(static_cast<uint16_t>(0xBEEF + i)); // padding kept as read
        for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f})
            s.WriteLEFloat(f * float(i + 1));
    }
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c)
            s.WriteLEFloat(float(10 * i + c));
    s.WriteLE32(0u);
    s.WriteLE32(4u);
}

std::vector<uint8_t> Bytes(crRAMStream& s) {
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetEOF());
}

TEST(MorphRecordTest, DeltaRoundTripsByteForByte) {
    crRAMStream in;
    HandWrittenDelta(in);
    in.Rewind();
    voMorphDelta d;
    d.Read(&in, nullptr);
    EXPECT_TRUE(in.AtEnd());

    EXPECT_EQ(d.GetWeight(), 0.625f);
    ASSERT_EQ(d.GetNumSpans(), 2u);
    const voMorphSpan& s = d.GetSpan(0);
    ASSERT_EQ(s.fDeltas.size(), 2u);
    EXPECT_EQ(s.fNumUVWChans, 3);
    EXPECT_EQ(s.fDeltas[1].fIdx, 8);
    EXPECT_EQ(s.fDeltas[1].fPadding, 0xBEF0);
    EXPECT_EQ(s.fDeltas[1].fNorm.fZ, 12.f);
    ASSERT_EQ(s.fUVWs.size(), 6u);
    EXPECT_EQ(s.fUVWs[3].fX, 30.f) << "the second delta's first channel is the fourth entry";
    EXPECT_TRUE(d.GetSpan(1).fDeltas.empty());
    EXPECT_EQ(d.GetSpan(1).fNumUVWChans, 4);
    EXPECT_TRUE(d.GetSpan(1).fUVWs.empty());

    crRAMStream out;
    d.Write(&out, nullptr);
    EXPECT_EQ(Bytes(out), Bytes(in));
}

TEST(MorphRecordTest, AllocDeltasReplacesTheTextureOffsets) {
    voMorphDelta d;
    d.SetNumSpans(1);
    d.AllocDeltas(0, 2, 2);
    d.GetSpan(0).fUVWs[0].Set(1.f, 1.f, 1.f);
    d.GetSpan(0).fDeltas[0].fIdx = 5;
    d.AllocDeltas(0, 3, 1);
    const voMorphSpan& s = d.GetSpan(0);
    EXPECT_EQ(s.fDeltas.size(), 3u);
    EXPECT_EQ(s.fDeltas[0].fIdx, 5) << "kept deltas stay";
    ASSERT_EQ(s.fUVWs.size(), 3u);
    EXPECT_EQ(s.fUVWs[0].fX, 0.f) << "offsets start again at zero";
    d.AllocDeltas(0, 0, 7);
    EXPECT_TRUE(d.GetSpan(0).fUVWs.empty());
    d.SetNumSpans(2);
    EXPECT_TRUE(d.GetSpan(0).fDeltas.empty()) << "every span is made anew";
}

class MorphDataSetTest : public test::TestResMgrFixture {};

// A data set of two layers (two deltas and none) and an array read over a
// longer one both come back as written.
TEST_F(MorphDataSetTest, LayersRoundTrip) {
    crRAMStream one;
    HandWrittenDelta(one);
    one.Rewind();
    voMorphDelta d;
    d.Read(&one, nullptr);

    crRef<voMorphDataSet> set(new voMorphDataSet, crStealRef);
    set->fMorphs.resize(2);
    set->fMorphs[0].AddDelta(d);
    set->fMorphs[0].AddDelta(OneVertexDelta(0.5f));
    crRAMStream out;
    set->Write(&out, fMgr);

    out.Rewind();
    crRef<voMorphDataSet> copy(new voMorphDataSet, crStealRef);
    copy->fMorphs.resize(5); // surplus layers go
    copy->Read(&out, fMgr);
    EXPECT_TRUE(out.AtEnd());
    ASSERT_EQ(copy->fMorphs.size(), 2u);
    ASSERT_EQ(copy->fMorphs[0].GetNumDeltas(), 2u);
    EXPECT_EQ(copy->fMorphs[1].GetNumDeltas(), 0u);
    EXPECT_EQ(copy->fMorphs[0].GetWeight(1), 0.5f);
    EXPECT_EQ(copy->fMorphs[0].fDeltas[0].GetSpan(0).fUVWs[5].fZ, 52.f);

    crRAMStream again;
    copy->Write(&again, fMgr);
    EXPECT_EQ(Bytes(again), Bytes(out));
}

// Records whose counts promise more than the stream holds are refused before
// anything is sized by them; the object is left empty.
struct BadRecord {
    std::string name;
    std::vector<uint32_t> words; // after the weight
};

void PrintTo(const BadRecord& c, std::ostream* os) {
    *os << c.name;
}

class MorphBadRecordTest : public ::testing::TestWithParam<BadRecord> {};

TEST_P(MorphBadRecordTest, IsRefusedAndLeavesTheDeltaEmpty) {
    crRAMStream s;
    s.WriteLEFloat(0.5f);
    for (uint32_t w : GetParam().words)
        s.WriteLE32(w);
    s.Rewind();
    voMorphDelta d = OneVertexDelta(0.25f);
    d.Read(&s, nullptr);
    EXPECT_EQ(d.GetNumSpans(), 0u);
    EXPECT_EQ(d.GetWeight(), 0.f);

    // Inside an array and a data set the refusal empties the container too.
    s.Rewind();
    crRAMStream arr;
    arr.WriteLE32(1u);
    arr.Write(s.GetEOF(), s.GetData());
    arr.Rewind();
    voMorphArray layer;
    layer.AddDelta(d);
    layer.Read(&arr, nullptr);
    EXPECT_EQ(layer.GetNumDeltas(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Counts, MorphBadRecordTest,
                         ::testing::Values(BadRecord{"no_span_count", {}},
                                           BadRecord{"huge_span_count", {0xFFFFFFFFu}},
                                           BadRecord{"huge_delta_count", {1, 0x40000000u, 0}},
                                           BadRecord{"huge_channel_product", {1, 1, 0xFFFF}},
                                           BadRecord{"channels_beyond_16_bits", {1, 0, 0x10000}},
                                           BadRecord{"cut_after_counts", {1, 1, 0}},
                                           BadRecord{"second_span_missing", {2, 0, 0}}),
                         [](const auto& info) { return info.param.name; });

TEST(MorphRecordTest, HugeLayerAndDeltaCountsAreRefused) {
    crRAMStream s;
    s.WriteLE32(0x20000000u);
    s.WriteLE32(0u);
    s.Rewind();
    voMorphArray layer;
    layer.Read(&s, nullptr);
    EXPECT_EQ(layer.GetNumDeltas(), 0u);
}

TEST_F(MorphDataSetTest, HugeLayerCountIsRefused) {
    crRAMStream s;
    crRef<voMorphDataSet> set(new voMorphDataSet, crStealRef);
    set->Write(&s, fMgr); // a key and no layers
    s.Truncate();
    const uint32_t keyEnd = s.GetEOF() - 4;
    s.Rewind();
    s.Skip(keyEnd);
    s.WriteLE32(0xFFFFFFF0u);
    s.Rewind();
    set->Read(&s, fMgr);
    EXPECT_TRUE(set->fMorphs.empty());
}

// The factory makes both creatable classes by index; a delta answers only
// its own index, the data set its keyed-object chain too.
TEST(MorphClassTest, IndicesAndBases) {
    crRef<voMorphDelta> d(new voMorphDelta, crStealRef);
    EXPECT_EQ(d->ClassIndex(), 0x0457);
    EXPECT_EQ(d->GetInterface(0x0457), d.Get());
    EXPECT_EQ(d->GetInterface(crKeyedObjectIDX), nullptr);
    EXPECT_EQ(d->GetWeight(), 0.f);
    crRef<voMorphDataSet> set(new voMorphDataSet, crStealRef);
    EXPECT_EQ(set->ClassIndex(), 0x010F);
    EXPECT_NE(set->GetInterface(0x0002), nullptr);
    EXPECT_NE(set->GetInterface(0x021B), nullptr);
}

} // namespace
