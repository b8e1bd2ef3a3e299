// Python code steering the virtual camera: vtCamera and the camera-stack and
// fade functions, with a script modifier from an engine-written page running
// xViewCases and the cameras of that page. The virtual camera is the real
// one under its fixed key; it notes the camera and control messages it
// receives before handling them, so the tests read back both what was sent
// and what the camera made of it.
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vfCamera/voCameraModifier1.h"
#include "vfCamera/voVirtualCam1.h"
#include "vfPython/pyKey.h"
#include "vnKeyedObject/voFixedKey.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voTransitionMsg.h"
#include "voModifier/voImageLibMod.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs Python camera calls against a live virtual camera and checks two things: the text of each
// camera or control message it got, and the stack and settings that result. The fixture puts a
// recording camera under the fixed key, writes and loads a page with two camera objects, and gives
// the script names for them. A test then runs script text, and Seen pumps the dispatcher and hands
// over the messages noted so far. The camera settings are static members shared by the whole
// process, so SetUp copies them and TearDown writes them back.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using Case = test::ScriptCase;
constexpr auto Check = test::CheckScript;

// Joins key names with commas and writes "-" for a null key, so {Booth, null} gives "Booth,-". An
// empty list gives no text, which is how a message without receivers reads as "to= ".
std::string Names(const std::vector<voKey>& keys) {
    std::string out;
    for (const voKey& key : keys)
        out += (out.empty() ? "" : ",") + std::string(key ? key->GetName().c_str() : "-");
    return out;
}

// What one camera or control message said: receivers, broadcast flags,
// command bits and the fields the script classes set.
std::string Describe(voMessage* msg) {
    std::string text = "to=" + Names(msg->GetReceivers()) +
                       ST::format(" flags={#x}", msg->GetAllBCastFlags()).c_str();
    // A message that is neither a camera nor a control message would keep only the receivers and
    // flags.
    if (auto* cam = voCameraMsg::ConvertNoRef(msg)) {
        // Each set bit is written as its index and a semicolon, so bits 13 and 18 read
        // "cmds=13;18;". Bits in the lists below are therefore always in rising order.
        text += " cmds=";
        for (int i = 0; i < voCameraMsg::kNumCmds; ++i)
            if (cam->Cmd(i))
                text += std::to_string(i) + ";";
        text += " new=" + Names({cam->GetNewCam()});
        text += ST::format(" act={} t={}", cam->GetActivated(), cam->GetTransTime()).c_str();
    } else if (auto* ctl = voControlEventMsg::ConvertNoRef(msg)) {
        text +=
            ST::format(" control={} on={}", ctl->GetControlCode(), ctl->ControlActivated()).c_str();
    }
    return text;
}

// The real virtual camera, noting the camera and control messages it gets.
class RecordingVirtualCam : public voVirtualCam1 {
public:
    // Other message kinds go to the base class without a note, which keeps them out of the
    // expected lists. The base result is returned so that the camera behaves as it would without
    // recording.
    bool MsgReceive(voMessage* msg) override {
        if (voCameraMsg::ConvertNoRef(msg) || voControlEventMsg::ConvertNoRef(msg))
            fSeen.push_back(Describe(msg));
        return voVirtualCam1::MsgReceive(msg);
    }
    std::vector<std::string> fSeen;
};

// Names the loaded local player's object, as the client manager does.
class PlayerApp : public test::NetAppDouble {
public:
    // Looks the object up from the key on each call and ignores the argument, so a test changes
    // the player just by assigning fLocalPlayer.
    voSynchedObject* GetLocalPlayer(bool) const override {
        return voSceneObject::FromLoadedKey(fLocalPlayer);
    }
};

class CameraGlueTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        // Stops here if the base setup failed. TearDown still runs after that, with fCamKey empty.
        ASSERT_FALSE(HasFailure());
        // The list is positional and must follow the member order of Saved. Two swapped floats
        // would still compile, and TearDown would then write them into the wrong settings.
        fSaved = {voVirtualCam1::fUseAccelOverride,
                  voVirtualCam1::fVel,
                  voVirtualCam1::fAccel,
                  voVirtualCam1::fDecel,
                  voVirtualCam1::WalkPan3rdPerson,
                  voVirtualCam1::StayInFirstPersonForever,
                  voVirtualCam1::fAspectRatio,
                  voVirtualCam1::fFOVw,
                  voVirtualCam1::fFOVh};
        // Made before the page loads, so that its cameras are listed as
        // loaded; registered as the client registers it.
        fCam = new RecordingVirtualCam;
        fCamKey = fCam->RegisterAs(kVirtualCamera1_KEY);
        // This registration is what brings in camera messages sent by type with no receiver, such
        // as those of VtRecenterCamera. The fixed key alone covers only messages addressed to it.
        crgResMgr::Dispatch()->RegisterForType(voCameraMsg::Index(), fCamKey);

        // Stage: its one camera is its first modifier. Booth: an image
        // library, then its camera.
        const voKey stage = AddSceneObject("Stage");
        auto* stageCam = new voCameraModifier1;
        AddNamed("StageCam", stageCam);
        voSceneObject::ConvertNoRef(stage->ObjectIsLoaded())->AddModifier(stageCam);
        const voKey booth = AddSceneObject("Booth");
        voSceneObject* boothSo = voSceneObject::ConvertNoRef(booth->ObjectIsLoaded());
        auto* lib = new voImageLibMod;
        AddNamed("BoothLib", lib);
        // The library has to go on before the camera, which makes the camera the second modifier.
        // With the camera first, Rebuild('Booth') would fail as Rebuild('Stage') does.
        boothSo->AddModifier(lib);
        auto* boothCam = new voCameraModifier1;
        // 60 by 45 is a ratio of 4 to 3. FieldOfViewAndAspectRatio relies on it, and the 45 is
        // what getFOV returns for this camera.
        boothCam->SetFOVw(60.f);
        boothCam->SetFOVh(45.f);
        AddNamed("BoothCam", boothCam);
        boothSo->AddModifier(boothCam);
        // The ids 1 and 2 are the ones the setup script passes to T.param to get stage and booth.
        AddScriptMod("cPyView", "xViewCases",
                     {KeyParam(1, voPythonParameter::kMaterial, stage),
                      KeyParam(2, voPythonParameter::kMaterial, booth)},
                     {stage});
        // After this the tests find the page's cameras by name through CameraOf and no longer use
        // the pointers made above.
        WritePages();
        ASSERT_NE(LoadObject("Stage"), nullptr);
        ASSERT_NE(LoadObject("Booth"), nullptr);
        // The two are StageCam and BoothCam. The count confirms that the camera was registered
        // early enough to hear of both.
        ASSERT_EQ(fCam->GetCamerasLoaded().size(), 2u);
        // T is the script object the page left in xRecord.view. S is the module that defines its
        // class, through which the tests call helpers such as S.Stack, S.Rebuild, S.Fade and
        // S.Errors.
        ASSERT_TRUE(test::RunScript("import xRecord, sys\n"
                                    "from Vosmar import *\n"
                                    "T = xRecord.view\n"
                                    "S = sys.modules[type(T).__module__]\n"
                                    "stage, booth = T.param(1), T.param(2)\n"));
        // Drops whatever loading the page sent, so that a test's first Seen returns only its own
        // messages.
        Seen();
    }

    void TearDown() override {
        // Lets go of the script objects while the camera and page are still there. The default in
        // pop matters because c and early exist only in some tests.
        EXPECT_TRUE(test::RunScript("import xRecord\nxRecord.view = None\n"
                                    "for name in ('T', 'S', 'stage', 'booth', 'c', 'early'):\n"
                                    "    globals().pop(name, None)\n"));
        // The key is empty when SetUp stopped early or when TheVirtualCameraMayGoFirst has already
        // released the camera. Without the check that test would unregister twice, the second time
        // through a null fCam.
        if (fCamKey) {
            crgResMgr::Dispatch()->UnRegisterForType(voCameraMsg::Index(), fCamKey);
            fCam->UnRegisterAs(kVirtualCamera1_KEY);
        }
        fCamKey = voKey();
        // The settings outlive the fixture. Without these lines a value such as the fVel of 7 set
        // in one test would still be there for the next.
        voVirtualCam1::fUseAccelOverride = fSaved.override;
        voVirtualCam1::fVel = fSaved.vel;
        voVirtualCam1::fAccel = fSaved.accel;
        voVirtualCam1::fDecel = fSaved.decel;
        voVirtualCam1::WalkPan3rdPerson = fSaved.walkPan;
        voVirtualCam1::StayInFirstPersonForever = fSaved.stay;
        voVirtualCam1::fAspectRatio = fSaved.aspect;
        voVirtualCam1::fFOVw = fSaved.fovW;
        voVirtualCam1::fFOVh = fSaved.fovH;
        // Delivers what is still queued before the base class takes the page down.
        crgResMgr::Dispatch()->MsgQueueProcess();
        ScriptPageFixture::TearDown();
    }

    // What the virtual camera received since the last call.
    std::vector<std::string> Seen() {
        // Pumping first makes sure messages still in the queue are counted. The exchange leaves
        // the list empty, so two calls never report the same message. It reads through fCam and
        // must not be called once that is null.
        crgResMgr::Dispatch()->MsgQueueProcess();
        return std::exchange(fCam->fSeen, {});
    }
    voCameraModifier1* CameraOf(const std::string& name) {
        return voCameraModifier1::ConvertNoRef(
            Find(name, voCameraModifier1::Index())->ObjectIsLoaded());
    }
    // Lists the stack from the bottom, so back() is the camera on top. Indexes here start at 0,
    // while VtGetCameraNumber in the scripts starts at 1.
    std::vector<voCameraModifier1*> Stack() const {
        std::vector<voCameraModifier1*> out;
        for (size_t i = 0; i < fCam->GetNumCameras(); ++i)
            out.push_back(fCam->GetCameraNumber(i));
        return out;
    }

    struct Saved {
        bool override;
        float vel, accel, decel;
        bool walkPan, stay;
        float aspect, fovW, fovH;
    } fSaved{};
    RecordingVirtualCam* fCam = nullptr; // its fixed key holds it
    voKey fCamKey;
};

// ---- vtCamera ----

TEST_F(CameraGlueTest, SaveAndRestorePushAndPopThroughTheCameraKey) {
    ASSERT_EQ(test::ExecScript("c = vtCamera(1, 'ignored', x=2)\nc.save(booth)"), "");
    EXPECT_EQ(Seen(),
              (std::vector<std::string>{
                  "to=kVirtualCamera_KEY flags=0x800 cmds=13;18; new=Booth act=false t=0"}));
    // Ends the test on an empty stack, since back() on an empty vector is undefined.
    ASSERT_FALSE(Stack().empty());
    EXPECT_EQ(Stack().back(), CameraOf("BoothCam"));
    Check({{"c.getFOV()", "45.0"}});

    // Without the trigger bit the same message pops the camera again.
    const size_t depth = Stack().size();
    ASSERT_EQ(test::ExecScript("c.restore(booth)"), "");
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "to=kVirtualCamera_KEY flags=0x800 cmds=13; new=Booth act=false t=0"}));
    EXPECT_EQ(Stack().size(), depth - 1);

    // The last argument of set decides bit 4: with 1 the message carries 3 and 4, with 0 only 3.
    // The middle argument arrives as the time, 2.5 and then 1.
    ASSERT_EQ(test::ExecScript("c.set(stage, 2.5, 1)\nc.set(stage, 1.0, 0)\n"
                               "c.controlKey(12, 1)\nc.enableFirstPersonOverride()\n"
                               "c.disableFirstPersonOverride()\nc.undoFirstPerson()\n"
                               "c.refreshFOV()"),
              "");
    // Seven calls must give exactly these seven messages in this order. Enabling and disabling the
    // override share command 28 and differ only in act.
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "to=kVirtualCamera_KEY flags=0x800 cmds=3;4; new=Stage act=false t=2.5",
                          "to=kVirtualCamera_KEY flags=0x800 cmds=3; new=Stage act=false t=1",
                          "to=kVirtualCamera_KEY flags=0x810 control=12 on=true",
                          "to=kVirtualCamera_KEY flags=0x800 cmds=28; new=- act=true t=0",
                          "to=kVirtualCamera_KEY flags=0x800 cmds=28; new=- act=false t=0",
                          "to=kVirtualCamera_KEY flags=0x800 cmds=29; new=- act=false t=0",
                          "to=kVirtualCamera_KEY flags=0x800 cmds=36; new=- act=false t=0",
                      }));
    // The override switch reached the camera.
    EXPECT_TRUE(fCam->HasFlag(voVirtualCam1::kScriptsDisabled1st));
}

// Made while no resource manager exists, the object has no camera key: the
// pushes are broadcast by type, the other commands go nowhere and the
// queries read as if no camera were loaded.
TEST_F(CameraGlueTest, WithoutTheCameraKeyPushesAreBroadcastAndTheRestIsSilent) {
    // The extra reference keeps the manager alive in case clearing the global pointer drops the
    // last one. UnRef balances it after the manager is back in place.
    crResMgr* mgr = crgResMgr::ResMgr();
    mgr->Ref();
    crgResMgr::SetTheResMgr(nullptr);
    // The result is kept and checked only after the manager is restored. A failing ASSERT returns
    // from the test at once and would otherwise leave the process without a resource manager.
    const std::string made = test::ExecScript("early = vtCamera()");
    crgResMgr::SetTheResMgr(mgr);
    mgr->UnRef();
    ASSERT_EQ(made, "");

    ASSERT_EQ(test::ExecScript("early.save(booth)\nearly.restore(booth)\n"
                               "early.set(stage, 1.0, 1)\nearly.controlKey(12, 1)\n"
                               "early.enableFirstPersonOverride()\n"
                               "early.disableFirstPersonOverride()\nearly.undoFirstPerson()"),
              "");
    // Flags of 0x801 in place of 0x800 and no receiver mark the broadcast. It still reaches the
    // camera through the type registration made in SetUp.
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "to= flags=0x801 cmds=13;18; new=Booth act=false t=0",
                          "to= flags=0x801 cmds=13; new=Booth act=false t=0",
                      }));

    // These values are picked to expose a call that has an effect. Both switches are on while the
    // queries must say False, and a working setSmootherCam(0) would turn the 7 into 100.
    voVirtualCam1::WalkPan3rdPerson = true;
    voVirtualCam1::StayInFirstPersonForever = true;
    voVirtualCam1::fUseAccelOverride = false;
    voVirtualCam1::fVel = 7.f;
    ASSERT_EQ(test::ExecScript("early.setSmootherCam(0)\nearly.setWalkAndVerticalPan(0)\n"
                               "early.setFOV(10.0, 1.0)"),
              "");
    Check({
        {"early.isWalkAndVerticalPan()", "False"},
        {"early.isStayInFirstPerson()", "False"},
        {"early.isSmootherCam()", "False"},
        {"early.getFOV()", "0.0"},
    });
    EXPECT_TRUE(voVirtualCam1::WalkPan3rdPerson);
    EXPECT_FALSE(voVirtualCam1::fUseAccelOverride);
    EXPECT_EQ(voVirtualCam1::fVel, 7.f);
}

TEST_F(CameraGlueTest, SwitchesWriteTheProcessWideSettings) {
    voVirtualCam1::fUseAccelOverride = false;
    // Starting from 1 shows that the call itself writes 100, 50 and 50.
    voVirtualCam1::fVel = voVirtualCam1::fAccel = voVirtualCam1::fDecel = 1.f;
    ASSERT_EQ(test::ExecScript("c = vtCamera()\nc.setSmootherCam(0)"), "");
    // The switch and the flag run opposite ways: smoothing off means the override is on.
    EXPECT_TRUE(voVirtualCam1::fUseAccelOverride);
    EXPECT_EQ(voVirtualCam1::fVel, 100.f);
    EXPECT_EQ(voVirtualCam1::fAccel, 50.f);
    EXPECT_EQ(voVirtualCam1::fDecel, 50.f);
    Check({{"c.isSmootherCam()", "False"}});

    // Switching on only clears the override.
    voVirtualCam1::fVel = voVirtualCam1::fAccel = voVirtualCam1::fDecel = 3.f;
    ASSERT_EQ(test::ExecScript("c.setSmootherCam(1)"), "");
    EXPECT_FALSE(voVirtualCam1::fUseAccelOverride);
    EXPECT_EQ(voVirtualCam1::fVel, 3.f);
    EXPECT_EQ(voVirtualCam1::fDecel, 3.f);
    // Python evaluates a tuple from left to right, so the setter has run before the query reads
    // the value. The 7 shows that a nonzero number other than 1 also counts as true.
    Check({
        {"c.isSmootherCam()", "True"},
        {"(c.setWalkAndVerticalPan(1), c.isWalkAndVerticalPan())", "(None, True)"},
        {"(c.setWalkAndVerticalPan(0), c.isWalkAndVerticalPan())", "(None, False)"},
        {"(c.setStayInFirstPerson(7), c.isStayInFirstPerson())", "(None, True)"},
    });
    EXPECT_TRUE(voVirtualCam1::StayInFirstPersonForever);
}

TEST_F(CameraGlueTest, FieldOfViewAndAspectRatio) {
    // An empty stack has no current camera.
    ASSERT_EQ(test::ExecScript("VtClearCameraStack()\nc = vtCamera()"), "");
    ASSERT_EQ(fCam->GetNumCameras(), 0u);
    // A marker value. It would change if setAspectRatio recomputed the view without a camera, and
    // it shows that getFOV, which answers 0.0, does not read this setting.
    voVirtualCam1::fFOVw = 12.f;
    Check({{"c.getFOV()", "0.0"}, {"(c.setAspectRatio(1.5), c.getAspectRatio())", "(None, 1.5)"}});
    EXPECT_EQ(voVirtualCam1::fAspectRatio, 1.5f);
    EXPECT_EQ(voVirtualCam1::fFOVw, 12.f); // nothing to recompute

    // With a current camera the output field of view follows the ratio.
    ASSERT_EQ(test::ExecScript("c.save(booth)"), "");
    // Called for its pump, so that the push has landed before the current camera is checked.
    Seen();
    ASSERT_EQ(fCam->GetCurrentCamera(), CameraOf("BoothCam"));
    // 45 times 4/3 is 60, so the camera's own size comes out unchanged.
    ASSERT_EQ(test::ExecScript("c.setAspectRatio(4.0 / 3.0)"), "");
    EXPECT_FLOAT_EQ(voVirtualCam1::fFOVw, 60.f);
    EXPECT_FLOAT_EQ(voVirtualCam1::fFOVh, 45.f);
    // A wider ratio keeps the height at 45 and widens the view. The test asks only for more than
    // 60 and does not fix the formula.
    ASSERT_EQ(test::ExecScript("c.setAspectRatio(2.0)"), "");
    EXPECT_GT(voVirtualCam1::fFOVw, 60.f);
    EXPECT_FLOAT_EQ(voVirtualCam1::fFOVh, 45.f);
    // A camera without a brain has no goal to set.
    ASSERT_EQ(test::ExecScript("c.setFOV(20.0, 1.0)"), "");
    Check({{"c.getFOV()", "45.0"}});
}

// The virtual camera goes first: the object holds only its key and answers
// as for an unloaded camera.
TEST_F(CameraGlueTest, TheVirtualCameraMayGoFirst) {
    ASSERT_EQ(test::ExecScript("c = vtCamera()\nc.save(booth)"), "");
    Seen();
    crgResMgr::Dispatch()->UnRegisterForType(voCameraMsg::Index(), fCamKey);
    fCam->UnRegisterAs(kVirtualCamera1_KEY);
    // The camera may be destroyed once its key is given up, so the pointer is cleared. Emptying
    // fCamKey tells TearDown that the unregistering is done.
    fCam = nullptr;
    fCamKey = voKey();
    // Set to true so that the False expected below can only come from the missing camera, not from
    // the setting.
    voVirtualCam1::WalkPan3rdPerson = true;
    Check({
        {"(c.getFOV(), c.isWalkAndVerticalPan(), c.isSmootherCam())", "(0.0, False, False)"},
        {"(c.save(booth), c.restore(booth), c.setFOV(1.0, 1.0), c.refreshFOV())",
         "(None, None, None, None)"},
        {"(VtGetNumCameras(), VtGetCameraNumber(1), VtFirstPerson())", "(0, 'empty', False)"},
        {"(VtClearCameraStack(), VtRecenterCamera())", "(None, None)"},
        {"S.Rebuild('Booth')", "None"},
        {"S.Rebuild('Nowhere')", "NameError: Sceneobject Nowhere not found"},
    });
    // Pumps the dispatcher directly because Seen would go through the null fCam.
    crgResMgr::Dispatch()->MsgQueueProcess();
}

// ---- The camera stack ----

TEST_F(CameraGlueTest, StackEntriesAreNamedByTheirObjectsFromOne) {
    ASSERT_EQ(test::ExecScript("VtClearCameraStack()\nc = vtCamera()"), "");
    // S.Stack asks for -1 up to the size plus one. With no cameras that is -1, 0 and 1, hence
    // three entries; with two cameras it is five.
    Check({{"S.Stack()", "['empty', 'empty', 'empty']"}, {"VtGetNumCameras()", "0"}});
    ASSERT_EQ(test::EvalScript("S.Rebuild('Booth')"), "None");
    ASSERT_EQ(test::ExecScript("c.save(stage)"), "");
    Seen();
    // -1, 0, 1 (the bottom), 2, and the size plus one.
    Check({{"VtGetNumCameras()", "2"},
           {"S.Stack()", "['empty', 'empty', 'Booth', 'Stage', 'empty']"}});
    // The drive camera has no object.
    fCam->AddCameraToStack(fCam->GetDriveCamera());
    // "empty" therefore has two meanings: a number outside the stack, or a camera that belongs to
    // no object.
    Check({{"VtGetCameraNumber(3)", "empty"}});
}

TEST_F(CameraGlueTest, RebuildFindsTheCameraByNameOrRaisesAfterPushingThirdPerson) {
    ASSERT_EQ(test::ExecScript("VtClearCameraStack()"), "");
    // "empty" changes nothing.
    Check({{"S.Rebuild('empty')", "None"}, {"VtGetNumCameras()", "0"}});
    // The key finder finds Booth, whose camera is its second modifier.
    Check({{"S.Rebuild('Booth')", "None"}});
    EXPECT_EQ(Stack(), (std::vector<voCameraModifier1*>{CameraOf("BoothCam")}));

    // The built-in cameras, made for the local player, give a third-person
    // camera to fall back on.
    crRef<PlayerApp> app(new PlayerApp, crStealRef);
    voNetApp* const oldApp = voNetApp::GetInstance();
    // The old instance is put back at the end of the test, before app lets go of this one.
    voNetApp::SetInstance(app.Get());
    // Has to be set before the create message goes out, since the message takes its subject from
    // this key.
    app->fLocalPlayer = Find("Stage", voSceneObject::Index());
    auto* create = new voCameraMsg;
    create->SetCmd(voCameraMsg::kCreateNewDefaultCam);
    create->SetSubject(voSceneObject::FromLoadedKey(app->fLocalPlayer));
    create->Send(fCamKey);
    Seen();
    voCameraModifier1* third = fCam->GetThirdPersonCamera();
    ASSERT_NE(third, nullptr);

    // Stage's only camera is its first modifier: it counts as none.
    ASSERT_EQ(test::ExecScript("VtClearCameraStack()"), "");
    // Checked before the call, so that finding the third-person camera on top afterwards proves
    // that the failed Rebuild pushed it.
    ASSERT_NE(Stack().back(), third);
    Check({{"S.Rebuild('Stage')", "NameError: Sceneobject Stage has no camera modifier"}});
    EXPECT_EQ(Stack().back(), third);

    // The player's first-person override makes it first person.
    Check({{"VtFirstPerson()", "False"}});
    // The call is a toggle: the first one turns the override on and the second turns it off again.
    fCam->FirstPersonOverride();
    ASSERT_NE(fCam->GetFirstPersonOverride(), nullptr);
    Check({{"VtFirstPerson()", "True"}});
    fCam->FirstPersonOverride();
    Check({{"VtFirstPerson()", "False"}});

    // An empty name searches only the loaded cameras.
    ASSERT_EQ(test::ExecScript("VtClearCameraStack()"), "");
    Check({{"S.Rebuild('')", "NameError: Sceneobject  not found"}});
    EXPECT_EQ(Stack().back(), third);

    // A camera object no page lists is found among the loaded cameras,
    // whatever the letter case.
    auto* loose = new voSceneObject;
    const voKey looseKey = fMgr->NewKey("LooseBooth", loose, voLocation(0x1AF));
    auto* looseCam = new voCameraModifier1;
    const voKey looseCamKey = fMgr->NewKey("LooseCam", looseCam, voLocation(0x1AF));
    // This camera is also a first and only modifier, like Stage's, yet Rebuild accepts it. The
    // search through loaded cameras does not depend on the modifier's position.
    loose->AddModifier(looseCam);
    ASSERT_EQ(test::ExecScript("VtClearCameraStack()"), "");
    Check({{"S.Rebuild('looseBOOTH')", "None"}});
    EXPECT_EQ(Stack(), (std::vector<voCameraModifier1*>{looseCam}));
    Check({{"S.Rebuild('Elsewhere')", "NameError: Sceneobject Elsewhere not found"}});
    EXPECT_EQ(Stack().back(), third);

    // Undoes the test's setup step by step: the stack is cleared before its cameras go, the loose
    // camera is detached before both keys are unloaded, and the player key is emptied before the
    // old application returns.
    ASSERT_EQ(test::ExecScript("VtClearCameraStack()"), "");
    loose->RemoveModifier(looseCam);
    app->fLocalPlayer = voKey();
    voNetApp::SetInstance(oldApp);
    Seen();
    // The built-in cameras sit under fixed keys and are released by those ids. A key that is not
    // found or not loaded is skipped.
    for (const voFixedKeyId id : {kDefaultCameraMod1_KEY, kBuiltIn3rdPersonCamera_KEY}) {
        const voKey fixed = fMgr->FindKey(voUoid(id));
        if (crKeyedObject* builtIn = fixed ? fixed->ObjectIsLoaded() : nullptr)
            builtIn->UnRegisterAs(id);
    }
    fMgr->Unload(looseCamKey);
    fMgr->Unload(looseKey);
    crgResMgr::Dispatch()->MsgQueueProcess();
}

TEST_F(CameraGlueTest, FirstPersonRecenterAndFades) {
    // The drive camera on top: not first person.
    Check({{"VtFirstPerson()", "False"}});
    ASSERT_EQ(test::ExecScript("c = vtCamera()\nc.save(booth)"), "");
    Seen();
    Check({{"VtFirstPerson()", "False"}});

    ASSERT_EQ(test::ExecScript("VtRecenterCamera()"), "");
    // There is no receiver in the text, so this message too arrived through the type registration.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"to= flags=0x808 cmds=35; new=- act=false t=0"}));

    // The fades reach whoever takes transitions by their class.
    std::vector<std::string> fades;
    auto* mgr = new test::RecordingReceiver;
    const voKey mgrKey = fMgr->NewKey("Transitions", mgr, kScriptLoc);
    fKeys.push_back(mgrKey);
    // The lambda holds a reference to the local list, so the receiver must be unregistered before
    // the test returns.
    mgr->fOnReceive = [&fades](voMessage* msg) {
        if (auto* fade = voTransitionMsg::ConvertNoRef(msg))
            fades.push_back(ST::format("{} {} {} {#x} {}", fade->GetEffect(),
                                       fade->GetLengthInSecs(), fade->GetHoldState(),
                                       fade->GetAllBCastFlags(), Names(fade->GetReceivers()))
                                .c_str());
    };
    crgResMgr::Dispatch()->RegisterForExactType(voTransitionMsg::Index(), mgrKey);
    // The optional last argument raises the effect number by 2: the True calls give 3 with it and
    // 1 without, the False calls 2 with it and 0 without. The third argument becomes the hold
    // state.
    ASSERT_EQ(test::ExecScript("S.Fade(True, 1.0, 0, 1)\nS.Fade(True, 2.0, 1)\n"
                               "S.Fade(False, 0.5, 0)\nS.Fade(False, 0.5, 1, 9)"),
              "");
    // The queue is emptied while the receiver is still registered; the other way round, waiting
    // fades would be missed.
    crgResMgr::Dispatch()->MsgQueueProcess();
    crgResMgr::Dispatch()->UnRegisterForExactType(voTransitionMsg::Index(), mgrKey);
    // Each text ends in a space because the receiver list, its last field, is empty.
    EXPECT_EQ(fades, (std::vector<std::string>{"3 1 false 0x808 ", "1 2 true 0x808 ",
                                               "0 0.5 false 0x808 ", "2 0.5 true 0x808 "}));
}

TEST_F(CameraGlueTest, ArgumentErrorsAndDocstrings) {
    // S.Errors takes pairs of a callable and its arguments and returns the error texts in the same
    // order. The values 256, -1 and 300 are refused as booleans, while 7 and 9 pass in the tests
    // above. The dir() check lists every public name, so adding a method to vtCamera means
    // extending it.
    Check({
        {"S.Errors([(vtCamera().save, (1,)), (vtCamera().restore, ('x',)),"
         " (vtCamera().controlKey, ('a', 1)), (vtCamera().set, (stage, 1.0)),"
         " (vtCamera().setFOV, (1.0,)), (vtCamera().setSmootherCam, (256,)),"
         " (vtCamera().setWalkAndVerticalPan, (-1,)), (vtCamera().setStayInFirstPerson, ()),"
         " (vtCamera().setAspectRatio, ('wide',))])",
         "['save expects a vtKey object', 'restore expects a vtKey object', 'controlKey expects a "
         "long and a boolean', 'set expects a vtKey, double, and a boolean', 'setFOV expects a "
         "float and a double', 'setSmootherCam expects a boolean', 'setWalkAndVerticalPan "
         "expects a boolean', 'setStayInFirstPerson expects a boolean', 'setAspectRatio expects "
         "a float']"},
        {"S.Errors([(VtGetCameraNumber, ('1',)), (VtRebuildCameraStack, ('a', 2)),"
         " (VtFadeIn, (1.0,)), (VtFadeOut, (1.0, 0, 300))])",
         "['VtGetCameraNumber expects an int', 'VtRebuildCameraStack expects two strings', "
         "'VtFadeIn expects a float, a boolean, and an optional boolean', 'VtFadeOut expects a "
         "float, a boolean, and an optional boolean']"},
        {"(vtCamera.__doc__, vtCamera.__module__, vtCamera.__name__)",
         "('Vosmar camera class', 'Vosmar', 'vtCamera')"},
        {"vtCamera.controlKey.__doc__",
         "Params: controlKey,activateFlag\nSend a control key to the camera as if it was hit by "
         "the user.\nThis is for sending things like pan-up, pan-down, zoom-in, etc."},
        {"vtCamera.undoFirstPerson.__doc__",
         "If the user has overridden the camera to be in first person, this will take them out "
         "of first person.\nIf the user didn't override the camera, then this will do nothing."},
        {"[m for m in dir(vtCamera) if not m.startswith('_')]",
         "['controlKey', 'disableFirstPersonOverride', 'enableFirstPersonOverride', "
         "'getAspectRatio', 'getFOV', 'isSmootherCam', 'isStayInFirstPerson', "
         "'isWalkAndVerticalPan', 'refreshFOV', 'restore', 'save', 'set', 'setAspectRatio', "
         "'setFOV', 'setSmootherCam', 'setStayInFirstPerson', 'setWalkAndVerticalPan', "
         "'undoFirstPerson']"},
        {"VtRebuildCameraStack.__doc__",
         "Params: name,ageName\nPush camera with this name on the stack"},
        {"VtFadeOut.__doc__",
         "Params: lenTime, holdFlag, noSound=0\nFades screen out for lenTime seconds"},
        {"VtGetCameraNumber.__doc__", "Params: x\nReturns camera x's name from stack"},
    });
    // Nothing was sent by the calls that failed to parse.
    EXPECT_TRUE(Seen().empty());
}

} // namespace
