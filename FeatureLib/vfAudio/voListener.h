// voListener: where the player hears from.
//
// The client makes one at start-up under the fixed key "kListenerMod_KEY"
// and registers it for evaluation and audio-system messages. Each evaluation
// it takes the listener's facing and position from the virtual camera or
// from the local player's avatar, and its velocity from the avatar's
// physical controller, hands them to the audio system and broadcasts them
// as a voListenerMsg. Which source feeds each quantity is set by
// voSetListenerMsg: a ratio of 1 means the avatar, anything else the camera.
// The first evaluation binds position and facing to the camera. An update
// needs a facing, a position and a velocity; when any is missing the audio
// library keeps the last listener state. Losing the camera while something
// follows it mutes all audio. Main thread only.
#pragma once

#include "vnModifier/voModifier.h"

#include <cstdint>

class voVirtualCam1;

class voListener : public voSingleModifier {
    VO_CREATABLE(voListener, voSingleModifier)
public:
    enum Refs { kRefObject = 0, kRefVCam = 1 };

    voListener() = default;

    // Places the listener; always true.
    bool IEval(double secs, float delSecs, uint32_t dirty) override;
    // Listener bindings, evaluations and the camera's reference.
    bool MsgReceive(voMessage* msg) override;

    // State, for inspection
    voVirtualCam1* GetVCam() const { return fVCam; }
    float GetPosRatio() const { return fPosRatio; }
    float GetFacingRatio() const { return fFacingRatio; }
    float GetVelRatio() const { return fVelRatio; }
    bool NeedsInit() const { return fInitMe; }

protected:
    // With binding, asks for a passive reference to the key's object, sent
    // back with the type; without, lets the listener's reference go.
    void ISetRef(const voKey& key, bool binding, int type);

private:
    voVirtualCam1* fVCam = nullptr; // not counted
    float fPosRatio = 0.f;
    float fFacingRatio = 0.f;
    float fVelRatio = 0.f;
    bool fInitMe = true; // the default camera bindings are still to be sent
};
