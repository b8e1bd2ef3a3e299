// voRegistryKeyList: the keys of one class within one resource page, and the
// iterator bases of the page registry.
//
// The list owns the key records of its page's objects of one class, indexed
// by object id minus 1 (entries may be empty where no key has that id), so a
// lookup by id is one index operation. It counts how many of its keys are in
// use (fReffedKeys: first handle in, last handle out, as the resource manager
// reports them); a page counts a class as loaded while that count has not
// dropped back to 0. While an iteration runs the list refuses new keys.
//
// Ids come from outside (a page's key index, a key named by a peer), so a
// list never grows to an id far beyond the keys it holds: the entries stay
// within MaxEntriesFor(number of keys), and the page bounds the total of all
// its lists by what its file can describe.
//
// Names are found through an index from the folded name (A-Z to a-z) to the
// lowest entry holding it, so a lookup stays the first key in id order with
// that name. Keys keep their names while they are in a list (a clashing key
// is renamed before it is added) and entries are only ever filled, never
// emptied, so the index only grows with the list. It is built on the first
// lookup by name: reading a page's objects finds keys by id alone and pays
// nothing for it.
//
// Destroying the list deletes each key that no handle points at and whose
// object is not loaded; any other key is handed to voOwnerlessKeys, which
// deletes it when its last handle goes.
#pragma once

#include "CoreLib/stString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class voKey;
class voKeyImp;
class voRegistryPageNode;

// Visits keys; EatKey gives false to stop the visit.
class voRegistryKeyIterator {
public:
    virtual ~voRegistryKeyIterator() = default;
    virtual bool EatKey(const voKey& key) = 0;
};

// Visits page records; EatPage gives false to stop the visit.
class voRegistryPageIterator {
public:
    virtual ~voRegistryPageIterator() = default;
    virtual bool EatPage(voRegistryPageNode* page) = 0;
};

class voRegistryKeyList {
public:
    // Result of adding or releasing a key.
    enum LoadStatus { kNoChange, kTypeLoaded, kTypeUnloaded };

    explicit voRegistryKeyList(uint16_t classType) : fClassType(classType) {}
    ~voRegistryKeyList();
    voRegistryKeyList(const voRegistryKeyList&) = delete;
    voRegistryKeyList& operator=(const voRegistryKeyList&) = delete;

    uint16_t GetClassType() const { return fClassType; }

    // Lookups. FindKey compares names with A-Z folded; GetKeyByID gives the
    // entry of an object id (null beyond the list); HasKey says whether this
    // very record is one of the list's.
    voKeyImp* FindKey(const ST::string& keyName) const;
    voKeyImp* GetKeyByID(uint32_t objectID) const;
    bool HasKey(const voKeyImp* key) const;
    size_t GetNumEntries() const { return fKeys.size(); } // empty entries included
    bool IsEmpty() const { return fKeys.empty(); }

    // Visits the keys in id order, each held by a handle during the call.
    bool IterateKeys(voRegistryKeyIterator* iterator);
    bool IsLocked() const { return fLocked != 0; }

    // How many entries a list of this many keys may have: ids leave gaps
    // (objects deleted from a page keep their neighbours' ids), but never
    // many more than the keys themselves.
    static uint64_t MaxEntriesFor(uint64_t numKeys) { return numKeys * 4 + kEntrySlack; }
    // Empty entries any list (and any page, over all its lists) may have
    // whatever its size: small pages with sparse ids stay readable.
    static constexpr uint64_t kEntrySlack = 1024;

    // Adds a key made at run time. A key whose id names an empty entry no
    // further than maxEntries goes there, the list growing to that id when
    // needed; any other key (id 0, an entry already taken, an id beyond
    // maxEntries) is appended and given the new last id. False (nothing
    // changed) while the list is being iterated.
    bool AddKey(voKeyImp* key, uint64_t maxEntries, LoadStatus* status);

    // Reading the key index: puts a record at its object id; false when that
    // entry is taken or lies beyond maxEntries (the caller keeps the record).
    bool IPlaceKey(voKeyImp* key, uint64_t maxEntries);
    void IReserve(size_t count) { fKeys.reserve(count); }
    void ITrim() { fKeys.shrink_to_fit(); }
    // Keys held (empty entries not counted).
    size_t GetNumKeys() const { return fNumKeys; }

    // Use counting. SetKeyUnused gives kTypeUnloaded when the last use went.
    void SetKeyUsed() { ++fReffedKeys; }
    LoadStatus SetKeyUnused();
    uint32_t GetReffedKeys() const { return fReffedKeys; }

private:
    // Puts a key just placed at entry index into the name index, when built.
    void IIndexName(const voKeyImp* key, size_t index);
    static std::string IFold(const ST::string& name);

    uint16_t fClassType;          // class index of every key here
    uint32_t fLocked = 0;         // iterations in progress
    uint32_t fReffedKeys = 0;     // uses of this list's keys
    std::vector<voKeyImp*> fKeys; // owned, at object id - 1; null entries allowed
    size_t fNumKeys = 0;          // non-null entries of fKeys
    // Folded name -> lowest index in fKeys with that name; valid when fByNameBuilt.
    mutable std::unordered_map<std::string, size_t> fByName;
    mutable bool fByNameBuilt = false;
};
