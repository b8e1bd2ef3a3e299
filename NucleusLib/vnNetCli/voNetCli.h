// NetCli: the channel state of one connected socket of a channel protocol
// (gatekeeper, auth, game).
//
// It runs the connect phase (the client's key-exchange packet, the server's
// Encrypt or Error answer, which switches RC4 on in both directions when
// the protocol has key-exchange constants) and then encodes the protocol
// client's messages by the channel's send table and decodes the incoming
// stream into message records for the receive table's functions.
//
// The protocol client makes one inside AsyncNotifySocketConnectSuccess,
// feeds it every read (from the one pool thread that completed it), sends
// and flushes under its connection's lock, and deletes it with the socket.
// Input from the server is checked against the descriptors: a message id
// without a handler, a text as long as its field's capacity or a count above
// its limit is refused (one refusal line) and ends the dispatch with false,
// so the socket is closed; no handler sees half a message.
#pragma once

#include "vnAsyncCore/voAsyncSocket.h"
#include "vnAsyncCore/voNetError.h"
#include "vnNetCli/voNetMsgChannel.h"

#include <cstdint>
#include <functional>
#include <vector>

constexpr uint32_t kNetMaxSymmetricSeedBytes = 7; // the seed and the cipher key
constexpr uint32_t kNetDiffieHellmanKeyBits = 512;
constexpr uint32_t kMaxTcpPacketSize = 1460; // the send buffer

enum ENetCliMode {
    kNetCliModeClientStart, // connect phase
    kNetCliModeEncrypted,   // message phase, with or without a cipher
    kNumNetCliModes,
};

// Connect-phase packets: a byte of kind and a byte of whole length.
enum {
    kNetCliCli2SrvConnect = 0,
    kNetCliSrv2CliEncrypt = 1,
    kNetCliSrv2CliError = 2,
};

struct NetCli;

// Runs once the connect phase ends: kNetSuccess when the server agreed
// (the client sends its first messages from inside), else the server's
// error. False ends reading.
using FNetCliEncrypt = std::function<bool(ENetError error)>;

// Takes a reference on the channel, sets the no-delay option to unbuffered,
// draws the seed (a preset one when given; the client passes none), runs
// the key exchange and sends the client's packet.
NetCli* NetCliConnectAccept(AsyncSocket sock, vnNetCli::NetMsgChannel* channel, bool unbuffered,
                            FNetCliEncrypt encryptFcn, uint32_t seedBytes = 0,
                            const uint8_t seedData[] = nullptr);

// Encodes one message into the send buffer: msg[0] is the message id, then
// one value per field of its send descriptor (an integer, or a pointer to an
// integer array, a zero-terminated char16_t text, data). A text longer than
// its field's capacity less its terminator is cut, never inside a surrogate
// pair.
void NetCliSend(NetCli* cli, const uintptr_t msg[], uint32_t count);

// The wire bytes of one message (id, then its fields) behind out; the
// encoder NetCliSend uses.
void NetMsgEncode(const NetMsg& desc, const uintptr_t msg[], uint32_t count,
                  std::vector<uint8_t>* out);

// Puts what the send buffer holds on the wire.
void NetCliFlush(NetCli* cli);

// Takes the bytes of one socket read; param goes to the receive functions.
// True while reading should go on.
bool NetCliDispatch(NetCli* cli, const uint8_t data[], uint32_t bytes, void* param);

// Releases the channel, deletes the socket (deleteSocket), the cipher states
// and the NetCli.
void NetCliDelete(NetCli* cli, bool deleteSocket);
