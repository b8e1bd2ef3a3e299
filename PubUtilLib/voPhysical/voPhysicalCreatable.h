// The creators of this directory's classes. The detector base is abstract:
// the factory knows its name and base but makes none. A program includes
// this list once.
#pragma once

#include "voPhysical/voCollisionDetector.h"
#include "voPhysical/voDetectorModifier.h"
#include "voPhysical/voObjectInVolumeDetector.h"
#include "voPhysical/voPickingDetector.h"
#include "voPhysical/voSimpleRegionSensor.h"
#include "voPhysical/voSubworldRegionDetector.h"

VO_REGISTER_ABSTRACT(voDetectorModifier);
VO_REGISTER_CREATABLE(voCollisionDetector);
VO_REGISTER_CREATABLE(voPickingDetector);
VO_REGISTER_CREATABLE(voObjectInVolumeDetector);
VO_REGISTER_CREATABLE(voObjectInVolumeAndFacingDetector);
VO_REGISTER_CREATABLE(voCameraRegionDetector);
VO_REGISTER_CREATABLE(voSubworldRegionDetector);
VO_REGISTER_CREATABLE(voPanicLinkRegion);
VO_REGISTER_CREATABLE(voSimpleRegionSensor);
VO_REGISTER_CREATABLE(voSwimDetector);
VO_REGISTER_CREATABLE(voRidingAnimatedPhysicalDetector);
