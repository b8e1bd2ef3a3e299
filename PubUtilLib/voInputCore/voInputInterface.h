// voInputInterface: base of every input layer, and voCtrlCmd, the control
// command a layer queues.
//
// The layers are stacked by priority in the input-interface manager: console
// 100, game GUI 75, debug 60 (the axis-animation modifier's layer shares
// it), scene 50, telescope 26, avatar 25. The manager offers each input event
// to the layer that holds the focus and then down the stack; a layer first
// tries its key bindings (ProcessKeyBindings, shared by all layers), then its
// own InterpretInputEvent, and returns true to consume the event.
//
// A layer never acts on the game itself: it queues control commands in the
// manager's queue, which the manager hands back to the layer's IHandleCtrlCmd
// once a frame and sends as control-event messages when the layer does not
// handle them. The key-control bits remember which controls a key holds on,
// so that releasing a modifier or a key consumed above releases them.
//
// Reference counted: the manager holds one reference while the layer is in
// its stack, and a layer may be held elsewhere too (the scripts keep the
// telescope). The layer owns its key map. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnInputCore/voControlEventCodes.h"
#include "voInputCore/voKeyMap.h"

#include <cstdint>
#include <memory>
#include <vector>

class crResMgr;
class crStream;
class voInputEventMsg;
class voInputInterface;
class voInputInterfaceMgr;
class voMessage;

// One control command, from the layer that queued it to the manager.
class voCtrlCmd {
public:
    explicit voCtrlCmd(voInputInterface* source) : fSource(source) {}

    ST::string fCmd;                     // console command of a command row, else empty
    crWeakRef<voInputInterface> fSource; // the queuing layer; valid while in the stack
    ControlEventCode fControlCode = B_CONTROL_ACTION;
    bool fControlActivated = false;
    crPoint3 fPt;     // turn-to point
    float fPct = 1.f; // control percentage
    bool fNetPropagateToPlayers = false;
};

using voCtrlCmdQueue = std::vector<std::unique_ptr<voCtrlCmd>>;

class voInputInterface : public crRefCnt {
public:
    enum Priorities : uint32_t {
        kConsolePriority = 100,
        kGUISystemPriority = 75,
        kDebugCmdPrioity = 60,
        kSceneInteractionPriority = 50,
        kTelescopeInputPriority = 26,
        kAvatarInputPriority = 25,
    };

    // Cursor ids; the manager chooses each one's image.
    enum Cursors : uint32_t {
        kNullCursor,
        kCursorUp,
        kCursorLeft,
        kCursorRight,
        kCursorDown,
        kCursorPoised,
        kCursorClicked,
        kCursorUnClicked,
        kCursorHidden,
        kCursorOpen,
        kCursorGrab,
        kCursorArrow,
        kCursor4WayDraggable,
        kCursor4WayDragging,
        kCursorUpDownDraggable,
        kCursorUpDownDragging,
        kCursorLeftRightDraggable,
        kCursorLeftRightDragging,
        kCursorOfferBook,
        kCursorOfferBookHilite,
        kCursorOfferBookClicked,
        kCursorClickDisabled,
        kCursorHand,
        kCursorUpward, // 23
    };

    // Disabled, with an empty key map.
    voInputInterface();
    ~voInputInterface() override;
    voInputInterface(const voInputInterface&) = delete;
    voInputInterface& operator=(const voInputInterface&) = delete;

    // Frame and commands
    // Called every frame by the manager, enabled or not.
    virtual bool IEval(double secs, float del, uint32_t dirty);
    // True when the layer handled its own command (then no message is sent).
    virtual bool IHandleCtrlCmd(voCtrlCmd* cmd);
    virtual bool IControlCodeEnabled(ControlEventCode code);

    // Record: none.
    virtual void Read(crStream* stream, crResMgr* mgr);
    virtual void Write(crStream* stream, crResMgr* mgr);

    // Routing
    virtual uint32_t GetPriorityLevel() const = 0;
    // True consumes the event.
    virtual bool InterpretInputEvent(voInputEventMsg* msg) = 0;
    virtual uint32_t GetCurrentCursorID() const = 0;
    virtual float GetCurrentCursorOpacity() const { return 1.f; }
    // True makes the manager use this layer's cursor.
    virtual bool HasInterestingCursorID() const = 0;
    virtual bool MsgReceive(voMessage* msg);

    // Life in the stack
    // Stores the manager, then restores the default key bindings.
    virtual void Init(voInputInterfaceMgr* manager);
    virtual void Shutdown() {}
    virtual void RefreshKeyMap() {}
    virtual void RestoreDefaultKeyMappings() {}
    // A layer above consumed an event this layer did not see.
    virtual void MissedInputEvent(voInputEventMsg* msg);
    // Deletes every row of the key map.
    virtual void ClearKeyMap();
    virtual void ResetClickableState() {}

    // The shared key-binding processing: true when a binding consumed the
    // event. Only key events are considered.
    bool ProcessKeyBindings(voInputEventMsg* msg);

    // State
    void SetEnabled(bool enabled) { fEnabled = enabled; }
    bool IsEnabled() const { return fEnabled; }
    voKeyMap* GetKeyMap() const { return fControlMap.get(); }
    voInputInterfaceMgr* GetManager() const { return fManager; }
    // Where commands are queued: the manager's queue while the layer is in
    // its stack, null otherwise (commands are then dropped).
    void SetMessageQueue(voCtrlCmdQueue* queue) { fMessageQueue = queue; }
    voCtrlCmdQueue* GetMessageQueue() const { return fMessageQueue; }

    // Controls switched off (the avatar layer does it on command).
    void IDisableControl(ControlEventCode code) { fDisabledControls.SetBit(code); }
    void IEnableControl(ControlEventCode code) { fDisabledControls.ClearBit(code); }

    // Controls that a key holds on.
    bool IHasKeyControlFlag(ControlEventCode code) const { return fKeyControlFlags.IsBitSet(code); }
    void ISetKeyControlFlag(ControlEventCode code) { fKeyControlFlags.SetBit(code); }
    void IClearKeyControlFlag(ControlEventCode code) { fKeyControlFlags.ClearBit(code); }

protected:
    // Queues a release of the row's control (unless the row is a toggle or
    // never deactivates) and clears its key-control bit.
    void IDeactivateBinding(voKeyBinding* binding);
    // Queues a command for a key-map row.
    void IQueueBindingCmd(const voKeyBinding* binding, bool activated);

    voInputInterfaceMgr* fManager = nullptr; // not owned; set by Init
    std::unique_ptr<voKeyMap> fControlMap;
    voCtrlCmdQueue* fMessageQueue = nullptr; // the manager's queue, not owned
    crBitVector fKeyControlFlags;            // one bit per control code: held on by a key
    crBitVector fKeyControlsFrom2ndKeyFlags; // ... pressed with the row's second combo
    crBitVector fDisabledControls;           // ... switched off
    bool fEnabled = false;
};
