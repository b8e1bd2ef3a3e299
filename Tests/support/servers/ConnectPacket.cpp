/*
 * Builds the byte strings that open a connection and frames a connect packet back out of a stream.
 * The builders for each connection kind fill a ConnectHeader, lay out their own data and hand both
 * to MakeConnectPacket, so the field order lives in one writer and one reader, ParseConnectPacket,
 * which must change together. The key-exchange builders stand apart: they write a message byte, a
 * one-byte whole length and a payload.
 */
#include "support/servers/ConnectPacket.h"

#include "support/servers/WireBytes.h"

#include <algorithm>

namespace test {

std::string MakeConnectPacket(const ConnectHeader& header, std::string_view data) {
    std::string out;
    PutU8(out, header.connType);
    PutU16(out, header.hdrBytes);
    PutU32(out, header.buildId);
    PutU32(out, header.buildType);
    PutU32(out, header.branchId);
    out.append(reinterpret_cast<const char*>(header.productId.data()), header.productId.size());
    // The count covers its own four bytes: a 16-byte token gives 20, and the whole packet is 31 +
    // 20 = 51 bytes.
    PutU32(out, static_cast<uint32_t>(data.size() + 4));
    out.append(data);
    return out;
}

std::string MakeGateKeeperConnect(const Uuid& productId) {
    ConnectHeader header;
    header.connType = kConnTypeCliToGateKeeper;
    header.productId = productId;
    return MakeConnectPacket(header, std::string(16, '\0'));
}

std::string MakeAuthConnect(const Uuid& productId, const Uuid& token) {
    ConnectHeader header;
    header.connType = kConnTypeCliToAuth;
    header.productId = productId;
    return MakeConnectPacket(header,
                             std::string_view(reinterpret_cast<const char*>(token.data()), 16));
}

std::string MakeGameConnect(const Uuid& productId, const Uuid& account, const Uuid& age) {
    ConnectHeader header;
    header.connType = kConnTypeCliToGame;
    header.productId = productId;
    std::string data(reinterpret_cast<const char*>(account.data()), 16);
    data.append(reinterpret_cast<const char*>(age.data()), 16);
    return MakeConnectPacket(header, data);
}

std::string MakeFileConnect(const Uuid& productId, uint32_t headerBuildId, uint32_t buildId,
                            uint32_t serverType) {
    // The build id travels twice, in the header and in the data, so a caller can make the two
    // differ.
    ConnectHeader header;
    header.connType = kConnTypeCliToFile;
    header.buildId = headerBuildId;
    header.productId = productId;
    std::string data;
    PutU32(data, buildId);
    PutU32(data, serverType);
    return MakeConnectPacket(header, data);
}

// Nothing is taken from input: on kDone the caller drops out->bytes from its front. Until then
// *out stays untouched, so the call can be repeated as bytes arrive.
ConnectParse ParseConnectPacket(std::string_view input, uint8_t connType, uint32_t dataBytes,
                                ConnectPacket* out, std::string* why) {
    WireReader in(input);
    ConnectHeader h;
    std::string_view product;
    uint32_t count;
    if (!in.U8(&h.connType) || !in.U16(&h.hdrBytes) || !in.U32(&h.buildId) ||
        !in.U32(&h.buildType) || !in.U32(&h.branchId) || !in.Bytes(16, &product) ||
        !in.U32(&count)) {
        // Refuse a wrong type as soon as its byte is in, rather than wait
        // for a header that will never be right.
        if (!input.empty() && uint8_t(input[0]) != connType) {
            *why = "connection type " + std::to_string(uint8_t(input[0]));
            return ConnectParse::kRefused;
        }
        return ConnectParse::kNeedMore;
    }
    if (h.connType != connType)
        *why = "connection type " + std::to_string(h.connType);
    else if (h.hdrBytes != kConnectHeaderBytes)
        *why = "header size " + std::to_string(h.hdrBytes);
    else if (h.buildType != kClientBuildType)
        *why = "build type " + std::to_string(h.buildType);
    else if (h.branchId != kClientBranchId)
        *why = "branch " + std::to_string(h.branchId);
    else if (count != dataBytes)
        *why = "connect data size " + std::to_string(count);
    // An empty why means that the checks passed, so the caller must pass in an empty string.
    if (!why->empty())
        return ConnectParse::kRefused;
    std::string_view data;
    // count equals dataBytes here, which must be at least 4: 36 leaves 32 bytes of data to wait
    // for.
    if (!in.Bytes(count - 4, &data))
        return ConnectParse::kNeedMore;
    std::copy(product.begin(), product.end(), h.productId.begin());
    out->header = h;
    out->data = std::string(data);
    out->bytes = in.Position();
    return ConnectParse::kDone;
}

std::string MakeCli2SrvConnect(std::string_view yLittleEndian) {
    std::string out;
    PutU8(out, kNetCliCli2SrvConnect);
    // One byte holds the whole length, so the payload may have at most 253 bytes; a 64-byte value
    // gives 66.
    PutU8(out, static_cast<uint8_t>(2 + yLittleEndian.size()));
    out.append(yLittleEndian);
    return out;
}

std::string MakeSrv2CliEncrypt(std::string_view serverSeed) {
    std::string out;
    PutU8(out, kNetCliSrv2CliEncrypt);
    PutU8(out, static_cast<uint8_t>(2 + serverSeed.size()));
    out.append(serverSeed);
    return out;
}

std::string MakeSrv2CliError(uint32_t error) {
    std::string out;
    PutU8(out, kNetCliSrv2CliError);
    PutU8(out, 6);
    PutU32(out, error);
    return out;
}

} // namespace test
