#include "CoreLib/crSTStringFromUTF16LE.h"

#include "CoreLib/crByteOrder.h"

#include <cstdint>
#include <string>

ST::string crSTStringFromUTF16LE(const void* data, size_t count, ST::utf_validation_t validation) {
    if (!data || count == 0)
        return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::u16string units(count, u'\0');
    for (size_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(crByteOrder::GetLE16(bytes + 2 * i));
    return ST::string::from_utf16(units.data(), units.size(), validation);
}
