// Box and plane conditions.
//
// voObjectInBoxConditionalObject remembers which objects are inside a region
// (from a volume detector's kVolumeEnter and kVolumeExit messages) and
// verifies that the object behind a click or collision is one of them; the
// object whose message let the trigger through is remembered, and its
// leaving un-triggers the logic modifier. It never holds the logic modifier
// back through Satisfied; it acts through Verify. Repeated entries of one
// object are kept, so it stays inside until its exits match.
//
// voLocalPlayerInBoxConditionalObject, voLocalPlayerIntersectPlaneConditionalObject
// and voObjectIntersectPlaneConditionalObject are records only: their keys
// are set by nothing and used by nothing, and they behave as the plain
// condition. Main thread only.
#pragma once

#include "vnModifier/voConditionalObject.h"

#include <vector>

class voObjectInBoxConditionalObject : public voConditionalObject {
    VO_CREATABLE(voObjectInBoxConditionalObject, voConditionalObject)
public:
    voObjectInBoxConditionalObject() { bSatisfied = true; }

    bool MsgReceive(voMessage* msg) override;
    bool Verify(voMessage* msg) override;
    bool Satisfied() override { return true; }
    void Evaluate() override {}
    void Reset() override { bSatisfied = false; }

    // State
    const std::vector<voKey>& GetInside() const { return fInside; }
    const voKey& GetCurrentTrigger() const { return fCurrentTrigger; }
    // The record is the condition record alone.

protected:
    std::vector<voKey> fInside; // one entry per entry message
    voKey fCurrentTrigger;      // the object whose message verified the trigger
};

class voLocalPlayerInBoxConditionalObject : public voConditionalObject {
    VO_CREATABLE(voLocalPlayerInBoxConditionalObject, voConditionalObject)
public:
    voLocalPlayerInBoxConditionalObject() { SetFlag(kLocalElement); }

    void Evaluate() override {}
    void Reset() override { bSatisfied = false; }

protected:
    voKey fPlayer;
    voKey fBox;
};

class voLocalPlayerIntersectPlaneConditionalObject : public voConditionalObject {
    VO_CREATABLE(voLocalPlayerIntersectPlaneConditionalObject, voConditionalObject)
public:
    voLocalPlayerIntersectPlaneConditionalObject() { SetFlag(kLocalElement); }

    void Evaluate() override {}
    void Reset() override { bSatisfied = false; }

protected:
    voKey fTarget;
    voKey fPlane;
};

class voObjectIntersectPlaneConditionalObject : public voConditionalObject {
    VO_CREATABLE(voObjectIntersectPlaneConditionalObject, voConditionalObject)
public:
    voObjectIntersectPlaneConditionalObject() = default;

    void Evaluate() override {}
    void Reset() override { bSatisfied = false; }

protected:
    voKey fTarget;
    voKey fPlane;
};
