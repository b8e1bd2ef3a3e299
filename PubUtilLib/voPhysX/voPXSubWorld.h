// voPXSubWorld: the interface that makes a scene object a physics subworld,
// a moving frame of reference whose bodies are simulated in its local
// coordinates, with a gravity of its own.
//
// Read from pages; the simulation reads its gravity when it makes the
// subworld's world. The gravity is always finite: a record or a caller that
// offers anything else is refused and the gravity stays as it was.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnSceneObject/voObjInterface.h"

class voPXSubWorld : public voObjInterface {
    VO_CREATABLE(voPXSubWorld, voObjInterface)
public:
    voPXSubWorld() = default;

    // Gravity, in feet per second squared.
    const crVector3& GetGravity() const { return fGravity; }
    // False (and no change) for a non-finite vector.
    bool SetGravity(const crVector3& gravity);

    // A subworld has no properties of its own and ignores its placement.
    int32_t GetNumProperties() const override { return 0; }
    void SetTransform(const crMatrix44&, const crMatrix44&) override {}

    // Record: the object-interface record, then the gravity (three f32).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crVector3 fGravity{0.f, 0.f, -32.174049f};
};
