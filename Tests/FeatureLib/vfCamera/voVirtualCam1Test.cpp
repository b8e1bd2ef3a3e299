// The virtual camera: the field of view for the window's proportion, the
// per-frame update (which cameras it updates, what reaches the pipeline,
// when nothing does), panning by keys, mouse and limits, and the region
// pushes it accepts.
#include "CameraTestSupport.h"

#include "support/RecordingReceiver.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voNullPipeline.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace camtest;

constexpr float kPi = 3.1415927f;

class VirtualCamTest : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        // The pipeline of a device that is not OpenGL, in an 800 x 600 mode.
        fMode.fDevice.SetG3DDeviceType(crG3DDeviceSelector::kDevTypeDirect3D);
        fMode.fMode.SetWidth(800);
        fMode.fMode.SetHeight(600);
        fMode.fMode.SetColorDepth(32);
        fPipe = std::make_unique<voNullPipeline>(nullptr, 0, &fMode);
        fVCam->SetPipeline(fPipe.get());
        // As the client registers it.
        fMgr->GetDispatch()->RegisterForExactType(voMouseEventMsg::Index(), fVCam->GetKey());
    }
    void TearDown() override {
        fVCam->SetPipeline(nullptr);
        voMouseDevice::SetInverted(false);
        fPipe.reset();
        CameraFixture::TearDown();
    }

    // A camera in control standing at from, looking at at (no scene object,
    // so its brain keeps these as goals).
    CountingCamera* Controlled(const crPoint3& from, const crPoint3& at) {
        voCameraBrain1* brain = nullptr;
        auto* cam = MakeCamera("Cam" + std::to_string(++fNum), &brain);
        brain->SetGoal(from);
        brain->SetPOAGoal(at);
        cam->SetFrom(from);
        cam->SetAt(at);
        fVCam->AddCameraToStack(cam);
        return cam;
    }
    void Control(int code, bool on) {
        auto* msg = new voControlEventMsg;
        msg->SetControlCode(code);
        msg->SetControlActivated(on);
        msg->ClearReceivers();
        msg->Send(fVCam->GetKey());
    }
    void Mouse(float dx, float dy) {
        auto* msg = new voMouseEventMsg;
        msg->SetDX(dx);
        msg->SetDY(dy);
        msg->Send();
    }

    crG3DDeviceModeRecord fMode;
    std::unique_ptr<voNullPipeline> fPipe;
    int fNum = 0;
};

TEST_F(VirtualCamTest, FieldOfViewWidensForTheWindowProportion) {
    struct Case {
        float aspect, w, h, stored;
    };
    for (const Case& c : std::vector<Case>{{4.f / 3.f, 45.f, 33.75f, 45.f},
                                           {16.f / 9.f, 45.f, 33.75f, 57.82f},
                                           {16.f / 9.f, 90.f, 66.7f, 106.26f}}) {
        SCOPED_TRACE(c.stored);
        voVirtualCam1::fAspectRatio = c.aspect;
        fVCam->ClearFlag(voVirtualCam1::kSetFOV);
        voVirtualCam1::SetFOV(c.w, c.h);
        EXPECT_NEAR(voVirtualCam1::fFOVw, c.stored, 0.01f);
        EXPECT_EQ(voVirtualCam1::fFOVh, c.h);
        EXPECT_TRUE(fVCam->HasFlag(voVirtualCam1::kSetFOV));
    }

    // Refresh takes the proportion from the pipeline and hands both angles
    // over.
    // A wide mode.
    fMode.fMode.SetWidth(1600);
    fMode.fMode.SetHeight(900);
    fPipe = std::make_unique<voNullPipeline>(nullptr, 0, &fMode);
    fVCam->SetPipeline(fPipe.get());
    auto* cam = Controlled(crPoint3(0, -10, 0), crPoint3(0, 0, 0));
    cam->SetFOVw(45.f);
    cam->SetFOVh(33.75f);
    voVirtualCam1::Refresh();
    EXPECT_NEAR(voVirtualCam1::fAspectRatio, 16.f / 9.f, 1e-5f);
    float w = 0, h = 0;
    fPipe->GetFOV(w, h);
    EXPECT_NEAR(w, 57.82f, 0.01f);
    EXPECT_NEAR(h, 33.75f, 0.01f);
    EXPECT_FALSE(fVCam->HasFlag(voVirtualCam1::kSetFOV));
}

TEST_F(VirtualCamTest, TheFrameHandsViewAndFieldOfViewToThePipeline) {
    const crPoint3 from(3, -10, 2), at(3, 0, 2);
    Controlled(from, at);
    voVirtualCam1::SetFOV(60.f, 40.f);
    Frame();
    EXPECT_EQ(fVCam->GetCameraPos(), from);
    EXPECT_EQ(fVCam->GetCameraPOA(), at);
    EXPECT_EQ(fVCam->GetCameraUp(), crVector3(0, 0, 1)); // a level view

    crMatrix44 expected;
    expected.MakeCamera(from, at, crVector3(0, 0, 1));
    EXPECT_TRUE(fPipe->GetWorldToCamera().Compare(expected, 1e-5f));
    EXPECT_LT((fPipe->GetViewPositionWorld() - from).Magnitude(), 1e-4f);
    float w = 0, h = 0;
    fPipe->GetFOV(w, h);
    EXPECT_NEAR(w, 60.f, 0.01f);
    EXPECT_NEAR(h, 40.f, 0.01f);
}

TEST_F(VirtualCamTest, NothingHappensBeforeTheFirstWarp) {
    fVCam->ClearFlag(voVirtualCam1::kRender);
    auto* cam = Controlled(crPoint3(0, -10, 0), crPoint3(0, 0, 0));
    const crMatrix44 before = fPipe->GetWorldToCamera();
    Frame();
    EXPECT_EQ(cam->fUpdates, 0);
    EXPECT_TRUE(fPipe->GetWorldToCamera().Compare(before, 1e-6f));

    auto* warp = new voWarpMsg;
    warp->Send(fVCam->GetKey());
    EXPECT_TRUE(fVCam->HasFlag(voVirtualCam1::kRender));
    EXPECT_TRUE(fVCam->HasFlag(voVirtualCam1::kCutNextTrans));
    Frame();
    EXPECT_EQ(cam->fUpdates, 1);
    EXPECT_FALSE(fPipe->GetWorldToCamera().Compare(before, 1e-6f));
}

TEST_F(VirtualCamTest, OnlyTheTopCameraIsUpdatedOncePerCopyAtTheTop) {
    auto* a = Controlled(crPoint3(0, -10, 0), crPoint3(0, 0, 0));
    auto* b = Controlled(crPoint3(5, -10, 0), crPoint3(5, 0, 0));
    fVCam->AddCameraToStack(b);
    fVCam->SetForceCutOnce(true);
    b->GetBrain()->SetGoal(crPoint3(5, -20, 0));
    Frame();
    EXPECT_EQ(a->fUpdates, 0);
    EXPECT_EQ(b->fUpdates, 2);
    EXPECT_EQ(b->GetFrom(), crPoint3(5, -20, 0)); // forced cut
    EXPECT_EQ(fVCam->GetCameraPos(), crPoint3(5, -20, 0));

    // A camera that goes leaves the stack by its reference.
    const size_t before = fVCam->GetNumCameras();
    auto* gone =
        new voGenRefMsg(fVCam->GetKey(), voRefMsg::kOnDestroy, 0, voVirtualCam1::kRefCamera);
    gone->SetRef(b);
    gone->Send();
    EXPECT_EQ(fVCam->GetNumCameras(), before - 1);
}

TEST_F(VirtualCamTest, ResetPanningTakesPrecedenceOverTheUpdate) {
    auto* cam = Controlled(crPoint3(0, -10, 0), crPoint3(0, 0, 0));
    fVCam->SetPan(0.9f, 0.1f);
    auto* msg = new voCameraMsg;
    msg->SetCmd(voCameraMsg::kUpdateCameras);
    msg->SetCmd(voCameraMsg::kResetPanning);
    msg->Send(fVCam->GetKey());
    EXPECT_EQ(cam->fUpdates, 0);
    EXPECT_EQ(fVCam->GetXPan(), 0.5f);
    EXPECT_EQ(fVCam->GetYPan(), 0.5f);
}

TEST_F(VirtualCamTest, FrozenFramesHandNoView) {
    auto* cam = Controlled(crPoint3(0, -10, 0), crPoint3(0, 0, 0));
    fVCam->SetFreezeCounter(2);
    const crMatrix44 before = fPipe->GetWorldToCamera();
    Frame();
    Frame();
    EXPECT_EQ(cam->fUpdates, 2);
    EXPECT_TRUE(cam->GetBrain()->HasFlag(voCameraBrain1::kCutPosOnce));
    EXPECT_TRUE(fPipe->GetWorldToCamera().Compare(before, 1e-6f));
    Frame();
    EXPECT_FALSE(fPipe->GetWorldToCamera().Compare(before, 1e-6f));
}

// The point of attention stays the camera's own while the pan position is
// centred or no limits allow panning; values out of range are clamped.
TEST_F(VirtualCamTest, PanningFollowsItsLimits) {
    const crPoint3 from(0, -10, 0), at(0, 0, 0);
    Controlled(from, at);
    struct Case {
        const char* what;
        float x, y, xLimit, zLimit;
        float xAfter;
        bool panned;
    };
    const std::vector<Case> cases = {
        {"centred with limits", 0.5f, 0.5f, 1.f, 1.f, 0.5f, false},
        {"no limits", 0.8f, 0.5f, 0.f, 0.f, 0.8f, false},
        {"no limits, clamped", 1.7f, 0.5f, 0.f, 0.f, 1.f, false},
        {"limited", 1.f, 0.5f, kPi / 4.f, 0.f, 1.f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fVCam->SetPan(c.x, c.y);
        fVCam->SetPanLimits(c.xLimit, c.zLimit);
        Frame();
        EXPECT_EQ(fVCam->GetXPan(), c.xAfter);
        if (!c.panned) {
            EXPECT_EQ(fVCam->GetCameraPOA(), at);
            continue;
        }
        // Panned fully to one side: 15 units from the eye, level, turned by
        // the whole limit.
        const crVector3 d = fVCam->GetCameraPOA() - from;
        EXPECT_NEAR(d.Magnitude(), 15.f, 1e-3f);
        EXPECT_NEAR(d.fZ, 0.f, 1e-3f);
        EXPECT_NEAR(std::acos(d.fY / d.Magnitude()), kPi / 4.f, 1e-3f);
    }
}

TEST_F(VirtualCamTest, KeysPanAndMovingUnpans) {
    Controlled(crPoint3(0, -10, 0), crPoint3(0, 0, 0));
    fVCam->SetPanLimits(1.f, 1.f);
    Control(B_CAMERA_PAN_RIGHT, true);
    Frame(0.2);
    EXPECT_NEAR(fVCam->GetXPan(), 0.6f, 1e-5f);
    Control(B_CAMERA_PAN_RIGHT, false);
    Control(B_CAMERA_PAN_UP, true);
    Frame(0.2);
    EXPECT_NEAR(fVCam->GetYPan(), 0.4f, 1e-5f);
    Control(B_CAMERA_PAN_UP, false);

    // Walking returns the view to its line of sight over three seconds.
    Control(B_CONTROL_MOVE_FORWARD, true);
    EXPECT_TRUE(fVCam->HasFlag(voVirtualCam1::kUnPanCamera));
    EXPECT_TRUE(fVCam->HasFlag(voVirtualCam1::kAvatarWalking));
    Frame(1.5);
    EXPECT_NEAR(fVCam->GetXPan(), 0.55f, 1e-5f);
    EXPECT_NEAR(fVCam->GetYPan(), 0.45f, 1e-5f);
    Frame(2.0);
    EXPECT_EQ(fVCam->GetXPan(), 0.5f);
    EXPECT_EQ(fVCam->GetYPan(), 0.5f);
    Frame(0.2);
    EXPECT_FALSE(fVCam->HasFlag(voVirtualCam1::kUnPanCamera));

    Control(B_CAMERA_RECENTER, true);
    EXPECT_EQ(fVCam->GetXPan(), 0.5f);
}

// Mouse panning while free look is held: a delta of 0.4 or more either way
// is a jump and does not pan; each axis goes by its own delta.
TEST_F(VirtualCamTest, MousePansWithinBounds) {
    Control(S_SET_FREELOOK, true);
    struct Case {
        float dx, dy;
        bool inverted;
        float x, y;
    };
    const std::vector<Case> cases = {
        {0.1f, -0.2f, false, 0.4f, 0.7f},   {0.4f, 0.1f, false, 0.5f, 0.4f},
        {-0.4f, 0.39f, false, 0.5f, 0.11f}, {0.5f, -0.5f, false, 0.5f, 0.5f},
        {0.1f, 0.1f, true, 0.6f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        fVCam->SetPan(0.5f, 0.5f);
        voMouseDevice::SetInverted(c.inverted);
        Mouse(c.dx, c.dy);
        EXPECT_NEAR(fVCam->GetXPan(), c.x, 1e-6f);
        EXPECT_NEAR(fVCam->GetYPan(), c.y, 1e-6f);
    }

    // Without free look the mouse does not pan; nor while falling.
    voMouseDevice::SetInverted(false);
    Control(S_SET_FREELOOK, false);
    fVCam->SetPan(0.5f, 0.5f);
    Mouse(0.1f, 0.1f);
    Control(S_SET_FREELOOK, true);
    fVCam->SetFlag(voVirtualCam1::kFalling);
    Mouse(0.1f, 0.1f);
    EXPECT_EQ(fVCam->GetXPan(), 0.5f);
    EXPECT_EQ(fVCam->GetYPan(), 0.5f);
}

// A region push acts for our own player only: another player's triggerer is
// refused, and a command from another client must name ours.
TEST_F(VirtualCamTest, RegionPushesActOnlyForTheLocalPlayer) {
    const voKey local = fMgr->AddKey("LocalPlayer");
    const voKey other = fMgr->AddKey("OtherPlayer");
    fNet->fLocalPlayer = local;
    Controlled(crPoint3(0, -10, 0), crPoint3(0, 0, 0));
    auto* obj = Place("RegionCamObj", 0, 0, 5);
    auto* regionCam = MakeCamera("RegionCam");
    LinkModifier(obj, regionCam);

    struct Case {
        const char* what;
        bool fromOtherClient;
        voKey triggerer;
        bool pushed;
    };
    const std::vector<Case> cases = {
        {"local, no triggerer", false, voKey(), true},
        {"local, our player", false, local, true},
        {"local, another player", false, other, false},
        {"remote, no triggerer", true, voKey(), false},
        {"remote, another player", true, other, false},
        {"remote, our player", true, local, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* msg = new voCameraMsg;
        msg->SetCmd(voCameraMsg::kRegionPushCamera);
        msg->SetCmd(voCameraMsg::kEntering);
        msg->SetNewCam(obj->GetKey()); // the scene object that carries the camera
        msg->SetTriggerer(c.triggerer);
        if (c.fromOtherClient) // as the network client hands it on
            msg->SetBCastFlag(voMessage::kNetNonLocal | voMessage::kNetStartCascade);
        msg->Send(fVCam->GetKey());
        EXPECT_EQ(fVCam->GetTopCamera() == regionCam, c.pushed);
        if (fVCam->GetTopCamera() == regionCam)
            fVCam->PopCamera(regionCam);
        EXPECT_NE(fVCam->GetTopCamera(), regionCam);
    }
}

TEST_F(VirtualCamTest, ACameraThatGoesLeavesTheStack) {
    Controlled(crPoint3(0, -10, 0), crPoint3(0, 0, 0));
    auto* b = Controlled(crPoint3(5, -10, 0), crPoint3(5, 0, 0));
    const voKey key = b->GetKey();
    const size_t before = fVCam->GetNumCameras();
    test::Imp(key)->UnRegister(); // destroys the camera
    EXPECT_EQ(fVCam->GetNumCameras(), before - 1);
    Frame(); // nothing left pointing at it
}

TEST_F(VirtualCamTest, ControlsReachTheTopCameraUnlessTheCameraKeepsThem) {
    voCameraBrain1* brain = nullptr;
    auto* cam = MakeCamera("Top", &brain);
    fVCam->AddCameraToStack(cam);
    brain->SetFlag(voCameraBrain1::kZoomEnabled);
    brain->SetZoomParams(10.f, 20.f, 60.f);
    Control(B_CAMERA_ZOOM_IN, true);
    EXPECT_TRUE(brain->HasFlag(voCameraBrain1::kAnimateFOV));
    EXPECT_TRUE(fVCam->HasMoveFlag(B_CAMERA_ZOOM_IN));

    // Switching to first person is the virtual camera's alone.
    Control(S_SET_FIRST_PERSON_MODE, true);
    EXPECT_TRUE(fVCam->HasFlag(voVirtualCam1::kFirstPersonUserSelected));
    EXPECT_FALSE(brain->HasMoveFlag(S_SET_FIRST_PERSON_MODE));
    fVCam->ClearFlag(voVirtualCam1::kFirstPersonEnabled);
    Control(S_SET_FIRST_PERSON_MODE, true);
    EXPECT_TRUE(fVCam->HasFlag(voVirtualCam1::kFirstPersonUserSelected)); // not toggled

    // Drive mode puts the drive camera on top where the view was, and back.
    Frame();
    Control(B_TOGGLE_DRIVE_MODE, true);
    EXPECT_EQ(fVCam->GetCurrentCamera(), fVCam->GetDriveCamera());
    EXPECT_EQ(fVCam->GetDriveCamera()->GetFrom(), cam->GetFrom());
    Control(B_TOGGLE_DRIVE_MODE, true);
    EXPECT_EQ(fVCam->GetCurrentCamera(), cam);
}

TEST_F(VirtualCamTest, TheLastFadeFrameShowsTheAvatarAgain) {
    Controlled(crPoint3(0, -10, 0), crPoint3(0, 0, 0));
    auto* player = fMgr->AddLoaded<test::RecordingReceiver>("Player");
    fNet->fLocalPlayer = player->GetKey();
    fVCam->SetFadeCounter(2);
    Frame();
    EXPECT_EQ(player->Count(voEnableMsg::Index()), 0u);
    Frame();
    ASSERT_EQ(player->Count(voEnableMsg::Index()), 1u);
    Frame();
    EXPECT_EQ(player->Count(voEnableMsg::Index()), 1u);
}

// Linking out takes first person away; linking in gives it back unless a
// script forced or disabled it.
TEST_F(VirtualCamTest, LinkingOutAndInSwitchFirstPersonAvailability) {
    struct Case {
        const char* what;
        int preset; // -1: none
        bool enabledAfterIn;
        bool atLinkOut;
    };
    const std::vector<Case> cases = {
        {"plain", -1, true, false},
        {"scripts forced third person", voVirtualCam1::kScriptsForced3rd, false, false},
        {"scripts disabled first person", voVirtualCam1::kScriptsDisabled1st, false, false},
        {"responder forced third person", voVirtualCam1::kResponderForced3rd, true, true},
    };
    auto behavior = [&](uint32_t type, bool state) {
        auto* msg = new voAvatarBehaviorNotifyMsg;
        msg->fType = type;
        msg->state = state;
        msg->Send(fVCam->GetKey());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int bit : {voVirtualCam1::kScriptsForced3rd, voVirtualCam1::kScriptsDisabled1st,
                        voVirtualCam1::kResponderForced3rd, voVirtualCam1::kFirstPersonAtLinkOut})
            fVCam->ClearFlag(bit);
        fVCam->SetFlag(voVirtualCam1::kFirstPersonEnabled);
        if (c.preset >= 0)
            fVCam->SetFlag(c.preset);
        behavior(0x20000, false); // a state of false changes nothing
        EXPECT_TRUE(fVCam->HasFlag(voVirtualCam1::kFirstPersonEnabled));
        behavior(0x20000, true);
        EXPECT_FALSE(fVCam->HasFlag(voVirtualCam1::kFirstPersonEnabled));
        EXPECT_EQ(fVCam->HasFlag(voVirtualCam1::kFirstPersonAtLinkOut), c.atLinkOut);
        behavior(0x10000, true);
        EXPECT_EQ(fVCam->HasFlag(voVirtualCam1::kFirstPersonEnabled), c.enabledAfterIn);
    }
}

// The local player's page asks the local avatar to tell the camera of its
// behaviour, once: the camera's key joins the avatar's notify keys.
TEST_F(VirtualCamTest, TheLocalPlayersPageAsksForBehaviourNotifications) {
    struct PlayerApp : test::NetAppDouble {
        voSynchedObject* GetLocalPlayer(bool) const override { return fPlayerObject; }
        voSynchedObject* fPlayerObject = nullptr;
    };
    crRef<PlayerApp> app(new PlayerApp, crStealRef);
    auto* player = Place("Player", 0, 0, 0);
    app->fLocalPlayer = player->GetKey();
    app->fPlayerObject = player;
    voNetApp::SetInstance(app.Get());
    // Put back whatever the test ends with.
    struct Restore {
        PlayerApp* fApp;
        test::NetAppDouble* fOld;
        ~Restore() {
            fApp->fLocalPlayer = voKey();
            voNetApp::SetInstance(fOld);
        }
    } restore{app.Get(), fNet.Get()};

    TestAvatarMgr avatars;
    crRef<TestAvatar> avatar(new TestAvatar, crStealRef);
    auto page = [&](const voKey& who, bool unload) {
        auto* msg = new voPlayerPageMsg;
        msg->fPlayer = who;
        msg->fUnload = unload;
        msg->Send(fVCam->GetKey());
    };
    page(player->GetKey(), false); // no local avatar yet
    avatars.fLocal = avatar.Get();
    page(fMgr->AddKey("SomeoneElse"), false);
    page(player->GetKey(), true);
    EXPECT_TRUE(avatar->GetNotifyKeys().empty());
    page(player->GetKey(), false);
    page(player->GetKey(), false);
    EXPECT_EQ(avatar->GetNotifyKeys(), std::vector<voKey>{fVCam->GetKey()});
    avatar->GetNotifyKeys().clear();
}

} // namespace
