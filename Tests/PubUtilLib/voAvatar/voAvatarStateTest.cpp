// The avatar state glues: the "Avatar" record (stealth level and the brains
// above the bottom one) and the "AvatarPhysical" record (the capsule's
// placement), sent by one armature through the network application and
// applied, as another client applies it, to a second armature.
#include "PubUtilLib/voModifier/NetStateWire.h"
#include "SwimTestSupport.h"
#include "support/AvatarDoubles.h"
#include "support/AvatarStateDescs.h"
#include "support/UserData.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAvatar/voAvBrainClimb.h"
#include "voAvatar/voAvBrainDrive.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvatarSDLModifier.h"
#include "voAvatar/voClothingSDLModifier.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voAvatar/voSpawnModifier.h"
#include "voMessage/voAvatarMsg.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using avtest::Log;
using avtest::TestBrain;
using G = voAvBrainGeneric;
using S = voAnimStage;

// The glues with their flag rule callable from the test.
class OpenAvatarGlue : public voAvatarSDLModifier {
public:
    uint32_t Flags(uint32_t in) { return IApplyModFlags(in); }
};
class OpenPhysicalGlue : public voAvatarPhysicalSDLModifier {
public:
    uint32_t Flags(uint32_t in) { return IApplyModFlags(in); }
};

class AvatarStateTest : public swimtest::SwimFixture {
protected:
    void SetUp() override {
        SwimFixture::SetUp();
        // Beside the animation description the fixture parsed.
        AddFile("avatar.sdl", test::kAvatarStateDescText);
        voSDLMgr::GetInstance()->DeInit();
        voSDLMgr::GetInstance()->Init();
        ASSERT_NE(Find("Avatar"), nullptr);
        ASSERT_NE(Find("AvatarPhysical"), nullptr);

        // The receiving client's avatar is female and lacks the "Wave".
        for (const char* clip : {"MaleSit", "MaleStand", "MaleWave", "FemaleSit", "FemaleStand"})
            DoorClip(clip, "Door");
        fFrom = AddArmature("Sender", &fFromSO);
        fTo = AddArmature("Receiver", &fToSO);
        fTo->SetAnimationPrefix("Female");
        fFrom->PushBrain(new TestBrain("fromBase", &fLog));
        fTo->PushBrain(new TestBrain("toBase", &fLog));
        fWire = std::make_unique<gluetest::NetStateWire>(fApp.Get());
    }
    void TearDown() override {
        fWire.reset();
        // Before the keys go.
        fApp->fLocalPlayer = voKey();
        fApp->fInvisible.clear();
        SwimFixture::TearDown();
    }

    // The state of so as its own client sends it: owned there, to every
    // client, in full. The index of the message on the wire.
    size_t Send(voSceneObject* so, const char* sdlName) {
        const size_t before = fWire->Count();
        fApp->fOwned = voSynchedObject::kYes;
        so->SendSDLStateMsg(sdlName,
                            voSynchedObject::kBCastToClients | voSynchedObject::kForceFullSend);
        fApp->fOwned = voSynchedObject::kNo;
        EXPECT_EQ(fWire->Count(), before + 1) << sdlName;
        return fWire->Count() - 1;
    }
    // Message i applied to the receiver, read as the client manager reads
    // that description.
    void DeliverToReceiver(size_t i, const char* sdlName) {
        const uint32_t options =
            std::string(sdlName) == "AvatarPhysical" ? uint32_t{voSDL::kKeepDirty} : 0u;
        ASSERT_TRUE(fWire->Deliver(i, fToSO->GetKey(), sdlName, options));
    }

    // A brain over stages of the given animations, each played once forward.
    static G* Brain(std::vector<const char*> anims) {
        voAnimStageVec stages;
        for (const char* anim : anims)
            stages.push_back(new S(anim, S::kNotifyEnter | S::kNotifyAdvance, S::kForwardAuto,
                                   S::kBackNone, S::kAdvanceAuto, S::kRegressNone, 0));
        return new G(std::move(stages), nullptr, nullptr, voKey(), G::kExitAnyTask, 2.f, 0.5f,
                     G::kMoveStandstill);
    }

    // A capsule for the armature's object, at the object's place.
    voPhysicalControllerCore* GiveCapsule(voArmatureMod* arm, voSceneObject* so) {
        auto capsule = voPhysicalControllerCore::Create(so->GetKey(), 6.f, 2.f);
        EXPECT_NE(capsule, nullptr);
        if (!capsule)
            return nullptr;
        capsule->SetGlobalLoc(so->GetLocalToWorld(), false);
        voPhysicalControllerCore* raw = capsule.get();
        arm->SetController(std::move(capsule));
        return raw;
    }

    static crPoint3 Where(voSceneObject* so) {
        return crPoint3(so->GetLocalToWorld().GetTranslate());
    }

    // The classes of the brains on the armature, bottom first.
    static std::vector<uint16_t> Classes(const voArmatureMod* arm) {
        std::vector<uint16_t> out;
        for (size_t i = 0; i < arm->GetBrainCount(); ++i)
            out.push_back(arm->GetBrain(i) ? arm->GetBrain(i)->ClassIndex() : 0);
        return out;
    }

    Log fLog;
    voArmatureMod* fFrom = nullptr;
    voArmatureMod* fTo = nullptr;
    voSceneObject* fFromSO = nullptr;
    voSceneObject* fToSO = nullptr;
    std::unique_ptr<gluetest::NetStateWire> fWire;
};

// ---- The glues on the armature ----

// The armature puts the brain-stack and placement glues on its object after
// the clothing one, made by the factory, and takes them off when it leaves;
// both mark what they send as avatar state the server does not keep.
TEST_F(AvatarStateTest, TheArmatureCarriesBothGluesAfterTheClothingGlue) {
    std::vector<uint16_t> classes;
    for (size_t i = 0; i < fToSO->GetNumModifiers(); ++i)
        classes.push_back(fToSO->GetModifier(i)->ClassIndex());
    const std::vector<uint16_t> glues = {voClothingSDLModifier::Index(),
                                         voAvatarSDLModifier::Index(),
                                         voAvatarPhysicalSDLModifier::Index()};
    ASSERT_GE(classes.size(), 3u);
    EXPECT_EQ(std::vector<uint16_t>(classes.end() - 3, classes.end()), glues);
    EXPECT_EQ(voAvatarSDLModifier::Index(), 0xda);
    EXPECT_EQ(voAvatarPhysicalSDLModifier::Index(), 0xe2);
    ASSERT_NE(fTo->GetAvatarSDLMod(), nullptr);
    EXPECT_EQ(fTo->GetAvatarSDLMod()->GetArmature(), fTo);
    EXPECT_EQ(fTo->GetAvatarPhysicalSDLMod()->GetArmature(), fTo);
    EXPECT_STREQ(fTo->GetAvatarSDLMod()->GetSDLName(), "Avatar");
    EXPECT_STREQ(fTo->GetAvatarPhysicalSDLMod()->GetSDLName(), "AvatarPhysical");

    OpenAvatarGlue avatar;
    OpenPhysicalGlue physical;
    EXPECT_EQ(avatar.Flags(0x1), 0x91u);
    EXPECT_EQ(physical.Flags(0x4), 0x94u);

    fToSO->RemoveModifier(fTo);
    EXPECT_EQ(fTo->GetAvatarSDLMod(), nullptr);
    EXPECT_EQ(fTo->GetAvatarPhysicalSDLMod(), nullptr);
    for (size_t i = 0; i < fToSO->GetNumModifiers(); ++i) {
        EXPECT_EQ(voAvatarSDLModifier::ConvertNoRef(fToSO->GetModifier(i)), nullptr);
        EXPECT_EQ(voAvatarPhysicalSDLModifier::ConvertNoRef(fToSO->GetModifier(i)), nullptr);
    }
    // Attached again, it makes fresh ones.
    fToSO->AddModifier(fTo);
    EXPECT_NE(fTo->GetAvatarSDLMod(), nullptr);
    EXPECT_EQ(fTo->GetAvatarSDLMod()->GetTarget(), fToSO);
}

// ---- "Avatar" ----

// A generic brain and a drive brain put on one client are rebuilt on
// another, over the receiver's own bottom brain and in place of whatever it
// had stacked; the generic brain enters afresh there, sends nothing of its
// own and keeps every recorded value.
TEST_F(AvatarStateTest, TheBrainStackOfOneClientIsRebuiltOnAnother) {
    G* sit = Brain({"Stand", "Sit"});
    sit->GetStage(1)->SetNumLoops(3);
    sit->GetStage(1)->SetLoopValue(2);
    sit->GetStage(1)->SetLocalTime(0.25f);
    sit->SetType(G::kSit);
    sit->SetBodyUsage(voAGAnim::kBodyFull);
    sit->SetRecipient(fFromSO->GetKey());
    sit->SetCurStageNum(1);
    fFrom->PushBrain(sit);
    sit->SetMode(G::kFadingOut);
    sit->SetForward(false);
    fFrom->PushBrain(new voAvBrainDrive(5.f, 2.f));

    // The receiver had a brain of its own above its base.
    fTo->PushBrain(new TestBrain("stale", &fLog));

    DeliverToReceiver(Send(fFromSO, "Avatar"), "Avatar");

    ASSERT_EQ(Classes(fTo),
              (std::vector<uint16_t>{avtest::TestBrainIDX, G::Index(), voAvBrainDrive::Index()}));
    EXPECT_EQ(static_cast<TestBrain*>(fTo->GetBrain(0))->fName, "toBase");
    auto* rebuilt = G::ConvertNoRef(fTo->GetBrain(1));
    EXPECT_EQ(rebuilt->GetMode(), G::kEntering) << "a brain caught fading out enters again";
    EXPECT_TRUE(rebuilt->GetForward());
    EXPECT_EQ(rebuilt->GetCurStageNum(), 1);
    EXPECT_EQ(rebuilt->GetType(), G::kSit);
    EXPECT_EQ(rebuilt->GetExitFlags(), uint32_t{G::kExitAnyTask});
    EXPECT_EQ(rebuilt->GetFadeIn(), 2.f);
    EXPECT_EQ(rebuilt->GetFadeOut(), 0.5f);
    EXPECT_EQ(rebuilt->GetMoveMode(), G::kMoveStandstill);
    EXPECT_EQ(rebuilt->GetBodyUsage(), voAGAnim::kBodyFull);
    EXPECT_EQ(rebuilt->GetRecipient(), fFromSO->GetKey());
    EXPECT_EQ(rebuilt->GetStartMessage(), nullptr);
    EXPECT_EQ(rebuilt->GetEndMessage(), nullptr);
    ASSERT_EQ(rebuilt->GetNumStages(), 2u);
    const S* stage = rebuilt->GetStage(1);
    EXPECT_EQ(stage->GetAnimName(), "Sit");
    EXPECT_EQ(stage->GetForwardType(), S::kForwardAuto);
    EXPECT_EQ(stage->GetBackType(), S::kBackNone);
    EXPECT_EQ(stage->GetAdvanceType(), S::kAdvanceAuto);
    EXPECT_EQ(stage->GetRegressType(), S::kRegressNone);
    EXPECT_EQ(stage->GetNumLoops(), 3);
    EXPECT_EQ(stage->GetLoopValue(), 2);
    EXPECT_EQ(stage->GetLocalTime(), 0.25f);
    EXPECT_EQ(stage->GetNotify(), 0) << "notifications are the sender's business";
    EXPECT_FALSE(stage->GetDoAdvanceTo());
    EXPECT_FALSE(stage->GetDoRegressTo());
    // The current stage plays on the receiver's own animation.
    ASSERT_NE(stage->GetAnimInstance(), nullptr);
    EXPECT_EQ(stage->GetAnimInstance()->GetAnimation()->GetName(), "FemaleSit");

    auto* drive = voAvBrainDrive::ConvertNoRef(fTo->GetBrain(2));
    EXPECT_EQ(drive->GetMaxVelocity(), voAvBrainDrive::kDefaultMaxVelocity);
    EXPECT_EQ(drive->GetTurnRate(), voAvBrainDrive::kDefaultTurnRate);

    // The stale brain went at the receiver's next evaluation.
    Frame(0.1);
    EXPECT_NE(std::find(fLog.begin(), fLog.end(), "stale:deleted"), fLog.end());
    EXPECT_EQ(fWire->Count(), 1u) << "the applied state is not sent back";
}

// Only the bottom brain: an empty list travels and the receiver pops every
// brain above its own bottom one. A climb brain leaves an entry with all
// three lists empty, which restores nothing while the entries around it
// are restored; a coop brain comes back as a plain generic brain.
TEST_F(AvatarStateTest, EmptyStacksAndClimbEntriesRestoreNoBrain) {
    fTo->PushBrain(new TestBrain("a", &fLog));
    fTo->PushBrain(new TestBrain("b", &fLog));
    const size_t bare = Send(fFromSO, "Avatar");
    auto rec = fWire->Record(bare);
    ASSERT_NE(rec, nullptr);
    ASSERT_TRUE(rec->FindSDVar("brainStack")->IsUsed());
    EXPECT_EQ(rec->FindSDVar("brainStack")->GetCount(), 0);
    DeliverToReceiver(bare, "Avatar");
    EXPECT_EQ(Classes(fTo), (std::vector<uint16_t>{avtest::TestBrainIDX}));

    // A coop brain travels as the generic brain it is.
    voAnimStageVec coopStages;
    coopStages.push_back(new S("Sit", 0));
    fFrom->PushBrain(Brain({"Stand"}));
    fFrom->PushBrain(new voAvBrainClimb);
    fFrom->PushBrain(new voAvBrainCoop(std::move(coopStages), nullptr, nullptr, voKey(), 0, 0.f,
                                       0.f, G::kMoveStandstill, 7, 1, voKey(), voKey()));
    const size_t climbing = Send(fFromSO, "Avatar");
    rec = fWire->Record(climbing);
    ASSERT_NE(rec, nullptr);
    voSDStateVariable* stack = rec->FindSDVar("brainStack");
    ASSERT_EQ(stack->GetCount(), 3);
    for (const char* list : {"fGenericBrain", "fClimbBrain", "fDriveBrain"})
        EXPECT_EQ(stack->GetStateDataRecord(1)->FindSDVar(list)->GetCount(), 0) << list;
    EXPECT_EQ(stack->GetStateDataRecord(2)->FindSDVar("fGenericBrain")->GetCount(), 1);

    DeliverToReceiver(climbing, "Avatar");
    ASSERT_EQ(Classes(fTo), (std::vector<uint16_t>{avtest::TestBrainIDX, G::Index(), G::Index()}));
    EXPECT_EQ(G::ConvertNoRef(fTo->GetBrain(1))->GetStage(0)->GetAnimName(), "Stand");
    EXPECT_EQ(G::ConvertNoRef(fTo->GetBrain(2))->GetStage(0)->GetAnimName(), "Sit");
}

// A generic brain that this client cannot play, or whose values are out of
// range, is refused whole with a line; the entries beside it still apply.
TEST_F(AvatarStateTest, BadGenericBrainsAreRefusedWhole) {
    struct Case {
        const char* name;
        std::function<void(voStateDataRecord& brain)> spoil;
    };
    auto setInt = [](const char* var, int value) {
        return [var, value](voStateDataRecord& brain) { brain.FindVar(var)->Set(value); };
    };
    auto stageInt = [](const char* var, int value) {
        return [var, value](voStateDataRecord& brain) {
            brain.FindSDVar("stages")->GetStateDataRecord(0)->FindVar(var)->Set(value);
        };
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"animation missing here",
         [](voStateDataRecord& brain) {
             brain.FindSDVar("stages")->GetStateDataRecord(1)->FindVar("name")->Set("Wave");
         }},
        {"no stages", [](voStateDataRecord& brain) { brain.FindSDVar("stages")->Resize(0); }},
        {"current stage past the list", setInt("currentStage", 2)},
        {"negative current stage", setInt("currentStage", -1)},
        {"exit flags", setInt("exitFlags", 8)},
        {"type", setInt("type", 6)},
        {"mode", setInt("mode", 7)},
        {"move mode", setInt("moveMode", 4)},
        {"body usage", setInt("bodyUsage", 4)},
        {"forward rule", stageInt("forward", 3)},
        {"backward rule", stageInt("backward", -1)},
        {"advance rule", stageInt("stageAdvance", 4)},
        {"regress rule", stageInt("stageRegress", 4)},
        {"loop beyond the loops",
         [](voStateDataRecord& brain) {
             voStateDataRecord* stage = brain.FindSDVar("stages")->GetStateDataRecord(0);
             stage->FindVar("numLoops")->Set(2);
             stage->FindVar("currentLoop")->Set(3);
         }},
        {"stage time no number",
         [nan](voStateDataRecord& brain) {
             brain.FindSDVar("stages")->GetStateDataRecord(0)->FindVar("localTime")->Set(nan);
         }},
        {"fade no number", [nan](voStateDataRecord& brain) { brain.FindVar("fadeIn")->Set(nan); }},
    };

    // The sender's stack: a good brain, the one spoilt, a drive brain.
    fFrom->PushBrain(Brain({"Stand"}));
    fFrom->PushBrain(Brain({"Stand", "Sit"}));
    fFrom->PushBrain(new voAvBrainDrive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voStateDataRecord rec("Avatar");
        fFrom->GetAvatarSDLMod()->IPutCurrentStateIn(&rec);
        voStateDataRecord* spoilt = rec.FindSDVar("brainStack")
                                        ->GetStateDataRecord(1)
                                        ->FindSDVar("fGenericBrain")
                                        ->GetStateDataRecord(0);
        c.spoil(*spoilt);
        const size_t refusals = test::RefusalLines().size();
        fTo->GetAvatarSDLMod()->ISetCurrentStateFrom(&rec);
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
        EXPECT_EQ(Classes(fTo), (std::vector<uint16_t>{avtest::TestBrainIDX, G::Index(),
                                                       voAvBrainDrive::Index()}));
    }
    // Unspoilt, all three apply and nothing is refused.
    voStateDataRecord rec("Avatar");
    fFrom->GetAvatarSDLMod()->IPutCurrentStateIn(&rec);
    const size_t refusals = test::RefusalLines().size();
    fTo->GetAvatarSDLMod()->ISetCurrentStateFrom(&rec);
    EXPECT_EQ(test::RefusalLines().size(), refusals);
    EXPECT_EQ(Classes(fTo), (std::vector<uint16_t>{avtest::TestBrainIDX, G::Index(), G::Index(),
                                                   voAvBrainDrive::Index()}));
}

// The stealth level travels; another client's copy is made invisible
// through the client manager, a copy this client owns ignores it, and the
// local player's own avatar takes nothing from another client at all.
TEST_F(AvatarStateTest, StealthAndTheLocalPlayersOwnAvatar) {
    // As the stealth broadcast brings it to the sender's armature.
    crRef<voAvatarStealthModeMsg> stealth(new voAvatarStealthModeMsg, crStealRef);
    stealth->SetSender(fFromSO->GetKey());
    stealth->fMode = voAvatarStealthModeMsg::kStealthCloaked;
    stealth->fLevel = 2;
    fFrom->MsgReceive(stealth.Get());
    ASSERT_EQ(fFrom->GetStealthLevel(), 2);
    fFrom->PushBrain(Brain({"Sit"}));
    const size_t sent = Send(fFromSO, "Avatar");
    EXPECT_TRUE(fApp->Logged("Stealth level being set greater than zero"));

    // A remote copy.
    DeliverToReceiver(sent, "Avatar");
    ASSERT_EQ(fApp->fInvisible.size(), 1u);
    EXPECT_EQ(fApp->fInvisible[0].first, fToSO->GetKey());
    EXPECT_EQ(fApp->fInvisible[0].second, 2);
    EXPECT_TRUE(fApp->Logged("Stealth level greater than zero"));
    EXPECT_EQ(fTo->GetBrainCount(), 2u);

    // A copy this client owns (a creature it drives) keeps its visibility
    // but takes the brains.
    fTo->PopAndRetireBrain();
    fApp->fOwned = voSynchedObject::kYes;
    DeliverToReceiver(sent, "Avatar");
    fApp->fOwned = voSynchedObject::kNo;
    EXPECT_EQ(fApp->fInvisible.size(), 1u);
    EXPECT_EQ(fTo->GetBrainCount(), 2u);

    // The local player's avatar: neither record is applied.
    fTo->PopAndRetireBrain();
    fTo->PushBrain(new TestBrain("own", &fLog));
    GiveCapsule(fFrom, fFromSO);
    voPhysicalControllerCore* own = GiveCapsule(fTo, fToSO);
    Place(fFromSO, 30.f, 0.f, 0.f);
    fFrom->GetController()->SetGlobalLoc(fFromSO->GetLocalToWorld(), false);
    const size_t placed = Send(fFromSO, "AvatarPhysical");
    fApp->fLocalPlayer = fToSO->GetKey();
    DeliverToReceiver(sent, "Avatar");
    DeliverToReceiver(placed, "AvatarPhysical");
    EXPECT_EQ(fApp->fInvisible.size(), 1u);
    ASSERT_EQ(fTo->GetBrainCount(), 2u);
    auto* kept = TestBrain::ConvertNoRef(fTo->GetBrain(1));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->fName, "own");
    crPoint3 pos;
    float heading = 0.f;
    own->GetState(pos, heading);
    EXPECT_EQ(pos.fX, 0.f);
    EXPECT_EQ(Where(fToSO).fX, 0.f);
}

// ---- "AvatarPhysical" ----

// The capsule's position and heading cross to the other client's copy,
// which is placed there.
TEST_F(AvatarStateTest, ThePlacementOfOneClientIsTakenByAnother) {
    GiveCapsule(fFrom, fFromSO);
    GiveCapsule(fTo, fToSO);
    crMatrix44 l2w = voControllerTransform(crQuat(0.f, 0.f, std::sin(0.5f), std::cos(0.5f)),
                                           crPoint3(12.f, -4.f, 3.f));
    crMatrix44 w2l;
    l2w.GetInverse(&w2l);
    fFromSO->SetTransform(l2w, w2l);
    fFromSO->GetVolatileCoordinateInterface()->FlushTransform();
    fFrom->GetController()->SetGlobalLoc(l2w, false);

    const size_t sent = Send(fFromSO, "AvatarPhysical");
    auto rec = fWire->Record(sent, voSDL::kKeepDirty);
    ASSERT_NE(rec, nullptr);
    float heading = 0.f;
    ASSERT_TRUE(rec->FindVar("rotation")->Get(&heading));
    EXPECT_NEAR(heading, 1.f, 1e-5f);
    crRef<voNetMsgSDLState> msg = fWire->Peek(sent);
    ASSERT_NE(msg.Get(), nullptr);
    EXPECT_TRUE(msg->IsAvatarState());
    EXPECT_FALSE(msg->GetPersistOnServer());

    DeliverToReceiver(sent, "AvatarPhysical");
    const crPoint3 at = Where(fToSO);
    EXPECT_NEAR(at.fX, 12.f, 1e-4f);
    EXPECT_NEAR(at.fY, -4.f, 1e-4f);
    EXPECT_NEAR(at.fZ, 3.f, 1e-4f);
    const crMatrix44 placed = fToSO->GetLocalToWorld();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(placed.fMap[r][c], l2w.fMap[r][c], 1e-5f) << r << "," << c;
    }
}

// Another player's avatar met in the age's initial state gets its placement
// before finalising has made its capsule and spawned it: the placement
// waits, with a later record merged in, and the avatar stands there once it
// has its capsule, not at the spawn point.
TEST_F(AvatarStateTest, APlacementBeforeTheCapsuleIsTakenOnceTheAvatarHasSpawned) {
    test::TestAvatarMgr avatars;
    voSceneObject* spot = MakeObject("LinkInPointDefault");
    Place(spot, 30.f, 0.f, 0.f);
    LinkModifier(spot, fMgr->AddLoaded<voSpawnModifier>("LinkInPointDefaultSpawn"));
    Place(fToSO, 5.f, 0.f, 0.f);
    voStateDataRecord placed("AvatarPhysical");
    const float there[3] = {12.f, -4.f, 0.f};
    placed.FindVar("position")->Set(there);
    fTo->GetAvatarPhysicalSDLMod()->ISetCurrentStateFrom(&placed);
    voStateDataRecord turned("AvatarPhysical");
    turned.FindVar("rotation")->Set(1.f);
    fTo->GetAvatarPhysicalSDLMod()->ISetCurrentStateFrom(&turned);
    EXPECT_NEAR(Where(fToSO).fX, 5.f, 1e-4f) << "nothing to place yet";

    // Finalising gives it its capsule and spawns it at the spawn point.
    GiveCapsule(fTo, fToSO);
    fTo->ClearWaitFlags(static_cast<uint16_t>(~voArmatureModBase::kNeedSpawn));
    Frame(1.0 / 30);
    ASSERT_TRUE(fTo->IsFinal());
    const crPoint3 at = Where(fToSO);
    EXPECT_NEAR(at.fX, 12.f, 1e-4f);
    EXPECT_NEAR(at.fY, -4.f, 1e-4f);
    // The later record merged in: turned by its heading about the vertical.
    const crMatrix44 turnedTo = voControllerTransform(
        crQuat(0.f, 0.f, std::sin(0.5f), std::cos(0.5f)), crPoint3(12.f, -4.f, 0.f));
    const crMatrix44 placedAt = fToSO->GetLocalToWorld();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(placedAt.fMap[r][c], turnedTo.fMap[r][c], 1e-5f) << r << "," << c;
    }

    // Taken once: a later placement of its own stays.
    Place(fToSO, 7.f, 0.f, 0.f);
    fTo->GetController()->SetGlobalLoc(fToSO->GetLocalToWorld(), false);
    fTo->GetAvatarPhysicalSDLMod()->ApplyKeptState();
    EXPECT_NEAR(Where(fToSO).fX, 7.f, 1e-4f);
}

// Only the changed variables are applied: a subworld alone moves the
// capsule into it without placing it; a placement that is no number is
// refused; an armature without a capsule has no placement to send or take.
TEST_F(AvatarStateTest, OnlyDirtyPlacementIsAppliedAndBadPlacementIsRefused) {
    voSceneObject* ship = MakeObject("Ship");
    Place(ship, 100.f, 0.f, 0.f);
    Place(fToSO, 5.f, 0.f, 0.f);
    voPhysicalControllerCore* capsule = GiveCapsule(fTo, fToSO);

    voStateDataRecord rec("AvatarPhysical");
    const float far[3] = {50.f, 50.f, 50.f};
    rec.FindVar("position")->Set(far);
    rec.FindVar("rotation")->Set(2.f);
    rec.FindVar("subworld")->Set(ship->GetKey());
    rec.FindVar("position")->SetDirty(false);
    rec.FindVar("rotation")->SetDirty(false);
    fTo->GetAvatarPhysicalSDLMod()->ISetCurrentStateFrom(&rec);
    EXPECT_EQ(capsule->GetSubworld(), ship->GetKey());
    EXPECT_NEAR(Where(fToSO).fX, 5.f, 1e-4f) << "not placed";

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[3] = {nan, 0.f, 0.f};
    voStateDataRecord poisoned("AvatarPhysical");
    poisoned.FindVar("position")->Set(bad);
    poisoned.FindVar("subworld")->Set(voKey());
    const size_t refusals = test::RefusalLines().size();
    fTo->GetAvatarPhysicalSDLMod()->ISetCurrentStateFrom(&poisoned);
    EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
    EXPECT_EQ(capsule->GetSubworld(), ship->GetKey()) << "nothing of it is applied";
    EXPECT_NEAR(Where(fToSO).fX, 5.f, 1e-4f);

    // No capsule: nothing is written and nothing taken.
    voStateDataRecord none("AvatarPhysical");
    fFrom->GetAvatarPhysicalSDLMod()->IPutCurrentStateIn(&none);
    EXPECT_FALSE(none.IsUsed());
    fFrom->GetAvatarPhysicalSDLMod()->ISetCurrentStateFrom(&rec);
}

} // namespace
