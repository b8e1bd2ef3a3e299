// The simple region sensors: modifiers of a detector region's scene object
// that send a message from their record to the object that enters (the
// enter message) or leaves (the exit message), addressed to that object
// alone.
//
// voSimpleRegionSensor serves the local player only. voSwimDetector (swim
// regions) and voRidingAnimatedPhysicalDetector (moving platforms) serve
// every object, since each client moves remote avatars in and out of water
// and onto platforms too.
//
// The sensor owns its two messages and sends the same objects again on every
// entry and exit, keeping its own reference. Main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "vnMessage/voMessage.h"
#include "vnModifier/voModifier.h"

class voSimpleRegionSensor : public voSingleModifier {
    VO_CREATABLE(voSimpleRegionSensor, voSingleModifier)
public:
    voSimpleRegionSensor() = default;

    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return false;
    }

    // The messages (each may be null); the sensor takes a reference.
    void SetEnterMsg(voMessage* msg) { fEnterMsg = msg; }
    void SetExitMsg(voMessage* msg) { fExitMsg = msg; }
    voMessage* GetEnterMsg() const { return fEnterMsg.Get(); }
    voMessage* GetExitMsg() const { return fExitMsg.Get(); }

    // Record: the single-modifier record, then for the enter and the exit
    // message a presence byte and, when it is not zero, the message as a
    // creatable.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // Addresses the message for entering or leaving to hitter and sends it.
    void ISend(const voKey& hitter, bool entering);
    // The sensor record; false when it was refused.
    bool IReadSensor(crStream* stream, crResMgr* mgr);

    crRef<voMessage> fEnterMsg;
    crRef<voMessage> fExitMsg;
};

class voSwimDetector : public voSimpleRegionSensor {
    VO_CREATABLE(voSwimDetector, voSimpleRegionSensor)
public:
    voSwimDetector() = default;

    bool MsgReceive(voMessage* msg) override;

    // Record: the sensor record, then u8, u32, u32 that are written as zeros
    // and not used.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voRidingAnimatedPhysicalDetector : public voSimpleRegionSensor {
    VO_CREATABLE(voRidingAnimatedPhysicalDetector, voSimpleRegionSensor)
public:
    voRidingAnimatedPhysicalDetector() = default;

    bool MsgReceive(voMessage* msg) override;
};
