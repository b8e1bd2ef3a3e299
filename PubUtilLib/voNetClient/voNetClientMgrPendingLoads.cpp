// voNetClientMgr's pending state loads: received state records waiting for
// their objects, and the count of the age's initial state.
#include "voNetClient/voNetClientMgr.h"

#include "crResMgr.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnTimer/crTimer.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voSynchStateMsg.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"

// Takes over the record. Null is dropped here, which lets ICheckPendingStateLoad dereference every
// entry without a test.
void voNetClientMgr::AddPendingLoad(std::unique_ptr<PendingLoad> load) {
    if (load)
        fPendingLoads.push_back(std::move(load));
}

// Applies the waiting records whose objects are ready. It runs during play, or while the initial
// age state is loading and the number of states to expect is already known; otherwise the list is
// left as it is.
void voNetClientMgr::ICheckPendingStateLoad(double secs) {
    (void)secs;
    const bool playing = GetFlagsBit(kPlayingGame);
    if (!playing &&
        !(GetFlagsBit(kLoadingInitialAgeState) && !GetFlagsBit(kNeedInitialAgeStateCount)))
        return;
    crResMgr* res = crgResMgr::ResMgr();
    // One pass over the list as it stands; a load added while a record is
    // applied waits behind the ones kept.
    std::vector<std::unique_ptr<PendingLoad>> pending;
    pending.swap(fPendingLoads);
    std::vector<std::unique_ptr<PendingLoad>> kept;
    for (std::unique_ptr<PendingLoad>& entry : pending) {
        PendingLoad& load = *entry;
        // An entry may have been queued by uoid alone, so its key is looked up now. If that fails,
        // or there is no resource manager, the record is discarded even before play starts.
        if (!load.fKey && res)
            load.fKey = res->FindKey(load.fUoid);
        const voStateDescriptor* desc = load.fSDRec ? load.fSDRec->GetDescriptor() : nullptr;
        const ST::string descName = desc ? desc->GetName() : ST::string();
        if (!load.fKey) {
            ErrorMsg("Key `{}` not found. Discarding state for `{}`",
                     PrintableText(load.fUoid.GetObjectName()), descName);
            continue;
        }
        crKeyedObject* obj = load.fKey->ObjectIsLoaded();
        voSynchedObject* synched = obj ? voSynchedObject::ConvertNoRef(obj) : nullptr;
        // State goes only to an object that is loaded and final. Permission is checked at this
        // point, not when the record was queued, since ownership may have changed meanwhile.
        if (synched && synched->IsFinal()) {
            if (!MayApplyStateFromNetwork(load.fKey->GetUoid(), load.fPlayerID, load.fInitialState,
                                          descName))
                continue;
            auto* msg = new voSDLModifierStateMsg(descName, voSDLModifierMsg::kRecv);
            msg->AddReceiver(load.fKey);
            msg->SetFlags(0);
            msg->SetBCastFlag(voMessage::kPropagateToModifiers);
            // release() gives the record to the message, so the entry no longer frees it when the
            // list goes.
            msg->SetState(load.fSDRec.release(), true);
            msg->SetPlayerID(load.fPlayerID);
            msg->Send();
            continue;
        }
        // Before play a record whose object is not ready waits for a later pass; during play it is
        // dropped.
        if (!playing)
            kept.push_back(std::move(entry));
    }
    for (std::unique_ptr<PendingLoad>& added : fPendingLoads)
        kept.push_back(std::move(added));
    fPendingLoads.swap(kept);
}

// While the required number is unknown, states are only counted. With 3 required, the third one
// applies the waiting records first and then announces completion, so listeners hear of it after
// that pass.
void voNetClientMgr::IncNumInitialSDLStates() {
    ++fNumInitialSDLStates;
    DebugMsg("Received {} initial SDL states", fNumInitialSDLStates);
    if (GetFlagsBit(kNeedInitialAgeStateCount)) {
        DebugMsg("Need initial SDL state count");
        return;
    }
    if (fNumInitialSDLStates >= fRequiredNumInitialSDLStates) {
        ICheckPendingStateLoad(crTimer::GetSysSeconds());
        NotifyRcvdAllSDLStates();
    }
}

void voNetClientMgr::NotifyRcvdAllSDLStates() {
    DebugMsg("Got all initial SDL states");
    auto* msg = new voNetClientMgrMsg(voNetClientMgrMsg::kNotifyRcvdAllSDLStates, false, nullptr);
    msg->SetBCastFlag(voMessage::kBCastByType);
    msg->SetBCastFlag(voMessage::kLocalPropagate);
    msg->Send();
}
