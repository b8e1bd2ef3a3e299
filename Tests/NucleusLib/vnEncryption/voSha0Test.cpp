#include "vnEncryption/voSha0.h"
#include "vnEncryption/voChecksum.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Hex(const uint8_t* bytes, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

std::string Sha0(const std::string& message) {
    voSha0 sha;
    sha.AddTo(message.size(), reinterpret_cast<const uint8_t*>(message.data()));
    uint8_t digest[20];
    sha.Finish(digest);
    return Hex(digest, sizeof(digest));
}

} // namespace

// The test vectors published with FIPS 180 (1993).
TEST(voSha0Test, MatchesPublishedVectors) {
    EXPECT_EQ(Sha0("abc"), "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880");
    EXPECT_EQ(Sha0("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "d2516ee1acfa5baf33dfc1c471e438449ef134c8");
    EXPECT_EQ(Sha0(std::string(1000000, 'a')), "3232affa48628a26653b5aaa44541fd90d690603");
}

TEST(voSha0Test, DiffersFromSha1) {
    const std::string message = "abc";
    voChecksum sha1(voChecksum::kSHA1, message.size(),
                    reinterpret_cast<const uint8_t*>(message.data()));
    EXPECT_EQ(sha1.GetAsHexString(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_NE(Sha0(message), sha1.GetAsHexString().to_std_string());
}

// Padding needs a second block when fewer than 9 bytes are left in the first;
// feeding a message in odd pieces must not change the digest.
TEST(voSha0Test, PiecesAndBlockEdgesGiveTheSameDigest) {
    for (size_t length : {0u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 200u}) {
        std::string message(length, '\0');
        for (size_t i = 0; i < length; ++i)
            message[i] = static_cast<char>(i * 7 + 3);
        voSha0 sha;
        for (size_t i = 0; i < length; i += 13) {
            const size_t piece = std::min<size_t>(13, length - i);
            sha.AddTo(piece, reinterpret_cast<const uint8_t*>(message.data() + i));
        }
        uint8_t digest[20];
        sha.Finish(digest);
        EXPECT_EQ(Hex(digest, 20), Sha0(message)) << "length " << length;
    }
}
