// voAnimEventModifier: turns an animation event into notifications.
//
// The modifier owns one callback message, read from its record, which it
// sends each time the animated object loads; the message registers with the
// animation an event callback that comes back here as a voEventCallbackMsg.
// Each such event yields two local notify messages to fReceivers, triggered
// (state 1) then untriggered (state 0), unless the modifier was disabled by
// an enable message. It does no per-frame work.
//
// Main thread only.
#pragma once

#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"

#include <vector>

class voMessage;

class voAnimEventModifier : public voSingleModifier {
    VO_CREATABLE(voAnimEventModifier, voSingleModifier)
public:
    voAnimEventModifier() = default;
    ~voAnimEventModifier() override;
    voAnimEventModifier(const voAnimEventModifier&) = delete;
    voAnimEventModifier& operator=(const voAnimEventModifier&) = delete;

    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return false;
    }

    // Record: the single-modifier record (synchronised part and flags), the
    // receiver keys (u32 count), then the callback message as a creatable.
    // A count larger than the bytes left, or a callback that is not a
    // message, refuses the record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // State
    const std::vector<voKey>& GetReceivers() const { return fReceivers; }
    void AddReceiver(const voKey& key) { fReceivers.push_back(key); }
    voMessage* GetCallback() const { return fCallback; }
    // Takes over the caller's reference.
    void SetCallback(voMessage* msg);
    bool IsDisabled() const { return fDisabled; }

protected:
    // Sends one local notification with state 1 (triggered) or 0.
    void ISendNotify(bool triggered);

    std::vector<voKey> fReceivers;
    voMessage* fCallback = nullptr; // owned: one reference
    bool fDisabled = false;
};
