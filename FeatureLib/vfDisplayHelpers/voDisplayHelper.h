// voDisplayHelper: where the graphics device enumeration learns which
// display to use and which full-screen modes it offers.
//
// One helper is current for the whole process: the client window's
// pre-initialisation makes the X11 helper and installs it, and the device
// enumeration on the loader thread asks it for the default display and for
// that display's modes. Whoever installs a helper owns it and uninstalls it
// (SetInstance(nullptr)) before it goes; the current pointer is never owned.
// No locking: the helper is installed before the loader thread starts.
#pragma once

#include "CoreLib/crWindowHndl.h"
#include "voDisplayMode.h"

#include <vector>

class voDisplayHelper {
public:
    voDisplayHelper() = default;
    virtual ~voDisplayHelper() = default;
    voDisplayHelper(const voDisplayHelper&) = delete;
    voDisplayHelper& operator=(const voDisplayHelper&) = delete;

    // The desktop's own mode.
    virtual const voDisplayMode& DesktopDisplayMode() = 0;
    // The full-screen modes of the display, largest first. colorDepth is
    // the depth the caller wants; a helper may report the display's own.
    virtual std::vector<voDisplayMode> GetSupportedDisplayModes(crDisplayHndl display,
                                                                int colorDepth = 32) = 0;
    // The display to enumerate devices on; null when there is none.
    virtual crDisplayHndl DefaultDisplay() = 0;

    // The process-wide current helper (null until one is installed).
    static voDisplayHelper* GetInstance() { return fCurrentDisplayHelper; }
    static void SetInstance(voDisplayHelper* helper) { fCurrentDisplayHelper = helper; }

protected:
    inline static voDisplayHelper* fCurrentDisplayHelper = nullptr;
};
