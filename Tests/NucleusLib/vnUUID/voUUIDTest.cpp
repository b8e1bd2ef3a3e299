/*
 * Checks the 16-byte identifier through its text form, its comparisons, its generator and its
 * stream form. Parsing reorders the bytes, printing undoes that, and comparing follows the text,
 * while streams carry the stored bytes as they are. The tests look at fData directly wherever the
 * stored order matters.
 */
#include "vnUUID/voUUID.h"

#include "CoreLib/crStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const voUUID& id) {
    return std::vector<uint8_t>(id.fData, id.fData + 16);
}

TEST(voUUIDTest, ParsesIntoTheEngineOrderAndPrintsBack) {
    voUUID id("01234567-89ab-cdef-0123-456789abcdef");
    // The first three fields are stored low byte first, so 01234567 becomes 67 45 23 01. The last
    // eight bytes keep the order of the text.
    EXPECT_EQ(Bytes(id), (std::vector<uint8_t>{0x67, 0x45, 0x23, 0x01, 0xab, 0x89, 0xef, 0xcd, 0x01,
                                               0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}));
    EXPECT_EQ(id.AsString(), "01234567-89ab-cdef-0123-456789abcdef");
    EXPECT_EQ(ST::string(id), "01234567-89ab-cdef-0123-456789abcdef");
    ST::string text;
    id.ToString(text);
    EXPECT_EQ(text, "01234567-89ab-cdef-0123-456789abcdef");
    EXPECT_TRUE(id.IsSet());
    EXPECT_TRUE(static_cast<bool>(id));

    // Upper case parses and prints in lower case.
    voUUID upper(ST::string("01234567-89AB-CDEF-0123-456789ABCDEF"));
    EXPECT_EQ(upper, id);
    EXPECT_EQ(upper.AsString(), "01234567-89ab-cdef-0123-456789abcdef");
}

TEST(voUUIDTest, UnparsableTextLeavesItZero) {
    const char* cases[] = {
        nullptr,
        "",
        "not a uuid",
        "01234567-89ab-cdef-0123-456789abcde",   // one short
        "01234567-89ab-cdef-0123-456789abcdef0", // one long
        "01234567+89ab-cdef-0123-456789abcdef",
        "0123456g-89ab-cdef-0123-456789abcdef",
    };
    for (const char* text : cases) {
        // Starts from a set value, so a failed parse has to clear it and not just leave it alone.
        voUUID id("01234567-89ab-cdef-0123-456789abcdef");
        EXPECT_FALSE(id.FromString(text)) << (text ? text : "(null)");
        EXPECT_TRUE(id.IsNull());
        EXPECT_TRUE(!id);
        EXPECT_EQ(id.AsString(), "00000000-0000-0000-0000-000000000000");
    }
    EXPECT_TRUE(voUUID().IsNull());
}

TEST(voUUIDTest, ComparesInTextOrder) {
    // In the engine's order the first field's low byte comes first, so a
    // byte-wise comparison of the stored bytes would put these the wrong way.
    voUUID low("00000001-0000-0000-0000-000000000000");
    voUUID high("00000100-0000-0000-0000-000000000000");
    // The stored bytes begin 01 00 for low and 00 01 for high, so memcmp puts high first.
    EXPECT_LT(memcmp(high.fData, low.fData, 16), 0);
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
    EXPECT_LT(low.CompareTo(&high), 0);
    EXPECT_GT(high.CompareTo(&low), 0);
    EXPECT_TRUE(low != high);
    EXPECT_FALSE(low.IsEqualTo(&high));

    voUUID copy;
    copy.CopyFrom(&high);
    EXPECT_TRUE(copy.IsEqualTo(&high));
    copy.Clear();
    EXPECT_TRUE(copy.IsNull());
}

TEST(voUUIDTest, GenerateGivesNewIdentifiers) {
    voUUID a = voUUID::Generate();
    voUUID b = voUUID::Generate();
    EXPECT_TRUE(a.IsSet());
    EXPECT_NE(a, b);
    // The text form survives a round trip through the library.
    EXPECT_EQ(voUUID(a.AsString()), a);
}

TEST(voUUIDTest, StreamsTheStoredBytes) {
    voUUID id("01234567-89ab-cdef-0123-456789abcdef");
    crRAMStream stream;
    id.Write(&stream);
    // Only the 16 bytes are written, with no length or marker around them.
    ASSERT_EQ(stream.GetEOF(), 16u);
    EXPECT_EQ(memcmp(stream.GetData(), id.fData, 16), 0);

    stream.Rewind();
    voUUID back;
    back.Read(&stream);
    EXPECT_EQ(back, id);

    // A short stream leaves zeros for what it could not deliver.
    crRAMStream shortStream;
    // The four bytes are 67 45 23 01, which print as 01234567. The other twelve must turn to zero
    // and not keep the ff they held.
    shortStream.Write(4, id.fData);
    shortStream.Rewind();
    voUUID partial("ffffffff-ffff-ffff-ffff-ffffffffffff");
    partial.Read(&shortStream);
    EXPECT_EQ(partial.AsString(), "01234567-0000-0000-0000-000000000000");
}

} // namespace
