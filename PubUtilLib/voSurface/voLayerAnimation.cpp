/*
 * Layers whose colours, opacity and transform are computed by controllers at an animation time.
 * The base class reads the controllers, takes the longest as the layer's length, and fills a
 * channel from its controller or from the underlay. The derived classes differ in the source of
 * the time: a time converter, a state variable scaled by the length, or a fade that moves towards
 * a goal. Their Eval methods run the underlay first, do their own work once per `secs` value, and
 * return the bits of the changed channels. Messages that start a change bring the stack up to date
 * before they claim the channels.
 */
#include "voSurface/voLayerAnimation.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voSDLModifierMsg.h"
#include "vnMessage/voSDLNotificationMsg.h"
#include "vnTimer/crTimer.h"
#include "voDispatchBase.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voLinkEffectsMgr.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voNestedCreatable.h"
#include "voNetApp.h"
#include "voSDL/voSDLModifier.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/voLayerSDLModifier.h"
#include "vogDispatch.h"

#include <cmath>

// ---------------------------------------------------------------------------
// voLayerAnimationBase

voLayerAnimationBase::voLayerAnimationBase() = default;

voLayerAnimationBase::~voLayerAnimationBase() = default;

// Takes over the caller's reference, so the caller must not release `ctl` afterwards. Null empties
// the slot and claims no channel. The length is worked out again in both cases.
void voLayerAnimationBase::ISetCtl(crRef<voController>& slot, voController* ctl, uint32_t chan) {
    slot = crRef<voController>(ctl, crStealRef);
    if (ctl)
        IOwnChannels(chan);
    IRecalcLength();
}

// The longest controller decides: with an opacity controller of 2 seconds and a transform
// controller of 5, the length is 5. With no controllers it is 0.
void voLayerAnimationBase::IRecalcLength() {
    fLength = 0.f;
    for (const crRef<voController>* ctl : {&fPreshadeColorCtl, &fRuntimeColorCtl, &fAmbientColorCtl,
                                           &fSpecularColorCtl, &fOpacityCtl, &fTransformCtl}) {
        if (*ctl && ctl->Get()->GetLength() > fLength)
            fLength = ctl->Get()->GetLength();
    }
}

void voLayerAnimationBase::Read(crStream* stream, crResMgr* mgr) {
    voLayerInterface::Read(stream, mgr);

    // Each entry is a creatable of any class, read nested (the class index
    // could name another layer animation); only controllers are kept.
    crRef<voController>* slots[] = {&fPreshadeColorCtl, &fRuntimeColorCtl, &fAmbientColorCtl,
                                    &fSpecularColorCtl, &fOpacityCtl,      &fTransformCtl};
    // Runs parallel to `slots`: entry i is the channel that slot i computes. Both follow the
    // stream order used in Write.
    const uint32_t chans[] = {kPreshadeColor, kRuntimeColor, kAmbientColor,
                              kSpecularColor, kOpacity,      kTransform};
    for (size_t i = 0; i < std::size(slots); ++i) {
        voCreatable* cre = nullptr;
        if (!voReadNestedCreatable(stream, mgr, ClassName(), &cre)) {
            // Nested too deep: the rest of the record is not where it should
            // be, so nothing of it is kept.
            for (crRef<voController>* slot : slots)
                *slot = nullptr;
            IRecalcLength();
            return;
        }
        voController* ctl = voController::ConvertNoRef(cre);
        // A creatable of another class is not kept in a slot, so its reference has to be given up
        // here. Its slot is then set to null.
        if (!ctl && cre)
            cre->UnRef();
        ISetCtl(*slots[i], ctl, chans[i]);
    }
}

// An empty slot is written as well, because Read expects an entry for each of the six positions.
void voLayerAnimationBase::Write(crStream* stream, crResMgr* mgr) {
    voLayerInterface::Write(stream, mgr);
    for (const crRef<voController>* ctl : {&fPreshadeColorCtl, &fRuntimeColorCtl, &fAmbientColorCtl,
                                           &fSpecularColorCtl, &fOpacityCtl, &fTransformCtl})
        mgr->WriteCreatable(stream, ctl->Get());
}

// `evalChans` are computed and marked in `dirty`; `passChans` are copied from the underlay without
// being marked. A channel in both sets is computed. Callers build `passChans` out of `dirty`, but
// it is passed by value, so bits added here do not change what gets copied.
void voLayerAnimationBase::IEvalConvertedTime(float secs, uint32_t passChans, uint32_t evalChans,
                                              uint32_t& dirty) {
    (void)secs; // the channels are computed at fCurrentTime, which the caller set
    // May be null; a channel that should pass through then keeps its last value.
    const voLayerInterface* under = fUnderLay;

    // A colour channel: computed, or passed through from the underlay.
    auto colour = [&](const crRef<voController>& ctl, uint32_t chan, crColorRGBA* own,
                      const crColorRGBA& (voLayerInterface::*get)() const) {
        if (evalChans & chan) {
            ctl->Interp(fCurrentTime, own);
            dirty |= chan;
        } else if ((passChans & chan) && under) {
            *own = (under->*get)();
        }
    };
    colour(fPreshadeColorCtl, kPreshadeColor, fPreshadeColor, &voLayerInterface::GetPreshadeColor);
    colour(fRuntimeColorCtl, kRuntimeColor, fRuntimeColor, &voLayerInterface::GetRuntimeColor);
    colour(fAmbientColorCtl, kAmbientColor, fAmbientColor, &voLayerInterface::GetAmbientColor);
    colour(fSpecularColorCtl, kSpecularColor, fSpecularColor, &voLayerInterface::GetSpecularColor);

    // A key of 75 becomes 0.75. The branch that copies from the underlay does not scale, since the
    // underlay's opacity is already a fraction.
    if (evalChans & kOpacity) {
        // Opacity keys are in percent.
        fOpacityCtl->Interp(fCurrentTime, fOpacity);
        *fOpacity *= 0.01f;
        dirty |= kOpacity;
    } else if ((passChans & kOpacity) && under) {
        *fOpacity = under->GetOpacity();
    }

    if (evalChans & kTransform) {
        fTransformCtl->Interp(fCurrentTime, fTransform);
        dirty |= kTransform;
    } else if ((passChans & kTransform) && under) {
        *fTransform = under->GetTransform();
    }

    // A request to pass a channel through lasts for one evaluation. Callers take these bits out of
    // `evalChans`, so clearing them lets the controllers compute those channels again next time.
    fPassThruChannels = 0;
}

// Starts at the top because Eval calls run downwards: the layers above are brought up to the same
// moment on the way to this one. The last 0 means that no channel is ignored.
void voLayerAnimationBase::IEvalTopNow() {
    TopOfStack()->Eval(crTimer::GetSysSeconds(), 0, 0);
}

// ---------------------------------------------------------------------------
// voLayerAnimation

voLayerAnimation::voLayerAnimation() {
    fTimeConvert.SetOwner(this);
}

// Others may still hold a reference to the modifier, so its pointer back to this layer is cleared
// before the layer goes.
voLayerAnimation::~voLayerAnimation() {
    if (fLayerSDLMod)
        fLayerSDLMod->SetLayerAnimation(nullptr);
}

uint32_t voLayerAnimation::Eval(double secs, uint32_t frame, uint32_t ignore) {
    // The underlay goes first, since the channels that pass through are copied from it below. It
    // is evaluated even when this layer has already been evaluated for `secs`.
    uint32_t dirty = fUnderLay ? fUnderLay->Eval(secs, frame, ignore) : 0;
    if (secs != fEvalTime) {
        const uint32_t pass = fPassThruChannels;
        const float t = fTimeConvert.WorldToAnimTime(secs);
        uint32_t evalChans = 0;
        // While the animation stands still the time does not change, so `evalChans` stays 0 and no
        // controller runs.
        if (t != fCurrentTime) {
            fCurrentTime = t;
            // If the layer owns opacity and transform and transform is to pass through, only
            // opacity is left to compute.
            evalChans = fOwnedChannels & ~pass & ~ignore;
        }
        IEvalConvertedTime(t, dirty | pass, evalChans, dirty);
    }
    fEvalTime = secs;
    return dirty;
}

voLayerInterface* voLayerAnimation::Attach(voLayerInterface* underLay) {
    // A time one less than the real one makes the next Eval see a change and compute the channels
    // over the new underlay: at 2.5 this stores 1.5.
    fCurrentTime = fTimeConvert.CurrentAnimTime() - 1.f;
    return voLayerInterface::Attach(underLay);
}

void voLayerAnimation::Read(crStream* stream, crResMgr* mgr) {
    voLayerAnimationBase::Read(stream, mgr);
    fTimeConvert.Read(stream, mgr);

    if (!fTimeConvert.IsStopped()) {
        // Starting from the beginning is a state change worth sending even
        // while pages load with sending held off.
        voSynchedObject::SynchDisabledScope sending(false);
        fTimeConvert.SetCurrentAnimTime(0.f, true);
    }
    // Gives the channels their values for the time just read, without waiting for the first
    // regular evaluation.
    Eval(crTimer::GetSysSeconds(), 0, 0);
    IMakeSDLModifier();
}

void voLayerAnimation::Write(crStream* stream, crResMgr* mgr) {
    voLayerAnimationBase::Write(stream, mgr);
    fTimeConvert.Write(stream, mgr);
}

void voLayerAnimation::IMakeSDLModifier() {
    // The old modifier may be held elsewhere too, so it is detached before the slot lets go of it.
    if (fLayerSDLMod)
        fLayerSDLMod->SetLayerAnimation(nullptr);
    fLayerSDLMod = crRef<voLayerSDLModifier>(new voLayerSDLModifier, crStealRef);
    fLayerSDLMod->SetLayerAnimation(this);
    // No scene object: the glue's cache of "Layer" is all it needs.
    fLayerSDLMod->AddTarget(nullptr);
}

bool voLayerAnimation::MsgReceive(voMessage* msg) {
    // A message that the modifier does not handle goes on to the tests below.
    if (voSDLModifierMsg::ConvertNoRef(msg) && fLayerSDLMod && fLayerSDLMod->MsgReceive(msg))
        return true;

    if (voAnimCmdMsg* cmd = voAnimCmdMsg::ConvertNoRef(msg)) {
        // Has to run before HandleCmd, so that the stack is brought up to this moment with the
        // timing that held until now.
        IEvalTopNow();
        fTimeConvert.HandleCmd(cmd);
        DirtySynchState(kSDLName, 0);
        // A command that leaves the animation stopped without a forced move claims nothing and
        // keeps fCurrentTime.
        if (!fTimeConvert.IsStopped() || fTimeConvert.GetFlag(voAnimTimeConvert::kForcedMove)) {
            ClaimChannels(fOwnedChannels);
            // Makes the next Eval find a different time and compute the owned channels even if the
            // command did not move the animation.
            fCurrentTime = -1.f;
        }
        return true;
    }
    return voLayerAnimationBase::MsgReceive(msg);
}

// ---------------------------------------------------------------------------
// voLayerSDLAnimation

voLayerSDLAnimation::voLayerSDLAnimation() = default;

voLayerSDLAnimation::~voLayerSDLAnimation() {
    // The variable's notifiers hold the key; a layer that goes takes its
    // key off them, and a notifier left with no receiver goes too.
    voSimpleStateVariable* var = IGetVar();
    // Without the variable or a key there is no notification to take back.
    if (!var || !GetKey())
        return;
    // Must be a reference: the removals have to reach the variable's own list and not a copy.
    std::vector<voStateChangeNotifier>& notifiers = var->GetChangeNotifiers();
    for (voStateChangeNotifier& notifier : notifiers)
        notifier.RemoveNotificationKey(GetKey());
    // Erasing is left until the loop has ended, because it would invalidate the loop's iterators.
    // Notifiers that still have other keys stay.
    std::erase_if(notifiers, [](const voStateChangeNotifier& n) { return n.fKeys.empty(); });
}

uint32_t voLayerSDLAnimation::Eval(double secs, uint32_t frame, uint32_t ignore) {
    uint32_t dirty = fUnderLay ? fUnderLay->Eval(secs, frame, ignore) : 0;
    if (secs == fEvalTime)
        return dirty;

    // A negative fEvalTime means that no evaluation has been done yet. The end of this method
    // stores `secs`, which keeps later calls from searching again.
    if (fEvalTime < 0.0 && !fVarName.empty()) {
        // Looked up once: a variable missing now stays missing.
        voNetClientApp* app = voNetClientApp::GetInstance();
        voSDLModifier* ageMod = app ? app->GetAgeSDLModifier() : nullptr;
        voStateDataRecord* cache = ageMod ? ageMod->GetStateCache() : nullptr;
        if (cache) {
            // The test of fVarIdx ends the search at the first variable with the name.
            for (int i = 0; i < cache->GetNumVars() && fVarIdx < 0; ++i) {
                if (cache->GetVar(i)->IsNamed(fVarName))
                    fVarIdx = i;
            }
        }
        if (fVarIdx >= 0) {
            fAgeSDLMod = ageMod;
            // From now on changes of the variable arrive in MsgReceive, which claims the channels
            // for this layer.
            ageMod->AddNotifyForVar(GetKey(), fVarName, 0.f);
        }
    }

    // The variable is a fraction of the animation: 0.25 with a length of 8 gives time 2. Without a
    // readable, finite value the time stays 0. NaN has to be kept out because it differs from
    // everything, itself included, so the channels would be computed at every new `secs`.
    float t = 0.f;
    if (voSimpleStateVariable* var = IGetVar()) {
        float value = 0.f;
        if (var->Get(&value) && std::isfinite(value))
            t = value * fLength;
    }
    uint32_t evalChans = 0;
    if (t != fCurrentTime) {
        fCurrentTime = t;
        evalChans = fOwnedChannels & ~fPassThruChannels & ~ignore;
    }
    IEvalConvertedTime(t, dirty | fPassThruChannels, evalChans, dirty);
    fEvalTime = secs;
    return dirty;
}

// fVarIdx is a hint that is checked by name on each call, since the variable's position in the
// cache can change. If index 3 now has another name and the variable is at 5, the index becomes 5.
// A negative index gives null without a search; the first lookup is left to Eval.
voSimpleStateVariable* voLayerSDLAnimation::IGetVar() {
    voStateDataRecord* cache = fAgeSDLMod ? fAgeSDLMod->GetStateCache() : nullptr;
    if (!cache || fVarIdx < 0)
        return nullptr;
    if (fVarIdx < cache->GetNumVars() && cache->GetVar(fVarIdx)->IsNamed(fVarName))
        return cache->GetVar(fVarIdx);
    for (int i = 0; i < cache->GetNumVars(); ++i) {
        if (cache->GetVar(i)->IsNamed(fVarName)) {
            fVarIdx = i;
            return cache->GetVar(i);
        }
    }
    // The index is kept although the name was not found, so the next call searches again.
    return nullptr;
}

void voLayerSDLAnimation::Read(crStream* stream, crResMgr* mgr) {
    voLayerAnimationBase::Read(stream, mgr);
    crCheckedReader in(stream);
    ST::string name;
    // Read into a local, so a bad string leaves fVarName as it was.
    if (!in.SafeString(&name, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "state variable name cut short or not UTF-8");
        return;
    }
    fVarName = name;
}

void voLayerSDLAnimation::Write(crStream* stream, crResMgr* mgr) {
    voLayerAnimationBase::Write(stream, mgr);
    stream->WriteSafeString(fVarName);
}

bool voLayerSDLAnimation::MsgReceive(voMessage* msg) {
    if (voSDLNotificationMsg::ConvertNoRef(msg)) {
        IEvalTopNow();
        ClaimChannels(fOwnedChannels);
        return true;
    }
    return voLayerAnimationBase::MsgReceive(msg);
}

// ---------------------------------------------------------------------------
// voLayerLinkAnimation

voLayerLinkAnimation::voLayerLinkAnimation() = default;

voLayerLinkAnimation::~voLayerLinkAnimation() = default;

// Ends the DirtySynchState call made for animation commands in voLayerAnimation::MsgReceive, so a
// link layer marks no state there.
bool voLayerLinkAnimation::DirtySynchState(const ST::string& sdlName, uint32_t sendFlags) {
    (void)sdlName;
    (void)sendFlags;
    return false;
}

// Several reasons to fade can be on at the same time, and the layer fades back only when the last
// of them is cleared. That last flag is remembered, because Eval takes the speed of the way back
// from it.
void voLayerLinkAnimation::SetFadeFlag(uint8_t flag, bool on) {
    if (on) {
        fFadeFlags |= flag;
    } else {
        fFadeFlags &= static_cast<uint8_t>(~flag);
        if (fFadeFlags == 0)
            fLastFadeFlag = flag;
    }
    // Also brings fEvalTime up to now, so the next fade step is measured from this moment and not
    // from an older evaluation.
    IEvalTopNow();
    ClaimChannels(fOwnedChannels);
    fFadeFlagsDirty = true;
    // The fade time does not go below 0, so -1 makes the next Eval compute the channels even when
    // the fade has not moved.
    fCurrentTime = -1.f;
}

uint32_t voLayerLinkAnimation::Eval(double secs, uint32_t frame, uint32_t ignore) {
    uint32_t dirty = fUnderLay ? fUnderLay->Eval(secs, frame, ignore) : 0;
    if (secs == fEvalTime)
        return dirty;

    const uint32_t pass = fPassThruChannels;
    const float old = fTimeConvert.CurrentAnimTime();
    float t = old;
    if (fFadeFlagsDirty) {
        float goal = 0.f;
        // The tests run in order of precedence. Link preparation comes first and jumps straight to
        // the end without a step.
        if (fFadeFlags & kFadeLinkPrep) {
            t = goal = fLength;
        } else {
            // Animation seconds per real second: with a length of 2, a camera fade takes 0.2
            // seconds and a link fade at rate 1 takes 2.
            float rate = 10.f;
            if (fFadeFlags & kFadeLinking) {
                goal = fLength;
                rate = 1.f;
            } else if (fFadeFlags & kFadeCamera) {
                goal = fLength;
            } else if (fFadeFlags & (kFadeIFace | kFadeQSA)) {
                // A partial fade: with a length of 2 it stops at 0.8.
                goal = fLength * 0.4f;
            } else if (fLastFadeFlag == kFadeLinking) {
                // No flag is on, so the goal is still 0; a link fades back at the same slow rate
                // at which it faded out.
                rate = 1.f;
            }
            // At rate 10, 0.05 seconds give a step of 0.5. With a goal of 0.8, a fade at 0.1 moves
            // to 0.6, and one at 0.6 lands on 0.8 instead of passing it.
            const float step = static_cast<float>(secs - fEvalTime) * rate;
            if (step > std::fabs(old - goal))
                t = goal;
            else
                t = goal > old ? old + step : old - step;
        }
        // Exact comparison works because the last step assigns the goal itself. From then on the
        // fade rests until a flag is set or cleared.
        if (t == goal)
            fFadeFlagsDirty = false;
    }

    uint32_t evalChans = 0;
    if (t != fCurrentTime) {
        fTimeConvert.SetCurrentAnimTime(t, false);
        // Testing `old` as well as `t` catches both directions, leaving 0 and coming back to it.
        if (t == 0.f || old == 0.f) {
            // The avatar hides or shows its own parts when the fade starts
            // from or ends at nothing.
            auto* cb =
                new voAvatarOpacityCallbackMsg(fLinkKey, voEventCallbackMsg::kStop, 0, 0.f, -1, 0);
            cb->SetBCastFlag(voMessage::kPropagateToModifiers);
            cb->Send();
        }
        fCurrentTime = t;
        evalChans = fOwnedChannels & ~ignore & ~fPassThruChannels;
    }
    IEvalConvertedTime(t, dirty | pass, evalChans, dirty);
    fEvalTime = secs;
    return dirty;
}

void voLayerLinkAnimation::Read(crStream* stream, crResMgr* mgr) {
    voLayerAnimation::Read(stream, mgr);
    fLinkKey = mgr->ReadKey(stream);
    crCheckedReader in(stream);
    uint8_t leaving = 0;
    // Returning here also skips the registrations below, so the broadcasts are not requested.
    if (!in.Byte(&leaving)) {
        voStatusLog::RefuseRecord(ClassName(), "leaving-age flag cut short");
        return;
    }
    fLeavingAge = leaving != 0;

    voDispatchBase* dispatch = vogDispatch::Dispatch();
    if (!dispatch)
        return;
    // Each class listed here has its own branch in MsgReceive. Registration is by exact type, so a
    // new message class needs an entry here and a branch there.
    for (uint16_t cls : {voLinkEffectBCMsg::Index(), voLinkEffectPrepBCMsg::Index(),
                         voCameraTargetFadeMsg::Index(), voAvatarStealthModeMsg::Index(),
                         voIfaceFadeAvatarMsg::Index(), voPseudoLinkAnimTriggerMsg::Index()})
        dispatch->RegisterForExactType(cls, GetKey());
}

void voLayerLinkAnimation::Write(crStream* stream, crResMgr* mgr) {
    voLayerAnimation::Write(stream, mgr);
    mgr->WriteKey(stream, fLinkKey);
    stream->WriteByte(fLeavingAge ? 1 : 0);
}

// The broadcasts reach every registered link layer, so a branch first compares a key in the
// message with fLinkKey. A message about another avatar is still reported as handled, without any
// effect.
bool voLayerLinkAnimation::MsgReceive(voMessage* msg) {
    if (auto* prep = voLinkEffectPrepBCMsg::ConvertNoRef(msg)) {
        // For an arrival the layer jumps to full fade and stays there until the link message
        // clears the flag.
        if (prep->fLinkKey == fLinkKey && !prep->fLeavingAge)
            SetFadeFlag(kFadeLinkPrep, true);
        return true;
    }
    if (auto* link = voLinkEffectBCMsg::ConvertNoRef(msg)) {
        if (link->fLinkKey != fLinkKey)
            return true;
        // The order matters on arrival. Clearing kFadeLinking last makes it the remembered flag,
        // so the fade back runs at rate 1; the other way round kFadeLinkPrep would be remembered
        // and the rate would be 10.
        SetFadeFlag(kFadeLinkPrep, false);
        SetFadeFlag(kFadeLinking, link->HasLinkFlag(voLinkEffectBCMsg::kLeavingAge));
        if (!link->HasLinkFlag(voLinkEffectBCMsg::kSendCallback))
            return true;
        const voKey sender = link->GetSender();
        // The sender has to be a loaded link-effects manager, otherwise no callback is arranged.
        voLinkEffectsMgr* mgr =
            sender ? voLinkEffectsMgr::ConvertNoRef(sender->ObjectIsLoaded()) : nullptr;
        voLinkEffectsTriggerMsg* trigger = mgr ? mgr->IFindLinkTriggerMsg(fLinkKey) : nullptr;
        if (trigger) {
            // The manager waits for one more effect to end before it
            // finishes the link.
            trigger->fEffects++;
            auto* cb = new voLinkCallbackMsg;
            cb->AddReceiver(mgr->GetKey());
            cb->fLinkKey = fLinkKey;
            cb->SetEvent(voEventCallbackMsg::kStop);
            cb->SetEventTime(0.f);
            cb->SetIndex(0);
            cb->SetRepeats(0);
            cb->SetUser(0);
            // Dates the callback for the end of the animation: with begin 0 and end 2 it is due 2
            // seconds from now.
            cb->SetTimeStamp(crTimer::GetSysSeconds() +
                             (fTimeConvert.GetEnd() - fTimeConvert.GetBegin()));
            cb->Send();
        }
        return true;
    }
    if (auto* pseudo = voPseudoLinkAnimTriggerMsg::ConvertNoRef(msg)) {
        if (pseudo->fAvatarKey == fLinkKey)
            SetFadeFlag(kFadeLinking, pseudo->fForward);
        return true;
    }
    if (auto* camera = voCameraTargetFadeMsg::ConvertNoRef(msg)) {
        if (camera->GetSubjectKey() == fLinkKey)
            SetFadeFlag(kFadeCamera, camera->FadeOut());
        return true;
    }
    if (auto* iface = voIfaceFadeAvatarMsg::ConvertNoRef(msg)) {
        if (iface->GetSubjectKey() != fLinkKey)
            return true;
        // Disabling also lifts an interface fade that is on, and fade requests are ignored until
        // the layer is enabled again. Enabling does not bring back an earlier fade.
        if (iface->GetEnable()) {
            fEnabled = true;
        } else if (iface->GetDisable()) {
            fEnabled = false;
            SetFadeFlag(kFadeIFace, false);
        } else if (fEnabled) {
            SetFadeFlag(kFadeIFace, iface->FadeOut());
        }
        return true;
    }
    if (auto* stealth = voAvatarStealthModeMsg::ConvertNoRef(msg)) {
        // Here the avatar is the sender, not a subject named in the message. Modes other than the
        // two tested leave the flag as it is.
        if (stealth->GetSender() == fLinkKey) {
            if (stealth->fMode == voAvatarStealthModeMsg::kStealthCloakedButSeen)
                SetFadeFlag(kFadeQSA, true);
            else if (stealth->fMode == voAvatarStealthModeMsg::kStealthVisible)
                SetFadeFlag(kFadeQSA, false);
        }
        return true;
    }
    return voLayerAnimation::MsgReceive(msg);
}
