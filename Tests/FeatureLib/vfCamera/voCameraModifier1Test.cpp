// The camera modifier: its record (rules, stored messages and key frames,
// counts checked against the bytes left), the brain and callback references,
// the animation commands of Push and Pop, field-of-view key frames, and the
// subworld that carries a camera along.
#include "CameraTestSupport.h"

#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voRefMsg.h"
#include "voMessage/voAnimCmdMsg.h"

#include <string>
#include <vector>

namespace {

using namespace camtest;

// A modifier that notes the animation commands its object passes on.
class AnimLog : public TestSingleMod {
public:
    bool MsgReceive(voMessage* msg) override {
        if (auto* anim = voAnimCmdMsg::ConvertNoRef(msg)) {
            for (int cmd :
                 {voAnimCmdMsg::kStop, voAnimCmdMsg::kGoToBegin, voAnimCmdMsg::kRunForward}) {
                if (anim->Cmd(cmd))
                    fCmds.push_back(cmd);
            }
            return true;
        }
        return TestSingleMod::MsgReceive(msg);
    }
    std::vector<int> fCmds;
};

// A physical that lives in a subworld.
class SubworldPhysical : public TestPhysical {
public:
    voKey GetWorldKey() const override { return fWorld; }
    voKey fWorld;
};

class CameraModTest : public CameraFixture {
protected:
    std::vector<uint8_t> CreatableBytes(voCreatable* cre) {
        crRAMStream s;
        fMgr->WriteCreatable(&s, cre);
        return test::StreamBytes(s);
    }
    voCameraModifier1* ReadCamera(const std::vector<uint8_t>& bytes, bool* atEnd = nullptr) {
        crRAMStream in;
        test::Fill(in, bytes);
        auto* cam = new voCameraModifier1; // the key in the record takes it
        cam->Read(&in, fMgr);
        if (atEnd)
            *atEnd = in.AtEnd();
        return cam;
    }
    static void Rule(Rec& rec, float base) {
        for (int i = 0; i < 6; ++i)
            rec.F32(base + static_cast<float>(i));
    }
};

TEST_F(CameraModTest, RecordRoundTripsAndLinksBrainAndMessagesByReference) {
    const voKey camKey = fMgr->AddKey("Cam", voCameraModifier1::Index());
    const voKey brainKey = fMgr->AddKey("Brain", voCameraBrain1::Index());
    const voKey otherCam = fMgr->AddKey("OtherCam", voCameraModifier1::Index());
    const voKey senderKey = fMgr->AddKey("Sender");
    auto* receiver = fMgr->AddLoaded<test::RecordingReceiver>("Door");

    crRef<voAnimCmdMsg> anim(new voAnimCmdMsg, crStealRef);
    anim->SetCmd(voAnimCmdMsg::kContinue);
    anim->AddReceiver(receiver->GetKey());
    anim->SetSender(senderKey);
    crRef<voCameraMsg> keyFrame(new voCameraMsg, crStealRef);
    keyFrame->SetCmd(voCameraMsg::kAddFOVKeyframe);
    keyFrame->GetConfig().fFOVw = 70.f;

    Rec rec(fMgr);
    rec.Key(camKey).Key(brainKey).U32(2);
    rec.Key(otherCam).U8(1).U8(0).U8(1);
    Rule(rec, 1.f);
    rec.NoKey().U8(0).U8(1).U8(0);
    Rule(rec, 10.f);
    rec.F32(50.f).F32(40.f);
    rec.U32(1).Raw(CreatableBytes(anim.Get())).Key(senderKey);
    rec.U32(1).Raw(CreatableBytes(keyFrame.Get()));
    rec.U8(1).U8(1).U8(0).U8(1);

    bool atEnd = false;
    voCameraModifier1* cam = ReadCamera(rec.Get(), &atEnd);
    EXPECT_TRUE(atEnd);
    ASSERT_EQ(cam->GetNumTrans(), 2u);
    EXPECT_EQ(cam->GetTrans(0).fTransTo, otherCam);
    EXPECT_TRUE(cam->GetTrans(0).fCutPos && !cam->GetTrans(0).fCutPOA && cam->GetTrans(0).fIgnore);
    EXPECT_EQ(cam->GetTrans(0).fVelocity, 1.f);
    EXPECT_EQ(cam->GetTrans(0).fPOADecel, 6.f);
    EXPECT_FALSE(cam->GetTrans(1).fTransTo);
    EXPECT_EQ(std::make_pair(cam->GetFOVw(), cam->GetFOVh()), std::make_pair(50.f, 40.f));
    ASSERT_EQ(cam->GetNumFOVInstructions(), 1u);
    EXPECT_EQ(cam->GetFOVInstruction(0)->GetConfig().fFOVw, 70.f);
    EXPECT_TRUE(cam->GetAnimated());

    // The brain arrives later; the camera then writes what it read.
    EXPECT_EQ(cam->GetBrain(), nullptr);
    auto* brain = new voCameraBrain1;
    fMgr->Load(brainKey, brain);
    EXPECT_EQ(cam->GetBrain(), brain);
    EXPECT_EQ(brain->GetCamera(), cam);
    EXPECT_EQ(Record(cam), rec.Get());

    // So does the stored message's sender, which lets the message go.

    EXPECT_EQ(receiver->Count(voAnimCmdMsg::Index()), 0u);
    fMgr->Load(senderKey, new test::RecordingReceiver);
    EXPECT_EQ(receiver->Count(voAnimCmdMsg::Index()), 1u);
    EXPECT_EQ(cam->GetMessage(0), nullptr); // sent once, its place emptied
}

TEST_F(CameraModTest, ACameraWithoutBrainReadsBackWithoutOne) {
    voKey key;
    auto* cam = fMgr->AddLoaded<voCameraModifier1>("Cam", &key);
    const std::vector<uint8_t> bytes = Record(cam);
    Rec expected(fMgr);
    expected.Key(key).NoKey().U32(0).F32(45.f).F32(33.75f).U32(0).U32(0).U8(0).U8(0).U8(0).U8(0);
    EXPECT_EQ(bytes, expected.Get());
    fMgr->UnloadAll();
    voCameraModifier1* back = ReadCamera(bytes);
    EXPECT_EQ(back->GetBrain(), nullptr);
    EXPECT_EQ(Record(back), bytes);
}

// Counts that the bytes left cannot hold are refused before anything is
// sized by them; so are records cut short.
TEST_F(CameraModTest, CountsBeyondTheBytesLeftAreRefused) {
    const voKey camKey = fMgr->AddKey("Cam", voCameraModifier1::Index());
    auto head = [&] { return Rec(fMgr).Key(camKey).NoKey(); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"rules", head().U32(0x40000000).Get()});
    cases.push_back({"rule cut short", head().U32(1).NoKey().U8(1).F32(2.f).Get()});
    cases.push_back({"messages", head().U32(0).F32(45).F32(30).U32(0xFFFFFFFF).Get()});
    cases.push_back(
        {"key frames", head().U32(0).F32(45).F32(30).U32(0).U32(100000).U8(0).U8(0).Get()});
    cases.push_back({"flags", head().U32(0).F32(45).F32(30).U32(0).U32(0).U8(1).Get()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = test::RefusalLines().size();
        voCameraModifier1* cam = ReadCamera(c.bytes);
        EXPECT_EQ(test::RefusalLines().size(), before + 1);
        EXPECT_EQ(cam->GetNumTrans(), 0u);
        EXPECT_EQ(cam->GetNumMessages(), 0u);
        EXPECT_EQ(cam->GetNumFOVInstructions(), 0u);
        fMgr->UnloadAll();
    }
}

TEST_F(CameraModTest, PushAndPopOfAnAnimatedCameraCommandItsAnimation) {
    auto* obj = Place("CamObj", 0, 0, 0);
    auto* log = fMgr->AddLoaded<AnimLog>("AnimLog");
    LinkModifier(obj, log);
    auto* cam = MakeCamera("Cam");
    LinkModifier(obj, cam);
    cam->SetAnimated(true);
    cam->SetAnimOnPushPop(true, true, true);

    cam->Push(false);
    EXPECT_EQ(log->fCmds, std::vector<int>{voAnimCmdMsg::kRunForward});
    log->fCmds.clear();
    cam->Pop();
    EXPECT_EQ(log->fCmds, (std::vector<int>{voAnimCmdMsg::kStop, voAnimCmdMsg::kGoToBegin}));

    // Not animated: neither sends anything.
    log->fCmds.clear();
    cam->SetAnimated(false);
    cam->Push(false);
    cam->Pop();
    EXPECT_TRUE(log->fCmds.empty());
}

TEST_F(CameraModTest, KeyFramesAreStoredAndEventsStartThem) {
    voCameraBrain1* brain = nullptr;
    auto* cam = MakeCamera("Cam", &brain);

    auto* both = new voCameraMsg;
    both->SetCmd(voCameraMsg::kAddFOVKeyframe);
    both->SetCmd(voCameraMsg::kSetAnimated);
    both->GetConfig().fFOVw = 60.f;
    both->GetConfig().fFOVh = 45.f;
    both->GetConfig().fAccel = 3.f; // the key frame's time
    both->Send(cam->GetKey());
    EXPECT_EQ(cam->GetNumFOVInstructions(), 1u);
    EXPECT_FALSE(cam->GetAnimated());

    auto* animated = new voCameraMsg;
    animated->SetCmd(voCameraMsg::kSetAnimated);
    animated->Send(cam->GetKey());
    EXPECT_TRUE(cam->GetAnimated());

    for (int16_t index : {int16_t(1), int16_t(-1)}) {
        auto* outside = new voEventCallbackMsg;
        outside->SetIndex(index);
        outside->Send(cam->GetKey());
    }
    EXPECT_FALSE(brain->HasFlag(voCameraBrain1::kAnimateFOV));

    auto* event = new voEventCallbackMsg;
    event->SetIndex(0);
    event->SetEventTime(1.f);
    event->Send(cam->GetKey());
    EXPECT_TRUE(brain->HasFlag(voCameraBrain1::kAnimateFOV));
    EXPECT_EQ(brain->GetFOVhGoal(), 45.f);
    // Over |3 - 1| seconds.
    EXPECT_FLOAT_EQ(brain->GetFOVwAnimRate(), (60.f - 45.f) / 2.f);
}

TEST_F(CameraModTest, AnimationCommandsWaitInTheQueueAddressedToTheCamera) {
    auto* cam = MakeCamera("Cam");
    auto* anim = new voAnimCmdMsg;
    anim->AddReceiver(fMgr->AddKey("Elsewhere"));
    anim->Send(cam->GetKey());
    ASSERT_EQ(cam->GetNumMessages(), 1u);
    voMessage* queued = cam->GetMessage(0);
    ASSERT_EQ(queued->GetNumReceivers(), 1u);
    EXPECT_EQ(queued->GetReceiver(0), cam->GetKey());
}

// The subject stands on a platform with a physics world of its own. A
// camera whose brain does not move it (speeds 0) keeps its place relative
// to the platform as the platform moves.
TEST_F(CameraModTest, ASubjectOnAMovingSubworldCarriesItsCamera) {
    voVirtualCam1::fUseAccelOverride = false;
    auto* platform = Place("Platform", 1, 0, 0);
    auto* subject = Place("Subject", 1, 0, 0);
    auto* sim = fMgr->AddLoaded<voSimulationInterface>("SubjectSim");
    LinkInterface(subject, sim);
    auto* phys = fMgr->AddLoaded<SubworldPhysical>("SubjectPhysical");
    phys->fWorld = platform->GetKey();
    fMgr->AddViaNotify(
        phys->GetKey(),
        new voIntRefMsg(sim->GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kPhysical, 0),
        voRefFlags::kActiveRef);
    ASSERT_EQ(sim->GetPhysical(), phys);

    voCameraBrain1* brain = nullptr;
    auto* cam = MakeCamera("Cam", &brain);
    for (auto set : {&voCameraBrain1::SetVelocity, &voCameraBrain1::SetAccel,
                     &voCameraBrain1::SetDecel, &voCameraBrain1::SetPOAVelocity,
                     &voCameraBrain1::SetPOAAccel, &voCameraBrain1::SetPOADecel})
        (brain->*set)(0.f);
    brain->SetSubject(subject);
    fVCam->AddCameraToStack(cam);
    cam->SetFrom(crPoint3(10, 0, 0));
    cam->SetAt(crPoint3(1, 0, 0));

    Frame();
    EXPECT_TRUE(cam->GetInSubLastUpdate());
    EXPECT_EQ(cam->GetFrom(), crPoint3(10, 0, 0));
    EXPECT_EQ(cam->GetLastSubPos(), crPoint3(9, 0, 0)); // in the platform's frame

    MoveTo(platform, 6, 0, 2);
    Frame();
    EXPECT_EQ(cam->GetFrom(), crPoint3(15, 0, 2));
    EXPECT_EQ(cam->GetAt(), crPoint3(6, 0, 2));

    // Told to ignore the subworld, the camera stays where it is.
    brain->SetFlag(voCameraBrain1::kIgnoreSubworldMovement);
    MoveTo(platform, 0, 0, 0);
    Frame();
    EXPECT_EQ(cam->GetFrom(), crPoint3(15, 0, 2));
}

TEST_F(CameraModTest, AnUnloadedSubworldHoldsTheBrainStill) {
    auto* subject = Place("Subject", 0, 0, 0);
    auto* sim = fMgr->AddLoaded<voSimulationInterface>("SubjectSim");
    LinkInterface(subject, sim);
    auto* phys = fMgr->AddLoaded<SubworldPhysical>("SubjectPhysical");
    phys->fWorld = fMgr->AddKey("NotLoadedPlatform");
    sim->SetPhysical(phys);
    voCameraBrain1* brain = nullptr;
    auto* cam = MakeCamera("Cam", &brain);
    brain->SetSubject(subject);
    brain->SetGoal(crPoint3(3, 3, 3));
    cam->Update();
    EXPECT_EQ(cam->GetFrom(), crPoint3(0, 0, 0));
    sim->SetPhysical(nullptr);
}

TEST_F(CameraModTest, LoadedCamerasListTheirObjectsWhileTheyLive) {
    auto* obj = Place("CamObj", 0, 0, 0);
    auto* cam = MakeCamera("Cam");
    LinkModifier(obj, cam);
    EXPECT_EQ(fVCam->GetCamerasLoaded(), std::vector<voSceneObject*>{obj});
    test::Imp(obj->GetKey())->UnRegister(); // the object goes
    EXPECT_TRUE(fVCam->GetCamerasLoaded().empty());
}

// Entries of the wrong kind are kept as empty places; a keyed object read
// there is let go and leaves its key empty, and callbacks and events naming
// an empty place do nothing.
TEST_F(CameraModTest, EntriesOfTheWrongKindAreEmptyPlaces) {
    const voKey camKey = fMgr->AddKey("Cam", voCameraModifier1::Index());
    const voKey strayKey = fMgr->AddKey("StrayBrain", voCameraBrain1::Index());
    const voKey senderKey = fMgr->AddKey("Sender");
    crRef<voCameraBrain1> stray(new voCameraBrain1, crStealRef);
    crRAMStream strayRecord;
    fMgr->WriteCreatable(&strayRecord, stray.Get());
    std::vector<uint8_t> strayBytes = test::StreamBytes(strayRecord);
    // The written brain has no key; give the record one.
    Rec strayRec(fMgr);
    strayRec.U16(voCameraBrain1::Index()).Key(strayKey);
    strayRec.Raw(std::vector<uint8_t>(strayBytes.begin() + 3, strayBytes.end()));
    crRef<voAnimCmdMsg> anim(new voAnimCmdMsg, crStealRef);

    Rec rec(fMgr);
    rec.Key(camKey).NoKey().U32(0).F32(45.f).F32(33.75f);
    rec.U32(1).Raw(strayRec.Get()).Key(senderKey);
    rec.U32(1).Raw(CreatableBytes(anim.Get()));
    rec.U8(0).U8(0).U8(0).U8(0);
    bool atEnd = false;
    voCameraModifier1* cam = ReadCamera(rec.Get(), &atEnd);
    EXPECT_TRUE(atEnd);
    ASSERT_EQ(cam->GetNumMessages(), 1u);
    EXPECT_EQ(cam->GetMessage(0), nullptr);
    ASSERT_EQ(cam->GetNumFOVInstructions(), 1u);
    EXPECT_EQ(cam->GetFOVInstruction(0), nullptr);
    EXPECT_EQ(strayKey->ObjectIsLoaded(), nullptr);

    auto* brain = fMgr->AddLoaded<voCameraBrain1>("Brain");
    cam->SetBrain(brain);
    fMgr->Load(senderKey, new test::RecordingReceiver); // callback to an empty place
    auto* event = new voEventCallbackMsg;
    event->SetIndex(0);
    event->Send(cam->GetKey());
    EXPECT_FALSE(brain->HasFlag(voCameraBrain1::kAnimateFOV));
}

// A subject without a subworld physical of its own that is an avatar rides
// in its physical controller's subworld.
TEST_F(CameraModTest, AnAvatarSubjectRidesInItsControllersSubworld) {
    voVirtualCam1::fUseAccelOverride = false;
    auto* platform = Place("Platform", 1, 0, 0);
    auto* subject = Place("Subject", 1, 0, 0);
    TestAvatarMgr avatars;
    crRef<TestAvatar> avatar(new TestAvatar, crStealRef);
    avatar->fObject = subject->GetKey();
    avatar->fSubworld = platform->GetKey();
    avatars.fAvatars.push_back(avatar.Get());

    voCameraBrain1* brain = nullptr;
    auto* cam = MakeCamera("Cam", &brain);
    for (auto set : {&voCameraBrain1::SetVelocity, &voCameraBrain1::SetAccel,
                     &voCameraBrain1::SetDecel, &voCameraBrain1::SetPOAVelocity,
                     &voCameraBrain1::SetPOAAccel, &voCameraBrain1::SetPOADecel})
        (brain->*set)(0.f);
    brain->SetSubject(subject);
    fVCam->AddCameraToStack(cam);
    cam->SetFrom(crPoint3(10, 0, 0));
    cam->SetAt(crPoint3(1, 0, 0));
    Frame();
    MoveTo(platform, 1, 4, 0);
    Frame();
    EXPECT_EQ(cam->GetFrom(), crPoint3(10, 4, 0));

    // Without a subworld the camera stays put and leaves the subworld.
    avatar->fSubworld = voKey();
    MoveTo(platform, 1, 8, 0);
    Frame();
    EXPECT_EQ(cam->GetFrom(), crPoint3(10, 4, 0));
    EXPECT_FALSE(cam->GetInSubLastUpdate());
    avatar->fObject = voKey();
}

} // namespace
