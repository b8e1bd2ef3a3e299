// voMessageWithCallbacks: a message that carries the callback messages its
// receiver sends back when the events they describe happen (an animation
// command with "tell me when it stops", for instance).
//
// The message holds one reference on each callback from AddCallback (or from
// reading) until Clear or its destruction. A callback takes over the carrying
// message's kNetPropagate setting when it is added.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstddef>
#include <vector>

class voEventCallbackMsg;

class voMessageWithCallbacks : public voMessage {
    VO_CREATABLE(voMessageWithCallbacks, voMessage)
public:
    // Content bit of the versioned record.
    enum MsgWithCallbacksFlags {
        kMsgWithCBsCallbacks,
    };

    voMessageWithCallbacks() = default;
    voMessageWithCallbacks(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voMessage(sender, receiver, timeStamp) {}
    ~voMessageWithCallbacks() override;

    // Callbacks
    void AddCallback(voMessage* msg); // takes a reference of its own
    void Clear();                     // releases every callback
    size_t GetNumCallbacks() const { return fCallbacks.size(); }
    voMessage* GetCallback(size_t i) const { return fCallbacks[i]; }
    // The callback as an event callback, or null when it is none.
    voEventCallbackMsg* GetEventCallback(size_t i) const;

    // Record: the base record, u32 count, then each callback as a creatable
    // (u16 class index, then its record). An entry that is not a message
    // reads as null.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

protected:
    // The record above, for subclasses that read on after it: false when it
    // was refused (logged, the message made inert), and the subclass must
    // then stop, since the stream no longer stands at its fields.
    bool IMsgWithCallbacksRead(crStream* stream, crResMgr* mgr);

private:
    // Reads the count and the callbacks (plain or versioned records) into
    // fCallbacks; false, logged and the message made inert, when the count
    // does not fit the bytes left or the callbacks nest too deep.
    bool IReadCallbacks(crStream* stream, crResMgr* mgr, bool versioned);

    std::vector<voMessage*> fCallbacks; // one reference held on each; entries may be null
};
