// voMsgForwarder: a keyed object that re-sends every message it receives to
// a list of other keys.
//
// Event callbacks carried by a forwarded message are redirected to the
// forwarder, counted, and handed back to their original receivers once,
// after every forward target has answered, so that the first requester sees
// one callback rather than one per target (at once when there is no forward
// target to answer). The forwarder owns its callback
// records and holds one handle on each forward key.
//
// Runs on the thread that drains the dispatcher; nothing here locks.
#pragma once

#include "vnKeyedObject/crKeyedObject.h"

#include <map>
#include <memory>
#include <vector>

class voEventCallbackMsg;
class voForwardCallback;
class voMessage;

class voMsgForwarder : public crKeyedObject {
    VO_CREATABLE(voMsgForwarder, crKeyedObject)

public:
    voMsgForwarder();
    ~voMsgForwarder() override;

    // Record: the keyed-object record, u32 count, that many key references.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    bool MsgReceive(voMessage* msg) override;

    // Forward targets
    void AddForwardKey(const voKey& key) { fForwardKeys.push_back(key); }
    size_t GetNumForwardKeys() const { return fForwardKeys.size(); }
    const voKey& GetForwardKey(size_t i) const { return fForwardKeys[i]; }

protected:
    // Sends the message on to the forward keys, keeping the caller's hold.
    void IForwardMsg(voMessage* msg);
    // Counts one answer to a redirected callback; true when it was ours.
    bool IForwardCallbackMsg(voMessage* msg);

private:
    using CallbackMap = std::map<voMessage*, std::unique_ptr<voForwardCallback>>;

    // Every answer is in: drops the record and hands the callback back to
    // its original receivers, with this forwarder as sender.
    void ICompleteCallback(voMessage* msg, CallbackMap::iterator it);

    std::vector<voKey> fForwardKeys; // receivers of forwarded messages, stream order
    CallbackMap fCallbacks;          // callbacks waiting for answers, by message identity
};

// One redirected callback: who should get it back, how many answers are still
// due, and whether it asked for the network before the forwarder cleared that.
class voForwardCallback {
public:
    std::vector<voKey> fOrigReceivers;
    size_t fNumCallbacks = 0;
    bool fNetPropogate = false;
};
