// ST::format: "{}"-style text formatting for ST::string.
//
// A placeholder is "{" spec "}"; "{{" is a literal brace. The spec has no
// leading colon and no argument index: placeholders take the arguments in
// order. Spec grammar, in this order, every part optional:
//   align   '<' (left) or '>' (right); numbers default to right, text to left
//   '#'     alternate form: "0x" before hexadecimal (zero prints "0x0")
//   '0'     pad with zeros (numbers; the sign stays in front)
//   width   decimal minimum width
//   '.' N   precision (digits after the point for floats)
//   type    'd' decimal, 'x'/'X' hexadecimal, 'o' octal, 'b' binary,
//           'f' fixed (six decimals without a precision), 'e', 'g', 'c' char
// "{}" of a float or double prints like C's "%g"; a bool prints "true" or
// "false"; a char prints as a character, a pointer as hexadecimal.
//
// Engine types format themselves by a free function found by argument-
// dependent lookup:
//     void format_type(const ST::format_spec& spec, ST::format_writer& out, const T& value);
// which may call ST::format_string(spec, out, text, size) to honour alignment.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace ST {

struct format_spec {
    enum align_t { align_default, align_left, align_right };
    align_t alignment = align_default;
    bool alternate = false;
    bool zero_pad = false;
    int width = -1;
    int precision = -1;
    char type = 0; // 0 when none was given
};

class format_writer {
public:
    virtual ~format_writer() = default;
    virtual format_writer& append(const char* data, size_t size) = 0;
    virtual format_writer& append_char(char c, size_t count = 1) = 0;
};

// Writers for the built-in kinds of value; format_type overloads of engine
// types build on them.
void format_string(const format_spec& spec, format_writer& out, const char* text, size_t size,
                   format_spec::align_t default_align = format_spec::align_left);
void format_signed(const format_spec& spec, format_writer& out, int64_t value);
void format_unsigned(const format_spec& spec, format_writer& out, uint64_t value);
void format_double(const format_spec& spec, format_writer& out, double value);
void format_char(const format_spec& spec, format_writer& out, char32_t value);

inline void format_type(const format_spec& spec, format_writer& out, const string& value) {
    format_string(spec, out, value.c_str(), value.size());
}
inline void format_type(const format_spec& spec, format_writer& out, const char* value) {
    std::string_view v(value ? value : "(null)");
    format_string(spec, out, v.data(), v.size());
}
inline void format_type(const format_spec& spec, format_writer& out, std::string_view value) {
    format_string(spec, out, value.data(), value.size());
}
inline void format_type(const format_spec& spec, format_writer& out, const std::string& value) {
    format_string(spec, out, value.data(), value.size());
}
inline void format_type(const format_spec& spec, format_writer& out, bool value) {
    format_string(spec, out, value ? "true" : "false", value ? 4 : 5);
}
inline void format_type(const format_spec& spec, format_writer& out, char value) {
    format_char(spec, out, static_cast<unsigned char>(value));
}
inline void format_type(const format_spec& spec, format_writer& out, char32_t value) {
    format_char(spec, out, value);
}
template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
             !std::is_same_v<T, char32_t>)
void format_type(const format_spec& spec, format_writer& out, T value) {
    if constexpr (std::is_signed_v<T>)
        format_signed(spec, out, static_cast<int64_t>(value));
    else
        format_unsigned(spec, out, static_cast<uint64_t>(value));
}
template <typename T>
    requires std::is_enum_v<T>
void format_type(const format_spec& spec, format_writer& out, T value) {
    format_type(spec, out, static_cast<std::underlying_type_t<T>>(value));
}
inline void format_type(const format_spec& spec, format_writer& out, double value) {
    format_double(spec, out, value);
}
inline void format_type(const format_spec& spec, format_writer& out, float value) {
    format_double(spec, out, value);
}
void format_type(const format_spec& spec, format_writer& out, const void* value);

namespace _impl {

// One argument, type-erased, so that the parser is compiled once.
struct format_arg {
    const void* value;
    void (*write)(const format_spec&, format_writer&, const void*);
};

template <typename T>
format_arg make_arg(const T& value) {
    return {&value, [](const format_spec& spec, format_writer& out, const void* v) {
                format_type(spec, out, *static_cast<const T*>(v));
            }};
}
template <size_t N>
format_arg make_arg(const char (&value)[N]) {
    return {value, [](const format_spec& spec, format_writer& out, const void* v) {
                format_type(spec, out, static_cast<const char*>(v));
            }};
}

// Parses fmt and writes it with the arguments. Too few arguments for the
// placeholders, or an unterminated or malformed placeholder, throws
// std::invalid_argument; surplus arguments are ignored.
void format(format_writer& out, const char* fmt, const format_arg* args, size_t count);
string format_to_string(const char* fmt, const format_arg* args, size_t count);

} // namespace _impl

template <typename... Args>
string format(const char* fmt, const Args&... args) {
    const _impl::format_arg list[sizeof...(Args) + 1] = {_impl::make_arg(args)..., {nullptr, nullptr}};
    return _impl::format_to_string(fmt, list, sizeof...(Args));
}

// Formats into any writer (the status logs write straight into their line).
template <typename... Args>
void format_into(format_writer& out, const char* fmt, const Args&... args) {
    const _impl::format_arg list[sizeof...(Args) + 1] = {_impl::make_arg(args)..., {nullptr, nullptr}};
    _impl::format(out, fmt, list, sizeof...(Args));
}

} // namespace ST
