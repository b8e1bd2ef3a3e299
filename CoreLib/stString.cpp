/*
 * Turns UTF-8, UTF-16, UTF-32, wchar_t and Latin-1 text into one UTF-8 byte buffer, and compares,
 * searches, cuts, converts and parses that buffer. Outside text enters through the constructors
 * and the from_ functions, where validate_utf8, encode_utf32 or from_utf16 checks, repairs or
 * re-encodes it according to the validation mode. Results built from bytes already held go through
 * from_validated, which skips the check, so the code that builds those bytes answers for their
 * validity. Integer parsing goes through parse_integer, whose sign, magnitude and flags to_signed
 * and to_unsigned then fit into a range. Const methods leave the object as it was, while wipe
 * changes it in place; string offsets are bytes, not characters.
 */
#include "CoreLib/stString.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/stUtf.h"

#include <string.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <limits>

namespace ST {

namespace {

// Case folding is ASCII only so that results never depend on the locale.
using crAscii::ToLower;
using crAscii::ToUpper;

inline bool same_char(char a, char b, case_sensitivity_t cs) {
    return cs == case_sensitive ? a == b : ToLower(a) == ToLower(b);
}

// Both pointers must have n readable bytes, so callers compare sizes before they call this.
inline bool same_bytes(const char* a, const char* b, size_t n, case_sensitivity_t cs) {
    if (cs == case_sensitive)
        return std::memcmp(a, b, n) == 0;
    for (size_t i = 0; i < n; ++i) {
        if (ToLower(a[i]) != ToLower(b[i]))
            return false;
    }
    return true;
}

// Lexicographic comparison of unsigned bytes, like memcmp/strcmp.
int compare_bytes(std::string_view a, std::string_view b, case_sensitivity_t cs) {
    // The shared prefix decides first and length breaks the tie, so "ab" sorts before "abc" and
    // "b" sorts after "abc".
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and sort before ASCII; as
        // unsigned they sort after it, as memcmp orders them.
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (cs == case_insensitive) {
            ca = static_cast<unsigned char>(ToLower(static_cast<char>(ca)));
            cb = static_cast<unsigned char>(ToLower(static_cast<char>(cb)));
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Building a string_view from a null pointer is undefined, so null becomes an empty view here and
// the callers need just one test for both cases.
inline std::string_view safe_view(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

// Checks (or repairs) UTF-8 and gives the bytes the string will hold.
std::string validate_utf8(const char* text, size_t size, utf_validation_t validation) {
    if (!text || size == 0)
        return {};
    // The bytes are taken without decoding, so later readers such as for_each_code_point must cope
    // with bad sequences.
    if (validation == assume_valid)
        return std::string(text, size);

    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::string out;
    size_t i = 0;
    // Fast path: text that is already valid is copied as it is.
    while (i < size) {
        // The decoder gets the remaining size so that it can tell a sequence cut off by the end
        // from a wrong byte. Both loops here advance by r.length, so they end only if a failed
        // decode also reports a length above zero.
        _utf::decode_result r = _utf::decode_utf8(p + i, size - i);
        if (r.status == _utf::decode_status::ok) {
            i += r.length;
            continue;
        }
        if (validation == check_validity) {
            throw unicode_error(r.status == _utf::decode_status::incomplete
                                    ? "Incomplete UTF-8 sequence"
                                    : "Invalid UTF-8 sequence byte");
        }
        // substitute_invalid: copy the good prefix, then repair the rest.
        out.reserve(size + 8);
        // Here i is the offset of the first bad sequence, and everything before it has decoded
        // cleanly. From there on each failed decode adds one U+FFFD and skips r.length bytes.
        out.assign(text, i);
        while (i < size) {
            r = _utf::decode_utf8(p + i, size - i);
            if (r.status == _utf::decode_status::ok)
                out.append(text + i, r.length);
            else
                _utf::append_utf8(out, _utf::kReplacement);
            i += r.length;
        }
        return out;
    }
    return std::string(text, size);
}

// Resolves the npos default of the wide forms by scanning for the zero unit. An explicit count is
// used as given, so zero units inside the text are kept; a null pointer gives 0 whatever the
// count.
template <typename Char>
size_t terminated_length(const Char* text, size_t count) {
    if (!text)
        return 0;
    if (count != string::npos)
        return count;
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// UTF-32 code points (char32_t or the 32-bit wchar_t of this platform).
template <typename Char>
std::string encode_utf32(const Char* text, size_t count, utf_validation_t validation) {
    count = terminated_length(text, count);
    std::string out;
    // A code point takes one to four bytes in UTF-8, so this is the least that will be needed and
    // the buffer may still grow.
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const char32_t c = static_cast<char32_t>(text[i]);
        // In the other two modes the bad value is passed on unchanged, so the U+FFFD that the
        // header promises has to come from append_utf8.
        if ((c > _utf::kMaxCodePoint || _utf::is_surrogate(c)) && validation == check_validity)
            throw unicode_error("Invalid UTF-32 character");
        _utf::append_utf8(out, c);
    }
    return out;
}

// Calls emit(code_point) for every character; bytes that are not valid
// UTF-8 (only possible in assume_valid strings) come out as U+FFFD.
template <typename Emit>
void for_each_code_point(const std::string& data, Emit emit) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const size_t size = data.size();
    for (size_t i = 0; i < size;) {
        _utf::decode_result r = _utf::decode_utf8(p + i, size - i);
        emit(r.code_point);
        i += r.length;
    }
}

// Integer parsing with the rules of strtol: optional leading white space and
// sign, then digits; base 0 reads "0x"/"0X" as hexadecimal and a leading 0 as
// octal, base 16 also allows the "0x" prefix. complete is false when anything
// but the number is in the text; overflow is set when the magnitude does not
// fit 64 bits.
struct parsed_integer {
    bool negative = false;
    // Kept apart from the sign so that the magnitude of the lowest int64_t, 2^63, fits. It has no
    // meaning once overflow is set, because later digits may still change it.
    uint64_t magnitude = 0;
    bool complete = false;
    bool overflow = false;
};

inline bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Letters count from 10 to 35 in either case. The 99 for other characters is above the highest
// base, 36, so the digit loop stops there without a separate test.
inline int digit_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

parsed_integer parse_integer(std::string_view text, int base) {
    parsed_integer r;
    // An unsupported base returns the default result: magnitude 0 and complete false, which
    // callers report as 0 with ok false.
    if (base != 0 && (base < 2 || base > 36))
        return r;
    size_t i = 0;
    while (i < text.size() && is_space(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        r.negative = text[i] == '-';
        ++i;
    }
    // The prefix counts only when a hexadecimal digit follows. "0x" or "0xg" in base 0 is
    // therefore read as octal 0 that stops at the x, giving 0 with complete false.
    const bool has_hex_prefix = i + 2 < text.size() && text[i] == '0' &&
                                (text[i + 1] == 'x' || text[i + 1] == 'X') &&
                                digit_value(text[i + 2]) < 16;
    if ((base == 0 || base == 16) && has_hex_prefix) {
        base = 16;
        i += 2;
    } else if (base == 0) {
        // The leading 0 is not skipped but read as a digit, so a plain "0" is a complete number.
        // "010" gives 8, and "08" stops at the 8 and is incomplete.
        base = (i < text.size() && text[i] == '0') ? 8 : 10;
    }
    // Taken after the sign and prefix, so that a lone "-" is not mistaken for a number.
    const size_t digits_start = i;
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    for (; i < text.size(); ++i) {
        const int d = digit_value(text[i]);
        if (d >= base)
            break;
        // Tests before multiplying, since the product itself could wrap. In base 10, with
        // magnitude 1844674407370955161, a further 5 just reaches the 64-bit maximum, while a
        // further 6 sets overflow. The loop still runs on so that complete can tell whether the
        // rest were digits.
        if (r.magnitude > (max - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base))
            r.overflow = true;
        else
            r.magnitude = r.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    // Needs at least one digit and nothing after the last one. Leading white space is accepted but
    // trailing is not: " 42" is complete, "42 " is not.
    r.complete = i > digits_start && i == text.size();
    return r;
}

// Signed result clamped to [min, max] like strtol; ok only for an exact fit.
int64_t to_signed(std::string_view text, int base, bool* ok, int64_t min, int64_t max) {
    const parsed_integer p = parse_integer(text, base);
    bool fits = !p.overflow;
    int64_t value;
    if (p.negative) {
        // The size of min as an unsigned number. Negating the lowest int64_t directly would
        // overflow, so 1 is added before the negation and again after it: for INT_MIN this is
        // 2147483647 + 1 = 2147483648.
        const uint64_t limit = static_cast<uint64_t>(-(min + 1)) + 1;
        if (!fits || p.magnitude > limit) {
            fits = false;
            value = min;
        } else {
            // A magnitude equal to limit returns min directly, because for the 64-bit range 2^63
            // does not fit int64_t and could not be cast and then negated.
            value = p.magnitude == limit ? min : -static_cast<int64_t>(p.magnitude);
        }
    } else {
        if (!fits || p.magnitude > static_cast<uint64_t>(max)) {
            fits = false;
            value = max;
        } else {
            value = static_cast<int64_t>(p.magnitude);
        }
    }
    // The value is returned whatever ok says: "12abc" gives 12 with ok false, and an out-of-range
    // number gives the nearer end of the range.
    if (ok)
        *ok = p.complete && fits;
    return value;
}

// Unsigned result like strtoul: a minus sign negates in unsigned arithmetic.
uint64_t to_unsigned(std::string_view text, int base, bool* ok, uint64_t max) {
    const parsed_integer p = parse_integer(text, base);
    bool fits = !p.overflow && p.magnitude <= max;
    uint64_t value = fits ? p.magnitude : max;
    // The mask brings the 64-bit negation down to the target width, which works because max is all
    // one bits. For to_uint, "-1" becomes 2^64 - 1 and then 4294967295, with ok true. A magnitude
    // above max stays at max even with a minus sign.
    if (fits && p.negative)
        value = (0 - value) & max;
    if (ok)
        *ok = p.complete && fits;
    return value;
}

template <typename Float>
Float parse_float(const std::string& data, bool* ok) {
    // from_chars is locale-independent, unlike strtod; it takes neither
    // leading white space nor a '+', so those are skipped here.
    const char* first = data.data();
    const char* last = first + data.size();
    while (first < last && is_space(*first))
        ++first;
    // The plus stays when a minus follows it, so that from_chars rejects "+-5" instead of reading
    // it as -5.
    if (first < last && *first == '+' && (first + 1 == last || first[1] != '-'))
        ++first;
    Float value = 0;
    // Text that is not a number leaves value at 0. Trailing characters stop r.ptr short of last,
    // so "1.5x" gives 1.5 with ok false.
    const std::from_chars_result r = std::from_chars(first, last, value);
    bool good = r.ec == std::errc() && r.ptr == last;
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow; give what strtod would.
        value = static_cast<Float>(std::strtod(first, nullptr));
        good = false;
    }
    if (ok)
        *ok = good;
    return value;
}

// Takes the sign apart from the magnitude so that the whole int64_t and uint64_t ranges share one
// path. A base outside 2 to 36 falls back to 10.
std::string integer_text(uint64_t value, bool negative, int base, bool upper_case) {
    if (base < 2 || base > 36)
        base = 10;
    // The longest result is 64 binary digits and a sign, 65 characters, so to_chars always has
    // room.
    char buffer[72];
    char* start = buffer;
    if (negative)
        *start++ = '-';
    const std::to_chars_result r = std::to_chars(start, buffer + sizeof(buffer), value, base);
    // to_chars writes digits above 9 as lower-case letters, so upper case takes a second pass; it
    // begins after the sign.
    if (upper_case) {
        for (char* p = start; p < r.ptr; ++p)
            *p = ToUpper(*p);
    }
    return std::string(buffer, r.ptr);
}

// The letter picks the notation: f for fixed, e for scientific, anything else general. An
// upper-case letter also raises the output, including the exponent mark and the words for infinity
// and NaN.
std::string float_text(double value, char format) {
    std::chars_format fmt = std::chars_format::general;
    const char lower = ToLower(format);
    if (lower == 'f')
        fmt = std::chars_format::fixed;
    else if (lower == 'e')
        fmt = std::chars_format::scientific;
    // Six digits, as C's "%g", "%f" and "%e" give; fixed notation of the
    // largest double needs a little over 300 characters.
    char buffer[400];
    // The 6 means significant digits in general notation but decimals in the other two: 1234567.0
    // gives "1.23457e+06" with 'g' and "1234567.000000" with 'f'.
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value, fmt, 6);
    std::string text(buffer, r.ptr);
    if (crAscii::IsUpper(format)) {
        for (char& c : text)
            c = ToUpper(c);
    }
    return text;
}

} // namespace

// ---- Construction -------------------------------------------------------

string::string(const char* utf8, utf_validation_t validation)
    : fData(validate_utf8(utf8, utf8 ? std::strlen(utf8) : 0, validation)) {}

// The size is taken literally, so zero bytes inside the text are kept. Unlike in from_utf8, npos
// does not mean "up to the terminator" here; the caller must pass the real length.
string::string(const char* utf8, size_t size, utf_validation_t validation)
    : fData(validate_utf8(utf8, utf8 ? size : 0, validation)) {}

string::string(std::string_view utf8, utf_validation_t validation)
    : fData(validate_utf8(utf8.data(), utf8.size(), validation)) {}

string::string(const std::string& utf8, utf_validation_t validation)
    : fData(validate_utf8(utf8.data(), utf8.size(), validation)) {}

string::string(const char16_t* utf16, size_t count, utf_validation_t validation)
    : fData(from_utf16(utf16, count, validation).fData) {}

string::string(const char32_t* utf32, size_t count, utf_validation_t validation)
    : fData(encode_utf32(utf32, count, validation)) {}

string::string(const wchar_t* wstr, size_t count, utf_validation_t validation)
    : fData(encode_utf32(wstr, count, validation)) {}

// Moves the bytes in with no check, which is why it is private. Pieces of an assume_valid string
// pass through here with their bad bytes unchanged.
string string::from_validated(std::string&& utf8) {
    string result;
    result.fData = std::move(utf8);
    return result;
}

string string::from_utf8(const char* utf8, size_t size, utf_validation_t validation) {
    if (!utf8)
        return {};
    // The null test above has to come first, because strlen must not be given a null pointer.
    return string(utf8, size == npos ? std::strlen(utf8) : size, validation);
}

string string::from_utf16(const char16_t* utf16, size_t count, utf_validation_t validation) {
    count = terminated_length(utf16, count);
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char32_t c = utf16[i];
        // Checking i + 1 against count keeps the look-ahead inside the text; a high surrogate in
        // last place falls through to the unpaired case.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // Each half carries ten bits of the value above 0xFFFF. For D83D DE00 this is 0x10000
            // + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i then uses up the low half,
            // which would otherwise be taken for an unpaired one.
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (_utf::is_surrogate(c)) {
            // A high surrogate without its low half, or a low one alone.
            // UTF-8 cannot carry either, so even assume_valid substitutes.
            if (validation == check_validity)
                throw unicode_error("Incomplete surrogate pair");
            c = _utf::kReplacement;
        }
        _utf::append_utf8(out, c);
    }
    return from_validated(std::move(out));
}

string string::from_utf16(const std::u16string& utf16, utf_validation_t validation) {
    return from_utf16(utf16.data(), utf16.size(), validation);
}

string string::from_utf32(const char32_t* utf32, size_t count, utf_validation_t validation) {
    return string(utf32, count, validation);
}

string string::from_wchar(const wchar_t* wstr, size_t count, utf_validation_t validation) {
    return string(wstr, count, validation);
}

string string::from_wchar(const std::wstring& wstr, utf_validation_t validation) {
    return string(wstr.data(), wstr.size(), validation);
}

string string::from_latin_1(const char* text, size_t size) {
    if (!text)
        return {};
    if (size == npos)
        size = std::strlen(text);
    std::string out;
    out.reserve(size);
    // Without the unsigned cast a byte such as 0xE9 could become a negative char and then a huge
    // code point. As U+00E9 it is written as the two bytes C3 A9, so the result can be twice as
    // long as the input.
    for (size_t i = 0; i < size; ++i)
        _utf::append_utf8(out, static_cast<unsigned char>(text[i]));
    return from_validated(std::move(out));
}

string string::from_int(int64_t value, int base, bool upper_case) {
    // Negating after the cast to unsigned is defined for the lowest int64_t too and gives 2^63.
    // With base 16 and upper_case, -255 becomes magnitude 255 and then "-FF".
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return from_validated(integer_text(magnitude, value < 0, base, upper_case));
}

string string::from_uint(uint64_t value, int base, bool upper_case) {
    return from_validated(integer_text(value, false, base, upper_case));
}

string string::from_float(float value, char format) {
    return from_validated(float_text(value, format));
}

string string::from_double(double value, char format) {
    return from_validated(float_text(value, format));
}

// Goes through the checking constructor, so a byte above 0x7F throws unicode_error unless count is
// 0: a run of one such byte is never valid UTF-8.
string string::fill(size_t count, char c) {
    return string(std::string(count, c));
}

// ---- Conversions --------------------------------------------------------

void string::wipe() {
    // Zeroing must come before clear(), which sets the size to 0 and need not touch the old bytes.
    // Unlike a plain memset, explicit_bzero is not dropped by the optimizer when the memory is not
    // read again.
    if (!fData.empty())
        explicit_bzero(fData.data(), fData.size());
    fData.clear();
}

std::u16string string::to_utf16() const {
    std::u16string out;
    // The byte count is an upper bound: sequences of one to three bytes give one unit and those of
    // four give two.
    out.reserve(fData.size());
    for_each_code_point(fData, [&out](char32_t c) {
        if (c >= 0x10000) {
            // Splits the value above 0xFFFF into two ten-bit halves, the reverse of from_utf16.
            // U+1F600 leaves 0xF600, which gives D83D and DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    });
    return out;
}

std::u32string string::to_utf32() const {
    std::u32string out;
    out.reserve(fData.size());
    for_each_code_point(fData, [&out](char32_t c) { out.push_back(c); });
    return out;
}

std::wstring string::to_wchar() const {
    // The one-to-one cast below, and the wchar_t constructor's use of encode_utf32, hold only
    // while wchar_t is 32 bits wide.
    static_assert(sizeof(wchar_t) == 4, "wchar_t is UTF-32 on this platform");
    std::wstring out;
    out.reserve(fData.size());
    for_each_code_point(fData, [&out](char32_t c) { out.push_back(static_cast<wchar_t>(c)); });
    return out;
}

std::string string::to_latin_1() const {
    std::string out;
    out.reserve(fData.size());
    for_each_code_point(fData, [&out](char32_t c) {
        // One byte is written per code point, so "é", stored as C3 A9, becomes the single byte
        // 0xE9. The U+FFFD that stands for a bad sequence also ends up as '?'.
        out.push_back(c <= 0xFF ? static_cast<char>(static_cast<unsigned char>(c)) : '?');
    });
    return out;
}

// ---- Numbers ------------------------------------------------------------

int string::to_int(int base, bool* ok) const {
    // to_signed has already clamped the value to the int range, so the cast loses nothing.
    return static_cast<int>(to_signed(fData, base, ok, INT_MIN, INT_MAX));
}

unsigned int string::to_uint(int base, bool* ok) const {
    return static_cast<unsigned int>(to_unsigned(fData, base, ok, UINT_MAX));
}

int64_t string::to_long_long(int base, bool* ok) const {
    return to_signed(fData, base, ok, std::numeric_limits<int64_t>::min(),
                     std::numeric_limits<int64_t>::max());
}

uint64_t string::to_ulong_long(int base, bool* ok) const {
    return to_unsigned(fData, base, ok, std::numeric_limits<uint64_t>::max());
}

float string::to_float(bool* ok) const {
    return parse_float<float>(fData, ok);
}

double string::to_double(bool* ok) const {
    return parse_float<double>(fData, ok);
}

bool string::to_bool() const {
    if (compare_i("true") == 0)
        return true;
    // Uses base 0 and does not ask for ok, so a leading number is enough: "2abc" is true, while
    // "yes" and "0.5" both read as 0 and are false.
    return to_long_long() != 0;
}

// ---- Comparison ---------------------------------------------------------

int string::compare(const string& other, case_sensitivity_t cs) const {
    return compare_bytes(fData, other.fData, cs);
}

int string::compare(const char* other, case_sensitivity_t cs) const {
    return compare_bytes(fData, safe_view(other), cs);
}

int string::compare_n(const string& other, size_t count, case_sensitivity_t cs) const {
    std::string_view a(fData), b(other.fData);
    // substr on the views clamps count to each length, so a count past the end, or npos, compares
    // whole strings, and a count of 0 makes any two equal.
    return compare_bytes(a.substr(0, count), b.substr(0, count), cs);
}

int string::compare_n(const char* other, size_t count, case_sensitivity_t cs) const {
    std::string_view a(fData);
    // strnlen-like: never read more of other than count bytes.
    size_t len = 0;
    if (other) {
        // The limit is tested before the byte is read, so other may be a fixed-size field with no
        // terminator.
        while (len < count && other[len] != 0)
            ++len;
    }
    return compare_bytes(a.substr(0, count), std::string_view(other ? other : "", len), cs);
}

// ---- Searching ----------------------------------------------------------

ptrdiff_t string::find(size_t start, char c, case_sensitivity_t cs) const {
    for (size_t i = start; i < fData.size(); ++i) {
        if (same_char(fData[i], c, cs))
            return static_cast<ptrdiff_t>(i);
    }
    return -1;
}

// An empty or null text is never found, although starts_with and ends_with accept one.
ptrdiff_t string::find(size_t start, const char* text, case_sensitivity_t cs) const {
    const std::string_view needle = safe_view(text);
    // The subtraction cannot wrap, because start has already been shown to be below the size.
    if (needle.empty() || start >= fData.size() || needle.size() > fData.size() - start)
        return -1;
    if (cs == case_sensitive) {
        const size_t at = fData.find(needle, start);
        return at == std::string::npos ? -1 : static_cast<ptrdiff_t>(at);
    }
    for (size_t i = start; i + needle.size() <= fData.size(); ++i) {
        if (same_bytes(fData.data() + i, needle.data(), needle.size(), cs))
            return static_cast<ptrdiff_t>(i);
    }
    return -1;
}

ptrdiff_t string::find_last(size_t end, char c, case_sensitivity_t cs) const {
    // i is one past the byte being tested, since an unsigned counter could not go below 0 to end
    // the loop. An end of npos is cut to the size.
    for (size_t i = std::min(end, fData.size()); i > 0; --i) {
        if (same_char(fData[i - 1], c, cs))
            return static_cast<ptrdiff_t>(i - 1);
    }
    return -1;
}

ptrdiff_t string::find_last(size_t end, const char* text, case_sensitivity_t cs) const {
    const std::string_view needle = safe_view(text);
    if (needle.empty() || needle.size() > fData.size())
        return -1;
    // A match may start at any byte before end.
    size_t i = std::min(std::min(end, fData.size()), fData.size() - needle.size() + 1);
    // i is one past the candidate start and was capped so that the needle still fits. In "a.b.c",
    // looking for "." from npos finds offset 3, and passing 3 as the next end finds offset 1. A
    // match may itself run past end.
    for (; i > 0; --i) {
        if (same_bytes(fData.data() + i - 1, needle.data(), needle.size(), cs))
            return static_cast<ptrdiff_t>(i - 1);
    }
    return -1;
}

bool string::starts_with(const char* prefix, case_sensitivity_t cs) const {
    const std::string_view p = safe_view(prefix);
    // The size test comes first to keep the comparison inside the string. An empty or null prefix
    // matches.
    return p.size() <= fData.size() && same_bytes(fData.data(), p.data(), p.size(), cs);
}

bool string::ends_with(const char* suffix, case_sensitivity_t cs) const {
    const std::string_view s = safe_view(suffix);
    return s.size() <= fData.size() &&
           same_bytes(fData.data() + fData.size() - s.size(), s.data(), s.size(), cs);
}

// ---- Pieces -------------------------------------------------------------

string string::substr(ptrdiff_t start, size_t count) const {
    const ptrdiff_t size = static_cast<ptrdiff_t>(fData.size());
    // A negative start is added to the size and stops at 0: for "hello", -3 gives "llo" and -9
    // gives the whole text.
    if (start < 0)
        start = std::max<ptrdiff_t>(0, size + start);
    // A start beyond the end gives an empty string here, where std::string::substr would throw. An
    // oversized count is cut by std::string::substr itself.
    if (start >= size)
        return {};
    return from_validated(fData.substr(static_cast<size_t>(start), count));
}

string string::right(size_t count) const {
    // Without this test a count above the size would make the subtraction below wrap.
    if (count >= fData.size())
        return *this;
    return from_validated(fData.substr(fData.size() - count));
}

// For "a.b.c" and '.', the four functions from here on give "a", "b.c", "a.b" and "c". Without a
// separator, before_first and after_last return the whole string, while after_first and
// before_last return an empty one.
string string::before_first(char sep, case_sensitivity_t cs) const {
    const ptrdiff_t at = find(sep, cs);
    return at < 0 ? *this : left(static_cast<size_t>(at));
}

string string::after_first(char sep, case_sensitivity_t cs) const {
    const ptrdiff_t at = find(sep, cs);
    return at < 0 ? string() : substr(at + 1);
}

string string::before_last(char sep, case_sensitivity_t cs) const {
    const ptrdiff_t at = find_last(sep, cs);
    return at < 0 ? string() : left(static_cast<size_t>(at));
}

string string::after_last(char sep, case_sensitivity_t cs) const {
    const ptrdiff_t at = find_last(sep, cs);
    return at < 0 ? *this : substr(at + 1);
}

std::vector<string> string::split(char sep, size_t max_splits, case_sensitivity_t cs) const {
    const char text[2] = {sep, 0};
    if (sep == 0) {
        // A NUL separator cannot go through the C-string form below.
        std::vector<string> pieces;
        size_t start = 0;
        for (size_t i = 0; i < fData.size() && pieces.size() < max_splits; ++i) {
            if (fData[i] == 0) {
                pieces.push_back(from_validated(fData.substr(start, i - start)));
                start = i + 1;
            }
        }
        // The rest is added even when empty, so there is always at least one piece and at most
        // max_splits + 1.
        pieces.push_back(from_validated(fData.substr(start)));
        return pieces;
    }
    return split(text, max_splits, cs);
}

std::vector<string> string::split(const char* sep, size_t max_splits, case_sensitivity_t cs) const {
    const std::string_view s = safe_view(sep);
    std::vector<string> pieces;
    // An empty or null separator cannot split anything, so the whole string is the single piece.
    if (s.empty()) {
        pieces.push_back(*this);
        return pieces;
    }
    size_t start = 0;
    while (pieces.size() < max_splits) {
        const ptrdiff_t at = find(start, sep, cs);
        if (at < 0)
            break;
        pieces.push_back(from_validated(fData.substr(start, static_cast<size_t>(at) - start)));
        // Continues after the whole separator, so matches do not overlap. "a,,b" gives "a", "" and
        // "b"; with max_splits 1, "a,b,c" gives "a" and "b,c".
        start = static_cast<size_t>(at) + s.size();
    }
    // After a trailing separator start equals the size and this adds an empty last piece, so "a,"
    // gives "a" and "".
    pieces.push_back(from_validated(fData.substr(std::min(start, fData.size()))));
    return pieces;
}

// Delimiters are matched byte by byte, so ASCII ones leave multi-byte characters whole. With empty
// or null delims, a non-empty string comes back as one token.
std::vector<string> string::tokenize(const char* delims) const {
    const std::string_view d = safe_view(delims);
    std::vector<string> tokens;
    size_t i = 0;
    while (i < fData.size()) {
        while (i < fData.size() && d.find(fData[i]) != std::string_view::npos)
            ++i;
        const size_t start = i;
        while (i < fData.size() && d.find(fData[i]) == std::string_view::npos)
            ++i;
        // Trailing delimiters leave i equal to start at the end of the text, and this test keeps
        // them from adding an empty token.
        if (i > start)
            tokens.push_back(from_validated(fData.substr(start, i - start)));
    }
    return tokens;
}

// ---- Transformations ----------------------------------------------------

string string::to_lower() const {
    // Folding changes ASCII letters in place and keeps the length, so the copy is as valid as the
    // source and needs no new check.
    std::string out(fData);
    for (char& c : out)
        c = ToLower(c);
    return from_validated(std::move(out));
}

string string::to_upper() const {
    std::string out(fData);
    for (char& c : out)
        c = ToUpper(c);
    return from_validated(std::move(out));
}

string string::trim(const char* chars) const {
    return trim_left(chars).trim_right(chars);
}

string string::trim_left(const char* chars) const {
    // Null or empty chars trims nothing, because the first byte is already outside the set. If
    // every byte is in the set the result is empty.
    const size_t at = fData.find_first_not_of(safe_view(chars));
    return at == std::string::npos ? string() : from_validated(fData.substr(at));
}

string string::trim_right(const char* chars) const {
    const size_t at = fData.find_last_not_of(safe_view(chars));
    return at == std::string::npos ? string() : from_validated(fData.substr(0, at + 1));
}

string string::replace(const char* from, const char* to, case_sensitivity_t cs) const {
    const std::string_view f = safe_view(from);
    if (f.empty())
        return *this;
    // The replacement is checked once; the untouched parts already were.
    const string with(to);
    std::string out;
    size_t start = 0;
    // The search runs over the original text and resumes after each match, so inserted text is not
    // searched again: replacing "a" with "aa" in "aba" gives "aabaa". A null to gives an empty
    // replacement and removes the matches.
    for (;;) {
        const ptrdiff_t at = find(start, from, cs);
        if (at < 0)
            break;
        out.append(fData, start, static_cast<size_t>(at) - start);
        out.append(with.fData);
        start = static_cast<size_t>(at) + f.size();
    }
    out.append(fData, std::min(start, fData.size()), std::string::npos);
    return from_validated(std::move(out));
}

string string::repeat(size_t count) const {
    std::string out;
    out.reserve(fData.size() * count);
    for (size_t i = 0; i < count; ++i)
        out.append(fData);
    return from_validated(std::move(out));
}

// ---- Helpers ------------------------------------------------------------

size_t hash_i::operator()(const string& s) const {
    // Strings that equal_i treats as equal must hash alike for an unordered container to find
    // them, so the folded copy is hashed. That temporary lives until the end of the full
    // expression, which keeps the view valid.
    return std::hash<std::string_view>()(s.to_lower().view());
}

string_stream& string_stream::operator<<(int64_t value) {
    // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room.
    // The length is passed on to append, so no terminator is needed.
    char buffer[24];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return append(buffer, static_cast<size_t>(r.ptr - buffer));
}

string_stream& string_stream::operator<<(uint64_t value) {
    char buffer[24];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return append(buffer, static_cast<size_t>(r.ptr - buffer));
}

string_stream& string_stream::operator<<(double value) {
    // Keeps six significant digits, as from_double does by default, so 0.1234567 is written as
    // "0.123457".
    const std::string text = float_text(value, 'g');
    return append(text.data(), text.size());
}

size_t utf8_cut_length(std::string_view text, size_t max_bytes) {
    if (text.size() <= max_bytes)
        return text.size();
    // text[length] is the first byte to be dropped, and it exists because the text is longer than
    // max_bytes. For "aé" (61 C3 A9) and a limit of 2, the cut falls on A9, steps back to C3 and
    // keeps 1 byte.
    size_t length = max_bytes;
    // A continuation byte (10xxxxxx) at the cut means a character straddles it.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

size_t utf16_cut_length(std::u16string_view text, size_t max_units) {
    if (text.size() <= max_units)
        return text.size();
    // A low surrogate at the cut means its pair straddles it.
    const char16_t atCut = text[max_units];
    // With D83D DE00 and a limit of 1, the unit at the cut is the low half, so 0 units are kept.
    // The test for a limit above 0 keeps the subtraction from wrapping.
    if (max_units > 0 && atCut >= 0xDC00 && atCut <= 0xDFFF)
        return max_units - 1;
    return max_units;
}

} // namespace ST
