/*
 * Stores key pointers in slots at object id minus 1, with a name index beside them. AddKey and
 * IPlaceKey each fill a slot and then call IIndexName, which does nothing until the first FindKey
 * has built the index. AddKey also counts a use, which SetKeyUnused can later take off, while
 * IPlaceKey counts none.
 */
#include "voResMgr/voRegistryKeyList.h"

#include "CoreLib/crAscii.h"
#include "vnKeyedObject/voKeyImp.h"
#include "voResMgr/voOwnerlessKeys.h"

#include <algorithm>

voRegistryKeyList::~voRegistryKeyList() {
    // The members are emptied before the first key is deleted, so a call that comes back into this
    // list finds no pointer to a deleted key.
    std::vector<voKeyImp*> keys = std::move(fKeys);
    fKeys.clear();
    fByName.clear();
    fByNameBuilt = false;
    for (voKeyImp* key : keys) {
        if (!key)
            continue;
        if (key->GetRefCount() == 0 && !key->ObjectIsLoaded())
            voOwnerlessKeys::DeleteKey(key);
        else
            voOwnerlessKeys::Adopt(key);
    }
}

std::string voRegistryKeyList::IFold(const ST::string& name) {
    std::string folded(name.view());
    // Stored and requested names both pass through here, so "Door" and "DOOR" share one index
    // entry.
    for (char& c : folded)
        c = crAscii::ToLower(c);
    return folded;
}

voKeyImp* voRegistryKeyList::FindKey(const ST::string& keyName) const {
    if (!fByNameBuilt) {
        fByName.clear();
        fByName.reserve(fNumKeys);
        // Walking in id order and keeping the first index of a name leaves
        // each name at its lowest entry.
        for (size_t i = 0; i < fKeys.size(); ++i) {
            if (fKeys[i])
                fByName.try_emplace(IFold(fKeys[i]->GetUoid().GetObjectName()), i);
        }
        fByNameBuilt = true;
    }
    auto it = fByName.find(IFold(keyName));
    return it == fByName.end() || it->second >= fKeys.size() ? nullptr : fKeys[it->second];
}

void voRegistryKeyList::IIndexName(const voKeyImp* key, size_t index) {
    if (!fByNameBuilt)
        return;
    // A key placed below an entry of the same name (ids need not arrive in
    // order) becomes the first of that name.
    auto [it, added] = fByName.try_emplace(IFold(key->GetUoid().GetObjectName()), index);
    // With "Foo" indexed at 7, placing "foo" at 2 moves the entry to 2, and placing it at 9
    // changes nothing.
    if (!added && index < it->second)
        it->second = index;
}

voKeyImp* voRegistryKeyList::GetKeyByID(uint32_t objectID) const {
    // Id 0 must be refused first, since subtracting 1 would wrap to a huge index.
    if (objectID == 0 || objectID > fKeys.size())
        return nullptr;
    return fKeys[objectID - 1];
}

bool voRegistryKeyList::HasKey(const voKeyImp* key) const {
    if (!key)
        return false;
    if (GetKeyByID(key->GetUoid().GetObjectID()) == key)
        return true;
    // A key whose id was changed after it was placed (fixed keys drop theirs).
    return std::find(fKeys.begin(), fKeys.end(), key) != fKeys.end();
}

bool voRegistryKeyList::IterateKeys(voRegistryKeyIterator* iterator) {
    // A counter rather than a flag keeps the list locked until the outermost of nested visits
    // ends.
    ++fLocked;
    for (size_t i = 0; i < fKeys.size(); ++i) {
        voKeyImp* key = fKeys[i];
        if (!key)
            continue;
        const voKey held(key); // counts as a use during the call
        if (!iterator->EatKey(held)) {
            --fLocked;
            return false;
        }
    }
    --fLocked;
    return true;
}

bool voRegistryKeyList::AddKey(voKeyImp* key, uint64_t maxEntries, LoadStatus* status) {
    *status = kNoChange;
    if (fLocked != 0)
        return false;

    const bool wasEmpty = fKeys.empty();
    const uint32_t id = key->GetUoid().GetObjectID();
    // With 5 slots and maxEntries 1032, id 3 goes into its slot if that is empty, id 1032 grows
    // the list, and id 1033 is appended as id 6.
    const bool fitsAtID =
        id != 0 && (id <= fKeys.size() ? fKeys[id - 1] == nullptr : id <= maxEntries);
    if (fitsAtID) {
        if (fKeys.size() < id)
            fKeys.resize(id, nullptr);
        fKeys[id - 1] = key;
        IIndexName(key, id - 1);
    } else {
        fKeys.push_back(key);
        // Read after the push, the size equals the new index plus 1, which is the id GetKeyByID
        // expects.
        key->SetObjectID(static_cast<uint32_t>(fKeys.size()));
        IIndexName(key, fKeys.size() - 1);
    }
    ++fNumKeys;
    ++fReffedKeys;
    if (wasEmpty)
        *status = kTypeLoaded;
    return true;
}

bool voRegistryKeyList::IPlaceKey(voKeyImp* key, uint64_t maxEntries) {
    const uint32_t id = key->GetUoid().GetObjectID();
    if (id == 0 || (id > fKeys.size() && id > maxEntries))
        return false;
    if (fKeys.size() < id)
        fKeys.resize(id, nullptr);
    // Slots added by the resize are null, so a refusal here means the list did not grow.
    if (fKeys[id - 1])
        return false;
    fKeys[id - 1] = key;
    IIndexName(key, id - 1);
    ++fNumKeys;
    return true;
}

voRegistryKeyList::LoadStatus voRegistryKeyList::SetKeyUnused() {
    // Stopping at 0 keeps the unsigned count from wrapping.
    if (fReffedKeys == 0)
        return kNoChange;
    return --fReffedKeys == 0 ? kTypeUnloaded : kNoChange;
}
