/*
 * Runs a connection in two phases selected by mode: the connect phase gathers raw bytes until the
 * server's answer is complete, then the message phase deciphers each read as it is appended to
 * input and decodes it field by field into recvBuffer. Progress lives in NetCli, so a message may
 * stretch over several reads. Outgoing messages are encoded to plain bytes, gathered in sendBuffer
 * and enciphered as they leave, in sending order. Both directions depend on that order, because an
 * RC4 state advances with each byte it processes.
 */
#include "vnNetCli/voNetCli.h"

#include "CoreLib/crByteOrder.h"
#include "CoreLib/stString.h"
#include "vnAsyncCore/voAsyncLog.h"
#include "vnEncryption/voCryptHash.h"
#include "vnEncryption/voCryptKey.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct NetCli {
    // May be null: messages are then dropped before encoding and nothing reaches the wire.
    AsyncSocket sock = nullptr;
    vnNetCli::NetMsgChannel* channel = nullptr; // one "ChannelLock" reference

    // Decoding: the message in progress, its next field, and the count of
    // a variable field announced by the VarCount before it.
    const NetMsgInitRecv* recvMsg = nullptr;
    uint32_t recvField = 0;
    uint32_t recvVarCount = 0;
    uint32_t recvVarSize = 0;
    bool recvDispatch = true;
    bool refused = false; // the server's bytes were refused; nothing more is read

    // Encoding: the send buffer.
    uint8_t sendBuffer[kMaxTcpPacketSize];
    // Stays below kMaxTcpPacketSize between calls, because AddToSendBuffer flushes the moment the
    // buffer is full.
    uint32_t sendCurr = 0;
    // Kept from one send to the next, so that a message sent every frame
    // costs no allocation: the encoded message, and the enciphered copy of
    // what goes on the wire.
    std::vector<uint8_t> encoded;
    std::vector<uint8_t> enciphered;

    // Bytes are deciphered once, on arrival, so a partial field left here must not go through the
    // cipher again when the next read is appended.
    std::vector<uint8_t> input; // received (deciphered) bytes not yet decoded
    size_t inputPos = 0;        // first undecoded byte of input

    ENetCliMode mode = kNetCliModeClientStart;
    FNetCliEncrypt encryptFcn;
    // First the random seed for the private exponent, then overwritten with the low bytes of the
    // shared value, which the server's seed is later XORed into. All zero when the protocol has no
    // key exchange.
    uint8_t seed[kNetMaxSymmetricSeedBytes] = {};
    // Two states from one key, since each direction keeps its own position in the cipher stream.
    // Both stay null without a key exchange, and bytes then pass unchanged.
    std::unique_ptr<Crypt::CryptKey> cryptIn, cryptOut;
    std::vector<uint8_t> recvBuffer; // the message record being built
};

namespace {

uint64_t CliAddress(const NetCli* cli) {
    return reinterpret_cast<uintptr_t>(cli);
}

// The server's bytes cannot be decoded: one line in the network log, one
// refusal line, and the connection ends.
bool Refuse(NetCli* cli, const char* what, const char* msgName, uint32_t messageId,
            const ST::string& reason) {
    LogMsg(kLogError, "vnNetCli: {}. msg: {} ({}). cli: {#x}", what, msgName, messageId,
           CliAddress(cli));
    voStatusLog::RefuseRecord("NetCli", ST::format("{} ({}): {}", msgName, messageId, reason));
    cli->refused = true;
    cli->recvMsg = nullptr;
    return false;
}

// Sending.

// A scratch buffer that one large message grew is not kept for the small
// ones that follow (a propagated buffer may be a megabyte).
constexpr size_t kMaxKeptScratch = 4 * kMaxTcpPacketSize;

// Swapping with an empty vector gives the memory back, which clear() would not do. The contents
// are lost, so call it once the bytes have been handed on. The limit is 4 * 1460 = 5840 bytes of
// capacity.
void ReleaseIfLarge(std::vector<uint8_t>& scratch) {
    if (scratch.capacity() > kMaxKeptScratch)
        std::vector<uint8_t>().swap(scratch);
}

// Each byte must pass here once and in stream order, as the cipher state moves on with it.
// Rc4Codec works in place, so the bytes are copied first and the caller's data stays plain.
void PutOnWire(NetCli* cli, const uint8_t* data, size_t bytes) {
    if (!cli->sock || bytes == 0)
        return;
    if (cli->mode == kNetCliModeEncrypted && cli->cryptOut) {
        std::vector<uint8_t>& copy = cli->enciphered;
        copy.assign(data, data + bytes);
        Crypt::Rc4Codec(cli->cryptOut.get(), static_cast<uint32_t>(bytes), copy.data());
        AsyncSocketSend(cli->sock, copy.data(), copy.size());
        ReleaseIfLarge(copy);
    } else {
        AsyncSocketSend(cli->sock, data, bytes);
    }
}

void AddToSendBuffer(NetCli* cli, const void* data, size_t bytes) {
    const auto* next = static_cast<const uint8_t*>(data);
    // A message larger than the whole buffer goes out directly. What is already buffered must be
    // flushed first, or the large message would overtake earlier ones.
    if (bytes > kMaxTcpPacketSize) {
        NetCliFlush(cli);
        PutOnWire(cli, next, bytes);
        return;
    }
    // A message may be split across two flushes. With 1400 bytes buffered and 100 to add, 60 fill
    // the buffer to 1460, it is flushed, and the remaining 40 start the next one.
    while (bytes != 0) {
        const size_t take = std::min<size_t>(bytes, kMaxTcpPacketSize - cli->sendCurr);
        std::memcpy(cli->sendBuffer + cli->sendCurr, next, take);
        cli->sendCurr += static_cast<uint32_t>(take);
        next += take;
        bytes -= take;
        if (cli->sendCurr == kMaxTcpPacketSize)
            NetCliFlush(cli);
    }
}

// Writes the low bytes, lowest first: value 0x1234 with width 2 gives 34 12. A width above 4 still
// writes four bytes.
void PutInteger(std::vector<uint8_t>* out, uint32_t value, uint32_t width) {
    uint8_t bytes[4];
    crByteOrder::PutLE32(bytes, value);
    out->insert(out->end(), bytes, bytes + std::min<uint32_t>(width, 4));
}

void PutBytes(std::vector<uint8_t>* out, uintptr_t pointer, size_t bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(pointer);
    if (data && bytes != 0)
        out->insert(out->end(), data, data + bytes);
}

// Receiving.

size_t InputLeft(const NetCli* cli) {
    return cli->input.size() - cli->inputPos;
}

const uint8_t* InputAt(const NetCli* cli) {
    return cli->input.data() + cli->inputPos;
}

// The caller must have checked that InputLeft covers bytes. With toRecord false the bytes are
// consumed without reaching the receive function's record.
void TakeInput(NetCli* cli, size_t bytes, bool toRecord) {
    if (toRecord)
        cli->recvBuffer.insert(cli->recvBuffer.end(), InputAt(cli), InputAt(cli) + bytes);
    cli->inputPos += bytes;
}

enum class FieldResult { kDone, kWait, kRefused };

// Decodes one field when the input holds all of it; otherwise nothing is
// taken and the field starts again with the next read.
FieldResult DecodeField(NetCli* cli, const NetMsg& msg, const NetMsgField& field) {
    const size_t left = InputLeft(cli);
    switch (field.type) {
    case kNetMsgFieldInteger: {
        // A count of 0 stands for one integer, so count 0 and size 4 take 4 bytes, while count 3
        // and size 2 take 6. The bytes enter the record in wire order.
        const size_t bytes = size_t{std::max<uint32_t>(field.count, 1)} * field.size;
        if (left < bytes)
            return FieldResult::kWait;
        TakeInput(cli, bytes, true);
        return FieldResult::kDone;
    }
    case kNetMsgFieldString: {
        if (left < 2)
            return FieldResult::kWait;
        const uint32_t length = crByteOrder::GetLE16(InputAt(cli));
        const size_t capacity = size_t{field.count} * field.size;
        // Equality is refused too, because the record needs room for a terminator. A field of 16
        // characters has 32 bytes: length 15 uses 30 and passes, length 16 uses 32 and is refused.
        // Checking before the wait avoids gathering a text that could not be accepted.
        if (size_t{length} * 2 >= capacity) {
            Refuse(cli, "ERR_BAD_COUNT", msg.name, msg.messageId,
                   ST::format("a text of {} characters in a field of {}", length, field.count));
            return FieldResult::kRefused;
        }
        if (left < 2 + size_t{length} * 2)
            return FieldResult::kWait;
        // The length prefix is dropped from the record; the receive function finds the end of the
        // text by its zero terminator.
        TakeInput(cli, 2, false);
        TakeInput(cli, size_t{length} * 2, true);
        // Pads to the full capacity so that later fields keep fixed offsets. A text of 5
        // characters in a field of 16 takes 10 bytes and gets 22 zero bytes.
        cli->recvBuffer.resize(cli->recvBuffer.size() + capacity - size_t{length} * 2, 0);
        return FieldResult::kDone;
    }
    case kNetMsgFieldData: {
        const size_t bytes = size_t{field.count} * field.size;
        if (left < bytes)
            return FieldResult::kWait;
        TakeInput(cli, bytes, true);
        return FieldResult::kDone;
    }
    case kNetMsgFieldVarCount: {
        if (left < 4)
            return FieldResult::kWait;
        const uint32_t count = crByteOrder::GetLE32(InputAt(cli));
        // The limit is tested before the count is stored, which bounds how much the following
        // VarPtr can make the connection wait for and copy.
        if (count > field.count) {
            Refuse(cli, "ERR_BAD_COUNT", msg.name, msg.messageId,
                   ST::format("a count of {} where at most {} are allowed", count, field.count));
            return FieldResult::kRefused;
        }
        TakeInput(cli, 4, true);
        // Kept in NetCli rather than in a local, as the VarPtr may be decoded in a later read than
        // its count.
        cli->recvVarCount = count;
        cli->recvVarSize = field.size;
        return FieldResult::kDone;
    }
    case kNetMsgFieldVarPtr: {
        const size_t bytes = size_t{cli->recvVarCount} * cli->recvVarSize;
        if (left < bytes)
            return FieldResult::kWait;
        TakeInput(cli, bytes, true);
        // Clearing the pair keeps the count from applying twice: a further VarPtr without its own
        // VarCount would take zero bytes.
        cli->recvVarCount = cli->recvVarSize = 0;
        return FieldResult::kDone;
    }
    default:
        return FieldResult::kDone; // an unknown kind carries nothing
    }
}

// The message phase: decodes whole messages from the input and hands each
// to its receive function. False once the input was refused.
bool DispatchMessages(NetCli* cli, void* param) {
    for (;;) {
        // A non-null recvMsg means an earlier read stopped inside this message or its receive
        // function failed; id and finished fields are then already in recvBuffer and must not be
        // reset.
        if (!cli->recvMsg) {
            if (InputLeft(cli) < 2)
                break;
            const uint32_t messageId = crByteOrder::GetLE16(InputAt(cli));
            const NetMsgInitRecv* slot = cli->channel->RecvMsg(messageId);
            if (!slot || !slot->recv)
                return Refuse(cli, "ERR_NO_HANDLER", "(unknown)", messageId,
                              "no handler for the message id");
            cli->recvBuffer.clear();
            // The id becomes the first two bytes of the record, ahead of the fields.
            TakeInput(cli, 2, true);
            cli->recvMsg = slot;
            cli->recvField = 0;
            cli->recvVarCount = cli->recvVarSize = 0;
        }
        const NetMsg& msg = *cli->recvMsg->msg;
        bool waiting = false;
        // On a retry after a failed receive function recvField already equals msg.count, so this
        // loop is skipped and the finished record is offered again.
        while (cli->recvField < msg.count) {
            const FieldResult result = DecodeField(cli, msg, msg.fields[cli->recvField]);
            if (result == FieldResult::kRefused)
                return false;
            if (result == FieldResult::kWait) {
                waiting = true;
                break;
            }
            ++cli->recvField;
        }
        if (waiting)
            break;
        // Whole: a receive function that fails gets the same record again
        // with the next read, before anything else is decoded.
        if (!cli->recvMsg->recv(cli->recvBuffer.data(),
                                static_cast<uint32_t>(cli->recvBuffer.size()), param)) {
            LogMsg(kLogError, "vnNetCli: ERR_DISPATCH_FAILED. msg: {} ({}). cli: {#x}", msg.name,
                   msg.messageId, CliAddress(cli));
            break;
        }
        cli->recvMsg = nullptr;
    }
    // Consumed bytes are dropped once per call rather than per field, which would move the
    // remainder each time. Finished fields of a partial message survive in recvBuffer.
    cli->input.erase(cli->input.begin(), cli->input.begin() + cli->inputPos);
    cli->inputPos = 0;
    return cli->recvDispatch;
}

void AppendReceived(NetCli* cli, const uint8_t* data, size_t bytes) {
    const size_t at = cli->input.size();
    cli->input.insert(cli->input.end(), data, data + bytes);
    // Deciphers just the new tail; everything before at has already been through the cipher.
    if (cli->cryptIn)
        Crypt::Rc4Codec(cli->cryptIn.get(), static_cast<uint32_t>(bytes), cli->input.data() + at);
}

// The connect phase, over the bytes gathered so far; a packet split by TCP
// waits for the rest. True while reading goes on.
bool DispatchConnectPhase(NetCli* cli, void* param) {
    if (InputLeft(cli) < 2)
        return true;
    const uint8_t kind = InputAt(cli)[0];
    const uint8_t length = InputAt(cli)[1];
    if (kind == kNetCliSrv2CliEncrypt) {
        // A keyed answer is exactly 2 + 7 = 9 bytes, an unkeyed one exactly 2. Any other length
        // ends reading without waiting for more.
        const bool keyed = !cli->channel->m_dh_n.isZero();
        if (length != (keyed ? 2 + kNetMaxSymmetricSeedBytes : 2))
            return false;
        if (InputLeft(cli) < length)
            return true;
        if (keyed) {
            uint8_t key[kNetMaxSymmetricSeedBytes];
            // The cipher key is the XOR of both halves: 0x5A here and 0x0F from the server give
            // 0x55. Both sides must arrive at the same seven bytes or the stream turns to noise.
            for (uint32_t i = 0; i < kNetMaxSymmetricSeedBytes; ++i)
                key[i] = cli->seed[i] ^ InputAt(cli)[2 + i];
            cli->cryptIn = Crypt::CryptKeyCreate(Crypt::kCryptRc4, sizeof(key), key);
            cli->cryptOut = Crypt::CryptKeyCreate(Crypt::kCryptRc4, sizeof(key), key);
        }
        // What follows the packet is message bytes, enciphered when a key
        // was agreed.
        std::vector<uint8_t> rest(
            cli->input.begin() + static_cast<ptrdiff_t>(cli->inputPos + length), cli->input.end());
        cli->input.clear();
        cli->inputPos = 0;
        // Mode and ciphers must be set before the callback runs, since messages sent from inside
        // it would otherwise leave in plain form.
        cli->mode = kNetCliModeEncrypted;
        if (cli->encryptFcn && !cli->encryptFcn(kNetSuccess))
            return false;
        if (rest.empty())
            return true;
        // Messages that arrived together with the answer are decoded after the callback has
        // accepted the connection.
        AppendReceived(cli, rest.data(), rest.size());
        return DispatchMessages(cli, param);
    }
    // The error packet is kind, length and a 32-bit code, six bytes in all. The callback's result
    // does not matter here, as reading ends either way.
    if (kind == kNetCliSrv2CliError && length >= 6) {
        if (InputLeft(cli) < 6)
            return true;
        const auto error = static_cast<ENetError>(crByteOrder::GetLE32(InputAt(cli) + 2));
        if (cli->encryptFcn)
            cli->encryptFcn(error);
        return false;
    }
    return false;
}

} // namespace

NetCli* NetCliConnectAccept(AsyncSocket sock, vnNetCli::NetMsgChannel* channel, bool unbuffered,
                            FNetCliEncrypt encryptFcn, uint32_t seedBytes,
                            const uint8_t seedData[]) {
    // Held until NetCliDelete, which keeps the tables that recvMsg points into alive for as long
    // as this state exists.
    channel->Ref("ChannelLock");
    auto* cli = new NetCli;
    cli->sock = sock;
    cli->channel = channel;
    cli->encryptFcn = std::move(encryptFcn);
    cli->recvBuffer.reserve(kMaxTcpPacketSize);
    if (sock)
        AsyncSocketEnableNagling(sock, !unbuffered);

    if (seedBytes != 0 && seedData)
        std::memcpy(cli->seed, seedData, std::min(seedBytes, kNetMaxSymmetricSeedBytes));
    else
        CryptCreateRandomSeed(kNetMaxSymmetricSeedBytes, cli->seed);

    // The key exchange: y = g^b mod n goes to the server, and the shared
    // value x^b mod n gives this side's half of the cipher key.
    std::unique_ptr<uint8_t[]> y;
    uint32_t yBytes = 0;
    if (channel->m_dh_n.isZero()) {
        // No secret is agreed, so the seed is wiped; yBytes stays 0 and the packet below is just
        // its two header bytes.
        std::memset(cli->seed, 0, sizeof(cli->seed));
    } else {
        voBigNum seedNum;
        seedNum.FromData_BE(kNetMaxSymmetricSeedBytes, cli->seed);
        voBigNum b;
        b.Rand(kNetDiffieHellmanKeyBits, &seedNum);
        voBigNum shared;
        shared.PowMod(channel->m_dh_x, b, channel->m_dh_n);
        voBigNum g(channel->m_dh_g);
        voBigNum yNum;
        yNum.PowMod(g, b, channel->m_dh_n);
        uint32_t sharedBytes = 0;
        const std::unique_ptr<uint8_t[]> sharedData = shared.GetData_LE(&sharedBytes);
        // Clearing first matters when the shared value is shorter than seven bytes: the rest must
        // be zero, not leftovers of the random seed, for the server to derive the same key.
        std::memset(cli->seed, 0, sizeof(cli->seed));
        std::memcpy(cli->seed, sharedData.get(), std::min(sharedBytes, kNetMaxSymmetricSeedBytes));
        y = yNum.GetData_LE(&yBytes);
    }
    if (sock) {
        // The length byte covers the header as well. y is below the modulus of at most 64 bytes,
        // so the largest packet is 66 and fits in one byte.
        std::vector<uint8_t> packet{kNetCliCli2SrvConnect, static_cast<uint8_t>(2 + yBytes)};
        packet.insert(packet.end(), y.get(), y.get() + yBytes);
        AsyncSocketSend(sock, packet.data(), packet.size());
    }
    return cli;
}

void NetMsgEncode(const NetMsg& desc, const uintptr_t msg[], uint32_t count,
                  std::vector<uint8_t>* out) {
    PutInteger(out, desc.messageId, 2);
    uint32_t varCount = 0, varSize = 0; // announced by the last VarCount
    for (uint32_t i = 0; i < desc.count; ++i) {
        const NetMsgField& field = desc.fields[i];
        // Field i takes msg[i + 1], because msg[0] is the id. A value the caller left out counts
        // as 0: an integer 0 or an empty text.
        const uintptr_t value = i + 1 < count ? msg[i + 1] : 0;
        switch (field.type) {
        case kNetMsgFieldInteger:
            if (field.count <= 1)
                PutInteger(out, static_cast<uint32_t>(value), field.size);
            else
                PutBytes(out, value, size_t{field.count} * field.size);
            break;
        case kNetMsgFieldString: {
            const auto* text = reinterpret_cast<const char16_t*>(value);
            const std::u16string_view view(text ? text : u"");
            // Room for the terminator the receiver needs; a pair stays whole.
            const size_t capacity = field.count > 0 ? field.count - 1 : 0;
            // Mirrors the check in DecodeField: a field of 16 characters sends at most 15. The
            // 0xFFFF bound keeps the length within its 16-bit prefix.
            const size_t length = ST::utf16_cut_length(view, std::min<size_t>(capacity, 0xFFFF));
            PutInteger(out, static_cast<uint32_t>(length), 2);
            for (size_t c = 0; c < length; ++c)
                PutInteger(out, view[c], 2);
            break;
        }
        case kNetMsgFieldData:
            PutBytes(out, value, size_t{field.count} * field.size);
            break;
        case kNetMsgFieldVarCount:
            // The count goes out as given, and the VarPtr that follows copies count times element
            // width: 3 elements of width 4 read 12 bytes from the caller's pointer.
            varCount = static_cast<uint32_t>(value);
            varSize = field.size;
            PutInteger(out, varCount, 4);
            break;
        case kNetMsgFieldVarPtr:
            PutBytes(out, value, size_t{varCount} * varSize);
            varCount = varSize = 0;
            break;
        default:
            break;
        }
    }
}

void NetCliSend(NetCli* cli, const uintptr_t msg[], uint32_t count) {
    if (!cli->sock || count == 0)
        return;
    // An id without a send descriptor is dropped silently, before anything is encoded.
    const NetMsg* desc = cli->channel->SendMsg(static_cast<uint32_t>(msg[0]));
    if (!desc)
        return;
    std::vector<uint8_t>& bytes = cli->encoded;
    // Clearing keeps the capacity, which is what lets the next message reuse the allocation.
    bytes.clear();
    NetMsgEncode(*desc, msg, count, &bytes);
    AddToSendBuffer(cli, bytes.data(), bytes.size());
    ReleaseIfLarge(bytes);
}

void NetCliFlush(NetCli* cli) {
    if (cli->sendCurr == 0)
        return;
    PutOnWire(cli, cli->sendBuffer, cli->sendCurr);
    // Reset even without a socket, in which case the buffered bytes are discarded.
    cli->sendCurr = 0;
}

bool NetCliDispatch(NetCli* cli, const uint8_t data[], uint32_t bytes, void* param) {
    if (cli->refused)
        return false;
    // Connect-phase bytes are stored as received, since the key is not known until the server's
    // whole answer is in.
    if (cli->mode == kNetCliModeClientStart) {
        cli->input.insert(cli->input.end(), data, data + bytes);
        return DispatchConnectPhase(cli, param);
    }
    AppendReceived(cli, data, bytes);
    return DispatchMessages(cli, param);
}

// Does not flush: bytes still in the send buffer are lost unless NetCliFlush ran before. The
// NetCli pointer is invalid afterwards.
void NetCliDelete(NetCli* cli, bool deleteSocket) {
    cli->channel->UnRef("ChannelLock");
    if (deleteSocket && cli->sock)
        AsyncSocketDelete(cli->sock);
    delete cli;
}
