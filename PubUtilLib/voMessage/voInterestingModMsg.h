// Points of interest for the camera.
//
// voInterestingModMsg: an interest modifier announces its point (weight,
// radius, size, position, object) each time it is evaluated; the sender adds
// kPropagateToModifiers. The modifier's type does not travel in the record.
// voInterestingPing carries nothing: it reaches the receivers registered
// for its class, which answer with their points.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voInterestingModMsg : public voMessage {
    VO_CREATABLE(voInterestingModMsg, voMessage)
public:
    voInterestingModMsg() = default;

    // The interest modifier fills these in before sending.
    float fWeight = 0.f; // how interesting the point is
    float fRadius = 0.f; // radius of interest
    float fSize = 0.f;   // the object's largest bound dimension
    crPoint3 fPos;
    voKey fObj;        // the object of interest
    uint8_t fType = 0; // the interest modifier's type, not streamed

    // Record: base record, f32 weight, f32 radius, f32 size, the position as
    // three f32, the object's key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voInterestingPing : public voMessage {
    VO_CREATABLE(voInterestingPing, voMessage)
public:
    voInterestingPing() { SetBCastFlag(kBCastByExactType); }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};
