// voClientGuid: the identity of one game client as the game server reports
// it: account, player, QSA level, protected log-in, build type, player name,
// source address and port, a reserved flag and the client key.
//
// A value record owned by whoever holds it (the member-info helper embeds
// one per session member). Every part is optional behind a has-flag, and
// only flagged parts are streamed; the stream order is not the order of the
// flag bits. The real and the temporary player id share one field.
#pragma once

#include "CoreLib/stString.h"
#include "vnUUID/voUUID.h"
#include "voCreatable.h"

#include <cstdint>

class voClientGuid : public voCreatable {
    VO_CREATABLE(voClientGuid, voCreatable)
public:
    enum Flags : uint16_t {
        kAccountUUID = 0x001,
        kPlayerID = 0x002,
        kTempPlayerID = 0x004,
        kQSALevel = 0x008,
        kProtectedLogin = 0x010,
        kBuildType = 0x020,
        kPlayerName = 0x040,
        kSrcAddr = 0x080,
        kSrcPort = 0x100,
        kReserved = 0x200,
        kClientKey = 0x400,
    };

    voClientGuid() = default;

    // Account: flagged exactly when the UUID is not nil.
    const voUUID& GetAccountUUID() const { return fAccountUUID; }
    void SetAccountUUID(const voUUID& uuid);
    bool HasAccountUUID() const { return IsFlagSet(kAccountUUID); }

    // Player id, real or temporary (each setter clears the other flag).
    uint32_t GetPlayerID() const { return fPlayerID; }
    void SetPlayerID(uint32_t id);
    void SetTempPlayerID(uint32_t id);
    bool HasPlayerID() const { return IsFlagSet(kPlayerID); }
    bool HasTempPlayerID() const { return IsFlagSet(kTempPlayerID); }

    // Texts: an empty text clears its flag.
    const ST::string& GetPlayerName() const { return fPlayerName; }
    void SetPlayerName(const ST::string& name);
    bool HasPlayerName() const { return IsFlagSet(kPlayerName); }
    const ST::string& GetClientKey() const { return fClientKey; }
    void SetClientKey(const ST::string& key);
    bool HasClientKey() const { return IsFlagSet(kClientKey); }

    // The other parts; each setter sets its flag.
    uint8_t GetQSALevel() const { return fQSALevel; }
    void SetQSALevel(uint8_t level);
    bool HasQSALevel() const { return IsFlagSet(kQSALevel); }
    bool GetProtectedLogin() const { return fProtectedLogin; }
    void SetProtectedLogin(bool on);
    uint8_t GetBuildType() const { return fBuildType; }
    void SetBuildType(uint8_t type);
    uint32_t GetSrcAddr() const { return fSrcAddr; }
    void SetSrcAddr(uint32_t addr);
    uint16_t GetSrcPort() const { return fSrcPort; }
    void SetSrcPort(uint16_t port);
    bool IsReserved() const { return fReserved; }
    void SetReserved(bool on);

    bool IsFlagSet(uint16_t bit) const { return (fFlags & bit) != 0; }
    uint16_t GetFlags() const { return fFlags; }

    // Record: u16 flags, then the flagged parts in this order: account UUID
    // (16 bytes), player id (u32, either flag), player name, QSA level (u8),
    // protected log-in (bool), build type (u8), source address (u32),
    // source port (u16), reserved (bool), client key. Texts are message
    // strings. Unflagged parts keep their values when read.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    void ISetFlag(uint16_t bit, bool on);

    uint16_t fFlags = 0;
    voUUID fAccountUUID;
    uint32_t fPlayerID = 0; // also a temporary id
    uint8_t fQSALevel = 0;
    bool fProtectedLogin = false;
    uint8_t fBuildType = 0;
    ST::string fPlayerName;
    uint32_t fSrcAddr = 0; // IPv4 address
    uint16_t fSrcPort = 0;
    bool fReserved = false;
    ST::string fClientKey;
};
