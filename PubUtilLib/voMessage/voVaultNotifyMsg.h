// voVaultNotifyMsg: the outcome of a vault operation (an age registered or
// unregistered, made public or private, a sub-age or child-age link made),
// broadcast by type to the scene input layer, the network client manager
// and the scripts. The details travel in a creatable list under the vault
// task argument ids.
//
// Its record has no base record, so sender, receivers, time stamp and flags
// do not travel: a message read back has its defaults. The result code is
// stored in one signed byte, which holds every network result code.
#pragma once

#include "vnMessage/voMessage.h"
#include "voNetCommon/voCreatableListHelper.h"

#include <cstdint>

// A network result code; defined by the server-protocol layer.
enum ENetError : int32_t;

class voVaultNotifyMsg : public voMessage {
    VO_CREATABLE(voVaultNotifyMsg, voMessage)
public:
    // What happened.
    enum VaultNotifyTypes : uint16_t {
        kNothing = 0,
        kRegisteredOwnedAge = 9,
        kUnRegisteredOwnedAge = 10,
        kRegisteredVisitAge = 11,
        kUnRegisteredVisitAge = 12,
        kPublicAgeCreated = 13,
        kPublicAgeRemoved = 14,
        kRegisteredSubAgeLink = 15,
        kRegisteredChildAgeLink = 16,
    };

    voVaultNotifyMsg() { SetBCastFlag(kBCastByType); }

    uint16_t GetType() const { return fType; }
    void SetType(uint16_t type) { fType = type; }
    ENetError GetResultCode() const { return fResultCode; }
    void SetResultCode(ENetError code) { fResultCode = code; }
    voCreatableListHelper* GetArgs() { return &fArgs; }
    const voCreatableListHelper* GetArgs() const { return &fArgs; }

    // Record, without the base record: u16 type, the result code as one
    // byte (its low eight bits, read back sign-extended), the argument list.
    // A refused argument list leaves the message inert.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint16_t fType = kNothing;
    voCreatableListHelper fArgs;
    ENetError fResultCode = static_cast<ENetError>(0); // kNetSuccess
};
