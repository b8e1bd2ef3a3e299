// voRc4State: one RC4 key stream.
//
// Built over OpenSSL's legacy provider when it can be loaded, else over the
// engine's own RC4 (voRc4Builtin). Owned by a CryptKey; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

struct evp_cipher_ctx_st;

namespace Crypt {

// The engine's own RC4: the published algorithm, nothing more.
class voRc4Builtin {
public:
    voRc4Builtin(const uint8_t* key, uint32_t keyBytes);
    void Process(uint32_t bytes, const uint8_t* in, uint8_t* out);

private:
    uint8_t fS[256];
    uint8_t fI = 0;
    uint8_t fJ = 0;
};

class voRc4State {
public:
    // Null when keyBytes is 0 (RC4 has no empty key).
    static std::unique_ptr<voRc4State> Create(const uint8_t* key, uint32_t keyBytes);
    ~voRc4State();
    voRc4State(const voRc4State&) = delete;
    voRc4State& operator=(const voRc4State&) = delete;

    void Process(uint32_t bytes, const uint8_t* in, uint8_t* out);

private:
    voRc4State() = default;

    evp_cipher_ctx_st* fCtx = nullptr;      // OpenSSL's state, or null
    std::unique_ptr<voRc4Builtin> fBuiltin; // used when fCtx is null
};

// True when OpenSSL's legacy provider supplied RC4 in this process.
bool Rc4ProviderLoaded();

} // namespace Crypt
