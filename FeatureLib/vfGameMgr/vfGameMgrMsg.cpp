/*
 * Packs fields into the bytes of a game message, reads them back, and gives the length each
 * received message must have. The writer appends in call order, so callers add fields in layout
 * order and take Header once the last is in; the reader goes by absolute offsets instead. Numbers
 * are built and split byte by byte with shifts, so neither the host's byte order nor alignment
 * matters.
 */
#include "vfGameMgr/vfGameMgrMsg.h"

#include "CoreLib/crSTStringFromUTF16LE.h"

#include <cstring>

const voUUID kGameTypeId_BlueSpiral("5ff98165-913e-4fd1-a2c2-9c7f31be2cc8");
const voUUID kGameTypeId_Marker("000b2c39-0319-4be1-b06c-7a105b160fcf");
const voUUID kGameTypeId_VarSync("475c2e9b-a245-4106-a047-9b25d41ff333");

uint32_t vfGameMsgLayoutBytes(EGameMsgKind kind, uint32_t messageId) {
    // The create reply's last field, the game id, sits at offset 40 and takes 4 bytes, hence 44.
    if (kind == kGameMsgKindManager)
        return messageId == kSrv2Cli_GameMgr_GameInstance ? 44 : 0;
    switch (messageId) {
    case kSrv2Cli_Game_PlayerJoined:
    case kSrv2Cli_Game_PlayerLeft:
    case kSrv2Cli_Game_OwnerChange:
        return 20;
    case kSrv2Cli_Game_InviteFailed:
        return 28;
    }
    // Entries follow the order of each game's message enum, starting at id 4, and count the
    // header: 528 is 16 bytes plus a text of 256 two-byte units.
    static constexpr uint32_t kBlueSpiral[] = {23, 16, 16, 16, 17};
    static constexpr uint32_t kMarker[] = {176, 17, 17, 16,  20, 16,  16,
                                           528, 20, 17, 716, 20, 532, 21};
    static constexpr uint32_t kVarSync[] = {532, 28, 16, 1044, 540};
    // Marker id 14 gives index 10, so 716 bytes; an index past the table's end gives 0.
    const uint32_t at = messageId - 4;
    switch (kind) {
    case kGameMsgKindBlueSpiral:
        return at < std::size(kBlueSpiral) ? kBlueSpiral[at] : 0;
    case kGameMsgKindMarker:
        return at < std::size(kMarker) ? kMarker[at] : 0;
    case kGameMsgKindVarSync:
        return at < std::size(kVarSync) ? kVarSync[at] : 0;
    default:
        return 0;
    }
}

vfGameMsgWriter::vfGameMsgWriter(uint32_t messageId, uint32_t transId, uint32_t recvGameId) {
    fBytes.reserve(64);
    U32(messageId);
    U32(transId);
    U32(recvGameId);
    U32(0); // messageBytes, filled in by Header
}

void vfGameMsgWriter::U8(uint8_t value) {
    fBytes.push_back(value);
}

void vfGameMsgWriter::U32(uint32_t value) {
    // Low byte first: 0x01020304 is appended as 04 03 02 01.
    for (int b = 0; b < 4; ++b)
        fBytes.push_back(static_cast<uint8_t>(value >> (8 * b)));
}

void vfGameMsgWriter::F64(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int b = 0; b < 8; ++b)
        fBytes.push_back(static_cast<uint8_t>(bits >> (8 * b)));
}

void vfGameMsgWriter::Uuid(const voUUID& id) {
    fBytes.insert(fBytes.end(), id.fData, id.fData + sizeof(id.fData));
}

void vfGameMsgWriter::Text(const ST::string& text, uint32_t capacity) {
    const std::u16string units = text.to_utf16();
    const size_t keep = ST::utf16_cut_length(units, capacity - 1);
    // The field takes its full size however short the text: a capacity of 80 always appends 160
    // bytes.
    for (uint32_t i = 0; i < capacity; ++i) {
        const char16_t unit = i < keep ? units[i] : u'\0';
        fBytes.push_back(static_cast<uint8_t>(unit));
        fBytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
}

const GameMsgHeader* vfGameMsgWriter::Header() {
    const auto size = static_cast<uint32_t>(fBytes.size());
    for (int b = 0; b < 4; ++b)
        fBytes[12 + b] = static_cast<uint8_t>(size >> (8 * b));
    // Points into fBytes, so it is good only until the next append or the writer's end.
    return reinterpret_cast<const GameMsgHeader*>(fBytes.data());
}

uint8_t vfGameMsgReader::U8(uint32_t offset) const {
    return Has(offset, 1) ? fData[offset] : 0;
}

uint32_t vfGameMsgReader::U32(uint32_t offset) const {
    if (!Has(offset, 4))
        return 0;
    uint32_t value = 0;
    for (int b = 0; b < 4; ++b)
        value |= uint32_t(fData[offset + b]) << (8 * b);
    return value;
}

double vfGameMsgReader::F64(uint32_t offset) const {
    if (!Has(offset, 8))
        return 0.0;
    uint64_t bits = 0;
    // Widened before the shift, because a byte promotes only to int, too narrow for shifts up to
    // 56.
    for (int b = 0; b < 8; ++b)
        bits |= uint64_t(fData[offset + b]) << (8 * b);
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

voUUID vfGameMsgReader::Uuid(uint32_t offset) const {
    voUUID id;
    if (Has(offset, sizeof(id.fData)))
        std::memcpy(id.fData, fData + offset, sizeof(id.fData));
    return id;
}

ST::string vfGameMsgReader::Text(uint32_t offset, uint32_t capacity) const {
    // The whole field must be present, even when its text ends early: 256 units at offset 16 need
    // 528 bytes.
    if (!Has(offset, 2 * capacity))
        return {};
    uint32_t count = 0;
    // A unit ends the text only when both its bytes are zero; the letter A, 41 00, does not.
    while (count < capacity && (fData[offset + 2 * count] | fData[offset + 2 * count + 1]) != 0)
        ++count;
    return crSTStringFromUTF16LE(fData + offset, count, ST::substitute_invalid);
}
