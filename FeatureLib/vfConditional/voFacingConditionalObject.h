// voFacingConditionalObject: verifies that the avatar behind a message faces
// the logic modifier's object: towards its position, or (directional) the
// same way as the object faces. The value compared with fTolerance is the
// dot product of the avatar's view direction with that direction, so the
// tolerance is a cosine; the default -1 lets every direction pass.
//
// It never holds the logic modifier back through Satisfied (it starts
// satisfied and Reset keeps it so); it acts through Verify. A detector's
// message that passes adds a facing event; a cursor query that fails adds a
// disabled facing event and un-triggers the logic modifier, so a clickable
// object stops answering once the player turns away. Without a target, or
// with a target that has no placement, nothing faces it. Main thread only.
#pragma once

#include "vnModifier/voConditionalObject.h"

class voFacingConditionalObject : public voConditionalObject {
    VO_CREATABLE(voFacingConditionalObject, voConditionalObject)
public:
    voFacingConditionalObject() { bSatisfied = true; }

    bool Verify(voMessage* msg) override;
    void Evaluate() override {}
    void Reset() override { bSatisfied = true; }

    // Settings
    void SetTolerance(float cosine) { fTolerance = cosine; }
    float GetTolerance() const { return fTolerance; }
    void SetDirectional(bool directional) { fDirectional = directional; }
    bool GetDirectional() const { return fDirectional; }

    // Record: the condition record, f32 tolerance, u8 directional.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    float fTolerance = -1.f;
    bool fDirectional = false;
};
