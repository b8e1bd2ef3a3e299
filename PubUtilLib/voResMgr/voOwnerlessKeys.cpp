#include "voResMgr/voOwnerlessKeys.h"

#include "vnKeyedObject/voKeyImp.h"

#include <mutex>

namespace {

// Handles are released on the loader thread and the main thread alike, so
// the records' states and the count are changed under this lock; a record
// is never deleted while it is held (deleting one sends messages).
std::mutex& ILock() {
    static std::mutex lock;
    return lock;
}

// A record's state is kept on the record itself (no set to search on every
// handle taken or dropped). kDying: inside DeleteKey, so handles it gains
// and loses meanwhile change nothing.
enum : uint8_t { kNotOurs = 0, kAdopted = 1, kDying = 2 };

size_t gNumAdopted = 0;

// Under the lock.
void ISetState(voKeyImp* key, uint8_t state) {
    if (key->GetOwnerlessState() == kAdopted)
        --gNumAdopted;
    if (state == kAdopted)
        ++gNumAdopted;
    key->SetOwnerlessState(state);
}

} // namespace

void voOwnerlessKeys::Adopt(voKeyImp* key) {
    if (!key)
        return;
    const std::lock_guard<std::mutex> guard(ILock());
    if (key->GetOwnerlessState() == kNotOurs)
        ISetState(key, kAdopted);
}

bool voOwnerlessKeys::ReleaseKey(voKeyImp* key) {
    // A record of a key list (nearly every record) is never ours: its last
    // handle takes no lock here.
    if (key->GetOwnerlessState() == kNotOurs)
        return false;
    {
        const std::lock_guard<std::mutex> guard(ILock());
        const uint8_t state = key->GetOwnerlessState();
        if (state == kDying)
            return true;
        if (state != kAdopted)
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
        if (key->GetOwnerlessState() == kDying)
            return;
        ISetState(key, kDying);
    }
    // The references this key's object asked for go first (the keys they
    // name point back at it); the keys that asked for this one forget it
    // when the record goes and its requests with it.
    key->IClearRefs();
    {
        const std::lock_guard<std::mutex> guard(ILock());
        if (key->GetRefCount() != 0) {
            ISetState(key, kAdopted);
            return;
        }
    }
    // The record stays marked dying until it is gone: handles taken and
    // dropped by its destructor change nothing.
    delete key;
}

// The state is read without the lock (it is set under it, atomically): a
// record's first handle asks this of every record, and an answer taken under
// the lock could change as soon as the lock goes all the same.
bool voOwnerlessKeys::IsAdopted(const voKeyImp* key) {
    return key->GetOwnerlessState() == kAdopted;
}

bool voOwnerlessKeys::IsOurs(const voKeyImp* key) {
    return key->GetOwnerlessState() != kNotOurs;
}

size_t voOwnerlessKeys::GetNumAdopted() {
    const std::lock_guard<std::mutex> guard(ILock());
    return gNumAdopted;
}
