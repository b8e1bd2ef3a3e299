// Scripts driving avatars through vtAvatar: a packed script attached to an
// engine-written page runs behaviours on two avatars (a one-shot point and a
// three-stage behaviour of the same page), steers the stages, starts co-op
// animations, finds bones and reads the brain mode; the clothing cases dress
// the avatar from items of the page, save its wardrobe in the player's store
// of the loopback auth peer and write and read outfit files. The tests read
// back the messages the avatars, the one-shot point, the behaviour and the
// outfit received and the engine state the calls changed.
//
// The avatars, the one-shot point, the behaviour and the outfit are
// recording subclasses of the real classes: they note the messages scripts
// cause and then handle them as the real class does. The avatar stands in
// for the seek and brain tasks a human brain would run: a seek ends at once
// (sending the message it carries for its end) and a pushed brain goes on
// the stack at once.
#include "CoreLib/crStream.h"
#include "CoreLib/voFileSystem.h"
#include "support/ClothingStateDescs.h"
#include "support/NetAppDouble.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "support/VaultPeer.h"
#include "vfPython/koAvatar.h"
#include "vfPython/pyKey.h"
#include "vfPython/pySceneObject.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGModifier.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingItem.h"
#include "voAvatar/voClothingMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voMultistageBehMod.h"
#include "voAvatar/voOneShotMod.h"
#include "voFile/voStreamSource.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voClothingMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voOneShotMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voNetClientComm/voNetClientComm.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMgr.h"
#include "voVault/voVaultNodeTypes.h"
#include "voVault/voVaultPlayerStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

[[maybe_unused]] const auto* const gAvatarUserData = test::UseTemporaryUserData();

namespace avatarglue {

// What the recording objects received, in delivery order. A seek notes the
// message it carried for its end (identity only).
struct Seen {
    std::string fWho;
    crRef<voMessage> fMsg;
    const voMessage* fFinish = nullptr;
};
std::vector<Seen> gSeen;

void INote(const crKeyedObject* who, voMessage* msg, const voMessage* finish = nullptr) {
    gSeen.push_back({who->GetKey()->GetName().c_str(), crRef<voMessage>(msg), finish});
}

inline constexpr uint16_t RecordingArmatureIDX = UNUSED___voInventoryModIDX;
inline constexpr uint16_t RecordingOneShotIDX = UNUSED___voInventoryObjModIDX;
inline constexpr uint16_t RecordingMultistageIDX = UNUSED___voPythonModIDX;
inline constexpr uint16_t RecordingOutfitIDX = UNUSED_voLayerProjectIDX;

class RecordingArmature : public voArmatureMod {
    VO_CREATABLE(RecordingArmature, voArmatureMod)
public:
    bool MsgReceive(voMessage* msg) override {
        if (auto* seek = voAvSeekMsg::ConvertNoRef(msg)) {
            voMessage* finish = std::exchange(seek->fFinishMsg, nullptr);
            INote(this, msg, finish);
            if (finish)
                finish->Send();
            return true;
        }
        if (auto* push = voAvPushBrainMsg::ConvertNoRef(msg)) {
            INote(this, msg);
            if (voArmatureBrain* brain = push->GetBrain()) {
                brain->Ref(); // the stack's reference
                PushBrain(brain);
            }
            return true;
        }
        if (voAvBrainGenericMsg::ConvertNoRef(msg) || voSubWorldMsg::ConvertNoRef(msg))
            INote(this, msg);
        return voArmatureMod::MsgReceive(msg);
    }
};

class RecordingOneShot : public voOneShotMod {
    VO_CREATABLE(RecordingOneShot, voOneShotMod)
public:
    bool MsgReceive(voMessage* msg) override {
        if (voOneShotMsg::ConvertNoRef(msg))
            INote(this, msg);
        return voOneShotMod::MsgReceive(msg);
    }
};

class RecordingMultistage : public voMultistageBehMod {
    VO_CREATABLE(RecordingMultistage, voMultistageBehMod)
public:
    bool MsgReceive(voMessage* msg) override {
        if (voNotifyMsg::ConvertNoRef(msg))
            INote(this, msg);
        return voMultistageBehMod::MsgReceive(msg);
    }
};

class RecordingOutfit : public voClothingOutfit {
    VO_CREATABLE(RecordingOutfit, voClothingOutfit)
public:
    bool MsgReceive(voMessage* msg) override {
        if (voClothingMsg::ConvertNoRef(msg))
            INote(this, msg);
        return voClothingOutfit::MsgReceive(msg);
    }
};

VO_REGISTER_CREATABLE(RecordingArmature);
VO_REGISTER_CREATABLE(RecordingOneShot);
VO_REGISTER_CREATABLE(RecordingMultistage);
VO_REGISTER_CREATABLE(RecordingOutfit);

// The real manager, with the local player's avatar chosen by the test (by
// its scene object's key).
class LocalAvatarMgr : public voAvatarMgr {
public:
    voArmatureMod* GetLocalAvatar() const override { return ArmatureOn(fLocal); }
    voKey fLocal;
};

} // namespace avatarglue

namespace {

using namespace avatarglue;
using P = voPythonParameter;
using namespace voVault;

constexpr uint32_t kLocal = voMessage::kLocalPropagate;
constexpr uint32_t kProp = voMessage::kNetPropagate;
constexpr uint32_t kForce = voMessage::kNetForce;
constexpr uint32_t kMods = voMessage::kPropagateToModifiers;

// The parameter ids of the script modifier.
enum : int32_t { kAvatarA = 1, kAvatarB, kPoint, kBench, kCrate, kFar };

class AvatarPageTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        ASSERT_FALSE(HasFailure());
        gSeen.clear();
        voAvatarMgr::SetInstance(&fAvatars);
        BuildPage();
        WritePages();
        for (const char* name : {"Stage", "AvatarA", "AvatarB", "Far", "Point", "Bench", "Crate"})
            ASSERT_NE(LoadObject(name), nullptr) << name;
        ASSERT_NE(Load("AvatarABone", voAGModifier::Index()), nullptr);
        ASSERT_NE(Load("MaleBow", voATCAnim::Index()), nullptr);
        ASSERT_EQ(Eval("type(__import__('xRecord').__dict__.get('scene')).__name__"), "xSceneCases")
            << test::ReadLog("Python.0.log");
        ASSERT_EQ(test::ExecScript("import xRecord, sys\n"
                                   "T = xRecord.scene\n"
                                   "S = sys.modules[type(T).__module__]\n"
                                   "K = dict(S.glue_params)\n"
                                   "A = T.handle(1)\n"
                                   "B = T.handle(2)\n"
                                   "from Vosmar import *\n"),
                  "");
        // A handle of no object and a key of none.
        test::PublishInMain("N", pySceneObject::New(voKey()));
        test::PublishInMain("NIL", pyKey::NewCopy(voKey()));
        fA = Armature("AvatarA");
        fB = Armature("AvatarB");
        ASSERT_NE(fA, nullptr);
        ASSERT_NE(fB, nullptr);
        gSeen.clear();
    }
    void TearDown() override {
        gSeen.clear();
        EXPECT_TRUE(
            test::RunScript("import xRecord\nxRecord.scene = None\n"
                            "for name in ('T', 'S', 'K', 'A', 'B', 'E', 'N', 'NIL', 'RGB'):\n"
                            "    globals().pop(name, None)\n"));
        ScriptPageFixture::TearDown();
        voAvatarMgr::SetInstance(nullptr);
    }

    // The page: the script's stage, two avatars six units apart (a third
    // one farther), a one-shot point, a three-stage behaviour and a crate.
    virtual void BuildPage() {
        const voKey stage = AddSceneObject("Stage");
        const voKey a = AddAvatar("AvatarA", 0.f, "Male");
        const voKey b = AddAvatar("AvatarB", 6.f, "Female");
        const voKey far = AddAvatar("Far", 6.01f, "Male");
        // A bone channel on avatar A's own object.
        auto* bone = new voAGModifier;
        bone->SetChannelName("Bone_Hand");
        AddNamed("AvatarABone", bone);
        Object(a)->AddModifier(bone);

        const voKey point = AddSceneObject("Point");
        auto* oneShot = new RecordingOneShot;
        oneShot->SetAnimName("Wave");
        const voKey oneShotKey = AddNamed("WavePoint", oneShot);
        Object(point)->AddModifier(oneShot);

        const voKey bench = AddSceneObject("Bench");
        auto stages = std::make_unique<voAnimStageVec>();
        for (const char* anim : {"SitDown", "SitIdle", "SitUp"})
            stages->push_back(new voAnimStage(anim, 0));
        auto* multi = new RecordingMultistage;
        multi->Init(std::move(stages), false, true, false, nullptr);
        const voKey benchKey = AddNamed("BenchBehavior", multi);
        Object(bench)->AddModifier(multi);

        // A one-second clip of avatar A's prefix, registered by name when read.
        auto* bow = new voATCAnim;
        bow->SetName("MaleBow");
        bow->SetStart(0.f);
        bow->SetEnd(1.f);
        bow->SetAutoStart(false);
        AddNamed("MaleBow", bow);

        const voKey crate = AddSceneObject("Crate");
        AddScriptMod("cPyAvatar", "xSceneCases",
                     {KeyParam(kAvatarA, P::kMaterial, a), KeyParam(kAvatarB, P::kMaterial, b),
                      KeyParam(kPoint, P::kMaterial, oneShotKey),
                      KeyParam(kBench, P::kMaterial, benchKey),
                      KeyParam(kCrate, P::kMaterial, crate), KeyParam(kFar, P::kMaterial, far)},
                     {stage});
    }

    static voSceneObject* Object(const voKey& key) {
        return voSceneObject::ConvertNoRef(key->ObjectIsLoaded());
    }
    // A placed scene object with a recording avatar (standing on its human
    // brain) and a recording outfit.
    voKey AddAvatar(const std::string& name, float x, const char* prefix) {
        const voKey key = AddSceneObject(name);
        auto* coord = new voCoordinateInterface;
        AddNamed(name + "Coord", coord);
        Object(key)->SetCoordinateInterface(coord);
        crMatrix44 l2w, w2l;
        l2w.MakeTranslateMat(crVector3(x, 0.f, 0.f));
        l2w.GetInverse(&w2l);
        Object(key)->SetTransform(l2w, w2l);
        coord->FlushTransform();
        auto* avatar = new RecordingArmature;
        avatar->SetAnimationPrefix(prefix);
        AddNamed(name + "Armature", avatar);
        avatar->PushBrain(new voAvBrainHuman);
        auto* outfit = new RecordingOutfit;
        AddNamed(name + "Outfit", outfit);
        crRef<voGenRefMsg> ref(new voGenRefMsg(avatar->GetKey(), voRefMsg::kOnCreate, -1, -1),
                               crStealRef);
        ref->SetRef(outfit);
        avatar->MsgReceive(ref.Get());
        Object(key)->AddModifier(avatar);
        return key;
    }

    voArmatureMod* Armature(const char* name) {
        return koAvatar::IFindArmatureMod(Find(name, voSceneObject::Index()));
    }
    static void Check(const std::vector<test::ScriptCase>& cases) { test::CheckScript(cases); }
    static void Deliver() { crgResMgr::Dispatch()->MsgQueueProcess(); }
    // The messages noted since the last call, delivered first.
    static std::vector<Seen> Delivered() {
        Deliver();
        return std::exchange(gSeen, {});
    }

    LocalAvatarMgr fAvatars;
    voArmatureMod* fA = nullptr;
    voArmatureMod* fB = nullptr;
};

// ---- Behaviours ----

TEST_F(AvatarPageTest, AOneShotPointGetsOneNewMessagePerAvatarKey) {
    ASSERT_EQ(test::ExecScript("E = T.handle(1)\nE.addKey(K[2])\n"), "");
    struct Case {
        const char* fCall;
        uint32_t fFlags;
    } cases[] = {
        {"E.avatar.runBehavior(K[3], 0)", kLocal | kProp},
        {"E.avatar.runBehavior(K[3], 1, 0)", kLocal | kProp | kForce},
        {"E.avatar.runBehavior(K[3], 0, 0)", kLocal},
        {"E.avatar.runBehavior(K[3], 1)", kLocal | kProp | kForce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fCall);
        ASSERT_EQ(test::EvalScript(c.fCall), "None");
        std::vector<Seen> seen = Delivered();
        // The point turns each message into a one-shot for its avatar.
        ASSERT_EQ(seen.size(), 4u);
        auto* first = voOneShotMsg::ConvertNoRef(seen[0].fMsg.Get());
        auto* second = voOneShotMsg::ConvertNoRef(seen[2].fMsg.Get());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second); // never the same message sent again
        EXPECT_EQ(first->GetPlayerKey(), Find("AvatarA", voSceneObject::Index()));
        EXPECT_EQ(second->GetPlayerKey(), Find("AvatarB", voSceneObject::Index()));
        for (voOneShotMsg* msg : {first, second}) {
            EXPECT_EQ(msg->GetAllBCastFlags(), c.fFlags);
            EXPECT_EQ(msg->GetSender(), Find("cPyAvatar", voPythonFileMod::Index()));
            EXPECT_EQ(msg->GetReceivers(),
                      std::vector<voKey>{Find("WavePoint", RecordingOneShotIDX)});
        }
        EXPECT_EQ(seen[1].fWho, "AvatarAArmature");
        EXPECT_EQ(seen[3].fWho, "AvatarBArmature");
        auto* shot = voAvOneShotMsg::ConvertNoRef(seen[3].fMsg.Get());
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->fAnimName, "FemaleWave");
        EXPECT_EQ(shot->fSeekPoint, Find("Point", voSceneObject::Index()));
    }
    // Only a one-shot point or a multistage behaviour runs: the crate, an
    // empty key and an avatar without keys send nothing.
    Check({{"E.avatar.runBehavior(K[5], 1)", "None"},
           {"E.avatar.runBehavior(NIL, 1)", "None"},
           {"N.avatar.runBehavior(K[3], 1)", "None"},
           {"E.avatar.runBehaviorSetNotify(K[3], T.key, 1)", "None"}});
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(AvatarPageTest, AMultistageBehaviourIsClickedByTheAvatar) {
    const voKey benchKey = Find("BenchBehavior", RecordingMultistageIDX);
    const voKey avatarKey = Find("AvatarA", voSceneObject::Index());
    ASSERT_EQ(test::EvalScript("A.avatar.runBehavior(K[4], 1)"), "None");
    std::vector<Seen> seen = Delivered();
    // The behaviour seeks the avatar and pushes its generic brain.
    ASSERT_EQ(seen.size(), 3u);
    auto* click = voNotifyMsg::ConvertNoRef(seen[0].fMsg.Get());
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->GetAllBCastFlags(), kLocal | kProp | kForce);
    EXPECT_EQ(click->fState, 1.f);
    EXPECT_EQ(click->GetAvatarKey(), avatarKey);
    EXPECT_EQ(click->GetReceivers(), std::vector<voKey>{benchKey});
    EXPECT_NE(voAvSeekMsg::ConvertNoRef(seen[1].fMsg.Get()), nullptr);
    EXPECT_NE(voAvPushBrainMsg::ConvertNoRef(seen[2].fMsg.Get()), nullptr);
    Check({{"A.avatar.getCurrentMode()", "0"}});
    auto* brain = voAvBrainGeneric::ConvertNoRef(fA->GetCurrentBrain());
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(brain->GetNumStages(), 3u);

    // The stages: -1 ends it.
    Check({{"A.avatar.gotoStage(K[4], -1, 0.5, 0, 0.0, 0, 1, 1)", "None"}});
    seen = Delivered();
    ASSERT_EQ(seen.size(), 1u);
    auto* go = voAvBrainGenericMsg::ConvertNoRef(seen[0].fMsg.Get());
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->fType, voAvBrainGenericMsg::kGotoStage);
    EXPECT_EQ(go->fWhichStage, -1);
    EXPECT_EQ(go->fTransitionTime, 0.5f);
    EXPECT_EQ(go->GetAllBCastFlags(), kLocal | kProp | kForce);
    EXPECT_EQ(go->GetReceivers(), std::vector<voKey>{fA->GetKey()});
    EXPECT_EQ(brain->GetMode(), voAvBrainGeneric::kExit);

    // Stage 257 travels as it is; next and previous send stage 0.
    Check({{"A.avatar.gotoStage(K[4], 257, 0.0, 1, 2.5, 1, 0, 0)", "None"},
           {"A.avatar.nextStage(K[4], 0.0, 0, 0.0, 0, 1, 0)", "None"},
           {"A.avatar.previousStage(K[4], 0.0, 0, 0.0, 0, 1, 0)", "None"}});
    seen = Delivered();
    ASSERT_EQ(seen.size(), 3u);
    auto* far = voAvBrainGenericMsg::ConvertNoRef(seen[0].fMsg.Get());
    EXPECT_EQ(far->fWhichStage, 257);
    EXPECT_TRUE(far->fSetTime);
    EXPECT_EQ(far->fNewTime, 2.5f);
    EXPECT_TRUE(far->fSetDirection);
    EXPECT_FALSE(far->fNewDirection);
    EXPECT_EQ(far->GetAllBCastFlags(), kLocal);
    EXPECT_EQ(voAvBrainGenericMsg::ConvertNoRef(seen[1].fMsg.Get())->fType,
              voAvBrainGenericMsg::kNextStage);
    EXPECT_EQ(voAvBrainGenericMsg::ConvertNoRef(seen[2].fMsg.Get())->fType,
              voAvBrainGenericMsg::kPrevStage);
    // Only a multistage behaviour has stages.
    Check({{"A.avatar.gotoStage(K[3], 1, 0.0, 0, 0.0, 0, 1, 0)", "None"},
           {"A.avatar.nextStage(NIL, 0.0, 0, 0.0, 0, 1, 0)", "None"}});
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(AvatarPageTest, SetNotifyMakesTheReplyKeyTheSender) {
    const voKey reply = Find("Crate", voSceneObject::Index());
    ASSERT_EQ(test::EvalScript("A.avatar.runBehaviorSetNotify(K[4], K[5], 0)"), "None");
    ASSERT_EQ(test::EvalScript("N.avatar.runBehaviorSetNotify(K[4], K[5], 0, 0)"), "None");
    std::vector<Seen> seen = Delivered();
    ASSERT_GE(seen.size(), 2u);
    auto* click = voNotifyMsg::ConvertNoRef(seen[0].fMsg.Get());
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->GetSender(), reply);
    EXPECT_EQ(click->GetAllBCastFlags(), 0x840u);
    // Without receivers there is no click: the behaviour has no avatar.
    auto* bare = voNotifyMsg::ConvertNoRef(seen.back().fMsg.Get());
    ASSERT_NE(bare, nullptr);
    EXPECT_NE(bare, click);
    EXPECT_EQ(bare->GetAvatarKey(), voKey());
    EXPECT_EQ(bare->GetAllBCastFlags(), 0x800u);
}

TEST_F(AvatarPageTest, ACoopAnimationChainsBothAvatars) {
    // Exactly at the range it goes; the far avatar is a hair too far.
    Check({{"A.avatar.runCoopAnim(K[6], 'Hug', 'Hug', 6.0)", "False"}});
    EXPECT_TRUE(Delivered().empty());
    Check({{"A.avatar.runCoopAnim(K[2], 'Give', 'Take', 6.0, 2.0)", "True"}});
    std::vector<Seen> seen = Delivered();
    ASSERT_EQ(seen.size(), 4u);
    const char* who[] = {"AvatarAArmature", "AvatarBArmature", "AvatarBArmature",
                         "AvatarAArmature"};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].fWho, who[i]);
        EXPECT_EQ(seen[i].fMsg->GetAllBCastFlags(), kLocal | kMods | kProp | kForce);
        EXPECT_EQ(seen[i].fMsg->GetSender(), voKey());
        // Each one's end sends the next.
        if (i < 3) {
            EXPECT_EQ(seen[i].fFinish, seen[i + 1].fMsg.Get());
        }
    }
    EXPECT_EQ(seen[3].fFinish, nullptr);
    auto* activeSeek = voAvSeekMsg::ConvertNoRef(seen[0].fMsg.Get());
    auto* targetSeek = voAvSeekMsg::ConvertNoRef(seen[1].fMsg.Get());
    EXPECT_EQ(voAvOneShotMsg::ConvertNoRef(activeSeek), nullptr);
    EXPECT_EQ(voAvOneShotMsg::ConvertNoRef(targetSeek), nullptr);
    // A walks to two units before B, facing it; B turns to A's seek point.
    EXPECT_EQ(activeSeek->fTargetPos, crPoint3(4.f, 0.f, 0.f));
    EXPECT_EQ(activeSeek->fTargetLookAt, crPoint3(6.f, 0.f, 0.f));
    EXPECT_EQ(targetSeek->fTargetPos, crPoint3(6.f, 0.f, 0.f));
    EXPECT_EQ(targetSeek->fTargetLookAt, crPoint3(4.f, 0.f, 0.f));
    EXPECT_EQ(activeSeek->fSeekPoint, voKey());
    EXPECT_EQ(activeSeek->fFlags, voAvSeekMsg::kSeekFlagForce3rdPersonOnStart);
    // The two animations, each with its avatar's prefix, start one right
    // after the other.
    auto* targetShot = voAvOneShotMsg::ConvertNoRef(seen[2].fMsg.Get());
    auto* activeShot = voAvOneShotMsg::ConvertNoRef(seen[3].fMsg.Get());
    ASSERT_NE(targetShot, nullptr);
    ASSERT_NE(activeShot, nullptr);
    EXPECT_EQ(targetShot->fAnimName, "FemaleTake");
    EXPECT_EQ(activeShot->fAnimName, "MaleGive");
    EXPECT_EQ(activeShot->fSeekPoint, Find("AvatarA", voSceneObject::Index()));
    EXPECT_TRUE(activeShot->fSmartSeek);
    EXPECT_EQ(activeShot->fDuration, 0.f);

    // Standing still, A keeps its own place and still faces B.
    Check({{"A.avatar.runCoopAnim(K[2], 'Give', 'Take', 6.0, 2.0, 0)", "True"}});
    seen = Delivered();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(voAvSeekMsg::ConvertNoRef(seen[0].fMsg.Get())->fTargetPos, crPoint3(0.f, 0.f, 0.f));
    // No avatar on either side: nothing.
    Check({{"A.avatar.runCoopAnim(K[5], 'Give', 'Take')", "False"},
           {"N.avatar.runCoopAnim(K[2], 'Give', 'Take')", "False"}});
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(AvatarPageTest, ModesBonesNotificationsAndSubworlds) {
    const voKey crate = Find("Crate", voSceneObject::Index());
    Check({
        // Only the human brain.
        {"A.avatar.getCurrentMode()", "6"},
        {"T.handle(5).avatar.getCurrentMode()", "6"},
        {"A.avatar.findBone('Bone_Hand').getName()", "AvatarA"},
        {"A.avatar.findBone('Bone_Head')", "NameError: Bone Bone_Head not found"},
        {"B.avatar.findBone('Bone_Hand')", "NameError: Bone Bone_Hand not found"},
        {"[A.avatar.registerForBehaviorNotify(K[5]) for i in range(2)]", "[None, None]"},
        {"A.avatar.unRegisterForBehaviorNotify(K[2])", "None"},
        {"A.avatar.setDontPanicLink(1)", "None"},
        {"A.avatar.enterSubWorld(T.handle(5))", "None"},
        {"A.avatar.exitSubWorld()", "None"},
        {"A.avatar.enterSubWorld(N)", "None"},
    });
    EXPECT_EQ(fA->GetNotifyKeys(), std::vector<voKey>{crate});
    EXPECT_TRUE(fA->GetDontPanicLink());
    std::vector<Seen> seen = Delivered();
    ASSERT_EQ(seen.size(), 2u);
    auto* enter = voSubWorldMsg::ConvertNoRef(seen[0].fMsg.Get());
    auto* leave = voSubWorldMsg::ConvertNoRef(seen[1].fMsg.Get());
    ASSERT_NE(enter, nullptr);
    ASSERT_NE(leave, nullptr);
    EXPECT_EQ(enter->GetWorldKey(), crate);
    EXPECT_EQ(leave->GetWorldKey(), voKey());
    EXPECT_EQ(enter->GetAllBCastFlags(), kLocal | kProp);
    Check({{"A.avatar.unRegisterForBehaviorNotify(K[5])", "None"}});
    EXPECT_TRUE(fA->GetNotifyKeys().empty());
}

TEST_F(AvatarPageTest, OneShotGoesToEveryReceiver) {
    ASSERT_EQ(test::ExecScript("E = T.handle(1)\nE.addKey(K[2])\nE.netForce(1)\n"), "");
    Check({{"E.avatar.oneShot(K[3], 2.5, 1, 'Bow', 0, 1)", "None"}});
    std::vector<Seen> seen = Delivered();
    ASSERT_EQ(seen.size(), 2u);
    auto* shot = voAvOneShotMsg::ConvertNoRef(seen[0].fMsg.Get());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(seen[1].fMsg.Get(), shot);
    EXPECT_EQ(shot->fAnimName, "Bow");
    EXPECT_EQ(shot->fDuration, 2.5f);
    EXPECT_TRUE(shot->fSmartSeek);
    EXPECT_TRUE(shot->fReversible);
    EXPECT_FALSE(shot->fDrivable);
    EXPECT_EQ(shot->GetAllBCastFlags(), kLocal | kMods | kProp | kForce);
    EXPECT_EQ(shot->GetNumReceivers(), 2u);
}

// A plain animation plays once on the avatar, and not again while attached.
TEST_F(AvatarPageTest, SimpleAnimationsAttachOnce) {
    ASSERT_NE(voAGAnim::FindAnim("MaleBow"), nullptr);
    const size_t before = fA->GetNumAnimations();
    Check({{"A.avatar.playSimpleAnimation('MaleBow')", "None"}});
    ASSERT_NE(fA->FindAnimInstance("MaleBow"), nullptr);
    EXPECT_EQ(fA->GetNumAnimations(), before + 1);
    Check({{"A.avatar.playSimpleAnimation('MaleBow')", "None"},
           {"A.avatar.playSimpleAnimation('MaleNothing')", "None"},
           {"N.avatar.playSimpleAnimation('MaleBow')", "None"}});
    EXPECT_EQ(fA->GetNumAnimations(), before + 1);
    fA->DetachAnimation("MaleBow");
}

// The avatar goes first: the script's handle finds none and sends nothing.
TEST_F(AvatarPageTest, AnAvatarThatWentIsNoLongerFound) {
    const voKey armatureKey = fA->GetKey();
    Object(Find("AvatarA", voSceneObject::Index()))->RemoveModifier(fA);
    fMgr->Unload(armatureKey);
    fA = nullptr;
    Check({{"A.avatar.getCurrentMode()", "6"},
           {"A.avatar.runCoopAnim(K[2], 'Give', 'Take')", "False"},
           {"A.avatar.gotoStage(K[4], -1, 0.0, 0, 0.0, 0, 1, 0)", "None"},
           {"A.avatar.findBone('Bone_Hand')", "NameError: Bone Bone_Hand not found"},
           {"A.avatar.getAvatarClothingGroup()", "-1"},
           {"A.avatar.saveClothingToFile('gone.outfit')", "False"}});
    EXPECT_TRUE(Delivered().empty());
}

// ---- Texts ----

// The method table in its order, each docstring and each argument error
// exactly as scripts and the stub generator see them.
TEST_F(AvatarPageTest, DocstringsAndArgumentErrorsAreExact) {
    const std::string stage =
        "Params: behaviorKey,transitionTime,setTimeFlag,newTime,SetDirectionFlag,isForward,"
        "netForce\nTells a multistage behavior to go to the ";
    const std::pair<const char*, std::string> docs[] = {
        {"netForce", "Params: forceFlag\nSpecify whether this object needs to use messages that "
                     "are forced to the network\n- This is to be used if your Python program is "
                     "running on only one client\nSuch as a game master, only running on the "
                     "client that owns a particular object"},
        {"oneShot", "Params: seekKey,duration,usePhysicsFlag,animationName,drivableFlag,"
                    "reversibleFlag\nPlays a one-shot animation on the avatar"},
        {"runBehavior", "Params: behaviorKey,netForceFlag\nRuns a behavior on the avatar. Can be a "
                        "single or multi-stage behavior."},
        {"runBehaviorSetNotify", "Params: behaviorKey,replyKey,netForceFlag\nSame as runBehavior, "
                                 "except send notifications to specified keyed object"},
        {"runCoopAnim", "Params: targetKey,activeAvatarAnim,targetAvatarAnim,range=6,dist=3,move=1"
                        "\nSeek near another avatar and run animations on both."},
        {"nextStage", stage + "next stage"},
        {"previousStage", stage + "previous stage"},
        {"gotoStage", "Params: behaviorKey,stage,transitionTime,setTimeFlag,newTime,"
                      "SetDirectionFlag,isForward,netForce\nTells a multistage behavior to go to a "
                      "particular stage"},
        {"getAvatarClothingGroup", "Returns what clothing group the avatar belongs to.\nIt is also "
                                   "a means to determine if avatar is male or female"},
        {"getEntireClothingList", "Params: clothing_type\nGets the entire list of clothing "
                                  "available. 'clothing_type' not used\nNOTE: should use "
                                  "getClosetClothingList"},
        {"getClosetClothingList", "Params: clothing_type\nReturns a list of clothes for the avatar "
                                  "that are in specified clothing group."},
        {"getAvatarClothingList",
         "Returns a list of clothes that the avatar is currently wearing."},
        {"getMatchingClothingItem", "Params: clothingName\nFinds the matching clothing item that "
                                    "goes with 'clothingName'\nUsed to find matching left and "
                                    "right gloves and shoes."},
        {"wearClothingItem", "Params: clothing_name,update=1\nTells the avatar to wear a "
                             "particular item of clothing.\nAnd optionally hold update until later "
                             "(for applying tinting before wearing)."},
        {"removeClothingItem", "Params: clothing_name,update=1\nTells the avatar to remove a "
                               "particular item of clothing."},
        {"tintClothingItem", "Params: clothing_name,tint,update=1\nTells the avatar to tint(color) "
                             "a particular item of clothing that they are already wearing.\n'tint' "
                             "is a vtColor object"},
        {"tintClothingItemLayer", "Params: clothing_name,tint,layer,update=1\nTells the avatar to "
                                  "tint(color) a particular layer of a particular item of "
                                  "clothing."},
        {"getTintClothingItem", "Params: clothing_name,layer=1\nReturns a vtColor of a particular "
                                "item of clothing that the avatar is wearing.\nThe color will be a "
                                "vtColor object."},
        {"tintSkin", "Params: tint,update=1\nTints all of the skin on the avatar, with the vtColor "
                     "tint"},
        {"getTintSkin", "Returns a vtColor of the current skin tint for the avatar"},
        {"enterSubWorld", "Params: sceneobject\nPlaces the avatar into the subworld of the "
                          "vtSceneObject specified"},
        {"exitSubWorld", "Exits the avatar from the subWorld where it was"},
        {"setMorph", "Params: clothing_name,layer,value\nSet the morph value (clipped between -1 "
                     "and 1)"},
        {"getMorph", "Params: clothing_name,layer\nGet the current morph value"},
        {"setSkinBlend", "Params: layer,value\nSet the skin blend (value between 0 and 1)"},
        {"getSkinBlend", "Params: layer\nGet the current skin blend value"},
        {"saveClothing", "Saves the current clothing options (including morphs) to the vault"},
        {"getUniqueMeshList", "Params: clothing_type\nReturns a list of unique clothing items of "
                              "the desired type (different meshes)"},
        {"getAllWithSameMesh", "Params: clothing_name\nReturns a lilst of all clothing items that "
                               "use the same mesh as the specified one"},
        {"getWardrobeClothingList", "Return a list of items that are in the avatars closet"},
        {"addWardrobeClothingItem", "Params: clothing_name,tint1,tint2\nTo add a clothing item to "
                                    "the avatar's wardrobe (closet)"},
        {"setReplyKey", "Params: key\nSets the sender's key"},
        {"getCurrentMode", "Returns current brain mode for avatar"},
        {"registerForBehaviorNotify", "Params: selfKey\nThis will register for behavior notifies "
                                      "from the avatar"},
        {"unRegisterForBehaviorNotify", "Params: selfKey\nThis will unregister behavior "
                                        "notifications"},
        {"playSimpleAnimation", "Params: animName\nPlay simple animation on avatar"},
        {"saveClothingToFile", "Params: filename\nSave avatar clothing to a file"},
        {"loadClothingFromFile", "Params: filename\nLoad avatar clothing from a file"},
        {"setDontPanicLink", "Type: (value: bool) -> None\nDisables panic linking to Personal Age "
                             "(warps the avatar back to the start instead)"},
        {"findBone", "Type: (bone_name: str) -> vtSceneObject\nFind the vtSceneObject for the "
                     "requested bone"},
    };
    std::string order = "[";
    for (const auto& [method, doc] : docs) {
        EXPECT_EQ(test::EvalScript(std::string("vtAvatar.") + method + ".__doc__"), doc) << method;
        order += std::string(order.size() > 1 ? ", '" : "'") + method + "'";
    }
    order += "]";
    Check({{"[n for n in vtAvatar.__dict__ if not n.startswith('_')]", order},
           {"vtAvatar.__doc__", "Vosmar avatar class"},
           {"vtAvatar()", "RuntimeError: Cannot create vtAvatar objects from Python"}});

    // Argument errors, typos included; none of them sends anything.
    const std::pair<const char*, const char*> errors[] = {
        {"netForce('x')", "netForce expects a boolean"},
        {"oneShot(K[3], 1.0, 1, 2, 0, 0)",
         "oneShot expects a vtKey, float, boolean, string, and two booleans"},
        {"runBehavior('x', 0)",
         "runBehavior expects a vtKey and a boolean and an optional boolean"},
        {"runBehaviorSetNotify(K[3], 'x', 0)",
         "runBehaviorSetNotify expects two vtKeys and a boolean and an optional boolean"},
        {"runCoopAnim(K[2], 'a')",
         "runCoopAnim expects a vtkey and two strings and an optional float and boolean"},
        {"nextStage(K[4])", "nextStage expects a vtkey, float, bool, float, and three booleans"},
        {"previousStage(1, 0.0, 0, 0.0, 0, 1, 0)",
         "previousStage expects a vtkey, float, bool, float, and three booleans"},
        {"gotoStage(K[4], 'one', 0.0, 0, 0.0, 0, 1, 0)",
         "gotoStage expects a vtkey, long, float, bool, float, and three booleans"},
        {"setReplyKey(None)", "setReplyKey expects a vtKey object"},
        {"registerForBehaviorNotify(1)", "registerForBehaviorNotify expects a vtKey object"},
        {"unRegisterForBehaviorNotify(1)", "unRegisterForBehaviorNotify expects a vtKey object"},
        {"enterSubWorld(K[5])", "enterSubWorld expects a vtSceneObject"},
        {"playSimpleAnimation(b'Wave')", "playSimpleAnimation expects a string object"},
        {"setDontPanicLink(300)", "setDontPanicLink expects a boolean"},
        {"findBone(1)", "findBone expects a string bone name"},
        {"getEntireClothingList('x')", "getEntireClothingList expects a long"},
        {"getClosetClothingList('x')", "getClosetCothingList expects a long"},
        {"getMatchingClothingItem(1)", "getMatchingClothingItem expects a string"},
        {"wearClothingItem(1)", "wearClothingItem expects a string and an optional boolean"},
        {"removeClothingItem('a', 'b')",
         "removeClothingItem expects a string and an optional boolean"},
        {"tintClothingItem('a', 1)",
         "tintClothingItem expects a string, a vtColor, and an optional boolean"},
        {"tintClothingItemLayer('a', vtColor())", "tintClothingItemLayer expects a string, a "
                                                  "vtColor, an unsigned 8-bit int, and an "
                                                  "optional boolean"},
        {"getTintClothingItem('a', 'b')",
         "getTintClothingItem expects a string and an optional unsigned 8-bit int"},
        {"tintSkin(1)", "tintSkin expects a vtColor and an optional boolean"},
        {"setMorph('a', 1)", "setMorph expects a string, unsigned 8-bit int, and a float"},
        {"getMorph('a')", "getMorph expects a string, and an unsignd 8-bit int"},
        {"setSkinBlend(1)", "setSkinBlend expects an unsigned 8-bit int and a float"},
        {"getSkinBlend('a')", "getSkinBlend expects an unsigned 8-bit int"},
        {"getUniqueMeshList(1.5)", "getUniqueMeshList expects a long"},
        {"getAllWithSameMesh(None)", "getAllWithSameMesh expects a string"},
        {"addWardrobeClothingItem('a', vtColor(), 1)",
         "addWardrobeClothingItem expects a string and two vtColor objects"},
        {"saveClothingToFile(1)", "saveClothingToFile expects a string object"},
        {"loadClothingFromFile(None)", "loadClothingFromFile expects a string object"},
    };
    for (const auto& [call, text] : errors)
        EXPECT_EQ(test::EvalScript(std::string("A.avatar.") + call),
                  std::string("TypeError: ") + text)
            << call;
    EXPECT_TRUE(Delivered().empty());
}

// ---- Clothing ----

// The page adds clothing items; the player's store is the vault of the
// loopback auth peer, with the player's outfit folder (holding one empty
// state-record node) and closet folder; avatar A is the local player's.
class AvatarClothingTest : public test::VaultPeerFixture<AvatarPageTest> {
protected:
    static constexpr uint32_t kPlayer = 100;
    static constexpr uint32_t kOutfits = 112;
    static constexpr uint32_t kCloset = 113;
    static constexpr uint32_t kEmptyRecord = 114;

    void SetUp() override {
        // The clothing descriptions, in a folder of the file table of their
        // own (the table also holds the script packs, which stay).
        voSDLMgr* sdl = voSDLMgr::GetInstance();
        sdl->DeInit();
        sdl->SetSDLDir("SDL_AvatarClothing");
        auto text = std::make_unique<crRAMStream>();
        text->Write(static_cast<uint32_t>(std::strlen(test::kClothingStateDescText)),
                    test::kClothingStateDescText);
        text->Rewind();
        voStreamSource::GetInstance()->InsertFile(
            voFileName::Join("SDL_AvatarClothing", "clothing.sdl"), std::move(text));
        sdl->Init();
        ASSERT_NE(sdl->FindDescriptor("clothingItem", voSDL::kLatestVersion), nullptr);
        VaultPeerFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* name : {"MFace", "MShirt", "MLGlove", "MRGlove", "FShirt"})
            ASSERT_NE(Load(std::string("CItm_") + name, voClothingItem::Index(), kOtherLoc),
                      nullptr);
        NetCommSetPlayerList({{kPlayer, "Ann", "male", 1}});
        NetCommSetActivePlayerRecord(kPlayer);
        AddNode(kPlayer, kNodeType_VNodeMgrPlayer);
        AddNode(kOutfits, kNodeType_Folder, kAvatarOutfitFolder);
        AddNode(kCloset, kNodeType_Folder, kAvatarClosetFolder);
        AddNode(kEmptyRecord, kNodeType_SDL);
        fStore.AddRef(kPlayer, kOutfits);
        fStore.AddRef(kPlayer, kCloset);
        fStore.AddRef(kOutfits, kEmptyRecord);
        Download(kPlayer);
        fAvatars.fLocal = Find("AvatarA", voSceneObject::Index());
        // What the outfit sends to the other clients goes to a network
        // application that takes it.
        fNetApp.emplace();
        fOutfit = fA->GetClothingOutfit();
        ASSERT_NE(fOutfit, nullptr);
        ASSERT_NE(voClothingMgr::GetClothingMgr()->FindItemByName("MShirt"), nullptr);
        ASSERT_TRUE(
            test::RunScript("def RGB(c):\n"
                            "    return tuple(round(x, 4) for x in (c.getRed(), c.getGreen(), "
                            "c.getBlue()))\n"));
    }
    void TearDown() override {
        fAvatars.fLocal = voKey();
        fKept.clear();
        fNetApp.reset();
        // The items leave the manager before it goes.
        UnloadLoaded(fKeys);
        fKeys.clear();
        Deliver();
        voClothingMgr::DeInit();
        VaultPeerFixture::TearDown();
        NetCommSetPlayerList({});
        voSDLMgr::GetInstance()->DeInit();
        voSDLMgr::GetInstance()->SetSDLDir("SDL");
    }

    // The manager is there before the items are read, which register with it.
    void BuildPage() override {
        voClothingMgr::Init();
        AvatarPageTest::BuildPage();
        struct Item {
            const char* fName;
            uint8_t fGroup;
            uint8_t fType;
        } items[] = {
            {"MFace", voClothingMgr::kClothingBaseMale, voClothingMgr::kTypeFace},
            {"MShirt", voClothingMgr::kClothingBaseMale, voClothingMgr::kTypeShirt},
            {"MLGlove", voClothingMgr::kClothingBaseMale, voClothingMgr::kTypeLeftHand},
            {"MRGlove", voClothingMgr::kClothingBaseMale, voClothingMgr::kTypeRightHand},
            {"FShirt", voClothingMgr::kClothingBaseFemale, voClothingMgr::kTypeShirt},
        };
        uint8_t order = 0;
        for (const Item& it : items) {
            auto* item = new voClothingItem;
            item->fName = it.fName;
            item->fGroup = it.fGroup;
            item->fType = it.fType;
            item->fSortOrder = order++;
            item->fDescription = ST::string(it.fName) + " of the test";
            AddNamed(std::string("CItm_") + it.fName, item, kOtherLoc);
        }
    }

    // The clothing messages the outfit got since the last call, with one
    // of the commands.
    std::vector<voClothingMsg*> ClothingMsgs(uint32_t command) {
        fKept = Delivered();
        std::vector<voClothingMsg*> out;
        for (const Seen& seen : fKept) {
            auto* msg = voClothingMsg::ConvertNoRef(seen.fMsg.Get());
            // Not the outfit's own second tries, which never ask for one.
            const bool again = (command & (voClothingMsg::kTintItem | voClothingMsg::kMorphItem)) &&
                               !(msg->fCommands & voClothingMsg::kRetry);
            if (msg && (msg->fCommands & command) && !again)
                out.push_back(msg);
        }
        return out;
    }
    size_t ClosetNodes() { return voVaultInterface::Get()->GetChildSDLNodes(kCloset).size(); }
    static std::string OutfitPath(const std::string& name) {
        return voClothingOutfit::OutfitFilePath(voFileName(name.c_str())).AsString().c_str();
    }
    static std::vector<uint8_t> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    voClothingOutfit* fOutfit = nullptr;
    std::vector<Seen> fKept;
    std::optional<test::NetAppScope> fNetApp;
};

TEST_F(AvatarClothingTest, ListsOfTheManagerTheGroupAndTheOutfit) {
    Check({
        {"A.avatar.getAvatarClothingGroup()", "0"},
        {"N.avatar.getAvatarClothingGroup()", "-1"},
        {"A.avatar.getEntireClothingList(4)",
         "['MFace', 'MShirt', 'MLGlove', 'MRGlove', 'FShirt']"},
        {"[i[0] for i in A.avatar.getClosetClothingList(-1)]",
         "['MFace', 'MShirt', 'MLGlove', 'MRGlove']"},
        {"A.avatar.getClosetClothingList(4)", "[['MFace', 4, 'MFace of the test', 0, '']]"},
        {"N.avatar.getClosetClothingList(-1)", "[]"},
        // Items without meshes all share one mesh set.
        {"[i[0] for i in A.avatar.getUniqueMeshList(-1)]", "['MFace']"},
        {"[i[0] for i in A.avatar.getUniqueMeshList(1)]", "[]"},
        {"len(A.avatar.getAllWithSameMesh('MShirt'))", "5"},
        {"A.avatar.getAllWithSameMesh('Nope')", "[]"},
        {"A.avatar.getMatchingClothingItem('MLGlove')[0]", "MRGlove"},
        {"A.avatar.getMatchingClothingItem('MRGlove')[0]", "MLGlove"},
        {"A.avatar.getMatchingClothingItem('MShirt')", "0"},
        {"A.avatar.getMatchingClothingItem('Nope')", "0"},
        {"A.avatar.getAvatarClothingList()", "[]"},
        {"A.avatar.wearClothingItem('MShirt')", "True"},
        {"A.avatar.wearClothingItem('Nope')", "False"},
        {"N.avatar.wearClothingItem('MShirt')", "False"},
    });
    Deliver();
    Check({{"[i[0] for i in A.avatar.getAvatarClothingList()]", "['MShirt']"},
           {"A.avatar.removeClothingItem('MShirt', 0)", "True"}});
    std::vector<voClothingMsg*> removes = ClothingMsgs(voClothingMsg::kRemoveItem);
    ASSERT_EQ(removes.size(), 1u);
    EXPECT_FALSE(removes[0]->fCommands & voClothingMsg::kUpdateTexture);
}

TEST_F(AvatarClothingTest, TintsSkinBlendsAndMorphs) {
    Check({{"A.avatar.wearClothingItem('MShirt')", "True"}});
    Deliver();
    // Any layer but 2 tints the first tint layer.
    Check({{"[A.avatar.tintClothingItemLayer('MShirt', vtColor(0.2, 0.4, 0.6, 0.0), n) "
            "for n in (0, 1, 2, 3)]",
            "[True, True, True, True]"},
           {"A.avatar.tintClothingItem('MShirt', vtColor(0.0, 0.0, 1.0), 0)", "True"},
           {"A.avatar.tintClothingItem('Nope', vtColor())", "False"}});
    std::vector<voClothingMsg*> tints = ClothingMsgs(voClothingMsg::kTintItem);
    ASSERT_EQ(tints.size(), 5u);
    const uint8_t layers[] = {8, 8, 9, 8, 8};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(tints[i]->fLayer, layers[i]) << i;
    EXPECT_EQ(tints[1]->fColor, crColorRGBA(0.2f, 0.4f, 0.6f, 1.f));
    EXPECT_FALSE(tints[4]->fCommands & voClothingMsg::kUpdateTexture);
    Check({{"RGB(A.avatar.getTintClothingItem('MShirt'))", "(0.0, 0.0, 1.0)"},
           {"RGB(A.avatar.getTintClothingItem('MShirt', 2))", "(0.2, 0.4, 0.6)"},
           // An item not worn is white.
           {"A.avatar.getTintClothingItem('MLGlove').getAlpha()", "1.0"},
           {"RGB(A.avatar.getTintClothingItem('MLGlove'))", "(1.0, 1.0, 1.0)"},
           {"A.avatar.getTintClothingItem('Nope')",
            "KeyError: 'Cannot find clothing item Nope to find out what tint it is'"},
           {"A.avatar.tintSkin(vtColor(0.1, 0.2, 0.3))", "None"},
           {"N.avatar.getTintSkin()",
            "KeyError: 'Cannot find the skin of the player. Whatever that means!'"}});
    Deliver();
    Check({{"RGB(A.avatar.getTintSkin())", "(0.1, 0.2, 0.3)"}});

    // Skin blends: layers 1 to 6 of the local avatar, the weight clamped;
    // 255 wraps to layer 0, which the outfit refuses.
    Check({{"B.avatar.setSkinBlend(1, 1.5)", "None"},
           {"A.avatar.setSkinBlend(6, -2.0)", "None"},
           {"A.avatar.setSkinBlend(255, 0.5)", "None"}});
    std::vector<voClothingMsg*> blends = ClothingMsgs(voClothingMsg::kBlendSkin);
    ASSERT_EQ(blends.size(), 3u);
    EXPECT_EQ(blends[0]->fLayer, 2u);
    EXPECT_EQ(blends[0]->fColor.a, 1.f);
    EXPECT_EQ(blends[1]->fLayer, 7u);
    EXPECT_EQ(blends[2]->fLayer, 0u);
    EXPECT_TRUE(blends[0]->HasBCastFlag(voMessage::kNetPropagate));
    for (voClothingMsg* blend : blends)
        EXPECT_EQ(fKept[0].fWho, "AvatarAOutfit") << blend;
    Check({{"[A.avatar.getSkinBlend(n) for n in range(8)]",
            "[0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0]"},
           {"N.avatar.getSkinBlend(1)", "1.0"}});

    // Morphs: two weights a call, the second for the other direction.
    Check({{"[A.avatar.setMorph('MFace', 3, v) for v in (0.5, -0.25, 7, -7)]",
            "[None, None, None, None]"},
           {"A.avatar.setMorph('Nope', 0, 0.5)", "KeyError: 'Item not found'"},
           {"A.avatar.getMorph('MFace', 0)", "KeyError: 'Sequence not found'"}});
    std::vector<voClothingMsg*> morphs = ClothingMsgs(voClothingMsg::kMorphItem);
    ASSERT_EQ(morphs.size(), 8u);
    const float weights[][2] = {{0.5f, 0.f}, {0.f, 0.25f}, {1.f, 0.f}, {0.f, 1.f}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(morphs[2 * i]->fDelta, 0u);
        EXPECT_EQ(morphs[2 * i]->fWeight, weights[i][0]);
        EXPECT_EQ(morphs[2 * i + 1]->fDelta, 1u);
        EXPECT_EQ(morphs[2 * i + 1]->fWeight, weights[i][1]);
        EXPECT_EQ(morphs[2 * i]->fLayer, 3u);
    }
}

TEST_F(AvatarClothingTest, TheWardrobeGetsEachItemAndTintOnce) {
    EXPECT_EQ(ClosetNodes(), 0u);
    // A tint between two of the closet's steps is still the same tint.
    const char* add = "A.avatar.addWardrobeClothingItem('MShirt', vtColor(0.5, 0.5, 0.5), "
                      "vtColor(1.0, 0.0, 0.0))";
    Check({{add, "None"}, {add, "None"}});
    EXPECT_EQ(ClosetNodes(), 1u);
    Check(
        {{"A.avatar.addWardrobeClothingItem('MShirt', vtColor(0.5, 0.5, 0.5), vtColor())", "None"},
         {"A.avatar.addWardrobeClothingItem('Nope', vtColor(), vtColor())", "None"}});
    EXPECT_EQ(ClosetNodes(), 2u);
    Check({{"[(w[0], len(w)) for w in A.avatar.getWardrobeClothingList()]",
            "[('MShirt', 7), ('MShirt', 7)]"},
           {"sorted(RGB(w[6]) for w in A.avatar.getWardrobeClothingList())",
            "[(0.0, 0.0, 0.0), (1.0, 0.0, 0.0)]"},
           {"{round(w[5].getRed(), 2) for w in A.avatar.getWardrobeClothingList()}", "{0.5}"}});
}

TEST_F(AvatarClothingTest, OutfitFilesStayInTheirFolder) {
    // Group 0 and the store's one empty record.
    Check({{"A.avatar.saveClothingToFile('mine.outfit')", "True"},
           {"N.avatar.saveClothingToFile('mine.outfit')", "False"}});
    EXPECT_EQ(ReadFile(OutfitPath("mine.outfit")),
              (std::vector<uint8_t>{0x00, 0x01, 0, 0, 0, 0, 0, 0, 0}));
    Check({{"A.avatar.loadClothingFromFile('mine.outfit')", "True"},
           {"A.avatar.loadClothingFromFile('missing.outfit')", "False"}});
    Deliver();
    EXPECT_EQ(fOutfit->GetClothingFile().AsString(), "missing.outfit");

    // Names with a separator, "." or ".." are refused and touch nothing.
    const std::string userData = voFileSystem::GetUserDataPath().AsString().c_str();
    for (const char* name : {"../x", "a/b", ".", "..", "a\\\\b"}) {
        SCOPED_TRACE(name);
        const std::string quoted = test::PyQuoted(name);
        Check({{"A.avatar.saveClothingToFile('" + quoted + "')", "False"},
               {"A.avatar.loadClothingFromFile('" + quoted + "')", "False"}});
    }
    EXPECT_FALSE(std::ifstream(userData + "/x").good());
    EXPECT_EQ(fOutfit->GetClothingFile().AsString(), "missing.outfit");

    // A write that cannot finish (no room for the temporary name beside a
    // name this long) keeps the file that was there.
    const std::string longName(250, 'o');
    { std::ofstream(OutfitPath(longName), std::ios::binary) << "old"; }
    Check({{"A.avatar.saveClothingToFile('" + longName + "')", "False"}});
    EXPECT_EQ(ReadFile(OutfitPath(longName)), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(AvatarClothingTest, AFileOfTheOtherGroupChangesTheBody) {
    constexpr voLocation kFemaleLoc(0x1B2);
    ASSERT_TRUE(fMgr->CreatePage(kFemaleLoc, "GlobalAvatars", "Female"));
    fKeys.push_back(fMgr->NewKey("Female", new voSceneObject, kFemaleLoc));
    // A keyed manager, which load requests name as their requestor.
    auto* keyed = new LocalAvatarMgr;
    keyed->fLocal = fAvatars.fLocal;
    const voKey keyedKey = fMgr->NewKey("AvatarMgr", keyed, kScriptLoc);
    voAvatarMgr::SetInstance(keyed);
    std::vector<std::string> loads;
    (*fNetApp)->fOnGameMessage = [&](voMessage* msg) {
        if (auto* load = voLoadAvatarMsg::ConvertNoRef(msg)) {
            auto* clothing = voLoadClothingMsg::ConvertNoRef(load->GetTriggerMsg());
            loads.push_back(
                std::string(load->GetIsLoading() ? "load " : "unload ") +
                (load->GetCloneKey() ? load->GetCloneKey()->GetName().c_str() : "none") + " " +
                (clothing ? clothing->GetClothingFile().AsString().c_str() : ""));
        }
    };
    voFileSystem::CreateDir(
        voFileName::Join(voFileSystem::GetUserDataPath(), voClothingOutfit::kOutfitFolder));
    std::ofstream(OutfitPath("female.outfit"), std::ios::binary).write("\1\0\0\0\0", 5);
    Check({{"A.avatar.loadClothingFromFile('female.outfit')", "True"}});
    Deliver();
    EXPECT_EQ(loads, (std::vector<std::string>{"unload AvatarA ", "load Female female.outfit"}));
    for (const voKey& key : fKeys) {
        if (key->GetUoid().IsClone() && key->ObjectIsLoaded())
            fMgr->Unload(key);
    }
    voAvatarMgr::SetInstance(&fAvatars);
    fMgr->Unload(keyedKey);
}

} // namespace
