/*
 * Sends a scene object's state when it differs from the last one exchanged, and applies the states
 * that arrive. MsgReceive picks the direction, and both paths meet in fStateCache. SendState fills
 * a fresh record, clears the dirty flag of whatever equals the cache, hands the rest to
 * ISendNetMsg and brings the cache up to date only once that succeeded. A received state goes to
 * the object first and then into the cache, so it counts as already known at the next send.
 * AddTarget has to run first, because it makes the cache, which also holds the change notifiers.
 */
#include "voSDL/voSDLModifier.h"

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "vnMessage/voSDLModifierMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voSynchStateMsg.h"
#include "voNetApp.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voSDL/voNetObjectDebuggerBase.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"

#include <vector>

namespace {

// A nested variable counts as dirty while any variable of its records is, so
// an unchanged one is cleared all the way down.
void ClearDirty(voSDStateVariable* var) {
    var->SetDirty(false);
    for (int r = 0; r < var->GetCount(); ++r) {
        voStateDataRecord* rec = var->GetStateDataRecord(r);
        for (int i = 0; i < rec->GetNumVars(); ++i)
            rec->GetVar(i)->SetDirty(false);
        for (int i = 0; i < rec->GetNumSDVars(); ++i)
            ClearDirty(rec->GetSDVar(i));
    }
}

} // namespace

voSDLModifier::voSDLModifier() = default;

voSDLModifier::~voSDLModifier() = default;

voKey voSDLModifier::GetStateOwnerKey() const {
    return GetTarget() ? GetTarget()->GetKey() : voKey();
}

void voSDLModifier::AddTarget(voSceneObject* so) {
    // A null object leaves the present target alone, yet the cache is made all the same. A later
    // call keeps the existing cache, and with it the last known state and the registered
    // notifiers.
    if (so)
        SetTarget(so);
    if (!fStateCache)
        fStateCache = std::make_unique<voStateDataRecord>(GetSDLName());
}

bool voSDLModifier::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    return false;
}

ST::string voSDLModifier::IOwnerName() const {
    const voKey owner = GetStateOwnerKey();
    return owner ? owner->GetName() : ST::string();
}

bool voSDLModifier::MsgReceive(voMessage* msg) {
    voSDLModifierMsg* sdlMsg = voSDLModifierMsg::ConvertNoRef(msg);
    // The name comparison ignores case. Messages of another type, or for another state name, go on
    // to the base class.
    if (!sdlMsg || sdlMsg->GetSDLName().compare_i(GetSDLName()) != 0)
        return voModifier::MsgReceive(msg);

    uint32_t sendFlags = IApplyModFlags(sdlMsg->GetFlags());
    // Until a state has gone out or a used one has come in, every send is marked as new;
    // ISendNetMsg turns this into the kNewSDLState bit.
    if (!fSentOrRecvdState)
        sendFlags |= voSynchedObject::kNewState;

    switch (sdlMsg->GetAction()) {
    case voSDLModifierMsg::kSendToServer:
    case voSDLModifierMsg::kSendToServerAndClients: {
        const voNetClientApp* app = voNetClientApp::GetConstInstance();
        // The notifiers share this one ID, so it is set before SendState touches the cache.
        // Without a client application it is 0.
        voStateChangeNotifier::fCurrentPlayerID =
            app ? static_cast<int32_t>(app->GetPlayerID()) : 0;
        if (sdlMsg->GetAction() == voSDLModifierMsg::kSendToServerAndClients)
            sendFlags |= voSynchedObject::kBCastToClients;
        SendState(sendFlags);
        break;
    }
    case voSDLModifierMsg::kRecv:
        // Only the state message carries a record; a bare request to
        // receive has nothing to apply.
        if (voSDLModifierStateMsg* stateMsg = voSDLModifierStateMsg::ConvertNoRef(msg)) {
            if (stateMsg->GetState())
                IApplyReceivedState(stateMsg->GetState(), stateMsg->GetPlayerID());
        }
        break;
    // Other actions do nothing, but the message still counts as handled and does not reach the
    // base class.
    default:
        break;
    }
    return true;
}

// Variables are paired with the cache by index alone, so both records must have the same
// descriptor; SendState checks that before calling. With 5 in the cache, a new 5 becomes clean and
// a 6 becomes dirty. An unused variable is made clean without a comparison.
void voSDLModifier::IClearUnchangedVars(voStateDataRecord* rec) const {
    for (int i = 0; i < rec->GetNumVars(); ++i) {
        voSimpleStateVariable* var = rec->GetVar(i);
        if (!var->IsUsed())
            var->SetDirty(false);
        else
            var->SetDirty(*var != *fStateCache->GetVar(i));
    }
    for (int i = 0; i < rec->GetNumSDVars(); ++i) {
        voSDStateVariable* var = rec->GetSDVar(i);
        // A nested variable is compared as a whole: one differing record is enough to keep it
        // dirty.
        if (!var->IsUsed() || *var == *fStateCache->GetSDVar(i))
            ClearDirty(var);
        else
            var->SetDirty(true);
    }
}

void voSDLModifier::IMarkVolatile(voStateDataRecord* rec) const {
    const voKey owner = GetStateOwnerKey();
    const voSynchedObject* obj =
        owner ? voSynchedObject::ConvertNoRef(owner->ObjectIsLoaded()) : nullptr;
    if (!obj)
        return;
    const uint32_t flags = obj->GetSynchFlags();
    const ST::string name = GetSDLName();
    // The first flag makes every state of the object volatile by itself. The second counts only if
    // this state's name is also in the object's list.
    const bool isVolatile = (flags & voSynchedObject::kAllStateIsVolatile) ||
                            ((flags & voSynchedObject::kHasVolatileState) && !name.empty() &&
                             obj->IsInSDLVolatileList(name));
    if (isVolatile)
        rec->SetFlags(rec->GetFlags() | voStateDataRecord::kVolatile);
}

namespace {

// The state owner's object, when it is loaded and watched by the network
// object debugger.
bool IsWatched(const voKey& owner) {
    voNetObjectDebuggerBase* dbg = voNetObjectDebuggerBase::GetInstance();
    return dbg && owner && dbg->IsDebugObject(owner->ObjectIsLoaded());
}

// Switches the debugger's output off again at the end of a send or receipt,
// whichever way it ends.
struct DebugOffScope {
    ~DebugOffScope() {
        if (voNetObjectDebuggerBase* dbg = voNetObjectDebuggerBase::GetInstance())
            dbg->SetDebugging(false);
    }
};

void DumpWatched(const voStateDataRecord& rec, const char* verb, const ST::string& ownerName,
                 bool dirtyOnly) {
    voNetObjectDebuggerBase* dbg = voNetObjectDebuggerBase::GetInstance();
    if (!dbg)
        return;
    // Output has to be on before the record is dumped. The caller's DebugOffScope switches it off
    // again, so a caller without one would leave it on.
    dbg->SetDebugging(true);
    const ST::string text = ST::format("Object {} {} SDL state", ownerName, verb);
    rec.DumpToObjectDebugger(text.c_str(), dirtyOnly, 0);
}

} // namespace

void voSDLModifier::SendState(uint32_t sendFlags) {
    // The cache is made with the first target; a glue without one has no
    // state to compare against.
    if (!fStateCache)
        return;

    DebugOffScope debugOff;
    const voKey owner = GetStateOwnerKey();
    const bool watched = IsWatched(owner);

    voStateDataRecord rec(GetSDLName());
    IPutCurrentStateIn(&rec);

    const bool fullSend = (sendFlags & voSynchedObject::kForceFullSend) != 0;
    // A forced full send skips the comparison, and so does a cache of another descriptor, whose
    // indexes need not match. The dirty flags then stay as IPutCurrentStateIn left them.
    if (!fullSend && rec.GetDescriptor() == fStateCache->GetDescriptor())
        IClearUnchangedVars(&rec);

    // Leaving here changes neither the cache nor fSentOrRecvdState, so a first send with nothing
    // dirty still leaves the next one marked as new.
    if (!rec.IsDirty())
        return;

    IMarkVolatile(&rec);
    // A record that cannot be written is not sent, and the cache keeps the
    // last state that was, so that the change goes out with a later send.
    if (!ISendNetMsg(&rec, sendFlags))
        return;
    fSentOrRecvdState = true;

    if (watched)
        DumpWatched(rec, "SENDS", IOwnerName(), !fullSend);

    // A partial send copies only the dirty variables, as the others were found equal to the cache
    // or unused. A full send passes no flags and so takes over the record without that limit.
    fStateCache->UpdateFrom(rec, fullSend ? 0u : uint32_t{voSDL::kDirtyOnly});
    ISentState(&rec);
}

bool voSDLModifier::ISendNetMsg(voStateDataRecord* rec, uint32_t sendFlags) const {
    voNetClientApp* app = voNetClientApp::GetInstance();
    // Nothing to send it with: the change stays unsent, so the cache keeps
    // the state that last went out and a later send still carries it.
    if (!app)
        return false;

    const bool bcast = (sendFlags & voSynchedObject::kBCastToClients) != 0;
    crRAMStream stream;
    // The header goes into the same stream ahead of the body, and CopyStream below puts both into
    // the message.
    rec->WriteStreamHeader(&stream);
    uint32_t options = voSDL::kDirtyOnly | voSDL::kTimeStampOnRead;
    if (bcast)
        options |= voSDL::kBroadcast;
    if (!rec->Write(&stream, 0.f, options)) {
        voNetApp::StaticDebugMsg(ST::format("SDL state {} of object {} cannot be written, not sent",
                                            GetSDLName(), IOwnerName()));
        return false;
    }

    // The new message arrives with one reference, which crStealRef hands to msg without adding
    // another; the message is thus released when msg goes out of scope.
    crRef<voNetMsgSDLState> msg(bcast ? new voNetMsgSDLStateBCast : new voNetMsgSDLState,
                                crStealRef);
    msg->StreamInfo()->CopyStream(&stream);
    const voKey owner = GetStateOwnerKey();
    if (owner)
        msg->ObjectInfo()->SetUoid(owner->GetUoid());
    msg->SetDescName(GetSDLName());

    if (sendFlags & voSynchedObject::kNewState)
        msg->SetBit(voNetMessage::kNewSDLState);
    if (sendFlags & voSynchedObject::kUseRelevanceRegions)
        msg->SetBit(voNetMessage::kUseRelevanceRegions);
    // Persistence is only ever switched off here; without the flag the message keeps its own
    // default.
    if (sendFlags & voSynchedObject::kDontPersistOnServer)
        msg->SetPersistOnServer(false);
    if (sendFlags & voSynchedObject::kIsAvatarState)
        msg->SetIsAvatarState(true);
    if (bcast)
        msg->SetPlayerID(app->GetPlayerID()); // also sets kHasPlayerID

    app->SendMsg(msg.Get());
    return true;
}

void voSDLModifier::IApplyReceivedState(const voStateDataRecord* state, uint32_t playerID) {
    // Set before the object and the cache change, so that notifiers set off by either see the
    // sender's ID and not that of an earlier message.
    voStateChangeNotifier::fCurrentPlayerID = static_cast<int32_t>(playerID);

    DebugOffScope debugOff;
    if (IsWatched(GetStateOwnerKey()))
        DumpWatched(*state, "RECVS", IOwnerName(), false);

    // An unused state changes neither object nor cache, and does not count as a first receipt.
    if (!state->IsUsed()) {
        voNetApp::StaticDebugMsg(
            ST::format("\tReceiving and ignoring unused SDL state msg: type {}, object {}",
                       GetSDLName(), IOwnerName()));
        return;
    }

    // Lasts to the end of the method, so that changes made to the object while the state is
    // applied do not ask for a send in turn.
    voSynchedObject::SynchDisabledScope noSynch;
    ISetCurrentStateFrom(state);
    // The cache takes the received values too. If a 7 came in and the object still holds 7, the
    // next SendState finds that variable unchanged and does not echo it back.
    if (fStateCache)
        fStateCache->UpdateFrom(*state);
    fSentOrRecvdState = true;
}

void voSDLModifier::AddNotifyForVar(const voKey& receiver, const ST::string& varName,
                                    float delta) const {
    if (!fStateCache)
        return;
    voSimpleStateVariable* var = nullptr;
    // Searched here rather than with FindVar, which logs every miss.
    for (int i = 0; i < fStateCache->GetNumVars() && !var; ++i) {
        if (fStateCache->GetVar(i)->IsNamed(varName))
            var = fStateCache->GetVar(i);
    }
    // An unknown name registers nothing, and the caller gets no sign of it.
    if (!var)
        return;

    for (voStateChangeNotifier& notifier : var->GetChangeNotifiers()) {
        // Receivers with exactly the same delta share one notifier. With one at 0.5 present, a
        // second receiver at 0.5 joins it, while one at 0.25 gets a notifier of its own.
        if (notifier.fDelta == delta) {
            notifier.AddNotificationKey(receiver);
            return;
        }
    }
    var->AddStateChangeNotification(voStateChangeNotifier(delta, receiver));
}
