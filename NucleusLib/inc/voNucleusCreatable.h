// The creators of the nucleus layer's shared abstract interfaces: the
// dispatcher base, the audible, the drawable, the physical and the renderer.
// All are abstract (the factory knows their names and bases but makes none).
// A program includes this list once; it links vnNetCommon, behind voPhysical.
#pragma once

#include "voAudible.h"
#include "voDispatchBase.h"
#include "voDrawable.h"
#include "voPhysical.h"
#include "voPipeline.h"

VO_REGISTER_ABSTRACT(voAudible);
VO_REGISTER_ABSTRACT(voDrawable);
VO_REGISTER_ABSTRACT(voPhysical);
VO_REGISTER_ABSTRACT(voDispatchBase);
VO_REGISTER_ABSTRACT(voPipeline);
