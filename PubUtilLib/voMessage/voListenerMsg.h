// Audio listener messages.
//
// voListenerMsg: the listener broadcasts its position, facing, up direction
// and velocity with every update; follow, line-follow and view-facing
// modifiers, the stereizer and soft volumes listen for it.
//
// voSetListenerMsg: tells the listener what to follow. It names which inputs
// it concerns (position, velocity, facing, or the virtual camera) and the
// object they follow, and binds or releases them. It is addressed to the
// listener's fixed key.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voListenerMsg : public voMessage {
    VO_CREATABLE(voListenerMsg, voMessage)
public:
    // Stamped with the current system seconds, broadcast by exact type.
    voListenerMsg() : voMessage(voKey(), voKey(), nullptr) { SetBCastFlag(kBCastByExactType); }

    const crPoint3& SetPosition(const crPoint3& pos) { return fPos = pos; }
    const crVector3& SetDirection(const crVector3& dir) { return fDir = dir; }
    const crVector3& SetUp(const crVector3& up) { return fUp = up; }
    const crVector3& SetVelocity(const crVector3& vel) { return fVel = vel; }

    const crPoint3& GetPosition() const { return fPos; }
    const crVector3& GetDirection() const { return fDir; }
    const crVector3& GetUp() const { return fUp; }
    const crVector3& GetVelocity() const { return fVel; }

    // Record: base record, position, direction, up and velocity, each three
    // f32.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crPoint3 fPos;
    crVector3 fDir{0.f, 1.f, 0.f};
    crVector3 fUp{0.f, 0.f, 1.f};
    crVector3 fVel;
};

class voSetListenerMsg : public voMessage {
    VO_CREATABLE(voSetListenerMsg, voMessage)
public:
    // Bits of fType.
    enum SrcType : uint8_t {
        kPosition = 0x1,
        kVelocity = 0x2,
        kFacing = 0x4,
        kVCam = 0x8, // the virtual camera
        kListener = kPosition | kVelocity | kFacing,
    };

    // Stamped with the current system seconds.
    voSetListenerMsg() : voMessage(voKey(), voKey(), nullptr) {}
    // Addressed to the listener's fixed key (when the resource manager has
    // it).
    voSetListenerMsg(uint8_t type, const voKey& srcKey, bool binding);

    void Set(const voKey& srcKey, uint8_t type, bool binding) {
        fSrcKey = srcKey;
        fType = type;
        fBinding = binding;
    }
    uint8_t GetType() const { return fType; }
    const voKey& GetSrcKey() const { return fSrcKey; }
    bool IsBinding() const { return fBinding; }

    // Record: base record, u8 type, source key, u8 binding.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint8_t fType = 0; // SrcType bits
    voKey fSrcKey;     // the object the inputs follow
    bool fBinding = false;
};
