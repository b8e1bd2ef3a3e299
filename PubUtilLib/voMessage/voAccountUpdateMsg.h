// voAccountUpdateMsg: the result of an account operation on the auth server
// (a player created, deleted, upgraded or made active, a password changed),
// sent by the comm layer after each such reply. Built with kLocalPropagate
// only: the sender adds receivers or a broadcast flag.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>

class voAccountUpdateMsg : public voMessage {
    VO_CREATABLE(voAccountUpdateMsg, voMessage)
public:
    // Which operation the result belongs to.
    enum UpdateType : uint32_t {
        kCreatePlayer = 1,
        kDeletePlayer = 2,
        kUpgradePlayer = 3,
        kActivePlayer = 4,
        kChangePassword = 5,
    };

    voAccountUpdateMsg() = default;

    uint32_t GetUpdateType() const { return fUpdateType; }
    void SetUpdateType(uint32_t type) { fUpdateType = type; }
    // The operation's network result code.
    uint32_t GetResult() const { return fResult; }
    void SetResult(uint32_t result) { fResult = result; }
    // The player concerned.
    uint32_t GetPlayerInt() const { return fPlayerInt; }
    void SetPlayerInt(uint32_t playerInt) { fPlayerInt = playerInt; }

    // Record: base record, u32 update type, u32 result, u32 player id.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint32_t fUpdateType = 0;
    uint32_t fResult = 0;
    uint32_t fPlayerInt = 0;
};
