// voSynchedObject: a keyed object that can take part in the shared game
// session. Base of scene objects, their interfaces, modifiers, physicals,
// sounds and many other engine classes.
//
// Its sync flags say whether and how its state may go to the game server
// and the other players; its net group tells the session which group of
// objects it belongs to; two lists name state descriptions that the server
// does not store (exclude list) and that are volatile.
//
// When an owner of the object's state changes it, it calls DirtySynchState,
// which decides whether the change may be networked and to whom, and then
// either sends a state message to the object at once or queues the change
// in the process-wide dirty-state queue, which the network client manager
// empties once a frame. A process-wide stack of switches holds all of this
// off: synchronisation is off while the stack is empty or its top entry is
// true. Queue and stack are main-thread only and unguarded.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voNetGroupId.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

class voSynchedObject : public crKeyedObject {
    VO_CREATABLE(voSynchedObject, crKeyedObject)
public:
    enum Flags : uint32_t {
        kDontDirty = 0x01, // DirtySynchState refuses every change
        kSendReliably = 0x02,
        kHasConstantNetGroup = 0x04,       // the group was fixed by SetNetGroupConstant
        kDontSynchGameMessages = 0x08,     // not net-synched: no state to other clients
        kExcludePersistentState = 0x10,    // the exclude list is in use (and in the record)
        kExcludeAllPersistentState = 0x20, // every state counts as excluded
        kLocalOnly = kExcludeAllPersistentState | kDontSynchGameMessages,
        kHasVolatileState = 0x40, // the volatile list is in use (and in the record)
        kAllStateIsVolatile = 0x80,
    };

    // Flags of one state send.
    enum SDLSendFlags : uint32_t {
        kBCastToClients = 0x01,          // to the other clients (and the server unless told not)
        kForceFullSend = 0x02,           // the whole state
        kSkipLocalOwnershipCheck = 0x04, // do not ask whether this client owns the object
        kSendImmediately = 0x08,         // now rather than queued
        kDontPersistOnServer = 0x10,     // the server does not store it
        kUseRelevanceRegions = 0x20,
        kNewState = 0x40,
        kIsAvatarState = 0x80,
    };

    enum LocallyOwnedAnswer { kNo = 0, kYes = 1 }; // any other answer is undecided

    using SDLStateList = std::vector<ST::string>;

    // One queued dirty state. The key handle keeps the key (not the object)
    // alive until the queue is emptied.
    class StateDefn {
    public:
        StateDefn() = default;
        StateDefn(const voKey& key, uint32_t sendFlags, const ST::string& sdlName)
            : fObjKey(key), fSendFlags(sendFlags), fSDLName(sdlName) {}

        // The loaded object behind the key as a synchronised object, or null.
        voSynchedObject* GetObject() const;

        voKey fObjKey;
        uint32_t fSendFlags = 0;
        ST::string fSDLName;
    };

    voSynchedObject() = default;

    // Net group. SetNetGroup stores the group as given (subclasses may
    // override); SetNetGroupConstant stores it through SetNetGroup and marks
    // it constant.
    virtual void SetNetGroupConstant(const voNetGroupId& netGroup);
    virtual void SetNetGroup(const voNetGroupId& netGroup) { fNetGroup = netGroup; }
    const voNetGroupId& GetNetGroup() const { return fNetGroup; }
    // The group that the network application selects for this object, or
    // the unknown group without a client application.
    voNetGroupId SelectNetGroup(const voKey& groupKey);

    // Asks for the named state to be networked with the given send flags;
    // true when it was sent or queued.
    virtual bool DirtySynchState(const ST::string& sdlName, uint32_t sendFlags);
    // Sends the state-description message that makes the object's state
    // modifier send the named state.
    void SendSDLStateMsg(const ST::string& sdlName, uint32_t sendFlags);
    // kYes without a client application, else the application's answer.
    int IsLocallyOwned() const;

    // Sync flags
    uint32_t GetSynchFlags() const { return fSynchFlags; }
    void SetSynchFlagsBit(uint32_t bits) { fSynchFlags |= bits; }
    void ClearSynchFlagsBit(uint32_t bits) { fSynchFlags &= ~bits; }
    bool IsNetSynched() const { return (fSynchFlags & kDontSynchGameMessages) == 0; }
    void SetNetSynched(bool synched);
    bool IsLocalOnly() const { return (fSynchFlags & kLocalOnly) == kLocalOnly; }
    void SetLocalOnly(bool localOnly);

    // The exclude and volatile lists. Adding a name also sets the list's
    // flag bit, so that the list is in the record; removing the last name
    // leaves the bit set. Names compare without regard to ASCII case.
    void AddToSDLExcludeList(const ST::string& sdlName);
    void RemoveFromSDLExcludeList(const ST::string& sdlName);
    bool IsInSDLExcludeList(const ST::string& sdlName) const;
    void AddToSDLVolatileList(const ST::string& sdlName);
    void RemoveFromSDLVolatileList(const ST::string& sdlName);
    bool IsInSDLVolatileList(const ST::string& sdlName) const;
    const SDLStateList& GetSDLExcludeList() const { return fSDLExcludeList; }
    const SDLStateList& GetSDLVolatileList() const { return fSDLVolatileList; }

    // The synchronisation-disabled stack.
    static bool GetSynchDisabled() { return fSynchStateStack.empty() || fSynchStateStack.back(); }
    static void PushSynchDisabled(bool disabled) { fSynchStateStack.push_back(disabled); }
    static bool PopSynchDisabled();
    // Pushes an entry for its lifetime, so that the stack stays balanced on
    // every way out of the code that holds it.
    class SynchDisabledScope {
    public:
        explicit SynchDisabledScope(bool disabled = true) { PushSynchDisabled(disabled); }
        ~SynchDisabledScope() { PopSynchDisabled(); }
        SynchDisabledScope(const SynchDisabledScope&) = delete;
        SynchDisabledScope& operator=(const SynchDisabledScope&) = delete;
    };

    // The dirty-state queue, in order of first dirtying. ClearDirtyState
    // makes carryOver the new queue (the network client manager passes an
    // empty list to empty it) and leaves carryOver empty.
    static size_t GetNumDirtyStates() { return fDirtyStates.size(); }
    static const StateDefn& GetDirtyState(size_t index) { return fDirtyStates[index]; }
    static void ClearDirtyState(std::vector<StateDefn>& carryOver);

    // Record: the key, u32 sync flags, then each list whose flag bit is set
    // (u16 count, names as message strings). Reading sets the net group to
    // the key's page; a list count larger than the bytes left refuses the
    // rest of the record with a log line.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // A set-net-group message makes its group the constant group; the rest
    // goes to the keyed object.
    bool MsgReceive(voMessage* msg) override;

private:
    // Step 2 of DirtySynchState: whether the name counts as excluded.
    bool IIsExcluded(const ST::string& sdlName) const;
    // Appends or merges into the queue.
    void IAddDirtyState(const ST::string& sdlName, uint32_t sendFlags);

    SDLStateList fSDLExcludeList;  // not stored on the server
    SDLStateList fSDLVolatileList; // volatile
    uint32_t fSynchFlags = 0;      // Flags bits
    voNetGroupId fNetGroup = voNetGroup::kNetGroupUnknown;

    // The queue's index: the position of every entry, found by its key's
    // record and its name with ASCII case folded, as the merge compares
    // them, so that dirtying one object does not walk the whole queue.
    // Positions are hashed and compared through the entries themselves,
    // whose key handles keep their records while they are queued. Where the
    // queue holds two entries of the same state (a carry-over may), the
    // first is indexed, the one a walk of the queue would find.
    struct IPendingState {
        const voKeyData* fKey;
        const ST::string* fName;
    };
    struct IPendingHash {
        using is_transparent = void;
        size_t operator()(size_t position) const;
        size_t operator()(const IPendingState& state) const;
    };
    struct IPendingEqual {
        using is_transparent = void;
        bool operator()(size_t a, size_t b) const;
        bool operator()(const IPendingState& state, size_t position) const;
        bool operator()(size_t position, const IPendingState& state) const {
            return (*this)(state, position);
        }
    };
    using IPendingIndex = std::unordered_set<size_t, IPendingHash, IPendingEqual>;
    // The index of fDirtyStates, kept in step with it.
    static IPendingIndex& IDirtyIndex();

    inline static std::vector<bool> fSynchStateStack;  // true entries disable
    inline static std::vector<StateDefn> fDirtyStates; // the dirty-state queue
};
