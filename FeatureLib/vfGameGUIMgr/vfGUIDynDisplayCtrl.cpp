/*
 * Loads three lists of keys and fills three matching lists of pointers as the objects arrive. Read
 * sizes a pointer list, then asks for each key with a message that carries the list's type and the
 * entry's index; MsgReceive uses both to put the object in its slot or to null the slot. Write
 * puts out the keys, so its result does not depend on what has loaded.
 */
#include "vfGameGUIMgr/vfGUIDynDisplayCtrl.h"

#include "CoreLib/crCheckedReader.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUIRecord.h"
#include "vnMessage/voRefMsg.h"
#include "voGImage/voDynamicTextMap.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

namespace {

// One list: u32 count, then the keys with a reference request each.
bool ReadRefList(crStream* stream, crResMgr* mgr, const voKey& self, int8_t type,
                 std::vector<voKey>* keys) {
    crCheckedReader in(stream);
    uint32_t count = 0;
    // At least one byte is required per key, so a corrupt count is refused before assign allocates
    // for it.
    if (!in.LE32(&count) || !in.Fits(count, 1))
        return false;
    keys->assign(count, voKey());
    // The key reader tells a reference it could not read through the
    // stream's state, so each key is checked after it is read.
    for (uint32_t i = 0; i < count; ++i) {
        (*keys)[i] = mgr->ReadKeyNotifyMe(
            stream, new voGenRefMsg(self, voRefMsg::kOnCreate, static_cast<int32_t>(i), type),
            voRefFlags::kActiveRef);
        if (!vfGUIKeyRefFits(stream))
            return false;
    }
    return true;
}

// An index outside the list is ignored, so a reference that arrives after its list was emptied or
// shortened writes nothing. A null obj clears the entry.
template <class T>
void SetEntry(std::vector<T*>& list, int32_t which, T* obj) {
    if (which >= 0 && static_cast<size_t>(which) < list.size())
        list[static_cast<size_t>(which)] = obj;
}

} // namespace

void vfGUIDynDisplayCtrl::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadControlRecord(stream, mgr))
        return;
    fTextMaps.clear();
    fLayers.clear();
    fMaterials.clear();
    fTextMapKeys.clear();
    fLayerKeys.clear();
    fMaterialKeys.clear();
    // Each list is sized before its keys are read: an object already loaded
    // arrives while its key is read.
    crCheckedReader in(stream);
    // Peeks at the count and puts the stream back, because ReadRefList reads the same count again.
    // A count that does not fit leaves the list empty, and ReadRefList then refuses it.
    const auto sizeNext = [&](auto& list) {
        const uint32_t at = stream->GetPosition();
        uint32_t count = 0;
        if (in.LE32(&count) && in.Fits(count, 1))
            list.assign(count, nullptr);
        stream->SetPosition(at);
    };
    sizeNext(fTextMaps);
    if (!ReadRefList(stream, mgr, GetKey(), kRefTextMap, &fTextMapKeys)) {
        voStatusLog::RefuseRecord(ClassName(), "text maps cut short");
        return;
    }
    sizeNext(fLayers);
    if (!ReadRefList(stream, mgr, GetKey(), kRefLayer, &fLayerKeys)) {
        voStatusLog::RefuseRecord(ClassName(), "layers cut short");
        return;
    }
    sizeNext(fMaterials);
    if (!ReadRefList(stream, mgr, GetKey(), kRefMaterial, &fMaterialKeys))
        voStatusLog::RefuseRecord(ClassName(), "materials cut short");
}

void vfGUIDynDisplayCtrl::Write(crStream* stream, crResMgr* mgr) {
    vfGUIControlMod::Write(stream, mgr);
    vfGUIWriteKeyList(stream, mgr, fTextMapKeys);
    vfGUIWriteKeyList(stream, mgr, fLayerKeys);
    vfGUIWriteKeyList(stream, mgr, fMaterialKeys);
}

bool vfGUIDynDisplayCtrl::MsgReceive(voMessage* msg) {
    auto* ref = voGenRefMsg::ConvertNoRef(msg);
    if (ref && ref->GetType() >= kRefTextMap && ref->GetType() <= kRefMaterial) {
        // Created, requested and replaced references fill the entry; with none of these bits obj
        // is null and the borrowed pointer is dropped.
        const bool set = (ref->GetContext() &
                          (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) != 0;
        crKeyedObject* obj = set ? ref->GetRef() : nullptr;
        switch (ref->GetType()) {
        case kRefTextMap:
            SetEntry(fTextMaps, ref->GetWhich(), voDynamicTextMap::ConvertNoRef(obj));
            break;
        case kRefLayer:
            SetEntry(fLayers, ref->GetWhich(), voLayerInterface::ConvertNoRef(obj));
            break;
        // The range test above leaves only kRefMaterial here.
        default:
            SetEntry(fMaterials, ref->GetWhich(), crGMaterial::ConvertNoRef(obj));
            break;
        }
        return true;
    }
    return vfGUIControlMod::MsgReceive(msg);
}
