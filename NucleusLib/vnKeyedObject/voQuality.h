// voQuality: this machine's graphics quality level and capability, which
// decide which objects of a page it loads (voLoadMask).
//
// The client sets both from its graphics settings at start-up (and again
// when it falls back to the defaults); the console's quality commands set
// the level. The capability is kept as given, while the load masks only
// tell capability 0 from the rest. Set on the loader thread before the main
// thread reads it; no lock.
#pragma once

#include "vnKeyedObject/voUoid.h"

class voQuality {
public:
    static int GetCapability() { return fCapability; }
    static void SetCapability(int level) {
        fCapability = level;
        voLoadMask::SetGlobalCapability(level > 0 ? 1 : level);
    }
    // The load masks' quality becomes the one bit of the level.
    static void SetQuality(int level) { voLoadMask::SetGlobalQuality(level); }

private:
    inline static int fCapability = 0;
};
