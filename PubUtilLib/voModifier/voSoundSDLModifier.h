// voSoundSDLModifier: the state glue of a scene object's sounds ("Sound").
//
// The object's audible makes it when it is bound to the object and adds it
// to the object's modifiers; the audible owns it. The glue puts nothing into
// its record, so this client never sends a "Sound" state; a received one is
// read sound by sound when its list matches the audible's sounds, but how
// its values would act on a sound is not settled, so nothing is applied.
// Main thread only.
#pragma once

#include "voSDL/voSDLModifier.h"

// Variable names of a "Sound" record.
struct SoundSDLVarNames {
    static constexpr const char* kStrSounds = "sounds";
    static constexpr const char* kStrDesiredVolume = "desiredVolume";
    static constexpr const char* kStrPlaying = "playing";
};

class voSoundSDLModifier : public voSDLModifier {
    VO_CREATABLE(voSoundSDLModifier, voSDLModifier)
public:
    voSoundSDLModifier() = default;

    const char* GetSDLName() const override { return "Sound"; }

    // How many sound records the last received state held that matched the
    // audible (0 when the list was ignored); for inspection.
    int GetNumSoundsRead() const { return fNumSoundsRead; }

protected:
    void IPutCurrentStateIn(voStateDataRecord* dst) override { (void)dst; }
    void ISetCurrentStateFrom(const voStateDataRecord* src) override;

private:
    int fNumSoundsRead = 0;
};
