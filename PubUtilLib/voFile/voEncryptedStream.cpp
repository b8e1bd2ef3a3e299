/*
 * Enciphers and deciphers 64-bit blocks with XTEA and hands both routines, with the two accepted
 * signatures, to the base class, which does the stream work. The signature check decides which
 * kind of stream a caller gets: the open functions probe the name first, then open it anew as an
 * enciphered or a plain stream. In-place deciphering makes the same check, then copies the plain
 * bytes through the base class's replacement step.
 */
#include "voFile/voEncryptedStream.h"

#include "CoreLib/crUNIXStream.h"

#include <cerrno>
#include <cstdio>

namespace {

// XTEA as published: 32 cycles, delta 0x9E3779B9.
constexpr uint32_t kDelta = 0x9E3779B9;

void XteaEncipher(uint32_t v[2], const uint32_t k[4]) {
    uint32_t y = v[0], z = v[1], sum = 0;
    for (int cycle = 0; cycle < 32; ++cycle) {
        // The running sum picks the key word: in the first cycle it is 0, so y takes k[0]; once
        // the delta is added, bits 11 and 12 are both set and z takes k[3].
        y += (((z << 4) ^ (z >> 5)) + z) ^ (sum + k[sum & 3]);
        sum += kDelta;
        z += (((y << 4) ^ (y >> 5)) + y) ^ (sum + k[(sum >> 11) & 3]);
    }
    v[0] = y;
    v[1] = z;
}

void XteaDecipher(uint32_t v[2], const uint32_t k[4]) {
    // The sum starts where enciphering ended, 32 deltas modulo 2^32 or 0xC6EF3720, and each cycle
    // undoes z before y because z was changed last.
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

} // namespace

voEncryptedStream::voEncryptedStream(const uint32_t* key)
    : voBlockCipherStream(kEncryptedFormat, key) {}

bool voEncryptedStream::ICheckMagicString(crStream* file) {
    return IReadMagic(kEncryptedFormat, file);
}

bool voEncryptedStream::IsEncryptedFile(const voFileName& name) {
    crUNIXStream file;
    // A name that cannot be opened counts as not enciphered, so callers go on to the plain stream,
    // whose own Open then decides.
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
    // The form is read before anything is opened with "wb", which would empty a plain file and
    // lose the bytes this choice rests on.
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

voBlockCipherStream::InPlaceResult voEncryptedStream::FileDecrypt(const voFileName& name) {
    {
        crUNIXStream probe;
        if (!probe.Open(name, "rb"))
            return {InPlaceResult::kCannotRead, errno};
        if (!ICheckMagicString(&probe))
            return {InPlaceResult::kLeftAlone, 0}; // a plain file
    }
    voEncryptedStream stream;
    if (!stream.Open(name, "rb")) {
        if (stream.IsCutShort())
            return stream.ICutShortResult();
        return {InPlaceResult::kCannotRead, errno};
    }

    // The file is replaced only by a complete copy; until the rename it stays
    // as it was, so a failure anywhere loses nothing.
    return IReplaceInPlace(name, [&](crStream* out) -> InPlaceResult {
        uint8_t piece[1024];
        while (!stream.AtEnd()) {
            const uint32_t got = stream.Read(sizeof(piece), piece);
            if (got == 0) // a read error: the copy would be incomplete
                return {InPlaceResult::kCannotRead, errno};
            // Writes got bytes, not the buffer size: 2500 bytes go out as 1024, 1024 and 452.
            if (out->Write(got, piece) != got)
                return {InPlaceResult::kCannotReplace, errno};
        }
        stream.Close(); // the file is let go before it is replaced
        return {InPlaceResult::kConverted, 0};
    });
}
