#include "voAudio/voWin32LinkSound.h"

#include "voMessage/voAvatarMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voNetApp.h"
#include "vogDispatch.h"

voWin32LinkSound::voWin32LinkSound() {
    // Heard at full strength through fades, and never shared over the net:
    // every client plays its own copy when the avatar links.
    fProperties |= kPropDontFade;
    SetSynchFlagsBit(kLocalOnly);
}

voWin32LinkSound::~voWin32LinkSound() {
    if (fRegisteredForLinks && GetKey()) {
        if (voDispatchBase* dispatch = vogDispatch::Dispatch()) {
            dispatch->UnRegisterForExactType(voLinkEffectBCMsg::Index(), GetKey());
            dispatch->UnRegisterForExactType(voAvatarStealthModeMsg::Index(), GetKey());
            dispatch->UnRegisterForExactType(voPseudoLinkEffectMsg::Index(), GetKey());
        }
    }
}

void voWin32LinkSound::Read(crStream* stream, crResMgr* mgr) {
    voWin32StaticSound::Read(stream, mgr);
    if (!fRegisteredForLinks && GetKey()) {
        if (voDispatchBase* dispatch = vogDispatch::Dispatch()) {
            dispatch->RegisterForExactType(voLinkEffectBCMsg::Index(), GetKey());
            dispatch->RegisterForExactType(voAvatarStealthModeMsg::Index(), GetKey());
            dispatch->RegisterForExactType(voPseudoLinkEffectMsg::Index(), GetKey());
            fRegisteredForLinks = true;
        }
    }
    SetSynchFlagsBit(kLocalOnly);
    fProperties |= kPropDontFade;
}

void voWin32LinkSound::Write(crStream* stream, crResMgr* mgr) {
    voWin32StaticSound::Write(stream, mgr);
}

bool voWin32LinkSound::ISameAvatar(const voKey& key) const {
    if (!key || !GetKey())
        return false;
    return key->GetUoid().GetClonePlayerID() == GetKey()->GetUoid().GetClonePlayerID();
}

bool voWin32LinkSound::MsgReceive(voMessage* msg) {
    if (auto* link = voLinkEffectBCMsg::ConvertNoRef(msg)) {
        if (!link->HasLinkFlag(voLinkEffectBCMsg::kMute)) {
            if (ISameAvatar(link->fLinkKey) && !IsPropertySet(kPropFullyDisabled)) {
                ISetActualTime(0);
                Play();
            }
            return true;
        }
    }
    if (auto* pseudo = voPseudoLinkEffectMsg::ConvertNoRef(msg)) {
        if (ISameAvatar(pseudo->fAvatarKey) && !IsPropertySet(kPropFullyDisabled)) {
            ISetActualTime(0);
            Activate(true);
        }
        return true;
    }
    if (auto* stealth = voAvatarStealthModeMsg::ConvertNoRef(msg)) {
        if (ISameAvatar(stealth->GetSender())) {
            const bool cloaked = stealth->fMode == voAvatarStealthModeMsg::kStealthCloaked;
            SetProperty(kPropFullyDisabled, cloaked);
            voNetApp::StaticDebugMsg(
                ST::format("voWin32LinkSound: rcvd avatarStealth msg, cloaked={}",
                           cloaked ? "true" : "false"));
        }
        return true;
    }
    return voWin32StaticSound::MsgReceive(msg);
}
