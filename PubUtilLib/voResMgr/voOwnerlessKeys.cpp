#include "voResMgr/voOwnerlessKeys.h"

#include "vnKeyedObject/voKeyImp.h"

#include <mutex>
#include <unordered_set>

namespace {

// Handles are released on the loader thread and the main thread alike, so
// the sets are changed under this lock; a record is never deleted while it
// is held (deleting one sends messages).
std::mutex& ILock() {
    static std::mutex lock;
    return lock;
}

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
    if (!key)
        return;
    const std::lock_guard<std::mutex> guard(ILock());
    IAdopted().insert(key);
}

bool voOwnerlessKeys::ReleaseKey(voKeyImp* key) {
    {
        const std::lock_guard<std::mutex> guard(ILock());
        if (IDying().count(key))
            return true;
        if (!IAdopted().count(key))
            return false;
    }
    DeleteKey(key);
    return true;
}

void voOwnerlessKeys::DeleteKey(voKeyImp* key) {
    if (!key)
        return;
    {
        const std::lock_guard<std::mutex> guard(ILock());
        if (!IDying().insert(key).second)
            return;
    }
    // The keys that asked for this key's object point at it; they must not
    // any more.
    key->IClearRefs();
    {
        const std::lock_guard<std::mutex> guard(ILock());
        if (key->GetRefCount() != 0) {
            IAdopted().insert(key);
            IDying().erase(key);
            return;
        }
        IAdopted().erase(key);
    }
    delete key;
    const std::lock_guard<std::mutex> guard(ILock());
    IDying().erase(key);
}

bool voOwnerlessKeys::IsAdopted(const voKeyImp* key) {
    const std::lock_guard<std::mutex> guard(ILock());
    return IAdopted().count(key) != 0;
}

bool voOwnerlessKeys::IsDying(const voKeyImp* key) {
    const std::lock_guard<std::mutex> guard(ILock());
    return IDying().count(key) != 0;
}

size_t voOwnerlessKeys::GetNumAdopted() {
    const std::lock_guard<std::mutex> guard(ILock());
    return IAdopted().size();
}
