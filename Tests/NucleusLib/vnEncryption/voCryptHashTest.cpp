/*
 * Checks the password and challenge hashes by laying out the expected input bytes by hand and
 * running SHA-0 over them. Sha0Of and Utf16LE build that expected side, while HashPassword calls
 * the code under test. Random seeds have no expected value, so they are only checked for being
 * different from each other.
 */
#include "vnEncryption/voCryptHash.h"

#include "vnEncryption/voSha0.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Sha0Of(const std::vector<uint8_t>& bytes) {
    voSha0 sha;
    sha.AddTo(bytes.size(), bytes.data());
    std::vector<uint8_t> digest(20);
    sha.Finish(digest.data());
    return digest;
}

// Writes the low byte of each unit first by shifting, so the result does not depend on the
// machine's byte order: 'p' becomes 0x70 0x00.
std::vector<uint8_t> Utf16LE(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

std::vector<uint8_t> HashPassword(const char* user, const char* password) {
    ShaDigest digest;
    CryptHashPassword(ST::string(user), ST::string(password), digest);
    return std::vector<uint8_t>(digest, digest + 20);
}

} // namespace

TEST(voCryptHashTest, PasswordHashText) {
    struct Case {
        const char* user;
        const char* password;
        std::u16string hashed;
    };
    // The password comes before the user name: "AB" with "pwd" gives "pw", a zero, "a", a zero,
    // which is 5 units or 10 bytes. An empty part adds nothing, not even its zero. The explicit
    // lengths are needed because a literal without one would end at its first zero.
    const Case cases[] = {
        // Nothing at all: SHA-0 of no bytes.
        {"", "", u""},
        // Each part loses its last character to a terminator; the user name
        // is lowered (ASCII only).
        {"AB", "pwd", std::u16string(u"pw\0a\0", 5)},
        {"", "pwd", std::u16string(u"pw\0", 3)},
        {"Xy", "", std::u16string(u"x\0", 2)},
        {"Jo\u00c9", "p", std::u16string(u"\0jo\0", 4)},
        // A multi-byte last character goes whole.
        {"u", "ab\u00e9", std::u16string(u"ab\0\0", 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashPassword(c.user, c.password), Sha0Of(Utf16LE(c.hashed))) << c.user;
}

TEST(voCryptHashTest, ChallengeHash) {
    ShaDigest account;
    for (int i = 0; i < 20; ++i)
        account[i] = static_cast<uint8_t>(i);
    ShaDigest challenge;
    // Each 32-bit argument enters the message low byte first, so 0x04030201 becomes 1, 2, 3, 4.
    // With the 20 account bytes the message is 28 bytes long.
    CryptHashPasswordChallenge(0x04030201, 0x08070605, account, challenge);

    std::vector<uint8_t> message = {1, 2, 3, 4, 5, 6, 7, 8};
    message.insert(message.end(), account, account + 20);
    EXPECT_EQ(std::vector<uint8_t>(challenge, challenge + 20), Sha0Of(message));
}

TEST(voCryptHashTest, RandomSeedsDiffer) {
    std::set<std::vector<uint8_t>> seen;
    for (int i = 0; i < 16; ++i) {
        // Every seed starts as zeros, so a call that wrote nothing would leave equal entries and a
        // set smaller than 16. Two random 7-byte seeds matching by chance is negligibly rare.
        std::vector<uint8_t> seed(7, 0);
        CryptCreateRandomSeed(seed.size(), seed.data());
        seen.insert(seed);
    }
    EXPECT_EQ(seen.size(), 16u);
    CryptCreateRandomSeed(0, nullptr); // nothing to fill
}
