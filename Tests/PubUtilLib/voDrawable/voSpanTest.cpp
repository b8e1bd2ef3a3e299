/*
 * Checks span types from voSpan.h against hand-built records and hand-set fields. Icicle records
 * go through Read and Write and must come out byte for byte. The merge tests start from two
 * compatible icicles and change one thing at a time, so a wrong answer points at a single rule.
 * The rest cover construction defaults, the flags of permanent lights, and what Destroy releases
 * or leaves to other holders. Several pointers are addresses of two global lights cast to another
 * type, so they serve for identity and are not real objects of that type.
 */
#include "voDrawable/voSpan.h"

#include "CoreLib/crStream.h"
#include "SpanRecordBytes.h"
#include "support/UserData.h"
#include "voDrawable/voAccessSnapShot.h"
#include "voDrawable/voAuxSpan.h"
#include "voGLight/voLightInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using test::SpanBytes;

// A light the spans only compare by address.
class StandInLight : public voOmniLightInfo {};

// ---- records ----

struct IcicleCase {
    std::string name;
    uint32_t props;
    // Index count written to the record. For a sortable span it also fixes the number of sort
    // entries, iLength / 3 rounded down, so 7 indices go with 2 triangles.
    uint32_t iLength;
    uint32_t triangles; // sort entries in the record
    float water;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const IcicleCase& c, std::ostream* os) {
    *os << c.name;
}

SpanBytes IcicleRecord(const IcicleCase& c) {
    SpanBytes b;
    // The order of calls is the order of the bytes: span part, vertex part, then index buffer 4,
    // index start 60 and index count. Sort entries follow last.
    b.Span(c.props, c.water).Vertex(0, 1, 2, 3, 40, 50).U32(4).U32(60).U32(c.iLength);
    // Entry t holds indices 3t to 3t + 2 and a centre at x = 0.5t. Entry 1 is therefore 3, 4, 5
    // with its centre at (0.5, 1, 2), which the test checks.
    for (uint32_t t = 0; t < c.triangles; ++t)
        b.Tri(uint16_t(3 * t), uint16_t(3 * t + 1), uint16_t(3 * t + 2), 9, 0.5f * t, 1.f, 2.f);
    return b;
}

class IcicleRecordTest : public ::testing::TestWithParam<IcicleCase> {};

// Reading the builder's bytes gives the fields back, and writing the icicle
// gives the same bytes again.
TEST_P(IcicleRecordTest, RoundTripsByteForByte) {
    const IcicleCase& c = GetParam();
    const SpanBytes expected = IcicleRecord(c);
    crRAMStream in;
    test::Fill(in, expected);

    voIcicle icicle;
    ASSERT_TRUE(icicle.Read(&in));
    // Catches a reader that stops early, for example one that skips the sort entries; the field
    // checks alone could still pass.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(icicle.fTypeMask, kVertexSpan | kIcicleSpan);
    EXPECT_EQ(icicle.fSubType, 1u);
    EXPECT_EQ(icicle.fMaterialIdx, 3);
    EXPECT_EQ(icicle.fProps, c.props);
    EXPECT_EQ(icicle.fNumMatrices, 2u); // the count comes first
    EXPECT_EQ(icicle.fBaseMatrix, 5u);
    EXPECT_EQ(icicle.fLocalUVWChans, 1);
    EXPECT_EQ(icicle.fMaxBoneIdx, 7);
    EXPECT_EQ(icicle.fPenBoneIdx, 6);
    EXPECT_EQ(icicle.fMinDist, 10.f);
    EXPECT_EQ(icicle.fMaxDist, 500.f);
    EXPECT_EQ(icicle.fWaterHeight, c.water);
    EXPECT_EQ(icicle.fLocalToWorld.fMap[1][3], 2.f);
    EXPECT_EQ(icicle.fWorldBounds.GetMins(), crPoint3(1, 2, 3));
    EXPECT_EQ(icicle.fGroupIdx, 0u);
    EXPECT_EQ(icicle.fVBufferIdx, 1u);
    EXPECT_EQ(icicle.fCellIdx, 2u);
    EXPECT_EQ(icicle.fCellOffset, 3u);
    EXPECT_EQ(icicle.fVStartIdx, 40u);
    EXPECT_EQ(icicle.fVLength, 50u);
    EXPECT_EQ(icicle.fIBufferIdx, 4u);
    EXPECT_EQ(icicle.fIStartIdx, 60u);
    EXPECT_EQ(icicle.fIPackedIdx, 60u); // not stored: the start
    EXPECT_EQ(icicle.fILength, c.iLength);
    ASSERT_EQ(icicle.fSortData.size(), c.triangles);
    // Looks at the second entry because its values differ from the first one's, so a wrong entry
    // size or a repeated first entry shows up.
    if (c.triangles > 1) {
        EXPECT_EQ(icicle.fSortData[1].fIndex3, 5);
        EXPECT_EQ(icicle.fSortData[1].fSpanIndex, 9);
        EXPECT_EQ(icicle.fSortData[1].fCenter, crPoint3(0.5f, 1.f, 2.f));
    }
    EXPECT_EQ(icicle.fFogEnvironment, nullptr);

    crRAMStream out;
    icicle.Write(&out);
    EXPECT_EQ(test::Hex(out), test::Hex(expected.Get()));
}

constexpr uint32_t kSortable = voSpan::kPropFacesSortable;
constexpr uint32_t kWater = voSpan::kWaterHeight;

// Counts 0, 1 and 2 give no whole triangle and 7 leaves one index over, which covers the rounding
// of iLength / 3. An unsorted span stores no entries whatever its count.
INSTANTIATE_TEST_SUITE_P(
    Cases, IcicleRecordTest,
    ::testing::Values(IcicleCase{"Plain", 0, 9, 0, 0.f},
                      IcicleCase{"UnsortedKeepsNoTriangles", 0, 7, 0, 0.f},
                      IcicleCase{"SortableEmpty", kSortable, 0, 0, 0.f},
                      IcicleCase{"SortableOneIndex", kSortable, 1, 0, 0.f},
                      IcicleCase{"SortableTwoIndices", kSortable, 2, 0, 0.f},
                      IcicleCase{"SortableSevenIndicesTwoTriangles", kSortable, 7, 2, 0.f},
                      IcicleCase{"WaterHeight", kWater, 3, 0, 12.5f},
                      IcicleCase{"SortableWithWater", kSortable | kWater, 6, 2, -3.f}),
    [](const auto& info) { return info.param.name; });

// The same span is written twice with just the flag changed, so the four extra bytes are the float
// height, present when kWaterHeight is set.
TEST(SpanRecord, WaterHeightAddsFourBytes) {
    crRAMStream dry, wet;
    voSpan span;
    span.Write(&dry);
    span.fProps = voSpan::kWaterHeight;
    span.Write(&wet);
    EXPECT_EQ(wet.GetEOF(), dry.GetEOF() + 4);
}

// A sortable icicle claiming more triangles than the bytes left is dropped
// with a log line, and the icicle is left as constructed.
TEST(SpanRecord, RefusesSortDataBeyondTheRecord) {
    // The count asks for 0x40000000 / 3 = 357913941 triangles while the record holds one, so Read
    // has to compare the claim with the bytes left before it fills the array.
    IcicleCase c{"", kSortable, 0x40000000, 1, 0.f};
    crRAMStream in;
    test::Fill(in, IcicleRecord(c));
    // The log is shared, so the search below starts at its present end and an earlier message
    // cannot satisfy it.
    const size_t logged = test::ResourcesLog().size();
    voIcicle icicle;
    EXPECT_FALSE(icicle.Read(&in));
    EXPECT_TRUE(icicle.fSortData.empty());
    EXPECT_EQ(icicle.fILength, 0u);
    EXPECT_NE(test::ResourcesLog().find("voIcicle: record dropped", logged), std::string::npos);
}

TEST(SpanTypes, ConstructionDefaults) {
    voParticleSpan party;
    EXPECT_EQ(party.fTypeMask, 0xB);
    EXPECT_TRUE(party.fProps & voSpan::kPropProjAsVtx);
    voVertexSpan vertex;
    EXPECT_EQ(vertex.fTypeMask, 0x1);
    // All ones means no index assigned. Zero could not mark that, since group 0 and buffer 0 are
    // used as real indices in these tests.
    EXPECT_EQ(vertex.fGroupIdx, 0xFFFFFFFFu);
    EXPECT_EQ(vertex.fCellOffset, 0xFFFFFFFFu);
    EXPECT_EQ(vertex.fMaterialIdx, -1);
    EXPECT_EQ(vertex.fLocalBounds.GetType(), kBoundsEmpty);
    EXPECT_TRUE(vertex.fVisSet.IsBitSet(0));
    EXPECT_EQ(vertex.fVisSet.GetNumBitVectors(), 1u);
    EXPECT_TRUE(vertex.fVisNot.Empty());
    EXPECT_EQ(vertex.fMinDist, -1.f);
}

// ---- merging ----

voIcicle Mergeable() {
    // Two copies agree in everything but their position in the index buffer: both would start at
    // 30. The caller moves one of them to make the ranges adjacent.
    voIcicle s;
    s.fGroupIdx = 1;
    s.fVBufferIdx = 0;
    s.fCellIdx = 0;
    s.fIBufferIdx = 2;
    s.fIPackedIdx = 30;
    s.fILength = 12;
    return s;
}

struct MergeCase {
    std::string name;
    // A plain function pointer, so the case lambdas cannot capture. That is why the lights they
    // use are globals.
    void (*change)(voIcicle& self, voIcicle& other);
    bool merges;
};

void PrintTo(const MergeCase& c, std::ostream* os) {
    *os << c.name;
}

class CanMergeTest : public ::testing::TestWithParam<MergeCase> {};

StandInLight gLightA, gLightB;

TEST_P(CanMergeTest, FollowsTheRules) {
    voIcicle self = Mergeable();
    voIcicle other = Mergeable();
    other.fIPackedIdx = 20;
    other.fILength = 10; // self's indices follow directly: 20 + 10 = 30
    // Runs after the ranges were made adjacent, so a case can also undo that: a length of 9 ends
    // at 29 and leaves a gap before 30.
    GetParam().change(self, other);
    EXPECT_EQ(self.CanMergeInto(&other), GetParam().merges);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CanMergeTest,
    ::testing::Values(
        MergeCase{"Adjacent", [](voIcicle&, voIcicle&) {}, true},
        MergeCase{"NotAdjacent", [](voIcicle&, voIcicle& o) { o.fILength = 9; }, false},
        MergeCase{"OtherLightingMode",
                  [](voIcicle& s, voIcicle&) { s.fProps |= voSpan::kLiteVtxPreshaded; }, false},
        MergeCase{"OtherNonLightingProps",
                  [](voIcicle& s, voIcicle&) { s.fProps |= voSpan::kPropNoShadow; }, true},
        MergeCase{"OtherMaterial", [](voIcicle& s, voIcicle&) { s.fMaterialIdx = 4; }, false},
        MergeCase{"OtherFog",
                  [](voIcicle& s, voIcicle&) {
                      s.fFogEnvironment = reinterpret_cast<voFogEnvironment*>(&gLightA);
                  },
                  false},
        MergeCase{"OtherGroup", [](voIcicle& s, voIcicle&) { s.fGroupIdx = 2; }, false},
        MergeCase{"OtherIndexBuffer", [](voIcicle& s, voIcicle&) { s.fIBufferIdx = 0; }, false},
        MergeCase{"IdentityFlagsHideElements",
                  [](voIcicle& s, voIcicle&) { s.fLocalToWorld.fMap[0][3] = 5.f; }, true},
        MergeCase{"OneTransformNotIdentity",
                  [](voIcicle& s, voIcicle&) {
                      // The same element as in the case before, but now the matrix is flagged as
                      // not identity, so the value counts. While the flag says identity, the
                      // elements are not compared.
                      s.fLocalToWorld.fMap[0][3] = 5.f;
                      s.fLocalToWorld.NotIdentity();
                  },
                  false},
        MergeCase{"EqualTransformsNotFlagged",
                  [](voIcicle& s, voIcicle& o) {
                      s.fLocalToWorld.NotIdentity();
                      o.fLocalToWorld.NotIdentity();
                  },
                  true},
        MergeCase{"NaNElementDiffers",
                  [](voIcicle& s, voIcicle& o) {
                      // NaN is unequal to itself, so the matrices differ although both hold the
                      // same value. Comparing them with memcmp would change this result.
                      s.fLocalToWorld.fMap[3][0] = NAN;
                      o.fLocalToWorld.fMap[3][0] = NAN;
                      s.fLocalToWorld.NotIdentity();
                      o.fLocalToWorld.NotIdentity();
                  },
                  false},
        MergeCase{"LightsDifferInStrengthOnly",
                  [](voIcicle& s, voIcicle& o) {
                      // Strength is left out of the comparison while scale, in the next case, is
                      // part of it.
                      s.AddLight(&gLightA, 0.2f, 1.f, false);
                      o.AddLight(&gLightA, 0.9f, 1.f, false);
                  },
                  true},
        MergeCase{"LightsDifferInScale",
                  [](voIcicle& s, voIcicle& o) {
                      s.AddLight(&gLightA, 1.f, 1.f, false);
                      o.AddLight(&gLightA, 1.f, 2.f, false);
                  },
                  false},
        MergeCase{"OtherProjector",
                  [](voIcicle& s, voIcicle& o) {
                      s.AddLight(&gLightA, 1.f, 1.f, true);
                      o.AddLight(&gLightB, 1.f, 1.f, true);
                  },
                  false},
        MergeCase{"ShadowSlavesEqualButLonger",
                  [](voIcicle& s, voIcicle& o) {
                      s.AddShadowSlave(3);
                      o.AddShadowSlave(3);
                      // Adds empty vectors at the end. Sets are equal when the same bits are set,
                      // however many vectors store them.
                      o.fShadowSlaveBits.SetNumBitVectors(4);
                  },
                  true},
        MergeCase{"ShadowSlavesDiffer", [](voIcicle& s, voIcicle&) { s.AddShadowSlave(40); },
                  false},
        MergeCase{"OtherSubType", [](voIcicle& s, voIcicle&) { s.fSubType = 2; }, false}),
    [](const auto& info) { return info.param.name; });

TEST(SpanMerge, DifferentKindsNeverMerge) {
    voIcicle icicle = Mergeable();
    voParticleSpan party;
    EXPECT_FALSE(icicle.CanMergeInto(&party));
    EXPECT_FALSE(party.CanMergeInto(&icicle));
}

TEST(SpanMerge, CoversBothRangesAndAddsIndices) {
    // MergeInto is called without CanMergeInto, and the ranges need not touch: [0, 4] and [10, 19]
    // become [0, 19], so the gap is included and the length is 20. Index counts are summed, 6 + 9
    // = 15.
    voIcicle self, other;
    self.fVStartIdx = 10;
    self.fVLength = 10; // [10, 19]
    other.fVStartIdx = 0;
    other.fVLength = 5; // [0, 4]
    self.fILength = 6;
    other.fILength = 9;
    voAuxSpan aux;
    self.AddAuxSpan(&aux);
    self.MergeInto(&other);
    EXPECT_EQ(other.fVStartIdx, 0u);
    EXPECT_EQ(other.fVLength, 20u);
    EXPECT_EQ(other.fILength, 15u);
    ASSERT_EQ(other.GetNumAuxSpans(), 1u);
    EXPECT_EQ(other.GetAuxSpan(0), &aux);

    // A vertex span grows its range but has no indices.
    voVertexSpan a, b;
    // [0, 4] and [3, 6] overlap, so the result is their union of 7 vertices and not the sum 9.
    a.fVStartIdx = 0;
    a.fVLength = 5;
    b.fVStartIdx = 3;
    b.fVLength = 4;
    a.MergeInto(&b);
    EXPECT_EQ(b.fVStartIdx, 0u);
    EXPECT_EQ(b.fVLength, 7u);
}

// ---- lights ----

TEST(SpanLights, PermanentLightsKeepTheirFlags) {
    voSpan span;
    span.AddPermaLight(nullptr, false);
    EXPECT_EQ(span.fProps, 0u);
    span.AddPermaLight(&gLightA, false);
    span.fProps = 0; // a second add of the same light sets the flag again
    span.AddPermaLight(&gLightA, false);
    EXPECT_EQ(span.GetPermaLights(false).size(), 1u);
    EXPECT_EQ(span.fProps, uint32_t(voSpan::kPropHasPermaLights));

    span.AddPermaLight(&gLightB, true);
    EXPECT_TRUE(span.fProps & voSpan::kPropHasPermaProjs);
    // A flag falls when its own list becomes empty. Removing a light from the list it is not in
    // must leave both flags alone.
    span.RemovePermaLight(&gLightA, true); // not a projector: nothing changes
    EXPECT_TRUE(span.fProps & voSpan::kPropHasPermaProjs);
    span.RemovePermaLight(&gLightB, true);
    EXPECT_FALSE(span.fProps & voSpan::kPropHasPermaProjs);
    EXPECT_TRUE(span.fProps & voSpan::kPropHasPermaLights);
    span.RemovePermaLight(&gLightA, false);
    EXPECT_EQ(span.fProps, 0u);
}

// ---- destroying ----

TEST(SpanDestroy, FreesOwnedDataAndFreesAuxSpans) {
    voIcicle icicle;
    auto snap = std::make_shared<voAccessSnapShot>();
    snap->fData = std::make_unique<uint8_t[]>(16);
    // This count is separate from the shared_ptr's. At 1 the icicle is the last user, so Destroy
    // takes it to 0 and frees fData, while the test's own pointer keeps the snapshot alive for the
    // checks.
    snap->fRefCnt = 1;
    icicle.fSnapShot = snap;
    icicle.fSortData.resize(3);
    voAuxSpan aux;
    // Any non-null address will do, so that the reset to null can be seen. The aux span lives on
    // the stack: Destroy detaches it and must not delete it.
    aux.fDrawable = reinterpret_cast<voDrawableSpans*>(&gLightA);
    icicle.AddAuxSpan(&aux);

    icicle.Destroy();
    EXPECT_EQ(icicle.fSnapShot, nullptr);
    EXPECT_EQ(snap->fData, nullptr);
    EXPECT_EQ(snap->fRefCnt, 0);
    EXPECT_TRUE(icicle.fSortData.empty());
    EXPECT_EQ(aux.fDrawable, nullptr);
}

// The last particle span to go deletes the shared set (the sanitizer build
// reports a leak or a second delete); a second Destroy releases nothing.
TEST(SpanDestroy, ParticleSpansShareTheirSet) {
    auto* set = new voParticleSet;
    // Set by hand to match the two spans, because assigning fParentSet does not count. The set is
    // on the heap since the last span deletes it.
    set->fRefCount = 2;
    voParticleSpan first, second;
    first.fParentSet = set;
    second.fParentSet = set;
    first.fSource = reinterpret_cast<voParticleEmitter*>(&gLightA);

    first.Destroy();
    EXPECT_EQ(set->fRefCount, 1u);
    EXPECT_EQ(first.fSource, nullptr);
    // Were the parent pointer still set, this call would take the count from 1 to 0 and delete the
    // set while second still points at it.
    first.Destroy();
    EXPECT_EQ(set->fRefCount, 1u);
    second.Destroy();
    // The set is gone by now, so its count can no longer be read and the span's own pointer is
    // checked instead.
    EXPECT_EQ(second.fParentSet, nullptr);
}

} // namespace
