// Avatar messages: orders to an avatar and its stack of brains (queue a task
// such as a seek or a one-shot animation, push or pop a brain, steer a
// generic multistage brain, set the avatar's type and stealth mode) and
// announcements from an avatar to the rest of the engine (an armature was
// added or changed, the avatar spawned, a behaviour started or stopped, a
// seek finished, a foot touched the ground, an opacity fade or a physics
// switch point of an animation was reached).
//
// Tasks, brains and one-shot callback lists belong to the avatar library,
// which sits above this one, so their classes are only declared here: the
// messages keep tasks and brains as creatables (read back only when the
// object answers for the class) and the one-shot callbacks as a counted
// object, and the templated accessors are compiled where the caller knows the
// class. A task or brain is not owned by the message that carries it: the
// receiving brain takes it over, also when the message was read from a
// stream. Armature pointers and the seek's finish message are borrowed and
// never streamed.
//
// Several of these messages never leave the process: their Read and Write do
// nothing, not even the base record. The avatar set-type record is one byte
// with no base record.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crRefCnt.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voMessage.h"

#include <cstddef>
#include <cstdint>

class crBitVector;
class voArmatureBrain;
class voArmatureMod;
class voAvTask;
class voOneShotCallbacks;

// How a seek lines the avatar up with its goal.
enum voAvAlignment : uint16_t {
    kAlignHandle = 0,
    kAlignHandleAnimEnd = 1,
    kAlignWorld = 2,
    kAlignBone = 3,
    kAlignBoneAnimEnd = 4,
};

// Base of the orders to an avatar; its record is the base record.
class voAvatarMsg : public voMessage {
    VO_CREATABLE(voAvatarMsg, voMessage)
public:
    voAvatarMsg() = default;
    voAvatarMsg(const voKey& sender, const voKey& receiver, const double* timeStamp = nullptr)
        : voMessage(sender, receiver, timeStamp) {}

    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};

// Announces an avatar, for instance when it takes its scene object;
// broadcast to the receivers registered for this exact class.
class voArmatureUpdateMsg : public voAvatarMsg {
    VO_CREATABLE(voArmatureUpdateMsg, voAvatarMsg)
public:
    voArmatureUpdateMsg() { SetBCastFlag(kBCastByExactType); }
    voArmatureUpdateMsg(const voKey& sender, bool isLocal, bool isPlayerControlled,
                        voArmatureMod* armature)
        : voAvatarMsg(sender, voKey()), fArmature(armature), fIsLocal(isLocal),
          fIsPlayerControlled(isPlayerControlled) {
        SetBCastFlag(kBCastByExactType);
    }

    voArmatureMod* GetArmature() const { return fArmature; }
    // The avatar is the local player's.
    bool IsLocal() const { return fIsLocal; }
    // A player, not a creature, drives it.
    bool IsPlayerControlled() const { return fIsPlayerControlled; }
    bool IsInvis() const { return fIsInvis; }
    void SetInvis(bool invis) { fIsInvis = invis; }

    // Never streamed.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

private:
    voArmatureMod* fArmature = nullptr; // borrowed
    bool fIsLocal = false;              // every sender sets these two
    bool fIsPlayerControlled = false;
    bool fIsInvis = false;
};

// Makes the avatar a player (true) or a creature (false).
class voAvatarSetTypeMsg : public voAvatarMsg {
    VO_CREATABLE(voAvatarSetTypeMsg, voAvatarMsg)
public:
    voAvatarSetTypeMsg() = default;

    bool IsPlayer() const { return fIsPlayer; }
    void SetIsPlayer(bool isPlayer) { fIsPlayer = isPlayer; }

    // Record: the bool alone, without the base record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    bool fIsPlayer = false;
};

// Hands a task to an avatar, whose brain queues it.
class voAvTaskMsg : public voAvatarMsg {
    VO_CREATABLE(voAvTaskMsg, voAvatarMsg)
public:
    voAvTaskMsg() = default;
    voAvTaskMsg(const voKey& sender, const voKey& receiver) : voAvatarMsg(sender, receiver) {}
    ~voAvTaskMsg() override { ISetTask(nullptr); }

    // The task. The message holds a reference of its own, so a task read
    // from outside that no brain takes goes with the message; a brain that
    // queues the task takes a reference of its own.
    template <class Task = voAvTask>
    Task* GetTask() const {
        return static_cast<Task*>(fTask);
    }
    template <class Task>
    void SetTask(Task* task) {
        ISetTask(task); // Task derives from voCreatable
    }
    void SetTask(std::nullptr_t) { ISetTask(nullptr); }

    // Record: base record, u8 1 when a task follows, then the task as a
    // creatable. A stored creatable that is not a task reads as no task.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // The record above for subclasses; false for a refused record.
    bool ITaskRead(crStream* stream, crResMgr* mgr);
    void ITaskWrite(crStream* stream, crResMgr* mgr);

private:
    void ISetTask(voCreatable* task);

    voCreatable* fTask = nullptr; // a voAvTask; one reference held
};

// Tells the avatar to walk or warp to a point and face a direction: the seek
// point's scene object, or without one the two points.
class voAvSeekMsg : public voAvTaskMsg {
    VO_CREATABLE(voAvSeekMsg, voAvTaskMsg)
public:
    // Bits of fFlags.
    enum {
        kSeekFlagUnForce3rdPersonOnFinish = 0x1,
        kSeekFlagForce3rdPersonOnStart = 0x2,
        kSeekFlagNoWarpOnTimeout = 0x4,
        kSeekFlagRotationOnly = 0x8,
    };

    voAvSeekMsg() = default;
    // The points stay at the origin and there is no finish message.
    voAvSeekMsg(const voKey& sender, const voKey& receiver, const voKey& seekKey, float duration,
                bool smartSeek, voAvAlignment align = kAlignHandle,
                const ST::string& animName = ST::string(), bool noSeek = false,
                uint8_t flags = kSeekFlagForce3rdPersonOnStart, const voKey& finishKey = voKey());

    bool Force3rdPersonOnStart() const { return (fFlags & kSeekFlagForce3rdPersonOnStart) != 0; }
    bool UnForce3rdPersonOnFinish() const {
        return (fFlags & kSeekFlagUnForce3rdPersonOnFinish) != 0;
    }
    bool NoWarpOnTimeout() const { return (fFlags & kSeekFlagNoWarpOnTimeout) != 0; }
    bool RotationOnly() const { return (fFlags & kSeekFlagRotationOnly) != 0; }
    const voKey& GetFinishCallbackKey() const { return fFinishKey; }

    voKey fSeekPoint;       // the scene object to seek; none: the points give the goal
    crPoint3 fTargetPos;    // goal without a seek point
    crPoint3 fTargetLookAt; // point to face at the goal
    float fDuration = 0.f;  // seconds allowed
    bool fSmartSeek = true;
    bool fNoSeek = false;
    ST::string fAnimName; // the animation whose alignment the seek uses
    voAvAlignment fAlignType = kAlignHandle;
    uint8_t fFlags = kSeekFlagForce3rdPersonOnStart;
    voKey fFinishKey;                // told with a seek-done message at the end
    voMessage* fFinishMsg = nullptr; // borrowed; sent at the end; not streamed

    // Record: the task record, seek point key, then only without a seek
    // point the goal and look-at points; f32 duration, bool smart seek,
    // animation name (safe string), u16 alignment, bool no seek, u8 flags,
    // finish key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    bool ISeekRead(crStream* stream, crResMgr* mgr);
    void ISeekWrite(crStream* stream, crResMgr* mgr);
};

// Seek, then play the one-shot animation fAnimName.
class voAvOneShotMsg : public voAvSeekMsg {
    VO_CREATABLE(voAvOneShotMsg, voAvSeekMsg)
public:
    voAvOneShotMsg() = default;
    // Alignment kAlignHandle, flags kSeekFlagForce3rdPersonOnStart, no
    // callbacks.
    voAvOneShotMsg(const voKey& sender, const voKey& receiver, const voKey& seekKey, float duration,
                   bool smartSeek, const ST::string& animName, bool drivable, bool reversible);

    // The marker callbacks to install; the message holds one reference on
    // them (SetCallbacks takes its own, the caller keeps its reference).
    template <class Callbacks = voOneShotCallbacks>
    Callbacks* GetCallbacks() const {
        return static_cast<Callbacks*>(fCallbacks.Get());
    }
    template <class Callbacks>
    void SetCallbacks(Callbacks* callbacks) {
        fCallbacks = callbacks; // Callbacks derives from crRefCnt
    }
    void SetCallbacks(std::nullptr_t) { fCallbacks = nullptr; }

    bool fDrivable = false;   // the player drives the animation
    bool fReversible = false; // the animation may run backwards

    // Record: the seek record, the animation name again (the reader keeps
    // this one), bool drivable, bool reversible.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crRef<crRefCnt> fCallbacks; // a voOneShotCallbacks; not streamed
};

// Pushes a brain onto the avatar's brain stack.
class voAvPushBrainMsg : public voAvTaskMsg {
    VO_CREATABLE(voAvPushBrainMsg, voAvTaskMsg)
public:
    voAvPushBrainMsg() = default;
    voAvPushBrainMsg(const voKey& sender, const voKey& receiver) : voAvTaskMsg(sender, receiver) {}
    ~voAvPushBrainMsg() override { ISetBrain(nullptr); }

    // The brain. The message holds a reference of its own, so a brain that
    // no avatar takes (another brain on top, an avatar gone) goes with the
    // message; the brain that pushes it takes a reference of its own.
    template <class Brain = voArmatureBrain>
    Brain* GetBrain() const {
        return static_cast<Brain*>(fBrain);
    }
    template <class Brain>
    void SetBrain(Brain* brain) {
        ISetBrain(brain); // Brain derives from voCreatable
    }
    void SetBrain(std::nullptr_t) { ISetBrain(nullptr); }

    // Record: the task record, then the brain as a creatable (0x8000 for
    // none). A stored creatable that is not a brain reads as no brain.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    void ISetBrain(voCreatable* brain);

    voCreatable* fBrain = nullptr; // a voArmatureBrain; one reference held
};

// Pops the avatar's top brain.
class voAvPopBrainMsg : public voAvTaskMsg {
    VO_CREATABLE(voAvPopBrainMsg, voAvTaskMsg)
public:
    voAvPopBrainMsg() = default;
    voAvPopBrainMsg(const voKey& sender, const voKey& receiver) : voAvTaskMsg(sender, receiver) {}
};

// From the avatar to a seek's finish key when the seek ends.
class voAvTaskSeekDoneMsg : public voAvatarMsg {
    VO_CREATABLE(voAvTaskSeekDoneMsg, voAvatarMsg)
public:
    voAvTaskSeekDoneMsg() = default;
    voAvTaskSeekDoneMsg(const voKey& sender, const voKey& receiver, bool aborted)
        : voAvatarMsg(sender, receiver), fAborted(aborted) {}

    bool fAborted = false;

    // Record: base record, bool aborted.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

// Steers a generic multistage brain.
class voAvBrainGenericMsg : public voAvatarMsg {
    VO_CREATABLE(voAvBrainGenericMsg, voAvatarMsg)
public:
    enum Type : uint32_t { kNextStage = 0, kPrevStage = 1, kGotoStage = 2, kSetLoopCount = 3 };

    // Content bits of the versioned record.
    enum AvBrainGenericFlags {
        kAvBrainGenericType,
        kAvBrainGenericWhich,
        kAvBrainGenericSetTime,
        kAvBrainGenericNewTime,
        kAvBrainGenericSetDir,
        kAvBrainGenericNewDir,
        kAvBrainGenericTransTime,
    };

    voAvBrainGenericMsg() = default;
    voAvBrainGenericMsg(const voKey& sender, const voKey& receiver, Type type, int32_t stage,
                        bool setTime, float newTime, bool setDirection, bool isForward,
                        float transitionTime)
        : voAvatarMsg(sender, receiver), fType(type), fWhichStage(stage),
          fTransitionTime(transitionTime), fSetTime(setTime), fNewTime(newTime),
          fSetDirection(setDirection), fNewDirection(isForward) {}

    Type fType = kNextStage;
    int32_t fWhichStage = 0;     // for kGotoStage
    float fTransitionTime = 0.f; // blend time; every sender sets it
    bool fSetTime = false;
    float fNewTime = 0.f;
    bool fSetDirection = false;
    bool fNewDirection = true; // true forward
    int32_t fNewLoopCount = 0; // for kSetLoopCount; not streamed

    // Record: base record, u32 type, i32 stage, bool set time, f32 new time,
    // bool set direction, bool new direction, f32 transition time.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // Versioned: versioned base record, content bits, the same fields.
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

private:
    // The fields after the base part, in record order: the plain record
    // reads them all, the versioned one those whose bits are set.
    void IReadFields(crStream* stream, const crBitVector& contents);
    void IWriteFields(crStream* stream) const;
};

// Sent when a staff member's avatar is made invisible or visible again;
// broadcast to the receivers registered for this exact class.
class voAvatarStealthModeMsg : public voAvatarMsg {
    VO_CREATABLE(voAvatarStealthModeMsg, voAvatarMsg)
public:
    enum { kStealthVisible = 0, kStealthCloaked = 1, kStealthCloakedButSeen = 2 };

    voAvatarStealthModeMsg() { SetBCastFlag(kBCastByExactType); }

    uint8_t fMode = kStealthVisible;
    int32_t fLevel = 0;

    // Never streamed.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
};

// A behaviour of an avatar started (state true) or stopped.
class voAvatarBehaviorNotifyMsg : public voMessage {
    VO_CREATABLE(voAvatarBehaviorNotifyMsg, voMessage)
public:
    voAvatarBehaviorNotifyMsg() = default;

    uint32_t fType = 0; // the behaviour's type code
    bool state = false;

    // Never streamed.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
};

// An avatar spawned.
class voAvatarSpawnNotifyMsg : public voMessage {
    VO_CREATABLE(voAvatarSpawnNotifyMsg, voMessage)
public:
    voAvatarSpawnNotifyMsg() = default;

    voArmatureMod* fAvMod = nullptr; // borrowed

    // Never streamed.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
};

// A footstep marker of an avatar's animation was reached; broadcast to the
// receivers registered for this exact class.
class voAvatarFootMsg : public voEventCallbackMsg {
    VO_CREATABLE(voAvatarFootMsg, voEventCallbackMsg)
public:
    voAvatarFootMsg() { IInit(); }
    voAvatarFootMsg(const voKey& sender, voArmatureMod* armature, const voKey& receiver,
                    bool isLeft)
        : voEventCallbackMsg(sender, receiver, nullptr), fIsLeft(isLeft), fArmature(armature) {
        IInit();
    }

    bool IsLeft() const { return fIsLeft; }
    voArmatureMod* GetArmature() const { return fArmature; }
    void SetArmature(voArmatureMod* armature) { fArmature = armature; }

    // Never streamed.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

private:
    void IInit() {
        SetEvent(kTime);
        SetBCastFlag(kBCastByExactType);
    }

    bool fIsLeft = false;
    voArmatureMod* fArmature = nullptr; // borrowed; every sender sets it
};

// An event callback of the link-effect layer animation for the avatar's
// opacity.
class voAvatarOpacityCallbackMsg : public voEventCallbackMsg {
    VO_CREATABLE(voAvatarOpacityCallbackMsg, voEventCallbackMsg)
public:
    using voEventCallbackMsg::voEventCallbackMsg;
    voAvatarOpacityCallbackMsg() = default;

    // Never streamed.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
};

// An event callback that a one-shot task attaches to its animation to switch
// the avatar's physics back on.
class voAvatarPhysicsEnableCallbackMsg : public voEventCallbackMsg {
    VO_CREATABLE(voAvatarPhysicsEnableCallbackMsg, voEventCallbackMsg)
public:
    using voEventCallbackMsg::voEventCallbackMsg;
    voAvatarPhysicsEnableCallbackMsg() = default;

    // Never streamed.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
};
