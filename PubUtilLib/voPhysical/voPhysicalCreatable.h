// The creators of this directory's classes. The detector base is abstract:
// the factory knows its name and base but makes none. A program includes
// this list once.
#pragma once

#include "voPhysical/voCollisionDetector.h"
#include "voPhysical/voDetectorModifier.h"
#include "voPhysical/voPickingDetector.h"

VO_REGISTER_ABSTRACT(voDetectorModifier);
VO_REGISTER_CREATABLE(voCollisionDetector);
VO_REGISTER_CREATABLE(voPickingDetector);
