// voArmatureBehavior: one animation-backed behaviour of an avatar brain.
//
// A behaviour binds one clip of the avatar to a strength in [0, 1] that
// moves in a straight line toward a goal at a given rate; the clip's blend
// fades with it. The strength leaving 0 starts the clip from its beginning
// (IStart); every call that lowers a strength still above 0 toward 0 runs
// IStop, so a brain that fades a behaviour out frame by frame sees IStop on
// each of those frames. A behaviour without a clip works all the same.
//
// The brain that made the behaviour owns it; the animation master owns the
// clip instance, which the behaviour detaches when it goes. Times are the
// timer's system seconds, read anew at each call. Main thread only.
#pragma once

#include "vnTimer/voTimedValue.h"

#include <cstdint>

class voAGAnim;
class voAGAnimInstance;
class voArmatureBrain;
class voArmatureModBase;
class voDebugText;

class voArmatureBehavior {
public:
    enum { kBehaviorFlagNotifyOnStop = 1 };

    voArmatureBehavior() = default;
    virtual ~voArmatureBehavior();
    voArmatureBehavior(const voArmatureBehavior&) = delete;
    voArmatureBehavior& operator=(const voArmatureBehavior&) = delete;

    // Called once by the brain that made the behaviour. With an animation,
    // attaches it to the armature at blend 0 and sets its looping.
    void Init(voAGAnim* anim, bool loop, voArmatureBrain* brain, voArmatureModBase* armature,
              uint8_t index);

    // Per-frame work while the behaviour is on; nothing in the base.
    virtual void Process(double time, float elapsed) {
        (void)time;
        (void)elapsed;
    }
    // Moves the strength toward strength at fadeRate per second (0 or a
    // rate that gives no positive duration: at once).
    virtual void SetStrength(float strength, float fadeRate);
    virtual float GetStrength();
    // Puts the clip back at its start.
    virtual void Rewind();

    // One line of debug text at (x, y); y moves down by lineHeight.
    void DumpDebug(int& x, int& y, int lineHeight, voDebugText& debugText);

    // State
    voAGAnimInstance* GetAnimInstance() const { return fAnim; }
    uint8_t GetIndex() const { return fIndex; }
    uint32_t GetFlags() const { return fFlags; }
    void SetFlags(uint32_t flags) { fFlags = flags; }

protected:
    // Off -> on: the clip from its start.
    virtual void IStart();
    // Each call while fading toward 0: tells the brain when asked to.
    virtual void IStop();

    uint32_t fFlags = 0;
    voAGAnimInstance* fAnim = nullptr;      // owned by the animation master
    voArmatureModBase* fArmature = nullptr; // not owned
    voArmatureBrain* fBrain = nullptr;      // not owned
    voTimedValue<float> fStrength;          // the strength over time
    uint8_t fIndex = 255;                   // the index in the brain's list
};
