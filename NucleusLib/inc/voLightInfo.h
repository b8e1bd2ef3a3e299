// The lights of a scene object live with the scene's graphics
// (voGLight); layers that only hold or animate lights include them here.
#pragma once

#include "voGLight/voLightInfo.h"
