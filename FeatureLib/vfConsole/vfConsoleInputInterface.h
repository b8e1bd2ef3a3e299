// vfConsoleInputInterface: the console overlay's input layer.
//
// The highest layer of the input stack (priority 100). While the overlay is
// shown it takes every key event and hands it to the overlay; while the
// overlay is hidden it lets everything through. It owns no key bindings:
// its key map's rows are all unmapped, so the only control it sees is the
// mode control B_SET_CONSOLE_MODE, queued in its name, which switches the
// overlay hidden -> single line -> full -> hidden.
//
// The overlay makes it in Init and hands it to the input manager, which
// holds it while it is in the stack. It points at the overlay, which clears
// the pointer when it goes; a layer without an overlay consumes nothing.
// Main thread only.
#pragma once

#include "voInputCore/voInputInterface.h"

class vfConsole;

class vfConsoleInputInterface : public voInputInterface {
public:
    // Enabled.
    explicit vfConsoleInputInterface(vfConsole* console);

    // ---- voInputInterface ----
    bool IHandleCtrlCmd(voCtrlCmd* cmd) override;
    uint32_t GetPriorityLevel() const override { return kConsolePriority; }
    bool InterpretInputEvent(voInputEventMsg* msg) override;
    uint32_t GetCurrentCursorID() const override { return kCursorHidden; }
    bool HasInterestingCursorID() const override { return false; }
    void RefreshKeyMap() override {}
    // Unmaps both keys of every row.
    void RestoreDefaultKeyMappings() override;

    vfConsole* GetConsole() const { return fConsole; }
    // The overlay's destructor lets go of the layer.
    void ClearConsole() { fConsole = nullptr; }

private:
    vfConsole* fConsole; // not owned; null once the overlay has gone
};
