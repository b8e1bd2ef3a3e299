// The armature: its records, lookups, brain stack, level of detail, drawing
// and physics reasons, relevance, state synchronisation and follower.
#include "PubUtilLib/voAvatar/AvatarTestSupport.h"
#include "support/AvatarDoubles.h"
#include "support/NetAppDouble.h"
#include "support/RecordBytes.h"
#include "support/UserData.h"
#include "vnMessage/voRefMsg.h"
#include "voAvatar/voClothingItem.h"
#include "voAvatar/voClothingOutfit.h"
#include "voDebugText.h"
#include "voNetMessage/voNetMsgPlayerPage.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voParticleSystem/voParticleSystemCreatable.h"
#include "voScene/voRelevanceMgr.h"

#include <gtest/gtest.h>

namespace {

using avtest::Log;
using avtest::OtherBrain;
using avtest::Take;
using avtest::TestBrain;
using avtest::TestBrainIDX;

// The camera the level of detail is measured from.
crPoint3 gCamera;
bool CameraAt(crPoint3& position) {
    position = gCamera;
    return true;
}

class ArmatureTest : public avtest::ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        gCamera = crPoint3(0, 0, 0);
        voArmatureModBase::SetCameraPositionSource(&CameraAt);
        voArmatureModBase::fMinLOD = 0;
    }
    void TearDown() override {
        voArmatureModBase::SetCameraPositionSource(nullptr);
        voArmatureModBase::fMinLOD = 0;
        ArmatureFixture::TearDown();
    }

    // An attached armature with nothing left to finalise.
    voArmatureMod* FinalArmature(const std::string& name, voSceneObject** objOut = nullptr) {
        voArmatureMod* arm = AddArmature(name, objOut);
        arm->ClearWaitFlags(0xFFFF);
        return arm;
    }

    // The master's record of an armature with nothing of its own.
    scenetest::Rec MasterRecord(const voKey& key) {
        return scenetest::Rec(fMgr).Synched(key).U32(0).U32(0).U8(0).U8(0);
    }

    // The armature loaded from a page record.
    template <class T>
    T* LoadRecord(const voKey& key, const std::vector<uint8_t>& record) {
        fMgr->SetRecord(key, record, test::TestResMgr::FactoryMaker(T::Index()));
        fMgr->Load(key);
        return T::ConvertNoRef(key->ObjectIsLoaded());
    }

    Log fLog;
};

// ---- Records ---------------------------------------------------------------------

// The base record lists meshes with their bone lists, then the brains; the
// brains read are pushed but not activated, having no target yet.
TEST_F(ArmatureTest, BaseRecordReadsBackAsWritten) {
    const voKey mesh0 = fMgr->AddKey("Mesh0"), mesh1 = fMgr->AddKey("Mesh1");
    const voKey bone0 = fMgr->AddKey("Bone0"), bone1 = fMgr->AddKey("Bone1");
    const voKey key = fMgr->AddKey("Base", voArmatureModBase::Index());
    const std::vector<uint8_t> record = MasterRecord(key)
                                            .U32(2)
                                            .Key(mesh0)
                                            .U32(2)
                                            .Key(bone0)
                                            .Key(bone1)
                                            .Key(mesh1)
                                            .U32(0)
                                            .U32(2)
                                            .U16(TestBrainIDX)
                                            .Raw(std::vector<uint8_t>(21, 0))
                                            .U16(TestBrainIDX)
                                            .Raw(std::vector<uint8_t>(21, 0))
                                            .Get();
    auto* arm = LoadRecord<voArmatureModBase>(key, record);
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(arm->GetNumMeshes(), 2u);
    EXPECT_EQ(arm->GetMeshKey(1), mesh1);
    ASSERT_NE(arm->GetBoneList(0), nullptr);
    EXPECT_EQ(*arm->GetBoneList(0), (std::vector<voKey>{bone0, bone1}));
    EXPECT_TRUE(arm->GetBoneList(1)->empty());
    ASSERT_EQ(arm->GetBrainCount(), 2u);
    EXPECT_EQ(arm->GetBrain(0)->GetArmature(), nullptr); // not activated
    EXPECT_EQ(arm->GetBrain(1)->GetArmature(), nullptr);
    EXPECT_EQ(test::Hex(Record(arm)), test::Hex(record));
}

// An armature that never had a target lets go of the brains it read.
TEST_F(ArmatureTest, UnattachedArmatureReleasesItsBrains) {
    crRef<voArmatureMod> arm(new voArmatureMod, crStealRef);
    arm->PushBrain(new TestBrain("a", &fLog));
    arm->PushBrain(new TestBrain("b", &fLog));
    Take(fLog);
    arm = nullptr;
    EXPECT_EQ(Take(fLog), (Log{"a:deleted", "b:deleted"}));
}

// The avatar record: the first mesh, the root name, brains, outfit, body,
// capsule and the three strings.
TEST_F(ArmatureTest, AvatarRecordReadsBackAsWritten) {
    const voKey mesh = fMgr->AddKey("Mesh");
    auto* outfit = fMgr->AddLoaded<voClothingOutfit>("Outfit");
    const voKey key = fMgr->AddKey("Avatar", voArmatureMod::Index());
    const std::vector<uint8_t> record = MasterRecord(key)
                                            .Key(mesh)
                                            .Safe("Root")
                                            .U32(0)
                                            .U8(1)
                                            .Key(outfit->GetKey())
                                            .I32(3)
                                            .U8(0)
                                            .F32(5.5f)
                                            .F32(1.25f)
                                            .Safe("Female")
                                            .Safe("BodyAge")
                                            .Safe("BodyPage")
                                            .Get();
    auto* arm = LoadRecord<voArmatureMod>(key, record);
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(arm->GetNumMeshes(), 1u);
    EXPECT_EQ(arm->GetMeshKey(0), mesh);
    EXPECT_EQ(arm->GetRootName(), "Root");
    EXPECT_EQ(arm->GetBrainCount(), 0u);
    EXPECT_EQ(arm->GetClothingOutfit(), outfit); // through the reference message
    EXPECT_EQ(arm->GetBodyType(), 3);
    EXPECT_EQ(arm->GetPhysHeight(), 5.5f);
    EXPECT_EQ(arm->GetPhysWidth(), 1.25f);
    EXPECT_EQ(arm->GetAnimationPrefix(), "Female");
    EXPECT_EQ(arm->GetBodyAgeName(), "BodyAge");
    EXPECT_EQ(arm->GetBodyFootstepSoundPage(), "BodyPage");
    EXPECT_EQ(test::Hex(Record(arm)), test::Hex(record));

    // A new avatar's defaults.
    crRef<voArmatureMod> fresh(new voArmatureMod, crStealRef);
    EXPECT_EQ(fresh->GetAnimationPrefix(), "Male");
    EXPECT_EQ(fresh->GetBodyAgeName(), "GlobalAvatars");
    EXPECT_EQ(fresh->GetBodyFootstepSoundPage(), "Audio");
    EXPECT_EQ(fresh->GetWaitFlags(), 127); // all seven, audio, camera and spawn too
    EXPECT_EQ(fresh->GetCurrentLOD(), -1);
    EXPECT_TRUE(fresh->IsOpaque());
}

// The LOD record's mesh list replaces the avatar record's single mesh.
TEST_F(ArmatureTest, LODRecordListsEveryMesh) {
    const voKey first = fMgr->AddKey("First");
    std::vector<voKey> meshes, bones;
    for (int i = 0; i < 3; ++i) {
        meshes.push_back(fMgr->AddKey(ST::format("Mesh{}", i)));
        bones.push_back(fMgr->AddKey(ST::format("Bone{}", i)));
    }
    const voKey key = fMgr->AddKey("LOD", voArmatureLODMod::Index());
    scenetest::Rec rec = MasterRecord(key);
    rec.Key(first)
        .Safe("Root")
        .U32(0)
        .U8(0)
        .I32(0)
        .U8(0)
        .F32(0)
        .F32(0)
        .Safe("Male")
        .Safe("GlobalAvatars")
        .Safe("Audio");
    rec.U32(3);
    for (int i = 0; i < 3; ++i)
        rec.Key(meshes[i]).U32(1).Key(bones[i]);
    const std::vector<uint8_t> record = rec.Get();

    auto* arm = LoadRecord<voArmatureLODMod>(key, record);
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(arm->GetNumMeshes(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(arm->GetMeshKey(i), meshes[i]);
        ASSERT_NE(arm->GetBoneList(i), nullptr);
        EXPECT_EQ(*arm->GetBoneList(i), (std::vector<voKey>{bones[i]}));
    }
    // Written back, the first mesh of the list stands in the avatar record.
    std::vector<uint8_t> expected = record;
    const std::vector<uint8_t> head = MasterRecord(key).Get();
    const std::vector<uint8_t> oldFirst = scenetest::Rec(fMgr).Key(first).Get();
    const std::vector<uint8_t> newFirst = scenetest::Rec(fMgr).Key(meshes[0]).Get();
    expected.erase(expected.begin() + static_cast<ptrdiff_t>(head.size()),
                   expected.begin() + static_cast<ptrdiff_t>(head.size() + oldFirst.size()));
    expected.insert(expected.begin() + static_cast<ptrdiff_t>(head.size()), newFirst.begin(),
                    newFirst.end());
    EXPECT_EQ(test::Hex(Record(arm)), test::Hex(expected));
}

// Counts that the record cannot hold are refused before anything is sized
// by them.
TEST_F(ArmatureTest, RecordsWithImpossibleCountsAreRefused) {
    struct Case {
        const char* what;
        uint16_t cls;
        std::function<void(scenetest::Rec&)> body;
    } cases[] = {
        {"mesh count", voArmatureModBase::Index(), [](scenetest::Rec& r) { r.U32(0x40000000); }},
        {"bone count", voArmatureModBase::Index(),
         [](scenetest::Rec& r) { r.U32(1).NoKey().U32(0xFFFFFFF0); }},
        {"brain count", voArmatureModBase::Index(),
         [](scenetest::Rec& r) { r.U32(0).U32(0x7FFFFFFF).U16(TestBrainIDX); }},
        {"avatar brain count", voArmatureMod::Index(),
         [](scenetest::Rec& r) { r.NoKey().Safe("Root").U32(0x10000000); }},
        {"avatar cut short", voArmatureMod::Index(),
         [](scenetest::Rec& r) { r.NoKey().Safe("Root").U32(0).U8(0).I32(1); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const voKey key = fMgr->AddKey(ST::format("Bad{}", n++), c.cls);
        scenetest::Rec rec = MasterRecord(key);
        c.body(rec);
        const size_t refusals = test::RefusalLines().size();
        fMgr->SetRecord(key, rec.Get(), test::TestResMgr::FactoryMaker(c.cls));
        fMgr->Load(key);
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
        auto* arm = voArmatureModBase::ConvertNoRef(key->ObjectIsLoaded());
        ASSERT_NE(arm, nullptr);
        EXPECT_EQ(arm->GetBrainCount(), 0u);
    }
}

// ---- Lookups ---------------------------------------------------------------------

TEST_F(ArmatureTest, BrainAndBoneLookups) {
    voArmatureMod* arm = FinalArmature("Avatar");
    auto* human = new TestBrain("human", &fLog);
    auto* swim = new OtherBrain("swim", &fLog);
    auto* generic = new OtherBrain("generic", &fLog);
    arm->PushBrain(human);
    arm->PushBrain(swim);
    arm->PushBrain(generic);

    EXPECT_EQ(arm->GetNextBrain(swim), human);
    EXPECT_EQ(arm->GetNextBrain(generic), human);
    EXPECT_EQ(arm->GetNextBrain(human), nullptr);
    TestBrain stranger;
    EXPECT_EQ(arm->GetNextBrain(&stranger), nullptr);
    EXPECT_EQ(arm->FindBrainByClass(avtest::OtherBrainIDX), swim);
    EXPECT_EQ(arm->FindBrainByClass(TestBrainIDX), human);
    EXPECT_EQ(arm->FindBrainByClass(voArmatureBrain::Index()), nullptr);

    // Custom animations carry the avatar's prefix.
    voATCAnim* walk = DoorClip("MaleWalk", "Bone_Root");
    EXPECT_EQ(arm->FindCustomAnim("Walk"), walk);
    arm->SetAnimationPrefix("Female");
    EXPECT_EQ(arm->FindCustomAnim("Walk"), nullptr);

    // Bones by id: a second mapping replaces the first.
    voSceneObject* a = MakeObject("BoneA");
    voSceneObject* b = MakeObject("BoneB");
    EXPECT_EQ(arm->FindBone(uint32_t{7}), nullptr);
    arm->AddBoneMapping(7, a);
    arm->AddBoneMapping(7, b);
    EXPECT_EQ(arm->FindBone(uint32_t{7}), b);
    EXPECT_EQ(arm->FindBone(uint32_t{8}), nullptr);
    voAGAnim::RemoveAnim("MaleWalk");
}

TEST_F(ArmatureTest, BonesByNameAndTheControllerVelocity) {
    voSceneObject* root = nullptr;
    voArmatureMod* arm = FinalArmature("Avatar", &root);
    voSceneObject* head = MakeObject("Head", root);
    AddChannelMod(head, "Bip01 Head");
    EXPECT_EQ(arm->FindBone(ST::string("Bip01 Head")), head);
    EXPECT_EQ(arm->FindBone(ST::string("Bip01 Tail")), nullptr);

    crVector3 vel(9, 9, 9);
    EXPECT_FALSE(arm->GetControllerLinearVelocity(vel));
    EXPECT_EQ(vel, crVector3(9, 9, 9));
    EXPECT_FALSE(arm->GetControllerSubworld());
}

// ---- Brain stack ----------------------------------------------------------------

// Pushing suspends the brain below and activates the new one; a brain whose
// Apply answers false is popped, the one below resumed and the popped one
// released, all in the frame; the lower brain is not applied meanwhile.
TEST_F(ArmatureTest, OnlyTheTopBrainIsApplied) {
    voArmatureMod* arm = FinalArmature("Avatar");
    auto* bottom = new TestBrain("bottom", &fLog);
    auto* top = new TestBrain("top", &fLog);
    arm->PushBrain(bottom);
    arm->PushBrain(top);
    EXPECT_EQ(Take(fLog), (Log{"bottom:Activate", "bottom:Suspend", "top:Activate"}));
    EXPECT_EQ(top->GetAvatar(), arm);

    Frame(1.0 / 30);
    Frame(1.0 / 30);
    EXPECT_EQ(Take(fLog), (Log{"top:Apply", "top:Apply"}));

    top->fApplyResult = false;
    Frame(1.0 / 30);
    EXPECT_EQ(Take(fLog), (Log{"top:Apply", "top:Deactivate", "bottom:Resume", "top:deleted"}));
    EXPECT_EQ(arm->GetCurrentBrain(), bottom);
    Frame(1.0 / 30);
    EXPECT_EQ(Take(fLog), (Log{"bottom:Apply"}));

    // PopBrain itself releases nothing; detaching releases what is left.
    auto* extra = new TestBrain("extra", &fLog);
    arm->PushBrain(extra);
    arm->PopBrain();
    EXPECT_EQ(Take(fLog),
              (Log{"bottom:Suspend", "extra:Activate", "extra:Deactivate", "bottom:Resume"}));
    extra->UnRef();
    Take(fLog);
    fMgr->UnloadAll();
    EXPECT_EQ(Take(fLog), (Log{"bottom:Deactivate", "bottom:deleted"}));
}

// Brains read before the armature had a target wait for finalisation, which
// activates them from the bottom and leaves all but the top suspended.
TEST_F(ArmatureTest, FinalisationActivatesBrainsReadEarlier) {
    crRef<voArmatureMod> arm(new voArmatureMod, crStealRef);
    auto* a = new TestBrain("a", &fLog);
    auto* b = new TestBrain("b", &fLog);
    arm->PushBrain(a);
    arm->PushBrain(b);
    EXPECT_EQ(Take(fLog), (Log{"a:Suspend"}));

    voSceneObject* so = MakeObject("Avatar");
    voKey key;
    auto* attached = fMgr->AddLoaded<voArmatureMod>("Attached", &key);
    attached->PushBrain(new TestBrain("c", &fLog));
    attached->PushBrain(new TestBrain("d", &fLog));
    Take(fLog);
    LinkModifier(so, attached);
    attached->ClearWaitFlags(voArmatureModBase::kNeedMesh | voArmatureModBase::kNeedPhysics |
                             voArmatureModBase::kNeedApplicator);
    Frame(1.0 / 30); // finalises only
    EXPECT_EQ(Take(fLog), (Log{"c:Activate", "c:Suspend", "d:Activate"}));
    EXPECT_TRUE(attached->IsFinal());
    Frame(1.0 / 30);
    EXPECT_EQ(Take(fLog), (Log{"d:Apply"}));
}

// The armature's root channel modifier gets a difference applicator,
// switched off, and "Bone_Root" a delayed-correction one.
TEST_F(ArmatureTest, FinalisationInstallsRootApplicators) {
    voSceneObject* root = nullptr;
    voArmatureMod* arm = AddArmature("Avatar", &root);
    arm->ClearWaitFlags(voArmatureModBase::kNeedMesh | voArmatureModBase::kNeedPhysics |
                        voArmatureModBase::kNeedBrainActivation);
    Frame(1.0 / 30);
    EXPECT_FALSE(arm->IsFinal()); // no channel modifier on the root yet
    voAGModifier* rootMod = AddChannelMod(root, "Avatar");
    voSceneObject* boneRoot = MakeObject("BoneRoot", root);
    voAGModifier* boneMod = AddChannelMod(boneRoot, "Bone_Root");
    Frame(1.0 / 30);
    EXPECT_TRUE(arm->IsFinal());
    ASSERT_NE(arm->GetRootAnimator(), nullptr);
    EXPECT_EQ(rootMod->GetApplicator(kAGPinTransform), arm->GetRootAnimator());
    EXPECT_FALSE(arm->GetRootAnimator()->IsEnabled());
    ASSERT_NE(arm->GetBoneRootAnimator(), nullptr);
    EXPECT_EQ(boneMod->GetApplicator(kAGPinTransform), arm->GetBoneRootAnimator());
}

// Leaving an age: every brain is told, from the top; a brain that goes with
// the age and stands on top is popped and released.
TEST_F(ArmatureTest, LeaveAgeDropsBrainsThatGoWithTheAge) {
    voArmatureMod* arm = FinalArmature("Avatar");
    auto* bottom = new TestBrain("bottom", &fLog);
    auto* top = new TestBrain("top", &fLog);
    top->fLeaveWithAge = true;
    arm->PushBrain(bottom);
    arm->PushBrain(top);
    Take(fLog);
    EXPECT_TRUE(arm->LeaveAge());
    EXPECT_EQ(Take(fLog), (Log{"top:LeaveAge", "top:Deactivate", "bottom:Resume", "top:deleted",
                               "bottom:LeaveAge"}));
    EXPECT_EQ(arm->GetBrainCount(), 1u);
}

// ---- Level of detail and drawing ---------------------------------------------------

class LODTest : public ArmatureTest {
protected:
    voArmatureMod* ArmatureWithMeshes(int count, voSceneObject** objOut) {
        voArmatureMod* arm = FinalArmature("Avatar", objOut);
        for (int i = 0; i < count; ++i) {
            fMeshes.push_back(MakeMesh("Mesh" + std::to_string(i)));
            fBones.push_back(AddChannelMod(MakeObject("Bone" + std::to_string(i)), "Bone"));
            arm->AddMesh(fMeshes.back()->GetKey(), {fBones.back()->GetKey()});
        }
        return arm;
    }
    std::vector<bool> HiddenMeshes() const {
        std::vector<bool> out;
        for (voSceneObject* mesh : fMeshes)
            out.push_back(Hidden(mesh));
        return out;
    }
    std::vector<bool> EnabledBones() const {
        std::vector<bool> out;
        for (voAGModifier* bone : fBones)
            out.push_back(bone->IsEnabled());
        return out;
    }

    std::vector<voSceneObject*> fMeshes;
    std::vector<voAGModifier*> fBones;
};

TEST_F(LODTest, DistanceChoosesTheMesh) {
    voSceneObject* so = nullptr;
    voArmatureMod* arm = ArmatureWithMeshes(3, &so);
    struct Step {
        float distance;
        int minLOD;
        int level;
    } steps[] = {{10, 0, 0}, {10, 1, 1}, {60, 0, 1}, {150, 1, 2}, {150, 0, 2}, {10, 2, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.distance << " " << s.minLOD);
        voArmatureModBase::fMinLOD = s.minLOD;
        Place(so, s.distance, 0, 0);
        Frame(1.0 / 30);
        EXPECT_EQ(arm->GetCurrentLOD(), s.level);
        std::vector<bool> hidden(3, true);
        hidden[s.level] = false;
        EXPECT_EQ(HiddenMeshes(), hidden);
        // The bones of coarser levels than the one drawn run.
        std::vector<bool> bones(3, false);
        for (int i = s.level + 1; i < 3; ++i)
            bones[i] = true;
        EXPECT_EQ(EnabledBones(), bones);
    }
}

TEST_F(LODTest, OneMeshIsAlwaysLevelZero) {
    voSceneObject* so = nullptr;
    voArmatureMod* arm = ArmatureWithMeshes(1, &so);
    for (float distance : {10.f, 60.f, 150.f}) {
        Place(so, distance, 0, 0);
        Frame(1.0 / 30);
        EXPECT_EQ(arm->GetCurrentLOD(), 0);
        EXPECT_FALSE(Hidden(fMeshes[0]));
    }
}

// Drawing stays off until every reason is removed; switched on again, every
// mesh shows until the next evaluation picks one level.
TEST_F(LODTest, DrawingReasonsStack) {
    voSceneObject* so = nullptr;
    voArmatureMod* arm = ArmatureWithMeshes(3, &so);
    Place(so, 60, 0, 0);
    Frame(1.0 / 30);
    ASSERT_EQ(arm->GetCurrentLOD(), 1);

    arm->EnableDrawing(false, voArmatureModBase::kDisableReasonRelRegion);
    arm->EnableDrawing(false, voArmatureModBase::kDisableReasonQSA);
    EXPECT_EQ(HiddenMeshes(), (std::vector<bool>{true, true, true}));
    arm->EnableDrawing(true, voArmatureModBase::kDisableReasonRelRegion);
    EXPECT_FALSE(arm->IsDrawEnabled());
    EXPECT_EQ(HiddenMeshes(), (std::vector<bool>{true, true, true}));
    arm->EnableDrawing(true, voArmatureModBase::kDisableReasonQSA);
    EXPECT_TRUE(arm->IsDrawEnabled());
    EXPECT_EQ(HiddenMeshes(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(arm->GetCurrentLOD(), -1);
    Frame(1.0 / 30);
    EXPECT_EQ(HiddenMeshes(), (std::vector<bool>{true, false, true}));

    // Physics follows its own set.
    arm->EnablePhysics(false, voArmatureModBase::kDisableReasonLinking);
    arm->EnablePhysics(false, voArmatureModBase::kDisableReasonKinematic);
    arm->EnablePhysics(true, voArmatureModBase::kDisableReasonLinking);
    EXPECT_FALSE(arm->IsPhysicsEnabled());
    arm->EnablePhysics(true, voArmatureModBase::kDisableReasonKinematic);
    EXPECT_TRUE(arm->IsPhysicsEnabled());
}

// While between ages the brains and the level of detail rest.
TEST_F(LODTest, MidLinkSkipsBrainsAndLevelOfDetail) {
    voSceneObject* so = nullptr;
    voArmatureMod* arm = ArmatureWithMeshes(3, &so);
    arm->PushBrain(new TestBrain("brain", &fLog));
    Take(fLog);
    arm->SetMidLink(true);
    Frame(1.0 / 30);
    EXPECT_TRUE(fLog.empty());
    EXPECT_EQ(arm->GetCurrentLOD(), -1);
    arm->SetMidLink(false);
    Frame(1.0 / 30);
    EXPECT_EQ(Take(fLog), (Log{"brain:Apply"}));
    EXPECT_EQ(arm->GetCurrentLOD(), 0);
}

// ---- Relevance, synchronisation, update broadcast, follower -------------------------

class RelevanceTest : public ArmatureTest {
protected:
    void SetUp() override {
        ArmatureTest::SetUp();
        voRelevanceMgr::Init();
    }
    void TearDown() override {
        voRelevanceMgr::DeInit();
        ArmatureTest::TearDown();
    }
};

// In no region, an avatar is in bit 0 and cares about every region; a
// remote one shows exactly when the local one cares about bit 0. The local
// avatar tells the server only when its sets change.
TEST_F(RelevanceTest, AvatarsInNoRegion) {
    voArmatureMod* local = FinalArmature("Local");
    voArmatureMod* remote = FinalArmature("Remote");
    test::TestAvatarMgr avatars;
    avatars.fLocal = local;

    Frame(1.0 / 30);
    EXPECT_TRUE(remote->GetRegionsImIn().IsBitSet(0));
    EXPECT_EQ(remote->GetRegionsImIn().GetBitVector(0), 1u);
    EXPECT_TRUE(local->GetRegionsICareAbout().IsBitSet(0));
    EXPECT_TRUE(remote->IsDrawEnabled());
    EXPECT_TRUE(remote->IsPhysicsEnabled());
    ASSERT_EQ(fApp->fNetSent.size(), 1u);
    Frame(1.0 / 30);
    EXPECT_EQ(fApp->fNetSent.size(), 1u);
}

TEST_F(RelevanceTest, UpdateMessageGoesOutEveryFrame) {
    voArmatureMod* arm = FinalArmature("Avatar");
    auto* listener = fMgr->AddLoaded<test::RecordingReceiver>("Listener");
    fMgr->GetDispatch()->RegisterForExactType(voArmatureUpdateMsg::Index(), listener->GetKey());
    Frame(1.0 / 30);
    Frame(1.0 / 30);
    ASSERT_EQ(listener->Count(voArmatureUpdateMsg::Index()), 2u);
    EXPECT_EQ(listener->fReceived[0].fMsg, arm->GetUpdateMsg());
    EXPECT_EQ(arm->GetUpdateMsg()->GetArmature(), arm);
}

// A local avatar's physical state goes out at most once a second; a request
// within the second is sent by the evaluation once the second is over.
TEST_F(RelevanceTest, PhysicalSynchAtMostOncePerSecond) {
    voSceneObject* so = nullptr;
    voArmatureMod* arm = FinalArmature("Local", &so);
    test::TestAvatarMgr avatars;
    avatars.fLocal = arm;
    voSynchedObject::PushSynchDisabled(false);
    fApp->fOwned = voSynchedObject::kYes; // this client drives the avatar
    std::vector<voSynchedObject::StateDefn> none;
    voSynchedObject::ClearDirtyState(none);
    auto sent = [&] {
        size_t n = 0;
        for (size_t i = 0; i < voSynchedObject::GetNumDirtyStates(); ++i) {
            const auto& state = voSynchedObject::GetDirtyState(i);
            if (state.fObjKey == so->GetKey() && state.fSDLName == "AvatarPhysical")
                ++n;
        }
        voSynchedObject::ClearDirtyState(none);
        return n;
    };

    const double t0 = fClock.Advance(10.0);
    arm->SynchIfLocal(t0);
    EXPECT_EQ(sent(), 1u);
    EXPECT_FALSE(arm->IsPendingSynch());
    arm->SynchIfLocal(t0 + 0.5);
    EXPECT_EQ(sent(), 0u);
    EXPECT_TRUE(arm->IsPendingSynch());
    Frame(0.4); // 0.4 s after the first
    EXPECT_EQ(sent(), 0u);
    Frame(0.7); // 1.1 s after the first
    EXPECT_EQ(sent(), 1u);
    EXPECT_FALSE(arm->IsPendingSynch());

    // Another avatar without a creature brain driven here sends nothing.
    voArmatureMod* remote = FinalArmature("Remote");
    remote->SynchIfLocal(t0 + 100);
    EXPECT_FALSE(remote->IsPendingSynch());
    EXPECT_EQ(sent(), 0u);
    voSynchedObject::PopSynchDisabled();
}

// A follower particle system further than one unit is warped to the avatar;
// a nearer one is left alone.
TEST_F(RelevanceTest, FollowerIsWarpedOnlyWhenFar) {
    voSceneObject* so = nullptr;
    voArmatureMod* arm = FinalArmature("Avatar", &so);
    voSceneObject* follower = MakeObject("Follower");
    arm->SetFollowerParticleSystemSO(follower);
    Place(so, 20, 0, 0);

    Place(follower, 20.5f, 0, 0);
    Frame(1.0 / 30);
    EXPECT_FLOAT_EQ(follower->GetLocalToWorld().GetTranslate().fX, 20.5f);

    Place(follower, 25, 0, 0);
    Frame(1.0 / 30);
    EXPECT_FLOAT_EQ(follower->GetLocalToWorld().GetTranslate().fX, 20.f);

    // A particle system on the follower keeps updating and its particles
    // move along.
    auto* sys = fMgr->AddLoaded<voParticleSystem>("Particles");
    LinkModifier(follower, sys);
    Place(follower, 26, 0, 0);
    Frame(1.0 / 30);
    EXPECT_NE(sys->GetMiscFlags() & voParticleSystem::kParticleSystemAlwaysUpdate, 0);
}

TEST_F(ArmatureTest, DrawOrderFollowsTransparency) {
    voArmatureMod* arm = FinalArmature("Avatar");
    arm->ISetTransparentDrawOrder(true);
    EXPECT_FALSE(arm->IsOpaque()); // no mesh to reorder: only the flag
    arm->ISetTransparentDrawOrder(false);
    EXPECT_TRUE(arm->IsOpaque());
}

// The debug writer of the test: the lines queued, with their places.
class RecordingText : public voDebugText {
public:
    RecordingText() { voDebugText::SetInstance(this); }
    ~RecordingText() override { voDebugText::SetInstance(nullptr); }
    void DrawString(uint16_t x, uint16_t y, const ST::string& text, uint32_t color,
                    uint8_t) override {
        fLines.push_back(ST::format("{},{} {x} {}", x, y, color, text).c_str());
    }
    std::vector<std::string> fLines;
};

// With debugging on, each evaluation writes the avatar's lines, the brains'
// own among them.
TEST_F(RelevanceTest, DebugLines) {
    voSceneObject* so = nullptr;
    voArmatureMod* arm = FinalArmature("Avatar", &so);
    arm->SetRootName("Bone_Root");
    Place(so, 1.5f, -2, 0.25f);
    test::TestAvatarMgr avatars;
    avatars.fLocal = arm;
    class DumpingBrain : public TestBrain {
    public:
        void DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& text) override {
            text.DrawString(static_cast<uint16_t>(x), static_cast<uint16_t>(y), "brain line");
            y += lineHeight;
        }
    };
    arm->PushBrain(new DumpingBrain);
    RecordingText text;
    Frame(1.0 / 30);
    EXPECT_TRUE(text.fLines.empty());

    arm->SetDebugOn(true);
    Frame(1.0 / 30);
    // Without a font each line is 4 pixels below the one before.
    EXPECT_EQ(text.fLines, (std::vector<std::string>{
                               "10,50 ffff8080 Armature <Bone_Root>:",
                               "10,54 ffffffff position(world): 1.50, -2.00, 0.25 Opaque: yes",
                               "10,58 ffffffff In world: nil  Frozen: n.a.",
                               "10,62 ffffffff position(physical): no controller",
                               "10,66 ffffffff Mouse Input Map: ",
                               "10,70 ffffffff Turn strength: 0.00 (key: 0.00, analog: 0.00)",
                               "10,74 ffffffff Move keys: ",
                               "10,78 ffffffff brain line",
                               "10,82 ffffffff Relevance Regions:",
                               "10,86 ffffffff           In: -Nowhere (0)-",
                               "10,90 ffffffff   Care about: -Nowhere (0)-",
                           }));

    // With an outfit, the names of the items worn follow the brains, four
    // to a line, each after four blanks.
    auto* outfit = fMgr->AddLoaded<voClothingOutfit>("Outfit");
    const char* names[] = {"Face", "Hair", "Shirt", "Pants", "Shoes"};
    uint8_t type = 0;
    for (const char* name : names) {
        auto* item = fMgr->AddLoaded<voClothingItem>(std::string("CItm_") + name);
        item->fName = name;
        item->fType = type++;
        outfit->AddItem(item, false, false);
    }
    crRef<voGenRefMsg> ref(new voGenRefMsg(arm->GetKey(), voRefMsg::kOnCreate, 0, -1), crStealRef);
    ref->SetRef(outfit);
    arm->MsgReceive(ref.Get());
    ASSERT_EQ(arm->GetClothingOutfit(), outfit);
    text.fLines.clear();
    Frame(1.0 / 30);
    // In the outfit's own order of wear.
    std::vector<std::string> worn;
    for (const voClothingItem* item : outfit->GetItemList())
        worn.push_back(item->GetName().c_str());
    ASSERT_EQ(worn.size(), 5u);
    ASSERT_GE(text.fLines.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(text.fLines.begin() + 8, text.fLines.begin() + 11),
              (std::vector<std::string>{"10,82 ffffffff ItemsWorn:",
                                        "10,86 ffffffff     " + worn[0] + "    " + worn[1] +
                                            "    " + worn[2] + "    " + worn[3],
                                        "10,90 ffffffff     " + worn[4]}));
    EXPECT_EQ(text.fLines[11], "10,94 ffffffff Relevance Regions:");
}

} // namespace
