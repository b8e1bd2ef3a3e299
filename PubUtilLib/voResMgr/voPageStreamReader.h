// voPageStreamReader: the one checked reader of resource-page bytes.
//
// Pages come from disk and may be cut short or damaged, so every value is
// read only after asking whether the stream still holds its bytes, and every
// count is checked against the bytes left before anything is sized by it. A
// read that does not fit returns false and the caller refuses the record.
// Text that is not valid UTF-8 (the string type throws on it) is refused the
// same way. The reader borrows the stream and keeps no state besides it.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>

class crStream;
class voUoid;

class voPageStreamReader {
public:
    explicit voPageStreamReader(crStream* stream) : fStream(stream) {}

    crStream* GetStream() const { return fStream; }

    // Bytes between the position and the end (0 when the position lies past
    // the end).
    uint32_t Left() const;
    // True when count items of at least bytesEach bytes fit in what is left;
    // the product is formed without overflow.
    bool Fits(uint64_t count, uint32_t bytesEach) const;

    // Values
    bool Byte(uint8_t* value);
    bool LE16(uint16_t* value);
    bool LE32(uint32_t* value);
    bool Skip(uint32_t count);
    // A safe string; false when its length word is missing or its text is
    // not valid UTF-8.
    bool SafeString(ST::string* text);
    // A unique-id record; false when it is cut short or its name is invalid.
    bool Uoid(voUoid* uoid);

private:
    crStream* fStream; // not owned
};
