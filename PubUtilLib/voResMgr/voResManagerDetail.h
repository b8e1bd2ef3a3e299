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

} // namespace voResManagerDetail
