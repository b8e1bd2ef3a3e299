// voDispatchBase: what every layer sees of the message dispatcher.
//
// The dispatcher delivers messages to the keys they name, to the keys that
// registered for their class, and hands network-flagged ones to the network
// client application. The process has one, made and owned by the resource
// manager; code reaches it through the static facade vogDispatch. Sending
// hands the caller's reference on the message to the dispatcher.
//
// Registration (RegisterFor*, UnRegister*) is safe from any thread. Sends may
// come from any thread, but only the main thread (and the client's loader
// while it builds the engine beside it) delivers: another thread's send, like
// its MsgQueue, waits for the main loop's MsgQueueProcess. Time-stamped sends
// and time messages belong to the main thread.
#pragma once

#include "voCreatable.h"

#include <cstddef>
#include <cstdint>

class voKey;
class voMessage;

class voDispatchBase : public voCreatable {
    VO_CREATABLE(voDispatchBase, voCreatable)
public:
    // Registration for every message of a class: RegisterForType covers the
    // class and every class the factory knows to derive from it,
    // RegisterForExactType the one class index only.
    virtual void RegisterForType(uint16_t hClass, const voKey& receiver) = 0;
    virtual void RegisterForExactType(uint16_t hClass, const voKey& receiver) = 0;
    virtual void UnRegisterForType(uint16_t hClass, const voKey& receiver) = 0;
    virtual void UnRegisterForExactType(uint16_t hClass, const voKey& receiver) = 0;
    virtual void UnRegisterAll(const voKey& receiver) = 0;

    // Sending. MsgSend takes over the caller's reference and returns false
    // only when the message was put off until a later time message.
    virtual bool MsgSend(voMessage* msg, bool async = false) = 0;
    // A send on behalf of another player's client (origin: its player id,
    // not 0), main thread only. As MsgSend, except that a message stamped
    // for later waits only when its stamp lies at most kMaxDeferredAhead
    // seconds ahead and origin has fewer than kMaxDeferredPerOrigin messages
    // waiting; otherwise it is let go and the result says why.
    enum class OriginSend { kSent, kTooFarAhead, kTooManyWaiting };
    static constexpr double kMaxDeferredAhead = 600.0;
    static constexpr size_t kMaxDeferredPerOrigin = 256;
    virtual OriginSend MsgSendFrom(voMessage* msg, uint32_t origin) = 0;
    // Cross-thread hand-over (takes over the reference) and its drain.
    virtual void MsgQueue(voMessage* msg) = 0;
    virtual void MsgQueueProcess() = 0;
    virtual void MsgQueueOnOff(bool on) = 0;
    // Holds delivery off while at least one request is outstanding.
    virtual bool SetMsgBuffering(bool on) = 0;

    // Drops every registration and every undelivered message.
    virtual void BeginShutdown() = 0;
};
