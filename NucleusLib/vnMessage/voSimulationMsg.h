// voSimulationMsg: base of the physics commands (velocities, impulses,
// damping, subworlds) that the library layer defines. A scene object hands
// every message of this family to its simulation interface, which passes it
// to the physical body. The factory never makes one by class index, so one
// cannot arrive on its own from a stream; the subclasses add their fields
// after this record.
//
// voSimulationSynchMsg exists only as a class index whose creator makes
// nothing.
#pragma once

#include "vnMessage/voMessage.h"

class voSimulationMsg : public voMessage {
    VO_CREATABLE(voSimulationMsg, voMessage)
public:
    // No sender or receivers, time stamp 0.
    voSimulationMsg() = default;
    // The time stamp as in voMessage (null: the current system seconds).
    voSimulationMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voMessage(sender, receiver, timeStamp) {}

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};

class voSimulationSynchMsg : public voMessage {
    VO_CREATABLE(voSimulationSynchMsg, voMessage)
public:
    voSimulationSynchMsg() = default;

    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};
