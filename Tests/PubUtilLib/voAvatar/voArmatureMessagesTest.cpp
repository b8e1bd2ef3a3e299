// The armature's own message handling: the top brain first, then enable,
// stealth, particle transfer, link, load and age messages in their order,
// and what it consumes without effect.
#include "AvatarTestSupport.h"

#include "support/AvatarDoubles.h"
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voArmatureEffects.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voHumanBehaviors.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voLoadAgeMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voParticleUpdateMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleGenerator.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voLayerAnimation.h"

#include <gtest/gtest.h>

using namespace avtest;

namespace {

inline constexpr uint16_t ConsumingBrainIDX = 0x05E1;
inline constexpr uint16_t CountingGeneratorIDX = 0x05E2;

// A brain that takes every control event.
class ConsumingBrain : public TestBrain {
    VO_CREATABLE(ConsumingBrain, TestBrain)
public:
    using TestBrain::TestBrain;
    bool MsgReceive(voMessage* msg) override {
        return voControlEventMsg::ConvertNoRef(msg) || TestBrain::MsgReceive(msg);
    }
};

// A generator that notes how many particles it was asked to make.
class CountingGenerator : public voParticleGenerator {
    VO_CREATABLE(CountingGenerator, voParticleGenerator)
public:
    bool AddAutoParticles(voParticleEmitter*, float, uint32_t numForced) override {
        fForced += numForced;
        return true;
    }
    void UpdateParam(uint32_t paramID, float value) override {
        if (paramID == voParticleUpdateMsg::kParamEnabled)
            fEnabled = value != 0.f;
    }
    uint32_t fForced = 0;
    bool fEnabled = true;
};

class ArmatureMessagesTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        fArm = AddArmature("Avatar", &fSO);
        fArm->ClearWaitFlags(0xFFFF);
    }
    void TearDown() override {
        for (auto& [so, sys] : fSystems)
            so->RemoveModifier(sys), sys->RemoveTarget(so);
        ArmatureFixture::TearDown();
    }

    // Delivered as the dispatcher delivers it; gives the armature's answer.
    bool Deliver(voMessage* msg) {
        crRef<voMessage> held(msg, crStealRef);
        return fArm->MsgReceive(msg);
    }
    voEnableMsg* Enable(std::initializer_list<int> cmds) {
        auto* msg = new voEnableMsg;
        for (int cmd : cmds)
            msg->SetCmd(cmd);
        return msg;
    }
    voAvatarStealthModeMsg* Stealth(const voKey& sender, uint8_t mode, int32_t level) {
        auto* msg = new voAvatarStealthModeMsg;
        msg->SetSender(sender);
        msg->fMode = mode;
        msg->fLevel = level;
        return msg;
    }
    // A particle system of one emitter holding `count` of `capacity`
    // particles, on so.
    voParticleSystem* AddSystem(voSceneObject* so, uint32_t capacity, uint32_t count) {
        auto* sys = fMgr->AddLoaded<voParticleSystem>(so->GetKeyName() + "Sys");
        sys->Init(1, 1, 100, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        auto* em = new voParticleEmitter;
        em->Init(sys, capacity, 0, voParticleEmitter::kNeedsUpdate, crColorRGBA(1, 1, 1, 1),
                 new CountingGenerator);
        for (uint32_t i = 0; i < count; ++i)
            em->AddParticle(crPoint3(float(i), 0.f, 0.f), crVector3(), 0, 1.f, 1.f, 1.f, 1.f, 10.f,
                            crPoint3(), 0, 0.f);
        sys->AddEmitter(em);
        so->AddModifier(sys);
        fSystems.emplace_back(so, sys);
        return sys;
    }
    static CountingGenerator* Gen(voParticleSystem* sys) {
        return static_cast<CountingGenerator*>(sys->GetEmitter(0)->GetGenerator());
    }

    test::NetAppScope fApp;
    test::TestAvatarMgr fAvatars;
    voSceneObject* fSO = nullptr;
    voArmatureMod* fArm = nullptr;
    std::vector<std::pair<voSceneObject*, voParticleSystem*>> fSystems;
    Log fLog;
};

// A control event the top brain takes never sets an input flag.
TEST_F(ArmatureMessagesTest, BrainConsumedControlNeverReachesInput) {
    auto* control = [](bool on) {
        auto* msg = new voControlEventMsg;
        msg->SetControlCode(B_CONTROL_MOVE_FORWARD);
        msg->SetControlActivated(on);
        return msg;
    }(true);
    crRef<voControlEventMsg> held(control, crStealRef);
    fArm->PushBrain(new ConsumingBrain("top", &fLog));
    EXPECT_TRUE(fArm->MsgReceive(control));
    EXPECT_FALSE(fArm->ForwardKeyDown());

    fArm->PushBrain(new TestBrain("plain", &fLog));
    EXPECT_TRUE(fArm->MsgReceive(control));
    EXPECT_TRUE(fArm->ForwardKeyDown());
}

// Drawing follows kEnable only when it differs from kDisable; physics is
// switched and the message goes on.
TEST_F(ArmatureMessagesTest, EnableMessages) {
    using E = voEnableMsg;
    EXPECT_TRUE(Deliver(Enable({E::kDrawable, E::kEnable, E::kDisable})));
    EXPECT_TRUE(Deliver(Enable({E::kDrawable})));
    EXPECT_TRUE(fArm->IsDrawEnabled());

    EXPECT_TRUE(Deliver(Enable({E::kDrawable, E::kDisable})));
    EXPECT_EQ(fArm->GetDisabledDraw(), voArmatureModBase::kDisableReasonUnknown);
    EXPECT_TRUE(Deliver(Enable({E::kDrawable, E::kEnable})));
    EXPECT_TRUE(fArm->IsDrawEnabled());

    Deliver(Enable({E::kPhysical, E::kDisable}));
    EXPECT_EQ(fArm->GetDisabledPhysics(), voArmatureModBase::kDisableReasonUnknown);
    EXPECT_TRUE(fArm->IsDrawEnabled());
    Deliver(Enable({E::kPhysical, E::kEnable}));
    EXPECT_TRUE(fArm->IsPhysicsEnabled());
}

// Only the avatar's own scene object changes its stealth, and only with a
// new mode or level; cloaking hides it, marks the update and switches the
// footsteps off.
TEST_F(ArmatureMessagesTest, StealthFromTheAvatarItself) {
    auto* effects = fMgr->AddLoaded<voArmatureEffectsMgr>("Effects");
    fMgr->SendRef(effects->GetKey(), new voGenRefMsg(fArm->GetKey(), voRefMsg::kOnCreate, -1, -1),
                  voRefFlags::kActiveRef);
    using S = voAvatarStealthModeMsg;
    voSceneObject* stranger = MakeObject("Stranger");

    EXPECT_FALSE(Deliver(Stealth(stranger->GetKey(), S::kStealthCloaked, 3)));
    EXPECT_FALSE(Deliver(Stealth(fSO->GetKey(), S::kStealthVisible, 0)));
    EXPECT_TRUE(fArm->IsDrawEnabled());
    EXPECT_TRUE(effects->IsEnabled());

    EXPECT_TRUE(Deliver(Stealth(fSO->GetKey(), S::kStealthCloaked, 3)));
    EXPECT_EQ(fArm->GetDisabledDraw(), voArmatureModBase::kDisableReasonQSA);
    EXPECT_FALSE(effects->IsEnabled());
    EXPECT_TRUE(fApp->Logged("ArmatureMod: rcvd avatarStealth msg, cloaked=true"));
    // The same again changes nothing.
    EXPECT_FALSE(Deliver(Stealth(fSO->GetKey(), S::kStealthCloaked, 3)));

    // Cloaked but seen: drawn, footsteps back.
    EXPECT_TRUE(Deliver(Stealth(fSO->GetKey(), S::kStealthCloakedButSeen, 3)));
    EXPECT_TRUE(fArm->IsDrawEnabled());
    EXPECT_TRUE(effects->IsEnabled());
    EXPECT_TRUE(fApp->Logged("ArmatureMod: rcvd avatarStealth msg, cloaked=false"));
}

// Particles move from the end of the source's first emitter into the
// follower's free places; the rest of the count is generated.
TEST_F(ArmatureMessagesTest, ParticleTransferMovesWhatFitsAndGeneratesTheRest) {
    voKey sourceKey;
    voSceneObject* source = MakeObject("Sparks");
    sourceKey = source->GetKey();
    voUoid cloneUoid = sourceKey->GetUoid();
    cloneUoid.SetClone(7, 1);
    const voKey cloneKey = fMgr->AddKey(cloneUoid);
    auto* follower = new voSceneObject;
    follower->SetKey(cloneKey);

    voParticleSystem* from = AddSystem(source, 20, 20);
    voParticleSystem* to = AddSystem(follower, 8, 4);
    fArm->SetFollowerParticleSystemSO(follower);

    EXPECT_TRUE(
        Deliver(new voParticleTransferMsg(voKey(), fArm->GetKey(), nullptr, sourceKey, 10)));
    EXPECT_EQ(to->GetEmitter(0)->GetNumValidParticles(), 8u);
    EXPECT_EQ(from->GetEmitter(0)->GetNumValidParticles(), 16u);
    EXPECT_EQ(Gen(to)->fForced, 6u);
    // The moved particles are the source's last four.
    EXPECT_FLOAT_EQ(to->GetEmitter(0)->GetParticleArray()[4].fPos.fX, 16.f);
    EXPECT_FLOAT_EQ(to->GetEmitter(0)->GetParticleArray()[7].fPos.fX, 19.f);

    // Full follower: everything is generated.
    EXPECT_TRUE(Deliver(new voParticleTransferMsg(voKey(), fArm->GetKey(), nullptr, sourceKey, 3)));
    EXPECT_EQ(from->GetEmitter(0)->GetNumValidParticles(), 16u);
    EXPECT_EQ(Gen(to)->fForced, 9u);
    fArm->SetFollowerParticleSystemSO(nullptr);
}

// Links of this avatar tell the notification receivers; another avatar's
// link is consumed without a word.
TEST_F(ArmatureMessagesTest, LinkEffectsFireBehaviourNotifications) {
    auto* camera = fMgr->AddLoaded<test::RecordingReceiver>("Camera");
    fArm->GetNotifyKeys().push_back(camera->GetKey());
    std::vector<std::pair<uint32_t, bool>> seen;
    camera->fOnReceive = [&](voMessage* msg) {
        if (auto* note = voAvatarBehaviorNotifyMsg::ConvertNoRef(msg))
            seen.emplace_back(note->fType, note->state);
    };
    auto link = [&](const voKey& who, bool leaving) {
        auto* msg = new voLinkEffectBCMsg;
        msg->fLinkKey = who;
        msg->SetLinkFlag(voLinkEffectBCMsg::kLeavingAge, leaving);
        msg->Send(fArm->GetKey());
    };
    voSceneObject* other = MakeObject("Other");
    link(other->GetKey(), true);
    EXPECT_FALSE(fArm->IsMidLink());
    link(fSO->GetKey(), true);
    EXPECT_TRUE(fArm->IsMidLink());
    link(fSO->GetKey(), false);
    (new voLinkInDoneMsg)->Send(fArm->GetKey());

    const std::vector<std::pair<uint32_t, bool>> expected = {
        {voHBehavior::kBehaviorTypeLinkOut, true},
        {voHBehavior::kBehaviorTypeLinkIn, true},
        {voHBehavior::kBehaviorTypeLinkIn, false},
    };
    EXPECT_EQ(seen, expected);
    ASSERT_FALSE(camera->fReceived.empty());
    EXPECT_EQ(camera->fReceived.back().fSender, fArm->GetKey());
}

// Commands, subworlds without a controller and clothing files without an
// outfit are taken and change nothing.
TEST_F(ArmatureMessagesTest, ConsumedWithoutEffect) {
    voATCAnim* clip = DoorClip("MaleWave", "Door");
    voAGAnimInstance* inst = fArm->AttachAnimationBlended(clip, 1.f);
    ASSERT_NE(inst, nullptr);
    ASSERT_NE(inst->GetTimeConvert(), nullptr);
    auto* cmd = new voAnimCmdMsg(voKey(), fArm->GetKey());
    cmd->SetCmd(voAnimCmdMsg::kContinue);
    cmd->SetAnimName("MaleWave");
    EXPECT_TRUE(Deliver(cmd));
    EXPECT_TRUE(inst->GetTimeConvert()->IsStopped());

    EXPECT_TRUE(Deliver(new voSubWorldMsg(voKey(), fArm->GetKey(), fSO->GetKey())));
    EXPECT_TRUE(Deliver(new voLoadClothingMsg(voFileName("outfit.clo"))));

    auto* outfit = fMgr->AddLoaded<voClothingOutfit>("Outfit");
    fMgr->SendRef(outfit->GetKey(), new voGenRefMsg(fArm->GetKey(), voRefMsg::kOnCreate, -1, -1),
                  voRefFlags::kActiveRef);
    ASSERT_EQ(fArm->GetClothingOutfit(), outfit);
    EXPECT_EQ(outfit->GetAvatar(), fArm);
    EXPECT_TRUE(Deliver(new voLoadClothingMsg(voFileName("outfit.clo"))));
    EXPECT_EQ(outfit->GetClothingFile(), voFileName("outfit.clo"));

    auto* drop = new voGenRefMsg(fArm->GetKey(), voRefMsg::kOnRemove, -1, -1);
    drop->SetRef(outfit);
    EXPECT_TRUE(Deliver(drop));
    EXPECT_EQ(fArm->GetClothingOutfit(), nullptr);
    EXPECT_EQ(outfit->GetAvatar(), nullptr);
}

// A load report names the user text and carries a message the avatar
// handles as its own.
TEST_F(ArmatureMessagesTest, LoadAvatarTakesItsUserTextAndTrigger) {
    auto* load = new voLoadAvatarMsg(fSO->GetKey(), voKey(), 0, true, true, "guide");
    auto* trigger = Enable({voEnableMsg::kDrawable, voEnableMsg::kDisable});
    load->SetTriggerMsg(trigger);
    trigger->UnRef();
    EXPECT_TRUE(Deliver(load));
    EXPECT_EQ(fArm->GetDisabledDraw(), voArmatureModBase::kDisableReasonUnknown);
}

// A clone with a particle system that loads becomes the avatar's follower:
// its generators stop, its particles move to the avatar, and the trigger
// that asked for it runs, except while the initial age state loads. Its
// unloading lets it go; any other clone goes on to the master.
TEST_F(ArmatureMessagesTest, FollowerParticleCloneLoadsAndUnloads) {
    Place(fSO, 10, 0, 0);
    voSceneObject* clone = MakeObject("SparksClone");
    voSceneObject* plain = MakeObject("PlainClone");
    voParticleSystem* sys = AddSystem(clone, 8, 1); // one particle at x 0
    auto load = [&](voSceneObject* so, bool loading, bool initialState) {
        fApp->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState, initialState);
        auto* msg = new voLoadCloneMsg(so->GetKey(), voKey(), 0, loading);
        auto* trigger = Enable({voEnableMsg::kDrawable, voEnableMsg::kDisable});
        msg->SetTriggerMsg(trigger);
        trigger->UnRef();
        return Deliver(msg);
    };

    EXPECT_FALSE(load(plain, true, false));
    EXPECT_TRUE(plain->GetSynchFlags() & voSynchedObject::kAllStateIsVolatile);
    EXPECT_EQ(fArm->GetFollowerParticleSystemSO(), nullptr);

    EXPECT_TRUE(load(clone, true, true));
    EXPECT_EQ(fArm->GetFollowerParticleSystemSO(), clone);
    EXPECT_TRUE(clone->GetSynchFlags() & voSynchedObject::kAllStateIsVolatile);
    EXPECT_FALSE(Gen(sys)->fEnabled);
    EXPECT_TRUE(sys->GetAttachedToAvatar());
    EXPECT_TRUE(sys->GetMiscFlags() & voParticleSystem::kParticleSystemAlwaysUpdate);
    EXPECT_FLOAT_EQ(sys->GetEmitter(0)->GetParticleArray()[0].fPos.fX, 10.f);
    EXPECT_TRUE(fArm->IsDrawEnabled()); // the initial state was loading

    EXPECT_TRUE(load(clone, true, false));
    EXPECT_EQ(fArm->GetDisabledDraw(), voArmatureModBase::kDisableReasonUnknown);

    EXPECT_FALSE(load(plain, false, false));
    EXPECT_EQ(fArm->GetFollowerParticleSystemSO(), clone);
    // Detached, the clone's last reference goes with it.
    fSystems.clear();
    EXPECT_TRUE(load(clone, false, false));
    EXPECT_EQ(fArm->GetFollowerParticleSystemSO(), nullptr);
    fApp->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState, false);
}

// The follower clone can be unloaded, and freed, before its unload message
// reaches the armature: from then on the armature hands out no follower, a
// frame, leaving and entering an age leave it alone, and the late unload
// still lets it go.
TEST_F(ArmatureMessagesTest, AFollowerGoneBeforeItsUnloadIsLetGo) {
    voSceneObject* clone = MakeObject("GoingSparks");
    voParticleSystem* sys = AddSystem(clone, 8, 1);
    const voKey cloneKey = clone->GetKey();
    EXPECT_TRUE(Deliver(new voLoadCloneMsg(cloneKey, voKey(), 0, true)));
    ASSERT_EQ(fArm->GetFollowerParticleSystemSO(), clone);

    clone->RemoveModifier(sys), sys->RemoveTarget(clone);
    fSystems.clear();
    test::Imp(cloneKey)->UnRegister(); // the clone's page goes first
    EXPECT_EQ(fArm->GetFollowerParticleSystemSO(), nullptr);
    Frame(1.0 / 30); // would warp the follower to the avatar
    fArm->LeaveAge();
    fArm->EnterAge(false);

    EXPECT_TRUE(Deliver(new voLoadCloneMsg(cloneKey, voKey(), 0, false)));
    EXPECT_EQ(fArm->GetFollowerParticleSystemSO(), nullptr);
}

// An age that finished loading sends the avatar's physical state at once,
// whatever was pending; an unloaded age sends nothing.
TEST_F(ArmatureMessagesTest, AgeLoadedSendsThePhysicalState) {
    fAvatars.fLocal = fArm;
    voSynchedObject::PushSynchDisabled(false);
    fApp->fOwned = voSynchedObject::kYes;
    std::vector<voSynchedObject::StateDefn> none;
    voSynchedObject::ClearDirtyState(none);
    auto sent = [&] {
        size_t n = 0;
        for (size_t i = 0; i < voSynchedObject::GetNumDirtyStates(); ++i) {
            const auto& state = voSynchedObject::GetDirtyState(i);
            if (state.fObjKey == fSO->GetKey() && state.fSDLName == "AvatarPhysical")
                ++n;
        }
        voSynchedObject::ClearDirtyState(none);
        return n;
    };
    fArm->SynchIfLocal(100.0);
    fArm->SynchIfLocal(100.5);
    sent();
    ASSERT_TRUE(fArm->IsPendingSynch());

    auto* unloaded = new voAgeLoadedMsg;
    unloaded->fLoaded = false;
    EXPECT_TRUE(Deliver(unloaded));
    EXPECT_EQ(sent(), 0u);
    EXPECT_TRUE(fArm->IsPendingSynch());

    EXPECT_TRUE(Deliver(new voAgeLoadedMsg));
    EXPECT_EQ(sent(), 1u);
    EXPECT_FALSE(fArm->IsPendingSynch());
    voSynchedObject::PopSynchDisabled();
}

// A correction reaches the root bone's applicator as the message's
// world-to-local times the avatar's placement; a fresh applicator only
// notes the first one, which places the avatar. The message goes on.
TEST_F(ArmatureMessagesTest, CorrectionAfterTheFirstMovesTheRootBone) {
    voSceneObject* root = nullptr;
    voArmatureMod* arm = AddArmature("Walker", &root);
    arm->ClearWaitFlags(voArmatureModBase::kNeedMesh | voArmatureModBase::kNeedPhysics |
                        voArmatureModBase::kNeedBrainActivation);
    AddChannelMod(root, "Walker");
    voSceneObject* bone = MakeObject("WalkerBoneRoot", root);
    voAGModifier* boneMod = AddChannelMod(bone, "Bone_Root");
    Frame(1.0 / 30);
    voMatrixDelayedCorrectionApplicator* app = arm->GetBoneRootAnimator();
    ASSERT_NE(app, nullptr);
    voMatrixConstant still("Bone_Root", crAffineParts());
    app->SetChannel(&still);
    Place(root, 10, 0, 0);

    auto correct = [&] {
        crMatrix44 l2w, w2l;
        l2w.MakeTranslateMat(crVector3(14, 0, 0)); // where the physics has it
        l2w.GetInverse(&w2l);
        crRef<voCorrectionMsg> msg(new voCorrectionMsg(arm->GetKey(), l2w, w2l, false), crStealRef);
        arm->MsgReceive(msg.Get());
        return fClock.Now();
    };
    const double first = correct();
    app->IApply(boneMod, first + 0.25);
    EXPECT_FLOAT_EQ(X(bone), 0.f);

    const double start = correct();
    app->IApply(boneMod, start + 0.25);
    EXPECT_NEAR(X(bone), -3.f, 1e-4); // three quarters of 10 - 14 left
    app->SetChannel(nullptr);
}

// The outfit's first link fade, looking down each material layer's chain,
// decides whether the avatar draws in the transparent order; a later one
// does not count, and without an outfit nothing changes.
TEST_F(ArmatureMessagesTest, OpacityFollowsTheFirstLinkFade) {
    auto callback = [&] { return Deliver(new voAvatarOpacityCallbackMsg); };
    EXPECT_TRUE(callback());
    EXPECT_TRUE(fArm->IsOpaque());

    auto* outfit = fMgr->AddLoaded<voClothingOutfit>("Outfit");
    auto* material = fMgr->AddLoaded<crGMaterial>("Skin");
    fMgr->SendRef(material->GetKey(),
                  new voGenRefMsg(outfit->GetKey(), voRefMsg::kOnCreate, -1, -1),
                  voRefFlags::kActiveRef);
    ASSERT_EQ(outfit->GetMaterial(), material);
    fMgr->SendRef(outfit->GetKey(), new voGenRefMsg(fArm->GetKey(), voRefMsg::kOnCreate, -1, -1),
                  voRefFlags::kActiveRef);

    // Layer 0: a plain animation over the first fade over a layer; layer 1:
    // a second fade.
    auto* outer = fMgr->AddLoaded<voLayerAnimation>("Outer");
    auto* fade = fMgr->AddLoaded<voLayerLinkAnimation>("Fade");
    auto* other = fMgr->AddLoaded<voLayerLinkAnimation>("OtherFade");
    outer->Attach(fade);
    fade->Attach(fMgr->AddLoaded<voLayer>("Base"));
    material->SetLayer(outer, -1);
    material->SetLayer(other, -1);

    other->GetTimeConvert().SetCurrentAnimTime(0.5f, true);
    EXPECT_TRUE(callback());
    EXPECT_TRUE(fArm->IsOpaque());

    fade->GetTimeConvert().SetCurrentAnimTime(0.25f, true);
    EXPECT_TRUE(callback());
    EXPECT_FALSE(fArm->IsOpaque());
    EXPECT_TRUE(callback());
    EXPECT_FALSE(fArm->IsOpaque());

    fade->GetTimeConvert().SetCurrentAnimTime(0.f, true);
    EXPECT_TRUE(callback());
    EXPECT_TRUE(fArm->IsOpaque());
}

} // namespace
