// crCheckedReader: the one checked reader of bytes that come from outside.
//
// Files, pages, downloads and network records may be cut short or damaged,
// so every value is read only after asking whether the stream still holds
// its bytes, and every count is checked against the bytes left before
// anything is sized by it. A read that does not fit returns false, leaves the
// destination as it was, and the caller refuses the record (the stream's
// position is then of no further use). Nothing here throws or logs: the
// caller knows what the record was and writes the log line.
//
// The reader borrows the stream, which must outlive it, and keeps no state
// besides it; it is cheap to make one on the stack for each record.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>

class crStream;

class crCheckedReader {
public:
    explicit crCheckedReader(crStream* stream) : fStream(stream) {}

    crStream* GetStream() const { return fStream; }

    // Bounds
    // Bytes between the position and the end (0 when the position lies past
    // the end, where the stream's own GetSizeLeft would throw).
    uint32_t Left() const;
    // True when count items of at least bytesEach bytes each fit in what is
    // left. The product is never formed, so a huge count cannot wrap round
    // and pass.
    bool Fits(uint64_t count, uint32_t bytesEach) const;

    // Values, little-endian
    bool Byte(uint8_t* value);
    bool LE16(uint16_t* value);
    bool LE32(uint32_t* value);
    bool Float(float* value);
    bool Double(double* value);
    bool Bytes(uint32_t count, void* buffer);
    bool Skip(uint32_t count);

    // A safe string: a length word (low 12 bits), then the text, bit-inverted
    // when its first stored byte has the top bit set. False, text unchanged,
    // when the length word or the text is cut short. With check_validity text
    // that is not well-formed UTF-8 is refused too (false); with
    // substitute_invalid each bad sequence reads as U+FFFD, for text that
    // must never stop a read.
    bool SafeString(ST::string* text, ST::utf_validation_t validation);
    // A safe wide string: a length word (low 12 bits) counting UTF-16 units,
    // the units bit-inverted, then a terminating unit when the count is not
    // zero. False, text unchanged, when any of it is cut short, and with
    // check_validity also when the units are not well-formed UTF-16.
    bool SafeWString(ST::string* text, ST::utf_validation_t validation);

private:
    crStream* fStream; // not owned
};
