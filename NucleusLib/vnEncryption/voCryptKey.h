// The stream cipher of the server connections.
//
// A CryptKey is one running RC4 key stream: every call advances it, so each
// direction of a connection keeps a key of its own and uses it from one
// thread at a time. The key owns its cipher state and frees it when it goes;
// CryptKeyClose exists for callers that want to drop a key explicitly.
//
// RC4 comes from OpenSSL's legacy provider, loaded into a library context of
// its own so that the rest of the process keeps OpenSSL's default providers.
// Where that provider is missing the engine's own RC4 takes over; both give
// the same key stream.
#pragma once

#include <cstdint>
#include <memory>

namespace Crypt {

enum ECryptAlgorithm {
    kCryptRc4 = 0,
    kCryptRsa = 1,
    kNumCryptAlgorithms = 2,
};

class voRc4State;

struct CryptKey {
    CryptKey(ECryptAlgorithm alg, std::unique_ptr<voRc4State> state);
    ~CryptKey();
    CryptKey(const CryptKey&) = delete;
    CryptKey& operator=(const CryptKey&) = delete;

    ECryptAlgorithm algorithm;
    std::unique_ptr<voRc4State> handle; // the RC4 key stream
};

// A key for the algorithm from the key bytes; null for an algorithm without
// a stream cipher here (RSA) or when no RC4 state could be made.
std::unique_ptr<CryptKey> CryptKeyCreate(ECryptAlgorithm algorithm, uint32_t bytes,
                                         const void* data);
void CryptKeyClose(std::unique_ptr<CryptKey> key);

// Runs the key stream over the bytes in place; the two are one operation.
void CryptEncrypt(CryptKey* key, uint32_t bytes, void* data);
void CryptDecrypt(CryptKey* key, uint32_t bytes, void* data);
void Rc4Codec(CryptKey* key, uint32_t bytes, void* data);

// Whether RC4 runs through OpenSSL (true) or the engine's own code (false).
bool Rc4UsesOpenSSL();

} // namespace Crypt
