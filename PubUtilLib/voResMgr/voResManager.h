// voResManager: the engine's resource manager.
//
// It implements crResMgr, the interface that every Read and Write receives,
// and is the instance behind crgResMgr. It owns every registered page record
// (voRegistryPageNode), keyed by the page's sequence number, and through them
// the key records of the pages' objects; it reads a page's key index when a
// key of the page is first looked up, reads an object from its page when the
// object is first needed, turns key references and nested creatables into
// bytes and back, records reference requests and delivers them when their
// objects load, makes keys for objects created at run time and for clones,
// and owns the process-wide dispatcher.
//
// Its source files, one concern each: voResManager.cpp (start and stop),
// voResMgrRegistry.cpp (registering pages, finding pages and keys, run-time
// keys, clones, key counting), voResMgrStreams.cpp (key references and
// creatables on streams, reference requests), voResMgrReading.cpp (loading,
// unloading and reading objects) and voResMgrPaging.cpp (rooms and ages).
//
// What stays true:
//   - A page's keys count as loaded while any of its classes has a key in
//     use (IKeyReffed / IKeyUnreffed, reported by the key handles); the set
//     of such pages (fLoadedPages) changes only while no page iteration runs.
//   - A page's key lists never grow far beyond the keys they hold, nor all
//     together beyond what the page file could describe, whether the ids
//     come from the page's key index or from a key named at run time (a
//     peer's unknown clone): a key whose id lies beyond is dropped (index)
//     or given the next free id (run time).
//   - A key record is never deleted while a handle points at it: list keys
//     go with their list (or, when handles remain, later, with the last
//     handle); clones and keys registered nowhere go with their last handle
//     (voOwnerlessKeys).
//   - An object comes only from its own record: the record must be of the
//     key's class and must name the key, and it is read from a copy of its
//     bytes, so a damaged record can neither read into its neighbours nor
//     attach itself to another key.
//   - Loads requested while an object is read wait in fQueuedReads and run
//     after it, in request order, depth first; the reference requests of an
//     object are delivered once its queued loads are done, and only when the
//     object exists.
//   - The page of fixed keys (sequence number 0) is made by IInit and stays
//     until shutdown: a page file claiming that number is a conflict and
//     never takes its place.
//   - A room paged in is reported to the requester either way: its
//     reference request arrives with the scene node (kOnCreate), or, when
//     the page-in fails, with no object and the context kOnRemove, so that
//     nobody waits for a room that will not come.
//   - A held age keeps every key of its pages in use until its last holder
//     reference is dropped (or the manager shuts down).
//
// The loader thread uses the manager while it builds the engine, the main
// thread afterwards, never both at once. Key handles are the exception: both
// threads copy keys (the dispatcher's registrations hold them), so what the
// first and last handle of a key change (key-list use counts, loaded-type
// counts, the loaded set) is guarded by fKeyCountLock; the last page found
// is kept atomically, so that a read asks for its page without the lock.
// The page-list lock is a nesting count that protects iterations against
// changes made by the visited code.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/voFileName.h"
#include "crResMgr.h"
#include "vnKeyedObject/voKey.h"
#include "vnKeyedObject/voUoid.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class crStream;
class voDispatch;
class voKeyImp;
class voRegistryPageIterator;
class voRegistryPageNode;
class voResAgeHolder;
class voResManagerHelper;

class voResManager : public crResMgr {
public:
    using ProgressProc = std::function<void(const voKey&)>;

    // The client's data folder is "dat"; tools and tests name their own.
    explicit voResManager(const voFileName& dataPath = "dat");
    ~voResManager() override;

    // ---- crResMgr: objects ----
    bool Load(const voKey& objKey) override;
    bool Unload(const voKey& objKey) override;
    bool ReadObject(voKeyImp* key) override;

    // ---- crResMgr: keys ----
    voKey CloneKey(const voKey& objKey) override;
    voKey FindKey(const voUoid& uoid) override;
    voKey NewKey(const ST::string& name, crKeyedObject* object, const voLocation& loc,
                 const voLoadMask& mask = voLoadMask::kAlways) override;
    voKey NewKey(voUoid& newUoid, crKeyedObject* object) override;
    voKey ReRegister(const ST::string& name, const voUoid& uoid) override;

    // ---- crResMgr: reference requests ----
    bool AddViaNotify(const voKey& sentKey, voRefMsg* msg, voRefFlags::Type flags) override;
    bool AddViaNotify(voRefMsg* msg, voRefFlags::Type flags) override;
    bool SendRef(const voKey& key, voRefMsg* refMsg, voRefFlags::Type flags) override;
    bool SendRef(crKeyedObject* ko, voRefMsg* refMsg, voRefFlags::Type flags) override;

    // ---- crResMgr: streams ----
    voKey ReadKeyNotifyMe(crStream* stream, voRefMsg* retMsg, voRefFlags::Type flags) override;
    voKey ReadKey(crStream* stream) override;
    void WriteKey(crStream* stream, crKeyedObject* obj) override;
    void WriteKey(crStream* stream, const voKey& key) override;
    voCreatable* ReadCreatable(crStream* stream) override;
    void WriteCreatable(crStream* stream, voCreatable* cre) override;
    voCreatable* ReadCreatableVersion(crStream* stream) override;
    void WriteCreatableVersion(crStream* stream, voCreatable* cre) override;

    voDispatchBase* Dispatch() override;
    void BeginShutdown() override;

    // ---- Reading ----
    // Called with the key of every object read from a page, or never when
    // empty.
    void SetProgressBarProc(ProgressProc proc) { fProgressProc = std::move(proc); }
    // Read timing: one line per object read in "readtimings.log".
    void LogReadTimes(bool on) { fLogReadTimes = on; }

    // ---- The page registry ----
    voRegistryPageNode* FindPage(const voLocation& location);
    // Reads a page's key index unless the page is fully loaded or new.
    void LoadPageKeys(voRegistryPageNode* page);
    // Offer the pages whose keys count as loaded (only those of ageName
    // when it is not empty, compared with A-Z folded), or every registered
    // page in sequence-number order; never the page of fixed keys. False when
    // the iterator stopped.
    bool IteratePages(voRegistryPageIterator* iterator, const ST::string& ageName = {});
    bool IterateAllPages(voRegistryPageIterator* iterator);
    // The location of the page with these names (A-Z folded), or the invalid
    // location.
    voLocation FindLocation(const ST::string& age, const ST::string& page);
    // Registers a run-time key with the page of its location; false when it
    // could not be placed (it then belongs to no page).
    bool AddKey(voKeyImp* key);
    // The key of an identity, ignoring its clone ids; may read the page's key
    // index and hold it for about a second.
    voKey FindOriginalKey(const voUoid& uoid);

    // ---- Registering pages ----
    // Drops pages the filters refuse and pages that shared a sequence number.
    bool VerifyPages();
    // Registers one page file, replacing the page held for its sequence
    // number (tools that open single pages). Null (logged) for a file that
    // claims the fixed keys' number 0.
    voRegistryPageNode* AddSinglePage(const voFileName& path);
    // The inverse of AddSinglePage: unregisters the page read from that file
    // (the path compared as AddSinglePage was given it), so that the file
    // can be replaced. Its keys go as a replaced page's do: a key still held
    // is detached from the page, never deleted. False when no page came from
    // that file, or while pages are being iterated.
    bool RemoveSinglePage(const voFileName& path);
    // Registers a page that exists only in memory, so that objects made at
    // run time can get keys in it (the page writer's source). Null when the
    // sequence number is taken.
    voRegistryPageNode* CreatePage(const voLocation& location, const ST::string& age,
                                   const ST::string& page);
    const voFileName& GetDataPath() const { return fDataPath; }

    // ---- Paging rooms and ages ----
    // Reads the page's object of class objClassToRef (the scene node) with
    // everything it refers to, and hands refMsg (taken over) to it as an
    // active reference request. False when the page is not registered, not
    // valid, has no such object or the object cannot be read: refMsg is then
    // delivered to its receivers with no object and the context kOnRemove.
    bool PageInRoom(const voLocation& page, uint16_t objClassToRef, voRefMsg* refMsg);
    // Asks the client (kClient_KEY) to hold the age's keys, then to load as
    // held rooms the registered pages of the age that its description
    // ("{age}.age" in the data folder, plain or enciphered) lists. A missing
    // description or an age name that is not a plain file name gives an
    // empty room list.
    void PageInAge(const ST::string& age);
    // Holds every key of the age's pages (a second hold adds a reference);
    // DropAgeKeys releases one hold, and the keys with the last one.
    void LoadAgeKeys(const ST::string& age);
    void DropAgeKeys(const ST::string& age);
    // Visits the keys of every loaded page, the scene nodes' only unless
    // forceAll, so that classes whose keys nobody holds stop counting as
    // loaded.
    void IPageOutSceneNodes(bool forceAll);

    // ---- Inspection ----
    bool IsInited() const { return fInited; }
    // Holder references of a held age (0: not held); the name is compared
    // byte for byte.
    int32_t GetAgeHoldCount(const ST::string& age) const;
    bool IsPageInLoadedSet(const voRegistryPageNode* page) const;
    size_t GetNumRegisteredPages() const { return fAllPages.size(); }
    size_t GetNumConflictingPages() const { return fConflictingPages.size(); }

protected:
    // One object read from its page, with the stream of that page.
    bool IReadObject(voKeyImp* key, crStream* stream);

    void IKeyReffed(voKeyImp* key) override;
    void IKeyUnreffed(voKeyImp* key) override;
    bool IReset() override;
    bool IInit() override;
    void IShutdown() override;

private:
    // Pages whose keys count as loaded, in sequence-number order.
    struct PageOrder {
        bool operator()(const voRegistryPageNode* a, const voRegistryPageNode* b) const;
    };
    using PageSet = std::set<voRegistryPageNode*, PageOrder>;

    // The page-list lock (a nesting count).
    void ILockPages();
    void IUnlockPages();
    void IRebuildLoadedPages();
    // A page whose loaded-type count reached 0 leaves the loaded set, or
    // will when the outermost iteration ends.
    void IPageMayHaveUnloaded(voRegistryPageNode* page);
    // Takes a page record out of every set and map (the caller deletes it).
    void IForgetPage(voRegistryPageNode* page);

    // A key of a page: its localized variant, or by id, or by name.
    voKeyImp* IFindKeyInPage(const voUoid& uoid, voRegistryPageNode* page);
    // Classes whose keys are never cloned (and the fixed keys' page).
    static bool IKeepsOriginal(const voUoid& uoid);

    // One step of ReadObject: finds the key's page, opens its stream and
    // reads; page and openedStream tell the caller what to close.
    bool IReadOne(voKeyImp* key, voRegistryPageNode** page, bool* openedStream);
    // The object of one record, attached to key, or null (logged).
    crKeyedObject* IReadRecord(voKeyImp* key, crStream* stream);
    // The first shared object a loaded clone of key's original offers.
    crKeyedObject* IGetSharedObject(voKeyImp* key);
    // Delivers the reference requests waiting for key's object.
    void INotifyCreated(voKeyImp* key);
    // Tells the receivers of a page-in request that their room will not
    // come (no object, context kOnRemove).
    void IRefuseRoom(voRefMsg* refMsg);

    bool fInited = false;
    bool fReadingObject = false;
    std::vector<voKey> fQueuedReads; // loads requested during a read
    voFileName fDataPath;
    crRef<voDispatch> fDispatch;
    uint32_t fCurCloneID = 0; // the clone being read or made, 0 when none
    uint32_t fCurClonePlayerID = 0;
    uint32_t fCloningCounter = 0; // last clone id given
    ProgressProc fProgressProc;
    voResManagerHelper* fMyHelper = nullptr; // held by its fixed key
    bool fLogReadTimes = false;
    // Guards the key counting (see above); recursive because the counting
    // helpers call one another.
    mutable std::recursive_mutex fKeyCountLock;
    uint8_t fPageListLock = 0;
    bool fPagesNeedCleanup = false;
    std::map<uint32_t, std::unique_ptr<voRegistryPageNode>> fAllPages; // by sequence number
    PageSet fLoadedPages;
    std::set<voRegistryPageNode*> fConflictingPages;
    // Pages that collided with a registered one: not registered, owned here
    // until VerifyPages or shutdown drops them.
    std::vector<std::unique_ptr<voRegistryPageNode>> fUnregisteredPages;
    // The page FindPage found last; read without fKeyCountLock (see FindPage).
    std::atomic<voRegistryPageNode*> fLastFoundPage{nullptr};
    // Held ages by name (byte for byte); the table owns one reference on
    // each holder.
    std::map<std::string, voResAgeHolder*> fHeldAgeKeys;
};
