// UTF-8 decoding and encoding shared by ST::string and ST::format.
//
// Internal to CoreLib. The decoder never reads past the end it is given and
// reports why a sequence is bad instead of throwing, so each caller chooses
// whether to throw, substitute U+FFFD or keep the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ST::_utf {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr char32_t kMaxCodePoint = 0x10FFFF;

enum class decode_status { ok, invalid, incomplete };

struct decode_result {
    char32_t code_point; // kReplacement unless status is ok
    size_t length;       // bytes consumed; at least one so callers always advance
    decode_status status;
};

inline bool is_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Decodes the sequence at text[0], never looking at text[size] or beyond.
// Overlong forms, surrogates and values above U+10FFFF are invalid; a
// sequence cut short by the end is incomplete. A bad sequence consumes only
// its lead byte and the continuation bytes that were acceptable, so the
// bytes that follow are decoded on their own.
inline decode_result decode_utf8(const unsigned char* text, size_t size) {
    const unsigned char lead = text[0];
    if (lead < 0x80)
        return {lead, 1, decode_status::ok};

    size_t need;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0; // overlong below U+0800
        else if (lead == 0xED)
            hi = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90; // overlong below U+10000
        else if (lead == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        return {kReplacement, 1, decode_status::invalid};
    }

    for (size_t i = 1; i <= need; ++i) {
        if (i >= size)
            return {kReplacement, i, decode_status::incomplete};
        const unsigned char b = text[i];
        const unsigned char min = (i == 1) ? lo : 0x80;
        const unsigned char max = (i == 1) ? hi : 0xBF;
        if (b < min || b > max)
            return {kReplacement, i, decode_status::invalid};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, need + 1, decode_status::ok};
}

// Appends the UTF-8 form of a code point; surrogates and values above
// U+10FFFF become U+FFFD so the output is always well-formed.
inline void append_utf8(std::string& out, char32_t c) {
    if (is_surrogate(c) || c > kMaxCodePoint)
        c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Number of code points, counting each bad byte run as one.
inline size_t count_code_points(const char* text, size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t count = 0;
    for (size_t i = 0; i < size; ++count)
        i += decode_utf8(p + i, size - i).length;
    return count;
}

} // namespace ST::_utf
