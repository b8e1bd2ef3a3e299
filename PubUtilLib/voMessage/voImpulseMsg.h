// Physics commands for a receiver's physical body: push it (voImpulseMsg),
// damp its velocity (voDampMsg), set its angular velocity
// (voAngularVelocityMsg) or its linear velocity (voLinearVelocityMsg).
// Scripts send them; the scene object hands them to its simulation
// interface.
//
// They work within one process only: their records are the base record
// alone, so a value never survives a stream and reads back as zero.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnMessage/voSimulationMsg.h"

class voImpulseMsg : public voSimulationMsg {
    VO_CREATABLE(voImpulseMsg, voSimulationMsg)
public:
    voImpulseMsg() = default;
    voImpulseMsg(const voKey& sender, const voKey& receiver, const crVector3& impulse)
        : voSimulationMsg(sender, receiver, nullptr), fImpulse(impulse) {}

    const crVector3& Impulse() const { return fImpulse; }
    void SetImpulse(const crVector3& impulse) { fImpulse = impulse; }

private:
    crVector3 fImpulse; // not streamed
};

class voDampMsg : public voSimulationMsg {
    VO_CREATABLE(voDampMsg, voSimulationMsg)
public:
    voDampMsg() = default;
    voDampMsg(const voKey& sender, const voKey& receiver, float dampFactor)
        : voSimulationMsg(sender, receiver, nullptr), fDampFactor(dampFactor) {}

    // The factor by which the velocity is damped.
    float Damp() const { return fDampFactor; }
    void SetDamp(float dampFactor) { fDampFactor = dampFactor; }

private:
    float fDampFactor = 0.f; // not streamed
};

class voAngularVelocityMsg : public voSimulationMsg {
    VO_CREATABLE(voAngularVelocityMsg, voSimulationMsg)
public:
    voAngularVelocityMsg() = default;
    voAngularVelocityMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voSimulationMsg(sender, receiver, timeStamp) {}

    // The new angular velocity, read and written in place.
    crVector3& AngularVelocity() { return fAngularVelocity; }
    const crVector3& AngularVelocity() const { return fAngularVelocity; }

private:
    crVector3 fAngularVelocity; // not streamed
};

class voLinearVelocityMsg : public voSimulationMsg {
    VO_CREATABLE(voLinearVelocityMsg, voSimulationMsg)
public:
    voLinearVelocityMsg() = default;
    voLinearVelocityMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voSimulationMsg(sender, receiver, timeStamp) {}

    // The new linear velocity, read and written in place.
    crVector3& Velocity() { return fVelocity; }
    const crVector3& Velocity() const { return fVelocity; }

private:
    crVector3 fVelocity; // not streamed
};
