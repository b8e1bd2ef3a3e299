// Small messages of level logic:
//
// voMultistageModMsg changes a running multistage behaviour (the loop count
// of one stage); a script that forces it over the network adds kNetPropagate
// and kNetForce. voTriggerMsg fires a detector. voPickedMsg tells a picking
// detector or a co-operative avatar brain that an object was clicked (or is
// no longer the clicked one) and where it was hit. voTimerCallbackMsg is what
// the timer callback manager delivers once a delay has passed, carrying the
// sender's timer id back to it.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crGeometry3.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voMultistageModMsg : public voMessage {
    VO_CREATABLE(voMultistageModMsg, voMessage)
public:
    // Command bits of fCmds.
    enum { kSetLoopCount = 0 };

    voMultistageModMsg() = default;
    voMultistageModMsg(const voKey& sender, const voKey& receiver)
        : voMessage(sender, receiver, nullptr) {}

    bool GetCommand(uint32_t cmd) const { return fCmds.IsBitSet(cmd); }
    void SetCommand(uint32_t cmd, bool on = true) { fCmds.SetBit(cmd, on); }
    uint8_t GetStageNum() const { return fStageNum; }
    void SetStageNum(uint8_t stage) { fStageNum = stage; }
    uint8_t GetNumLoops() const { return fNumLoops; }
    void SetNumLoops(uint8_t loops) { fNumLoops = loops; }

    // Record: base record, the command bit vector, u8 stage, u8 loop count.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crBitVector fCmds;
    uint8_t fStageNum = 0; // the stage the command concerns
    uint8_t fNumLoops = 1; // the new loop count
};

class voTriggerMsg : public voMessage {
    VO_CREATABLE(voTriggerMsg, voMessage)
public:
    voTriggerMsg() { SetBCastFlag(kPropagateToModifiers | kBCastByExactType); }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};

class voPickedMsg : public voMessage {
    VO_CREATABLE(voPickedMsg, voMessage)
public:
    voPickedMsg() { SetBCastFlag(kPropagateToModifiers); }

    // True: clicked; false: no longer the clicked object.
    bool fPicked = true;
    crPoint3 fHitPoint; // the world point that was hit

    // Record: base record, u8 picked, hit point as three f32.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voTimerCallbackMsg : public voMessage {
    VO_CREATABLE(voTimerCallbackMsg, voMessage)
public:
    voTimerCallbackMsg() = default;
    // Addressed to receiver with the sender's timer id.
    voTimerCallbackMsg(const voKey& receiver, int32_t id) : fID(id) { AddReceiver(receiver); }

    int32_t fID = 0;   // the sender's timer id, given back to it
    float fTime = 0.f; // carried along; the senders leave it 0

    // Record: base record, i32 id, f32 time.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
