/*
 * Drives the volume of one sound from an animation channel. Each IApply samples the channel,
 * converts decibels to a linear factor and sets it on the sound that fIndex picks in the target's
 * audible. When the channel is not scalar, or the target, audible or sound is missing, the call
 * changes nothing.
 */
#include "voAudio/voSoundVolumeApplicator.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voAnimation/voScalarChannel.h"
#include "voAudible.h"
#include "voAudio/voSound.h"
#include "voStatusLog/voStatusLog.h"

#include <cmath>

voAGApplicator* voSoundVolumeApplicator::CloneWithChannel(voAGChannel* channel) {
    voAGApplicator* app = voAGApplicator::CloneWithChannel(channel);
    // The base clone knows nothing of fIndex; without this copy the clone would not follow this
    // applicator's sound.
    if (auto* mine = voSoundVolumeApplicator::ConvertNoRef(app))
        mine->fIndex = fIndex;
    return app;
}

void voSoundVolumeApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voScalarChannel* scalar = voScalarChannel::ConvertNoRef(fChannel);
    if (!scalar || !target)
        return;
    // Decibels to amplitude: 0 gives 1.0, -20 gives 0.1, and +20 would give 10, since nothing is
    // clamped here.
    const double volume = std::pow(10.0, double(scalar->Value(time)) / 20.0);
    voAudible* audible = target->GetAudible();
    if (!audible || fIndex >= audible->GetNumSounds())
        return;
    if (voSound* sound = audible->GetSound(fIndex))
        sound->SetVolume(float(volume));
}

void voSoundVolumeApplicator::Read(crStream* stream, crResMgr* mgr) {
    voAGApplicator::Read(stream, mgr);
    crCheckedReader in(stream);
    if (!in.LE32(&fIndex)) {
        // A short record falls back to sound 0 and is reported.
        fIndex = 0;
        voStatusLog::RefuseRecord(ClassName(), "sound volume applicator record cut short");
    }
}

void voSoundVolumeApplicator::Write(crStream* stream, crResMgr* mgr) {
    voAGApplicator::Write(stream, mgr);
    stream->WriteLE32(fIndex);
}
