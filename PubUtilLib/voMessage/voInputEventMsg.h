// Input event messages: raw and interpreted input on its way through the
// engine. The window code sends the raw pointer messages (voIMouseX/Y/B),
// the mouse device turns them into voMouseEventMsg, the keyboard device sends
// voKeyEventMsg, the input interfaces send voControlEventMsg for every control
// they interpret, and the local avatar sends voAvatarInputStateMsg, the set
// of movement controls it holds, to the other players.
//
// Every bool in these records is a 32-bit value (written 0 or 1, read as true
// when not zero). Control codes (the input core's ControlEventCode) and key
// codes (its voKeyDef, USB HID usages) are kept and streamed as 32-bit
// integers. The versioned records carry only fEvent, except those of the
// control event (which adds its own fields) and of the avatar input state.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voMessage.h"

#include <cstddef>
#include <cstdint>

class crBitVector;

class voInputEventMsg : public voMessage {
    VO_CREATABLE(voInputEventMsg, voMessage)
public:
    // Content bits of the versioned record.
    enum InputEventMsgFlags { kInputEventMsgEvent };

    // Broadcast to the receivers registered for the class.
    voInputEventMsg() { SetBCastFlag(kBCastByType); }

    int32_t GetEvent() const { return fEvent; }
    void SetEvent(int32_t event) { fEvent = event; }

    // Record: base record, i32 event.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // Versioned: versioned base record, content bits, i32 event.
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

protected:
    // The parts above for subclasses; the readers return false for a refused
    // record, whose remaining fields must not be read.
    bool IInputRead(crStream* stream, crResMgr* mgr);
    void IInputWrite(crStream* stream, crResMgr* mgr);
    bool IInputReadVersion(crStream* stream, crResMgr* mgr);
    void IInputWriteVersion(crStream* stream, crResMgr* mgr);

private:
    int32_t fEvent = -1; // the sender's event code
};

class voControlEventMsg : public voInputEventMsg {
    VO_CREATABLE(voControlEventMsg, voInputEventMsg)
public:
    // Content bits of the second bit vector of the versioned record.
    enum ControlEventMsgFlags {
        kControlEventMsgCode,
        kControlEventMsgActivated,
        kControlEventMsgPct,
        kControlEventMsgTurnToPt,
        kControlEventMsgCmd,
    };

    // Not broadcast by type: a scene object that receives it passes it on to
    // its modifiers.
    voControlEventMsg() { SetAllBCastFlags(kLocalPropagate | kPropagateToModifiers); }

    // The console command of a command control.
    const ST::string& GetCmdString() const { return fCmd; }
    void SetCmdString(const ST::string& cmd) { fCmd = cmd; }
    int32_t GetControlCode() const { return fControlCode; }
    void SetControlCode(int32_t code) { fControlCode = code; }
    // True when pressed or switched on, false when released.
    bool ControlActivated() const { return fControlActivated; }
    void SetControlActivated(bool activated) { fControlActivated = activated; }
    const crPoint3& GetTurnToPt() const { return fTurnToPt; }
    void SetTurnToPt(const crPoint3& pt) { fTurnToPt = pt; }
    float GetPct() const { return fControlPct; }
    void SetControlPct(float pct) { fControlPct = pct; }

    // Record: the input-event record, i32 code, bool activated, f32 percent,
    // point, message string command.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // Versioned: the input-event versioned record, then a second bit vector
    // and the fields whose bits are set, in the order above.
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

private:
    // The fields after the input-event part, in record order: the plain
    // record reads them all, the versioned one those whose bits are set.
    void IReadFields(crStream* stream, const crBitVector& contents);
    void IWriteFields(crStream* stream) const;

    ST::string fCmd;
    int32_t fControlCode = 0; // every sender sets it
    bool fControlActivated = false;
    crPoint3 fTurnToPt;
    float fControlPct = 1.0f;
};

// The key state that the key event and the debug key event share: a code
// and the modifier keys held with it. Not a message of its own: each of the
// two messages carries one after its input-event record. Every sender sets
// the code and the flags.
class voKeyStateFields {
public:
    int32_t GetKeyCode() const { return fKeyCode; }
    void SetKeyCode(int32_t code) { fKeyCode = code; }
    bool GetKeyDown() const { return fKeyDown; }
    void SetKeyDown(bool on) { fKeyDown = on; }
    bool GetCapsLockKeyDown() const { return fCapsLockKeyDown; }
    void SetCapsLockKeyDown(bool on) { fCapsLockKeyDown = on; }
    bool GetShiftKeyDown() const { return fShiftKeyDown; }
    void SetShiftKeyDown(bool on) { fShiftKeyDown = on; }
    bool GetCtrlKeyDown() const { return fCtrlKeyDown; }
    void SetCtrlKeyDown(bool on) { fCtrlKeyDown = on; }

protected:
    // i32 code, then key down, caps lock, shift and ctrl as 32-bit bools.
    void IKeyStateRead(crStream* stream);
    void IKeyStateWrite(crStream* stream) const;

    int32_t fKeyCode = 0;
    bool fKeyDown = false;
    bool fCapsLockKeyDown = false;
    bool fShiftKeyDown = false;
    bool fCtrlKeyDown = false;
};

// A key press or release from the keyboard device; the code is a key code.
class voKeyEventMsg : public voInputEventMsg, public voKeyStateFields {
    VO_CREATABLE(voKeyEventMsg, voInputEventMsg)
public:
    voKeyEventMsg() = default;

    // The typed character; never streamed.
    char32_t GetKeyChar() const { return fKeyChar; }
    void SetKeyChar(char32_t keyChar) { fKeyChar = keyChar; }
    // The press is a key repeat.
    bool GetRepeat() const { return fRepeat; }
    void SetRepeat(bool on) { fRepeat = on; }

    // Record: the input-event record, the key state, then repeat as a
    // 32-bit bool.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    char32_t fKeyChar = 0;
    bool fRepeat = false;
};

// The debug form of a key event: its code is a control code, not a key code.
class voDebugKeyEventMsg : public voInputEventMsg, public voKeyStateFields {
    VO_CREATABLE(voDebugKeyEventMsg, voInputEventMsg)
public:
    voDebugKeyEventMsg() = default;

    // Record: the input-event record, then the key state.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

// Raw pointer x from the window: a fraction of the window width and pixels.
class voIMouseXEventMsg : public voInputEventMsg {
    VO_CREATABLE(voIMouseXEventMsg, voInputEventMsg)
public:
    voIMouseXEventMsg() = default;

    float GetX() const { return fX; }
    void SetX(float x) { fX = x; }
    int32_t GetWx() const { return fWx; }
    void SetWx(int32_t wx) { fWx = wx; }

    // Record: the input-event record, f32 x, i32 pixels.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    float fX = 0.f;
    int32_t fWx = 0;
};

// Raw pointer y from the window: a fraction of the window height and pixels.
class voIMouseYEventMsg : public voInputEventMsg {
    VO_CREATABLE(voIMouseYEventMsg, voInputEventMsg)
public:
    voIMouseYEventMsg() = default;

    float GetY() const { return fY; }
    void SetY(float y) { fY = y; }
    int32_t GetWy() const { return fWy; }
    void SetWy(int32_t wy) { fWy = wy; }

    // Record: the input-event record, f32 y, i32 pixels.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    float fY = 0.f;
    int32_t fWy = 0;
};

// Raw pointer buttons from the window, as the input core's button flags.
class voIMouseBEventMsg : public voInputEventMsg {
    VO_CREATABLE(voIMouseBEventMsg, voInputEventMsg)
public:
    voIMouseBEventMsg() = default;

    int16_t GetButton() const { return fButton; }
    void SetButton(int16_t button) { fButton = button; }

    // Record: the input-event record, i16 buttons.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    int16_t fButton = 0;
};

class voMouseEventMsg : public voInputEventMsg {
    VO_CREATABLE(voMouseEventMsg, voInputEventMsg)
public:
    voMouseEventMsg() = default;

    // Position, motion since the last event, wheel and button flags.
    float GetXPos() const { return fXPos; }
    void SetXPos(float x) { fXPos = x; }
    float GetYPos() const { return fYPos; }
    void SetYPos(float y) { fYPos = y; }
    float GetDX() const { return fDX; }
    void SetDX(float dx) { fDX = dx; }
    float GetDY() const { return fDY; }
    void SetDY(float dy) { fDY = dy; }
    float GetWheelDelta() const { return fWheelDelta; }
    void SetWheelDelta(float delta) { fWheelDelta = delta; }
    int16_t GetButton() const { return fButton; }
    void SetButton(int16_t button) { fButton = button; }

    // Record: the input-event record, f32 x, y, dx, dy, then i16 buttons
    // before f32 wheel delta (not the declaration order).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    float fXPos = 0.f;
    float fYPos = 0.f;
    float fDX = 0.f;
    float fDY = 0.f;
    float fWheelDelta = 0.f;
    int16_t fButton = 0;
};

// The movement controls the local avatar holds, for the other players: bit i
// of fState is the state of control fCodeMap[i].
class voAvatarInputStateMsg : public voMessage {
    VO_CREATABLE(voAvatarInputStateMsg, voMessage)
public:
    // Content bits of the versioned record.
    enum AvatarInputStateMsgFlags { kAvatarInputStateMsgState };

    static constexpr size_t fMapSize = 12;
    // The control codes that bits 0 to 11 of fState stand for, in bit order.
    static constexpr int32_t fCodeMap[fMapSize] = {
        B_CONTROL_MOVE_FORWARD,    B_CONTROL_MOVE_BACKWARD,
        B_CONTROL_ROTATE_LEFT,     B_CONTROL_ROTATE_RIGHT,
        B_CONTROL_STRAFE_LEFT,     B_CONTROL_STRAFE_RIGHT,
        B_CONTROL_ALWAYS_RUN,      B_CONTROL_JUMP,
        B_CONTROL_CONSUMABLE_JUMP, B_CONTROL_MODIFIER_FAST,
        B_CONTROL_MODIFIER_STRAFE, B_CONTROL_LADDER_INVERTED,
    };

    voAvatarInputStateMsg() = default;

    uint16_t GetState() const { return fState; }
    void SetState(uint16_t state) { fState = state; }

    // Whether code is one of the twelve controls of fCodeMap.
    static bool IsCodeInMap(int32_t code);

    // Record: base record, u16 state.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // Versioned: versioned base record, content bits, u16 state.
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

private:
    uint16_t fState = 0;
};
