// voAGAnimInstance: one attachment of a clip to an animation master.
//
// The master makes it (AttachAnimationBlended) and deletes it when it
// detaches. The instance owns the clip's time source (a time converter for
// a voATCAnim, a state-variable channel for an age-global clip), its blend
// weight and amplitude (constant channels that the blend nodes it created
// read as their bias), and the running blend and amplitude fades. It
// remembers which nodes it put into which channel modifier's trees, so that
// detaching takes exactly those out again. Not a creatable. Main thread
// only.
#pragma once

#include "CoreLib/stString.h"
#include "voAnimation/voScalarChannel.h"

#include <cstdint>
#include <map>
#include <vector>

class voAGAnim;
class voAGMasterMod;
class voAnimCmdMsg;
class voAnimTimeConvert;

class voAGAnimInstance {
public:
    enum FadeType { kFadeBlend = 0, kFadeAmp = 1 };

    // The master builds the rest (time source, channels) itself.
    voAGAnimInstance(voAGAnim* anim, voAGMasterMod* master, float blend);
    // Deletes the time converter; the channels were detached before.
    ~voAGAnimInstance();
    voAGAnimInstance(const voAGAnimInstance&) = delete;
    voAGAnimInstance& operator=(const voAGAnimInstance&) = delete;

    // Identity
    voAGAnim* GetAnimation() const { return fAnimation; }
    voAGMasterMod* GetMaster() const { return fMaster; }
    const ST::string& GetName() const;
    voAnimTimeConvert* GetTimeConvert() const { return fTimeConvert; }

    // Blend and amplitude. Crossing to or from exactly 0 or 1 changes
    // which blend nodes pass through, so it asks the master to recompile.
    float GetBlend() const { return fBlend.Get(); }
    float SetBlend(float blend);
    voScalarConstant* GetBlendChannel() { return &fBlend; }
    float GetAmplitude() const { return fAmplitude.Get(); }
    // Ignored while the amplitude is unused (-1).
    float SetAmplitude(float amp);

    // Fades: towards goal at rate per second (the sign is worked out).
    void Fade(float goal, float rate, FadeType kind = kFadeBlend);
    void FadeAndDetach(float goal, float rate);
    bool IsFadingBlend() const { return fFadeBlend; }
    bool IsFadeDetach() const { return fFadeDetach; }
    // Advances the running fades; false when the instance detached itself
    // (it is then deleted and must not be touched).
    bool ProcessFade(float elapsed);

    // Time: passed to the converter when there is one.
    void SetCurrentTime(float animTime, bool jump = false);
    void HandleCmd(voAnimCmdMsg* msg);
    bool IsFinished() const;
    void Detach();

    // Channels. The master records the nodes it inserted per channel name
    // and the nodes the instance owns; DetachChannels takes the former out
    // of the trees and releases the latter.
    void IRegisterDetach(const ST::string& channelName, voAGChannel* node);
    void AddCleanupChannel(voAGChannel* channel) { fCleanupChannels.push_back(channel); }
    void AddSDLChannel(voScalarSDLChannel* channel) { fSDLChannels.push_back(channel); }
    const std::vector<voScalarSDLChannel*>& GetSDLChannels() const { return fSDLChannels; }
    void SetTimeConvert(voAnimTimeConvert* atc) { fTimeConvert = atc; }
    // Hands the converter (and the instance's reference on it) to the
    // caller; the instance then has none.
    voAnimTimeConvert* TakeTimeConvert();
    void DetachChannels();
    size_t GetNumDetachChannels() const { return fManualDetachChannels.size(); }

private:
    void ISetupFade(float goal, float rate, bool detach, FadeType kind);
    float ICalcFade(bool& fade, float current, float goal, float rate, float elapsed);

    voAGAnim* fAnimation = nullptr;
    voAGMasterMod* fMaster = nullptr;
    // Nodes inserted into trees, by channel name in insertion order.
    std::multimap<ST::string, voAGChannel*> fManualDetachChannels;
    std::vector<voAGChannel*> fCleanupChannels;    // one reference on each
    std::vector<voScalarSDLChannel*> fSDLChannels; // among the cleanup channels
    voScalarConstant fBlend;                       // never released by a tree
    voScalarConstant fAmplitude;
    voAnimTimeConvert* fTimeConvert = nullptr; // one reference held, or null
    bool fFadeBlend = false;
    float fFadeBlendGoal = 0.f;
    float fFadeBlendRate = 0.f;
    bool fFadeDetach = false;
    bool fFadeAmp = false;
    float fFadeAmpGoal = 0.f;
    float fFadeAmpRate = 0.f;
};
