// Appending little-endian words and UTF-16LE text to a byte string, and a
// bounded reader over received bytes: the servers' records are built and
// read with these (the word order itself comes from crByteOrder).
#pragma once

#include "CoreLib/crByteOrder.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace test {

inline void PutU8(std::string& out, uint8_t value) {
    out.push_back(static_cast<char>(value));
}

inline void PutU16(std::string& out, uint16_t value) {
    uint8_t b[2];
    crByteOrder::PutLE16(b, value);
    out.append(reinterpret_cast<const char*>(b), 2);
}

inline void PutU32(std::string& out, uint32_t value) {
    uint8_t b[4];
    crByteOrder::PutLE32(b, value);
    out.append(reinterpret_cast<const char*>(b), 4);
}

// The lowest `width` bytes (1, 2 or 4) of value.
inline void PutInt(std::string& out, uint32_t value, uint32_t width) {
    for (uint32_t i = 0; i < width && i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

inline void PutUtf16(std::string& out, std::u16string_view text) {
    for (char16_t unit : text)
        PutU16(out, static_cast<uint16_t>(unit));
}

// A text in a fixed array of `units` UTF-16 units: cut to units - 1 and
// zero-filled, so a terminator always fits.
inline void PutFixedUtf16(std::string& out, std::u16string_view text, size_t units) {
    const size_t used = text.size() < units ? text.size() : (units ? units - 1 : 0);
    PutUtf16(out, text.substr(0, used));
    out.append((units - used) * 2, '\0');
}

inline uint32_t GetInt(const char* in, uint32_t width) {
    const auto* b = reinterpret_cast<const uint8_t*>(in);
    uint32_t value = 0;
    for (uint32_t i = 0; i < width && i < 4; ++i)
        value |= uint32_t(b[i]) << (8 * i);
    return value;
}

inline std::u16string GetUtf16(std::string_view bytes) {
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(GetInt(bytes.data() + i, 2)));
    return text;
}

// Reads from a byte view; every read checks that its bytes are there and
// leaves the position alone when they are not.
class WireReader {
public:
    explicit WireReader(std::string_view bytes) : fBytes(bytes) {}

    bool U8(uint8_t* value) { return Int(value, 1); }
    bool U16(uint16_t* value) { return Int(value, 2); }
    bool U32(uint32_t* value) { return Int(value, 4); }
    bool Bytes(uint64_t count, std::string_view* out) {
        if (count > Left())
            return false;
        *out = fBytes.substr(fPos, count);
        fPos += count;
        return true;
    }
    size_t Position() const { return fPos; }
    size_t Left() const { return fBytes.size() - fPos; }

private:
    template <class T>
    bool Int(T* value, uint32_t width) {
        if (Left() < width)
            return false;
        *value = static_cast<T>(GetInt(fBytes.data() + fPos, width));
        fPos += width;
        return true;
    }

    std::string_view fBytes;
    size_t fPos = 0;
};

} // namespace test
