#include "vnKeyedObject/voKey.h"

#include "crResMgr.h"
#include "vnKeyedObject/voKeyImp.h"

#include <utility>

voKey& voKey::operator=(const voKey& other) {
    if (fKeyData == other.fKeyData)
        return *this;
    // Read the new record first: dropping the old one may delete a clone
    // record that owns `other`.
    voKeyData* incoming = other.fKeyData;
    IDecRef();
    fKeyData = incoming;
    IIncRef();
    return *this;
}

voKey& voKey::operator=(voKey&& other) noexcept {
    voKey taken(std::move(other));
    std::swap(fKeyData, taken.fKeyData);
    return *this; // `taken` drops the old record
}

voKey& voKey::operator=(std::nullptr_t) {
    IDecRef();
    fKeyData = nullptr;
    return *this;
}

void voKey::IFirstHandle(voKeyData* data) {
    if (crResMgr* mgr = crgResMgr::ResMgr())
        mgr->IKeyReffed(static_cast<voKeyImp*>(data));
}

void voKey::ILastHandleGone(voKeyData* data) {
    // The manager may delete a clone's record here; nothing touches it
    // afterwards.
    if (crResMgr* mgr = crgResMgr::ResMgr())
        mgr->IKeyUnreffed(static_cast<voKeyImp*>(data));
}
