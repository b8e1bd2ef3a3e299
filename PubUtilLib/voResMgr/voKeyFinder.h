// voKeyFinder: finding keys and pages by name rather than by identity.
//
// Scripts, the console, GUI dialogs, the client's room handling and state
// variables that hold keys name objects by age, page, class and object name;
// the key finder turns such names into keys and page locations by walking
// the installed resource manager's page registry. It is one process-wide
// object (Instance) with no state besides the code of its last search's
// failure; without an installed voResManager every search finds nothing.
//
// Names compare with A-Z folded and must have equal length, unless a search
// says otherwise. Failures give the null key or the invalid location and are
// told by GetLastError; nothing is logged.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "vnKeyedObject/voUoid.h"
#include "voResMgr/voRegistryKeyList.h"

#include <cstdint>
#include <set>
#include <vector>

class voResManager;

class voKeyFinder {
public:
    enum eErrCodes {
        kOk,
        kAgeNotFound,
        kPageNotFound,
        kInvalidClass,
        kNoClassesInPage,
        kObjectNotFound,
    };

    static voKeyFinder& Instance();

    // The key of class objType named obName: in the page of age and page
    // when both are given (only keys that page holds now), in every page of
    // the age when only the age is given (their key indexes are read), or in
    // the loaded pages otherwise. A bracketed prefix ("[x]name") is ignored
    // unless both names have one; with subString the key's name need only
    // contain obName. An empty obName gives the null key and leaves the last
    // error as it was.
    voKey StupidSearch(const ST::string& age, const ST::string& page, uint16_t objType,
                       const ST::string& obName, bool subString = false);

    // Appends every key of class objType whose name contains text (letter
    // case counts) from the pages' present keys: the loaded pages of the hint
    // location's age first, or every registered page when the hint is the
    // invalid location or that found nothing.
    void ReallyStupidSubstringSearch(const ST::string& text, uint16_t objType,
                                     std::vector<voKey>& foundKeys,
                                     const voLocation& hintLocation = voLocation::kInvalidLoc);

    // The location of a page; without an age name a page also matches as
    // "{age}_{page}". The invalid location when none matches.
    voLocation FindLocation(const ST::string& age, const ST::string& page) const;

    // The scene-node key of a page, or null.
    voKey FindSceneNodeKey(const voLocation& location) const;

    eErrCodes GetLastError() const { return fLastError; }

private:
    voKeyFinder() = default;

    // The page's one scene node, reading the key index when needed.
    voKey IFindSceneNodeKey(voRegistryPageNode* page) const;
    static voResManager* IGetResMgr();

    eErrCodes fLastError = kOk;
};

// ---- The finder's visitors ----

// Finds the first key of one class by name; as a page visitor it searches
// the pages of one age, reading their key indexes.
class voKeyFinderIter : public voRegistryKeyIterator, public voRegistryPageIterator {
public:
    voKeyFinderIter(uint16_t classType, const ST::string& obName, bool subString,
                    const ST::string& ageName = {})
        : fClassType(classType), fObjName(obName), fSubstr(subString), fAgeName(ageName) {}

    bool EatKey(const voKey& key) override;
    bool EatPage(voRegistryPageNode* page) override;

    const voKey& GetFoundKey() const { return fFoundKey; }

private:
    uint16_t fClassType;
    ST::string fObjName;
    bool fSubstr; // part of a name is enough
    voKey fFoundKey;
    ST::string fAgeName; // the age whose pages EatPage searches
};

// Collects every key of one class whose name contains a text.
class voKeyFinderIterator : public voRegistryKeyIterator, public voRegistryPageIterator {
public:
    voKeyFinderIterator(uint16_t classType, const ST::string& text, std::vector<voKey>& foundKeys)
        : fClassType(classType), fObjName(text), fFoundKeys(foundKeys) {}

    bool EatKey(const voKey& key) override;
    bool EatPage(voRegistryPageNode* page) override;

private:
    uint16_t fClassType;
    ST::string fObjName;
    std::vector<voKey>& fFoundKeys; // the caller's list
};

// Finds a page by page name, and age name when one is given.
class voPageFinder : public voRegistryPageIterator {
public:
    voPageFinder(voRegistryPageNode*& pagePtr, const ST::string& page, const ST::string& age)
        : fPagePtr(pagePtr), fFindString(page), fAgeString(age) {}

    bool EatPage(voRegistryPageNode* page) override;

private:
    voRegistryPageNode*& fPagePtr; // where the page found goes
    ST::string fFindString;
    ST::string fAgeString;
};

// Runs a key visitor over the keys of each page offered.
class voKeyIterEater : public voRegistryPageIterator {
public:
    explicit voKeyIterEater(voRegistryKeyIterator* iter) : fIter(iter) {}

    bool EatPage(voRegistryPageNode* page) override;

private:
    voRegistryKeyIterator* fIter;
};
