#include "voResMgr/voResManager.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voFileSystem.h"
#include "vnDispatch/voDispatch.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voRefMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnTimer/crTimer.h"
#include "vnTimer/voTimerCallbackManager.h"
#include "voAgeDescription/voAgeDescription.h"
#include "voFile/voEncryptedStream.h"
#include "voMessage/voClientMsg.h"
#include "voNetApp.h"
#include "voResMgr/voLocalization.h"
#include "voResMgr/voOwnerlessKeys.h"
#include "voResMgr/voPageIterators.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResAgeHolder.h"
#include "voResMgr/voResManagerHelper.h"
#include "voResMgr/voResMgrSettings.h"

#include <chrono>
#include <climits>
#include <exception>

namespace {

voKeyImp* IImp(const voKey& key) {
    return static_cast<voKeyImp*>(key.GetKeyData());
}

const char* IClassName(uint16_t classIndex) {
    const char* name = voFactory::GetNameOfClass(classIndex);
    return name ? name : "(unknown class)";
}

// Time spent in object reads, nested reads included, for the read timing.
uint64_t gReadTimeNanos = 0;

uint64_t INowNanos() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// State synchronisation stays off while rooms page in and out: objects read
// from a page are not changes to send to other players. Popped on every way
// out.
class SynchDisabledScope {
public:
    SynchDisabledScope() { voSynchedObject::PushSynchDisabled(true); }
    ~SynchDisabledScope() { voSynchedObject::PopSynchDisabled(); }
    SynchDisabledScope(const SynchDisabledScope&) = delete;
    SynchDisabledScope& operator=(const SynchDisabledScope&) = delete;
};

// Releases every reference a holder has, deleting it.
void IReleaseHolder(voResAgeHolder* holder) {
    while (holder->RefCnt() > 1)
        holder->UnRef();
    holder->UnRef();
}

} // namespace

bool voResManager::PageOrder::operator()(const voRegistryPageNode* a,
                                         const voRegistryPageNode* b) const {
    return a->GetPageInfo().GetLocation().GetSequenceNumber() <
           b->GetPageInfo().GetLocation().GetSequenceNumber();
}

voResManager::voResManager(const voFileName& dataPath) : fDataPath(dataPath) {}

voResManager::~voResManager() {
    if (fInited)
        IShutdown();
    for (auto& [age, holder] : fHeldAgeKeys)
        IReleaseHolder(holder);
    fHeldAgeKeys.clear();
    fQueuedReads.clear();
}

// ===========================================================================
// Start and stop

bool voResManager::IInit() {
    if (fInited)
        return true;
    fInited = true;
    voResMgrLog::Line(voResMgrLog::kMain, "Initializing resManager...");

    if (voResMgrSettings::Get().GetLoadPagesOnInit()) {
        for (const voFileName& file : voFileSystem::ListDir(fDataPath, "*.vrp")) {
            auto page = std::make_unique<voRegistryPageNode>(file);
            const uint32_t seq = page->GetPageInfo().GetLocation().GetSequenceNumber();
            // Number 0 is the fixed keys' page, made below: a file claiming it
            // conflicts with that page and goes at VerifyPages.
            if (seq == voLocation::kGlobalFixedLocIdx) {
                voResMgrLog::Refuse("Page file {} claims sequence number 0, which belongs to the "
                                    "fixed keys; page ignored",
                                    file);
                fConflictingPages.insert(page.get());
                fUnregisteredPages.push_back(std::move(page));
                continue;
            }
            auto it = fAllPages.find(seq);
            if (it != fAllPages.end()) {
                fConflictingPages.insert(it->second.get());
                fConflictingPages.insert(page.get());
                fUnregisteredPages.push_back(std::move(page));
            } else {
                fAllPages.emplace(seq, std::move(page));
            }
        }
    }

    // The page of fixed keys, in place of any file that claims its number.
    auto fixedPage = std::make_unique<voRegistryPageNode>(voLocation::kGlobalFixedLoc, "Global",
                                                          "FixedKeys", fDataPath);
    auto old = fAllPages.find(voLocation::kGlobalFixedLocIdx);
    if (old != fAllPages.end()) {
        std::unique_ptr<voRegistryPageNode> replaced = std::move(old->second);
        IForgetPage(replaced.get());
    }
    fAllPages[voLocation::kGlobalFixedLocIdx] = std::move(fixedPage);

    fDispatch = crRef<voDispatch>(new voDispatch, crStealRef);

    // Both singletons hand their first reference to their fixed keys.
    auto* timerMgr = new voTimerCallbackManager;
    const voKey timerKey = timerMgr->RegisterAs(kTimerCallbackManager_KEY);
    fDispatch->RegisterForExactType(voTimeMsgIDX, timerKey);

    fMyHelper = new voResManagerHelper(this);
    fMyHelper->RegisterAs(kResManagerHelper_KEY);

    voResMgrLog::Line(voResMgrLog::kMain, "   ...Init was successful!");
    return true;
}

void voResManager::BeginShutdown() {
    if (fMyHelper)
        fMyHelper->SetInShutdown(true);
}

void voResManager::IShutdown() {
    if (!fInited)
        return;
    voResMgrLog::Line(voResMgrLog::kMain, "Shutting down resManager...");

    // Held ages go whatever their hold count.
    voResMgrLog::Line(voResMgrLog::kMain, "Dropping any remaining age keys");
    std::map<std::string, voResAgeHolder*> held = std::move(fHeldAgeKeys);
    fHeldAgeKeys.clear();
    for (auto& [age, holder] : held) {
        voResMgrLog::Line(voResMgrLog::kMain, "Dropping age keys for age {}", holder->GetAge());
        IReleaseHolder(holder);
    }
    IPageOutSceneNodes(false);

    if (fMyHelper) {
        fMyHelper->UnRegisterAs(kResManagerHelper_KEY);
        fMyHelper = nullptr;
    }
    {
        const voKey timerKey = FindKey(voUoid(kTimerCallbackManager_KEY));
        if (crKeyedObject* timerMgr = timerKey ? timerKey->ObjectIsLoaded() : nullptr)
            timerMgr->UnRegisterAs(kTimerCallbackManager_KEY);
    }
    if (fDispatch)
        fDispatch->BeginShutdown();
    IPageOutSceneNodes(true);

    ILockPages();
    for (auto& [seq, page] : fAllPages)
        page->UnloadKeys();
    fLoadedPages.clear();
    fLastFoundPage = nullptr;
    fConflictingPages.clear();
    fUnregisteredPages.clear();
    fAllPages.clear();
    IUnlockPages();

    fQueuedReads.clear();
    fDispatch = nullptr;
    voResMgrLog::Line(voResMgrLog::kMain, "   ...Shutdown successful!");
    fInited = false;
}

bool voResManager::IReset() {
    BeginShutdown();
    IShutdown();
    return IInit();
}

voDispatchBase* voResManager::Dispatch() {
    return fDispatch.Get();
}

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
        voResMgrLog::Refuse("Page file {} claims sequence number 0, which belongs to the fixed "
                            "keys; page ignored",
                            path);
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
    return fLoadedPages.count(const_cast<voRegistryPageNode*>(page)) != 0;
}

// ===========================================================================
// The page registry

voRegistryPageNode* voResManager::FindPage(const voLocation& location) {
    if (fLastFoundPage && fLastFoundPage->GetPageInfo().GetLocation() == location)
        return fLastFoundPage;
    auto it = fAllPages.find(location.GetSequenceNumber());
    if (it == fAllPages.end())
        return nullptr;
    fLastFoundPage = it->second.get();
    return fLastFoundPage;
}

void voResManager::LoadPageKeys(voRegistryPageNode* page) {
    if (!page || page->IsFullyLoaded() || page->IsNewPage())
        return;
    page->LoadKeys();
    if (fPageListLock != 0)
        fPagesNeedCleanup = true;
    else
        fLoadedPages.insert(page);
}

void voResManager::ILockPages() {
    if (fPageListLock == 0)
        fPagesNeedCleanup = false;
    ++fPageListLock;
}

void voResManager::IUnlockPages() {
    if (fPageListLock > 0)
        --fPageListLock;
    if (fPageListLock == 0 && fPagesNeedCleanup) {
        IRebuildLoadedPages();
        fPagesNeedCleanup = false;
    }
}

void voResManager::IRebuildLoadedPages() {
    fLoadedPages.clear();
    for (auto& [seq, page] : fAllPages) {
        if (page->GetLoadedTypes() != 0)
            fLoadedPages.insert(page.get());
    }
}

void voResManager::IPageMayHaveUnloaded(voRegistryPageNode* page) {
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
    voRegistryPageNode* page = FindPage(key->GetUoid().GetLocation());
    if (!page || !page->AddKey(key)) {
        voOwnerlessKeys::Adopt(key);
        return false;
    }
    fLoadedPages.insert(page);
    return true;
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

void voResManager::IKeyReffed(voKeyImp* key) {
    if (voOwnerlessKeys::IsDying(key) || voOwnerlessKeys::IsAdopted(key))
        return;
    if (voRegistryPageNode* page = FindPage(key->GetUoid().GetLocation()))
        page->SetKeyUsed(key);
}

void voResManager::IKeyUnreffed(voKeyImp* key) {
    voRegistryPageNode* page = FindPage(key->GetUoid().GetLocation());
    // Clones and other keys outside every list go with their last handle.
    if (voOwnerlessKeys::ReleaseKey(key)) {
        if (page)
            IPageMayHaveUnloaded(page);
        return;
    }
    if (page && page->SetKeyUnused(key))
        IPageMayHaveUnloaded(page);
}

// ===========================================================================
// Key references and creatables on streams

void voResManager::WriteKey(crStream* stream, crKeyedObject* obj) {
    WriteKey(stream, obj ? obj->GetKey() : voKey());
}

void voResManager::WriteKey(crStream* stream, const voKey& key) {
    stream->WriteByte(key ? 1 : 0);
    if (key)
        key->GetUoid().Write(stream);
}

voKey voResManager::ReadKey(crStream* stream) {
    crCheckedReader reader(stream);
    uint8_t present = 0;
    if (!reader.Byte(&present) || present == 0)
        return voKey();
    voUoid uoid;
    if (!uoid.Read(&reader))
        return voKey();

    if (fCurCloneID != 0)
        return ReRegister(ST::string(), uoid);

    voKey key = FindKey(uoid);
    if (!key && uoid.IsClone()) {
        fCurCloneID = uoid.GetCloneID();
        fCurClonePlayerID = uoid.GetClonePlayerID();
        key = ReRegister(ST::string(), uoid);
        fCurCloneID = 0;
        fCurClonePlayerID = 0;
    }
    return key;
}

void voResManager::WriteCreatable(crStream* stream, voCreatable* cre) {
    stream->WriteLE16(cre ? cre->ClassIndex() : kNullCreatableIndex);
    if (cre)
        cre->Write(stream, this);
}

void voResManager::WriteCreatableVersion(crStream* stream, voCreatable* cre) {
    stream->WriteLE16(cre ? cre->ClassIndex() : kNullCreatableIndex);
    if (cre)
        cre->WriteVersion(stream, this);
}

voCreatable* voResManager::ReadCreatable(crStream* stream) {
    crCheckedReader reader(stream);
    uint16_t classIndex = kNullCreatableIndex;
    if (!reader.LE16(&classIndex))
        return nullptr;
    voCreatable* cre = voFactory::Create(classIndex);
    if (!cre)
        return nullptr;
    // A nested record cut short throws out of its reader; the half-read
    // object would leak, since the caller never got it. The outer reader
    // still sees the exception and refuses its whole record.
    try {
        cre->Read(stream, this);
    } catch (...) {
        cre->UnRef();
        throw;
    }
    return cre;
}

voCreatable* voResManager::ReadCreatableVersion(crStream* stream) {
    crCheckedReader reader(stream);
    uint16_t classIndex = kNullCreatableIndex;
    if (!reader.LE16(&classIndex))
        return nullptr;
    voCreatable* cre = voFactory::Create(classIndex);
    if (!cre)
        return nullptr;
    // A nested record cut short throws out of its reader; the half-read
    // object would leak, since the caller never got it. The outer reader
    // still sees the exception and refuses its whole record.
    try {
        cre->ReadVersion(stream, this);
    } catch (...) {
        cre->UnRef();
        throw;
    }
    return cre;
}

// ===========================================================================
// Reference requests

bool voResManager::AddViaNotify(const voKey& sentKey, voRefMsg* msg, voRefFlags::Type flags) {
    if (!sentKey) {
        if (msg)
            msg->UnRef();
        return false;
    }
    if (!msg)
        return false;
    IImp(sentKey)->SetupNotify(msg, flags);
    if (flags == voRefFlags::kActiveRef && !sentKey->ObjectIsLoaded())
        Load(sentKey);
    return true;
}

bool voResManager::AddViaNotify(voRefMsg* msg, voRefFlags::Type flags) {
    if (!msg)
        return false;
    const voKey key = msg->GetRef() ? msg->GetRef()->GetKey() : voKey();
    return AddViaNotify(key, msg, flags);
}

voKey voResManager::ReadKeyNotifyMe(crStream* stream, voRefMsg* retMsg, voRefFlags::Type flags) {
    voKey key = ReadKey(stream);
    if (!key || !key->GetUoid().GetLoadMask().MatchesCurrent()) {
        if (retMsg)
            retMsg->UnRef();
        return voKey();
    }
    if (!retMsg)
        return key;
    IImp(key)->SetupNotify(retMsg, flags);
    // Loaded for passive requests too: the record asked for this object.
    if (!key->ObjectIsLoaded())
        Load(key);
    return key;
}

bool voResManager::SendRef(const voKey& key, voRefMsg* refMsg, voRefFlags::Type flags) {
    if (!key) {
        if (refMsg)
            refMsg->UnRef();
        return false;
    }
    if (!refMsg)
        return false;
    voKeyImp* imp = IImp(key);
    imp->ISetupNotify(refMsg, flags);
    // The key keeps its own reference; this one holds the message while the
    // receivers run (one of them may drop the request).
    if (flags == voRefFlags::kActiveRef)
        imp->VerifyLoaded();
    crKeyedObject* obj = imp->ObjectIsLoaded();
    if (!obj) {
        refMsg->UnRef();
        return false;
    }
    refMsg->SetRef(obj);
    refMsg->SetTimeStamp(crTimer::GetSysSeconds());
    for (size_t i = 0; i < refMsg->GetNumReceivers(); ++i) {
        const voKey receiver = refMsg->GetReceiver(i);
        if (crKeyedObject* target = receiver ? receiver->ObjectIsLoaded() : nullptr)
            target->MsgReceive(refMsg);
    }
    refMsg->UnRef();
    return true;
}

bool voResManager::SendRef(crKeyedObject* ko, voRefMsg* refMsg, voRefFlags::Type flags) {
    return SendRef(ko ? ko->GetKey() : voKey(), refMsg, flags);
}

// ===========================================================================
// Loading objects

bool voResManager::Load(const voKey& objKey) {
    if (!objKey)
        return false;
    if (fReadingObject) {
        fQueuedReads.push_back(objKey);
        return true;
    }
    return objKey->VerifyLoaded() != nullptr;
}

bool voResManager::Unload(const voKey& objKey) {
    if (!objKey)
        return false;
    IImp(objKey)->UnRegister();
    if (fDispatch)
        fDispatch->UnRegisterAll(objKey);
    return true;
}

bool voResManager::ReadObject(voKeyImp* key) {
    if (!key)
        return false;
    // Reading a loaded object again would leave its first copy attached to
    // nothing.
    if (key->ObjectIsLoaded())
        return true;

    // Loads queued during a read run after it, depth first, and the key's
    // waiting references are delivered once they are done. An explicit list
    // of steps instead of nested calls keeps a long chain of references from
    // exhausting the stack.
    struct Step {
        voKey fKey;
        voRegistryPageNode* fPage; // notify steps: the page whose stream to close
        bool fNotify;
    };
    std::vector<Step> steps;
    steps.push_back({voKey(key), nullptr, false});
    bool result = false;
    bool first = true;

    while (!steps.empty()) {
        Step step = std::move(steps.back());
        steps.pop_back();
        voKeyImp* imp = IImp(step.fKey);

        if (step.fNotify) {
            INotifyCreated(imp);
            if (step.fPage)
                step.fPage->CloseStream();
            continue;
        }
        if (!first && imp->ObjectIsLoaded())
            continue;

        voRegistryPageNode* page = nullptr;
        bool openedStream = false;
        const bool ok = IReadOne(imp, &page, &openedStream);
        if (first) {
            result = ok;
            first = false;
        }
        if (!page)
            continue;

        steps.push_back({step.fKey, openedStream ? page : nullptr, true});
        std::vector<voKey> queued = std::move(fQueuedReads);
        fQueuedReads.clear();
        for (auto it = queued.rbegin(); it != queued.rend(); ++it)
            steps.push_back({std::move(*it), nullptr, false});
    }
    return result;
}

bool voResManager::IReadOne(voKeyImp* key, voRegistryPageNode** page, bool* openedStream) {
    const voLocation& location = key->GetUoid().GetLocation();
    voResMgrLog::Line(voResMgrLog::kDetails, "   ...Opening page data stream for location {}...",
                      location.StringIze());
    *page = FindPage(location);
    if (!*page) {
        voResMgrLog::Line(voResMgrLog::kReads, "   ...Data stream failed to open on read!");
        return false;
    }

    const bool wasReading = fReadingObject;
    fReadingObject = true;
    crStream* stream = (*page)->OpenStream();
    const bool ok = stream && IReadObject(key, stream);
    fReadingObject = wasReading;
    *openedStream = stream != nullptr;
    return ok;
}

void voResManager::INotifyCreated(voKeyImp* key) {
    // A read that gave no object has nothing to announce: its requesters stay
    // waiting for a later read.
    crKeyedObject* obj = key->ObjectIsLoaded();
    if (!obj)
        return;
    obj->Ref();
    key->NotifyCreated();
    obj->UnRef();
}

crKeyedObject* voResManager::IGetSharedObject(voKeyImp* key) {
    voKeyImp* original = IImp(key->GetCloneOwner());
    if (!original)
        return nullptr;
    for (size_t i = 0; i < original->GetNumClones(); ++i) {
        voKeyImp* clone = original->GetCloneByIdx(i);
        crKeyedObject* loaded = clone ? clone->ObjectIsLoaded() : nullptr;
        if (!loaded)
            continue;
        if (crKeyedObject* shared = loaded->GetSharedObject())
            return shared;
    }
    return nullptr;
}

bool voResManager::IReadObject(voKeyImp* key, crStream* stream) {
    const uint64_t startNanos = fLogReadTimes ? INowNanos() : 0;
    const uint64_t startAccum = gReadTimeNanos;

    const voUoid& uoid = key->GetUoid();
    if (!uoid.GetLoadMask().MatchesCurrent() || key->GetStartPos() == voKeyImp::kUnknownPos ||
        key->GetDataLen() == voKeyImp::kUnknownPos) {
        return false;
    }

    const char* className = IClassName(uoid.GetClassType());
    voResMgrLog::Line(voResMgrLog::kReads, "   Reading object {}::{}", className,
                      uoid.GetObjectName());

    const bool isClone = uoid.IsClone();
    bool setClone = false;
    crKeyedObject* shared = nullptr;
    voResMgrLog::Line(voResMgrLog::kDetails, "   ...is{} a clone", isClone ? "" : " not");
    if (isClone) {
        if (fCurCloneID != uoid.GetCloneID()) {
            voResMgrLog::Line(voResMgrLog::kDetails, "   ...fCurCloneID = {}, uoid's cloneID = {}",
                              fCurCloneID, uoid.GetCloneID());
            if (fCurCloneID != 0) {
                voResMgrLog::Line(voResMgrLog::kReads,
                                  "   ...RECURSIVE CLONE DETECTED. ABORTING READ...");
                return false;
            }
            fCurCloneID = uoid.GetCloneID();
            fCurClonePlayerID = uoid.GetClonePlayerID();
            setClone = true;
            voResMgrLog::Line(voResMgrLog::kDetails,
                              "   ...now fCurCloneID = {}, fCurClonePlayerID = {}", fCurCloneID,
                              fCurClonePlayerID);
        }
        voResMgrLog::Line(voResMgrLog::kDetails, "   ...Trying to get shared object...");
        shared = IGetSharedObject(key);
        voResMgrLog::Line(voResMgrLog::kDetails, "   ...IGetSharedObject() {}",
                          shared ? "succeeded" : "failed");
    }

    crKeyedObject* obj = nullptr;
    if (!shared) {
        voResMgrLog::Line(voResMgrLog::kDetails, "   ...Reading from position {} bytes...",
                          key->GetStartPos());
        obj = IReadRecord(key, stream);
        if (obj) {
            voResMgrLog::Line(voResMgrLog::kDetails, "   ...Creatable read and valid");
            if (fProgressProc) {
                const voKey held(key);
                fProgressProc(held);
            }
        } else {
            voResMgrLog::Line(voResMgrLog::kReads,
                              "   ...ERROR: Unable to read creatable from stream!");
        }
    }

    if (setClone) {
        fCurCloneID = 0;
        fCurClonePlayerID = 0;
    }
    voResMgrLog::Line(voResMgrLog::kDetails, "   ...Read complete for object {}::{}", className,
                      uoid.GetObjectName());

    if (fLogReadTimes) {
        const uint64_t elapsed = INowNanos() - startNanos;
        const uint64_t nested = gReadTimeNanos - startAccum;
        const uint64_t own = elapsed > nested ? elapsed - nested : 0;
        voResMgrLog::ReadTiming(ST::format("{}, {}, {}, {.1f}", uoid.GetObjectName(), className,
                                           key->GetDataLen(), double(own) / 1e6));
        gReadTimeNanos = startAccum + elapsed;
    }
    return obj != nullptr || shared != nullptr;
}

crKeyedObject* voResManager::IReadRecord(voKeyImp* key, crStream* stream) {
    const voUoid& uoid = key->GetUoid();
    const ST::string where =
        ST::format("Page {} object {}", uoid.GetLocation().StringIze(), uoid.GetObjectName());
    const uint32_t start = key->GetStartPos();
    const uint32_t length = key->GetDataLen();

    // The record is read from a copy of its bytes: reading past its end
    // throws instead of running into the next record.
    if (uint64_t(start) + length > stream->GetEOF() || length > uint32_t(INT_MAX) || length < 2) {
        voResMgrLog::Refuse("{}: record ({} bytes at {}) lies outside the page file", where, length,
                            start);
        return nullptr;
    }
    stream->SetPosition(start);
    std::vector<uint8_t> bytes(length);
    if (stream->Read(length, bytes.data()) != length) {
        voResMgrLog::Refuse("{}: record cut short", where);
        return nullptr;
    }
    crReadOnlyStream record(static_cast<int>(length), bytes.data());

    const uint16_t classIndex = record.ReadLE16();
    if (classIndex != uoid.GetClassType()) {
        voResMgrLog::Refuse("{}: record of class {#x} where the key says {#x}", where, classIndex,
                            uoid.GetClassType());
        return nullptr;
    }
    voCreatable* cre = voFactory::Create(classIndex);
    if (!cre)
        return nullptr;
    crKeyedObject* obj = crKeyedObject::ConvertNoRef(cre);
    if (!obj) {
        voResMgrLog::Line(voResMgrLog::kReads,
                          "   ...Creatable read from stream not keyed object!");
        cre->UnRef();
        return nullptr;
    }

    // Every keyed record starts with its own key; a record naming another
    // key would attach itself there.
    {
        crCheckedReader reader(&record);
        uint8_t present = 0;
        voUoid named;
        const bool namesKey =
            reader.Byte(&present) && present != 0 && named.Read(&reader) &&
            named.GetLocation().GetSequenceNumber() == uoid.GetLocation().GetSequenceNumber() &&
            named.GetClassType() == uoid.GetClassType() &&
            named.GetObjectID() == uoid.GetObjectID() &&
            (!named.IsClone() || (named.GetCloneID() == uoid.GetCloneID() &&
                                  named.GetClonePlayerID() == uoid.GetClonePlayerID()));
        if (!namesKey) {
            voResMgrLog::Refuse("{}: record does not name its own key", where);
            obj->UnRef();
            return nullptr;
        }
        record.Rewind();
        record.Skip(2);
    }

    const auto discard = [&](const ST::string& why) -> crKeyedObject* {
        voResMgrLog::Refuse("{}: {}", where, why);
        if (obj->GetKey())
            obj->SetKey(voKey()); // the key held the only reference
        else
            obj->UnRef();
        return nullptr;
    };
    try {
        obj->Read(&record, this);
    } catch (const std::exception& e) {
        return discard(ST::format("record refused ({})", e.what()));
    } catch (const char* what) {
        return discard(ST::format("record refused ({})", what));
    }
    if (obj->GetKey() != key)
        return discard("record did not attach to its key");
    return obj;
}

// ===========================================================================
// Paging rooms and ages

bool voResManager::PageInRoom(const voLocation& pageLoc, uint16_t objClassToRef, voRefMsg* refMsg) {
    const uint64_t startNanos = fLogReadTimes ? INowNanos() : 0;
    SynchDisabledScope synch;

    voResMgrLog::Line(voResMgrLog::kMain, "Paging in room 0x{x}...", pageLoc.GetSequenceNumber());
    voRegistryPageNode* page = FindPage(pageLoc);
    if (!page) {
        voResMgrLog::Line(voResMgrLog::kMain, "...Page not found!");
        IRefuseRoom(refMsg);
        return false;
    }
    const voPageInfo& info = page->GetPageInfo();
    voResMgrLog::Line(voResMgrLog::kSteps, "...Found, page is ID'd as {}>{}", info.GetAge(),
                      info.GetPage());

    if (!page->IsValid()) {
        const char* reason = "Checksum invalid";
        if (page->GetPageCondition() == voRegistryPageNode::kPageTooNew)
            reason = "Page Version too new";
        else if (page->GetPageCondition() == voRegistryPageNode::kPageOutOfDate)
            reason = "Page Version out of date";
        voResMgrLog::Line(voResMgrLog::kMain,
                          "...IGNORING pageIn request; verification failed! ({})", reason);
        IRefuseRoom(refMsg);
        return false;
    }

    // One open file for every object read during the page-in.
    const bool opened = page->OpenStream() != nullptr;

    voResMgrLog::Line(voResMgrLog::kSteps, "...Loading page keys...");
    LoadPageKeys(page);

    voResMgrLog::Line(voResMgrLog::kSteps, "...Reffing keys...");
    voOurRefferAndFinder reffer(objClassToRef);
    page->IterateKeys(&reffer);
    const voKey found = reffer.GetFoundKey();
    if (!found) {
        voResMgrLog::Line(voResMgrLog::kMain,
                          "...SceneNode not found to base page-in op on. Aborting...");
        if (opened)
            page->CloseStream();
        reffer.Release();
        IRefuseRoom(refMsg);
        return false;
    }

    voResMgrLog::Line(voResMgrLog::kSteps, "...Forcing load via sceneNode...");
    const bool loaded = found->VerifyLoaded() != nullptr;

    voResMgrLog::Line(voResMgrLog::kSteps, "...Dumping extra key refs...");
    reffer.Release();

    // A scene node that cannot be read would leave the request waiting on
    // its key for good.
    if (!loaded) {
        voResMgrLog::Line(voResMgrLog::kMain, "...SceneNode could not be read. Aborting...");
        if (opened)
            page->CloseStream();
        IRefuseRoom(refMsg);
        return false;
    }

    voResMgrLog::Line(voResMgrLog::kSteps, "...Dispatching refMessage...");
    if (refMsg)
        AddViaNotify(found, refMsg, voRefFlags::kActiveRef);

    if (opened)
        page->CloseStream();
    voResMgrLog::Line(voResMgrLog::kMain, "...Page in complete!");
    if (fLogReadTimes) {
        const double ms = double(INowNanos() - startNanos) / 1e6;
        voResMgrLog::ReadTiming(ST::format("----- Reading page {}>{} took {.1f} ms", info.GetAge(),
                                           info.GetPage(), ms));
    }
    return true;
}

void voResManager::IRefuseRoom(voRefMsg* refMsg) {
    if (!refMsg)
        return;
    refMsg->SetRef(nullptr);
    refMsg->SetOldRef(nullptr);
    refMsg->SetContext(voRefMsg::kOnRemove);
    refMsg->SetTimeStamp(crTimer::GetSysSeconds());
    if (fDispatch)
        fDispatch->MsgSend(refMsg);
    else
        refMsg->UnRef();
}

void voResManager::PageInAge(const ST::string& age) {
    SynchDisabledScope synch;

    const voKey clientKey = FindKey(voUoid(kClient_KEY));
    auto* keysMsg = new voClientMsg(voClientMsg::kLoadAgeKeys);
    keysMsg->SetAgeName(age);
    keysMsg->Send(clientKey);

    // The age name becomes a file name: only a plain name is looked up.
    voAgeDescription desc;
    if (!voAgeDescription::IsPlainAgeName(age)) {
        voResMgrLog::Refuse("PageInAge: '{}' is not a plain age name; no description read", age);
    } else {
        const voFileName file = voFileName::Join(fDataPath, ST::format("{}.age", age));
        if (std::unique_ptr<crStream> stream = voEncryptedStream::OpenEncryptedFile(file)) {
            desc.Read(stream.get());
            desc.SetAgeName(file.GetFileNameNoExt());
        } else {
            voResMgrLog::Line(voResMgrLog::kReads, "PageInAge: Failed to load '{}'", file);
        }
    }

    voPageInAgeIter iter(clientKey, age, desc);
    IterateAllPages(&iter);
    iter.SendLoadRooms();
}

void voResManager::LoadAgeKeys(const ST::string& age) {
    const std::string name = age.to_std_string();
    auto it = fHeldAgeKeys.find(name);
    if (it != fHeldAgeKeys.end()) {
        voResMgrLog::Line(voResMgrLog::kMain, "Reffing age keys for age {}", age);
        it->second->Ref();
        return;
    }

    voResMgrLog::Line(voResMgrLog::kMain, "Loading age keys for age {}", age);
    auto* holder = new voResAgeHolder(age); // its first reference is the table's
    fHeldAgeKeys.emplace(name, holder);
    voResHolderIterator iter(holder->GetKeys(), age, this);
    IterateAllPages(&iter);
}

void voResManager::DropAgeKeys(const ST::string& age) {
    auto it = fHeldAgeKeys.find(age.to_std_string());
    if (it == fHeldAgeKeys.end())
        return;
    voResAgeHolder* holder = it->second;
    if (holder->RefCnt() == 1) {
        voResMgrLog::Line(voResMgrLog::kMain, "Dropping held age keys for age {}", age);
        fHeldAgeKeys.erase(it);
    } else {
        voResMgrLog::Line(voResMgrLog::kMain, "Unreffing age keys for age {}", age);
    }
    holder->UnRef(); // the last reference releases every held key
}

int32_t voResManager::GetAgeHoldCount(const ST::string& age) const {
    auto it = fHeldAgeKeys.find(age.to_std_string());
    return it == fHeldAgeKeys.end() ? 0 : it->second->RefCnt();
}

void voResManager::IPageOutSceneNodes(bool forceAll) {
    SynchDisabledScope synch;
    const uint16_t hint = forceAll ? voPageOutIterator::kAllClasses : uint16_t(voSceneNodeIDX);
    voPageOutIterator iter(this, hint);
    IterateAllPages(&iter);
}
