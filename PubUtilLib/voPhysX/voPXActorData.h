// What the physics layer keeps beside each body: the engine object behind
// it (voPXActorData, the body's user data) and the four filter words of its
// shape (voPXFilterData).
//
// The callbacks that run inside a step (trigger and contact reports, ray
// filters, controller hits) get from a body back to the engine through the
// actor data. It belongs to whoever created the body (the physical or the
// avatar controller) and must outlive the body's time in a world; exactly one
// of fPhysical and fController is set.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"

#include <cstdint>

class voPXPhysical;
class voPXPhysicalControllerCore;

enum voPXActorType {
    kUnset = 0,
    kStaticActor = 1,    // never moves by simulation; infinite mass
    kDynamicActor = 2,   // simulated
    kKinematicActor = 3, // moved by the engine, pushes dynamic bodies
};

struct voPXActorData {
    voPXActorData() = default;
    voPXActorData(const voKey& key, voPXPhysical* physical, const ST::string& name)
        : fKey(key), fPhysical(physical), fNameBuf(name) {}
    voPXActorData(const voKey& key, voPXPhysicalControllerCore* controller, const ST::string& name)
        : fKey(key), fController(controller), fNameBuf(name) {}

    voKey fKey;                                        // the scene object the body stands for
    voPXPhysical* fPhysical = nullptr;                 // the physical, or null
    voPXPhysicalControllerCore* fController = nullptr; // the avatar controller, or null
    ST::string fNameBuf;                               // for logs and debugging
};

// The filter words of a shape, the same for simulation and for queries.
//   word0: 1 << the shape's group
//   word1: the group bits whose entering and leaving a detector reports
//   word2: line-of-sight database bits
//   word3: avatar controller flags (bit 0: collision disabled), else 0
struct voPXFilterData {
    uint32_t fWord0 = 0;
    uint32_t fWord1 = 0;
    uint32_t fWord2 = 0;
    uint32_t fWord3 = 0;

    bool operator==(const voPXFilterData&) const = default;
};
