// voPrintShape: the size of the print an object leaves where it touches a
// surface (a footprint, the ripple of a hand or a hull in water). The decal
// managers take the print's position from the owner's transform and its
// size from here, scaled by their own scale vector. Main thread only.
#pragma once

#include "vnSceneObject/voObjInterface.h"

class voPrintShape : public voObjInterface {
    VO_CREATABLE(voPrintShape, voObjInterface)

public:
    voPrintShape() = default;

    float GetWidth() const { return fWidth; }
    float GetLength() const { return fLength; }
    float GetHeight() const { return fHeight; }
    void SetWidth(float w) { fWidth = w; }
    void SetLength(float l) { fLength = l; }
    void SetHeight(float h) { fHeight = h; }

    int32_t GetNumProperties() const override { return 1; }
    // The shape follows its owner; it keeps no transform of its own.
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override {
        (void)l2w;
        (void)w2l;
    }

    // Record: the object-interface record, then width, length and height.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    float fWidth = 0.5f;  // across (u of the cutter)
    float fLength = 1.0f; // along (v)
    float fHeight = 1.0f; // depth of the cut (w)
};
