/*
 * Turns key events into control commands and gives input layers their do-nothing defaults. A key
 * event enters through ProcessKeyBindings, which looks up rows in the layer's own key map, updates
 * the key-control bits and appends commands to the manager's queue; nothing is carried out here.
 * The bits persist between events, so a later event can release a control that an earlier one
 * switched on. Without a queue the bits still change, but the commands are dropped.
 */
#include "voInputCore/voInputInterface.h"

#include "voMessage/voInputEventMsg.h"

voInputInterface::voInputInterface() : fControlMap(std::make_unique<voKeyMap>()) {}

voInputInterface::~voInputInterface() = default;

bool voInputInterface::IEval(double secs, float del, uint32_t dirty) {
    (void)secs;
    (void)del;
    (void)dirty;
    return false;
}

bool voInputInterface::IHandleCtrlCmd(voCtrlCmd* cmd) {
    (void)cmd;
    return false;
}

bool voInputInterface::IControlCodeEnabled(ControlEventCode code) {
    return !fDisabledControls.IsBitSet(static_cast<uint32_t>(code));
}

void voInputInterface::Read(crStream* stream, crResMgr* mgr) {
    (void)stream;
    (void)mgr;
}

void voInputInterface::Write(crStream* stream, crResMgr* mgr) {
    (void)stream;
    (void)mgr;
}

bool voInputInterface::MsgReceive(voMessage* msg) {
    (void)msg;
    return false;
}

// The manager is stored first, so an override of RestoreDefaultKeyMappings can already use
// GetManager.
void voInputInterface::Init(voInputInterfaceMgr* manager) {
    fManager = manager;
    RestoreDefaultKeyMappings();
}

void voInputInterface::MissedInputEvent(voInputEventMsg* msg) {
    (void)msg;
}

void voInputInterface::ClearKeyMap() {
    fControlMap->ClearAll();
}

// ---- Key-binding processing ------------------------------------------------

void voInputInterface::IQueueBindingCmd(const voKeyBinding* binding, bool activated) {
    if (!fMessageQueue)
        return; // not in a manager's stack (or still inside Init)
    // The command takes its own copy of the row's data and keeps no pointer to the row, so the key
    // map may change before the manager reads the queue.
    auto cmd = std::make_unique<voCtrlCmd>(this);
    cmd->fCmd = binding->GetExtendedString();
    cmd->fControlCode = binding->GetCode();
    cmd->fControlActivated = activated;
    cmd->fNetPropagateToPlayers = (binding->GetCodeFlags() & kControlFlagNetPropagate) != 0;
    fMessageQueue->push_back(std::move(cmd));
}

// The bit is not tested first: a losing row in phase 2 queues its release even if no key held it.
// The second-combo bit is left to the caller.
void voInputInterface::IDeactivateBinding(voKeyBinding* binding) {
    if (!(binding->GetCodeFlags() & (kControlFlagNoDeactivate | kControlFlagToggle)))
        IQueueBindingCmd(binding, false);
    fKeyControlFlags.ClearBit(static_cast<uint32_t>(binding->GetCode()));
}

// A false result does not mean that nothing happened: phase 1 may have queued releases for other
// controls, and the event still goes on to InterpretInputEvent.
bool voInputInterface::ProcessKeyBindings(voInputEventMsg* msg) {
    const voKeyEventMsg* keyMsg = voKeyEventMsg::ConvertNoRef(msg);
    if (!keyMsg)
        return false;

    const bool down = keyMsg->GetKeyDown();
    const bool repeat = keyMsg->GetRepeat();
    const bool shift = keyMsg->GetShiftKeyDown();
    const bool ctrl = keyMsg->GetCtrlKeyDown();
    uint8_t eventFlags = 0;
    if (shift)
        eventFlags |= voKeyCombo::kShift;
    if (ctrl)
        eventFlags |= voKeyCombo::kCtrl;
    const voKeyCombo eventCombo(static_cast<voKeyDef>(keyMsg->GetKeyCode()), eventFlags);

    // Phase 1: controls whose combo needs a modifier that is no longer held
    // are released, whatever key this event is for.
    const uint32_t numCodes = fKeyControlFlags.GetSize();
    for (uint32_t i = 0; i < numCodes; ++i) {
        if (!fKeyControlFlags.IsBitSet(i))
            continue;
        voKeyBinding* row = fControlMap->IFindBinding(static_cast<ControlEventCode>(i));
        if (!row)
            continue;
        // The second-combo bit tells which of the row's two combos switched the control on. If
        // that was shift plus a key, the first event that arrives without shift releases the
        // control, even while the key itself stays down.
        const voKeyCombo& combo =
            fKeyControlsFrom2ndKeyFlags.IsBitSet(i) ? row->GetKey2() : row->GetKey1();
        const bool needShift = (combo.fFlags & voKeyCombo::kShift) || combo.fKey == KEY_SHIFT;
        const bool needCtrl = (combo.fFlags & voKeyCombo::kCtrl) || combo.fKey == KEY_CTRL;
        if ((needShift && !shift) || (needCtrl && !ctrl)) {
            IDeactivateBinding(row);
            fKeyControlsFrom2ndKeyFlags.ClearBit(i);
        }
    }

    // Phase 2: the event's own bindings; the row added last decides, the
    // others are released.
    std::vector<voKeyBinding*> rows;
    fControlMap->IFindAllBindingsByKey(eventCombo, rows);
    if (rows.empty())
        return false;
    for (size_t i = 1; i < rows.size(); ++i)
        IDeactivateBinding(rows[i]);

    voKeyBinding* row = rows.front();
    const uint32_t flags = row->GetCodeFlags();
    const ControlEventCode code = row->GetCode();
    const auto bit = static_cast<uint32_t>(code);

    // Held-key repeats of such a row are not consumed. This comes after the losing rows were
    // released, so those releases stand.
    if ((flags & kControlFlagNoRepeat) && repeat)
        return false;

    const bool wasActive = fKeyControlFlags.IsBitSet(bit);
    bool activate;
    if (flags & kControlFlagNormal) {
        activate = down;
    } else if (flags & kControlFlagToggle) {
        // With only the down flag a toggle flips on presses, with only the up flag on releases. An
        // event that does not count leaves the bit alone and is not consumed.
        bool counts;
        if (flags & kControlFlagDownEvent)
            counts = down && !(flags & kControlFlagUpEvent);
        else
            counts = down ? !(flags & kControlFlagUpEvent) : true;
        if (!counts)
            return false;
        // For a toggle the bit is its on/off state and outlives the key's release.
        activate = !wasActive;
    } else if (!down && (flags & kControlFlagDownEvent)) {
        activate = false;
    } else if (flags & kControlFlagUpEvent) {
        activate = !down;
    } else {
        activate = true;
    }

    const bool enabled = IControlCodeEnabled(code);
    // A disabled control still sends its release when a key held it on, so
    // that a control pressed before it was disabled is let go.
    const bool releaseAnyway = !activate && !(flags & kControlFlagToggle) && wasActive;

    // The typed character that follows a bound key press belongs to the
    // same binding: consumed, nothing changes.
    if (keyMsg->GetKeyChar() != 0) {
        // The answers match those of the code below for the same activation, but no bit is touched
        // and no command is queued.
        if ((flags & kControlFlagNoDeactivate) && !activate)
            return false;
        return enabled || releaseAnyway;
    }

    if (activate) {
        // Set before the enabled test, so the bit follows the key even for a disabled control,
        // whose press queues nothing and is not consumed.
        fKeyControlFlags.SetBit(bit);
        fKeyControlsFrom2ndKeyFlags.SetBit(bit, eventCombo == row->GetKey2());
        if (!enabled)
            return false;
        IQueueBindingCmd(row, true);
        return true;
    }

    fKeyControlFlags.ClearBit(bit);
    fKeyControlsFrom2ndKeyFlags.ClearBit(bit);
    // The bits are already cleared here, so the next press starts afresh although no release
    // command goes out.
    if (flags & kControlFlagNoDeactivate)
        return false;
    if (!enabled && !releaseAnyway)
        return false;
    IQueueBindingCmd(row, false);
    return true;
}
