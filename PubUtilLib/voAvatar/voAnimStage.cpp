/*
 * Moves a stage's own clock by the frame's delta and copies it into the stopped time converter of
 * the attached animation. Attach has to come first, since the movers have no path that advances
 * the time without an instance. MoveRelative sends the enter event, looks at held movement
 * controls and hands the delta to IMoveForward or IMoveBackward, which wrap the time for a loop or
 * set fDone and report the time left over. ISendNotify turns these events into messages that a
 * generic brain relays. Read and Write carry the rules, LoadAux and SaveAux the running state;
 * neither pair touches the animation instance.
 */
#include "voAvatar/voAnimStage.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAnimation/voAGModifier.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voMultistageBehMod.h"
#include "voDebugText.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cmath>

voAnimStage::voAnimStage(const ST::string& animName, uint8_t notify)
    : voAnimStage(animName, notify, kForwardAuto, kBackNone, kAdvanceAuto, kRegressNone, 0) {}

voAnimStage::voAnimStage(const ST::string& animName, uint8_t notify, ForwardType forward,
                         BackType back, AdvanceType advance, RegressType regress, int32_t loops)
    : fForwardType(forward), fBackType(back), fAdvanceType(advance), fRegressType(regress),
      fAnimName(animName), fNotify(notify), fLoops(loops) {}

// ---- Attaching ------------------------------------------------------------------

voAGAnimInstance* voAnimStage::Attach(voArmatureMod* avatar, voArmatureBrain* brain,
                                      float initialBlend, double) {
    // Bound before the first return, so a failed attach still leaves the new avatar and brain in
    // place. Clearing the sent bits lets the enter and advance notifications go out again for this
    // attach.
    fArmature = avatar;
    fBrain = brain;
    fSentNotifies = 0;
    if (!avatar)
        return nullptr;

    // An instance kept from an earlier attach gets only the new blend; its length and converter
    // time stay as they are.
    if (fAnimInstance) {
        fAnimInstance->SetBlend(initialBlend);
        if (voAnimTimeConvert* atc = fAnimInstance->GetTimeConvert())
            atc->Stop();
    } else {
        voAGAnim* anim = avatar->FindCustomAnim(fAnimName);
        if (!anim) {
            if (voAvatarMgr* mgr = voAvatarMgr::GetInstance(); mgr && mgr->GetLog())
                mgr->GetLog()->AddLine(ST::format(
                    "Can't find animation <{}> for animation stage. Anything could happen.",
                    fAnimName));
            return nullptr;
        }
        // The end tests and loop wraps measure against this length, which replaces one loaded by
        // LoadAux.
        fLength = anim->GetEnd();
        fAnimInstance = avatar->AttachAnimationBlended(anim, initialBlend, 0xFFFF, false);
        if (!fAnimInstance)
            return nullptr;
        if (voAnimTimeConvert* atc = fAnimInstance->GetTimeConvert()) {
            // The new instance takes over the stage's own time, so a stage detached or restored at
            // 1.5 goes on from 1.5.
            atc->SetCurrentAnimTime(fLocalTime, false);
            atc->Stop();
        }
    }

    fAnimatedHandle = false;
    if (voAGAnim* anim = fAnimInstance->GetAnimation()) {
        for (size_t i = 0; i < anim->GetApplicatorCount(); ++i) {
            if (anim->GetChannelName(i) == "Handle")
                fAnimatedHandle = true;
        }
    }
    fAttached = true;
    return fAnimInstance;
}

// Without an avatar the pointer is only dropped and nothing is detached. fLength and fArmature
// keep their values.
void voAnimStage::Detach(voArmatureMod* avatar) {
    // The avatar deletes the instance; the pointer must not outlive it.
    if (fAnimInstance && avatar)
        avatar->DetachAnimation(fAnimInstance);
    fAnimInstance = nullptr;
    fBrain = nullptr;
    fAttached = false;
}

void voAnimStage::SetMod(voMultistageBehMod* mod) {
    // Key and flags are copied while the trigger is there; null resets them all. In ISendNotify
    // fMod itself serves only as a null test.
    fMod = mod;
    fModKey = mod ? mod->GetKey() : voKey();
    fModNetProp = mod ? mod->NetProp() : false;
    fModNetForce = mod ? mod->NetForce() : false;
}

// noCallbacks goes on as the jump argument. Without an instance only fLocalTime changes, and the
// next Attach that creates one hands it to the converter.
void voAnimStage::SetLocalTime(float time, bool noCallbacks) {
    fLocalTime = time;
    ISetConverterTime(time, noCallbacks);
}

// ---- Moving ---------------------------------------------------------------------

static bool IMovementHeld(const voArmatureMod* avatar) {
    // One held control is enough, and turning counts as much as walking. The caller has checked
    // that avatar is not null.
    static const int kMoveControls[] = {
        B_CONTROL_MOVE_FORWARD, B_CONTROL_MOVE_BACKWARD, B_CONTROL_STRAFE_LEFT,
        B_CONTROL_STRAFE_RIGHT, B_CONTROL_ROTATE_LEFT,   B_CONTROL_ROTATE_RIGHT,
        A_CONTROL_TURN,         B_CONTROL_EXIT_MODE,
    };
    return std::any_of(std::begin(kMoveControls), std::end(kMoveControls),
                       [avatar](int code) { return avatar->GetInputFlag(code); });
}

bool voAnimStage::MoveRelative(double time, float delta, float& overage, voArmatureMod* avatar) {
    // Goes out on the first frame that does not run backward from time 0, even with delta 0. The
    // bit is set whether or not fNotify asks for the event, and it keeps a loop that wraps to
    // exactly 0 from announcing the stage again.
    if (fLocalTime == 0.f && delta >= 0.f && !(fSentNotifies & kNotifyEnter)) {
        ISendNotify(kNotifyEnter, proEventData::kEnterStage, avatar, fBrain);
        fSentNotifies |= kNotifyEnter;
    }

    // Tested before the delta, so a held control ends the stage at any time, even on a frame with
    // delta 0. overage is not written here or for delta 0, so a caller that reads it must set it
    // beforehand.
    if (fAdvanceType == kAdvanceOnMove && avatar && IMovementHeld(avatar)) {
        ISendNotify(kNotifyAdvance, proEventData::kAdvanceNextStage, avatar, fBrain);
        return true;
    }

    if (delta == 0.f)
        return false;
    if (delta > 0.f)
        return IMoveForward(time, delta, overage, avatar);
    return IMoveBackward(time, delta, overage, avatar);
}

bool voAnimStage::IMoveForward(double time, float delta, float& overage, voArmatureMod* avatar) {
    if (fLocalTime >= fLength && fAdvanceType == kAdvanceNone)
        return false;
    if (!fAnimInstance)
        return true;

    float t = fLocalTime + delta;
    if (voAnimTimeConvert* atc = fAnimInstance->GetTimeConvert())
        atc->Forewards();

    // Strictly beyond: landing exactly on the end is an ordinary step, and only a later one can
    // end or loop the stage. With length 2.0, time 1.9 and delta 0.3, t is 2.2: without loops left
    // overage becomes 0.2, with one left the time wraps to 0.2.
    if (t > fLength) {
        // Not a jump: the converter's callbacks up to the end fire.
        fLocalTime = fLength;
        ISetConverterTime(fLength, false);
        // The root is applied while the converter stands at the end, before a loop moves it back
        // to 0.
        IApplyRoot(avatar, time);
        // A stage of no length cannot loop (there is no time to wrap by):
        // it has reached its end.
        const bool loopsLeft = fLoops == -1 || fCurLoop < fLoops;
        // fLoops counts repeats: with fLoops 2, fCurLoop goes 0, 1, 2 and the third play is the
        // last.
        if (!loopsLeft || fLength <= 0.f) {
            overage = t - fLength;
            fDone = true;
            // A stage of type kAdvanceOnAnyKey stays at its end and comes back here on each
            // forward frame; the sent bit holds it to one advance notification per attach.
            if (!(fSentNotifies & kNotifyAdvance)) {
                ISendNotify(kNotifyAdvance, proEventData::kAdvanceNextStage, avatar, fBrain);
                fSentNotifies |= kNotifyAdvance;
            }
            return fAdvanceType == kAdvanceOnMove || fAdvanceType == kAdvanceAuto;
        }
        fLocalTime = 0.f;
        // The jump back skips the callbacks between end and start. The root animator is reset
        // after it, when the converter is already at 0.
        ISetConverterTime(0.f, true);
        IResetRootAnimator(avatar, time);
        ++fCurLoop;
        t = std::fmod(t, fLength);
    }

    overage = 0.f;
    fLocalTime = t;
    IApplyRoot(avatar, time);
    ISetConverterTime(t, false);
    return false;
}

bool voAnimStage::IMoveBackward(double time, float delta, float& overage, voArmatureMod* avatar) {
    if (fLocalTime <= 0.f && fRegressType == kRegressNone)
        return false;
    if (!fAnimInstance)
        return true;

    float t = fLocalTime + delta;
    if (voAnimTimeConvert* atc = fAnimInstance->GetTimeConvert())
        atc->Backwards();

    // With length 2.0, time 0.1 and delta -0.3, t is -0.2: with a loop to go back into the time
    // becomes 2.0 - 0.2 = 1.8, otherwise overage is -0.2.
    if (t < 0.f) {
        fLocalTime = 0.f;
        ISetConverterTime(0.f, false);
        IApplyRoot(avatar, time);
        const bool loopsLeft = fLoops == -1 || fCurLoop > 0;
        if (!loopsLeft || fLength <= 0.f) {
            overage = t;
            fDone = true;
            ISendNotify(kNotifyRegress, proEventData::kRegressPrevStage, avatar, fBrain);
            return fRegressType == kRegressAuto;
        }
        fLocalTime = fLength;
        ISetConverterTime(fLength, true);
        IResetRootAnimator(avatar, time);
        // Going back undoes loops counted on the way forward. An endless stage has none to undo,
        // so its count is put to 0 and cannot turn negative.
        fCurLoop = fLoops == -1 ? 0 : fCurLoop - 1;
        t = fLength - std::fmod(-t, fLength);
    }

    overage = 0.f;
    fLocalTime = t;
    ISetConverterTime(t, false);
    return false;
}

void voAnimStage::ISetConverterTime(float t, bool jump) {
    if (!fAnimInstance)
        return;
    if (voAnimTimeConvert* atc = fAnimInstance->GetTimeConvert())
        atc->SetCurrentAnimTime(t, jump);
}

void voAnimStage::IApplyRoot(voArmatureMod* avatar, double time) {
    if (!avatar)
        return;
    if (voAGModifier* root = avatar->GetRootAGMod(); root && root->IsEnabled())
        root->Apply(time);
}

void voAnimStage::IResetRootAnimator(voArmatureMod* avatar, double time) {
    if (!avatar)
        return;
    if (voMatrixDifferenceApp* root = avatar->GetRootAnimator())
        root->Reset(time);
}

// ---- Notifications --------------------------------------------------------------

void voAnimStage::ISendNotify(uint8_t notifyBit, int32_t event, voArmatureMod* avatar,
                              voArmatureBrain* brain) {
    if (!(fNotify & notifyBit))
        return;
    // Only a generic brain that holds this stage relays; anything else
    // drops the notification unsent.
    auto* generic = voAvBrainGeneric::ConvertNoRef(brain);
    if (!generic)
        return;
    // The event names the stage by its position in the brain's list, so a stage outside that list
    // has no number to report.
    const int32_t index = generic->GetStageNum(this);
    if (index < 0)
        return;

    crRef<voNotifyMsg> msg(new voNotifyMsg, crStealRef);
    // Serves twice: as the sender when no trigger is set, and as the key in the event in either
    // case. It stays empty when the avatar has no target.
    const voKey avatarKey =
        avatar && avatar->GetTarget(0) ? avatar->GetTarget(0)->GetKey() : voKey();
    msg->SetSender(fMod ? fModKey : avatarKey);
    msg->SetBCastFlag(voMessage::kNetPropagate);
    msg->SetBCastFlag(voMessage::kLocalPropagate);
    if (fMod) {
        bool netProp = fModNetProp, netForce = fModNetForce;
        if (const auto* trigger =
                voMultistageBehMod::ConvertNoRef(fModKey ? fModKey->ObjectIsLoaded() : nullptr)) {
            netProp = trigger->NetProp();
            netForce = trigger->NetForce();
        }
        // Overrides the flag set above, so the trigger decides about network propagation; force is
        // only added when asked for.
        msg->SetBCastFlag(voMessage::kNetPropagate, netProp);
        if (netForce)
            msg->SetBCastFlag(voMessage::kNetForce);
    } else {
        msg->SetBCastFlag(voMessage::kNetPropagate, false);
        msg->SetBCastFlag(voMessage::kNetForce, false);
    }
    msg->AddMultiStageEvent(index, event, avatarKey);
    // The brain takes the message's reference when it sends it.
    msg->Ref();
    // A relay that returns false has not taken the extra reference, so it is given back here; msg
    // drops its own at the end of the scope.
    if (!generic->RelayNotifyMsg(msg.Get()))
        msg->UnRef();
}

// ---- Debug ----------------------------------------------------------------------

void voAnimStage::DumpDebug(bool isCurrent, int& x, int& y, int lineHeight,
                            voDebugText& debugText) {
    ST::string line = fAnimName;
    // Shown only for stages that repeat; an endless one reads like loop(3/-1).
    if (fLoops != 0)
        line += ST::format(" loop({}/{})", fCurLoop, fLoops);
    line += ST::format(" time: ({.2f}/{.2f})", fLocalTime, fLength);

    uint32_t color = 0xFFFFFF00; // yellow: no animation
    // The current stage is green even when it has no animation.
    if (isCurrent)
        color = 0xFF00FF00;
    else if (fAnimInstance)
        color = voDebugText::kColorWhite;
    debugText.DrawString(static_cast<uint16_t>(x), static_cast<uint16_t>(y), line, color,
                         voDebugText::kStylePlain);
    y += lineHeight;
}

// ---- Records --------------------------------------------------------------------

void voAnimStage::Read(crStream* stream, crResMgr*) {
    crCheckedReader in(stream);
    // Set first and cleared on the last line, so each early return counts as a refusal. The values
    // go into locals until all are checked, so a refused record changes no rule.
    fReadRefused = true;
    ST::string name;
    uint8_t notify = 0, doAdvance = 0, doRegress = 0;
    uint32_t forward = 0, back = 0, advance = 0, regress = 0, loops = 0, advanceTo = 0,
             regressTo = 0;
    if (!in.SafeString(&name, ST::check_validity) || !in.Byte(&notify) || !in.LE32(&forward) ||
        !in.LE32(&back) || !in.LE32(&advance) || !in.LE32(&regress) || !in.LE32(&loops) ||
        !in.Byte(&doAdvance) || !in.LE32(&advanceTo) || !in.Byte(&doRegress) ||
        !in.LE32(&regressTo)) {
        voStatusLog::RefuseRecord(ClassName(), "stage record cut short or not valid");
        return;
    }
    // Each Max is the first value past the known rules. The test precedes the casts, as an unknown
    // number would otherwise land in the enum fields and match none of the movers' comparisons.
    if (forward >= kForwardMax || back >= kBackMax || advance >= kAdvanceMax ||
        regress >= kRegressMax) {
        voStatusLog::RefuseRecord(ClassName(), "stage record holds an unknown stage rule");
        return;
    }
    fAnimName = name;
    fNotify = notify;
    fForwardType = static_cast<ForwardType>(forward);
    fBackType = static_cast<BackType>(back);
    fAdvanceType = static_cast<AdvanceType>(advance);
    fRegressType = static_cast<RegressType>(regress);
    // An endless stage's -1 is stored as 0xFFFFFFFF and becomes -1 again through this cast.
    fLoops = static_cast<int32_t>(loops);
    fDoAdvanceTo = doAdvance != 0;
    fAdvanceTo = advanceTo;
    fDoRegressTo = doRegress != 0;
    fRegressTo = regressTo;
    fReadRefused = false;
}

void voAnimStage::Write(crStream* stream, crResMgr*) {
    // Order and widths must match Read field by field, since nothing in the record marks its
    // fields. The trigger and fReverseOnIdle are not written.
    stream->WriteSafeString(fAnimName);
    stream->WriteByte(fNotify);
    stream->WriteLE32(static_cast<uint32_t>(fForwardType));
    stream->WriteLE32(static_cast<uint32_t>(fBackType));
    stream->WriteLE32(static_cast<uint32_t>(fAdvanceType));
    stream->WriteLE32(static_cast<uint32_t>(fRegressType));
    stream->WriteLE32(static_cast<uint32_t>(fLoops));
    stream->WriteBool(fDoAdvanceTo);
    stream->WriteLE32(fAdvanceTo);
    stream->WriteBool(fDoRegressTo);
    stream->WriteLE32(fRegressTo);
}

void voAnimStage::SaveAux(crStream* stream, crResMgr*) {
    // LoadAux reads these in the same order. The sent bits are not saved.
    stream->WriteLEFloat(fLocalTime);
    stream->WriteLEFloat(fLength);
    stream->WriteLE32(static_cast<uint32_t>(fCurLoop));
    stream->WriteBool(fAttached);
}

bool voAnimStage::LoadAux(crStream* stream, crResMgr*, double) {
    crCheckedReader in(stream);
    float localTime = 0.f, length = 0.f;
    uint32_t curLoop = 0;
    uint8_t attached = 0;
    // All four values are read before any is stored, so a refused state leaves the stage as it
    // was.
    if (!in.Float(&localTime) || !in.Float(&length) || !in.LE32(&curLoop) || !in.Byte(&attached)) {
        voStatusLog::RefuseRecord(ClassName(), "stage state cut short");
        return false;
    }
    // The times become the animation's time; a value that is no number
    // would carry into the bones.
    if (!std::isfinite(localTime) || !std::isfinite(length)) {
        voStatusLog::RefuseRecord(ClassName(), "a stage time that is no number");
        return false;
    }
    fLocalTime = localTime;
    fLength = length;
    fCurLoop = static_cast<int32_t>(curLoop);
    // Only the flag is restored; it takes an Attach to bind the animation itself.
    fAttached = attached != 0;
    return true;
}
