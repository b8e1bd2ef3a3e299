// Shared pieces of the feature-message tests: the process's test resource
// manager with one fixed key, expected record bytes that know it, and reading
// and writing a message's record.
#pragma once

#include "CoreLib/crStream.h"
#include "support/MessageCases.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "vnMessage/voMessage.h"

#include <cstdint>
#include <vector>

namespace featmsg {

// The installed manager and the key every test may use.
test::TestResMgr& Mgr();
const voKey& ItemKey(); // page 0x21, class 1, object id 1, "Shirt"

// Expected record bytes (support/RecordBytes.h) with a key reference to the
// fixed key.
class Bytes : public test::BasicBytes<Bytes> {
public:
    Bytes& Item() { return Key(0x21, 1, 1, "Shirt"); }
};

// The record a message writes (no class index).
inline std::vector<uint8_t> WriteOf(voMessage* msg, bool versioned = false) {
    return test::RecordOf(msg, &Mgr(), versioned);
}

// Reads bytes into msg (no class index) and tells whether all of them were
// used.
bool ReadInto(voMessage* msg, const std::vector<uint8_t>& bytes, bool versioned = false);

} // namespace featmsg
