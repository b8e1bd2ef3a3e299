// voJPEG: JPEG data to 32-bit mipmaps and back, over libjpeg-turbo.
//
// On streams a JPEG travels in length-prefixed form: a u32 little-endian
// byte count, then a complete JPEG file. Files hold plain JPEG. Decoded
// images are opaque one-level 32-bit mipmaps; encoding stores level 0's
// colour and drops its alpha.
//
// The process has one instance (Instance) whose only state is the write
// quality. The text of the last libjpeg error lives in one process-wide
// buffer; every read and write first resets it to "Success". Both are safe
// to use from the loader thread and the main thread at once.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"

#include <atomic>
#include <cstdint>

class crStream;
class voMipmap;

class voJPEG {
public:
    static voJPEG& Instance();

    // Decoding: a new one-level 32-bit mipmap that the caller owns (one
    // reference), or null on failure (libjpeg's message in the error text).
    [[nodiscard]] voMipmap* IRead(crStream* stream);
    [[nodiscard]] voMipmap* ReadFromStream(crStream* stream) { return IRead(stream); }
    // The whole file, as if it were one length-prefixed JPEG.
    [[nodiscard]] voMipmap* ReadFromFile(const voFileName& fileName);

    // Encoding of level 0 of a 32-bit mipmap at the write quality; true on
    // success. The source is never changed.
    bool IWrite(const voMipmap* source, crStream* stream);
    bool WriteToStream(crStream* stream, const voMipmap* source) { return IWrite(source, stream); }
    // A plain JPEG file, replaced only once the new one is complete; false
    // (and the old file untouched) when encoding or writing fails.
    bool WriteToFile(const voFileName& fileName, const voMipmap* source);

    // Quality (1-100) of the next writes; callers set it before writing.
    void SetWriteQuality(uint8_t quality) { fWriteQuality.store(quality); }
    uint8_t GetWriteQuality() const { return fWriteQuality.load(); }

    // The last error text, "Success" after a read or write that succeeded.
    static ST::string GetLastError();
    static void ResetLastError();

private:
    voJPEG() = default;
    voJPEG(const voJPEG&) = delete;
    voJPEG& operator=(const voJPEG&) = delete;

    std::atomic<uint8_t> fWriteQuality{75};
};
