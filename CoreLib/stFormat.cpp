#include "CoreLib/stFormat.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/stUtf.h"

#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>

namespace ST {

namespace {

// Upper bound for widths and precisions: far beyond any real use, small
// enough that a typo in a format string cannot ask for gigabytes.
constexpr int kMaxFieldSize = 4096;

void write_padding(format_writer& out, char c, size_t count) {
    if (count > 0)
        out.append_char(c, count);
}

// Writes prefix (sign and "0x") and digits as one field. Zero padding goes
// between the two, and only when no alignment was asked for, so "{<06}"
// still pads with spaces on the right.
void write_number(const format_spec& spec, format_writer& out, std::string_view prefix,
                  std::string_view digits, bool allow_zero_pad = true) {
    const size_t length = prefix.size() + digits.size();
    const size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
    const size_t pad = width > length ? width - length : 0;
    if (pad > 0 && spec.zero_pad && allow_zero_pad &&
        spec.alignment == format_spec::align_default) {
        out.append(prefix.data(), prefix.size());
        write_padding(out, '0', pad);
        out.append(digits.data(), digits.size());
        return;
    }
    if (spec.alignment != format_spec::align_left)
        write_padding(out, ' ', pad);
    out.append(prefix.data(), prefix.size());
    out.append(digits.data(), digits.size());
    if (spec.alignment == format_spec::align_left)
        write_padding(out, ' ', pad);
}

void write_integer(const format_spec& spec, format_writer& out, uint64_t magnitude, bool negative) {
    int base = 10;
    bool upper = false;
    switch (spec.type) {
    case 'x':
        base = 16;
        break;
    case 'X':
        base = 16;
        upper = true;
        break;
    case 'o':
        base = 8;
        break;
    case 'b':
        base = 2;
        break;
    default:
        break;
    }
    char digits[72];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof(digits), magnitude, base);
    if (upper) {
        for (char* p = digits; p < r.ptr; ++p)
            *p = crAscii::ToUpper(*p);
    }
    char prefix[3];
    size_t prefix_size = 0;
    if (negative)
        prefix[prefix_size++] = '-';
    if (spec.alternate && base == 16) {
        prefix[prefix_size++] = '0';
        prefix[prefix_size++] = 'x';
    }
    write_number(spec, out, std::string_view(prefix, prefix_size),
                 std::string_view(digits, static_cast<size_t>(r.ptr - digits)));
}

bool is_float_type(char type) {
    return type == 'f' || type == 'e' || type == 'g';
}

class string_writer : public format_writer {
public:
    format_writer& append(const char* data, size_t size) override {
        fText.append(data, size);
        return *this;
    }
    format_writer& append_char(char c, size_t count) override {
        fText.append(count, c);
        return *this;
    }
    std::string fText;
};

// Reads a decimal field of a placeholder.
int parse_number(const char*& p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        if (value > kMaxFieldSize)
            throw std::invalid_argument("Format width or precision too large");
        ++p;
    }
    return value;
}

// Parses the text between '{' and '}'; p points after the '{' and is left
// after the '}'.
format_spec parse_spec(const char*& p) {
    format_spec spec;
    if (*p == '<') {
        spec.alignment = format_spec::align_left;
        ++p;
    } else if (*p == '>') {
        spec.alignment = format_spec::align_right;
        ++p;
    }
    if (*p == '#') {
        spec.alternate = true;
        ++p;
    }
    if (*p == '0') {
        spec.zero_pad = true;
        ++p;
    }
    if (*p >= '0' && *p <= '9')
        spec.width = parse_number(p);
    if (*p == '.') {
        ++p;
        if (*p < '0' || *p > '9')
            throw std::invalid_argument("Malformed format placeholder");
        spec.precision = parse_number(p);
    }
    if (*p != 0 && std::strchr("dxXobfegc", *p) != nullptr)
        spec.type = *p++;
    if (*p == 0)
        throw std::invalid_argument("Unterminated format placeholder");
    if (*p != '}')
        throw std::invalid_argument("Malformed format placeholder");
    ++p;
    return spec;
}

} // namespace

void format_string(const format_spec& spec, format_writer& out, const char* text, size_t size,
                   format_spec::align_t default_align) {
    size_t pad = 0;
    if (spec.width > 0) {
        // Width is in characters, so multi-byte text lines up on screen.
        const size_t length = _utf::count_code_points(text, size);
        if (static_cast<size_t>(spec.width) > length)
            pad = static_cast<size_t>(spec.width) - length;
    }
    format_spec::align_t align = spec.alignment;
    if (align == format_spec::align_default)
        align = default_align == format_spec::align_right ? format_spec::align_right
                                                          : format_spec::align_left;
    if (align == format_spec::align_right)
        write_padding(out, ' ', pad);
    out.append(text, size);
    if (align == format_spec::align_left)
        write_padding(out, ' ', pad);
}

void format_signed(const format_spec& spec, format_writer& out, int64_t value) {
    if (spec.type == 'c') {
        format_char(spec, out, static_cast<char32_t>(value));
        return;
    }
    if (is_float_type(spec.type)) {
        format_double(spec, out, static_cast<double>(value));
        return;
    }
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    write_integer(spec, out, magnitude, value < 0);
}

void format_unsigned(const format_spec& spec, format_writer& out, uint64_t value) {
    if (spec.type == 'c') {
        format_char(spec, out, static_cast<char32_t>(value));
        return;
    }
    if (is_float_type(spec.type)) {
        format_double(spec, out, static_cast<double>(value));
        return;
    }
    write_integer(spec, out, value, false);
}

void format_double(const format_spec& spec, format_writer& out, double value) {
    std::chars_format fmt = std::chars_format::general;
    if (spec.type == 'f')
        fmt = std::chars_format::fixed;
    else if (spec.type == 'e')
        fmt = std::chars_format::scientific;
    // Six digits without a precision, as C's "%g", "%f" and "%e" give.
    const int precision = spec.precision >= 0 ? spec.precision : 6;
    // Fixed notation of the largest double needs 309 digits before the point.
    std::string buffer(static_cast<size_t>(precision) + 400, '\0');
    const std::to_chars_result r =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, fmt, precision);
    std::string_view text(buffer.data(), static_cast<size_t>(r.ptr - buffer.data()));
    std::string_view sign;
    if (!text.empty() && text.front() == '-') {
        sign = text.substr(0, 1);
        text.remove_prefix(1);
    }
    // "inf" and "nan" are padded with spaces, as in C.
    const bool finite = !text.empty() && text.front() >= '0' && text.front() <= '9';
    write_number(spec, out, sign, text, finite);
}

void format_char(const format_spec& spec, format_writer& out, char32_t value) {
    if (spec.type != 0 && spec.type != 'c' && !is_float_type(spec.type)) {
        format_unsigned(spec, out, value);
        return;
    }
    std::string text;
    _utf::append_utf8(text, value);
    format_string(spec, out, text.data(), text.size());
}

void format_type(const format_spec& spec, format_writer& out, const void* value) {
    format_spec hex = spec;
    if (hex.type != 'X')
        hex.type = 'x';
    hex.alternate = true;
    format_unsigned(hex, out, reinterpret_cast<uintptr_t>(value));
}

namespace _impl {

void format(format_writer& out, const char* fmt, const format_arg* args, size_t count) {
    if (!fmt)
        return;
    size_t next = 0;
    const char* p = fmt;
    while (*p != 0) {
        // Copy the literal run up to the next brace in one piece.
        const char* run = p;
        while (*p != 0 && *p != '{' && *p != '}')
            ++p;
        if (p > run)
            out.append(run, static_cast<size_t>(p - run));
        if (*p == 0)
            break;
        if (*p == '}') {
            // "}}" is the escaped form; a single '}' is taken literally too.
            out.append_char('}');
            p += (p[1] == '}') ? 2 : 1;
            continue;
        }
        if (p[1] == '{') {
            out.append_char('{');
            p += 2;
            continue;
        }
        ++p;
        const format_spec spec = parse_spec(p);
        if (next >= count)
            throw std::invalid_argument("Not enough arguments for format string");
        args[next].write(spec, out, args[next].value);
        ++next;
    }
}

string format_to_string(const char* fmt, const format_arg* args, size_t count) {
    string_writer out;
    format(out, fmt, args, count);
    // Arguments given as raw char text were never checked; repair rather
    // than throw so that a bad byte in a file name cannot stop a log line.
    return string(out.fText, substitute_invalid);
}

} // namespace _impl

} // namespace ST
