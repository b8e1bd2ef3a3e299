#include "vnNetProtocol/voNetConnectPacket.h"

#include "CoreLib/voProduct.h"
#include "vnUUID/voUUID.h"

#include <cstring>

namespace {

void PutLE(std::vector<uint8_t>& out, uint32_t value, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

std::vector<uint8_t> NetMakeConnectPacket(EConnType connType, uint32_t buildId, const void* data,
                                          uint32_t dataBytes) {
    std::vector<uint8_t> packet;
    packet.reserve(kNetConnectHeaderBytes + 4 + dataBytes);
    packet.push_back(connType);
    PutLE(packet, kNetConnectHeaderBytes, 2);
    PutLE(packet, buildId, 4);
    PutLE(packet, voProduct::BuildType(), 4);
    PutLE(packet, voProduct::BranchId(), 4);
    const voUUID product(voProduct::UUID());
    packet.insert(packet.end(), product.fData, product.fData + sizeof(product.fData));
    PutLE(packet, 4 + dataBytes, 4);
    const auto* bytes = static_cast<const uint8_t*>(data);
    packet.insert(packet.end(), bytes, bytes + dataBytes);
    return packet;
}
