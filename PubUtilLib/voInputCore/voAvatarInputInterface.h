// voAvatarInputInterface: the lowest input layer (priority 25), which turns
// what no higher layer consumed into the avatar's control commands.
//
// Keys go through its key map (the shared key-binding processing), the mouse
// through the mappings of its current control map (voAvatarInputMap), which
// it swaps as the avatar's situation changes: the basic map of the camera's
// person, a walking map while a mouse button is held to walk, the suspended
// map while movement is held, and the ladder maps. It keeps the cursor shape
// it wants and an opacity that fades while the mouse rests, and handles the
// commands that change those and the maps itself; every other command goes
// out through the input-interface manager as a control-event message.
//
// One instance (GetInstance), made by the client's input set-up and held by
// the manager's stack. It owns its control map. While it lives it is the
// keyboard's always-run hook, so that Caps Lock drives always-run; the
// instance pointer and the hook are cleared when it goes, so late callers
// find no layer instead of a freed one. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "voInputCore/voInputInterface.h"

#include <cstdint>
#include <memory>

class voAvatarInputMap;
class voMouseEventMsg;
class voMouseInfo;

class voAvatarInputInterface : public voInputInterface {
public:
    // Enabled, with the basic third-person map and its key-map rows; becomes
    // the instance and the keyboard's always-run hook.
    voAvatarInputInterface();
    ~voAvatarInputInterface() override;

    static voAvatarInputInterface* GetInstance() { return fInstance; }

    // ---- voInputInterface ----
    // Fades the cursor while the mouse rests.
    bool IEval(double secs, float del, uint32_t dirty) override;
    // The cursor, walking, basic, ladder and microphone commands are this
    // layer's own.
    bool IHandleCtrlCmd(voCtrlCmd* cmd) override;
    uint32_t GetPriorityLevel() const override { return kAvatarInputPriority; }
    // Mouse events through the current map; consumes every mouse event while
    // a map is current.
    bool InterpretInputEvent(voInputEventMsg* msg) override;
    uint32_t GetCurrentCursorID() const override { return fCurrentCursor; }
    // The avatar sets the plain cursor when it suspends its movement.
    void SetCurrentCursorID(uint32_t id) { fCurrentCursor = id; }
    float GetCurrentCursorOpacity() const override { return fCursorOpacity; }
    bool HasInterestingCursorID() const override { return true; }
    // Switches single control codes on and off (voCmdIfaceModMsg).
    bool MsgReceive(voMessage* msg) override;
    void Init(voInputInterfaceMgr* manager) override;
    void Shutdown() override {}
    // Unmaps every row, then binds the default keys.
    void RestoreDefaultKeyMappings() override;
    // Releases the key-held controls (except always-run) when a layer above
    // consumed a key event.
    void MissedInputEvent(voInputEventMsg* msg) override;
    // Unmaps every row but keeps Shift+Ctrl+0 on the reset command.
    void ClearKeyMap() override;

    // ---- For the avatar, the camera and the scripts ----
    // Queues always-run on or off (Caps Lock, and the walking brain when it
    // starts on the local avatar).
    void ForceAlwaysRun(bool on);
    // The camera entered (false) or left (true) first person; a basic map
    // is rebuilt to match.
    void CameraInThirdPerson(bool thirdPerson);
    bool IsThirdPerson() const { return f3rdPerson; }
    void SuspendMouseMovement();
    void EnableMouseMovement();
    void EnableJump(bool enable);
    void EnableForwardMovement(bool enable);
    // The ladder brain starts (mount map) and ends (basic map).
    void SetLadderMode();
    void ClearLadderMode();
    // Whether "Game.EnterChatMode" has a first key.
    bool IsEnterChatModeBound() const;
    // The current map's name, for the avatar debug display.
    const char* GetInputMapName() const;
    // Whether a mouse mapping holds the control on.
    bool IsMouseControlActive(ControlEventCode code) const { return fControlFlags.IsBitSet(code); }

    // ---- Map changes ----
    // The basic map of the camera's person, with the up cursor.
    void ISetBasicMode();
    // Hands the button state over, releases the old map's held controls and
    // destroys it.
    void IChangeInputMaps(std::unique_ptr<voAvatarInputMap> newMap);

private:
    // The mouse event's button folded into the held buttons (wheel notches
    // last one event, a button still down repeats); gives the event's
    // button. Any change brings the cursor back.
    uint32_t IUpdateButtonState(const voMouseEventMsg& event);
    // One mapping of the mouse map for the event, whether its control is
    // off (idle) or held on; false when the event goes no further (a
    // ranged value at its full range, or a held control switched off).
    bool IIdleMouseMapping(const voMouseInfo* info, const voMouseEventMsg& event, uint32_t state,
                           uint32_t button);
    bool IHeldMouseMapping(const voMouseInfo* info, const voMouseEventMsg& event, uint32_t state);
    // Releases a mapping's control unless it toggles or never deactivates.
    void IDeactivateCommand(const voMouseInfo* info);
    // Queues a mouse-driven command.
    void IQueueMouseCmd(const voMouseInfo* info, bool activated, float pct);
    // Whether the queue already holds a release of the code (a press and
    // release in one frame).
    bool IQueueHoldsRelease(ControlEventCode code) const;
    // Adds the key-map rows this layer works with.
    void IAddKeyMapRows();

    uint32_t fCurrentCursor = kCursorUp;
    float fCursorOpacity = 1.f;
    float fCursorTimeout = 0.f;   // seconds since the last mouse activity
    float fCursorFadeDelay = 3.f; // quiet seconds before the cursor fades
    std::unique_ptr<voAvatarInputMap> fInputMap;
    crBitVector fControlFlags; // one bit per control code: held on by a mouse mapping
    bool f3rdPerson = true;

    inline static voAvatarInputInterface* fInstance = nullptr;
};
