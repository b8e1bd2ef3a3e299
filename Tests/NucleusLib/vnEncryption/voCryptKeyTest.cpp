/*
 * Checks RC4 through the key functions and through the built-in cipher, using known vectors and by
 * comparing the two with each other. A key object holds a position in its key stream that moves on
 * with each call, so the tests create a new key whenever the stream must start from the beginning.
 * Data is changed in place. Creation is also checked for the inputs that must give no key.
 */
#include "vnEncryption/voCryptKey.h"
#include "vnEncryption/voRc4.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives two lower-case digits per byte, high half first, so a small value keeps its leading zero:
// 0x0a becomes "0a".
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Key and plain text are raw characters, while the cipher is hex, two digits for each plain byte.
struct Rc4Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The classic published RC4 vectors.
const Rc4Vector kVectors[] = {
    {"Key", "Plaintext", "bbf316e8d940af0ad3"},
    {"Wiki", "pedia", "1021bf0420"},
    {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
};

} // namespace

TEST(voCryptKeyTest, RunsTheRc4KeyStream) {
    // This failure does not end the test, so the vectors below still run without the provider.
    EXPECT_TRUE(Crypt::Rc4UsesOpenSSL()) << "OpenSSL's legacy provider was not loadable";
    for (const Rc4Vector& v : kVectors) {
        const std::string key = v.key;
        std::unique_ptr<Crypt::CryptKey> cryptKey =
            Crypt::CryptKeyCreate(Crypt::kCryptRc4, static_cast<uint32_t>(key.size()), key.data());
        ASSERT_TRUE(cryptKey);
        // In two pieces: the key stream carries on between calls.
        std::vector<uint8_t> data = Bytes(v.plain);
        // If the stream restarted at the second call, the output would be wrong from the third
        // byte on.
        Crypt::CryptEncrypt(cryptKey.get(), 2, data.data());
        Crypt::CryptEncrypt(cryptKey.get(), static_cast<uint32_t>(data.size() - 2),
                            data.data() + 2);
        EXPECT_EQ(Hex(data), v.cipher) << v.key;
        // Ownership moves into the call, so cryptKey is empty afterwards and the next vector
        // creates its own.
        Crypt::CryptKeyClose(std::move(cryptKey));
    }
}

TEST(voCryptKeyTest, BuiltinRc4MatchesTheVectors) {
    for (const Rc4Vector& v : kVectors) {
        const std::vector<uint8_t> key = Bytes(v.key);
        Crypt::voRc4Builtin rc4(key.data(), static_cast<uint32_t>(key.size()));
        std::vector<uint8_t> data = Bytes(v.plain);
        // Input and output are the same buffer, so this also covers working in place.
        rc4.Process(static_cast<uint32_t>(data.size()), data.data(), data.data());
        EXPECT_EQ(Hex(data), v.cipher) << v.key;
    }
}

TEST(voCryptKeyTest, TwoFreshKeysRoundTripASevenByteKey) {
    const uint8_t key[7] = {9, 8, 7, 6, 5, 4, 3};
    auto out = Crypt::CryptKeyCreate(Crypt::kCryptRc4, sizeof(key), key);
    // Decryption needs its own key object. After encrypting, out stands 1000 bytes into the stream
    // and would no longer undo the first byte.
    auto in = Crypt::CryptKeyCreate(Crypt::kCryptRc4, sizeof(key), key);
    ASSERT_TRUE(out && in);
    // 1000 bytes run well past RC4's 256-byte state, so its indexes wrap around several times.
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    const std::vector<uint8_t> original = data;
    Crypt::CryptEncrypt(out.get(), static_cast<uint32_t>(data.size()), data.data());
    EXPECT_NE(data, original);
    Crypt::CryptDecrypt(in.get(), static_cast<uint32_t>(data.size()), data.data());
    EXPECT_EQ(data, original);

    // The OpenSSL path and the engine's own agree on a 7-byte key.
    Crypt::voRc4Builtin builtin(key, sizeof(key));
    std::vector<uint8_t> viaBuiltin = original;
    builtin.Process(static_cast<uint32_t>(viaBuiltin.size()), viaBuiltin.data(), viaBuiltin.data());
    // Both earlier keys have already used up 1000 bytes of their streams, so comparing with the
    // new built-in cipher takes a new key.
    auto fresh = Crypt::CryptKeyCreate(Crypt::kCryptRc4, sizeof(key), key);
    std::vector<uint8_t> viaKey = original;
    Crypt::CryptEncrypt(fresh.get(), static_cast<uint32_t>(viaKey.size()), viaKey.data());
    EXPECT_EQ(viaKey, viaBuiltin);
}

TEST(voCryptKeyTest, NoKeyForRsaOrAnEmptyKey) {
    const uint8_t key[1] = {1};
    EXPECT_FALSE(Crypt::CryptKeyCreate(Crypt::kCryptRsa, 1, key));
    // The length decides here: the pointer is valid, but zero bytes of key give an empty result.
    EXPECT_FALSE(Crypt::CryptKeyCreate(Crypt::kCryptRc4, 0, key));
}
