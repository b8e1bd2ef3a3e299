// voParticleSDLMod: keeps a particle system's count of immortal particles in
// the "ParticleSystem" state record, so that the particles persist and are
// shared like other object state. The system makes one when it gets its
// target and deletes it when it loses it.
#pragma once

#include "voSDL/voSDLModifier.h"

class voParticleSystem;

class voParticleSDLMod : public voSDLModifier {
    VO_CREATABLE(voParticleSDLMod, voSDLModifier)
public:
    static constexpr const char* kStrNumParticles = "numParticles";

    explicit voParticleSDLMod(bool attachedToAvatar = false)
        : fAttachedToAvatar(attachedToAvatar) {}

    const char* GetSDLName() const override { return "ParticleSystem"; }
    void SetAttachedToAvatar(bool b) { fAttachedToAvatar = b; }
    bool GetAttachedToAvatar() const { return fAttachedToAvatar; }

    // State halves, public so that the owner and tests can drive them.
    void IPutCurrentStateIn(voStateDataRecord* dst) override;
    void ISetCurrentStateFrom(const voStateDataRecord* src) override;
    uint32_t IApplyModFlags(uint32_t sendFlags) override;

private:
    voParticleSystem* ISystem() const;

    bool fAttachedToAvatar = false;
};
