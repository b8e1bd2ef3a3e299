// voPhysicalSDLModifier: the state glue of a moving body, state description
// "Physical": where it is, how it is turned and how fast it moves and spins.
//
// Made by the physical for every dynamic body that synchronises, attached to
// its scene object and owned by the physical. Writing a state takes the
// physical's sync state; applying one gives the values that the record uses
// back to the physical, which decides how to wake and place its body. The
// sending machinery is the base class's.
//
// Main thread only.
#pragma once

#include "voSDL/voSDLModifier.h"

class voPhysical;

class voPhysicalSDLModifier : public voSDLModifier {
    VO_CREATABLE(voPhysicalSDLModifier, voSDLModifier)
public:
    const char* GetSDLName() const override { return "Physical"; }

    // The target's simulation interface's physical; null when any is missing.
    voPhysical* IGetPhysical() const;

protected:
    void IPutCurrentStateIn(voStateDataRecord* dst) override;
    void ISetCurrentStateFrom(const voStateDataRecord* src) override;
    void ISentState(const voStateDataRecord*) override {}
};
