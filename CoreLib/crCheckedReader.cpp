#include "CoreLib/crCheckedReader.h"

#include "CoreLib/crStream.h"

namespace {

// The safe string's length word keeps its count in the low 12 bits.
constexpr uint16_t kSafeStringCountMask = 0x0FFF;

} // namespace

uint32_t crCheckedReader::Left() const {
    const uint32_t eof = fStream->GetEOF();
    const uint32_t position = fStream->GetPosition();
    return position < eof ? eof - position : 0;
}

bool crCheckedReader::Fits(uint64_t count, uint32_t bytesEach) const {
    // count * bytesEach <= left, without forming the product.
    return bytesEach == 0 || count <= Left() / bytesEach;
}

bool crCheckedReader::Bytes(uint32_t count, void* buffer) {
    if (!Has(count))
        return false;
    return count == 0 || fStream->ReadBytes(count, buffer) == count;
}

bool crCheckedReader::Skip(uint32_t count) {
    if (!Has(count))
        return false;
    fStream->Skip(count);
    return true;
}

bool crCheckedReader::SafeString(ST::string* text, ST::utf_validation_t validation) {
    uint16_t word = 0;
    if (!LE16(&word))
        return false;
    const uint32_t length = word & kSafeStringCountMask;
    char bytes[kSafeStringCountMask];
    if (!Bytes(length, bytes))
        return false;
    // Writers invert the text, so its first stored byte has the top bit set;
    // older writers left the bytes plain.
    if (length > 0 && (static_cast<uint8_t>(bytes[0]) & 0x80)) {
        for (uint32_t i = 0; i < length; ++i)
            bytes[i] = static_cast<char>(~static_cast<uint8_t>(bytes[i]));
    }
    try {
        *text = ST::string(bytes, length, validation);
    } catch (const ST::unicode_error&) {
        return false;
    }
    return true;
}

bool crCheckedReader::SafeWString(ST::string* text, ST::utf_validation_t validation) {
    uint16_t word = 0;
    if (!LE16(&word))
        return false;
    const uint32_t count = word & kSafeStringCountMask;
    if (count == 0) {
        *text = ST::string();
        return true;
    }
    if (!Fits(count + 1, 2)) // the units and the terminator
        return false;
    char16_t units[kSafeStringCountMask];
    for (uint32_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(~fStream->ReadLE16());
    fStream->ReadLE16(); // the terminator; writers store 0, its value is not checked
    try {
        *text = ST::string::from_utf16(units, count, validation);
    } catch (const ST::unicode_error&) {
        return false;
    }
    return true;
}
