// voAudioSysMsg: a command to the audio system as a whole, or from it to the
// audio interfaces of scene objects (activation, shutdown, volume, muting,
// sound registration, list updates, pings).
//
// It is broadcast by exact type: the audio system and every audio interface
// that has an owner register for this class. An audio interface that has
// just got its audible pings; the audio system answers a ping with
// kActivate addressed to the pinging interface alone.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>

class voAudioSysMsg : public voMessage {
    VO_CREATABLE(voAudioSysMsg, voMessage)
public:
    // Commands (fAudFlag).
    enum {
        kActivate = 0,
        kDeActivate = 1,
        kDestroy = 2,
        kInitialize = 3,
        kPing = 4,
        kSetVol = 5,
        kMuteAll = 6,
        kUnmuteAll = 7,
        kRequestMuteState = 8,
        kChannelVolChanged = 9,
        kRegisteringSound = 10,
        kForceListUpdate = 11,
    };

    // Time stamp 0, no sender or receivers, kLocalPropagate and
    // kBCastByExactType.
    voAudioSysMsg() { SetBCastFlag(kBCastByExactType); }
    explicit voAudioSysMsg(int32_t cmd) : fAudFlag(cmd) { SetBCastFlag(kBCastByExactType); }

    int32_t GetAudFlag() const { return fAudFlag; }
    const voKey& GetSceneObject() const { return pObj; }
    void SetSceneObject(const voKey& obj) { pObj = obj; }
    bool GetBoolFlag() const { return fBoolFlag; }
    void SetBoolFlag(bool on) { fBoolFlag = on; }

    // Record: the base record, i32 command, the scene object's key
    // reference. fBoolFlag is not streamed and reads back false.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    int32_t fAudFlag = kActivate;
    voKey pObj;             // the scene object the command is about, if any
    bool fBoolFlag = false; // not streamed
};
