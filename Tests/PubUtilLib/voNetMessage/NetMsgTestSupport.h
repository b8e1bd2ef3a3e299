// Small helpers of the net message tests: poking a message into bytes and
// peeking bytes into a message through a read-only view over exactly those
// bytes, as the receiving path does.
#pragma once

#include "CoreLib/crStream.h"
#include "support/RecordBytes.h"
#include "vnFactory/voFactory.h"
#include "voNetMessage/voNetMessage.h"

#include <cstdint>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

// The poke form with options.
inline Bytes Poke(voNetMessage& msg, uint32_t options = 0) {
    crRAMStream out;
    msg.PokeBuffer(&out, options);
    return StreamBytes(out);
}

// PeekBuffer's result over exactly these bytes.
inline int Peek(voNetMessage& msg, const Bytes& bytes, uint32_t options = 0) {
    crReadOnlyStream in(static_cast<int>(bytes.size()), bytes.data());
    return msg.PeekBuffer(&in, options);
}

// The versioned form.
inline Bytes WriteVer(voNetMessage& msg, crResMgr* mgr = nullptr) {
    crRAMStream out;
    msg.WriteVersion(&out, mgr);
    return StreamBytes(out);
}

inline void ReadVer(voNetMessage& msg, const Bytes& bytes, crResMgr* mgr = nullptr) {
    crReadOnlyStream in(static_cast<int>(bytes.size()), bytes.data());
    msg.ReadVersion(&in, mgr);
}

// A new object of the class by its index, as a counted handle; null for an
// abstract class or one the factory does not know.
inline crRef<voNetMessage> Make(uint16_t index) {
    voCreatable* cre = voFactory::Create(index);
    voNetMessage* msg = voNetMessage::ConvertNoRef(cre);
    if (!msg && cre)
        cre->UnRef();
    return crRef<voNetMessage>(msg, crStealRef);
}

} // namespace test
