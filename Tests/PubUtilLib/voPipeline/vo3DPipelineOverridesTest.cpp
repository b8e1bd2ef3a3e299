// Override materials, layer modifiers, piggy-back layers, the frame's shadow
// queue and clothing outfits, and the avatar render-target rule, on the null
// pipeline with keys of a test resource manager.
#include "voPipeline/voNullPipeline.h"

#include "support/GameClock.h"
#include "support/TestResMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voRenderTarget.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowSlave.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

class OverridesTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        fMode.fDevice.SetG3DDeviceType(crG3DDeviceSelector::kDevTypeDirect3D);
        fMode.fMode.SetWidth(800);
        fMode.fMode.SetHeight(600);
        fMode.fMode.SetColorDepth(32);
        fPipe = std::make_unique<voNullPipeline>(nullptr, 0, &fMode);
    }
    void TearDown() override {
        fPipe.reset();
        fHeld.clear();
        test::TestResMgrFixture::TearDown();
    }

    // A loaded object whose key has one active reference of the test's own,
    // as an object in a page has from its holder.
    template <class T>
    T* Held(const char* name) {
        T* obj = fMgr->AddLoaded<T>(name);
        obj->GetKey()->RefObject(voRefFlags::kActiveRef);
        fHeld.push_back(obj->GetKey());
        return obj;
    }
    static uint16_t ActiveRefs(crKeyedObject* obj) { return obj->GetKey()->GetActiveRefs(); }

    crG3DDeviceModeRecord fMode;
    std::unique_ptr<voNullPipeline> fPipe;
    std::vector<voKey> fHeld;
};

// ---- Override materials ----------------------------------------------------------------------

TEST_F(OverridesTest, OverrideMaterialsStackWithAReferenceEach) {
    crGMaterial* a = Held<crGMaterial>("A");
    crGMaterial* b = Held<crGMaterial>("B");
    const int aRefs = a->RefCnt();

    EXPECT_EQ(fPipe->PushOverrideMaterial(a), nullptr);
    EXPECT_EQ(a->RefCnt(), aRefs + 1);
    EXPECT_EQ(fPipe->PushOverrideMaterial(nullptr), a) << "none may be pushed";
    EXPECT_EQ(fPipe->GetOverrideMaterial(), nullptr);
    EXPECT_EQ(fPipe->PushOverrideMaterial(b), nullptr);
    EXPECT_EQ(fPipe->GetOverrideMaterial(), b);
    EXPECT_TRUE(fPipe->GetForceMatHandle());

    fPipe->PopOverrideMaterial(a); // the argument is not what is popped
    EXPECT_EQ(fPipe->GetOverrideMaterial(), nullptr);
    fPipe->PopOverrideMaterial(nullptr);
    EXPECT_EQ(fPipe->GetOverrideMaterial(), a);
    fPipe->PopOverrideMaterial(nullptr);
    EXPECT_EQ(a->RefCnt(), aRefs) << "the stack's reference goes with the pop";

    // An unpaired pop: nothing on top, nothing changed.
    fPipe->ClearForceMatHandle();
    fPipe->PopOverrideMaterial(nullptr);
    EXPECT_EQ(fPipe->GetOverrideMaterial(), nullptr);
    EXPECT_EQ(fPipe->GetOverrideMaterialDepth(), 0u);
    EXPECT_FALSE(fPipe->GetForceMatHandle());

    // Still stacked when the pipeline goes: its reference goes too.
    fPipe->PushOverrideMaterial(b);
    const int bRefs = b->RefCnt();
    fPipe.reset();
    EXPECT_EQ(b->RefCnt(), bRefs - 1);
}

// ---- Layer modifiers and piggy-back layers --------------------------------------------------

TEST_F(OverridesTest, LayerModifiersChainInFrontOfTheHead) {
    voLayer* first = Held<voLayer>("First");
    voLayer* second = Held<voLayer>("Second");
    voLayer* all = Held<voLayer>("All");

    EXPECT_EQ(fPipe->RemoveLayerInterface(first), nullptr) << "empty chain";
    EXPECT_EQ(fPipe->AppendLayerInterface(first), first);
    EXPECT_EQ(fPipe->AppendLayerInterface(second), second);
    EXPECT_EQ(fPipe->GetOverBaseLayer(), second);
    EXPECT_EQ(second->GetUnderLay(), first);
    EXPECT_EQ(fPipe->AppendLayerInterface(all, true), all);
    EXPECT_EQ(fPipe->GetOverAllLayer(), all);
    EXPECT_EQ(all->GetUnderLay(), nullptr) << "the two chains are apart";

    EXPECT_EQ(fPipe->RemoveLayerInterface(second), first);
    EXPECT_EQ(fPipe->GetOverBaseLayer(), first);
    EXPECT_EQ(fPipe->RemoveLayerInterface(all, true), nullptr);
    EXPECT_EQ(fPipe->GetOverAllLayer(), nullptr);
}

TEST_F(OverridesTest, PiggyBacksStackButNoneIsActive) {
    voLayer* a = Held<voLayer>("A");
    voLayer* b = Held<voLayer>("B");
    voLayer* never = Held<voLayer>("Never");

    EXPECT_EQ(fPipe->PushPiggyBackLayer(a), a);
    EXPECT_EQ(fPipe->PushPiggyBackLayer(b), b);
    EXPECT_EQ(fPipe->GetActivePiggyBacks(), 0) << "the pipelines allow no piggy-back";
    fPipe->ClearForceMatHandle();
    EXPECT_EQ(fPipe->PopPiggyBackLayer(never), nullptr);
    EXPECT_FALSE(fPipe->GetForceMatHandle()) << "a layer never pushed changes nothing";
    EXPECT_EQ(fPipe->PopPiggyBackLayer(a), a);
    EXPECT_EQ(fPipe->GetPiggyBackStack(), std::vector<voLayerInterface*>{b});
    EXPECT_TRUE(fPipe->GetForceMatHandle());
}

// ---- Shadow queue -----------------------------------------------------------------------------

TEST_F(OverridesTest, SlavesQueueByPriorityAndReleaseTheirCastersAtEndRender) {
    voShadowCaster* caster = Held<voShadowCaster>("Caster");
    voDirectShadowSlave a, b, c;
    const std::vector<std::pair<voShadowSlave*, float>> submitted{{&a, 2.f}, {&b, 1.f}, {&c, 1.f}};
    for (auto& [slave, priority] : submitted) {
        slave->fCaster = caster;
        slave->fPriority = priority;
        fPipe->SubmitShadowSlave(slave);
    }
    EXPECT_EQ(fPipe->GetShadowQueue(), (std::vector<voShadowSlave*>{&c, &b, &a}));
    EXPECT_EQ(c.fIndex, 2u);
    EXPECT_EQ(b.fIndex, 1u);
    EXPECT_EQ(a.fIndex, 0u);
    EXPECT_EQ(ActiveRefs(caster), 4) << "one per queued slave";

    EXPECT_FALSE(fPipe->EndRender());
    EXPECT_TRUE(fPipe->GetShadowQueue().empty());
    EXPECT_EQ(ActiveRefs(caster), 1);
    EXPECT_FALSE(a.IsQueued());

    // What cannot name its caster is not queued.
    voPointShadowSlave orphan;
    fPipe->SubmitShadowSlave(&orphan);
    fPipe->SubmitShadowSlave(nullptr);
    voShadowCaster keyless;
    orphan.fCaster = &keyless;
    fPipe->SubmitShadowSlave(&orphan);
    EXPECT_TRUE(fPipe->GetShadowQueue().empty());
    EXPECT_EQ(orphan.fIndex, 0xFFFFFFFFu);
}

// The order for priorities of every sign and kind: ascending, equal ones
// (including -0 and +0) latest submission first, not-a-number last with
// infinity, as though each slave were inserted before the first queued one
// of greater or equal priority.
TEST_F(OverridesTest, ShadowQueueOrdersEveryKindOfPriority) {
    voShadowCaster* caster = Held<voShadowCaster>("Caster");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float priorities[] = {3.f, -0.f, nan,     -2.5f, 0.f,   inf,   1e-30f, -inf,
                                3.f, nan,  -1e-30f, 0.f,   1e30f, -2.5f, 7.f};
    std::vector<std::unique_ptr<voDirectShadowSlave>> slaves;
    std::vector<voShadowSlave*> expected;
    for (float p : priorities) {
        slaves.push_back(std::make_unique<voDirectShadowSlave>());
        voShadowSlave* s = slaves.back().get();
        s->fCaster = caster;
        s->fPriority = p;
        fPipe->SubmitShadowSlave(s);
        const float key = std::isnan(p) ? inf : p;
        auto at = std::find_if(expected.begin(), expected.end(), [key, inf](voShadowSlave* q) {
            return (std::isnan(q->fPriority) ? inf : q->fPriority) >= key;
        });
        expected.insert(at, s);
    }
    EXPECT_EQ(fPipe->GetShadowQueue(), expected);

    // Read again after more submissions: the new ones take their places.
    for (float p : {-3.f, 3.f}) {
        slaves.push_back(std::make_unique<voDirectShadowSlave>());
        voShadowSlave* s = slaves.back().get();
        s->fCaster = caster;
        s->fPriority = p;
        fPipe->SubmitShadowSlave(s);
        auto at = std::find_if(expected.begin(), expected.end(), [p, inf](voShadowSlave* q) {
            return (std::isnan(q->fPriority) ? inf : q->fPriority) >= p;
        });
        expected.insert(at, s);
    }
    EXPECT_EQ(fPipe->GetShadowQueue(), expected);
    EXPECT_FALSE(fPipe->EndRender());
}

TEST_F(OverridesTest, ASlaveLeavesTheQueueWithItsPool) {
    voShadowCaster* caster = Held<voShadowCaster>("Caster");
    auto pool = std::make_unique<voDirectShadowSlave>();
    voDirectShadowSlave kept;
    pool->fCaster = caster;
    kept.fCaster = caster;
    fPipe->SubmitShadowSlave(pool.get());
    fPipe->SubmitShadowSlave(&kept);
    fPipe->SubmitShadowSlave(&kept); // again in the same frame: listed once
    EXPECT_EQ(fPipe->GetShadowQueue().size(), 2u);
    EXPECT_EQ(ActiveRefs(caster), 3);
    // The first submitted again takes a number of its own, not the one the
    // queue's length gives (the other slave's): equal priorities keep a
    // strict order, the later submission first.
    fPipe->SubmitShadowSlave(pool.get());
    EXPECT_NE(kept.fIndex, pool->fIndex);
    EXPECT_EQ(fPipe->GetShadowQueue(), (std::vector<voShadowSlave*>{pool.get(), &kept}));
    EXPECT_EQ(ActiveRefs(caster), 3);

    pool.reset(); // the master's pool goes mid-frame
    EXPECT_EQ(fPipe->GetShadowQueue(), std::vector<voShadowSlave*>{&kept});
    EXPECT_EQ(ActiveRefs(caster), 2);

    // The pipeline goes first: the slave is no longer queued anywhere.
    fPipe.reset();
    EXPECT_FALSE(kept.IsQueued());
    EXPECT_EQ(ActiveRefs(caster), 1);
}

// Slaves submitted again and again in one frame, some of them leaving with
// their pool: the queue always lists each queued slave once, in the order its
// last submission gives, with one caster reference each.
TEST_F(OverridesTest, SlavesSubmittedAgainKeepOnePlaceEach) {
    voShadowCaster* caster = Held<voShadowCaster>("Caster");
    std::vector<std::unique_ptr<voDirectShadowSlave>> slaves;
    for (int i = 0; i < 40; ++i) {
        slaves.push_back(std::make_unique<voDirectShadowSlave>());
        slaves.back()->fCaster = caster;
        fPipe->SubmitShadowSlave(slaves.back().get());
    }
    std::vector<voShadowSlave*> lastFirst; // equal priorities: the latest submission first
    for (int round = 0; round < 3; ++round) {
        for (size_t i = slaves.size(); i-- > 0;) {
            if (i % 3 == static_cast<size_t>(round))
                fPipe->SubmitShadowSlave(slaves[i].get());
        }
    }
    // Every third slave leaves mid-frame with its pool.
    for (size_t i = 0; i < slaves.size(); i += 3)
        slaves[i].reset();
    std::vector<std::pair<uint32_t, voShadowSlave*>> byIndex;
    for (const auto& s : slaves)
        if (s)
            byIndex.emplace_back(s->fIndex, s.get());
    std::sort(byIndex.begin(), byIndex.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [index, slave] : byIndex)
        lastFirst.push_back(slave);
    EXPECT_EQ(fPipe->GetShadowQueue(), lastFirst);
    EXPECT_EQ(ActiveRefs(caster), 1 + int(lastFirst.size()));
    EXPECT_FALSE(fPipe->EndRender());
    EXPECT_EQ(ActiveRefs(caster), 1);
}

// ---- Clothing outfits -------------------------------------------------------------------------

TEST_F(OverridesTest, OutfitsHoldOneReferenceAndGoOneFrameAfterTheirLastSubmission) {
    voClothingOutfit* outfit = Held<voClothingOutfit>("Outfit");
    voClothingOutfit* other = Held<voClothingOutfit>("Other");
    voLayer* layer = Held<voLayer>("Skin");
    outfit->SetTargetLayer(layer);

    // The outfit's texture is the second of three render targets in use.
    std::vector<crRef<voRenderTarget>> targets;
    for (int i = 0; i < 3; ++i)
        targets.emplace_back(new voRenderTarget(0, 1024, 1024, 32), crStealRef);
    for (auto& t : targets)
        fPipe->GetAvRTPool().push_back(t.Get());
    fPipe->SetAvNextFreeRT(3);
    layer->SetTexture(targets[1].Get());

    fPipe->SubmitClothingOutfit(outfit);
    fPipe->SubmitClothingOutfit(outfit);
    fPipe->SubmitClothingOutfit(other);
    EXPECT_EQ(ActiveRefs(outfit), 2) << "submitted twice, referenced once";
    EXPECT_EQ(fPipe->GetClothingOutfits().size(), 2u);

    // Frame end: this frame's outfits wait in the previous list.
    fPipe->EndRender();
    EXPECT_TRUE(fPipe->GetClothingOutfits().empty());
    EXPECT_EQ(fPipe->GetPrevClothingOutfits().size(), 2u);
    EXPECT_EQ(ActiveRefs(outfit), 2);

    // Submitted again: it moves back with its reference.
    fPipe->SubmitClothingOutfit(outfit);
    EXPECT_EQ(ActiveRefs(outfit), 2);
    EXPECT_EQ(fPipe->GetClothingOutfits(), std::vector<voComposedOutfit*>{outfit});
    fPipe->EndRender();
    EXPECT_EQ(ActiveRefs(other), 1) << "not submitted again: released";
    EXPECT_EQ(ActiveRefs(outfit), 2);

    // Not submitted for a frame: released, its render target freed.
    fPipe->EndRender();
    EXPECT_EQ(ActiveRefs(outfit), 1);
    EXPECT_EQ(layer->GetTexture(), nullptr);
    EXPECT_EQ(fPipe->GetAvNextFreeRT(), 2u);
    EXPECT_EQ(fPipe->GetAvRTPool()[2], targets[1].Get()) << "traded places with the last in use";
    EXPECT_EQ(fPipe->GetAvRTPool()[1], targets[2].Get());
    fPipe->GetAvRTPool().clear();
}

TEST_F(OverridesTest, CheckResourcesFollowsThePoolRule) {
    test::GameClock clock;
    std::vector<crRef<voRenderTarget>> targets;
    auto setPool = [&](size_t n) {
        fPipe->GetAvRTPool().clear();
        targets.clear();
        for (size_t i = 0; i < n; ++i) {
            targets.emplace_back(new voRenderTarget(0, 16, 16, 32), crStealRef);
            fPipe->GetAvRTPool().push_back(targets.back().Get());
        }
    };
    std::vector<voClothingOutfit*> outfits;
    for (const char* name : {"O1", "O2", "O3"})
        outfits.push_back(Held<voClothingOutfit>(name));
    auto submit = [&](size_t n) {
        fPipe->EndRender();
        fPipe->EndRender(); // both lists empty
        for (size_t i = 0; i < n; ++i)
            fPipe->SubmitClothingOutfit(outfits[i]);
    };

    struct Case {
        size_t outfits, pool;
        bool expected;
    };
    // Neither too large nor too small, and too small.
    for (const Case& c :
         {Case{0, 0, false}, Case{3, 0, true}, Case{2, 2, false}, Case{3, 2, true}}) {
        SCOPED_TRACE(testing::Message() << c.outfits << " outfits, pool " << c.pool);
        submit(c.outfits);
        setPool(c.pool);
        EXPECT_EQ(fPipe->CheckResources(), c.expected);
    }

    // Too large (no outfits, a pool of 2): only after 30 s since the last
    // call that found the pool not too large.
    submit(0);
    setPool(0);
    EXPECT_FALSE(fPipe->CheckResources()); // not too large: the clock starts here
    setPool(2);
    EXPECT_FALSE(fPipe->CheckResources());
    clock.Advance(20.0);
    EXPECT_FALSE(fPipe->CheckResources());
    clock.Advance(10.5);
    EXPECT_TRUE(fPipe->CheckResources());
    EXPECT_TRUE(fPipe->CheckResources()) << "the shrink time is not moved";

    // A pool of 16 for 3 outfits is too large as well, and has been for
    // more than 30 s.
    submit(3);
    setPool(16);
    EXPECT_TRUE(fPipe->CheckResources());
    fPipe->GetAvRTPool().clear();
}

} // namespace
