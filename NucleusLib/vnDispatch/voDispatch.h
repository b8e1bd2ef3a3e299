// voDispatch: the message dispatcher.
//
// One process-wide first-in-first-out delivery list is shared by every
// dispatcher: a send appends to it and the sending thread drains it unless a
// drain is already running (on any thread; that drain then delivers the new
// message), buffering holds delivery off, or the sender asked for an
// asynchronous send. A message sent from inside a handler is therefore
// delivered after the current message and everything queued before it, never
// recursively. Each message is released after its last receiver.
//
// Threads: the main thread delivers, and so does a thread that says it builds
// the engine beside the main thread (the client's loader during start-up; the
// two meet in the delivery list under its locks). A send from any other
// thread (a script's thread, a worker) goes to the cross-thread queue, as
// MsgQueue would put it there, and is delivered by the main loop's next
// MsgQueueProcess: such a thread never runs a handler, nor holds up the main
// thread's messages by draining.
//
// Per dispatcher: the registrations by class index (guarded by their own
// lock, so any thread may register while others send), the list of messages
// stamped in the future (main thread only: time-stamped sends and time
// messages come from one thread), and the cross-thread queue that the frame
// loop drains with MsgQueueProcess.
//
// Locks: the process-wide current-message mutex guards the delivery list, the
// current entry, the buffering count and the dispatch flag, and is never held
// while a receiver runs; the dispatch flag admits one delivering thread and is
// only tried; whether the calling thread is the one draining is a
// thread-local flag. The registration lock and the queue mutex are never held
// together with the others. The current-message mutex and the registration
// lock are voDispatchLocks, and a send's hold on a receiver set is a
// voDispatchCount (voDispatchSync.h): inline, and plain loads and stores on
// the main thread while no other thread shares them.
//
// Cost: a send allocates nothing beyond the message. Delivery entries are
// recycled per thread and keep their receiver storage; a send by type shares
// the filter's receiver set instead of copying it (the filter copies it on
// its next change while a send still holds it). Each receiver keeps a record
// of the class indices it is registered under, so unregistering costs what
// the receiver's own registrations cost, not what the table holds.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "vnDispatch/voDispatchSync.h"
#include "vnKeyedObject/voKey.h"
#include "vnMessage/voMessage.h"
#include "voDispatchBase.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class voReceiver;

// The receivers registered for one class index, in registration order except
// where a removal moved the last one forward; no key record twice. Shared,
// read-only, between the filter and the sends that resolved it: a filter
// whose set is shared changes a copy.
//
// Every broadcast by type takes a hold on its set and gives it back after
// the last receiver, so the hold is the dispatcher's own count (see
// voDispatchSync.h) rather than crRefCnt's virtual calls; crRef holds it as
// it holds any counted object.
class voReceiverSet final {
public:
    voReceiverSet() = default;
    voReceiverSet(const voReceiverSet&) = delete;
    voReceiverSet& operator=(const voReceiverSet&) = delete;

    // Holding, in the form crRef calls.
    void Ref(const char* = nullptr) { fHolders.Add(); }
    void UnRef(const char* = nullptr) {
        if (fHolders.Drop())
            delete this;
    }
    int32_t RefCnt() const { return fHolders.Holders(); }

    std::vector<voKey> fKeys;

private:
    voDispatchCount fHolders; // one held by its maker
};

// One entry of the delivery list: the message, of which it holds one
// reference, and the receivers resolved when it was sent (a copy of the
// explicit receivers, or the shared set of a type filter).
struct voMsgWrap {
    voMsgWrap* fNext = nullptr;
    voMessage* fMsg = nullptr;           // one reference held while queued
    std::vector<voKey> fReceivers;       // explicit receivers; storage kept when recycled
    crRef<voReceiverSet> fTypeReceivers; // or the registered receivers

    const std::vector<voKey>& Receivers() const {
        return fTypeReceivers ? fTypeReceivers->fKeys : fReceivers;
    }
};

// The registrations for one class index.
struct voTypeFilter {
    explicit voTypeFilter(uint16_t hClass) : fHClass(hClass) {}

    uint16_t fHClass;
    crRef<voReceiverSet> fReceivers; // never null while the filter exists
    // Beside each receiver of fReceivers, at the same place, the number of
    // its record in the dispatcher, so that a receiver moved into a removed
    // one's place has its record corrected without a look-up by key.
    std::vector<uint32_t> fRecordOf;
};

class voDispatch : public voDispatchBase {
    VO_CREATABLE(voDispatch, voDispatchBase)
public:
    // Queueing on, no registrations, nothing deferred.
    voDispatch();
    ~voDispatch() override;
    voDispatch(const voDispatch&) = delete;
    voDispatch& operator=(const voDispatch&) = delete;

    // Registration. RegisterForType resolves the class tree once, now, into
    // exact-index registrations for every class the factory knows to derive
    // from hClass; a class registered with the factory later is not covered.
    void RegisterForType(uint16_t hClass, const voKey& receiver) override;
    void RegisterForExactType(uint16_t hClass, const voKey& receiver) override;
    void UnRegisterForType(uint16_t hClass, const voKey& receiver) override;
    void UnRegisterForExactType(uint16_t hClass, const voKey& receiver) override;
    void UnRegisterAll(const voKey& receiver) override;

    // Sending
    bool MsgSend(voMessage* msg, bool async = false) override;
    OriginSend MsgSendFrom(voMessage* msg, uint32_t origin) override;
    // The messages waiting for their time, in all and of one origin (0:
    // this process's own).
    size_t GetNumDeferred() const { return fFutureMsgQueue.size(); }
    size_t GetNumDeferredFrom(uint32_t origin) const;
    void MsgQueue(voMessage* msg) override;
    void MsgQueueProcess() override;
    void MsgQueueOnOff(bool on) override { fQueuedMsgOn.store(on); }
    bool SetMsgBuffering(bool on) override;

    // Drops every registration, then every undelivered message.
    void BeginShutdown() override;

    // Whether the calling thread delivers (see the class comment). A thread
    // that builds the engine beside the main thread says so first thing; the
    // main thread delivers from the start.
    static void SetThisThreadDelivers(bool delivers);

    // Called after every single delivery to a receiver, or never when null.
    // The client and the age joiner set it while loading to move their
    // progress displays on.
    static void SetMsgRecieveCallback(void (*callback)());

    // Answers whether a receiver refuses messages that still carry
    // kNetNonLocal at delivery: a synchronised object whose synch flags hold
    // kDontSynchGameMessages. The synchronised-object layer installs it;
    // without one no receiver refuses.
    using NonLocalFilter = bool (*)(voReceiver* receiver);
    static void SetNonLocalFilter(NonLocalFilter filter);

    // For inspection: the receivers registered for one class index, and the
    // class indices one receiver is registered under (ascending).
    size_t GetNumRegistered(uint16_t hClass) const;
    std::vector<voKey> GetRegistered(uint16_t hClass) const;
    std::vector<uint16_t> GetRegisteredTypes(const voKey& receiver) const;

private:
    // Where a receiver is registered: a class index and the receiver's place
    // in that filter's set.
    struct voRegistration {
        uint16_t fHClass;
        uint32_t fPos;
    };
    // A receiver's registrations, sorted by class index.
    using voRegistrationList = std::vector<voRegistration>;
    // One receiver's record. Records are reused: a free one keeps the
    // storage of its list, so a receiver registering after another left
    // allocates nothing.
    struct voReceiverRecord {
        const voKeyData* fKeyData = nullptr;
        voRegistrationList fRegs;
    };
    using voRecordList = std::vector<voReceiverRecord>;
    // The number of each receiver's record by its key record: open
    // addressing with linear probing over a power-of-two table at most three
    // quarters full, so a look-up is a hash and a probe or two, and nothing
    // is allocated per receiver. A slot holds the record's number and the
    // hash's top bits (which place it, and spare most comparisons), eight
    // bytes, so that the table of many receivers stays in the caches.
    class voRecordIndex {
    public:
        static constexpr uint32_t kNone = UINT32_MAX;

        static constexpr size_t kNoSlot = SIZE_MAX;

        uint32_t Find(const voKeyData* key, const voRecordList& records) const;
        // The slot that holds key's record number, kNoSlot when none does;
        // valid until the next addition or removal.
        size_t FindSlot(const voKeyData* key, const voRecordList& records) const;
        uint32_t RecordAt(size_t slot) const { return fSlots[slot].fRecord; }
        // The record number stored for key, kNone for a key just added
        // (the caller stores its number there before anything else is
        // added).
        uint32_t& FindOrAdd(const voKeyData* key, const voRecordList& records);
        // Takes out the slot of record, whose key is key.
        void Erase(uint32_t record, const voKeyData* key);
        // Takes out a slot FindSlot gave.
        void EraseSlot(size_t slot);
        void Clear();

    private:
        struct voSlot {
            uint32_t fTag = 0;
            uint32_t fRecord = kNone; // kNone: the slot is empty
        };
        static uint32_t ITag(const voKeyData* key);
        size_t IHome(uint32_t tag) const { return tag >> fShift; }
        void IGrow();

        std::vector<voSlot> fSlots; // empty, or a power of two
        size_t fUsed = 0;
        int fShift = 32; // 32 - log2 of the table size
    };

    // After network hand-off and the local-propagation check: defers,
    // releases due deferred messages, resolves receivers and queues for
    // delivery. A due deferred message comes back here with mayDefer false:
    // it was handed to the network when it was first sent.
    bool IQueueLocal(voMessage* msg, bool async, bool mayDefer);
    void IInsertDeferred(voMessage* msg);
    void IReleaseDueDeferred(double seconds);
    void IResolveReceivers(voMsgWrap& wrap);

    // Registration table helpers; the registration lock is held. The filter's
    // set, to change: a copy when a send still holds it.
    voReceiverSet& IWritableSet(voTypeFilter& filter) {
        if (filter.fReceivers->RefCnt() > 1)
            ICopySet(filter);
        return *filter.fReceivers;
    }
    void ICopySet(voTypeFilter& filter);
    // Removes the receiver at pos from the filter at hClass; the caller takes
    // the registration out of the receiver's own list. The removed handle is
    // moved into removed for the caller to drop after the lock.
    void IRemoveAt(uint16_t hClass, uint32_t pos, voKey& removed);
    // Takes out a filter whose last receiver went: kept, with the storage
    // of its lists, for the next class that gets a first receiver (a page
    // unloaded and loaded again registers the same classes anew), or freed.
    void IRetireFilter(std::unique_ptr<voTypeFilter>& filter);
    // Forgets the filter at hClass in the records of all its receivers.
    void IForgetFilter(uint16_t hClass);
    // Whether a filter exists at hClass: marked under the registration lock
    // wherever a filter is made or dropped, read by sends without it.
    void IMarkFilter(uint16_t hClass, bool exists);
    bool IHasFilter(uint16_t hClass) const {
        return (fFilterBits[hClass >> 6].load(std::memory_order_acquire) >> (hClass & 63)) & 1;
    }
    // What a send that queues nothing still does: a synchronous send from a
    // thread that is not draining drains what waits.
    static void IDrainUnlessAsync(bool async);
    // A record for a receiver not registered yet, and the return of one whose
    // last registration went.
    uint32_t INewRecord(const voKeyData* key);
    // The slot is the record's in the index when the caller has it at hand.
    void IFreeRecord(uint32_t record, size_t slot = voRecordIndex::kNoSlot);

    void ITrashUndelivered();
    // Appends to the cross-thread queue.
    void IQueueForPump(voMessage* msg);

    // Drains the process-wide delivery list on the calling thread, unless a
    // drain already runs or buffering holds delivery off.
    static void IMsgDispatch();

    // Deferred messages by time stamp (equal stamps in sending order: a
    // multimap inserts after the equal keys), each with the origin it was
    // sent for; one reference each. The count per origin bounds what one
    // other client parks. Main thread only.
    struct voDeferred {
        crRef<voMessage> fMsg;
        uint32_t fOrigin = 0;
    };
    std::multimap<double, voDeferred> fFutureMsgQueue;
    std::unordered_map<uint32_t, size_t> fDeferredPerOrigin; // origins other than 0
    // The message MsgSendFrom is sending and its origin, for IInsertDeferred
    // (a handler run by that send defers its own messages as this process's).
    const voMessage* fOriginMsg = nullptr;
    uint32_t fOrigin = 0;

    // Filters indexed by class index, grown on demand; null entries allowed.
    std::vector<std::unique_ptr<voTypeFilter>> fRegisteredExactTypes;
    // Filters whose last receiver went, empty, kept for their storage.
    static constexpr size_t kMaxSpareFilters = 8;
    std::vector<std::unique_ptr<voTypeFilter>> fSpareFilters;
    // Per receiver, the class indices it is registered under: the records,
    // the numbers of the free ones, and the records' numbers by key record.
    voRecordList fRecords;
    std::vector<uint32_t> fFreeRecords;
    voRecordIndex fRecordIndex;
    // The record last registered under: an object registers for its classes
    // one call after another, and each call then skips the table.
    uint32_t fLastRecord = voRecordIndex::kNone;
    mutable voDispatchLock fRegistrationLock; // guards the above and the keys in them
    // One bit per class index, set while fRegisteredExactTypes holds a filter
    // there: a broadcast of a class that nobody listens for (an update sent
    // every frame) then costs neither the lock nor a delivery entry.
    static constexpr size_t kFilterBitWords = 65536 / 64;
    std::atomic<uint64_t> fFilterBits[kFilterBitWords] = {};

    // Cross-thread queue, first in first out; each entry holds one reference.
    std::list<voMessage*> fQueuedMsgList;
    std::mutex fQueuedMsgListMutex;       // guards fQueuedMsgList only
    std::atomic<bool> fQueuedMsgOn{true}; // MsgQueue queues (true) or sends at once
};
