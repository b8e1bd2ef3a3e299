// voAudioSystem: the keyed object that owns the playback device and its
// context of the audio library (OpenAL), the optional capture device for
// voice chat, and the lists of registered sounds.
//
// vogAudioSys makes one and registers it under "kAudioSystem_KEY"; Init
// opens the device, probes how many sources it gives and starts the sound
// loader; the kDestroy message that follows a deactivation shuts it all
// down again (and restarts when asked). Every device call and message runs
// on the main thread; the loader thread meets it only through its request
// list.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voAudio/voAudioEndpointVolume.h"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// The audio library's handles, as its header declares them.
typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

// A registered sound and the rank of its last ranking pass. Entries move
// between the two lists of the audio system; they are never copied.
struct voSoftSound {
    voKey fSoundKey;
    float fRank = 0.f;
    // The sound the key named when last looked up. Read only once the key
    // is seen to name it still (ISoundOf), never on its own.
    class voSound* fSound = nullptr;
};

class voAudioSystem : public crKeyedObject {
    VO_CREATABLE(voAudioSystem, crKeyedObject)

public:
    voAudioSystem();
    ~voAudioSystem() override;

    // Device life cycle
    bool Init();
    void Shutdown();
    void SetActive(bool active);
    bool MsgReceive(voMessage* msg) override;

    // Listener
    void SetListenerPos(const crPoint3& pos);
    void SetListenerOrientation(const crVector3& view, const crVector3& up);
    void SetListenerVelocity(const crVector3& vel);
    const crPoint3& GetCurrListenerPos() const { return fCurrListenerPos; }

    // Limits and settings
    void SetMaxNumberOfActiveSounds();
    void SetDistanceModel(int model);
    uint32_t GetMaxNumSources() const { return fMaxNumSources; }
    static int32_t GetMaxNumSounds() { return fMaxNumSounds; }
    static int32_t GetNumSoundsSlop() { return fNumSoundsSlop; }

    // Devices (names are UTF-8; the first entry is "(Default Device)")
    std::vector<ST::string> GetPlaybackDevices();
    std::vector<ST::string> GetCaptureDevices();

    // Capture
    bool BeginCapture();
    bool CaptureSamples(uint32_t count, int16_t* buffer);
    uint32_t GetCaptureSampleCount() const;
    bool IsCapturing() const { return fCaptureDevice != nullptr; }
    bool EndCapture();
    bool OpenCaptureDevice();
    void RestartCapture();
    voAudioEndpointVolume* GetCaptureLevel() { return fCaptureLevel.get(); }

    // Registered sounds
    void RegisterSoftSound(const voKey& soundKey);
    void UnregisterSoftSound(const voKey& soundKey);
    size_t GetNumRegisteredSounds() const { return fSoftRegionSounds.size() + fActiveSofts.size(); }

    // The ranking pass: which registered sounds may hold a device source.
    // Runs on the render message at most every 100 ms.
    void IUpdateSoftSounds(const crPoint3& listenerPos);
    const std::vector<voSoftSound>& GetActiveSofts() const { return fActiveSofts; }
    const std::vector<voSoftSound>& GetSoftRegionSounds() const { return fSoftRegionSounds; }

    // Environmental regions: registered by reference message, each once.
    const std::set<class voEAXListenerMod*>& GetEAXRegions() const { return fEAXRegions; }
    // Forgets a region that is going away without a message.
    void ForgetEAXRegion(class voEAXListenerMod* region);

    // State
    bool HasDevice() const { return fPlaybackDevice != nullptr; }

private:
    friend class vogAudioSys;

    // Lines the "Active Sounds" display keeps.
    static constexpr uint8_t kActiveSoundLines = 32;

    // The sound of an entry when it is loaded; kept in the entry, so that a
    // pass resolves a key again only when its object has changed.
    static class voSound* ISoundOf(voSoftSound& entry);
    // The sound an entry's key names now, or none (see ISoundOf).
    static class voSound* ILoadedSound(const voSoftSound& entry);

    // The steps of the ranking pass, in their order.
    struct PassSettings;
    void IRerankActive(const crPoint3& listenerPos, const PassSettings& pass);
    void IRankCandidates(const crPoint3& listenerPos, const PassSettings& pass);
    void ISortByRank();
    size_t IStartActiveSoundDisplay();
    void IGiveSources();

    ALCdevice* fPlaybackDevice = nullptr;
    ALCcontext* fContext = nullptr;
    ALCdevice* fCaptureDevice = nullptr; // null while capture is closed
    std::unique_ptr<voAudioEndpointVolume> fCaptureLevel;
    std::vector<voSoftSound> fSoftRegionSounds;            // registered, without a rank
    std::vector<voSoftSound> fActiveSofts;                 // ranked, best first
    std::set<class voEAXListenerMod*> fEAXRegions;         // passive references, by address
    class voStatusLog* fDebugActiveSoundDisplay = nullptr; // "Active Sounds", on screen only
    voKey fCurrDebugSound;
    crPoint3 fCurrListenerPos;
    bool fActive = false;
    bool fUsingEAX = false;
    bool fRestartOnDestruct = false;
    bool fWaitingForShutdown = false;
    bool fDisplayNumBuffers = false;
    bool fListenerInit = false;  // an age is loaded and the listener placed
    uint32_t fMaxNumSources = 0; // sources the device gave at Init (at most 128)
    bool fEAXSupported = false;
    double fLastUpdateTimeMs = 0;
    // The ranking pass's scratch, kept so that a pass allocates nothing once
    // the lists have reached their usual length: the order the sort gives,
    // and the entries being put into it.
    std::vector<std::pair<float, uint32_t>> fRankOrder;
    std::vector<voSoftSound> fSortedSofts;

    static int32_t fMaxNumSounds;
    static int32_t fNumSoundsSlop;
};
