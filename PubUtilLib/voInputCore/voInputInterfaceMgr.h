// voInputInterfaceMgr: the one keyed object between the raw input events and
// the game.
//
// Keeps the stack of input layers (voInputInterface) sorted by priority,
// highest first, layers of equal priority in the order they were added. Every
// input event goes first to the layer that holds the focus, then down the
// stack until a layer consumes it; the layers below the consumer are told
// that they missed it, and a key event nobody consumed goes to the one
// default key catcher. The control commands that the layers queue are turned
// into control-event messages once a frame, addressed to the objects that
// asked for them (voCmdIfaceModMsg kAdd) and, for commands that go to other
// players, to the local avatar over the network as well. The manager also
// picks the mouse cursor's image and opacity from what the layers want, and
// offers the key-binding operations that the console and the scripts use.
//
// It is a single modifier (its record is that of voSingleModifier and nothing
// more) that works only through the messages it registers for in Init. Other
// subsystems add and remove their layers with a voInputIfaceMgrMsg. The
// manager holds one reference to each layer in its stack and owns the
// queued commands; the fixed key kInputInterfaceMgr_KEY holds the manager's
// own reference, so Shutdown, which unregisters that key, may destroy it.
// The default key catcher is only pointed at.
//
// Main thread only; nothing locks.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crRefCnt.h"
#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"
#include "voInputCore/voInputInterface.h"
#include "voInputCore/voKeyMap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class voKeyEventMsg;

// Receiver of the key events that no input layer consumed (the scripts'
// catcher of uncaught keys). The manager keeps only a pointer; a catcher
// removes itself when it goes.
class voDefaultKeyCatcher {
public:
    virtual ~voDefaultKeyCatcher() = default;
    virtual void HandleKeyEvent(voKeyEventMsg* event) = 0;
};

class voInputInterfaceMgr : public voSingleModifier {
    VO_CREATABLE(voInputInterfaceMgr, voSingleModifier)
public:
    // Becomes the instance.
    voInputInterfaceMgr();
    ~voInputInterfaceMgr() override;

    static voInputInterfaceMgr* GetInstance() { return fInstance; }

    // Life
    // Registers under kInputInterfaceMgr_KEY and for the manager's messages.
    void Init();
    // Shuts every layer down and releases it, deletes the queued commands and
    // unregisters; may destroy the manager (its key held its reference).
    void Shutdown();

    bool MsgReceive(voMessage* msg) override;
    // The frame's work: every layer's IEval, then the queued commands.
    bool IEval(double secs, float del, uint32_t dirty) override;

    // The stack. IAddInterface takes a reference of its own (the caller
    // keeps its reference) and runs the layer's Init.
    void IAddInterface(voInputInterface* iface);
    size_t GetNumInterfaces() const { return fInterfaces.size(); }
    voInputInterface* GetInputInterface(size_t i) const { return fInterfaces[i].Get(); }
    // The commands queued since the last evaluation.
    const voCtrlCmdQueue& GetMessageQueue() const { return fMessageQueue; }
    // The keys that receive the control-event messages.
    const std::vector<voKey>& GetReceivers() const { return fReceivers; }

    // Focus and catcher
    void SetCurrentFocus(voInputInterface* focus) { fCurrentFocus = focus; }
    // Clears the focus when this layer holds it.
    void ReleaseCurrentFocus(voInputInterface* focus);
    voInputInterface* GetCurrentFocus() const { return fCurrentFocus.Get(); }
    void SetDefaultKeyCatcher(voDefaultKeyCatcher* catcher) { fDefaultCatcher = catcher; }
    voDefaultKeyCatcher* GetDefaultKeyCatcher() const { return fDefaultCatcher; }

    // Clicking and the cursor
    bool IsClickEnabled() const { return fClickEnabled; }
    // Nested: the cursor stays hidden until every hide has been released.
    void ForceCursorHidden(bool hide);
    bool IsCursorForceHidden() const { return fForceCursorHidden; }
    int32_t GetCurrentCursor() const { return fCurrentCursor; }
    float GetCursorOpacity() const { return fCursorOpacity; }

    // Key bindings, for the console, the scripts and the GUI. A control is
    // bound in the key map of the first layer (in stack order) that has a
    // row for it; every layer then refreshes its key map.
    voKeyMap* IGetRoutedKeyMap(ControlEventCode code) const;
    const voKeyBinding* FindBinding(ControlEventCode code) const;
    const voKeyBinding* FindBindingByConsoleCmd(const ST::string& command) const;
    void BindAction(const voKeyCombo& key1, const voKeyCombo& key2, ControlEventCode code);
    void BindAction(const voKeyCombo& key, ControlEventCode code);
    void BindConsoleCmd(const voKeyCombo& key, const ST::string& command);
    void InitDefaultKeyMap();
    void ClearAllKeyMaps();
    void ResetClickableState();

private:
    bool IHandleInputEvent(voInputEventMsg* event);
    void IRemoveInterface(voInputInterface* iface);
    void IRefreshAllKeyMaps();
    // Makes the layer's cursor current when the layer wants one.
    bool ICheckCursor(voInputInterface* iface);
    void IUpdateCursor(int32_t cursorID);
    void ISetCursorOpacity(float opacity);
    // The avatar layer, whose arrow keys get number-pad twins.
    voInputInterface* IGetAvatarInterface() const;

    std::vector<crRef<voInputInterface>> fInterfaces; // the stack, highest priority first
    voCtrlCmdQueue fMessageQueue;                     // commands since the last evaluation
    std::vector<voKey> fReceivers;                    // receivers of the control events
    bool fClickEnabled = false;
    int32_t fCurrentCursor = -1; // cursor id now shown, -1 for none
    float fCursorOpacity = 1.f;
    bool fForceCursorHidden = false;
    int32_t fForceCursorHiddenCount = 0;
    crWeakRef<voInputInterface> fCurrentFocus;      // gets every event first; a layer of the stack
    voDefaultKeyCatcher* fDefaultCatcher = nullptr; // not owned
    bool fInEval = false;                           // the command queue is being walked

    inline static voInputInterfaceMgr* fInstance = nullptr;
};
