// voBoundInterface: the object interface through which a scene object
// carries a convex volume. The object's coordinate interface passes every
// new transform on, which moves the volume's world planes; particle
// collision effects find the volume here. Owns the volume.
#pragma once

#include "vnSceneObject/voObjInterface.h"

class voConvexVolume;

class voBoundInterface : public voObjInterface {
    VO_CREATABLE(voBoundInterface, voObjInterface)
public:
    enum { kNumProps = 1 };

    ~voBoundInterface() override;

    int32_t GetNumProperties() const override { return kNumProps; }
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;
    void ReleaseData() override;

    voConvexVolume* GetVolume() const { return fBounds; }
    // Takes the volume's reference.
    void SetVolume(voConvexVolume* volume);

    // Record: the object-interface record, then the volume as a creatable.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voConvexVolume* fBounds = nullptr;
};
