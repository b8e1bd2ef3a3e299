// Spans collected with AddDISpans and packed by Optimize: the material sort,
// the renumbered entries, the bounds and the instance groups.
#include "DrawableTestSupport.h"

#include "crGMatState.h"
#include "support/TestResMgr.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGeometrySpan.h"
#include "voGImage/voMipmap.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace drawtest;

namespace {

class DrawableExportTest : public test::TestResMgrFixture {
protected:
    // A material of one layer, textured with an image of the given name (none
    // for an empty name), blending when asked.
    crGMaterial* Material(const char* name, const char* texture, uint32_t blend = 0) {
        auto* mat = fMgr->AddLoaded<crGMaterial>(name);
        voLayer* layer = voLayer::ConvertNoRef(mat->MakeBaseLayer());
        EXPECT_NE(layer, nullptr);
        if (*texture)
            layer->SetTexture(fMgr->AddLoaded<voMipmap>(texture));
        layer->SetBlendFlags(blend);
        return mat;
    }
    voGeometrySpan* Geo(float tag, crGMaterial* mat, uint32_t decal = 0) {
        voGeometrySpan* g = MakeGeo(tag, 4, 10.f * tag);
        g->fMaterial = mat;
        g->fDecalLevel = decal;
        return g;
    }
};

TEST_F(DrawableExportTest, OptimizeSortsByMaterialUnlessToldNotTo) {
    crGMaterial* blend = Material("alpha", "", crGMatState::kBlendAlpha);
    crGMaterial* rock2 = Material("m2", "rock2");
    crGMaterial* plain = Material("beta", "");
    crGMaterial* rock = Material("m1", "Rock");
    struct Case {
        const char* name;
        uint32_t props;
        std::vector<float> order;
        bool sortSpans;
    } cases[] = {
        // Decals last, then blending; untextured before textured; Rock
        // before rock2 (a prefix first, case folded).
        {"sorted", 0, {5, 4, 2, 1, 3}, true},
        {"no re-sort", voDrawable::kPropNoReSort, {1, 2, 3, 4, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crRef<voDrawableSpans> d(new voDrawableSpans, crStealRef);
        d->SetNativeProperty(c.props, true);
        d->SetCriteria(voDrawable::kCritSortSpans);
        std::vector<voGeometrySpan*> first{Geo(1, blend), Geo(2, rock2), Geo(3, plain, 1)};
        std::vector<voGeometrySpan*> second{Geo(4, rock), Geo(5, plain)};
        const uint32_t e0 = d->AddDISpans(first);
        const uint32_t e1 = d->AddDISpans(second);
        EXPECT_EQ(d->GetNumSourceSpans(), 5u);
        d->Optimize();
        EXPECT_EQ(Tags(*d), c.order);
        // Each entry still names its own spans.
        EXPECT_EQ(EntryTags(*d, e0), (std::vector<float>{1, 2, 3}));
        EXPECT_EQ(EntryTags(*d, e1), (std::vector<float>{4, 5}));
        EXPECT_EQ(d->GetNumSourceSpans(), 0u);
        EXPECT_EQ(d->GetNativeProperty(voDrawable::kPropSortSpans), c.sortSpans);
        // Bounds: strips from x = 10 to x = 53.
        EXPECT_FLOAT_EQ(d->GetWorldBounds().GetMins().fX, 10.f);
        EXPECT_FLOAT_EQ(d->GetWorldBounds().GetMaxs().fX, 53.f);
        for (uint32_t i = 0; i < d->GetNumSpans(); ++i) {
            const auto* ic = static_cast<const voIcicle*>(d->GetSpan(i));
            EXPECT_EQ(ic->fVLength, 4u);
            EXPECT_EQ(ic->fILength, 6u);
        }
    }
}

TEST_F(DrawableExportTest, InstanceGroupsSplitAtTheDrawable) {
    // Three spans share vertex data; two go into this drawable, one stays
    // outside: the two inside form a group of their own.
    voGeometrySpan* a = MakeGeo(1);
    voGeometrySpan* b = MakeGeo(2);
    auto outside = std::unique_ptr<voGeometrySpan>(MakeGeo(3));
    auto list = std::make_shared<voGeometrySpan::InstanceList>(
        voGeometrySpan::InstanceList{a, b, outside.get()});
    for (voGeometrySpan* g : *list) {
        g->fInstanceRefs = list;
        g->fProps |= voGeometrySpan::kInstanced;
        g->fVertexData = a->fVertexData;
    }
    crRef<voDrawableSpans> d(new voDrawableSpans, crStealRef);
    std::vector<voGeometrySpan*> spans{a, b};
    d->AddDISpans(spans);
    // Optimize deletes a and b; what they shared is seen through the outside
    // span and through the drawable's spans.
    d->Optimize();
    EXPECT_EQ(outside->fInstanceRefs, nullptr) << "left alone in its group";
    EXPECT_FALSE(outside->fProps & voGeometrySpan::kInstanced);
    EXPECT_NE(outside->fVertexData, nullptr);
    ASSERT_EQ(d->GetNumSpans(), 2u);
    EXPECT_EQ(Tags(*d), (std::vector<float>{1, 2}));
}

} // namespace
