// ASCII character classes and case folding.
//
// File names, option names, log names and the string type's case-blind
// comparisons fold only A-Z and a-z, so that a result never depends on the
// locale and bytes of 0x80 and above (parts of UTF-8 characters) are never
// changed or taken for letters. Plain functions over single bytes.
#pragma once

#include <string_view>

namespace crAscii {

// Classes
constexpr bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsAlnum(char c) {
    return IsUpper(c) || IsLower(c) || IsDigit(c);
}
// The value of a hexadecimal digit (0-9, A-F, a-f), or -1 for any other byte.
constexpr int HexDigit(char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Folding
constexpr char ToLower(char c) {
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char ToUpper(char c) {
    return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

// The same length and the same bytes once A-Z are folded to a-z.
constexpr bool EqualFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ToLower(a[i]) != ToLower(b[i]))
            return false;
    }
    return true;
}

} // namespace crAscii
