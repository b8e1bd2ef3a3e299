// vfGUIProgressCtrl: a bar showing its value through an animation. It can
// play the animation up to a percentage with a looping sound that a timer
// stops when the animation should have arrived. Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUIAnimValueCtrl.h"

#include <vector>

class vfGUIProgressCtrl : public vfGUIAnimValueCtrl {
    VO_CREATABLE(vfGUIProgressCtrl, vfGUIValueCtrl)
public:
    enum OurFlags { kReverseValues = kDerivedFlagsStart };
    enum SoundEvents : uint32_t { kAnimateSound = 0 };
    static constexpr int32_t kStopSoundTimer = 99;

    vfGUIProgressCtrl() = default;

    // Record: the value record, u32 key count and the animation keys, safe
    // string animation name. Reading sets the value to the minimum and
    // forgets the animation times.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // The stop-sound timer stops the animate sound; every message then
    // goes to the control base.
    bool MsgReceive(voMessage* msg) override;

    // Keeps the value in range and moves the animation to it.
    void SetCurrValue(float v) override;
    // For 0 <= percentage <= 1: sets the value at that fraction of the
    // range and plays the animation there, with the sound until a timer
    // stops it. Anything else (a NaN included) does nothing.
    virtual void AnimateToPercentage(float percentage);

    void DontPlaySounds() { fPlaySound = false; }

private:
    bool fPlaySound = true;
};
