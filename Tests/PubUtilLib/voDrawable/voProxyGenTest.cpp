// Debug proxy generators: names after the owner, drawables and materials
// shared between proxies, proxy materials, switching by kind through
// proxy-draw messages, transforms and disabling, and what happens when
// drawables, materials and generators go.
#include "voDrawable/voProxyGen.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "vnMessage/voProxyDrawMsg.h"
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voDrawable/voDrawableSpans.h"
#include "voScene/voSceneNode.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::RecordingReceiver;

// A proxy of a small sphere in a given node; with fOwnDrawable it starts a
// drawable of its own (unkeyed) instead of letting the generator make one.
class TestProxy : public voProxyGen {
public:
    TestProxy(const crColorRGBA& color, float opacity, voKey node, bool ownDrawable = false)
        : voProxyGen(crColorRGBA(0.1f, 0.2f, 0.3f, 1.f), color, opacity), fNode(std::move(node)),
          fOwnDrawable(ownDrawable) {}

    void InitAs(const crKeyedObject* owner, uint32_t kind) {
        Init(owner);
        fProxyMsgType = kind;
    }

    voDrawableSpans* ICreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                  voDrawableSpans* addTo) override {
        ++fCreateCalls;
        fGivenDrawable = addTo;
        if (fBuildNothing)
            return nullptr;
        if (!addTo && fOwnDrawable)
            addTo = new voDrawableSpans; // its one reference goes to the base
        return voDrawableGenerator::GenerateSphericalDrawable(crPoint3(), 20.f, mat, crMatrix44(),
                                                              true, nullptr, &idx, addTo);
    }
    voKey IGetNode() const override { return fNode; }

    voKey fNode;
    bool fOwnDrawable = false;
    bool fBuildNothing = false;
    int fCreateCalls = 0;
    voDrawableSpans* fGivenDrawable = nullptr;
};

const crColorRGBA kGreen(0.5f, 1.f, 0.5f, 1.f);
const crColorRGBA kRed(1.f, 0.f, 0.f, 1.f);

// The names of the first generators of the process, taken before any test
// runs because the counter is process-wide: three without an owner, then one
// owned by "Lamp" that shows a drawable of its own.
struct FirstNames {
    std::string fFirst;
    std::string fFourth;
    std::string fFourthMaterial;
    std::string fFourthDrawable;
};
FirstNames gNames;

class FirstNamesEnvironment : public testing::Environment {
public:
    void SetUp() override {
        test::TestResMgrScope mgr;
        voSceneNode* node = mgr->AddLoaded<voSceneNode>("Node");
        RecordingReceiver* lamp = mgr->AddLoaded<RecordingReceiver>("Lamp");
        std::vector<std::unique_ptr<TestProxy>> gens;
        for (int i = 0; i < 4; ++i) {
            gens.push_back(std::make_unique<TestProxy>(kGreen, 1.f, node->GetKey(), true));
            gens.back()->InitAs(i == 3 ? lamp : nullptr, voProxyDrawMsg::kLight);
        }
        gNames.fFirst = gens[0]->GetKey()->GetName().c_str();
        gNames.fFourth = gens[3]->GetKey()->GetName().c_str();
        gens[3]->IGenerateProxy();
        if (gens[3]->GetProxyMat() && gens[3]->GetProxyDraw()) {
            gNames.fFourthMaterial = gens[3]->GetProxyMat()->GetKey()->GetName().c_str();
            gNames.fFourthDrawable = gens[3]->GetProxyDraw()->GetKey()->GetName().c_str();
        }
        gens[3]->IDestroyProxy();
    }
};
[[maybe_unused]] testing::Environment* const gEnv =
    testing::AddGlobalTestEnvironment(new FirstNamesEnvironment);

class ProxyGenTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        fNode = fMgr->AddLoaded<voSceneNode>("Node");
        fOther = fMgr->AddLoaded<voSceneNode>("OtherNode");
        fLamp = fMgr->AddLoaded<RecordingReceiver>("Lamp");
        // The lists are process-wide; an earlier test may have left free
        // entries. Destroying any proxy empties them.
        TestProxy(kGreen, 1.f, voKey()).IDestroyProxy();
    }
    void TearDown() override {
        fGens.clear();
        // No entry may outlive the generators that could hear of its going.
        for (voDrawableSpans* d : voProxyGen::GetProxyDrawables())
            EXPECT_EQ(d, nullptr);
        for (crGMaterial* m : voProxyGen::GetProxyMaterials())
            EXPECT_EQ(m, nullptr);
        test::TestResMgrFixture::TearDown();
    }

    TestProxy* Make(uint32_t kind, const crColorRGBA& color = kGreen, float opacity = 1.f,
                    voSceneNode* node = nullptr) {
        fGens.push_back(
            std::make_unique<TestProxy>(color, opacity, (node ? node : fNode)->GetKey()));
        fGens.back()->InitAs(fLamp, kind);
        return fGens.back().get();
    }
    static void Send(uint16_t flags) {
        (new voProxyDrawMsg(flags))->Send(); // a broadcast by exact class
    }
    bool InDrawPool(voSceneNode* node, voDrawableSpans* d) const {
        const auto& pool = node->GetDrawPool();
        return std::count(pool.begin(), pool.end(), d) == 1;
    }

    voSceneNode* fNode = nullptr;
    voSceneNode* fOther = nullptr;
    RecordingReceiver* fLamp = nullptr;
    std::vector<std::unique_ptr<TestProxy>> fGens;
};

TEST_F(ProxyGenTest, NamesAndPlacesFollowTheOwner) {
    EXPECT_EQ(gNames.fFirst, "ProxyGen0");
    EXPECT_EQ(gNames.fFourth, "Lamp_ProxyGen_0_3");
    EXPECT_EQ(gNames.fFourthMaterial, "Lamp_ProxyGen_0_3_Material");
    EXPECT_EQ(gNames.fFourthDrawable, "Lamp_ProxyGen_0_3_ProxyDrawable");

    // An owner that is a clone lends its player id; a generator without an
    // owner lives in the global fixed page.
    voUoid cloneId(test::TestResMgr::kTestLoc, RecordingReceiver::Index(), "Bulb");
    cloneId.SetClone(7, 2);
    auto* clone = new RecordingReceiver; // its one reference goes to the key
    clone->SetKey(fMgr->AddKey(cloneId));

    struct Case {
        const crKeyedObject* fOwner;
        std::string fPrefix;
        voLocation fLoc;
    };
    const Case cases[] = {
        {fLamp, "Lamp_ProxyGen_0_", test::TestResMgr::kTestLoc},
        {clone, "Bulb_ProxyGen_7_", test::TestResMgr::kTestLoc},
        {nullptr, "ProxyGen", voLocation::kGlobalFixedLoc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fPrefix);
        fGens.push_back(std::make_unique<TestProxy>(kGreen, 1.f, fNode->GetKey()));
        TestProxy* gen = fGens.back().get();
        gen->InitAs(c.fOwner, voProxyDrawMsg::kLight);
        ASSERT_TRUE(gen->GetKey());
        const std::string name = gen->GetKey()->GetName().c_str();
        ASSERT_EQ(name.rfind(c.fPrefix, 0), 0u) << name;
        EXPECT_EQ(gen->GetKey()->GetUoid().GetLocation(), c.fLoc);
        EXPECT_EQ(gen->GetKey()->GetUoid().GetLoadMask(), voLoadMask::kAlways);

        // A second Init changes nothing.
        gen->InitAs(fLamp, voProxyDrawMsg::kLight);
        EXPECT_EQ(gen->GetKey()->GetName(), ST::string(name.c_str()));

        gen->IGenerateProxy();
        ASSERT_NE(gen->GetProxyMat(), nullptr);
        EXPECT_EQ(gen->GetProxyMat()->GetKey()->GetName(), ST::format("{}_Material", name));
        EXPECT_EQ(gen->GetProxyMat()->GetKey()->GetUoid().GetLocation(), c.fLoc);
        gen->IDestroyProxy();
    }

    // The next generator takes the next number.
    TestProxy* next = Make(voProxyDrawMsg::kLight);
    const std::string last = fGens[fGens.size() - 2]->GetKey()->GetName().c_str();
    EXPECT_EQ(next->GetKey()->GetName(),
              ST::format("Lamp_ProxyGen_0_{}", std::stoi(last.substr(8)) + 1));
}

TEST_F(ProxyGenTest, ProxiesOfOneKindInOneNodeShareTheDrawable) {
    TestProxy* a = Make(voProxyDrawMsg::kLight);
    TestProxy* b = Make(voProxyDrawMsg::kLight);
    TestProxy* c = Make(voProxyDrawMsg::kLight, kRed);
    TestProxy* occ = Make(voProxyDrawMsg::kOccluder);
    TestProxy* far = Make(voProxyDrawMsg::kLight, kGreen, 1.f, fOther);
    for (TestProxy* g : {a, b, c, occ, far})
        g->IGenerateProxy();

    voDrawableSpans* d = a->GetProxyDraw();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(b->GetProxyDraw(), d);
    EXPECT_EQ(c->GetProxyDraw(), d);
    EXPECT_EQ(b->fGivenDrawable, d) << "the subclass adds to the shared drawable";
    EXPECT_EQ(a->fGivenDrawable, nullptr);
    EXPECT_EQ(a->GetProxyMat(), b->GetProxyMat()) << "equal colours and opacity";
    EXPECT_NE(c->GetProxyMat(), a->GetProxyMat());
    EXPECT_NE(occ->GetProxyDraw(), d) << "another kind";
    EXPECT_NE(far->GetProxyDraw(), d) << "another node";
    EXPECT_EQ(occ->GetProxyMat(), a->GetProxyMat()) << "materials are shared across kinds";

    EXPECT_EQ(d->GetType(), uint32_t(voDrawable::kLightProxy));
    EXPECT_EQ(occ->GetProxyDraw()->GetType(), uint32_t(voDrawable::kOccluderProxy));
    EXPECT_EQ(d->GetSceneNode(), fNode->GetKey());
    EXPECT_TRUE(InDrawPool(fNode, d));
    EXPECT_TRUE(InDrawPool(fNode, occ->GetProxyDraw()));
    EXPECT_TRUE(InDrawPool(fOther, far->GetProxyDraw()));

    // Each proxy owns its own entries of the shared drawable.
    ASSERT_EQ(a->GetProxyIndices().size(), 1u);
    ASSERT_EQ(b->GetProxyIndices().size(), 1u);
    ASSERT_EQ(c->GetProxyIndices().size(), 1u);
    EXPECT_NE(a->GetProxyIndices(), b->GetProxyIndices());
    EXPECT_NE(b->GetProxyIndices(), c->GetProxyIndices());
    EXPECT_EQ(d->GetNumSpans(), 3u);

    EXPECT_EQ(voProxyGen::GetProxyDrawables().size(), 3u);
    EXPECT_EQ(voProxyGen::GetProxyMaterials().size(), 2u);
    // The generators hold the drawable and the material actively.
    EXPECT_GE(d->GetKey()->GetActiveRefs(), 4);
}

TEST_F(ProxyGenTest, KindsGiveDrawableTypes) {
    struct Case {
        uint32_t fKind;
        uint32_t fType;
    };
    const Case cases[] = {
        {voProxyDrawMsg::kLight, voDrawable::kLightProxy},
        {voProxyDrawMsg::kPhysical, voDrawable::kPhysicalProxy},
        {voProxyDrawMsg::kOccluder, voDrawable::kOccluderProxy},
        {voProxyDrawMsg::kAudible, voDrawable::kAudibleProxy},
        {voProxyDrawMsg::kCoordinate, voDrawable::kCoordinateProxy},
        {voProxyDrawMsg::kCamera, voDrawable::kCameraProxy},
        {0, voDrawable::kGenericProxy},
        {voProxyDrawMsg::kLight | voProxyDrawMsg::kOccluder, voDrawable::kGenericProxy},
        {voProxyDrawMsg::kLight | voProxyDrawMsg::kCreate, voDrawable::kLightProxy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fKind);
        EXPECT_EQ(Make(c.fKind)->IGetDrawableType(), c.fType);
    }
}

TEST_F(ProxyGenTest, ProxyMaterialsAreOpaqueOrBlended) {
    struct Case {
        float fOpacity;
        bool fBlended;
    };
    for (const Case& c : {Case{1.f, false}, Case{0.2f, true}}) {
        SCOPED_TRACE(c.fOpacity);
        TestProxy* gen = Make(voProxyDrawMsg::kLight, kRed, c.fOpacity);
        gen->IGenerateProxy();
        crGMaterial* mat = gen->GetProxyMat();
        ASSERT_NE(mat, nullptr);
        ASSERT_EQ(mat->GetNumLayers(), 1u);
        const voLayerInterface* layer = mat->GetLayer(0);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetPreshadeColor(), kRed);
        EXPECT_EQ(layer->GetRuntimeColor(), kRed);
        EXPECT_EQ(layer->GetAmbientColor(), crColorRGBA(0.1f, 0.2f, 0.3f, c.fOpacity));
        EXPECT_EQ(layer->GetOpacity(), c.fOpacity);
        if (c.fBlended) {
            EXPECT_TRUE(layer->GetBlendFlags() & crGMatState::kBlendAlpha);
            EXPECT_EQ(layer->GetZFlags(), uint32_t(crGMatState::kZNoZWrite));
            EXPECT_EQ(layer->GetMiscFlags(), uint32_t(crGMatState::kMiscTwoSided));
        } else {
            const voLayerInterface* def = fMgr->AddLoaded<crGMaterial>("Plain")->MakeBaseLayer();
            ASSERT_NE(def, nullptr);
            EXPECT_EQ(layer->GetBlendFlags(), def->GetBlendFlags());
            EXPECT_EQ(layer->GetZFlags(), def->GetZFlags());
            EXPECT_EQ(layer->GetMiscFlags(), def->GetMiscFlags());
        }
        // Another proxy of the same colours finds the listed material.
        TestProxy* other = Make(voProxyDrawMsg::kOccluder, kRed, c.fOpacity);
        other->IGenerateProxy();
        EXPECT_EQ(other->GetProxyMat(), mat);
    }
    EXPECT_EQ(voProxyGen::GetProxyMaterials().size(), 2u);
}

TEST_F(ProxyGenTest, ProxyDrawMessagesSwitchTheirKindOnly) {
    TestProxy* light = Make(voProxyDrawMsg::kLight);
    TestProxy* occ = Make(voProxyDrawMsg::kOccluder);
    using M = voProxyDrawMsg;
    struct Step {
        uint16_t fFlags;
        bool fLight;
        bool fOccluder;
    };
    const Step steps[] = {
        {M::kCreate | M::kOccluder, false, true},
        {M::kToggle | M::kLight | M::kOccluder, true, false},
        {M::kCreate | M::kLight, true, false}, // already shown: no second proxy
        {M::kLight, true, false},              // no command
        {M::kDestroy | M::kPhysical, true, false},
        {M::kCreate | M::kDestroy | M::kOccluder, true, true}, // create wins
        {M::kDestroy | M::kAllTypes, false, false},
        {M::kToggle | M::kLight, true, false},
    };
    int lightBuilds = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.fFlags);
        const bool wasShown = light->GetProxyDraw() != nullptr;
        Send(s.fFlags);
        EXPECT_EQ(light->GetProxyDraw() != nullptr, s.fLight);
        EXPECT_EQ(occ->GetProxyDraw() != nullptr, s.fOccluder);
        if (!wasShown && s.fLight)
            ++lightBuilds;
    }
    EXPECT_EQ(light->fCreateCalls, lightBuilds);

    crRef<voProxyDrawMsg> mine(new voProxyDrawMsg(M::kLight), crStealRef);
    crRef<voProxyDrawMsg> other(new voProxyDrawMsg(M::kCamera | M::kCreate), crStealRef);
    EXPECT_TRUE(light->MsgReceive(mine.Get())) << "its kind, even without a command";
    EXPECT_FALSE(light->MsgReceive(other.Get()));
}

TEST_F(ProxyGenTest, DestroyingAnyProxyEmptiesTheSharedLists) {
    TestProxy* a = Make(voProxyDrawMsg::kLight);
    TestProxy* b = Make(voProxyDrawMsg::kLight);
    a->IGenerateProxy();
    b->IGenerateProxy();
    voDrawableSpans* shared = a->GetProxyDraw();
    ASSERT_EQ(b->GetProxyDraw(), shared);
    const voKey sharedKey = shared->GetKey();

    // While listed, transforms and disabling reach the generator's own
    // entries only.
    crMatrix44 l2w, w2l;
    l2w.MakeTranslateMat(crVector3(0, 0, 40));
    w2l.MakeTranslateMat(crVector3(0, 0, -40));
    b->SetTransform(l2w, w2l);
    b->SetDisable(true);
    const uint32_t aSpan = shared->GetDISpans(a->GetProxyIndices()[0])[0];
    const uint32_t bSpan = shared->GetDISpans(b->GetProxyIndices()[0])[0];
    EXPECT_EQ(shared->GetLocalToWorld(bSpan).GetTranslate(), crVector3(0, 0, 40));
    EXPECT_EQ(shared->GetLocalToWorld(aSpan).GetTranslate(), crVector3(0, 0, 0));
    EXPECT_TRUE(shared->GetNativeProperty(b->GetProxyIndices()[0], voDrawable::kPropNoDraw));
    EXPECT_FALSE(shared->GetNativeProperty(a->GetProxyIndices()[0], voDrawable::kPropNoDraw));

    a->IDestroyProxy();
    EXPECT_EQ(a->GetProxyDraw(), nullptr);
    EXPECT_EQ(a->GetProxyMat(), nullptr);
    EXPECT_TRUE(voProxyGen::GetProxyDrawables().empty());
    EXPECT_TRUE(voProxyGen::GetProxyMaterials().empty());
    EXPECT_EQ(shared->GetSceneNode(), voKey()) << "taken off its node";
    EXPECT_FALSE(InDrawPool(fNode, shared));
    ASSERT_EQ(sharedKey->ObjectIsLoaded(), shared) << "b still holds it";

    // b's drawable is no longer listed: its transform goes nowhere.
    l2w.MakeTranslateMat(crVector3(0, 0, 90));
    b->SetTransform(l2w, w2l);
    b->SetDisable(false);
    EXPECT_EQ(shared->GetLocalToWorld(bSpan).GetTranslate(), crVector3(0, 0, 40));
    EXPECT_TRUE(shared->GetNativeProperty(b->GetProxyIndices()[0], voDrawable::kPropNoDraw));

    // The next proxy, of any kind, makes a new drawable.
    TestProxy* c = Make(voProxyDrawMsg::kLight);
    c->IGenerateProxy();
    EXPECT_EQ(c->fGivenDrawable, nullptr);
    EXPECT_NE(c->GetProxyDraw(), shared);

    // When its last holder lets go, the drawable goes.
    b->IDestroyProxy();
    EXPECT_EQ(sharedKey->ObjectIsLoaded(), nullptr);
}

TEST_F(ProxyGenTest, AGeneratorNotShowingMovesNoOtherProxy) {
    // a showed its proxy once and took it down; c then shows one of the
    // same kind in the same node, in a drawable of its own.
    TestProxy* a = Make(voProxyDrawMsg::kLight);
    a->IGenerateProxy();
    ASSERT_FALSE(a->GetProxyIndices().empty());
    a->IDestroyProxy();
    TestProxy* c = Make(voProxyDrawMsg::kLight);
    c->IGenerateProxy();
    voDrawableSpans* shown = c->GetProxyDraw();
    ASSERT_NE(shown, nullptr);
    const uint32_t entry = c->GetProxyIndices()[0];
    const uint32_t span = shown->GetDISpans(entry)[0];

    // a's entries were in a drawable that is gone: moving or hiding a
    // touches nothing of c's.
    crMatrix44 l2w, w2l;
    l2w.MakeTranslateMat(crVector3(0, 0, 40));
    w2l.MakeTranslateMat(crVector3(0, 0, -40));
    a->SetTransform(l2w, w2l);
    a->SetDisable(true);
    EXPECT_EQ(shown->GetLocalToWorld(span).GetTranslate(), crVector3(0, 0, 0));
    EXPECT_FALSE(shown->GetNativeProperty(entry, voDrawable::kPropNoDraw));

    // c's own still do.
    c->SetTransform(l2w, w2l);
    c->SetDisable(true);
    EXPECT_EQ(shown->GetLocalToWorld(span).GetTranslate(), crVector3(0, 0, 40));
    EXPECT_TRUE(shown->GetNativeProperty(entry, voDrawable::kPropNoDraw));
}

TEST_F(ProxyGenTest, NothingIsShownWithoutANodeOrGeometry) {
    TestProxy* noNode = Make(voProxyDrawMsg::kLight);
    noNode->fNode = voKey();
    noNode->IGenerateProxy();
    EXPECT_EQ(noNode->fCreateCalls, 0);
    EXPECT_EQ(noNode->GetProxyDraw(), nullptr);

    TestProxy* empty = Make(voProxyDrawMsg::kLight);
    empty->fBuildNothing = true;
    empty->IGenerateProxy();
    EXPECT_EQ(empty->fCreateCalls, 1);
    EXPECT_EQ(empty->GetProxyDraw(), nullptr);
    EXPECT_EQ(empty->GetProxyMat(), nullptr);

    // An unkeyed generator has nothing to hold references with.
    fGens.push_back(std::make_unique<TestProxy>(kGreen, 1.f, fNode->GetKey()));
    fGens.back()->IGenerateProxy();
    EXPECT_EQ(fGens.back()->fCreateCalls, 0);
}

TEST_F(ProxyGenTest, ReleasesNameTheirListEntry) {
    TestProxy* gen = Make(voProxyDrawMsg::kLight);
    gen->IGenerateProxy();
    ASSERT_EQ(voProxyGen::GetProxyDrawables().size(), 1u);
    voDrawableSpans* d = gen->GetProxyDraw();

    // Indices outside the list (a negative one is what a proxy index past
    // 127 turns into) change nothing.
    for (int32_t which : {-56, 1, 500}) {
        crRef<voNodeRefMsg> msg(
            new voNodeRefMsg(gen->GetKey(), voRefMsg::kOnRemove, which, voNodeRefMsg::kDrawable),
            crStealRef);
        EXPECT_TRUE(gen->MsgReceive(msg.Get()));
        EXPECT_EQ(voProxyGen::GetProxyDrawables()[0], d);
    }
    crRef<voNodeRefMsg> msg(
        new voNodeRefMsg(gen->GetKey(), voRefMsg::kOnRemove, 0, voNodeRefMsg::kDrawable),
        crStealRef);
    EXPECT_TRUE(gen->MsgReceive(msg.Get()));
    EXPECT_EQ(voProxyGen::GetProxyDrawables()[0], nullptr);

    // A material release names the material.
    crGMaterial* mat = gen->GetProxyMat();
    crRef<voGenRefMsg> matMsg(new voGenRefMsg(gen->GetKey(), voRefMsg::kOnRemove, 0, 0),
                              crStealRef);
    matMsg->SetRef(mat);
    EXPECT_TRUE(gen->MsgReceive(matMsg.Get()));
    EXPECT_EQ(voProxyGen::GetProxyMaterials()[0], nullptr);
}

TEST_F(ProxyGenTest, AnUnloadedDrawableIsForgotten) {
    TestProxy* gen = Make(voProxyDrawMsg::kLight);
    gen->IGenerateProxy();
    const voKey key = gen->GetProxyDraw()->GetKey();
    // Unloading the page of the drawable sends its holders a destroy notice.
    test::Imp(key)->UnRegister();
    EXPECT_EQ(gen->GetProxyDraw(), nullptr);
    EXPECT_EQ(voProxyGen::GetProxyDrawables()[0], nullptr);
    // Shown again: a new drawable; the generator's deletion (in TearDown)
    // touches nothing that went.
    Send(voProxyDrawMsg::kCreate | voProxyDrawMsg::kLight);
    ASSERT_NE(gen->GetProxyDraw(), nullptr);
    EXPECT_NE(gen->GetProxyDraw()->GetKey(), key);
}

TEST_F(ProxyGenTest, AGeneratorThatGoesLeavesNoEntryBehind) {
    TestProxy* a = Make(voProxyDrawMsg::kLight);
    TestProxy* b = Make(voProxyDrawMsg::kLight);
    a->IGenerateProxy();
    b->IGenerateProxy();
    voDrawableSpans* d = a->GetProxyDraw();
    const voKey key = d->GetKey();

    // While another generator holds the drawable, the entry stays.
    fGens.erase(fGens.begin());
    EXPECT_EQ(voProxyGen::GetProxyDrawables()[0], d);
    EXPECT_EQ(key->ObjectIsLoaded(), d);

    // The last holder goes: the drawable stays on its node, which holds it,
    // but no list names it any more, so its later going cannot leave a
    // dangling entry.
    fGens.erase(fGens.begin());
    EXPECT_EQ(voProxyGen::GetProxyDrawables()[0], nullptr);
    EXPECT_EQ(voProxyGen::GetProxyMaterials()[0], nullptr);
    EXPECT_EQ(key->ObjectIsLoaded(), d);
    EXPECT_TRUE(InDrawPool(fNode, d));

    // Taken off the node it goes, and a new proxy builds afresh.
    d->SetSceneNode(voKey());
    EXPECT_EQ(key->ObjectIsLoaded(), nullptr);
    TestProxy* c = Make(voProxyDrawMsg::kLight);
    c->IGenerateProxy();
    EXPECT_EQ(c->fGivenDrawable, nullptr);
    ASSERT_NE(c->GetProxyDraw(), nullptr);
    EXPECT_TRUE(InDrawPool(fNode, c->GetProxyDraw()));
}

} // namespace
