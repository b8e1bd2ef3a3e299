// voResManager: the page registry. Registering page files, finding pages
// and keys, making keys for objects created at run time and for clones, and
// the counting of key uses that decides which pages count as loaded.
#include "voResMgr/voResManager.h"

#include "CoreLib/stFormat.h"
#include "vnDispatch/voDispatch.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voRefMsg.h"
#include "vnTimer/crTimer.h"
#include "voNetApp.h"
#include "voResMgr/voLocalization.h"
#include "voResMgr/voOwnerlessKeys.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManagerDetail.h"
#include "voResMgr/voResManagerHelper.h"
#include "voResMgr/voResMgrLog.h"
#include "voResMgr/voResMgrSettings.h"
#include "voStatusLog/voStatusLog.h"

using voResManagerDetail::IImp;

// ===========================================================================
// Registering pages

bool voResManager::VerifyPages() {
    const voResMgrSettings& settings = voResMgrSettings::Get();
    std::vector<std::unique_ptr<voRegistryPageNode>> dropped;

    for (auto it = fAllPages.begin(); it != fAllPages.end();) {
        const voRegistryPageNode::PageCond cond = it->second->GetPageCondition();
        const bool filtered =
            (cond == voRegistryPageNode::kPageTooNew && settings.GetFilterNewerPageVersions()) ||
            ((cond == voRegistryPageNode::kPageOutOfDate ||
              cond == voRegistryPageNode::kPageCorrupt) &&
             settings.GetFilterOlderPageVersions());
        // The fixed keys' page is made in memory and never filtered.
        const bool drop = filtered && it->first != voLocation::kGlobalFixedLocIdx;
        if (drop) {
            dropped.push_back(std::move(it->second));
            it = fAllPages.erase(it);
        } else {
            ++it;
        }
    }

    // Both pages of a shared sequence number go: the registered one leaves
    // the table, the other one was never in it. Only the record itself is
    // removed, so a page that took a number over since (AddSinglePage) and
    // the fixed keys' page stay.
    for (voRegistryPageNode* page : fConflictingPages) {
        auto it = fAllPages.find(page->GetPageInfo().GetLocation().GetSequenceNumber());
        if (it != fAllPages.end() && it->second.get() == page) {
            dropped.push_back(std::move(it->second));
            fAllPages.erase(it);
        }
    }
    fConflictingPages.clear();
    fLastFoundPage = nullptr;
    for (const auto& page : dropped)
        fLoadedPages.erase(page.get());
    dropped.clear();
    fUnregisteredPages.clear();

    IRebuildLoadedPages();
    return true;
}

voRegistryPageNode* voResManager::AddSinglePage(const voFileName& path) {
    auto page = std::make_unique<voRegistryPageNode>(path);
    const uint32_t seq = page->GetPageInfo().GetLocation().GetSequenceNumber();
    if (seq == voLocation::kGlobalFixedLocIdx) {
        voStatusLog::RefuseRecord("voRegistryPageNode",
                                  ST::format("page file {} claims sequence number 0, which "
                                             "belongs to the fixed keys; page ignored",
                                             path));
        return nullptr;
    }
    auto& slot = fAllPages[seq];
    if (slot) {
        std::unique_ptr<voRegistryPageNode> replaced = std::move(slot);
        IForgetPage(replaced.get());
    }
    slot = std::move(page);
    if (slot->IsLoaded())
        fLoadedPages.insert(slot.get());
    return slot.get();
}

bool voResManager::RemoveSinglePage(const voFileName& path) {
    // An iteration may be visiting the page; the caller tries again later.
    if (fPageListLock > 0)
        return false;
    for (auto it = fAllPages.begin(); it != fAllPages.end(); ++it) {
        if (it->first == voLocation::kGlobalFixedLocIdx || !it->second ||
            !(it->second->GetPagePath() == path))
            continue;
        std::unique_ptr<voRegistryPageNode> removed = std::move(it->second);
        fAllPages.erase(it);
        const std::lock_guard<std::recursive_mutex> guard(fKeyCountLock);
        IForgetPage(removed.get());
        return true;
    }
    return false;
}

voRegistryPageNode* voResManager::CreatePage(const voLocation& location, const ST::string& age,
                                             const ST::string& page) {
    if (fAllPages.count(location.GetSequenceNumber()))
        return nullptr;
    auto node = std::make_unique<voRegistryPageNode>(location, age, page, fDataPath);
    voRegistryPageNode* raw = node.get();
    fAllPages.emplace(location.GetSequenceNumber(), std::move(node));
    return raw;
}

void voResManager::IForgetPage(voRegistryPageNode* page) {
    fLoadedPages.erase(page);
    fConflictingPages.erase(page);
    if (fLastFoundPage == page)
        fLastFoundPage = nullptr;
}

bool voResManager::IsPageInLoadedSet(const voRegistryPageNode* page) const {
    const std::lock_guard<std::recursive_mutex> guard(fKeyCountLock);
    return fLoadedPages.count(const_cast<voRegistryPageNode*>(page)) != 0;
}

// ===========================================================================
// The page registry

voRegistryPageNode* voResManager::FindPage(const voLocation& location) {
    // While a page is read every key reference of it asks for it again: the
    // page found last is answered without the lock. Pages are registered and
    // dropped only by the thread that uses the manager, which also clears
    // this; a handle's first or last use on another thread asks under the
    // lock.
    if (voRegistryPageNode* last = fLastFoundPage.load(std::memory_order_acquire);
        last && last->GetPageInfo().GetLocation() == location)
        return last;
    const std::lock_guard<std::recursive_mutex> guard(fKeyCountLock);
    auto it = fAllPages.find(location.GetSequenceNumber());
    if (it == fAllPages.end())
        return nullptr;
    fLastFoundPage.store(it->second.get(), std::memory_order_release);
    return it->second.get();
}

void voResManager::LoadPageKeys(voRegistryPageNode* page) {
    const std::lock_guard<std::recursive_mutex> guard(fKeyCountLock);
    if (!page || page->IsFullyLoaded() || page->IsNewPage())
        return;
    page->LoadKeys();
    if (fPageListLock != 0)
        fPagesNeedCleanup = true;
    else
        fLoadedPages.insert(page);
}

void voResManager::ILockPages() {
    const std::lock_guard<std::recursive_mutex> guard(fKeyCountLock);
    if (fPageListLock == 0)
        fPagesNeedCleanup = false;
    ++fPageListLock;
}

void voResManager::IUnlockPages() {
    const std::lock_guard<std::recursive_mutex> guard(fKeyCountLock);
    if (fPageListLock > 0)
        --fPageListLock;
    if (fPageListLock == 0 && fPagesNeedCleanup) {
        IRebuildLoadedPages();
        fPagesNeedCleanup = false;
    }
}

void voResManager::IRebuildLoadedPages() {
    const std::lock_guard<std::recursive_mutex> guard(fKeyCountLock);
    fLoadedPages.clear();
    for (auto& [seq, page] : fAllPages) {
        if (page->GetLoadedTypes() != 0)
            fLoadedPages.insert(page.get());
    }
}

void voResManager::IPageMayHaveUnloaded(voRegistryPageNode* page) {
    const std::lock_guard<std::recursive_mutex> guard(fKeyCountLock);
    if (page->GetLoadedTypes() != 0)
        return;
    if (fPageListLock != 0)
        fPagesNeedCleanup = true;
    else
        fLoadedPages.erase(page);
}

bool voResManager::IteratePages(voRegistryPageIterator* iterator, const ST::string& ageName) {
    ILockPages();
    for (voRegistryPageNode* page : fLoadedPages) {
        const voPageInfo& info = page->GetPageInfo();
        if (info.GetLocation() == voLocation::kGlobalFixedLoc)
            continue;
        if (!ageName.empty() && info.GetAge().compare_i(ageName) != 0)
            continue;
        if (!iterator->EatPage(page)) {
            IUnlockPages();
            return false;
        }
    }
    IUnlockPages();
    return true;
}

bool voResManager::IterateAllPages(voRegistryPageIterator* iterator) {
    ILockPages();
    for (auto& [seq, page] : fAllPages) {
        if (page->GetPageInfo().GetLocation() == voLocation::kGlobalFixedLoc)
            continue;
        if (!iterator->EatPage(page.get())) {
            IUnlockPages();
            return false;
        }
    }
    IUnlockPages();
    return true;
}

voLocation voResManager::FindLocation(const ST::string& age, const ST::string& page) {
    for (auto& [seq, node] : fAllPages) {
        const voPageInfo& info = node->GetPageInfo();
        if (info.GetAge().compare_i(age) == 0 && info.GetPage().compare_i(page) == 0)
            return info.GetLocation();
    }
    return voLocation::kInvalidLoc;
}

// ===========================================================================
// Keys

bool voResManager::AddKey(voKeyImp* key) {
    {
        const std::lock_guard<std::recursive_mutex> guard(fKeyCountLock);
        voRegistryPageNode* page = FindPage(key->GetUoid().GetLocation());
        if (page && page->AddKey(key)) {
            fLoadedPages.insert(page);
            return true;
        }
    }
    voOwnerlessKeys::Adopt(key);
    return false;
}

voKey voResManager::NewKey(const ST::string& name, crKeyedObject* object, const voLocation& loc,
                           const voLoadMask& mask) {
    voUoid uoid(loc, object ? object->ClassIndex() : 0, name, mask);
    return NewKey(uoid, object);
}

voKey voResManager::NewKey(voUoid& newUoid, crKeyedObject* object) {
    auto* imp = new voKeyImp(newUoid); // owned by its page's list, or adopted
    AddKey(imp);
    voKey key(imp);
    if (object)
        object->SetKey(key);
    return key;
}

voKeyImp* voResManager::IFindKeyInPage(const voUoid& uoid, voRegistryPageNode* page) {
    voRegistryKeyList* list = page->IGetKeyList(uoid.GetClassType());
    const ST::string& name = uoid.GetObjectName();

    if (voLocalization::IsLocalized() && !name.empty()) {
        const ST::string englishTag = voLocalization::GetLanguageTag(voLocalization::kEnglish);
        const ptrdiff_t underscore = name.find_last('_');
        if (underscore >= 0 && name.substr(underscore, englishTag.size()) == englishTag && list) {
            const ST::string localized =
                name.replace(englishTag.c_str(),
                             voLocalization::GetLanguageTag(voLocalization::GetLanguage()).c_str());
            if (voKeyImp* key = list->FindKey(localized))
                return key;
        }
    }

    if (!list)
        return nullptr;
    if (uoid.GetObjectID() != 0)
        return list->GetKeyByID(uoid.GetObjectID());
    return list->FindKey(name);
}

voKey voResManager::FindOriginalKey(const voUoid& uoid) {
    voRegistryPageNode* page = FindPage(uoid.GetLocation());
    if (!page)
        return voKey();
    if (voKeyImp* key = IFindKeyInPage(uoid, page))
        return voKey(key);

    if (voResMgrSettings::Get().GetPassiveKeyRead()) {
        auto* loose = new voKeyImp(uoid);
        voOwnerlessKeys::Adopt(loose);
        return voKey(loose);
    }

    if (page->IsFullyLoaded() || page->IsNewPage())
        return voKey();

    // Read the page's keys only for this lookup: the helper drops them about
    // a second from now, unless something else uses them by then.
    auto keyList = std::make_unique<voResPageKeyRefList>();
    LoadPageKeys(page);
    page->IterateKeys(keyList.get());
    voResMgrLog::ColorLine(voResMgrLog::kSteps, voResMgrLog::kKeyLoadColor,
                           "Temporarily loading keys for room {}>{}, will drop in 1 sec",
                           page->GetPageInfo().GetAge(), page->GetPageInfo().GetPage());
    if (fDispatch && fMyHelper && fMyHelper->GetKey()) {
        auto* msg = new voResMgrHelperMsg(voResMgrHelperMsg::kKeyRefList);
        msg->SetKeyList(std::move(keyList));
        msg->SetTimeStamp(crTimer::GetSysSeconds() + 1.0);
        msg->AddReceiver(fMyHelper->GetKey());
        fDispatch->MsgSend(msg);
    }
    voKeyImp* key = IFindKeyInPage(uoid, page);
    return key ? voKey(key) : voKey();
}

voKey voResManager::FindKey(const voUoid& uoid) {
    voKey key = FindOriginalKey(uoid);
    if (key && uoid.IsClone())
        return IImp(key)->GetClone(uoid.GetClonePlayerID(), uoid.GetCloneID());
    return key;
}

bool voResManager::IKeepsOriginal(const voUoid& uoid) {
    switch (uoid.GetClassType()) {
    case voSceneNodeIDX:
    case vfConsoleIDX:
    case voSoundBufferIDX:
    case voTimerCallbackManagerIDX:
    case voAudioSystemIDX:
    case voInputManagerIDX:
    case voNetClientMgrIDX:
    case voClientIDX:
    case voAvatarAnimMgrIDX:
    case voLOSDispatchIDX:
    case voResManagerHelperIDX:
    case voSharedMeshIDX:
        return true;
    default:
        return uoid.GetLocation() == voLocation::kGlobalFixedLoc;
    }
}

voKey voResManager::ReRegister(const ST::string& name, const voUoid& uoid) {
    (void)name; // the identity names the key

    if (fCurCloneID == 0 || IKeepsOriginal(uoid)) {
        if (voKey key = FindOriginalKey(uoid))
            return key;
        if (uoid.IsClone())
            return voKey();
        auto* imp = new voKeyImp(uoid);
        AddKey(imp);
        return voKey(imp);
    }

    const uint16_t cloneID = static_cast<uint16_t>(fCurCloneID & 0xFFFF);
    voKey original = FindOriginalKey(uoid);
    if (!original) {
        auto* imp = new voKeyImp(uoid);
        AddKey(imp);
        return voKey(imp);
    }
    voKeyImp* origImp = IImp(original);
    if (voKey existing = origImp->GetClone(fCurClonePlayerID, cloneID))
        return existing;

    voUoid cloneUoid = origImp->GetUoid();
    cloneUoid.SetClone(fCurClonePlayerID, cloneID);
    auto* clone = new voKeyImp(cloneUoid, origImp->GetStartPos(), origImp->GetDataLen());
    voOwnerlessKeys::Adopt(clone); // lives in its original's clone list, not in a page
    clone->SetCloneOwner(original);
    origImp->AddClone(clone);
    return voKey(clone);
}

voKey voResManager::CloneKey(const voKey& objKey) {
    if (!objKey)
        return voKey();

    // Clone id 0 would mean "not a clone": skip it when the low 16 bits wrap.
    uint32_t cloneID = ++fCloningCounter;
    if ((cloneID & 0xFFFF) == 0)
        cloneID = ++fCloningCounter;

    // Without a network client application the clone belongs to player 0 and
    // nobody is told when its object exists.
    voNetClientApp* app = voNetClientApp::GetInstance();
    fCurCloneID = cloneID;
    fCurClonePlayerID = app ? app->GetPlayerID() : 0;
    voKey clone = ReRegister(ST::string(), objKey->GetUoid());
    fCurCloneID = 0;
    fCurClonePlayerID = 0;

    if (clone && app && app->GetKey()) {
        auto* msg = new voObjRefMsg(app->GetKey(), voRefMsg::kOnCreate, 0, voObjRefMsg::kModifier);
        AddViaNotify(clone, msg, voRefFlags::kPassiveRef);
    }
    return clone;
}

// Key handles are copied on the loader thread and the main thread alike (the
// dispatcher's registrations hold keys), so the first and last handle of a
// key can come on either: the counts they change are changed under
// fKeyCountLock. A record is deleted outside the lock: deleting one sends
// messages, and the dispatcher may be copying keys under its own lock.
void voResManager::IKeyReffed(voKeyImp* key) {
    if (voOwnerlessKeys::IsOurs(key))
        return;
    const std::lock_guard<std::recursive_mutex> guard(fKeyCountLock);
    if (voRegistryPageNode* page = FindPage(key->GetUoid().GetLocation()))
        page->SetKeyUsed(key);
}

void voResManager::IKeyUnreffed(voKeyImp* key) {
    // Clones and other keys outside every list go with their last handle;
    // the record may be gone after ReleaseKey, its location is not.
    const voLocation location = key->GetUoid().GetLocation();
    if (voOwnerlessKeys::ReleaseKey(key)) {
        const std::lock_guard<std::recursive_mutex> guard(fKeyCountLock);
        if (voRegistryPageNode* page = FindPage(location))
            IPageMayHaveUnloaded(page);
        return;
    }
    const std::lock_guard<std::recursive_mutex> guard(fKeyCountLock);
    voRegistryPageNode* page = FindPage(location);
    if (page && page->SetKeyUnused(key))
        IPageMayHaveUnloaded(page);
}
