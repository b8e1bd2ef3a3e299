// The creators of the surface feature library's creatable classes. A
// program includes this list once (any file will do) to make these classes
// known to the factory.
#pragma once

#include "vfSurface/voDistOpacityMod.h"
#include "vfSurface/voFadeOpacityLay.h"
#include "vfSurface/voFadeOpacityMod.h"
#include "vfSurface/voLayerAVI.h"

VO_REGISTER_CREATABLE(voFadeOpacityMod);
VO_REGISTER_CREATABLE(voFadeOpacityLay);
VO_REGISTER_CREATABLE(voDistOpacityMod);
VO_REGISTER_ABSTRACT(voLayerMovie);
VO_REGISTER_CREATABLE(voLayerAVI);
