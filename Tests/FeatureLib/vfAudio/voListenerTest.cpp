// The listener: its bindings, its sources (camera, avatar, controller), the
// broadcast that soft volumes follow, and what the audio device receives
// (on OpenAL Soft's null back-end, in a child).
#include "vfAudio/voListener.h"
#include "PubUtilLib/voAudio/AudioTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "vfAudio/vfAudioCreatable.h"
#include "vfCamera/voVirtualCam1.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAudio/vogAudioSys.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voDispatchBase.h"
#include "voIntersect/voSoftVolume.h"
#include "voIntersect/voVolumeIsect.h"
#include "voMessage/voListenerMsg.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>

namespace {

// The local avatar, with or without a physical controller.
class ControllerAvatar : public voArmatureMod {
public:
    // This stub finds no bone, and the next one writes neither of its output arguments, so the
    // position the tests expect can only come from the player's scene object.
    voSceneObject* FindBone(uint32_t) const override { return nullptr; }
    void GetPositionAndRotationSim(crPoint3*, crQuat*) override {}
    std::vector<voKey>& GetNotifyKeys() override { return fNotifyKeys; }
    voKey GetControllerSubworld() const override { return voKey(); }
    // Returns false and leaves the output untouched while the flag is off. The listener reads this
    // as having no velocity source and sends no broadcast for that evaluation.
    bool GetControllerLinearVelocity(crVector3& vel) const override {
        if (!fHasController)
            return false;
        vel = fVelocity;
        return true;
    }

    std::vector<voKey> fNotifyKeys;
    bool fHasController = true;
    crVector3 fVelocity{0.5f, 0.f, 0.f};
};

// Stands in as the avatar manager singleton for its own lifetime. The constructor installs it, and
// the destructor clears the slot only if it still holds this object, so a manager installed later
// is left in place.
class OneAvatarMgr : public voAvatarMgr {
public:
    OneAvatarMgr() { voAvatarMgr::SetInstance(this); }
    ~OneAvatarMgr() override {
        if (voAvatarMgr::GetInstance() == this)
            voAvatarMgr::SetInstance(nullptr);
    }
    voArmatureMod* GetLocalAvatar() const override { return fLocal; }
    // Ignores the key: whichever avatar is asked for, the answer is the local one.
    voArmatureMod* FindAvatar(const voKey&) const override { return fLocal; }
    ControllerAvatar* fLocal = nullptr; // not owned
};

// The listener under its fixed key, the local player's scene object at
// (1, 2, 3) and its avatar, and a receiver of the listener broadcast. Every
// key goes before the manager.
struct ListenerRig {
    test::TestResMgr* fMgr;
    test::NetAppDouble* fApp;
    voListener* fListener = nullptr;
    voKey fPlayer, fCoord, fHeard, fAvatarKey;
    voSceneObject* fPlayerObj = nullptr;
    test::RecordingReceiver* fReceiver = nullptr;
    ControllerAvatar* fAvatar = nullptr;
    // Declared last, so it is released first on destruction: the singleton slot is cleared while
    // the keys above still exist.
    crRef<OneAvatarMgr> fAvatars;

    // The cast requires that a TestResMgr is already installed as the global resource manager. The
    // rig must also be destroyed before the app double it is given, because its destructor writes
    // to it.
    explicit ListenerRig(test::NetAppDouble* app)
        : fMgr(static_cast<test::TestResMgr*>(crgResMgr::ResMgr())), fApp(app),
          fAvatars(new OneAvatarMgr, crStealRef) {
        // As the client makes it.
        fListener = new voListener;
        fListener->RegisterAs(kListenerMod_KEY);
        // Evaluation messages are sent without a receiver, so this registration by type is what
        // makes Eval reach the listener.
        crgResMgr::Dispatch()->RegisterForExactType(voEvalMsg::Index(), fListener->GetKey());

        fPlayerObj = fMgr->AddLoaded<voSceneObject>("player", &fPlayer);
        auto* ci = fMgr->AddLoaded<voCoordinateInterface>("playerCoord", &fCoord);
        fMgr->AddViaNotify(
            fCoord, new voObjRefMsg(fPlayer, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
            voRefFlags::kActiveRef);
        // The translation sits in the fourth column of the matrix, which places the player at (1,
        // 2, 3) with no rotation. The interface wants the inverse as well. The flush applies the
        // transform at once, since the rig runs no frame loop that could do it later.
        crMatrix44 m, inv;
        m.Reset();
        m.fMap[0][3] = 1.f;
        m.fMap[1][3] = 2.f;
        m.fMap[2][3] = 3.f;
        m.GetInverse(&inv);
        ci->SetTransform(m, inv);
        ci->FlushTransform();
        app->fLocalPlayer = fPlayer;

        fAvatar = fMgr->AddLoaded<ControllerAvatar>("avatar", &fAvatarKey);
        fAvatars->fLocal = fAvatar;

        fReceiver = fMgr->AddLoaded<test::RecordingReceiver>("heard", &fHeard);
        // The receiver gets every voListenerMsg that is broadcast, which is what Heard counts.
        crgResMgr::Dispatch()->RegisterForExactType(voListenerMsg::Index(), fHeard);
    }
    ~ListenerRig() {
        // The app double outlives the rig, so the player key has to be taken back here or it would
        // be held past the rig's end.
        fApp->fLocalPlayer = voKey();
        fListener->UnRegisterAs(kListenerMod_KEY);
    }

    // One evaluation step of 0.1 seconds. The tests look at the result right after the call, so
    // they rely on the message being handled inside Send.
    void Eval() {
        const double now = crTimer::GetSysSeconds();
        const float del = 0.1f;
        (new voEvalMsg(voKey(), voKey(), &now, &del))->Send();
    }
    // Sends one binding message. The bits in type select position, facing or velocity. For the
    // camera, kVCam is added and the key is null; otherwise the source is the player's scene
    // object. Bits left out keep their earlier binding, so calls can be combined.
    void Bind(uint8_t type, bool toCamera = false) {
        (new voSetListenerMsg(toCamera ? uint8_t(type | voSetListenerMsg::kVCam) : type,
                              toCamera ? voKey() : fPlayer, true))
            ->Send();
    }
    // The count is a running total for the rig, not the number since the last evaluation.
    size_t Heard() const { return fReceiver->Count(voListenerMsg::Index()); }
};

class ListenerTest : public test::TestResMgrFixture {
protected:
    // As a member of the derived fixture this is built after the resource manager in the base and
    // destroyed before it.
    test::NetAppScope fApp;
};

TEST_F(ListenerTest, BoundToTheAvatarItHearsFromAboveItsFeet) {
    ListenerRig rig(fApp.Get());
    rig.Eval(); // the first evaluation binds position and facing to the camera
    EXPECT_FALSE(rig.fListener->NeedsInit());
    EXPECT_EQ(rig.Heard(), 0u);

    // Position and facing from the avatar, velocity still unbound: nothing.
    rig.Bind(voSetListenerMsg::kPosition | voSetListenerMsg::kFacing);
    rig.Eval();
    EXPECT_EQ(rig.Heard(), 0u);

    rig.Bind(voSetListenerMsg::kVelocity);
    rig.Eval();
    // All three sources are bound only now, and the first broadcast follows. The two evaluations
    // before it had no velocity source and sent none.
    ASSERT_EQ(rig.Heard(), 1u);
    std::optional<crPoint3> pos;
    crVector3 dir, up, vel;
    // The hook is installed after the first broadcast, so a filled position proves that the next
    // evaluation sent a second one.
    rig.fReceiver->fOnReceive = [&](voMessage* msg) {
        if (auto* heard = voListenerMsg::ConvertNoRef(msg)) {
            pos = heard->GetPosition();
            dir = heard->GetDirection();
            up = heard->GetUp();
            vel = heard->GetVelocity();
        }
    };
    rig.Eval();
    ASSERT_TRUE(pos.has_value());
    EXPECT_FLOAT_EQ(pos->fX, 1.f);
    EXPECT_FLOAT_EQ(pos->fY, 2.f);
    // The scene object stands at height 3 and the listener is placed 6.33 above it, giving 9.33.
    EXPECT_FLOAT_EQ(pos->fZ, 9.33f);
    // With no rotation in the player's transform, the avatar faces along negative Y and up is Z.
    EXPECT_EQ(dir, crVector3(0.f, -1.f, 0.f));
    EXPECT_EQ(up, crVector3(0.f, 0.f, 1.f));
    EXPECT_EQ(vel, crVector3(0.5f, 0.f, 0.f));

    // Without a controller the listener is left where it was.
    rig.fAvatar->fHasController = false;
    rig.Eval();
    // The two broadcasts are those counted before the controller was switched off; this evaluation
    // added none.
    EXPECT_EQ(rig.Heard(), 2u);
}

TEST_F(ListenerTest, VelocityFromTheCameraNeverUpdates) {
    ListenerRig rig(fApp.Get());
    auto* cam = fMgr->AddLoaded<voVirtualCam1>("vcam");
    ASSERT_EQ(voVirtualCam1::Instance(), cam);
    rig.Eval();
    EXPECT_EQ(rig.fListener->GetVCam(), cam);
    rig.Bind(voSetListenerMsg::kListener);
    // Position and facing stay on the avatar, so the velocity binding alone is what holds the
    // broadcast back.
    rig.Bind(voSetListenerMsg::kVelocity, true);
    EXPECT_EQ(rig.fListener->GetVelRatio(), 0.f);
    // Several evaluations show that the silence lasts and is not just a delay of one step.
    for (int i = 0; i < 3; ++i)
        rig.Eval();
    EXPECT_EQ(rig.Heard(), 0u);
}

TEST_F(ListenerTest, CameraBindingsSetTheRatiosAndTheCameraReference) {
    ListenerRig rig(fApp.Get());
    auto* cam = fMgr->AddLoaded<voVirtualCam1>("vcam");

    rig.Bind(voSetListenerMsg::kListener);
    // A ratio of 1 means the avatar is the source and 0 means the camera is.
    EXPECT_EQ(rig.fListener->GetPosRatio(), 1.f);
    EXPECT_EQ(rig.fListener->GetFacingRatio(), 1.f);
    EXPECT_EQ(rig.fListener->GetVelRatio(), 1.f);
    // kVCam alone changes no ratio; all three from the avatar: no camera.
    rig.Bind(0, true);
    EXPECT_EQ(rig.fListener->GetPosRatio(), 1.f);
    EXPECT_EQ(rig.fListener->GetVCam(), nullptr);

    rig.Bind(voSetListenerMsg::kListener, true);
    EXPECT_EQ(rig.fListener->GetPosRatio(), 0.f);
    EXPECT_EQ(rig.fListener->GetFacingRatio(), 0.f);
    EXPECT_EQ(rig.fListener->GetVelRatio(), 0.f);
    EXPECT_EQ(rig.fListener->GetVCam(), cam);

    // With the camera held, the camera gives position and facing.
    rig.Bind(voSetListenerMsg::kVelocity);
    std::optional<crPoint3> pos;
    rig.fReceiver->fOnReceive = [&](voMessage* msg) {
        if (auto* heard = voListenerMsg::ConvertNoRef(msg))
            pos = heard->GetPosition();
    };
    rig.Eval();
    ASSERT_TRUE(pos.has_value());
    EXPECT_EQ(*pos, cam->GetCameraPos());

    // Everything back on the avatar lets the camera go.
    const bool wasMuted = vogAudioSys::IsMuted();
    // Starts from a known unmuted state, so the check below shows that letting the camera go in
    // the regular way does not mute.
    vogAudioSys::SetMuted(false);
    rig.Bind(voSetListenerMsg::kListener);
    rig.Bind(0, true);
    EXPECT_EQ(rig.fListener->GetVCam(), nullptr);
    EXPECT_FALSE(vogAudioSys::IsMuted());

    // Losing the camera while something follows it mutes everything.
    rig.Bind(voSetListenerMsg::kPosition, true);
    ASSERT_EQ(rig.fListener->GetVCam(), cam);
    // Position still follows the camera when the reference is dropped, which is the case that
    // mutes, unlike the release above.
    rig.fListener->GetKey()->Release(cam->GetKey());
    EXPECT_EQ(rig.fListener->GetVCam(), nullptr);
    EXPECT_TRUE(vogAudioSys::IsMuted());
    // The mute flag is global to the process, so it is put back for the tests that follow.
    vogAudioSys::SetMuted(wasMuted);
}

TEST_F(ListenerTest, SoftVolumesFollowTheBroadcast) {
    ListenerRig rig(fApp.Get());
    voKey regionKey;
    auto* region = fMgr->AddLoaded<voSoftVolumeSimple>("room", &regionKey);
    crRef<voSphereIsect> sphere(new voSphereIsect, crStealRef);
    // The listener ends up at (1, 2, 9.33), about 9.59 from the centre. That is 4.59 outside the
    // radius of 5 but within the fade distance of 10, so the strength must lie strictly between 0
    // and 1.
    sphere->SetRadius(5.f);
    crMatrix44 identity;
    identity.Reset();
    sphere->SetTransform(identity, identity);
    region->SetVolume(sphere.Get());
    region->SetDistance(10.f);
    region->SetCheckListener(true);
    const float before = region->GetListenerStrength();

    // The first evaluation makes the default camera binding, so it runs before the avatar is
    // bound.
    rig.Eval();
    rig.Bind(voSetListenerMsg::kListener);
    rig.Eval();
    const float after = region->GetListenerStrength();
    EXPECT_EQ(before, 0.f);
    // Equality with a direct query at the avatar's listening position shows that the region used
    // the position from the broadcast.
    EXPECT_EQ(after, region->GetStrength(crPoint3(1.f, 2.f, 9.33f)));
    EXPECT_GT(after, 0.f);
    EXPECT_LT(after, 1.f);
}

TEST(ListenerDeviceTest, TheDeviceGetsTheListenerInItsOwnAxes) {
    EXPECT_EQ(audiotest::InChild(0,
                                 [](std::ostream& out) {
                                     audiotest::StartAudio();
                                     test::NetAppScope app;
                                     {
                                         ListenerRig rig(app.Get());
                                         rig.Eval();
                                         rig.Bind(voSetListenerMsg::kListener);
                                         rig.Eval();
                                         ALfloat x = 0, y = 0, z = 0;
                                         alGetListener3f(AL_POSITION, &x, &y, &z);
                                         // The device has Y up, so the listener's (x, y, z)
                                         // arrives as (x, z, -y): (1, 2, 9.33) becomes 1, 9.33,
                                         // -2. Rounding to two decimals keeps float noise out of
                                         // the compared text.
                                         out << std::round(x * 100) / 100 << " "
                                             << std::round(y * 100) / 100 << " "
                                             << std::round(z * 100) / 100;
                                     }
                                 }),
              "1 9.33 -2");
}

} // namespace
