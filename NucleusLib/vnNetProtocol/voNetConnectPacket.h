// The first bytes of every server connection: the 31-byte connect header
// (connection type, its own length, build id, build type, branch id and the
// product identifier, little-endian, no padding) and then the protocol's
// connect data, an unsigned 32-bit byte count that includes itself followed
// by the data. The whole block is the connect data of AsyncSocketConnect;
// its first byte, the connection type, names the socket in backlog lines.
#pragma once

#include <cstdint>
#include <vector>

enum EConnType : uint8_t {
    kConnTypeNil = 0,
    kConnTypeDebug = 1,
    kConnTypeCliToAuth = 10,
    kConnTypeCliToGame = 11,
    kConnTypeSrvToAgent = 12,
    kConnTypeSrvToMcp = 13,
    kConnTypeSrvToVault = 14,
    kConnTypeSrvToDb = 15,
    kConnTypeCliToFile = 16,
    kConnTypeSrvToState = 17,
    kConnTypeSrvToLog = 18,
    kConnTypeSrvToScore = 19,
    kConnTypeCliToCsr = 20,
    kConnTypeSimpleNet = 21,
    kConnTypeCliToGateKeeper = 22,
    kConnTypeAdminInterface = 97,
    kNumConnTypes = 98,
};

constexpr uint32_t kNetConnectHeaderBytes = 31;

// The header with the product's build type, branch and identifier and the
// given build id (the product's for the channel protocols, 0 in the file
// connection's header), then the connect data behind its byte count.
std::vector<uint8_t> NetMakeConnectPacket(EConnType connType, uint32_t buildId, const void* data,
                                          uint32_t dataBytes);
