// voViewFaceModifier: turns its target to face a point (the camera, the
// audio listener, the local player's head or another object, optionally
// offset). On each render message it expresses the face point in the
// target's initial local frame, builds a rotation by the first pivot flag
// set, optionally scales it, and gives the target a new local-to-parent
// transform when that differs from the current one. A bounding box can
// restrict the work to frames in which it is visible.
//
// A record without any pivot flag leaves the target as it is (its rotation
// would have no X and Y axes). The face object is a plain pointer kept
// current by reference messages. Main thread only.
#pragma once

#include "CoreLib/crBounds.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "vnModifier/voModifier.h"

class voPipeline;

class voViewFaceModifier : public voSingleModifier {
    VO_CREATABLE(voViewFaceModifier, voSingleModifier)
public:
    // Bit numbers in the flag bit vector.
    enum voVFFlags {
        kPivotFace = 0,
        kPivotFavorY = 1,
        kPivotY = 2,
        kPivotTumble = 3,
        kScale = 4,
        kFaceCam = 5,
        kFaceList = 6,
        kFacePlay = 7,
        kFaceObj = 8,
        kOffset = 9,
        kOffsetLocal = 10,
        kMaxBounds = 11,
    };
    enum { kRefFaceObj = 0 };

    voViewFaceModifier();

    void SetTarget(voSceneObject* so) override;
    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return false;
    }
    // Turns the target towards at; true when a transform was computed.
    virtual bool IFacePoint(voPipeline* pipe, const crPoint3& at);

    // Record: the single-modifier record, scale, the two original matrices,
    // the face object's key (with kFaceObj), offset, bounds (with kMaxBounds).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Settings
    void SetScale(const crVector3& s) { fScale = s; }
    void SetOrigTransform(const crMatrix44& l2p, const crMatrix44& p2l) {
        fOrigLocalToParent = l2p;
        fOrigParentToLocal = p2l;
    }
    void SetOffset(const crVector3& o) { fOffset = o; }
    const crPoint3& GetFacePoint() const { return fFacePoint; }
    const crVector3& GetLastDirY() const { return fLastDirY; }

protected:
    crVector3 fLastDirY{0.f, 1.f, 0.f}; // Y of the previous frame (kPivotTumble)
    crVector3 fScale{1.f, 1.f, 1.f};
    crMatrix44 fOrigLocalToParent;
    crMatrix44 fOrigParentToLocal;
    crPoint3 fFacePoint;
    voSceneObject* fFaceObj = nullptr; // not counted
    voKey fFaceObjKey;                 // its key, also before (or while not) loaded
    crVector3 fOffset;
    crBounds3Ext fMaxBounds;
};
