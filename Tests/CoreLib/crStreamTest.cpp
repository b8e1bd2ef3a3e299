/*
 * Checks the crStream family: memory, read-only, null, plain file and buffered file streams. Most
 * cases write known values, compare the exact stored bytes, rewind and read them back, or load
 * hand-made bytes through Loaded and watch both the result and the position. Bytes, Content and
 * Pattern produce the expected data, and Thrown captures the text of errors thrown as C strings.
 * Small stream subclasses and a FILE over memory count calls or hide the read window, so that
 * behaviour invisible in the data can be tested too.
 */
#include "CoreLib/crStream.h"
#include "CoreLib/crBufferedStream.h"
#include "CoreLib/crUNIXStream.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Taking ints lets callers write values such as 0xF0 without a narrowing error where char is
// signed. The string carries its length, so zero bytes are kept.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

std::string Content(const crRAMStream& stream) {
    // Built from pointer and length because the content may hold zero bytes. The cast is needed as
    // GetEOF is not a const method.
    return std::string(reinterpret_cast<const char*>(stream.GetData()),
                       const_cast<crRAMStream&>(stream).GetEOF());
}

// A memory stream holding the given bytes, rewound.
struct Loaded {
    explicit Loaded(const std::string& bytes) {
        stream.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
        stream.Rewind();
    }
    crRAMStream stream;
};

// The text thrown by a stream operation, or "" when nothing was thrown.
template <typename F>
std::string Thrown(F&& operation) {
    // Only C string exceptions are turned into text. Another type, such as ST::unicode_error,
    // passes through and fails the test that did not expect it.
    try {
        operation();
    } catch (const char* text) {
        return text;
    }
    return "";
}

// Deterministic file contents that differ from block to block.
std::string Pattern(size_t size) {
    std::string s(size, '\0');
    // The i / 2048 * 7 term shifts the sequence in each 2048-byte block, so data taken from the
    // wrong block shows up: byte 0 is 5 and byte 2048 is 248.
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 31 + i / 2048 * 7 + 5) % 251);
    return s;
}

// ---------------------------------------------------------------------------
// Typed values

TEST(crStream, TypedValuesAreLittleEndian) {
    crRAMStream s;
    s.WriteByte(0xAB);
    s.WriteBool(true);
    s.WriteBOOL(true);
    s.WriteLE16(0x1234);
    s.WriteLE32(0x89ABCDEF);
    s.WriteLEFloat(1.0f);
    s.WriteLEDouble(-2.0);
    // The 24 bytes are 1 for the byte, 1 for the bool, 4 for the BOOL, then 2, 4, 4 and 8. The
    // float 1.0 is 0x3F800000 and ends in 80 3F; the double -2.0 has C0 as its top byte, stored
    // last.
    EXPECT_EQ(Content(s), Bytes({0xAB, 0x01, 0x01, 0, 0, 0, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0,
                                 0,    0x80, 0x3F, 0, 0, 0, 0,    0,    0,    0,    0xC0}));

    s.Rewind();
    EXPECT_EQ(s.ReadByte(), 0xAB);
    EXPECT_TRUE(s.ReadBool());
    EXPECT_TRUE(s.ReadBOOL());
    int16_t i16 = 0;
    s.ReadLE16(&i16);
    EXPECT_EQ(i16, 0x1234);
    int32_t i32 = 0;
    s.ReadLE32(&i32);
    EXPECT_EQ(static_cast<uint32_t>(i32), 0x89ABCDEFu);
    EXPECT_EQ(s.ReadLEFloat(), 1.0f);
    EXPECT_EQ(s.ReadLEDouble(), -2.0);
    EXPECT_TRUE(s.AtEnd());
}

TEST(crStream, BooleansReadAnyNonZeroAsTrue) {
    // The BOOL's only non-zero byte is its third, so a reader that looked at the first byte alone
    // would return false.
    Loaded in(Bytes({0x02, 0x00, 0x00, 0x01, 0x00, 0x00}));
    EXPECT_TRUE(in.stream.ReadBool());
    EXPECT_TRUE(in.stream.ReadBOOL()); // 00 00 01 00
    EXPECT_FALSE(in.stream.ReadBool());
}

TEST(crStream, ShortTypedReadGivesZeroForMissingBytes) {
    Loaded in(Bytes({0x7F}));
    // The single byte is the low one in little-endian order, so the value is 0x7F rather than
    // 0x7F000000. The next read starts at the end and finds nothing.
    EXPECT_EQ(in.stream.ReadLE32(), 0x7Fu);
    EXPECT_EQ(in.stream.ReadLE16(), 0u);
}

// A stream over the same bytes that offers no read window: every typed read
// goes through Read, as before the window existed.
class NoWindowStream : public crStream {
public:
    explicit NoWindowStream(const std::string& bytes) {
        fInner.Write(uint32_t(bytes.size()), bytes.data());
        fInner.Rewind();
    }
    bool AtEnd() override { return fInner.AtEnd(); }
    uint32_t Read(uint32_t count, void* buffer) override {
        const uint32_t got = fInner.Read(count, buffer);
        // The inner stream moves its own position, so the inherited fPosition is copied from it
        // after each move. Otherwise the positions compared by the test would drift apart.
        fPosition = fInner.GetPosition();
        return got;
    }
    uint32_t Write(uint32_t, const void*) override { return 0; }
    void Skip(uint32_t delta) override {
        fInner.Skip(delta);
        fPosition = fInner.GetPosition();
    }
    void Rewind() override {
        fInner.Rewind();
        fPosition = 0;
    }
    void FastFwd() override {
        fInner.FastFwd();
        fPosition = fInner.GetPosition();
    }
    void Truncate() override {}
    uint32_t GetEOF() override { return fInner.GetEOF(); }

private:
    crRAMStream fInner;
};

// Every typed read gives the same values and positions whether it takes its
// bytes from the read window or through Read, up to and past the end.
TEST(crStream, TypedReadsFromTheWindowMatchReadsThroughRead) {
    // One round takes 1 + 2 + 4 + 4 + 8 + 3 * 4 = 31 bytes. The 5 left over are too few for a
    // double, which forces a short read at the end.
    const std::string bytes = Pattern(2 * 31 + 5); // two rounds of values, then 5 bytes
    Loaded ram(bytes);
    crReadOnlyStream view(int(bytes.size()), bytes.data());
    NoWindowStream plain(bytes);
    crStream* streams[] = {&ram.stream, &view, &plain};
    EXPECT_GT(ram.stream.GetWindowLeft(), 0u);
    EXPECT_EQ(plain.GetWindowLeft(), 0u);

    std::vector<std::vector<double>> seen(3);
    for (int s = 0; s < 3; ++s) {
        crStream& in = *streams[s];
        // Records the value and then the position after the read, as the argument is evaluated
        // before the body runs.
        auto note = [&](double v) {
            seen[s].push_back(v);
            seen[s].push_back(in.GetPosition());
        };
        for (int round = 0; round < 2; ++round) {
            note(in.ReadByte());
            note(in.ReadLE16());
            note(in.ReadLE32());
            note(in.ReadLEFloat());
            note(in.ReadLEDouble());
            float three[3];
            in.ReadLEFloat(3, three);
            for (float f : three)
                note(f);
        }
        // What is left: fewer bytes than a double, read through Read, which
        // gives 0 for what is missing (or throws, for the memory view).
        if (&in != &view) {
            note(in.ReadLEDouble());
            note(in.ReadLE32());
        }
    }
    EXPECT_EQ(seen[0], seen[2]);
    // The memory view skipped the tail reads, so its list is shorter. Cutting the other list to
    // that length compares the part both have.
    seen[2].resize(seen[1].size());
    EXPECT_EQ(seen[1], seen[2]);
    EXPECT_EQ(Thrown([&] { view.ReadLEDouble(); }), "Attempting to read past end of stream");
}

// The window follows the memory stream through writes that move its
// content, skips, rewinds and truncation.
TEST(crStream, TheReadWindowFollowsTheMemoryStream) {
    crRAMStream s;
    s.WriteLE32(0x11223344);
    // The window reaches from the position to the end of the content, so it is empty right after a
    // write at the end.
    EXPECT_EQ(s.GetWindowLeft(), 0u) << "at the end";
    s.Rewind();
    EXPECT_EQ(s.GetWindowLeft(), 4u);
    EXPECT_EQ(s.ReadLE16(), 0x3344u);
    s.FastFwd();
    for (uint32_t i = 0; i < 1000; ++i) // grows the content, which moves it
        s.WriteLE32(i);
    // Position 2 is inside the first value, whose upper half 0x1122 is stored second. The read
    // after it takes the loop's 0 and ends at 8; skipping 998 values then lands on 999, the last
    // one.
    s.SetPosition(2);
    EXPECT_EQ(s.ReadLE16(), 0x1122u);
    EXPECT_EQ(s.ReadLE32(), 0u);
    s.Skip(4 * 998);
    EXPECT_EQ(s.ReadLE32(), 999u);
    EXPECT_EQ(s.GetWindowLeft(), 0u);
    // Cutting at 8 keeps the first value and the loop's 0. A window still reaching to the old end
    // would let the third read below return 1, though it too expects 0.
    s.SetPosition(8);
    s.Truncate();
    EXPECT_EQ(s.GetWindowLeft(), 0u);
    s.Rewind();
    EXPECT_EQ(s.GetWindowLeft(), 8u);
    EXPECT_EQ(s.ReadLE32(), 0x11223344u);
    EXPECT_EQ(s.ReadLE32(), 0u);
    EXPECT_EQ(s.ReadLE32(), 0u) << "past the end";
}

TEST(crStream, ArrayFormsCarryNoCount) {
    std::vector<uint32_t> values(1500);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint32_t>(i * 0x01010101u);
    const int16_t shorts[] = {-1, 2, -300};
    const double doubles[] = {0.5, -1e300};

    crRAMStream s;
    s.WriteLE32(values.size(), values.data());
    s.WriteLE16(3, shorts);
    s.WriteLEDouble(2, doubles);
    // The size is exactly that of the elements, 6000 + 6 + 16 bytes. The reader must therefore
    // know the counts from elsewhere.
    EXPECT_EQ(s.GetEOF(), 1500u * 4 + 3 * 2 + 2 * 8);

    s.Rewind();
    std::vector<uint32_t> back(values.size());
    int16_t shortsBack[3];
    double doublesBack[2];
    s.ReadLE32(back.size(), back.data());
    s.ReadLE16(3, shortsBack);
    s.ReadLEDouble(2, doublesBack);
    EXPECT_EQ(back, values);
    EXPECT_EQ(std::vector<int16_t>(shortsBack, shortsBack + 3),
              std::vector<int16_t>(shorts, shorts + 3));
    EXPECT_EQ(doublesBack[1], -1e300);
}

// ---------------------------------------------------------------------------
// Positioning

// Counts the repositioning calls that SetPosition makes.
class CountingStream : public crRAMStream {
public:
    // Counts the call and forwards it. This sees SetPosition's moves because it makes them through
    // the virtual methods.
    void Skip(uint32_t delta) override {
        ++fSkips;
        crRAMStream::Skip(delta);
    }
    void Rewind() override {
        ++fRewinds;
        crRAMStream::Rewind();
    }
    int fSkips = 0;
    int fRewinds = 0;
};

TEST(crStream, SetPositionMovesOnlyWhenThePositionDiffers) {
    CountingStream s;
    s.Write(10, "0123456789");
    s.SetPosition(10);
    EXPECT_EQ(s.fRewinds, 0);
    EXPECT_EQ(s.fSkips, 0);

    // Going back from 10 to 4 takes one Rewind to the start and one Skip of 4.
    s.SetPosition(4);
    EXPECT_EQ(s.fRewinds, 1);
    EXPECT_EQ(s.fSkips, 1);
    EXPECT_EQ(s.GetPosition(), 4u);
    EXPECT_EQ(s.ReadByte(), '4');
}

TEST(crStream, GetSizeLeftThrowsBeyondTheEnd) {
    crRAMStream s;
    s.Write(4, "abcd");
    s.SetPosition(1);
    EXPECT_EQ(s.GetSizeLeft(), 3u);
    // A memory stream accepts a skip past its end, here to 11 of 4 bytes. The error appears only
    // when the remaining size is asked for.
    s.Skip(10);
    EXPECT_EQ(Thrown([&] { s.GetSizeLeft(); }), "Position is beyond EOF");
}

// ---------------------------------------------------------------------------
// Safe strings

struct NarrowCase {
    const char* text;
    std::string stored;
};

TEST(crStream, NarrowSafeStringStoredForm) {
    // The text follows a little-endian word that has the length in its low 12 bits and 0xF in its
    // top four. For "abc" that is 0xF003, then each byte inverted: 'a' is 0x61 and becomes 0x9E.
    // An empty text is the word alone.
    const NarrowCase cases[] = {
        {"", Bytes({0x00, 0xF0})},
        {"abc", Bytes({0x03, 0xF0, 0x9E, 0x9D, 0x9C})},
        // Text that begins with a byte >= 0x80 is still written inverted; the
        // reader's plain-or-inverted test cannot bring it back.
        {"\xC3\xA9", Bytes({0x02, 0xF0, 0x3C, 0x56})},
    };
    for (const NarrowCase& c : cases) {
        crRAMStream s;
        const uint32_t written = s.WriteSafeString(c.text);
        EXPECT_EQ(Content(s), c.stored) << c.text;
        // The result counts the text bytes without the two of the length word: 3 for "abc",
        // although 5 are stored.
        EXPECT_EQ(written, std::strlen(c.text)) << c.text;
    }
}

TEST(crStream, NarrowSafeStringReading) {
    struct Case {
        std::string stored;
        const char* text;
        uint32_t positionAfter;
    };
    // The position shows how much was consumed. A length that exceeds the bytes left gives an
    // empty string and stops right after the word, at 2. In the last case the word is 0x5001; its
    // low 12 bits give length 1, and 0x9E inverts to 'a'.
    const Case cases[] = {
        {Bytes({0x03, 0xF0, 0x9E, 0x9D, 0x9C}), "abc", 5},
        {Bytes({0x03, 0x00, 'a', 'b', 'c'}), "abc", 5},       // plain, word without mark
        {Bytes({0x00, 0xF0, 'x'}), "", 2},                    // empty
        {Bytes({0x0A, 0xF0, 0x9E, 0x9D, 0x9C, 0x9B}), "", 2}, // claims 10, 4 left
        {Bytes({0x01, 0x50, 0x9E, 'x'}), "a", 3},             // top bits ignored
    };
    for (const Case& c : cases) {
        Loaded in(c.stored);
        EXPECT_EQ(in.stream.ReadSafeString(), ST::string(c.text));
        EXPECT_EQ(in.stream.GetPosition(), c.positionAfter);
    }
}

TEST(crStream, NarrowSafeStringRefusesInvalidUtf8) {
    // The first byte is below 0x80, so the text is taken as plain. 0xC3 then opens a two-byte
    // character whose second byte is not there.
    Loaded in(Bytes({0x02, 0xF0, 'a', 0xC3}));
    EXPECT_THROW(in.stream.ReadSafeString(), ST::unicode_error);
}

TEST(crStream, LongNarrowSafeStringIsCutAtACharacterBoundary) {
    // The length word keeps 12 bits; the cut must not split "é" (2 bytes)
    // that straddles byte 4095, and the word must match what follows.
    struct Case {
        std::string text;
        size_t keptBytes;
    };
    // The limit is 4095 bytes. With 4094 letters the two-byte character would end at 4096, so it
    // is dropped whole. The same goes for the three-byte one after 4093 letters. Exactly 4095
    // letters fit uncut.
    const Case cases[] = {
        {std::string(5000, 'a'), 4095},
        {std::string(4094, 'a') + "\xC3\xA9", 4094},
        {std::string(4093, 'a') + "\xE2\x82\xAC", 4093},
        {std::string(4095, 'a'), 4095},
    };
    for (const Case& c : cases) {
        crRAMStream s;
        EXPECT_EQ(s.WriteSafeString(ST::string(c.text)), c.keptBytes);
        EXPECT_EQ(s.GetEOF(), 2 + c.keptBytes);
        s.Rewind();
        EXPECT_EQ(s.ReadSafeString().to_std_string(), c.text.substr(0, c.keptBytes));
        // Being at the end proves that the length word agrees with the bytes written. A word and
        // text cut differently would leave bytes over or make the read come back empty.
        EXPECT_TRUE(s.AtEnd());
    }
}

TEST(crStream, WideSafeStringStoredForm) {
    // Here the length counts UTF-16 units, and each unit is inverted: 'a' is 0x0061 and becomes
    // 0xFF9E, stored as 9E FF. The closing zero unit is not inverted. The last text is one
    // character but two units, D834 DD1E, stored as 27CB 22E1.
    const NarrowCase cases[] = {
        {"", Bytes({0x00, 0xF0})},
        {"abc", Bytes({0x03, 0xF0, 0x9E, 0xFF, 0x9D, 0xFF, 0x9C, 0xFF, 0x00, 0x00})},
        {"\xF0\x9D\x84\x9E", Bytes({0x02, 0xF0, 0xCB, 0x27, 0xE1, 0x22, 0x00, 0x00})},
    };
    for (const NarrowCase& c : cases) {
        crRAMStream s;
        EXPECT_EQ(s.WriteSafeWString(c.text), 0u);
        EXPECT_EQ(Content(s), c.stored) << c.text;
        s.Rewind();
        EXPECT_EQ(s.ReadSafeWString(), ST::string(c.text));
        EXPECT_TRUE(s.AtEnd());
    }
}

TEST(crStream, WideSafeStringReading) {
    // An empty string has no terminator; a count beyond the bytes left reads
    // as empty after the word.
    Loaded empty(Bytes({0x00, 0xF0, 0x41, 0x00}));
    EXPECT_EQ(empty.stream.ReadSafeWString(), ST::string());
    // The bytes 41 00 after the word stay unread. Consuming a terminator here would swallow the
    // data that follows an empty string.
    EXPECT_EQ(empty.stream.GetPosition(), 2u);

    // Three units need 6 bytes and only 4 follow.
    Loaded tooLong(Bytes({0x03, 0xF0, 0x9E, 0xFF, 0x9D, 0xFF}));
    EXPECT_EQ(tooLong.stream.ReadSafeWString(), ST::string());
    EXPECT_EQ(tooLong.stream.GetPosition(), 2u);

    // A lone high surrogate (0xD834 inverted is 0x27CB).
    Loaded broken(Bytes({0x01, 0xF0, 0xCB, 0x27, 0x00, 0x00}));
    EXPECT_THROW(broken.stream.ReadSafeWString(), ST::unicode_error);
}

TEST(crStream, LongWideSafeStringNeverSplitsASurrogatePair) {
    struct Case {
        std::string text;
        size_t keptUnits;
        size_t keptBytes; // of the UTF-8 text
    };
    const std::string clef = "\xF0\x9D\x84\x9E"; // two UTF-16 units
    // In the second case a cut at 4095 units would keep half of the pair, so 4094 remain. In the
    // third the pair ends exactly at 4095 and stays; its four UTF-8 bytes make 4093 + 4 = 4097.
    const Case cases[] = {
        {std::string(5000, 'a'), 4095, 4095},
        {std::string(4094, 'a') + clef, 4094, 4094},
        {std::string(4093, 'a') + clef, 4095, 4097},
    };
    for (const Case& c : cases) {
        crRAMStream s;
        s.WriteSafeWString(ST::string(c.text));
        // Two bytes of length word, two per unit and two for the terminator, which is written
        // after a cut text as well.
        EXPECT_EQ(s.GetEOF(), 2 + 2 * c.keptUnits + 2);
        s.Rewind();
        EXPECT_EQ(s.ReadSafeWString().to_std_string(), c.text.substr(0, c.keptBytes));
        EXPECT_TRUE(s.AtEnd());
    }
}

// ---------------------------------------------------------------------------
// Tokens and lines

std::vector<std::string> AllTokens(const std::string& text, uint32_t maxLen = 63) {
    Loaded in(text);
    std::vector<std::string> tokens;
    // GetToken is given the largest token length, so the buffer needs one more byte for the
    // closing zero.
    std::vector<char> buffer(maxLen + 1);
    while (in.stream.GetToken(buffer.data(), maxLen))
        tokens.emplace_back(buffer.data());
    return tokens;
}

TEST(crStream, GetToken) {
    using V = std::vector<std::string>;
    // Spaces, '=' and ',' separate tokens and do not appear in them; '#' drops the rest of the
    // line.
    EXPECT_EQ(AllTokens("  key = value, # note\nnext"), (V{"key", "value", "next"}));
    // What exceeds the limit is discarded: "efg" does not come back as a token of its own.
    EXPECT_EQ(AllTokens("abcdefg hi", 4), (V{"abcd", "hi"}));
    EXPECT_EQ(AllTokens("#only a comment"), V{});
    // The final space matters. Without it 'd' would be the stream's last byte and would not be
    // returned, as the case below shows.
    EXPECT_EQ(AllTokens("a\tb\r\nc,,=d "), (V{"a", "b", "c", "d"}));
    // A token whose first byte is the stream's last byte is not returned.
    EXPECT_EQ(AllTokens("ab c"), (V{"ab"}));
}

TEST(crStream, ReadLnSkipsBlankAndCommentLines) {
    Loaded in("\n\r\n# comment\nfirst line\r\n\n#x\nsecond\nlast");
    char buffer[6];
    // The limit of 5 leaves room for the closing zero in the 6-byte buffer. The rest of that line
    // is consumed too, since the next call returns "second" and not " line".
    ASSERT_TRUE(in.stream.ReadLn(buffer, 5));
    EXPECT_STREQ(buffer, "first");
    ST::string line;
    ASSERT_TRUE(in.stream.ReadLn(line));
    EXPECT_EQ(line, ST::string("second"));
    ASSERT_TRUE(in.stream.ReadLn(line));
    EXPECT_EQ(line, ST::string("last"));
    EXPECT_FALSE(in.stream.ReadLn(line));
}

TEST(crStream, ReadLnRefusesInvalidUtf8) {
    // 0xFF cannot occur anywhere in UTF-8.
    Loaded in(Bytes({'a', 0xFF, 'b', '\n'}));
    ST::string line;
    EXPECT_THROW(in.stream.ReadLn(line), ST::unicode_error);
}

// ---------------------------------------------------------------------------
// Memory streams

TEST(crRAMStream, OverwritesGrowsAndTruncates) {
    crRAMStream s;
    s.Write(10, "0123456789");
    s.Rewind();
    s.Write(4, "abcd");
    EXPECT_EQ(Content(s), "abcd456789");
    s.Truncate();
    EXPECT_EQ(Content(s), "abcd");

    s.SetPosition(2);
    // Writing 5 bytes at position 2 replaces the last two and adds three, which makes 7.
    s.Write(5, "WXYZ!");
    EXPECT_EQ(Content(s), "abWXYZ!");

    // Past the end: a write fills the gap with zeros, Truncate pads too.
    s.FastFwd();
    // The position goes to 9 while the content still ends at 7; the one-byte write then brings the
    // size to 10. The later skip to 11 is made real by Truncate, which adds one zero.
    s.Skip(2);
    s.Write(1, "e");
    EXPECT_EQ(Content(s), std::string("abWXYZ!\0\0e", 10));
    s.Skip(1);
    s.Truncate();
    EXPECT_EQ(s.GetEOF(), 11u);

    char out[8] = {};
    // Bytes 9 and 10 remain, the 'e' and the padding zero, so a request for 8 yields 2.
    s.SetPosition(9);
    EXPECT_EQ(s.Read(8, out), 2u); // clamped at the end
    EXPECT_EQ(s.Read(8, out), 0u);
    s.Skip(5);
    EXPECT_EQ(s.Read(8, out), 0u);
    EXPECT_TRUE(s.AtEnd());

    // The position is 16 here, beyond the end, yet the whole content is copied from its start. The
    // target must have room for GetEOF() bytes.
    std::string copy(11, 'x');
    s.CopyToMem(copy.data());
    EXPECT_EQ(copy, Content(s));
    s.Reset();
    EXPECT_EQ(s.GetEOF(), 0u);
    EXPECT_EQ(s.GetPosition(), 0u);
}

TEST(crReadOnlyStream, ThrowsAtTheEdges) {
    const char data[] = "0123456789";
    crReadOnlyStream s(10, data);
    char out[16];
    EXPECT_EQ(s.GetEOF(), 10u);
    EXPECT_EQ(s.Read(4, out), 4u);
    // Six bytes are left. Unlike the memory stream above, which returns what it has, this one
    // refuses the whole request.
    EXPECT_EQ(Thrown([&] { s.Read(7, out); }), "Attempting to read past end of stream");
    EXPECT_EQ(s.GetPosition(), 4u); // nothing was consumed
    EXPECT_EQ(s.Read(6, out), 6u);
    EXPECT_EQ(std::string(out, 6), "456789");
    EXPECT_TRUE(s.AtEnd());

    s.Rewind();
    s.Skip(10);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(Thrown([&] { s.Skip(1); }), "Skip went past end of stream");
    // The position has already moved when Skip throws, so a caller that catches the error must
    // reposition before going on.
    EXPECT_EQ(s.GetPosition(), 11u);
    EXPECT_EQ(Thrown([&] { s.GetSizeLeft(); }), "Position is beyond EOF");

    EXPECT_EQ(Thrown([&] { s.Write(1, "x"); }), "can't write to a readonly stream");
    EXPECT_EQ(Thrown([&] { s.Truncate(); }), "can't write to a readonly stream");

    s.Rewind();
    EXPECT_EQ(s.ReadByte(), '0');
    s.FastFwd();
    EXPECT_EQ(s.GetPosition(), 10u);
    std::string copy(10, 'x');
    s.CopyToMem(copy.data());
    EXPECT_EQ(copy, "0123456789");
}

TEST(crNullStream, CountsWritesAndRefusesReads) {
    crNullStream s;
    s.Write(3, "abc");
    s.Write(5, "abcde");
    s.Write(8, "abcdefgh");
    EXPECT_EQ(s.GetEOF(), 16u);
    EXPECT_TRUE(s.AtEnd());
    s.Rewind();
    s.WriteSafeString("abc");
    // The size after a rewind is that of the new data alone, 2 + 3 bytes; the earlier 16 is
    // forgotten.
    EXPECT_EQ(s.GetEOF(), 5u);
    char c;
    EXPECT_EQ(Thrown([&] { s.Read(1, &c); }), "crNullStream: Can't read from this stream!");
}

// ---------------------------------------------------------------------------
// Plain file stream

TEST(crUNIXStream, WritesAndReadsAFile) {
    test::TempDir dir;
    const std::string path = dir / "plain.bin";
    {
        crUNIXStream out;
        ASSERT_TRUE(out.Open(path.c_str(), "wb"));
        out.WriteLE32(0xDEADBEEF);
        out.WriteSafeString("hello");
        // Four bytes for the integer, two for the length word and five for the text.
        EXPECT_EQ(out.GetPosition(), 11u);
        EXPECT_EQ(out.GetEOF(), 11u);
        out.SetPosition(4);
        // Cuts the file at the current position, leaving the integer. The block then ends, so the
        // writing stream is gone before the file is read back.
        out.Truncate();
    }
    EXPECT_EQ(test::TempDir::ReadFile(path), Bytes({0xEF, 0xBE, 0xAD, 0xDE}));

    crUNIXStream in;
    ASSERT_TRUE(in.Open(path.c_str(), "rb"));
    EXPECT_FALSE(in.AtEnd());
    in.SetPosition(2);
    EXPECT_EQ(in.ReadLE16(), 0xDEADu);
    // The end is reported as soon as the last byte has been read, without a failing read first.
    EXPECT_TRUE(in.AtEnd());
    char out[4];
    EXPECT_EQ(in.Read(4, out), 0u);
    in.Rewind();
    in.Skip(1);
    EXPECT_EQ(in.ReadByte(), 0xBE);
    in.FastFwd();
    EXPECT_EQ(in.GetPosition(), 4u);

    // A stream whose file did not open stays usable: it reports being at its end and transfers
    // nothing.
    crUNIXStream missing;
    EXPECT_FALSE(missing.Open((dir / "missing").c_str(), "rb"));
    EXPECT_TRUE(missing.AtEnd());
    EXPECT_EQ(missing.Read(4, out), 0u);
    EXPECT_EQ(missing.Write(4, out), 0u);
    EXPECT_EQ(missing.GetEOF(), 0u);
}

TEST(crUNIXStream, PositionFollowsTheBytesActuallyWritten) {
    // /dev/full refuses every byte that reaches it.
    crUNIXStream s;
    if (!s.Open("/dev/full", "wb"))
        GTEST_SKIP() << "no /dev/full";
    // Too much to fit in a stdio buffer of usual size, so some of it has to reach the device and
    // be refused. How much is accepted first is not fixed, hence the comparison with the returned
    // count.
    std::vector<char> data(256 * 1024, 'x');
    const uint32_t written = s.Write(static_cast<uint32_t>(data.size()), data.data());
    EXPECT_LT(written, data.size());
    EXPECT_EQ(s.GetPosition(), written);
}

// ---------------------------------------------------------------------------
// Buffered file stream

class crBufferedStreamTest : public ::testing::Test {
protected:
    std::string MakeFile(size_t size) {
        // The same name is used on each call, so fData describes only the file made last.
        fData = Pattern(size);
        return dir.WriteFile("page.vrp", fData);
    }
    test::TempDir dir;
    std::string fData;
};

TEST_F(crBufferedStreamTest, PiecewiseReadsMatchOneRead) {
    struct Case {
        size_t fileSize;
        std::vector<uint32_t> pieces;
    };
    // The pieces of each case add up to 6147, three 2048-byte blocks and 3 bytes. They end just
    // before, on and beyond block edges, and some span several blocks. Files of 7000 bytes go on
    // after the last piece; files of 6147 end there.
    const Case cases[] = {
        {7000, {1, 2047, 4096, 3}}, {6147, {1, 2047, 4096, 3}}, {7000, {2048, 2048, 2051}},
        {7000, {5, 5000, 1142}},    {6147, {3000, 3147}},       {6147, {6147}},
    };
    for (const Case& c : cases) {
        const std::string path = MakeFile(c.fileSize);
        crBufferedStream whole;
        ASSERT_TRUE(whole.Open(path.c_str(), "rb"));
        std::string once(6147, '\0');
        ASSERT_EQ(whole.Read(6147, once.data()), 6147u);
        EXPECT_EQ(once, fData.substr(0, 6147));

        crBufferedStream pieces;
        ASSERT_TRUE(pieces.Open(path.c_str(), "rb"));
        std::string joined;
        for (uint32_t n : c.pieces) {
            std::string piece(n, '\0');
            ASSERT_EQ(pieces.Read(n, piece.data()), n);
            joined += piece;
        }
        EXPECT_EQ(joined, once) << c.fileSize << " bytes, " << c.pieces.size() << " pieces";
        EXPECT_EQ(pieces.GetPosition(), 6147u);
        EXPECT_EQ(pieces.AtEnd(), c.fileSize == 6147);
    }
}

TEST_F(crBufferedStreamTest, RandomAccessMatchesTheFile) {
    const std::string path = MakeFile(9000);
    crBufferedStream s;
    ASSERT_TRUE(s.Open(path.c_str(), "rb"));
    EXPECT_EQ(s.GetEOF(), 9000u);
    // The order jumps forwards and backwards so that a block left from an earlier read cannot pass
    // for the right one. 2040+20 crosses a block edge, 4096+4096 covers two whole blocks, and
    // 8990+100 and 6001+5000 run past the end.
    const std::pair<uint32_t, uint32_t> reads[] = {{100, 10}, {2040, 20},  {4096, 4096},
                                                   {1, 2048}, {8990, 100}, {0, 9000},
                                                   {6000, 1}, {6001, 5000}};
    for (auto [position, count] : reads) {
        s.SetPosition(position);
        std::string got(count, '\0');
        // Shortened to the count actually read. substr clips at the end of the data in the same
        // way, so 8990+100 compares 10 bytes.
        got.resize(s.Read(count, got.data()));
        EXPECT_EQ(got, fData.substr(position, count)) << position << "+" << count;
    }
    s.FastFwd();
    EXPECT_TRUE(s.AtEnd());
    char c;
    EXPECT_EQ(s.Read(1, &c), 0u);
}

// A FILE over memory that counts every read and seek that reaches it, so a
// test can tell whether the stream touched the file.
struct CountingFile {
    std::string data;
    size_t offset = 0;
    int reads = 0;
    int seeks = 0;

    FILE* Open() {
        // The callbacks get this object as their cookie, so it must stay at its address and
        // outlive the FILE. No close callback is set; closing the FILE leaves the object and its
        // counters intact.
        cookie_io_functions_t io = {};
        io.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
            auto* self = static_cast<CountingFile*>(cookie);
            ++self->reads;
            // The inner min keeps the subtraction from wrapping when the offset is past the end; n
            // is then 0, which means end of file.
            size_t n =
                std::min(size, self->data.size() - std::min(self->offset, self->data.size()));
            std::memcpy(buffer, self->data.data() + self->offset, n);
            self->offset += n;
            return static_cast<ssize_t>(n);
        };
        io.seek = [](void* cookie, off64_t* offset, int whence) -> int {
            auto* self = static_cast<CountingFile*>(cookie);
            ++self->seeks;
            off64_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? static_cast<off64_t>(self->offset)
                                                : static_cast<off64_t>(self->data.size());
            // The new offset is kept here and also passed back through the pointer, as fopencookie
            // requires of a seek callback.
            self->offset = static_cast<size_t>(base + *offset);
            *offset = static_cast<off64_t>(self->offset);
            return 0;
        };
        FILE* file = fopencookie(this, "rb", io);
        // With stdio's own buffer on, it could serve reads from memory and the counters would miss
        // them.
        setvbuf(file, nullptr, _IONBF, 0);
        return file;
    }
    int Touches() const { return reads + seeks; }
};

TEST_F(crBufferedStreamTest, SkipInsideTheBlockDoesNotTouchTheFile) {
    const std::string path = MakeFile(6000);
    CountingFile counted{fData};
    crBufferedStream s;
    ASSERT_TRUE(s.Open(path.c_str(), "rb"));
    // The stream is opened on a real file first, then its FILE is closed and replaced by the
    // counting one over the same bytes. counted is declared before s, so it is destroyed after it.
    fclose(s.GetFileRef());
    s.SetFileRef(counted.Open());

    char got[8];
    ASSERT_EQ(s.Read(5, got), 5u);
    EXPECT_GT(counted.Touches(), 0);

    // The first read has loaded block 0, so counting starts afresh. Reading 5, skipping 100 and
    // reading 8 ends at 113, well inside that block.
    counted.reads = counted.seeks = 0;
    s.Skip(100);
    ASSERT_EQ(s.Read(8, got), 8u);
    EXPECT_EQ(std::string(got, 8), fData.substr(105, 8));
    s.Rewind(); // still in block 0: the buffer is kept
    ASSERT_EQ(s.Read(3, got), 3u);
    EXPECT_EQ(std::string(got, 3), fData.substr(0, 3));
    EXPECT_EQ(counted.Touches(), 0);

    // From 3 the skip leads to 3003, in the second block, which has to be fetched.
    s.Skip(3000); // leaves the block
    ASSERT_EQ(s.Read(8, got), 8u);
    EXPECT_EQ(std::string(got, 8), fData.substr(3003, 8));
    EXPECT_GT(counted.Touches(), 0);
}

TEST_F(crBufferedStreamTest, RewindAfterTheFirstBlockReadsTheStartAgain) {
    const std::string path = MakeFile(5000);
    crBufferedStream s;
    ASSERT_TRUE(s.Open(path.c_str(), "rb"));
    std::string skipped(3000, '\0');
    // Ends inside the second block, so the buffer no longer holds the start. Reusing it after the
    // rewind would return bytes from offset 2048 on.
    ASSERT_EQ(s.Read(3000, skipped.data()), 3000u);
    s.Rewind();
    EXPECT_EQ(s.GetPosition(), 0u);
    std::string start(10, '\0');
    ASSERT_EQ(s.Read(10, start.data()), 10u);
    EXPECT_EQ(start, fData.substr(0, 10));
}

TEST_F(crBufferedStreamTest, FileShorterThanAtOpenEndsTheRead) {
    struct Case {
        off_t shrinkTo;
        uint32_t skip;
        uint32_t count;
    };
    const Case cases[] = {{3000, 0, 5000}, {3000, 10, 5000}, {0, 0, 100}, {2048, 2048, 10}};
    for (const Case& c : cases) {
        const std::string path = MakeFile(5000);
        crBufferedStream s;
        ASSERT_TRUE(s.Open(path.c_str(), "rb"));
        // The file shrinks after Open, so a size of 5000 remembered from then would be too large.
        // The read has to stop at the bytes that really exist.
        ASSERT_EQ(truncate(path.c_str(), c.shrinkTo), 0);
        s.Skip(c.skip);
        std::string got(c.count, '\0');
        const uint32_t n = s.Read(c.count, got.data());
        // With 3000 left and 10 skipped, 2990 bytes can be read. The test on the skip avoids a
        // negative difference, which would become a huge size_t.
        const size_t expected =
            c.shrinkTo > c.skip ? std::min<size_t>(c.count, c.shrinkTo - c.skip) : 0;
        EXPECT_EQ(n, expected) << c.shrinkTo << " " << c.skip;
        EXPECT_EQ(got.substr(0, n), fData.substr(c.skip, n));
    }
}

TEST_F(crBufferedStreamTest, WritesGoStraightToTheFile) {
    const std::string path = dir / "out.bin";
    {
        crBufferedStream s;
        ASSERT_TRUE(s.Open(path.c_str(), "wb"));
        EXPECT_TRUE(s.AtEnd());
        s.WriteLE32(0x01020304);
        s.Write(3, "xyz");
        // Position and size include the 4 + 3 bytes while the stream is still open.
        EXPECT_EQ(s.GetPosition(), 7u);
        EXPECT_EQ(s.GetEOF(), 7u);
    }
    EXPECT_EQ(test::TempDir::ReadFile(path), Bytes({4, 3, 2, 1, 'x', 'y', 'z'}));

    crBufferedStream missing;
    EXPECT_FALSE(missing.Open((dir / "missing").c_str(), "rb"));
    char c;
    EXPECT_EQ(missing.Read(1, &c), 0u);
}

} // namespace
