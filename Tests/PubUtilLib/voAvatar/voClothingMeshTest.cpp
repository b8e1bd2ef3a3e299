// Clothing on the avatar's body: the armature's mesh object of each level
// of detail, the worn items' meshes instanced into its drawable, morphs of
// worn items, the outfit's submission to the pipeline each frame while its
// avatar is seen, and the foot-sound surfaces a left foot allows.
#include "OutfitVault.h"
#include "PubUtilLib/voDrawable/DrawableTestSupport.h"
#include "PubUtilLib/voSDL/SDLTestSupport.h"
#include "support/AvatarDoubles.h"
#include "support/ClothingStateDescs.h"
#include "support/PageResMgr.h"
#include "support/RecordingPipeline.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureEffects.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voAvatar/voClothingItem.h"
#include "voAvatar/voClothingMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voDispatchBase.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voInstanceDrawInterface.h"
#include "voDrawable/voMorphDelta.h"
#include "voDrawable/voMorphSequence.h"
#include "voDrawable/voMorphSequenceSDLMod.h"
#include "voDrawable/voSharedMesh.h"
#include "voMessage/voMatRefMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voModifier/voModifierCreatable.h"
#include "voSurface/crGMaterial.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const voLocation kLoc(0x164);

// Sees whatever the test says it sees.
class SeeingPipeline : public test::RecordingPipeline {
public:
    bool TestVisibleWorld(const crBounds3Ext&) override { return fVisible; }
    using vo3DPipelineBase::TestVisibleWorld;
    bool fVisible = true;
};

class ClothingMeshTest : public test::PageResMgrFixture {
protected:
    void SetUp() override {
        PageResMgrFixture::SetUp();
        ASSERT_TRUE(fMgr->CreatePage(kLoc, "GlobalAvatars", "Body"));
        fOutfit = Make<voClothingOutfit>("Outfit");
        fMaterial = Make<crGMaterial>("ClothMat");
        Give(fOutfit->GetKey(), fMaterial, voRefMsg::kOnCreate);

        // The avatar's one level of detail: a mesh object drawing through an
        // instance interface, with a morph sequence.
        fDrawable = Make<voDrawableSpans>("Instance");
        fDI = Make<voInstanceDrawInterface>("BodyDI");
        fBody = Make<voSceneObject>("Body_LOD0");
        fBody->SetDrawInterface(fDI);
        crRef<voSwapSpansRefMsg> swap(
            new voSwapSpansRefMsg(fDI->GetKey(), voRefMsg::kOnCreate, -1, -1), crStealRef);
        swap->SetRef(fDrawable);
        fDI->MsgReceive(swap.Get());
        fSeq = Make<voMorphSequence>("BodyMorphs");
        fBody->AddModifier(fSeq);

        fAvatar = Make<test::TestAvatar>("Avatar");
        fAvatar->AddMesh(fBody->GetKey());
        // The avatar holds its outfit, as its record asks.
        fMgr->AddViaNotify(fOutfit->GetKey(),
                           new voGenRefMsg(fAvatar->GetKey(), voRefMsg::kOnCreate, -1, -1),
                           voRefFlags::kActiveRef);
        Pump();
        ASSERT_EQ(fOutfit->GetAvatar(), fAvatar);
    }
    void TearDown() override {
        Pump();
        fBody->RemoveModifier(fSeq);
        fBody->SetDrawInterface(nullptr);
        PageResMgrFixture::TearDown();
    }

    template <typename T>
    T* Make(const char* name) {
        auto* obj = new T;
        fKeys.insert(fKeys.begin(), fMgr->NewKey(name, obj, kLoc));
        return obj;
    }
    void Give(const voKey& to, crKeyedObject* obj, uint8_t context, int32_t which = -1,
              int8_t type = -1) {
        crRef<voGenRefMsg> ref(new voGenRefMsg(to, context, which, type), crStealRef);
        ref->SetRef(obj);
        to->ObjectIsLoaded()->MsgReceive(ref.Get());
    }
    void Pump() { crgResMgr::Dispatch()->MsgQueueProcess(); }

    // A mesh of spans tagged with the tags; with deltas, one morph layer of
    // that many targets.
    voSharedMesh* Mesh(const char* name, std::vector<float> tags, uint32_t deltas = 0) {
        auto* mesh = Make<voSharedMesh>(name);
        for (float t : tags)
            mesh->fSpans.emplace_back(drawtest::MakeGeo(t, 4, 10.f * t));
        if (deltas) {
            auto* set = Make<voMorphDataSet>((std::string(name) + "Set").c_str());
            set->fMorphs.emplace_back();
            for (uint32_t d = 0; d < deltas; ++d)
                set->fMorphs.back().AddDelta(voMorphDelta());
            mesh->fMorphSet = set;
        }
        return mesh;
    }
    voClothingItem* Item(const char* name, uint8_t type, voSharedMesh* mesh) {
        auto* item = Make<voClothingItem>((std::string("CItm_") + name).c_str());
        item->fName = name;
        item->fType = type;
        item->fMeshes[voClothingItem::kLODHigh] = mesh;
        return item;
    }
    void Wear(voClothingItem* item) {
        fOutfit->AddItem(item);
        Pump();
    }
    // The tags of the spans of the slot's drawable entry, slot by slot.
    std::vector<std::vector<float>> SlotTags() const {
        std::vector<std::vector<float>> out;
        for (size_t s = 0; s < fDI->GetNumDrawables(); ++s)
            out.push_back(drawtest::EntryTags(*fDrawable, fDI->GetDrawableMeshIndex(s)));
        return out;
    }

    voClothingOutfit* fOutfit = nullptr;
    crGMaterial* fMaterial = nullptr;
    voDrawableSpans* fDrawable = nullptr;
    voInstanceDrawInterface* fDI = nullptr;
    voSceneObject* fBody = nullptr;
    voMorphSequence* fSeq = nullptr;
    test::TestAvatar* fAvatar = nullptr;
};

TEST_F(ClothingMeshTest, TheArmatureKeepsEachLevelsMeshObject) {
    EXPECT_EQ(fAvatar->GetClothingSO(0), nullptr);
    // Mesh validation asks for the object of each loaded level.
    fAvatar->ValidateMesh();
    Pump();
    EXPECT_EQ(fAvatar->GetClothingSO(0), fBody);
    EXPECT_EQ(fAvatar->GetClothingSO(1), nullptr);

    // A level the avatar does not have is ignored; detaching clears.
    Give(fAvatar->GetKey(), fBody, voRefMsg::kOnRequest, 70000000, 0);
    EXPECT_EQ(fAvatar->GetClothingSO(70000000), nullptr);
    Give(fAvatar->GetKey(), fBody, voRefMsg::kOnRemove, 0, 0);
    EXPECT_EQ(fAvatar->GetClothingSO(0), nullptr);
    EXPECT_EQ(fAvatar->GetTarget(0), nullptr) << "the mesh object is no target of the avatar";
}

TEST_F(ClothingMeshTest, WornItemsAreInstancedAndReplacedOnTheBody) {
    voSharedMesh* shirtMesh = Mesh("ShirtMesh", {1, 2});
    voSharedMesh* otherMesh = Mesh("OtherMesh", {3});
    voSharedMesh* pantsMesh = Mesh("PantsMesh", {4});
    voClothingItem* shirt = Item("Shirt", voClothingMgr::kTypeShirt, shirtMesh);
    shirt->fCustomText = "Sleeves NeedsSort";
    voClothingItem* other = Item("Other", voClothingMgr::kTypeShirt, otherMesh);
    voClothingItem* pants = Item("Pants", voClothingMgr::kTypePants, pantsMesh);

    Wear(shirt);
    Wear(pants);
    using Tags = std::vector<std::vector<float>>;
    EXPECT_EQ(SlotTags(), (Tags{{1, 2}, {4}}));
    EXPECT_EQ(fDI->GetSharedMeshIndex(shirtMesh), 0);
    for (const auto& span : shirtMesh->fSpans) {
        EXPECT_EQ(span->fMaterial, fMaterial);
        EXPECT_TRUE(span->fProps & voGeometrySpan::kPartialSort);
    }
    EXPECT_FALSE(pantsMesh->fSpans[0]->fProps & voGeometrySpan::kPartialSort);

    // Another shirt takes the first one's place on the body.
    Wear(other);
    EXPECT_EQ(fDI->GetSharedMeshIndex(shirtMesh), -1);
    EXPECT_EQ(SlotTags(), (Tags{{4}, {3}}));
    EXPECT_EQ(fOutfit->GetItemList(), (std::vector<voClothingItem*>{pants, other}));
}

TEST_F(ClothingMeshTest, MorphsReachTheWornItemsMeshWithinItsLayers) {
    voSharedMesh* faceMesh = Mesh("FaceMesh", {1}, 2);
    voClothingItem* face = Item("Face", voClothingMgr::kTypeFace, faceMesh);
    voClothingItem* unworn = Item("Unworn", voClothingMgr::kTypeFace, Mesh("Spare", {2}, 2));
    fAvatar->ValidateMesh();
    Pump();
    Wear(face);
    ASSERT_TRUE(fSeq->IsAttached(faceMesh->GetKey()));

    struct Case {
        uint8_t layer;
        uint8_t delta;
        float expect; // the weight of layer 0, delta 1 afterwards
    };
    const Case cases[] = {
        {0, 1, 0.5f}, // applied after the retry
        {0, 2, 0.5f}, // no third delta
        {1, 0, 0.5f}, // no second layer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.layer) << "/" << int(c.delta));
        fOutfit->MorphItem(face, c.layer, c.delta, 0.5f);
        Pump();
        EXPECT_FLOAT_EQ(fSeq->GetWeight(0, 1, faceMesh->GetKey()), c.expect);
    }
    fOutfit->MorphItem(unworn, 0, 1, 0.9f);
    Pump();
    EXPECT_FLOAT_EQ(fSeq->GetWeight(0, 1, faceMesh->GetKey()), 0.5f);
}

TEST_F(ClothingMeshTest, TheOutfitIsSubmittedEachFrameWhileItsAvatarIsSeen) {
    auto pipe = std::make_unique<SeeingPipeline>();
    auto frame = [&] {
        auto* msg = new voPreResourceMsg(pipe.get());
        fOutfit->MsgReceive(msg);
        msg->UnRef();
    };
    Wear(Item("Shirt", voClothingMgr::kTypeShirt, Mesh("ShirtMesh", {1, 2})));
    frame();
    ASSERT_EQ(pipe->GetClothingOutfits().size(), 1u);
    EXPECT_EQ(pipe->GetClothingOutfits()[0], fOutfit);

    auto hidden = std::make_unique<SeeingPipeline>();
    hidden->fVisible = false;
    auto* msg = new voPreResourceMsg(hidden.get());
    fOutfit->MsgReceive(msg);
    msg->UnRef();
    EXPECT_TRUE(hidden->GetClothingOutfits().empty());

    // An outfit that no avatar wears is never composed.
    auto* loose = Make<voClothingOutfit>("Loose");
    auto* again = new voPreResourceMsg(pipe.get());
    loose->MsgReceive(again);
    again->UnRef();
    EXPECT_EQ(pipe->GetClothingOutfits().size(), 1u);
    pipe.reset();
}

// The local player's face morphs kept in the store beside the clothing.
class ClothingMorphStoreTest : public ClothingMeshTest, public sdltest::SDLEnv {
protected:
    void SetUp() override {
        ClothingMeshTest::SetUp();
        Begin();
        Parse(std::string(test::kClothingStateDescText) + R"(STATEDESC MorphSet
{
    VERSION 1
    VAR voKey mesh[1]
    VAR byte  weights[]
}
STATEDESC MorphSequence
{
    VERSION 1
    VAR byte      targetID[1]
    VAR $MorphSet morphs[]
}
)",
              "clothing.sdl");
        voVaultInterface::Set(&fVault);
        fAvatars.fLocal = fAvatar;
    }
    void TearDown() override {
        voVaultInterface::Set(nullptr);
        End();
        ClothingMeshTest::TearDown();
    }
    avtest::OutfitVault fVault;
    test::TestAvatarMgr fAvatars;
};

TEST_F(ClothingMorphStoreTest, FaceMorphsAreSavedAndReadBack) {
    // The avatar's object, with the body below it.
    auto* avatarSO = Make<voSceneObject>("AvatarObject");
    auto* avatarCI = Make<voCoordinateInterface>("AvatarCI");
    auto* bodyCI = Make<voCoordinateInterface>("BodyCI");
    avatarSO->SetCoordinateInterface(avatarCI);
    fBody->SetCoordinateInterface(bodyCI);
    avatarCI->IAddChild(fBody);
    fAvatar->voArmatureModBase::AddTarget(avatarSO);

    voSharedMesh* faceMesh = Mesh("FaceMesh", {1}, 2);
    voClothingItem* face = Item("Face", voClothingMgr::kTypeFace, faceMesh);
    fAvatar->ValidateMesh();
    Pump();
    auto* morphState = voMorphSequenceSDLMod::ConvertNoRef(fSeq->GetSDLMod());
    ASSERT_NE(morphState, nullptr);

    // Reading marks the body's morphs as the avatar's, once.
    EXPECT_TRUE(fOutfit->IReadFromVault());
    EXPECT_TRUE(morphState->GetIsAvatar());
    Pump();
    Wear(face);
    fOutfit->MorphItem(face, 0, 0, 1.f);
    Pump();
    fOutfit->SaveCustomizations();
    Pump();
    // The face, the appearance and the morphs of the one level.
    ASSERT_EQ(fVault.fChildren.size(), 3u);

    fOutfit->MorphItem(face, 0, 0, 0.f);
    Pump();
    ASSERT_FLOAT_EQ(fSeq->GetWeight(0, 0, faceMesh->GetKey()), 0.f);
    EXPECT_TRUE(fOutfit->IReadFromVault());
    Pump();
    EXPECT_FLOAT_EQ(fSeq->GetWeight(0, 0, faceMesh->GetKey()), 1.f);
    EXPECT_EQ(fOutfit->GetItemList(), (std::vector<voClothingItem*>{face}));

    // The outfit's updates queued the avatar object's "Clothing" state,
    // which a frame would send; the queue lets go of it here instead.
    std::vector<voSynchedObject::StateDefn> none;
    voSynchedObject::ClearDirtyState(none);
    fAvatar->voArmatureModBase::RemoveTarget(avatarSO);
    avatarCI->IRemoveChild(fBody);
    fBody->SetCoordinateInterface(nullptr);
    avatarSO->SetCoordinateInterface(nullptr);
}

// The left foot worn decides where footsteps may sound: bare feet only in
// the wet, shoes everywhere again.
TEST_F(ClothingMeshTest, TheLeftFootSetsTheFootstepSurfaces) {
    auto* effects = Make<voArmatureEffectsMgr>("Effects");
    auto* feet = Make<voArmatureEffectFootSound>("FootSounds");
    // Held as their records ask, so unloading tells the holders.
    fMgr->AddViaNotify(feet->GetKey(),
                       new voGenRefMsg(effects->GetKey(), voRefMsg::kOnCreate, -1, -1),
                       voRefFlags::kActiveRef);
    fMgr->AddViaNotify(effects->GetKey(),
                       new voGenRefMsg(fAvatar->GetKey(), voRefMsg::kOnCreate, -1, -1),
                       voRefFlags::kActiveRef);
    Pump();
    ASSERT_EQ(fAvatar->GetArmatureEffects(), effects);
    auto active = [feet] {
        std::vector<int> on;
        for (int s = 0; s <= voArmatureEffectsMgr::kFootNoSurface; ++s)
            if (feet->IsSurfaceActive(uint32_t(s)))
                on.push_back(s);
        return on;
    };
    Wear(Item("03_MLFoot04_01", voClothingMgr::kTypeLeftFoot, Mesh("BareMesh", {1})));
    EXPECT_EQ(active(), (std::vector<int>{1, 2, 15, 18}));
    Wear(Item("Boots", voClothingMgr::kTypeLeftFoot, Mesh("BootMesh", {2})));
    EXPECT_EQ(active().size(), 20u);
}

TEST(ClothingFootSurfaces, BareFeetOnlyMakeTheWetSounds) {
    struct Case {
        const char* name;
        bool replace;
        std::vector<int16_t> surfaces;
    };
    std::vector<int16_t> all;
    for (int16_t i = 0; i < 20; ++i)
        all.push_back(i);
    const Case cases[] = {
        {"03_MLFoot04_01", true, {1, 2, 15, 18}},
        {"03_FLFoot04_01", true, {1, 2, 15, 18}},
        {"03_MLFoot04_02", false, all},
        {"Boots", false, all},
    };
    for (const Case& c : cases) {
        voClothingItem foot;
        foot.fName = c.name;
        crBitVector surfaces;
        EXPECT_EQ(voClothingOutfit::GetFootSurfaces(&foot, &surfaces), c.replace) << c.name;
        std::vector<int16_t> set;
        surfaces.Enumerate(set);
        EXPECT_EQ(set, c.surfaces) << c.name;
    }
}

} // namespace
