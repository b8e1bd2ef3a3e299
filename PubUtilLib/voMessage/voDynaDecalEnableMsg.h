// Decal messages: voDynaDecalEnableMsg switches a decal effect (footprints,
// ripples, wet trails) on or off for the avatar or shape it follows, and
// voBulletMsg fires or stops a bullet effect whose hits leave decals.
//
// The decal message's wet length is for the receiving manager in this
// process only and is not written to streams. A bullet goes to every bullet
// manager (by type) and to the other players.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voDynaDecalEnableMsg : public voMessage {
    VO_CREATABLE(voDynaDecalEnableMsg, voMessage)
public:
    // fFlags bits.
    enum {
        kAtEnd = 0x1,    // the contact ended
        kArmature = 0x2, // the key names an armature, not a shape
    };

    voDynaDecalEnableMsg() = default;
    // No sender; stamped with the current system seconds.
    voDynaDecalEnableMsg(const voKey& receiver, const voKey& armOrShapeKey, double conTime,
                         float wetLength, bool end, uint32_t id, bool isArmature);

    // The avatar or shape the decal follows (one key, two names).
    const voKey& GetArmKey() const { return fKey; }
    void SetArmKey(const voKey& key) { fKey = key; }
    const voKey& GetShapeKey() const { return fKey; }
    void SetShapeKey(const voKey& key) { fKey = key; }

    bool IsArmature() const { return (fFlags & kArmature) != 0; }
    void SetArmature(bool on) { fFlags = on ? (fFlags | kArmature) : (fFlags & ~kArmature); }
    bool AtEnd() const { return (fFlags & kAtEnd) != 0; }
    void SetAtEnd(bool on) { fFlags = on ? (fFlags | kAtEnd) : (fFlags & ~kAtEnd); }

    double GetContactTime() const { return fConTime; }
    void SetContactTime(double seconds) { fConTime = seconds; }
    float GetWetLength() const { return fWetLength; }
    void SetWetLength(float length) { fWetLength = length; }
    uint32_t GetID() const { return fID; }
    void SetID(uint32_t id) { fID = id; }

    // Record: base record, key, f64 contact time, u32 flags, u32 id.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voKey fKey;
    double fConTime = 0.0;
    float fWetLength = 0.f; // not streamed
    uint32_t fFlags = 0;
    uint32_t fID = UINT32_MAX;
};

class voBulletMsg : public voMessage {
    VO_CREATABLE(voBulletMsg, voMessage)
public:
    // 32 bits in memory, one byte on streams.
    enum Cmd : uint32_t { kStop = 0, kShot = 1, kSpray = 2 };

    // Broadcast by type, to the network and locally.
    voBulletMsg();
    voBulletMsg(const voKey& sender, const voKey& receiver, const double* timeStamp);

    // A shot from `from` along the unit vector `dir`; a party time of -1
    // means none was given.
    void FireShot(const crPoint3& from, const crVector3& dir, float radius, float range,
                  float partyTime = -1.f);

    bool Shot() const { return fCmd == kShot; }
    bool Spray() const { return fCmd == kSpray; }
    bool Stop() const { return fCmd == kStop; }
    Cmd GetCmd() const { return fCmd; }
    void SetCmd(Cmd cmd) { fCmd = cmd; }

    const crPoint3& From() const { return fFrom; }
    const crVector3& Dir() const { return fDir; }
    float Range() const { return fRange; }
    float Radius() const { return fRadius; }
    float PartyTime() const { return fPartyTime; }

    // Record: base record, u8 command, from, direction, f32 range, radius
    // and party time.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    Cmd fCmd = kStop;
    crPoint3 fFrom;
    crVector3 fDir;
    float fRange = 0.f;
    float fRadius = 0.f;
    float fPartyTime = 0.f;
};
