// The creators of the audio core's record classes; a program includes this
// once so that the linker keeps them.
#pragma once

#include "voAudioCore/voSoundBuffer.h"

VO_REGISTER_CREATABLE(voSoundBuffer);
