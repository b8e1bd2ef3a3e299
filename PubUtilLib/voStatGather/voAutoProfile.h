// voAutoProfile: the keyed receiver behind the fixed key kAutoProfile_KEY.
//
// The class is known to the factory by index and name so that a stream that
// names it reads as "no object": nothing in the engine makes one, and its
// creator is abstract.
#pragma once

#include "vnKeyedObject/crKeyedObject.h"

class voAutoProfile : public crKeyedObject {
    VO_CREATABLE(voAutoProfile, crKeyedObject)
};
