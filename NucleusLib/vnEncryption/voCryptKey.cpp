/*
 * Holds a running RC4 stream behind a key object and combines caller buffers with it in place.
 * Both ends of a connection must process the same bytes in the same order, as each byte moves the
 * stream on by one step.
 */
#include "vnEncryption/voCryptKey.h"

#include "vnEncryption/voRc4.h"

#include <cstring>
#include <vector>

namespace Crypt {

CryptKey::CryptKey(ECryptAlgorithm alg, std::unique_ptr<voRc4State> state)
    : algorithm(alg), handle(std::move(state)) {}

CryptKey::~CryptKey() = default;

std::unique_ptr<CryptKey> CryptKeyCreate(ECryptAlgorithm algorithm, uint32_t bytes,
                                         const void* data) {
    if (algorithm != kCryptRc4)
        return nullptr;
    std::unique_ptr<voRc4State> state =
        voRc4State::Create(static_cast<const uint8_t*>(data), bytes);
    if (!state)
        return nullptr;
    return std::make_unique<CryptKey>(algorithm, std::move(state));
}

void CryptKeyClose(std::unique_ptr<CryptKey> key) {
    key.reset();
}

void Rc4Codec(CryptKey* key, uint32_t bytes, void* data) {
    if (!key || !key->handle || bytes == 0)
        return;
    // Process writes to a separate buffer, and the copy back gives the caller the in-place result.
    std::vector<uint8_t> temp(bytes);
    key->handle->Process(bytes, static_cast<const uint8_t*>(data), temp.data());
    std::memcpy(data, temp.data(), bytes);
}

void CryptEncrypt(CryptKey* key, uint32_t bytes, void* data) {
    if (key && key->algorithm == kCryptRc4)
        Rc4Codec(key, bytes, data);
}

void CryptDecrypt(CryptKey* key, uint32_t bytes, void* data) {
    if (key && key->algorithm == kCryptRc4)
        Rc4Codec(key, bytes, data);
}

// The first call may itself load the provider, since the provider object is made on first use.
bool Rc4UsesOpenSSL() {
    return Rc4ProviderLoaded();
}

} // namespace Crypt
