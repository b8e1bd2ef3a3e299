// voShadowSlave and its three kinds: one shadow of one caster from one
// light in one frame.
//
// A shadow master hands a slave out of its pool, fills it for one cast and
// submits it to the pipeline, which queues it for the frame (the slave's
// fIndex then says where). The slave holds light-space transforms, the
// world-to-texture projection of its shadow map, the view from which the
// caster is rendered into the map, sizes, power, bounds and flags; its
// contents are only valid during the frame it was filled for.
//
// Ownership: the master's pool owns the slave. The caster and the receiver
// volume are borrowed. A slave that is destroyed while queued takes itself
// out of the pipeline's queue, so the queue never points at a slave whose
// pool is gone. Main thread only.
#pragma once

#include "CoreLib/crBounds.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "voTransform/voViewTransform.h"

#include <cstdint>

class vo3DPipelineBase;
class voPipeline;
class voShadowCaster;
class voVolumeIsect;

class voShadowSlave {
public:
    enum SlaveFlag : uint32_t {
        kObeysLightGroups = 0x01,  // receivers limited to the light's include list
        kIncludesChars = 0x02,     // characters receive the shadow
        kSelfShadow = 0x04,        // the caster receives its own shadow
        kCastInCameraSpace = 0x08, // the caster is rendered in camera space
        kReverseZ = 0x10,          // depth runs backwards
        kTwoSided = 0x20,
        kReverseCull = 0x40, // face culling reversed
        kPositional = 0x80,  // the light has a position (fLightPos is valid)
    };

    voShadowSlave();
    virtual ~voShadowSlave();
    voShadowSlave(const voShadowSlave&) = delete;
    voShadowSlave& operator=(const voShadowSlave&) = delete;

    // ---- Set-up for one cast ----
    virtual void Init() { fFlags = 0; }
    // Fills the view from which the map is rendered and the world-to-texture
    // projection; false when the slave cannot be set up (it is not drawn).
    virtual bool SetupViewTransform(voPipeline* pipe) = 0;

    // ---- Flags ----
    void SetFlag(SlaveFlag flag, bool on) {
        if (on)
            fFlags |= flag;
        else
            fFlags &= ~uint32_t(flag);
    }
    bool HasFlag(SlaveFlag flag) const { return (fFlags & flag) != 0; }
    bool ObeysLightGroups() const { return HasFlag(kObeysLightGroups); }
    bool IncludesChars() const { return HasFlag(kIncludesChars); }
    bool SelfShadow() const { return HasFlag(kSelfShadow); }
    bool CastInCameraSpace() const { return HasFlag(kCastInCameraSpace); }
    bool ReverseZ() const { return HasFlag(kReverseZ); }
    bool TwoSided() const { return HasFlag(kTwoSided); }
    bool ReverseCull() const { return HasFlag(kReverseCull); }
    bool Positional() const { return HasFlag(kPositional); }

    // Whether a pipeline's queue holds the slave now.
    bool IsQueued() const { return fQueuedIn != nullptr; }

    uint32_t fIndex = 0xFFFFFFFF; // place in the pipeline's queue; all bits until accepted
    crMatrix44 fWorldToLight;
    crMatrix44 fLightToWorld;
    crPoint3 fLightPos;
    crVector3 fLightDir;
    crMatrix44 fWorldToTexture;
    crMatrix44 fCastLUT; // depth ramp of the caster
    crMatrix44 fRcvLUT;  // depth ramp of the receivers
    voViewTransform fView;
    float fPower = 0.f;
    float fBlurScale = 0.f;
    crBounds3Ext fCasterWorldBounds;
    crBounds3Ext fWorldBounds;
    voVolumeIsect* fIsect = nullptr; // from the master's pool; borrowed
    uint32_t fWidth = 0;
    uint32_t fHeight = 0;
    float fAttenDist = 0.f;
    float fPriority = 0.f;
    uint32_t fFlags = 0;
    voShadowCaster* fCaster = nullptr; // borrowed
    // For the drawing pipeline's own use.
    int32_t fLightIndex = 0;
    int32_t fLightRefIdx = 0;
    int32_t fSelfShadowOn = 0;
    void* fPipeData = nullptr;

protected:
    // The set-ups of the orthographic and the positional kinds.
    bool ISetupOrthoViewTransform();
    bool ISetupPerspViewTransform();

private:
    friend class vo3DPipelineBase;
    vo3DPipelineBase* fQueuedIn = nullptr; // the pipeline whose queue holds the slave
    uint32_t fQueueSlot = 0;               // where in that pipeline's submissions
};

// A directional light's shadow, orthographic.
class voDirectShadowSlave : public voShadowSlave {
public:
    bool SetupViewTransform(voPipeline* pipe) override;
};

// A positional light's shadow, in perspective from the light.
class voPointShadowSlave : public voShadowSlave {
public:
    bool SetupViewTransform(voPipeline* pipe) override;
};

// A directional light's shadow rendered through the viewer's perspective.
class voPerspDirSlave : public voShadowSlave {
public:
    void Init() override { fFlags = kCastInCameraSpace; }
    bool SetupViewTransform(voPipeline* pipe) override;

protected:
    // (x, y, z, w) times m, the first three divided by the fourth.
    static crPoint3 IProject(const crMatrix44& m, const crPoint3& p, float w);
};
