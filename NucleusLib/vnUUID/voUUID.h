// voUUID: a 16-byte unique identifier.
//
// The bytes are kept in the engine's order, the layout of a Windows GUID: the
// first field of the text form (4 bytes) and the next two (2 bytes each) are
// little-endian, the last 8 bytes are in text order. Streams, vault nodes and
// the server protocols carry exactly these bytes. The system's UUID library
// works in big-endian order, so every call into it swaps those three fields.
// A value type; all zero means "no identifier".
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>

class crStream;

class voUUID {
public:
    // Construction. The text forms parse with FromString.
    voUUID() { Clear(); }
    voUUID(const char* text) { FromString(text); }
    voUUID(const ST::string& text) { FromString(text.c_str()); }

    // State.
    void Clear();
    bool IsNull() const;
    bool IsSet() const { return !IsNull(); }
    explicit operator bool() const { return IsSet(); }
    bool operator!() const { return IsNull(); }

    // A new identifier from the library's generator.
    static voUUID Generate();

    // Text. FromString clears first and leaves the identifier zero (and
    // returns false) for a null or unparsable text; the text form is the 36
    // lower-case hyphenated characters.
    bool FromString(const char* text);
    bool FromString(const ST::string& text) { return FromString(text.c_str()); }
    ST::string AsString() const;
    void ToString(ST::string& out) const { out = AsString(); }
    operator ST::string() const { return AsString(); }

    // Comparison, in the library's order.
    bool IsEqualTo(const voUUID* other) const { return CompareTo(other) == 0; }
    int CompareTo(const voUUID* other) const;
    bool operator==(const voUUID& other) const { return CompareTo(&other) == 0; }
    bool operator!=(const voUUID& other) const { return CompareTo(&other) != 0; }
    bool operator<(const voUUID& other) const { return CompareTo(&other) < 0; }

    void CopyFrom(const voUUID* other);
    void CopyFrom(const voUUID& other) { CopyFrom(&other); }

    // Stream form: the 16 bytes as stored.
    void Read(crStream* stream);
    void Write(crStream* stream) const;

    uint8_t fData[16];
};
