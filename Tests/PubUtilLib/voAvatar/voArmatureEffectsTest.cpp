// Footstep markers and armature effects: the callbacks an armature puts on
// the clips it attaches, the effects manager forwarding them and handing
// triggers to its effects, the footstep effect's surface stack, cloaking,
// and the records of the manager and the footstep effect.
#include "AvatarTestSupport.h"

#include "support/NetAppDouble.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vfMessage/vfMessageCreatable.h"
#include "voAvatar/voArmatureEffects.h"
#include "voDispatchBase.h"
#include "voMessage/voArmatureEffectMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace avtest;

namespace {

inline constexpr uint16_t CountingEffectIDX = 0x05E0;

// An effect that counts the triggers it is handed.
class CountingEffect : public voArmatureEffect {
    VO_CREATABLE(CountingEffect, voArmatureEffect)
public:
    bool HandleTrigger(voMessage* msg) override {
        if (voArmatureEffectMsg::ConvertNoRef(msg))
            ++fTriggers;
        return true;
    }
    void Reset() override { ++fResets; }
    int fTriggers = 0;
    int fResets = 0;
};

// The display lines of "audio.log" that report a surface switch.
class AudioLogPeek : public voStatusLogDrawerStub {
public:
    static std::vector<std::string> SurfaceLines() {
        std::vector<std::string> out;
        for (const ST::string& line : IGetLines(voStatusLog::IFindLog("audio.log"))) {
            if (line.starts_with("FTSP: "))
                out.emplace_back(line.c_str());
        }
        return out;
    }
};

std::vector<std::string> SurfaceLines() {
    return AudioLogPeek::SurfaceLines();
}

class ArmatureEffectsTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        fArm = AddArmature("Avatar", &fSO);
        fArm->ClearWaitFlags(0xFFFF);
        fEffects = fMgr->AddLoaded<voArmatureEffectsMgr>("Effects");
        fFoot = fMgr->AddLoaded<voArmatureEffectFootSound>("FootstepSounds");
        fCounter = fMgr->AddLoaded<CountingEffect>("Counter");
    }

    // The armature takes the manager as its record asks for it.
    void GiveEffects() {
        fMgr->SendRef(fEffects->GetKey(),
                      new voGenRefMsg(fArm->GetKey(), voRefMsg::kOnCreate, -1, -1),
                      voRefFlags::kActiveRef);
    }
    void AddEffect(voArmatureEffect* effect) {
        fMgr->SendRef(effect->GetKey(),
                      new voGenRefMsg(fEffects->GetKey(), voRefMsg::kOnCreate, -1, -1),
                      voRefFlags::kActiveRef);
    }
    // A surface region entering (add) or leaving.
    void Surface(voArmatureEffectFootSound* foot, const voKey& region, int surface, bool add) {
        crRef<voArmatureEffectStateMsg> msg(new voArmatureEffectStateMsg, crStealRef);
        msg->SetSender(region);
        msg->fSurface = static_cast<int8_t>(surface);
        msg->fAddSurface = add;
        foot->HandleTrigger(msg.Get());
    }
    static std::vector<int> Stack(const voArmatureEffectFootSound* foot) {
        std::vector<int> out;
        for (size_t i = 0; i < foot->GetNumSurfaces(); ++i)
            out.push_back(foot->GetSurface(i).fID);
        return out;
    }
    // A stealth message as the broadcast brings it to the manager.
    void Stealth(const voKey& sender, uint8_t mode) {
        crRef<voAvatarStealthModeMsg> msg(new voAvatarStealthModeMsg, crStealRef);
        msg->SetSender(sender);
        msg->fMode = mode;
        fEffects->MsgReceive(msg.Get());
    }
    void Trigger(int8_t idx) {
        auto* msg = new voArmatureEffectMsg;
        msg->fTriggerIdx = idx;
        msg->Send(fEffects->GetKey());
    }

    // A clip with the given markers, attached to the armature; gives the
    // callbacks its time converter holds.
    std::vector<voEventCallbackInterceptMsg*>
    Attach(const char* name, std::initializer_list<std::pair<const char*, float>> markers) {
        voATCAnim* clip = DoorClip(name, "Door");
        for (const auto& [marker, time] : markers)
            clip->AddMarker(marker, time);
        voAGAnimInstance* inst = fArm->AttachAnimationBlended(clip, 1.f);
        std::vector<voEventCallbackInterceptMsg*> out;
        voAnimTimeConvert* atc = inst ? inst->GetTimeConvert() : nullptr;
        // The master's own callbacks are not intercepts.
        for (size_t i = 0; atc && i < atc->GetNumCallbacks(); ++i) {
            if (auto* cb = voEventCallbackInterceptMsg::ConvertNoRef(atc->GetCallback(i)))
                out.push_back(cb);
        }
        return out;
    }

    // An object read from its page record.
    template <class T>
    T* LoadRecord(const voKey& key, const std::vector<uint8_t>& record) {
        fMgr->SetRecord(key, record, test::TestResMgr::FactoryMaker(T::Index()));
        fMgr->Load(key);
        return T::ConvertNoRef(key->ObjectIsLoaded());
    }
    static bool Refused(const std::string& className) {
        for (const std::string& line : test::RefusalLines()) {
            if (line.find(className) != std::string::npos)
                return true;
        }
        return false;
    }

    voSceneObject* fSO = nullptr;
    voArmatureMod* fArm = nullptr;
    voArmatureEffectsMgr* fEffects = nullptr;
    voArmatureEffectFootSound* fFoot = nullptr;
    CountingEffect* fCounter = nullptr;
};

// ---- Marker callbacks ------------------------------------------------------------

// Only names that begin with a whole foot-down prefix count, and a marker
// without a time is skipped; each foot marker gives an effect trigger and a
// foot message, both inside callbacks addressed to the effects manager.
TEST_F(ArmatureEffectsTest, FootDownMarkersBecomeTwoCallbacksEach) {
    GiveEffects();
    ASSERT_EQ(fArm->GetArmatureEffects(), fEffects);
    const auto callbacks = Attach("MaleWalk", {{"SndLeftFootDown", 0.25f},
                                               {"SndRightFootDownHeel", 0.5f},
                                               {"SndLeftFoot", 0.1f},
                                               {"SndRightFootDow", 0.1f},
                                               {"Touch", 0.3f},
                                               {"SndLeftFootDownLate", -1.f}});
    ASSERT_EQ(callbacks.size(), 4u);
    const float times[] = {0.25f, 0.25f, 0.5f, 0.5f};
    for (size_t i = 0; i < callbacks.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(callbacks[i], nullptr);
        EXPECT_EQ(callbacks[i]->GetEvent(), voEventCallbackMsg::kTime);
        EXPECT_FLOAT_EQ(callbacks[i]->GetEventTime(), times[i]);
        ASSERT_EQ(callbacks[i]->GetNumReceivers(), 1u);
        EXPECT_EQ(callbacks[i]->GetReceiver(0), fEffects->GetKey());
    }
    auto* trigger = voArmatureEffectMsg::ConvertNoRef(callbacks[0]->GetMessage());
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->fTriggerIdx, 0);
    EXPECT_EQ(trigger->GetReceiver(0), fEffects->GetKey());
    EXPECT_FALSE(trigger->GetSender());
    EXPECT_FLOAT_EQ(trigger->GetEventTime(), 0.25f);

    auto* left = voAvatarFootMsg::ConvertNoRef(callbacks[1]->GetMessage());
    auto* right = voAvatarFootMsg::ConvertNoRef(callbacks[3]->GetMessage());
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(left->IsLeft());
    EXPECT_FALSE(right->IsLeft());
    EXPECT_EQ(left->GetArmature(), fArm);
    EXPECT_EQ(left->GetSender(), fArm->GetKey());
    EXPECT_EQ(left->GetNumReceivers(), 0u);
    EXPECT_TRUE(left->HasBCastFlag(voMessage::kBCastByExactType));
}

TEST_F(ArmatureEffectsTest, NoEffectsManagerNoCallbacks) {
    EXPECT_TRUE(Attach("MaleWalk", {{"SndLeftFootDown", 0.25f}}).empty());
}

// The kind of step comes from the clip's name without the avatar's prefix.
TEST_F(ArmatureEffectsTest, TriggerIndexByClipName) {
    GiveEffects();
    const std::pair<const char*, int> cases[] = {
        {"MaleRunningImpact", 3}, {"MaleGroundImpact", 3},
        {"MaleSwimFast", 1},      {"MaleRun", 1},
        {"MaleWalkBack", 0},      {"MaleLadderUpOff", 0},
        {"MaleStepLeft", 2},      {"MaleTreadWaterTurnRight", 2},
        {"MaleStandingIdle", 0},  {"MaleIdleRunner", 1}, // "Run" wins over "Idle"
        {"MaleWave", -1},         {"MaleTurnLeftSlowly", -1},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        const auto callbacks = Attach(name, {{"SndRightFootDown", 0.1f}});
        ASSERT_EQ(callbacks.size(), 2u);
        auto* trigger = voArmatureEffectMsg::ConvertNoRef(callbacks[0]->GetMessage());
        ASSERT_NE(trigger, nullptr);
        EXPECT_EQ(trigger->fTriggerIdx, expected);
    }
}

// ---- The manager ---------------------------------------------------------------

// A callback fires its foot message each time the clip passes the marker,
// and not while the avatar is cloaked.
TEST_F(ArmatureEffectsTest, InterceptedMessagesAreSentAgainEachPass) {
    GiveEffects();
    const auto callbacks = Attach("MaleWalk", {{"SndLeftFootDown", 0.25f}});
    ASSERT_EQ(callbacks.size(), 2u);
    auto* decals = fMgr->AddLoaded<test::RecordingReceiver>("Decals");
    vogDispatch::Dispatch()->RegisterForExactType(voAvatarFootMsgIDX, decals->GetKey());

    for (int pass = 0; pass < 2; ++pass)
        callbacks[1]->SendAndKeep(); // the converter keeps its reference
    EXPECT_EQ(decals->Count(voAvatarFootMsgIDX), 2u);

    Stealth(fSO->GetKey(), voAvatarStealthModeMsg::kStealthCloaked);
    callbacks[1]->SendAndKeep();
    EXPECT_EQ(decals->Count(voAvatarFootMsgIDX), 2u);
    Stealth(fSO->GetKey(), voAvatarStealthModeMsg::kStealthCloakedButSeen);
    callbacks[1]->SendAndKeep();
    EXPECT_EQ(decals->Count(voAvatarFootMsgIDX), 3u);
}

// Cloaked, footsteps are dropped but the surfaces still change; only a
// stealth message from the avatar's own scene object counts.
TEST_F(ArmatureEffectsTest, CloakedAvatarRecordsSurfacesButPlaysNoFootstep) {
    GiveEffects();
    AddEffect(fCounter);
    AddEffect(fFoot);
    ASSERT_EQ(fEffects->GetNumEffects(), 2u);
    EXPECT_EQ(fEffects->GetArmature(), fArm);

    Trigger(1);
    EXPECT_EQ(fCounter->fTriggers, 1);

    voSceneObject* stranger = MakeObject("Stranger");
    Stealth(stranger->GetKey(), voAvatarStealthModeMsg::kStealthCloaked);
    EXPECT_TRUE(fEffects->IsEnabled());
    Stealth(fSO->GetKey(), voAvatarStealthModeMsg::kStealthCloaked);
    EXPECT_FALSE(fEffects->IsEnabled());

    Trigger(1);
    EXPECT_EQ(fCounter->fTriggers, 1);
    // A surface region reaches the footstep effect through the armature.
    voSceneObject* region = MakeObject("StoneRegion");
    auto* state = new voArmatureEffectStateMsg;
    state->SetSender(region->GetKey());
    state->fSurface = voArmatureEffectsMgr::kFootStone;
    state->fAddSurface = true;
    state->Send(fArm->GetKey());
    EXPECT_EQ(fFoot->GetCurrentSurface(), voArmatureEffectsMgr::kFootStone);

    Stealth(fSO->GetKey(), voAvatarStealthModeMsg::kStealthVisible);
    Trigger(1);
    EXPECT_EQ(fCounter->fTriggers, 2);
}

// Effects come and go by reference; leaving an age resets each; the
// armature letting go of the manager clears the manager's armature.
TEST_F(ArmatureEffectsTest, EffectsByReferenceAndResetOnLeavingAnAge) {
    GiveEffects();
    AddEffect(fCounter);
    AddEffect(fFoot);
    voSceneObject* region = MakeObject("GrassRegion");
    Surface(fFoot, region->GetKey(), voArmatureEffectsMgr::kFootGrass, true);

    fArm->LeaveAge();
    EXPECT_EQ(fCounter->fResets, 1);
    EXPECT_EQ(Stack(fFoot), std::vector<int>{voArmatureEffectsMgr::kFootNoSurface});

    crRef<voGenRefMsg> remove(new voGenRefMsg(fEffects->GetKey(), voRefMsg::kOnRemove, -1, -1),
                              crStealRef);
    remove->SetRef(fCounter);
    EXPECT_TRUE(fEffects->MsgReceive(remove.Get()));
    ASSERT_EQ(fEffects->GetNumEffects(), 1u);
    EXPECT_EQ(fEffects->GetEffect(0), fFoot);

    crRef<voGenRefMsg> drop(new voGenRefMsg(fArm->GetKey(), voRefMsg::kOnDestroy, -1, -1),
                            crStealRef);
    drop->SetRef(fEffects);
    EXPECT_TRUE(fArm->MsgReceive(drop.Get()));
    EXPECT_EQ(fArm->GetArmatureEffects(), nullptr);
    EXPECT_EQ(fEffects->GetArmature(), nullptr);
}

// ---- Surfaces --------------------------------------------------------------------

TEST_F(ArmatureEffectsTest, SurfaceStackFollowsRegions) {
    voSceneObject* stone = MakeObject("Stone");
    voSceneObject* grass = MakeObject("Grass");
    const size_t before = SurfaceLines().size();
    constexpr int kNone = voArmatureEffectsMgr::kFootNoSurface;
    constexpr int kStone = voArmatureEffectsMgr::kFootStone;
    constexpr int kGrass = voArmatureEffectsMgr::kFootGrass;

    // Entering twice pushes once.
    Surface(fFoot, stone->GetKey(), kStone, true);
    Surface(fFoot, stone->GetKey(), kStone, true);
    EXPECT_EQ(Stack(fFoot), (std::vector<int>{kNone, kStone}));
    Surface(fFoot, grass->GetKey(), kGrass, true);
    EXPECT_EQ(SurfaceLines().size(), before + 2);

    // Leaving a region below the top changes no sound and logs nothing.
    Surface(fFoot, stone->GetKey(), kStone, false);
    EXPECT_EQ(Stack(fFoot), (std::vector<int>{kNone, kGrass}));
    EXPECT_EQ(SurfaceLines().size(), before + 2);

    // Leaving the top one names what is current now.
    Surface(fFoot, grass->GetKey(), kGrass, false);
    EXPECT_EQ(Stack(fFoot), std::vector<int>{kNone});
    const auto lines = SurfaceLines();
    ASSERT_EQ(lines.size(), before + 3);
    EXPECT_EQ(lines[before], "FTSP: Switching to surface - Stone");
    EXPECT_EQ(lines[before + 1], "FTSP: Switching to surface - Grass");
    EXPECT_EQ(lines[before + 2], "FTSP: Switching to surface - (none)");

    // Nothing to leave, and the permanent record never goes.
    Surface(fFoot, grass->GetKey(), kGrass, false);
    Surface(fFoot, voKey(), kNone, false);
    EXPECT_EQ(Stack(fFoot), std::vector<int>{kNone});
}

TEST_F(ArmatureEffectsTest, SurfaceNumbersOutsideTheTableAreIgnored) {
    voSceneObject* region = MakeObject("Odd");
    const size_t before = SurfaceLines().size();
    for (int surface : {20, 127, -1, -128}) {
        Surface(fFoot, region->GetKey(), surface, true);
        Surface(fFoot, region->GetKey(), surface, false);
    }
    EXPECT_EQ(Stack(fFoot), std::vector<int>{voArmatureEffectsMgr::kFootNoSurface});
    EXPECT_EQ(SurfaceLines().size(), before);
    EXPECT_STREQ(voArmatureEffectsMgr::SurfaceName(16), "Maintainer(Glass)");
    EXPECT_STREQ(voArmatureEffectsMgr::SurfaceName(19), "(none)");
}

// Footstep effects silence themselves without a modifier or audio: the
// trigger is handled and nothing is sent.
TEST_F(ArmatureEffectsTest, FootstepWithoutModifierOrAudioIsSilent) {
    voSceneObject* region = MakeObject("Stone");
    Surface(fFoot, region->GetKey(), voArmatureEffectsMgr::kFootStone, true);
    crRef<voArmatureEffectMsg> step(new voArmatureEffectMsg, crStealRef);
    step->fTriggerIdx = 1;
    EXPECT_TRUE(fFoot->HandleTrigger(step.Get()));
    crRef<voAvatarFootMsg> other(new voAvatarFootMsg, crStealRef);
    EXPECT_FALSE(fFoot->HandleTrigger(other.Get()));
}

// ---- Records ---------------------------------------------------------------------

TEST_F(ArmatureEffectsTest, RecordsReadBackAsWritten) {
    AddEffect(fCounter);
    AddEffect(fFoot);
    const std::vector<uint8_t> mgrRecord = scenetest::Rec(fMgr)
                                               .Key(fEffects->GetKey())
                                               .U32(2)
                                               .Key(fCounter->GetKey())
                                               .Key(fFoot->GetKey())
                                               .Get();
    EXPECT_EQ(Record(fEffects), mgrRecord);

    const voKey copyKey = fMgr->AddKey("EffectsCopy", voArmatureEffectsMgr::Index());
    auto* copy = LoadRecord<voArmatureEffectsMgr>(copyKey, scenetest::Rec(fMgr)
                                                               .Key(copyKey)
                                                               .U32(2)
                                                               .Key(fCounter->GetKey())
                                                               .Key(fFoot->GetKey())
                                                               .Get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetNumEffects(), 2u);
    EXPECT_EQ(copy->GetEffect(0), fCounter);
    EXPECT_EQ(copy->GetEffect(1), fFoot);

    // A footstep effect always writes 19 slots; an empty slot is a null key.
    scenetest::Rec footRecord(fMgr);
    footRecord.Key(fFoot->GetKey()).U8(19);
    for (int i = 0; i < 19; ++i)
        footRecord.NoKey();
    EXPECT_EQ(Record(fFoot), footRecord.Get());
}

TEST_F(ArmatureEffectsTest, CountsBeyondTheRecordAreRefused) {
    const voKey key = fMgr->AddKey("Huge", voArmatureEffectsMgr::Index());
    auto* huge =
        LoadRecord<voArmatureEffectsMgr>(key, scenetest::Rec(fMgr).Key(key).U32(0x7fffffff).Get());
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->GetNumEffects(), 0u);
    EXPECT_TRUE(Refused("voArmatureEffectsMgr"));

    const voKey footKey = fMgr->AddKey("Short", voArmatureEffectFootSound::Index());
    auto* foot = LoadRecord<voArmatureEffectFootSound>(
        footKey, scenetest::Rec(fMgr).Key(footKey).U8(19).NoKey().NoKey().Get());
    ASSERT_NE(foot, nullptr);
    EXPECT_TRUE(Refused("voArmatureEffectFootSound"));
    EXPECT_EQ(foot->GetNumSurfaces(), 1u);
}

} // namespace
