// The creators of the feature layer's audio classes; a program includes this
// once so that the linker keeps them.
#pragma once

#include "vfAudio/voListener.h"
#include "vfAudio/voRandomSoundMod.h"

VO_REGISTER_CREATABLE(voListener);
VO_REGISTER_CREATABLE(voRandomSoundMod);
