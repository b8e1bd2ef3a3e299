// The avatar and first-person brains: the camera's place in the subject's
// frame, the panic speed when far behind, pulling in front of an obstacle and
// fading the avatar once when too close, rising above a falling avatar, the
// player's pull on the offset, the record, and the first-person camera at the
// avatar's eyes.
#include "CameraTestSupport.h"

#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vfCamera/voCameraBrain1_Avatar.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voRefMsg.h"
#include "vnTimer/crTimer.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voLOSRequestMsg.h"

#include <vector>

namespace {

using namespace camtest;

class AvatarBrainTest : public CameraFixture {
protected:
    // A third-person camera in control at the origin, following a subject at
    // (0, 0, 0) whose forward axis is +Y.
    voCameraBrain1_Avatar* Third(const crVector3& offset) {
        auto* cam = fMgr->AddLoaded<CountingCamera>("Third");
        fBrain = fMgr->AddLoaded<voCameraBrain1_Avatar>("ThirdBrain");
        cam->SetBrain(fBrain);
        fVCam->AddCameraToStack(cam);
        cam->SetFrom(crPoint3(0, 0, 0));
        fSubject = Place("Avatar", 0, 0, 0);
        fBrain->SetSubject(fSubject);
        fBrain->SetOffset(offset);
        fFades = fMgr->AddLoaded<test::RecordingReceiver>("FadeWatcher");
        fMgr->GetDispatch()->RegisterForExactType(voCameraTargetFadeMsg::Index(), fFades->GetKey());
        return fBrain;
    }
    void Hit(const crPoint3& at, const crVector3& normal, bool noHit = false) {
        crRef<voLOSHitMsg> hit(new voLOSHitMsg, crStealRef);
        hit->fHitPoint = at;
        hit->fNormal = normal;
        hit->fNoHit = noHit;
        fBrain->MsgReceive(hit.Get());
    }
    void Step(double dt = 0.2) {
        fClock.Advance(dt);
        fBrain->Update();
    }
    voCameraBrain1_Avatar* fBrain = nullptr;
    voSceneObject* fSubject = nullptr;
    test::RecordingReceiver* fFades = nullptr;
};

TEST_F(AvatarBrainTest, TheGoalSitsInTheSubjectsFrameAndFarBehindMeansPanic) {
    Third(crVector3(0, 15, 10));
    // |offset| is about 18.03: 37 units away is beyond twice that, 36 is not.
    struct Case {
        crPoint3 from;
        bool panic;
    };
    for (const Case& c :
         {Case{{0, 15, 10}, false}, Case{{0, 15, 10 + 37}, true}, Case{{0, 15, 10 + 36}, false}}) {
        fBrain->GetCamera()->SetFrom(c.from);
        fBrain->CalculatePosition();
        EXPECT_EQ(fBrain->GetGoal(), crPoint3(0, 15, 10));
        EXPECT_EQ(fBrain->HasFlag(voCameraBrain1::kPanicVelocity), c.panic) << c.from.fZ;
    }
    // World-space offsets ignore the subject's turn.
    crMatrix44 turn;
    turn.SetRotate(2, 3.14159265f / 2);
    crMatrix44 inv;
    turn.GetInverse(&inv);
    fSubject->GetVolatileCoordinateInterface()->SetTransform(turn, inv);
    fSubject->GetVolatileCoordinateInterface()->FlushTransform();
    fBrain->CalculatePosition();
    EXPECT_NEAR(std::fabs(fBrain->GetGoal().fX), 15.f, 1e-4f);
    fBrain->SetFlag(voCameraBrain1::kWorldspacePos);
    fBrain->CalculatePosition();
    EXPECT_EQ(fBrain->GetGoal(), crPoint3(0, 15, 10));
}

TEST_F(AvatarBrainTest, AnObstacleCloseToThePointLookedAtFadesTheAvatarOnce) {
    Third(crVector3(0, -10, 0));
    fBrain->GetCamera()->SetFrom(crPoint3(0, -3, 0));
    // Obstacle 3 units from the subject, normal toward it.
    Hit(crPoint3(0, -3.5f, 0), crVector3(0, 1, 0));
    for (int i = 0; i < 3; ++i) {
        fBrain->CalculatePosition();
        EXPECT_EQ(fBrain->GetGoal(), crPoint3(0, -3, 0));
        EXPECT_TRUE(fBrain->GetFaded());
    }
    ASSERT_EQ(fFades->Count(voCameraTargetFadeMsg::Index()), 1u);
    // Clear again: the avatar fades back in.
    Hit(crPoint3(), crVector3(), true);
    fBrain->CalculatePosition();
    EXPECT_FALSE(fBrain->GetFaded());
    EXPECT_EQ(fFades->Count(voCameraTargetFadeMsg::Index()), 2u);
}

// Only the camera on top of the stack that keeps its line of sight asks the
// physics each frame, from the point looked at to the goal.
TEST_F(AvatarBrainTest, TheTopCameraAsksForItsLineOfSight) {
    auto* los = new test::RecordingReceiver;
    fMgr->Load(fMgr->AddKey(voUoid(kLOSObject_KEY)), los);
    Third(crVector3(0, -10, 2));
    fBrain->SetPOAOffset(crVector3(0, 0, 1));
    fBrain->CalculatePosition();
    EXPECT_EQ(los->Count(voLOSRequestMsg::Index()), 0u);
    fBrain->SetFlag(voCameraBrain1::kMaintainLOS);
    for (int frame = 1; frame <= 2; ++frame) {
        fBrain->CalculatePosition();
        ASSERT_EQ(los->Count(voLOSRequestMsg::Index()), size_t(frame));
    }
    EXPECT_EQ(los->fReceived.back().fSender, fBrain->GetCamera()->GetKey());
}

TEST_F(AvatarBrainTest, AFallingAvatarLiftsTheCameraAQuarterSecondLater) {
    Third(crVector3(0, -10, 5));
    fBrain->SetFlag(voCameraBrain1::kVerticalWhenFalling);
    crRef<voAvatarBehaviorNotifyMsg> fall(new voAvatarBehaviorNotifyMsg, crStealRef);
    fall->fType = 0x2000;
    fall->state = true;
    fBrain->MsgReceive(fall.Get());
    EXPECT_TRUE(fBrain->HasFlag(voCameraBrain1::kBeginFalling));
    fBrain->Update(true); // no time has passed yet
    EXPECT_FALSE(fBrain->HasFlag(voCameraBrain1::kFalling));
    EXPECT_EQ(fBrain->GetGoal(), crPoint3(0, -10, 5));
    Step(0.3);
    EXPECT_TRUE(fBrain->HasFlag(voCameraBrain1::kFalling));
    EXPECT_TRUE(fVCam->HasFlag(voVirtualCam1::kFalling));
    EXPECT_EQ(fBrain->GetGoal(), crPoint3(0, 0.5f, 20));
    fall->state = false;
    fBrain->MsgReceive(fall.Get());
    EXPECT_FALSE(fBrain->HasFlag(voCameraBrain1::kFalling));
    EXPECT_FALSE(fVCam->HasFlag(voVirtualCam1::kFalling));
    fBrain->Update(true);
    EXPECT_EQ(fBrain->GetGoal(), crPoint3(0, -10, 5));
}

TEST_F(AvatarBrainTest, PullingTheOffsetStaysWithinATenthAndOne) {
    Third(crVector3(0, -10, 0));
    struct Case {
        float pct;
        float expect;
    };
    for (const Case& c :
         {Case{24.f, 0.99f}, Case{1e6f, 0.1f}, Case{-1e6f, 1.f}, Case{-24.f, 1.f}}) {
        crRef<voControlEventMsg> ctrl(new voControlEventMsg, crStealRef);
        ctrl->SetControlCode(B_CAMERA_ADJUST_OFFSET);
        ctrl->SetControlPct(c.pct);
        fBrain->SetOffsetPct(1.f);
        fBrain->MsgReceive(ctrl.Get());
        EXPECT_NEAR(fBrain->GetOffsetPct(), c.expect, 1e-6f) << c.pct;
    }
}

TEST_F(AvatarBrainTest, RecordRoundTripsAndAlwaysCutsThePointLookedAt) {
    voKey key = fMgr->AddKey("Avatar", voCameraBrain1_Avatar::Index());
    Rec rec(fMgr);
    rec.Key(key).Pt(0, 0, 1).NoKey().NoKey().Bits({0});
    for (int i = 0; i < 11; ++i)
        rec.F32(float(i));
    rec.Pt(1, -12, 4);
    auto* brain = new voCameraBrain1_Avatar; // the key in the record takes it
    crRAMStream in;
    test::Fill(in, rec.Get());
    brain->Read(&in, fMgr);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(brain->GetOffset(), crVector3(1, -12, 4));
    EXPECT_TRUE(brain->HasFlag(voCameraBrain1::kCutPOA));
    std::vector<uint8_t> written = Record(brain);
    EXPECT_EQ(written.size(), rec.Get().size());
    EXPECT_TRUE(std::equal(written.end() - 12, written.end(), rec.Get().end() - 12));
}

TEST_F(AvatarBrainTest, TheFirstPersonCameraSitsAtTheEyes) {
    // The first-person camera is the default camera under its fixed key.
    auto* cam = new CountingCamera;
    fMgr->Load(fMgr->AddKey(voUoid(kDefaultCameraMod1_KEY)), cam);
    auto* brain = fMgr->AddLoaded<voCameraBrain1_FirstPerson>("FirstBrain");
    cam->SetBrain(brain);
    auto* avatar = Place("Body", 5, 0, 0);
    auto* eyes = Place("fpcameraORIGIN", 5, 0, 6);
    LinkChild(avatar, eyes);
    crRef<voGenRefMsg> ref(
        new voGenRefMsg(brain->GetKey(), voRefMsg::kOnCreate, 0, voCameraBrain1::kRefSubject),
        crStealRef);
    ref->SetRef(avatar);
    brain->MsgReceive(ref.Get());
    EXPECT_EQ(brain->GetPosNode(), eyes);
    EXPECT_EQ(brain->GetOffset(), crVector3(0, 0, 0));
    EXPECT_EQ(brain->GetPOAOffset(), crVector3(0, -10, 0));
    brain->Update(true);
    EXPECT_EQ(cam->GetFrom(), crPoint3(5, 0, 6));
}

} // namespace
