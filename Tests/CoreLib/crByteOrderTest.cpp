/*
 * Pins the byte-order and ASCII helpers to literal values, so that neither the host's byte order
 * nor the signedness of char can change a result.
 */
#include "CoreLib/crByteOrder.h"
#include "CoreLib/crAscii.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// Words go low byte first whatever the host, and back unchanged.
TEST(crByteOrder, WordsAreStoredLowByteFirst) {
    // No two bytes are alike, so a swapped pair shows. The last has its top bit set, which would
    // expose sign extension while the words are put together.
    const uint8_t bytes[8] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0xF1};
    EXPECT_EQ(crByteOrder::GetLE16(bytes), 0x0708u);
    EXPECT_EQ(crByteOrder::GetLE32(bytes), 0x05060708u);
    EXPECT_EQ(crByteOrder::GetLE64(bytes), 0xF102030405060708ull);

    uint8_t out[8] = {};
    crByteOrder::PutLE64(out, 0xF102030405060708ull);
    // Comparing memory rather than a number keeps the host's own byte order out of the check.
    EXPECT_EQ(0, std::memcmp(out, bytes, 8));
    crByteOrder::PutLE32(out, 0xDEADBEEF);
    EXPECT_EQ(out[0], 0xEF);
    EXPECT_EQ(out[3], 0xDE);
    crByteOrder::PutLE16(out + 4, 0xCAFE);
    EXPECT_EQ(out[4], 0xFE);
    EXPECT_EQ(out[5], 0xCA);
}

// Only A-Z and a-z fold; bytes of UTF-8 characters never change.
TEST(crAscii, FoldsOnlyAsciiLetters) {
    // '@' and '[' sit just outside A-Z and '`' just before a-z, which catches ranges that are off
    // by one. The last two bytes are negative where char is signed.
    const struct {
        char in;
        char lower;
        char upper;
        bool alnum;
    } cases[] = {
        {'A', 'a', 'A', true},           {'z', 'z', 'Z', true},           {'5', '5', '5', true},
        {'@', '@', '@', false},          {'[', '[', '[', false},          {'`', '`', '`', false},
        {'\xC3', '\xC3', '\xC3', false}, {'\xA9', '\xA9', '\xA9', false},
    };
    for (const auto& c : cases) {
        // Going through unsigned char reports 0xC3 as 195 and not as a negative number.
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.in)));
        EXPECT_EQ(crAscii::ToLower(c.in), c.lower);
        EXPECT_EQ(crAscii::ToUpper(c.in), c.upper);
        EXPECT_EQ(crAscii::IsAlnum(c.in), c.alnum);
    }
    EXPECT_TRUE(crAscii::EqualFolded("Audio.LOG", "audio.log"));
    EXPECT_FALSE(crAscii::EqualFolded("audio.log", "audio.lo"));
    // The second bytes, 0xA9 and 0x89, differ by 0x20, just like the two cases of an ASCII letter,
    // so folding by that bit alone would wrongly match them.
    EXPECT_FALSE(crAscii::EqualFolded("\xC3\xA9", "\xC3\x89")); // é and É stay apart
}

// Hexadecimal digits in either case; every other byte, UTF-8 ones too, is none.
TEST(crAscii, HexDigits) {
    // The refused characters are the direct neighbours of the three digit ranges. The zero byte
    // gives -1, which keeps it apart from the digit '0' with value 0.
    const struct {
        char in;
        int value;
    } cases[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'F', 15},  {'a', 10},
                 {'f', 15}, {'G', -1}, {'g', -1}, {'/', -1},  {':', -1},
                 {'@', -1}, {'`', -1}, {' ', -1}, {'\0', -1}, {'\xC3', -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.in)));
        EXPECT_EQ(crAscii::HexDigit(c.in), c.value);
    }
}
