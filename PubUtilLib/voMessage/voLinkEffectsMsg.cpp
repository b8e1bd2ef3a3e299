/*
 * Streams the link-effect messages and manages the reference a prep message holds on its trigger.
 * The trigger has two records with different fields: the plain one carries the invisibility level
 * and flags, the versioned one the effect count instead. The versioned reader alone compares the
 * link key with the local player's and may then change the broadcast flags. The other readers take
 * fields in the order written and stop when the base record fails.
 */
#include "voMessage/voLinkEffectsMsg.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voNetApp.h"

// ---------------------------------------------------------------------------
// voLinkEffectsTriggerMsg

void voLinkEffectsTriggerMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    // The cast restores the sign: -1 is written as 0xFFFFFFFF and comes back as -1.
    fInvisLevel = static_cast<int32_t>(stream->ReadLE32());
    fLeavingAge = stream->ReadBool();
    fLinkKey = mgr->ReadKey(stream);
    fFlags = static_cast<int32_t>(stream->ReadLE32());
    fLinkInAnimKey = mgr->ReadKey(stream);
}

void voLinkEffectsTriggerMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fInvisLevel));
    stream->WriteBool(fLeavingAge);
    mgr->WriteKey(stream, fLinkKey);
    stream->WriteLE32(static_cast<uint32_t>(fFlags));
    mgr->WriteKey(stream, fLinkInAnimKey);
}

void voLinkEffectsTriggerMsg::ReadVersion(crStream* stream, crResMgr* mgr) {
    if (!IMsgReadVersion(stream, mgr))
        return;
    crBitVector contents;
    if (!IReadBitVector(stream, contents))
        return;
    // A field whose bit is clear takes no bytes and keeps its value. With only bits 0 and 1 set,
    // the leaving flag and link key are read, while fEffects and fLinkInAnimKey stay as they were.
    if (contents.IsBitSet(kLinkEffectsLeavingAge))
        fLeavingAge = stream->ReadBool();
    if (contents.IsBitSet(kLinkEffectsLinkKey))
        fLinkKey = mgr->ReadKey(stream);
    if (contents.IsBitSet(kLinkEffectsEffects))
        fEffects = static_cast<int32_t>(stream->ReadLE32());
    if (contents.IsBitSet(kLinkEffectsLinkInAnimKey))
        fLinkInAnimKey = mgr->ReadKey(stream);

    // Our own avatar's trigger echoed back by the server: play it here as a
    // local message that starts its own cascade, and never send it again.
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    // Testing fLinkKey first keeps a trigger without an avatar from matching a local player key
    // that is null too.
    if (app && fLinkKey && fLinkKey == app->GetLocalPlayerKey()) {
        SetBCastFlag(kNetPropagate, false);
        SetBCastFlag(kNetNonLocal, false);
        SetBCastFlag(kNetStartCascade, true);
    }
}

void voLinkEffectsTriggerMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    crBitVector contents;
    // The bits must agree with the four fields written below, because ReadVersion decides from
    // them alone what to read next.
    contents.Set(kLinkEffectsLinkInAnimKey); // bits 0 to 3
    contents.Write(stream);
    stream->WriteBool(fLeavingAge);
    mgr->WriteKey(stream, fLinkKey);
    stream->WriteLE32(static_cast<uint32_t>(fEffects));
    mgr->WriteKey(stream, fLinkInAnimKey);
}

// ---------------------------------------------------------------------------
// voLinkEffectsTriggerPrepMsg

voLinkEffectsTriggerPrepMsg::~voLinkEffectsTriggerPrepMsg() {
    SetTrigger(nullptr);
}

void voLinkEffectsTriggerPrepMsg::SetTrigger(voLinkEffectsTriggerMsg* trigger) {
    // Taking the new reference first allows setting the same trigger again: a count of 1 goes to 2
    // and back to 1, where the reverse order would reach 0 while fTrigger still points at it.
    if (trigger)
        trigger->Ref();
    voLinkEffectsTriggerMsg* old = fTrigger;
    fTrigger = trigger;
    if (old)
        old->UnRef();
}

// ---------------------------------------------------------------------------
// Broadcasts, callbacks and fake links

void voLinkEffectBCMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fLinkKey = mgr->ReadKey(stream);
    fLinkFlags = stream->ReadLE32();
}

void voLinkEffectBCMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fLinkKey);
    stream->WriteLE32(fLinkFlags);
}

void voLinkCallbackMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IEventCallbackRead(stream, mgr))
        return;
    fLinkKey = mgr->ReadKey(stream);
}

void voLinkCallbackMsg::Write(crStream* stream, crResMgr* mgr) {
    voEventCallbackMsg::Write(stream, mgr);
    mgr->WriteKey(stream, fLinkKey);
}

void voPseudoLinkEffectMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    // Both fields are keys, so swapping these reads would raise no error but exchange the avatar
    // and its target.
    fLinkObjKey = mgr->ReadKey(stream);
    fAvatarKey = mgr->ReadKey(stream);
}

void voPseudoLinkEffectMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fLinkObjKey);
    mgr->WriteKey(stream, fAvatarKey);
}

void voPseudoLinkAnimTriggerMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fForward = stream->ReadBool();
    fAvatarKey = mgr->ReadKey(stream);
}

void voPseudoLinkAnimTriggerMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    // The flag goes before the key, unlike the order of the members.
    stream->WriteBool(fForward);
    mgr->WriteKey(stream, fAvatarKey);
}

void voPseudoLinkAnimCallbackMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fAvatarKey = mgr->ReadKey(stream);
}

void voPseudoLinkAnimCallbackMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    mgr->WriteKey(stream, fAvatarKey);
}
