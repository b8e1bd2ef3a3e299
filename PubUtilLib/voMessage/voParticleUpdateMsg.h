// Particle messages, with which scripts steer particle systems: change one
// parameter of a system (voParticleUpdateMsg), move particles from a system
// to another object such as an avatar (voParticleTransferMsg), end particles
// (voParticleKillMsg), and steer a flocking effect (voParticleFlockMsg).
//
// Every one is stamped with the current system seconds when made without a
// time. The flock command never leaves the process and writes no record.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>

class voParticleUpdateMsg : public voMessage {
    VO_CREATABLE(voParticleUpdateMsg, voMessage)
public:
    // The parameters a script can set (fParamID).
    enum ParamID : uint32_t {
        kParamParticlesPerSecond = 0,
        kParamInitPitchRange = 1,
        kParamInitYawRange = 2,
        kParamVelMin = 3,
        kParamVelMax = 4,
        kParamXSize = 5,
        kParamYSize = 6,
        kParamScaleMin = 7,
        kParamScaleMax = 8,
        kParamGenLife = 9,
        kParamPartLifeMin = 10,
        kParamPartLifeMax = 11,
        kParamEnabled = 12,
    };

    voParticleUpdateMsg() : voMessage(voKey(), voKey(), nullptr) {}
    voParticleUpdateMsg(const voKey& sender, const voKey& receiver, const double* timeStamp,
                        uint32_t paramID, float paramValue)
        : voMessage(sender, receiver, timeStamp), fParamID(paramID), fParamValue(paramValue) {}

    uint32_t GetParamID() const { return fParamID; }
    float GetParamValue() const { return fParamValue; }

    uint32_t fParamID = 0; // a ParamID
    float fParamValue = 0.f;

    // Record: base record, u32 parameter, f32 value.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voParticleTransferMsg : public voMessage {
    VO_CREATABLE(voParticleTransferMsg, voMessage)
public:
    voParticleTransferMsg() : voMessage(voKey(), voKey(), nullptr) {}
    voParticleTransferMsg(const voKey& sender, const voKey& receiver, const double* timeStamp,
                          const voKey& sysSOKey, uint16_t numToTransfer)
        : voMessage(sender, receiver, timeStamp), fSysSOKey(sysSOKey),
          fNumToTransfer(numToTransfer) {}

    voKey fSysSOKey;             // the scene object holding the system to take from
    uint16_t fNumToTransfer = 0; // how many particles move

    // Record: base record, system key, u16 count.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voParticleKillMsg : public voMessage {
    VO_CREATABLE(voParticleKillMsg, voMessage)
public:
    // fFlags bits.
    enum {
        kParticleKillImmortalOnly = 1, // only particles that would never die
        kParticleKillPercentage = 2,   // fNumToKill is a fraction of the particles
    };

    voParticleKillMsg() : voMessage(voKey(), voKey(), nullptr) {}
    voParticleKillMsg(const voKey& sender, const voKey& receiver, const double* timeStamp,
                      float numToKill, float timeLeft, uint8_t flags)
        : voMessage(sender, receiver, timeStamp), fNumToKill(numToKill), fTimeLeft(timeLeft),
          fFlags(flags) {}

    float fNumToKill = 0.f; // a count, or a fraction 0..1 with kParticleKillPercentage
    float fTimeLeft = 0.f;  // remaining life given to each chosen particle, in seconds
    uint8_t fFlags = kParticleKillImmortalOnly;

    // Record: base record, f32 count, f32 time left, u8 flags.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voParticleFlockMsg : public voMessage {
    VO_CREATABLE(voParticleFlockMsg, voMessage)
public:
    // fCmd values.
    enum : uint8_t {
        kFlockCmdSetOffset = 0,       // the flock's target offset
        kFlockCmdSetDissentPoint = 1, // the dissenters' target point
    };

    voParticleFlockMsg() : voMessage(voKey(), voKey(), nullptr) {}
    voParticleFlockMsg(const voKey& sender, const voKey& receiver, const double* timeStamp,
                       uint8_t cmd, float x, float y, float z)
        : voMessage(sender, receiver, timeStamp), fX(x), fY(y), fZ(z), fCmd(cmd) {}

    float fX = 0.f; // the point or offset of the command
    float fY = 0.f;
    float fZ = 0.f;
    uint8_t fCmd = kFlockCmdSetOffset;

    // Not streamed, not even the base record.
    void Read(crStream*, crResMgr*) override {}
    void Write(crStream*, crResMgr*) override {}
};
