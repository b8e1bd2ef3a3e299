#include "vnDispatch/voDispatch.h"

#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voReceiver.h"
#include "vnMessage/voTimeMsg.h"
#include "vnTimer/crTimer.h"
#include "voNetApp.h"
#include "vogDispatch.h"

#include <algorithm>

namespace {

// State shared by every dispatcher of the process: the delivery list and
// what guards it.
struct voDeliveryState {
    std::mutex fMsgCurrentMutex;                  // guards the fields below except the atomics
    std::list<voMsgWrap> fMsgList;                // delivery list, in sending order
    std::atomic<voMsgWrap*> fMsgCurrent{nullptr}; // entry being delivered; written under the mutex
    bool fMsgActive = false;                      // a drain runs, or buffering holds delivery off
    int32_t fNumBufferReq = 0;                    // outstanding buffering requests
    std::atomic<bool> fMsgDispatchLock{false};    // set by the one thread that drains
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

// Offers one entry to each of its receivers. Stops early when the lists were
// trashed from inside a handler (the current entry is then cleared).
void IDeliver(voMsgWrap& wrap, voDeliveryState& state) {
    voMessage* msg = wrap.fMsg.Get();
    const bool nonLocal = msg->HasBCastFlag(voMessage::kNetNonLocal);
    for (const voKey& key : wrap.fReceivers) {
        if (state.fMsgCurrent.load() == nullptr)
            break;
        if (!key)
            continue;
        voReceiver* receiver = voReceiver::ConvertNoRef(key->ObjectIsLoaded());
        if (!receiver)
            continue;
        if (nonLocal) {
            voDispatch::NonLocalFilter refuses = state.fNonLocalFilter.load();
            if (refuses && refuses(receiver))
                continue;
        }
        receiver->MsgReceive(msg);
        if (void (*callback)() = state.fMsgRecieveCallback.load())
            callback();
    }
}

// Delivers the list until it is empty; the caller holds the dispatch flag.
// Does nothing while buffering holds delivery off.
void IDrain(voDeliveryState& state) {
    std::unique_lock lock(state.fMsgCurrentMutex);
    if (state.fMsgActive)
        return;
    state.fMsgActive = true;
    tDraining = true;
    try {
        while (!state.fMsgList.empty()) {
            std::list<voMsgWrap> current;
            current.splice(current.end(), state.fMsgList, state.fMsgList.begin());
            state.fMsgCurrent.store(&current.front());
            lock.unlock();

            IDeliver(current.front(), state);

            lock.lock();
            state.fMsgCurrent.store(nullptr);
            lock.unlock();
            // The message goes after its last receiver (unless somebody kept
            // it); its destructor runs without the mutex held.
            current.clear();
            lock.lock();
        }
    } catch (...) {
        // A handler threw: leave the dispatcher able to deliver again.
        if (!lock.owns_lock())
            lock.lock();
        state.fMsgCurrent.store(nullptr);
        state.fMsgActive = false;
        tDraining = false;
        lock.unlock();
        state.fMsgDispatchLock.store(false);
        throw;
    }
    state.fMsgActive = false;
    tDraining = false;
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
// Registration

void voDispatch::RegisterForType(uint16_t hClass, const voKey& receiver) {
    for (uint16_t i = 0; i < voFactory::GetNumClasses(); ++i) {
        if (voFactory::DerivesFrom(hClass, i))
            RegisterForExactType(i, receiver);
    }
}

void voDispatch::RegisterForExactType(uint16_t hClass, const voKey& receiver) {
    std::lock_guard lock(fRegistrationLock);
    if (hClass >= fRegisteredExactTypes.size())
        fRegisteredExactTypes.resize(size_t(hClass) + 1);
    std::unique_ptr<voTypeFilter>& filter = fRegisteredExactTypes[hClass];
    if (!filter)
        filter = std::make_unique<voTypeFilter>(hClass);
    if (std::find(filter->fReceivers.begin(), filter->fReceivers.end(), receiver) ==
        filter->fReceivers.end())
        filter->fReceivers.push_back(receiver);
}

voKey voDispatch::IRemoveFromFilter(uint16_t hClass, const voKey& receiver) {
    std::unique_ptr<voTypeFilter>& filter = fRegisteredExactTypes[hClass];
    if (!filter)
        return voKey();
    std::vector<voKey>& keys = filter->fReceivers;
    auto it = std::find(keys.begin(), keys.end(), receiver);
    if (it == keys.end())
        return voKey();
    voKey removed = std::move(*it);
    if (keys.size() == 1) {
        filter.reset();
        return removed;
    }
    // The last receiver takes the removed one's place.
    *it = std::move(keys.back());
    keys.pop_back();
    return removed;
}

void voDispatch::UnRegisterForExactType(uint16_t hClass, const voKey& receiver) {
    voKey removed; // released after the lock: dropping a key may reach back in here
    std::lock_guard lock(fRegistrationLock);
    if (hClass < fRegisteredExactTypes.size())
        removed = IRemoveFromFilter(hClass, receiver);
}

void voDispatch::UnRegisterForType(uint16_t hClass, const voKey& receiver) {
    std::vector<voKey> removed; // released after the lock
    std::lock_guard lock(fRegistrationLock);
    for (size_t i = 0; i < fRegisteredExactTypes.size(); ++i) {
        if (voFactory::DerivesFrom(hClass, static_cast<uint16_t>(i)))
            removed.push_back(IRemoveFromFilter(static_cast<uint16_t>(i), receiver));
    }
}

void voDispatch::UnRegisterAll(const voKey& receiver) {
    std::vector<voKey> removed; // released after the lock
    std::lock_guard lock(fRegistrationLock);
    for (size_t i = 0; i < fRegisteredExactTypes.size(); ++i)
        removed.push_back(IRemoveFromFilter(static_cast<uint16_t>(i), receiver));
}

size_t voDispatch::GetNumRegistered(uint16_t hClass) const {
    std::lock_guard lock(fRegistrationLock);
    if (hClass >= fRegisteredExactTypes.size() || !fRegisteredExactTypes[hClass])
        return 0;
    return fRegisteredExactTypes[hClass]->fReceivers.size();
}

// ---------------------------------------------------------------------------
// Sending

bool voDispatch::MsgSend(voMessage* msg, bool async) {
    voDeliveryState& state = Delivery();

    // A message sent while another is delivered takes over its network state.
    {
        std::lock_guard lock(state.fMsgCurrentMutex);
        voMsgWrap* current = state.fMsgCurrent.load();
        voNetClientApp::InheritNetMsgFlags(current ? current->fMsg.Get() : nullptr, msg, false);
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
    if (const voTimeMsg* timeMsg = voTimeMsg::ConvertNoRef(msg))
        IReleaseDueDeferred(timeMsg->DSeconds());

    // The entry is made outside the lock and spliced in under it.
    std::list<voMsgWrap> entry;
    entry.emplace_back(msg);
    IResolveReceivers(entry.front());

    voDeliveryState& state = Delivery();
    {
        std::lock_guard lock(state.fMsgCurrentMutex);
        state.fMsgList.splice(state.fMsgList.end(), entry);
    }
    if (!async)
        IMsgDispatch();
    return true;
}

void voDispatch::IInsertDeferred(voMessage* msg) {
    // After every entry that is not later, so that messages due at the same
    // time are delivered in the order they were sent.
    const double stamp = msg->GetTimeStamp();
    auto where = fFutureMsgQueue.begin();
    while (where != fFutureMsgQueue.end() && !(stamp < where->fMsg->GetTimeStamp()))
        ++where;
    fFutureMsgQueue.emplace(where, msg);
}

void voDispatch::IReleaseDueDeferred(double seconds) {
    while (!fFutureMsgQueue.empty() && seconds > fFutureMsgQueue.front().fMsg->GetTimeStamp()) {
        std::list<voMsgWrap> due;
        due.splice(due.end(), fFutureMsgQueue, fFutureMsgQueue.begin());
        // It went to the network and lost its cascade flag when it was first
        // sent; it is due now, whatever the game clock says.
        IQueueLocal(due.front().fMsg.Release(), false, false);
    }
}

void voDispatch::IResolveReceivers(voMsgWrap& wrap) {
    voMessage* msg = wrap.fMsg.Get();
    if (!msg->HasBCastFlag(voMessage::kBCastByType) &&
        !msg->HasBCastFlag(voMessage::kBCastByExactType)) {
        wrap.fReceivers = msg->GetReceivers();
        return;
    }
    const uint16_t hClass = msg->ClassIndex();
    std::unique_ptr<voTypeFilter> cleared; // released after the lock
    std::lock_guard lock(fRegistrationLock);
    if (hClass >= fRegisteredExactTypes.size() || !fRegisteredExactTypes[hClass])
        return;
    wrap.fReceivers = fRegisteredExactTypes[hClass]->fReceivers;
    if (msg->HasBCastFlag(voMessage::kClearAfterBCast))
        cleared = std::move(fRegisteredExactTypes[hClass]);
}

void voDispatch::IMsgDispatch() {
    // A send from inside a handler: the running loop delivers it in turn.
    if (tDraining)
        return;

    voDeliveryState& state = Delivery();
    for (;;) {
        bool expected = false;
        // Another thread drains; it looks at the list again after letting go.
        if (!state.fMsgDispatchLock.compare_exchange_strong(expected, true))
            return;
        IDrain(state);
        state.fMsgDispatchLock.store(false);

        // A message appended after the drain saw the list empty, but before
        // the flag went down, found the flag taken and was left to this loop:
        // look once more now that the flag is down.
        std::lock_guard lock(state.fMsgCurrentMutex);
        if (state.fMsgList.empty() || state.fMsgActive)
            return;
    }
}

void voDispatch::MsgQueue(voMessage* msg) {
    if (!fQueuedMsgOn.load()) {
        MsgSend(msg, false);
        return;
    }
    std::lock_guard lock(fQueuedMsgListMutex);
    fQueuedMsgList.push_back(msg);
}

void voDispatch::MsgQueueProcess() {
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
    std::unique_lock lock(state.fMsgCurrentMutex);
    if (on) {
        if (state.fNumBufferReq == 0 && state.fMsgActive)
            return false; // a delivery is running
        state.fMsgActive = true;
        ++state.fNumBufferReq;
        return true;
    }
    if (state.fNumBufferReq > 0 && --state.fNumBufferReq == 0) {
        state.fMsgActive = false;
        lock.unlock();
        IMsgDispatch();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Shutdown

void voDispatch::BeginShutdown() {
    std::vector<std::unique_ptr<voTypeFilter>> filters;
    {
        std::lock_guard lock(fRegistrationLock);
        filters.swap(fRegisteredExactTypes);
    }
    filters.clear(); // releases their keys outside the lock
    ITrashUndelivered();
}

void voDispatch::ITrashUndelivered() {
    fFutureMsgQueue.clear();

    if (this != crgResMgr::Dispatch())
        return;
    voDeliveryState& state = Delivery();
    std::list<voMsgWrap> undelivered;
    {
        std::lock_guard lock(state.fMsgCurrentMutex);
        undelivered.swap(state.fMsgList);
        // The entry being delivered (when this runs from a handler) stays
        // with its drain loop, which stops offering it and releases it.
        state.fMsgCurrent.store(nullptr);
        state.fMsgActive = false;
    }
}

void voDispatch::SetMsgRecieveCallback(void (*callback)()) {
    Delivery().fMsgRecieveCallback.store(callback);
}

void voDispatch::SetNonLocalFilter(NonLocalFilter filter) {
    Delivery().fNonLocalFilter.store(filter);
}
