// voSoundVolumeApplicator: turns a scalar channel, read in decibels, into the
// volume of one sound of the animated object (0 dB is full volume).
#pragma once

#include "voAnimation/voAGApplicator.h"

#include <cstdint>

class voSoundVolumeApplicator : public voAGApplicator {
    VO_CREATABLE(voSoundVolumeApplicator, voAGApplicator)

public:
    voSoundVolumeApplicator() = default;
    explicit voSoundVolumeApplicator(uint32_t index) : fIndex(index) {}

    uint32_t GetIndex() const { return fIndex; }

    voAGApplicator* CloneWithChannel(voAGChannel* channel) override;
    void IApply(voAGApplicatorTarget* target, double time) override;

    // Record: the applicator's record, then the sound index as u32.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint32_t fIndex = 0; // the sound within the target's audible
};
