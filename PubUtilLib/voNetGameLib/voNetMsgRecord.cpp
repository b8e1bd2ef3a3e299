#include "voNetGameLib/voNetMsgRecord.h"

#include "CoreLib/crByteOrder.h"

#include <cstring>
#include <string>

const uint8_t* NetMsgRecord::Take(size_t bytes) {
    if (!fOk || bytes > fBytes - fPos) {
        fOk = false;
        return nullptr;
    }
    const uint8_t* at = fData + fPos;
    fPos += bytes;
    return at;
}

uint32_t NetMsgRecord::MessageId() const {
    return fBytes >= 2 ? crByteOrder::GetLE16(fData) : 0;
}

void NetMsgRecord::Skip(size_t bytes) {
    Take(bytes);
}

uint32_t NetMsgRecord::U32() {
    const uint8_t* at = Take(4);
    return at ? crByteOrder::GetLE32(at) : 0;
}

void NetMsgRecord::Data(void* out, size_t bytes) {
    const uint8_t* at = Take(bytes);
    if (at)
        std::memcpy(out, at, bytes);
    else
        std::memset(out, 0, bytes);
}

ST::string NetMsgRecord::Text(uint32_t capacity) {
    const uint8_t* at = Take(size_t{capacity} * 2);
    if (!at)
        return {};
    std::u16string text;
    for (uint32_t i = 0; i < capacity; ++i) {
        const auto unit = static_cast<char16_t>(crByteOrder::GetLE16(at + size_t{i} * 2));
        if (unit == 0)
            return ST::string::from_utf16(text, ST::substitute_invalid);
        text.push_back(unit);
    }
    fOk = false; // no terminator inside the field
    return {};
}

const uint8_t* NetMsgRecord::Var(uint32_t elementBytes, uint32_t* count) {
    *count = U32();
    const uint8_t* at = Take(size_t{*count} * elementBytes);
    if (!at)
        *count = 0;
    return at;
}
