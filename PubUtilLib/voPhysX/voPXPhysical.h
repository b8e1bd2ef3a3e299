// voPXPhysical: a physical body of this layer, as the simulation manager
// sees it.
//
// The physical (one body of a scene object, read from its page) implements
// the object model's voPhysical and the few operations below that the
// manager's network synchronisation asks about. Physicals register with the
// manager through reference messages and leave it the same way.
#pragma once

#include "voPhysical.h"

class voPXPhysical : public voPhysical {
    VO_CREATABLE(voPXPhysical, voPhysical)
public:
    // A simulated body (not static, not moved by the engine).
    virtual bool IsDynamic() const = 0;
    // System seconds of its last network synchronisation.
    virtual double GetLastSyncTime() const = 0;
};
