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

#include "CoreLib/crStream.h"
#include "CoreLib/stString.h"

#include <cstdint>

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

    // Values, little-endian. Bytes in the stream's read window are there
    // without asking the stream for its size; the others are asked for.
    bool Byte(uint8_t* value) {
        if (!Has(1))
            return false;
        *value = fStream->ReadByte();
        return true;
    }
    bool LE16(uint16_t* value) {
        if (!Has(2))
            return false;
        *value = fStream->ReadLE16();
        return true;
    }
    bool LE32(uint32_t* value) {
        if (!Has(4))
            return false;
        *value = fStream->ReadLE32();
        return true;
    }
    bool Float(float* value) {
        if (!Has(4))
            return false;
        *value = fStream->ReadLEFloat();
        return true;
    }
    bool Double(double* value) {
        if (!Has(8))
            return false;
        *value = fStream->ReadLEDouble();
        return true;
    }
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
    // True when count bytes are left to read.
    bool Has(uint32_t count) const { return fStream->GetWindowLeft() >= count || Left() >= count; }

    crStream* fStream; // not owned
};
