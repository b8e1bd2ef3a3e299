// The time messages that drive every frame: voTimeMsg and its kinds for
// evaluation, transforms and the transforms after the physics step.
//
// The client builds one of each per frame with no sender or receivers and
// sends it by exact type. A time message also releases the dispatcher's
// deferred messages whose time stamps it has passed, before it is delivered
// itself.
#pragma once

#include "vnMessage/voMessage.h"

class voTimeMsg : public voMessage {
    VO_CREATABLE(voTimeMsg, voMessage)
public:
    // The plain form is stamped with the current system seconds and has
    // fSeconds and fDelSecs 0. The other adds kBCastByExactType and takes
    // fSeconds from seconds (or the current system seconds) and fDelSecs from
    // delSecs (or the timer's frame step) when they are null; the time stamp
    // comes from seconds as in voMessage's constructor.
    voTimeMsg();
    voTimeMsg(const voKey& sender, const voKey& receiver, const double* seconds,
              const float* delSecs);

    // Frame time and step
    double DSeconds() const { return fSeconds; }
    float DelSeconds() const { return fDelSecs; }
    void SetSeconds(double seconds) { fSeconds = seconds; }
    void SetDelSeconds(float delSecs) { fDelSecs = delSecs; }

    // Record: the base record, f64 seconds, f32 step.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    double fSeconds = 0.0;
    float fDelSecs = 0.0f;
};

class voEvalMsg : public voTimeMsg {
    VO_CREATABLE(voEvalMsg, voTimeMsg)
public:
    voEvalMsg() = default;
    voEvalMsg(const voKey& sender, const voKey& receiver, const double* seconds,
              const float* delSecs)
        : voTimeMsg(sender, receiver, seconds, delSecs) {}
};

class voTransformMsg : public voTimeMsg {
    VO_CREATABLE(voTransformMsg, voTimeMsg)
public:
    voTransformMsg() = default;
    voTransformMsg(const voKey& sender, const voKey& receiver, const double* seconds,
                   const float* delSecs)
        : voTimeMsg(sender, receiver, seconds, delSecs) {}
};

class voDelayedTransformMsg : public voTransformMsg {
    VO_CREATABLE(voDelayedTransformMsg, voTransformMsg)
public:
    voDelayedTransformMsg() = default;
    voDelayedTransformMsg(const voKey& sender, const voKey& receiver, const double* seconds,
                          const float* delSecs)
        : voTransformMsg(sender, receiver, seconds, delSecs) {}
};
