// The avatar's control maps: which mouse button, area of the window and
// event drive which control.
//
// Each map is a small class whose constructor fills a mouse map, appending
// its rows after those of its base; the avatar input layer owns exactly one
// map at a time and swaps it as the avatar's situation changes (basic for
// the camera's person, walking while a button is held to walk, suspended,
// ladder mount and ladder climb). Boxes are fractions of the window, x from
// the left edge and y from the top; a cursor on an edge lies in both boxes
// that share it, and the layer walks the rows in the order added.
//
// A map also keeps the mouse button state of the layer (voMouseButtonFlags
// down and repeat bits), handed on from map to map when they are swapped.
//
// The walking maps take over the mouse while they live: they ask for the
// mouse to be re-centred, hide the cursor and hold the input-interface
// manager's cursor hidden; their destructor gives all three back.
//
// Main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "voInputCore/voMouseMap.h"

#include <cstdint>
#include <memory>

class voAvatarInputInterface;

class voAvatarInputMap {
public:
    // Takes the avatar input layer's instance; the mouse map starts empty.
    voAvatarInputMap();
    virtual ~voAvatarInputMap();
    voAvatarInputMap(const voAvatarInputMap&) = delete;
    voAvatarInputMap& operator=(const voAvatarInputMap&) = delete;

    virtual const char* GetName() const = 0;
    // The basic maps, which a change of the camera's person rebuilds.
    virtual bool IsBasic() const { return false; }

    voMouseMap* GetMouseMap() const { return fMouseMap.get(); }
    voAvatarInputInterface* GetInterface() const { return fInterface; }

    uint32_t fButtonState = 0; // voMouseButtonFlags down and repeat bits

protected:
    // Appends one mapping; the box defaults to the whole window.
    void IAdd(ControlEventCode code, uint32_t flags, float xMin = 0.f, float xMax = 1.f,
              float yMin = 0.f, float yMax = 1.f);

    voAvatarInputInterface* fInterface; // the layer's instance at construction; not owned
    std::unique_ptr<voMouseMap> fMouseMap;
};

// Only picking and the mouse action: while the avatar's movement is held.
class voSuspendedMovementMap : public voAvatarInputMap {
public:
    voSuspendedMovementMap();
    const char* GetName() const override { return "Suspended Movement"; }
};

// Turning at the side strips, walking from the middle area and the bottom
// strip, and the edge cursors.
class voBasicControlMap : public voSuspendedMovementMap {
public:
    voBasicControlMap();
    const char* GetName() const override { return "Basic"; }
    bool IsBasic() const override { return true; }
};

// The right button looks around, the wheel moves the camera closer or
// further.
class voBasicThirdPersonControlMap : public voBasicControlMap {
public:
    voBasicThirdPersonControlMap();
    const char* GetName() const override { return "Basic Third Person"; }
};

// The right button looks around and pans; dragging with it turns.
class voBasicFirstPersonControlMap : public voBasicControlMap {
public:
    voBasicFirstPersonControlMap();
    const char* GetName() const override { return "Basic First Person"; }
};

// Base of the walking maps: the right button runs and sideways movement
// turns. Takes over the mouse while it lives.
class vo3rdWalkMap : public voAvatarInputMap {
public:
    vo3rdWalkMap();
    ~vo3rdWalkMap() override;
};

class vo3rdWalkForwardMap : public vo3rdWalkMap {
public:
    vo3rdWalkForwardMap();
    const char* GetName() const override { return "Walking Forward"; }
};

class vo3rdWalkBackwardMap : public vo3rdWalkMap {
public:
    vo3rdWalkBackwardMap();
    const char* GetName() const override { return "Walking Backward"; }
};

class vo3rdWalkBackwardLBMap : public vo3rdWalkMap {
public:
    vo3rdWalkBackwardLBMap();
    const char* GetName() const override { return "Walking Backward (LB)"; }
};

// On a ladder: the upper half climbs up, the lower half down.
class voLadderControlMap : public voSuspendedMovementMap {
public:
    voLadderControlMap();
    const char* GetName() const override { return "LadderClimb"; }
};

// Getting onto a ladder: releasing any button hands over to the climbing map.
class voLadderMountMap : public voSuspendedMovementMap {
public:
    voLadderMountMap();
    const char* GetName() const override { return "Ladder Mount"; }
};
