// voSDLStreamReader: the one checked reader of state-record bytes.
//
// State records arrive from the game server, the vault and files, so every
// value is read only after the stream has been asked whether it still holds
// the bytes; a read that does not fit returns false and the caller refuses
// the record (the stream's position is then of no further use). Texts are decoded leniently (bad UTF-8 shows
// as U+FFFD) because a peer's text must never stop a read. The reader does
// not own the stream and keeps no state of its own besides it.
//
// Also here: the count width rule that writers and readers share.
#pragma once

#include "CoreLib/crStream.h"
#include "CoreLib/stString.h"

#include <cstdint>

class voUoid;

class voSDLStreamReader {
public:
    explicit voSDLStreamReader(crStream* stream) : fStream(stream) {}

    crStream* GetStream() const { return fStream; }

    // Bytes still to be read.
    uint32_t Left() const;
    // True when count items of at least bytesEach bytes each fit in what is
    // left (count is checked without overflow).
    bool Fits(uint64_t count, uint32_t bytesEach) const;

    // Values
    bool Byte(uint8_t* value);
    bool LE16(uint16_t* value);
    bool LE32(uint32_t* value);
    bool Float(float* value);
    bool Double(double* value);
    bool Bytes(uint32_t count, void* buffer);
    bool Skip(uint32_t count);

    // A safe string (length word, then the text, inverted when its first
    // byte has the top bit); false when the text is cut short.
    bool SafeString(ST::string* text);
    // A unique-id record; false when it is cut short or malformed.
    bool Uoid(voUoid* uoid);
    // A count or index written with the width chosen from size (CountWidth).
    bool Count(uint32_t size, uint32_t* value);

private:
    crStream* fStream; // not owned
};

namespace voSDL {

// Bytes used for counts and indices bounded by size: 1 up to 255, 2 up to
// 65535, else 4.
inline uint32_t CountWidth(uint32_t size) {
    return size < 256 ? 1 : (size < 65536 ? 2 : 4);
}
void WriteCount(crStream* stream, uint32_t size, uint32_t value);

} // namespace voSDL
