#include "vnEncryption/voRc4.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <climits>
#include <utility>

namespace Crypt {

namespace {

// RC4 lives in OpenSSL 3's legacy provider. Loading a provider into the
// default library context would switch off the automatic default provider
// for the whole process, so the legacy provider gets a context of its own.
class voRc4Provider {
public:
    voRc4Provider() {
        fLibCtx = OSSL_LIB_CTX_new();
        if (!fLibCtx)
            return;
        fLegacy = OSSL_PROVIDER_load(fLibCtx, "legacy");
        if (fLegacy)
            fCipher = EVP_CIPHER_fetch(fLibCtx, "RC4", nullptr);
    }
    ~voRc4Provider() {
        EVP_CIPHER_free(fCipher);
        if (fLegacy)
            OSSL_PROVIDER_unload(fLegacy);
        OSSL_LIB_CTX_free(fLibCtx);
    }

    const EVP_CIPHER* Cipher() const { return fCipher; }

    static voRc4Provider& Get() {
        static voRc4Provider provider;
        return provider;
    }

private:
    OSSL_LIB_CTX* fLibCtx = nullptr;
    OSSL_PROVIDER* fLegacy = nullptr;
    EVP_CIPHER* fCipher = nullptr;
};

EVP_CIPHER_CTX* NewProviderState(const uint8_t* key, uint32_t keyBytes) {
    const EVP_CIPHER* cipher = voRc4Provider::Get().Cipher();
    if (!cipher || keyBytes > INT_MAX)
        return nullptr;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return nullptr;
    // RC4's default key length is 16; the connections use 7-byte keys, so
    // the length is set before the key.
    if (EVP_EncryptInit_ex(ctx, cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(keyBytes)) != 1 ||
        EVP_EncryptInit_ex(ctx, nullptr, nullptr, key, nullptr) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

} // namespace

voRc4Builtin::voRc4Builtin(const uint8_t* key, uint32_t keyBytes) {
    for (int i = 0; i < 256; ++i)
        fS[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + fS[i] + key[i % keyBytes]);
        std::swap(fS[i], fS[j]);
    }
}

void voRc4Builtin::Process(uint32_t bytes, const uint8_t* in, uint8_t* out) {
    for (uint32_t n = 0; n < bytes; ++n) {
        fI = static_cast<uint8_t>(fI + 1);
        fJ = static_cast<uint8_t>(fJ + fS[fI]);
        std::swap(fS[fI], fS[fJ]);
        out[n] = in[n] ^ fS[static_cast<uint8_t>(fS[fI] + fS[fJ])];
    }
}

std::unique_ptr<voRc4State> voRc4State::Create(const uint8_t* key, uint32_t keyBytes) {
    if (keyBytes == 0 || !key)
        return nullptr;
    std::unique_ptr<voRc4State> state(new voRc4State());
    state->fCtx = NewProviderState(key, keyBytes);
    if (!state->fCtx)
        state->fBuiltin = std::make_unique<voRc4Builtin>(key, keyBytes);
    return state;
}

voRc4State::~voRc4State() {
    EVP_CIPHER_CTX_free(fCtx);
}

void voRc4State::Process(uint32_t bytes, const uint8_t* in, uint8_t* out) {
    if (!fCtx) {
        fBuiltin->Process(bytes, in, out);
        return;
    }
    // EVP takes int counts; feed very large buffers in pieces.
    while (bytes > 0) {
        const int piece = bytes > (1u << 30) ? (1 << 30) : static_cast<int>(bytes);
        int written = 0;
        EVP_EncryptUpdate(fCtx, out, &written, in, piece);
        in += piece;
        out += piece;
        bytes -= static_cast<uint32_t>(piece);
    }
}

bool Rc4ProviderLoaded() {
    return voRc4Provider::Get().Cipher() != nullptr;
}

} // namespace Crypt
