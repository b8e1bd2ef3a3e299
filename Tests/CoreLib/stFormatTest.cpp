/*
 * Runs ST::format over a table of labelled calls and compares each result with a literal, so a new
 * specifier usually needs just a new row. Separate tests cover malformed formats that must throw
 * and bad bytes in raw text, which are repaired. The last test plugs in both extension points: a
 * format_type overload that teaches the formatter a new argument type, and a format_writer
 * subclass that receives the output instead of a returned string.
 */
#include "CoreLib/stFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>

namespace {

// The underlying type is a byte-sized integer, so this catches an enum being written as the
// character with code 3 instead of the digit "3".
enum class Colour : uint8_t { kRed = 3 };

// The rows differ in number and type of arguments, so each call is wrapped in a std::function.
// That also delays it until the loop runs it, under the row's label.
struct FormatCase {
    const char* label;
    std::function<ST::string()> format;
    const char* expected;
};

TEST(STFormat, EverySpecFormatsAsExpected) {
    // Padding is worked out on the finished number. With "{06.1f}", -1.5 first becomes "-1.5",
    // four characters, and the two missing zeros go behind the sign: "-001.5". A width never cuts,
    // so 0x1FF under "{02X}" stays "1FF". Without an alignment sign, numbers go to the right of
    // the field, text and bools to the left. The row with 2.675f gives "2.67" because the nearest
    // float lies slightly below 2.675.
    const FormatCase cases[] = {
        // Default placeholders for each kind of value.
        {"int", [] { return ST::format("{}", 42); }, "42"},
        {"negative", [] { return ST::format("{}", -7); }, "-7"},
        {"int64 min", [] { return ST::format("{}", std::numeric_limits<int64_t>::min()); },
         "-9223372036854775808"},
        {"uint64 max", [] { return ST::format("{}", std::numeric_limits<uint64_t>::max()); },
         "18446744073709551615"},
        {"bool", [] { return ST::format("{} {}", true, false); }, "true false"},
        {"char", [] { return ST::format("{}{}", 'A', char32_t(0x20AC)); }, "A\xE2\x82\xAC"},
        {"enum", [] { return ST::format("{}", Colour::kRed); }, "3"},
        {"uint8", [] { return ST::format("{}", uint8_t(200)); }, "200"},
        {"texts",
         [] {
             return ST::format("{}|{}|{}|{}", ST::string("st"), "lit", std::string("std"),
                               std::string_view("sv"));
         },
         "st|lit|std|sv"},
        {"null text", [] { return ST::format("{}", static_cast<const char*>(nullptr)); }, "(null)"},
        {"double like %g", [] { return ST::format("{}", 0.1); }, "0.1"},
        {"double large", [] { return ST::format("{}", 123456789.0); }, "1.23457e+08"},
        {"double whole", [] { return ST::format("{}", 3.0); }, "3"},
        {"float", [] { return ST::format("{}", 2.5f); }, "2.5"},
        {"pointer", [] { return ST::format("{}", reinterpret_cast<const void*>(0x1234)); },
         "0x1234"},
        // Hexadecimal.
        {"{x}", [] { return ST::format("{x}", 255); }, "ff"},
        {"{X}", [] { return ST::format("{X}", 0xBEEFu); }, "BEEF"},
        {"{#x}", [] { return ST::format("{#x}", 0x2A); }, "0x2a"},
        {"{#x} zero", [] { return ST::format("{#x}", 0); }, "0x0"},
        {"{x} negative", [] { return ST::format("{x}", -255); }, "-ff"},
        {"{02X}", [] { return ST::format("{02X}", 10); }, "0A"},
        {"{02X} wide value", [] { return ST::format("{02X}", 0x1FF); }, "1FF"},
        // Fixed point.
        {"{.1f}", [] { return ST::format("{.1f}", 3.14159); }, "3.1"},
        {"{.2f}", [] { return ST::format("{.2f}", 3.14159); }, "3.14"},
        {"{.3f}", [] { return ST::format("{.3f}", 3.14159); }, "3.142"},
        {"{.2f} rounds", [] { return ST::format("{.2f}", 2.675f); }, "2.67"},
        {"{f}", [] { return ST::format("{f}", 1.5); }, "1.500000"},
        {"{f} of int", [] { return ST::format("{f}", 2); }, "2.000000"},
        {"{10f}", [] { return ST::format("{10f}", 1.5); }, "  1.500000"},
        {"{5.2f}", [] { return ST::format("{5.2f}", 3.14159); }, " 3.14"},
        {"{5.2f} negative", [] { return ST::format("{5.2f}", -3.14159); }, "-3.14"},
        {"{06.1f} sign first", [] { return ST::format("{06.1f}", -1.5); }, "-001.5"},
        {"{.0f}", [] { return ST::format("{.0f}", 7.0); }, "7"},
        // Widths and zero padding.
        {"{3d}", [] { return ST::format("{3d}", 7); }, "  7"},
        {"{3}", [] { return ST::format("{3}", 7); }, "  7"},
        {"{3} text", [] { return ST::format("[{3}]", "ab"); }, "[ab ]"},
        {"{3} bool", [] { return ST::format("[{6}]", true); }, "[true  ]"},
        {"{02}", [] { return ST::format("{02}", 5); }, "05"},
        {"{02} no cut", [] { return ST::format("{02}", 123); }, "123"},
        {"{02d}", [] { return ST::format("{02d}", 9); }, "09"},
        {"{04}", [] { return ST::format("{04}", 42); }, "0042"},
        {"{04} negative", [] { return ST::format("{04}", -5); }, "-005"},
        // Alignment.
        {"{>6}", [] { return ST::format("[{>6}]", "abc"); }, "[   abc]"},
        {"{>20}", [] { return ST::format("[{>20}]", "right"); }, "[               right]"},
        {"{<10}", [] { return ST::format("[{<10}]", 42); }, "[42        ]"},
        {"{>3}", [] { return ST::format("[{>3}]", 5); }, "[  5]"},
        {"{>6} counts characters",
         [] { return ST::format("[{>6}]", ST::string("h\xC3\xA9\xE2\x82\xAC")); },
         "[   h\xC3\xA9\xE2\x82\xAC]"},
        {"{<4} counts characters", [] { return ST::format("[{<4}]", "\xC3\xA9"); },
         "[\xC3\xA9   ]"},
        // Braces.
        {"{{", [] { return ST::format("{{}"); }, "{}"},
        {"}}", [] { return ST::format("a}}b"); }, "a}b"},
        {"braced time", [] { return ST::format("{{{02}/{02} {02}:{02}:{02}}", 3, 7, 14, 5, 9); },
         "{03/07 14:05:09}"},
        {"surplus args", [] { return ST::format("x", 1, 2); }, "x"},
    };
    for (const FormatCase& c : cases) {
        // All rows fail at the same source line, so the label is what tells them apart in the
        // output.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.format(), ST::string(c.expected));
    }
}

// Too few arguments is an error, while too many is not, as the "surplus args" row in the table
// above shows.
TEST(STFormat, MalformedFormatsThrow) {
    EXPECT_THROW(ST::format("{}"), std::invalid_argument);
    EXPECT_THROW(ST::format("{} {}", 1), std::invalid_argument);
    EXPECT_THROW(ST::format("abc {", 1), std::invalid_argument);
    // Here the text ends after a width was already read; the missing closing brace must still be
    // noticed.
    EXPECT_THROW(ST::format("{2", 1), std::invalid_argument);
    EXPECT_THROW(ST::format("{q}", 1), std::invalid_argument);
    // A dot needs at least one digit after it. Precision zero has to be written out, as in
    // "{.0f}".
    EXPECT_THROW(ST::format("{.f}", 1.0), std::invalid_argument);
    // The width is larger than a 32-bit int can hold, so it must be refused rather than wrapped to
    // some smaller number.
    EXPECT_THROW(ST::format("{99999999999}", 1), std::invalid_argument);
}

TEST(STFormat, InvalidUtf8InRawArgumentsIsRepaired) {
    // Only raw char text can carry bad bytes into a format; the result must
    // still be a well-formed string.
    EXPECT_EQ(ST::format("<{}>", "a\xFF"), ST::string("<a\xEF\xBF\xBD>"));
}

// An engine type formats itself through a format_type overload.
struct Point {
    int x, y;
};
// The overload sits in the namespace of Point, where argument-dependent lookup can find it. It
// builds the whole text first and passes the spec on only then, so width and alignment apply to
// "(1, -2)" as one piece and not to each coordinate.
void format_type(const ST::format_spec& spec, ST::format_writer& out, const Point& p) {
    const ST::string text = ST::format("({}, {})", p.x, p.y);
    ST::format_string(spec, out, text.c_str(), text.size());
}

class LineWriter : public ST::format_writer {
public:
    ST::format_writer& append(const char* data, size_t size) override {
        fLine.append(data, size);
        return *this;
    }
    // std::string::append takes the count before the character, the reverse of this signature.
    // Swapped arguments would still compile, since both convert to each other.
    ST::format_writer& append_char(char c, size_t count) override {
        fLine.append(count, c);
        return *this;
    }
    std::string fLine;
};

TEST(STFormat, EngineTypesAndWritersPlugIn) {
    // "(1, -2)" has seven characters, so a width of ten puts three blanks in front.
    EXPECT_EQ(ST::format("[{>10}]", Point{1, -2}), ST::string("[   (1, -2)]"));

    LineWriter line;
    // Nothing is returned as a string here; the literal "=" and both arguments all have to arrive
    // through the writer's two append methods.
    ST::format_into(line, "{}={02}", "n", 3);
    EXPECT_EQ(line.fLine, "n=03");
}

} // namespace
