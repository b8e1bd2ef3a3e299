// voAvOneShotLinkTask: a one-shot animation that sends the local player to
// the personal age when it reaches a marker ("touch" for the link-out
// animations), or on its first pass when the animation has no such marker.
//
// The armature's personal and panic links make it; other clients get it
// inside task messages so that they play the same animation on their copy
// of the avatar. Only the local player's own avatar links, and only once;
// a task that came from another client never links this client's player.
// Main thread only.
#pragma once

#include "voAvatar/voAvTasks.h"

class voAvOneShotLinkTask : public voAvOneShotTask {
    VO_CREATABLE(voAvOneShotLinkTask, voAvOneShotTask)
public:
    voAvOneShotLinkTask() = default;
    voAvOneShotLinkTask(const ST::string& animName, const ST::string& markerName);

    bool Start(voArmatureMod* avatar, voArmatureBrain* brain, double time, float elapsed) override;
    bool Process(voArmatureMod* avatar, voArmatureBrain* brain, double time,
                 float elapsed) override;

    // Record: safe string animation name; safe string marker name.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // A task handed over by another client plays its animation only.
    void SetFromOtherClient(bool on) { fFromOtherClient = on; }
    bool IsFromOtherClient() const { return fFromOtherClient; }

    const ST::string& GetMarkerName() const { return fMarkerName; }
    float GetMarkerTime() const { return fMarkerTime; }
    bool GetLinkFired() const { return fLinkFired; }

private:
    ST::string fMarkerName;
    double fStartTime = 0.0;
    float fMarkerTime = -1.f; // seconds into the animation; -1: no marker
    bool fLinkFired = false;
    bool fFromOtherClient = false; // not saved: set by the brain that takes the task
};
