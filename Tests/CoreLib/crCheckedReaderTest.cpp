/*
 * Checks that crCheckedReader refuses a read that its stream cannot fill and leaves the caller's
 * value alone when it does. Tests put bytes in a memory stream or a read-only view, wrap it in a
 * reader, and compare the result, the destination and the number of bytes left. Streams are either
 * filled by the stream's own writers, which proves a round trip, or spelled out byte by byte to
 * reach damaged input.
 */
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A memory stream holding the given bytes, rewound.
struct Loaded {
    // Writing leaves the position at the end, hence the rewind. An empty vector is skipped because
    // its data pointer may be null.
    explicit Loaded(const Bytes& bytes) {
        if (!bytes.empty())
            stream.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
        stream.Rewind();
    }
    // Readers are given this stream's address, so the holder must live as long as the reader does.
    crRAMStream stream;
};

// The bytes a stream's own safe-string writer produces for text.
Bytes SafeStringOf(const ST::string& text) {
    crRAMStream stream;
    stream.WriteSafeString(text);
    // Copies the bytes out before the local stream and its buffer go away.
    return Bytes(stream.GetData(), stream.GetData() + stream.GetEOF());
}

// The same for the stream's wide safe-string writer.
Bytes SafeWStringOf(const ST::string& text) {
    crRAMStream stream;
    stream.WriteSafeWString(text);
    return Bytes(stream.GetData(), stream.GetData() + stream.GetEOF());
}

// ---------------------------------------------------------------------------
// Bounds

TEST(crCheckedReader, FitsComparesWithoutOverflow) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    struct Case {
        const char* name;
        uint32_t left;
        uint64_t count;
        uint32_t bytesEach;
        bool fits;
    };
    // The second wrapping row shows the danger: (2^62 + 1) * 4 wraps to 4, which would seem to fit
    // in 10 bytes. Items of size 0 fit whatever their count, so a check that divides by the size
    // must handle 0 first.
    const Case cases[] = {
        {"exactly the bytes left", 10, 10, 1, true},
        {"one byte over", 10, 11, 1, false},
        {"items exactly fill", 12, 3, 4, true},
        {"last item one byte short", 11, 3, 4, false},
        {"no items", 0, 0, 4, true},
        {"one item, nothing left", 0, 1, 1, false},
        {"items of no size", 0, kMax, 0, true},
        // Each product wraps to 0 (or close) in 64 bits.
        {"count times size wraps to zero", 10, uint64_t(1) << 63, 2, false},
        {"count times size wraps to small", 10, (uint64_t(1) << 62) + 1, 4, false},
        {"huge count", 10, kMax, 1, false},
        {"huge size", 10, 1, std::numeric_limits<uint32_t>::max(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filler's value plays no part, since these checks look at lengths alone.
        Loaded in(Bytes(c.left, 0x5A));
        crCheckedReader reader(&in.stream);
        EXPECT_EQ(reader.Left(), c.left);
        EXPECT_EQ(reader.Fits(c.count, c.bytesEach), c.fits);
    }
}

TEST(crCheckedReader, PositionPastTheEndLeavesNothingAndReadsNothing) {
    Loaded in(Bytes{1, 2, 3});
    in.stream.Skip(5); // a memory stream's position may pass its end
    crCheckedReader reader(&in.stream);
    // End minus position is 3 - 5, which would wrap to a huge count in unsigned arithmetic. The
    // answer must be 0.
    EXPECT_EQ(reader.Left(), 0u);
    EXPECT_TRUE(reader.Fits(0, 1));
    EXPECT_FALSE(reader.Fits(1, 1));
    uint8_t byte = 0x77;
    EXPECT_FALSE(reader.Byte(&byte));
    // The refused read must not have stored anything, not even a zero.
    EXPECT_EQ(byte, 0x77);
}

// ---------------------------------------------------------------------------
// Values

// Each value kind is read from a view that throws on any read past its end:
// with exactly its bytes it succeeds and leaves nothing; one byte short it
// fails without touching the view or the destination.
TEST(crCheckedReader, EachValueAtTheExactEndAndOneByteShort) {
    struct Case {
        const char* name;
        Bytes bytes;
        // Reads once; returns the read's result and what it produced as text.
        std::function<bool(crCheckedReader&, std::string*)> read;
        std::string expected;
        std::string untouched; // what the destination holds after a refusal
    };
    // The rows capture this by reference, so it must outlive the table. Turning values into text
    // lets one table hold different types; a uint8_t is promoted first and prints as 171, not as a
    // character.
    const auto number = [](auto value) { return std::to_string(value); };
    const Case cases[] = {
        {"Byte",
         {0xAB},
         [&](crCheckedReader& r, std::string* out) {
             // The 7 marks the destination, so a refused read that writes to it anyway shows up.
             uint8_t v = 7;
             const bool ok = r.Byte(&v);
             *out = number(v);
             return ok;
         },
         "171",
         "7"},
        {"LE16",
         {0x34, 0x12},
         [&](crCheckedReader& r, std::string* out) {
             uint16_t v = 7;
             const bool ok = r.LE16(&v);
             *out = number(v);
             return ok;
         },
         "4660",
         "7"},
        {"LE32",
         {0x78, 0x56, 0x34, 0x12},
         [&](crCheckedReader& r, std::string* out) {
             uint32_t v = 7;
             const bool ok = r.LE32(&v);
             *out = number(v);
             return ok;
         },
         "305419896",
         "7"},
        {"Float",
         {0x00, 0x00, 0xC0, 0x3F},
         [&](crCheckedReader& r, std::string* out) {
             float v = 7.0f;
             const bool ok = r.Float(&v);
             *out = number(v);
             return ok;
         },
         "1.500000",
         "7.000000"},
        {"Double",
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0},
         [&](crCheckedReader& r, std::string* out) {
             double v = 7.0;
             const bool ok = r.Double(&v);
             *out = number(v);
             return ok;
         },
         "-2.500000",
         "7.000000"},
        {"Bytes",
         {'a', 'b', 'c'},
         [&](crCheckedReader& r, std::string* out) {
             char v[3] = {'x', 'x', 'x'};
             const bool ok = r.Bytes(3, v);
             // The length is passed because the array has no terminator.
             out->assign(v, 3);
             return ok;
         },
         "abc",
         "xxx"},
        {"Skip",
         {1, 2, 3},
         [&](crCheckedReader& r, std::string* out) {
             // Skip has no destination, so the stream's position is the evidence: 3 after success
             // and 0 after a refusal.
             const bool ok = r.Skip(3);
             *out = number(r.GetStream()->GetPosition());
             return ok;
         },
         "3",
         "0"},
        {"SafeString", SafeStringOf("hi"),
         [&](crCheckedReader& r, std::string* out) {
             // A byte cut from the end leaves the length word whole, so this refusal comes from
             // the text that follows it.
             ST::string v("old");
             const bool ok = r.SafeString(&v, ST::check_validity);
             *out = v.to_std_string();
             return ok;
         },
         "hi", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            crReadOnlyStream view(static_cast<int>(c.bytes.size()), c.bytes.data());
            crCheckedReader reader(&view);
            std::string got;
            EXPECT_TRUE(c.read(reader, &got));
            EXPECT_EQ(got, c.expected);
            // Success must also use up exactly the row's bytes, which catches a read that is too
            // short.
            EXPECT_EQ(reader.Left(), 0u);
        }
        {
            // Needs at least one byte in the row. For the Byte row it leaves an empty view.
            const Bytes shorter(c.bytes.begin(), c.bytes.end() - 1);
            crReadOnlyStream view(static_cast<int>(shorter.size()), shorter.data());
            crCheckedReader reader(&view);
            std::string got;
            EXPECT_FALSE(c.read(reader, &got));
            EXPECT_EQ(got, c.untouched);
        }
    }
}

TEST(crCheckedReader, ZeroBytesFitAnEmptyStream) {
    Loaded in(Bytes{});
    crCheckedReader reader(&in.stream);
    // Gives the zero-byte read a real address, so the test makes no claim about null.
    char unused = 0;
    EXPECT_TRUE(reader.Bytes(0, &unused));
    EXPECT_TRUE(reader.Skip(0));
}

// ---------------------------------------------------------------------------
// Safe strings

TEST(crCheckedReader, SafeStringStrictAndLenient) {
    // Stored plain, first byte below 0x80, so it is taken as it stands.
    const Bytes notUTF8 = {0x02, 0xF0, 'A', 0xFF};
    // Stored inverted, as writers do: "A\xFF".
    const Bytes invertedNotUTF8 = {0x02, 0xF0, 0xBE, 0x00};
    struct Case {
        const char* name;
        Bytes bytes;
        ST::utf_validation_t validation;
        bool ok;
        ST::string text; // "old" when the reader must leave it unchanged
        // Tells how far a refusal got. Text that is not UTF-8 is consumed whole, a length that is
        // too large costs the 2-byte word, and half a word costs nothing.
        uint32_t left;   // bytes left after the read
    };
    const ST::string kOld("old");
    const ST::string kReplaced("A\xEF\xBF\xBD"); // "A" then U+FFFD
    // The first two bytes form a word, low byte first, with the length in its lower 12 bits: 0x05,
    // 0xF0 is 0xF005, or 5 characters. Inverted text has its bits flipped, so 0xBE stands for 'A'
    // (0x41).
    const Case cases[] = {
        {"written text, strict", SafeStringOf("Caf\xC3\xA9"), ST::check_validity, true,
         "Caf\xC3\xA9", 0},
        {"written text, lenient", SafeStringOf("Caf\xC3\xA9"), ST::substitute_invalid, true,
         "Caf\xC3\xA9", 0},
        {"empty", {0x00, 0xF0}, ST::check_validity, true, "", 0},
        {"text not UTF-8, strict", notUTF8, ST::check_validity, false, kOld, 0},
        {"text not UTF-8, lenient", notUTF8, ST::substitute_invalid, true, kReplaced, 0},
        {"inverted text not UTF-8, strict", invertedNotUTF8, ST::check_validity, false, kOld, 0},
        {"inverted text not UTF-8, lenient", invertedNotUTF8, ST::substitute_invalid, true,
         kReplaced, 0},
        {"length word beyond the bytes left, strict",
         {0x05, 0xF0, 0xBE, 0xBD, 0xBC},
         ST::check_validity,
         false,
         kOld,
         3},
        {"length word beyond the bytes left, lenient",
         {0x05, 0xF0, 0xBE, 0xBD, 0xBC},
         ST::substitute_invalid,
         false,
         kOld,
         3},
        {"half a length word", {0x05}, ST::substitute_invalid, false, kOld, 1},
        {"bytes after the string stay", {0x01, 0xF0, 0xBE, 0x99}, ST::check_validity, true, "A", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded in(c.bytes);
        crCheckedReader reader(&in.stream);
        // Starts afresh with the marker text, so a refused row cannot pass on what an earlier row
        // read.
        ST::string text = kOld;
        EXPECT_EQ(reader.SafeString(&text, c.validation), c.ok);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(reader.Left(), c.left);
    }
}

TEST(crCheckedReader, LongestSafeStringReadsBack) {
    // 4095 is 0xFFF, the largest length that 12 bits can hold.
    const ST::string longest = ST::string::fill(4095, 'q');
    Loaded in(SafeStringOf(longest));
    crCheckedReader reader(&in.stream);
    ST::string text;
    ASSERT_TRUE(reader.SafeString(&text, ST::check_validity));
    EXPECT_EQ(text, longest);
}

TEST(crCheckedReader, SafeWStringReadsWhatTheWriterWroteAndRefusesTheRest) {
    // A lone high surrogate, inverted as writers store it, then the
    // terminator.
    const Bytes loneSurrogate = {0x01, 0xF0, 0xFF, 0x27, 0x00, 0x00};
    struct Case {
        const char* name;
        Bytes bytes;
        ST::utf_validation_t validation;
        bool ok;
        ST::string text; // "old" when the reader must leave it unchanged
        uint32_t left;   // bytes left after the read
    };
    const ST::string kOld("old");
    // Makes 7 units of 16 bits: four letters and signs below U+0080, one for the accented letter
    // and two for the character beyond U+FFFF.
    const ST::string kText("Caf\xC3\xA9 \xF0\x9F\x98\x80"); // a pair of surrogates too
    Bytes trailing = SafeWStringOf("A");
    trailing.push_back(0x99);
    // Lengths count 16-bit units and leave out the terminator, which is stored as plain zeros. In
    // loneSurrogate the bytes 0xFF, 0x27 are 0x27FF, the inverse of 0xD800. A count of 3 needs 3 *
    // 2 + 2 = 8 bytes, so 4 are too few.
    const Case cases[] = {
        {"written text, strict", SafeWStringOf(kText), ST::check_validity, true, kText, 0},
        {"empty: the length word alone", SafeWStringOf(""), ST::check_validity, true, "", 0},
        {"lone surrogate, strict", loneSurrogate, ST::check_validity, false, kOld, 0},
        {"lone surrogate, lenient", loneSurrogate, ST::substitute_invalid, true, "\xEF\xBF\xBD", 0},
        {"count beyond the units left",
         {0x03, 0xF0, 0xBE, 0xFF, 0x00, 0x00},
         ST::check_validity,
         false,
         kOld,
         4},
        {"terminator missing", {0x01, 0xF0, 0xBE, 0xFF}, ST::check_validity, false, kOld, 2},
        {"half a length word", {0x05}, ST::check_validity, false, kOld, 1},
        {"bytes after the string stay", trailing, ST::check_validity, true, "A", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded in(c.bytes);
        crCheckedReader reader(&in.stream);
        ST::string text = kOld;
        EXPECT_EQ(reader.SafeWString(&text, c.validation), c.ok);
        EXPECT_EQ(text, c.text);
        // When the terminator is missing, the 2 bytes of the unit are still there: text and
        // terminator are checked together before either is consumed.
        EXPECT_EQ(reader.Left(), c.left);
    }
}

} // namespace
