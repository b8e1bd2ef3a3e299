// Animation command messages.
//
// voAnimCmdMsg is how responders, scripts, avatars and GUI controls start,
// stop, loop, reposition and re-time an animation (of an animation modifier,
// a material layer or a sound); its receivers hand it to the time converter
// of the named animation. Several commands may travel in one message. Its
// callbacks (from voMessageWithCallbacks) are the messages to install for
// kAddCallbacks or to remove for kRemoveCallbacks. The versioned record is
// the base class's alone: commands, times and names do not travel in it.
//
// voAGCmdMsg changes the blend and amplitude of an animation on an avatar or
// animated object. voAGDetachCallbackMsg and voAGInstanceCallbackMsg are the
// event callbacks the animation system sends when an animation instance is
// detached or attached; they never leave the process, and the instance
// pointer is borrowed.
#pragma once

#include "CoreLib/crBitVector.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voMessageWithCallbacks.h"

class voAGAnimInstance;

class voAnimCmdMsg : public voMessageWithCallbacks {
    VO_CREATABLE(voAnimCmdMsg, voMessageWithCallbacks)
public:
    // Command bits (fCmd).
    enum ModCmds {
        kContinue = 0,
        kStop = 1,
        kSetLooping = 2,
        kUnSetLooping = 3,
        kSetBegin = 4,
        kSetEnd = 5,
        kSetLoopEnd = 6,
        kSetLoopBegin = 7,
        kSetSpeed = 8,
        kGoToTime = 9,
        kSetBackwards = 10,
        kSetForewards = 11,
        kToggleState = 12,
        kAddCallbacks = 13,
        kRemoveCallbacks = 14,
        kGoToBegin = 15,
        kGoToEnd = 16,
        kGoToLoopBegin = 17,
        kGoToLoopEnd = 18,
        kIncrementForward = 19,
        kIncrementBackward = 20,
        kRunForward = 21,
        kRunBackward = 22,
        kPlayToTime = 23,
        kPlayToPercentage = 24,
        kFastForward = 25,
        kGoToPercent = 26,
        kNumCmds = 27, // count, not a command
    };

    voAnimCmdMsg() = default;
    voAnimCmdMsg(const voKey& sender, const voKey& receiver, const double* timeStamp = nullptr)
        : voMessageWithCallbacks(sender, receiver, timeStamp) {}

    // Commands
    bool Cmd(int n) const { return fCmd.IsBitSet(n); }
    void SetCmd(int n) { fCmd.SetBit(n); }
    void ClearCmd() { fCmd.Clear(); }
    // True when a command that moves the animation's current time is set
    // (kGoToPercent does not count).
    bool CmdChangesAnimTime() const;

    // The animation and the loop named with the commands.
    const ST::string& GetAnimName() const { return fAnimName; }
    void SetAnimName(const ST::string& name) { fAnimName = name; }
    const ST::string& GetLoopName() const { return fLoopName; }
    void SetLoopName(const ST::string& name) { fLoopName = name; }

    // Arguments of the commands, in seconds unless noted: fTime is a
    // fraction of begin..end for kGoToPercent and kPlayToPercentage.
    float fBegin = 0.f;
    float fEnd = 0.f;
    float fLoopEnd = 0.f;
    float fLoopBegin = 0.f;
    float fSpeed = 0.f;
    float fSpeedChangeRate = 0.f;
    float fTime = 0.f;

    // Record: the callbacks record, command bits, f32 begin, end, loop end,
    // loop begin (in that order), speed, speed change rate, time, then the
    // animation and loop names as safe strings.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    ST::string fAnimName;
    ST::string fLoopName;
    crBitVector fCmd;
};

class voAGCmdMsg : public voMessage {
    VO_CREATABLE(voAGCmdMsg, voMessage)
public:
    // Command bits (fCmd).
    enum { kSetBlend = 0, kSetAmp = 1, kSetAnimTime = 2 };

    voAGCmdMsg() = default;
    voAGCmdMsg(const voKey& sender, const voKey& receiver, const double* timeStamp = nullptr)
        : voMessage(sender, receiver, timeStamp) {}

    bool Cmd(int n) const { return fCmd.IsBitSet(n); }
    void SetCmd(int n) { fCmd.SetBit(n); }
    void ClearCmd() { fCmd.Clear(); }

    const ST::string& GetAnimName() const { return fAnimName; }
    void SetAnimName(const ST::string& name) { fAnimName = name; }

    // Targets and their rates of change; fAnimTime is not streamed.
    float fBlend = 0.f;
    float fBlendRate = 0.f;
    float fAmp = 0.f;
    float fAmpRate = 0.f;
    float fAnimTime = 0.f;

    // Record: base record, command bits, f32 blend, blend rate, amplitude,
    // amplitude rate, animation name as a safe string.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    ST::string fAnimName;
    crBitVector fCmd;
};

class voAGDetachCallbackMsg : public voEventCallbackMsg {
    VO_CREATABLE(voAGDetachCallbackMsg, voEventCallbackMsg)
public:
    voAGDetachCallbackMsg() = default;

    // The animation whose instance was detached.
    const ST::string& GetAnimName() const { return fAnimName; }
    void SetAnimName(const ST::string& name) { fAnimName = name; }

    // Never streamed: both do nothing at all.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

private:
    ST::string fAnimName;
};

class voAGInstanceCallbackMsg : public voEventCallbackMsg {
    VO_CREATABLE(voAGInstanceCallbackMsg, voEventCallbackMsg)
public:
    voAGInstanceCallbackMsg() = default;

    // The instance that was attached; borrowed.
    voAGAnimInstance* fInstance = nullptr;

    // Never streamed: both do nothing at all.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
};
