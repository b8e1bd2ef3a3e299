// Field descriptors that the protocol tables share.
#pragma once

#include "vnNetCli/voNetMsg.h"

// The initialisers run type, count, element size, so this one describes 64 units of 2 bytes, 128
// bytes in all.
constexpr NetMsgField kNetMsgFieldAccountName = {kNetMsgFieldString, 64, 2};
constexpr NetMsgField kNetMsgFieldPlayerName = {kNetMsgFieldString, 40, 2};
constexpr NetMsgField kNetMsgFieldShaDigest = {kNetMsgFieldData, 20, 1};
constexpr NetMsgField kNetMsgFieldUuid = {kNetMsgFieldData, 16, 1};
// Single integers carry a count of 0, not 1, as NetMsgFieldInteger does by default.
constexpr NetMsgField kNetMsgFieldTransId = {kNetMsgFieldInteger, 0, 4};
constexpr NetMsgField kNetMsgFieldTimeMs = {kNetMsgFieldInteger, 0, 4};
constexpr NetMsgField kNetMsgFieldENetError = {kNetMsgFieldInteger, 0, 4};
constexpr NetMsgField kNetMsgFieldEAgeId = {kNetMsgFieldInteger, 0, 4};
constexpr NetMsgField kNetMsgFieldNetNode = {kNetMsgFieldInteger, 0, 4};
constexpr NetMsgField kNetMsgFieldBuildId = {kNetMsgFieldInteger, 0, 4};

// Descriptor helpers for the tables.
constexpr NetMsgField NetMsgFieldInteger(uint32_t size, uint32_t count = 0) {
    // Size comes first in the parameters but last in the descriptor: NetMsgFieldInteger(4) gives
    // {kNetMsgFieldInteger, 0, 4}.
    return {kNetMsgFieldInteger, count, size};
}
constexpr NetMsgField NetMsgFieldString(uint32_t count) {
    // The count is in 2-byte units, not bytes: 24 describes 48 bytes.
    return {kNetMsgFieldString, count, 2};
}
constexpr NetMsgField NetMsgFieldData(uint32_t count, uint32_t size = 1) {
    return {kNetMsgFieldData, count, size};
}
constexpr NetMsgField NetMsgFieldVarCount(uint32_t size, uint32_t maxCount) {
    // Swapped in the same way: (1, 65536) becomes count 65536, size 1.
    return {kNetMsgFieldVarCount, maxCount, size};
}
// Has no count or size of its own; the game and gatekeeper tables put it straight after a VarCount
// field, which holds both.
constexpr NetMsgField NetMsgFieldVarPtr() {
    return {kNetMsgFieldVarPtr, 0, 0};
}
