// Regions that move the local avatar: voSubworldRegionDetector puts it into
// another physics world (or back into the main one) on entering or, when
// set so, on leaving; voPanicLinkRegion sends it home when it enters while
// linked into the age.
//
// Both react to the local player only; other objects' collide messages count
// as handled. Main thread only.
#pragma once

#include "voPhysical/voCollisionDetector.h"

class voSubworldRegionDetector : public voCollisionDetector {
    VO_CREATABLE(voSubworldRegionDetector, voCollisionDetector)
public:
    voSubworldRegionDetector() = default;

    bool MsgReceive(voMessage* msg) override;

    // Settings: the subworld's scene object (none is the main world) and
    // whether leaving rather than entering moves the avatar.
    void SetSubworldKey(const voKey& key) { fSub = key; }
    const voKey& GetSubworldKey() const { return fSub; }
    void SetTriggerOnExit(bool onExit) { fOnExit = onExit; }
    bool GetTriggerOnExit() const { return fOnExit; }

    // Record: the detector record, the subworld key, u8 on exit; no type
    // byte.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    voKey fSub;
    bool fOnExit = false;
};

class voPanicLinkRegion : public voCollisionDetector {
    VO_CREATABLE(voPanicLinkRegion, voCollisionDetector)
public:
    voPanicLinkRegion() = default;

    bool MsgReceive(voMessage* msg) override;

    void SetPlayLinkOutAnim(bool play) { fPlayLinkOutAnim = play; }
    bool GetPlayLinkOutAnim() const { return fPlayLinkOutAnim; }

    // Record: the detector record, u8 type, u8 play link-out animation.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    bool fPlayLinkOutAnim = true;
};
