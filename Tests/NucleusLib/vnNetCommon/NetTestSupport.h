// Test support for the network-common tests.
//
// ReadView: a read-only view of given bytes, which throws on any read past
// its end, so that a reader that does not check what is left fails loudly.
// The network application double is the shared one (support/NetAppDouble.h).
#pragma once

#include "CoreLib/crStream.h"

#include <cstdint>
#include <vector>

namespace nettest {

class ReadView {
public:
    explicit ReadView(std::vector<uint8_t> bytes)
        : fBytes(std::move(bytes)), fStream(static_cast<int>(fBytes.size()), fBytes.data()) {}
    crStream* operator->() { return &fStream; }
    crStream* Get() { return &fStream; }

private:
    std::vector<uint8_t> fBytes;
    crReadOnlyStream fStream;
};

} // namespace nettest
