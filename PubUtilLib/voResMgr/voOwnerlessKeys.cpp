#include "voResMgr/voOwnerlessKeys.h"

#include "vnKeyedObject/voKeyImp.h"

#include <unordered_set>

namespace {

std::unordered_set<const voKeyImp*>& IAdopted() {
    static std::unordered_set<const voKeyImp*> adopted;
    return adopted;
}

// Records inside DeleteKey: handles they gain and lose meanwhile change
// nothing.
std::unordered_set<const voKeyImp*>& IDying() {
    static std::unordered_set<const voKeyImp*> dying;
    return dying;
}

} // namespace

void voOwnerlessKeys::Adopt(voKeyImp* key) {
    if (key)
        IAdopted().insert(key);
}

bool voOwnerlessKeys::ReleaseKey(voKeyImp* key) {
    if (IDying().count(key))
        return true;
    if (!IAdopted().count(key))
        return false;
    DeleteKey(key);
    return true;
}

void voOwnerlessKeys::DeleteKey(voKeyImp* key) {
    if (!key || IDying().count(key))
        return;
    IDying().insert(key);
    // The keys that asked for this key's object point at it; they must not
    // any more.
    key->IClearRefs();
    if (key->GetRefCount() != 0) {
        IAdopted().insert(key);
        IDying().erase(key);
        return;
    }
    IAdopted().erase(key);
    delete key;
    IDying().erase(key);
}

bool voOwnerlessKeys::IsAdopted(const voKeyImp* key) {
    return IAdopted().count(key) != 0;
}

bool voOwnerlessKeys::IsDying(const voKeyImp* key) {
    return IDying().count(key) != 0;
}

size_t voOwnerlessKeys::GetNumAdopted() {
    return IAdopted().size();
}
