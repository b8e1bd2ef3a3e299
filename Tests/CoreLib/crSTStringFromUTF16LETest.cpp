/*
 * Checks the conversion of UTF-16LE bytes to ST::string, including unaligned, empty, null and
 * malformed input.
 */
#include "CoreLib/crSTStringFromUTF16LE.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(crSTStringFromUTF16LETest, ConvertsLittleEndianUnits) {
    // "Hé" and U+1F600 as a surrogate pair, starting at an odd address.
    const std::string bytes("\x00H\x00\xE9\x00\x3D\xD8\x00\xDE!!", 11);
    // The count is in 16-bit units: 0048, 00E9, D83D, DE00. The two trailing exclamation marks
    // would show up if it read too far.
    EXPECT_EQ(crSTStringFromUTF16LE(bytes.data() + 1, 4), ST::string("H\xC3\xA9\xF0\x9F\x98\x80"));
    EXPECT_EQ(crSTStringFromUTF16LE(bytes.data() + 1, 1), ST::string("H"));
    EXPECT_TRUE(crSTStringFromUTF16LE(bytes.data(), 0).empty());
    EXPECT_TRUE(crSTStringFromUTF16LE(nullptr, 3).empty());
}

TEST(crSTStringFromUTF16LETest, IncompleteSurrogatePairThrows) {
    const std::string bytes("\x3D\xD8", 2);
    EXPECT_THROW(crSTStringFromUTF16LE(bytes.data(), 1), ST::unicode_error);
}

} // namespace
