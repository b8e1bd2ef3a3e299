// Shared helpers of the session-record tests: a builder for expected bytes,
// stream helpers, and the text of the log that refused records go to.
#pragma once

#include "CoreLib/crStream.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace nctest {

// Expected record bytes, written field by field without the engine's stream
// code.
class Bytes {
public:
    Bytes& U8(uint8_t v) {
        fBytes.push_back(v);
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& Raw(const std::string& s) {
        for (char c : s)
            U8(static_cast<uint8_t>(c));
        return *this;
    }
    Bytes& Raw(const std::vector<uint8_t>& bytes) {
        fBytes.insert(fBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Message string: u16 length, then the bytes as they are.
    Bytes& MsgStr(const std::string& s) { return U16(static_cast<uint16_t>(s.size())).Raw(s); }
    // Safe string: length with the top four bits set, bytes inverted.
    Bytes& Safe(const std::string& s) {
        U16(static_cast<uint16_t>(0xF000 | s.size()));
        for (char c : s)
            U8(static_cast<uint8_t>(~static_cast<uint8_t>(c)));
        return *this;
    }
    Bytes& Bits(std::initializer_list<uint32_t> words) {
        U32(static_cast<uint32_t>(words.size()));
        for (uint32_t w : words)
            U32(w);
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return fBytes; }

private:
    std::vector<uint8_t> fBytes;
};

// "0a 1b ..." for readable comparisons.
std::string Hex(const std::vector<uint8_t>& bytes);
std::string Hex(crRAMStream& stream);
std::vector<uint8_t> Contents(crRAMStream& stream);
// Fills stream with bytes and rewinds it.
crRAMStream& Fill(crRAMStream& stream, const Bytes& bytes);

// Everything written so far to the log of refused records.
std::string RefusalLog();

} // namespace nctest
