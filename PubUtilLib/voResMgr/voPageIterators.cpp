#include "voResMgr/voPageIterators.h"

#include "voAgeDescription/voAgeDescription.h"
#include "voMessage/voClientMsg.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResManagerHelper.h"

bool voOurRefferAndFinder::EatKey(const voKey& key) {
    if (key->GetUoid().GetClassType() == fClassToFind)
        fFoundKey = key;
    return voOurReffer::EatKey(key);
}

// ---- Paging an age in ----

bool voPageInAgeIter::EatPage(voRegistryPageNode* page) {
    const voPageInfo& info = page->GetPageInfo();
    if (info.GetAge().compare_i(fAgeName) != 0)
        return true;
    if (fDesc.FindPage(info.GetPage()))
        fLocations.push_back(info.GetLocation());
    return true;
}

void voPageInAgeIter::SendLoadRooms() {
    auto* msg = new voClientMsg(voClientMsg::kLoadRoomHold);
    for (const voLocation& loc : fLocations) {
        if (loc.GetSequenceNumber() != voLocation::kInvalidLocIdx)
            msg->AddRoomLoc(loc);
    }
    msg->Send(fDestKey);
}

// ---- Holding an age's keys ----

bool voResHolderIterator::EatPage(voRegistryPageNode* page) {
    if (page->GetPageInfo().GetAge().compare_i(fAgeName) != 0)
        return true;
    fMgr->LoadPageKeys(page);
    voKeyCollector collector(fKeys);
    page->IterateKeys(&collector);
    return true;
}

// ---- Paging out ----

bool voPageOutIterator::EatPage(voRegistryPageNode* page) {
    if (!page->IsLoaded())
        return true;
    voNullKeyEater eater;
    if (fHint == kAllClasses) {
        page->IterateKeys(&eater);
    } else if (voRegistryKeyList* list = page->IGetKeyList(fHint)) {
        list->IterateKeys(&eater);
    }
    return true;
}

bool voIndirectUnloadIterator::EatPage(voRegistryPageNode* page) {
    page->IterateKeys(&fEater);
    return true;
}
