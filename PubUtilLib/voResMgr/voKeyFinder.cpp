/*
 * Names become keys by sending small visitors through the resource manager's pages and their keys.
 * Page visitors pass on to key visitors, and a visitor returns false to end the walk once its
 * answer is found, or true to go on. StupidSearch and the scene-node lookup may read key indexes,
 * while the other searches see just the keys or pages already present. Results come back in the
 * visitor itself or through a reference to the caller's variable.
 */
#include "voResMgr/voKeyFinder.h"

#include "vnKeyedObject/voKeyImp.h"

#include "crResMgr.h"
#include "voCreatableIndex.h"
#include "voResMgr/voPageIterators.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResManagerHelper.h"

namespace {

// A name from the character after its first "]" on (the whole name when it
// has none): object names may carry a bracketed prefix that searches skip.
ST::string IAfterBracket(const ST::string& name) {
    // "[x]door" has its bracket at 2, so substr(3) gives "door"; a name ending at that bracket
    // gives an empty string.
    const ptrdiff_t close = name.find(']');
    return close >= 0 ? name.substr(close + 1) : name;
}

} // namespace

voKeyFinder& voKeyFinder::Instance() {
    static voKeyFinder finder;
    return finder;
}

// The cast gives null both when no manager is installed and when it is of another type, so callers
// test the result.
voResManager* voKeyFinder::IGetResMgr() {
    return dynamic_cast<voResManager*>(crgResMgr::ResMgr());
}

// ---- Searches ----

voKey voKeyFinder::StupidSearch(const ST::string& age, const ST::string& page, uint16_t objType,
                                const ST::string& obName, bool subString) {
    if (obName.empty())
        return voKey();
    // No other search writes fLastError, so the code stands until the next StupidSearch with a
    // non-empty name.
    fLastError = kOk;

    if (objType == voNumClassIndices) {
        fLastError = kInvalidClass;
        return voKey();
    }
    voResManager* mgr = IGetResMgr();
    if (!mgr) {
        fLastError = kObjectNotFound;
        return voKey();
    }

    voKeyFinderIter iter(objType, obName, subString, age);
    if (!age.empty() && !page.empty()) {
        const voLocation loc = mgr->FindLocation(age, page);
        if (loc == voLocation::kInvalidLoc) {
            fLastError = kPageNotFound;
            return voKey();
        }
        // Only the keys the page holds now: its key index is not read here.
        if (voRegistryPageNode* node = mgr->FindPage(loc))
            node->IterateKeys(&iter);
    } else if (!age.empty()) {
        mgr->IterateAllPages(&iter);
    } else {
        // A page name without an age also lands here and does not narrow the search. The wrapper
        // is needed because the iterator's own EatPage would compare each page's age with the
        // empty fAgeName.
        voKeyIterEater eater(&iter);
        mgr->IteratePages(&eater);
    }

    if (!iter.GetFoundKey())
        fLastError = kObjectNotFound;
    return iter.GetFoundKey();
}

void voKeyFinder::ReallyStupidSubstringSearch(const ST::string& text, uint16_t objType,
                                              std::vector<voKey>& foundKeys,
                                              const voLocation& hintLocation) {
    if (text.empty())
        return;
    voResManager* mgr = IGetResMgr();
    if (!mgr)
        return;

    voKeyFinderIterator iter(objType, text, foundKeys);
    if (hintLocation == voLocation::kInvalidLoc) {
        mgr->IterateAllPages(&iter);
        return;
    }
    // The caller's list may already hold keys, so growth is measured, not emptiness: with 2 keys
    // before and 2 after, the hint's age gave nothing and every page is walked.
    const size_t before = foundKeys.size();
    if (voRegistryPageNode* hint = mgr->FindPage(hintLocation)) {
        // Copied: the iteration may not keep pointing into the page.
        const ST::string hintAge = hint->GetPageInfo().GetAge();
        mgr->IteratePages(&iter, hintAge);
    }
    if (foundKeys.size() == before)
        mgr->IterateAllPages(&iter);
}

voLocation voKeyFinder::FindLocation(const ST::string& age, const ST::string& page) const {
    voResManager* mgr = IGetResMgr();
    if (!mgr)
        return voLocation::kInvalidLoc;
    if (!age.empty())
        return mgr->FindLocation(age, page);

    // The finder writes through its reference to this pointer, which stays null when no page
    // matches.
    voRegistryPageNode* found = nullptr;
    voPageFinder finder(found, page, ST::string());
    mgr->IterateAllPages(&finder);
    return found ? found->GetPageInfo().GetLocation() : voLocation::kInvalidLoc;
}

voKey voKeyFinder::FindSceneNodeKey(const voLocation& location) const {
    voResManager* mgr = IGetResMgr();
    voRegistryPageNode* page = mgr ? mgr->FindPage(location) : nullptr;
    return page ? IFindSceneNodeKey(page) : voKey();
}

voKey voKeyFinder::IFindSceneNodeKey(voRegistryPageNode* page) const {
    // A page has one scene node, with object id 1.
    voRegistryKeyList* list = page->IGetKeyList(voSceneNodeIDX);
    if (list && list->GetNumEntries() == 1) {
        voKeyImp* key = list->GetKeyByID(1);
        return key ? voKey(key) : voKey();
    }
    // The key lists of such a page are taken as final, so no index is read.
    if (page->IsFullyLoaded() || page->IsNewPage())
        return voKey();

    voResManager* mgr = IGetResMgr();
    if (!mgr)
        return voKey();
    mgr->LoadPageKeys(page);
    // Filled before the release below, so the scene node's key is already held when the others are
    // given back.
    voKey result;
    list = page->IGetKeyList(voSceneNodeIDX);
    if (list && list->GetNumEntries() == 1) {
        if (voKeyImp* key = list->GetKeyByID(1))
            result = voKey(key);
    }
    // Every key used once and given back, so the key counting sees which
    // classes nobody holds: the page does not stay loaded for this lookup.
    voOurReffer reffer;
    page->IterateKeys(&reffer);
    reffer.Release();
    return result;
}

// ---- Visitors ----

bool voKeyFinderIter::EatKey(const voKey& key) {
    if (key->GetUoid().GetClassType() != fClassType)
        return true;

    ST::string sought = fObjName;
    ST::string name = key->GetName();
    // Sought "door" finds "[y]door", but sought "[x]door" does not, since two prefixed names are
    // compared whole.
    if (!(sought.starts_with("[") && name.starts_with("["))) {
        sought = IAfterBracket(sought);
        name = IAfterBracket(name);
    }
    const bool match =
        fSubstr ? name.contains(sought.c_str(), ST::case_insensitive) : name.compare_i(sought) == 0;
    if (!match)
        return true;
    fFoundKey = key;
    return false;
}

// Pages of other ages are passed over before their index is read, so a walk over all pages loads
// keys for one age only.
bool voKeyFinderIter::EatPage(voRegistryPageNode* page) {
    if (page->GetPageInfo().GetAge().compare_i(fAgeName) != 0)
        return true;
    voResManager* mgr = dynamic_cast<voResManager*>(crgResMgr::ResMgr());
    if (!mgr)
        return true;

    mgr->LoadPageKeys(page);
    // Every key of the page held while the search runs, so that nothing it
    // visits is dropped under it.
    std::set<voKey> held;
    voKeyCollector collector(held);
    page->IterateKeys(&collector);
    page->IterateKeys(this);
    held.clear();
    // fFoundKey is a key of its own and outlives the cleared set; a match also ends the page walk.
    return !fFoundKey;
}

bool voKeyFinderIterator::EatKey(const voKey& key) {
    const voUoid& uoid = key->GetUoid();
    if (uoid.GetLocation() == voLocation::kInvalidLoc || uoid.GetObjectName().empty())
        return true;
    if (uoid.GetClassType() != fClassType)
        return true;
    // Unlike voKeyFinderIter, this keeps any bracketed prefix, so the text can match inside it.
    if (uoid.GetObjectName().contains(fObjName.c_str()))
        fFoundKeys.push_back(key);
    return true;
}

// The result of the key walk is ignored, so matches are gathered from every page offered.
bool voKeyFinderIterator::EatPage(voRegistryPageNode* page) {
    page->IterateKeys(this);
    return true;
}

bool voPageFinder::EatPage(voRegistryPageNode* page) {
    const voPageInfo& info = page->GetPageInfo();
    bool accept = false;
    if (!fAgeString.empty()) {
        accept =
            info.GetAge().compare_i(fAgeString) == 0 && info.GetPage().compare_i(fFindString) == 0;
    } else {
        // "Garden_Gate" finds page "Gate" of age "Garden" as well as a page itself called
        // "Garden_Gate"; the first one visited wins.
        accept = info.GetPage().compare_i(fFindString) == 0 ||
                 ST::format("{}_{}", info.GetAge(), info.GetPage()).compare_i(fFindString) == 0;
    }
    if (!accept)
        return true;
    fPagePtr = page;
    return false;
}

// Passing the key walk's result on lets a match in one page stop the walk over the remaining
// pages.
bool voKeyIterEater::EatPage(voRegistryPageNode* page) {
    return page->IterateKeys(fIter);
}
