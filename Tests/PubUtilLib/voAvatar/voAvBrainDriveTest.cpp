// The drive brain: free flight by the movement keys along the avatar's own
// axes, turning about the world's up axis, and what its activation and the
// physics toggle do to the avatar, the input system and the camera.
#include "AvatarTestSupport.h"

#include "CoreLib/crQuat.h"
#include "support/AvatarDoubles.h"
#include "support/RecordingReceiver.h"
#include "vnFactory/voFactory.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnTimer/crTimer.h"
#include "voAvatar/voAvBrainDrive.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputEventMsg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace avtest;

namespace {

class DriveBrainTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        fArm = AddArmature("Avatar", &fSO);
        auto* watcher = fMgr->AddLoaded<test::RecordingReceiver>("Watcher");
        watcher->fOnReceive = [this](voMessage* msg) {
            if (auto* cam = voCameraMsg::ConvertNoRef(msg)) {
                for (int cmd : {voCameraMsg::kNonPhysOn, voCameraMsg::kNonPhysOff})
                    if (cam->Cmd(cmd))
                        fSeen.push_back("camera " + std::to_string(cmd));
            } else if (auto* iface = voCmdIfaceModMsg::ConvertNoRef(msg)) {
                fSeen.push_back(
                    std::string(iface->Cmd(voCmdIfaceModMsg::kEnableControlCode) ? "enable " : "") +
                    (iface->Cmd(voCmdIfaceModMsg::kDisableControlCode) ? "disable " : "") +
                    std::to_string(iface->GetControlCode()));
            }
        };
        fMgr->GetDispatch()->RegisterForExactType(voCameraMsg::Index(), watcher->GetKey());
        fMgr->GetDispatch()->RegisterForExactType(voCmdIfaceModMsg::Index(), watcher->GetKey());
    }

    // A drive brain pushed onto the avatar's stack, which owns it.
    voAvBrainDrive* Push() {
        auto* brain = new voAvBrainDrive;
        fArm->PushBrain(brain);
        return brain;
    }
    void Toggle(bool activated) {
        crRef<voControlEventMsg> msg(new voControlEventMsg, crStealRef);
        msg->SetControlCode(B_CONTROL_TOGGLE_PHYSICAL);
        msg->SetControlActivated(activated);
        fArm->MsgReceive(msg.Get());
    }
    // One frame of 0.2 s of the frame clock, which the brain reads.
    void Frame(voAvBrainDrive* brain) {
        const double now = fClock.Advance(0.2);
        ASSERT_FLOAT_EQ(crTimer::GetDelSysSeconds(), 0.2f);
        // The elapsed time handed to Apply is not what moves the avatar.
        EXPECT_TRUE(brain->Apply(now, 5.f));
    }
    std::vector<std::string> Seen() {
        std::vector<std::string> out;
        out.swap(fSeen);
        return out;
    }

    test::TestAvatarMgr fAvatars;
    voArmatureMod* fArm = nullptr;
    voSceneObject* fSO = nullptr;
    std::vector<std::string> fSeen; // camera and control-code messages, in order
};

// One 0.2 s frame at the default 20 ft/s from the origin, facing -Y: each
// key along its axis, fast at 3.5 times the speed, opposite keys cancelling,
// and the strafe modifier turning the rotate keys into sideways moves.
TEST_F(DriveBrainTest, KeysMoveAlongTheAvatarsAxes) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        crVector3 moved;
    } cases[] = {
        {"forward", {B_CONTROL_MOVE_FORWARD}, {0, -4, 0}},
        {"forward fast", {B_CONTROL_MOVE_FORWARD, B_CONTROL_MODIFIER_FAST}, {0, -14, 0}},
        {"always run", {B_CONTROL_MOVE_FORWARD, B_CONTROL_ALWAYS_RUN}, {0, -14, 0}},
        {"backward", {B_CONTROL_MOVE_BACKWARD}, {0, 4, 0}},
        {"forward and back", {B_CONTROL_MOVE_FORWARD, B_CONTROL_MOVE_BACKWARD}, {0, 0, 0}},
        {"strafe left", {B_CONTROL_STRAFE_LEFT}, {4, 0, 0}},
        {"strafe right", {B_CONTROL_STRAFE_RIGHT}, {-4, 0, 0}},
        {"both strafes", {B_CONTROL_STRAFE_LEFT, B_CONTROL_STRAFE_RIGHT}, {0, 0, 0}},
        {"modifier left", {B_CONTROL_MODIFIER_STRAFE, B_CONTROL_ROTATE_LEFT}, {4, 0, 0}},
        {"modifier right", {B_CONTROL_MODIFIER_STRAFE, B_CONTROL_ROTATE_RIGHT}, {-4, 0, 0}},
        {"up", {B_CONTROL_MOVE_UP}, {0, 0, 4}},
        {"down", {B_CONTROL_MOVE_DOWN}, {0, 0, -4}},
        {"up and forward", {B_CONTROL_MOVE_UP, B_CONTROL_MOVE_FORWARD}, {0, -4, 4}},
        {"nothing", {}, {0, 0, 0}},
        {"both rotates", {B_CONTROL_ROTATE_LEFT, B_CONTROL_ROTATE_RIGHT}, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        voAvBrainDrive* brain = Push();
        Place(fSO, 0, 0, 0);
        fArm->ClearInputFlags(false, true);
        for (int key : k.keys)
            fArm->SetInputFlag(key, true);
        Frame(brain);
        const crMatrix44 l2w = fSO->GetLocalToWorld();
        const crVector3 at = l2w.GetTranslate();
        EXPECT_NEAR(at.fX, k.moved.fX, 1e-4f);
        EXPECT_NEAR(at.fY, k.moved.fY, 1e-4f);
        EXPECT_NEAR(at.fZ, k.moved.fZ, 1e-4f);
        // None of these turns the avatar.
        EXPECT_NEAR(l2w.GetAxis(0).fX, 1.f, 1e-6f);
        EXPECT_NEAR(l2w.GetAxis(1).fY, 1.f, 1e-6f);
        fArm->PopAndRetireBrain();
    }
}

// Forward is the avatar's own -Y: turned a quarter left it flies along +X.
TEST_F(DriveBrainTest, ForwardFollowsTheHeading) {
    voAvBrainDrive* brain = Push();
    crMatrix44 l2w;
    // A quarter turn left about up: -Y becomes +X.
    const float half = float(M_PI / 4);
    crQuat(0, 0, std::sin(half), std::cos(half)).MakeMatrix(&l2w);
    l2w.SetTranslate(crVector3(1, 2, 3));
    crMatrix44 w2l;
    l2w.GetInverse(&w2l);
    fSO->SetTransform(l2w, w2l);
    fSO->GetVolatileCoordinateInterface()->FlushTransform();
    fArm->SetInputFlag(B_CONTROL_MOVE_FORWARD, true);
    Frame(brain);
    const crVector3 at = fSO->GetLocalToWorld().GetTranslate();
    EXPECT_NEAR(at.fX, 5.f, 1e-4f);
    EXPECT_NEAR(at.fY, 2.f, 1e-4f);
    EXPECT_NEAR(at.fZ, 3.f, 1e-4f);
}

// Turning about the world's up axis by strength x turn rate x frame, left
// positive: keys, the frame's mouse turn per second (not with the strafe
// modifier) and nothing when the strengths cancel.
TEST_F(DriveBrainTest, TurnsAboutWorldUp) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        float mouse; // this frame's mouse turn
        float angle; // radians, left positive
    } cases[] = {
        {"rotate left", {B_CONTROL_ROTATE_LEFT}, 0.f, 0.2f},
        {"rotate right", {B_CONTROL_ROTATE_RIGHT}, 0.f, -0.2f},
        {"both", {B_CONTROL_ROTATE_LEFT, B_CONTROL_ROTATE_RIGHT}, 0.f, 0.f},
        {"mouse", {A_CONTROL_TURN}, 0.1f, 0.1f},
        {"key and mouse", {B_CONTROL_ROTATE_LEFT}, -0.1f, 0.1f},
        {"mouse while strafing", {A_CONTROL_TURN, B_CONTROL_MODIFIER_STRAFE}, 0.1f, 0.f},
        {"mouse without the turn control", {}, 0.1f, 0.f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        voAvBrainDrive* brain = Push();
        Place(fSO, 0, 0, 7);
        fArm->ClearInputFlags(false, true);
        fArm->AddMouseFrameTurnStrength(k.mouse - fArm->GetMouseFrameTurnStrength());
        for (int key : k.keys)
            fArm->SetInputFlag(key, true);
        Frame(brain);
        const crMatrix44 l2w = fSO->GetLocalToWorld();
        const crVector3 right = l2w.GetAxis(0);
        EXPECT_NEAR(right.fX, std::cos(k.angle), 1e-5f);
        EXPECT_NEAR(right.fY, std::sin(k.angle), 1e-5f);
        EXPECT_NEAR(l2w.GetAxis(2).fZ, 1.f, 1e-6f);
        EXPECT_NEAR(l2w.GetTranslate().fZ, 7.f, 1e-5f) << "a turn does not move the avatar";
        fArm->PopAndRetireBrain();
    }
    fArm->AddMouseFrameTurnStrength(-fArm->GetMouseFrameTurnStrength());
}

// The local avatar: activation turns physics off, enables the up and down
// codes and tells the camera; a released toggle leaves the brain in place,
// a pressed one pops it and undoes all three. Other messages are not its.
TEST_F(DriveBrainTest, LocalActivationAndTheToggle) {
    fAvatars.fLocal = fArm;
    fArm->PushBrain(new TestBrain);
    voAvBrainDrive* brain = Push();
    EXPECT_EQ(brain->GetMaxVelocity(), 20.f);
    EXPECT_EQ(brain->GetTurnRate(), 1.f);
    EXPECT_FALSE(fArm->IsPhysicsEnabled());
    EXPECT_EQ(fArm->GetDisabledPhysics() & voArmatureModBase::kDisableReasonUnknown,
              voArmatureModBase::kDisableReasonUnknown);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"enable 7", "enable 8", "camera 33"}));

    crRef<voAvPopBrainMsg> task(new voAvPopBrainMsg(voKey(), fArm->GetKey()), crStealRef);
    EXPECT_FALSE(brain->MsgReceive(task.Get()));
    EXPECT_EQ(brain->GetNumQueuedTasks(), 0u);

    Toggle(false);
    EXPECT_EQ(fArm->GetCurrentBrain(), brain);
    EXPECT_TRUE(Seen().empty());

    Toggle(true);
    EXPECT_EQ(fArm->GetBrainCount(), 1u);
    EXPECT_TRUE(fArm->IsPhysicsEnabled());
    EXPECT_EQ(Seen(), (std::vector<std::string>{"disable 7", "disable 8", "camera 34"}));
}

// A remote avatar's drive brain tells the camera but never the input system.
TEST_F(DriveBrainTest, RemoteAvatarSendsNoControlCodes) {
    voSceneObject* localSO = nullptr;
    fAvatars.fLocal = AddArmature("Local", &localSO);
    Push();
    Toggle(true);
    EXPECT_EQ(fArm->GetBrainCount(), 0u);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"camera 33", "camera 34"}));
}

// Made by the factory with its defaults.
TEST_F(DriveBrainTest, FactoryMakesTheDefaults) {
    crRef<voCreatable> made(voFactory::Create(voAvBrainDriveIDX), crStealRef);
    auto* brain = voAvBrainDrive::ConvertNoRef(made.Get());
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(brain->GetMaxVelocity(), 20.f);
    EXPECT_EQ(brain->GetTurnRate(), 1.f);
    EXPECT_NE(brain->GetInterface(voArmatureBrainIDX), nullptr);
    EXPECT_EQ(brain->GetInterface(voAvBrainHumanIDX), nullptr);
}

// Brains and tasks share one answer to "is this the player's avatar" and
// one way of telling this client's cameras: by exact type and never over
// the network, whichever brain sends.
TEST_F(DriveBrainTest, BrainsShareTheLocalCameraHelpers) {
    voArmatureMod* other = AddArmature("Other");
    fAvatars.fLocal = fArm;
    const struct {
        const char* name;
        const voArmatureMod* avatar;
        bool local;
    } cases[] = {{"none", nullptr, false}, {"player", fArm, true}, {"other", other, false}};
    for (const auto& c : cases)
        EXPECT_EQ(voArmatureBrain::IsLocalAvatar(c.avatar), c.local) << c.name;

    std::vector<uint32_t> flags;
    auto* watcher = fMgr->AddLoaded<test::RecordingReceiver>("FlagWatcher");
    watcher->fOnReceive = [&flags](voMessage* msg) {
        if (voCameraMsg::ConvertNoRef(msg))
            flags.push_back(msg->GetAllBCastFlags());
    };
    fMgr->GetDispatch()->RegisterForExactType(voCameraMsg::Index(), watcher->GetKey());
    Push(); // the drive brain tells the cameras it leaves physics
    voArmatureBrain::SendLocalCameraCommand(voCameraMsg::kResponderSetThirdPerson);
    ASSERT_EQ(flags.size(), 2u);
    for (uint32_t f : flags) {
        EXPECT_TRUE(f & voMessage::kBCastByExactType);
        EXPECT_FALSE(f & voMessage::kNetPropagate);
    }
    fMgr->GetDispatch()->UnRegisterForExactType(voCameraMsg::Index(), watcher->GetKey());
}

} // namespace
