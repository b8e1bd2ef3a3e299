// The drive camera's brain: it flies at most 0.01 s of movement per frame
// along its own axes, turns by mouse movement while ignoring the echo of a
// re-centred cursor, and asks for the mouse to stay centred while in control.
#include "CameraTestSupport.h"

#include "vfCamera/voCameraBrain1_Drive.h"
#include "vnInputCore/voControlEventCodes.h"
#include "voInputCore/voInputManager.h"
#include "voMessage/voInputEventMsg.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using namespace camtest;

class DriveBrainTest : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        fSaved = {voCameraBrain1_Drive::fAcceleration, voCameraBrain1_Drive::fDeceleration,
                  voCameraBrain1_Drive::fMaxVelocity, voCameraBrain1_Drive::fTurnRate};
        voVirtualCam1::fUseAccelOverride = false;
    }
    void TearDown() override {
        voCameraBrain1_Drive::fAcceleration = fSaved[0];
        voCameraBrain1_Drive::fDeceleration = fSaved[1];
        voCameraBrain1_Drive::fMaxVelocity = fSaved[2];
        voCameraBrain1_Drive::fTurnRate = fSaved[3];
        CameraFixture::TearDown();
    }
    // A drive camera at the origin looking along +Y.
    voCameraBrain1_Drive* Drive(const std::string& name = "Drive") {
        auto* cam = fMgr->AddLoaded<CountingCamera>(name);
        auto* brain = fMgr->AddLoaded<voCameraBrain1_Drive>(name + "Brain");
        cam->SetBrain(brain);
        cam->SetFrom(crPoint3(0, 0, 0));
        brain->SetGoal(crPoint3(0, 0, 0));
        brain->SetPOAGoal(crPoint3(0, 10, 0));
        return brain;
    }
    static void Mouse(voCameraBrain1_Drive* brain, float dx, float dy) {
        crRef<voMouseEventMsg> msg(new voMouseEventMsg, crStealRef);
        msg->SetDX(dx);
        msg->SetDY(dy);
        brain->MsgReceive(msg.Get());
    }
    std::vector<float> fSaved;
};

// Whatever the frame's length, one update moves 0.01 s at the top speed
// (ten times that with the fast modifier) toward the point looked at.
TEST_F(DriveBrainTest, AdvancesAHundredthOfASecondPerFrame) {
    struct Case {
        double frame;
        bool fast;
        float moved;
    };
    const std::vector<Case> cases = {
        {1.0 / 60, false, 1.f}, {0.2, false, 1.f}, {1.0, false, 1.f}, {0.2, true, 10.f}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << (c.fast ? " fast" : ""));
        voCameraBrain1_Drive* brain = Drive("Drive" + std::to_string(n++));
        brain->SetMoveFlag(B_CAMERA_MOVE_FORWARD);
        brain->SetMoveFlag(B_CONTROL_MODIFIER_FAST, c.fast);
        // A second of frames lets the timer's smoothing settle on the rate.
        const int frames = static_cast<int>(std::lround(1.0 / c.frame)) + 1;
        crPoint3 before;
        for (int i = 0; i < frames; ++i) {
            before = brain->GetCamera()->GetFrom();
            fClock.Advance(c.frame);
            brain->Update();
        }
        const crPoint3 from = brain->GetCamera()->GetFrom();
        EXPECT_NEAR(from.fX, 0.f, 1e-4f);
        EXPECT_NEAR(from.fY - before.fY, c.moved, 1e-3f);
        EXPECT_NEAR(from.fZ, 0.f, 1e-4f);
        // It keeps looking two units ahead, upright.
        EXPECT_NEAR(Dist(brain->GetCamera()->GetAt(), from + crVector3(0, 2, 0)), 0.f, 1e-3f);
        EXPECT_NEAR(brain->GetUp().fZ * brain->GetUp().fZ, 1.f, 1e-4f);
    }
}

TEST_F(DriveBrainTest, SpeedControlsChangeTheSharedSettingsButNeverBelowZero) {
    voCameraBrain1_Drive* brain = Drive();
    voCameraBrain1_Drive::fMaxVelocity = 0.02f;
    brain->SetMoveFlag(B_CAMERA_DRIVE_SPEED_DOWN);
    fClock.Advance(0.2);
    brain->Update();
    EXPECT_EQ(voCameraBrain1_Drive::fMaxVelocity, 0.f);
    EXPECT_NEAR(voCameraBrain1_Drive::fAcceleration, 200.f - 0.05f, 1e-4f);
    brain->SetMoveFlag(B_CAMERA_DRIVE_SPEED_DOWN, false);
    brain->SetMoveFlag(B_CAMERA_DRIVE_SPEED_UP);
    fClock.Advance(0.2);
    brain->Update();
    EXPECT_NEAR(voCameraBrain1_Drive::fMaxVelocity, 0.05f, 1e-5f);
    // The virtual camera's override sets the top speed.
    voVirtualCam1::fUseAccelOverride = true;
    fClock.Advance(0.2);
    brain->Update();
    EXPECT_EQ(voCameraBrain1_Drive::fMaxVelocity, voVirtualCam1::fVel);
}

// Each sequence of mouse movements and the turns it leaves held.
TEST_F(DriveBrainTest, MouseTurnsAndIgnoresTheEchoOfAJump) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> moves;
        std::vector<int> held;
    };
    const std::vector<Case> cases = {
        {"right", {{-0.1f, 0}}, {B_CAMERA_ROTATE_RIGHT}},
        {"left", {{0.1f, 0}}, {B_CAMERA_ROTATE_LEFT}},
        {"down", {{0, 0.1f}}, {B_CAMERA_ROTATE_DOWN}},
        {"up", {{0, -0.1f}}, {B_CAMERA_ROTATE_UP}},
        {"a sideways turn wins", {{0.1f, 0.1f}}, {B_CAMERA_ROTATE_LEFT}},
        {"a jump is no turn", {{0.5f, 0}, {0, 0.5f}}, {}},
        {"after a sideways jump one vertical move is ignored", {{0.5f, 0}, {0, 0.1f}}, {}},
        {"then the next one turns", {{0.5f, 0}, {0, 0.1f}, {0, 0.1f}}, {B_CAMERA_ROTATE_DOWN}},
        {"a still vertical lets sideways turn", {{0.5f, 0}, {0.1f, 0}}, {B_CAMERA_ROTATE_LEFT}},
        {"after a vertical jump one sideways move is ignored", {{0, 0.5f}, {0.1f, 0}}, {}},
        {"then the next one turns", {{0, 0.5f}, {0.1f, 0}, {0.1f, 0}}, {B_CAMERA_ROTATE_LEFT}},
    };
    const std::vector<int> turns = {B_CAMERA_ROTATE_RIGHT, B_CAMERA_ROTATE_LEFT, B_CAMERA_ROTATE_UP,
                                    B_CAMERA_ROTATE_DOWN};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        voCameraBrain1_Drive* brain = Drive("Drive" + std::to_string(n++));
        for (auto [dx, dy] : c.moves)
            Mouse(brain, dx, dy);
        for (int code : turns) {
            const bool want = std::find(c.held.begin(), c.held.end(), code) != c.held.end();
            EXPECT_EQ(brain->HasMoveFlag(code), want) << code;
        }
    }
}

// A sideways mouse movement of 0.1 at turning rate 100 turns the camera by
// 100 x 0.01 x 0.1 = 0.1 radian about the vertical in one frame, a quarter
// of that with the fast modifier; the turn is used up.
TEST_F(DriveBrainTest, TurnsByTheMouseDeltaAtItsRate) {
    int n = 0;
    for (auto [fast, angle] : {std::pair{false, 0.1f}, std::pair{true, 0.025f}}) {
        SCOPED_TRACE(fast);
        voCameraBrain1_Drive* brain = Drive("Drive" + std::to_string(n++));
        brain->SetMoveFlag(B_CONTROL_MODIFIER_FAST, fast);
        Mouse(brain, 0.1f, 0);
        fClock.Advance(0.2);
        brain->Update();
        EXPECT_FALSE(brain->HasMoveFlag(B_CAMERA_ROTATE_LEFT));
        const crVector3 look = brain->GetCamera()->GetAt() - brain->GetCamera()->GetFrom();
        EXPECT_NEAR(look.fZ, 0.f, 1e-4f);
        EXPECT_NEAR(std::fabs(std::atan2(look.fX, look.fY)), angle, 1e-4f);
        EXPECT_NEAR(look.Magnitude(), 2.f, 1e-4f);
    }
    // A vertical movement tilts about the camera's sideways axis instead.
    voCameraBrain1_Drive* brain = Drive("Tilt");
    Mouse(brain, 0, 0.1f);
    fClock.Advance(0.2);
    brain->Update();
    EXPECT_FALSE(brain->HasMoveFlag(B_CAMERA_ROTATE_DOWN));
    const crVector3 look = brain->GetCamera()->GetAt() - brain->GetCamera()->GetFrom();
    EXPECT_NEAR(look.fX, 0.f, 1e-4f);
    EXPECT_NEAR(std::fabs(std::asin(look.fZ / 2.f)), 0.1f, 1e-4f);
}

TEST_F(DriveBrainTest, ControlAsksForTheMouseToStayCentred) {
    voCameraBrain1_Drive* brain = Drive();
    ASSERT_FALSE(voInputManager::RecenterMouse());
    brain->Push(false);
    EXPECT_TRUE(voInputManager::RecenterMouse());
    brain->Pop();
    EXPECT_FALSE(voInputManager::RecenterMouse());
    brain->Pop(); // never below zero: the next request still counts
    brain->Push(false);
    EXPECT_TRUE(voInputManager::RecenterMouse());
    brain->Pop();
    EXPECT_FALSE(voInputManager::RecenterMouse());
}

TEST_F(DriveBrainTest, ABrainWithoutCameraStaysPut) {
    crRef<voCameraBrain1_Drive> brain(new voCameraBrain1_Drive, crStealRef);
    brain->SetMoveFlag(B_CAMERA_MOVE_FORWARD);
    fClock.Advance(0.2);
    brain->Update();
    EXPECT_EQ(brain->GetGoal(), crPoint3(1, 1, 1));
}

} // namespace
