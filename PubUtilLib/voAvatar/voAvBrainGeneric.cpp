/*
 * Plays a list of animation stages on an avatar as a small state machine. Apply moves fMode from
 * entering through fading in, normal play, exit and fading out to abort, and returns false when
 * the brain should leave the stack. Messages switch stages at once, or set kExit and let a later
 * Apply carry out the ending. Activate attaches the current stage before the first Apply, and
 * Deactivate undoes the input, camera and physics changes. The coop brain adds a list of
 * recipients and a click to accept, and both brains read and write their records field by field in
 * one fixed order.
 */
#include "voAvatar/voAvBrainGeneric.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnTimer/crTimer.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voHumanBehaviors.h"
#include "voDebugText.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voMessage/voAvCoopMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voNestedCreatable.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

#include <cmath>

#include <utility>

namespace {

// Sends a held message once: the field gives up its reference.
void ISendOnce(voMessage*& msg) {
    if (!msg)
        return;
    voMessage* send = msg;
    // The field is emptied before Send, so code reached from inside Send finds no message to send
    // twice, and the destructor does not release one that has already gone.
    msg = nullptr;
    send->Send();
}

} // namespace

// ---- voAvBrainGeneric -----------------------------------------------------------

voAvBrainGeneric::voAvBrainGeneric(voAnimStageVec stages, voMessage* startMessage,
                                   voMessage* endMessage, const voKey& recipient,
                                   uint32_t exitFlags, float fadeIn, float fadeOut,
                                   MoveMode moveMode)
    : fRecipient(recipient), fStages(std::move(stages)), fExitFlags(exitFlags),
      fStartMessage(startMessage), fEndMessage(endMessage), fFadeIn(fadeIn), fFadeOut(fadeOut),
      fMoveMode(moveMode) {}

// A message still held here was never sent, since sending empties its field; its reference is
// given up now.
voAvBrainGeneric::~voAvBrainGeneric() {
    IDeleteStages();
    if (fStartMessage)
        fStartMessage->UnRef();
    if (fEndMessage)
        fEndMessage->UnRef();
}

// Detaches a stage from the avatar before giving up its reference, because the brain cannot reach
// the stage afterwards. It also serves the readers, which call it to drop a half-read list.
void voAvBrainGeneric::IDeleteStages() {
    for (voAnimStage* stage : fStages) {
        if (!stage)
            continue;
        if (stage->GetIsAttached())
            IDetachStage(stage);
        stage->UnRef();
    }
    fStages.clear();
}

void voAvBrainGeneric::IDetachStage(voAnimStage* stage) {
    if (stage)
        stage->Detach(fAvMod);
}

int32_t voAvBrainGeneric::GetStageNum(const voAnimStage* stage) const {
    for (size_t i = 0; i < fStages.size(); ++i) {
        if (fStages[i] == stage)
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool voAvBrainGeneric::IIsLocalAvatar() const {
    return IsLocalAvatar(fAvMod);
}

// ---- The brain stack's hooks ----------------------------------------------------

void voAvBrainGeneric::Activate(voArmatureModBase* armature) {
    voArmatureBrain::Activate(armature);
    // Without stages there is nothing to play, so the start message stays unsent and physics and
    // input stay as they were.
    if (fStages.empty())
        return;

    if (fType == kEmote && fAvMod)
        fAvMod->IFireBehaviorNotify(voHBehavior::kBehaviorTypeEmote, true);

    if (fMoveMode == kMoveAbsolute || fMoveMode == kMoveRelative)
        armature->EnablePhysics(false, voArmatureModBase::kDisableReasonKinematic);

    if (voAnimStage* stage = GetCurStage()) {
        // With a fade the stage starts at weight 0 and Apply raises it; without one it starts at
        // full weight. A fFadeIn of 0.5 gives 0, and a fFadeIn of 0 gives 1.
        const float blend = fFadeIn > 0.f ? 0.f : 1.f;
        if (stage->Attach(fAvMod, this, blend, crTimer::GetSysSeconds())) {
            // The start message goes out after the stage has attached, so its receivers are not
            // told of a behaviour that failed to start. A second activation finds the field empty
            // and sends nothing.
            ISendOnce(fStartMessage);
            if (IIsLocalAvatar())
                SendLocalCameraCommand(voCameraMsg::kResponderSetThirdPerson);
        }
    }

    if (fType == kLadder && IIsLocalAvatar()) {
        if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance())
            input->SetLadderMode();
    }
    if (fReverseFBControlsOnRelease && fAvMod)
        fAvMod->SetReverseFBOnIdle(true);
}

void voAvBrainGeneric::Deactivate() {
    ISendOnce(fEndMessage);
    // A brain removed in the middle of normal play has not passed through kExit, so its root
    // motion is stopped here.
    if (fMode != kAbort)
        IExitMoveMode();
    if (fArmature && (fMoveMode == kMoveAbsolute || fMoveMode == kMoveRelative))
        fArmature->EnablePhysics(true, voArmatureModBase::kDisableReasonKinematic);
    if (fType == kLadder && IIsLocalAvatar()) {
        if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance())
            input->ISetBasicMode();
    }
    if (fReverseFBControlsOnRelease && fAvMod)
        fAvMod->SetReverseFBOnIdle(false);
    if (IIsLocalAvatar())
        SendLocalCameraCommand(voCameraMsg::kResponderUndoThirdPerson);
}

// Ends what the move mode started: root motion stops in relative mode, and with no fade-out the
// human brain's idle is reset at once. It can run more than once for the same exit, from Apply and
// again from Deactivate.
void voAvBrainGeneric::IExitMoveMode() {
    if (!fAvMod)
        return;
    if (fMoveMode == kMoveRelative) {
        if (voMatrixDifferenceApp* root = fAvMod->GetRootAnimator())
            root->Enable(false);
    }
    if (fFadeOut == 0.f) {
        // The cast relies on the lookup being made by this very class index; a null result stays
        // null and is skipped.
        if (auto* human =
                static_cast<voAvBrainHuman*>(fAvMod->FindBrainByClass(voAvBrainHuman::Index())))
            human->ResetIdle();
    }
}

// Skips the fade-out: kAbort makes the next Apply return false, and it keeps Deactivate from
// leaving the move mode a second time.
bool voAvBrainGeneric::LeaveAge() {
    IExitMoveMode();
    fMode = kAbort;
    return true;
}

// Does the work of one mode per call. With a fade-in of 0.5 the first call starts the fade, later
// calls wait for full blend, and only then do calls advance the stage. With no fade, entering and
// fading in still take one call each.
bool voAvBrainGeneric::Apply(double time, float elapsed) {
    bool stay = true;
    // These three are looked up for the stage that is current on entry. After ISwitchStages they
    // may belong to the old stage, so code added below the switch must fetch them again.
    voAnimStage* stage = GetCurStage();
    voAGAnimInstance* inst = stage ? stage->GetAnimInstance() : nullptr;
    voMatrixDifferenceApp* root = fAvMod ? fAvMod->GetRootAnimator() : nullptr;

    switch (fMode) {
    case kEntering:
        // With a fade, root motion waits until kFadingIn sees full blend; without one it starts
        // here.
        if (fFadeIn != 0.f) {
            if (inst)
                inst->Fade(1.f, fFadeIn);
        } else if (fMoveMode == kMoveRelative && root) {
            root->Enable(true);
            root->Reset(time);
        }
        fMode = kFadingIn;
        break;

    case kFadingIn:
        // A missing animation instance counts as fully faded in, otherwise the brain would wait in
        // this mode for ever.
        if (!inst || inst->GetBlend() >= 1.f) {
            if (fMoveMode == kMoveRelative && root) {
                root->Enable(true);
                root->Reset(time);
            }
            fMode = kNormal;
        }
        break;

    case kNormal: {
        if (!stage) {
            stay = false;
            break;
        }
        bool fwdKey = false, backKey = false;
        if (fAvMod && !fAvMod->GetMoveFlags().Empty()) {
            fwdKey = fAvMod->GetInputFlag(B_CONTROL_MOVE_FORWARD);
            backKey = fAvMod->GetInputFlag(B_CONTROL_MOVE_BACKWARD);
            // On an inverted ladder the two keys trade places before the step is chosen, so the
            // rest of the case need not know about it.
            if (fReverseFBControlsOnRelease && fAvMod->GetInputFlag(B_CONTROL_LADDER_INVERTED))
                std::swap(fwdKey, backKey);
        }
        // The sign of step is the direction and zero leaves the stage where it is. Keys are tried
        // before automatic play. With elapsed 0.03 and a back key the stage accepts, step is -0.03
        // and fForward turns false, so a stage with automatic backward play carries on backward
        // after the key is released.
        float step = 0.f;
        if (stage->GetForwardType() == voAnimStage::kForwardKey && fwdKey) {
            fForward = true;
            step = elapsed;
        } else if (backKey && stage->GetBackType() == voAnimStage::kBackKey) {
            fForward = false;
            step = -elapsed;
        } else if (stage->GetForwardType() == voAnimStage::kForwardAuto && fForward) {
            step = elapsed;
        } else if (stage->GetBackType() == voAnimStage::kBackAuto && !fForward) {
            step = -elapsed;
        }

        float overage = 0.f;
        // A true result means the stage has been played out in the direction of step. Leaving the
        // last of three stages forward gives index 3 by simple counting, which is outside the list
        // and ends the brain; an index inside it switches stages.
        if (stage->MoveRelative(time, step, overage, fAvMod)) {
            const int32_t next =
                step > 0.f ? stage->GetNextStage(fCurStage) : stage->GetPrevStage(fCurStage);
            if (next < 0 || next >= static_cast<int32_t>(fStages.size()))
                fMode = kExit;
            else
                ISwitchStages(fCurStage, next, false, 0.f, time);
        }
        break;
    }

    case kExit:
        // With a fade, root motion stops as the fade begins, while the stage stays attached until
        // its weight reaches 0. With no instance there is nothing to fade, so the brain leaves in
        // this call.
        if (fFadeOut > 0.f) {
            if (inst) {
                inst->Fade(0.f, fFadeOut);
                IExitMoveMode();
                fMode = kFadingOut;
            } else {
                fMode = kAbort;
                stay = false;
            }
        } else {
            // Without a fade the stage goes now, but this call still returns true; the next one
            // finds kAbort and returns false.
            IDetachStage(stage);
            IExitMoveMode();
            fMode = kAbort;
        }
        break;

    case kFadingOut:
        // The exact comparison with 0 relies on the fade ending on its target value. A missing
        // instance counts as faded out.
        if (!inst || inst->GetBlend() == 0.f) {
            IDetachStage(stage);
            fMode = kAbort;
        }
        break;

    // kAbort ends up here, and so does any mode without a case of its own.
    default:
        stay = false;
        break;
    }

    voArmatureBrain::Apply(time, elapsed);
    return stay;
}

// Changes stage without a cross-fade: the old one is detached and the new one attached at full
// weight. Callers pass fCurStage as oldIndex. When both indices are equal the stage stays attached
// and only its time can change.
void voAvBrainGeneric::ISwitchStages(int32_t oldIndex, int32_t newIndex, bool setTime,
                                     float newTime, double worldTime) {
    const auto count = static_cast<int32_t>(fStages.size());
    // An index outside the list is ignored here; whether it should end the brain is for the caller
    // to decide beforehand.
    if (newIndex < 0 || newIndex >= count)
        return;
    if (oldIndex != newIndex) {
        voAnimStage* next = fStages[static_cast<size_t>(newIndex)];
        if (setTime)
            next->SetLocalTime(newTime);
        if (oldIndex >= 0 && oldIndex < count)
            IDetachStage(fStages[static_cast<size_t>(oldIndex)]);
        next->Attach(fAvMod, this, 1.f, worldTime);
        fCurStage = newIndex;
        if (fAvMod)
            fAvMod->DirtySynchState("Avatar", 0);
    }
    // fCurStage equals newIndex by now, in both the switched and the unchanged case, so it is
    // within the list.
    if (setTime)
        fStages[static_cast<size_t>(fCurStage)]->SetLocalTime(newTime);
    // Both a new stage and a jump in time break the run of the animation, so the root animator
    // starts over from worldTime.
    if (fMoveMode == kMoveRelative && fAvMod) {
        if (voMatrixDifferenceApp* root = fAvMod->GetRootAnimator())
            root->Reset(worldTime);
    }
}

// ---- Messages -------------------------------------------------------------------

bool voAvBrainGeneric::MsgReceive(voMessage* msg) {
    if (auto* gen = voAvBrainGenericMsg::ConvertNoRef(msg)) {
        // Another client moves the stages of the local player's behaviour
        // only when it speaks for the object the behaviour reports to: a
        // multistage behaviour whose script runs on one client (net force)
        // keeps every client's copy of the brain in step that way.
        const voKey recipient = GetRecipient();
        // The recipient must be set as well as equal, otherwise a message without a sender would
        // match a brain that reports to nobody.
        const bool fromDriver = recipient && gen->GetSender() == recipient;
        if (!fromDriver && IRefuseFromOtherClient(msg))
            return true;
        const double now = crTimer::GetSysSeconds();
        const auto count = static_cast<int32_t>(fStages.size());
        switch (gen->fType) {
        case voAvBrainGenericMsg::kNextStage:
            // Moving past the last stage ends the brain: from index 2 of 3 stages, 2 + 1 >= 3 sets
            // kExit.
            if (fCurStage + 1 >= count)
                fMode = kExit;
            else
                ISwitchStages(fCurStage, fCurStage + 1, gen->fSetTime, gen->fNewTime, now);
            break;
        case voAvBrainGenericMsg::kPrevStage:
            // Moving back from stage 0 ends the brain too. When a time is asked for, the earlier
            // stage starts at 0 and the message's own time is not used.
            if (fCurStage - 1 < 0)
                fMode = kExit;
            else
                ISwitchStages(fCurStage, fCurStage - 1, gen->fSetTime, 0.f, now);
            break;
        case voAvBrainGenericMsg::kGotoStage:
            // -1 is the request to end; any other index outside the list changes nothing.
            if (gen->fWhichStage == -1)
                fMode = kExit;
            else if (gen->fWhichStage >= 0 && gen->fWhichStage < count)
                ISwitchStages(fCurStage, gen->fWhichStage, gen->fSetTime, gen->fNewTime, now);
            break;
        default: // kSetLoopCount: not for a running brain
            break;
        }
        // The direction is taken on whatever became of the stage request, even when the index was
        // ignored.
        if (gen->fSetDirection)
            fForward = gen->fNewDirection;
        return true;
    }

    if (auto* task = voAvTaskMsg::ConvertNoRef(msg)) {
        // A task that IHandleTaskMsg declines falls through to the tests below. If handling it set
        // kExit, it is passed to the next brain there.
        if (IRefuseOtherClientsTask(task) || IHandleTaskMsg(task))
            return true;
    } else if (voControlEventMsg::ConvertNoRef(msg) && IRefuseFromOtherClient(msg)) {
        return true;
    } else if (voControlEventMsg::ConvertNoRef(msg) && (fExitFlags & kExitAnyInput)) {
        // The input that ends this brain is handed on at once, so the same key press can already
        // act in the next brain.
        fMode = kExit;
        voArmatureBrain* next = fArmature ? fArmature->GetNextBrain(this) : nullptr;
        return next ? next->MsgReceive(msg) : false;
    }

    // An ending brain takes no more messages for itself, including a task that has just caused the
    // ending.
    if (fMode == kExit) {
        voArmatureBrain* next = fArmature ? fArmature->GetNextBrain(this) : nullptr;
        return next ? next->MsgReceive(msg) : false;
    }
    if (voAvTaskMsg::ConvertNoRef(msg))
        return false; // refused: not queued here either
    return voArmatureBrain::MsgReceive(msg);
}

// Returns true when the task is dealt with here. False leaves it to MsgReceive, which offers it to
// the next brain if this one is now exiting and otherwise reports it as not taken.
bool voAvBrainGeneric::IHandleTaskMsg(voAvTaskMsg* msg) {
    voAvTask* task = voAvTask::ConvertNoRef(msg->GetTask<voCreatable>());
    if (auto* brainTask = voAvTaskBrain::ConvertNoRef(task)) {
        voArmatureBrain* pushed = brainTask->GetBrain();
        if (!pushed) {
            // A pop ends this brain; the task goes with its message.
            fMode = kExit;
            return true;
        }
        // The brain makes way: with kExit set and false returned, MsgReceive passes the same task
        // to the next brain.
        if (fExitFlags & kExitNewBrain) {
            fMode = kExit;
            return false;
        }
        if (auto* generic = voAvBrainGeneric::ConvertNoRef(pushed)) {
            const auto theirs = generic->GetBodyUsage();
            // An upper-body and a lower-body behaviour do not compete for the same limbs, so the
            // new one is queued here and this one keeps running. Two upper-body behaviours fail
            // this test.
            if ((fBodyUsage == voAGAnim::kBodyUpper && theirs == voAGAnim::kBodyLower) ||
                (fBodyUsage == voAGAnim::kBodyLower && theirs == voAGAnim::kBodyUpper)) {
                // The queue needs a reference of its own, because the message gives up its hold on
                // the task when it goes.
                task->Ref();
                QueueTask(task);
                return true;
            }
        }
        // A brain on its way out should not have a new one started through it, so the task is
        // queued with the next brain instead.
        if (fMode == kFadingOut || fMode == kExit) {
            if (voArmatureBrain* next = fArmature ? fArmature->GetNextBrain(this) : nullptr) {
                task->Ref();
                next->QueueTask(task);
                return true;
            }
        }
        return false;
    }
    // Any task that pushes or pops no brain arrives here. With the flag set it ends this behaviour
    // and then travels on to the next brain.
    if (fExitFlags & kExitAnyTask)
        fMode = kExit;
    return false;
}

// On false the message has not been sent and stays with the caller.
bool voAvBrainGeneric::RelayNotifyMsg(voNotifyMsg* msg) {
    if (!fRecipient)
        return false;
    msg->AddReceiver(fRecipient);
    msg->Send();
    return true;
}

// ---- Debug ----------------------------------------------------------------------

void voAvBrainGeneric::DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& debugText) {
    debugText.DrawString(static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                         "Brain type: Generic AKA Multistage");
    y += lineHeight;
    for (size_t i = 0; i < fStages.size(); ++i) {
        if (fStages[i])
            fStages[i]->DumpDebug(static_cast<int32_t>(i) == fCurStage, x, y, lineHeight,
                                  debugText);
    }
}

// ---- Records --------------------------------------------------------------------

void voAvBrainGeneric::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadGeneric(stream, mgr))
        IDeleteStages();
}

// The settings that follow the stages, read before any is taken on.
struct voAvBrainGeneric::RecordSettings {
    // The fields keep the raw unsigned form of the stream so that they can be checked before being
    // cast. A stage index written as -1 reads as a huge number and fails the test against the
    // stage count.
    uint32_t fCurStage = 0;
    uint32_t fType = 0;
    uint32_t fExitFlags = 0;
    uint8_t fMode = 0;
    uint8_t fForward = 0;
    float fFadeIn = 0.f;
    float fFadeOut = 0.f;
    uint8_t fMoveMode = 0;
    uint8_t fBodyUsage = 0;
};

// The steps follow the order of the stream and stop at the first failure, since the position of
// every later field depends on the earlier ones.
bool voAvBrainGeneric::IReadGeneric(crStream* stream, crResMgr* mgr) {
    uint32_t count = 0;
    RecordSettings settings;
    return IReadPlaceholder(stream, mgr) && IReadStages(stream, mgr, &count) &&
           IReadModes(stream, mgr, &settings) && IReadFades(stream, mgr, &settings) &&
           ITakeSettings(settings, count);
}

bool voAvBrainGeneric::IRefuseRecord(const char* reason) const {
    voStatusLog::RefuseRecord(ClassName(), reason);
    return false;
}

bool voAvBrainGeneric::IReadPlaceholder(crStream* stream, crResMgr* mgr) {
    // The placeholder of the base brain: u32, a key behind a flag byte, 16
    // bytes (skipped with the stage count).
    crCheckedReader in(stream);
    uint32_t word = 0;
    uint8_t flag = 0;
    if (!in.LE32(&word) || !in.Byte(&flag))
        return IRefuseRecord("brain record cut short");
    // The key is read for its length alone and dropped; without this the fields after it would be
    // read from the wrong place.
    if (flag != 0)
        mgr->ReadKey(stream);
    return true;
}

// The smallest stage takes 57 bytes, so a count of 100 needs at least 5700 bytes to be left. This
// is tested before the loop creates anything.
bool voAvBrainGeneric::IReadStages(crStream* stream, crResMgr* mgr, uint32_t* count) {
    crCheckedReader in(stream);
    // A stage takes at least its class index, a safe string's length word
    // and 40 bytes of rules, and 13 bytes of running state.
    if (!in.Skip(16) || !in.LE32(count) || !in.Fits(*count, 2 + 2 + 40 + 13))
        return IRefuseRecord("stage count longer than the record");
    for (uint32_t i = 0; i < *count; ++i) {
        voCreatable* cre = nullptr;
        if (!voReadNestedCreatable(stream, mgr, ClassName(), &cre))
            return false;
        voAnimStage* stage = voAnimStage::ConvertNoRef(cre);
        if (!stage) {
            // An object of another class never enters fStages, so nothing else would release it.
            if (cre)
                cre->UnRef();
            return IRefuseRecord("an entry of the stage list is no stage");
        }
        // The stage joins the list before its result is tested, so that IDeleteStages also
        // releases one whose reading failed.
        fStages.push_back(stage);
        // The stage wrote its own line; what follows it cannot be trusted.
        if (stage->ReadRefused() || !stage->LoadAux(stream, mgr, 0.0))
            return false;
    }
    return true;
}

bool voAvBrainGeneric::IReadModes(crStream* stream, crResMgr* mgr, RecordSettings* settings) {
    crCheckedReader in(stream);
    uint8_t hasStart = 0, hasEnd = 0;
    if (!in.LE32(&settings->fCurStage) || !in.LE32(&settings->fType) ||
        !in.LE32(&settings->fExitFlags) || !in.Byte(&settings->fMode) ||
        !in.Byte(&settings->fForward) || !in.Byte(&hasStart))
        return IRefuseRecord("brain record cut short");
    voCreatable* start = nullptr;
    if (hasStart && !voReadNestedCreatableAs(stream, mgr, ClassName(), voMessage::Index(), &start))
        return false;
    // Stored before anything further is read, so the message has an owner if the record breaks off
    // later.
    fStartMessage = voMessage::ConvertNoRef(start);
    if (!in.Byte(&hasEnd))
        return IRefuseRecord("brain record cut short");
    voCreatable* end = nullptr;
    if (hasEnd && !voReadNestedCreatableAs(stream, mgr, ClassName(), voMessage::Index(), &end))
        return false;
    fEndMessage = voMessage::ConvertNoRef(end);
    return true;
}

bool voAvBrainGeneric::IReadFades(crStream* stream, crResMgr* mgr, RecordSettings* settings) {
    crCheckedReader in(stream);
    if (!in.Float(&settings->fFadeIn) || !in.Float(&settings->fFadeOut) ||
        !in.Byte(&settings->fMoveMode) || !in.Byte(&settings->fBodyUsage))
        return IRefuseRecord("brain record cut short");
    // The recipient is taken on directly, before ITakeSettings has judged the other values.
    fRecipient = mgr->ReadKey(stream);
    return true;
}

// Checks all the settings before storing the first, so a refused record leaves these fields
// unchanged. A record without stages is refused too, since index 0 is not below a count of 0.
bool voAvBrainGeneric::ITakeSettings(const RecordSettings& settings, uint32_t count) {
    // Every operation on the current stage expects it to exist.
    if (settings.fCurStage >= count)
        return IRefuseRecord("current stage outside the stage list");
    // The first four limits lie one past the last valid value, hence >=, while kBodyLower is
    // itself valid, hence >.
    if (settings.fType >= kNumBrainTypes || settings.fExitFlags >= kExitMaxFlag ||
        settings.fMode >= kMaxMode || settings.fMoveMode >= kMaxMoveMode ||
        settings.fBodyUsage > voAGAnim::kBodyLower)
        return IRefuseRecord("brain record holds a value out of range");
    // The fades drive the blend of every stage's animation.
    if (!std::isfinite(settings.fFadeIn) || !std::isfinite(settings.fFadeOut))
        return IRefuseRecord("a fade that is no number");
    fCurStage = static_cast<int32_t>(settings.fCurStage);
    fType = static_cast<BrainType>(settings.fType);
    fExitFlags = settings.fExitFlags;
    fMode = static_cast<Mode>(settings.fMode);
    fForward = settings.fForward != 0;
    fFadeIn = settings.fFadeIn;
    fFadeOut = settings.fFadeOut;
    fMoveMode = static_cast<MoveMode>(settings.fMoveMode);
    fBodyUsage = static_cast<voAGAnim::BodyUsage>(settings.fBodyUsage);
    return true;
}

// Must keep to the order of the IRead steps; a field added here needs its match there. The base
// record written first is what the reader passes over as the placeholder.
void voAvBrainGeneric::Write(crStream* stream, crResMgr* mgr) {
    voArmatureBrain::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fStages.size()));
    for (voAnimStage* stage : fStages) {
        mgr->WriteCreatable(stream, stage);
        stage->SaveAux(stream, mgr);
    }
    stream->WriteLE32(static_cast<uint32_t>(fCurStage));
    stream->WriteLE32(static_cast<uint32_t>(fType));
    stream->WriteLE32(fExitFlags);
    stream->WriteByte(static_cast<uint8_t>(fMode));
    stream->WriteBool(fForward);
    // A message already sent is written as absent, so a brain restored from this record does not
    // send it again.
    stream->WriteBool(fStartMessage != nullptr);
    if (fStartMessage)
        mgr->WriteCreatable(stream, fStartMessage);
    stream->WriteBool(fEndMessage != nullptr);
    if (fEndMessage)
        mgr->WriteCreatable(stream, fEndMessage);
    stream->WriteLEFloat(fFadeIn);
    stream->WriteLEFloat(fFadeOut);
    stream->WriteByte(static_cast<uint8_t>(fMoveMode));
    stream->WriteByte(static_cast<uint8_t>(fBodyUsage));
    mgr->WriteKey(stream, fRecipient);
}

// ---- voAvBrainCoop --------------------------------------------------------------

voAvBrainCoop::voAvBrainCoop(voAnimStageVec stages, voMessage* startMessage, voMessage* endMessage,
                             const voKey& recipient, uint32_t exitFlags, float fadeIn,
                             float fadeOut, MoveMode moveMode, uint32_t initiatorID,
                             uint16_t initiatorSerial, const voKey& hostKey, const voKey& guestKey)
    : voAvBrainGeneric(std::move(stages), startMessage, endMessage, voKey(), exitFlags, fadeIn,
                       fadeOut, moveMode),
      fInitiatorID(initiatorID), fInitiatorSerial(initiatorSerial), fGuestKey(guestKey),
      fHostKey(hostKey) {
    // The base was given an empty key on purpose of this list: a coop brain's recipients live in
    // fRecipients, and an empty key is not added.
    if (recipient)
        fRecipients.push_back(recipient);
}

// The first pick while waiting clears the flag on whichever client sees it, but the acceptance is
// sent only where the local player is the guest, so it goes out once. The pick then continues to
// the generic handling.
bool voAvBrainCoop::MsgReceive(voMessage* msg) {
    if (voPickedMsg::ConvertNoRef(msg) && fWaitingForClick) {
        fWaitingForClick = false;
        const voNetClientApp* app = voNetClientApp::GetConstInstance();
        if (app && fGuestKey && app->GetLocalPlayerKey() == fGuestKey) {
            auto* accept =
                new voAvCoopMsg(voAvCoopMsg::kGuestAccepted, fInitiatorID, fInitiatorSerial);
            accept->SetBCastFlag(voMessage::kNetPropagate);
            accept->Send();
        }
    }
    return voAvBrainGeneric::MsgReceive(msg);
}

// Counts from 1 and is shared by all coop brains of this process. After 65535 it wraps to 0, so a
// serial can come round again.
uint16_t voAvBrainCoop::NextInitiatorSerial() {
    static uint16_t serial = 0;
    return ++serial;
}

voKey voAvBrainCoop::GetRecipient() const {
    return fRecipients.empty() ? voKey() : fRecipients.front();
}

// Adds to the list and replaces nothing: after a second call GetRecipient still answers with the
// first key, while notifications go to both.
void voAvBrainCoop::SetRecipient(const voKey& recipient) {
    fRecipients.push_back(recipient);
}

bool voAvBrainCoop::RelayNotifyMsg(voNotifyMsg* msg) {
    // The coop event goes in before the recipients are looked at, so the message carries it even
    // when this returns false.
    msg->AddCoopEvent(fInitiatorID, fInitiatorSerial);
    if (msg->FindEventRecord(proEventData::kMultiStage)) {
        if (voAvatarMgr* mgr = voAvatarMgr::GetInstance(); mgr && mgr->GetLog())
            mgr->GetLog()->AddLine(
                ST::format("COOP: Relaying multi-stage event to {} recipients (via voAvBrainCoop)",
                           fRecipients.size()));
    }
    bool added = false;
    for (const voKey& key : fRecipients) {
        // Empty keys can be in the list, from SetRecipient or from a record, and are passed over.
        // If no other key is left, the message is not sent.
        if (key) {
            msg->AddReceiver(key);
            added = true;
        }
    }
    if (!added)
        return false;
    msg->Send();
    return true;
}

// Collects the coop fields in locals and stores them once the whole record has been read. A
// failure in this part also drops the stages the generic part had read, leaving nothing to play.
void voAvBrainCoop::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadGeneric(stream, mgr)) {
        IDeleteStages();
        return;
    }
    crCheckedReader in(stream);
    uint32_t id = 0;
    uint16_t serial = 0, count = 0;
    uint8_t hasHost = 0, hasGuest = 0, waiting = 0;
    voKey host, guest;
    if (!in.LE32(&id) || !in.LE16(&serial) || !in.Byte(&hasHost)) {
        voStatusLog::RefuseRecord(ClassName(), "coop brain record cut short");
        IDeleteStages();
        return;
    }
    if (hasHost)
        host = mgr->ReadKey(stream);
    if (!in.Byte(&hasGuest)) {
        voStatusLog::RefuseRecord(ClassName(), "coop brain record cut short");
        IDeleteStages();
        return;
    }
    if (hasGuest)
        guest = mgr->ReadKey(stream);
    // A key takes at least its presence byte.
    if (!in.Byte(&waiting) || !in.LE16(&count) || !in.Fits(count, 1)) {
        voStatusLog::RefuseRecord(ClassName(), "recipient count longer than the record");
        IDeleteStages();
        return;
    }
    std::vector<voKey> recipients;
    // The count has already been held against the bytes left in the record, which bounds this
    // allocation.
    recipients.reserve(count);
    for (uint16_t i = 0; i < count; ++i)
        recipients.push_back(mgr->ReadKey(stream));
    fInitiatorID = id;
    fInitiatorSerial = serial;
    fHostKey = host;
    fGuestKey = guest;
    fWaitingForClick = waiting != 0;
    fRecipients = std::move(recipients);
}

void voAvBrainCoop::Write(crStream* stream, crResMgr* mgr) {
    voAvBrainGeneric::Write(stream, mgr);
    stream->WriteLE32(fInitiatorID);
    stream->WriteLE16(fInitiatorSerial);
    // The host and guest keys each follow a flag and are left out when empty. The recipients below
    // have no flags, so an empty one is still written and the count stays true.
    stream->WriteBool(static_cast<bool>(fHostKey));
    if (fHostKey)
        mgr->WriteKey(stream, fHostKey);
    stream->WriteBool(static_cast<bool>(fGuestKey));
    if (fGuestKey)
        mgr->WriteKey(stream, fGuestKey);
    stream->WriteBool(fWaitingForClick);
    stream->WriteLE16(static_cast<uint16_t>(fRecipients.size()));
    for (const voKey& key : fRecipients)
        mgr->WriteKey(stream, key);
}
