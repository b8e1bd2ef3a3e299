// The resource manager's visitors for paging rooms and ages in and out.
//
// Key visitors (voRegistryKeyIterator): a page's key list holds a handle on
// each key for the length of its visit, so merely visiting keys is what
// makes the key counting notice classes nobody else uses any more.
//   voOurReffer          keeps a handle on every key it visits, until it goes
//                        or Release is called;
//   voOurRefferAndFinder the same, and remembers the last key of one class.
//
// Page visitors (voRegistryPageIterator), each used for one operation:
//   voPageInAgeIter          collects the locations of an age's pages that
//                            its description lists, then asks the client
//                            to load them as held rooms;
//   voResHolderIterator      reads the key index of each page of an age and
//                            adds every key to a held-key set;
//   voPageOutIterator        visits the keys of every loaded page (of the
//                            scene-node class only, unless all are forced);
//   voIndirectUnloadIterator visits every key of every page offered.
//
// All of them live for one iteration, on the thread that uses the resource
// manager; they borrow everything they are given.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "vnKeyedObject/voUoid.h"
#include "voResMgr/voRegistryKeyList.h"

#include <cstdint>
#include <set>
#include <vector>

class voAgeDescription;
class voResManager;

// ---- Key visitors ----

class voOurReffer : public voRegistryKeyIterator {
public:
    bool EatKey(const voKey& key) override {
        fRefs.push_back(key);
        return true;
    }
    // Room for this many handles (a page's key entries, which its file
    // bounds), taken before the visit.
    void Reserve(size_t count) { fRefs.reserve(count); }
    // Drops every handle taken so far.
    void Release() { fRefs.clear(); }

protected:
    std::vector<voKey> fRefs; // one handle per visited key
};

class voOurRefferAndFinder : public voOurReffer {
public:
    explicit voOurRefferAndFinder(uint16_t classToFind) : fClassToFind(classToFind) {}

    bool EatKey(const voKey& key) override;
    // The last visited key of the class sought, or null.
    const voKey& GetFoundKey() const { return fFoundKey; }

private:
    uint16_t fClassToFind;
    voKey fFoundKey;
};

// Visits keys and does nothing with them.
class voNullKeyEater : public voRegistryKeyIterator {
public:
    bool EatKey(const voKey& key) override {
        (void)key;
        return true;
    }
};

// ---- Page visitors ----

class voPageInAgeIter : public voRegistryPageIterator {
public:
    voPageInAgeIter(const voKey& destKey, const ST::string& ageName, const voAgeDescription& desc)
        : fDestKey(destKey), fAgeName(ageName), fDesc(desc) {}

    // Takes a page of the age (letter case of the age ignored) whose page
    // name the description lists exactly; always goes on.
    bool EatPage(voRegistryPageNode* page) override;

    // Sends the valid locations to the destination key as a client message
    // asking to load them as held rooms.
    void SendLoadRooms();

private:
    voKey fDestKey;
    ST::string fAgeName;
    const voAgeDescription& fDesc;
    std::vector<voLocation> fLocations;
};

class voResHolderIterator : public voRegistryPageIterator {
public:
    voResHolderIterator(std::set<voKey>& keys, const ST::string& ageName, voResManager* mgr)
        : fKeys(keys), fAgeName(ageName), fMgr(mgr) {}

    bool EatPage(voRegistryPageNode* page) override;

private:
    std::set<voKey>& fKeys; // the target set
    ST::string fAgeName;
    voResManager* fMgr;
};

class voPageOutIterator : public voRegistryPageIterator {
public:
    // Class hint meaning "every class".
    static constexpr uint16_t kAllClasses = 0xFFFF;

    voPageOutIterator(voResManager* mgr, uint16_t classHint) : fMgr(mgr), fHint(classHint) {}

    bool EatPage(voRegistryPageNode* page) override;

private:
    [[maybe_unused]] voResManager* fMgr; // kept with the iterator; the walk needs only the page
    uint16_t fHint;                      // class whose keys are visited, or kAllClasses
};

class voIndirectUnloadIterator : public voRegistryPageIterator {
public:
    bool EatPage(voRegistryPageNode* page) override;

private:
    voNullKeyEater fEater;
};
