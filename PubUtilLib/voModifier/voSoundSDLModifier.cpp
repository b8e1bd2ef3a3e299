/*
 * Walks a received list of sound records in step with the target's audible and counts those that
 * meet an existing sound. Records and sounds pair by index alone. The count restarts at zero on
 * each call and stays there when the audible or the sound list is absent.
 */
#include "voModifier/voSoundSDLModifier.h"

#include "vnSceneObject/voAudioInterface.h"
#include "voAudible.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"

void voSoundSDLModifier::ISetCurrentStateFrom(const voStateDataRecord* src) {
    fNumSoundsRead = 0;
    const voAudioInterface* ai = IGetTargetAudioInterface(0);
    const voAudible* audible = ai ? ai->GetAudible() : nullptr;
    const voSDStateVariable* sounds = src ? src->FindSDVar(SoundSDLVarNames::kStrSounds) : nullptr;
    if (!audible || !sounds)
        return;
    const int count = sounds->GetCount();
    // The sign is tested before the cast, which would turn -1 into a huge size. Three records for
    // an audible with four sounds drop the whole list.
    if (count <= 0 || static_cast<size_t>(count) != audible->GetNumSounds())
        return;
    for (int i = 0; i < count; ++i) {
        const voStateDataRecord* rec = sounds->GetStateDataRecord(i);
        if (!rec || !audible->GetSound(static_cast<size_t>(i)))
            continue;
        float desiredVolume = 0.f;
        bool playing = false;
        if (const voSimpleStateVariable* var = rec->FindVar(SoundSDLVarNames::kStrDesiredVolume))
            var->Get(&desiredVolume);
        if (const voSimpleStateVariable* var = rec->FindVar(SoundSDLVarNames::kStrPlaying))
            var->Get(&playing);
        // Read, not applied: what these values would do to a playing sound
        // is left open.
        (void)desiredVolume;
        (void)playing;
        ++fNumSoundsRead;
    }
}
