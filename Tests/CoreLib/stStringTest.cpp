/*
 * Exercises ST::string from construction to cutting, mostly through tables of input and expected
 * output. Encodings are checked in both directions, and malformed input is run through the
 * checking mode that throws, the mode that substitutes U+FFFD, and for UTF-8 also the mode that
 * takes bytes as they are. Later tests pin down number parsing, ASCII-only case folding, search
 * bounds, splitting and joining. The last two cover the free functions that shorten text to a
 * limit without breaking a character.
 */
#include "CoreLib/stString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using ST::string;

// One character (or short text) in every encoding the string converts to.
struct EncodingCase {
    const char* utf8;
    std::u16string utf16;
    std::u32string utf32;
    const char* latin1; // what to_latin_1 gives
};

TEST(STString, ConvertsBetweenEncodings) {
    // The rows sit on the edges where the encoded length changes, such as U+007F and U+0080.
    // Beyond U+FFFF, UTF-16 needs a pair: 0x1D11E less 0x10000 is 0xD11E, whose upper ten bits
    // 0x34 give 0xD834 and whose lower ten bits 0x11E give 0xDD1E. Latin-1 ends at U+00FF, so
    // U+0100 already turns into '?'.
    const EncodingCase cases[] = {
        {"", u"", U"", ""},
        {"abc", u"abc", U"abc", "abc"},
        {"\x7F", u"\x7F", U"\x7F", "\x7F"},
        {"\xC2\x80", {0x80}, {0x80}, "\x80"},
        {"caf\xC3\xA9", u"caf\u00E9", U"caf\u00E9", "caf\xE9"},
        {"\xC3\xBF", {0xFF}, {0xFF}, "\xFF"},
        {"\xC4\x80", {0x100}, {0x100}, "?"},
        {"\xE2\x82\xAC", {0x20AC}, {0x20AC}, "?"},
        {"\xEF\xBF\xBF", {0xFFFF}, {0xFFFF}, "?"},
        {"\xF0\x9D\x84\x9E", {0xD834, 0xDD1E}, {0x1D11E}, "?"},
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}, {0x10FFFF}, "?"},
        {"a\xE2\x82\xAC"
         "b",
         {'a', 0x20AC, 'b'},
         {'a', 0x20AC, 'b'},
         "a?b"},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.utf8);
        const string s(c.utf8);
        EXPECT_EQ(s.to_utf16(), c.utf16);
        EXPECT_EQ(s.to_utf32(), c.utf32);
        // The expected text has one wchar_t per character, which relies on a 32-bit wchar_t as on
        // Linux.
        EXPECT_EQ(s.to_wchar(), std::wstring(c.utf32.begin(), c.utf32.end()));
        EXPECT_EQ(s.to_latin_1(), c.latin1);

        EXPECT_EQ(string::from_utf16(c.utf16), s);
        EXPECT_EQ(string(c.utf16.c_str()), s); // NUL-terminated form
        EXPECT_EQ(string::from_utf32(c.utf32.data(), c.utf32.size()), s);
        const std::wstring wide(c.utf32.begin(), c.utf32.end());
        EXPECT_EQ(string::from_wchar(wide), s);
        // A '?' stands for a character Latin-1 could not hold, so such a row has no way back:
        // "a?b" would return as a plain question mark, not as the euro sign.
        if (std::string(c.latin1).find('?') == std::string::npos) {
            EXPECT_EQ(string::from_latin_1(c.latin1), s);
        }
    }
}

struct BadUtf8Case {
    const char* label;
    // Held as std::string because one row contains a NUL byte, at which a plain C string would
    // end.
    std::string bytes;
    const char* message;
    const char* substituted; // result under substitute_invalid
};

TEST(STString, RejectsMalformedUtf8) {
    // The two messages separate a sequence broken by a wrong byte from one that merely runs out of
    // input.
    const char* const kInvalid = "Invalid UTF-8 sequence byte";
    const char* const kIncomplete = "Incomplete UTF-8 sequence";
    // The number of replacement characters follows how much of a sequence could have been valid.
    // E2 82 is a proper start of a three-byte character, so with "(" after it both bytes become
    // one U+FFFD. E0 80 AF gives three, because 80 may not follow E0: E0 is replaced alone, and
    // then 80 and AF are each stray bytes. The surrogate and the value above U+10FFFF fail at
    // their second byte in the same way.
    const BadUtf8Case cases[] = {
        {"lone continuation", "a\x80z", kInvalid, "a\xEF\xBF\xBDz"},
        {"bad lead byte", "\xFF", kInvalid, "\xEF\xBF\xBD"},
        {"lead above F4", "\xF5\x80\x80\x80", kInvalid,
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"bad continuation", "\xC3(", kInvalid, "\xEF\xBF\xBD("},
        {"overlong 2-byte", "\xC0\xAF", kInvalid, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong 3-byte", "\xE0\x80\xAF", kInvalid, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong 4-byte", "\xF0\x8F\xBF\xBF", kInvalid,
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", kInvalid, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kInvalid,
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"bad third byte", "\xE2\x82(", kInvalid, "\xEF\xBF\xBD("},
        {"truncated 2-byte", "ab\xC3", kIncomplete, "ab\xEF\xBF\xBD"},
        {"truncated 3-byte", "\xE2\x82", kIncomplete, "\xEF\xBF\xBD"},
        {"truncated 4-byte", "\xF0\x9D\x84", kIncomplete, "\xEF\xBF\xBD"},
        {"embedded NUL then truncated", std::string("a\0\xE2", 3), kIncomplete, "a\0\xEF\xBF\xBD"},
    };
    for (const BadUtf8Case& c : cases) {
        SCOPED_TRACE(c.label);
        // EXPECT_THROW would check the type alone; catching by hand lets the message be compared
        // too.
        try {
            string s(c.bytes);
            // Reached when the constructor accepts the bytes. Without this line such a row would
            // pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const ST::unicode_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The expected text is a C string, so for the row with a NUL its length must be given:
        // 'a', the NUL and three bytes of U+FFFD make 5. The number fits that row alone; another
        // row with a NUL of different length would need its own.
        const std::string substituted =
            c.bytes.find('\0') == std::string::npos ? c.substituted : std::string(c.substituted, 5);
        EXPECT_EQ(string(c.bytes, ST::substitute_invalid).to_std_string(), substituted);
        // In this mode the malformed bytes must come back unchanged, embedded NUL included.
        EXPECT_EQ(string(c.bytes, ST::assume_valid).to_std_string(), c.bytes);
    }
}

TEST(STString, RejectsBadUtf16AndUtf32) {
    // In order: a high surrogate at the end, a high one followed by an ordinary unit, a low one
    // alone, a high one after valid text, and a pair in the wrong order.
    const std::u16string bad16[] = {
        {0xD800}, {0xD800, 'a'}, {0xDC00}, {'a', 0xDBFF}, {0xDC00, 0xD800},
    };
    for (const std::u16string& units : bad16) {
        try {
            string::from_utf16(units);
            ADD_FAILURE() << "no exception for unit " << int(units[0]);
        } catch (const ST::unicode_error& e) {
            EXPECT_STREQ(e.what(), "Incomplete surrogate pair");
        }
        const string fixed = string::from_utf16(units, ST::substitute_invalid);
        EXPECT_TRUE(fixed.contains("\xEF\xBF\xBD"));
        // Building a string from the result runs the default UTF-8 check again, which would throw
        // if the repair had left bad bytes.
        EXPECT_EQ(fixed, string(fixed.c_str())); // still valid UTF-8
    }
    // The first value is a surrogate, which is no character by itself; the second is one above the
    // highest code point, 0x10FFFF.
    const char32_t bad32[] = {0xD800, 0x110000};
    for (char32_t c : bad32) {
        // The length 1 is needed because the loop variable is a single unit with no terminator
        // after it.
        EXPECT_THROW(string::from_utf32(&c, 1), ST::unicode_error);
        EXPECT_EQ(string::from_utf32(&c, 1, ST::substitute_invalid), string("\xEF\xBF\xBD"));
    }
}

TEST(STString, NullAndEmptyInputsGiveEmptyStrings) {
    // The cast names the character type, which a bare nullptr would leave open.
    EXPECT_TRUE(string(static_cast<const char*>(nullptr)).empty());
    EXPECT_TRUE(string::from_utf8(nullptr).empty());
    EXPECT_TRUE(string::from_utf16(static_cast<const char16_t*>(nullptr)).empty());
    EXPECT_TRUE(string::from_latin_1(nullptr).empty());
    // An empty string must still hand out a terminated buffer, not a null pointer.
    EXPECT_STREQ(string().c_str(), "");
    EXPECT_EQ(string("abc", 2), "ab");
    EXPECT_EQ(string::from_utf8("abc", 1), "a");
}

// With base 0 the prefix selects the base, as in strtol. The ok flag means that the whole text was
// used and the number fits; value is what must be returned even when ok is false.
struct IntCase {
    const char* text;
    int base;
    int64_t value;
    bool ok;
};

TEST(STString, ParsesIntegersLikeStrtol) {
    // Parsing stops at the first character that is no digit of the base and returns what it has.
    // "08" selects octal through its leading zero, reads 0 and stops at 8, so the result is 0 with
    // ok false. Blanks are skipped in front but count as leftover text at the end. A number out of
    // range is clamped to the nearest limit, again with ok false.
    const IntCase cases[] = {
        {"42", 0, 42, true},
        {"+5", 0, 5, true},
        {"-12", 10, -12, true},
        {"0x1F", 0, 31, true},
        {"0X1f", 0, 31, true},
        {"017", 0, 15, true},
        {"0", 0, 0, true},
        {"ff", 16, 255, true},
        {"0xff", 16, 255, true},
        {"101", 2, 5, true},
        {"017", 10, 17, true},
        {" \t7", 0, 7, true},
        {"7 ", 0, 7, false},
        {"12abc", 0, 12, false},
        {"08", 0, 0, false},
        {"0x", 0, 0, false},
        {"", 0, 0, false},
        {"-", 0, 0, false},
        {"abc", 0, 0, false},
        {"9223372036854775807", 0, std::numeric_limits<int64_t>::max(), true},
        {"-9223372036854775808", 0, std::numeric_limits<int64_t>::min(), true},
        {"9223372036854775808", 0, std::numeric_limits<int64_t>::max(), false},
        {"99999999999999999999", 0, std::numeric_limits<int64_t>::max(), false},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from the opposite of the expected flag makes the row fail if the call never
        // writes it.
        bool ok = !c.ok;
        EXPECT_EQ(string(c.text).to_long_long(c.base, &ok), c.value);
        EXPECT_EQ(ok, c.ok);
    }

    bool ok = false;
    EXPECT_EQ(string("-2147483648").to_int(0, &ok), INT_MIN);
    EXPECT_TRUE(ok);
    // One above INT_MAX still fits in 64 bits, so this checks that the narrower range is applied,
    // with clamping rather than wrapping to a negative number.
    EXPECT_EQ(string("2147483648").to_int(0, &ok), INT_MAX);
    EXPECT_FALSE(ok);
    EXPECT_EQ(string("0xFFFFFFFF").to_uint(0, &ok), 0xFFFFFFFFu);
    EXPECT_TRUE(ok);
    EXPECT_EQ(string("4294967296").to_uint(0, &ok), UINT_MAX);
    EXPECT_FALSE(ok);
    // This value is above the int64_t maximum, so going through the signed parser would clamp it.
    EXPECT_EQ(string("18446744073709551615").to_ulong_long(0, &ok), UINT64_MAX);
    EXPECT_TRUE(ok);
    EXPECT_EQ(string("12").to_int(), 12); // ok flag is optional
}

TEST(STString, ConvertsOtherNumbersAndBools) {
    bool ok = false;
    EXPECT_DOUBLE_EQ(string("1.5").to_double(&ok), 1.5);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(string(" -2e3").to_double(&ok), -2000.0);
    EXPECT_TRUE(ok);
    EXPECT_FLOAT_EQ(string("+0.25").to_float(&ok), 0.25f);
    EXPECT_TRUE(ok);
    // Just the flag matters here; the number read before the leftover "x" is ignored.
    string("1.5x").to_double(&ok);
    EXPECT_FALSE(ok);
    string("").to_float(&ok);
    EXPECT_FALSE(ok);

    // Other bases print a sign and the magnitude, not the two's complement bits.
    EXPECT_EQ(string::from_int(-255, 16), "-ff");
    // The smallest int64_t has no positive counterpart, so simply negating it before printing the
    // digits would overflow.
    EXPECT_EQ(string::from_int(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(string::from_uint(255, 16, true), "FF");
    EXPECT_EQ(string::from_uint(5, 2), "101");
    EXPECT_EQ(string::from_double(0.1), "0.1");
    EXPECT_EQ(string::from_double(1.5, 'f'), "1.500000");
    EXPECT_EQ(string::from_float(1e20f), "1e+20");
    EXPECT_EQ(string::from_bool(false), "false");

    EXPECT_TRUE(string("TRUE").to_bool());
    // A number counts as true when it is not zero, while a word must be "true" in some letter
    // case. That is why "yes" below gives false.
    EXPECT_TRUE(string("2").to_bool());
    EXPECT_FALSE(string("0").to_bool());
    EXPECT_FALSE(string("false").to_bool());
    EXPECT_FALSE(string("yes").to_bool());
}

TEST(STString, CaseInsensitiveOperationsFoldOnlyAsciiLetters) {
    EXPECT_EQ(string("Hello").compare_i("hELLO"), 0);
    EXPECT_LT(string("abc").compare("abd"), 0);
    EXPECT_GT(string("ab").compare("a"), 0);
    EXPECT_GT(string("\xC3\xA9").compare("z"), 0);          // bytes compare unsigned
    EXPECT_NE(string("\xC3\x89").compare_i("\xC3\xA9"), 0); // É and é stay apart
    EXPECT_EQ(string("abcX").compare_n("abcY", 3), 0);
    EXPECT_EQ(string("ABCx").compare_ni("abcy", 3), 0);
    // The first text ends before the limit of three is reached, and a shorter text with an equal
    // start sorts first.
    EXPECT_LT(string("ab").compare_n("abc", 3), 0);
    EXPECT_EQ(string("A").to_lower(), "a");
    // The two bytes of é pass through untouched and the z alone changes.
    EXPECT_EQ(string("\xC3\xA9z").to_upper(), "\xC3\xA9Z");

    // Keys that equal_i treats as equal must have equal hashes, or a hash table using both would
    // look in the wrong bucket.
    EXPECT_EQ(ST::hash_i()(string("Key")), ST::hash_i()(string("kEY")));
    EXPECT_TRUE(ST::equal_i()(string("Key"), string("KEY")));
    // By bytes "Beta" would come first, as 'B' is 0x42 and 'a' is 0x61. Folding the case puts
    // "alpha" in front, so the first entry holds 1.
    std::map<string, int, ST::less_i> byName{{"Beta", 2}, {"alpha", 1}};
    EXPECT_EQ(byName.begin()->second, 1);
    EXPECT_EQ(byName.count("BETA"), 1u);
    std::unordered_set<string> set{string("a")};
    EXPECT_EQ(set.count(string("a")), 1u);
    EXPECT_TRUE(string("a") < string("b"));
    EXPECT_TRUE(string("x") == "x");
}

TEST(STString, FindsForwardAndBackward) {
    const string s("hello world");
    EXPECT_EQ(s.find('o'), 4);
    // The start index comes first and is itself included in the search, as find(7, "o") giving 7
    // shows below.
    EXPECT_EQ(s.find(5, 'o'), 7);
    EXPECT_EQ(s.find('O'), -1);
    EXPECT_EQ(s.find('O', ST::case_insensitive), 4);
    EXPECT_EQ(s.find("World"), -1);
    EXPECT_EQ(s.find("World", ST::case_insensitive), 6);
    EXPECT_EQ(s.find(7, "o"), 7);
    EXPECT_EQ(s.find(50, "o"), -1);
    // An empty search text counts as not found, unlike std::string::find, which would return 0.
    EXPECT_EQ(s.find(""), -1);
    EXPECT_EQ(s.find("hello world!"), -1);
    EXPECT_EQ(s.find_last('o'), 7);
    // Searching backwards, the index is an exclusive end: the 'o' at 7 no longer counts, so the
    // one at 4 is found. For the same reason a limit of 0 leaves nothing to search.
    EXPECT_EQ(s.find_last(7, 'o'), 4);
    EXPECT_EQ(s.find_last("l"), 9);
    EXPECT_EQ(s.find_last(9, "l"), 3);
    EXPECT_EQ(s.find_last("LO", ST::case_insensitive), 3);
    EXPECT_EQ(s.find_last(0, 'h'), -1);
    EXPECT_EQ(s.find_last("xyz"), -1);
    EXPECT_TRUE(s.starts_with("HELLO", ST::case_insensitive));
    EXPECT_FALSE(s.starts_with("HELLO"));
    EXPECT_TRUE(s.ends_with(string("World"), ST::case_insensitive));
    // A suffix longer than the text must give false before any bytes are compared, as the
    // comparison would begin ahead of the text.
    EXPECT_FALSE(s.ends_with("a longer text than s"));
    EXPECT_TRUE(s.contains("lo w"));
}

TEST(STString, CutsAndSplits) {
    const string s("abcdef");
    EXPECT_EQ(s.substr(2, 2), "cd");
    // A negative start counts from the end: 6 - 3 is 3, hence "def". One that reaches beyond the
    // front is clamped to 0, as the next check shows.
    EXPECT_EQ(s.substr(-3), "def");
    EXPECT_EQ(s.substr(-30, 2), "ab");
    EXPECT_EQ(s.substr(10), "");
    EXPECT_EQ(s.left(10), "abcdef");
    EXPECT_EQ(s.right(2), "ef");
    EXPECT_EQ(s.right(20), "abcdef");

    const string path("a.b.c");
    EXPECT_EQ(path.before_first('.'), "a");
    EXPECT_EQ(path.after_first('.'), "b.c");
    EXPECT_EQ(path.before_last('.'), "a.b");
    EXPECT_EQ(path.after_last('.'), "c");
    // Without the separator, the whole text goes to one half and the other stays empty. Searching
    // from the front puts it in the "before" half, searching from the back in the "after" half.
    EXPECT_EQ(s.before_first('.'), "abcdef");
    EXPECT_EQ(s.after_first('.'), "");
    EXPECT_EQ(s.before_last('.'), "");
    EXPECT_EQ(s.after_last('.'), "abcdef");

    using pieces = std::vector<string>;
    // Empty pieces are kept, so three commas always yield four pieces. The parentheses around the
    // braced list stop the macro from reading its commas as argument separators.
    EXPECT_EQ(string("a,,b,").split(','), (pieces{"a", "", "b", ""}));
    // The limit counts cuts, not pieces: one cut leaves two pieces, and the second keeps its
    // comma.
    EXPECT_EQ(string("a,b,c").split(',', 1), (pieces{"a", "b,c"}));
    EXPECT_EQ(string("aXbxc").split('x', ST::string::npos, ST::case_insensitive),
              (pieces{"a", "b", "c"}));
    EXPECT_EQ(string("k = v = w").split(" = "), (pieces{"k", "v", "w"}));
    EXPECT_EQ(string("").split(','), (pieces{""}));
    EXPECT_EQ(string(" a \t b\n").tokenize(), (pieces{"a", "b"}));
    // For tokenize the argument is a set of single separator characters, and runs of them yield no
    // empty pieces. split, in contrast, matches its separator as a whole.
    EXPECT_EQ(string("a;b,,c").tokenize(",;"), (pieces{"a", "b", "c"}));
}

TEST(STString, TransformsAndJoins) {
    EXPECT_EQ(string("  x y \n").trim(), "x y");
    // The argument is a set of characters to strip, and the other end of the text must stay as it
    // is.
    EXPECT_EQ(string("--x--").trim_left("-"), "x--");
    EXPECT_EQ(string("--x--").trim_right("-"), "--x");
    EXPECT_EQ(string(" \t ").trim(), "");
    EXPECT_EQ(string("aXbXc").replace("X", "--"), "a--b--c");
    EXPECT_EQ(string("aXbxc").replace("x", "", ST::case_insensitive), "abc");
    // An empty search text would match at every position, so it has to leave the text unchanged.
    EXPECT_EQ(string("abc").replace("", "z"), "abc");
    // The replacement is raw char text and goes through the UTF-8 check like any other, so a bad
    // byte cannot slip into the result.
    EXPECT_THROW(string("abc").replace("b", "\xFF"), ST::unicode_error);
    EXPECT_EQ(string("ab").repeat(3), "ababab");
    EXPECT_EQ(string::fill(3, '-'), "---");

    string s("a");
    s += "b";
    s += 'c';
    s += string("d");
    EXPECT_EQ(s, "abcd");
    // The sum is a new string; the size check that follows shows that s still has its four bytes.
    EXPECT_EQ("<" + s + '>', "<abcd>");
    EXPECT_EQ(s.size(), 4u);
    EXPECT_EQ(s.char_at(1), 'b');
    // Index 4 equals the size, the first one out of range. It throws instead of returning the
    // terminator.
    EXPECT_THROW(s.char_at(4), std::out_of_range);

    ST::string_stream out;
    out << "n=" << 5 << ' ' << int64_t(-3) << ' ' << 0.5;
    EXPECT_EQ(out.to_string(), "n=5 -3 0.5");
}

} // namespace

// Cutting to a byte limit keeps whole characters only.
TEST(STString, Utf8CutLengthNeverSplitsACharacter) {
    // max is a limit in bytes and may exceed the text: "abc" with 5 gives 3, because counting ends
    // at the terminator. For two euro signs and a limit of 4, the first takes 3 bytes and the
    // second would need 6, so the cut falls back to 3.
    struct Case {
        const char* text;
        size_t max;
        size_t expected;
    } cases[] = {
        {"abc", 5, 3},
        {"abc", 2, 2},
        {"a\xC3\xA9", 2, 1},                // é would be split
        {"a\xC3\xA9", 3, 3},                // é fits whole
        {"\xE2\x82\xAC\xE2\x82\xAC", 4, 3}, // second € would be split
        {"\xF0\x9F\x98\x80", 3, 0},         // a 4-byte character that does not fit
        {"", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ST::utf8_cut_length(c.text, c.max), c.expected) << c.text << " / " << c.max;
}

// Cutting to a limit of UTF-16 units keeps surrogate pairs whole.
TEST(STString, Utf16CutLengthNeverSplitsASurrogatePair) {
    // Limits count UTF-16 units, and U+1F600 takes two. After "a", a limit of 2 would keep half of
    // the pair, so 1 is returned.
    struct Case {
        const char16_t* text;
        size_t max;
        size_t expected;
    } cases[] = {
        {u"abc", 5, 3},         {u"abc", 2, 2}, {u"a\U0001F600", 2, 1}, // the pair would be split
        {u"a\U0001F600", 3, 3},                                         // the pair fits whole
        {u"\U0001F600b", 2, 2}, // the cut falls after the pair
        {u"\U0001F600", 1, 0},  {u"", 0, 0},
    };
    // The message carries the limit alone, since a std::ostream does not print char16_t strings as
    // text.
    for (const Case& c : cases)
        EXPECT_EQ(ST::utf16_cut_length(c.text, c.max), c.expected) << c.max;
}
