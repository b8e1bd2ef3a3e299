// voCollideMsg: sent by the physics library's trigger handler when an object
// enters or leaves a trigger volume. The scene object that receives it passes
// it on to its modifiers, where the collision detectors pick it up.
//
// Only the base record travels: the other object and the entering flag are
// for this process alone.
#pragma once

#include "vnMessage/voMessage.h"

class voCollideMsg : public voMessage {
    VO_CREATABLE(voCollideMsg, voMessage)
public:
    voCollideMsg() { SetBCastFlag(kPropagateToModifiers); }

    voKey fOtherKey;        // the object that entered or left
    bool fEntering = false; // true on entering, false on leaving

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};
