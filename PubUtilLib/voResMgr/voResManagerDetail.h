// Internals shared by the source files of voResManager; not for other code.
#pragma once

#include "vnKeyedObject/voKey.h"
#include "vnKeyedObject/voKeyImp.h"

#include <cstdint>

namespace voResManagerDetail {

inline voKeyImp* IImp(const voKey& key) {
    return static_cast<voKeyImp*>(key.GetKeyData());
}

// A steady clock in nanoseconds, for the read timing.
uint64_t INowNanos();

// Records being read on this thread. A page record starts a count of its
// own (an object it loads on the way is another record, refused on its
// own); a creatable record counts one more than the record it is nested
// in. A record that fails is dropped together with every record it is
// nested in, and only the outermost writes the refusal line.
class IRecordDepth {
public:
    explicit IRecordDepth(bool startsCount);
    ~IRecordDepth();
    IRecordDepth(const IRecordDepth&) = delete;
    IRecordDepth& operator=(const IRecordDepth&) = delete;

    bool Outermost() const;

private:
    int fSaved; // the count this record interrupted, given back at its end
};

// The refusal of a record holding a key reference that cannot be read.
inline constexpr const char* kUnreadableKey = "a key reference in it cannot be read";

} // namespace voResManagerDetail
