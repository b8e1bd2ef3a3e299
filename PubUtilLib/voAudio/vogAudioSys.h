// vogAudioSys: the process-wide audio state, as a static facade over the
// one audio system of the process.
//
// Screen transitions fade and mute all sound through these values; sounds
// read them when they compute their volume and when they become active.
// Main thread only.
#pragma once

class vogAudioSys {
public:
    // Master fade factor, 0 to 1, applied on top of every sound's volume
    // (kept at 0 while muted).
    static float fGlobalFadeVolume;
    // All sounds muted.
    static bool fMuted;
};
