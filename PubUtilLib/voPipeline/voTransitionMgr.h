// voTransitionMgr: fades the whole screen to black and back, with the sound
// following, on request (transition messages from scripts, responders and
// the client) and on its own when the local player links out of or into an
// age (link-effect broadcasts).
//
// It draws one black full-screen plate whose layer opacity it moves with
// every time message while a fade plays, and sends the callbacks collected
// for a transition when that transition ends. A new transition stops the
// running one first, leaving the sound to the one that follows. The sound
// volume it drives is the audio system's process-wide fade volume, which
// stays 0 while the sound is muted.
//
// The client makes the one instance at start-up, registers it under
// "kTransitionMgr_KEY" and runs Init. It holds one reference on each
// collected callback until it sends or drops it. Main thread only.
#pragma once

#include "vnKeyedObject/crKeyedObject.h"

#include <cstdint>
#include <vector>

class voEventCallbackMsg;
class voLinkEffectBCMsg;
class voPlate;
class voTimeMsg;
class voTransitionMsg;

class voTransitionMgr : public crKeyedObject {
    VO_CREATABLE(voTransitionMgr, crKeyedObject)
public:
    enum Effect : uint8_t {
        kIdle = 0,
        kFadeOut = 1,
        kFadeIn = 2,
        kTransitionFadeIn = 3,
        kTransitionFadeOut = 4,
    };

    voTransitionMgr() = default;
    // Unregisters from the dispatcher, drops the callbacks not yet sent and
    // destroys the plate.
    ~voTransitionMgr() override;
    voTransitionMgr(const voTransitionMgr&) = delete;
    voTransitionMgr& operator=(const voTransitionMgr&) = delete;

    // Makes the plate and registers for transition messages and link-effect
    // broadcasts; the object must have its key.
    void Init();

    bool MsgReceive(voMessage* msg) override;

    // ---- State ----
    voPlate* GetEffectPlate() const { return fEffectPlate; }
    Effect GetCurrentEffect() const { return fCurrentEffect; }
    bool IsPlaying() const { return fPlaying; }
    bool IsHoldingAtEnd() const { return fHoldAtEnd; }
    bool IsRegisteredForTime() const { return fRegisteredForTime; }
    float GetEffectLength() const { return fEffectLength; }
    float GetOpacity() const { return fCurrOpacity; }
    size_t GetNumCallbacks() const { return fCallbacks.size(); }

    // Seconds of the fade the link-effect broadcasts start.
    static constexpr float kLinkFadeSecs = 3.0f;

protected:
    void ICreatePlate();
    void IStartFadeOut(float lengthInSecs, Effect effect);
    void IStartFadeIn(float lengthInSecs, Effect effect);
    // Ends the running fade. aboutToStartAgain: another transition follows
    // at once, so the plate stays up and the sound is left alone.
    void IStop(bool aboutToStartAgain);

    bool IHandleTime(voTimeMsg* time);
    bool IHandleTransition(voTransitionMsg* transition);
    bool IHandleLinkEffect(voLinkEffectBCMsg* link);

private:
    void IRegisterForTime();
    void IUnregisterForTime();
    // The plate (made when missing) shown with its layer at fCurrOpacity.
    void IShowPlate();
    void ISetLayerOpacity(float opacity);
    // Sets the audio system's fade volume, 0 while the sound is muted.
    static void ISetSoundFade(float volume);
    void IReleaseCallbacks();
    // Sends every waiting callback from this manager, handing over their
    // references.
    void ISendCallbacks();

    voPlate* fEffectPlate = nullptr; // owned by the plate manager; nulled when it goes
    Effect fCurrentEffect = kIdle;
    bool fRegisteredForTime = false;
    bool fHoldAtEnd = false; // keep the plate shown when the fade ends
    bool fPlaying = false;
    bool fNoSoundFade = false;  // leave the sound volume alone
    float fEffectLength = 0.0f; // seconds still to run
    float fCurrOpacity = 0.0f;  // 1 is black
    float fOpacDelta = 0.0f;    // opacity change per second
    float fLastTime = 0.0f;     // time of the previous tick; negative before the first
    std::vector<voEventCallbackMsg*> fCallbacks; // one reference held on each
};
