#include "voFile/voEncryptedStream.h"

#include "CoreLib/crUNIXStream.h"
#include "CoreLib/voFileSystem.h"
#include "voFile/voFileReplacer.h"

#include <cstring>

namespace {

// XTEA as published: 32 cycles, delta 0x9E3779B9.
constexpr uint32_t kDelta = 0x9E3779B9;

void XteaEncipher(uint32_t v[2], const uint32_t k[4]) {
    uint32_t y = v[0], z = v[1], sum = 0;
    for (int cycle = 0; cycle < 32; ++cycle) {
        y += (((z << 4) ^ (z >> 5)) + z) ^ (sum + k[sum & 3]);
        sum += kDelta;
        z += (((y << 4) ^ (y >> 5)) + y) ^ (sum + k[(sum >> 11) & 3]);
    }
    v[0] = y;
    v[1] = z;
}

void XteaDecipher(uint32_t v[2], const uint32_t k[4]) {
    uint32_t y = v[0], z = v[1], sum = kDelta * 32;
    for (int cycle = 0; cycle < 32; ++cycle) {
        z -= (((y << 4) ^ (y >> 5)) + y) ^ (sum + k[(sum >> 11) & 3]);
        sum -= kDelta;
        y -= (((z << 4) ^ (z >> 5)) + z) ^ (sum + k[sum & 3]);
    }
    v[0] = y;
    v[1] = z;
}

const voBlockCipherFormat kEncryptedFormat = {voEncryptedStream::kMagicString,
                                              voEncryptedStream::kOtherMagicString, XteaEncipher,
                                              XteaDecipher};

bool IsMagic(const char* bytes) {
    return std::memcmp(bytes, voEncryptedStream::kMagicString, 12) == 0 ||
           std::memcmp(bytes, voEncryptedStream::kOtherMagicString, 12) == 0;
}

} // namespace

voEncryptedStream::voEncryptedStream(const uint32_t* key)
    : voBlockCipherStream(kEncryptedFormat, key) {}

bool voEncryptedStream::ICheckMagicString(crStream* file) {
    char magic[kMagicSize];
    return file && file->Read(kMagicSize, magic) == kMagicSize && IsMagic(magic);
}

bool voEncryptedStream::IsEncryptedFile(const voFileName& name) {
    crUNIXStream file;
    return file.Open(name, "rb") && ICheckMagicString(&file);
}

std::unique_ptr<crStream> voEncryptedStream::OpenEncryptedFile(const voFileName& name,
                                                               const uint32_t* key) {
    if (IsEncryptedFile(name)) {
        auto stream = std::make_unique<voEncryptedStream>(key);
        if (stream->Open(name, "rb"))
            return stream;
        return nullptr;
    }
    auto stream = std::make_unique<crUNIXStream>();
    if (stream->Open(name, "rb"))
        return stream;
    return nullptr;
}

std::unique_ptr<crStream> voEncryptedStream::OpenEncryptedFileWrite(const voFileName& name,
                                                                    const uint32_t* key) {
    if (IsEncryptedFile(name)) {
        auto stream = std::make_unique<voEncryptedStream>(key);
        if (stream->Open(name, "wb"))
            return stream;
        return nullptr;
    }
    auto stream = std::make_unique<crUNIXStream>();
    if (stream->Open(name, "wb"))
        return stream;
    return nullptr;
}

bool voEncryptedStream::FileDecrypt(const voFileName& name) {
    voEncryptedStream stream;
    if (!stream.Open(name, "rb"))
        return false;

    const voFileName cryptName("crypt.dat");
    bool ok = true;
    {
        crUNIXStream crypt;
        if (!crypt.Open(cryptName, "wb"))
            return false;
        uint8_t piece[1024];
        while (ok && !stream.AtEnd()) {
            const uint32_t got = stream.Read(sizeof(piece), piece);
            if (got == 0) {
                ok = false; // a read error: the copy would be incomplete
                break;
            }
            ok = crypt.Write(got, piece) == got;
        }
        crypt.Flush();
        ok = ok && !std::ferror(crypt.GetFILE());
    }
    stream.Close();

    // The file is replaced only by a complete copy; until the rename it stays
    // as it was, so a failure anywhere loses nothing.
    ok = ok && voFileReplacer::ReplaceWithCopy(name, cryptName);
    voFileSystem::Unlink(cryptName);
    return ok;
}
