// The scene input layer over the real line-of-sight service: a page written
// by the page writer holds a clickable (interface information and logic
// modifiers over a physical in the clickable database), a stand-in for the
// local avatar's body, a clickable whose logic says no and one behind a
// blocker; another player's avatar stands in memory with its capsule. The
// input-interface manager, the mouse device and a pipeline with a real view
// transform carry every frame's rays and replies.
#include "PubUtilLib/voInputCore/InputTestSupport.h"
#include "PubUtilLib/voPipeline/TestPipeline.h"
#include "support/PhysicalRecord.h"
#include "voPipeline/crG3DDeviceSelector.h"

#include "support/AvatarDoubles.h"
#include "support/NetAppDouble.h"
#include "support/PageResMgr.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voRemoteAvatarInfoMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnModifier/vnModifierCreatable.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voDispatchBase.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voModifier/voInterfaceInfoModifier.h"
#include "voModifier/voLogicModifier.h"
#include "voModifier/voModifierCreatable.h"
#include "voNetClient/voSceneInputInterface.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voPhysX/voLOSDispatch.h"
#include "voPhysX/voPhysXCreatable.h"
#include "voPhysX/voSimulationMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace voSimDefs;
using Scene = voSceneInputInterface;

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

// Notes the pick messages its scene object passes on to it.
class PickWatch : public voSingleModifier {
public:
    bool IEval(double, float, uint32_t) override { return false; }
    bool MsgReceive(voMessage* msg) override {
        if (auto* picked = voPickedMsg::ConvertNoRef(msg)) {
            fPicks.push_back(picked->fPicked);
            fPoints.push_back(picked->fHitPoint);
            return true;
        }
        return voSingleModifier::MsgReceive(msg);
    }
    std::vector<bool> fPicks;
    std::vector<crPoint3> fPoints;
};

// Screen spots (fractions of the window) and what stands along them.
constexpr float kCenterX = 0.5f, kCenterY = 0.5f; // the button, and the local avatar before it
constexpr float kDudX = 0.3f, kDudY = 0.5f;       // a clickable whose logic says no
constexpr float kOtherX = 0.7f, kOtherY = 0.5f;   // another player's avatar
constexpr float kHiddenX = 0.5f, kHiddenY = 0.8f; // a clickable behind a blocker
constexpr float kEmptyX = 0.5f, kEmptyY = 0.15f;  // nothing

constexpr uint32_t kOtherID = 7;

class SceneInputTest : public test::PageResMgrFixture {
protected:
    static constexpr voLocation kPageLoc = voLocation(0x180);
    static constexpr voLocation kMemLoc = voLocation(0x7F20);

    void SetUp() override {
        PageResMgrFixture::SetUp();
        voMouseDevice::ShowCursor(true);
        fMouse = std::make_unique<voMouseDevice>();
        fMode.fMode.SetWidth(800);
        fMode.fMode.SetHeight(600);
        fMode.fMode.SetColorDepth(32);
        fPipeline = std::make_unique<test::TestPipeline>(&fMode);
        fPipeline->SetFOV(90.f, 67.5f);

        WritePage();
        ASSERT_TRUE(voSimulationMgr::Init());
        voSimulationMgr::GetInstance()->Resume();
        ReadPage();
        fApp->fLocalPlayer = Find("Me");
        MakeOtherAvatar();

        auto* watch = new test::RecordingReceiver;
        fWatchKey = fMgr->NewKey("Watch", watch, kMemLoc);
        watch->fOnReceive = [this](voMessage* msg) {
            if (auto* fade = voIfaceFadeAvatarMsg::ConvertNoRef(msg))
                fFades.push_back(fade->FadeOut());
            if (auto* info = voRemoteAvatarInfoMsg::ConvertNoRef(msg))
                fSelected.push_back(info->GetAvatarKey());
        };
        vogDispatch::Dispatch()->RegisterForExactType(voIfaceFadeAvatarMsgIDX, fWatchKey);
        vogDispatch::Dispatch()->RegisterForExactType(voRemoteAvatarInfoMsgIDX, fWatchKey);

        fIfaceMgr = new voInputInterfaceMgr;
        fIfaceMgr->Init(); // its fixed key holds it
        fScene = crRef<Scene>(new Scene, crStealRef);
        fIfaceMgr->IAddInterface(fScene.Get());
    }

    void TearDown() override {
        if (fIfaceMgr)
            fIfaceMgr->Shutdown();
        fIfaceMgr = nullptr;
        fScene = nullptr;
        fSelected.clear();
        if (fOtherArm) {
            fOtherArm->SetController(nullptr);
            // The armature's registrations for its messages hold its key.
            vogDispatch::Dispatch()->UnRegisterAll(fOtherArm->GetKey());
        }
        fApp->fMembers.clear();
        fOtherKey = voKey();
        UnloadLoaded(fMemKeys);
        fMemKeys.clear();
        vogDispatch::Dispatch()->UnRegisterForExactType(voIfaceFadeAvatarMsgIDX, fWatchKey);
        vogDispatch::Dispatch()->UnRegisterForExactType(voRemoteAvatarInfoMsgIDX, fWatchKey);
        fMgr->Unload(fWatchKey);
        fWatchKey = voKey();
        fApp->fLocalPlayer = voKey();
        UnloadLoaded(fKeys);
        fKeys.clear();
        crgResMgr::Dispatch()->MsgQueueProcess();
        voSimulationMgr::Shutdown();
        fMouse.reset();
        PageResMgrFixture::TearDown();
    }

    // The world point dist along the view ray through a screen spot.
    crPoint3 Along(float x, float y, float dist) {
        const auto px = static_cast<int32_t>(800.f * x), py = static_cast<int32_t>(600.f * y);
        crPoint3 far;
        fPipeline->ScreenToWorldPoint(1, sizeof(int32_t), &px, &py, 10000.f, sizeof(crPoint3),
                                      &far);
        const crPoint3 eye = fPipeline->GetViewPositionWorld();
        crVector3 dir = far - eye;
        dir.Normalize();
        return eye + dir * dist;
    }

    // A scene object on the page, clickable when info, with a box physical
    // of the databases los at a distance along a screen spot.
    voKey AddObject(std::vector<voKey>& keys, const std::string& name, const crPoint3& at,
                    uint16_t los, bool clickable, int32_t cursor) {
        auto* so = new voSceneObject;
        const voKey soKey = fMgr->NewKey(name.c_str(), so, kPageLoc);
        keys.push_back(soKey);
        if (clickable) {
            auto* logic = new voLogicModifier;
            logic->SetCursor(cursor);
            const voKey logicKey = fMgr->NewKey((name + "Logic").c_str(), logic, kPageLoc);
            auto* info = new voInterfaceInfoModifier;
            info->AddRefdKey(logicKey);
            keys.push_back(fMgr->NewKey((name + "Info").c_str(), info, kPageLoc));
            keys.push_back(logicKey);
            so->AddModifier(info);
            so->AddModifier(logic);
        }
        phystest::PhysicalRecord rec;
        rec.pos = at;
        rec.los = los;
        rec.object = soKey;
        keys.push_back(
            fMgr->NewKey((name + "Phys").c_str(), phystest::ReadPhysical(rec, fMgr), kPageLoc));
        return soKey;
    }

    void WritePage() {
        ASSERT_TRUE(fMgr->CreatePage(kPageLoc, "ClickAge", "Scene"));
        std::vector<voKey> keys;
        AddObject(keys, "Button", Along(kCenterX, kCenterY, 20), kLOSDBUIItems, true,
                  voCursorChangeMsg::kCursorPoised);
        AddObject(keys, "Me", Along(kCenterX, kCenterY, 10), kLOSDBLocalAvatar, false, 0);
        // Its logic has no cursor: it answers that it cannot be clicked.
        AddObject(keys, "Dud", Along(kDudX, kDudY, 20), kLOSDBUIItems, true, 0);
        AddObject(keys, "Hidden", Along(kHiddenX, kHiddenY, 20), kLOSDBUIItems, true,
                  voCursorChangeMsg::kCursorPoised);
        AddObject(keys, "Wall", Along(kHiddenX, kHiddenY, 10), kLOSDBUIBlockers, false, 0);
        fPagePath = WritePageFile(keys, kPageLoc, "ClickAge", "Scene");
        for (const voKey& key : keys)
            fMgr->Unload(key);
        crgResMgr::Dispatch()->MsgQueueProcess();
    }

    void ReadPage() {
        ASSERT_TRUE(fMgr->AddSinglePage(fPagePath.c_str()));
        for (const char* name : {"Button", "Me", "Dud", "Hidden", "Wall"}) {
            const voKey so = fMgr->FindKey(voUoid(kPageLoc, voSceneObject::Index(), name));
            ASSERT_TRUE(so) << name;
            ASSERT_NE(so->VerifyLoaded(), nullptr);
            const voKey phys =
                fMgr->FindKey(voUoid(kPageLoc, voPXPhysical::Index(), ST::format("{}Phys", name)));
            ASSERT_TRUE(phys) << name;
            ASSERT_NE(phys->VerifyLoaded(), nullptr);
            fKeys.push_back(phys);
            fKeys.push_back(so);
        }
        crgResMgr::Dispatch()->MsgQueueProcess();
        for (const char* name : {"Button", "Dud", "Hidden"})
            ASSERT_EQ(Object(name)->GetNumModifiers(), 2u) << name;
    }

    voKey Find(const char* name) {
        return fMgr->FindKey(voUoid(kPageLoc, voSceneObject::Index(), name));
    }
    voSceneObject* Object(const char* name) {
        return voSceneObject::ConvertNoRef(Find(name)->ObjectIsLoaded());
    }
    voKey LogicOf(const char* name) {
        return fMgr->FindKey(
            voUoid(kPageLoc, voLogicModifier::Index(), ST::format("{}Logic", name)));
    }

    void Link(const voKey& what, const voKey& to, uint8_t type) {
        fMgr->AddViaNotify(what, new voObjRefMsg(to, voRefMsg::kOnCreate, -1, type),
                           voRefFlags::kActiveRef);
    }

    // Another player's avatar, with its capsule in the clickable database,
    // a member of the session.
    void MakeOtherAvatar() {
        auto* so = new voSceneObject;
        fOtherKey = fMgr->NewKey("Other", so, kMemLoc);
        auto* ci = new voCoordinateInterface;
        const voKey ciKey = fMgr->NewKey("OtherCoord", ci, kMemLoc);
        Link(ciKey, fOtherKey, voObjRefMsg::kInterface);
        crMatrix44 l2w;
        l2w.MakeTranslateMat(crVector3(Along(kOtherX, kOtherY, 20)));
        crMatrix44 w2l;
        l2w.GetInverse(&w2l);
        ci->SetTransform(l2w, w2l);
        ci->FlushTransform();
        fOtherArm = new voArmatureMod;
        const voKey armKey = fMgr->NewKey("OtherArm", fOtherArm, kMemLoc);
        Link(armKey, fOtherKey, voObjRefMsg::kModifier);
        auto controller = voPhysicalControllerCore::Create(fOtherKey, 6.f, 2.f);
        ASSERT_NE(controller, nullptr);
        // The capsule's middle on the ray.
        crMatrix44 foot = l2w;
        foot.SetTranslate(crVector3(Along(kOtherX, kOtherY, 20)) - crVector3(0, 0, 3));
        controller->SetGlobalLoc(foot, false);
        controller->SetLOSDB(kLOSDBUIItems);
        fOtherArm->SetController(std::move(controller));
        fMemKeys = {armKey, ciKey, fOtherKey};
        fApp->fMembers.push_back({fOtherKey, "Bob", kOtherID, 0.f, 0, false});
    }

    // ---- Driving ----
    static void Send(voMessage* msg) { vogDispatch::MsgSend(msg); }
    void Render() { Send(new voRenderMsg(fPipeline.get())); }
    void Cursor(float x, float y) {
        auto* mx = new voIMouseXEventMsg;
        mx->SetX(x);
        fMouse->MsgReceive(mx);
        mx->UnRef();
        auto* my = new voIMouseYEventMsg;
        my->SetY(y);
        fMouse->MsgReceive(my);
        my->UnRef();
    }
    // One frame of the manager with the cursor at a spot.
    void Frame(float x, float y, int frames = 1) {
        Cursor(x, y);
        for (int i = 0; i < frames; ++i)
            Send(new voEvalMsg(voKey(), voKey(), nullptr, nullptr));
    }
    void Mouse(uint32_t button) {
        auto* event = new voMouseEventMsg;
        event->SetXPos(fMouse->GetCursorX());
        event->SetYPos(fMouse->GetCursorY());
        event->SetButton(static_cast<int16_t>(button));
        event->SetBCastFlag(voMessage::kBCastByType);
        Send(event);
    }
    void Control(ControlEventCode code, bool activated) {
        auto* event = new voControlEventMsg;
        event->SetControlCode(code);
        event->SetControlActivated(activated);
        event->AddReceiver(fIfaceMgr->GetKey());
        Send(event);
    }
    void PageIn(const voKey& avatar, int32_t clientID, bool unload = false) {
        auto* page = new voPlayerPageMsg;
        page->fPlayer = avatar;
        page->fClientID = clientID;
        page->fUnload = unload;
        page->SetBCastFlag(voMessage::kBCastByExactType);
        Send(page);
    }
    void MgrCommand(uint8_t command, const voKey& avatar, bool remote = false,
                    const voKey& sender = voKey()) {
        auto* msg = new voInputIfaceMgrMsg(command);
        msg->SetAvKey(avatar);
        msg->SetSender(sender);
        // A message sent from outside a delivery keeps its flags only as
        // the start of a cascade.
        msg->SetBCastFlag(voMessage::kNetNonLocal, remote);
        msg->SetBCastFlag(voMessage::kNetStartCascade, remote);
        Send(msg);
    }
    // A watch on an object's modifiers for its pick messages.
    PickWatch* WatchPicks(const char* name) {
        auto* watch = new PickWatch;
        const voKey key = fMgr->NewKey(ST::format("{}Watch", name), watch, kMemLoc);
        Link(key, Find(name), voObjRefMsg::kModifier);
        fMemKeys.insert(fMemKeys.begin(), key);
        return watch;
    }
    std::vector<ST::string> RequestNames() {
        std::vector<ST::string> names;
        for (const auto& req : voSimulationMgr::GetInstance()->GetLOSDispatch()->GetRequests())
            names.push_back(ST::format("{}:{}", req.fID, req.fName));
        return names;
    }

    test::NetAppScope fApp;
    inputtest::PlateManagerDouble fPlates;
    std::unique_ptr<voMouseDevice> fMouse;
    crG3DDeviceModeRecord fMode;
    std::unique_ptr<test::TestPipeline> fPipeline;
    std::string fPagePath;
    voInputInterfaceMgr* fIfaceMgr = nullptr;
    crRef<Scene> fScene;
    voKey fWatchKey;
    voKey fOtherKey;
    voArmatureMod* fOtherArm = nullptr;
    std::vector<voKey> fMemKeys;
    std::vector<bool> fFades;
    std::vector<voKey> fSelected;
};

TEST_F(SceneInputTest, RaysStartWithTheFirstRenderMessageAndCarryTheirDatabases) {
    Frame(kCenterX, kCenterY, 2);
    EXPECT_EQ(fScene->GetPipeline(), nullptr);
    EXPECT_TRUE(RequestNames().empty()) << "no pipeline, no rays";
    EXPECT_EQ(fScene->GetCurrentCursorID(), Scene::kNullCursor);
    EXPECT_FALSE(fScene->HasInterestingCursorID());

    Render();
    EXPECT_EQ(fScene->GetPipeline(), fPipeline.get());
    Frame(kCenterX, kCenterY);
    EXPECT_EQ(RequestNames(), (std::vector<ST::string>{
                                  "3:Scene Input Interface: Find Local Avatar",
                                  "2:Scene Input Interface: Find Clickable",
                              }));
    // Ray 2 passes the local avatar's body and finds the button behind it;
    // ray 3 finds the body.
    EXPECT_EQ(fScene->GetCurrentClickable(), Find("Button"));
    EXPECT_EQ(fScene->GetCurrentClickableLogicMod(), LogicOf("Button"));
    EXPECT_FALSE(fScene->IsCurrentClickAvatar());
    EXPECT_EQ(fFades, std::vector<bool>{true});
    EXPECT_TRUE(fScene->IsLocalAvatarFaded());
    // The ray starts just in front of the camera.
    EXPECT_NEAR((fScene->GetLastStartPt() - fPipeline->GetViewPositionWorld()).Magnitude(), 0.3f,
                1e-4f);
    EXPECT_NEAR((fScene->GetLastEndPt() - fPipeline->GetViewPositionWorld()).Magnitude(), 10000.f,
                1.f);

    // A clickable behind a blocker is not found.
    Frame(kHiddenX, kHiddenY);
    EXPECT_FALSE(fScene->GetCurrentClickable());
    EXPECT_EQ(fFades, (std::vector<bool>{true, false})) << "off the avatar, it fades back in";
}

TEST_F(SceneInputTest, AClickableIsAskedAndAPressAndReleasePickIt) {
    PickWatch* picks = WatchPicks("Button");
    Render();
    Frame(kCenterX, kCenterY);
    ASSERT_EQ(fScene->GetClickableMap().size(), 1u);
    EXPECT_EQ(fScene->GetClickableMap()[0].fKey, LogicOf("Button"));
    EXPECT_FALSE(fScene->GetClickableMap()[0].fVal) << "not asked yet";
    EXPECT_EQ(fScene->GetCurrentCursorID(), Scene::kNullCursor);

    // The next frame's probe is answered; the frame after shows it.
    Frame(kCenterX, kCenterY);
    EXPECT_TRUE(fScene->GetClickableMap()[0].fVal);
    Frame(kCenterX, kCenterY);
    EXPECT_EQ(fScene->GetCurrentCursorID(), Scene::kCursorPoised);
    EXPECT_TRUE(fScene->HasInterestingCursorID());

    Mouse(kLeftButtonDown);
    EXPECT_EQ(fScene->GetLastClicked(), Find("Button"));
    EXPECT_EQ(fScene->GetButtonState(), 1u);
    EXPECT_EQ(fScene->GetCurrentCursorID(), Scene::kCursorClicked);
    Frame(kCenterX, kCenterY);
    EXPECT_EQ(fScene->GetCurrentCursorID(), Scene::kCursorClicked) << "held";
    Mouse(kLeftButtonUp);
    EXPECT_FALSE(fScene->GetLastClicked());
    EXPECT_EQ(fScene->GetButtonState(), 0u);
    ASSERT_EQ(picks->fPicks, (std::vector<bool>{true, false}));
    EXPECT_NEAR(picks->fPoints[0].fZ, fScene->GetCurrentClickPoint().fZ, 1e-4f);
    EXPECT_EQ(picks->fPoints[1], crPoint3(0, 0, 0));

    // Pressed, then moved off into empty space: the next reply unpicks.
    Mouse(kLeftButtonDown);
    Frame(kEmptyX, kEmptyY);
    EXPECT_FALSE(fScene->GetCurrentClickable());
    EXPECT_FALSE(fScene->GetLastClicked());
    EXPECT_EQ(fScene->GetCurrentCursorID(), Scene::kNullCursor);
    EXPECT_EQ(picks->fPicks, (std::vector<bool>{true, false, true, false}));
    // The release over empty space picks nothing.
    Mouse(kLeftButtonUp);
    EXPECT_EQ(picks->fPicks.size(), 4u);
}

TEST_F(SceneInputTest, AClickableThatGoesWhileHeldIsDroppedWithoutHarm) {
    Render();
    Frame(kCenterX, kCenterY, 3);
    Mouse(kLeftButtonDown);
    ASSERT_EQ(fScene->GetLastClicked(), Find("Button"));
    // The object and its logic go first; the layer holds only their keys.
    fMgr->Unload(LogicOf("Button"));
    fMgr->Unload(Find("Button"));
    crgResMgr::Dispatch()->MsgQueueProcess();
    Frame(kCenterX, kCenterY, 2); // probes to a key without an object, then a hit on one
    EXPECT_FALSE(fScene->GetCurrentClickable());
    EXPECT_FALSE(fScene->GetLastClicked());
    Mouse(kLeftButtonUp);
    EXPECT_EQ(fScene->GetCurrentCursorID(), Scene::kNullCursor);
}

TEST_F(SceneInputTest, ALogicThatSaysNoDropsItsClickable) {
    Render();
    Frame(kDudX, kDudY);
    EXPECT_EQ(fScene->GetCurrentClickable(), Find("Dud"));
    // Its logic is also its only test: the null answer (the answer's own
    // code 12, not the layers' 0) drops the clickable at once.
    Frame(kDudX, kDudY);
    EXPECT_FALSE(fScene->GetCurrentClickable());
    EXPECT_TRUE(fScene->GetClickableMap().empty());
    EXPECT_EQ(fScene->GetCurrentCursorID(), Scene::kNullCursor);

    // An answer of cursor 0 from a test's key counts as clickable.
    Frame(kCenterX, kCenterY);
    ASSERT_EQ(fScene->GetClickableMap().size(), 1u);
    auto* answer = new voCursorChangeMsg(Scene::kNullCursor, 1);
    answer->SetSender(LogicOf("Button"));
    answer->AddReceiver(fIfaceMgr->GetKey());
    Send(answer);
    EXPECT_TRUE(fScene->GetClickableMap()[0].fVal);
    EXPECT_EQ(fScene->GetCurrentClickable(), Find("Button"));
}

TEST_F(SceneInputTest, AHiddenCursorCastsNoRaysAndFadesTheAvatarBackIn) {
    Render();
    Frame(kCenterX, kCenterY);
    ASSERT_TRUE(fScene->IsLocalAvatarFaded());
    voMouseDevice::HideCursor(false);
    Render(); // a new frame's request list
    Frame(kCenterX, kCenterY);
    EXPECT_TRUE(RequestNames().empty());
    EXPECT_FALSE(fScene->IsLocalAvatarFaded());
    EXPECT_EQ(fFades, (std::vector<bool>{true, false}));
    voMouseDevice::ShowCursor(false);
}

TEST_F(SceneInputTest, OtherPlayersAvatarsArePickableUntilTheIgnoreControlIsHeld) {
    Render();
    PageIn(fOtherKey, kOtherID);
    PageIn(Find("Me"), 1); // the local avatar is never listed
    EXPECT_EQ(fScene->GetLocalIgnoredAvatars(), std::vector<voKey>{fOtherKey});

    Frame(kOtherX, kOtherY);
    EXPECT_EQ(fScene->GetCurrentClickable(), fOtherKey);
    EXPECT_TRUE(fScene->IsCurrentClickAvatar());
    EXPECT_FALSE(fScene->GetCurrentClickableLogicMod());
    EXPECT_EQ(fScene->GetCurrentCursorID(), Scene::kCursorPoised);

    // Picking an avatar announces it.
    Mouse(kLeftButtonDown);
    Mouse(kLeftButtonUp);
    EXPECT_EQ(fSelected, (std::vector<voKey>{fOtherKey, voKey()}));

    // The Delete key's control comes back to the layers through the
    // manager, which the layer made a receiver of its control events.
    const auto& receivers = fIfaceMgr->GetReceivers();
    EXPECT_NE(std::find(receivers.begin(), receivers.end(), fIfaceMgr->GetKey()), receivers.end());
    Control(B_CONTROL_IGNORE_AVATARS, true);
    EXPECT_EQ(fOtherArm->GetController()->GetLOSDB(), uint32_t(kLOSDBNone));
    Frame(kOtherX, kOtherY);
    EXPECT_FALSE(fScene->GetCurrentClickable());
    Control(B_CONTROL_IGNORE_AVATARS, false);
    EXPECT_EQ(fOtherArm->GetController()->GetLOSDB(), uint32_t(kLOSDBUIItems));
    Frame(kOtherX, kOtherY);
    EXPECT_EQ(fScene->GetCurrentClickable(), fOtherKey);

    // Paged out, it leaves the lists.
    PageIn(fOtherKey, kOtherID, true);
    EXPECT_TRUE(fScene->GetLocalIgnoredAvatars().empty());
}

TEST_F(SceneInputTest, AnAvatarMadeUnclickableShowsTheDisabledCursor) {
    Render();
    MgrCommand(voInputIfaceMgrMsg::kDisableAvatarClickable, fOtherKey);
    EXPECT_EQ(fScene->GetIgnoredAvatars(), std::vector<voKey>{fOtherKey});
    Frame(kOtherX, kOtherY);
    EXPECT_FALSE(fScene->GetCurrentClickable());
    EXPECT_EQ(fScene->GetCurrentCursorID(), Scene::kCursorClickDisabled);
    MgrCommand(voInputIfaceMgrMsg::kEnableAvatarClickable, fOtherKey);
    EXPECT_TRUE(fScene->GetIgnoredAvatars().empty());
    Frame(kOtherX, kOtherY);
    EXPECT_EQ(fScene->GetCurrentClickable(), fOtherKey);

    // Another client may speak only for its own avatar.
    struct Case {
        const char* name;
        uint8_t command;
        voKey avatar, sender;
        bool listed;
    };
    const voKey me = Find("Me");
    const Case cases[] = {
        {"its own avatar", voInputIfaceMgrMsg::kDisableAvatarClickable, fOtherKey, fOtherKey, true},
        {"someone else's", voInputIfaceMgrMsg::kDisableAvatarClickable, Find("Button"), fOtherKey,
         false},
        {"the local avatar", voInputIfaceMgrMsg::kGUIDisableAvatarClickable, me, me, false},
        {"no sender", voInputIfaceMgrMsg::kGUIDisableAvatarClickable, fOtherKey, voKey(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const voKey& avatar : {fOtherKey, c.avatar}) {
            MgrCommand(voInputIfaceMgrMsg::kEnableAvatarClickable, avatar);
            MgrCommand(voInputIfaceMgrMsg::kGUIEnableAvatarClickable, avatar);
        }
        MgrCommand(c.command, c.avatar, true, c.sender);
        const bool listed =
            !fScene->GetIgnoredAvatars().empty() || !fScene->GetGUIIgnoredAvatars().empty();
        EXPECT_EQ(listed, c.listed);
    }
    EXPECT_TRUE(fApp->Logged("not the sender's own avatar"));

    // Clicking switched off by this client's own command only.
    MgrCommand(voInputIfaceMgrMsg::kDisableClickables, voKey(), true);
    EXPECT_TRUE(fScene->GetClickability());
    MgrCommand(voInputIfaceMgrMsg::kDisableClickables, voKey());
    EXPECT_FALSE(fScene->GetClickability());
    Render();
    Frame(kCenterX, kCenterY);
    EXPECT_EQ(RequestNames(),
              std::vector<ST::string>{"3:Scene Input Interface: Find Local Avatar"});
}

} // namespace

// ---- Offering a linking book ------------------------------------------------------

namespace {

// What one sent message said: to the network (from the network double) or
// to the book.
struct Sent {
    std::string fWhat; // "offer <number> to <offeree id>", "clickable <command>"
    bool fLocal;       // delivered in this process
    std::vector<uint32_t> fNetReceivers;
};

std::string Say(voMessage* msg) {
    if (auto* notify = voNotifyMsg::ConvertNoRef(msg)) {
        auto* offer = static_cast<proOfferLinkingBookEventData*>(
            notify->FindEventRecord(proEventData::kOfferLinkingBook));
        if (!offer)
            return "notify";
        return ST::format("offer {} to {}", offer->targetAge, offer->offeree).c_str();
    }
    if (auto* cmd = voInputIfaceMgrMsg::ConvertNoRef(msg))
        return ST::format("clickable {} {}", cmd->GetCommand(),
                          cmd->GetAvKey() ? cmd->GetAvKey()->GetName() : "none")
            .c_str();
    return "other";
}

// One link the offer handed to the linking manager.
struct Linked {
    std::string fFile, fInstance, fUserName, fSpawnPoint;
    voUUID fGuid;
    bool fHasSpawnPt;
    uint32_t fPlayerID;
    voKey fReplyKey;
    bool fOffer; // the sharing animation, not a link sent at once
};

class OfferTest : public SceneInputTest {
protected:
    void SetUp() override {
        SceneInputTest::SetUp();
        fApp->fOnLink = [this](const voAgeLinkStruct* link, uint32_t id, const voKey& reply,
                               bool offer) {
            const voAgeInfoStruct* info = link->GetAgeInfo();
            fLinks.push_back({info->GetAgeFilename().c_str(), info->GetAgeInstanceName().c_str(),
                              info->GetAgeUserDefinedName().c_str(),
                              link->SpawnPoint().GetName().c_str(), info->GetAgeInstanceGuid(),
                              link->HasSpawnPt(), id, reply, offer});
        };
        auto* book = new test::RecordingReceiver;
        fBookKey = fMgr->NewKey("Book", book, kMemLoc);
        book->fOnReceive = [this](voMessage* msg) { fSent.push_back({Say(msg), true, {}}); };
        fApp->fPlayerID = 1;
        fApp->fOnGameMessage = [this](voMessage* msg) {
            if (voNotifyMsg::ConvertNoRef(msg) || voInputIfaceMgrMsg::ConvertNoRef(msg)) {
                const auto* ids = msg->GetNetReceivers();
                fSent.push_back({Say(msg), msg->HasBCastFlag(voMessage::kLocalPropagate),
                                 ids ? *ids : std::vector<uint32_t>{}});
                EXPECT_TRUE(msg->HasBCastFlag(voMessage::kNetForce));
            }
        };
        Render();
        PageIn(fOtherKey, kOtherID);
    }
    void TearDown() override {
        fApp->fOnGameMessage = nullptr;
        fApp->fOnLink = nullptr;
        fMgr->Unload(fBookKey);
        fBookKey = voKey();
        SceneInputTest::TearDown();
    }

    std::vector<std::string> Take() {
        std::vector<std::string> out;
        for (const Sent& s : fSent) {
            std::string line = s.fWhat + (s.fLocal ? " (here)" : " (net");
            for (uint32_t id : s.fNetReceivers)
                line += " " + std::to_string(id);
            if (!s.fLocal)
                line += ")";
            out.push_back(line);
        }
        fSent.clear();
        return out;
    }
    void Offer(uint8_t command, bool remote = false, const voKey& sender = voKey(),
               uint32_t pageID = 0) {
        auto* msg = new voInputIfaceMgrMsg(command, pageID);
        msg->SetSender(sender);
        msg->SetAgeName("Relto");
        msg->SetAgeFileName(fAgeFile);
        msg->SetSpawnPoint(fShareSpawnPoint);
        msg->SetAgeInstanceGuid(fShareGuid);
        msg->SetBCastFlag(voMessage::kNetNonLocal, remote);
        msg->SetBCastFlag(voMessage::kNetStartCascade, remote);
        Send(msg);
    }
    void Click() {
        Mouse(kLeftButtonDown);
        Mouse(kLeftButtonUp);
    }
    // Into offer mode and the book offered to the other player.
    void OfferToOther() {
        Offer(voInputIfaceMgrMsg::kSetOfferBookMode, false, fBookKey);
        Frame(kOtherX, kOtherY);
        Click();
        ASSERT_EQ(fScene->GetBookMode(), Scene::kBookOffered);
        fSent.clear();
    }

    // The offeree accepts and its client reports the book taken.
    void AcceptAndComplete() {
        Offer(voInputIfaceMgrMsg::kNotifyOfferAccepted, true, fOtherKey, kOtherID);
        ASSERT_EQ(fScene->GetBookMode(), Scene::kOfferAccepted);
        Offer(voInputIfaceMgrMsg::kNotifyOfferCompleted, true, fOtherKey, kOtherID);
    }

    voKey fBookKey;
    std::vector<Sent> fSent;
    std::vector<Linked> fLinks;
    // What the offer commands carry.
    std::string fAgeFile = "Garden";
    std::string fShareSpawnPoint;
    voUUID fShareGuid;
};

// The clickable commands the offer sends about the local avatar "Me".
const std::string kDisableMe = "clickable 9 Me (net)";
const std::string kEnableMe = "clickable 10 Me (net)";

TEST_F(OfferTest, OfferingAndWithdrawingTellBothBooks) {
    Offer(voInputIfaceMgrMsg::kSetOfferBookMode, false, fBookKey);
    EXPECT_EQ(fScene->GetBookMode(), Scene::kOfferBook);
    EXPECT_EQ(fScene->GetBookKey(), fBookKey);
    EXPECT_EQ(fScene->GetOfferedAgeInstance(), "Relto");
    EXPECT_EQ(fScene->GetOfferedAgeFile(), "Garden");
    EXPECT_EQ(Take(), std::vector<std::string>{kDisableMe});

    // Over the avatar the book cursor lights up; the release offers.
    Frame(kOtherX, kOtherY);
    EXPECT_EQ(fScene->GetCurrentClickable(), fOtherKey);
    EXPECT_EQ(fScene->GetCurrentCursorID(), Scene::kCursorOfferBookHilite);
    Click();
    EXPECT_EQ(fScene->GetBookMode(), Scene::kBookOffered);
    EXPECT_EQ(fScene->GetOffereeKey(), fOtherKey);
    EXPECT_EQ(Take(), std::vector<std::string>{"offer 999 to 7 (net 7)"});
    EXPECT_TRUE(fSelected.empty()) << "nothing is picked while offering";

    // Released over the offeree again: withdrawn there, over here.
    Frame(kOtherX, kOtherY);
    Click();
    EXPECT_EQ(fScene->GetBookMode(), Scene::kOfferBook);
    EXPECT_FALSE(fScene->GetOffereeKey());
    EXPECT_EQ(Take(), (std::vector<std::string>{"offer -999 to 7 (net 7)", "offer 0 to 1 (here)"}));

    // A press with nothing under the cursor ends offer mode.
    Frame(kEmptyX, kEmptyY);
    Mouse(kLeftButtonDown);
    EXPECT_EQ(fScene->GetBookMode(), Scene::kNotOffering);
    EXPECT_EQ(Take(), std::vector<std::string>{kEnableMe});
}

TEST_F(OfferTest, RepliesAreTakenOnlyFromTheOffereeInTheirState) {
    // A reply while nothing is offered.
    Offer(voInputIfaceMgrMsg::kSetOfferBookMode, false, fBookKey);
    Offer(voInputIfaceMgrMsg::kNotifyOfferAccepted, true, fOtherKey, kOtherID);
    EXPECT_EQ(fScene->GetBookMode(), Scene::kOfferBook);
    // Another client may not switch offer mode here.
    Offer(voInputIfaceMgrMsg::kClearOfferBookMode, true, fOtherKey);
    EXPECT_EQ(fScene->GetBookMode(), Scene::kOfferBook);

    Frame(kOtherX, kOtherY);
    Click();
    ASSERT_EQ(fScene->GetBookMode(), Scene::kBookOffered);
    struct Case {
        const char* name;
        voKey sender;
        uint32_t pageID;
    };
    const Case forged[] = {
        {"another player's avatar", Find("Button"), kOtherID},
        {"the offeree's avatar, another id", fOtherKey, 8},
        {"no sender", voKey(), kOtherID},
    };
    for (const Case& c : forged) {
        SCOPED_TRACE(c.name);
        Offer(voInputIfaceMgrMsg::kNotifyOfferAccepted, true, c.sender, c.pageID);
        // A rejection needs no id, only the offeree as sender.
        if (c.sender != fOtherKey)
            Offer(voInputIfaceMgrMsg::kNotifyOfferRejected, true, c.sender, c.pageID);
        EXPECT_EQ(fScene->GetBookMode(), Scene::kBookOffered);
        EXPECT_EQ(fScene->GetOffereeKey(), fOtherKey);
    }
    EXPECT_TRUE(fApp->Logged("not from the offeree"));
    fSent.clear();

    // The offeree accepts: every mouse event is the offer's now.
    Offer(voInputIfaceMgrMsg::kNotifyOfferAccepted, true, fOtherKey, kOtherID);
    EXPECT_EQ(fScene->GetBookMode(), Scene::kOfferAccepted);
    PickWatch* picks = WatchPicks("Button");
    Frame(kCenterX, kCenterY, 3);
    Click();
    EXPECT_TRUE(picks->fPicks.empty());
    EXPECT_EQ(fScene->GetCurrentCursorID(), Scene::kCursorOfferBook);

    // Put away before the link is done: the link stays pending.
    Offer(voInputIfaceMgrMsg::kClearOfferBookMode);
    EXPECT_EQ(fScene->GetBookMode(), Scene::kNotOffering);
    EXPECT_TRUE(fScene->IsLinkPending());
    EXPECT_EQ(Take(), std::vector<std::string>{kEnableMe});

    // The completion names the offeree's id; a forged one is dropped and
    // links nobody.
    const voUUID shared("12121212-1212-4212-8212-121212121212");
    fShareGuid = shared;
    Offer(voInputIfaceMgrMsg::kSetShareAgeInstanceGuid);
    Offer(voInputIfaceMgrMsg::kNotifyOfferCompleted, true, Find("Button"), 9);
    EXPECT_EQ(fScene->GetOffereeID(), 0u);
    Offer(voInputIfaceMgrMsg::kNotifyOfferCompleted, true, fOtherKey, 9);
    EXPECT_EQ(fScene->GetOffereeID(), 0u);
    EXPECT_TRUE(fLinks.empty());
    EXPECT_TRUE(fScene->IsLinkPending());
    Offer(voInputIfaceMgrMsg::kNotifyOfferCompleted, true, fOtherKey, kOtherID);
    EXPECT_EQ(fScene->GetOffereeID(), kOtherID);
    ASSERT_EQ(fLinks.size(), 1u);
    EXPECT_EQ(fLinks[0].fGuid, shared);
    EXPECT_EQ(fLinks[0].fPlayerID, kOtherID);
    // A link that was pending when it was made waits for the animation's end.
    EXPECT_EQ(fScene->GetBookMode(), Scene::kOfferLinkPending);
    EXPECT_TRUE(fScene->IsLinkPending());
}

TEST_F(OfferTest, AnAcceptedOfferOfASharedInstanceLinksTheOffereeOnce) {
    const voUUID shared("12121212-1212-4212-8212-121212121212");
    fShareGuid = shared;
    fShareSpawnPoint = "LinkInPointGarden";
    Offer(voInputIfaceMgrMsg::kSetShareAgeInstanceGuid);
    Offer(voInputIfaceMgrMsg::kSetShareSpawnPoint);
    OfferToOther();
    AcceptAndComplete();
    ASSERT_EQ(fLinks.size(), 1u);
    const Linked& link = fLinks[0];
    EXPECT_FALSE(link.fOffer);
    EXPECT_EQ(link.fPlayerID, kOtherID);
    EXPECT_EQ(link.fFile, "Garden");
    EXPECT_EQ(link.fInstance, "Relto");
    EXPECT_EQ(link.fGuid, shared);
    EXPECT_TRUE(link.fHasSpawnPt);
    EXPECT_EQ(link.fSpawnPoint, "LinkInPointGarden");
    // Done: the local book hears the offer is over; the avatar stays
    // unclickable elsewhere until the book is put away.
    EXPECT_EQ(fScene->GetBookMode(), Scene::kNotOffering);
    EXPECT_FALSE(fScene->GetOffereeKey());
    EXPECT_FALSE(fScene->IsLinkPending());
    EXPECT_FALSE(fScene->GetAgeInstanceGuid().IsSet());
    EXPECT_EQ(Take(), std::vector<std::string>{"offer 0 to 1 (here)"});

    // The next offer has no instance: it needs the vault's registration,
    // and without the player's vault that fails and nothing changes.
    fShareGuid = voUUID();
    fShareSpawnPoint.clear();
    OfferToOther();
    AcceptAndComplete();
    EXPECT_EQ(fLinks.size(), 1u);
    EXPECT_EQ(fScene->GetBookMode(), Scene::kOfferAccepted);
    EXPECT_EQ(fScene->GetOffereeKey(), fOtherKey);
    EXPECT_TRUE(Take().empty());
}

TEST_F(OfferTest, ThePersonalAgeIsOfferedByTheSharingAnimation) {
    struct Case {
        const char* file;
        bool animation;
    };
    const Case cases[] = {{"Personal", true}, {"personal", true}, {"PersonalPlus", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fLinks.clear();
        fAgeFile = c.file;
        fShareGuid = voUUID("12121212-1212-4212-8212-121212121212");
        Offer(voInputIfaceMgrMsg::kSetShareAgeInstanceGuid);
        OfferToOther();
        AcceptAndComplete();
        ASSERT_EQ(fLinks.size(), 1u);
        EXPECT_EQ(fLinks[0].fOffer, c.animation);
        EXPECT_EQ(fLinks[0].fPlayerID, kOtherID);
        if (!c.animation) {
            EXPECT_EQ(fScene->GetBookMode(), Scene::kNotOffering);
            Offer(voInputIfaceMgrMsg::kClearOfferBookMode);
            continue;
        }
        // The animation's notifications come back through the manager.
        EXPECT_EQ(fLinks[0].fReplyKey, fIfaceMgr->GetKey());
        EXPECT_EQ(fScene->GetBookMode(), Scene::kOfferLinkPending);
        EXPECT_TRUE(fScene->IsLinkPending());
        EXPECT_TRUE(Take().empty()) << "the offer is not over yet";
        // Every mouse event is still the offer's.
        Frame(kOtherX, kOtherY);
        Click();
        EXPECT_EQ(fScene->GetBookMode(), Scene::kOfferLinkPending);

        // The book put away keeps the link pending; the local avatar's
        // notification from the animation ends it.
        Offer(voInputIfaceMgrMsg::kClearOfferBookMode);
        EXPECT_EQ(fScene->GetBookMode(), Scene::kNotOffering);
        EXPECT_TRUE(fScene->IsLinkPending());
        auto* notify = new voNotifyMsg;
        notify->AddMultiStageEvent(2, proEventData::kEnterStage, Find("Me"));
        notify->AddReceiver(fIfaceMgr->GetKey());
        notify->SetBCastFlag(voMessage::kNetPropagate, false);
        Send(notify);
        EXPECT_FALSE(fScene->IsLinkPending());
        fSent.clear();
    }
}

TEST_F(OfferTest, ARejectionGivesTheBookBackToTheOfferer) {
    OfferToOther();
    Offer(voInputIfaceMgrMsg::kNotifyOfferRejected, true, fOtherKey);
    EXPECT_EQ(fScene->GetBookMode(), Scene::kOfferBook);
    EXPECT_FALSE(fScene->GetOffereeKey());
    EXPECT_EQ(Take(), std::vector<std::string>{"offer 0 to 1 (here)"});

    // The local player's own rejection ends offer mode.
    Offer(voInputIfaceMgrMsg::kNotifyOfferRejected, false, Find("Me"));
    EXPECT_EQ(fScene->GetBookMode(), Scene::kNotOffering);
    EXPECT_EQ(Take(), std::vector<std::string>{kEnableMe});

    // Putting the book away with an offer out withdraws it.
    OfferToOther();
    Offer(voInputIfaceMgrMsg::kClearOfferBookMode);
    EXPECT_EQ(fScene->GetBookMode(), Scene::kNotOffering);
    EXPECT_FALSE(fScene->IsLinkPending());
    EXPECT_EQ(Take(), (std::vector<std::string>{"offer -999 to 7 (net 7)", kEnableMe}));
}

TEST_F(OfferTest, PlayersPagingInAndOutDuringAnOffer) {
    OfferToOther();
    // A newcomer is told that the offering avatar cannot be clicked.
    auto* so = new voSceneObject;
    const voKey newcomer = fMgr->NewKey("Newcomer", so, kMemLoc);
    fMemKeys.insert(fMemKeys.begin(), newcomer);
    PageIn(newcomer, 9);
    EXPECT_EQ(Take(), std::vector<std::string>{"clickable 9 Me (net 9)"});
    PageIn(newcomer, 9, true);

    // The offeree leaves: the offer is over. (The network takes its
    // message at the send; the book's comes after the page message.)
    PageIn(fOtherKey, kOtherID, true);
    EXPECT_EQ(fScene->GetBookMode(), Scene::kNotOffering);
    EXPECT_FALSE(fScene->GetOffereeKey());
    EXPECT_EQ(Take(), (std::vector<std::string>{kEnableMe, "offer 0 to 1 (here)"}));
}

TEST_F(OfferTest, TheSharingAnimationsNotificationsEndTheOffer) {
    OfferToOther();
    auto notify = [this](const voKey& avatar) {
        auto* msg = new voNotifyMsg;
        msg->AddMultiStageEvent(1, proEventData::kAdvanceNextStage, avatar);
        msg->AddReceiver(fIfaceMgr->GetKey());
        msg->SetBCastFlag(voMessage::kNetPropagate, false);
        Send(msg);
    };
    notify(fOtherKey);
    EXPECT_FALSE(fScene->GetOffereeKey());
    EXPECT_EQ(fScene->GetBookMode(), Scene::kBookOffered);
    notify(Find("Me"));
    EXPECT_EQ(fScene->GetBookMode(), Scene::kNotOffering);
    EXPECT_FALSE(fScene->IsLinkPending());
    EXPECT_EQ(Take(), std::vector<std::string>{kEnableMe});
}

TEST_F(OfferTest, OnlyAnAvatarFaceToFaceAndCloseCanBeTargeted) {
    // The local avatar, an armature the avatar manager names.
    test::TestAvatarMgr avatars;
    auto* so = new voSceneObject;
    const voKey localKey = fMgr->NewKey("LocalAv", so, kMemLoc);
    auto* ci = new voCoordinateInterface;
    const voKey ciKey = fMgr->NewKey("LocalAvCoord", ci, kMemLoc);
    Link(ciKey, localKey, voObjRefMsg::kInterface);
    auto* arm = new voArmatureMod;
    const voKey armKey = fMgr->NewKey("LocalAvArm", arm, kMemLoc);
    Link(armKey, localKey, voObjRefMsg::kModifier);
    avatars.fLocal = arm;
    fMemKeys.insert(fMemKeys.begin(), {armKey, ciKey, localKey});

    const crVector3 other(Along(kOtherX, kOtherY, 20));
    // Placed at an offset from the other avatar, turned half round (facing
    // it) or not.
    auto place = [&](const crVector3& offset, bool turned) {
        crMatrix44 l2w;
        l2w.SetRotate(crMatrix44::kView, turned ? 3.14159265f : 0.f);
        l2w.SetTranslate(other + offset);
        crMatrix44 w2l;
        l2w.GetInverse(&w2l);
        ci->SetTransform(l2w, w2l);
        ci->FlushTransform();
    };
    Offer(voInputIfaceMgrMsg::kSetOfferBookMode, false, fBookKey);
    struct Case {
        const char* name;
        crVector3 offset;
        bool turned;
        bool targeted;
    };
    const Case cases[] = {
        {"face to face, 3 away", {0, -3, 0}, true, true},
        {"face to face, 5 away", {0, -5, 0}, true, false},
        {"facing away", {0, -3, 0}, false, false},
        {"behind it", {0, 3, 0}, true, false},
        {"2 higher", {0, -3, 2}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(c.offset, c.turned);
        Frame(kEmptyX, kEmptyY);
        Frame(kOtherX, kOtherY);
        EXPECT_EQ(fScene->GetCurrentClickable() == fOtherKey, c.targeted);
    }
    avatars.fLocal = nullptr;
    vogDispatch::Dispatch()->UnRegisterAll(armKey);
}

} // namespace
