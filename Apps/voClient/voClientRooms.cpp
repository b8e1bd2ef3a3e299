// voClient: room loading and the client's progress bar.
//
// Rooms load strictly one at a time: a load request queues the rooms, each
// kLoadNextRoom starts one page-in, and because a message sent from a
// handler is delivered after it, the room's reference arrives before the
// next page-in starts. A location is at any time queued (fLoadRooms),
// loading (fRoomsLoading), loaded (fRooms) or none of these;
// fNumLoadingRooms counts the first two, plus one while start-up loads the
// global data.
//
// While rooms load, the progress bar moves one step per object read and,
// after the last room of an age, one step per dispatched message. Main
// thread only, except IProgressMgrCallbackProc (see there).
#include "Apps/voClient/voClient.h"

#include "crResMgr.h"
#include "vnDispatch/voDispatch.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voRoomLoadNotifyMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voPipeline/voRenderTarget.h"
#include "voProgressMgr/voProgressMgr.h"
#include "voResMgr/voKeyFinder.h"
#include "voResMgr/voResManager.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voSceneNode.h"

#include <chrono>
#include <thread>

namespace {

// The thread that ran the program's static initialisation: the main thread.
const std::thread::id gMainThread = std::this_thread::get_id();

// The messages an age dispatches after its last room, by age name.
struct AgeMsgCount {
    const char* fName;
    int32_t fCount;
};
const AgeMsgCount kAgeMsgCount[] = {
    {"SevkaCave", 2600},     {"Dorvanhall", 670}, {"city", 269000},    {"Kethra", 11000},
    {"Garden", 19700},       {"Oskaran", 28800},  {"Vorn", 3300},      {"Murrel", 19700},
    {"Neighborhood", 19900}, {"Ulmeth", 1400},    {"Personal", 20300}, {"Quellmar", 48000},
};

voResManager* IResManager() {
    return dynamic_cast<voResManager*>(crgResMgr::ResMgr());
}

// Seconds of the process clock since its first use.
float IProcessSeconds() {
    using clock = std::chrono::steady_clock;
    static const clock::time_point start = clock::now();
    return std::chrono::duration<float>(clock::now() - start).count();
}

// When the progress callback last drew a frame (shared by all calls).
float gLastProgressDraw = 0.f;

} // namespace

// ---------------------------------------------------------------------------
// Finding rooms

int voClient::IFindRoomByLoc(const voLocation& loc) const {
    for (size_t i = 0; i < fRooms.size(); ++i) {
        const voSceneNode* node = fRooms[i].fNode;
        if (node && node->GetKey() && node->GetKey()->GetUoid().GetLocation() == loc)
            return static_cast<int>(i);
    }
    return -1;
}

bool voClient::IIsRoomLoading(const voLocation& loc) const {
    for (const voLocation& loading : fRoomsLoading)
        if (loading == loc)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Loading

void voClient::IQueueRoomLoad(const std::vector<voLocation>& locs, bool hold) {
    voResManager* mgr = IResManager();
    int32_t queued = 0;
    for (const voLocation& loc : locs) {
        if (!mgr || !mgr->FindPage(loc))
            continue;
        if (IFindRoomByLoc(loc) != -1 || IIsRoomLoading(loc))
            continue;
        fLoadRooms.push_back({loc, hold});
        ++queued;
    }
    fNumLoadingRooms += queued;
    if (fNumLoadingRooms == 0) {
        // Nothing new and nothing loading: the load is over already.
        auto* loaded = new voAgeLoaded2Msg;
        loaded->Send();
        IStopProgress();
    }
}

void voClient::ILoadNextRoom() {
    LoadRequest req;
    for (;;) {
        if (fLoadRooms.empty())
            return;
        req = fLoadRooms.front();
        fLoadRooms.erase(fLoadRooms.begin());
        if (IFindRoomByLoc(req.loc) != -1 || IIsRoomLoading(req.loc)) {
            --fNumLoadingRooms;
            continue;
        }
        break;
    }

    auto* ref = new voClientRefMsg(
        GetKey(), voRefMsg::kOnCreate,
        req.hold ? voClientRefMsg::kLoadRoomHold : voClientRefMsg::kLoadRoom, -1);
    fRoomsLoading.push_back(req.loc);
    voResManager* mgr = IResManager();
    const bool started = mgr ? mgr->PageInRoom(req.loc, voSceneNodeIDX, ref) : false;
    if (!mgr)
        ref->UnRef();
    if (!started) {
        // The room will not come (its refusal carries no node): it must not
        // keep the client loading, or the progress bar and start-up would
        // never end.
        for (auto it = fRoomsLoading.begin(); it != fRoomsLoading.end(); ++it) {
            if (*it == req.loc) {
                fRoomsLoading.erase(it);
                break;
            }
        }
        --fNumLoadingRooms;
        if (fNumLoadingRooms == 0)
            IStopProgress();
    }

    auto* next = new voClientMsg(voClientMsg::kLoadNextRoom);
    next->Send(GetKey());
}

int32_t voClient::IAgeMsgCount(const ST::string& title) {
    if (title.size() < 3)
        return 0;
    const ST::string name = title.substr(0, title.size() - 3);
    for (const AgeMsgCount& row : kAgeMsgCount)
        if (name == row.fName)
            return row.fCount;
    return 0;
}

void voClient::IRoomLoaded(voSceneNode* node, bool hold) {
    fCurrentNode = node;

    bool listed = false;
    for (const voRoomRec& room : fRooms)
        if (room.fNode == node)
            listed = true;

    if (listed) {
        --fNumLoadingRooms;
    } else if (hold) {
        // A held room only keeps its keys: it is not drawn.
        fRooms.push_back({node, voRoomRec::kHeld});
        --fNumLoadingRooms;
    } else {
        fRooms.push_back({node, 0});
        if (fPageMgr)
            fPageMgr->AddNode(node);
        --fNumLoadingRooms;
    }

    if (!hold && fProgressBar && fNumLoadingRooms <= 0) {
        // The last room is in: the age's scripts still dispatch a known
        // number of messages, which fill the last tenth of the bar.
        const int32_t count = IAgeMsgCount(fProgressBar->GetTitle());
        const float max = fProgressBar->GetMax();
        fNumPostLoadMsgs = 0;
        fPostLoadMsgInc = count ? (max - 0.9f * max) / float(count) : 0.f;
    }

    const voKey nodeKey = node->GetKey();
    node->UnRef(); // the caller's reference; the client's key still holds the room

    if (voAgeLoader* loader = voAgeLoader::GetInstance())
        loader->FinishedPagingInRoom(nodeKey);

    if (!hold) {
        auto* notify = new voRoomLoadNotifyMsg;
        notify->SetRoom(nodeKey);
        notify->SetWhatHappen(voRoomLoadNotifyMsg::kLoaded);
        notify->Send();
    }

    if (nodeKey) {
        const voLocation& loc = nodeKey->GetUoid().GetLocation();
        for (auto it = fRoomsLoading.begin(); it != fRoomsLoading.end(); ++it) {
            if (*it == loc) {
                fRoomsLoading.erase(it);
                break;
            }
        }
    }

    if (fNumLoadingRooms == 0)
        IStopProgress();
}

void voClient::IRoomUnloaded(voSceneNode* node) {
    fCurrentNode = node;
    const voKey nodeKey = node->GetKey();
    if (voAgeLoader* loader = voAgeLoader::GetInstance())
        loader->FinishedPagingOutRoom(nodeKey);
    auto* notify = new voRoomLoadNotifyMsg;
    notify->SetRoom(nodeKey);
    notify->SetWhatHappen(voRoomLoadNotifyMsg::kUnloaded);
    notify->Send();
}

void voClient::IUnloadRooms(const std::vector<voLocation>& locs) {
    for (const voLocation& loc : locs) {
        if (loc.GetSequenceNumber() == voLocation::kInvalidLocIdx)
            continue;

        const int index = IFindRoomByLoc(loc);
        voKey nodeKey;
        if (index != -1)
            nodeKey = fRooms[size_t(index)].fNode->GetKey();
        else
            nodeKey = voKeyFinder::Instance().FindSceneNodeKey(loc);
        if (!nodeKey)
            continue;

        voSceneNode* node = voSceneNode::ConvertNoRef(nodeKey->ObjectIsLoaded());
        if (node && fPageMgr)
            fPageMgr->RemoveNode(node);

        // The node may go with this release: from here on it is only
        // compared, never used.
        if (GetKey())
            GetKey()->Release(nodeKey);

        uint32_t flags = 0;
        if (index != -1) {
            voSceneNode* listed = fRooms[size_t(index)].fNode;
            flags = fRooms[size_t(index)].fFlags;
            fRooms.erase(fRooms.begin() + index);
            if (fCurrentNode == listed)
                fCurrentNode = nullptr;
        }

        if (voNetClientMgr::GetInstance()) {
            if (voAgeLoader* loader = voAgeLoader::GetInstance()) {
                if (flags & voRoomRec::kHeld)
                    loader->IgnorePagingOutRoom(nodeKey);
                else
                    loader->StartPagingOutRoom(nodeKey);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The progress bar

void voClient::IStopProgress() {
    if (!fProgressBar)
        return;
    voDispatch::SetMsgRecieveCallback(nullptr);
    if (voResManager* mgr = IResManager())
        mgr->SetProgressBarProc(IReadKeyedObjCallback);
    fProgressBar.reset(); // ends the operation
    voPipeResReq::Request();

    fFlags.SetBit(kFlagGlobalDataLoaded);
    if (fFlags.IsBitSet(kFlagAsyncInitComplete))
        ICompleteInit();
}

void voClient::IReadKeyedObjCallback(const voKey& key) {
    (void)key;
    voClient* client = GetInstance();
    if (client && client->fProgressBar)
        client->fProgressBar->Increment(1.f); // clamped to the maximum
}

void voClient::IDispatchMsgReceiveCallback() {
    voClient* client = GetInstance();
    if (!client)
        return;
    if (client->fProgressBar) {
        client->fProgressBar->Increment(1.f);
        client->fProgressBar->Increment(client->fPostLoadMsgInc);
    }
    ++client->fNumPostLoadMsgs;
}

void voClient::IProgressMgrCallbackProc(voOperationProgress* progress) {
    (void)progress;
    voClient* client = GetInstance();
    if (!client)
        return;
    // The updater's progress changes on its worker thread: there the change
    // is only recorded (in the operation itself); windows and drawing belong
    // to the main thread.
    if (std::this_thread::get_id() != gMainThread)
        return;

    if (gWindow)
        gWindow->UpdateProgressIndicator();
    if (client->fMessagePumpProc)
        client->fMessagePumpProc();

    const float now = IProcessSeconds();
    if (now - gLastProgressDraw > 0.016666668f) {
        client->IDraw();
        gLastProgressDraw = now;
    }
}
