// voActivatorMsg: a detector (picking, collision or volume detector) tells
// its conditional objects that it fired, what fired it and where.
//
// Only the trigger type and the hit point travel in the record; the three
// keys are for the receivers in this process and read back empty.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voActivatorMsg : public voMessage {
    VO_CREATABLE(voActivatorMsg, voMessage)
public:
    // What fired.
    enum {
        kUndefined = 0,
        kPickedTrigger = 1,
        kUnPickedTrigger = 2,
        kCollideEnter = 3,
        kCollideExit = 4,
        kCollideContact = 5,
        kCollideUnTrigger = 6,
        kRoomEntryTrigger = 7,
        kLogicMod = 8,
        kVolumeEnter = 9,
        kVolumeExit = 10,
        kEnterUnTrigger = 11,
        kExitUnTrigger = 12,
    };

    voActivatorMsg() = default;

    void SetTriggerType(uint32_t type) { fTriggerType = type; }
    // Whether a trigger type is set (anything but kUndefined).
    bool TriggerType() const { return fTriggerType != kUndefined; }

    uint32_t fTriggerType = kUndefined;
    voKey fPickedObj; // the object that was clicked
    voKey fHiteeObj;  // the object that was hit or entered
    voKey fHitterObj; // what hit or entered it, usually an avatar
    crPoint3 fHitPoint;

    // Record: base record, u32 trigger type, hit point as three f32.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
