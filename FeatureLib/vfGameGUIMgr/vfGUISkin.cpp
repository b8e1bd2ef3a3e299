/*
 * Reads and writes a skin's margins, rectangle table and texture key, and follows the texture
 * through reference messages. Read stores the key and asks for the image; the pointer itself is
 * set in MsgReceive, so a skin can be fully read while GetTexture still gives null. Pointer and
 * key are kept apart so that Write can name a texture that is not loaded.
 */
#include "vfGameGUIMgr/vfGUISkin.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUIRecord.h"
#include "vnMessage/voRefMsg.h"
#include "voGImage/voMipmap.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// One stored rectangle: four u16 values.
constexpr uint32_t kRectBytes = 8;

} // namespace

vfGUISkin::~vfGUISkin() {
    // The key gives up the texture's reference with the object's others.
    fTexture = nullptr;
}

void vfGUISkin::Read(crStream* stream, crResMgr* mgr) {
    // The base Read returns nothing, so a refusal inside it shows only as a change in this
    // thread's refusal count.
    const uint32_t refusals = voStatusLog::RefusalsOnThisThread();
    crKeyedObject::Read(stream, mgr);
    if (voStatusLog::RefusalsOnThisThread() != refusals)
        return;
    const auto refuse = [this](const ST::string& why) {
        voStatusLog::RefuseRecord(ClassName(), why);
    };
    if (!vfGUIKeyRefFits(stream))
        return refuse("own key cut short");
    crCheckedReader in(stream);
    uint16_t itemMargin = 0, borderMargin = 0;
    uint32_t count = 0;
    if (!in.LE16(&itemMargin) || !in.LE16(&borderMargin) || !in.LE32(&count))
        return refuse("margins or element count cut short");
    // Checked before any member changes, so a refusal up to here leaves margins and elements as
    // they were. A count of 3 needs 24 bytes; once they are known to be there, the reads in the
    // loop need no check of their own.
    if (!in.Fits(count, kRectBytes))
        return refuse(ST::format("{} elements past the bytes left", count));
    fItemMargin = itemMargin;
    fBorderMargin = borderMargin;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t v[4] = {};
        for (uint16_t& value : v)
            in.LE16(&value);
        // The table holds fourteen; the written form never holds more, and
        // what lies past them is skipped so the texture key still reads.
        if (i < kNumElements)
            fElements[i] = vfSRect{v[0], v[1], v[2], v[3]};
    }
    // Clears what an earlier read or SetElement left: with a count of 12, elements 12 and 13
    // become empty.
    for (uint32_t i = count; i < kNumElements; ++i)
        fElements[i].Empty();
    fTextureKey =
        mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefMipmap),
                             voRefFlags::kActiveRef);
    if (!vfGUIKeyRefFits(stream))
        return refuse("texture key cut short");
}

void vfGUISkin::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    stream->WriteLE16(fItemMargin);
    stream->WriteLE16(fBorderMargin);
    stream->WriteLE32(kNumElements);
    for (const vfSRect& r : fElements) {
        stream->WriteLE16(r.fX);
        stream->WriteLE16(r.fY);
        stream->WriteLE16(r.fWidth);
        stream->WriteLE16(r.fHeight);
    }
    // A loaded texture's own key goes first; the stored key serves while no image is present.
    if (fTexture)
        mgr->WriteKey(stream, static_cast<crKeyedObject*>(fTexture));
    else
        mgr->WriteKey(stream, fTextureKey);
}

bool vfGUISkin::MsgReceive(voMessage* msg) {
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (voRefMsg::IsLoadContext(ref->GetContext())) {
            fTexture = voMipmap::ConvertNoRef(ref->GetRef());
            if (fTexture)
                fTextureKey = fTexture->GetKey();
        } else {
            // fTextureKey is left alone, so the skin still writes the name of a texture that has
            // gone. SetTexture(nullptr) differs: it forgets the key too.
            fTexture = nullptr;
        }
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}

void vfGUISkin::SetTexture(voMipmap* texture) {
    fTexture = texture;
    fTextureKey = texture ? texture->GetKey() : voKey();
}

const vfSRect& vfGUISkin::GetElement(uint32_t which) const {
    // Static because a reference is returned, which must stay valid after the call.
    static const vfSRect kEmpty{};
    return which < kNumElements ? fElements[which] : kEmpty;
}

void vfGUISkin::SetElement(uint32_t which, uint16_t x, uint16_t y, uint16_t width,
                           uint16_t height) {
    if (which < kNumElements)
        fElements[which] = vfSRect{x, y, width, height};
}
