// The fixture of the avatar script tests: two recording avatars and a behaviour on a page.
#pragma once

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
#include "voNetCommon/voNetCommRecords.h"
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

namespace avatarglue {

// What the recording objects received, in delivery order. A seek notes the
// message it carried for its end (identity only).
struct Seen {
    std::string fWho;
    crRef<voMessage> fMsg;
    const voMessage* fFinish = nullptr;
};
inline std::vector<Seen> gSeen;

inline void INote(const crKeyedObject* who, voMessage* msg, const voMessage* finish = nullptr) {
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

using P = voPythonParameter;

constexpr uint32_t kLocal = voMessage::kLocalPropagate;
constexpr uint32_t kProp = voMessage::kNetPropagate;
constexpr uint32_t kForce = voMessage::kNetForce;
constexpr uint32_t kMods = voMessage::kPropagateToModifiers;

// The parameter ids of the script modifier.
enum : int32_t { kAvatarA = 1, kAvatarB, kPoint, kBench, kCrate, kFar };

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

} // namespace avatarglue
