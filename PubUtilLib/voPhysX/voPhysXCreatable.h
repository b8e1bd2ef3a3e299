// The creators of the physics layer's classes. A program includes this list
// once (any file will do) to make them known to the factory.
#pragma once

#include "voPhysX/voLOSDispatch.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voPXSubWorld.h"
#include "voPhysX/voPhysicalSDLModifier.h"
#include "voPhysX/voPhysicalSndGroup.h"
#include "voPhysX/voSimulationMgr.h"

VO_REGISTER_CREATABLE(voSimulationMgr);
VO_REGISTER_CREATABLE(voPXSubWorld);
VO_REGISTER_CREATABLE(voPXPhysical);
VO_REGISTER_CREATABLE(voPhysicalSndGroup);
VO_REGISTER_CREATABLE(voPhysicalSDLModifier);
VO_REGISTER_CREATABLE(voLOSDispatch);
