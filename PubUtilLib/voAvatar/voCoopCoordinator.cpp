/*
 * Runs a two-avatar animation as a chain of messages, with MsgReceive choosing the next step.
 * IStartHost hands over the host's brain; when the host reports its offer stage, the guest is
 * started at once or after a click, and IStartGuest sends it to the host's bone. The finished seek
 * comes back as a coop report, on which IContinueGuest hands over the guest's brain. The guest's
 * accept stage, a failed seek or the time-out each lead to ILinkGuest, which moves the host on.
 * Because news can arrive twice or late, emptied brain handles and two flags keep steps from being
 * repeated.
 */
#include "voAvatar/voCoopCoordinator.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarMgr.h"
#include "voMessage/voAvCoopMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voNestedCreatable.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// The number at the end of the next coordinator's name; the names run
// through 0 to 998 and repeat.
uint32_t gCoordinatorCount = 0;
// After number 998 the counter stands at 999, and 999 % 999 brings the next number back to 0.
constexpr uint32_t kCoordinatorNumbers = 999;

// False when there is no client app or the key is null, so a null guest key never counts as the
// local player.
bool IsLocalPlayer(const voKey& key) {
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    return app && key && app->GetLocalPlayerKey() == key;
}

// A null key when there is no avatar manager; the constructor then passes that null key to both
// brains as recipient.
voKey AvatarMgrKey() {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    return mgr ? mgr->GetKey() : voKey();
}

// A task message that pushes brain on the avatar of key; the task takes over
// the caller's reference.
void SendPushBrain(const voKey& sender, const voKey& avatarKey, voAvBrainCoop* brain) {
    // The brain must come in with a reference the caller gives up, which is why both callers pass
    // the result of Release().
    auto* task = new voAvTaskBrain(brain);
    auto* msg = new voAvTaskMsg(sender, avatarKey);
    msg->SetBCastFlag(voMessage::kPropagateToModifiers);
    msg->SetTask(task);
    // The maker's reference may go only once the message has the task; dropped earlier, the last
    // reference would be gone before SetTask.
    task->UnRef();
    msg->Send();
}

} // namespace

voCoopCoordinator::voCoopCoordinator(const voKey& hostKey, const voKey& guestKey,
                                     voAvBrainCoop* hostBrain, voAvBrainCoop* guestBrain,
                                     const ST::string& synchBone, uint32_t hostOfferStage,
                                     uint32_t guestAcceptStage, voMessage* guestAcceptMsg,
                                     bool autoStartGuest)
    : fHostKey(hostKey), fGuestKey(guestKey), fHostBrain(hostBrain), fGuestBrain(guestBrain),
      fHostOfferStage(hostOfferStage), fGuestAcceptStage(guestAcceptStage),
      fGuestAcceptMsg(guestAcceptMsg), fSynchBone(synchBone), fAutoStartGuest(autoStartGuest) {
    // Without a host brain both identity values stay 0.
    if (fHostBrain) {
        fInitiatorID = fHostBrain->GetInitiatorID();
        fInitiatorSerial = fHostBrain->GetInitiatorSerial();
    }

    const uint32_t number = gCoordinatorCount % kCoordinatorNumbers;
    gCoordinatorCount = number + 1;
    const ST::string name = ST::format("{}{}{3}", hostKey ? hostKey->GetName() : ST::string(),
                                       guestKey ? guestKey->GetName() : ST::string(), number);
    // No key is registered without a resource manager or a host key, so code that uses GetKey()
    // has to allow for null.
    crResMgr* mgr = crgResMgr::ResMgr();
    if (mgr && hostKey &&
        mgr->NewKey(name, this, hostKey->GetUoid().GetLocation(), voLoadMask::kAlways)) {
        // The key holds a reference of its own; the maker keeps the first.
        Ref();
    }

    // Done while both brains are still held here; after the handover the coordinator no longer
    // reaches them through its handles.
    const voKey avatarMgr = AvatarMgrKey();
    if (fGuestBrain)
        fGuestBrain->SetRecipient(avatarMgr);
    if (fHostBrain)
        fHostBrain->SetRecipient(avatarMgr);

    if (IsLocalPlayer(fGuestKey)) {
        // The guest must not be clicked during the animation, on any client.
        auto* msg = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kGUIDisableAvatarClickable);
        msg->SetAvKey(fGuestKey);
        msg->SetBCastFlag(voMessage::kNetPropagate);
        msg->SetBCastFlag(voMessage::kNetForce);
        msg->Send();
    }
}

voCoopCoordinator::voCoopCoordinator() = default;
voCoopCoordinator::~voCoopCoordinator() = default;

// Answers from the held handle before the handover and from the host's stack after it. Null means
// that the host is gone, that the brain has left its stack, or that there never was one.
voAvBrainCoop* voCoopCoordinator::IHostBrainOnStack() const {
    if (fHostBrain)
        return fHostBrain.Get(); // not handed over yet
    const voArmatureMod* host = fHostBrainSent ? voAvatarMgr::ArmatureOn(fHostKey) : nullptr;
    if (!host)
        return nullptr;
    for (size_t i = 0; i < host->GetBrainCount(); ++i) {
        voArmatureBrain* brain = host->GetBrain(i);
        // Only addresses are compared, so the remembered pointer is never followed. The brain
        // returned is the one read from the stack just now, which is known to exist.
        if (brain == fHostBrainSent)
            return voAvBrainCoop::ConvertNoRef(brain);
    }
    return nullptr;
}

void voCoopCoordinator::ILog(const ST::string& line) const {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    if (mgr && mgr->GetLog())
        mgr->GetLog()->AddLine(line);
}

// ---- Steps ----------------------------------------------------------------------

void voCoopCoordinator::IStartHost() {
    // May run more than once, since MsgReceive also calls it for a multi-stage event from neither
    // participant. The turn is then sent again, but the brain is not.
    ILog("COOP: IStartHost()");
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    voArmatureMod* host = mgr ? mgr->FindAvatar(fHostKey) : nullptr;
    voArmatureMod* guest = mgr ? mgr->FindAvatar(fGuestKey) : nullptr;
    // The turn needs both avatars; if either is missing it is left out and the brain is still
    // pushed.
    if (host && guest) {
        // The host turns where it stands to face the guest.
        crPoint3 hostPos, guestPos;
        host->GetPositionAndRotationSim(&hostPos, nullptr);
        guest->GetPositionAndRotationSim(&guestPos, nullptr);
        auto* seek = new voAvSeekMsg(voKey(), fHostKey, voKey(), 1.f, true, kAlignHandle,
                                     ST::string(), false, 0);
        // The target position is the host's own, so only the look-at point, the guest's position,
        // gives it something to do.
        seek->fTargetPos = hostPos;
        seek->fTargetLookAt = guestPos;
        // The scene object passes it on to its armature.
        seek->SetBCastFlag(voMessage::kPropagateToModifiers);
        seek->Send();
    }
    // Handed over once: a brain must not stand on an avatar's stack twice.
    if (fHostBrain) {
        // The address has to be noted before Release() empties the handle; IHostBrainOnStack has
        // nothing else to search for.
        fHostBrainSent = fHostBrain.Get();
        SendPushBrain(GetKey(), fHostKey, fHostBrain.Release());
    }
}

void voCoopCoordinator::IStartGuest() {
    ILog("COOP: IStartGuest()");
    voArmatureMod* host = voAvatarMgr::ArmatureOn(fHostKey);
    voSceneObject* bone = host ? host->FindBone(fSynchBone) : nullptr;
    // If the host or its bone cannot be found, no seek is sent and no report of one will come.
    // Both callers start the time-out right after this method, and that is what moves the host on
    // in this case.
    if (!bone || !bone->GetKey())
        return;
    auto* seek =
        new voAvSeekMsg(GetKey(), fGuestKey, bone->GetKey(), 0.f, true, kAlignHandle, ST::string(),
                        false, voAvSeekMsg::kSeekFlagNoWarpOnTimeout, GetKey());
    seek->SetBCastFlag(voMessage::kPropagateToModifiers);
    seek->Send();
}

void voCoopCoordinator::IStartTimeout() {
    // The timer is not cancelled when the guest gets through, so its message can arrive after the
    // guest is done. MsgReceive checks fGuestLinked for that reason.
    auto* msg = new voTimerCallbackMsg(GetKey(), kGuestTimeoutID);
    msg->SetAllBCastFlags(voMessage::kLocalPropagate);
    vogTimerCallbackMgr::NewTimer(kGuestTimeoutSecs, msg);
}

void voCoopCoordinator::IContinueGuest() {
    ILog("COOP: IContinueGuest()");
    // Pushed once: a second report of the same seek must not push (or, with
    // the brain gone, pop) anything on the guest.
    if (!fGuestBrain)
        return;
    // Release() empties the handle as it hands over the reference, which is what makes the test
    // above stop a second push.
    SendPushBrain(GetKey(), fGuestKey, fGuestBrain.Release());
}

void voCoopCoordinator::IAdvanceParticipant(bool host) {
    ILog(ST::format("COOP: IAdvanceParticipant({})", host));
    const voKey& who = host ? fHostKey : fGuestKey;
    auto* msg = new voAvBrainGenericMsg(voKey(), who, voAvBrainGenericMsg::kNextStage, 0, false,
                                        0.f, false, true, 0.f);
    msg->fNewLoopCount = 0;
    msg->SetBCastFlag(voMessage::kPropagateToModifiers);
    msg->Send();
}

void voCoopCoordinator::ILinkGuest() {
    // Dropping the message also makes IsActiveForReal() false. A caller that wants the message
    // sent must therefore send it before calling this.
    fGuestAcceptMsg = nullptr;
    fGuestLinked = true;
    // The host is moved on at each call, so a caller that may be reached twice has to test
    // fGuestLinked itself.
    IAdvanceParticipant(true);
}

// Handles three kinds of news: stage changes of the two avatars, coop messages, and the ends of
// the seek and the timer. The result is false in every case.
bool voCoopCoordinator::MsgReceive(voMessage* msg) {
    if (auto* notify = voNotifyMsg::ConvertNoRef(msg)) {
        if (auto* event = static_cast<proMultiStageEventData*>(
                notify->FindEventRecord(proEventData::kMultiStage))) {
            const int32_t stage = event->fStage;
            const int32_t state = event->fEvent;
            const voKey sender = notify->GetSender();
            // A null sender matches neither side, even when a participant's key is null too, and
            // so falls through to the last branch.
            const bool fromHost = sender && sender == fHostKey;
            const bool fromGuest = sender && sender == fGuestKey;
            ILog(ST::format("COOP: Received multi-stage callback - stageNum = {}, stageState = {}, "
                            "isFromHost = {}",
                            stage, state, fromHost));
            const bool entered = state == proEventData::kEnterStage;
            if (fromHost) {
                // The sign is tested before the cast, since -1 would turn into 4294967295.
                // fGuestAccepted lets the offer through once, so a host entering the stage again
                // does not start a second seek or enable the click again.
                if (!fGuestAccepted && entered && stage >= 0 &&
                    static_cast<uint32_t>(stage) == fHostOfferStage) {
                    if (fAutoStartGuest) {
                        IStartGuest();
                        IStartTimeout();
                    } else if (voAvBrainCoop* host = IHostBrainOnStack()) {
                        host->EnableGuestClick();
                    }
                    fGuestAccepted = true;
                }
            } else if (fromGuest) {
                if (entered && stage >= 0 && static_cast<uint32_t>(stage) == fGuestAcceptStage) {
                    // Other clients skip the send, and ILinkGuest then drops their copy. Release()
                    // empties the handle, so entering the accept stage again cannot send the
                    // message twice.
                    if (fGuestAcceptMsg && IsLocalPlayer(fGuestKey)) {
                        // Sent as stored, to its own receivers.
                        fGuestAcceptMsg.Release()->Send();
                    }
                    ILinkGuest();
                }
            } else {
                IStartHost();
            }
        }
    }

    if (auto* coop = voAvCoopMsg::ConvertNoRef(msg)) {
        ILog(ST::format("COOP: Received coop message: {}", static_cast<uint32_t>(coop->fCommand)));
        switch (coop->fCommand) {
        // The same two steps as an automatic start, in the same order.
        case voAvCoopMsg::kGuestAccepted:
            IStartGuest();
            IStartTimeout();
            break;
        case voAvCoopMsg::kGuestSeeked:
            // This report can arrive by more than one way, as the abort below can; here the
            // emptied guest brain handle catches the repeat.
            IContinueGuest();
            break;
        case voAvCoopMsg::kGuestSeekAbort:
            // The report reaches this coordinator both through the avatar
            // manager and at its own key: the host moves on once.
            if (!fGuestLinked)
                ILinkGuest();
            break;
        default:
            break;
        }
    }

    // The seek's end is not acted on directly but turned into a coop report. The step that follows
    // is taken when the report arrives, through the switch above, so the clients it is sent to can
    // take it as well.
    if (auto* done = voAvTaskSeekDoneMsg::ConvertNoRef(msg)) {
        ILog(ST::format("COOP: Received avatar seek finished msg: aborted = {}", done->fAborted));
        auto* report = new voAvCoopMsg(done->fAborted ? voAvCoopMsg::kGuestSeekAbort
                                                      : voAvCoopMsg::kGuestSeeked,
                                       fInitiatorID, static_cast<uint16_t>(fInitiatorSerial));
        // Addressing the own key brings the report straight back to this coordinator; one without
        // a key leaves the receiver out.
        if (GetKey())
            report->AddReceiver(GetKey());
        report->SetBCastFlag(voMessage::kNetPropagate);
        report->SetBCastFlag(voMessage::kNetForce);
        report->Send();
    }

    if (auto* timer = voTimerCallbackMsg::ConvertNoRef(msg)) {
        // The guest did not arrive in time: done as if it gave up, so later
        // news of it (a second time-out, its seek giving up at this key)
        // finds it linked and leaves the host alone.
        if (timer->fID == kGuestTimeoutID && !fGuestLinked)
            ILinkGuest();
    }
    return false;
}

// ---- Record ---------------------------------------------------------------------

void voCoopCoordinator::IClear() {
    // Setting the handles to null releases the brains and the message still held. fGuestAccepted
    // and fGuestLinked are not touched here, so Read resets them itself.
    fHostKey = nullptr;
    fGuestKey = nullptr;
    fHostBrain = nullptr;
    fHostBrainSent = nullptr;
    fGuestBrain = nullptr;
    fGuestAcceptMsg = nullptr;
    fInitiatorID = 0;
    fInitiatorSerial = 0;
    fHostOfferStage = 0;
    fGuestAcceptStage = 0;
    fSynchBone = ST::string();
    fAutoStartGuest = false;
}

// Takes the fields in the order Write puts them. Each failure ends in IClear(), so the result is
// either a complete coordinator or an empty one, never a half-read one.
void voCoopCoordinator::Read(crStream* stream, crResMgr* mgr) {
    IClear();
    fGuestAccepted = false;
    fGuestLinked = false;

    fHostKey = mgr->ReadKey(stream);
    fGuestKey = mgr->ReadKey(stream);
    voCreatable* host = nullptr;
    voCreatable* guest = nullptr;
    if (!voReadNestedCreatableAs(stream, mgr, ClassName(), voAvBrainCoopIDX, &host)) {
        IClear();
        return;
    }
    // Takes over the reference that came with the read instead of adding one. Storing the brain
    // right away means that IClear() releases it if a later field fails.
    fHostBrain = crRef<voAvBrainCoop>(static_cast<voAvBrainCoop*>(host), crStealRef);
    if (!voReadNestedCreatableAs(stream, mgr, ClassName(), voAvBrainCoopIDX, &guest)) {
        IClear();
        return;
    }
    fGuestBrain = crRef<voAvBrainCoop>(static_cast<voAvBrainCoop*>(guest), crStealRef);

    crCheckedReader in(stream);
    // The stages are kept in locals and reach the members only at the end, after the last check.
    uint8_t offer = 0, accept = 0, hasMsg = 0;
    if (!in.Byte(&offer) || !in.Byte(&accept) || !in.Byte(&hasMsg)) {
        voStatusLog::RefuseRecord(ClassName(), "coordinator record cut short");
        IClear();
        return;
    }
    if (hasMsg) {
        voCreatable* msg = nullptr;
        if (!voReadNestedCreatable(stream, mgr, ClassName(), &msg)) {
            IClear();
            return;
        }
        // The guest's client sends this message as it stands: a coordinator
        // that travels between clients may only carry the link of the
        // book-sharing animation, never another player's choice of message.
        crRef<voCreatable> held(msg, crStealRef);
        if (msg && !voLinkToAgeMsg::ConvertNoRef(msg)) {
            voStatusLog::RefuseRecord(
                ClassName(), ST::format("a guest-accept message of class {}", msg->ClassName()));
            IClear();
            return;
        }
        // This handle adds a reference of its own, while held gives up the one from the read at
        // the end of the block. A refused message is released by held in the same way.
        fGuestAcceptMsg = crRef<voMessage>(voMessage::ConvertNoRef(msg));
    }
    ST::string bone;
    uint8_t autoStart = 0;
    if (!in.SafeString(&bone, ST::check_validity) || !in.Byte(&autoStart)) {
        voStatusLog::RefuseRecord(ClassName(), "coordinator record cut short or not UTF-8");
        IClear();
        return;
    }
    // The cooperation's identity comes from the host brain: without one the
    // coordinator could not be told apart from any other.
    if (!fHostBrain) {
        voStatusLog::RefuseRecord(ClassName(), "coordinator without a host coop brain");
        IClear();
        return;
    }
    fHostOfferStage = offer;
    fGuestAcceptStage = accept;
    fSynchBone = bone;
    // Any byte other than 0 counts as true; Write itself puts 0 or 1.
    fAutoStartGuest = autoStart != 0;
    fInitiatorID = fHostBrain->GetInitiatorID();
    fInitiatorSerial = fHostBrain->GetInitiatorSerial();
}

// Has to run before IStartHost. After the handover there is no host brain left to write, and Read
// refuses a record without one.
void voCoopCoordinator::Write(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, fHostKey);
    mgr->WriteKey(stream, fGuestKey);
    mgr->WriteCreatable(stream, fHostBrain.Get());
    mgr->WriteCreatable(stream, fGuestBrain.Get());
    // Single bytes: stages above 255 do not survive the record.
    stream->WriteByte(static_cast<uint8_t>(fHostOfferStage));
    stream->WriteByte(static_cast<uint8_t>(fGuestAcceptStage));
    // Read decides by this byte whether a creatable follows, so the byte and the condition below
    // must agree, or every later field would be read from the wrong place.
    stream->WriteByte(fGuestAcceptMsg ? 1 : 0);
    if (fGuestAcceptMsg)
        mgr->WriteCreatable(stream, fGuestAcceptMsg.Get());
    stream->WriteSafeString(fSynchBone);
    stream->WriteByte(fAutoStartGuest ? 1 : 0);
}
