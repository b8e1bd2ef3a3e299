// TestResMgr: the resource manager of tests for the layers below the
// resource layer (keys, messages, the dispatcher, scene objects, images ...).
//
// It keeps key records in memory instead of pages and owns a real dispatcher.
// Key references and nested creatables use the record forms every resource
// manager keeps (crResMgr.h). What it does beyond that, all of it in the way
// the real manager does:
//   - reference requests are recorded on the target key; an active request
//     loads its target at once unless fLoadOnRequest is cleared (tests that
//     load keys in an order of their own clear it); SendRef also delivers
//     straight to the receivers when the object is loaded;
//   - ReadObject makes a key's object with the maker registered for it
//     (SetMaker), or reads it from a page record (SetRecord) that names the
//     key, then announces it (NotifyCreated); keys without either stay empty;
//   - clones of keys, whose records go when their last handle does;
//   - counts of the first-handle / last-handle reports of every record and of
//     ReadObject calls.
// The manager owns every record it made until TearDown (run by shutdown),
// which unloads every object, newest first, drops the dispatcher's
// registrations and undelivered messages, and deletes the records: every key
// handle of a test must be gone by then.
//
// TestResMgrScope installs one for a scope, TestResMgrFixture (or
// BasicResMgrFixture for a subclass) for each test of a fixture.
#pragma once

#include "CoreLib/crStream.h"
#include "CoreLib/stString.h"
#include "crResMgr.h"
#include "support/RecordingReceiver.h"
#include "vnDispatch/voDispatch.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voRefMsg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace test {

// The record behind a key handle of a TestResMgr.
inline voKeyImp* Imp(const voKey& key) {
    return static_cast<voKeyImp*>(key.GetKeyData());
}

class TestResMgr : public crResMgr {
public:
    using Maker = std::function<crKeyedObject*()>;

    // Takes over the one reference of dispatch (a fresh voDispatch when null).
    explicit TestResMgr(voDispatch* dispatch = nullptr);
    ~TestResMgr() override;

    // ---- Keys ----

    // The page that keys of tests live on (sequence 33).
    static constexpr voLocation kTestLoc = voLocation::kNormalStartLoc;

    // A new record with the next object id (the number of records so far,
    // plus one).
    voKey AddKey(const ST::string& name, uint16_t classIdx = crKeyedObjectIDX,
                 const voLocation& loc = kTestLoc);
    // A new record with exactly this unique id.
    voKey AddKey(const voUoid& uoid);
    // A new record on the test page with object id 0, of the object's class
    // (0 without one). The object, when given, hands its first reference to
    // the key.
    voKey MakeKey(const ST::string& name, crKeyedObject* object = nullptr);

    // A loaded object of class T on a new key (AddKey); the key holds the
    // object's reference.
    template <class T = RecordingReceiver>
    T* AddLoaded(const ST::string& name, voKey* keyOut = nullptr) {
        voKey key = AddKey(name, T::Index());
        auto* obj = new T; // its one reference goes to the key
        obj->SetKey(key);
        if (keyOut)
            *keyOut = key;
        return obj;
    }

    // ---- Loading ----

    // How ReadObject makes the object of a key.
    void SetMaker(const voKey& key, Maker maker);
    // A maker of an empty object of a class through the factory, as a page
    // load makes one.
    static Maker FactoryMaker(uint16_t classIdx);
    // The page record ReadObject reads the key's object from: the object the
    // maker makes reads these bytes, which must name the key.
    void SetRecord(const voKey& key, std::vector<uint8_t> bytes, Maker maker);
    // Puts a freshly made object behind an existing key, as loading it from
    // its page would, and delivers the requests that waited for it.
    void Load(const voKey& key, crKeyedObject* object);

    // Destroys every loaded object, newest first, and keeps the key records,
    // as unloading a page does; objects can then be read again.
    virtual void UnloadAll();
    // Unloads everything, drops the dispatcher's registrations and
    // undelivered messages, and deletes every record. Shutdown runs it;
    // running it again does nothing more.
    void TearDown();

    // When true (the default), an active reference request loads its target.
    bool fLoadOnRequest = true;
    // The player id that clones are made for.
    uint32_t fLocalPlayerID = 7;

    // ---- What happened ----

    int Reffed(const voKeyData* rec) const { return ICount(fReffed, rec); }
    int Unreffed(const voKeyData* rec) const { return ICount(fUnreffed, rec); }
    int ReadCalls() const { return fReadCalls; }
    size_t NumLiveClones() const { return fClones.size(); }
    voDispatch* GetDispatch() const { return fDispatch.Get(); }

    // ---- crResMgr ----

    bool Load(const voKey& objKey) override;
    bool Unload(const voKey&) override { return false; }
    voKey CloneKey(const voKey& objKey) override;
    voKey FindKey(const voUoid& uoid) override;

    bool AddViaNotify(const voKey& sentKey, voRefMsg* msg, voRefFlags::Type flags) override;
    bool AddViaNotify(voRefMsg* msg, voRefFlags::Type flags) override;
    bool SendRef(const voKey& key, voRefMsg* refMsg, voRefFlags::Type flags) override;
    bool SendRef(crKeyedObject* ko, voRefMsg* refMsg, voRefFlags::Type flags) override;

    voKey ReadKeyNotifyMe(crStream* stream, voRefMsg* retMsg, voRefFlags::Type flags) override;
    voKey ReadKey(crStream* stream) override;
    void WriteKey(crStream* stream, crKeyedObject* obj) override;
    void WriteKey(crStream* stream, const voKey& key) override;

    voCreatable* ReadCreatable(crStream* stream) override;
    void WriteCreatable(crStream* stream, voCreatable* cre) override;
    voCreatable* ReadCreatableVersion(crStream* stream) override;
    void WriteCreatableVersion(crStream* stream, voCreatable* cre) override;

    voKey NewKey(const ST::string& name, crKeyedObject* object, const voLocation& loc,
                 const voLoadMask& mask) override;
    voKey NewKey(voUoid& newUoid, crKeyedObject* object) override;

    voDispatchBase* Dispatch() override { return fDispatch.Get(); }
    voKey ReRegister(const ST::string&, const voUoid& uoid) override { return FindKey(uoid); }
    bool ReadObject(voKeyImp* key) override;

protected:
    void IKeyReffed(voKeyImp* key) override { ++fReffed[key]; }
    void IKeyUnreffed(voKeyImp* key) override;
    bool IReset() override { return true; }
    bool IInit() override { return true; }
    void IShutdown() override { TearDown(); }

    // The records in the order they were made.
    const std::vector<std::unique_ptr<voKeyImp>>& Records() const { return fRecords; }

private:
    struct PageEntry {
        Maker fMaker;
        bool fHasRecord = false;
        std::vector<uint8_t> fRecord;
    };

    static int ICount(const std::map<const voKeyData*, int>& counts, const voKeyData* rec);
    void IDeleteClones();

    crRef<voDispatch> fDispatch;
    std::vector<std::unique_ptr<voKeyImp>> fRecords; // kept until TearDown
    std::vector<voKeyImp*> fClones;                  // live clone records, owned
    std::map<voKeyImp*, PageEntry> fPage;            // how each key's object is read
    std::map<const voKeyData*, int> fReffed;
    std::map<const voKeyData*, int> fUnreffed;
    int fReadCalls = 0;
    int fCloneCounter = 0;
    bool fTearingDown = false; // clone records are deleted by TearDown itself
};

// Installs a fresh TestResMgr as the process's manager for its lifetime and
// shuts it down at the end. Declare it before any key handle it must outlive.
class TestResMgrScope {
public:
    TestResMgrScope();
    ~TestResMgrScope();
    TestResMgrScope(const TestResMgrScope&) = delete;
    TestResMgrScope& operator=(const TestResMgrScope&) = delete;

    TestResMgr& operator*() const { return *fMgr; }
    TestResMgr* operator->() const { return fMgr.Get(); }
    TestResMgr* Get() const { return fMgr.Get(); }

private:
    crRef<TestResMgr> fMgr;
};

// Installs a fresh manager of class Mgr (a TestResMgr) as the process's
// manager for each test and shuts it down afterwards, checking that no
// RecordingReceiver outlived it or was deleted twice.
template <class Mgr>
class BasicResMgrFixture : public testing::Test {
protected:
    void SetUp() override {
        fLiveAtStart = RecordingReceiver::gLive;
        fMgr = new Mgr;
        crgResMgr::Init(fMgr);
        fMgr->UnRef(); // crgResMgr holds it now
    }
    void TearDown() override {
        crgResMgr::Shutdown();
        fMgr = nullptr;
        EXPECT_EQ(RecordingReceiver::gLive, fLiveAtStart) << "test objects leaked or deleted twice";
    }

    Mgr* fMgr = nullptr;
    int fLiveAtStart = 0;
};

class TestResMgrFixture : public BasicResMgrFixture<TestResMgr> {};

} // namespace test
