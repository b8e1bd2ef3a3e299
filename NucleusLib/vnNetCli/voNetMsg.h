// The tables that describe the channel protocols (gatekeeper, auth, game).
//
// A message is a 16-bit id and a list of field descriptors; one encoder and
// one decoder (voNetCli.h) turn argument arrays into bytes and bytes into
// message records by these descriptors alone. On the wire every integer is
// little-endian; a text is a 16-bit character count and that many UTF-16
// units; variable data is a 32-bit element count and the bytes.
//
// The record a receive function gets is the message id (2 bytes) and then
// each field's record bytes in order, packed: integers as received, a text
// in its full capacity (count x size bytes, zero-filled behind its zero
// terminator), data and variable data in line behind their count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum ENetMsgFieldType : uint32_t {
    kNetMsgFieldInteger,  // size: 1, 2 or 4 bytes; count: integers (0 and 1 both one)
    kNetMsgFieldString,   // count: capacity in characters with the terminator; size: 2
    kNetMsgFieldData,     // count x size raw bytes
    kNetMsgFieldVarPtr,   // the bytes the preceding VarCount announces
    kNetMsgFieldVarCount, // a u32 element count; size: element width; count: the largest allowed
    kNumNetMsgFieldTypes,
};

struct NetMsgField {
    uint32_t type; // ENetMsgFieldType
    uint32_t count;
    uint32_t size;
};

// One message of a protocol's table; constant data.
struct NetMsg {
    const char* name; // for log lines only
    uint32_t messageId;
    const NetMsgField* fields;
    uint32_t count;
};

// A receive function: the message record, its length and the parameter the
// connection passed to dispatch. False: not handled (it is offered again).
using FNetMsgRecv = bool (*)(const uint8_t msg[], uint32_t bytes, void* param);

struct NetMsgInitSend {
    const NetMsg* msg;
};

struct NetMsgInitRecv {
    const NetMsg* msg;
    FNetMsgRecv recv;
};

// The key-exchange constants of one protocol: the generator, the modulus and
// the server's public value (g to the server's secret, modulo n), both
// unsigned big-endian. A zero modulus means no key exchange and no cipher.
constexpr size_t kNetDhKeyBytes = 64;
using NetDhKey = std::array<uint8_t, kNetDhKeyBytes>;
struct NetDhConstants {
    uint32_t g = 0;
    NetDhKey n{};
    NetDhKey x{};
};
