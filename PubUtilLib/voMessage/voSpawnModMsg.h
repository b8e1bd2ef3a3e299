// Spawn messages: voSpawnModMsg carries a spawn position and the unique id
// of the object concerned, and voSpawnRequestMsg asks for a spawn point.
// Both are defined and registered so that stored records and class indices
// stay readable; nothing in the engine sends or handles them today.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voMessage.h"

class voSpawnModMsg : public voMessage {
    VO_CREATABLE(voSpawnModMsg, voMessage)
public:
    voSpawnModMsg() = default;

    crPoint3 fPos; // the spawn position
    voUoid fObj;   // the object concerned; invalid by default

    // Record: base record, position, the unique-id record. A unique id cut
    // short refuses the whole record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

// Broadcast to the receivers registered for exactly this class.
class voSpawnRequestMsg : public voMessage {
    VO_CREATABLE(voSpawnRequestMsg, voMessage)
public:
    voSpawnRequestMsg() { SetBCastFlag(kBCastByExactType); }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};
