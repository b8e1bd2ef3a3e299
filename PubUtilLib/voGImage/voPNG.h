// voPNG: PNG data to 32-bit mipmaps and back, over libpng.
//
// A PNG on a stream is a complete PNG file (signature and chunks, no length
// in front); its own structure tells where it ends. Every image decodes to a
// one-level 32-bit mipmap with an alpha channel, whatever its colour type
// and depth (16-bit channels are reduced to 8 bits). Written PNGs carry the
// text fields "Software" (the product string) and "Creation Time" (universal
// time) before the caller's own, after the image data.
//
// The process has one instance (Instance) without state; it may be used
// from several threads at once.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"

#include <map>

class crStream;
class voMipmap;

class voPNG {
public:
    // Text fields to store: key to value, both UTF-8, written in key order.
    using TextFields = std::multimap<ST::string, ST::string>;

    static voPNG& Instance();

    // Decoding from the stream's position: a new one-level 32-bit mipmap
    // that the caller owns (one reference), or null.
    [[nodiscard]] voMipmap* IRead(crStream* stream);
    [[nodiscard]] voMipmap* ReadFromStream(crStream* stream) { return IRead(stream); }
    [[nodiscard]] voMipmap* ReadFromFile(const voFileName& fileName);

    // Encoding of level 0 of a 32-bit mipmap; true on success.
    bool IWrite(const voMipmap* source, crStream* stream, const TextFields& textFields);
    bool WriteToStream(crStream* stream, const voMipmap* source, const TextFields& textFields) {
        return IWrite(source, stream, textFields);
    }
    // A PNG file, replaced only once the new one is complete; false (and the
    // old file untouched) when it cannot be written.
    bool WriteToFile(const voFileName& fileName, const voMipmap* source,
                     const TextFields& textFields);

    // Longest text key that a PNG can hold, in bytes.
    static constexpr size_t kMaxKeyLength = 79;

private:
    voPNG() = default;
    voPNG(const voPNG&) = delete;
    voPNG& operator=(const voPNG&) = delete;
};
