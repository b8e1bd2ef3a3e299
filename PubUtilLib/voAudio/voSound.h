// voSound: the abstract base of every sound of the scene.
//
// It keeps the persistent parameters of a sound (volumes, falloff, cone,
// fades, channel, priority, property bits), its play state and the two
// attenuations the audio system works out each ranking pass: the listener
// strength of its soft region and the distance attenuation. It decides when
// the sound starts, stops, fades and loads; the device work is done by the
// "actual" operations of the device sound subclass. Distances are compared
// squared in 64 bits or floating point, so no falloff overflows, and a
// maximum of 1,000,000,000 means unbounded. Main thread only; the sound
// loader thread is reached only through the sound buffer's AsyncLoad.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voAudioCore/voSoundBuffer.h"

#include <cmath>
#include <cstdint>
#include <vector>

class crGMaterial;
struct crColorRGBA;
struct crMatrix44;
class voDrawableSpans;
class voGraphPlate;
class voSoftVolume;
class voSoundMsg;
class voSceneObject;

// Environmental-effect settings of a source. They are read, written and kept
// up to date, but no effect reaches the device.
class voEAXSourceSoftSettings {
public:
    int16_t fOcclusion = 0;
    float fOcclusionLFRatio = 0.25f;
    float fOcclusionRoomRatio = 1.5f;
    float fOcclusionDirectRatio = 1.0f;

    bool Read(crStream* stream);
    void Write(crStream* stream) const;
};

class voEAXSourceSettings {
public:
    enum { kOcclusion = 1, kRoom = 2, kOutsideVolHF = 4, kFactors = 8, kAll = 255 };

    virtual ~voEAXSourceSettings() = default;

    void Enable(bool on) { fEnabled = on; }
    bool IsEnabled() const { return fEnabled; }
    void SetOcclusionSoftValue(float value);
    float GetOcclusionSoftValue() const { return fOcclusionSoftValue; }
    void SetDirty(uint32_t bits) { fDirtyParams |= bits; }
    void ClearDirty(uint32_t bits) { fDirtyParams &= ~bits; }
    uint32_t GetDirty() const { return fDirtyParams; }
    // Back to the defaults (as a record without settings gives).
    void Reset();

    bool Read(crStream* stream);
    void Write(crStream* stream) const;

    bool fEnabled = false;
    int16_t fRoom = 0;
    int16_t fRoomHF = 0;
    bool fRoomAuto = true;
    bool fRoomHFAuto = true;
    int16_t fOutsideVolHF = 0;
    float fAirAbsorptionFactor = 1.0f;
    float fRoomRolloffFactor = 0.f;
    float fDopplerFactor = 0.f;
    float fRolloffFactor = 0.f;
    voEAXSourceSoftSettings fSoftStarts;
    voEAXSourceSoftSettings fSoftEnds;
    voEAXSourceSoftSettings fCurrSoftValues;
    float fOcclusionSoftValue = 0.f;
    uint32_t fDirtyParams = kAll;
};

class voSound : public voSynchedObject {
    VO_CREATABLE(voSound, voSynchedObject)

public:
    enum Property : int32_t {
        kPropIs3DSound = 1,
        kPropDisableLOD = 2,
        kPropLooping = 4,
        kPropAutoStart = 8,
        kPropLocalOnly = 16,
        kPropLoadOnlyOnCall = 32,
        kPropFullyDisabled = 64,
        kPropDontFade = 128,
        kPropIncidental = 256,
    };
    enum Type : uint8_t {
        kSoundFX = 0,
        kAmbience,
        kBackgroundMusic,
        kGUISound,
        kNPCVoices,
        kStartType = kSoundFX,
        kNumTypes = 5,
    };
    enum Refs {
        kRefSoftVolume = 0,
        kRefDataBuffer,
        kRefParentSceneObject,
        kRefSoftOcclusionRegion
    };
    enum StreamType { kNoStream = 0, kStreamFromRAM, kStreamFromDisk, kStreamCompressed };
    enum ELoadReturnVal { kSuccess = 0, kError = 1, kPending = 2 };

    // A maximum distance that counts as unbounded.
    static constexpr int32_t kUnboundedFalloff = 1000000000;

    // A volume ramp over a length of time.
    class voFadeParams {
    public:
        enum Type : uint8_t { kLinear = 0, kLogarithmic = 1, kExponential = 2 };

        float InterpValue() const;
        bool Read(crStream* stream);
        void Write(crStream* stream) const;

        float fLengthInSecs = 0.f;
        float fVolStart = 0.f;
        float fVolEnd = 0.f;
        uint8_t fType = kLinear;
        bool fStopWhenDone = false; // stop the sound when the fade ends
        bool fFadeSoftVol = false;  // drives fSoftVolume instead of fCurrVolume
        float fCurrTime = -1.f;     // seconds into the fade; -1 when not running
    };

    voSound();
    ~voSound() override;

    // Record
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;
    bool DirtySynchState(const ST::string&, uint32_t) override { return false; }

    // Playing
    virtual bool LoadSound(bool is3D) = 0;
    virtual void Play();
    virtual void Stop();
    virtual void FastForwardPlay();
    virtual void FastForwardToggle();
    virtual bool IsPlaying() const { return fPlaying; }
    virtual double GetTime() const { return 0.0; }
    void SetTime(double seconds);
    void SynchedPlay(uint32_t byteOffset);
    void ISynchedPlay(double virtualStartTime);

    // Falloff, volume and placement
    virtual void SetMin(int32_t dist) { fMinFalloff = dist; }
    virtual void SetMax(int32_t dist) { fMaxFalloff = dist; }
    virtual int32_t GetMin() const { return fMinFalloff; }
    virtual int32_t GetMax() const { return fMaxFalloff; }
    virtual void SetVolume(float volume);
    virtual float GetVolume() const { return fCurrVolume; }
    virtual void SetMuted(bool muted);
    virtual bool IsMuted() const { return fMuted; }
    virtual void RefreshVolume() { ISetActualVolume(fCurrVolume); }
    virtual void SetConeOrientation(float x, float y, float z) { fConeOrientation.Set(x, y, z); }
    virtual void SetOuterVolume(int32_t volume) { fOuterVol = volume; }
    virtual void SetConeAngles(int32_t inner, int32_t outer);
    virtual void SetPosition(const crPoint3& pos) { f3DPosition = pos; }
    virtual void SetVelocity(const crVector3& vel) { f3DVelocity = vel; }
    virtual crPoint3 GetPosition() const { return f3DPosition; }
    virtual crVector3 GetVelocity() const { return f3DVelocity; }

    // Activation and loading
    virtual void Activate(bool forcePlay);
    virtual void DeActivate();
    virtual void SetLength(double seconds) { fLength = seconds; }
    virtual double GetLength();
    virtual void Update();
    virtual void SetStartPos(uint32_t) {}
    virtual uint32_t GetByteOffset() { return 0; }
    virtual float GetActualTimeSec() = 0;
    virtual voSoundMsg* GetStatus(voSoundMsg*) { return nullptr; }
    virtual void AddCallbacks(voSoundMsg* msg) = 0;
    virtual void RemoveCallbacks(voSoundMsg* msg) = 0;
    virtual uint8_t GetChannelSelect() const { return 0; }
    virtual void ForceLoad();
    virtual void ForceUnload();
    virtual StreamType GetStreamType() const { return kNoStream; }
    virtual void FreeSoundData();

    // Fades
    virtual void SetFadeInEffect(uint8_t type, float length);
    virtual void SetFadeOutEffect(uint8_t type, float length);

    // Ranking by the audio system. No kind of sound ranks itself otherwise,
    // so none of these is virtual; CalcSoftVolume, GetVolumeRank and
    // IsWithinRange are inline, as the audio system calls them for every
    // sound in every pass.
    void CalcSoftVolume(bool enable, float distToListenerSquared);
    void UpdateSoftVolume(bool enable, bool firstTime = false);
    float GetVolumeRank() const;
    bool IsWithinRange(const crPoint3& listenerPos, float* distSquared = nullptr) const;
    void RegisterOnAudioSys();
    void UnregisterOnAudioSys();
    bool IsRegistered() const { return fRegistered; }
    void SetRegistered(bool on) { fRegistered = on; }

    // Plain accessors
    void SetProperty(int32_t prop, bool on);
    bool IsPropertySet(int32_t prop) const { return (fProperties & prop) != 0; }
    uint8_t GetType() const { return fType; }
    void SetType(uint8_t type) { fType = type; }
    uint8_t GetPriority() const { return fPriority; }
    void SetPriority(uint8_t priority) { fPriority = priority; }
    voSoundBuffer* GetDataBuffer() const { return fDataBuffer; }
    float GetMaxVolume() const { return fMaxVolume; }
    voEAXSourceSettings& GetEAXSettings() { return fEAXSettings; }
    float GetSoftVolume() const { return fSoftVolume; }
    float GetDistAttenuation() const { return fDistAttenuation; }
    float GetDesiredVolume() const { return fDesiredVol; }
    bool IsActive() const { return fActive; }
    bool IsFading() const { return fFading; }
    bool IsLoading() const { return fLoading; }
    bool IsNotHighEnoughPriority() const { return fNotHighEnoughPriority; }
    bool GetPlayOnReactivate() const { return fPlayOnReactivate; }
    const voFadeParams* GetCurrFade() const { return fCurrFadeParams; }
    static void SetLoadOnDemand(bool on) { fLoadOnDemandFlag = on; }
    static void SetLoadFromDiskOnDemand(bool on) { fLoadFromDiskOnDemand = on; }

    // Debugging. The volume graph follows one sound at a time; registering
    // any sound releases it and hides the graph.
    static void SetCurrDebugPlateSound(voSound* sound) { fCurrDebugPlateSound = sound; }
    static voSound* GetCurrDebugPlateSound() { return fCurrDebugPlateSound; }
    static voGraphPlate* GetDebugPlate() { return fDebugPlate; }
    static void HideDebugPlate();
    // The sound's range for the editor's proxy display: two spheres (an
    // omnidirectional sound) or two cones, added to addTo or to a new
    // drawable, which is returned; the entries made go into idx.
    virtual voDrawableSpans* CreateProxy(const crMatrix44& localToWorld, crGMaterial* material,
                                         std::vector<uint32_t>& idx, voDrawableSpans* addTo);
    // What proxies are made of: the drawable generator's sphere and cone
    // (voDrawableGenerator). The generator lives above the sounds, so the
    // audible, which asks its sounds for their proxies, hands them over when
    // it is made (voWinAudible.cpp); until then a proxy adds nothing.
    struct ProxyShapes {
        voDrawableSpans* (*fSphere)(const crPoint3& pos, float radius, crGMaterial* material,
                                    const crMatrix44& localToWorld, bool blended,
                                    const crColorRGBA* multColor, std::vector<uint32_t>* retIndex,
                                    voDrawableSpans* toAddTo) = nullptr;
        voDrawableSpans* (*fCone)(const crPoint3& apex, const crVector3& direction, float radius,
                                  crGMaterial* material, const crMatrix44& localToWorld,
                                  bool blended, const crColorRGBA* multColor,
                                  std::vector<uint32_t>* retIndex,
                                  voDrawableSpans* toAddTo) = nullptr;
    };
    static void SetProxyShapes(const ProxyShapes& shapes) { fProxyShapes = shapes; }

    // Incidental sounds whose device source plays.
    static uint32_t fIncidentalsPlaying;

protected:
    friend class voAudioSystem; // clears the distance attenuation of sounds out of range

    // Squares of falloff distances, in double so that no distance overflows.
    static double ISquared(int32_t distance) { return double(distance) * double(distance); }

    // Device work, done by the device sound.
    virtual void ISetActualVolume(float volume) = 0;
    virtual void IActuallyStop();
    virtual bool IActuallyPlaying() = 0;
    virtual void IActuallyPlay() = 0;
    virtual void IFreeBuffers() = 0;
    virtual ELoadReturnVal IPreLoadBuffer(bool playWhenLoaded, bool isIncidental = false);
    virtual void ISetActualTime(double seconds) = 0;
    virtual bool IActuallyLoaded() = 0;
    virtual void IRefreshEAXSettings(bool force) = 0;
    // The gain of a volume after priority, soft volume, distance and channel.
    virtual float IGetChannelVolume() const;
    float IAttenuatedVolume(float volume) const;
    virtual void IRefreshParams();
    virtual bool ILoadDataBuffer();
    virtual void IUnloadDataBuffer();
    virtual bool IRead(crStream* stream, crResMgr* mgr);
    virtual void IWrite(crStream* stream, crResMgr* mgr);

    void IStartFade(voFadeParams* fade, float offset = 0.f);
    void IStopFade(bool shuttingDown = false, bool setVolEnd = true);
    void IAdvanceFade(float seconds);
    void ISetSoftOcclusionRegion(voSoftVolume* region);
    void IPrintDbgMessage(const char* text, bool isError = false);
    // The device sound's ISetActualVolume ends with this: while this sound
    // is the one the volume graph follows, one sample of its volumes.
    void IUpdateDebugPlate();
    static double INow();
    // The listener strength of the soft region (there is one).
    float ISoftRegionStrength() const;

    // What the ranking pass reads and writes of every sound, together at the
    // front so that a pass over many sounds touches few lines of each.
    bool fPlaying = false;
    bool fLoading = false;
    uint8_t fType = kSoundFX;
    uint8_t fPriority = 0;
    int32_t fProperties = 0;
    int32_t fMaxFalloff = 0;
    int32_t fMinFalloff = 0;
    float fCurrVolume = 0.f;
    float fDesiredVol = 0.f;
    float fSoftVolume = 0.f;
    float fDistAttenuation = 0.f;
    float fDistToListenerSquared = 0.f;
    crPoint3 f3DPosition;
    bool fMuted = true;
    bool fFading = false;
    bool fNotHighEnoughPriority = false;
    voFadeParams* fCurrFadeParams = nullptr;
    voSoftVolume* fSoftRegion = nullptr;

    bool fActive = false;
    double fTime = 0.0;
    float fFadedVolume = 0.f;
    float fMaxVolume = 0.f;
    int32_t fOuterVol = 0;
    int32_t fInnerCone = 360;
    int32_t fOuterCone = 360;
    double fLength = 0.0;
    bool fRegisteredForTime = false;
    bool fPlayOnReactivate = false;
    bool fFreeData = false;
    crVector3 fConeOrientation;
    crVector3 f3DVelocity;
    bool fPlayWhenLoaded = false;
    double fSynchedStartTimeSec = 0.0;
    voSceneObject* fOwningSceneObject = nullptr;
    voEAXSourceSettings fEAXSettings;
    bool fQueued = false;
    voFadeParams fFadeInParams;
    voFadeParams fFadeOutParams;
    voFadeParams fCoolSoftVolumeTrickParams;
    double fVirtualStartTime = 0.0;
    bool fRegistered = false;
    voSoftVolume* fSoftOcclusionRegion = nullptr;
    voSoundBuffer* fDataBuffer = nullptr;
    bool fDataBufferLoaded = false;
    voKey fDataBufferKey;

    static bool fLoadOnDemandFlag;
    static bool fLoadFromDiskOnDemand;
    static voGraphPlate* fDebugPlate;     // made on first use; the plate manager owns it
    static voSound* fCurrDebugPlateSound; // the sound the graph follows, or none
    static ProxyShapes fProxyShapes;
};

inline float voSound::GetVolumeRank() const {
    if (!voSound::IsPlaying() && !const_cast<voSound*>(this)->IActuallyPlaying())
        return 0.f;
    float rank = fSoftVolume * fDesiredVol;
    // An unbounded maximum does not reduce the rank by distance.
    const int32_t max = (fProperties & kPropIs3DSound) ? voSound::GetMax() : kUnboundedFalloff;
    if (max != kUnboundedFalloff) {
        const double n2 = ISquared(voSound::GetMin());
        const double m2 = ISquared(max);
        const double d2 = fDistToListenerSquared;
        if (d2 > n2 && m2 > n2)
            rank = float(std::fabs(d2 - m2) / (m2 - n2) * rank);
    }
    return rank;
}

inline void voSound::CalcSoftVolume(bool enable, float distToListenerSquared) {
    float attenuation = 1.f;
    if (fProperties & kPropIs3DSound) {
        const int32_t max = voSound::GetMax();
        if (max != kUnboundedFalloff) {
            const double m2 = ISquared(max);
            const double s2 = m2 * 0.5;
            const double d2 = distToListenerSquared;
            if (d2 > m2)
                attenuation = 0.f;
            else if (d2 > s2)
                attenuation = float((m2 - d2) / (m2 - s2));
        }
    } else {
        distToListenerSquared = 0.f;
    }
    fDistToListenerSquared = distToListenerSquared;
    fDistAttenuation = attenuation;
    if (!enable)
        fSoftVolume = 0.f;
    else
        fSoftVolume = fSoftRegion ? ISoftRegionStrength() : 1.f;
}

inline bool voSound::IsWithinRange(const crPoint3& listenerPos, float* distSquared) const {
    if (!(fProperties & kPropIs3DSound)) {
        if (distSquared)
            *distSquared = 1.f;
        return true;
    }
    const crPoint3 pos = voSound::GetPosition();
    const double dx = double(pos.fX) - listenerPos.fX;
    const double dy = double(pos.fY) - listenerPos.fY;
    const double dz = double(pos.fZ) - listenerPos.fZ;
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (distSquared)
        *distSquared = float(d2);
    const int32_t max = voSound::GetMax();
    if (max == kUnboundedFalloff)
        return true;
    return ISquared(max) >= d2;
}
