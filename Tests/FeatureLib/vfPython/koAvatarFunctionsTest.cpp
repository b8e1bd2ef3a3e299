// Python code calling the avatar controls, the creature brain class and the
// avatar model, clothing and fade functions, run beside a script modifier
// from an engine-written page: spawn points and a three-stage behaviour come
// from the page; the avatars (the local player's, a creature with its brain,
// a model twin without one and a running player) are given to its scene
// objects once loaded, with the real avatar manager and the network
// application double. What the engine holds afterwards is read back.
#include "vfPython/koAvatarFunctions.h"
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vfPython/pyKey.h"
#include "vfPython/voPythonFileMod.h"

#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "voAvatar/voAnimStage.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainCritter.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voMultistageBehMod.h"
#include "voAvatar/voSpawnModifier.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voExcludeRegionMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voParticleUpdateMsg.h"
#include "voMessage/voTriggerMsg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Calls the avatar functions from Python and reads back what the engine holds: brain and outfit
// state, input switches, and the messages sent locally or to the network. The fixture builds a
// page in memory, writes and loads it, and then adds armatures and brains by hand, since those are
// not part of the page. Scripts reach the objects through names beginning with t_, which TearDown
// removes before the objects go. Most calls queue their messages, so a test runs the dispatcher's
// queue, directly or through Net, before it looks at the results. Static values that a test
// changes are put back by that test.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using Case = test::ScriptCase;
constexpr auto Check = test::CheckScript;
constexpr auto Publish = test::PublishInMain;

// A human brain whose behaviours have no animations: the test says which
// one plays.
class StillHuman : public voAvBrainHuman {
public:
    // Fills the list with one behaviour per number, in order, because GetBehavior looks them up by
    // that number. Tests then set a strength, for example on kRun, to make the avatar count as
    // running.
    StillHuman() {
        for (int i = 0; i < kHuBehaviorMax; ++i) {
            auto* behavior = new voArmatureBehavior; // deleted by the brain
            behavior->Init(nullptr, false, this, nullptr, static_cast<uint8_t>(i));
            fBehaviors.push_back(behavior);
        }
    }
};

// The avatar input layer, showing which controls are switched off.
class SeenAvatarLayer : public voAvatarInputInterface {
public:
    // Opens the protected bit set to the tests; a set bit means that the control is switched off.
    bool Disabled(ControlEventCode code) const { return fDisabledControls.IsBitSet(code); }
};

// One page with a script, spawn points and a behaviour, plus four avatars that differ in their
// brains: the local one has none, the critter has a creature brain, its twin has none, and the
// runner has a human one. A test can take an avatar's brain or the local player away to reach the
// other cases.
class AvatarFunctionsTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        ASSERT_FALSE(HasFailure());
        // Must be in place before the page loads, because the spawn modifiers register with the
        // current manager as they are read.
        voAvatarMgr::SetInstance(&fAvatars);
        ASSERT_TRUE(test::RunScript("from Vosmar import *\nimport sys, VosmarConstants\n"));

        for (const char* name : {"Avatar", "Critter", "Runner", "Spawn0", "Spawn1", "Spawn2"})
            Placed(name, kScriptLoc);
        Placed("Critter", kOtherLoc); // a twin of the model, given no creature brain
        // The modifiers are numbered like their objects, so a cursor value of 1 stands for Spawn1.
        for (int i = 0; i < 3; ++i) {
            auto* spawn = new voSpawnModifier;
            AddNamed("SpawnMod" + std::to_string(i), spawn);
            SO("Spawn" + std::to_string(i))->AddModifier(spawn);
        }
        // Three stages with a loop count of 0, which gives the loop count test a known start.
        auto stages = std::make_unique<voAnimStageVec>();
        for (const char* anim : {"Enter", "Loop", "Leave"})
            stages->push_back(new voAnimStage(anim, 0, voAnimStage::kForwardAuto,
                                              voAnimStage::kBackNone, voAnimStage::kAdvanceAuto,
                                              voAnimStage::kRegressNone, 0));
        auto* behavior = new voMultistageBehMod;
        behavior->Init(std::move(stages), false, false, false, nullptr);
        AddNamed("Stages", behavior);
        AddSceneObject("Ghost"); // never loaded
        // The script hangs on the camera, which is why its module is called CameracPyAvatars
        // further down.
        const voKey camera = AddSceneObject("Camera");
        AddScriptMod("cPyAvatars", "xUtility", {}, {camera});
        // Everything added so far is written out here. What comes later lives in memory and has to
        // be cleaned up by TearDown.
        WritePages();

        // Spawn points register in the order they load.
        for (const char* name :
             {"Spawn0", "Spawn1", "Spawn2", "Avatar", "Critter", "Runner", "Camera"})
            ASSERT_NE(LoadObject(name), nullptr) << name;
        ASSERT_NE(LoadObject("Critter", kOtherLoc), nullptr);
        ASSERT_NE(Load("Stages", voMultistageBehMod::Index()), nullptr);
        // Proves that the three points have registered; the spawn test relies on exactly this
        // number.
        ASSERT_EQ(fAvatars.NumSpawnPoints(), 3);
        // Puts the points at x = 10, 20 and 30, so that an avatar's x tells which one it stands
        // on.
        for (int i = 0; i < 3; ++i)
            Place(SO("Spawn" + std::to_string(i)), 10.f * float(i + 1), 0, 0);
        // Keeps the running script's instance and its key; the scripts of the tests pass u
        // wherever a sender or a valid key is needed.
        ASSERT_EQ(test::ExecScript("gi = sys.modules['CameracPyAvatars'].glue_inst\nu = gi.key\n"),
                  "");

        fLocal = AddAvatar(SO("Avatar"), "AvatarArmature");
        fCritter = AddAvatar(SO("Critter"), "CritterArmature");
        // This text comes back as the second half of the pair from VtGetAIAvatarsByModelName.
        fCritter->SetUserStr("nest");
        fBrain = new voAvBrainCritter; // the stack's
        // The stack takes ownership, and the assertion after it shows that pushing also ties the
        // brain to its avatar.
        fCritter->PushBrain(fBrain);
        ASSERT_EQ(fBrain->GetAvatar(), fCritter);
        AddAvatar(SO("Critter", kOtherLoc), "TwinArmature", kOtherLoc);
        // The runner's armature key carries its player id.
        voUoid uoid(kScriptLoc, voArmatureMod::Index(), "RunnerArmature");
        // 12 is the player id that scripts pass to canHearAvatar and vectorToPlayer.
        uoid.SetClone(12, 1);
        fRunner = new voArmatureMod;
        const voKey runnerKey = fMgr->NewKey(uoid, fRunner);
        SO("Runner")->AddModifier(fRunner);
        // AddAvatar could not be used with a ready-made key, so the pair is noted here for
        // TearDown by hand.
        fAdded.emplace_back(SO("Runner")->GetKey(), runnerKey);
        fRunnerHuman = new StillHuman; // the stack's
        fRunner->PushBrain(fRunnerHuman);
        // Lets the messages caused by adding the armatures run out, so that no test finds them in
        // its results.
        crgResMgr::Dispatch()->MsgQueueProcess();

        fApp->fLocalPlayer = Find("Avatar", voSceneObject::Index());
        // Without this member id the runner would not be found among the players a creature can
        // hear.
        fApp->fMemberIDs = {12};
        fApp->fPlayerID = 77; // no avatar carries it
        // The names get a t_ prefix, by which TearDown finds and deletes them again.
        for (const char* name : {"Avatar", "Critter", "Runner", "Spawn0", "Camera"})
            Publish((std::string("t_") + name).c_str(),
                    pyKey::NewCopy(Find(name, voSceneObject::Index())));
        Publish("t_stages", pyKey::NewCopy(Find("Stages", voMultistageBehMod::Index())));
    }

    void TearDown() override {
        // The Python names go first, so that no script object holds a key when its target is
        // unloaded.
        EXPECT_TRUE(test::RunScript("u = gi = None\n"
                                    "for n in [n for n in globals() if n.startswith('t_')]:\n"
                                    "    del globals()[n]\n"));
        // The hook refers to this fixture, and the unloading below may still send messages.
        fApp->fOnGameMessage = nullptr;
        fApp->fLocalPlayer = nullptr;
        for (auto& [so, mod] : fAdded) {
            // The object may already be gone, in which case there is nothing to detach from.
            // Otherwise the modifier is taken off first, so that the object does not keep a
            // pointer to something unloaded.
            if (voSceneObject* obj = voSceneObject::FromLoadedKey(so))
                obj->RemoveModifier(voModifier::ConvertNoRef(mod->ObjectIsLoaded()));
            fMgr->Unload(mod);
        }
        fAdded.clear();
        crgResMgr::Dispatch()->MsgQueueProcess();
        ScriptPageFixture::TearDown();
        // Comes after the base has taken down the page, whose spawn modifiers were registered with
        // this manager.
        voAvatarMgr::SetInstance(nullptr);
    }

    // A scene object with a coordinate interface.
    void Placed(const std::string& name, const voLocation& loc) {
        // The coordinate interface gives the object a position; Place and X depend on it.
        const voKey key = AddSceneObject(name, loc);
        auto* coord = new voCoordinateInterface;
        AddNamed(name + "Coord", coord, loc);
        voSceneObject::ConvertNoRef(key->ObjectIsLoaded())->SetCoordinateInterface(coord);
    }
    // Looks the object up by name and gives null if it is not loaded.
    voSceneObject* SO(const std::string& name, const voLocation& loc = kScriptLoc) {
        return voSceneObject::FromLoadedKey(Find(name, voSceneObject::Index(), loc));
    }
    // The transform and its inverse are set as a pair. The flush makes the new position count at
    // once, so X and the distance tests can read it without waiting for an update.
    static void Place(voSceneObject* so, float x, float y, float z) {
        crMatrix44 l2w;
        l2w.SetTranslate(crVector3(x, y, z));
        crMatrix44 w2l;
        l2w.GetInverse(&w2l);
        so->SetTransform(l2w, w2l);
        so->GetVolatileCoordinateInterface()->FlushTransform();
    }
    static float X(voSceneObject* so) { return so->GetLocalToWorld().GetTranslate().fX; }
    voArmatureMod* AddAvatar(voSceneObject* so, const std::string& name,
                             const voLocation& loc = kScriptLoc) {
        // The new armature has no brain. Its key and its object go into fAdded, because TearDown
        // has to detach it before unloading it.
        auto* avatar = new voArmatureMod;
        const voKey key = fMgr->NewKey(name.c_str(), avatar, loc);
        so->AddModifier(avatar);
        fAdded.emplace_back(so->GetKey(), key);
        return avatar;
    }
    // Notes what reaches the network: each message as the hook renders it.
    void NoteNetwork(std::function<std::string(voMessage*)> render) {
        // A renderer returns an empty string for messages the test does not care about, and those
        // are dropped, so unrelated traffic does not disturb the comparison.
        fApp->fOnGameMessage = [this, render](voMessage* msg) {
            const std::string text = render(msg);
            if (!text.empty())
                fNet.push_back(text);
        };
    }
    // Runs the queue first, so that messages still waiting are included, then hands over the notes
    // and leaves the list empty. Two calls in a row therefore do not report the same message
    // twice.
    std::vector<std::string> Net() {
        crgResMgr::Dispatch()->MsgQueueProcess();
        return std::exchange(fNet, {});
    }

    test::NetAppScope fApp;
    voAvatarMgr fAvatars;
    std::vector<std::pair<voKey, voKey>> fAdded; // object and the modifier given it
    voArmatureMod* fLocal = nullptr;             // held by their keys
    voArmatureMod* fCritter = nullptr;
    voArmatureMod* fRunner = nullptr;
    voAvBrainCritter* fBrain = nullptr; // held by the creature's stack
    StillHuman* fRunnerHuman = nullptr; // held by the runner's stack
    // Rendered network messages since the last call of Net, in the order they were sent.
    std::vector<std::string> fNet;
};

// ---------------------------------------------------------------------------
// Controls

TEST_F(AvatarFunctionsTest, SensitivitySpawnCycleAndTheEnumClasses) {
    Check({
        {"(VtSetMouseTurnSensitivity(300), VtGetMouseTurnSensitivity())", "(None, 300.0)"},
        {"VtSetMouseTurnSensitivity('fast')",
         "TypeError: VtSetMouseTurnSensitivity expects a floating point value"},
        {"int(VosmarConstants.VtBehaviorTypes.kBehaviorTypeAnyJump)", "7"},
        {"VosmarConstants.VtBehaviorTypes(0x18).name", "kBehaviorTypeAnyImpact"},
        {"(len(VosmarConstants.VtBehaviorTypes), "
         "int(VosmarConstants.VtBehaviorTypes.kBehaviorTypeLinkOut))",
         "(20, 131072)"},
        {"[m.name for m in VosmarConstants.VtBrainModes][::6]", "['kGeneric', 'kNonGeneric']"},
        {"int(VosmarConstants.VtBrainModes.kAFK)", "5"},
    });
    // Scripts and engine use different scales: the 300 set above is held as 2, a factor of 150,
    // and is turned back to 300.0 when read.
    EXPECT_FLOAT_EQ(voArmatureMod::fMouseTurnSensitivity, 2.f);
    // The sensitivity is static and would otherwise carry over into other tests.
    voArmatureMod::fMouseTurnSensitivity = 1.f;

    // Three spawn points: 1, 2, 0, 1; the avatar stands on each in turn.
    koAvatarFunctions::fSpawnCursor = 0;
    // The cursor moves on before it is used. From 0 it goes to 1, where x is 20, then to 2, and
    // then wraps to 0, where x is 10.
    for (int expected : {1, 2, 0, 1}) {
        ASSERT_EQ(test::ExecScript("VtAvatarSpawnNext()"), "");
        EXPECT_EQ(koAvatarFunctions::fSpawnCursor, expected);
        EXPECT_FLOAT_EQ(X(SO("Avatar")), 10.f * float(expected + 1));
    }
    // One spawn point left: always the first.
    fAvatars.RemoveSpawnPoint(const_cast<voSpawnModifier*>(fAvatars.GetSpawnPoint(2)));
    // The point with index 2 went first, so index 1 still means Spawn1 at this moment, and Spawn0
    // is the one that stays.
    fAvatars.RemoveSpawnPoint(const_cast<voSpawnModifier*>(fAvatars.GetSpawnPoint(1)));
    // Two calls, because the first one also has to bring the cursor back from 1, and the second
    // must leave it at 0.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(test::ExecScript("VtAvatarSpawnNext()"), "");
        EXPECT_EQ(koAvatarFunctions::fSpawnCursor, 0);
    }
}

TEST_F(AvatarFunctionsTest, StageLoopCountsNetFlagsAndIdleLoopExits) {
    // Turns the two kinds of message into short texts. The mask leaves just the flags that the
    // test compares.
    NoteNetwork([](voMessage* msg) -> std::string {
        if (auto* mod = voMultistageModMsg::ConvertNoRef(msg))
            return ST::format("loops {} {} {#x}", mod->GetStageNum(), mod->GetNumLoops(),
                              mod->GetAllBCastFlags() & 0x240)
                .c_str();
        if (auto* generic = voAvBrainGenericMsg::ConvertNoRef(msg))
            return ST::format("generic {} {} {} {#x}", uint32_t(generic->fType),
                              generic->fWhichStage,
                              generic->GetReceiver(0) ? generic->GetReceiver(0)->GetName() : "",
                              generic->GetAllBCastFlags() & 0x240)
                .c_str();
        return "";
    });
    auto* behavior = voMultistageBehMod::ConvertNoRef(
        Find("Stages", voMultistageBehMod::Index())->ObjectIsLoaded());
    ASSERT_NE(behavior, nullptr);
    ASSERT_EQ(behavior->GetStages()->size(), 3u);

    // Stage 257 is stage 1 (the low byte); netForce sends it to the others.
    ASSERT_EQ(test::ExecScript("VtSetBehaviorLoopCount(t_stages, 257, 4, 0)"), "");
    // Without netForce the count changes on this machine and nothing is sent.
    EXPECT_TRUE(Net().empty());
    EXPECT_EQ((*behavior->GetStages())[1]->GetNumLoops(), 4);
    EXPECT_EQ((*behavior->GetStages())[0]->GetNumLoops(), 0);
    ASSERT_EQ(test::ExecScript("VtSetBehaviorLoopCount(t_stages, 2, 7, 1)\n"
                               "VtSetBehaviorLoopCount(t_Avatar, 1, 7, 1)\n"),
              "");
    // Two calls were made but one message is expected: the key of a scene object does not lead to
    // a behaviour and is ignored.
    EXPECT_EQ(Net(), std::vector<std::string>{"loops 2 7 0x240"}) << "a scene object is none";
    EXPECT_EQ((*behavior->GetStages())[2]->GetNumLoops(), 7);

    // The behaviour's net flags; a one-shot or other object changes nothing.
    ASSERT_EQ(test::ExecScript("VtSetBehaviorNetFlags(t_stages, 1, 0)\n"
                               "VtSetBehaviorNetFlags(t_Avatar, 0, 0)\n"),
              "");
    // The first flag sets forcing and the second propagation. The later call with two zeros went
    // to another object and so did not clear the first.
    EXPECT_TRUE(behavior->NetForce());
    EXPECT_FALSE(behavior->NetProp());

    // Every exit jumps the top generic brain to stage 2 on every client,
    // and answers True also without an avatar.
    Check({{"(VtAvatarExitAFK(), VtAvatarExitLookingAtTak(), VtAvatarExitUsePersBook())",
            "(True, True, True)"}});
    // Three exits give three equal messages, all addressed to the armature and not to its scene
    // object.
    EXPECT_EQ(Net(), std::vector<std::string>(3, "generic 2 2 AvatarArmature 0x240"));
    // No human brain to take an idle loop: nothing is pushed.
    Check({{"(VtAvatarEnterAFK(), VtAvatarSitOnGround(), VtEmoteAvatar('Wave'), "
            "VtAvatarEnterAnimMode('Dance'), VtIsCurrentBrainHuman())",
            "(False, False, False, False, False)"}});
    EXPECT_TRUE(Net().empty());
    // With no local player the exits still answer True but send nothing, and the questions about
    // movement answer False.
    fApp->fLocalPlayer = nullptr;
    Check({{"(VtAvatarExitAFK(), VtLocalAvatarIsMoving(), VtLocalAvatarRunKeyDown())",
            "(True, False, False)"}});
    EXPECT_TRUE(Net().empty());
}

TEST_F(AvatarFunctionsTest, MovementQuestionsAndTheMovementKeys) {
    // The avatar starts without a brain and without any pressed control, so both answers are
    // False.
    Check({{"(VtLocalAvatarIsMoving(), VtIsCurrentBrainHuman())", "(False, False)"}});
    // The turn key is set together with a human brain, after which both answers change to True.
    fLocal->SetInputFlag(B_CONTROL_ROTATE_LEFT, true);
    fLocal->PushBrain(new StillHuman); // the stack's
    Check({{"(VtLocalAvatarIsMoving(), VtIsCurrentBrainHuman())", "(True, True)"}});
    fLocal->SetInputFlag(B_CONTROL_ROTATE_LEFT, false);

    // Twice disabled is one suspension, so one enable resumes.
    ASSERT_EQ(test::ExecScript("VtDisableMovementKeys()\nVtDisableMovementKeys()\n"), "");
    // Suspensions are counted by the armature. A second disable that raised the count to 2 would
    // leave the player stuck after one enable.
    EXPECT_EQ(fLocal->GetSuspendInputCount(), 1);
    ASSERT_EQ(test::ExecScript("VtEnableMovementKeys()"), "");
    EXPECT_FALSE(fLocal->IsInputSuspended());
    ASSERT_EQ(test::ExecScript("VtEnableMovementKeys()"), "");
    // One enable too many must not push the count below 0, or the next disable would have no
    // effect.
    EXPECT_EQ(fLocal->GetSuspendInputCount(), 0);
}

// The switches act on the avatar input layer, with or without an avatar.
TEST_F(AvatarFunctionsTest, JumpForwardAndMouseSwitchesOfTheInputLayer) {
    // The layer is never passed to a script; the functions find it by themselves. The reference
    // made by new is taken over by the holder, which releases the layer at the end of the test.
    crRef<SeenAvatarLayer> layer(new SeenAvatarLayer, crStealRef);
    fApp->fLocalPlayer = nullptr;
    ASSERT_EQ(test::ExecScript("VtDisableAvatarJump()\nVtDisableForwardMovement()\n"
                               "VtDisableMouseMovement()\n"),
              "");
    EXPECT_TRUE(layer->Disabled(B_CONTROL_JUMP));
    EXPECT_TRUE(layer->Disabled(B_CONTROL_MOVE_FORWARD));
    // Switching off forward movement must leave the other directions alone.
    EXPECT_FALSE(layer->Disabled(B_CONTROL_MOVE_BACKWARD));
    // Switching off mouse movement shows as a different input map, and the enable below brings the
    // basic one back.
    EXPECT_STREQ(layer->GetInputMapName(), "Suspended Movement");
    EXPECT_EQ(layer->GetCurrentCursorID(), 1u);
    ASSERT_EQ(test::ExecScript("VtEnableAvatarJump()\nVtEnableForwardMovement()\n"
                               "VtEnableMouseMovement()\n"),
              "");
    EXPECT_FALSE(layer->Disabled(B_CONTROL_JUMP));
    EXPECT_FALSE(layer->Disabled(B_CONTROL_MOVE_FORWARD));
    EXPECT_STREQ(layer->GetInputMapName(), "Basic Third Person");
}

// ---------------------------------------------------------------------------
// Creatures

TEST_F(AvatarFunctionsTest, CreaturesOfAModelAndWhatTheyHear) {
    // Asks twice, so that there are two separate wrappers of one brain to compare.
    ASSERT_EQ(test::ExecScript("t_found = VtGetAIAvatarsByModelName('Critter')\n"
                               "t_again = VtGetAIAvatarsByModelName('Critter')\n"
                               "t_brain = t_found[0][0]\n"),
              "");
    // Equality looks at the brain and not at the wrapper, and gives 1 or 0 instead of True or
    // False. Comparing with None or a number is allowed, while ordering raises. Because equality
    // is defined without a hash, a wrapper cannot be a dictionary key.
    Check({
        // The twin without a creature brain is skipped; names match exactly.
        {"[(type(b).__name__, s) for b, s in t_found]", "[('vtCritterBrain', 'nest')]"},
        {"VtGetAIAvatarsByModelName('critter')", "[]"},
        {"(t_brain == t_again[0][0], t_brain != t_again[0][0], t_brain == None, t_brain != 3)",
         "(1, 0, 0, 1)"},
        {"t_brain < t_again[0][0]", "NotImplementedError: invalid comparison for a vtCritterBrain "
                                    "object"},
        {"hash(t_brain)", "TypeError: unhashable type: 'Vosmar.vtCritterBrain'"},
        {"vtCritterBrain()", "RuntimeError: Cannot create vtCritterBrain objects from Python"},
        {"t_brain.getSceneObject(1, 2).getKey().getName()", "Critter"},
        {"(t_brain.setHearingDistance(5), t_brain.getHearingDistance())", "(None, 5.0)"},
    });
    // A creature's message hands scripts a wrapper of the same brain; any
    // other sender none.
    test::PublishInMain("t_event", voPythonFileMod::IConvertCritterBrain(SO("Critter")->GetKey()));
    // An empty key leads to None and not to a wrapper around nothing.
    test::PublishInMain("t_noBrain", voPythonFileMod::IConvertCritterBrain(voKey()));
    Check({{"(t_event == t_brain, t_noBrain)", "(1, None)"}});
    // The hearing distance was set to 5; loud sounds carry twice as far, and the square of 10 is
    // 100.
    EXPECT_FLOAT_EQ(fBrain->LoudHearingDistanceSquared(), 100.f);

    // Nine units off: heard while running (twice the distance), not while
    // standing.
    Place(SO("Critter"), 0, 0, 0);
    Place(SO("Runner"), 9, 0, 0);
    // Running counts as loud: the squared distance of 81 is below 100, but above the 25 that
    // applies to a quiet player.
    fRunnerHuman->GetBehavior(voAvBrainHuman::kRun)->SetStrength(1.f, 0.f);
    // No avatar has the id 99, which gives False and a zero vector instead of an error. The vector
    // for player 12 is the creature's position minus the player's, 0 - 9 = -9.
    Check({{"(t_brain.canHearAvatar(12), t_brain.playersICanHear(), t_brain.canHearAvatar(99))",
            "(True, [12], False)"},
           {"(lambda v: (v.getX(), v.getY(), v.getZ()))(t_brain.vectorToPlayer(12))",
            "(-9.0, 0.0, 0.0)"},
           {"(lambda v: (v.getX(), v.getY(), v.getZ()))(t_brain.vectorToPlayer(99))",
            "(0.0, 0.0, 0.0)"}});
    // With the run behaviour at strength 0 the short distance applies again, and 81 is more than
    // 25.
    fRunnerHuman->GetBehavior(voAvBrainHuman::kRun)->SetStrength(0.f, 0.f);
    Check({{"(t_brain.canHearAvatar(12), t_brain.playersICanHear())", "(False, [])"}});

    // Goals and behaviour names.
    Check({{"(t_brain.goToGoal(vtPoint3(1, 2, 3), avoidingAvatars=1), "
            "(lambda p: (p.getX(), p.getY(), p.getZ()))(t_brain.currentGoal()), "
            "t_brain.avoidingAvatars(), t_brain.atGoal())",
            "(None, (1.0, 2.0, 3.0), True, False)"},
           {"(t_brain.behaviorName(-1), t_brain.behaviorName(2), t_brain.idleBehaviorName())",
            "('', '', 'Idle')"},
           {"t_brain.addBehavior('Missing', 'Gone', fadeOutLen=1.0)", "None"},
           {"(t_brain.setLocallyControlled(1), t_brain.getLocallyControlled())", "(None, True)"}});
    // The two behaviours have the indices 0 and 1, which is why behaviorName gave empty text for
    // -1 and 2. The call with missing animations returned None and left the count as it was.
    EXPECT_EQ(fBrain->GetNumBehaviors(), 2u) << "no animation, no behaviour";
    EXPECT_TRUE(fBrain->LocallyControlled());
}

TEST_F(AvatarFunctionsTest, AWrapperWhoseBrainWentFirstGivesEmptyResults) {
    // Both wrappers are made while the brain is alive, so that they can still be compared after it
    // is gone.
    ASSERT_EQ(test::ExecScript("t_brain = VtGetAIAvatarsByModelName('Critter')[0][0]\n"
                               "t_other = VtGetAIAvatarsByModelName('Critter')[0][0]\n"),
              "");
    // The creature's armature goes, and its brains with it.
    const voKey critterKey = fCritter->GetKey();
    // The pair is taken out of the list first, because TearDown would otherwise detach and unload
    // the same armature a second time.
    std::erase_if(fAdded, [&](const auto& added) { return added.second == critterKey; });
    SO("Critter")->RemoveModifier(fCritter);
    fMgr->Unload(critterKey);
    // Both pointers lead to deleted objects from here on.
    fCritter = nullptr;
    fBrain = nullptr;
    crgResMgr::Dispatch()->MsgQueueProcess();
    // The kind of empty result depends on the method: zero for numbers, '' for names, False for
    // questions, None for objects, lists and setters. Arguments are checked before the brain is
    // looked for, so a wrong type still raises.
    Check({
        {"(t_brain.getHearingDistance(), t_brain.curBehavior(), t_brain.nextBehavior(), "
         "t_brain.behaviorName(0), t_brain.runBehaviorName(), t_brain.getLocallyControlled())",
         "(0.0, 0, 0, '', '', False)"},
        {"(t_brain.currentGoal(), t_brain.playersICanSee(), t_brain.vectorToPlayer(12), "
         "t_brain.getSceneObject(), t_brain.canSeeAvatar(12), t_brain.atGoal())",
         "(None, None, None, None, False, False)"},
        {"(t_brain.setSightCone(1.0), t_brain.startBehavior('Run', fade=0), "
         "t_brain.goToGoal(vtPoint3()), t_brain.addReceiver(u))",
         "(None, None, None, None)"},
        // Still the same brain's wrappers; argument errors still raise.
        {"t_brain == t_other", "1"},
        {"t_brain.setStopDistance('x')", "TypeError: setStopDistance expects a float"},
        {"VtGetAIAvatarsByModelName('Critter')", "[]"},
    });
}

// ---------------------------------------------------------------------------
// Models, fades, regions and particles

TEST_F(AvatarFunctionsTest, FadesRegionsPseudoLinksAndParticleTransfers) {
    auto* receiver = new test::RecordingReceiver;
    const voKey listener = fMgr->NewKey("Listener", receiver, kScriptLoc);
    fKeys.push_back(listener);
    // These three are broadcast by type, so the listener has to register for them. The region
    // messages need no entry, as the script names the listener as their target.
    for (uint16_t cls : {voCameraTargetFadeMsg::Index(), voIfaceFadeAvatarMsg::Index(),
                         voPseudoLinkEffectMsg::Index()})
        crgResMgr::Dispatch()->RegisterForExactType(cls, listener);
    std::vector<std::string> seen;
    // Writes one line per message in order of arrival, so a single comparison checks content,
    // number and order. The flags are cut to their low 12 bits.
    receiver->fOnReceive = [&seen](voMessage* msg) {
        const uint32_t flags = msg->GetAllBCastFlags() & 0xFFF;
        if (auto* fade = voCameraTargetFadeMsg::ConvertNoRef(msg))
            seen.push_back(ST::format("fade {} {} {#x}", fade->FadeOut(),
                                      fade->GetSubjectKey()->GetName(), flags)
                               .c_str());
        else if (auto* cursor = voIfaceFadeAvatarMsg::ConvertNoRef(msg))
            seen.push_back(
                ST::format("cursor {} {} {#x}", cursor->GetEnable(), cursor->GetDisable(), flags)
                    .c_str());
        else if (auto* link = voPseudoLinkEffectMsg::ConvertNoRef(msg))
            seen.push_back(ST::format("link {} {} {#x}", link->fAvatarKey->GetName(),
                                      link->fLinkObjKey->GetName(), flags)
                               .c_str());
        else if (auto* region = voExcludeRegionMsg::ConvertNoRef(msg))
            seen.push_back(ST::format("region {} {} {}", region->GetSender()->GetName(),
                                      region->GetCmd(), region->fSynchFlags)
                               .c_str());
    };
    // Particle transfers are watched on the network side, separately from the local listener.
    NoteNetwork([](voMessage* msg) -> std::string {
        if (auto* transfer = voParticleTransferMsg::ConvertNoRef(msg))
            return ST::format("transfer {} {} {}", transfer->GetReceiver(0)->GetName(),
                              transfer->fSysSOKey->GetName(), transfer->fNumToTransfer)
                .c_str();
        return "";
    });
    Publish("t_listener", pyKey::NewCopy(listener));
    ASSERT_EQ(test::ExecScript("VtFadeLocalAvatar(2)\nVtFadeLocalAvatar(0)\n"
                               "VtEnableAvatarCursorFade()\nVtDisableAvatarCursorFade()\n"
                               "VtFakeLinkAvatarToObject(t_Avatar, t_Spawn0)\n"
                               "VtExcludeRegionSet(u, t_listener, 0)\n"
                               "VtExcludeRegionSet(u, t_listener, 2)\n"
                               "VtExcludeRegionSetNow(u, t_listener, 1)\n"),
              "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    // Any number but 0 fades out, so 2 gives true. For the regions a state of 0 is sent as command
    // 1 and a state other than 0 as command 0; the variant ending in Now differs in its synch
    // flags, 8 instead of 0.
    const std::vector<std::string> expected = {
        "fade true Avatar 0x808",
        "fade false Avatar 0x808",
        "cursor true false 0x808",
        "cursor false true 0x808",
        // Handed to the network as well (kNetSent).
        "link Avatar Spawn0 0x8c8",
        "region cPyAvatars 1 0",
        "region cPyAvatars 0 0",
        "region cPyAvatars 0 8",
    };
    EXPECT_EQ(seen, expected);

    // Particles go to the local avatar, and only for a loaded target; the
    // count keeps its low 16 bits.
    ASSERT_EQ(test::ExecScript("VtTransferParticlesToObject(t_Spawn0, t_Critter, 65537)\n"
                               "VtTransferParticlesToObject(t_Spawn0, t_stages, 5)\n"),
              "");
    // 65537 is 65536 + 1, so 1 remains. The second call names a behaviour where a scene object is
    // needed and sends nothing.
    EXPECT_EQ(Net(), std::vector<std::string>{"transfer AvatarArmature Spawn0 1"});

    // The level-of-detail limit takes 0 to 2 only.
    const int32_t saved = voArmatureModBase::fMinLOD;
    ASSERT_EQ(test::ExecScript("VtLimitAvatarLOD(2)\nVtLimitAvatarLOD(3)\nVtLimitAvatarLOD(-1)\n"),
              "");
    // The calls with 3 and -1 came after the one with 2 and must not have changed it.
    EXPECT_EQ(voArmatureModBase::fMinLOD, 2);
    // The limit is static, so the value from before is put back for other tests.
    voArmatureModBase::fMinLOD = saved;
    // The dispatcher must not keep an entry for the listener once its key is unloaded.
    crgResMgr::Dispatch()->UnRegisterForExactType(voCameraTargetFadeMsg::Index(), listener);
    crgResMgr::Dispatch()->UnRegisterForExactType(voIfaceFadeAvatarMsg::Index(), listener);
    crgResMgr::Dispatch()->UnRegisterForExactType(voPseudoLinkEffectMsg::Index(), listener);
}

// A model that no page holds gives an empty key and sends nothing; an
// unload goes to every client as the unloading clone message of the key.
TEST_F(AvatarFunctionsTest, ModelsThatDoNotExistAndUnloadingAClone) {
    NoteNetwork([](voMessage* msg) -> std::string {
        if (auto* avatar = voLoadAvatarMsg::ConvertNoRef(msg))
            return ST::format("avatar {} {} {}", avatar->GetIsLoading(),
                              avatar->GetCloneKey() ? avatar->GetCloneKey()->GetName() : "nil",
                              avatar->GetIsPlayer())
                .c_str();
        return "";
    });
    // Ghost has a key in the page but was never loaded, and a key is all the unload call needs.
    Publish("t_ghost", pyKey::NewCopy(Find("Ghost", voSceneObject::Index())));
    // The script still gets a key object, whose name reads "nil", so calling getName on it does
    // not raise.
    Check({{"VtLoadAvatarModel('Nothing', t_Spawn0, 'user').getName()", "nil"}});
    EXPECT_TRUE(Net().empty());
    ASSERT_EQ(test::ExecScript("VtUnLoadAvatarModel(t_ghost)"), "");
    // The first false says that this is an unload, the last that the clone is not a player.
    EXPECT_EQ(Net(), std::vector<std::string>{"avatar false Ghost false"});
}

// ---------------------------------------------------------------------------
// Docstrings and argument errors

TEST_F(AvatarFunctionsTest, DocstringsAndArgumentErrors) {
    // Texts are compared whole, including their spelling and line ends, because scripts and tools
    // may show them. In the error cases a value of the right kind can still be out of range: 256
    // does not fit a boolean read as a byte, and 70000 is above the 32767 of a short. Both report
    // the same TypeError as a wrong type.
    Check({
        {"VtAvatarSpawnNext.__doc__", "Send the avatar to the next spawn point"},
        {"VtSetBehaviorLoopCount.__doc__",
         "Params: behaviorKey,stage,loopCount,netForce\nThis will set the loop count for a "
         "particular stage in a multistage behavior"},
        {"VtLoadAvatarModel.__doc__",
         "Params: modelName, spawnPoint, userStr = \"\"\nLoads an avatar model at the given "
         "spawn point. Assigns the user specified string to it."},
        {"VtFakeLinkAvatarToObject.__doc__",
         "Params: avatar,object\nPseudo-links avatar to object within the same age\n"},
        {"VtSendTakQVMarkerMsg.__doc__",
         "Params: markerNumber,sender\nSame as VtSendTakMessageInt except 'sender' could get a "
         "notify message back\n"},
        {"vtCritterBrain.__doc__", "Object to manipulate critter brains"},
        {"vtCritterBrain.atGoal.__doc__", "Are we currently are our final destination?"},
        {"vtCritterBrain.nextBehavior.__doc__",
         "Returns the behavior the brain will be switching to next frame. (-1 if no change)"},
        {"VtAvatarEnterAnimMode(1)", "TypeError: VtAvatarEnterAnimMode expects a string"},
        {"VtEmoteAvatar(b'x')", "TypeError: VtEmoteAvatar expects a string"},
        {"VtChangePlayerName(None)", "TypeError: VtChangePlayerName expects a string"},
        {"(VtChangeAvatar('Female'), VtChangeAvatar(3))",
         "TypeError: VtChangeAvatar expects a string"},
        {"VtSetBehaviorLoopCount(1, 2, 3, 0)",
         "TypeError: VtSetBehaviorLoopCount expects a vtKey, two longs, and a boolean"},
        {"VtLoadAvatarModel('Quab', 3)",
         "TypeError: VtLoadAvatarModel expects a string, a vtKey, and an optional string"},
        {"VtUnLoadAvatarModel('x')", "TypeError: VtUnLoadAvatarModel expects a vtKey"},
        {"VtLimitAvatarLOD(1.5)", "TypeError: VtLimitAvatarLOD expects an integer"},
        {"VtFakeLinkAvatarToObject(t_Avatar)",
         "TypeError: VtFakeLinkAvatarToObject expects two vtKeys"},
        {"VtWearDefaultClothingType(t_Avatar)",
         "TypeError: VtWearDefaultClothingType expects a vtKey, an unsigned long, and an "
         "optional bool"},
        {"VtFadeLocalAvatar(256)", "TypeError: VtFadeLocalAvatar expects a boolean"},
        {"VtToggleAvatarClickability('on')",
         "TypeError: VtToggleAvatarClickability expects a boolean"},
        {"VtExcludeRegionSet(u, u, 70000)",
         "TypeError: VtExcludeRegionSet expects two vtKeys and a short"},
        {"VtExcludeRegionSetNow(u, 1, 0)",
         "TypeError: VtExcludeRegionSetNow expects two vtKeys and a short"},
        {"VtTransferParticlesToObject(u, u)",
         "TypeError: VtTransferParticlesToObject expects two vtKeys and an int"},
        {"VtSetParticleDissentPoint(1, 2, 3, 4)",
         "TypeError: VtSetParticleDissentPoint expects three floats and a vtKey"},
        {"VtWearMaintainerSuit(u)",
         "TypeError: VtWearMaintainerSuit expects a vtKey and a boolean"},
        {"VtWearDefaultClothing(key=3)",
         "TypeError: VtWearDefaultClothing expects a vtKey and an optional bool"},
        {"VtGetAIAvatarsByModelName(None)",
         "TypeError: VtGetAIAvatarsByModelName expects a string"},
        {"VtSetBehaviorNetFlags(u, 1)",
         "TypeError: VtSetBehaviorNetFlags expects a vtKey, a boolean and a boolean"},
        {"VtSendTakQVMarkerMsg('1', u)",
         "TypeError: VtSendTakQVMarkerMsg expects a long and a vtKey"},
        {"VtSendTakRegisterImagerMsg('Imager', 1)",
         "TypeError: VtSendTakRegisterImagerMsg expects a string and a vtKey"},
        {"VtGetAIAvatarsByModelName('Critter')[0][0].addBehavior('a')",
         "TypeError: addBehavior expects two strings, and optionally two booleans and two "
         "floats"},
        {"VtGetAIAvatarsByModelName('Critter')[0][0].goToGoal(u)",
         "TypeError: goToGoal expects a vtPoint and an optional boolean."},
        {"VtGetAIAvatarsByModelName('Critter')[0][0].canHearAvatar('12')",
         "TypeError: canHearAvatar expects an unsigned long"},
        {"VtGetAIAvatarsByModelName('Critter')[0][0].addReceiver(1)",
         "TypeError: addReceiver expects a vtKey"},
    });
}

// Dressing acts on the local player's own avatar only: the maintainer suit
// stops the outfit's saving until it comes off again, and another key
// changes nothing.
TEST_F(AvatarFunctionsTest, TheMaintainerSuitOnlyOnTheLocalAvatar) {
    auto* outfit = new voClothingOutfit;
    // A keyed outfit can be referenced by the avatar's messages; its key is noted with those of
    // the page.
    const voKey outfitKey = fMgr->NewKey("AvatarOutfit", outfit, kScriptLoc);
    fKeys.push_back(outfitKey);
    // Hands the outfit to the armature as the engine does, by a reference message whose context
    // says whether it is attached or removed. It is delivered directly, so the change has happened
    // when the call returns.
    auto give = [&](uint8_t context) {
        crRef<voGenRefMsg> ref(new voGenRefMsg(fLocal->GetKey(), context, -1, -1), crStealRef);
        ref->SetRef(outfit);
        fLocal->MsgReceive(ref.Get());
    };
    give(voRefMsg::kOnCreate);
    ASSERT_EQ(fLocal->GetClothingOutfit(), outfit);

    // The keys of the critter and the runner are valid but not the local player's, so the calls
    // return None without an error.
    Check({{"(VtWearMaintainerSuit(t_Critter, 1), VtWearDefaultClothing(key=t_Runner, "
            "broadcast=1), VtWearDefaultClothingType(t_Critter, 5, broadcast=True))",
            "(None, None, None)"}});
    crgResMgr::Dispatch()->MsgQueueProcess();
    // Checked after the queue has run, so that a suit change sent by mistake would have shown.
    EXPECT_TRUE(outfit->IsVaultSaveEnabled());
    ASSERT_EQ(test::ExecScript("VtWearMaintainerSuit(t_Avatar, 1)"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    // Saving is off while the suit is on, so the suit does not replace the player's own clothes in
    // the vault.
    EXPECT_FALSE(outfit->IsVaultSaveEnabled());
    // Taking the suit off comes first and has to switch saving back on; the two default clothing
    // calls after it must not disturb that.
    ASSERT_EQ(test::ExecScript("VtWearMaintainerSuit(t_Avatar, 0)\n"
                               "VtWearDefaultClothing(t_Avatar, True)\n"
                               "VtWearDefaultClothingType(key=t_Avatar, type=261, broadcast=1)\n"),
              "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_TRUE(outfit->IsVaultSaveEnabled());
    // Detaches the outfit while both it and the armature still exist, before either key is
    // unloaded.
    give(voRefMsg::kOnRemove);
}

// The personal device's marker and imager messages carry the sender.
TEST_F(AvatarFunctionsTest, DeviceMarkerAndImagerMessages) {
    auto* receiver = new test::RecordingReceiver;
    const voKey listener = fMgr->NewKey("Tak", receiver, kScriptLoc);
    fKeys.push_back(listener);
    // The scripts name no receiver for these messages, so the listener registers for their type.
    crgResMgr::Dispatch()->RegisterForExactType(vfTakMsg::Index(), listener);
    std::vector<std::string> seen;
    // Notes the command, number, text and sender, which are the parts the two script functions
    // fill in differently.
    receiver->fOnReceive = [&seen](voMessage* msg) {
        if (auto* tak = vfTakMsg::ConvertNoRef(msg))
            seen.push_back(ST::format("tak {} {} '{}' {}", uint32_t(tak->fCommand), tak->fValue,
                                      tak->fString, tak->GetSender()->GetName())
                               .c_str());
    };
    // 4294967297 is 2 to the power of 32 plus 1, so just the 1 is left in a 32-bit number, as the
    // first expected line shows.
    ASSERT_EQ(test::ExecScript("VtSendTakQVMarkerMsg(4294967297, u)\n"
                               "VtSendTakRegisterImagerMsg('Imager01', t_Camera)\n"),
              "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    // The marker message has a number and no text, the imager message a text and the number 0. The
    // senders differ because the script passed its own key first and the camera's second.
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  ST::format("tak {} 1 '' cPyAvatars", uint32_t(vfTakMsg::kQVInRange)).c_str(),
                  ST::format("tak {} 0 'Imager01' Camera", uint32_t(vfTakMsg::kRegisterImager))
                      .c_str()}));
    // Removes the type entry while the listener still exists; its key is unloaded later.
    crgResMgr::Dispatch()->UnRegisterForExactType(vfTakMsg::Index(), listener);
}

} // namespace
