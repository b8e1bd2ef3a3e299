// voMorphSequenceSDLMod: the state glue of a morph sequence. It writes the
// sequence's weights into a "MorphSequence" record and sets them back from a
// received one; the avatar clothing code calls the same two operations to
// keep avatars' morph weights in the persistent store.
//
// Only pairs of opposite targets are kept: a layer is one byte encoding the
// difference of its delta 0 and delta 1 weights, so layers with any other
// delta count are neither written nor changed by a save and restore.
//
// Made by the sequence when it gets its target. Main thread only.
#pragma once

#include "voSDL/voSDLModifier.h"

class voMorphSequence;

class voMorphSequenceSDLMod : public voSDLModifier {
    VO_CREATABLE(voMorphSequenceSDLMod, voSDLModifier)
public:
    voMorphSequenceSDLMod() = default;

    const char* GetSDLName() const override { return "MorphSequence"; }
    void SetIsAvatar(bool avatar) { fIsAvatar = avatar; }
    bool GetIsAvatar() const { return fIsAvatar; }

    // Public for the clothing code, which stores avatars' weights itself.
    void IPutCurrentStateIn(voStateDataRecord* dst) override;
    void ISetCurrentStateFrom(const voStateDataRecord* src) override;

protected:
    uint32_t IApplyModFlags(uint32_t sendFlags) override;

private:
    voMorphSequence* ISequence() const;

    bool fIsAvatar = false;
};
