// voModulator: an intersection volume paired with a soft distance.
//
// Resource pages carry it as a volume-based attenuation setting; the client
// reads and writes it and computes nothing from it. The modulator owns its
// volume.
#pragma once

#include "voCreatable.h"

class voVolumeIsect;

class voModulator : public voCreatable {
    VO_CREATABLE(voModulator, voCreatable)
public:
    voModulator() = default;
    ~voModulator() override;
    voModulator(const voModulator&) = delete;
    voModulator& operator=(const voModulator&) = delete;

    // ---- Settings ----
    voVolumeIsect* GetVolume() const { return fVolume; }
    // Takes over the caller's reference; the old volume is released.
    void SetVolume(voVolumeIsect* volume);
    float GetSoftDist() const { return fSoftDist; }
    void SetSoftDist(float d) { fSoftDist = d; }

    // ---- Record ----
    // The volume as a creatable (none allowed), then f32 soft distance.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voVolumeIsect* fVolume = nullptr; // one reference held
    float fSoftDist = 0.f;
};
