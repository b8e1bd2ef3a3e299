// voEAXListenerMod: a set of environmental reverb properties tied to a soft
// region, read from a page.
//
// This system has no environmental reverb, so the modifier applies nothing:
// it keeps its record, switches its region's listener tracking on, and
// registers with the audio system (which holds a passive reference to every
// registered region) when it is read and whenever audio starts, dropping out
// again when audio stops or the modifier goes. It registers at most once
// however often it is asked.
//
// voEAXListener: the process-wide cache of the last region choice, which the
// audio system clears whenever the set of registered regions changes.
//
// Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnModifier/voModifier.h"

#include <cstdint>
#include <memory>

class voSoftVolume;

// The fields of the published reverb property set, in its order.
struct voEAXReverbProperties {
    uint32_t ulEnvironment = 0;
    float flEnvironmentSize = 7.5f;
    float flEnvironmentDiffusion = 1.f;
    int32_t lRoom = -1000;
    int32_t lRoomHF = -100;
    int32_t lRoomLF = 0;
    float flDecayTime = 1.49f;
    float flDecayHFRatio = 0.83f;
    float flDecayLFRatio = 1.f;
    int32_t lReflections = -2602;
    float flReflectionsDelay = 0.007f;
    crVector3 vReflectionsPan; // not stored
    int32_t lReverb = 200;
    float flReverbDelay = 0.011f;
    crVector3 vReverbPan; // not stored
    float flEchoTime = 0.25f;
    float flEchoDepth = 0.f;
    float flModulationTime = 0.25f;
    float flModulationDepth = 0.f;
    float flAirAbsorptionHF = -5.f;
    float flHFReference = 5000.f;
    float flLFReference = 250.f;
    float flRoomRolloffFactor = 0.f;
    uint32_t ulFlags = 0x3f;
};

class voEAXListenerMod : public voSingleModifier {
    VO_CREATABLE(voEAXListenerMod, voSingleModifier)
public:
    enum Refs { kRefSoftRegion = 0 };

    voEAXListenerMod();
    // Unregisters from the audio system and from audio-system messages.
    ~voEAXListenerMod() override;

    // Registers with the audio system; never updates anything.
    bool IEval(double secs, float delSecs, uint32_t dirty) override;
    // The soft region's reference, and audio activation and deactivation.
    bool MsgReceive(voMessage* msg) override;

    // Record: the single-modifier record, the soft region key, then the
    // property fields in order without the two pan vectors.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Registration with the audio system (at most once).
    void IRegister();
    void IUnRegister();

    voSoftVolume* GetSoftRegion() const { return fSoftRegion; }
    const voEAXReverbProperties* GetListenerProps() const { return fListenerProps.get(); }
    voEAXReverbProperties* GetListenerProps() { return fListenerProps.get(); }
    bool IsRegistered() const { return fRegistered; }
    bool GetsMessages() const { return fGetsMessages; }

private:
    voSoftVolume* fSoftRegion = nullptr; // not counted
    std::unique_ptr<voEAXReverbProperties> fListenerProps;
    bool fRegistered = false;   // the audio system holds a reference to this
    bool fGetsMessages = false; // registered for voAudioSysMsg
};

class voEAXListener {
public:
    // The one cache, made on first use.
    static voEAXListener& GetInstance();

    // Back to "no region chosen yet".
    void ClearProcessCache();

    bool fInited = false;
    int32_t fLastModCount = -1;
    bool fLastWasEmpty = false;
    float fLastSingleStrength = -1.f;
    voEAXListenerMod* fLastBigRegion = nullptr; // not owned
};
