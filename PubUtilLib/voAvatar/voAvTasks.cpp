/*
 * Carries out the avatar tasks through one cycle: Start prepares the avatar and returns false to
 * be asked again, and Process runs per frame until it returns false. State set in Start, such as a
 * kept instance, a target time or a frame counter, tells Process what is left to do. Tasks that
 * limit the player's input or switch physics off undo it in their last pass, while LeaveAge covers
 * an avatar that goes away sooner. The animation and brain tasks also read and write records; the
 * slide and the one-shot work out their goal or animation when they start.
 */
#include "voAvatar/voAvTasks.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvatarMgr.h"
#include "voDebugText.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voOneShotMsg.h"
#include "voNestedCreatable.h"
#include "voStatusLog/voStatusLog.h"

// ---- voAvAnimTask -----------------------------------------------------------------

bool voAvAnimTask::Start(voArmatureMod* avatar, voArmatureBrain*, double, float) {
    if (!avatar)
        return false;
    // A detaching task only begins the fade here. When the animation is not on the avatar,
    // fAnimInstance stays null and the first Process ends the task.
    if (!fAttach) {
        fAnimInstance = avatar->FindAnimInstance(fAnimName);
        if (fAnimInstance)
            fAnimInstance->Fade(0.f, fFadeSpeed);
        return true;
    }

    voAGAnimInstance* instance = avatar->FindAnimInstance(fAnimName);
    if (instance) {
        // An animation already on the avatar is reused, so a second task for the same name changes
        // its blend instead of attaching another copy.
        instance->SetBlend(fInitialBlend);
    } else {
        // Not loaded yet: the task keeps its place and asks again next frame.
        voAGAnim* anim = voAGAnim::FindAnim(fAnimName);
        if (!anim)
            return false;
        instance = avatar->AttachAnimationBlended(anim, fInitialBlend, 0xFFFF, false);
        if (!instance)
            return false;
    }

    voAnimTimeConvert* atc = instance->GetTimeConvert();
    if (fStart && atc)
        atc->Start(1.0);
    // Zero means "leave the time alone", so a record cannot ask for a jump to time 0.
    if (fSetTime > 0.f && atc)
        instance->SetCurrentTime(fSetTime, true);
    // Only an upward fade is started. With initial 0 and target 1 the animation fades in; with
    // initial 1 and target 0.5 it stays at 1.
    if (fTargetBlend > fInitialBlend)
        instance->Fade(fTargetBlend, fFadeSpeed);
    // Loop records the state change at the current time itself.
    if (atc)
        atc->Loop(fLoop);
    return true;
}

bool voAvAnimTask::Process(voArmatureMod* avatar, voArmatureBrain*, double, float) {
    // An attaching task has nothing left to do after Start, so it ends here on its first pass; a
    // fade it began goes on without it.
    if (fAttach || !fAnimInstance)
        return false;
    // The fade counts as done below a blend of 0.1, not at exactly 0: at 0.12 the task waits
    // another frame, at 0.09 it detaches the animation and ends.
    if (fAnimInstance->GetBlend() < 0.1f) {
        if (avatar)
            avatar->DetachAnimation(fAnimInstance);
        fAnimInstance = nullptr;
        return false;
    }
    return true;
}

void voAvAnimTask::LeaveAge(voArmatureMod* avatar) {
    // An attaching task leaves its animation on the avatar; only an unfinished fade-out is
    // completed here, by detaching at once.
    if (fAttach || !avatar)
        return;
    // Looked up again: the instance kept from Start may already be gone.
    if (voAGAnimInstance* instance = avatar->FindAnimInstance(fAnimName))
        avatar->DetachAnimation(instance);
    fAnimInstance = nullptr;
}

void voAvAnimTask::Read(crStream* stream, crResMgr*) {
    // Everything is read into locals first and copied only after the last byte has arrived, so a
    // refused record leaves the task's fields as they were.
    crCheckedReader in(stream);
    ST::string name;
    float initial = 0.f, target = 0.f, speed = 0.f, setTime = 0.f;
    uint8_t start = 0, loop = 0, attach = 0;
    if (!in.SafeString(&name, ST::check_validity) || !in.Float(&initial) || !in.Float(&target) ||
        !in.Float(&speed) || !in.Float(&setTime) || !in.Byte(&start) || !in.Byte(&loop) ||
        !in.Byte(&attach)) {
        voStatusLog::RefuseRecord(ClassName(), "animation task record cut short or not valid");
        return;
    }
    fAnimName = name;
    fInitialBlend = initial;
    fTargetBlend = target;
    fFadeSpeed = speed;
    fSetTime = setTime;
    fStart = start != 0;
    fLoop = loop != 0;
    fAttach = attach != 0;
}

void voAvAnimTask::Write(crStream* stream, crResMgr*) {
    // The order and widths here must match Read field for field, since the record carries no tags
    // to tell its values apart.
    stream->WriteSafeString(fAnimName);
    stream->WriteLEFloat(fInitialBlend);
    stream->WriteLEFloat(fTargetBlend);
    stream->WriteLEFloat(fFadeSpeed);
    stream->WriteLEFloat(fSetTime);
    stream->WriteBool(fStart);
    stream->WriteBool(fLoop);
    stream->WriteBool(fAttach);
}

// ---- voAvTaskBrain ----------------------------------------------------------------

voAvTaskBrain::~voAvTaskBrain() {
    // Never started: the brain was never handed to an armature.
    if (fBrain)
        fBrain->UnRef();
}

bool voAvTaskBrain::Start(voArmatureMod* avatar, voArmatureBrain*, double, float) {
    // With no avatar the brain is neither pushed nor dropped: fBrain keeps its reference and the
    // destructor releases it.
    if (!avatar)
        return true;
    if (fBrain)
        avatar->PushBrain(fBrain);
    else
        avatar->PopAndRetireBrain(); // the popped brain may be the one running this task
    fBrain = nullptr;                // the armature owns a pushed brain from now on
    return true;
}

void voAvTaskBrain::Finish(voArmatureMod*, voArmatureBrain*, double, float) {}

void voAvTaskBrain::DumpDebug(const char*, int& x, int& y, int lineHeight, voDebugText& debugText) {
    debugText.DrawString(static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                         fBrain ? "Brain task -- Push New Brain."
                                : "Brain task -- Pop Current Brain.");
    y += lineHeight;
}

void voAvTaskBrain::Read(crStream* stream, crResMgr* mgr) {
    // The brain held so far is released before the new one is read, so reading twice into one task
    // does not leak. A null fBrain afterwards makes Start pop instead of push.
    if (fBrain)
        fBrain->UnRef();
    fBrain = nullptr;
    voCreatable* brain = nullptr;
    if (!voReadNestedCreatableAs(stream, mgr, ClassName(), voArmatureBrainIDX, &brain))
        return;
    fBrain = static_cast<voArmatureBrain*>(brain);
}

void voAvTaskBrain::Write(crStream* stream, crResMgr* mgr) {
    mgr->WriteCreatable(stream, fBrain);
}

// ---- voAvSeekTask -----------------------------------------------------------------

void voAvSeekGoal(const voArmatureMod* avatar, const voSceneObject* seekObject, voAvAlignment align,
                  const ST::string& animName, crPoint3* pos, crQuat* rot) {
    // The object's placement starts in world space. If the avatar's controller is in a subworld,
    // it is then converted to that subworld's space, the one the controller's position is set in.
    crMatrix44 goal = seekObject->GetLocalToWorld();
    if (const voKey subworldKey = avatar->GetControllerSubworld()) {
        if (auto* subworld = voSceneObject::ConvertNoRef(subworldKey->ObjectIsLoaded()))
            goal = subworld->GetWorldToLocal() * goal;
    }
    if (align == kAlignHandleAnimEnd) {
        // Without that animation the handle goes to the seek object itself.
        if (voAGAnim* anim = avatar->FindCustomAnim(animName)) {
            crMatrix44 endToStart;
            endToStart.Reset();
            GetRelativeTransform(anim, 0.0, anim->GetEnd(), nullptr, &endToStart, "Handle");
            // Multiplying on the right applies the offset along the goal's own axes, not the
            // world's. If end-to-start is a pure move of 2 units backwards, the avatar is placed 2
            // units behind the object as the object faces, and playing the animation brings it
            // onto the object.
            goal = goal * endToStart;
        }
    }
    *pos = crPoint3(goal.GetTranslate());
    // Scale is stripped from a copy because a quaternion can hold only rotation; the position has
    // already been taken from the full matrix.
    crMatrix44 rotation = goal;
    rotation.RemoveScale();
    rot->SetFromMatrix(rotation);
    rot->Normalize();
}

bool voAvSeekTask::Start(voArmatureMod* avatar, voArmatureBrain* brain, double time,
                         float elapsed) {
    if (!avatar) {
        fCleanup = true;
        return true;
    }
    // Must be read before physics is switched off below: the clean-up pass restores this value, so
    // an avatar that had no physics before the slide does not gain it.
    fPhysicalAtStart = avatar->IsPhysicsEnabled();
    fTargetTime = time + fDuration;
    avatar->EnablePhysics(false, voArmatureModBase::kDisableReasonUnknown);
    if (voAvBrainHuman* human = voAvBrainHuman::ConvertNoRef(brain))
        human->IdleOnly(false);
    ILimitPlayersInput(avatar);

    voSceneObject* seekPoint = voSceneObject::FromLoadedKey(fTarget);
    // Physics and input have already been changed by now, so a seek point that is not loaded
    // cannot simply end the task. Setting fCleanup makes the next Process restore both without
    // moving the avatar.
    if (!seekPoint) {
        fCleanup = true;
        return true;
    }

    voAvSeekGoal(avatar, seekPoint, fAlign, fAnimName, &fTargetPosition, &fTargetRotation);

    // The first step of the slide belongs to the starting frame.
    Process(avatar, brain, time, elapsed);
    return true;
}

bool voAvSeekTask::Process(voArmatureMod* avatar, voArmatureBrain*, double time, float elapsed) {
    if (!avatar)
        return false;
    crPoint3 position;
    crQuat rotation(0.f, 0.f, 0.f, 1.f);
    avatar->GetPositionAndRotationSim(&position, &rotation);
    rotation.Normalize();

    // Clean-up is a pass of its own, after the frame that placed the avatar on the goal, so
    // physics comes back only once the avatar is at rest there.
    if (fCleanup) {
        avatar->EnablePhysics(fPhysicalAtStart, voArmatureModBase::kDisableReasonUnknown);
        // Leaving the age has given the input back already.
        if (ILimitsInput())
            IUndoLimitPlayersInput(avatar);
        return false;
    }

    // Time left after this frame. Below 0.01 seconds the avatar is put exactly on the goal, which
    // also keeps the division below away from zero.
    const double remaining = fTargetTime - time - elapsed;
    if (remaining < 0.01) {
        crQuat goalRot = fTargetRotation;
        goalRot.Normalize();
        avatar->SetPositionAndRotationSim(&fTargetPosition, &goalRot);
        fCleanup = true;
        return true;
    }

    // The share of the remaining way to cover now, which gives an even speed. With 0.25 seconds in
    // all and frames of 0.05, the remaining times are 0.20, 0.15, 0.10 and 0.05, so t is 1/4, 1/3,
    // 1/2 and 1: each step covers a quarter of the whole distance.
    const float t = static_cast<float>(elapsed / remaining);
    const crPoint3 next(position.fX + (fTargetPosition.fX - position.fX) * t,
                        position.fY + (fTargetPosition.fY - position.fY) * t,
                        position.fZ + (fTargetPosition.fZ - position.fZ) * t);
    crQuat nextRot;
    nextRot.SetFromSlerp(rotation, fTargetRotation, t);
    nextRot.Normalize();
    avatar->SetPositionAndRotationSim(&next, &nextRot);
    return true;
}

void voAvSeekTask::LeaveAge(voArmatureMod*) {
    fTarget = voKey();
    fCleanup = true;
    // The task may never run again (its avatar unloads with the age), so
    // the player's input is given back now rather than at the clean-up.
    IReleaseInputLimits();
}

// ---- voAvOneShotTask --------------------------------------------------------------

voAvOneShotTask::voAvOneShotTask(const ST::string& animName, bool drivable, bool reversible,
                                 voOneShotCallbacks* callbacks)
    : fAnimName(animName), fMoveHandle(true), fDrivable(drivable), fReversible(reversible),
      fEnablePhysicsAtEnd(true), fCallbacks(callbacks) {
    // The task takes its own reference because the message that brought the callbacks may be gone
    // before the task starts. Start or the destructor gives it back.
    if (fCallbacks)
        fCallbacks->Ref();
}

voAvOneShotTask::voAvOneShotTask(const voAvOneShotMsg* msg)
    : voAvOneShotTask(msg->fAnimName, msg->fDrivable, msg->fReversible, msg->GetCallbacks()) {}

voAvOneShotTask::~voAvOneShotTask() {
    if (fCallbacks)
        fCallbacks->UnRef();
}

bool voAvOneShotTask::Start(voArmatureMod* avatar, voArmatureBrain*, double time, float elapsed) {
    // A task told to leave the age before its turn does nothing here, and with no instance its
    // first Process ends it.
    if (fIgnore || !avatar)
        return true;

    voAGAnim* anim = voAGAnim::FindAnim(fAnimName);
    voAGAnimInstance* instance =
        anim ? avatar->AttachAnimationBlended(anim, 0.f, 0xFFFF, false) : nullptr;
    if (!instance) {
        fAnimInstance = nullptr;
        fDetachAnimation = true;
        // The avatar log, when there is one, keeps the debug line.
        voAvatarMgr* mgr = voAvatarMgr::GetInstance();
        if (mgr && mgr->GetLog())
            mgr->GetLog()->AddLine(
                ST::format("Oneshot: Can't find animation <{}>; all bets are off.", fAnimName));
        return true;
    }
    fAnimInstance = instance;
    fDetachAnimation = true;
    voAnimTimeConvert* atc = instance->GetTimeConvert();

    // Physics is turned back on at the end only if it was on before and this task turns it off.
    // The callback does so when the animation stops, so this test must come before the
    // EnablePhysics(false) below.
    if (avatar->IsPhysicsEnabled()) {
        fEnablePhysicsAtEnd = fDisablePhysics;
        if (fEnablePhysicsAtEnd && atc) {
            auto* enable =
                new voAvatarPhysicsEnableCallbackMsg(avatar->GetKey(), voEventCallbackMsg::kStop);
            atc->AddCallback(enable);
            enable->UnRef();
        }
    } else {
        fEnablePhysicsAtEnd = false;
    }

    if (fCallbacks) {
        // Marker times come from this kind of animation only. For any other kind the callbacks are
        // released below without being registered.
        if (auto* atcAnim = voATCAnim::ConvertNoRef(anim)) {
            auto* cmd = new voAnimCmdMsg;
            cmd->SetCmd(voAnimCmdMsg::kAddCallbacks);
            for (size_t i = 0; i < fCallbacks->GetNumCallbacks(); ++i) {
                const auto& entry = fCallbacks->GetCallback(i);
                auto* cb = new voEventCallbackMsg(entry.fReceiver, voEventCallbackMsg::kStop, 0,
                                                  0.f, 0, entry.fUser);
                // An entry without a marker keeps the kStop event and fires when the animation
                // stops; one with a marker fires as playback reaches that marker's time.
                if (!entry.fMarker.empty()) {
                    cb->SetEvent(voEventCallbackMsg::kTime);
                    cb->SetEventTime(atcAnim->GetMarker(entry.fMarker));
                }
                cmd->AddCallback(cb);
                cb->UnRef();
            }
            instance->HandleCmd(cmd);
            cmd->UnRef();
        }
        fCallbacks->UnRef();
        fCallbacks = nullptr;
    }

    instance->SetBlend(1.f);
    if (atc) {
        atc->SetSpeed(1.f, 0.f);
        if (fBackwards)
            atc->Backwards();
        if (fDisableLooping)
            atc->Loop(false);
        // Backwards play begins at the end of the animation and Process later finishes it at the
        // start. The place is set before the converter is started, so playback runs from there.
        instance->SetCurrentTime(fBackwards ? anim->GetEnd() : anim->GetStart(), true);
        atc->Start(time);
    }

    // Counts only passes after the animation has stopped: the first takes it from 2 to 1 and holds
    // the pose, the second reaches 0 and ends the task.
    fWaitFrames = 2;
    if (fDisablePhysics)
        avatar->EnablePhysics(false, voArmatureModBase::kDisableReasonUnknown);
    ILimitPlayersInput(avatar);
    if (voArmatureBrain::IsLocalAvatar(avatar))
        voArmatureBrain::SendLocalCameraCommand(voCameraMsg::kResponderSetThirdPerson);

    // Only an animation with a "Handle" channel moves the avatar itself. The root animator is
    // reset to the current time before it is enabled, so that movement is measured from here and
    // not from an earlier animation.
    fMoveHandle = false;
    for (size_t i = 0; i < anim->GetApplicatorCount(); ++i) {
        if (anim->GetChannelName(i) == "Handle")
            fMoveHandle = true;
    }
    if (fMoveHandle) {
        if (voMatrixDifferenceApp* root = avatar->GetRootAnimator()) {
            root->Reset(time);
            root->Enable(true);
        }
    }
    // Applied at once so that the starting frame already shows the first pose.
    avatar->ApplyAnimations(time, elapsed);
    return true;
}

bool voAvOneShotTask::Process(voArmatureMod* avatar, voArmatureBrain* brain, double time,
                              float elapsed) {
    if (!avatar)
        return false;
    avatar->ApplyAnimations(time, elapsed);
    if (!fAnimInstance)
        return false;
    voAnimTimeConvert* atc = fAnimInstance->GetTimeConvert();
    // Without a converter the animation never stops on its own.
    if (!atc || !atc->IsStopped())
        return true;

    voAGAnim* anim = fAnimInstance->GetAnimation();
    // Not a jump: callbacks crossed on the way fire.
    fAnimInstance->SetCurrentTime(fBackwards ? anim->GetStart() : anim->GetEnd(), false);
    avatar->ApplyAnimations(time, elapsed);

    if (--fWaitFrames != 0)
        return true;

    // The instance is dropped only after the held passes. Root movement, idle state, player input
    // and camera are then handed back in this same pass, since returning false ends the task.
    avatar->DetachAnimation(fAnimInstance);
    fAnimInstance = nullptr;
    if (voMatrixDifferenceApp* root = avatar->GetRootAnimator())
        root->Enable(false);
    if (voAvBrainHuman* human = voAvBrainHuman::ConvertNoRef(brain))
        human->ResetIdle();
    IUndoLimitPlayersInput(avatar);
    if (voArmatureBrain::IsLocalAvatar(avatar))
        voArmatureBrain::SendLocalCameraCommand(voCameraMsg::kResponderUndoThirdPerson);
    return false;
}

void voAvOneShotTask::LeaveAge(voArmatureMod* avatar) {
    // Stopping the converter means a later Process finds the animation finished instead of waiting
    // for it to play out.
    if (fAnimInstance && fAnimInstance->GetTimeConvert())
        fAnimInstance->GetTimeConvert()->Stop();
    if (avatar && fEnablePhysicsAtEnd)
        avatar->EnablePhysics(true, voArmatureModBase::kDisableReasonUnknown);
    IUndoLimitPlayersInput(avatar);
    fIgnore = true;
}
