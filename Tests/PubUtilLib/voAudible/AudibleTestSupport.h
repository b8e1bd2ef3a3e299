// Shared by the audible and feature-layer audio tests: a sound whose device
// work is noted instead of done (everything above the device is the real
// sound), and audibles filled from records written by the engine's writers.
#pragma once

#include "CoreLib/crStream.h"
#include "support/TestResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voAudio/voSound.h"

#include <string>
#include <vector>

namespace audibletest {

class DeviceNoteSound : public voSound {
public:
    bool LoadSound(bool) override { return true; }
    float GetActualTimeSec() override { return 0.f; }
    void AddCallbacks(voSoundMsg*) override { ++fAddCallbacks; }
    void RemoveCallbacks(voSoundMsg*) override { ++fRemoveCallbacks; }
    voSoundMsg* GetStatus(voSoundMsg* asking) override;
    uint32_t GetByteOffset() override { return fByteOffset; }
    double GetLength() override { return fLengthSecs; }

    bool MsgReceive(voMessage* msg) override {
        if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg))
            fRefTypes.push_back(ref->GetType());
        return voSound::MsgReceive(msg);
    }

    // Device calls, in order: "play", "stop".
    std::vector<std::string> fCalls;
    std::vector<int8_t> fRefTypes; // types of the reference messages received
    int fAddCallbacks = 0;
    int fRemoveCallbacks = 0;
    int fVolumeRefreshes = 0;
    uint32_t fByteOffset = 0;
    double fLengthSecs = 0.0;
    bool fDevicePlaying = false;

    using voSound::fConeOrientation;
    using voSound::fOwningSceneObject;

protected:
    void ISetActualVolume(float) override { ++fVolumeRefreshes; }
    void IActuallyStop() override {
        fCalls.push_back("stop");
        fDevicePlaying = false;
        voSound::IActuallyStop();
    }
    bool IActuallyPlaying() override { return fDevicePlaying; }
    void IActuallyPlay() override {
        fCalls.push_back("play");
        fDevicePlaying = true;
    }
    void IFreeBuffers() override {}
    void ISetActualTime(double) override {}
    bool IActuallyLoaded() override { return true; }
    void IRefreshEAXSettings(bool) override {}
};

// A key for a sound of that name, loaded on request with a new sound.
voKey SoundKey(test::TestResMgr& mgr, const char* name);
// The loaded sound behind a key, or null.
DeviceNoteSound* SoundOf(const voKey& key);

// The record of an audible (class index classIdx) on key `self` with those
// sound keys (null keys for empty slots) and scene node, as Write lays it
// out, put on the key's page; loading the key reads it.
void SetAudibleRecord(test::TestResMgr& mgr, const voKey& self, uint16_t classIdx,
                      const std::vector<voKey>& sounds, const voKey& node = voKey());

} // namespace audibletest
