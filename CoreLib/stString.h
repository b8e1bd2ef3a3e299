// ST::string: the engine's one text type.
//
// An immutable sequence of UTF-8 bytes. Text that comes from outside (files,
// streams, the network, the C library) is validated when it becomes a string,
// so code that holds an ST::string can trust it to be well-formed UTF-8; the
// few places that must keep bytes exactly as they came use the assume_valid
// construction. Conversions to UTF-16, UTF-32, wchar_t and Latin-1 live here
// too, because every file format and platform call needs one of them.
//
// Case-insensitive operations fold only the ASCII letters A-Z: that is what
// the data formats and console language expect, and it never depends on the
// process locale.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ST {

// Thrown when text that must be UTF-8 (or UTF-16/UTF-32) is not well-formed.
// The messages are "Invalid UTF-8 sequence byte", "Incomplete UTF-8 sequence",
// for UTF-16 "Incomplete surrogate pair" and for UTF-32 (and wchar_t) a
// surrogate or a value above U+10FFFF "Invalid UTF-32 character".
class unicode_error : public std::runtime_error {
public:
    explicit unicode_error(const char* what) : std::runtime_error(what) {}
};

// Thrown by conversions that cannot carry a value (a number that does not
// parse is reported through the ok flag instead).
class codec_error : public std::runtime_error {
public:
    explicit codec_error(const char* what) : std::runtime_error(what) {}
};

enum utf_validation_t {
    check_validity,     // throw unicode_error on a bad sequence
    substitute_invalid, // replace each bad sequence with U+FFFD
    assume_valid,       // keep the bytes as they are
};

enum case_sensitivity_t { case_sensitive, case_insensitive };

class string {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    // Construction. The char forms are UTF-8 and are validated unless told not
    // to be. A null pointer gives the empty string. UTF-8 cannot carry an
    // unpaired surrogate or a value above U+10FFFF, so the wide forms write
    // U+FFFD for those under assume_valid as well.
    string() = default;
    string(const char* utf8, utf_validation_t validation = check_validity);
    string(const char* utf8, size_t size, utf_validation_t validation = check_validity);
    string(std::string_view utf8, utf_validation_t validation = check_validity);
    string(const std::string& utf8, utf_validation_t validation = check_validity);
    string(const char16_t* utf16, size_t count = npos,
           utf_validation_t validation = check_validity);
    string(const char32_t* utf32, size_t count = npos,
           utf_validation_t validation = check_validity);
    string(const wchar_t* wstr, size_t count = npos, utf_validation_t validation = check_validity);

    static string from_utf8(const char* utf8, size_t size = npos,
                            utf_validation_t validation = check_validity);
    static string from_utf16(const char16_t* utf16, size_t count = npos,
                             utf_validation_t validation = check_validity);
    static string from_utf16(const std::u16string& utf16,
                             utf_validation_t validation = check_validity);
    static string from_utf32(const char32_t* utf32, size_t count = npos,
                             utf_validation_t validation = check_validity);
    static string from_wchar(const wchar_t* wstr, size_t count = npos,
                             utf_validation_t validation = check_validity);
    static string from_wchar(const std::wstring& wstr,
                             utf_validation_t validation = check_validity);
    // Every Latin-1 byte is one code point, so this never fails.
    static string from_latin_1(const char* text, size_t size = npos);

    static string from_int(int64_t value, int base = 10, bool upper_case = false);
    static string from_uint(uint64_t value, int base = 10, bool upper_case = false);
    static string from_float(float value, char format = 'g');
    static string from_double(double value, char format = 'g');
    static string from_bool(bool value) { return value ? string("true") : string("false"); }
    static string fill(size_t count, char c);

    // Access.
    const char* c_str() const { return fData.c_str(); }
    const char* data() const { return fData.data(); }
    size_t size() const { return fData.size(); }
    bool empty() const { return fData.empty(); }
    bool is_empty() const { return fData.empty(); }
    char char_at(size_t position) const { return fData.at(position); }
    char operator[](size_t position) const { return fData[position]; }
    char front() const { return fData.front(); }
    char back() const { return fData.back(); }
    std::string_view view() const { return fData; }
    const std::string& to_std_string() const { return fData; }
    operator std::string_view() const { return fData; }

    // Conversions to other encodings. Latin-1 writes '?' for code points
    // above U+00FF.
    std::string to_utf8() const { return fData; }
    std::u16string to_utf16() const;
    std::u32string to_utf32() const;
    std::wstring to_wchar() const;
    std::string to_latin_1() const;

    // Numbers. A base of 0 takes the C prefixes ("0x", "0" for octal). The ok
    // flag, when given, is false unless the whole text was a number.
    int to_int(int base = 0, bool* ok = nullptr) const;
    unsigned int to_uint(int base = 0, bool* ok = nullptr) const;
    int64_t to_long_long(int base = 0, bool* ok = nullptr) const;
    uint64_t to_ulong_long(int base = 0, bool* ok = nullptr) const;
    float to_float(bool* ok = nullptr) const;
    double to_double(bool* ok = nullptr) const;
    // "true" (any case) or a non-zero number.
    bool to_bool() const;

    // Comparison. The _i forms fold A-Z only; the _n forms look at no more
    // than count bytes.
    int compare(const string& other, case_sensitivity_t cs = case_sensitive) const;
    int compare(const char* other, case_sensitivity_t cs = case_sensitive) const;
    int compare_i(const string& other) const { return compare(other, case_insensitive); }
    int compare_i(const char* other) const { return compare(other, case_insensitive); }
    int compare_n(const string& other, size_t count, case_sensitivity_t cs = case_sensitive) const;
    int compare_n(const char* other, size_t count, case_sensitivity_t cs = case_sensitive) const;
    int compare_ni(const string& other, size_t count) const {
        return compare_n(other, count, case_insensitive);
    }
    int compare_ni(const char* other, size_t count) const {
        return compare_n(other, count, case_insensitive);
    }

    bool operator==(const string& other) const { return fData == other.fData; }
    bool operator==(const char* other) const {
        return fData == std::string_view(other ? other : "");
    }
    std::strong_ordering operator<=>(const string& other) const { return fData <=> other.fData; }
    std::strong_ordering operator<=>(const char* other) const {
        return std::string_view(fData) <=> std::string_view(other ? other : "");
    }

    // Searching. Results are byte offsets, -1 when nothing is found.
    ptrdiff_t find(char c, case_sensitivity_t cs = case_sensitive) const { return find(0, c, cs); }
    ptrdiff_t find(const char* text, case_sensitivity_t cs = case_sensitive) const {
        return find(0, text, cs);
    }
    ptrdiff_t find(const string& text, case_sensitivity_t cs = case_sensitive) const {
        return find(0, text.c_str(), cs);
    }
    ptrdiff_t find(size_t start, char c, case_sensitivity_t cs = case_sensitive) const;
    ptrdiff_t find(size_t start, const char* text, case_sensitivity_t cs = case_sensitive) const;
    ptrdiff_t find_last(char c, case_sensitivity_t cs = case_sensitive) const {
        return find_last(npos, c, cs);
    }
    ptrdiff_t find_last(const char* text, case_sensitivity_t cs = case_sensitive) const {
        return find_last(npos, text, cs);
    }
    // Searches backwards from the byte before end (npos: the whole string).
    ptrdiff_t find_last(size_t end, char c, case_sensitivity_t cs = case_sensitive) const;
    ptrdiff_t find_last(size_t end, const char* text, case_sensitivity_t cs = case_sensitive) const;
    bool contains(char c, case_sensitivity_t cs = case_sensitive) const { return find(c, cs) >= 0; }
    bool contains(const char* text, case_sensitivity_t cs = case_sensitive) const {
        return find(text, cs) >= 0;
    }
    bool starts_with(const char* prefix, case_sensitivity_t cs = case_sensitive) const;
    bool starts_with(const string& prefix, case_sensitivity_t cs = case_sensitive) const {
        return starts_with(prefix.c_str(), cs);
    }
    bool ends_with(const char* suffix, case_sensitivity_t cs = case_sensitive) const;
    bool ends_with(const string& suffix, case_sensitivity_t cs = case_sensitive) const {
        return ends_with(suffix.c_str(), cs);
    }

    // Pieces. Offsets and counts are in bytes and clamped to the string; a
    // negative start counts from the end. The caller keeps cuts on character
    // boundaries.
    string substr(ptrdiff_t start, size_t count = npos) const;
    string left(size_t count) const { return substr(0, count); }
    string right(size_t count) const;
    string before_first(char sep, case_sensitivity_t cs = case_sensitive) const;
    string after_first(char sep, case_sensitivity_t cs = case_sensitive) const;
    string before_last(char sep, case_sensitivity_t cs = case_sensitive) const;
    string after_last(char sep, case_sensitivity_t cs = case_sensitive) const;
    // Every piece between separators, empty ones included.
    std::vector<string> split(char sep, size_t max_splits = npos,
                              case_sensitivity_t cs = case_sensitive) const;
    std::vector<string> split(const char* sep, size_t max_splits = npos,
                              case_sensitivity_t cs = case_sensitive) const;
    // The non-empty runs between any of the delimiter characters.
    std::vector<string> tokenize(const char* delims = " \t\r\n\f\v") const;

    // Transformations.
    string to_lower() const;
    string to_upper() const;
    string trim(const char* chars = " \t\r\n\f\v") const;
    string trim_left(const char* chars = " \t\r\n\f\v") const;
    string trim_right(const char* chars = " \t\r\n\f\v") const;
    string replace(const char* from, const char* to, case_sensitivity_t cs = case_sensitive) const;
    string repeat(size_t count) const;

    // Overwrites the bytes and leaves the string empty, for a string that
    // held a secret (crWipe in CoreLib/crWipe.h is the way to call it).
    void wipe();

    // Joining. Both parts are already valid UTF-8, so nothing is checked.
    string& operator+=(const string& other) {
        fData += other.fData;
        return *this;
    }
    string& operator+=(const char* other) {
        *this += string(other);
        return *this;
    }
    string& operator+=(char c) {
        char b[1] = {c};
        *this += string(b, 1);
        return *this;
    }
    friend string operator+(const string& a, const string& b) {
        string r(a);
        r += b;
        return r;
    }
    friend string operator+(const string& a, const char* b) { return a + string(b); }
    friend string operator+(const char* a, const string& b) { return string(a) + b; }
    friend string operator+(const string& a, char b) {
        string r(a);
        r += b;
        return r;
    }

private:
    static string from_validated(std::string&& utf8);
    std::string fData;
};

// Ordering and hashing helpers for containers. The _i forms fold A-Z.
struct hash {
    size_t operator()(const string& s) const { return std::hash<std::string_view>()(s.view()); }
};
struct hash_i {
    size_t operator()(const string& s) const;
};
struct less_i {
    bool operator()(const string& a, const string& b) const { return a.compare_i(b) < 0; }
};
struct equal_i {
    bool operator()(const string& a, const string& b) const { return a.compare_i(b) == 0; }
};

// The number of leading bytes of UTF-8 text to keep so that at most
// max_bytes are kept and no character is split: fixed-size record fields
// cut text with it, so what they store is still valid UTF-8.
size_t utf8_cut_length(std::string_view text, size_t max_bytes);

// The same for UTF-16 text and a limit in code units: a surrogate pair is
// kept whole or not at all (the network's fixed-capacity text fields).
size_t utf16_cut_length(std::u16string_view text, size_t max_units);

// A string built up piece by piece (the formatter and readers use it).
class string_stream {
public:
    string_stream& append(const char* data, size_t size) {
        fBuffer.append(data, size);
        return *this;
    }
    string_stream& append_char(char c, size_t count = 1) {
        fBuffer.append(count, c);
        return *this;
    }
    string_stream& operator<<(const char* text) {
        return append(text, std::char_traits<char>::length(text));
    }
    string_stream& operator<<(const string& text) { return append(text.c_str(), text.size()); }
    string_stream& operator<<(char c) { return append_char(c); }
    string_stream& operator<<(int64_t value);
    string_stream& operator<<(uint64_t value);
    string_stream& operator<<(int value) { return *this << int64_t(value); }
    string_stream& operator<<(unsigned value) { return *this << uint64_t(value); }
    string_stream& operator<<(double value);
    size_t size() const { return fBuffer.size(); }
    const char* raw_buffer() const { return fBuffer.data(); }
    void truncate(size_t size = 0) {
        fBuffer.resize(size < fBuffer.size() ? size : fBuffer.size());
    }
    // Validates the collected bytes.
    string to_string(utf_validation_t validation = check_validity) const {
        return string(fBuffer, validation);
    }

private:
    std::string fBuffer;
};

} // namespace ST

template <>
struct std::hash<ST::string> {
    size_t operator()(const ST::string& s) const { return ST::hash()(s); }
};
