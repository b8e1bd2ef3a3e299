// voWin32GroupedSound: several short sounds packed one after another into
// one sound file (footsteps and other sets of variations), of which one at a
// time is selected and played. The device buffer is sized for the largest
// sub-sound; selecting one copies its bytes into that buffer, so the sample
// data stays in memory while the sound is loaded. Main thread only.
#pragma once

#include "voAudio/voWin32StaticSound.h"

#include <vector>

class voWin32GroupedSound : public voWin32StaticSound {
    VO_CREATABLE(voWin32GroupedSound, voWin32StaticSound)

public:
    static constexpr uint16_t kNoSound = 0xFFFF;

    voWin32GroupedSound() = default;

    bool MsgReceive(voMessage* msg) override;
    bool LoadSound(bool is3D) override;
    double GetLength() override;

    void SetPositionArray(uint16_t count, const uint32_t* starts, const float* volumes);
    float GetSoundLength(int16_t index);
    uint16_t GetNumSounds() const { return uint16_t(fStartPositions.size()); }
    uint16_t GetCurrentSound() const { return fCurrentSound; }
    const std::vector<uint32_t>& GetStartPositions() const { return fStartPositions; }
    const std::vector<float>& GetVolumes() const { return fVolumes; }

protected:
    bool IRead(crStream* stream, crResMgr* mgr) override;
    void IWrite(crStream* stream, crResMgr* mgr) override;
    void IDerivedActuallyPlay() override;

    virtual void* IGetDataPointer() const;
    virtual uint32_t IGetDataLength() const;

    uint32_t IGetSoundbyteLength(uint16_t index) const;
    void IFillCurrentSound(int16_t index);
    // Makes a sub-sound the selected one and puts its bytes into the device
    // buffer, without stopping the sound.
    void ISelect(uint16_t index);
    // The start positions fit the data: ascending, within it, on whole
    // frames. A bad record is refused and the sound never loads.
    bool IPositionsFit(uint32_t dataLength, uint32_t blockAlign);

    uint16_t fCurrentSound = 0;
    uint32_t fCurrentSoundLength = 0;
    std::vector<uint32_t> fStartPositions;
    std::vector<float> fVolumes;
    uint8_t fNumDestChannels = 0;
    uint8_t fNumDestBytesPerSample = 0;
};
