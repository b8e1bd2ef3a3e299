// NetMsgRecord: reads the fields of one received message record.
//
// The channel hands a receive function the message id and then every field
// laid out by its descriptor (a text in its full capacity, variable data in
// line behind its count). Each read checks that the record still holds the
// field; the first that does not fails every later one, so a handler reads
// all it needs and asks Ok() once before it applies anything.
#pragma once

#include "CoreLib/stString.h"

#include <cstddef>
#include <cstdint>

class NetMsgRecord {
public:
    NetMsgRecord(const uint8_t msg[], uint32_t bytes) : fData(msg), fBytes(bytes) { Skip(2); }

    // Reading, field by field in table order.
    uint32_t U32();
    void Data(void* out, size_t bytes);
    // A text field of that capacity in UTF-16 units, up to its terminator;
    // an unpaired surrogate becomes U+FFFD.
    ST::string Text(uint32_t capacity);
    // A variable field: its element count, then the elements' bytes.
    const uint8_t* Var(uint32_t elementBytes, uint32_t* count);
    void Skip(size_t bytes);

    // State
    bool Ok() const { return fOk; }
    uint32_t MessageId() const;

private:
    const uint8_t* Take(size_t bytes);

    const uint8_t* fData; // the caller's record; never owned
    uint32_t fBytes;
    size_t fPos = 0;
    bool fOk = true; // false once a read ran past the record
};
