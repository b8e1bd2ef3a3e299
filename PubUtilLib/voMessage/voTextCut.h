// Cutting UTF-8 text to a byte limit of a record field without splitting a
// character: the cut goes back over continuation bytes to the start of the
// last character that fits whole, so the bytes kept are still UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

// The number of leading bytes of text to keep so that at most maxBytes are
// kept and no character is split.
inline size_t voUTF8CutLength(std::string_view text, size_t maxBytes) {
    size_t length = text.size();
    if (length <= maxBytes)
        return length;
    length = maxBytes;
    // A continuation byte (10xxxxxx) at the cut means a character straddles it.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}
