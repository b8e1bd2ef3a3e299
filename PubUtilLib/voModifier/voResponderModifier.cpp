/*
 * Runs lists of stored messages, one list per state, in answer to a notification. Trigger records
 * who set the run off and starts at command 0; IContinueSending then sends commands in order until
 * one waits for a callback id that has not come in. MsgReceive marks incoming callbacks in
 * fCompletedEvents and resumes the run, which ends once the state's callbacks are all in and moves
 * the responder to the state's successor. fCurCommand is the shared run position, with -1 for
 * idle. Fast-forward instead applies a state's lasting effects at once, without waiting.
 */
#include "voModifier/voResponderModifier.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voSDLModifierMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voArmatureEffectMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voExcludeRegionMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voOneShotMsg.h"
#include "voMessage/voResponderEnableMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voModifier/voResponderSDLModifier.h"
#include "voNestedCreatable.h"
#include "voStatusLog/voStatusLog.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The smallest command on a stream: a null creatable's u16 index and the
// u8 wait-on id.
constexpr uint32_t kMinCmdBytes = 3;
// A wait pair: callback id and command index.
constexpr uint32_t kWaitPairBytes = 2;

// Callback ids are signed 8-bit wherever a state names them (the callback
// count, the wait map, a command's wait-on id), so a larger id can never be
// awaited; it is not recorded either, which keeps an id from a message from
// sizing the completed-callback vector.
constexpr int kMaxCallbackId = 127;

// The copy of a play animation command that fast-forward sends: the same
// commands and arguments with kAddCallbacks cleared and kContinue turned
// into kFastForward, no sender and no callbacks.
voAnimCmdMsg* FastForwardAnimCopy(const voAnimCmdMsg* src) {
    // The command bits are copied unchanged here; IFastForward swaps them afterwards through
    // ClearCmdBit. Working on a copy leaves the stored command as it is for the next normal run.
    auto* copy = new voAnimCmdMsg;
    for (int n = 0; n < voAnimCmdMsg::kNumCmds; ++n) {
        if (src->Cmd(n))
            copy->SetCmd(n);
    }
    copy->fBegin = src->fBegin;
    copy->fEnd = src->fEnd;
    copy->fLoopBegin = src->fLoopBegin;
    copy->fLoopEnd = src->fLoopEnd;
    copy->fSpeed = src->fSpeed;
    copy->fSpeedChangeRate = src->fSpeedChangeRate;
    copy->fTime = src->fTime;
    copy->SetAnimName(src->GetAnimName());
    copy->SetLoopName(src->GetLoopName());
    copy->AddReceivers(src->GetReceivers());
    return copy;
}

// A sound command with the same command bits, arguments and receivers.
voSoundMsg* SoundCopy(const voSoundMsg* src) {
    auto* copy = new voSoundMsg;
    // The bound is inclusive: kSynchedPlay itself is copied. The animation copy above stops before
    // kNumCmds, which is why the callers of ClearCmdBit pass kNumCmds - 1 there and kSynchedPlay
    // here.
    for (int n = 0; n <= voSoundMsg::kSynchedPlay; ++n) {
        if (src->Cmd(n))
            copy->SetCmd(n);
    }
    copy->fBegin = src->fBegin;
    copy->fEnd = src->fEnd;
    copy->fLoop = src->fLoop;
    copy->fSpeed = src->fSpeed;
    copy->fTime = src->fTime;
    copy->fIndex = src->fIndex;
    copy->fRepeats = src->fRepeats;
    copy->fPlaying = src->fPlaying;
    copy->fNameStr = src->fNameStr;
    copy->fVolume = src->fVolume;
    copy->fFadeType = src->fFadeType;
    copy->AddReceivers(src->GetReceivers());
    return copy;
}

// Clears one command bit of a message whose command vector has no clear.
template <class Msg>
void ClearCmdBit(Msg* msg, int bit, int last) {
    // The bits to keep are parked in a scratch message, the real one is cleared and the parked
    // bits are set again. With bits 2 and 5 set, clearing 2 parks 5 and restores only 5. The
    // argument last is inclusive, and a bit above it would not be restored.
    Msg keep;
    for (int n = 0; n <= last; ++n) {
        if (n != bit && msg->Cmd(n))
            keep.SetCmd(n);
    }
    msg->ClearCmd();
    for (int n = 0; n <= last; ++n) {
        if (keep.Cmd(n))
            msg->SetCmd(n);
    }
}

} // namespace

voResponderModifier::voResponderModifier() {
    // A responder built in code has its glue too; a page read makes a new one.
    IMakeSDLModifier();
}

voResponderModifier::~voResponderModifier() {
    // The glue is reference counted and may be held elsewhere, so its plain pointer back to this
    // responder has to be cut here.
    if (fResponderSDLMod)
        fResponderSDLMod->SetResponder(nullptr);
}

bool voResponderModifier::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    // Nothing happens per frame; runs advance only through messages.
    return true;
}

// ---------------------------------------------------------------------------
// Log

void voResponderModifier::ILog(uint32_t color, const char* format, ...) {
    if (!format || !*format)
        return;
    // The log is created when the first line is written and reused from then on. If creation fails
    // the line is dropped and the next call tries again.
    if (!fDebugLog) {
        fDebugLog = voStatusLogMgr::GetInstance().CreateStatusLog(
            15, "Responder",
            voStatusLog::kFilledBackground | voStatusLog::kDontWriteFile |
                voStatusLog::kDeleteForMe | voStatusLog::kAlignToTop);
        if (!fDebugLog)
            return;
    }
    // Longer text is cut to 255 characters plus the terminator.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);

    // Shortens the key name for the log: "door_ResponderModifier" becomes "door". A name that
    // begins with the suffix is left whole, as cutting it would leave nothing.
    ST::string name = GetKeyName();
    const ptrdiff_t cut = name.find("_ResponderModifier");
    if (cut > 0)
        name = name.left(static_cast<size_t>(cut));
    fDebugLog->AddLine(color, ST::format("{}: {}", name, text));
}

// ---------------------------------------------------------------------------
// Messages

bool voResponderModifier::MsgReceive(voMessage* msg) {
    if (voNotifyMsg* notify = voNotifyMsg::ConvertNoRef(msg)) {
        if (notify->fType == voNotifyMsg::kResponderFF) {
            ISetResponderStateFromNotify(notify);
            IFastForward(true);
        } else if (notify->fType == voNotifyMsg::kResponderChangeState) {
            // Only the state changes here: no command is sent, and a run in progress keeps its
            // position.
            ISetResponderStateFromNotify(notify);
            IDirty();
        } else {
            // A non-zero fState counts only with kDetectTrigger, a zero one only with
            // kDetectUnTrigger. With just kDetectUnTrigger set, a notification with fState 1 is
            // taken in but starts nothing.
            const bool trigger = (notify->fState != 0.f && (fFlags & kDetectTrigger)) ||
                                 (notify->fState == 0.f && (fFlags & kDetectUnTrigger));
            if (trigger) {
                // A position other than -1 means a run is under way or waiting for callbacks. A
                // trigger that arrives then is dropped, not queued.
                if (fCurCommand != -1)
                    ILog(voStatusLog::kRed, "Rejected Trigger, %s",
                         fEnabled ? "responder is running" : "responder disabled");
                else if (!fEnabled)
                    ILog(voStatusLog::kRed, "Rejected Trigger, %s", "responder disabled");
                else
                    Trigger(notify);
                IDirty();
            }
        }
        return true;
    }

    if (voResponderEnableMsg* enable = voResponderEnableMsg::ConvertNoRef(msg)) {
        // Disabling stops new triggers only. A run already started goes on to its end, since
        // IContinueSending does not look at this flag.
        fEnabled = enable->fEnable;
        IDirty();
        return true;
    }

    bool isCallback = false;
    int id = -1;
    // Event and timer callbacks carry the id in different fields but are treated alike from here
    // on.
    if (voEventCallbackMsg* cb = voEventCallbackMsg::ConvertNoRef(msg)) {
        isCallback = true;
        id = cb->GetUser();
    } else if (voTimerCallbackMsg* timer = voTimerCallbackMsg::ConvertNoRef(msg)) {
        isCallback = true;
        id = timer->fID;
    }
    if (isCallback) {
        // An id out of range is still a callback meant for this responder, so it is consumed
        // without marking anything.
        if (id < 0 || id > kMaxCallbackId)
            return true;
        // The bit must be set before IContinueSending, which tests it to pass the waiting command.
        // A callback that arrives while idle sets its bit too, but starts nothing, and Trigger
        // clears it.
        fCompletedEvents.SetBit(static_cast<uint32_t>(id));
        const int owner =
            IValidState(fCurState) ? IOwnerNumber(fStates[size_t(fCurState)], int8_t(id)) : 0;
        ILog(voStatusLog::kWhite, "Got callback from command %d(id:%d)", owner, id);
        IContinueSending();
        IDirty();
        return true;
    }

    if (voSDLModifierMsg::ConvertNoRef(msg)) {
        if (fResponderSDLMod && fResponderSDLMod->MsgReceive(msg))
            return true;
    }
    return voSingleModifier::MsgReceive(msg);
}

// Expects an idle, enabled responder; MsgReceive checks both before calling, this method does not.
void voResponderModifier::Trigger(voNotifyMsg* msg) {
    ILog(voStatusLog::kGreen, "Trigger");
    // Commands may go out long after this notification is gone, following a callback. What they
    // need from it is therefore copied now, for IContinueSending and IPrepareCmd to use.
    fNotifyMsgFlags = msg->GetAllBCastFlags();
    fTriggerer = msg->GetSender();
    fPlayerKey = msg->GetAvatarKey();
    // The notification may name the state to run, so this has to happen before the first command
    // is picked.
    ISetResponderStateFromNotify(msg);

    const auto* collision =
        static_cast<const proCollisionEventData*>(msg->FindEventRecord(proEventData::kCollision));
    // Tells entering from leaving for armature effect commands. A trigger without a collision
    // record counts as leaving.
    fEnter = collision ? collision->fEnter : false;

    // Bits left from the previous run would let waiting commands pass at once. They are cleared
    // before anything is sent, because a callback can already arrive during the first send.
    fCompletedEvents.Clear();
    fCurCommand = 0;
    IDirty();
    IContinueSending();
}

void voResponderModifier::ISetResponderStateFromNotify(voNotifyMsg* msg) {
    const auto* event = static_cast<const proResponderStateEventData*>(
        msg->FindEventRecord(proEventData::kResponderState));
    // A notification without a state record leaves the current state alone, and the run uses that
    // one.
    if (event)
        ISetResponderState(static_cast<int8_t>(event->fState));
}

void voResponderModifier::ISetResponderState(int8_t state) {
    if (IValidState(state))
        fCurState = state;
    else
        ILog(voStatusLog::kRed, "Invalid state %d specified, will default to current state", state);
}

// Gives the number, counted from 1, of the command that raises callback id, for log lines only. If
// the map holds 3 -> 1, id 3 gives 2; an id not in the map gives 0.
int voResponderModifier::IOwnerNumber(const voResponderState& state, int8_t id) const {
    auto it = state.fWaitToCmd.find(id);
    return it == state.fWaitToCmd.end() ? 0 : it->second + 1;
}

// Picks out commands that concern this client's own player. IContinueSending skips them when the
// trigger came from another client, so that someone else's action does not link this player away
// or switch the camera here.
bool voResponderModifier::IIsLocalOnlyCmd(voMessage* msg) {
    if (voLinkToAgeMsg::ConvertNoRef(msg) || voCameraMsg::ConvertNoRef(msg) ||
        voSubWorldMsg::ConvertNoRef(msg))
        return true;
    voSoundMsg* sound = voSoundMsg::ConvertNoRef(msg);
    return sound && sound->Cmd(voSoundMsg::kIsLocalOnly);
}

// Stored messages are sent again on later runs, so whatever depends on the trigger is filled in
// just before each normal send. Receivers are cleared first where they depend on the run;
// otherwise those of earlier runs would pile up.
void voResponderModifier::IPrepareCmd(voMessage* msg) {
    if (voResponderMsg* responderMsg = voResponderMsg::ConvertNoRef(msg)) {
        responderMsg->SetPlayerKey(fPlayerKey);
    } else if (voNotifyMsg* notify = voNotifyMsg::ConvertNoRef(msg)) {
        bool hasCollision = false;
        for (size_t i = 0; i < notify->GetEventCount(); ++i) {
            proEventData* event = notify->GetEventRecord(i);
            if (event && event->fEventType == proEventData::kCollision) {
                // The stored collision record gets the avatar of this run as its hitter, and the
                // receivers stored with the notification are kept.
                static_cast<proCollisionEventData*>(event)->fHitter = fPlayerKey;
                hasCollision = true;
            }
        }
        // Without a collision the notification answers whoever triggered us.
        if (!hasCollision) {
            notify->ClearReceivers();
            notify->AddReceiver(fTriggerer);
        }
        notify->SetSender(GetKey());
    } else if (voLinkToAgeMsg* link = voLinkToAgeMsg::ConvertNoRef(msg)) {
        // Receivers set in the record win. The client manager is added only when there are none,
        // and since the message is kept, a later run finds it already there.
        if (link->GetNumReceivers() == 0) {
            if (crResMgr* mgr = crgResMgr::ResMgr())
                link->AddReceiver(mgr->FindKey(voUoid(kNetClientMgr_KEY)));
        }
    } else if (voArmatureEffectStateMsg* effect = voArmatureEffectStateMsg::ConvertNoRef(msg)) {
        effect->ClearReceivers();
        effect->AddReceiver(fPlayerKey);
        effect->fAddSurface = fEnter;
    } else if (voSubWorldMsg* subworld = voSubWorldMsg::ConvertNoRef(msg)) {
        voAvatarMgr* avMgr = voAvatarMgr::GetInstance();
        voArmatureMod* avatar = avMgr ? avMgr->GetLocalAvatar() : nullptr;
        // Without a local avatar the stored receivers stay as they are.
        if (avatar) {
            subworld->ClearReceivers();
            subworld->AddReceiver(avatar->GetKey());
        }
    }
}

// Sends from the current position until a command must wait or the list ends. Take three commands
// where the second waits on id 0: the trigger sends the first and stops at position 1; callback 0
// sets its bit and calls this again, which sends the second and third and goes on to the
// end-of-run check.
void voResponderModifier::IContinueSending() {
    // Sending may deliver at once when no drain runs, and a delivery may
    // come back here; every step therefore re-reads the run position.
    while (fCurCommand != -1 && IValidState(fCurState)) {
        const voResponderState& state = fStates[size_t(fCurState)];
        if (fCurCommand < 0 || size_t(fCurCommand) >= state.fCmds.size())
            break;
        const voResponderCmd& cmd = state.fCmds[size_t(fCurCommand)];
        // A command without a message is stepped over, and its wait-on id is not looked at.
        if (voMessage* msg = cmd.fMsg.Get()) {
            if (cmd.fWaitOn != -1 && !IHasCompleted(cmd.fWaitOn)) {
                ILog(voStatusLog::kWhite, "Command %d is waiting for command %d(id:%d)",
                     fCurCommand + 1, IOwnerNumber(state, cmd.fWaitOn), cmd.fWaitOn);
                return;
            }
            // The run inherits where its trigger came from, even for commands sent after a later
            // local callback.
            const bool fromOtherClient = (fNotifyMsgFlags & voMessage::kNetNonLocal) != 0;
            if (!(fromOtherClient && IIsLocalOnlyCmd(msg))) {
                // The command carries on the trigger's cascade by taking over its net flags. A
                // message already marked kNetStartCascade keeps the flags it has.
                if (!msg->HasBCastFlag(voMessage::kNetStartCascade)) {
                    msg->SetBCastFlag(voMessage::kNetSent,
                                      (fNotifyMsgFlags & voMessage::kNetSent) != 0);
                    msg->SetBCastFlag(voMessage::kNetNonLocal, fromOtherClient);
                    msg->SetBCastFlag(voMessage::kNetStartCascade);
                }
                IPrepareCmd(msg);
                if (voTimerCallbackMsg* timer = voTimerCallbackMsg::ConvertNoRef(msg)) {
                    msg->Ref(); // the timer manager takes this one over
                    vogTimerCallbackMgr::NewTimer(timer->fTime, msg);
                } else {
                    // The state keeps its reference, so the same message can be sent on the next
                    // run; a plain Send would give it away.
                    msg->SendAndKeep();
                }
            }
        }
        // Counting up from -1 would give 0, which reads as a run in progress on a responder that
        // has just finished.
        if (fCurCommand == -1)
            return; // finished by a delivery meanwhile
        // Skipped commands advance the position too, so a command left out for being local only
        // does not hold up the rest.
        ++fCurCommand;
        IDirty();
    }

    if (fCurCommand == -1 || !IValidState(fCurState))
        return;
    const voResponderState& state = fStates[size_t(fCurState)];
    // The position stays at the end of the list until ids 0 to fNumCallbacks - 1 are all in. With
    // two callbacks and only id 0 completed, the run stops here, still rejecting triggers, and
    // callback 1 comes straight back to this check. A count of 0 ends the run at once.
    for (int id = 0; id < state.fNumCallbacks; ++id) {
        if (!IHasCompleted(id)) {
            ILog(voStatusLog::kWhite, "Can't reset, waiting for command %d(id:%d)",
                 IOwnerNumber(state, int8_t(id)), id);
            return;
        }
    }
    ILog(voStatusLog::kGreen, "Reset");
    // From here on a new trigger is accepted, and it starts in the successor state unless it names
    // another.
    fCurCommand = -1;
    ISetResponderState(state.fSwitchToState);
    IDirty();
}

// Goes through the whole current state, ignoring waits and without IPrepareCmd. Only animation,
// sound, exclude-region, enable and responder-enable commands are sent; the others, such as links,
// camera moves and timers, are left out.
void voResponderModifier::IFastForward(bool python) {
    (void)python;
    ILog(voStatusLog::kGreen, "Fast Forward");
    // Remembered because a message delivered during the loop may change fCurState; the successor
    // must come from the state that was played.
    const int8_t ffState = fCurState;
    if (IValidState(ffState)) {
        const voResponderState& state = fStates[size_t(ffState)];
        for (size_t i = 0; i < state.fCmds.size(); ++i) {
            // Besides giving the position, this keeps the responder marked as running, so a
            // trigger delivered meanwhile is rejected.
            fCurCommand = static_cast<int8_t>(i);
            voMessage* msg = state.fCmds[i].fMsg.Get();
            if (!msg)
                continue;
            if (voAnimCmdMsg* anim = voAnimCmdMsg::ConvertNoRef(msg)) {
                if (anim->Cmd(voAnimCmdMsg::kContinue) || anim->Cmd(voAnimCmdMsg::kAddCallbacks)) {
                    // Callbacks are taken off because nothing waits for them here. A command with
                    // kContinue and kAddCallbacks goes out with kFastForward in place of both;
                    // other bits stay.
                    voAnimCmdMsg* copy = FastForwardAnimCopy(anim);
                    ClearCmdBit(copy, voAnimCmdMsg::kAddCallbacks, voAnimCmdMsg::kNumCmds - 1);
                    if (copy->Cmd(voAnimCmdMsg::kContinue)) {
                        ClearCmdBit(copy, voAnimCmdMsg::kContinue, voAnimCmdMsg::kNumCmds - 1);
                        copy->SetCmd(voAnimCmdMsg::kFastForward);
                    }
                    ILog(voStatusLog::kWhite, "FF Animation Play Msg");
                    copy->Send();
                } else {
                    ILog(voStatusLog::kWhite, "FF Animation Non-Play Msg");
                    msg->SendAndKeep();
                }
            } else if (voSoundMsg* sound = voSoundMsg::ConvertNoRef(msg)) {
                // With this flag all sound commands are dropped, not only those that start a
                // sound.
                if (fFlags & kSkipFFSound)
                    continue;
                if (sound->Cmd(voSoundMsg::kPlay) || sound->Cmd(voSoundMsg::kToggleState) ||
                    sound->Cmd(voSoundMsg::kSetTalkIcon)) {
                    // Play and toggle become their fast-forward forms. A talk icon command with
                    // neither bit only loses its callbacks.
                    voSoundMsg* copy = SoundCopy(sound);
                    ClearCmdBit(copy, voSoundMsg::kAddCallbacks, voSoundMsg::kSynchedPlay);
                    if (copy->Cmd(voSoundMsg::kPlay)) {
                        ClearCmdBit(copy, voSoundMsg::kPlay, voSoundMsg::kSynchedPlay);
                        copy->SetCmd(voSoundMsg::kFastForwardPlay);
                        ILog(voStatusLog::kWhite, "FF Sound Play Msg");
                    } else if (copy->Cmd(voSoundMsg::kToggleState)) {
                        ClearCmdBit(copy, voSoundMsg::kToggleState, voSoundMsg::kSynchedPlay);
                        copy->SetCmd(voSoundMsg::kFastForwardToggle);
                        ILog(voStatusLog::kWhite, "FF Sound Toggle State Msg");
                    }
                    copy->Send();
                } else {
                    ILog(voStatusLog::kWhite, "FF Sound Non-Play/Toggle Msg");
                    msg->SendAndKeep();
                }
            } else if (msg->ClassIndex() == voExcludeRegionMsg::Index()) {
                // This and the next two tests compare the exact class, so a class derived from one
                // of them is not taken for it.
                ILog(voStatusLog::kWhite, "FF Exclude Region Msg");
                msg->SendAndKeep();
            } else if (msg->ClassIndex() == voEnableMsg::Index()) {
                ILog(voStatusLog::kWhite, "FF Visibility/Detector Enable Msg");
                msg->SendAndKeep();
            } else if (msg->ClassIndex() == voResponderEnableMsg::Index()) {
                ILog(voStatusLog::kWhite, "FF Responder Enable Msg");
                msg->SendAndKeep();
            }
        }
    }

    ILog(voStatusLog::kGreen, "Reset");
    // Done even when there was no valid state, so fast-forward leaves the responder idle and also
    // ends a run that was in progress.
    fCurCommand = -1;
    if (IValidState(ffState))
        ISetResponderState(fStates[size_t(ffState)].fSwitchToState);
    // The new position must reach the server even when fast-forward runs
    // while a received state is applied (synchronisation held off).
    voSynchedObject::SynchDisabledScope synchOn(false);
    // Must come while synchOn is alive, as the scope's setting lasts only until the method
    // returns.
    IDirty();
}

// ---------------------------------------------------------------------------
// Record

void voResponderModifier::IMakeSDLModifier() {
    // The old glue is cut off before it is replaced, so that another holder of it cannot reach
    // this responder through it.
    if (fResponderSDLMod)
        fResponderSDLMod->SetResponder(nullptr);
    fResponderSDLMod = crRef<voResponderSDLModifier>(new voResponderSDLModifier, crStealRef);
    fResponderSDLMod->SetResponder(this);
    // No scene object: the glue's cache of "Responder" is all it needs.
    fResponderSDLMod->AddTarget(nullptr);
}

// Reads the states, then the current state, the enabled flag and the flags, in the order Write
// puts them out; the two must change together.
void voResponderModifier::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);

    fStates.clear();
    crCheckedReader in(stream);
    // A refused record leaves the responder without states: triggers then
    // run nothing, and no index from the record is ever used.
    const auto refuse = [&](const ST::string& why) {
        voStatusLog::RefuseRecord(ClassName(), why);
        fStates.clear();
        fCurState = 0;
        fCurCommand = -1;
        IMakeSDLModifier();
    };

    const uint8_t numStates = stream->ReadByte();
    // States are built aside and moved into fStates only after all checks, so a refused record
    // never leaves half a list behind.
    std::vector<voResponderState> states(numStates);
    for (uint32_t s = 0; s < numStates; ++s) {
        voResponderState& state = states[s];
        // These bytes are signed: 0xFF reads as -1, which as a command's wait-on id means no wait.
        state.fNumCallbacks = static_cast<int8_t>(stream->ReadByte());
        state.fSwitchToState = static_cast<int8_t>(stream->ReadByte());
        const uint8_t numCmds = stream->ReadByte();
        if (numCmds > kMaxCommands)
            return refuse(
                ST::format("state {} holds {} commands, more than {}", s, numCmds, kMaxCommands));
        // Checked before the list is sized. Ten commands need at least 30 bytes, so with 20 left
        // the record is refused.
        if (!in.Fits(numCmds, kMinCmdBytes))
            return refuse(ST::format("state {}: {} commands exceed the {} bytes left", s, numCmds,
                                     in.Left()));
        state.fCmds.resize(numCmds);
        for (voResponderCmd& cmd : state.fCmds) {
            voCreatable* read = nullptr;
            // Commands are messages that may hold messages; past the nesting
            // bound the whole record is spoilt (logged where it went deep).
            if (!voReadNestedCreatable(stream, mgr, ClassName(), &read)) {
                fStates.clear();
                fCurState = 0;
                fCurCommand = -1;
                IMakeSDLModifier();
                return;
            }
            // Takes over the reference that came with the new object and drops it at the end of
            // this pass, so an object that is not a message is freed. Its command then stays
            // empty, and runs step over it.
            crRef<voCreatable> created(read, crStealRef);
            cmd.fMsg = voMessage::ConvertNoRef(created.Get());
            cmd.fWaitOn = static_cast<int8_t>(stream->ReadByte());
        }
        const uint8_t numWaits = stream->ReadByte();
        if (!in.Fits(numWaits, kWaitPairBytes))
            return refuse(
                ST::format("state {}: {} waits exceed the {} bytes left", s, numWaits, in.Left()));
        for (uint32_t w = 0; w < numWaits; ++w) {
            const auto id = static_cast<int8_t>(stream->ReadByte());
            const auto cmdIdx = static_cast<int8_t>(stream->ReadByte());
            // With five commands, indices 0 to 4 pass. The byte is signed, so 0x80 and above
            // arrive negative and are refused too.
            if (cmdIdx < 0 || cmdIdx >= int(numCmds))
                return refuse(
                    ST::format("state {}: callback {} waits on missing command {}", s, id, cmdIdx));
            // If an id is listed twice, the later pair replaces the earlier one.
            state.fWaitToCmd[id] = cmdIdx;
        }
    }
    // A separate pass, because a state may switch to one that comes later in the record. With
    // three states, 0 to 2 are accepted.
    for (uint32_t s = 0; s < numStates; ++s) {
        const int8_t to = states[s].fSwitchToState;
        if (to < 0 || to >= int(numStates))
            return refuse(ST::format("state {} switches to missing state {}", s, to));
    }
    fStates = std::move(states);

    // Can be checked only now that the new states are in place.
    const auto curState = static_cast<int8_t>(stream->ReadByte());
    if (IValidState(curState))
        fCurState = curState;
    else
        ILog(voStatusLog::kRed, "Invalid state %d specified, will default to current state",
             curState);
    fEnabled = stream->ReadBool();
    fFlags = stream->ReadByte();

    IMakeSDLModifier();
}

// Writes the settings and the current state but not the run: neither the command position nor the
// completed callbacks go into this record.
void voResponderModifier::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);

    stream->WriteByte(static_cast<uint8_t>(fStates.size()));
    for (const voResponderState& state : fStates) {
        stream->WriteByte(static_cast<uint8_t>(state.fNumCallbacks));
        stream->WriteByte(static_cast<uint8_t>(state.fSwitchToState));
        stream->WriteByte(static_cast<uint8_t>(state.fCmds.size()));
        for (const voResponderCmd& cmd : state.fCmds) {
            mgr->WriteCreatable(stream, cmd.fMsg.Get());
            stream->WriteByte(static_cast<uint8_t>(cmd.fWaitOn));
        }
        stream->WriteByte(static_cast<uint8_t>(state.fWaitToCmd.size()));
        // The pairs serve to name the awaited command in log lines. The callback count that ends a
        // run is written separately above and is not derived from them.
        for (const auto& [id, cmdIdx] : state.fWaitToCmd) {
            stream->WriteByte(static_cast<uint8_t>(id));
            stream->WriteByte(static_cast<uint8_t>(cmdIdx));
        }
    }
    stream->WriteByte(static_cast<uint8_t>(fCurState));
    stream->WriteBool(fEnabled);
    stream->WriteByte(fFlags);
}
