/*
 * Ties a scene object to its sounds by holding an audible and passing scene node, transform,
 * properties and sound commands on to it. Read only requests the audible; it arrives later as a
 * reference message in MsgReceive, so the forwarding methods cope with having none yet. Having an
 * owner is what registers the interface for audio system messages. The audible's Init runs from
 * whichever comes first, a scene node or kActivate, with fAudibleInited shared between the two
 * paths.
 */
#include "vnSceneObject/voAudioInterface.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voAudioSysMsg.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voMessageOrigin.h"
#include "vnMessage/voProxyDrawMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAudible.h"
#include "voDispatchBase.h"
#include "voNetApp.h"

voAudioInterface::~voAudioInterface() {
    IUnregisterAudioSys();
}

voSound* voAudioInterface::GetSound(size_t index) const {
    return fAudible ? fAudible->GetSound(index) : nullptr;
}

// Both the destructor and the loss of the owner come here, so a second call must do nothing; the
// flag sees to that. Without a key or a dispatcher there is nothing to unregister from, and the
// flag is cleared all the same.
void voAudioInterface::IUnregisterAudioSys() {
    if (!fRegisteredForASysMsg)
        return;
    fRegisteredForASysMsg = false;
    if (GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->UnRegisterForExactType(voAudioSysMsg::Index(), GetKey());
    }
}

void voAudioInterface::ISetOwner(voSceneObject* owner) {
    // fOwner is stored before the owner is told, so a call back into this method with the same
    // owner would not enter this branch again.
    if (owner != fOwner) {
        fOwner = owner;
        if (owner)
            owner->ISetInterface(this);
    }

    // This part runs even when the owner is unchanged. The flag is set only after an actual
    // registration, so a repeated call makes up for one that lacked a key or a dispatcher.
    if (fOwner) {
        if (!fRegisteredForASysMsg && GetKey()) {
            if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
                dispatch->RegisterForExactType(voAudioSysMsg::Index(), GetKey());
                fRegisteredForASysMsg = true;
            }
        }
        if (fAudible)
            fAudible->SetSceneObject(fOwner->GetKey());
    } else {
        IUnregisterAudioSys();
        if (fAudible)
            fAudible->SetSceneObject(voKey());
    }
}

// Without an audible the node is not passed on here; MsgReceive hands over GetSceneNode() once the
// audible arrives.
void voAudioInterface::ISetSceneNode(const voKey& node) {
    if (!fAudible)
        return;
    fAudible->SetSceneNode(node);
    if (!fAudibleInited) {
        // The local player's own sounds are set up differently.
        bool isLocal = false;
        if (const voNetClientApp* app = voNetClientApp::GetConstInstance()) {
            // With no network client, no owner or no owner key, the sounds count as not local.
            if (fOwner && fOwner->GetKey())
                isLocal = fOwner->GetKey() == app->GetLocalPlayerKey();
        }
        fAudible->Init(isLocal);
        fAudibleInited = true;
    }
}

void voAudioInterface::SetProperty(int prop, bool on) {
    voObjInterface::SetProperty(prop, on);
    if (fAudible)
        fAudible->SetProperty(prop, on);
}

void voAudioInterface::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    if (fAudible)
        fAudible->SetTransform(l2w, w2l, -1);
}

// Only the audible's scene node is taken away. The audible and fAudibleInited stay, so a later
// ISetSceneNode sets the node without running Init again.
void voAudioInterface::ReleaseData() {
    if (fAudible)
        fAudible->SetSceneNode(voKey());
}

// ---------------------------------------------------------------------------
// Messages

void voAudioInterface::IRunSoundCommands(voSoundMsg* msg) {
    // One message may carry several commands, and they run in the order written here, whatever
    // order the sender set them in: kPlay, kGoToTime and kStop together call Stop, then SetTime,
    // then Play. The caller must already have checked that fAudible is not null.
    const int index = msg->fIndex;
    voAudible* audible = fAudible;

    if (msg->Cmd(voSoundMsg::kAddCallbacks))
        audible->AddCallbacks(msg);
    if (msg->Cmd(voSoundMsg::kRemoveCallbacks))
        audible->RemoveCallbacks(msg);
    if (msg->Cmd(voSoundMsg::kStop))
        audible->Stop(index);
    if (msg->Cmd(voSoundMsg::kGoToTime))
        audible->SetTime(msg->fTime, index);
    if (msg->Cmd(voSoundMsg::kPlay))
        audible->Play(index);
    if (msg->Cmd(voSoundMsg::kSynchedPlay))
        audible->SynchedPlay(index);
    if (msg->Cmd(voSoundMsg::kSetLooping))
        audible->SetLooping(true, index);
    if (msg->Cmd(voSoundMsg::kUnSetLooping))
        audible->SetLooping(false, index);
    if (msg->Cmd(voSoundMsg::kToggleState)) {
        // The state is asked for after any kStop or kPlay of the same message has run, so the
        // toggle acts on their result.
        if (audible->IsPlaying(index))
            audible->Stop(index);
        else
            audible->Play(index);
    }
    if (msg->Cmd(voSoundMsg::kGetStatus))
        audible->GetStatus(msg);
    if (msg->Cmd(voSoundMsg::kGetNumSounds)) {
        // Answered with a message of its own; the request stays as it was.
        auto* reply = new voSoundMsg;
        reply->SetSender(GetKey());
        reply->fIndex = static_cast<int32_t>(audible->GetNumSounds());
        reply->SetCmd(voSoundMsg::kGetNumSounds);
        reply->Send(msg->GetSender());
    }
    if (msg->Cmd(voSoundMsg::kSetVolume))
        audible->SetVolume(msg->fVolume, index);
    if (msg->Cmd(voSoundMsg::kSetTalkIcon))
        audible->SetTalkIcon(index, msg->fNameStr);
    if (msg->Cmd(voSoundMsg::kClearTalkIcon))
        audible->ClearTalkIcon();
    // A fade's length travels in fVolume.
    if (msg->Cmd(voSoundMsg::kSetFadeIn))
        audible->SetFadeIn(msg->fFadeType, msg->fVolume, index);
    if (msg->Cmd(voSoundMsg::kSetFadeOut))
        audible->SetFadeOut(msg->fFadeType, msg->fVolume, index);
    if (msg->Cmd(voSoundMsg::kFastForwardPlay))
        audible->FastForwardPlay(index);
    if (msg->Cmd(voSoundMsg::kFastForwardToggle))
        audible->FastForwardToggle(index);
}

// Apart from kChannelVolChanged with an audible present, whose result is returned directly, each
// flag also goes on to the base class.
bool voAudioInterface::IHandleAudioSys(voAudioSysMsg* msg) {
    switch (msg->GetAudFlag()) {
    case voAudioSysMsg::kActivate:
        if (fAudible) {
            // Init has to come before Activate, and is skipped when ISetSceneNode has already done
            // it.
            if (!fAudibleInited) {
                fAudible->Init(IsLocallyOwned() == kYes);
                fAudibleInited = true;
            }
            fAudible->Activate();
            if (fOwner) {
                // SetTransform drops its matrices while there is no audible, so the owner's
                // current position is handed over now.
                if (const voCoordinateInterface* ci = fOwner->GetCoordinateInterface())
                    fAudible->SetTransform(ci->GetLocalToWorld(), ci->GetWorldToLocal(), -1);
            }
        }
        break;
    case voAudioSysMsg::kDeActivate:
        if (fAudible)
            fAudible->DeActivate();
        break;
    case voAudioSysMsg::kMuteAll:
        if (fAudible)
            fAudible->SetMuted(true, -1);
        break;
    case voAudioSysMsg::kUnmuteAll:
        if (fAudible)
            fAudible->SetMuted(false, -1);
        break;
    case voAudioSysMsg::kChannelVolChanged:
        if (fAudible)
            return fAudible->MsgReceive(msg);
        break;
    default:
        break;
    }
    return voObjInterface::MsgReceive(msg);
}

bool voAudioInterface::MsgReceive(voMessage* msg) {
    if (const voIntRefMsg* ref = voIntRefMsg::ConvertNoRef(msg)) {
        if (ref->GetType() != voIntRefMsg::kAudible)
            return voObjInterface::MsgReceive(msg);
        if (ref->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
            // The pointer is dropped as soon as the audible is removed or destroyed, so later
            // messages find null and not a stale object.
            fAudible = nullptr;
            return true;
        }
        fAudible = voAudible::ConvertNoRef(ref->GetRef());
        if (fAudible) {
            // The scene node and owner may have been set before the audible arrived, when
            // ISetSceneNode and ISetOwner had nothing to pass them to, so both are supplied here.
            fAudible->SetSceneNode(GetSceneNode());
            if (fOwner)
                fAudible->SetSceneObject(fOwner->GetKey());
        }
        // The audio system answers with kActivate once its listener is up.
        auto* ping = new voAudioSysMsg(voAudioSysMsg::kPing);
        ping->SetSender(GetKey());
        ping->Send();
        return true;
    }

    // Sounds play by this client's own logic (another player's action may
    // set it off here); a sound command read from the network is refused.
    if ((voSoundMsg::ConvertNoRef(msg) || voAudioSysMsg::ConvertNoRef(msg)) &&
        voIsReadFromNetwork(msg)) {
        voLogRefusedFromOtherClient(msg);
        return true;
    }
    if (voSoundMsg* sound = voSoundMsg::ConvertNoRef(msg)) {
        // A sound command without an audible is reported as not handled, unlike a proxy draw
        // message below, which counts as handled either way.
        if (!fAudible)
            return false;
        IRunSoundCommands(sound);
        return true;
    }

    if (voAudioSysMsg* audioSys = voAudioSysMsg::ConvertNoRef(msg))
        return IHandleAudioSys(audioSys);

    if (const voEnableMsg* enable = voEnableMsg::ConvertNoRef(msg)) {
        // A message without kDisable turns the property off, so the same line both disables and
        // enables. SetProperty also passes the change to the audible.
        SetProperty(kDisable, enable->Cmd(voEnableMsg::kDisable));
        return true;
    }

    if (voProxyDrawMsg::ConvertNoRef(msg))
        return fAudible ? fAudible->MsgReceive(msg) : true;

    return voObjInterface::MsgReceive(msg);
}

// ---------------------------------------------------------------------------
// Record

void voAudioInterface::Read(crStream* stream, crResMgr* mgr) {
    // The audible's key follows the interface's own record in the stream, so nothing more is read
    // when that record fails.
    if (!IReadInterface(stream, mgr))
        return;
    // fAudible is not set here. The message given along comes back with type kAudible and the
    // loaded object, and MsgReceive stores it.
    mgr->ReadKeyNotifyMe(stream,
                         new voIntRefMsg(GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible),
                         voRefFlags::kActiveRef);
}

// The base record goes first and the audible's key second, the order in which Read takes them.
void voAudioInterface::Write(crStream* stream, crResMgr* mgr) {
    voObjInterface::Write(stream, mgr);
    mgr->WriteKey(stream, fAudible);
}
