// The creators of the audio system's classes; a program includes this once
// so that the linker keeps them.
#pragma once

#include "voAudio/voAudioSystem.h"
#include "voAudio/voEAXListenerMod.h"
#include "voAudio/voSound.h"
#include "voAudio/voSoundVolumeApplicator.h"
#include "voAudio/voWin32GroupedSound.h"
#include "voAudio/voWin32LinkSound.h"
#include "voAudio/voWin32Sound.h"
#include "voAudio/voWin32StaticSound.h"
#include "voAudio/voWin32StreamingSound.h"

VO_REGISTER_CREATABLE(voAudioSystem);
VO_REGISTER_ABSTRACT(voSound);
VO_REGISTER_ABSTRACT(voWin32Sound);
VO_REGISTER_CREATABLE(voSoundVolumeApplicator);
VO_REGISTER_CREATABLE(voWin32StaticSound);
VO_REGISTER_CREATABLE(voWin32LinkSound);
VO_REGISTER_CREATABLE(voWin32GroupedSound);
VO_REGISTER_CREATABLE(voWin32StreamingSound);
VO_REGISTER_CREATABLE(voEAXListenerMod);
