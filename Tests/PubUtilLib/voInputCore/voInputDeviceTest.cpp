// The keyboard and mouse devices and the input manager, with a real
// dispatcher: what the devices send is recorded by a receiver registered for
// the key and mouse event classes.
#include "InputTestSupport.h"
#include "voDebugText.h"
#include "voInputCore/voInputManager.h"
#include "voInputCore/voKeyboardDevice.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voRenderMsg.h"

#include <gtest/gtest.h>

namespace inputtest {
namespace {

// Records key and mouse events as text.
class EventRecorder : public crKeyedObject {
public:
    // Each event becomes one short string, so a test can compare a whole sequence at once. Code 26
    // pressed with shift held and the character W reads "26v shift 'W'"; a plain release of it
    // reads "26^". The suffixes come in a fixed order: shift, ctrl, caps, repeat, character.
    bool MsgReceive(voMessage* msg) override {
        if (auto* key = voKeyEventMsg::ConvertNoRef(msg)) {
            std::string text = std::to_string(key->GetKeyCode()) + (key->GetKeyDown() ? "v" : "^");
            if (key->GetShiftKeyDown())
                text += " shift";
            if (key->GetCtrlKeyDown())
                text += " ctrl";
            if (key->GetCapsLockKeyDown())
                text += " caps";
            if (key->GetRepeat())
                text += " repeat";
            if (key->GetKeyChar())
                text += " '" + std::string(1, static_cast<char>(key->GetKeyChar())) + "'";
            fKeys.push_back(text);
            // Kept in step with fKeys: entry i here holds the broadcast flags of the event
            // described by fKeys[i].
            fKeyFlags.push_back(key->GetAllBCastFlags());
        } else if (auto* mouse = voMouseEventMsg::ConvertNoRef(msg)) {
            fMice.push_back(Mouse{mouse->GetXPos(), mouse->GetYPos(), mouse->GetDX(),
                                  mouse->GetDY(), mouse->GetButton()});
        }
        return true;
    }

    // The values are copied out, since the recorder keeps no reference to the message they came
    // from.
    struct Mouse {
        float fX, fY, fDX, fDY;
        int16_t fButton;
    };
    std::vector<std::string> fKeys;
    std::vector<uint32_t> fKeyFlags;
    std::vector<Mouse> fMice;
};

class DeviceTest : public InputFixture {
protected:
    void SetUp() override {
        // The held-key table is the process's: keys an earlier test left
        // down are let go before the recorder listens.
        voKeyboardDevice().HandleWindowActivate(false, 0);
        // One key is registered for both event classes, so key and mouse events end up in the same
        // object and a test reads them through fRecorder.
        fRecorder = new EventRecorder;
        voKey key = Mgr().MakeKey("Recorder", fRecorder);
        Dispatch()->RegisterForType(voKeyEventMsgIDX, key);
        Dispatch()->RegisterForType(voMouseEventMsgIDX, key);
        // The hidden state is static and outlives a device. Showing with the override also undoes
        // a hide made with the override, which a plain show would leave standing.
        voMouseDevice::ShowCursor(true);
    }
    // The hooks set by the tests write into vectors of their own, so the hook is taken out before
    // another test presses caps lock.
    void TearDown() override { voKeyboardDevice::SetAlwaysRunHook(nullptr); }

    // Hands the device a raw event directly, without the dispatcher. x is the position as a
    // fraction of the window and wx the same position in pixels: 0.5 with 400 and 0.75 with 600
    // both describe a window 800 wide. The device has to report the event as taken.
    static void RawX(voMouseDevice& mouse, float x, int32_t wx) {
        crRef<voIMouseXEventMsg> msg(new voIMouseXEventMsg, crStealRef);
        msg->SetX(x);
        msg->SetWx(wx);
        EXPECT_TRUE(mouse.MsgReceive(msg.Get()));
    }
    static void RawY(voMouseDevice& mouse, float y, int32_t wy) {
        crRef<voIMouseYEventMsg> msg(new voIMouseYEventMsg, crStealRef);
        msg->SetY(y);
        msg->SetWy(wy);
        EXPECT_TRUE(mouse.MsgReceive(msg.Get()));
    }
    static void RawButton(voMouseDevice& mouse, uint32_t flags) {
        crRef<voIMouseBEventMsg> msg(new voIMouseBEventMsg, crStealRef);
        msg->SetButton(static_cast<int16_t>(flags));
        EXPECT_TRUE(mouse.MsgReceive(msg.Get()));
    }
    // Stands for one frame. Raw events only prepare mouse messages; this evaluation message is
    // what makes the device send them.
    static void Frame(voMouseDevice& mouse) {
        crRef<voEvalMsg> eval(new voEvalMsg, crStealRef);
        EXPECT_FALSE(mouse.MsgReceive(eval.Get())); // other devices see it too
    }
    // The button codes sent, frame by frame.
    std::vector<int16_t> Buttons() {
        // Motion messages carry button 0 and are left out. The record is cleared as well, so each
        // call reports what was sent since the call before and an empty result means no button
        // change in between.
        std::vector<int16_t> out;
        for (const auto& m : fRecorder->fMice) {
            if (m.fButton)
                out.push_back(m.fButton);
        }
        fRecorder->fMice.clear();
        return out;
    }

    EventRecorder* fRecorder = nullptr;
};

// ---- Keyboard ------------------------------------------------------------------

TEST_F(DeviceTest, KeyEventsCarryTheModifiersAfterTheEvent) {
    voKeyboardDevice keyboard;
    // The modifier state is updated before the event goes out: pressing shift already reports
    // "225v shift", and releasing it reports a bare "225^".
    keyboard.HandleKeyEvent(KEY_SHIFT, true, false, 0);
    keyboard.HandleKeyEvent(KEY_W, true, false, 0);
    // The same key again, now with a character. The device passes it on as a further key-down
    // event and does not fold it into the press before it.
    keyboard.HandleKeyEvent(KEY_W, true, false, U'W');
    keyboard.HandleKeyEvent(KEY_W, true, true, 0);
    keyboard.HandleKeyEvent(KEY_W, false, false, 0);
    keyboard.HandleKeyEvent(KEY_SHIFT, false, false, 0);
    keyboard.HandleKeyEvent(KEY_CTRL, true, false, 0);
    // Codes without a held-key entry are reported all the same.
    keyboard.HandleKeyEvent(KEY_UNMAPPED, true, false, 0);
    keyboard.HandleKeyEvent(static_cast<voKeyDef>(300), false, false, 0);

    EXPECT_EQ(fRecorder->fKeys, (std::vector<std::string>{
                                    "225v shift", "26v shift", "26v shift 'W'", "26v shift repeat",
                                    "26^ shift", "225^", "224v ctrl", "0v ctrl", "300^ ctrl"}));
    // Every event recorded so far must have gone out by type and within this process only.
    for (uint32_t flags : fRecorder->fKeyFlags)
        EXPECT_EQ(flags, voMessage::kBCastByType | voMessage::kLocalPropagate);
    EXPECT_TRUE(voKeyboardDevice::IsKeyHeld(KEY_CTRL));
    EXPECT_FALSE(voKeyboardDevice::IsKeyHeld(KEY_W));
    EXPECT_EQ(voKeyboardDevice::GetInstance(), &keyboard);
    // The held-key table belongs to the process and not to this device, so ctrl is let go before
    // the device is destroyed.
    keyboard.HandleKeyEvent(KEY_CTRL, false, false, 0);
}

TEST_F(DeviceTest, CapsLockDrivesAlwaysRun) {
    // Static, so that the hook can be a lambda without captures. It is cleared first because its
    // contents would survive a repeated run of the test.
    static std::vector<bool> runs;
    runs.clear();
    voKeyboardDevice::SetAlwaysRunHook([](bool on) { runs.push_back(on); });
    voKeyboardDevice keyboard;
    keyboard.HandleKeyEvent(KEY_CAPSLOCK, true, false, 0);
    keyboard.HandleKeyEvent(KEY_CAPSLOCK, true, true, 0); // repeat: no change
    keyboard.HandleKeyEvent(KEY_A, true, false, 0);
    // Caps lock counts as on between its key-down and its key-up; a second press is not needed to
    // turn it off. The press of A before this reports caps, the release of A after it does not,
    // and the hook hears true and then false.
    keyboard.HandleKeyEvent(KEY_CAPSLOCK, false, false, 0);
    keyboard.HandleKeyEvent(KEY_A, false, false, 0);

    EXPECT_EQ(runs, (std::vector<bool>{true, false}));
    EXPECT_EQ(fRecorder->fKeys,
              (std::vector<std::string>{"57v caps", "57v caps repeat", "4v caps", "57^", "4^"}));
    EXPECT_FALSE(keyboard.IsCapsLockKeyOn());
}

TEST_F(DeviceTest, WindowDeactivationReleasesHeldKeysModifiersLast) {
    static std::vector<bool> runs;
    runs.clear();
    voKeyboardDevice::SetAlwaysRunHook([](bool on) { runs.push_back(on); });
    voKeyboardDevice keyboard;
    keyboard.HandleKeyEvent(KEY_CAPSLOCK, true, false, 0);
    keyboard.HandleKeyEvent(KEY_SHIFT, true, false, 0);
    keyboard.HandleKeyEvent(KEY_CTRL, true, false, 0);
    keyboard.HandleKeyEvent(KEY_W, true, false, 0);
    keyboard.HandleKeyEvent(KEY_A, true, false, 0);
    // Drops the five presses, leaving just what the deactivation sends.
    fRecorder->fKeys.clear();

    // The ordinary keys go first, in order of their codes: A (4), then W (26), both still
    // reporting shift and ctrl. Both modifier states are then cleared before either modifier is
    // released, which is why "225^ caps" no longer mentions ctrl. Caps lock gets no release here.
    keyboard.HandleWindowActivate(false, 0);
    EXPECT_EQ(fRecorder->fKeys,
              (std::vector<std::string>{"4^ shift ctrl caps", "26^ shift ctrl caps", "225^ caps",
                                        "224^ caps"}));
    EXPECT_FALSE(keyboard.GetShiftKeyDown());
    EXPECT_FALSE(keyboard.GetCtrlKeyDown());
    EXPECT_TRUE(keyboard.IsCapsLockKeyOn()); // kept while away

    fRecorder->fKeys.clear();
    // Coming back with no caps lock reported releases the caps lock kept from before: the recorder
    // sees "57^" and the hook hears false.
    keyboard.HandleWindowActivate(true, 0);
    EXPECT_EQ(fRecorder->fKeys, (std::vector<std::string>{"57^"}));
    EXPECT_EQ(runs, (std::vector<bool>{true, false}));
}

// ---- Mouse ---------------------------------------------------------------------

TEST_F(DeviceTest, MotionIsSentOncePerFrameAndAxis) {
    voMouseDevice mouse;
    Frame(mouse);
    ASSERT_EQ(fRecorder->fMice.size(), 2u); // the position as it is, twice
    fRecorder->fMice.clear();

    // Two X events in one frame leave one X message, holding the last position. Its delta is the
    // old position minus the new one: 0.5 - 0.75 = -0.25.
    RawX(mouse, 0.5f, 400);
    RawX(mouse, 0.75f, 600);
    RawY(mouse, 0.25f, 150);
    EXPECT_EQ(mouse.GetWXPos(), 600);
    EXPECT_EQ(mouse.GetWYPos(), 150);
    EXPECT_TRUE(fRecorder->fMice.empty()); // nothing before the frame
    Frame(mouse);
    ASSERT_EQ(fRecorder->fMice.size(), 2u);
    const auto& x = fRecorder->fMice[0];
    const auto& y = fRecorder->fMice[1];
    EXPECT_EQ(x.fX, 0.75f);
    // Y was already 0.25 when the frame came, yet the X message says 0. It was filled when the X
    // event arrived, before the Y event; the Y message, filled later, knows both positions.
    EXPECT_EQ(x.fY, 0.f);
    EXPECT_FLOAT_EQ(x.fDX, -0.25f); // against the position before the last event
    EXPECT_EQ(x.fDY, 0.f);
    EXPECT_EQ(y.fX, 0.75f);
    EXPECT_EQ(y.fY, 0.25f);
    EXPECT_FLOAT_EQ(y.fDY, -0.25f);

    // The references x and y point into this vector and must not be used after the clear.
    fRecorder->fMice.clear();
    // A frame without motion still sends both messages, with the last position and a delta of
    // zero.
    Frame(mouse);
    ASSERT_EQ(fRecorder->fMice.size(), 2u);
    EXPECT_EQ(fRecorder->fMice[0].fX, 0.75f);
    EXPECT_EQ(fRecorder->fMice[0].fDX, 0.f);
    EXPECT_EQ(fRecorder->fMice[1].fY, 0.25f);
}

TEST_F(DeviceTest, ButtonChangesQueuePerButton) {
    voMouseDevice mouse;
    // Press, release, press within one frame: two frames carry the first two,
    // the third press is dropped while the state says held.
    RawButton(mouse, kLeftButtonDown);
    RawButton(mouse, kLeftButtonUp);
    RawButton(mouse, kLeftButtonDown);
    EXPECT_EQ(mouse.GetButtonState(), uint32_t(kLeftButtonDown));
    Frame(mouse);
    EXPECT_EQ(Buttons(), (std::vector<int16_t>{kLeftButtonDown}));
    // A frame sends at most one queued change per button, so a press and release that fall into
    // one frame reach the receivers as two separate events.
    Frame(mouse);
    EXPECT_EQ(Buttons(), (std::vector<int16_t>{kLeftButtonUp}));
    Frame(mouse);
    EXPECT_TRUE(Buttons().empty());

    // Release of the held button, press, release: the second release cancels
    // the queued press.
    RawButton(mouse, kLeftButtonUp);
    RawButton(mouse, kLeftButtonDown);
    RawButton(mouse, kLeftButtonUp);
    EXPECT_EQ(mouse.GetButtonState(), 0u);
    Frame(mouse);
    Frame(mouse);
    EXPECT_EQ(Buttons(), (std::vector<int16_t>{kLeftButtonUp}));

    // No changing flag: ignored. Two buttons at once: only the first changes.
    RawButton(mouse, kRightButtonUp | kWheelPos);
    RawButton(mouse, kRightButtonDown | kMiddleButtonDown);
    EXPECT_EQ(mouse.GetButtonState(), uint32_t(kRightButtonDown));
    // Middle has a queue of its own. Both presses therefore go out in the one frame that follows,
    // where two changes of the same button would have needed two.
    RawButton(mouse, kMiddleButtonDown);
    Frame(mouse);
    EXPECT_EQ(Buttons(), (std::vector<int16_t>{kRightButtonDown, kMiddleButtonDown}));
}

// ---- Cursor --------------------------------------------------------------------

class DebugTextDouble : public voDebugText {
public:
    DebugTextDouble() { SetInstance(this); }
    ~DebugTextDouble() override { SetInstance(nullptr); }

    void DrawString(uint16_t x, uint16_t y, const ST::string& text, uint32_t color,
                    uint8_t style) override {
        fLines.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text.c_str() + " " +
                         std::to_string(color) + " " + std::to_string(style));
    }
    bool HasManager() const override { return fManager; }
    bool HasFont() const override { return fFontHeight != 0; }
    uint16_t GetFontHeight() const override { return fFontHeight; }
    uint32_t CalcStringWidth(const ST::string&) const override { return 0; }

    bool fManager = true;
    uint16_t fFontHeight = 0;
    std::vector<std::string> fLines;
};

TEST_F(DeviceTest, CursorPlateFollowsTheMouse) {
    PlateManagerDouble plates;
    {
        // The device lives in an inner block so that its destructor runs while the plate manager
        // still exists and can count the plate handed back.
        voMouseDevice mouse;
        voMouseDevice::SetDisplayResolution(1024.f, 768.f);
        mouse.SetDisplayScale(1.f);
        mouse.CreateCursor(mouse.GetCursorID());
        ASSERT_EQ(plates.fPlates.size(), 1u);
        PlateDouble& plate = *plates.fPlates[0];
        EXPECT_EQ(plate.fImages, (std::vector<std::string>{"cursor_up.png"}));
        EXPECT_TRUE(plate.fVisible);
        EXPECT_EQ(plate.fDepth, 1.f); // placed at z 0
        // Plate space is 2 units across the whole display, so 32 pixels of 1024 give 32 * 2 / 1024
        // = 0.0625.
        EXPECT_FLOAT_EQ(plate.fWidth, 32.f * 2.f / 1024.f);
        EXPECT_FLOAT_EQ(plate.fHeight, 48.f * 2.f / 768.f);
        EXPECT_FALSE(plate.fAdjust);
        EXPECT_EQ(plate.fOpacity, 1.f);
        EXPECT_EQ(plate.fMaterialOpacity, 1.f);

        RawX(mouse, 0.75f, 768);
        RawY(mouse, 0.25f, 192);
        // The fraction 0..1 is mapped to -1..1: 0.75 * 2 - 1 = 0.5 across and 0.25 * 2 - 1 = -0.5
        // down.
        EXPECT_FLOAT_EQ(plate.fX, 0.5f);
        EXPECT_FLOAT_EQ(plate.fY, -0.5f);

        // The display-scale message resizes the cursor and is taken.
        voDisplayScaleChangedMsg scaled(2.f);
        EXPECT_TRUE(mouse.MsgReceive(&scaled));
        EXPECT_FLOAT_EQ(plate.fWidth, 32.f * 4.f / 1024.f);
        // A new resolution resizes the existing plate at once: twice the pixels cancel the doubled
        // scale, and the width is 0.0625 again.
        voMouseDevice::SetDisplayResolution(2048.f, 1536.f);
        EXPECT_FLOAT_EQ(plate.fWidth, 32.f * 4.f / 2048.f);

        // A new image goes into the existing plate.
        mouse.CreateCursor("cursor_grab.png");
        EXPECT_EQ(plates.fCreated, 1);
        EXPECT_EQ(plate.fImages.back(), "cursor_grab.png");

        mouse.SetCursorOpacity(0.25f);
        EXPECT_EQ(plate.fOpacity, 0.25f);
        EXPECT_EQ(plate.fMaterialOpacity, 0.25f);

        // The label sits 12 scaled pixels to the right, centred on the font.
        DebugTextDouble text;
        // The mouse is at pixel 768,192 and the scale is 2, so x is 768 + 12 * 2 = 792. With a
        // font 16 high, y is 192 - 8 = 184; with none loaded it is 187, and without a manager it
        // stays 192.
        voMouseDevice::AddNameToCursor("Door");
        text.fFontHeight = 16;
        voMouseDevice::AddNameToCursor("Door");
        text.fManager = false;
        voMouseDevice::AddNameToCursor("Door");
        voMouseDevice::AddNameToCursor("");
        EXPECT_EQ(text.fLines, (std::vector<std::string>{"792,187 Door 4294967295 0",
                                                         "792,184 Door 4294967295 0",
                                                         "792,192 Door 4294967295 0"}));
        mouse.SetDisplayScale(1.f);
        // The resolution is static and would otherwise carry over into the next test.
        voMouseDevice::SetDisplayResolution(1024.f, 768.f);
    }
    EXPECT_EQ(plates.fDestroyed, 1); // the device gives its plate back
    EXPECT_TRUE(plates.fPlates.empty());
}

TEST_F(DeviceTest, HidingWithOverrideNeedsAnOverrideToShow) {
    PlateManagerDouble plates;
    voMouseDevice mouse;
    // Hidden before the plate exists: motion makes none.
    voMouseDevice::HideCursor(false);
    RawX(mouse, 0.5f, 10);
    EXPECT_EQ(plates.fCreated, 0);
    voMouseDevice::ShowCursor(false); // makes the plate, shown
    ASSERT_EQ(plates.fCreated, 1);
    PlateDouble& plate = *plates.fPlates[0];
    EXPECT_TRUE(plate.fVisible);

    voMouseDevice::HideCursor(true);
    EXPECT_FALSE(plate.fVisible);
    // A show without the override cannot undo a hide made with it. The earlier show succeeded
    // because that hide had been made without the override too.
    voMouseDevice::ShowCursor(false);
    EXPECT_FALSE(plate.fVisible);
    EXPECT_TRUE(voMouseDevice::IsCursorHidden());
    voMouseDevice::ShowCursor(true);
    EXPECT_TRUE(plate.fVisible);
    EXPECT_FALSE(voMouseDevice::IsCursorHidden());
}

TEST_F(DeviceTest, NoPlateManagerMeansNoCursor) {
    // No plate manager exists in this test, so each call has to manage without a plate. The
    // opacity is remembered all the same.
    voMouseDevice mouse;
    mouse.CreateCursor("cursor_up.png");
    RawX(mouse, 0.5f, 10);
    voMouseDevice::HideCursor(false);
    voMouseDevice::ShowCursor(false);
    mouse.SetCursorOpacity(0.5f);
    EXPECT_EQ(mouse.GetCursorPlate(), nullptr);
    EXPECT_EQ(mouse.GetCursorOpacity(), 0.5f);
}

// ---- Input manager ---------------------------------------------------------------

class DeviceDouble : public voInputDevice {
public:
    DeviceDouble(std::string name, std::vector<std::string>* log, bool handles)
        : fName(std::move(name)), fLog(log), fHandles(handles) {}
    ~DeviceDouble() override { fLog->push_back(fName + ":deleted"); }

    void HandleWindowActivate(bool active, crWindowHndl hWnd) override {
        fLog->push_back(fName + (active ? ":active " : ":inactive ") + std::to_string(hWnd));
    }
    bool MsgReceive(voMessage*) override {
        fLog->push_back(fName + ":msg");
        return fHandles;
    }
    void Shutdown() override { fLog->push_back(fName + ":shutdown"); }

    std::string fName;
    std::vector<std::string>* fLog;
    bool fHandles;
};

TEST_F(DeviceTest, InputManagerOwnsAndInformsItsDevices) {
    std::vector<std::string> log;
    voInputManager::SetWindowHandle(77);
    {
        crRef<voInputManager> input(new voInputManager, crStealRef);
        input->AddInputDevice(std::make_unique<DeviceDouble>("kbd", &log, false));
        EXPECT_TRUE(log.empty()); // not activated yet
        input->Activate(true);
        // The manager is active by now, so a device added here is told at once, while "kbd" had to
        // wait for Activate.
        input->AddInputDevice(std::make_unique<DeviceDouble>("mouse", &log, true));
        input->AddInputDevice(std::make_unique<DeviceDouble>("third", &log, true));
        crRef<voEvalMsg> eval(new voEvalMsg, crStealRef);
        // "kbd" declines the message and "mouse" takes it, so "third" is never asked and has no
        // ":msg" entry in the log.
        EXPECT_TRUE(input->MsgReceive(eval.Get()));
        input->Activate(false);
        EXPECT_FALSE(input->IsActive());
    }
    // The last six entries come from the manager's destructor: all devices are shut down before
    // the first is deleted, both in the order they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"kbd:active 77", "mouse:active 77", "third:active 77",
                                             "kbd:msg", "mouse:msg", "kbd:inactive 77",
                                             "mouse:inactive 77", "third:inactive 77",
                                             "kbd:shutdown", "mouse:shutdown", "third:shutdown",
                                             "kbd:deleted", "mouse:deleted", "third:deleted"}));
    voInputManager::SetWindowHandle(0);

    EXPECT_FALSE(voInputManager::RecenterMouse());
    // Requests are counted. Had this call taken the count to -1, the two requests and one release
    // after it would leave 0 and recentring would be off; stopping at 0 leaves 1, so it is on.
    voInputManager::SetRecenterMouse(false); // never below 0
    voInputManager::SetRecenterMouse(true);
    voInputManager::SetRecenterMouse(true);
    voInputManager::SetRecenterMouse(false);
    EXPECT_TRUE(voInputManager::RecenterMouse());
    voInputManager::SetRecenterMouse(false);
    EXPECT_FALSE(voInputManager::RecenterMouse());
}

} // namespace
} // namespace inputtest
