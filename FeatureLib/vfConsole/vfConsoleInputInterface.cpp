/*
 * Passes control commands and key events on to the overlay and reports whether they were consumed.
 * Both paths test the overlay pointer first, since it may already have been cleared.
 */
#include "vfConsole/vfConsoleInputInterface.h"

#include "vfConsole/vfConsole.h"
#include "voMessage/voInputEventMsg.h"

vfConsoleInputInterface::vfConsoleInputInterface(vfConsole* console) : fConsole(console) {
    SetEnabled(true);
}

bool vfConsoleInputInterface::IHandleCtrlCmd(voCtrlCmd* cmd) {
    if (!fConsole || !fConsole->IHandleCtrlCmd(cmd))
        return false;
    RefreshKeyMap();
    return true;
}

bool vfConsoleInputInterface::InterpretInputEvent(voInputEventMsg* msg) {
    const voKeyEventMsg* key = voKeyEventMsg::ConvertNoRef(msg);
    if (!key || !fConsole || fConsole->GetMode() == vfConsole::kModeHidden)
        return false;
    // The key counts as consumed whatever the overlay does with it.
    fConsole->IHandleKey(key);
    return true;
}

void vfConsoleInputInterface::RestoreDefaultKeyMappings() {
    if (!fControlMap)
        return;
    for (size_t i = 0; i < fControlMap->GetNumBindings(); ++i)
        fControlMap->GetBinding(i)->ClearKeys();
}
