// Concrete avatar tasks: playing or stopping an animation on an avatar and
// pushing or popping a brain in queue order. Each travels inside task
// messages, so its record is outside data. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crQuat.h"
#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "voAvatar/voArmatureBrain.h"
#include "voMessage/voAvatarMsg.h"

class voAGAnimInstance;
class voSceneObject;
class voOneShotCallbacks;

// Attaches an animation (or re-blends an attached one) or fades one out and
// detaches it.
class voAvAnimTask : public voAvTask {
    VO_CREATABLE(voAvAnimTask, voAvTask)
public:
    voAvAnimTask() = default;
    voAvAnimTask(const ST::string& animName, float initialBlend, float targetBlend, float fadeSpeed,
                 float setTime, bool start, bool loop, bool attach)
        : fAnimName(animName), fInitialBlend(initialBlend), fTargetBlend(targetBlend),
          fFadeSpeed(fadeSpeed), fSetTime(setTime), fStart(start), fLoop(loop), fAttach(attach) {}

    bool Start(voArmatureMod* avatar, voArmatureBrain* brain, double time, float elapsed) override;
    bool Process(voArmatureMod* avatar, voArmatureBrain* brain, double time,
                 float elapsed) override;
    void LeaveAge(voArmatureMod* avatar) override;

    // Record: safe string name; floats initial blend, target blend, fade
    // speed, set time; bytes start, loop, attach.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    const ST::string& GetAnimName() const { return fAnimName; }
    float GetInitialBlend() const { return fInitialBlend; }
    float GetTargetBlend() const { return fTargetBlend; }
    float GetFadeSpeed() const { return fFadeSpeed; }
    float GetSetTime() const { return fSetTime; }
    bool GetStart() const { return fStart; }
    bool GetLoop() const { return fLoop; }
    bool GetAttach() const { return fAttach; }

private:
    ST::string fAnimName;
    float fInitialBlend = 0.f;
    float fTargetBlend = 0.f;
    float fFadeSpeed = 0.f;
    float fSetTime = 0.f;
    bool fStart = false;
    bool fLoop = false;
    bool fAttach = false;
    voAGAnimInstance* fAnimInstance = nullptr; // the instance fading out; not owned
};

// Pushes its brain onto the avatar's stack, or pops the top brain when it
// holds none.
class voAvTaskBrain : public voAvTask {
    VO_CREATABLE(voAvTaskBrain, voAvTask)
public:
    voAvTaskBrain() = default;
    // Takes over the caller's reference on brain (null: pop).
    explicit voAvTaskBrain(voArmatureBrain* brain) : fBrain(brain) {}
    ~voAvTaskBrain() override;
    voAvTaskBrain(const voAvTaskBrain&) = delete;
    voAvTaskBrain& operator=(const voAvTaskBrain&) = delete;

    bool Start(voArmatureMod* avatar, voArmatureBrain* brain, double time, float elapsed) override;
    void Finish(voArmatureMod* avatar, voArmatureBrain* brain, double time, float elapsed) override;
    void DumpDebug(const char* name, int& x, int& y, int lineHeight,
                   voDebugText& debugText) override;

    // Record: the brain as a creatable (the missing-creatable index for none).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    voArmatureBrain* GetBrain() const { return fBrain; }

private:
    voArmatureBrain* fBrain = nullptr; // owned until Start hands it over
};

// Where and facing what an avatar seeks to stand for a seek object: the
// object's placement in the avatar controller's subworld; for
// kAlignHandleAnimEnd moved back along the animation's "Handle" motion, so
// that playing the animation from there ends on the object.
void voAvSeekGoal(const voArmatureMod* avatar, const voSceneObject* seekObject, voAvAlignment align,
                  const ST::string& animName, crPoint3* pos, crQuat* rot);

// Slides the avatar from where it stands onto a seek point over a fixed
// time, with its physics off and the player's input limited meanwhile.
class voAvSeekTask : public voAvTask {
    VO_CREATABLE(voAvSeekTask, voAvTask)
public:
    voAvSeekTask() = default;
    voAvSeekTask(const voKey& target, voAvAlignment align, const ST::string& animName)
        : fAnimName(animName), fAlign(align), fTarget(target) {}
    // From a seek message: its seek point, alignment and animation; the
    // message's duration is not used.
    explicit voAvSeekTask(const voAvSeekMsg* msg)
        : voAvSeekTask(msg->fSeekPoint, msg->fAlignType, msg->fAnimName) {}

    bool Start(voArmatureMod* avatar, voArmatureBrain* brain, double time, float elapsed) override;
    bool Process(voArmatureMod* avatar, voArmatureBrain* brain, double time,
                 float elapsed) override;
    void LeaveAge(voArmatureMod* avatar) override;

    // No record of its own.
    void Read(crStream*, crResMgr*) override {}
    void Write(crStream*, crResMgr*) override {}

    double GetDuration() const { return fDuration; }
    const crPoint3& GetTargetPosition() const { return fTargetPosition; }
    bool IsCleaningUp() const { return fCleanup; }

private:
    ST::string fAnimName;
    voAvAlignment fAlign = kAlignHandle;
    double fDuration = 0.25;
    voKey fTarget;
    crPoint3 fTargetPosition{0.f, 0.f, 0.f};
    crQuat fTargetRotation{0.f, 0.f, 0.f, 1.f};
    double fTargetTime = 0.0;
    bool fPhysicalAtStart = false;
    bool fCleanup = false;
};

// Plays one animation once at full blend, optionally backwards or with its
// looping off, with the avatar's physics off while it plays; marker
// callbacks go to their receivers. The final pose is held for two passes
// after the animation stops.
class voAvOneShotTask : public voAvTask {
    VO_CREATABLE(voAvOneShotTask, voAvTask)
public:
    voAvOneShotTask() = default;
    voAvOneShotTask(const ST::string& animName, bool drivable, bool reversible,
                    voOneShotCallbacks* callbacks);
    // From a one-shot message: its animation, flags and callbacks.
    explicit voAvOneShotTask(const voAvOneShotMsg* msg);
    ~voAvOneShotTask() override;

    bool Start(voArmatureMod* avatar, voArmatureBrain* brain, double time, float elapsed) override;
    bool Process(voArmatureMod* avatar, voArmatureBrain* brain, double time,
                 float elapsed) override;
    void LeaveAge(voArmatureMod* avatar) override;

    // No record of its own.
    void Read(crStream*, crResMgr*) override {}
    void Write(crStream*, crResMgr*) override {}

    void SetBackwards(bool on) { fBackwards = on; }
    void SetDisableLooping(bool on) { fDisableLooping = on; }
    void SetDisablePhysics(bool on) { fDisablePhysics = on; }
    const ST::string& GetAnimName() const { return fAnimName; }
    bool GetEnablePhysicsAtEnd() const { return fEnablePhysicsAtEnd; }
    bool GetMoveHandle() const { return fMoveHandle; }
    voAGAnimInstance* GetAnimInstance() const { return fAnimInstance; }
    bool HasCallbacks() const { return fCallbacks != nullptr; }

protected:
    bool fBackwards = false;
    bool fDisableLooping = false;
    bool fDisablePhysics = true;
    ST::string fAnimName;
    bool fMoveHandle = false;
    voAGAnimInstance* fAnimInstance = nullptr; // attached by Start; not owned
    bool fDrivable = false;                    // carried only
    bool fReversible = false;                  // carried only
    bool fEnablePhysicsAtEnd = false;
    bool fDetachAnimation = false;
    bool fIgnore = false;
    voOneShotCallbacks* fCallbacks = nullptr; // one reference held until Start
    int32_t fWaitFrames = 0;
};
