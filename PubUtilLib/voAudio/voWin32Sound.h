// voWin32Sound: the device sound. It turns the decisions of voSound into work
// on one source of the audio library: it owns a voDSoundBuffer, sets its gain
// from the volume model, passes position, cone and distances to it, starts
// and stops it, keeps the sound's callback events and sends subtitles while
// the sound plays. Static, grouped, streaming and voice sounds derive from it
// and start the source themselves (IDerivedActuallyPlay). Main thread only.
#pragma once

#include "voAudio/voSound.h"

#include <list>

class voAudioFileReader;
class voDSoundBuffer;
class voEventCallbackMsg;
class voSoundEvent;

class voWin32Sound : public voSound {
    VO_CREATABLE(voWin32Sound, voSound)

public:
    enum ChannelSelect : uint8_t { kLeftChannel = 0, kRightChannel = 1 };

    voWin32Sound() = default;
    ~voWin32Sound() override;

    bool MsgReceive(voMessage* msg) override;

    void SetMin(int32_t dist) override;
    void SetMax(int32_t dist) override;
    void Activate(bool forcePlay) override;
    void DeActivate() override;
    voSoundMsg* GetStatus(voSoundMsg* asking) override;
    void SetConeOrientation(float x, float y, float z) override;
    void SetOuterVolume(int32_t volume) override;
    void SetConeAngles(int32_t inner, int32_t outer) override;
    void SetPosition(const crPoint3& pos) override;
    void SetVelocity(const crVector3& vel) override;
    void Update() override;
    void AddCallbacks(voSoundMsg* msg) override;
    void RemoveCallbacks(voSoundMsg* msg) override;
    uint8_t GetChannelSelect() const override { return fChannelSelect; }
    void SetChannelSelect(uint8_t channel) { fChannelSelect = channel; }

    // For tests and tools.
    voDSoundBuffer* GetDSoundBuffer() const { return fDSoundBuffer; }
    const std::list<voSoundEvent*>& GetSoundEvents() const { return fSoundEvents; }
    bool IsAwaitingPosition() const { return fAwaitingPosition; }

protected:
    void ISetActualVolume(float volume) override;
    void IActuallyStop() override;
    bool IActuallyPlaying() override { return fReallyPlaying; }
    void IActuallyPlay() override;
    void IFreeBuffers() override;
    bool IActuallyLoaded() override { return fDSoundBuffer != nullptr; }
    void IRefreshEAXSettings(bool force) override;
    void IRefreshParams() override;
    bool IRead(crStream* stream, crResMgr* mgr) override;
    void IWrite(crStream* stream, crResMgr* mgr) override;

    // Starts the source and sends the start callbacks.
    virtual void IDerivedActuallyPlay() = 0;
    virtual void IAddCallback(voEventCallbackMsg* msg);
    virtual void IRemoveCallback(voEventCallbackMsg* msg);

    voSoundEvent* IFindEvent(uint8_t type, uint32_t bytePos = 0);

    // The streaming path, for the streaming sound and for a static sound too
    // long to be loaded whole: a device buffer of queued blocks fed from a
    // reader as it plays. A pass refills the blocks the library has played,
    // at most every kStreamRefillIntervalMs of engine time (lastRefillMs
    // keeps the time of the last refill); it gives true once the stream has
    // ended: nothing queued, nothing left to read, and not looping.
    static constexpr double kStreamRefillIntervalMs = 200.0;
    bool IStreamPass(voAudioFileReader* reader, double* lastRefillMs);
    // Bytes of the stream played so far; that in seconds, in whole ms.
    uint32_t IStreamByteOffset(voAudioFileReader* reader);
    float IStreamTimeSec(voAudioFileReader* reader);

    voDSoundBuffer* fDSoundBuffer = nullptr;
    bool fFailed = false;
    bool fPositionInited = false;
    bool fAwaitingPosition = false;
    bool fReallyPlaying = false;
    uint32_t fTotalBytes = 0;
    bool fWasPlaying = false;
    uint8_t fChannelSelect = kLeftChannel;
    std::list<voSoundEvent*> fSoundEvents;
};
