// A propagated buffer from the game server, as the game connection hands it
// to the comm layer, passed on to a live network client manager's incoming
// handler and its screen, over a small loaded age.
//
// Byte 0 sets the session's state before the buffer arrives: bit 0 playing,
// bit 1 loading the initial state, bit 2 waiting for the initial-state
// count, bit 3 forced listen mode. Bytes 1-2 are the buffer's type (the net
// message's class index, little-endian); the rest are its bytes. The
// manager's member list, voice lists and pending state loads are emptied
// before each input, so nothing one input left is seen by the next.
#include "FuzzSupport.h"

#include "crResMgr.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClientComm/voNetComm.h"

#include <vector>

namespace {

constexpr uint32_t kLocalPlayer = 7;
// The page of the small age; the seeds name its objects.
const voLocation kAgePage(0x00020101, 0);

voNetClientMgr* gNet = nullptr;
// The age's objects, held for the whole process (never destroyed, so that
// they are still held when the leak check runs at exit).
std::vector<voKey>* const gAgeKeys = new std::vector<voKey>;

void Reset(voNetClientMgr* net) {
    net->GetListenList().Clear();
    net->GetTalkList().Clear();
    voNetTransport& members = net->GetTransport();
    while (members.GetNumMembers() > 0)
        members.RemoveMember(members.GetNumMembers() - 1);
    // Playing, every pending load is applied or discarded.
    net->SetFlagsBit(voNetClientApp::kPlayingGame);
    net->ICheckPendingStateLoad(0);
    for (int bit : {voNetClientApp::kPlayingGame, voNetClientApp::kLoadingInitialAgeState,
                    voNetClientApp::kNeedInitialAgeStateCount, voNetClientApp::kDisabled,
                    voNetClientApp::kDisableOnNextUpdate})
        net->SetFlagsBit(bit, false);
    net->ResetNumInitialSDLStates();
    net->SetRequiredNumInitialSDLStates(0);
    net->SetListenListMode(voNetClientMgr::kListenList_Distance);
    net->SetIsOwner(true);
}

} // namespace

void fuzz::InitTarget() {
    fuzz::LoadStateDescriptions();
    NetCommPlayer local;
    local.playerInt = kLocalPlayer;
    local.playerName = "Local";
    NetCommSetPlayerList({local});
    NetCommSetActivePlayerRecord(kLocalPlayer);

    crResMgr* mgr = crgResMgr::ResMgr();
    gNet = new voNetClientMgr;
    gNet->RegisterAs(kNetClientMgr_KEY); // the fixed key holds it for the process
    for (const char* name : {"First", "Second", "Avatar", "Local"}) {
        const voKey key = mgr->NewKey(name, new voSceneObject, kAgePage);
        gAgeKeys->push_back(key);
        if (ST::string(name) == "Local")
            gNet->SetLocalPlayerKey(key);
    }
    voNetClientComm::SetMsgHandler(&gNet->GetMsgHandler());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || !gNet)
        return 0;
    Reset(gNet);
    const uint8_t state = data[0];
    gNet->SetFlagsBit(voNetClientApp::kPlayingGame, state & 1);
    gNet->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState, state & 2);
    gNet->SetFlagsBit(voNetClientApp::kNeedInitialAgeStateCount, state & 4);
    if (state & 8)
        gNet->SetListenListMode(voNetClientMgr::kListenList_Forced);

    const uint32_t type = uint32_t(data[1]) | (uint32_t(data[2]) << 8);
    NetCommRecvPropagatedBuffer(type, static_cast<uint32_t>(size - 3),
                                size > 3 ? data + 3 : nullptr);
    if (voDispatchBase* dispatch = crgResMgr::Dispatch())
        dispatch->MsgQueueProcess();
    return 0;
}
