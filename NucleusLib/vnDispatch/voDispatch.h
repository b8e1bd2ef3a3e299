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
// Per dispatcher: the registrations by class index (guarded by their own
// lock, so any thread may register while others send), the list of messages
// stamped in the future (main thread only: time-stamped sends and time
// messages come from one thread), and the cross-thread queue that the frame
// loop drains with MsgQueueProcess.
//
// Locks: the process-wide current-message mutex guards the delivery list, the
// current entry and the buffering count and is never held while a receiver
// runs; the dispatch flag admits one delivering thread and is only tried;
// whether the calling thread is the one draining is a thread-local flag. The
// registration lock and the queue mutex are never held together with the
// others.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "vnKeyedObject/voKey.h"
#include "vnMessage/voMessage.h"
#include "voDispatchBase.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class voReceiver;

// One entry of the delivery list or the deferred list: the message, of which
// it holds one reference, and the receivers resolved when it was sent.
struct voMsgWrap {
    explicit voMsgWrap(voMessage* msg) : fMsg(msg, crStealRef) {} // adopts the reference

    std::vector<voKey> fReceivers;
    crRef<voMessage> fMsg;
};

// The receivers registered for one class index: no key record twice, in
// registration order except where a removal moved the last one forward.
struct voTypeFilter {
    explicit voTypeFilter(uint16_t hClass) : fHClass(hClass) {}

    uint16_t fHClass;
    std::vector<voKey> fReceivers;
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
    void MsgQueue(voMessage* msg) override;
    void MsgQueueProcess() override;
    void MsgQueueOnOff(bool on) override { fQueuedMsgOn.store(on); }
    bool SetMsgBuffering(bool on) override;

    // Drops every registration, then every undelivered message.
    void BeginShutdown() override;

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

    // For inspection: the receivers registered for one class index.
    size_t GetNumRegistered(uint16_t hClass) const;

private:
    // After network hand-off and the local-propagation check: defers,
    // releases due deferred messages, resolves receivers and queues for
    // delivery. A due deferred message comes back here with mayDefer false:
    // it was handed to the network when it was first sent.
    bool IQueueLocal(voMessage* msg, bool async, bool mayDefer);
    void IInsertDeferred(voMessage* msg);
    void IReleaseDueDeferred(double seconds);
    void IResolveReceivers(voMsgWrap& wrap);
    // Removes the first occurrence of receiver from the filter at hClass and
    // returns the removed handle, for the caller to drop once the
    // registration lock (held here) is released.
    voKey IRemoveFromFilter(uint16_t hClass, const voKey& receiver);
    void ITrashUndelivered();

    // Drains the process-wide delivery list on the calling thread, unless a
    // drain already runs or buffering holds delivery off.
    static void IMsgDispatch();

    // Deferred messages sorted by time stamp (equal stamps after the first in
    // sending order, see IInsertDeferred). Main thread only.
    std::list<voMsgWrap> fFutureMsgQueue;

    // Filters indexed by class index, grown on demand; null entries allowed.
    std::vector<std::unique_ptr<voTypeFilter>> fRegisteredExactTypes;
    mutable std::mutex fRegistrationLock; // guards fRegisteredExactTypes and the keys in it

    // Cross-thread queue, first in first out; each entry holds one reference.
    std::list<voMessage*> fQueuedMsgList;
    std::mutex fQueuedMsgListMutex;       // guards fQueuedMsgList only
    std::atomic<bool> fQueuedMsgOn{true}; // MsgQueue queues (true) or sends at once
};
