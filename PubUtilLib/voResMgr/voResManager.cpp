#include "voResMgr/voResManager.h"

#include "CoreLib/stFormat.h"
#include "CoreLib/voFileSystem.h"
#include "vnDispatch/voDispatch.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResAgeHolder.h"
#include "voResMgr/voResManagerDetail.h"
#include "voResMgr/voResManagerHelper.h"
#include "voResMgr/voResMgrLog.h"
#include "voResMgr/voResMgrSettings.h"
#include "voStatusLog/voStatusLog.h"

#include <chrono>

namespace {

// Releases every reference a holder has, deleting it.
void IReleaseHolder(voResAgeHolder* holder) {
    while (holder->RefCnt() > 1)
        holder->UnRef();
    holder->UnRef();
}

} // namespace

uint64_t voResManagerDetail::INowNanos() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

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
                voStatusLog::RefuseRecord(
                    "voRegistryPageNode",
                    ST::format("page file {} claims sequence number 0, which belongs to the "
                               "fixed keys; page ignored",
                               file));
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
    const voKey helperKey = fMyHelper->RegisterAs(kResManagerHelper_KEY);
    // Page swaps come from the updater's worker thread, which must touch no
    // key: they are broadcast by class and reach the helper here.
    fDispatch->RegisterForExactType(voResMgrHelperMsgIDX, helperKey);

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

    // States still queued for sending (the network client empties the
    // queue once a frame; objects dirty theirs as they load and go) can no
    // longer be sent, and their key handles would keep this manager's key
    // records after it: no key list would hold them, nothing give them back.
    std::vector<voSynchedObject::StateDefn> none;
    voSynchedObject::ClearDirtyState(none);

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
