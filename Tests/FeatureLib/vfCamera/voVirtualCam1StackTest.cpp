// The virtual camera's stack: which camera a push or pop gives control to,
// the rule that decides between a blend and a cut, the drive camera and the
// first-person camera's special places, the script and first-person
// overrides, the resets and rebuilds, and the built-in cameras.
#include "CameraTestSupport.h"

#include "support/RecordingReceiver.h"
#include "vfCamera/voCameraBrain1_Avatar.h"
#include "vfCamera/voCameraBrain1_Drive.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voEnableMsg.h"
#include "voInputCore/voAvatarInputInterface.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace camtest;

// A camera that notes what the stack tells it and can stand for a faded
// subject.
class StackCamera : public CountingCamera {
public:
    void Push(bool recenter) override {
        ++fPushes;
        CountingCamera::Push(recenter);
    }
    void Pop() override {
        ++fPops;
        CountingCamera::Pop();
    }
    bool GetFaded() override { return fFaded; }
    bool SetFaded(bool faded) override {
        fAskedToFade += faded ? 1 : 0;
        return fTakesFade;
    }
    int fPushes = 0;
    int fPops = 0;
    bool fFaded = false;
    bool fTakesFade = false;
    int fAskedToFade = 0;
};

class StackTest : public CameraFixture {
protected:
    void TearDown() override {
        for (voKey& key : fFixed)
            test::Imp(key)->UnRegister();
        fFixed.clear();
        CameraFixture::TearDown();
    }

    // A camera with a brain of kind B standing at its goals.
    template <class B = voCameraBrain1>
    StackCamera* Cam(const std::string& name, const crPoint3& from = crPoint3(0, -10, 0),
                     const crPoint3& at = crPoint3(0, 0, 0)) {
        auto* cam = fMgr->AddLoaded<StackCamera>(name);
        auto* brain = fMgr->AddLoaded<B>(name + "Brain");
        cam->SetBrain(brain);
        brain->SetGoal(from);
        brain->SetPOAGoal(at);
        cam->SetFrom(from);
        cam->SetAt(at);
        return cam;
    }
    // Registers a camera under a fixed key, as the built-in cameras are.
    template <class B = voCameraBrain1_FirstPerson>
    StackCamera* FixedCam(voFixedKeyId id) {
        auto* cam = new StackCamera; // the fixed key takes its reference
        fFixed.push_back(cam->RegisterAs(id));
        auto* brain = fMgr->AddLoaded<B>("FixedBrain" + std::to_string(fFixed.size()));
        cam->SetBrain(brain);
        return cam;
    }
    static CamTrans Rule(const voKey& to, bool cut, bool ignore = false, float speed = 7.f) {
        CamTrans rule;
        rule.fTransTo = to;
        rule.fCutPos = rule.fCutPOA = cut;
        rule.fIgnore = ignore;
        rule.fVelocity = speed;
        rule.fAccel = speed + 1.f;
        rule.fDecel = speed + 2.f;
        rule.fPOAVelocity = rule.fPOAAccel = rule.fPOADecel = 99.f;
        return rule;
    }
    std::vector<voCameraModifier1*> Stack() const {
        std::vector<voCameraModifier1*> out;
        for (size_t i = 0; i < fVCam->GetNumCameras(); ++i)
            out.push_back(fVCam->GetCameraNumber(i));
        return out;
    }
    void CameraMsg(int cmd, const voKey& newCam = voKey(), int cmd2 = -1) {
        auto* msg = new voCameraMsg;
        msg->SetCmd(cmd);
        if (cmd2 >= 0)
            msg->SetCmd(cmd2);
        msg->SetNewCam(newCam);
        msg->Send(fVCam->GetKey());
    }

    std::vector<voKey> fFixed;
};

TEST_F(StackTest, PushingTheTopCameraAgainAppendsItSilently) {
    StackCamera* a = Cam("A");
    fVCam->PushCamera(a, false);
    ASSERT_EQ(fVCam->GetTopCamera(), a);
    const int pushes = a->fPushes, pops = a->fPops;
    const size_t before = fVCam->GetNumCameras();

    fVCam->PushCamera(a, false);
    EXPECT_EQ(fVCam->GetNumCameras(), before + 1);
    EXPECT_EQ(fVCam->GetTopCamera(), a);
    EXPECT_EQ(a->fPushes, pushes);
    EXPECT_EQ(a->fPops, pops);
    EXPECT_EQ(fVCam->GetTransPos(), 0);
}

// The new camera's rules for the camera on top choose between refusing the
// push, a blend and a cut.
TEST_F(StackTest, TheNewCamerasRuleForTheTopDecidesHowControlPasses) {
    enum Outcome { kIgnored, kBlend, kCut };
    struct Case {
        const char* what;
        bool avatarBrain; // the new camera's brain follows the avatar
        // Rules to build: the target (true: the camera on top, false: any),
        // cut, ignore, speed.
        std::vector<std::tuple<bool, bool, bool, float>> rules;
        Outcome outcome;
        float velocity; // of the blending brain
    };
    const std::vector<Case> cases = {
        {"an ignore rule for the top", false, {{true, false, true, 7.f}}, kIgnored, 0.f},
        {"the last rule for any camera wins",
         false,
         {{false, false, false, 5.f}, {false, true, false, 6.f}},
         kCut,
         0.f},
        {"a rule for the top wins over any camera",
         false,
         {{false, true, false, 5.f}, {true, false, false, 11.f}, {false, true, false, 6.f}},
         kBlend,
         11.f},
        {"the last any-camera rule blends",
         false,
         {{false, true, false, 5.f}, {false, false, false, 12.f}},
         kBlend,
         12.f},
        {"no rule between plain brains cuts", false, {}, kCut, 0.f},
        {"no rule with an avatar brain blends at 60", true, {}, kBlend, 60.f},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(++n);
        StackCamera* top = Cam("Top" + tag, crPoint3(0, -10, 0), crPoint3(0, 0, 0));
        StackCamera* cam = c.avatarBrain
                               ? Cam<voCameraBrain1_Avatar>("New" + tag, crPoint3(20, 0, 3))
                               : Cam("New" + tag, crPoint3(20, 0, 3));
        // Another camera's rule must not apply.
        cam->AddTrans(Rule(fMgr->AddKey("Other" + tag), false, true));
        for (const auto& [toTop, cut, ignore, speed] : c.rules)
            cam->AddTrans(Rule(toTop ? top->GetKey() : voKey(), cut, ignore, speed));
        fVCam->Reset();
        fVCam->SetFlag(voVirtualCam1::kRender);
        fVCam->AddCameraToStack(top);
        const auto before = Stack();
        const int topPops = top->fPops;

        fVCam->PushCamera(cam, false);
        if (c.outcome == kIgnored) {
            EXPECT_EQ(Stack(), before);
            EXPECT_EQ(cam->fPushes, 0);
            EXPECT_EQ(top->fPops, topPops);
            EXPECT_EQ(fVCam->GetTransPos(), 0);
            EXPECT_EQ(fVCam->GetFreezeCounter(), 0);
            continue;
        }
        EXPECT_EQ(fVCam->GetTopCamera(), cam);
        EXPECT_EQ(cam->fPushes, 1);
        EXPECT_EQ(top->fPops, topPops + 1);
        voCameraBrain1* blend = fVCam->GetTransitionCamera()->GetBrain();
        if (c.outcome == kCut) {
            EXPECT_EQ(fVCam->GetTransPos(), 0);
            EXPECT_EQ(blend, nullptr);
            EXPECT_TRUE(cam->GetBrain()->HasFlag(voCameraBrain1::kCutPosOnce));
            EXPECT_TRUE(cam->GetBrain()->HasFlag(voCameraBrain1::kCutPOAOnce));
        } else {
            EXPECT_EQ(fVCam->GetTransPos(), 2);
            ASSERT_NE(blend, nullptr);
            EXPECT_EQ(fVCam->GetCurrentCamera(), fVCam->GetTransitionCamera());
            EXPECT_EQ(fVCam->GetPrevCamera(), top);
            EXPECT_TRUE(blend->HasFlag(voCameraBrain1::kIsTransitionCamera));
            EXPECT_EQ(blend->GetVelocity(), c.velocity);
            // The point-of-attention speeds stay the brain's own.
            EXPECT_EQ(blend->GetPOAVelocity(), 30.f);
            EXPECT_EQ(voCameraBrain1_Avatar::ConvertNoRef(blend) != nullptr, c.avatarBrain);
            // The blend starts where the previous camera stands and heads
            // for the new one.
            EXPECT_EQ(fVCam->GetTransitionCamera()->GetFrom(), top->GetFrom());
            EXPECT_EQ(blend->GetGoal(), cam->GetFrom());
        }
        fVCam->FinishTransition();
    }
}

// A blend started while one runs takes over its speed; the blend ends when
// the transition camera reaches its target.
TEST_F(StackTest, ABlendReplacedMidwayKeepsItsSpeedAndEndsAtTheTarget) {
    StackCamera* a = Cam("A", crPoint3(0, -10, 0));
    StackCamera* b = Cam("B", crPoint3(30, -10, 0), crPoint3(30, 0, 0));
    StackCamera* c = Cam("C", crPoint3(60, -10, 0), crPoint3(60, 0, 0));
    b->AddTrans(Rule(voKey(), false, false, 20.f));
    c->AddTrans(Rule(voKey(), false, false, 20.f));
    fVCam->AddCameraToStack(a);
    fVCam->PushCamera(b, false);
    ASSERT_EQ(fVCam->GetTransPos(), 2);
    Frame(0.1);
    Frame(0.1);
    const float speed = fVCam->GetTransitionCamera()->GetBrain()->GetCurCamSpeed();
    ASSERT_GT(speed, 0.f);

    fVCam->PushCamera(c, false);
    ASSERT_EQ(fVCam->GetTransPos(), 2);
    voCameraBrain1* blend = fVCam->GetTransitionCamera()->GetBrain();
    EXPECT_EQ(blend->GetCurCamSpeed(), speed);
    EXPECT_EQ(blend->GetGoal(), c->GetFrom());

    for (int i = 0; i < 200 && fVCam->GetTransPos() == 2; ++i)
        Frame(0.1);
    EXPECT_EQ(fVCam->GetTransPos(), 0);
    EXPECT_EQ(fVCam->GetTransitionCamera()->GetBrain(), nullptr);
    EXPECT_EQ(fVCam->GetCurrentCamera(), c);
}

TEST_F(StackTest, TheDriveCameraIsPoppedFirstUnlessItIsTheOnlyEntry) {
    voCameraModifier1* drive = fVCam->GetDriveCamera();
    ASSERT_NE(voCameraBrain1_Drive::ConvertNoRef(drive->GetBrain()), nullptr);
    StackCamera* a = Cam("A");
    StackCamera* b = Cam("B");

    // Only the drive camera: it stays below.
    fVCam->PushCamera(a, false);
    EXPECT_EQ(Stack(), (std::vector<voCameraModifier1*>{drive, a}));

    // The drive camera over other entries leaves before the push, without a
    // transition either way.
    fVCam->PushCamera(drive, false);
    EXPECT_EQ(Stack(), (std::vector<voCameraModifier1*>{drive, a, drive}));
    EXPECT_EQ(fVCam->GetTransPos(), 0);
    const int aPushes = a->fPushes;
    fVCam->PushCamera(b, false);
    EXPECT_EQ(Stack(), (std::vector<voCameraModifier1*>{drive, a, b}));
    EXPECT_EQ(a->fPushes, aPushes + 1); // the drive camera's pop gave it back control
}

TEST_F(StackTest, PopsNeverTakeTheLastEntryAndBelowTheTopOnlyRemove) {
    voCameraModifier1* drive = fVCam->GetDriveCamera();
    // The only entry stays.
    fVCam->PopCamera(drive);
    EXPECT_EQ(Stack(), (std::vector<voCameraModifier1*>{drive}));

    // A camera not on the stack is only told Pop.
    StackCamera* stranger = Cam("Stranger");
    fVCam->PushCamera(Cam("A"), false);
    const auto before = Stack();
    fVCam->PopCamera(stranger);
    EXPECT_EQ(Stack(), before);
    EXPECT_EQ(stranger->fPops, 1);

    // A first-person camera below the top: removed without a transition, but
    // the view still freezes as on leaving first person.
    StackCamera* fp = Cam<voCameraBrain1_FirstPerson>("FP");
    StackCamera* top = Cam("Top");
    fVCam->AddCameraToStack(fp);
    fVCam->AddCameraToStack(top);
    fVCam->PopCamera(fp);
    EXPECT_EQ(fVCam->GetTopCamera(), top);
    const auto after = Stack();
    EXPECT_EQ(std::count(after.begin(), after.end(), fp), 0);
    EXPECT_EQ(fVCam->GetTransPos(), 0);
    EXPECT_EQ(fVCam->GetFreezeCounter(), 2);
    EXPECT_EQ(fVCam->GetFadeCounter(), 1);

    // The top popped: the camera below takes control by its rule for it.
    StackCamera* under = Cam("Under", crPoint3(40, 0, 0));
    StackCamera* over = Cam("Over", crPoint3(0, 40, 0));
    under->AddTrans(Rule(over->GetKey(), false, /*ignore, not consulted*/ true, 9.f));
    fVCam->AddCameraToStack(under);
    fVCam->AddCameraToStack(over);
    const int underPushes = under->fPushes;
    fVCam->PopCamera(over);
    EXPECT_EQ(fVCam->GetTopCamera(), under);
    EXPECT_EQ(under->fPushes, underPushes + 1);
    EXPECT_EQ(fVCam->GetPrevCamera(), over);
    ASSERT_EQ(fVCam->GetTransPos(), 2);
    EXPECT_EQ(fVCam->GetTransitionCamera()->GetBrain()->GetVelocity(), 9.f);
}

// A cut push cuts once, except that the first-person camera hands the cut
// on to the push after it.
TEST_F(StackTest, TheFirstPersonCameraPassesACutOn) {
    StackCamera* fp = FixedCam(kDefaultCameraMod1_KEY);
    StackCamera* a = Cam("A");
    StackCamera* b = Cam("B");
    b->AddTrans(Rule(voKey(), false, false, 5.f)); // would blend
    fVCam->AddCameraToStack(a);

    fVCam->SetFlag(voVirtualCam1::kCutNextTrans);
    fVCam->PushCamera(fp, false);
    EXPECT_TRUE(fVCam->HasFlag(voVirtualCam1::kCutNextTrans));
    EXPECT_EQ(fVCam->GetTransPos(), 0);
    EXPECT_TRUE(fp->GetBrain()->HasFlag(voCameraBrain1::kCutPosOnce));

    fVCam->PushCamera(b, false);
    EXPECT_FALSE(fVCam->HasFlag(voVirtualCam1::kCutNextTrans));
    EXPECT_EQ(fVCam->GetTransPos(), 0);
    EXPECT_EQ(fVCam->GetTopCamera(), b);
    // Leaving the first-person camera freezes the view for two frames.
    EXPECT_EQ(fVCam->GetFreezeCounter(), 2);
    EXPECT_EQ(fVCam->GetFadeCounter(), 1);
}

// The camera taking control takes over a faded subject, or the subject is
// faded back in by a message to every fade listener.
TEST_F(StackTest, AFadedSubjectIsHandedOverOrFadedBackIn) {
    auto* listener = fMgr->AddLoaded<test::RecordingReceiver>("FadeListener");
    fMgr->GetDispatch()->RegisterForExactType(voCameraTargetFadeMsg::Index(), listener->GetKey());
    const voKey subject = Place("Subject", 0, 0, 0)->GetKey();
    voKey fadedIn;
    listener->fOnReceive = [&](voMessage* msg) {
        if (auto* fade = voCameraTargetFadeMsg::ConvertNoRef(msg); fade && !fade->FadeOut())
            fadedIn = fade->GetSubjectKey();
    };
    for (bool takes : {true, false}) {
        SCOPED_TRACE(takes);
        StackCamera* top = Cam(std::string("Top") + (takes ? "1" : "0"));
        top->fFaded = true;
        top->GetBrain()->SetSubject(voSceneObject::ConvertNoRef(subject->ObjectIsLoaded()));
        StackCamera* cam = Cam(std::string("New") + (takes ? "1" : "0"));
        cam->fTakesFade = takes;
        fVCam->AddCameraToStack(top);
        const size_t seen = listener->Count(voCameraTargetFadeMsg::Index());
        fVCam->PushCamera(cam, false);
        EXPECT_EQ(cam->fAskedToFade, 1);
        ASSERT_EQ(listener->Count(voCameraTargetFadeMsg::Index()), seen + (takes ? 0 : 1));
        if (!takes) {
            EXPECT_TRUE(listener->fReceived.back().fFlags & voMessage::kBCastByExactType);
            EXPECT_EQ(fadedIn, subject);
        }
    }
}

TEST_F(StackTest, RegionCamerasStayHiddenUnderAScriptOverride) {
    StackCamera* a = Cam("A");
    StackCamera* over = Cam("Override", crPoint3(50, 50, 5));
    StackCamera* region = Cam("Region", crPoint3(-30, 0, 2));
    fVCam->AddCameraToStack(a);

    CameraMsg(voCameraMsg::kPythonOverridePushCut, over->GetKey());
    ASSERT_EQ(fVCam->GetPythonOverride(), over);
    EXPECT_EQ(fVCam->GetCurrentCamera(), over);
    EXPECT_FALSE(fVCam->HasFlag(voVirtualCam1::kFirstPersonEnabled));

    CameraMsg(voCameraMsg::kRegionPushCamera, region->GetKey(), voCameraMsg::kEntering);
    EXPECT_EQ(fVCam->GetTopCamera(), region);
    EXPECT_EQ(fVCam->GetCurrentCamera(), over);
    EXPECT_EQ(fVCam->GetTransPos(), 0);

    const int regionPushes = region->fPushes;
    CameraMsg(voCameraMsg::kPythonOverridePop);
    EXPECT_EQ(fVCam->GetPythonOverride(), nullptr);
    EXPECT_EQ(fVCam->GetCurrentCamera(), region);
    EXPECT_EQ(region->fPushes, regionPushes + 1);
    EXPECT_TRUE(fVCam->HasFlag(voVirtualCam1::kFirstPersonEnabled));
}

// Every entry into a camera region and every script push asks the camera's
// key to tell the virtual camera when the camera goes. A long session of
// entries and exits keeps one such request, and the camera's end sends one
// notice, which takes it off the stack and out of the override.
TEST_F(StackTest, RepeatedPushesKeepOneRequestOnTheCamera) {
    StackCamera* a = Cam("A");
    StackCamera* region = Cam("Region", crPoint3(-30, 0, 2));
    fVCam->AddCameraToStack(a);
    const std::vector<voCameraModifier1*> before = Stack();
    const voKey regionKey = region->GetKey();
    for (int i = 0; i < 50; ++i) {
        CameraMsg(voCameraMsg::kRegionPushCamera, regionKey, voCameraMsg::kEntering);
        CameraMsg(voCameraMsg::kRegionPushCamera, regionKey);
        CameraMsg(voCameraMsg::kPythonOverridePush, regionKey);
        CameraMsg(voCameraMsg::kPythonOverridePop);
    }
    EXPECT_EQ(regionKey->GetNumNotifyCreated(), 1);
    EXPECT_EQ(Stack(), before);

    CameraMsg(voCameraMsg::kRegionPushCamera, regionKey, voCameraMsg::kEntering);
    CameraMsg(voCameraMsg::kPythonOverridePush, regionKey);
    ASSERT_EQ(fVCam->GetTopCamera(), region);
    ASSERT_EQ(fVCam->GetPythonOverride(), region);
    EXPECT_EQ(regionKey->GetNumNotifyCreated(), 1);
    test::Imp(regionKey)->UnRegister(); // destroys the camera
    EXPECT_EQ(Stack(), before);
    EXPECT_EQ(fVCam->GetPythonOverride(), nullptr);
    Frame();
}

TEST_F(StackTest, AfterRebuildStackTheNextUpdateCutsOnce) {
    auto* player = fMgr->AddLoaded<test::RecordingReceiver>("Player");
    fNet->fLocalPlayer = player->GetKey();
    auto* obj = Place("ArrivalObj", 0, 0, 0);
    StackCamera* arrival = Cam("Arrival", crPoint3(0, 0, 0), crPoint3(0, 1, 0));
    LinkModifier(obj, arrival);
    StackCamera* fp = FixedCam(kDefaultCameraMod1_KEY);
    fVCam->ClearStack();
    ASSERT_EQ(Stack(), (std::vector<voCameraModifier1*>{fp}));

    fVCam->RebuildStack(obj->GetKey());
    EXPECT_EQ(Stack(), (std::vector<voCameraModifier1*>{arrival}));
    EXPECT_EQ(arrival->fPushes, 0);
    EXPECT_EQ(player->Count(voEnableMsg::Index()), 1u);
    EXPECT_TRUE(fVCam->GetForceCutOnce());

    // Its object far away, the camera lands on it in one frame.
    MoveTo(obj, 500, 0, 0);
    Frame(0.01);
    EXPECT_FALSE(fVCam->GetForceCutOnce());
    EXPECT_LT(Dist(arrival->GetFrom(), crPoint3(500, 0, 0)), 0.01f);
    // Then it moves smoothly again.
    MoveTo(obj, 0, 0, 0);
    Frame(0.01);
    EXPECT_GT(Dist(arrival->GetFrom(), crPoint3(0, 0, 0)), 100.f);

    // Without a camera at the arrival point the third-person camera is
    // pushed; there is none, so the first-person switch runs instead.
    fVCam->SetFlag(voVirtualCam1::kFirstPersonAtLinkOut);
    fVCam->RebuildStack(fMgr->AddKey("Nowhere"));
    EXPECT_EQ(Stack(), (std::vector<voCameraModifier1*>{arrival}));
    EXPECT_EQ(fVCam->GetFirstPersonOverride(), fp);
    EXPECT_EQ(player->Count(voEnableMsg::Index()), 1u);
}

TEST_F(StackTest, FirstPersonOverrideTogglesOnlyWhileRenderingAndEnabled) {
    // The avatar's input layer follows the view with its mouse maps.
    crRef<voAvatarInputInterface> avatarInput(new voAvatarInputInterface, crStealRef);
    StackCamera* a = Cam("A");
    fVCam->AddCameraToStack(a);
    // Without the first-person camera nothing switches.
    fVCam->FirstPersonOverride();
    EXPECT_EQ(fVCam->GetFirstPersonOverride(), nullptr);

    StackCamera* fp = FixedCam(kDefaultCameraMod1_KEY);
    fVCam->ClearFlag(voVirtualCam1::kRender);
    fVCam->FirstPersonOverride();
    EXPECT_EQ(fVCam->GetFirstPersonOverride(), nullptr);

    fVCam->SetFlag(voVirtualCam1::kRender);
    fVCam->FirstPersonOverride();
    ASSERT_EQ(fVCam->GetFirstPersonOverride(), fp);
    EXPECT_FALSE(avatarInput->IsThirdPerson());
    EXPECT_STREQ(avatarInput->GetInputMapName(), "Basic First Person");
    fVCam->SetPan(0.5f, 0.8f); // the player looks down in first person
    EXPECT_EQ(fVCam->GetCurrentCamera(), fp);
    EXPECT_EQ(fp->fPushes, 1);
    EXPECT_EQ(a->fPops, 1);

    fVCam->FirstPersonOverride();
    EXPECT_EQ(fVCam->GetFirstPersonOverride(), nullptr);
    EXPECT_EQ(fVCam->GetCurrentCamera(), a);
    EXPECT_EQ(fp->fPops, 1);
    EXPECT_EQ(a->fPushes, 2); // told twice on the way back
    EXPECT_EQ(fVCam->GetFreezeCounter(), 2);
    EXPECT_EQ(fVCam->GetYPan(), 0.5f);
    EXPECT_TRUE(avatarInput->IsThirdPerson());
    EXPECT_STREQ(avatarInput->GetInputMapName(), "Basic Third Person");

    // Back into first person the pitch it had returns.
    fVCam->FirstPersonOverride();
    EXPECT_EQ(fVCam->GetYPan(), 0.8f);
}

TEST_F(StackTest, TheBuiltInCamerasAreMadeOnceForTheLocalPlayer) {
    struct PlayerApp : test::NetAppDouble {
        voSynchedObject* GetLocalPlayer(bool) const override { return fPlayerObject; }
        voSynchedObject* fPlayerObject = nullptr;
    };
    crRef<PlayerApp> app(new PlayerApp, crStealRef);
    voSceneObject* player = Place("Player", 0, 0, 0);
    voSceneObject* stranger = Place("Stranger", 9, 9, 0);
    app->fLocalPlayer = player->GetKey();
    app->fPlayerObject = player;
    voNetApp::SetInstance(app.Get());
    struct Restore {
        PlayerApp* fApp;
        test::NetAppDouble* fOld;
        ~Restore() {
            fApp->fLocalPlayer = voKey();
            voNetApp::SetInstance(fOld);
        }
    } restore{app.Get(), fNet.Get()};
    auto createFor = [&](voSceneObject* subject) {
        auto* msg = new voCameraMsg;
        msg->SetCmd(voCameraMsg::kCreateNewDefaultCam);
        msg->SetSubject(subject);
        msg->Send(fVCam->GetKey());
    };
    auto fixed = [&](voFixedKeyId id) -> voCameraModifier1* {
        voKey key = fMgr->FindKey(voUoid(id));
        return key ? voCameraModifier1::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
    };

    createFor(stranger);
    EXPECT_EQ(fixed(kDefaultCameraMod1_KEY), nullptr);

    createFor(player);
    voCameraModifier1* fp = fixed(kDefaultCameraMod1_KEY);
    voCameraModifier1* third = fixed(kBuiltIn3rdPersonCamera_KEY);
    ASSERT_NE(fp, nullptr);
    ASSERT_NE(third, nullptr);
    fFixed = {fp->GetKey(), third->GetKey()};
    auto* fpBrain = voCameraBrain1_FirstPerson::ConvertNoRef(fp->GetBrain());
    auto* thirdBrain = voCameraBrain1_Avatar::ConvertNoRef(third->GetBrain());
    ASSERT_NE(fpBrain, nullptr);
    ASSERT_NE(thirdBrain, nullptr);
    EXPECT_EQ(voCameraBrain1_FirstPerson::ConvertNoRef(thirdBrain), nullptr);
    EXPECT_EQ(fpBrain->GetSubject(), player);
    EXPECT_EQ(thirdBrain->GetSubject(), player);
    EXPECT_EQ(fpBrain->GetOffset(), crVector3(0, 0, 5.5f));
    EXPECT_EQ(fpBrain->GetPOAOffset(), crVector3(0, -10, 5.5f));
    EXPECT_TRUE(fpBrain->HasFlag(voCameraBrain1::kCutPos));
    EXPECT_EQ(thirdBrain->GetOffset(), crVector3(0, 15, 10));
    EXPECT_EQ(thirdBrain->GetVelocity(), 20.f);
    EXPECT_TRUE(thirdBrain->HasFlag(voCameraBrain1::kMaintainLOS));
    EXPECT_EQ(fp->GetFOVw(), 90.f);
    EXPECT_FLOAT_EQ(third->GetFOVh(), 66.7f);
    EXPECT_EQ(fVCam->GetThirdPersonCamera(), third);
    EXPECT_EQ(fVCam->GetTopCamera(), third);
    EXPECT_EQ(Stack(), (std::vector<voCameraModifier1*>{fVCam->GetDriveCamera(), fp, third}));

    // The same subject again changes nothing.
    createFor(player);
    EXPECT_EQ(Stack(), (std::vector<voCameraModifier1*>{fVCam->GetDriveCamera(), fp, third}));
    EXPECT_EQ(fp->GetBrain(), fpBrain);

    // Reset puts both over the drive camera again and stops rendering.
    fVCam->PushCamera(Cam("A"), false);
    fVCam->Reset();
    EXPECT_EQ(Stack(), (std::vector<voCameraModifier1*>{fVCam->GetDriveCamera(), fp, third}));
    EXPECT_FALSE(fVCam->HasFlag(voVirtualCam1::kRender));
    EXPECT_FALSE(fVCam->HasFlag(voVirtualCam1::kFirstPersonEnabled));

    // PushThirdPerson starts over from the first-person camera and cuts.
    fVCam->PushThirdPerson();
    EXPECT_EQ(Stack(), (std::vector<voCameraModifier1*>{fp, third}));
    EXPECT_TRUE(fVCam->HasFlag(voVirtualCam1::kRender));
    EXPECT_EQ(fVCam->GetTransPos(), 0);
}

TEST_F(StackTest, ScriptOverridesActOnlyForTheLocalPlayer) {
    const voKey local = fMgr->AddKey("LocalPlayer");
    const voKey other = fMgr->AddKey("OtherPlayer");
    fNet->fLocalPlayer = local;
    StackCamera* over = Cam("Override");
    struct Case {
        const char* what;
        bool fromOtherClient;
        voKey triggerer;
        bool acted;
    };
    const std::vector<Case> cases = {
        {"local, no triggerer", false, voKey(), true},
        {"local, another player", false, other, false},
        {"remote, no triggerer", true, voKey(), false},
        {"remote, our player", true, local, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int cmd : {voCameraMsg::kPythonOverridePush, voCameraMsg::kPythonOverridePop}) {
            const bool wasSet = fVCam->GetPythonOverride() != nullptr;
            auto* msg = new voCameraMsg;
            msg->SetCmd(cmd);
            msg->SetNewCam(over->GetKey());
            msg->SetTriggerer(c.triggerer);
            if (c.fromOtherClient)
                msg->SetBCastFlag(voMessage::kNetNonLocal | voMessage::kNetStartCascade);
            msg->Send(fVCam->GetKey());
            const bool pushed = cmd == voCameraMsg::kPythonOverridePush;
            EXPECT_EQ(fVCam->GetPythonOverride() != nullptr, c.acted ? pushed : wasSet);
        }
    }

    // An override camera that goes is forgotten, as is the camera a blend
    // started from.
    auto* msg = new voCameraMsg;
    msg->SetCmd(voCameraMsg::kPythonOverridePush);
    msg->SetNewCam(over->GetKey());
    msg->Send(fVCam->GetKey());
    ASSERT_EQ(fVCam->GetPythonOverride(), over);
    test::Imp(over->GetKey())->UnRegister(); // destroys the camera
    EXPECT_EQ(fVCam->GetPythonOverride(), nullptr);
    EXPECT_NE(fVCam->GetCurrentCamera(), nullptr);
    Frame();
}

} // namespace
