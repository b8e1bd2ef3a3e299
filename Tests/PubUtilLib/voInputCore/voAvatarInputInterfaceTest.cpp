// The avatar input layer under the real input-interface manager: mouse
// events over its control maps give control commands with their values, map
// changes release the held controls, a click is not a walk, the cursor fades
// and follows the area under it, Caps Lock drives always-run, and the
// default key bindings and their clearing.
#include "voInputCore/voAvatarInputInterface.h"
#include "InputTestSupport.h"
#include "support/GameClock.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "voAudio/voVoiceRecorder.h"
#include "voDebugText.h"
#include "voInputCore/voAvatarInputMap.h"
#include "voInputCore/voInputManager.h"
#include "voInputCore/voKeyboardDevice.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace inputtest {
namespace {

using Events = std::vector<std::string>;

// The codes' own names, which the expected lists use.
std::string Name(int32_t code) {
#define VO_NAME(c)                                                                                 \
    case c:                                                                                        \
        return #c
    switch (code) {
        VO_NAME(B_CONTROL_ACTION_MOUSE);
        VO_NAME(B_CONTROL_JUMP);
        VO_NAME(B_CONTROL_MOVE_FORWARD);
        VO_NAME(B_CONTROL_MOVE_BACKWARD);
        VO_NAME(B_CONTROL_ROTATE_LEFT);
        VO_NAME(B_CONTROL_ROTATE_RIGHT);
        VO_NAME(B_CONTROL_MODIFIER_FAST);
        VO_NAME(B_CONTROL_ALWAYS_RUN);
        VO_NAME(B_CONTROL_TURN_TO);
        VO_NAME(B_CAMERA_ZOOM_IN);
        VO_NAME(B_CONTROL_CONSOLE_COMMAND);
        VO_NAME(B_CONTROL_PICK);
        VO_NAME(A_CONTROL_TURN);
        VO_NAME(S_PUSH_TO_TALK);
        VO_NAME(S_SET_FIRST_PERSON_MODE);
        VO_NAME(S_SET_FREELOOK);
        VO_NAME(B_CONTROL_EXIT_MODE);
        VO_NAME(B_CONTROL_CAMERA_WALK_PAN);
        VO_NAME(B_CONTROL_IGNORE_AVATARS);
        VO_NAME(B_CAMERA_ADJUST_OFFSET);
    default:
        return std::to_string(code);
    }
#undef VO_NAME
}

// One mouse event as the mouse device sends it.
struct Mouse {
    float fX = 0.5f;
    float fY = 0.5f;
    uint32_t fButton = 0;
    float fDX = 0.f;
    float fDY = 0.f;
    float fWheel = 0.f;
};

class AvatarInputTest : public InputFixture {
protected:
    void SetUp() override {
        fMgr = new voInputInterfaceMgr; // its fixed key holds it after Init
        fMgr->Init();
        fReceiver = new test::RecordingReceiver;
        fReceiver->fOnReceive = [this](voMessage* msg) {
            if (auto* event = voControlEventMsg::ConvertNoRef(msg))
                fEvents.push_back(Format(event));
        };
        fReceiverKey = Mgr().MakeKey("Avatar", fReceiver);
        auto* listen = new voCmdIfaceModMsg;
        listen->SetCmd(voCmdIfaceModMsg::kAdd);
        listen->SetSender(fReceiverKey);
        Send(listen);
        NewLayer();
    }
    void TearDown() override {
        if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
            mgr->Shutdown();
        fAvatar = nullptr;
        voMouseDevice::ShowCursor(true);
    }

    // A fresh avatar layer in the manager's stack, in place of the last one.
    void NewLayer() {
        if (fAvatar) {
            auto* remove = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kRemoveInterface);
            remove->SetIFace(fAvatar.Get());
            Send(remove);
        }
        fAvatar = crRef<voAvatarInputInterface>(new voAvatarInputInterface, crStealRef);
        auto* add = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kAddInterface);
        add->SetIFace(fAvatar.Get());
        Send(add);
        fEvents.clear();
    }

    // "CODE+pct" or "CODE-pct", with the console command in brackets.
    static std::string Format(const voControlEventMsg* event) {
        char pct[32];
        std::snprintf(pct, sizeof(pct), "%g", event->GetPct());
        std::string text =
            Name(event->GetControlCode()) + (event->ControlActivated() ? "+" : "-") + pct;
        if (!event->GetCmdString().empty())
            text += "(" + std::string(event->GetCmdString().c_str()) + ")";
        return text;
    }

    static void SendMouse(const Mouse& m) {
        auto* msg = new voMouseEventMsg;
        msg->SetXPos(m.fX);
        msg->SetYPos(m.fY);
        msg->SetButton(static_cast<int16_t>(m.fButton));
        msg->SetDX(m.fDX);
        msg->SetDY(m.fDY);
        msg->SetWheelDelta(m.fWheel);
        Send(msg);
    }
    static void SendKey(voKeyDef key, bool down, KeyOpts opts = {}) {
        Send(KeyMsg(key, down, opts).Release());
    }
    // One frame of del seconds: the queued commands go out.
    static void Frame(float del = 0.016f) { Send(new voEvalMsg(voKey(), voKey(), nullptr, &del)); }
    Events Take() {
        Events out;
        out.swap(fEvents);
        return out;
    }
    std::string MapName() const { return fAvatar->GetInputMapName(); }

    voInputInterfaceMgr* fMgr = nullptr;
    crRef<voAvatarInputInterface> fAvatar;
    test::RecordingReceiver* fReceiver = nullptr;
    voKey fReceiverKey;
    Events fEvents;
};

// ---- Mouse maps -------------------------------------------------------------------

TEST_F(AvatarInputTest, MouseEventsOverTheBasicMapsGiveTheirControls) {
    constexpr uint32_t L = kLeftButtonDown, LU = kLeftButtonUp;
    constexpr uint32_t R = kRightButtonDown, RU = kRightButtonUp;
    constexpr uint32_t M = kMiddleButtonDown;
    struct Case {
        const char* what;
        bool firstPerson;
        std::vector<Mouse> events; // one frame after each
        Events sent;
        const char* mapAfter;
    };
    const std::vector<Case> cases = {
        {"a left press in the middle area walks forward",
         false,
         {{0.5f, 0.5f, L}},
         {"B_CONTROL_ACTION_MOUSE+0", "B_CONTROL_PICK+0", "B_CONTROL_TURN_TO+0",
          // The change to the walking map lets go of the basic map's controls.
          "B_CONTROL_ACTION_MOUSE-1", "B_CONTROL_PICK-1", "B_CONTROL_TURN_TO-1"},
         "Walking Forward"},
        {"a left press in the bottom strip walks backward",
         false,
         {{0.5f, 0.97f, L}},
         {"B_CONTROL_ACTION_MOUSE+0", "B_CONTROL_PICK+0", "B_CONTROL_ACTION_MOUSE-1",
          "B_CONTROL_PICK-1"},
         "Walking Backward (LB)"},
        {"a middle press between the side strips walks backward",
         false,
         {{0.5f, 0.97f, M}},
         {},
         "Walking Backward"},
        {"a middle press in a side strip does nothing",
         false,
         {{0.02f, 0.5f, M}},
         {},
         "Basic Third Person"},
        // The mouse action is only the press's first event; leaving the
        // strip with the button held walks.
        {"a left press in a side strip turns until the cursor leaves it",
         false,
         {{0.02f, 0.5f, L}, {0.03f, 0.5f, 0, 1.f}, {0.2f, 0.5f, 0, 1.f}},
         {"B_CONTROL_ACTION_MOUSE+0", "B_CONTROL_PICK+0", "B_CONTROL_ROTATE_LEFT+0",
          "B_CONTROL_ACTION_MOUSE-1", "B_CONTROL_ROTATE_LEFT-1", "B_CONTROL_PICK-1"},
         "Walking Forward"},
        {"the right strip turns right",
         false,
         {{0.98f, 0.1f, L}, {0.98f, 0.1f, LU}},
         {"B_CONTROL_ACTION_MOUSE+0", "B_CONTROL_PICK+0", "B_CONTROL_ROTATE_RIGHT+0",
          "B_CONTROL_ACTION_MOUSE-1", "B_CONTROL_PICK-1", "B_CONTROL_ROTATE_RIGHT-1"},
         "Basic Third Person"},
        {"in third person the right button holds free look",
         false,
         {{0.01f, 0.99f, R}, {0.5f, 0.5f, RU}},
         {"S_SET_FREELOOK+0", "S_SET_FREELOOK-1"},
         "Basic Third Person"},
        {"the wheel sends its deltas and lets go on the next other event",
         false,
         {{0.5f, 0.5f, kWheelPos, 0.f, 0.f, 120.f},
          {0.5f, 0.5f, kWheelNeg, 0.f, 0.f, -60.f},
          {0.5f, 0.5f}},
         {"B_CAMERA_ADJUST_OFFSET+120", "B_CAMERA_ADJUST_OFFSET+-60", "B_CAMERA_ADJUST_OFFSET-1"},
         "Basic Third Person"},
        {"in first person the right button looks and pans, dragging turns",
         true,
         {{0.5f, 0.5f, R, 0.25f},
          {0.6f, 0.5f, 0, 0.1f},
          {0.8f, 0.5f, 0, 0.2f, 0.3f},
          {0.8f, 0.5f},
          {0.8f, 0.5f, RU}},
         {"S_SET_FREELOOK+0", "B_CONTROL_CAMERA_WALK_PAN+0", "A_CONTROL_TURN+0.1",
          "A_CONTROL_TURN+0.2", "A_CONTROL_TURN-1", "S_SET_FREELOOK-1",
          "B_CONTROL_CAMERA_WALK_PAN-1"},
         "Basic First Person"},
        {"in first person the right button at the edge neither looks nor pans",
         true,
         {{0.97f, 0.5f, R}, {0.97f, 0.5f, 0, 0.5f}},
         {"A_CONTROL_TURN+0.5"},
         "Basic First Person"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewLayer();
        fAvatar->CameraInThirdPerson(!c.firstPerson);
        for (const Mouse& m : c.events) {
            SendMouse(m);
            Frame();
        }
        EXPECT_EQ(Take(), c.sent);
        EXPECT_EQ(MapName(), c.mapAfter);
    }
}

// A map of the test's own: a ranged control over the left half and a
// further mapping after it.
class RangedMap : public voAvatarInputMap {
public:
    explicit RangedMap(uint32_t range) {
        IAdd(B_CONTROL_MOVE_FORWARD,
             kControlFlagLeftButton | kControlFlagXAxisEvent | range | kControlFlagBoxDisable, 0.f,
             0.5f, 0.f, 1.f);
        IAdd(B_CONTROL_PICK, kControlFlagLeftButton);
    }
    const char* GetName() const override { return "Ranged"; }
};

TEST_F(AvatarInputTest, RangedValuesAndTheDroppedFullRange) {
    struct Case {
        const char* what;
        uint32_t range;
        std::vector<float> xs; // left held, one frame after each
        Events sent;
    };
    const std::vector<Case> cases = {
        {"from the near edge",
         kControlFlagRangePos,
         {0.125f, 0.25f},
         {"B_CONTROL_MOVE_FORWARD+0.25", "B_CONTROL_PICK+0", "B_CONTROL_MOVE_FORWARD+0.5"}},
        {"from the far edge",
         kControlFlagRangeNeg,
         {0.125f},
         {"B_CONTROL_MOVE_FORWARD+0.75", "B_CONTROL_PICK+0"}},
        // Exactly 1.0 drops the command and ends the walk there: the
        // mapping after it is not reached.
        {"full range on the first event", kControlFlagRangeNeg, {0.f}, {}},
        {"full range while held",
         kControlFlagRangePos,
         {0.25f, 0.5f},
         {"B_CONTROL_MOVE_FORWARD+0.5", "B_CONTROL_PICK+0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewLayer();
        fAvatar->IChangeInputMaps(std::make_unique<RangedMap>(c.range));
        Frame();
        Take();
        bool first = true;
        for (float x : c.xs) {
            SendMouse({x, 0.5f, first ? kLeftButtonDown : 0u});
            Frame();
            first = false;
        }
        EXPECT_EQ(Take(), c.sent);
    }
}

TEST_F(AvatarInputTest, AClickInOneFrameIsNotAWalk) {
    voInputManager::SetRecenterMouse(false);
    SendMouse({0.5f, 0.5f, kLeftButtonDown});
    SendMouse({0.5f, 0.5f, kLeftButtonUp});
    Frame();
    EXPECT_EQ(MapName(), "Basic Third Person");
    EXPECT_FALSE(voInputManager::RecenterMouse());
    EXPECT_EQ(Take(),
              (Events{"B_CONTROL_ACTION_MOUSE+0", "B_CONTROL_PICK+0", "B_CONTROL_TURN_TO+0",
                      "B_CONTROL_ACTION_MOUSE-1", "B_CONTROL_PICK-1", "B_CONTROL_TURN_TO-1"}));
}

TEST_F(AvatarInputTest, WalkingLastsUntilItsButtonIsReleased) {
    SendMouse({0.5f, 0.5f, kLeftButtonDown});
    Frame();
    ASSERT_EQ(MapName(), "Walking Forward");
    EXPECT_EQ(fAvatar->GetCurrentCursorID(), voInputInterface::kCursorUp);
    Take();

    // The mouse steers while the left button walks and the right runs.
    SendMouse({0.7f, 0.5f, 0, 0.3f});
    SendMouse({0.7f, 0.5f, kRightButtonDown});
    Frame();
    EXPECT_EQ(Take(), (Events{"A_CONTROL_TURN+0.3", "B_CONTROL_MOVE_FORWARD+0",
                              "B_CONTROL_CAMERA_WALK_PAN+0", "B_CONTROL_MODIFIER_FAST+0"}));
    EXPECT_TRUE(fAvatar->IsMouseControlActive(B_CONTROL_MOVE_FORWARD));

    // Releasing the left button goes back to the basic map, letting go of
    // everything the walking map held.
    SendMouse({0.7f, 0.5f, kLeftButtonUp});
    Frame();
    EXPECT_EQ(MapName(), "Basic Third Person");
    EXPECT_EQ(Take(), (Events{"B_CONTROL_MOVE_FORWARD-1", "B_CONTROL_CAMERA_WALK_PAN-1",
                              "B_CONTROL_MODIFIER_FAST-1", "A_CONTROL_TURN-1"}));
    for (ControlEventCode code : {B_CONTROL_MOVE_FORWARD, B_CONTROL_CAMERA_WALK_PAN,
                                  B_CONTROL_MODIFIER_FAST, A_CONTROL_TURN, S_SET_BASIC_MODE})
        EXPECT_FALSE(fAvatar->IsMouseControlActive(code)) << code;
    // The right button is still down: the basic map holds free look.
    SendMouse({0.7f, 0.5f});
    Frame();
    EXPECT_EQ(Take(), (Events{"S_SET_FREELOOK+0"}));
}

TEST_F(AvatarInputTest, SuspendedAndLadderMapsReleaseTheOldMapsControls) {
    // Suspending movement lets go of the held free look.
    SendMouse({0.5f, 0.5f, kRightButtonDown});
    Frame();
    fAvatar->SuspendMouseMovement();
    Frame();
    EXPECT_EQ(MapName(), "Suspended Movement");
    EXPECT_EQ(Take(), (Events{"S_SET_FREELOOK+0", "S_SET_FREELOOK-1"}));
    // Only picking works there.
    SendMouse({0.5f, 0.5f, kRightButtonUp});
    SendMouse({0.02f, 0.5f, kLeftButtonDown});
    Frame();
    EXPECT_EQ(Take(), (Events{"B_CONTROL_ACTION_MOUSE+0", "B_CONTROL_PICK+0"}));
    fAvatar->EnableMouseMovement();
    Frame();
    EXPECT_EQ(MapName(), "Basic Third Person");
    EXPECT_EQ(Take(), (Events{"B_CONTROL_ACTION_MOUSE-1", "B_CONTROL_PICK-1"}));
    SendMouse({0.02f, 0.5f, kLeftButtonUp});
    Frame();
    Take();

    // Ladder: mounting, then any button's release hands over to climbing.
    fAvatar->SetLadderMode();
    EXPECT_EQ(MapName(), "Ladder Mount");
    SendMouse({0.5f, 0.2f, kMiddleButtonDown});
    Frame();
    EXPECT_EQ(MapName(), "Ladder Mount");
    SendMouse({0.5f, 0.2f, kMiddleButtonUp});
    Frame();
    EXPECT_EQ(MapName(), "LadderClimb");
    Take();
    // The upper half climbs up with the upward cursor, the lower half down.
    SendMouse({0.5f, 0.2f, kLeftButtonDown});
    Frame();
    EXPECT_EQ(fAvatar->GetCurrentCursorID(), voInputInterface::kCursorUpward);
    SendMouse({0.5f, 0.7f});
    Frame();
    EXPECT_EQ(fAvatar->GetCurrentCursorID(), voInputInterface::kCursorDown);
    EXPECT_EQ(Take(), (Events{"B_CONTROL_ACTION_MOUSE+0", "B_CONTROL_PICK+0",
                              "B_CONTROL_MOVE_FORWARD+0", "B_CONTROL_ACTION_MOUSE-1",
                              "B_CONTROL_MOVE_FORWARD-1", "B_CONTROL_MOVE_BACKWARD+0"}));
    fAvatar->ClearLadderMode();
    Frame();
    EXPECT_EQ(MapName(), "Basic Third Person");
    EXPECT_EQ(Take(), (Events{"B_CONTROL_PICK-1", "B_CONTROL_MOVE_BACKWARD-1"}));
}

TEST_F(AvatarInputTest, ACameraPersonChangeRebuildsOnlyABasicMap) {
    fAvatar->CameraInThirdPerson(false);
    EXPECT_EQ(MapName(), "Basic First Person");
    fAvatar->SuspendMouseMovement();
    fAvatar->CameraInThirdPerson(true);
    EXPECT_EQ(MapName(), "Suspended Movement");
    fAvatar->EnableMouseMovement();
    EXPECT_EQ(MapName(), "Basic Third Person");
}

TEST_F(AvatarInputTest, ControlCodesAreSwitchedByMessage) {
    auto control = [](ControlEventCode code, int cmd) {
        auto* msg = new voCmdIfaceModMsg;
        msg->SetCmd(cmd);
        msg->SetControlCode(code);
        Send(msg);
    };
    control(B_CONTROL_MOVE_FORWARD, voCmdIfaceModMsg::kDisableControlCode);
    EXPECT_FALSE(fAvatar->IControlCodeEnabled(B_CONTROL_MOVE_FORWARD));

    // Walking does not start the disabled control.
    SendMouse({0.5f, 0.5f, kLeftButtonDown});
    Frame();
    ASSERT_EQ(MapName(), "Walking Forward");
    Take();
    SendMouse({0.5f, 0.5f});
    Frame();
    EXPECT_EQ(Take(), (Events{"A_CONTROL_TURN+0", "B_CONTROL_CAMERA_WALK_PAN+0"}));

    control(B_CONTROL_MOVE_FORWARD, voCmdIfaceModMsg::kEnableControlCode);
    EXPECT_TRUE(fAvatar->IControlCodeEnabled(B_CONTROL_MOVE_FORWARD));
    SendMouse({0.5f, 0.5f});
    Frame();
    EXPECT_EQ(Take(), (Events{"B_CONTROL_MOVE_FORWARD+0"}));

    // Disabled while held: it keeps its state, and the walk over the
    // mappings stops there, so the release event lets go of nothing itself:
    // the change back to the basic map releases everything in map order.
    control(B_CONTROL_MOVE_FORWARD, voCmdIfaceModMsg::kDisableControlCode);
    SendMouse({0.5f, 0.5f, 0, 0.4f});
    Frame();
    EXPECT_EQ(Take(), (Events{"A_CONTROL_TURN+0.4"}));
    EXPECT_TRUE(fAvatar->IsMouseControlActive(B_CONTROL_MOVE_FORWARD));
    SendMouse({0.5f, 0.5f, kLeftButtonUp});
    Frame();
    EXPECT_EQ(MapName(), "Basic Third Person");
    EXPECT_EQ(Take(), (Events{"A_CONTROL_TURN-1", "B_CONTROL_MOVE_FORWARD-1",
                              "B_CONTROL_CAMERA_WALK_PAN-1"}));

    // The direct switches do the same for jumping and walking forward.
    fAvatar->EnableForwardMovement(true);
    fAvatar->EnableJump(false);
    EXPECT_TRUE(fAvatar->IControlCodeEnabled(B_CONTROL_MOVE_FORWARD));
    EXPECT_FALSE(fAvatar->IControlCodeEnabled(B_CONTROL_JUMP));
}

// ---- Cursor ---------------------------------------------------------------------

TEST_F(AvatarInputTest, TheCursorFollowsTheAreaUnderIt) {
    struct Case {
        float x, y;
        uint32_t cursor;
    };
    // On x = 0.95 or y = 0.95 the cursor lies in two boxes; the rows are
    // walked in order, so the later row's cursor wins.
    const Case cases[] = {
        {0.5f, 0.5f, voInputInterface::kCursorUp},     {0.02f, 0.5f, voInputInterface::kCursorLeft},
        {0.98f, 0.5f, voInputInterface::kCursorRight}, {0.5f, 0.97f, voInputInterface::kCursorDown},
        {0.95f, 0.5f, voInputInterface::kCursorRight}, {0.5f, 0.95f, voInputInterface::kCursorDown},
        {0.05f, 0.5f, voInputInterface::kCursorLeft},  {0.94f, 0.5f, voInputInterface::kCursorUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        SendMouse({c.x, c.y});
        Frame();
        EXPECT_EQ(fAvatar->GetCurrentCursorID(), c.cursor);
    }
    // The cursor commands are the layer's own: none went out.
    EXPECT_EQ(Take(), Events{});
    // The manager takes the layer's cursor on the next event.
    SendMouse({0.5f, 0.5f});
    EXPECT_EQ(fMgr->GetCurrentCursor(), static_cast<int32_t>(voInputInterface::kCursorUp));
}

TEST_F(AvatarInputTest, TheCursorFadesWhileTheMouseRests) {
    struct Step {
        float del;
        float opacity;
    };
    // After 3 s the opacity falls by half a unit a second.
    const Step steps[] = {{1.f, 1.f},    {2.f, 1.f},  {0.5f, 0.75f}, {0.5f, 0.5f},
                          {0.5f, 0.25f}, {0.5f, 0.f}, {3.f, 0.f}};
    for (const Step& step : steps) {
        Frame(step.del);
        EXPECT_FLOAT_EQ(fAvatar->GetCurrentCursorOpacity(), step.opacity);
    }
    // An event that changes nothing leaves the timer running.
    SendMouse({0.5f, 0.5f});
    Frame(0.01f);
    EXPECT_EQ(fAvatar->GetCurrentCursorOpacity(), 0.f);
    EXPECT_EQ(fMgr->GetCursorOpacity(), 0.f);
    // Movement restores the cursor on the next frame.
    SendMouse({0.5f, 0.5f, 0, 0.01f});
    Frame(0.01f);
    EXPECT_EQ(fAvatar->GetCurrentCursorOpacity(), 1.f);
    SendMouse({0.5f, 0.5f});
    EXPECT_EQ(fMgr->GetCursorOpacity(), 1.f);
    // So does a button.
    Frame(4.f);
    SendMouse({0.5f, 0.5f, kRightButtonDown});
    Frame(0.01f);
    EXPECT_EQ(fAvatar->GetCurrentCursorOpacity(), 1.f);
}

class WalkMapCursorTest : public AvatarInputTest {
protected:
    void SetUp() override {
        AvatarInputTest::SetUp();
        voMouseDevice::ShowCursor(true);
        fMouse = std::make_unique<voMouseDevice>();
        fMouse->CreateCursor(fMouse->GetCursorID());
    }
    void TearDown() override {
        AvatarInputTest::TearDown();
        fMouse.reset();
    }
    PlateManagerDouble fPlates;
    std::unique_ptr<voMouseDevice> fMouse;
};

TEST_F(WalkMapCursorTest, AWalkingMapGivesTheMouseBackWhenItGoes) {
    // Another holder of each count, so that the walking map's share shows.
    voInputManager::SetRecenterMouse(true);
    {
        vo3rdWalkForwardMap walk;
        EXPECT_TRUE(voMouseDevice::IsCursorHidden());
        EXPECT_FALSE(fPlates.fPlates[0]->fVisible);
        SendMouse({0.5f, 0.5f});
        EXPECT_EQ(fMouse->GetCursorOpacity(), 0.f); // forced hidden
    }
    EXPECT_FALSE(voMouseDevice::IsCursorHidden());
    EXPECT_TRUE(fPlates.fPlates[0]->fVisible);
    SendMouse({0.5f, 0.5f});
    EXPECT_EQ(fMouse->GetCursorOpacity(), 1.f);
    EXPECT_TRUE(voInputManager::RecenterMouse());
    voInputManager::SetRecenterMouse(false);
    EXPECT_FALSE(voInputManager::RecenterMouse());

    // The same through the layer: walking and back.
    SendMouse({0.5f, 0.5f, kLeftButtonDown});
    Frame();
    EXPECT_TRUE(voInputManager::RecenterMouse());
    SendMouse({0.5f, 0.5f});
    EXPECT_EQ(fMouse->GetCursorOpacity(), 0.f);
    SendMouse({0.5f, 0.5f, kLeftButtonUp});
    Frame();
    EXPECT_EQ(MapName(), "Basic Third Person");
    EXPECT_FALSE(voInputManager::RecenterMouse());
    EXPECT_FALSE(voMouseDevice::IsCursorHidden());
    SendMouse({0.5f, 0.5f});
    EXPECT_EQ(fMouse->GetCursorOpacity(), 1.f);
}

// ---- Keys -----------------------------------------------------------------------

TEST_F(AvatarInputTest, CapsLockDrivesAlwaysRun) {
    voKeyboardDevice keyboard;
    keyboard.HandleKeyEvent(KEY_CAPSLOCK, true, false, 0);
    Frame();
    keyboard.HandleKeyEvent(KEY_CAPSLOCK, true, true, 0); // a repeat changes nothing
    keyboard.HandleKeyEvent(KEY_CAPSLOCK, false, false, 0);
    Frame();
    EXPECT_EQ(Take(), (Events{"B_CONTROL_ALWAYS_RUN+1", "B_CONTROL_ALWAYS_RUN-1"}));

    // Once the layer is gone nobody is called and nothing is queued.
    fMgr->Shutdown();
    fMgr = nullptr;
    fAvatar = nullptr;
    EXPECT_EQ(voAvatarInputInterface::GetInstance(), nullptr);
    keyboard.HandleKeyEvent(KEY_CAPSLOCK, true, false, 0);
    EXPECT_TRUE(keyboard.IsCapsLockKeyOn());
}

TEST_F(AvatarInputTest, AKeyTakenAboveReleasesHeldKeysButNotAlwaysRun) {
    crRef<TestLayer> above(new TestLayer("above", 50, nullptr), crStealRef);
    above->fConsume = [](voInputEventMsg* msg) {
        auto* key = voKeyEventMsg::ConvertNoRef(msg);
        return key && key->GetKeyCode() == KEY_W;
    };
    auto* add = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kAddInterface);
    add->SetIFace(above.Get());
    Send(add);

    // Always-run on by a key of its own (it toggles on the release).
    fMgr->BindAction(voKeyCombo(KEY_R, 0), B_CONTROL_ALWAYS_RUN);
    SendKey(KEY_R, true);
    SendKey(KEY_R, false);
    SendKey(KEY_UP, true);
    SendKey(KEY_SPACE, true);
    Frame();
    EXPECT_EQ(Take(),
              (Events{"B_CONTROL_ALWAYS_RUN+1", "B_CONTROL_MOVE_FORWARD+1", "B_CONTROL_JUMP+1"}));

    SendKey(KEY_W, true);
    Frame();
    EXPECT_EQ(Take(), (Events{"B_CONTROL_MOVE_FORWARD-1", "B_CONTROL_JUMP-1"}));
    EXPECT_TRUE(fAvatar->IHasKeyControlFlag(B_CONTROL_ALWAYS_RUN));
    EXPECT_FALSE(fAvatar->IHasKeyControlFlag(B_CONTROL_MOVE_FORWARD));

    // A mouse event taken above releases nothing.
    above->fConsume = [](voInputEventMsg*) { return true; };
    SendKey(KEY_DOWN, true);
    Frame();
    Take();
    SendMouse({0.5f, 0.5f});
    Frame();
    EXPECT_EQ(Take(), Events{});
}

TEST_F(AvatarInputTest, DefaultBindings) {
    struct Case {
        voKeyDef key;
        KeyOpts opts;
        Events sent;
    };
    const KeyOpts ctrl{false, true};
    const std::vector<Case> cases = {
        {KEY_F1, {}, {"S_SET_FIRST_PERSON_MODE+1"}},
        {KEY_F, ctrl, {"S_SET_FIRST_PERSON_MODE+1"}},
        {KEY_BACKSPACE, {}, {"B_CONTROL_EXIT_MODE+1"}},
        {KEY_ESCAPE, {}, {"B_CONTROL_EXIT_MODE+1"}},
        {KEY_TAB, {}, {"S_PUSH_TO_TALK+1"}},
        {KEY_NUMPAD_ADD, {}, {"B_CAMERA_ZOOM_IN+1"}},
        // Plain number-pad plus is held with Ctrl too; the row added later
        // decides and the other is let go.
        {KEY_NUMPAD_ADD,
         ctrl,
         {"B_CAMERA_ZOOM_IN-1", "B_CONTROL_CONSOLE_COMMAND+1(Game.TakUpSizeFont)"}},
        {KEY_1, ctrl, {"B_CONTROL_CONSOLE_COMMAND+1(Game.Emote.wave)"}},
        {KEY_0, {true, true}, {"B_CONTROL_CONSOLE_COMMAND+1(Keyboard.ResetBindings)"}},
        {KEY_F8, {}, {"B_CONTROL_CONSOLE_COMMAND+1(Game.TakCreateMarkerFolder)"}},
        {KEY_HOME, {}, {"B_CONTROL_CONSOLE_COMMAND+1(Game.TakChatToStart)"}},
        {KEY_DELETE, {}, {"B_CONTROL_IGNORE_AVATARS+1"}},
        {KEY_CAPSLOCK, {}, {}}, // always-run and diving have no key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SendKey(c.key, true, c.opts);
        Frame();
        EXPECT_EQ(Take(), c.sent);
        SendKey(c.key, false, c.opts);
        Frame();
        Take();
    }
    EXPECT_FALSE(fAvatar->IsEnterChatModeBound());
    fMgr->BindConsoleCmd(voKeyCombo(KEY_T, 0), "Game.EnterChatMode");
    EXPECT_TRUE(fAvatar->IsEnterChatModeBound());
    const voKeyBinding* dive = fAvatar->GetKeyMap()->FindBinding(B_CONTROL_DIVE);
    ASSERT_NE(dive, nullptr);
    EXPECT_EQ(dive->GetKey1(), voKeyCombo::kUnmapped);
    EXPECT_EQ(fAvatar->GetKeyMap()->GetNumBindings(), 17u + 24u);

    // Start-up gives the arrows their number-pad twins.
    auto* done = new voClientMsg(voClientMsg::kInitComplete);
    done->SetBCastFlag(voMessage::kBCastByType);
    Send(done);
    SendKey(KEY_NUMPAD8, true);
    Frame();
    EXPECT_EQ(Take(), (Events{"B_CONTROL_MOVE_FORWARD+1"}));
}

TEST_F(AvatarInputTest, ClearingKeepsOnlyTheResetKey) {
    fMgr->ClearAllKeyMaps();
    const voKeyMap* map = fAvatar->GetKeyMap();
    for (size_t i = 0; i < map->GetNumBindings(); ++i) {
        const voKeyBinding* row = map->GetBinding(i);
        SCOPED_TRACE(row->GetExtendedString().c_str());
        EXPECT_EQ(row->GetKey2(), voKeyCombo::kUnmapped);
        if (row->GetExtendedString() == "Keyboard.ResetBindings")
            EXPECT_EQ(row->GetKey1(), voKeyCombo(KEY_0, voKeyCombo::kShift | voKeyCombo::kCtrl));
        else
            EXPECT_EQ(row->GetKey1(), voKeyCombo::kUnmapped);
    }
    SendKey(KEY_F1, true);
    SendKey(KEY_0, true, {true, true});
    Frame();
    EXPECT_EQ(Take(), (Events{"B_CONTROL_CONSOLE_COMMAND+1(Keyboard.ResetBindings)"}));

    // Resetting brings the defaults back.
    fMgr->InitDefaultKeyMap();
    SendKey(KEY_F1, true);
    Frame();
    EXPECT_EQ(Take(), (Events{"S_SET_FIRST_PERSON_MODE+1"}));
}

// ---- Microphone threshold -------------------------------------------------------

// Records what is drawn as debug text.
class DebugTextRecorder : public voDebugText {
public:
    DebugTextRecorder() { SetInstance(this); }
    ~DebugTextRecorder() override { SetInstance(nullptr); }
    void DrawString(uint16_t x, uint16_t y, const ST::string& text, uint32_t color,
                    uint8_t style) override {
        (void)color;
        (void)style;
        fDrawn.push_back(std::to_string(x) + "," + std::to_string(y) + ":" + text.c_str());
    }
    std::vector<std::string> fDrawn;
};

TEST_F(AvatarInputTest, TheMicrophoneThresholdMovesWithTheFrameTime) {
    // Neither command has a default key; bind them as the console would.
    voKeyMap* map = fAvatar->GetKeyMap();
    map->AddCode(S_INCREASE_MIC_VOL, kControlFlagNormal);
    map->AddCode(S_DECREASE_MIC_VOL, kControlFlagNormal);
    map->BindKey(voKeyCombo(KEY_F9, 0), S_INCREASE_MIC_VOL);
    map->BindKey(voKeyCombo(KEY_F10, 0), S_DECREASE_MIC_VOL);
    DebugTextRecorder text;
    test::GameClock clock;
    const float saved = voVoiceRecorder::GetRecordThreshhold();

    struct Case {
        float start;
        voKeyDef key;
        bool down;
        float after;
    };
    // Half a second a frame: 50 up or down, within 50 and 10000; the
    // release moves it as well.
    const Case cases[] = {
        {200.f, KEY_F9, true, 250.f},    {250.f, KEY_F9, false, 300.f},
        {9980.f, KEY_F9, true, 10000.f}, {200.f, KEY_F10, true, 150.f},
        {70.f, KEY_F10, true, 50.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        voVoiceRecorder::SetSquelch(c.start);
        clock.Advance(0.5);
        SendKey(c.key, c.down);
        Frame(0.5f);
        EXPECT_FLOAT_EQ(voVoiceRecorder::GetRecordThreshhold(), c.after);
        ASSERT_FALSE(text.fDrawn.empty());
        EXPECT_EQ(text.fDrawn.back(),
                  "400,300:" + std::string(ST::format("RecordThreshhold {}\n", c.after).c_str()));
        SendKey(c.key, false);
        Frame(0.5f);
    }
    // The layer's own commands: none went out.
    EXPECT_EQ(Take(), Events{});
    voVoiceRecorder::SetSquelch(saved);
}

// ---- The manager's own record ----------------------------------------------------

class ManagerRecord : public test::BasicKeyedBytes<ManagerRecord> {
public:
    using BasicKeyedBytes::BasicKeyedBytes;
};

TEST_F(AvatarInputTest, TheManagersRecordIsASingleModifiers) {
    fMgr->SetFlag(3);
    crRAMStream stream;
    fMgr->Write(&stream, &Mgr());
    ManagerRecord expected(&Mgr());
    expected.Key(fMgr->GetKey()).U32(fMgr->GetSynchFlags()).Bits({1u << 3});
    EXPECT_EQ(test::StreamBytes(stream), expected.Get());
}

} // namespace
} // namespace inputtest
