// Link-effect messages: the link-out and link-in effects around a jump
// between ages, and the fake links that play an effect without leaving the
// age.
//
// voLinkEffectsTriggerMsg starts the effects of one avatar; the link-effects
// manager keeps it while the effects run and counts their outstanding
// callbacks in fEffects. When its versioned record (the form that travels in
// game messages) comes back from the network about the local player's own
// avatar, the reader turns it into a local, non-networked message that
// starts a cascade of its own, so the player's effects are not replayed as
// another player's. voLinkEffectsTriggerPrepMsg wraps a trigger (one
// reference held) while the effects are prepared. voLinkEffectBCMsg and
// voLinkEffectPrepBCMsg are the broadcasts that sounds, avatars, layer
// animations and the transition manager answer; voLinkCallbackMsg is that
// answer. The pseudo-link messages drive a fake link of an avatar to an
// object.
//
// The preparation messages never leave the process (their Read and Write do
// nothing); the others stream the records given at each class.
#pragma once

#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voLinkEffectsTriggerMsg : public voMessage {
    VO_CREATABLE(voLinkEffectsTriggerMsg, voMessage)
public:
    // Bits of fFlags.
    enum { kMuteLinkSfx = 0x1 };
    // Content bits of the versioned record.
    enum {
        kLinkEffectsLeavingAge,
        kLinkEffectsLinkKey,
        kLinkEffectsEffects,
        kLinkEffectsLinkInAnimKey
    };

    voLinkEffectsTriggerMsg() = default;

    void SetInvisLevel(int32_t level) { fInvisLevel = level; }
    int32_t GetInvisLevel() const { return fInvisLevel; }
    void SetLeavingAge(bool leaving) { fLeavingAge = leaving; }
    bool IsLeavingAge() const { return fLeavingAge; }
    void SetLinkKey(const voKey& key) { fLinkKey = key; }
    const voKey& GetLinkKey() const { return fLinkKey; }
    void SetLinkInAnimKey(const voKey& key) { fLinkInAnimKey = key; }
    const voKey& GetLinkInAnimKey() const { return fLinkInAnimKey; }
    void MuteLinkSfx(bool mute) {
        fFlags = mute ? (fFlags | kMuteLinkSfx) : (fFlags & ~kMuteLinkSfx);
    }
    bool MuteLinkSfx() const { return (fFlags & kMuteLinkSfx) != 0; }

    // Effects still running; the link-effects manager counts them down.
    int32_t fEffects = 0;

    // Record: base record, i32 invisibility level, u8 leaving, link key,
    // i32 flags, link-in animation key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // Versioned: versioned base record, content vector with bits 0 to 3:
    // u8 leaving, link key, i32 effects, link-in animation key.
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

private:
    bool fLeavingAge = true; // link-out rather than link-in
    voKey fLinkKey;          // the linking avatar's scene object
    voKey fLinkInAnimKey;    // the animation played on arrival
    int32_t fInvisLevel = 0; // the avatar's stealth level
    int32_t fFlags = 0;      // kMuteLinkSfx
};

class voLinkEffectsTriggerPrepMsg : public voMessage {
    VO_CREATABLE(voLinkEffectsTriggerPrepMsg, voMessage)
public:
    voLinkEffectsTriggerPrepMsg() = default;
    ~voLinkEffectsTriggerPrepMsg() override;
    voLinkEffectsTriggerPrepMsg(const voLinkEffectsTriggerPrepMsg&) = delete;
    voLinkEffectsTriggerPrepMsg& operator=(const voLinkEffectsTriggerPrepMsg&) = delete;

    // Takes a reference of its own on trigger and releases the earlier one.
    void SetTrigger(voLinkEffectsTriggerMsg* trigger);
    voLinkEffectsTriggerMsg* GetTrigger() const { return fTrigger; }

    bool fLeavingAge = false;
    voKey fLinkKey; // the linking avatar

    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

private:
    voLinkEffectsTriggerMsg* fTrigger = nullptr; // one reference held
};

class voLinkEffectBCMsg : public voMessage {
    VO_CREATABLE(voLinkEffectBCMsg, voMessage)
public:
    // Bits of fLinkFlags.
    enum { kLeavingAge = 0x1, kSendCallback = 0x2, kMute = 0x4 };

    voLinkEffectBCMsg() { SetBCastFlag(kBCastByExactType); }

    void SetLinkFlag(uint32_t flag, bool on = true) {
        fLinkFlags = on ? (fLinkFlags | flag) : (fLinkFlags & ~flag);
    }
    bool HasLinkFlag(uint32_t flag) const { return (fLinkFlags & flag) != 0; }

    voKey fLinkKey; // the linking avatar

    // Record: base record, link key, u32 link flags.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint32_t fLinkFlags = 0;
};

class voLinkEffectPrepBCMsg : public voMessage {
    VO_CREATABLE(voLinkEffectPrepBCMsg, voMessage)
public:
    voLinkEffectPrepBCMsg() { SetBCastFlag(kBCastByExactType); }

    bool fLeavingAge = false;
    voKey fLinkKey; // the linking avatar

    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
};

class voLinkCallbackMsg : public voEventCallbackMsg {
    VO_CREATABLE(voLinkCallbackMsg, voEventCallbackMsg)
public:
    voLinkCallbackMsg() = default;

    voKey fLinkKey; // the avatar whose effect finished

    // Record: the event-callback record, then the link key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voPseudoLinkEffectMsg : public voMessage {
    VO_CREATABLE(voPseudoLinkEffectMsg, voMessage)
public:
    voPseudoLinkEffectMsg() { SetBCastFlag(kNetPropagate | kBCastByExactType); }

    voKey fLinkObjKey; // where the avatar goes
    voKey fAvatarKey;

    // Record: base record, link-object key, avatar key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voPseudoLinkAnimTriggerMsg : public voMessage {
    VO_CREATABLE(voPseudoLinkAnimTriggerMsg, voMessage)
public:
    voPseudoLinkAnimTriggerMsg() { SetBCastFlag(kBCastByExactType); }
    voPseudoLinkAnimTriggerMsg(bool forward, const voKey& avatarKey)
        : fAvatarKey(avatarKey), fForward(forward) {
        SetBCastFlag(kBCastByExactType);
    }

    voKey fAvatarKey;
    // True for the first half of the fake link (the avatar fades out),
    // false for the second (it shows at the target).
    bool fForward = false;

    // Record: base record, u8 forward, avatar key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voPseudoLinkAnimCallbackMsg : public voMessage {
    VO_CREATABLE(voPseudoLinkAnimCallbackMsg, voMessage)
public:
    voPseudoLinkAnimCallbackMsg() = default;

    voKey fAvatarKey;

    // Record: base record, avatar key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
