// The camera brain: its record, how it moves its camera toward the goals
// (top speed, slowing near the goal, braking, the speed sets that take
// precedence), which cameras jump instead, and the field of view it animates.
#include "CameraTestSupport.h"

#include "support/RecordBytes.h"
#include "support/UserData.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnTimer/crTimer.h"
#include "voInputCore/voInputManager.h"
#include "voMessage/voInputEventMsg.h"

#include <tuple>
#include <vector>

namespace {

using namespace camtest;

// Pi / 180. The zoom test needs it to work out its expected widths on its own.
constexpr float kDegToRad = 0.017453292f;

// Only the camera on top of fVCam's stack travels at its brain's speeds; one that is not in
// control jumps to its goals. Tests that measure motion therefore start from Controlled, while
// tests of flags, references or messages use MakeCamera and leave the stack alone.
class BrainTest : public CameraFixture {
protected:
    // A camera in control, at the origin, whose brain aims at (d, 0, 0) with
    // no scene object to take other goals from.
    voCameraBrain1* Controlled(float d) {
        voCameraBrain1* brain = nullptr;
        fCam = MakeCamera("Cam", &brain);
        fVCam->AddCameraToStack(fCam);
        fCam->SetFrom(crPoint3(0.f, 0.f, 0.f));
        fCam->SetAt(crPoint3(0.f, 0.f, 0.f));
        brain->SetGoal(crPoint3(d, 0.f, 0.f));
        // The point looked at starts on its goal, so only the camera's position has a distance to
        // cover.
        brain->SetPOAGoal(crPoint3(0.f, 0.f, 0.f));
        return brain;
    }
    // Set by Controlled and null in tests that call MakeCamera themselves. After UnloadAll it must
    // not be used until Controlled has run again.
    CountingCamera* fCam = nullptr;
};

// The record holds the key, the offset of the point looked at, two references (the subject, then
// one left empty here), the flags and eleven floats.
TEST_F(BrainTest, RecordRoundTripsAndTakesItsSubjectByReference) {
    auto* subject = Place("Subject", 1, 2, 3);
    // The key must exist before the read, because the record names the brain by it. The brain is
    // then held by that key, which is why it is made below with a bare new.
    voKey brainKey = fMgr->AddKey("Brain", voCameraBrain1::Index());
    const uint32_t flags =
        (1u << voCameraBrain1::kZoomEnabled) | (1u << voCameraBrain1::kIgnoreSubworldMovement);
    // In record order: acceleration, deceleration and velocity of the camera, the same three for
    // the point looked at, the two pan limits, then zoom rate, minimum and maximum. No value
    // occurs twice, so two swapped fields would show.
    const std::vector<float> speeds = {1, 2, 3, 4, 5, 6, 0.5f, 0.25f, 10, 20, 60};
    Rec rec(fMgr);
    rec.Key(brainKey).Pt(0, 0, 5.5f).Key(subject->GetKey()).NoKey().Bits({flags});
    for (float v : speeds)
        rec.F32(v);

    auto* brain = new voCameraBrain1;
    crRAMStream in;
    test::Fill(in, rec.Get());
    brain->Read(&in, fMgr);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(brain->GetSubject(), subject);
    EXPECT_EQ(brain->GetPOAOffset(), crVector3(0, 0, 5.5f));
    EXPECT_TRUE(brain->HasFlag(voCameraBrain1::kZoomEnabled));
    EXPECT_EQ(std::make_tuple(brain->GetAccel(), brain->GetDecel(), brain->GetVelocity(),
                              brain->GetPOAAccel(), brain->GetPOADecel(), brain->GetPOAVelocity()),
              std::make_tuple(1.f, 2.f, 3.f, 4.f, 5.f, 6.f));
    EXPECT_EQ(std::make_tuple(brain->GetXPanLimit(), brain->GetZPanLimit(), brain->GetZoomRate(),
                              brain->GetZoomMin(), brain->GetZoomMax()),
              std::make_tuple(0.5f, 0.25f, 10.f, 20.f, 60.f));
    // Writing the brain back must give the same bytes, which also covers fields that have no check
    // above.
    EXPECT_EQ(Record(brain), rec.Get());
}

TEST_F(BrainTest, CutShortRecordsAreRefused) {
    voKey brainKey = fMgr->AddKey("Brain", voCameraBrain1::Index());
    Rec full(fMgr);
    full.Key(brainKey).Pt(1, 2, 3).NoKey().NoKey().Bits({0x20});
    // 7 differs from the 30 a new brain has as its velocity. The last cut spoils only the final
    // float, long after the velocity was read, so finding 30 there shows that no speed is stored
    // until the whole record is in.
    for (int i = 0; i < 11; ++i)
        full.F32(7.f);
    // The size of a record that holds nothing but the key; the cuts are counted from there. The
    // first ends inside the 12-byte point, the second passes the point and both empty references
    // and goes six bytes further, and the third lacks one byte of the last float.
    const size_t head = Rec(fMgr).Key(brainKey).Get().size();
    for (size_t cut : {head + 5, head + 12 + 2 + 6, full.Get().size() - 1}) {
        SCOPED_TRACE(cut);
        // The refusal lines add up over the process, so each cut is measured against the count
        // just before it.
        const size_t before = test::RefusalLines().size();
        std::vector<uint8_t> bytes(full.Get().begin(), full.Get().begin() + cut);
        crRAMStream in;
        test::Fill(in, bytes);
        // A new brain for each cut, released at the end of the pass, so nothing carries over from
        // the cut before.
        crRef<voCameraBrain1> brain(new voCameraBrain1, crStealRef);
        brain->Read(&in, fMgr);
        EXPECT_EQ(test::RefusalLines().size(), before + 1);
        // A refused record changes none of the speeds.
        EXPECT_EQ(brain->GetVelocity(), 30.f);
    }
}

// The distance moved in one 0.16 s frame from rest, without acceleration
// (a zero rate runs at the top speed at once), with fVelocity 20: the top
// speed falls within 5 units of the goal (16 at 3 units), and a move longer
// than the distance left lands on the goal.
TEST_F(BrainTest, TopSpeedFallsNearTheGoal) {
    // With the override on, the virtual camera's rates would replace the ones set on the brain.
    // TearDown restores the saved value.
    voVirtualCam1::fUseAccelOverride = false;
    struct Case {
        float d;
        float moved;
    };
    // With 20 as the velocity, the top speed drops by 2 for each unit inside 5: 18 at 4 units, 16
    // at 3. At 2 units the same slope gives 14, and 14 * 0.16 = 2.24 would overshoot, so the move
    // is cut to 2.
    for (const Case& c : std::vector<Case>{{10.f, 3.2f},
                                           {5.f, 3.2f},
                                           {4.f, 18.f * 0.16f},
                                           {3.f, 16.f * 0.16f},
                                           {2.f, 2.f},
                                           {0.05f, 0.05f}}) {
        SCOPED_TRACE(c.d);
        voCameraBrain1* brain = Controlled(c.d);
        brain->SetVelocity(20.f);
        brain->SetAccel(0.f);
        brain->SetDecel(0.f);
        Frame(0.16);
        EXPECT_NEAR(fCam->GetFrom().fX, c.moved, 1e-4f);
        EXPECT_EQ(fCam->GetFrom().fY, 0.f);
        // This drops the virtual camera along with the camera and brain. fVCam has to be replaced
        // at once, since Controlled and Frame both use it, and the new one needs its own name and
        // the render flag that SetUp gave the first.
        fMgr->UnloadAll();
        fVCam = fMgr->AddLoaded<voVirtualCam1>("VirtualCam2" + std::to_string(c.d));
        fVCam->SetFlag(voVirtualCam1::kRender);
    }
}

TEST_F(BrainTest, AcceleratesThenBrakesWithinTheBrakingDistance) {
    voVirtualCam1::fUseAccelOverride = false;
    voCameraBrain1* brain = Controlled(10.f);
    brain->SetVelocity(20.f);
    brain->SetAccel(100.f);
    brain->SetDecel(10.f);
    Frame(0.16); // from rest: 100 * 0.16
    // The speed is raised before the camera moves, so the first frame already covers 16 * 0.16 =
    // 2.56 units. 16 is still below the top speed of 20.
    EXPECT_NEAR(brain->GetCurCamSpeed(), 16.f, 1e-4f);
    EXPECT_NEAR(fCam->GetFrom().fX, 2.56f, 1e-4f);
    // 7.44 units left, braking distance 16^2 / 20 = 12.8: slows by 10 * 0.16.
    Frame(0.16);
    EXPECT_NEAR(brain->GetCurCamSpeed(), 14.4f, 1e-4f);
    // The reduced speed carries the whole frame: 14.4 * 0.16 = 2.304, which puts the camera at
    // 4.864.
    EXPECT_NEAR(fCam->GetFrom().fX, 2.56f + 14.4f * 0.16f, 1e-4f);
}

// Which speed set applies: falling, then the virtual camera's override, then
// panic, then running; a panic move is capped at 1000 per second.
TEST_F(BrainTest, SpeedSetsTakePrecedenceInOrder) {
    struct Case {
        const char* what;
        bool override;
        int flag; // -1: none
        float moved;
    };
    // The brain's own velocity of 10 would move the camera 1.6 units, and no case expects that, so
    // each result shows that another set was used. The override accelerates from rest at 50: speed
    // 8 after 0.16 s, 1.28 units moved. Falling does so at 20, for 0.512. Panic could cover 1000 *
    // 0.16 = 160 units and so lands on the goal at 30.
    const std::vector<Case> cases = {
        {"override", true, -1, 50.f * 0.16f * 0.16f},
        {"falling beats override", true, voCameraBrain1::kFalling, 20.f * 0.16f * 0.16f},
        {"panic", false, voCameraBrain1::kPanicVelocity, 30.f},
        {"running", false, voCameraBrain1::kRunning, 16.f * 0.16f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        voVirtualCam1::fUseAccelOverride = c.override;
        // 30 units is far enough that the slowing within 5 units of the goal plays no part.
        voCameraBrain1* brain = Controlled(30.f);
        brain->SetVelocity(10.f);
        brain->SetAccel(0.f);
        brain->SetDecel(0.f);
        if (c.flag >= 0)
            brain->SetFlag(c.flag);
        Frame(0.16);
        EXPECT_NEAR(fCam->GetFrom().fX, c.moved, 1e-3f);
        fMgr->UnloadAll();
        fVCam = fMgr->AddLoaded<voVirtualCam1>(std::string("VirtualCam-") + c.what);
        fVCam->SetFlag(voVirtualCam1::kRender);
    }
}

TEST_F(BrainTest, CamerasNotInControlJumpAndCutOnceClears) {
    voVirtualCam1::fUseAccelOverride = false;
    voCameraBrain1* brain = Controlled(10.f);
    // At one unit per second the camera could not cover the 10 units in a frame, so arriving there
    // can only be the cut.
    brain->SetVelocity(1.f);
    brain->SetFlag(voCameraBrain1::kCutPosOnce);
    // Updated directly, without Frame, so the clock does not move: a jump needs no elapsed time.
    fCam->Update();
    EXPECT_EQ(fCam->GetFrom(), crPoint3(10.f, 0.f, 0.f));
    EXPECT_FALSE(brain->HasFlag(voCameraBrain1::kCutPosOnce));

    // Another camera on top takes control: this one now jumps.
    voCameraBrain1* otherBrain = nullptr;
    auto* other = MakeCamera("Other", &otherBrain);
    fVCam->AddCameraToStack(other);
    // The one-time cut is already used up, so the jump of 60 units comes from the loss of control
    // alone.
    brain->SetGoal(crPoint3(-50.f, 0.f, 0.f));
    fCam->Update();
    EXPECT_EQ(fCam->GetFrom(), crPoint3(-50.f, 0.f, 0.f));
}

TEST_F(BrainTest, GoalsFollowTheSceneObjectAndTheSubject) {
    auto* camObj = Place("CamObj", 0, 0, 10);
    voCameraBrain1* brain = nullptr;
    auto* cam = MakeCamera("Cam", &brain);
    // Once attached to a scene object, the camera takes its position goal from that object, unlike
    // in Controlled, where the goal set by hand stays.
    LinkModifier(camObj, cam);
    // Taking the object: looks along its -Z axis, one unit away.
    EXPECT_EQ(cam->GetFrom(), crPoint3(0, 0, 10));
    EXPECT_EQ(cam->GetAt(), crPoint3(0, 0, 9));

    // Without a subject the point looked at also comes from the camera's object: 10 - 10 = 0 along
    // Z.
    brain->SetSubject(nullptr);
    cam->Update();
    EXPECT_EQ(brain->GetPOAGoal(), crPoint3(0, 0, 0)); // ten units along -Z

    auto* subject = Place("Subject", 4, 5, 0);
    brain->SetSubject(subject);
    // The subject moves only the point looked at, to its position plus this offset: (4, 5, 0) +
    // (0, 0, 6). The position goal stays with the camera's object.
    brain->SetPOAOffset(crVector3(0, 0, 6));
    cam->Update();
    EXPECT_EQ(brain->GetGoal(), crPoint3(0, 0, 10));
    EXPECT_EQ(brain->GetPOAGoal(), crPoint3(4, 5, 6));
    EXPECT_EQ(cam->GetAt(), crPoint3(4, 5, 6)); // not in control: jumps
}

TEST_F(BrainTest, ZoomWidthKeepsTheCameraProportion) {
    voCameraBrain1* brain = nullptr;
    auto* cam = MakeCamera("Cam", &brain);
    // The camera's own height gives its own width back.
    EXPECT_NEAR(brain->IMakeFOVwZoom(33.75f), 45.f, 1e-3f);
    for (float h : {20.f, 30.f, 60.f}) {
        SCOPED_TRACE(h);
        // The proportion kept is that of the tangents of the half angles, not of the angles: 22.5
        // and 16.875 are half of 45 and 33.75.
        const float ratio = std::tan(22.5f * kDegToRad) / std::tan(16.875f * kDegToRad);
        const float expected = 2.f * std::atan(std::tan(h * 0.5f * kDegToRad) * ratio) / kDegToRad;
        EXPECT_NEAR(brain->IMakeFOVwZoom(h), expected, 1e-3f);
    }
    // A wide camera (90 x 66.7) zoomed to a height of 30.
    cam->SetFOVw(90.f);
    cam->SetFOVh(66.7f);
    // tan(45) / tan(33.35) is about 1.52; times tan(15) = 0.268 this gives 0.407, the tangent of
    // 22.15 degrees, so the full width is about 44.3.
    EXPECT_NEAR(brain->IMakeFOVwZoom(30.f), 44.3f, 0.05f);
    cam->SetFOVw(45.f);
    cam->SetFOVh(33.75f);

    // Zooming in aims at the smallest height with the matching width.
    brain->SetZoomParams(10.f, 20.f, 60.f);
    auto* msg = new voCameraMsg;
    msg->SetCmd(voCameraMsg::kStartZoomIn);
    msg->Send(cam->GetKey());
    EXPECT_TRUE(brain->HasFlag(voCameraBrain1::kAnimateFOV));
    EXPECT_EQ(brain->GetFOVhGoal(), 20.f);
    EXPECT_NEAR(brain->GetFOVwGoal(), brain->IMakeFOVwZoom(20.f), 1e-5f);
    // The rate takes its sign from the direction: the goal of 20 lies below the current 33.75, so
    // the rate of 10 becomes -10.
    EXPECT_EQ(brain->GetFOVhAnimRate(), -10.f);

    auto* stop = new voCameraMsg;
    stop->SetCmd(voCameraMsg::kStopZoom);
    stop->Send(cam->GetKey());
    EXPECT_FALSE(brain->HasFlag(voCameraBrain1::kAnimateFOV));
}

TEST_F(BrainTest, FieldOfViewAnimatesToItsGoalAndReachesThePipelineSettings) {
    voCameraBrain1* brain = Controlled(0.f);
    // From 45 x 33.75 to 60 x 45 in one second: 15 degrees per second in width and 11.25 in
    // height.
    brain->SetFOVGoal(60.f, 45.f, 1.0);
    EXPECT_TRUE(brain->HasFlag(voCameraBrain1::kAnimateFOV));
    EXPECT_FLOAT_EQ(brain->GetFOVwAnimRate(), 15.f);
    EXPECT_FLOAT_EQ(brain->GetFOVhAnimRate(), 11.25f);
    Frame(0.5);
    EXPECT_NEAR(fCam->GetFOVw(), 52.5f, 1e-3f);
    EXPECT_NEAR(fCam->GetFOVh(), 39.375f, 1e-3f);
    EXPECT_NEAR(voVirtualCam1::fFOVw, 52.5f, 1e-3f); // the camera is in control
    // 1.1 s in all would carry the width to 61.5. The animation must stop exactly on the goal and
    // clear its flag.
    Frame(0.6);
    EXPECT_EQ(fCam->GetFOVw(), 60.f);
    EXPECT_EQ(fCam->GetFOVh(), 45.f);
    EXPECT_FALSE(brain->HasFlag(voCameraBrain1::kAnimateFOV));

    // A goal equal to the current one starts nothing.
    brain->SetFOVGoal(60.f, 45.f, 1.0);
    EXPECT_FALSE(brain->HasFlag(voCameraBrain1::kAnimateFOV));
}

TEST_F(BrainTest, ReferencesSetAndDropSubjectAndRail) {
    voCameraBrain1* brain = nullptr;
    MakeCamera("Cam", &brain);
    auto* subject = Place("Subject", 0, 0, 0);
    auto* rail = fMgr->AddLoaded<test::RecordingReceiver>("Rail");
    struct Case {
        int8_t type;
        uint8_t context;
        crKeyedObject* ref;
        bool hasSubject;
        bool hasRail;
    };
    // The cases run in order on one brain, and each builds on the state the last one left: the
    // subject set first must survive the rail's coming and going.
    const std::vector<Case> cases = {
        {voCameraBrain1::kRefSubject, voRefMsg::kOnRequest, subject, true, false},
        {voCameraBrain1::kRefRail, voRefMsg::kOnCreate, rail, true, true},
        {voCameraBrain1::kRefRail, voRefMsg::kOnDestroy, rail, true, false},
        {voCameraBrain1::kRefSubject, voRefMsg::kOnRemove, subject, false, false},
    };
    for (const Case& c : cases) {
        auto* ref = new voGenRefMsg(brain->GetKey(), c.context, 0, c.type);
        ref->SetRef(c.ref);
        ref->Send();
        EXPECT_EQ(brain->GetSubject() != nullptr, c.hasSubject);
        EXPECT_EQ(brain->GetRail() != nullptr, c.hasRail);
        // The rail flag has to follow the rail reference, both when it is set and when it is
        // dropped.
        EXPECT_EQ(brain->HasFlag(voCameraBrain1::kRailComponent), c.hasRail);
    }
}

TEST_F(BrainTest, AKeyFrameOfNoDurationEndsAtOnce) {
    voCameraBrain1* brain = Controlled(0.f);
    brain->SetFOVGoal(60.f, 45.f, 0.0);
    fClock.Advance(0.0); // a frame that takes no time
    // Makes sure that no time has passed. A rate times zero seconds moves nothing, so the goal can
    // only be reached by ending the animation outright.
    ASSERT_NEAR(crTimer::GetDelSysSeconds(), 0.f, 1e-6f);
    fCam->Update();
    EXPECT_EQ(fCam->GetFOVw(), 60.f);
    EXPECT_EQ(fCam->GetFOVh(), 45.f);
    EXPECT_FALSE(brain->HasFlag(voCameraBrain1::kAnimateFOV));
}

TEST_F(BrainTest, TheLocalPlayersPageGivesAndTakesTheSubject) {
    voCameraBrain1* brain = nullptr;
    MakeCamera("Cam", &brain);
    auto* player = Place("Player", 1, 2, 3);
    fNet->fLocalPlayer = player->GetKey();
    // The page is matched against the local player named above, for a brain that carries this
    // flag.
    brain->SetFlag(voCameraBrain1::kFollowLocalAvatar);

    // Sends straight to the brain's key, so this test does not depend on the brain being
    // registered for the message.
    auto page = [&](const voKey& who, bool unload) {
        auto* msg = new voPlayerPageMsg;
        msg->fPlayer = who;
        msg->fUnload = unload;
        msg->Send(brain->GetKey());
    };
    page(fMgr->AddKey("SomeoneElse"), false);
    EXPECT_EQ(brain->GetSubject(), nullptr);
    page(player->GetKey(), false);
    EXPECT_EQ(brain->GetSubject(), player);
    // Both cuts are requested so that the camera jumps to its new subject instead of travelling
    // there.
    EXPECT_TRUE(brain->HasFlag(voCameraBrain1::kCutPosOnce));
    EXPECT_TRUE(brain->HasFlag(voCameraBrain1::kCutPOAOnce));
    page(player->GetKey(), true);
    EXPECT_EQ(brain->GetSubject(), nullptr);
}

TEST_F(BrainTest, ControlsHoldMoveFlagsAndZoomWhenEnabled) {
    voCameraBrain1* brain = nullptr;
    auto* cam = MakeCamera("Cam", &brain);
    brain->SetZoomParams(10.f, 20.f, 60.f);
    auto control = [&](int code, bool on) {
        auto* msg = new voControlEventMsg;
        msg->SetControlCode(code);
        msg->SetControlActivated(on);
        msg->Send(cam->GetKey());
    };
    control(B_CAMERA_ZOOM_IN, true);
    // The held control is recorded even while zooming is disabled; only the animation depends on
    // the zoom flag.
    EXPECT_TRUE(brain->HasMoveFlag(B_CAMERA_ZOOM_IN));
    EXPECT_FALSE(brain->HasFlag(voCameraBrain1::kAnimateFOV)); // zoom not enabled

    brain->SetFlag(voCameraBrain1::kZoomEnabled);
    control(B_CAMERA_ZOOM_OUT, true);
    EXPECT_TRUE(brain->HasFlag(voCameraBrain1::kAnimateFOV));
    EXPECT_EQ(brain->GetFOVhGoal(), 60.f);
    control(B_CAMERA_ZOOM_OUT, false);
    EXPECT_FALSE(brain->HasFlag(voCameraBrain1::kAnimateFOV));
    // Re-centring aims between the two, from above here: zooming in.
    cam->SetFOVh(50.f);
    control(B_CAMERA_RECENTER, true);
    // Halfway between the limits: (20 + 60) / 2 = 40. Coming from 50, the rate is negative.
    EXPECT_EQ(brain->GetFOVhGoal(), 40.f);
    EXPECT_EQ(brain->GetFOVhAnimRate(), -10.f);

    // Free look asks the input manager to recentre the mouse and lets go.
    const bool before = voInputManager::RecenterMouse();
    control(S_SET_FREELOOK, true);
    EXPECT_TRUE(voInputManager::RecenterMouse());
    control(S_SET_FREELOOK, false);
    EXPECT_EQ(voInputManager::RecenterMouse(), before);
    // Set by hand, without a control message, so that Pop itself has to clear it.
    brain->SetMoveFlag(S_SET_FREELOOK);
    brain->Pop();
    EXPECT_FALSE(brain->HasMoveFlag(S_SET_FREELOOK));
}

TEST_F(BrainTest, ABrainReadToFollowTheLocalAvatarListensForItsPage) {
    const voKey brainKey = fMgr->AddKey("Brain", voCameraBrain1::Index());
    Rec rec(fMgr);
    rec.Key(brainKey).Pt(0, 0, 0).NoKey().NoKey().Bits({1u << voCameraBrain1::kFollowLocalAvatar});
    for (int i = 0; i < 11; ++i)
        rec.F32(1.f);
    // Others may already be registered for this message, so the test looks for exactly one more
    // after the read.
    const size_t before = fMgr->GetDispatch()->GetNumRegistered(voPlayerPageMsg::Index());
    auto* brain = new voCameraBrain1; // the key in the record takes it
    crRAMStream in;
    test::Fill(in, rec.Get());
    brain->Read(&in, fMgr);
    EXPECT_EQ(fMgr->GetDispatch()->GetNumRegistered(voPlayerPageMsg::Index()), before + 1);
    EXPECT_EQ(Record(brain), rec.Get());
}

} // namespace
