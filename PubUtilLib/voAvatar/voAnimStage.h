// voAnimStage: one step of a multistage behaviour.
//
// A stage names one of the avatar's animations and the rules that move its
// time: by itself or while the player holds the forward or backward key, how
// often it loops, when it is over, which stage follows or precedes it and
// which notifications it sends. A generic brain owns a list of stages and
// drives the current one every frame through MoveRelative. The stage never
// lets its animation's time converter run: it stops it on attach and sets
// the animation time itself each frame.
//
// The stage points at its avatar, brain and animation instance without
// owning any of them; loops done, local time and the done flag survive a
// detach so that a stage entered again continues where it stopped. Main
// thread only.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "voCreatable.h"

#include <cstdint>
#include <vector>

class crResMgr;
class crStream;
class voAGAnimInstance;
class voArmatureBrain;
class voArmatureMod;
class voDebugText;
class voMultistageBehMod;

class voAnimStage : public voCreatable {
    VO_CREATABLE(voAnimStage, voCreatable)
public:
    enum ForwardType : uint32_t { kForwardNone, kForwardKey, kForwardAuto, kForwardMax };
    enum BackType : uint32_t { kBackNone, kBackKey, kBackAuto, kBackMax };
    enum AdvanceType : uint32_t {
        kAdvanceNone,     // stays at its end
        kAdvanceOnMove,   // advances while a movement control is held, or at its end
        kAdvanceAuto,     // advances at its end
        kAdvanceOnAnyKey, //
        kAdvanceMax,
    };
    enum RegressType : uint32_t {
        kRegressNone,
        kRegressOnMove,
        kRegressAuto, // regresses at its start
        kRegressOnAnyKey,
        kRegressMax,
    };
    enum NotifyType : uint8_t {
        kNotifyEnter = 1,
        kNotifyLoop = 2,
        kNotifyAdvance = 4,
        kNotifyRegress = 8,
    };

    voAnimStage() = default;
    // Plays forward by itself once and advances at its end.
    voAnimStage(const ST::string& animName, uint8_t notify);
    voAnimStage(const ST::string& animName, uint8_t notify, ForwardType forward, BackType back,
                AdvanceType advance, RegressType regress, int32_t loops);

    // Running
    // Binds the stage to the avatar and brain and attaches (or re-blends)
    // its animation, time converter stopped. Null when the avatar has no
    // animation of that name; the stage then stays unattached.
    voAGAnimInstance* Attach(voArmatureMod* avatar, voArmatureBrain* brain, float initialBlend,
                             double time);
    // Moves the stage's time by delta seconds (forward for delta > 0). True:
    // the stage is over and the brain should switch stages; overage is the
    // time left beyond the end (or before the start, negative).
    bool MoveRelative(double time, float delta, float& overage, voArmatureMod* avatar);
    // Drops the animation (when attached) and the binding to the brain.
    void Detach(voArmatureMod* avatar);

    // Next and previous stage of stage number n.
    int32_t GetNextStage(int32_t n) const {
        return fDoAdvanceTo ? static_cast<int32_t>(fAdvanceTo) : n + 1;
    }
    int32_t GetPrevStage(int32_t n) const {
        return fDoRegressTo ? static_cast<int32_t>(fRegressTo) : n - 1;
    }

    void DumpDebug(bool isCurrent, int& x, int& y, int lineHeight, voDebugText& debugText);

    // Records. The stage's own record holds its rules; the auxiliary record
    // its running state (local time, length, loops done, attached), written
    // after it inside a generic brain's record. The time of LoadAux is not
    // used; false when the state was cut short (logged).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // True when the last Read refused its record (the stage kept its rules).
    bool ReadRefused() const { return fReadRefused; }
    virtual void SaveAux(crStream* stream, crResMgr* mgr);
    virtual bool LoadAux(crStream* stream, crResMgr* mgr, double time);

    // The rules
    const ST::string& GetAnimName() const { return fAnimName; }
    ForwardType GetForwardType() const { return fForwardType; }
    BackType GetBackType() const { return fBackType; }
    AdvanceType GetAdvanceType() const { return fAdvanceType; }
    RegressType GetRegressType() const { return fRegressType; }
    uint8_t GetNotify() const { return fNotify; }
    void SetNotify(uint8_t notify) { fNotify = notify; }
    int32_t GetNumLoops() const { return fLoops; }
    void SetNumLoops(int32_t loops) { fLoops = loops; }
    bool GetDoAdvanceTo() const { return fDoAdvanceTo; }
    uint32_t GetAdvanceTo() const { return fAdvanceTo; }
    void SetAdvanceTo(bool on, uint32_t stage) {
        fDoAdvanceTo = on;
        fAdvanceTo = stage;
    }
    bool GetDoRegressTo() const { return fDoRegressTo; }
    uint32_t GetRegressTo() const { return fRegressTo; }
    void SetRegressTo(bool on, uint32_t stage) {
        fDoRegressTo = on;
        fRegressTo = stage;
    }
    bool GetReverseOnIdle() const { return fReverseOnIdle; }
    void SetReverseOnIdle(bool on) { fReverseOnIdle = on; }

    // The trigger the stage belongs to (null: none): its key becomes the
    // sender of the stage's notifications and its network flags, as they
    // are when a notification goes, decide how it travels.
    void SetMod(voMultistageBehMod* mod);
    // The trigger of another stage, taken over without looking at the
    // trigger itself (it may be gone).
    void SetModFrom(const voAnimStage& other) {
        fMod = other.fMod;
        fModKey = other.fModKey;
        fModNetProp = other.fModNetProp;
        fModNetForce = other.fModNetForce;
    }
    voMultistageBehMod* GetMod() const { return fMod; }

    // Running state
    voAGAnimInstance* GetAnimInstance() const { return fAnimInstance; }
    voArmatureMod* GetArmature() const { return fArmature; }
    voArmatureBrain* GetBrain() const { return fBrain; }
    void SetBrain(voArmatureBrain* brain) { fBrain = brain; }
    float GetLocalTime() const { return fLocalTime; }
    // Also moves the converter (not as a jump) when there is an instance.
    void SetLocalTime(float time, bool noCallbacks = false);
    float GetLength() const { return fLength; }
    void SetLength(float length) { fLength = length; }
    int32_t GetLoopValue() const { return fCurLoop; }
    void SetLoopValue(int32_t loop) { fCurLoop = loop; }
    bool GetIsAttached() const { return fAttached; }
    void SetIsAttached(bool on) { fAttached = on; }
    bool GetAnimatedHandle() const { return fAnimatedHandle; }
    bool IsDone() const { return fDone; }
    void SetDone(bool on) { fDone = on; }

protected:
    // Sends one multistage notification when fNotify asks for the bit.
    void ISendNotify(uint8_t notifyBit, int32_t event, voArmatureMod* avatar,
                     voArmatureBrain* brain);
    bool IMoveForward(double time, float delta, float& overage, voArmatureMod* avatar);
    bool IMoveBackward(double time, float delta, float& overage, voArmatureMod* avatar);
    // The converter's time set to t; jump skips the time callbacks between.
    void ISetConverterTime(float t, bool jump);
    // The root channel modifier applied at the frame time, when enabled.
    static void IApplyRoot(voArmatureMod* avatar, double time);
    static void IResetRootAnimator(voArmatureMod* avatar, double time);

    ForwardType fForwardType = kForwardNone;
    BackType fBackType = kBackNone;
    AdvanceType fAdvanceType = kAdvanceNone;
    RegressType fRegressType = kRegressNone;
    ST::string fAnimName; // looked up per avatar, with its prefix
    uint8_t fNotify = 0;  // NotifyType bits to send
    int32_t fLoops = 0;   // repeats after the first play; -1 for ever
    bool fDoAdvanceTo = false;
    uint32_t fAdvanceTo = 0;
    bool fDoRegressTo = false;
    uint32_t fRegressTo = 0;

    voAGAnimInstance* fAnimInstance = nullptr; // belongs to the avatar
    voArmatureMod* fArmature = nullptr;
    voArmatureBrain* fBrain = nullptr;
    // The trigger, when there is one. A brain's copies may outlive it (its
    // page unloaded while the avatar still plays them), so the trigger is
    // only ever reached through its key; the flags it had when set stand in
    // once it is gone.
    voMultistageBehMod* fMod = nullptr; // never dereferenced after SetMod
    voKey fModKey;
    bool fModNetProp = false;
    bool fModNetForce = false;
    float fLocalTime = 0.f;
    float fLength = 0.f; // the animation's end time, set on attach
    int32_t fCurLoop = 0;
    bool fAttached = false;
    bool fAnimatedHandle = false; // the animation has a "Handle" channel
    uint8_t fSentNotifies = 0;    // bits sent since the last attach
    bool fReverseOnIdle = false;  // carried for the ladder trigger
    bool fDone = false;           // ran out at its end or its start
    bool fReadRefused = false;    // for the brain that reads a list of stages
};

using voAnimStageVec = std::vector<voAnimStage*>;
