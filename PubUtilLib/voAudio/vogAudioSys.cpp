#include "voAudio/vogAudioSys.h"

// The process starts muted until the audio system is set up and told
// otherwise; the fade is full.
float vogAudioSys::fGlobalFadeVolume = 1.0f;
bool vogAudioSys::fMuted = true;
