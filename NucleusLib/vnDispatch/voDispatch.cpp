#include "vnDispatch/voDispatch.h"

#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnKeyedObject/voReceiver.h"
#include "vnMessage/voTimeMsg.h"
#include "vnTimer/crTimer.h"
#include "voNetApp.h"
#include "vogDispatch.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <utility>

#include <unistd.h>

namespace {

// State shared by every dispatcher of the process: the delivery list and
// what guards it.
struct voDeliveryState {
    voDeliveryState() = default;
    voDeliveryState(const voDeliveryState&) = delete;
    voDeliveryState& operator=(const voDeliveryState&) = delete;
    // At exit: whatever is still queued is released.
    ~voDeliveryState() {
        while (voMsgWrap* wrap = fMsgHead) {
            fMsgHead = wrap->fNext;
            if (wrap->fMsg)
                wrap->fMsg->UnRef();
            delete wrap;
        }
    }

    voDispatchLock fMsgCurrentMutex;              // guards the fields below except the atomics
    voMsgWrap* fMsgHead = nullptr;                // delivery list, in sending order
    voMsgWrap* fMsgTail = nullptr;                // its last entry, null when empty
    std::atomic<voMsgWrap*> fMsgCurrent{nullptr}; // entry being delivered; written under the mutex
    bool fMsgActive = false;                      // a drain runs, or buffering holds delivery off
    int32_t fNumBufferReq = 0;                    // outstanding buffering requests
    // Set by the one thread that drains; changed only under the mutex, read
    // without it by senders that only need to know whether a drain runs.
    std::atomic<bool> fMsgDispatchLock{false};
    std::atomic<void (*)()> fMsgRecieveCallback{nullptr};
    std::atomic<voDispatch::NonLocalFilter> fNonLocalFilter{nullptr};
};

voDeliveryState& Delivery() {
    static voDeliveryState state;
    return state;
}

// True on the thread that is draining the delivery list, so that a send from
// inside a handler only appends. Kept per thread rather than asked of a lock
// the thread itself holds.
thread_local bool tDraining = false;

// Whether the calling thread delivers messages: 1 yes, 0 no, -1 not asked
// yet. The main thread does (on Linux its thread id is the process id, which
// needs no start-up order to be known); others only once they said so.
thread_local int8_t tDelivers = -1;

bool IThisThreadDelivers() {
    if (tDelivers < 0)
        tDelivers = gettid() == getpid() ? 1 : 0;
    return tDelivers > 0;
}

// Delivery entries that the calling thread finished with, kept for its next
// sends together with the storage of their receiver lists. An entry made on
// one thread may end on another (the drainer's); each pool keeps at most
// kMaxFree and frees the rest.
class voMsgWrapPool {
public:
    static constexpr uint32_t kMaxFree = 256;
    // Receiver storage larger than this is not kept: one send to many
    // explicit receivers must not leave every pooled entry that large.
    static constexpr size_t kMaxKeptReceivers = 64;

    voMsgWrapPool() = default;
    voMsgWrapPool(const voMsgWrapPool&) = delete;
    voMsgWrapPool& operator=(const voMsgWrapPool&) = delete;
    ~voMsgWrapPool();

    voMsgWrap* Take() {
        voMsgWrap* wrap = fFree;
        if (!wrap)
            return new voMsgWrap;
        fFree = wrap->fNext;
        wrap->fNext = nullptr;
        --fNumFree;
        return wrap;
    }
    void Give(voMsgWrap* wrap) {
        if (fNumFree >= kMaxFree) {
            delete wrap;
            return;
        }
        wrap->fNext = fFree;
        fFree = wrap;
        ++fNumFree;
    }

private:
    voMsgWrap* fFree = nullptr;
    uint32_t fNumFree = 0;
};

thread_local voMsgWrapPool tPool;
// Set once the thread's pool is gone (thread exit, or static destruction on
// the main thread, when a late release may still send): entries are then
// plainly made and deleted. A plain flag stays readable after that.
thread_local bool tPoolClosed = false;

voMsgWrapPool::~voMsgWrapPool() {
    tPoolClosed = true;
    while (voMsgWrap* wrap = fFree) {
        fFree = wrap->fNext;
        delete wrap;
    }
}

voMsgWrap* ITakeWrap(voMessage* msg) {
    voMsgWrap* wrap = tPoolClosed ? new voMsgWrap : tPool.Take();
    wrap->fMsg = msg;
    return wrap;
}

// Releases what the entry holds (message first, then the receivers) and
// keeps the entry for a later send. The releases may run any code, sends
// included, so the entry joins the pool only once it is empty.
void IRecycle(voMsgWrap* wrap) {
    if (voMessage* msg = std::exchange(wrap->fMsg, nullptr))
        msg->UnRef();
    wrap->fTypeReceivers = nullptr;
    wrap->fReceivers.clear();
    if (wrap->fReceivers.capacity() > voMsgWrapPool::kMaxKeptReceivers)
        std::vector<voKey>().swap(wrap->fReceivers);
    wrap->fNext = nullptr;
    if (tPoolClosed)
        delete wrap;
    else
        tPool.Give(wrap);
}

// Marks a key's object as in its MsgReceive for the mark's life: what the
// receiver does with the message (a script paging out its own object, from a
// pump) may unload it, and it must not go while it still runs; the key lets
// go of it once the call has returned, or has thrown. Two plain counts on
// the key record the delivery reads anyway, instead of a reference count's
// two atomic operations per receiver.
class voDeliveryMark {
public:
    explicit voDeliveryMark(voKeyImp* key) : fKey(key) { fKey->BeginDelivery(); }
    ~voDeliveryMark() { fKey->EndDelivery(); }
    voDeliveryMark(const voDeliveryMark&) = delete;
    voDeliveryMark& operator=(const voDeliveryMark&) = delete;

private:
    voKeyImp* fKey;
};

// Offers one entry to each of its receivers. Stops early when the lists were
// trashed from inside a handler (the current entry is then cleared). The
// loop is made twice: a message that carries kNetNonLocal asks the network
// filter about every receiver, any other never does, and the frame's
// broadcasts to every object take the loop without the question.
template <bool kNonLocal>
void IDeliverTo(const std::vector<voKey>& keys, voMessage* msg, voDeliveryState& state) {
    for (const voKey& key : keys) {
        if (state.fMsgCurrent.load(std::memory_order_relaxed) == nullptr)
            break;
        if (!key)
            continue;
        // Keys are voKeyImp records (the one implementation), so the object is
        // read without a virtual call; every keyed object is a receiver.
        voKeyImp* imp = static_cast<voKeyImp*>(key.GetKeyData());
        voReceiver* receiver = imp->voKeyImp::ObjectIsLoaded();
        if (!receiver)
            continue;
        if constexpr (kNonLocal) {
            voDispatch::NonLocalFilter refuses = state.fNonLocalFilter.load();
            if (refuses && refuses(receiver))
                continue;
        }
        {
            const voDeliveryMark mark(imp);
            receiver->MsgReceive(msg);
        }
        if (void (*callback)() = state.fMsgRecieveCallback.load(std::memory_order_relaxed))
            callback();
    }
}

void IDeliver(const voMsgWrap& wrap, voDeliveryState& state) {
    voMessage* msg = wrap.fMsg;
    if (msg->HasBCastFlag(voMessage::kNetNonLocal))
        IDeliverTo<true>(wrap.Receivers(), msg, state);
    else
        IDeliverTo<false>(wrap.Receivers(), msg, state);
}

void IAppend(voDeliveryState& state, voMsgWrap* wrap) {
    if (state.fMsgTail)
        state.fMsgTail->fNext = wrap;
    else
        state.fMsgHead = wrap;
    state.fMsgTail = wrap;
}

voMsgWrap* IPopHead(voDeliveryState& state) {
    voMsgWrap* wrap = state.fMsgHead;
    if (wrap) {
        state.fMsgHead = wrap->fNext;
        if (!state.fMsgHead)
            state.fMsgTail = nullptr;
        wrap->fNext = nullptr;
    }
    return wrap;
}

// With the mutex held: makes the calling thread the drainer and returns the
// first entry, now current, or null when a drain already runs, buffering
// holds delivery off, the thread drains already or nothing waits.
voMsgWrap* IBeginDrain(voDeliveryState& state) {
    if (tDraining || state.fMsgActive || state.fMsgDispatchLock.load(std::memory_order_relaxed) ||
        !state.fMsgHead || !IThisThreadDelivers())
        return nullptr;
    state.fMsgDispatchLock.store(true, std::memory_order_relaxed);
    state.fMsgActive = true;
    tDraining = true;
    voMsgWrap* first = IPopHead(state);
    state.fMsgCurrent.store(first, std::memory_order_release);
    return first;
}

// With the mutex held: the drain is over. The flag goes down in the same
// critical section that saw the list empty, so a sender that appends later
// finds it down and drains itself.
void IEndDrain(voDeliveryState& state) {
    state.fMsgCurrent.store(nullptr, std::memory_order_release);
    state.fMsgActive = false;
    state.fMsgDispatchLock.store(false, std::memory_order_relaxed);
    tDraining = false;
}

// Delivers the entry IBeginDrain gave, then the rest of the list, until it
// is empty. Two lock round trips per entry: one to clear the current entry
// before its message is released (a release may send, and such a send must
// not inherit from a message already delivered), one to take the next. The
// release happens while this thread still drains, so what it sends is only
// appended and delivered by this loop, never by a drain nested in the
// release.
void IDrainFrom(voDeliveryState& state, voMsgWrap* wrap) {
    for (;;) {
        try {
            IDeliver(*wrap, state);
        } catch (...) {
            // A handler threw: clear the current entry before the entry goes
            // and leave the dispatcher able to deliver again; what is still
            // queued waits for the next send.
            {
                std::lock_guard lock(state.fMsgCurrentMutex);
                IEndDrain(state);
            }
            IRecycle(wrap);
            throw;
        }

        {
            std::lock_guard lock(state.fMsgCurrentMutex);
            state.fMsgCurrent.store(nullptr, std::memory_order_release);
        }
        // The message goes after its last receiver (unless somebody kept it);
        // its destructor runs without the mutex held.
        IRecycle(wrap);

        std::lock_guard lock(state.fMsgCurrentMutex);
        wrap = IPopHead(state);
        if (!wrap) {
            IEndDrain(state);
            return;
        }
        state.fMsgCurrent.store(wrap, std::memory_order_release);
    }
}

// The room a receiver's first registration makes for its registrations, and
// the most a free record keeps.
constexpr size_t kRegistrationsAtOnce = 4;
constexpr size_t kMaxKeptRegistrations = 64;

// Moves from into to, a null handle, without the assignment's call: a
// removal does this for every receiver it takes out.
inline void IMoveIntoNull(voKey& to, voKey& from) {
    std::destroy_at(&to);
    std::construct_at(&to, std::move(from));
}

// Finds a position in a receiver's registrations, sorted by class index. A
// receiver is mostly registered under a few classes, which a plain walk finds
// soonest; a long list (registered by a base class) is searched by halves.
template <class List>
inline auto IFindRegistration(List& regs, uint16_t hClass) {
    constexpr size_t kWalked = 8;
    if (regs.size() <= kWalked) {
        auto it = regs.begin();
        while (it != regs.end() && it->fHClass < hClass)
            ++it;
        return it;
    }
    return std::lower_bound(regs.begin(), regs.end(), hClass,
                            [](const auto& reg, uint16_t h) { return reg.fHClass < h; });
}

} // namespace

voDispatch::voDispatch() = default;

voDispatch::~voDispatch() {
    ITrashUndelivered();
    std::list<voMessage*> queued;
    {
        std::lock_guard lock(fQueuedMsgListMutex);
        queued.swap(fQueuedMsgList);
    }
    for (voMessage* msg : queued) {
        if (msg)
            msg->UnRef();
    }
}

// ---------------------------------------------------------------------------
// The record index

uint32_t voDispatch::voRecordIndex::ITag(const voKeyData* key) {
    // Fibonacci hashing: the multiplication spreads the address's middle
    // bits (records are allocated apart) into the top ones, which pick the
    // slot.
    return static_cast<uint32_t>(
        (reinterpret_cast<uintptr_t>(key) * UINT64_C(0x9E3779B97F4A7C15)) >> 32);
}

uint32_t voDispatch::voRecordIndex::Find(const voKeyData* key, const voRecordList& records) const {
    const size_t slot = FindSlot(key, records);
    return slot == kNoSlot ? kNone : fSlots[slot].fRecord;
}

size_t voDispatch::voRecordIndex::FindSlot(const voKeyData* key,
                                           const voRecordList& records) const {
    if (fSlots.empty())
        return kNoSlot;
    const uint32_t tag = ITag(key);
    const size_t mask = fSlots.size() - 1;
    for (size_t i = IHome(tag);; i = (i + 1) & mask) {
        const voSlot& slot = fSlots[i];
        if (slot.fRecord == kNone)
            return kNoSlot;
        if (slot.fTag == tag && records[slot.fRecord].fKeyData == key)
            return i;
    }
}

[[gnu::always_inline]] inline uint32_t&
voDispatch::voRecordIndex::FindOrAdd(const voKeyData* key, const voRecordList& records) {
    if ((fUsed + 1) * 4 > fSlots.size() * 3)
        IGrow();
    const uint32_t tag = ITag(key);
    const size_t mask = fSlots.size() - 1;
    for (size_t i = IHome(tag);; i = (i + 1) & mask) {
        voSlot& slot = fSlots[i];
        if (slot.fRecord == kNone) {
            slot.fTag = tag;
            ++fUsed;
            return slot.fRecord;
        }
        if (slot.fTag == tag && records[slot.fRecord].fKeyData == key)
            return slot.fRecord;
    }
}

void voDispatch::voRecordIndex::Erase(uint32_t record, const voKeyData* key) {
    if (fSlots.empty())
        return;
    const size_t mask = fSlots.size() - 1;
    size_t hole = IHome(ITag(key));
    for (;; hole = (hole + 1) & mask) {
        if (fSlots[hole].fRecord == kNone)
            return;
        if (fSlots[hole].fRecord == record)
            break;
    }
    EraseSlot(hole);
}

void voDispatch::voRecordIndex::EraseSlot(size_t hole) {
    const size_t mask = fSlots.size() - 1;
    // Backward shift: every later entry of the same run whose home does not
    // lie cyclically in (hole, its slot] moves into the hole, so no look-up
    // ever stops early at it.
    for (size_t next = (hole + 1) & mask; fSlots[next].fRecord != kNone; next = (next + 1) & mask) {
        const size_t home = IHome(fSlots[next].fTag);
        const bool stays =
            hole < next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (stays)
            continue;
        fSlots[hole] = fSlots[next];
        hole = next;
    }
    fSlots[hole] = voSlot();
    --fUsed;
}

void voDispatch::voRecordIndex::Clear() {
    fSlots.clear();
    fUsed = 0;
    fShift = 32;
}

void voDispatch::voRecordIndex::IGrow() {
    std::vector<voSlot> old;
    old.swap(fSlots);
    const size_t size = old.empty() ? 64 : old.size() * 2;
    fSlots.resize(size);
    fShift = 32 - std::countr_zero(size);
    const size_t mask = size - 1;
    for (const voSlot& slot : old) {
        if (slot.fRecord == kNone)
            continue;
        size_t i = IHome(slot.fTag);
        while (fSlots[i].fRecord != kNone)
            i = (i + 1) & mask;
        fSlots[i] = slot;
    }
}

// ---------------------------------------------------------------------------
// Registration

void voDispatch::RegisterForType(uint16_t hClass, const voKey& receiver) {
    for (uint16_t i = 0; i < voFactory::GetNumClasses(); ++i) {
        if (voFactory::DerivesFrom(hClass, i))
            RegisterForExactType(i, receiver);
    }
}

void voDispatch::ICopySet(voTypeFilter& filter) {
    // A send still delivers from this set: change a copy. The copy holds a
    // handle on every key of the old set, so none of them is released here
    // when the send lets go of the old one.
    crRef<voReceiverSet> copy(new voReceiverSet, crStealRef);
    copy->fKeys = filter.fReceivers->fKeys;
    filter.fReceivers = std::move(copy);
}

[[gnu::always_inline]] inline uint32_t voDispatch::INewRecord(const voKeyData* key) {
    uint32_t record = 0;
    if (!fFreeRecords.empty()) {
        record = fFreeRecords.back();
        fFreeRecords.pop_back();
    } else {
        record = static_cast<uint32_t>(fRecords.size());
        fRecords.emplace_back();
    }
    voReceiverRecord& rec = fRecords[record];
    rec.fKeyData = key;
    // A receiver registers for a few classes: room for them at once, rather
    // than a new block for the second and again for the third.
    if (rec.fRegs.capacity() == 0)
        rec.fRegs.reserve(kRegistrationsAtOnce);
    return record;
}

[[gnu::always_inline]] inline void voDispatch::IFreeRecord(uint32_t record, size_t slot) {
    voReceiverRecord& rec = fRecords[record];
    if (slot != voRecordIndex::kNoSlot)
        fRecordIndex.EraseSlot(slot);
    else
        fRecordIndex.Erase(record, rec.fKeyData);
    rec.fKeyData = nullptr;
    rec.fRegs.clear();
    // One receiver registered under many classes does not leave a record
    // that large for every later one.
    if (rec.fRegs.capacity() > kMaxKeptRegistrations)
        voRegistrationList().swap(rec.fRegs);
    fFreeRecords.push_back(record);
}

void voDispatch::RegisterForExactType(uint16_t hClass, const voKey& receiver) {
    const voKeyData* key = receiver.GetKeyData();
    std::lock_guard lock(fRegistrationLock);
    // A record names its key only while it is that key's: one given up or
    // reused for another key no longer matches, so the remembered number
    // needs no clearing.
    uint32_t record = fLastRecord;
    if (!key || record >= fRecords.size() || fRecords[record].fKeyData != key) {
        uint32_t& slot = fRecordIndex.FindOrAdd(key, fRecords);
        if (slot == voRecordIndex::kNone)
            slot = INewRecord(key);
        record = slot;
    }
    fLastRecord = record;
    voRegistrationList& regs = fRecords[record].fRegs;
    auto where = IFindRegistration(regs, hClass);
    if (where != regs.end() && where->fHClass == hClass)
        return; // registered already

    if (hClass >= fRegisteredExactTypes.size())
        fRegisteredExactTypes.resize(size_t(hClass) + 1);
    std::unique_ptr<voTypeFilter>& filter = fRegisteredExactTypes[hClass];
    if (!filter) {
        if (!fSpareFilters.empty()) {
            filter = std::move(fSpareFilters.back());
            fSpareFilters.pop_back();
            filter->fHClass = hClass;
        } else {
            filter = std::make_unique<voTypeFilter>(hClass);
            filter->fReceivers = crRef<voReceiverSet>(new voReceiverSet, crStealRef);
        }
        IMarkFilter(hClass, true);
    }
    voReceiverSet& set = IWritableSet(*filter);
    regs.insert(where, voRegistration{hClass, static_cast<uint32_t>(set.fKeys.size())});
    set.fKeys.push_back(receiver);
    filter->fRecordOf.push_back(record);
}

// Inlined into its callers: UnRegisterAll calls it for every registration, and
// the call's saving and restoring of registers was a fifth of its cost.
[[gnu::always_inline]] inline void voDispatch::IRemoveAt(uint16_t hClass, uint32_t pos,
                                                         voKey& removed) {
    std::unique_ptr<voTypeFilter>& filter = fRegisteredExactTypes[hClass];
    if (!filter)
        return;
    if (filter->fReceivers->fKeys.size() <= 1) {
        // The filter's only receiver: the filter goes. When a send still
        // holds its set, the handle goes with that send.
        voReceiverSet& set = *filter->fReceivers;
        if (set.RefCnt() == 1 && pos < set.fKeys.size())
            removed = std::move(set.fKeys[pos]);
        IRetireFilter(filter);
        IMarkFilter(hClass, false);
        return;
    }
    std::vector<voKey>& keys = IWritableSet(*filter).fKeys;
    std::vector<uint32_t>& records = filter->fRecordOf;
    if (pos >= keys.size())
        return;
    IMoveIntoNull(removed, keys[pos]);
    const size_t last = keys.size() - 1;
    if (pos != last) {
        // The last receiver takes the removed one's place, and its record
        // follows it there.
        IMoveIntoNull(keys[pos], keys[last]);
        records[pos] = records[last];
        voRegistrationList& moved = fRecords[records[pos]].fRegs;
        auto reg = IFindRegistration(moved, hClass);
        if (reg != moved.end() && reg->fHClass == hClass)
            reg->fPos = pos;
    }
    keys.pop_back();
    records.pop_back();
}

void voDispatch::IRetireFilter(std::unique_ptr<voTypeFilter>& filter) {
    // Kept with its storage only when nothing in it needs dropping: a handle
    // still in the set would be released here, under the lock, and a set a
    // send holds (which keeps its handle) goes with that send.
    voReceiverSet& set = *filter->fReceivers;
    const bool empty =
        std::all_of(set.fKeys.begin(), set.fKeys.end(), [](const voKey& key) { return !key; });
    if (fSpareFilters.size() < kMaxSpareFilters && set.RefCnt() == 1 && empty) {
        set.fKeys.clear();
        filter->fRecordOf.clear();
        fSpareFilters.push_back(std::move(filter));
        return;
    }
    filter.reset();
}

void voDispatch::UnRegisterForExactType(uint16_t hClass, const voKey& receiver) {
    voKey removed; // released after the lock: dropping a key may reach back in here
    std::lock_guard lock(fRegistrationLock);
    const uint32_t record = fRecordIndex.Find(receiver.GetKeyData(), fRecords);
    if (record == voRecordIndex::kNone)
        return;
    voRegistrationList& regs = fRecords[record].fRegs;
    auto where = IFindRegistration(regs, hClass);
    if (where == regs.end() || where->fHClass != hClass)
        return;
    const voRegistration reg = *where;
    regs.erase(where);
    IRemoveAt(reg.fHClass, reg.fPos, removed);
    if (regs.empty())
        IFreeRecord(record);
}

void voDispatch::UnRegisterForType(uint16_t hClass, const voKey& receiver) {
    // Every removed handle names the same record: one is kept until after
    // the lock, so the others, dropped under it, never release the record's
    // last handle.
    voKey kept;
    std::lock_guard lock(fRegistrationLock);
    const uint32_t record = fRecordIndex.Find(receiver.GetKeyData(), fRecords);
    if (record == voRecordIndex::kNone)
        return;
    voRegistrationList& regs = fRecords[record].fRegs;
    for (size_t i = regs.size(); i-- > 0;) {
        if (!voFactory::DerivesFrom(hClass, regs[i].fHClass))
            continue;
        const voRegistration reg = regs[i];
        regs.erase(regs.begin() + static_cast<std::ptrdiff_t>(i));
        voKey removed;
        IRemoveAt(reg.fHClass, reg.fPos, removed);
        if (!kept)
            IMoveIntoNull(kept, removed);
    }
    if (regs.empty())
        IFreeRecord(record);
}

void voDispatch::UnRegisterAll(const voKey& receiver) {
    voKey kept; // as in UnRegisterForType
    std::lock_guard lock(fRegistrationLock);
    const size_t slot = fRecordIndex.FindSlot(receiver.GetKeyData(), fRecords);
    if (slot == voRecordIndex::kNoSlot)
        return;
    const uint32_t record = fRecordIndex.RecordAt(slot);
    voRegistrationList& regs = fRecords[record].fRegs;
    // The list goes whole with the record, so it is walked, not shortened:
    // a removal only changes other receivers' lists.
    for (const voRegistration& reg : regs) {
        voKey removed;
        IRemoveAt(reg.fHClass, reg.fPos, removed);
        if (!kept)
            IMoveIntoNull(kept, removed);
    }
    IFreeRecord(record, slot); // no removal above touched the index
}

void voDispatch::IMarkFilter(uint16_t hClass, bool exists) {
    const uint64_t bit = uint64_t(1) << (hClass & 63);
    std::atomic<uint64_t>& word = fFilterBits[hClass >> 6];
    if (exists)
        word.fetch_or(bit, std::memory_order_release);
    else
        word.fetch_and(~bit, std::memory_order_release);
}

void voDispatch::IForgetFilter(uint16_t hClass) {
    for (const uint32_t record : fRegisteredExactTypes[hClass]->fRecordOf) {
        voRegistrationList& regs = fRecords[record].fRegs;
        auto where = IFindRegistration(regs, hClass);
        if (where != regs.end() && where->fHClass == hClass)
            regs.erase(where);
        if (regs.empty())
            IFreeRecord(record);
    }
}

size_t voDispatch::GetNumRegistered(uint16_t hClass) const {
    std::lock_guard lock(fRegistrationLock);
    if (hClass >= fRegisteredExactTypes.size() || !fRegisteredExactTypes[hClass])
        return 0;
    return fRegisteredExactTypes[hClass]->fReceivers->fKeys.size();
}

std::vector<voKey> voDispatch::GetRegistered(uint16_t hClass) const {
    crRef<voReceiverSet> set;
    {
        std::lock_guard lock(fRegistrationLock);
        if (hClass >= fRegisteredExactTypes.size() || !fRegisteredExactTypes[hClass])
            return {};
        set = fRegisteredExactTypes[hClass]->fReceivers;
    }
    return set->fKeys;
}

std::vector<uint16_t> voDispatch::GetRegisteredTypes(const voKey& receiver) const {
    std::vector<uint16_t> types;
    std::lock_guard lock(fRegistrationLock);
    const uint32_t record = fRecordIndex.Find(receiver.GetKeyData(), fRecords);
    if (record != voRecordIndex::kNone) {
        for (const voRegistration& reg : fRecords[record].fRegs)
            types.push_back(reg.fHClass);
    }
    return types;
}

// ---------------------------------------------------------------------------
// Sending

bool voDispatch::MsgSend(voMessage* msg, bool async) {
    // A thread that does not deliver (a script's, a worker's) never runs a
    // handler, and never becomes the drainer that the main thread's messages
    // would wait for: its message goes whole, flags and network hand-off
    // included, to the main loop's next pump.
    if (!IThisThreadDelivers()) {
        IQueueForPump(msg);
        return true;
    }
    voDeliveryState& state = Delivery();

    // A message sent while another is delivered takes over its network state.
    // On the draining thread the current entry is this thread's own and
    // cannot go away underneath; with no drain running there is no current
    // entry. Only a send from another thread during a drain needs the lock.
    if (tDraining) {
        voMsgWrap* current = state.fMsgCurrent.load(std::memory_order_acquire);
        voNetClientApp::InheritNetMsgFlags(current ? current->fMsg : nullptr, msg, false);
    } else if (!state.fMsgDispatchLock.load(std::memory_order_acquire)) {
        voNetClientApp::InheritNetMsgFlags(nullptr, msg, false);
    } else {
        std::lock_guard lock(state.fMsgCurrentMutex);
        voMsgWrap* current = state.fMsgCurrent.load();
        voNetClientApp::InheritNetMsgFlags(current ? current->fMsg : nullptr, msg, false);
    }

    // The network hand-off comes first and does not depend on local delivery
    // or on the time stamp.
    if (msg->HasBCastFlag(voMessage::kNetPropagate) &&
        (!msg->HasBCastFlag(voMessage::kNetSent) || msg->HasBCastFlag(voMessage::kNetForce) ||
         msg->HasBCastFlag(voMessage::kQSASendToAllPlayers))) {
        if (voNetClientApp* app = voNetClientApp::GetInstance()) {
            app->ISendGameMessage(msg);
            msg->SetBCastFlag(voMessage::kNetSent);
        }
    }

    if (!msg->HasBCastFlag(voMessage::kLocalPropagate)) {
        msg->UnRef();
        return true;
    }
    msg->SetBCastFlag(voMessage::kNetStartCascade, false);
    return IQueueLocal(msg, async, true);
}

bool voDispatch::IQueueLocal(voMessage* msg, bool async, bool mayDefer) {
    if (mayDefer && msg->GetTimeStamp() > crTimer::GetSysSeconds()) {
        IInsertDeferred(msg);
        return false;
    }
    fOriginMsg = nullptr; // what its handlers defer is this process's own
    if (const voTimeMsg* timeMsg = voTimeMsg::ConvertNoRef(msg))
        IReleaseDueDeferred(timeMsg->DSeconds());

    // A message that no receiver will be offered would only wait in its
    // entry for its turn and then be let go. When somebody else holds it as
    // well (one sent every frame and kept), letting it go now destroys
    // nothing, and no one can tell the difference; the send still starts
    // the drain it would have started. A broadcast of a class without a
    // filter is known to reach nobody before any entry or lock.
    const bool byType = msg->HasBCastFlag(voMessage::kBCastByType) ||
                        msg->HasBCastFlag(voMessage::kBCastByExactType);
    if (byType && !IHasFilter(msg->ClassIndex()) && msg->RefCnt() > 1) {
        msg->UnRef();
        IDrainUnlessAsync(async);
        return true;
    }

    // The entry is filled outside the lock, then appended; when nobody
    // drains, the same critical section makes this thread the drainer.
    voMsgWrap* wrap = ITakeWrap(msg);
    IResolveReceivers(*wrap);
    if (wrap->Receivers().empty() && msg->RefCnt() > 1) {
        IRecycle(wrap); // lets go of the message
        IDrainUnlessAsync(async);
        return true;
    }

    voDeliveryState& state = Delivery();
    voMsgWrap* first = nullptr;
    {
        std::lock_guard lock(state.fMsgCurrentMutex);
        IAppend(state, wrap);
        if (!async)
            first = IBeginDrain(state);
    }
    if (first)
        IDrainFrom(state, first);
    return true;
}

void voDispatch::IDrainUnlessAsync(bool async) {
    if (!async && !tDraining)
        IMsgDispatch();
}

void voDispatch::IInsertDeferred(voMessage* msg) {
    const uint32_t origin = msg == fOriginMsg ? fOrigin : 0;
    fOriginMsg = nullptr;
    if (origin != 0)
        ++fDeferredPerOrigin[origin];
    fFutureMsgQueue.emplace(msg->GetTimeStamp(),
                            voDeferred{crRef<voMessage>(msg, crStealRef), origin});
}

void voDispatch::IReleaseDueDeferred(double seconds) {
    while (!fFutureMsgQueue.empty() && seconds > fFutureMsgQueue.begin()->first) {
        auto first = fFutureMsgQueue.begin();
        voMessage* due = first->second.fMsg.Release();
        if (const uint32_t origin = first->second.fOrigin) {
            auto count = fDeferredPerOrigin.find(origin);
            if (count != fDeferredPerOrigin.end() && --count->second == 0)
                fDeferredPerOrigin.erase(count);
        }
        fFutureMsgQueue.erase(first);
        // It went to the network and lost its cascade flag when it was first
        // sent; it is due now, whatever the game clock says.
        IQueueLocal(due, false, false);
    }
}

voDispatchBase::OriginSend voDispatch::MsgSendFrom(voMessage* msg, uint32_t origin) {
    if (!msg)
        return OriginSend::kSent;
    const double ahead = msg->GetTimeStamp() - crTimer::GetSysSeconds();
    if (origin != 0 && ahead > 0.0) {
        OriginSend refused = OriginSend::kSent;
        if (ahead > kMaxDeferredAhead)
            refused = OriginSend::kTooFarAhead;
        else if (GetNumDeferredFrom(origin) >= kMaxDeferredPerOrigin)
            refused = OriginSend::kTooManyWaiting;
        if (refused != OriginSend::kSent) {
            msg->UnRef();
            return refused;
        }
        fOriginMsg = msg;
        fOrigin = origin;
    }
    MsgSend(msg, false);
    fOriginMsg = nullptr; // not deferred after all
    return OriginSend::kSent;
}

size_t voDispatch::GetNumDeferredFrom(uint32_t origin) const {
    if (origin == 0) {
        size_t all = fFutureMsgQueue.size();
        for (const auto& [who, count] : fDeferredPerOrigin)
            all -= count;
        return all;
    }
    auto count = fDeferredPerOrigin.find(origin);
    return count == fDeferredPerOrigin.end() ? 0 : count->second;
}

void voDispatch::IResolveReceivers(voMsgWrap& wrap) {
    voMessage* msg = wrap.fMsg;
    if (!msg->HasBCastFlag(voMessage::kBCastByType) &&
        !msg->HasBCastFlag(voMessage::kBCastByExactType)) {
        wrap.fReceivers = msg->GetReceivers(); // into the entry's kept storage
        return;
    }
    const uint16_t hClass = msg->ClassIndex();
    std::unique_ptr<voTypeFilter> cleared; // released after the lock
    std::lock_guard lock(fRegistrationLock);
    if (hClass >= fRegisteredExactTypes.size() || !fRegisteredExactTypes[hClass])
        return;
    wrap.fTypeReceivers = fRegisteredExactTypes[hClass]->fReceivers;
    if (msg->HasBCastFlag(voMessage::kClearAfterBCast)) {
        IForgetFilter(hClass);
        cleared = std::move(fRegisteredExactTypes[hClass]);
        IMarkFilter(hClass, false);
    }
}

void voDispatch::IMsgDispatch() {
    voDeliveryState& state = Delivery();
    voMsgWrap* first = nullptr;
    {
        std::lock_guard lock(state.fMsgCurrentMutex);
        first = IBeginDrain(state);
    }
    if (first)
        IDrainFrom(state, first);
}

void voDispatch::MsgQueue(voMessage* msg) {
    // Sent at once with queueing off, which on a thread that does not
    // deliver is the queue again.
    if (!fQueuedMsgOn.load()) {
        MsgSend(msg, false);
        return;
    }
    IQueueForPump(msg);
}

void voDispatch::IQueueForPump(voMessage* msg) {
    std::lock_guard lock(fQueuedMsgListMutex);
    fQueuedMsgList.push_back(msg);
}

void voDispatch::MsgQueueProcess() {
    // Sending what it takes would only queue it again, for ever.
    if (!IThisThreadDelivers())
        return;
    for (;;) {
        voMessage* msg = nullptr;
        {
            std::lock_guard lock(fQueuedMsgListMutex);
            if (fQueuedMsgList.empty())
                return;
            msg = fQueuedMsgList.front();
            fQueuedMsgList.pop_front();
        }
        if (msg)
            MsgSend(msg, false);
    }
}

bool voDispatch::SetMsgBuffering(bool on) {
    voDeliveryState& state = Delivery();
    voMsgWrap* first = nullptr;
    {
        std::lock_guard lock(state.fMsgCurrentMutex);
        if (on) {
            if (state.fNumBufferReq == 0 && state.fMsgActive)
                return false; // a delivery is running
            state.fMsgActive = true;
            ++state.fNumBufferReq;
            return true;
        }
        if (state.fNumBufferReq > 0 && --state.fNumBufferReq == 0) {
            state.fMsgActive = false;
            first = IBeginDrain(state); // what accumulated meanwhile
        }
    }
    if (first)
        IDrainFrom(state, first);
    return true;
}

// ---------------------------------------------------------------------------
// Shutdown

void voDispatch::BeginShutdown() {
    std::vector<std::unique_ptr<voTypeFilter>> filters;
    {
        std::lock_guard lock(fRegistrationLock);
        filters.swap(fRegisteredExactTypes);
        fSpareFilters.clear();
        fRecords.clear();
        fFreeRecords.clear();
        fRecordIndex.Clear();
        for (std::atomic<uint64_t>& word : fFilterBits)
            word.store(0, std::memory_order_release);
    }
    filters.clear(); // releases their keys outside the lock
    ITrashUndelivered();
}

void voDispatch::ITrashUndelivered() {
    fFutureMsgQueue.clear();
    fDeferredPerOrigin.clear();

    if (this != crgResMgr::Dispatch())
        return;
    voDeliveryState& state = Delivery();
    voMsgWrap* undelivered = nullptr;
    {
        std::lock_guard lock(state.fMsgCurrentMutex);
        undelivered = state.fMsgHead;
        state.fMsgHead = state.fMsgTail = nullptr;
        // The entry being delivered (when this runs from a handler) stays
        // with its drain loop, which stops offering it and releases it.
        state.fMsgCurrent.store(nullptr, std::memory_order_release);
        state.fMsgActive = false;
    }
    while (voMsgWrap* wrap = undelivered) {
        undelivered = wrap->fNext;
        IRecycle(wrap);
    }
}

namespace {
// A thread other than the main one that delivers takes the dispatcher's
// locks for every message and registration: it shares them (see
// voDispatchSync.h) from the moment it says so until it stops or ends.
struct voDeliveringShare {
    bool fHeld = false;
    ~voDeliveringShare() {
        if (fHeld)
            voDispatchBias::EndSharing();
    }
};
thread_local voDeliveringShare tDeliveringShare;
} // namespace

void voDispatch::SetThisThreadDelivers(bool delivers) {
    tDelivers = delivers ? 1 : 0;
    voDeliveringShare& share = tDeliveringShare;
    if (delivers != share.fHeld) {
        share.fHeld = delivers;
        if (delivers)
            voDispatchBias::BeginSharing();
        else
            voDispatchBias::EndSharing();
    }
}

void voDispatch::SetMsgRecieveCallback(void (*callback)()) {
    Delivery().fMsgRecieveCallback.store(callback);
}

void voDispatch::SetNonLocalFilter(NonLocalFilter filter) {
    Delivery().fNonLocalFilter.store(filter);
}
