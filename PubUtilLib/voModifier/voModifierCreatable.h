// The creators of this directory's classes. The state glue bases and the
// simple modifier are abstract: the factory knows their names and bases but
// makes none. A program includes this list once.
#pragma once

#include "voInterp/voAnimTimeConvertSDLModifier.h"
#include "voModifier/voAnimEventModifier.h"
#include "voModifier/voAxisAnimModifier.h"
#include "voModifier/voBlower.h"
#include "voModifier/voCloneSpawnModifier.h"
#include "voModifier/voDecalEnableMod.h"
#include "voModifier/voExcludeRegionModifier.h"
#include "voModifier/voGameMarkerModifier.h"
#include "voModifier/voImageLibMod.h"
#include "voModifier/voInterfaceInfoModifier.h"
#include "voModifier/voLineFollowMod.h"
#include "voModifier/voLogicModifier.h"
#include "voModifier/voResponderModifier.h"
#include "voModifier/voResponderSDLModifier.h"
#include "voModifier/voSimpleModifier.h"
#include "voModifier/voSoundSDLModifier.h"
#include "voModifier/voStereizer.h"
#include "voSDL/voSDLModifier.h"

// Ties class names to the factory through one registration line apiece: VO_REGISTER_CREATABLE for
// classes the factory can make, VO_REGISTER_ABSTRACT for bases it only knows. A new modifier class
// needs both its header in the include list and a line here, since the macros name the class
// itself.
VO_REGISTER_ABSTRACT(voSDLModifier);
VO_REGISTER_ABSTRACT(voAnimTimeConvertSDLModifier);
VO_REGISTER_ABSTRACT(voSimpleModifier);
VO_REGISTER_CREATABLE(voAnimEventModifier);
// The header voLineFollowMod.h declares two classes, the line follower and the rail camera derived
// from it. Both are registered, because registering a base does not register the classes derived
// from it: each line names exactly one class.
VO_REGISTER_CREATABLE(voLineFollowMod);
VO_REGISTER_CREATABLE(voRailCameraMod);
VO_REGISTER_CREATABLE(voStereizer);
VO_REGISTER_CREATABLE(voBlower);
VO_REGISTER_CREATABLE(voLogicModifier);
VO_REGISTER_CREATABLE(voResponderModifier);
VO_REGISTER_CREATABLE(voResponderSDLModifier);
VO_REGISTER_CREATABLE(voAxisAnimModifier);
VO_REGISTER_CREATABLE(voSoundSDLModifier);
VO_REGISTER_CREATABLE(voDecalEnableMod);
VO_REGISTER_CREATABLE(voImageLibMod);
VO_REGISTER_CREATABLE(voInterfaceInfoModifier);
VO_REGISTER_CREATABLE(voExcludeRegionModifier);
VO_REGISTER_CREATABLE(voExcludeRegionSDLModifier);
VO_REGISTER_CREATABLE(voCloneSpawnModifier);
VO_REGISTER_CREATABLE(voGameMarkerModifier);
