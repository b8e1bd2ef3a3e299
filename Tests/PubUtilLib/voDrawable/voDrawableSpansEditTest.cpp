// Editing a drawable: where appended spans go and how the indices of the
// other entries follow, removal of an entry's spans, the garbage pass over
// the buffers, oversized geometry, and the matrix palette.
#include "DrawableTestSupport.h"

#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "voDrawable/voDrawableSpans.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace drawtest {
namespace {

class DrawableEditTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        fDrawable = fMgr->AddLoaded<voDrawableSpans>("Drawable");
    }
    voDrawableSpans* fDrawable = nullptr;
};

using TagList = std::vector<float>;
using Indices = std::vector<uint32_t>;

TEST_F(DrawableEditTest, AppendingToTheFrontRaisesTheOtherEntries) {
    voDrawableSpans& d = *fDrawable;
    const uint32_t a = Append(d, {1, 2});
    const uint32_t b = Append(d, {3}, voDrawable::kAllIndices, true);
    EXPECT_EQ(Tags(d), (TagList{3, 1, 2})) << "new spans come first";
    EXPECT_EQ(d.GetDISpans(a).fIndices, (Indices{1, 2}));
    EXPECT_EQ(d.GetDISpans(b).fIndices, (Indices{0}));
    EXPECT_EQ(EntryTags(d, a), (TagList{1, 2}));
    // The span list is re-derived from the storage references.
    for (uint32_t i = 0; i < d.GetNumSpans(); ++i) {
        const uint32_t ref = d.GetSpanSourceIndices()[i];
        EXPECT_EQ(d.GetSpan(i), &d.GetIcicles()[ref & voDrawableSpans::kSpanIDMask]);
    }
    EXPECT_FALSE(d.IsReadyToRender());
}

TEST_F(DrawableEditTest, OrdinarySpansGoBeforePartialSortSpansAndKeepTheirSourceSpans) {
    voDrawableSpans& d = *fDrawable;
    const uint32_t a = Append(d, {1}, voDrawable::kAllIndices, false, 0, true);
    const uint32_t p =
        Append(d, {2}, voDrawable::kAllIndices, false, voGeometrySpan::kPartialSort, true);
    EXPECT_EQ(Tags(d), (TagList{1, 2}));
    const uint32_t c = Append(d, {3, 4}, voDrawable::kAllIndices, false, 0, true);
    EXPECT_EQ(Tags(d), (TagList{1, 3, 4, 2})) << "inserted before the partial-sort span";
    EXPECT_EQ(d.GetDISpans(p).fIndices, (Indices{3}));
    EXPECT_EQ(d.GetDISpans(c).fIndices, (Indices{1, 2}));
    EXPECT_EQ(d.GetDISpans(a).fIndices, (Indices{0}));
    EXPECT_TRUE(d.GetSpan(3)->fProps & voSpan::kPartialSort);

    // A partial-sort span appended later goes to the end.
    Append(d, {5}, voDrawable::kAllIndices, false, voGeometrySpan::kPartialSort, true);
    EXPECT_EQ(Tags(d), (TagList{1, 3, 4, 2, 5}));

    // Source span j stays the geometry of span j.
    ASSERT_EQ(d.GetNumSourceSpans(), d.GetNumSpans());
    for (uint32_t j = 0; j < d.GetNumSpans(); ++j) {
        ASSERT_NE(d.GetSourceSpan(j), nullptr);
        EXPECT_EQ(d.GetSourceSpan(j)->fMinDist, d.GetSpan(j)->fMinDist) << j;
        EXPECT_EQ(d.GetSourceSpan(j)->fSpanRefIndex, j);
    }
}

TEST_F(DrawableEditTest, RemovingAnEntryWhoseSpansAreThreeAndFive) {
    voDrawableSpans& d = *fDrawable;
    const uint32_t first = Append(d, {0, 1, 2});
    const uint32_t gone = Append(d, {3});
    const uint32_t other = Append(d, {4});
    Append(d, {5}, gone);
    ASSERT_EQ(d.GetDISpans(gone).fIndices, (Indices{3, 5}));

    d.RemoveDISpans(gone);
    EXPECT_EQ(Tags(d), (TagList{0, 1, 2, 4}));
    EXPECT_TRUE(d.GetDISpans(gone).fIndices.empty());
    EXPECT_EQ(d.GetDISpans(gone).fFlags, voDISpanIndex::kNone);
    EXPECT_EQ(d.GetDISpans(other).fIndices, (Indices{3}));
    EXPECT_EQ(d.GetDISpans(first).fIndices, (Indices{0, 1, 2}));
    // Every storage reference above a removed icicle moved down by one.
    EXPECT_EQ(d.GetSpanSourceIndices(), (Indices{0, 1, 2, 3}));
    EXPECT_EQ(d.GetIcicles().size(), 4u);
    EXPECT_TRUE(d.NeedsCleanup());

    // The freed entry is the next one used.
    EXPECT_EQ(Append(d, {6}), gone);
    EXPECT_FALSE(d.NeedsCleanup()) << "appending runs the garbage pass first";
}

// The vertices a span's indices reach must be the span's own, whatever was
// removed around it.
void ExpectSpansIntact(voDrawableSpans& d) {
    for (uint32_t i = 0; i < d.GetNumSpans(); ++i) {
        SCOPED_TRACE(::testing::Message() << "span " << i);
        const auto* ic = static_cast<const voIcicle*>(d.GetSpan(i));
        const voGBufferGroup* g = d.GetBufferGroup(ic->fGroupIdx);
        ASSERT_LT(ic->fIBufferIdx, g->GetNumIndexBuffers());
        ASSERT_LE(ic->fIStartIdx + ic->fILength, g->GetIndexBufferCount(ic->fIBufferIdx));
        const uint16_t* idx = g->GetIndexBufferData(ic->fIBufferIdx);
        const float tag = ic->fMinDist;
        for (uint32_t k = 0; k < ic->fILength; ++k) {
            const uint16_t v = idx[ic->fIStartIdx + k];
            ASSERT_GE(v, ic->fVStartIdx);
            ASSERT_LT(v, ic->fVStartIdx + ic->fVLength);
            float xyz[3];
            std::memcpy(xyz, g->GetVertBufferData(ic->fVBufferIdx) + v * g->GetVertexSize(),
                        sizeof(xyz));
            EXPECT_EQ(xyz[2], tag) << "index " << k << " reaches another span's vertex";
            EXPECT_EQ(xyz[0], 10.f * tag + static_cast<float>(v - ic->fVStartIdx));
        }
        if (ic->fProps & voSpan::kPropFacesSortable) {
            ASSERT_EQ(ic->fSortData.size(), ic->fILength / 3);
            for (size_t t = 0; t < ic->fSortData.size(); ++t) {
                EXPECT_EQ(ic->fSortData[t].fIndex1, idx[ic->fIStartIdx + 3 * t]);
                EXPECT_EQ(ic->fSortData[t].fSpanIndex, i);
            }
        }
    }
}

class GarbagePassTest : public DrawableEditTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GarbagePassTest, KeepsEveryEntryValid) {
    voDrawableSpans& d = *fDrawable;
    const bool sortFaces = GetParam();
    if (sortFaces)
        d.SetNativeProperty(voDrawable::kPropSortFaces, true);
    std::vector<uint32_t> entries;
    for (float tag : {1.f, 2.f, 3.f, 4.f, 5.f})
        entries.push_back(Append(d, {tag}));
    ExpectSpansIntact(d);
    const voGBufferGroup* g = d.GetBufferGroup(0);
    ASSERT_EQ(d.GetNumBufferGroups(), 1u);
    EXPECT_EQ(g->GetVertBufferCount(0), 20u);

    d.RemoveDISpans(entries[1]);
    d.RemoveDISpans(entries[3]);
    d.IRemoveGarbage();
    EXPECT_FALSE(d.NeedsCleanup());
    EXPECT_EQ(Tags(d), (TagList{1, 3, 5}));
    EXPECT_EQ(g->GetVertBufferCount(0), 12u) << "the vertices of removed spans are cut out";
    EXPECT_EQ(g->GetIndexBufferCount(0), 18u) << "the index buffer is as long as its spans need";
    ExpectSpansIntact(d);

    // Later appends and removals keep working on the compacted buffers.
    Append(d, {6});
    d.RemoveDISpans(entries[0]);
    d.IRemoveGarbage();
    EXPECT_EQ(Tags(d), (TagList{3, 5, 6}));
    ExpectSpansIntact(d);
}

INSTANTIATE_TEST_SUITE_P(FaceSorting, GarbagePassTest, ::testing::Bool());

TEST_F(DrawableEditTest, GarbagePassLeavesSpansOfOtherVertexBuffersAlone) {
    // A group with a second vertex buffer, as pages can hold: span 2's
    // vertices are copied into a buffer of their own and the span moved
    // there, its indices now counting from that buffer's start.
    voDrawableSpans& d = *fDrawable;
    const uint32_t a = Append(d, {1});
    Append(d, {2});
    Append(d, {3});
    voGBufferGroup* g = d.GetBufferGroup(0);
    auto* moved = static_cast<voIcicle*>(d.GetSpan(2));
    uint32_t vb = 0, cell = 0, offset = 0;
    ASSERT_TRUE(g->ReserveVertStorage(4, &vb, &cell, &offset,
                                      voGBufferGroup::kReserveInterleaved |
                                          voGBufferGroup::kReserveIsolate));
    ASSERT_EQ(vb, 1u);
    const uint32_t stride = g->GetVertexSize();
    std::memcpy(g->GetVertBufferData(1) + g->GetCell(1, cell).fVtxStart,
                g->GetVertBufferData(0) + moved->fVStartIdx * stride, 4 * stride);
    uint16_t* idx = g->GetIndexBufferData(moved->fIBufferIdx);
    for (uint32_t k = 0; k < moved->fILength; ++k)
        idx[moved->fIStartIdx + k] =
            static_cast<uint16_t>(idx[moved->fIStartIdx + k] - moved->fVStartIdx + offset);
    moved->fVBufferIdx = 1;
    moved->fCellIdx = cell;
    moved->fCellOffset = offset;
    moved->fVStartIdx = offset;
    ExpectSpansIntact(d);

    // Span 1's vertices are cut out of the first buffer (and so are the
    // ones span 2 left there); span 2's indices name the second buffer and
    // stay as they are.
    d.RemoveDISpans(a);
    d.IRemoveGarbage();
    EXPECT_EQ(g->GetVertBufferCount(0), 4u);
    EXPECT_EQ(g->GetVertBufferCount(1), 4u);
    EXPECT_EQ(Tags(d), (TagList{2, 3}));
    ExpectSpansIntact(d);
}

TEST_F(DrawableEditTest, OversizedGeometryIsRefusedWithALogLine) {
    voDrawableSpans& d = *fDrawable;
    const std::string before = test::ReadLog("pipeline.0.log");
    std::vector<voGeometrySpan*> spans{MakeGeo(1, voGBufferGroup::kMaxNumVertsPerBuffer),
                                       MakeGeo(2, 4, 20.f)};
    const uint32_t entry = d.AppendDISpans(spans, voDrawable::kAllIndices, true);
    EXPECT_EQ(Tags(d), (TagList{2}));
    EXPECT_EQ(d.GetDISpans(entry).fIndices, (Indices{0}));
    EXPECT_EQ(spans[0], nullptr) << "consumed with the list";
    EXPECT_EQ(spans[1], nullptr);
    const std::string log = test::ReadLog("pipeline.0.log");
    EXPECT_NE(log.substr(before.size()).find("too large"), std::string::npos);
    ExpectSpansIntact(d);
}

TEST_F(DrawableEditTest, SkinnedSpansRegisterForTheRenderMessage) {
    voDrawableSpans& d = *fDrawable;
    Append(d, {1});
    EXPECT_FALSE(d.IsRegisteredForRender());
    std::vector<voGeometrySpan*> spans{MakeGeo(2, 4, 0, 0, 3), MakeGeo(3, 4, 0, 0, 2)};
    const uint32_t skinned = d.AppendDISpans(spans);
    EXPECT_TRUE(d.IsRegisteredForRender());
    EXPECT_TRUE(d.GetBlendingSpanVector().IsBitSet(1)) << "more than two matrices";
    EXPECT_FALSE(d.GetBlendingSpanVector().IsBitSet(2));
    d.RemoveDISpans(skinned);
    EXPECT_FALSE(d.IsRegisteredForRender());
    EXPECT_TRUE(d.GetBlendingSpanVector().Empty());
}

// A material whose one layer is specular or not.
crGMaterial* MakeMaterial(test::TestResMgr* mgr, const char* name, bool specular) {
    auto* mat = mgr->AddLoaded<crGMaterial>(name);
    voLayer* layer = voLayer::ConvertNoRef(mat->MakeBaseLayer());
    layer->SetShadeFlags(specular ? uint32_t(crGMatState::kShadeSpecular) : 0u);
    return mat;
}

TEST_F(DrawableEditTest, MaterialTableSlots) {
    voDrawableSpans& d = *fDrawable;
    crGMaterial* shiny = MakeMaterial(fMgr, "Shiny", true);
    crGMaterial* dull = MakeMaterial(fMgr, "Dull", false);
    crGMaterial* other = MakeMaterial(fMgr, "Other", false);
    auto append = [&](float tag, crGMaterial* mat) {
        std::vector<voGeometrySpan*> spans{MakeGeo(tag, 4, 10.f * tag)};
        spans[0]->fMaterial = mat;
        return d.AppendDISpans(spans);
    };
    append(1, shiny);
    const uint32_t dullEntry = append(2, dull);
    append(3, shiny);
    EXPECT_EQ(d.GetMaterials(), (std::vector<crGMaterial*>{shiny, dull}));
    EXPECT_EQ(d.GetSpan(2)->fMaterialIdx, 0) << "a material already in the table keeps its slot";
    EXPECT_TRUE(d.GetSpan(0)->fProps & voSpan::kPropMatHasSpecular);
    EXPECT_FALSE(d.GetSpan(1)->fProps & voSpan::kPropMatHasSpecular);
    EXPECT_EQ(shiny->GetKey()->GetNumNotifyCreated(), 1) << "one reference request per slot";

    // The last span of a material goes: its slot empties and is reused.
    d.RemoveDISpans(dullEntry);
    EXPECT_EQ(d.GetMaterials(), (std::vector<crGMaterial*>{shiny, nullptr}));
    append(4, other);
    EXPECT_EQ(d.GetMaterials(), (std::vector<crGMaterial*>{shiny, other}));
    EXPECT_EQ(d.GetSpan(2)->fMaterialIdx, 1);

    // A material that leaves empties its slot; when it arrives again, the
    // spans that name the slot take its specular bit as it is now.
    voLayer::ConvertNoRef(shiny->GetLayer(0))->SetShadeFlags(0);
    crRef<voGenRefMsg> leave(
        new voGenRefMsg(d.GetKey(), voRefMsg::kOnDestroy, 0, voDrawable::kMsgMaterial), crStealRef);
    leave->SetRef(shiny);
    EXPECT_TRUE(d.MsgReceive(leave.Get()));
    EXPECT_EQ(d.GetSubMaterial(0), nullptr);
    EXPECT_TRUE(d.GetSpan(0)->fProps & voSpan::kPropMatHasSpecular) << "unchanged while away";
    crRef<voGenRefMsg> arrive(
        new voGenRefMsg(d.GetKey(), voRefMsg::kOnCreate, 0, voDrawable::kMsgMaterial), crStealRef);
    arrive->SetRef(shiny);
    EXPECT_TRUE(d.MsgReceive(arrive.Get()));
    EXPECT_EQ(d.GetSubMaterial(0), shiny);
    EXPECT_FALSE(d.GetSpan(0)->fProps & voSpan::kPropMatHasSpecular);
    EXPECT_FALSE(d.GetSpan(1)->fProps & voSpan::kPropMatHasSpecular);
}

TEST_F(DrawableEditTest, MatrixPalette) {
    voDrawableSpans& d = *fDrawable;
    const size_t entry = d.NewDIMatrixIndex();
    EXPECT_TRUE(d.GetDISpans(static_cast<uint32_t>(entry)).IsMatrixOnly());
    EXPECT_EQ(d.AppendDIMatrixSpans(3), 0u);
    EXPECT_EQ(d.AppendDIMatrixSpans(2), 3u);
    ASSERT_EQ(d.GetNumMatrices(), 5u);

    crMatrix44 a, b, inv;
    a.MakeTranslateMat(crVector3(1, 0, 0));
    b.MakeTranslateMat(crVector3(0, 2, 0));
    d.SetPaletteLocalToBone(2, a, inv);
    d.SetPaletteLocalToBone(3, b, inv);
    d.SetPaletteLocalToBone(4, a, inv);
    // Searching all: the run at 2 is found; a run that ends at the last slot
    // (3, 4 for b, a) is not tried.
    EXPECT_EQ(d.FindBoneBaseMatrix({a, b}, true), 2u);
    EXPECT_EQ(d.FindBoneBaseMatrix({b, a}, true), 0xFFFFFFFFu);
    EXPECT_EQ(d.FindBoneBaseMatrix({}, true), 0u);

    d.RemoveDIMatrixSpans(static_cast<uint32_t>(entry));
    EXPECT_FALSE(d.GetDISpans(static_cast<uint32_t>(entry)).IsMatrixOnly());
    EXPECT_EQ(d.GetNumMatrices(), 5u) << "palette slots are not reclaimed";
}

} // namespace
} // namespace drawtest
