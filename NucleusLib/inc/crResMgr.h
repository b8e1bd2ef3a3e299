// crResMgr: the abstract resource manager, and crgResMgr, the static access to
// the one process-wide instance.
//
// Every Read and Write of a streamed class receives a crResMgr: it turns key
// references and nested creatables into bytes and back, finds and makes keys,
// reads objects from their pages, records reference requests, and owns the
// process-wide dispatcher. The resource manager of the resource layer
// implements it; tests use small doubles.
//
// Keys, keyed objects, messages and the dispatcher reach the instance through
// crgResMgr, so it is installed before the first key is counted or message
// sent. crgResMgr holds one reference on the instance it was given.
//
// Record forms that every implementation keeps:
//   - key reference: u8 presence (1 set, 0 null; any non-zero reads as set),
//     then for a set key the unique-id record (voUoid::Write).
//   - creatable: u16 class index (0x8000 for none), then the object's record.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "vnKeyedObject/voUoid.h"

class crKeyedObject;
class crStream;
class voCreatable;
class voDispatchBase;
class voKeyImp;
class voRefMsg;

class crResMgr : public crRefCnt {
public:
    // Loading and unloading objects by key.
    virtual bool Load(const voKey& objKey) = 0;
    virtual bool Unload(const voKey& objKey) = 0;

    // Keys: a clone of a template key, the key of a unique id (null when none).
    virtual voKey CloneKey(const voKey& objKey) = 0;
    virtual voKey FindKey(const voUoid& uoid) = 0;

    // Reference requests. Each takes over the caller's reference on msg, also
    // when it fails. AddViaNotify records the request on the target key (the
    // form without a key takes the key of msg's referenced object); SendRef
    // also delivers it at once, straight to the receivers, when the object is
    // loaded.
    virtual bool AddViaNotify(const voKey& sentKey, voRefMsg* msg, voRefFlags::Type flags) = 0;
    virtual bool AddViaNotify(voRefMsg* msg, voRefFlags::Type flags) = 0;
    virtual bool SendRef(const voKey& key, voRefMsg* refMsg, voRefFlags::Type flags) = 0;
    virtual bool SendRef(crKeyedObject* ko, voRefMsg* refMsg, voRefFlags::Type flags) = 0;

    // Key references on streams. ReadKeyNotifyMe also sets up retMsg as a
    // reference request on the key read (or releases it for a null key).
    virtual voKey ReadKeyNotifyMe(crStream* stream, voRefMsg* retMsg, voRefFlags::Type flags) = 0;
    virtual voKey ReadKey(crStream* stream) = 0;
    virtual void WriteKey(crStream* stream, crKeyedObject* obj) = 0;
    virtual void WriteKey(crStream* stream, const voKey& key) = 0;

    // Nested creatables on streams. Readers return a new object whose one
    // reference the caller owns, or null.
    virtual voCreatable* ReadCreatable(crStream* stream) = 0;
    virtual void WriteCreatable(crStream* stream, voCreatable* cre) = 0;
    virtual voCreatable* ReadCreatableVersion(crStream* stream) = 0;
    virtual void WriteCreatableVersion(crStream* stream, voCreatable* cre) = 0;

    // New keys registered in the page of their location.
    virtual voKey NewKey(const ST::string& name, crKeyedObject* object, const voLocation& loc,
                         const voLoadMask& mask = voLoadMask::kAlways) = 0;
    virtual voKey NewKey(voUoid& newUoid, crKeyedObject* object) = 0;

    // The process-wide dispatcher, made when the manager starts.
    virtual voDispatchBase* Dispatch() = 0;

    virtual void BeginShutdown() {}

    virtual voKey ReRegister(const ST::string& name, const voUoid& uoid) = 0;

    // Reads the key's object from its page, attaches it and runs the key's
    // NotifyCreated; false (object left null) when that is not possible.
    virtual bool ReadObject(voKeyImp* key) = 0;

protected:
    friend class voKey;
    friend class voKeyImp;
    friend class crgResMgr;

    // A key record gained its first handle / lost its last. A clone's record
    // is deleted by IKeyUnreffed: callers do not touch it afterwards.
    virtual void IKeyReffed(voKeyImp* key) = 0;
    virtual void IKeyUnreffed(voKeyImp* key) = 0;

    // Start, reset and stop, run through crgResMgr.
    virtual bool IReset() = 0;
    virtual bool IInit() = 0;
    virtual void IShutdown() = 0;
};

// Static access to the process's resource manager.
class crgResMgr {
public:
    static crResMgr* ResMgr() { return fResMgr; }

    // Installs mgr (taking a reference) and starts it.
    static bool Init(crResMgr* mgr) {
        SetTheResMgr(mgr);
        return fResMgr ? fResMgr->IInit() : false;
    }
    static bool Reset() { return fResMgr ? fResMgr->IReset() : false; }
    // Stops the manager and lets it go.
    static void Shutdown() {
        if (fResMgr) {
            fResMgr->IShutdown();
            SetTheResMgr(nullptr);
        }
    }

    // Replaces the instance without starting or stopping anything.
    static void SetTheResMgr(crResMgr* mgr) {
        if (mgr)
            mgr->Ref();
        crResMgr* old = fResMgr;
        fResMgr = mgr;
        if (old)
            old->UnRef();
    }

    static voDispatchBase* Dispatch() { return fResMgr ? fResMgr->Dispatch() : nullptr; }

    static bool SendRef(const voKey& key, voRefMsg* refMsg, voRefFlags::Type flags) {
        return fResMgr->SendRef(key, refMsg, flags);
    }
    static bool SendRef(crKeyedObject* ko, voRefMsg* refMsg, voRefFlags::Type flags) {
        return fResMgr->SendRef(ko, refMsg, flags);
    }

private:
    inline static crResMgr* fResMgr = nullptr; // one reference held
};
