/*
 * Keeps identifiers in the engine's byte order and converts through a temporary uuid_t around each
 * library call that parses, prints, generates or compares; streams and copies move the stored
 * bytes unchanged.
 */
#include "vnUUID/voUUID.h"

#include "CoreLib/crStream.h"

#include <algorithm>
#include <cstring>
#include <uuid/uuid.h>

namespace {

// Swaps the first three fields between the engine's order and the library's;
// the swap is its own inverse.
void ISwapFields(const uint8_t* from, uint8_t* to) {
    // Text starting 00112233-4455-6677 is stored as 33 22 11 00 55 44 77 66. The two buffers must
    // not overlap, since reverse_copy requires separate ranges.
    std::reverse_copy(from, from + 4, to);
    std::reverse_copy(from + 4, from + 6, to + 4);
    std::reverse_copy(from + 6, from + 8, to + 6);
    std::copy_n(from + 8, 8, to + 8);
}

} // namespace

void voUUID::Clear() {
    memset(fData, 0, sizeof(fData));
}

bool voUUID::IsNull() const {
    return std::all_of(fData, fData + sizeof(fData), [](uint8_t b) { return b == 0; });
}

voUUID voUUID::Generate() {
    uuid_t raw;
    uuid_generate(raw);
    voUUID result;
    ISwapFields(raw, result.fData);
    return result;
}

bool voUUID::FromString(const char* text) {
    Clear();
    if (!text)
        return false;
    uuid_t raw;
    // Parsing goes into raw, so a failure leaves fData as Clear set it.
    if (uuid_parse(text, raw) != 0)
        return false;
    ISwapFields(raw, fData);
    return true;
}

ST::string voUUID::AsString() const {
    uuid_t raw;
    ISwapFields(fData, raw);
    // 36 characters plus the terminating null that the library writes.
    char text[37];
    uuid_unparse_lower(raw, text);
    return ST::string(text, 36, ST::assume_valid);
}

int voUUID::CompareTo(const voUUID* other) const {
    // Comparing stored bytes would order differently: first field 00000100 is stored 00 01 00 00
    // and 00000002 as 02 00 00 00, yet the former is greater.
    uuid_t mine, theirs;
    ISwapFields(fData, mine);
    ISwapFields(other->fData, theirs);
    return uuid_compare(mine, theirs);
}

void voUUID::CopyFrom(const voUUID* other) {
    memcpy(fData, other->fData, sizeof(fData));
}

void voUUID::Read(crStream* stream) {
    Clear(); // a short stream leaves zeros, not the old identifier's bytes
    stream->Read(sizeof(fData), fData);
}

void voUUID::Write(crStream* stream) const {
    stream->Write(sizeof(fData), fData);
}
