/*
 * Fades the screen and the global sound volume by changing the opacity of a black plate over the
 * view. Transition messages and the local player's link messages start a fade, and time messages
 * advance it until IStop settles the end state and sends the waiting callbacks. Time messages are
 * registered for only while a fade runs. A new fade first stops the running one, so each callback
 * goes out with the fade it was queued for. Each entry in fCallbacks holds one reference, which is
 * either handed over by sending or released in the destructor.
 */
#include "voPipeline/voTransitionMgr.h"

#include "crResMgr.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voAudio/vogAudioSys.h"
#include "voDispatchBase.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPixel32.h"
#include "voMessage/voLinkEffectsMgr.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voTransitionMsg.h"
#include "voNetApp.h"
#include "voPlate.h"

namespace {

// The fade plate's picture: small, since every texel is the same.
constexpr uint32_t kPlateImageSize = 16;
constexpr uint32_t kOpaqueBlack = 0xFF000000;

// Tells IStop which end state to settle on; any other effect ends black and silent.
bool EndsFadedIn(voTransitionMgr::Effect effect) {
    return effect == voTransitionMgr::kFadeIn || effect == voTransitionMgr::kTransitionFadeIn;
}

} // namespace

// Callbacks still waiting are released without being sent. The dispatcher and the plate manager
// are each tested, as either may be absent by now.
voTransitionMgr::~voTransitionMgr() {
    if (GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
            dispatch->UnRegisterForExactType(voTransitionMsg::Index(), GetKey());
            dispatch->UnRegisterForExactType(voLinkEffectBCMsg::Index(), GetKey());
        }
    }
    IUnregisterForTime();
    IReleaseCallbacks();
    if (voPlateManager* plates = voPlateManager::Instance())
        plates->DestroyPlate(&fEffectPlate);
}

void voTransitionMgr::Init() {
    // The plate is wanted even by an object without a key; only the registrations below depend on
    // one.
    ICreatePlate();
    if (!GetKey())
        return;
    if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
        dispatch->RegisterForExactType(voTransitionMsg::Index(), GetKey());
        dispatch->RegisterForExactType(voLinkEffectBCMsg::Index(), GetKey());
    }
}

void voTransitionMgr::ICreatePlate() {
    voPlateManager* plates = voPlateManager::Instance();
    // Makes repeated calls harmless: with a plate present nothing happens, and without a plate
    // manager a later call tries again.
    if (!plates || fEffectPlate)
        return;
    // Slightly larger than the screen (2 x 2) so that no edge shows.
    plates->CreatePlate(&fEffectPlate, 0.0f, 0.0f, 2.01f, 2.01f);
    if (!fEffectPlate)
        return;
    fEffectPlate->SetDepth(2.0f);
    if (voMipmap* image = fEffectPlate->CreateMaterial(kPlateImageSize, kPlateImageSize, true)) {
        // Rows are stepped by GetRowBytes, so the fill does not rely on a row being exactly four
        // bytes times the width.
        for (uint32_t y = 0; y < image->GetHeight(); ++y)
            for (uint32_t x = 0; x < image->GetWidth(); ++x)
                voPixel32::Store(image->GetImage() + size_t(y) * image->GetRowBytes() + x * 4,
                                 kOpaqueBlack);
    }
    fEffectPlate->SetVisible(false);
}

//// Sound and plate //////////////////////////////////////////////////////

void voTransitionMgr::ISetSoundFade(float volume) {
    // A muted system stays at 0 whatever the fade asks for, so a fade in cannot bring the sound
    // back.
    vogAudioSys::fGlobalFadeVolume = vogAudioSys::fMuted ? 0.0f : volume;
}

void voTransitionMgr::ISetLayerOpacity(float opacity) {
    if (fEffectPlate)
        fEffectPlate->SetMaterialOpacity(opacity);
}

void voTransitionMgr::IShowPlate() {
    // The plate may not have been possible at Init, so it is tried for again here.
    ICreatePlate();
    if (!fEffectPlate)
        return;
    fEffectPlate->SetVisible(true);
    ISetLayerOpacity(fCurrOpacity);
}

//// Time registration ////////////////////////////////////////////////////

void voTransitionMgr::IRegisterForTime() {
    // Without a key no time message can be delivered, so the fade would not advance. The flag is
    // set only after a real registration, which lets a later fade try again.
    if (fRegisteredForTime || !GetKey())
        return;
    if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
        dispatch->RegisterForExactType(voTimeMsg::Index(), GetKey());
        fRegisteredForTime = true;
    }
}

void voTransitionMgr::IUnregisterForTime() {
    if (fRegisteredForTime && GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->UnRegisterForExactType(voTimeMsg::Index(), GetKey());
    }
    fRegisteredForTime = false;
}

//// Fades ////////////////////////////////////////////////////////////////

void voTransitionMgr::IStartFadeOut(float lengthInSecs, Effect effect) {
    fCurrentEffect = effect;
    fEffectLength = lengthInSecs;
    // A negative time means no time message has been seen yet; IHandleTime then takes the first
    // one as its starting point.
    fLastTime = -1.0f;
    if (lengthInSecs != 0.0f) {
        fCurrOpacity = 0.0f;
        fPlaying = true;
        // Opacity change per second: a fade of 2 seconds gives 0.5, so a frame of 0.1 seconds adds
        // 0.05.
        fOpacDelta = 1.0f / lengthInSecs;
        IRegisterForTime();
    } else {
        // Black at once; the client starts this way and holds it until the
        // first fade in.
        fCurrOpacity = 1.0f;
        fPlaying = false;
        if (!fNoSoundFade)
            ISetSoundFade(0.0f);
    }
    IShowPlate();
}

void voTransitionMgr::IStartFadeIn(float lengthInSecs, Effect effect) {
    fCurrentEffect = effect;
    fEffectLength = lengthInSecs;
    fLastTime = -1.0f;
    if (lengthInSecs != 0.0f) {
        fCurrOpacity = 1.0f;
        fPlaying = true;
        fOpacDelta = -1.0f / lengthInSecs;
        IRegisterForTime();
    } else {
        // Clear at once, as a zero fade out is black at once; a delta of
        // -1/0 would make every later opacity NaN.
        fCurrOpacity = 0.0f;
        fPlaying = false;
        if (!fNoSoundFade)
            ISetSoundFade(1.0f);
    }
    IShowPlate();
}

// Ends the running fade; with none running it only drops the time registration. With
// aboutToStartAgain the plate stays visible and the volume is left alone, so the next fade can
// take over without a flash, but the callbacks still go out.
void voTransitionMgr::IStop(bool aboutToStartAgain) {
    IUnregisterForTime();
    if (!fPlaying)
        return;

    const bool fadedIn = EndsFadedIn(fCurrentEffect);
    if (fEffectPlate) {
        if (!fHoldAtEnd && !aboutToStartAgain)
            fEffectPlate->SetVisible(false);
        // The last time step is not applied to the opacity before stopping, so the exact end value
        // is set here.
        ISetLayerOpacity(fadedIn ? 0.0f : 1.0f);
    }
    if (!aboutToStartAgain && !fNoSoundFade)
        ISetSoundFade(fadedIn ? 1.0f : 0.0f);

    ISendCallbacks();
    fPlaying = false;
}

void voTransitionMgr::ISendCallbacks() {
    std::vector<voEventCallbackMsg*> callbacks;
    // The list is emptied before anything is sent, so a callback queued during the sending waits
    // for a later fade and does not disturb this loop.
    callbacks.swap(fCallbacks);
    for (voEventCallbackMsg* callback : callbacks) {
        callback->SetSender(GetKey());
        callback->Send(); // hands over our reference
    }
}

void voTransitionMgr::IReleaseCallbacks() {
    for (voEventCallbackMsg* callback : fCallbacks)
        callback->UnRef();
    fCallbacks.clear();
}

//// Messages /////////////////////////////////////////////////////////////

bool voTransitionMgr::MsgReceive(voMessage* msg) {
    if (voTimeMsg* time = voTimeMsg::ConvertNoRef(msg))
        return IHandleTime(time);
    if (voTransitionMsg* transition = voTransitionMsg::ConvertNoRef(msg))
        return IHandleTransition(transition);
    if (voLinkEffectBCMsg* link = voLinkEffectBCMsg::ConvertNoRef(msg))
        return IHandleLinkEffect(link);
    return crKeyedObject::MsgReceive(msg);
}

bool voTransitionMgr::IHandleTime(voTimeMsg* time) {
    if (!fPlaying)
        return false;
    const double now = time->DSeconds();
    // The first message only sets the clock, so time that passed before it does not shorten the
    // fade.
    if (fLastTime < 0.0f) {
        fLastTime = static_cast<float>(now);
        return false;
    }
    const float dt = static_cast<float>(now - static_cast<double>(fLastTime));
    fEffectLength -= dt;
    // The test is strict: with exactly 0 left the fade takes this step and ends on the next
    // message that brings time forward.
    if (fEffectLength < 0.0f) {
        IStop(false);
        return false;
    }
    fCurrOpacity += fOpacDelta * dt;
    ICreatePlate();
    ISetLayerOpacity(fCurrOpacity);
    // Volume mirrors opacity: a plate at 0.25 leaves the sound at 0.75.
    if (!fNoSoundFade)
        ISetSoundFade(1.0f - fCurrOpacity);
    fLastTime = static_cast<float>(now);
    // Other receivers of the frame's time message are not ours to stop.
    return false;
}

bool voTransitionMgr::IHandleTransition(voTransitionMsg* transition) {
    // Must come before the new callbacks are collected, or they would be sent as part of the fade
    // being cut short.
    if (fPlaying)
        IStop(true);

    for (size_t i = 0; i < transition->GetNumCallbacks(); ++i) {
        if (voEventCallbackMsg* callback = transition->GetEventCallback(i)) {
            // The list needs a reference of its own, because sending the callback later gives one
            // away.
            callback->Ref();
            fCallbacks.push_back(callback);
        }
    }
    fHoldAtEnd = transition->GetHoldState();
    fNoSoundFade = false;

    const float length = transition->GetLengthInSecs();
    switch (transition->GetEffect()) {
    case voTransitionMsg::kFadeInNoSound:
        fNoSoundFade = true;
        [[fallthrough]];
    case voTransitionMsg::kFadeIn:
        IStartFadeIn(length, kTransitionFadeIn);
        break;
    case voTransitionMsg::kFadeOutNoSound:
        fNoSoundFade = true;
        [[fallthrough]];
    case voTransitionMsg::kFadeOut:
        IStartFadeOut(length, kTransitionFadeOut);
        break;
    default:
        // No fade: the callbacks wait for the next one that ends.
        return true;
    }
    // A fade of no length is over as it starts: its callbacks go now rather
    // than with the end of some later fade.
    if (!fPlaying)
        ISendCallbacks();
    return true;
}

bool voTransitionMgr::IHandleLinkEffect(voLinkEffectBCMsg* link) {
    voNetClientApp* app = voNetClientApp::ConvertNoRef(voNetApp::GetInstance());
    // Other players' links are taken as handled without any fade, and so is every link when there
    // is no client application.
    if (!app || link->fLinkKey != app->GetLocalPlayerKey())
        return true;

    if (fPlaying)
        IStop(true);

    if (link->HasLinkFlag(voLinkEffectBCMsg::kLeavingAge)) {
        app->Log("Local player linking out, fading screen\n");
        // Holding keeps the plate black after the fade out, until a fade in clears it.
        fHoldAtEnd = true;
        IStartFadeOut(kLinkFadeSecs, kFadeOut);
    } else {
        app->Log("Local player linking in, fading screen\n");
        fHoldAtEnd = false;
        IStartFadeIn(kLinkFadeSecs, kFadeIn);
    }

    if (link->HasLinkFlag(voLinkEffectBCMsg::kSendCallback)) {
        // Only the link-effects manager counts running effects; a broadcast
        // from anyone else asks for no callback.
        const voKey& sender = link->GetSender();
        // The sender may have no key or not be loaded; the conversion below then gets null and no
        // callback is queued.
        crKeyedObject* senderObj = sender ? sender->ObjectIsLoaded() : nullptr;
        if (voLinkEffectsMgr* effects = voLinkEffectsMgr::ConvertNoRef(senderObj)) {
            if (voLinkEffectsTriggerMsg* trigger = effects->IFindLinkTriggerMsg(link->fLinkKey)) {
                // Counts this fade as one running effect, paired with the one callback queued
                // below that reports its end.
                ++trigger->fEffects;
                auto* callback = new voLinkCallbackMsg; // our one reference
                callback->AddReceiver(effects->GetKey());
                callback->fLinkKey = link->fLinkKey;
                fCallbacks.push_back(callback);
            }
        }
    }
    return true;
}
