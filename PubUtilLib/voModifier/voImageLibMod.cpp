/*
 * Keeps a list of image slots in step with reference messages. Read sizes the list and requests
 * each key with a message that carries its slot number; MsgReceive uses that number to fill or
 * clear the slot. The lookups and Write see just what MsgReceive has stored, so their results
 * change as images come and go.
 */
#include "voModifier/voImageLibMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voGImage/voBitmap.h"
#include "voStatusLog/voStatusLog.h"

namespace {
// A key in a record takes at least its presence byte.
constexpr uint32_t kMinKeyBytes = 1;
// A reference message names its slot with a 32-bit index; a slot list is
// grown to it only within this bound, so that a stray index cannot make the
// list gigabytes long.
constexpr int32_t kMaxSlots = 1 << 16;
} // namespace

bool voImageLibMod::MsgReceive(voMessage* msg) {
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        const int32_t which = ref->GetWhich();
        const uint8_t context = ref->GetContext();
        if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
            // An index out of range is consumed here without touching the list.
            if (which < 0 || which >= kMaxSlots)
                return true;
            const auto slot = static_cast<size_t>(which);
            // An index past the end grows the list with null slots: index 5 on three slots gives
            // six, with 3 and 4 left null.
            if (slot >= fImages.size())
                fImages.resize(slot + 1, nullptr);
            fImages[slot] = voBitmap::ConvertNoRef(ref->GetRef());
        } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
            // Removal never grows the list; the slot stays in place as null so that later slots
            // keep their numbers.
            if (which >= 0 && static_cast<size_t>(which) < fImages.size())
                fImages[static_cast<size_t>(which)] = nullptr;
        }
        return true;
    }
    return voModifier::MsgReceive(msg);
}

voBitmap* voImageLibMod::GetImage(const ST::string& name) const {
    for (voBitmap* image : fImages) {
        if (image && image->GetKey() && image->GetKey()->GetName() == name)
            return image;
    }
    return nullptr;
}

std::vector<ST::string> voImageLibMod::GetImageNames() const {
    std::vector<ST::string> names;
    for (voBitmap* image : fImages) {
        if (image && image->GetKey())
            names.push_back(image->GetKey()->GetName());
    }
    return names;
}

void voImageLibMod::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);

    fImages.clear();
    crCheckedReader in(stream);
    uint32_t count = 0;
    if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
        voStatusLog::RefuseRecord("voImageLibMod", "image count larger than the record");
        return;
    }
    // The slots exist before the first request, so GetNumImages gives the record's count even
    // while images are still missing.
    fImages.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        mgr->ReadKeyNotifyMe(
            stream,
            new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, static_cast<int32_t>(i), kRefImage),
            voRefFlags::kActiveRef);
    }
}

void voImageLibMod::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fImages.size()));
    // An empty slot is written as a null key, which keeps the count true and the later images in
    // their slots.
    for (voBitmap* image : fImages)
        mgr->WriteKey(stream, image ? image->GetKey() : voKey());
}
