#include "vnNetCommon/voSynchedObject.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnDispatch/voDispatch.h"
#include "vnMessage/voSDLModifierMsg.h"
#include "vnMessage/voSetNetGroupIDMsg.h"
#include "voNetApp.h"
#include "voPhysical.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <functional>

namespace {

// The dispatcher keeps messages that came from other players (kNetNonLocal)
// away from objects that do not take part in game messages.
bool IRefusesNonLocal(voReceiver* receiver) {
    const voSynchedObject* synched = voSynchedObject::ConvertNoRef(receiver);
    return synched && (synched->GetSynchFlags() & voSynchedObject::kDontSynchGameMessages) != 0;
}

// Installed when this file is part of the program, which it is as soon as
// any synchronised object exists.
[[maybe_unused]] const bool kNonLocalFilterInstalled = [] {
    voDispatch::SetNonLocalFilter(&IRefusesNonLocal);
    return true;
}();

bool ISameStateName(const ST::string& a, const ST::string& b) {
    return a.compare_i(b) == 0; // ASCII case folded, lengths equal
}

bool IListHas(const voSynchedObject::SDLStateList& list, const ST::string& name) {
    return std::any_of(list.begin(), list.end(),
                       [&name](const ST::string& entry) { return ISameStateName(entry, name); });
}

void IListRemove(voSynchedObject::SDLStateList& list, const ST::string& name) {
    std::erase_if(list, [&name](const ST::string& entry) { return ISameStateName(entry, name); });
}

// u16 count, then each name as a message string. A count that the bytes
// left cannot hold (each name takes at least its length word) is refused.
bool IReadStateList(crStream* stream, voSynchedObject::SDLStateList& list) {
    list.clear();
    if (stream->GetSizeLeft() < 2) {
        voStatusLog::RefuseRecord("voSynchedObject", "the record ends before a state list");
        return false;
    }
    const uint16_t count = stream->ReadLE16();
    if (!crCheckedReader(stream).Fits(count, 2)) {
        voStatusLog::RefuseRecord("voSynchedObject",
                                  ST::format("state list count {} exceeds the {} bytes left", count,
                                             stream->GetSizeLeft()));
        return false;
    }
    list.resize(count);
    for (ST::string& name : list)
        voMsgStringHelper::Peek(name, stream);
    return true;
}

void IWriteStateList(crStream* stream, const voSynchedObject::SDLStateList& list) {
    const size_t count = std::min<size_t>(list.size(), 0xFFFF);
    stream->WriteLE16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i)
        voMsgStringHelper::Poke(list[i], stream);
}

} // namespace

// ---------------------------------------------------------------------------
// Queue entries

voSynchedObject* voSynchedObject::StateDefn::GetObject() const {
    return fObjKey ? voSynchedObject::ConvertNoRef(fObjKey->ObjectIsLoaded()) : nullptr;
}

// ---------------------------------------------------------------------------
// Net group and ownership

void voSynchedObject::SetNetGroupConstant(const voNetGroupId& netGroup) {
    ClearSynchFlagsBit(kHasConstantNetGroup);
    SetNetGroup(netGroup);
    SetSynchFlagsBit(kHasConstantNetGroup);
}

voNetGroupId voSynchedObject::SelectNetGroup(const voKey& groupKey) {
    if (voNetClientApp* app = voNetClientApp::GetInstance())
        return app->SelectNetGroup(this, groupKey);
    return voNetGroup::kNetGroupUnknown;
}

int voSynchedObject::IsLocallyOwned() const {
    if (const voNetClientApp* app = voNetClientApp::GetConstInstance())
        return app->IsLocallyOwned(this);
    return kYes;
}

// ---------------------------------------------------------------------------
// Dirtying state

bool voSynchedObject::IIsExcluded(const ST::string& sdlName) const {
    if (fSynchFlags & kExcludeAllPersistentState)
        return true;
    if (!(fSynchFlags & kExcludePersistentState) || sdlName.empty())
        return false;
    return IListHas(fSDLExcludeList, sdlName);
}

bool voSynchedObject::DirtySynchState(const ST::string& sdlName, uint32_t sendFlags) {
    // Whether the change may be networked at all.
    if (GetSynchDisabled() || (fSynchFlags & kDontDirty))
        return false;
    voNetClientApp* app = voNetClientApp::GetInstance();
    if (app && app->ObjectInLocalAge(this))
        return false;

    // To whom: the server, the other clients or both.
    const bool excluded = IIsExcluded(sdlName);
    if (!(sendFlags & kBCastToClients)) {
        if (excluded)
            return false; // the server only, and it must not store this state
    } else if (sendFlags & kDontPersistOnServer) {
        if (!IsNetSynched())
            return false; // the clients only, and they must not get it
    } else {
        if (!IsNetSynched())
            sendFlags &= ~kBCastToClients;
        if (excluded)
            sendFlags |= kDontPersistOnServer;
        if (excluded && !IsNetSynched())
            return false; // neither destination is left
    }

    // Whether this client may speak for the object.
    if (!(sendFlags & kSkipLocalOwnershipCheck)) {
        const int owned = IsLocallyOwned();
        if (owned == kNo)
            return false;
        if (owned == kYes) {
            sendFlags |= kSkipLocalOwnershipCheck;
        } else if (app) {
            // Undecided: queued now, decided again when the queue is sent.
            app->DebugMsg("Queueing SDL state with 'maybe' ownership, obj {}, sdl {}", GetKeyName(),
                          sdlName);
        }
    }

    if (sendFlags & kSendImmediately) {
        SendSDLStateMsg(sdlName, sendFlags);
        return true;
    }
    IAddDirtyState(sdlName, sendFlags);
    return true;
}

// Made on first use and never destroyed: the queue is emptied when a
// resource manager shuts down, which may happen during program exit after
// the file-level objects have gone, while the queue itself (constant
// initialised) is still there.
voSynchedObject::IPendingIndex& voSynchedObject::IDirtyIndex() {
    static auto* const index = new IPendingIndex;
    return *index;
}

void voSynchedObject::IAddDirtyState(const ST::string& sdlName, uint32_t sendFlags) {
    IPendingIndex& index = IDirtyIndex();
    const auto pending = index.find(IPendingState{GetKey().GetKeyData(), &sdlName});
    if (pending != index.end()) {
        // Only a wider audience or a full send is merged into a pending
        // entry; its other flags were decided when it was queued.
        fDirtyStates[*pending].fSendFlags |= sendFlags & (kForceFullSend | kBCastToClients);
        return;
    }
    fDirtyStates.emplace_back(GetKey(), sendFlags, sdlName);
    index.insert(fDirtyStates.size() - 1);
}

// Keys compare by record identity (voKey's ==), names as ISameStateName
// does; the hash folds case as that comparison does.
size_t voSynchedObject::IPendingHash::operator()(const IPendingState& state) const {
    const size_t key = std::hash<const voKeyData*>()(state.fKey);
    const size_t name = ST::hash_i()(*state.fName);
    return name ^ (key + 0x9e3779b97f4a7c15ull + (name << 6) + (name >> 2));
}

size_t voSynchedObject::IPendingHash::operator()(size_t position) const {
    const StateDefn& entry = fDirtyStates[position];
    return (*this)(IPendingState{entry.fObjKey.GetKeyData(), &entry.fSDLName});
}

bool voSynchedObject::IPendingEqual::operator()(const IPendingState& state, size_t position) const {
    const StateDefn& entry = fDirtyStates[position];
    return entry.fObjKey == state.fKey && ISameStateName(entry.fSDLName, *state.fName);
}

bool voSynchedObject::IPendingEqual::operator()(size_t a, size_t b) const {
    const StateDefn& entry = fDirtyStates[a];
    return (*this)(IPendingState{entry.fObjKey.GetKeyData(), &entry.fSDLName}, b);
}

void voSynchedObject::SendSDLStateMsg(const ST::string& sdlName, uint32_t sendFlags) {
    // sdlName may be a record of the dirty queue, which the send can move:
    // it is copied into the message first and not read after the send.
    auto* msg = new voSDLModifierMsg(sdlName, (sendFlags & kBCastToClients)
                                                  ? voSDLModifierMsg::kSendToServerAndClients
                                                  : voSDLModifierMsg::kSendToServer);
    msg->SetFlags(sendFlags);
    msg->Send(GetKey()); // the dispatcher takes the message over
}

// ---------------------------------------------------------------------------
// Flags and lists

void voSynchedObject::SetNetSynched(bool synched) {
    if (synched)
        ClearSynchFlagsBit(kDontSynchGameMessages);
    else
        SetSynchFlagsBit(kDontSynchGameMessages);
}

void voSynchedObject::SetLocalOnly(bool localOnly) {
    if (localOnly)
        SetSynchFlagsBit(kLocalOnly);
    else
        ClearSynchFlagsBit(kLocalOnly);
}

void voSynchedObject::AddToSDLExcludeList(const ST::string& sdlName) {
    if (!IListHas(fSDLExcludeList, sdlName))
        fSDLExcludeList.push_back(sdlName);
    SetSynchFlagsBit(kExcludePersistentState);
}

void voSynchedObject::RemoveFromSDLExcludeList(const ST::string& sdlName) {
    IListRemove(fSDLExcludeList, sdlName);
}

bool voSynchedObject::IsInSDLExcludeList(const ST::string& sdlName) const {
    return IListHas(fSDLExcludeList, sdlName);
}

void voSynchedObject::AddToSDLVolatileList(const ST::string& sdlName) {
    if (!IListHas(fSDLVolatileList, sdlName))
        fSDLVolatileList.push_back(sdlName);
    SetSynchFlagsBit(kHasVolatileState);
}

void voSynchedObject::RemoveFromSDLVolatileList(const ST::string& sdlName) {
    IListRemove(fSDLVolatileList, sdlName);
}

bool voSynchedObject::IsInSDLVolatileList(const ST::string& sdlName) const {
    return IListHas(fSDLVolatileList, sdlName);
}

// ---------------------------------------------------------------------------
// Process-wide state

bool voSynchedObject::PopSynchDisabled() {
    if (fSynchStateStack.empty())
        return true;
    const bool top = fSynchStateStack.back();
    fSynchStateStack.pop_back();
    return top;
}

void voSynchedObject::ClearDirtyState(std::vector<StateDefn>& carryOver) {
    IPendingIndex& index = IDirtyIndex();
    index.clear();
    fDirtyStates = std::move(carryOver);
    carryOver.clear();
    // In queue order, so that of two entries of one state the first stays
    // indexed.
    for (size_t i = 0; i < fDirtyStates.size(); ++i)
        index.insert(i);
}

// ---------------------------------------------------------------------------
// Record and messages

void voSynchedObject::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    if (GetKey())
        fNetGroup = voNetGroupId(GetKey()->GetUoid().GetLocation(), 0);

    if (stream->GetSizeLeft() < 4) {
        voStatusLog::RefuseRecord(ClassName(), "the record ends before the sync flags");
        return;
    }
    fSynchFlags = stream->ReadLE32();
    if (fSynchFlags & kExcludePersistentState) {
        if (!IReadStateList(stream, fSDLExcludeList))
            return;
    }
    if (fSynchFlags & kHasVolatileState)
        IReadStateList(stream, fSDLVolatileList);
}

void voSynchedObject::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    stream->WriteLE32(fSynchFlags);
    if (fSynchFlags & kExcludePersistentState)
        IWriteStateList(stream, fSDLExcludeList);
    if (fSynchFlags & kHasVolatileState)
        IWriteStateList(stream, fSDLVolatileList);
}

bool voSynchedObject::MsgReceive(voMessage* msg) {
    if (const voSetNetGroupIDMsg* setNetGroup = voSetNetGroupIDMsg::ConvertNoRef(msg)) {
        // Who speaks for an object is no other client's to decide: from the
        // network only the hand-over of a physical that another client
        // pushes is taken, to the remote-physicals group.
        const bool remote = msg->HasBCastFlag(voMessage::kNetCreatedRemotely) ||
                            msg->HasBCastFlag(voMessage::kNetNonLocal);
        if (remote && !(setNetGroup->fId == voNetGroup::kNetGroupRemotePhysicals &&
                        voPhysical::ConvertNoRef(this)))
            return true;
        SetNetGroupConstant(setNetGroup->fId);
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}
