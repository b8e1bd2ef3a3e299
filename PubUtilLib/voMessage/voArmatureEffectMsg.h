// voArmatureEffectMsg and voArmatureEffectStateMsg: the messages of the
// avatar's armature effects (footstep sounds and the like).
//
// voArmatureEffectMsg is the animation callback that fires one effect, chosen
// by trigger index; it is made and delivered within this client and never
// streamed (Read and Write do nothing at all). voArmatureEffectStateMsg tells
// the effects which surface lies under the avatar.
#pragma once

#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voArmatureEffectMsg : public voEventCallbackMsg {
    VO_CREATABLE(voArmatureEffectMsg, voEventCallbackMsg)
public:
    // The event-callback fields keep their defaults: event time 0, kStart,
    // index 0, repeats -1, user 0.
    voArmatureEffectMsg() = default;

    int8_t fTriggerIdx = -1; // which effect; -1 none

    // Never streamed.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voArmatureEffectStateMsg : public voMessage {
    VO_CREATABLE(voArmatureEffectStateMsg, voMessage)
public:
    // The surface number that means "no surface" in the armature effects'
    // list of foot surfaces.
    static constexpr int8_t kFootNoSurface = 19;

    voArmatureEffectStateMsg() = default;

    int8_t fSurface = kFootNoSurface; // the surface under the avatar
    bool fAddSurface = false;         // add it to the surfaces in contact, else remove it

    // Record: base record, i8 surface, u8 add-surface (any non-zero byte
    // reads as true).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
