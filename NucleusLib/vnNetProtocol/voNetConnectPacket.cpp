/*
 * Builds the opening block of a connection in one buffer, written field by field at fixed offsets
 * in little-endian order.
 */
#include "vnNetProtocol/voNetConnectPacket.h"

#include "CoreLib/crByteOrder.h"
#include "CoreLib/voProduct.h"
#include "vnUUID/voUUID.h"

#include <cstring>

std::vector<uint8_t> NetMakeConnectPacket(EConnType connType, uint32_t buildId, const void* data,
                                          uint32_t dataBytes) {
    const voUUID product(voProduct::UUID());
    // With 20 data bytes the packet is 31 + 4 + 20 = 55 bytes: the count at offset 31 holds 24 and
    // the data starts at 35.
    std::vector<uint8_t> packet(kNetConnectHeaderBytes + 4 + dataBytes);
    uint8_t* out = packet.data();
    out[0] = connType;
    crByteOrder::PutLE16(out + 1, kNetConnectHeaderBytes);
    crByteOrder::PutLE32(out + 3, buildId);
    crByteOrder::PutLE32(out + 7, voProduct::BuildType());
    crByteOrder::PutLE32(out + 11, voProduct::BranchId());
    std::memcpy(out + 15, product.fData, sizeof(product.fData));
    // Ties the hand-written offsets to the header length, which is itself sent at offset 1; a
    // mismatch would leave a gap or let the count overwrite the identifier.
    static_assert(15 + sizeof(product.fData) == kNetConnectHeaderBytes);
    crByteOrder::PutLE32(out + kNetConnectHeaderBytes, 4 + dataBytes);
    // Lets data be null when there is none, since memcpy needs valid pointers even for zero bytes.
    if (dataBytes)
        std::memcpy(out + kNetConnectHeaderBytes + 4, data, dataBytes);
    return packet;
}
