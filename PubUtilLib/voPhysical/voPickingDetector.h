// voPickingDetector: sits on a clickable scene object and tells its
// receivers, with an activator message carrying the clicked point, when the
// object is picked or released. Every message it gets (the picks too) may
// also go to a remote modifier named in its record; that modifier is known
// only while it exists.
//
// Main thread only.
#pragma once

#include "voPhysical/voDetectorModifier.h"

class voPickingDetector : public voDetectorModifier {
    VO_CREATABLE(voPickingDetector, voDetectorModifier)
public:
    voPickingDetector() = default;

    bool MsgReceive(voMessage* msg) override;

private:
    // Set while a message is with the remote modifier: two detectors that
    // name each other would otherwise pass a message back and forth forever.
    bool fForwarding = false;
};
