// Camera records from a page: the first byte chooses a camera brain, a
// camera modifier, a fixed, circle, avatar or first-person brain (by its
// remainder after division by 6), the rest is the record, own key first, read
// through the resource manager's creatable reader as a page load reads it.
// The camera's record carries counted transition rules, stored messages and
// field-of-view key frames. A record that reads is written back.
#include "FuzzSupport.h"

#include "vfCamera/voCameraBrain1.h"
#include "vfCamera/voCameraBrain1_Avatar.h"
#include "vfCamera/voCameraBrain1_Fixed.h"
#include "vfCamera/voCameraModifier1.h"
#include "voResMgr/voResManager.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static const uint16_t kIndices[] = {
        voCameraBrain1::Index(),        voCameraModifier1::Index(),
        voCameraBrain1_Fixed::Index(),  voCameraBrain1_Circle::Index(),
        voCameraBrain1_Avatar::Index(), voCameraBrain1_FirstPerson::Index()};
    const uint16_t index = kIndices[data[0] % 6];
    std::vector<uint8_t> record;
    record.reserve(size + 1);
    record.push_back(static_cast<uint8_t>(index & 0xFF));
    record.push_back(static_cast<uint8_t>(index >> 8));
    record.insert(record.end(), data + 1, data + size);

    voResManager* mgr = fuzz::StartResManager();
    auto stream = fuzz::StreamOf(record.data(), record.size());
    if (voCreatable* cre = mgr->ReadCreatable(stream.get())) {
        crRAMStream out;
        mgr->WriteCreatable(&out, cre);
        cre->UnRef();
    }
    fuzz::StopResManager();
    return 0;
}
