// Age load messages.
//
// voLoadAgeMsg names an age that loads or unloads (file name, instance,
// player). Nothing in this system sends the plain form; its subclass
// voLinkOutUnloadMsg, always an unload, is what the link-effects manager
// sends the network client manager when the link-out effects are over.
// voLinkInDoneMsg tells an avatar that its link-in effects are over.
//
// The plain record gives the age file name a one-byte length, so a name is
// written cut to at most 255 bytes at a character boundary; a stored name
// that is not UTF-8 drops the record (logged, the message left inert).
#pragma once

#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"
#include "vnUUID/voUUID.h"

#include <cstdint>

class voLoadAgeMsg : public voMessage {
    VO_CREATABLE(voLoadAgeMsg, voMessage)
public:
    // Content bits of the versioned record.
    enum { kAgeFilename, kUnload, kPlayerID, kAgeGuid };
    // The longest file name the plain record can carry, in bytes.
    static constexpr size_t kMaxPlainNameBytes = 255;

    voLoadAgeMsg() = default;

    const ST::string& GetAgeFilename() const { return fAgeFilename; }
    void SetAgeFilename(const ST::string& name) { fAgeFilename = name; }
    const voUUID& GetAgeGuid() const { return fAgeGuid; }
    void SetAgeGuid(const voUUID& guid) { fAgeGuid = guid; }
    // Loading is the negation of the stored unload flag.
    bool GetLoading() const { return !fUnload; }
    void SetLoading(bool loading) { fUnload = !loading; }
    int32_t GetPlayerID() const { return fPlayerID; }
    void SetPlayerID(int32_t playerID) { fPlayerID = playerID; }

    // Record: base record, u8 name length n, n bytes of UTF-8, u8 unload,
    // i32 player, 16 bytes age instance.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // Versioned: versioned base record, content vector with bits 0 to 3:
    // name as a safe string, u8 unload, i32 player, 16 bytes instance.
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

protected:
    bool fUnload = false;

private:
    ST::string fAgeFilename;
    voUUID fAgeGuid;        // the age instance; nil when not known
    int32_t fPlayerID = -1; // -1: no player
};

class voLinkOutUnloadMsg : public voLoadAgeMsg {
    VO_CREATABLE(voLinkOutUnloadMsg, voLoadAgeMsg)
public:
    voLinkOutUnloadMsg() { fUnload = true; }
};

class voLinkInDoneMsg : public voMessage {
    VO_CREATABLE(voLinkInDoneMsg, voMessage)
public:
    voLinkInDoneMsg() = default;

    // Both forms are the plain base record.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
    void ReadVersion(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void WriteVersion(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};
