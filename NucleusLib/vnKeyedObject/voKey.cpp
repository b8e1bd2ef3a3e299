#include "vnKeyedObject/voKey.h"

#include "crResMgr.h"
#include "vnKeyedObject/voKeyImp.h"

#include <utility>

voKey::voKey(voKeyData* data) : fKeyData(data) {
    IIncRef();
}

voKey::voKey(const voKey& other) : fKeyData(other.fKeyData) {
    IIncRef();
}

voKey::~voKey() {
    IDecRef();
}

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

void voKey::IIncRef() {
    if (!fKeyData)
        return;
    if (fKeyData->fRefCount.fetch_add(1, std::memory_order_relaxed) == 0) {
        if (crResMgr* mgr = crgResMgr::ResMgr())
            mgr->IKeyReffed(static_cast<voKeyImp*>(fKeyData));
    }
}

void voKey::IDecRef() {
    voKeyData* data = fKeyData;
    if (!data)
        return;
    // Never below zero: a count already at zero is left alone.
    uint32_t count = data->fRefCount.load(std::memory_order_relaxed);
    do {
        if (count == 0)
            return;
    } while (!data->fRefCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
    if (count == 1) {
        // The manager may delete a clone's record here; nothing touches it
        // afterwards.
        if (crResMgr* mgr = crgResMgr::ResMgr())
            mgr->IKeyUnreffed(static_cast<voKeyImp*>(data));
    }
}
