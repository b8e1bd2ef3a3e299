// voResManager: paging rooms in, holding and dropping the keys of ages,
// and paging scene nodes out.
#include "voResMgr/voResManager.h"

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "vnDispatch/voDispatch.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voRefMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnTimer/crTimer.h"
#include "voAgeDescription/voAgeDescription.h"
#include "voFile/voEncryptedStream.h"
#include "voMessage/voClientMsg.h"
#include "voResMgr/voPageIterators.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResAgeHolder.h"
#include "voResMgr/voResManagerDetail.h"
#include "voResMgr/voResMgrLog.h"

#include <memory>

using voResManagerDetail::INowNanos;

// State synchronisation stays off while rooms page in and out: objects read
// from a page are not changes to send to other players.
using SynchDisabledScope = voSynchedObject::SynchDisabledScope;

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
    reffer.Reserve(page->GetNumKeyEntries());
    {
        // Each key's first handle counts it under the key-count lock: taken
        // once for the page, each count only nests in it. The visitor only
        // keeps handles (no handle goes, nothing is sent), so nothing runs
        // under the lock that could wait for another.
        const std::lock_guard<std::recursive_mutex> guard(fKeyCountLock);
        page->IterateKeys(&reffer);
    }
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
        voResMgrLog::Line(voResMgrLog::kReads,
                          "PageInAge: '{}' is not a plain age name; no description read", age);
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
