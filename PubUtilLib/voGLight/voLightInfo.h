// voLightInfo: a light of a scene object, and its four kinds.
//
// A light is a generic interface of its scene object. It keeps its colours,
// the transforms between its own space (it shines along its own -Z), the
// owner's local space and the world, an optional projected texture, an
// optional soft volume that fades it, and the visibility regions it belongs
// to. The kinds add their shape: directional (parallel and unbounded),
// limited directional (parallel inside a box), omni (a point with distance
// attenuation) and spot (an omni light restricted to a cone).
//
// Values derived from the colours and shape (the strongest colour, the
// "too weak" and "reaches nothing" flags, the bounding volume, the
// projection matrix) are recomputed by IRefresh. Every setter only marks
// the light dirty, so a light is refreshed before any of those values is
// read (the question methods below do it themselves).
//
// A light joins its scene node through a node reference, registers for the
// render messages once it knows its node, and links itself into the chain of
// the pipeline that the first render message names. The pipeline only holds
// the chain's head; the links live here. The light owns its bounding volume;
// projection, soft volume and regions are borrowed and arrive by reference
// messages. Each light makes and owns its debug proxy. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crColor.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crRefCnt.h"
#include "crGDeviceRef.h"
#include "vnKeyedObject/voKey.h"
#include "vnSceneObject/voObjInterface.h"

#include <cstdint>
#include <memory>
#include <vector>

class crBounds3Ext;
class crGMaterial;
class voDrawableSpans;
class voLightProxy;
class voConeIsect;
class voGenRefMsg;
class voLayerInterface;
class voParallelIsect;
class voPipeline;
class voSoftVolume;
class voSphereIsect;
class voVisRegion;
class voVolumeIsect;

class voLightInfo : public voObjInterface {
    VO_CREATABLE(voLightInfo, voObjInterface)
public:
    // Volatile flags (fVolFlags).
    enum VolatileFlags : uint8_t {
        kVolNone = 0x0,
        kVolDirty = 0x1, // derived values must be recomputed
        kVolEmpty = 0x2, // the light reaches nothing
        kVolZero = 0x4,  // the light is too weak to count
    };

    // Property bits.
    enum {
        kDisable = 0,
        kLPObsolete = 1,
        kLPCastShadows = 2,
        kLPMovable = 3,
        kLPHasIncludes = 4,
        kLPIncludesChars = 5,
        kLP_OBSOLECTE_0 = 6,
        kLPOverAll = 7,
        kLPHasSpecular = 8,
        kLPShadowOnly = 9,
        kLPShadowLightGroup = 10,
        kLPForceProj = 11,
        kNumProps = 12,
    };

    // Types of the generic reference messages a light receives.
    enum LIRefType : int8_t {
        kProjection = 0,
        k_OBSOLECTE_REF_0 = 1,
        k_OBSOLECTE_REF_1 = 2,
        k_OBSOLECTE_REF_2 = 3,
        kSoftVolume = 4,
        kVisRegion = 5,
    };

    voLightInfo();
    ~voLightInfo() override;
    voLightInfo(const voLightInfo&) = delete;
    voLightInfo& operator=(const voLightInfo&) = delete;

    // ---- Shape, refresh and the renderer's questions -------------------------------------
    // Builds the kind's bounding volume (none for the unbounded kinds).
    virtual void IMakeIsect() {}
    // The volume that bounds the light's reach; none means unbounded.
    virtual voVolumeIsect* IGetIsect() const { return nullptr; }
    // Recomputes the derived values; the kinds first run the base step.
    virtual void IRefresh();
    virtual const crMatrix44& IGetWorldToProj() const { return fWorldToProj; }
    // How strongly the light reaches a world box, and the soft volume's
    // share of that (1 without one). Refreshes a dirty light first.
    virtual void GetStrengthAndScale(const crBounds3Ext& bnd, float& strength, float& scale);

    virtual const crMatrix44& GetLocalToWorld() const { return fLocalToWorld; }
    virtual const crMatrix44& GetWorldToLocal() const { return fWorldToLocal; }
    virtual const crMatrix44& GetLightToWorld() const { return fLightToWorld; }
    virtual const crMatrix44& GetWorldToLight() const { return fWorldToLight; }
    // From a world point towards the light (for parallel kinds the light's
    // own +Z in the world, not normalised).
    virtual crVector3 GetNegativeWorldDirection(const crPoint3& pos) const;

    // ---- The pipeline's chain ------------------------------------------------------------
    virtual void Unlink();
    // Puts this light in front of the chain that `link` points into.
    virtual void Link(voLightInfo** link);
    virtual voLightInfo* GetNext() const { return fNextDevPtr; }
    virtual bool IsLinked() const { return fNextDevPtr || fPrevDevPtr; }

    // ---- Debug proxy ---------------------------------------------------------------------
    // Adds the light's shape to addTo (or to a new drawable) for its proxy,
    // filling idx with the entries added; the base adds nothing and gives
    // addTo back.
    virtual voDrawableSpans* CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                         voDrawableSpans* addTo);
    voLightProxy* GetProxyGen() const { return fProxyGen.get(); }

    // ---- Refreshing on demand ------------------------------------------------------------
    // Runs IRefresh when the light is dirty and clears kVolDirty.
    void RefreshIfDirty() {
        if (fVolFlags & kVolDirty) {
            IRefresh();
            fVolFlags &= ~uint8_t(kVolDirty);
        }
    }

    // ---- Setters (the only way animation changes a light) --------------------------------
    void SetAmbient(const crColorRGBA& color) {
        fAmbient = color;
        SetDirty();
    }
    void SetDiffuse(const crColorRGBA& color) {
        fDiffuse = color;
        SetDirty();
    }
    // A specular colour of pure black means the light has none.
    void SetSpecular(const crColorRGBA& color) {
        fSpecular = color;
        SetProperty(kLPHasSpecular, color.r != 0.f || color.g != 0.f || color.b != 0.f);
        SetDirty();
    }
    void SetDirty() { fVolFlags |= kVolDirty; }

    // ---- Accessors -------------------------------------------------------------------------
    const crColorRGBA& GetAmbient() const { return fAmbient; }
    const crColorRGBA& GetDiffuse() const { return fDiffuse; }
    const crColorRGBA& GetSpecular() const { return fSpecular; }
    const crMatrix44& GetLightToLocal() const { return fLightToLocal; }
    // Stores both stored matrices of the light in its owner's space and
    // marks the light dirty; the world ones follow at the next SetTransform.
    void SetLightToLocal(const crMatrix44& l2l, const crMatrix44& inv);
    uint8_t GetVolFlags() const { return fVolFlags; }
    float GetMaxStrength() const { return fMaxStrength; }
    const crBitVector& GetVisSet() const { return fVisSet; }
    const crBitVector& GetVisNot() const { return fVisNot; }
    const std::vector<voVisRegion*>& GetVisRegions() const { return fVisRegions; }
    voLayerInterface* GetProjection() const { return fProjection; }
    voSoftVolume* GetSoftVolume() const { return fSoftVolume; }
    crGDeviceRef* GetDeviceRef() const { return fDeviceRef.Get(); }
    void SetDeviceRef(crGDeviceRef* ref) { fDeviceRef = ref; }
    const crBitVector& GetSlaveBits() const { return fSlaveBits; }
    void ClearSlaveBits() { fSlaveBits.Clear(); }
    void SetSlaveBit(uint32_t which) { fSlaveBits.SetBit(which); }
    bool IsRegisteredForRenderMsg() const { return fRegisteredForRenderMsg; }

    // ---- voObjInterface ------------------------------------------------------------------
    void ISetSceneNode(const voKey& node) override;
    voKey GetSceneNode() const override { return fSceneNode; }
    void SetProperty(int prop, bool on) override;
    int32_t GetNumProperties() const override { return kNumProps; }
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) override;
    bool MsgReceive(voMessage* msg) override;

    // Record: the interface record, the three colours, the four stored
    // matrices, the projection, soft volume and scene node keys, then the
    // visibility regions (u32 count and keys). The kinds' fields follow.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // The base steps of IRefresh that the render message also runs.
    void IRefreshStrength();
    void IOnGenRef(voGenRefMsg* ref);
    void IRegisterWithPipeline(voPipeline* pipe);
    void ISetRenderMsgRegistration(bool on);
    // The base part of the record; false when it was refused.
    bool IReadLight(crStream* stream, crResMgr* mgr);

    uint8_t fVolFlags = kVolNone;
    crBitVector fVisSet; // regions the light is visible in (bit 0: the normal set)
    crBitVector fVisNot; // excluding regions that rule it out
    std::vector<voVisRegion*> fVisRegions; // not owned
    voLightInfo** fPrevDevPtr = nullptr;   // the link that points at this light
    voLightInfo* fNextDevPtr = nullptr;
    crRef<crGDeviceRef> fDeviceRef;
    voLayerInterface* fProjection = nullptr; // not owned
    crMatrix44 fWorldToProj;
    crColorRGBA fAmbient;
    crColorRGBA fDiffuse; // alpha scales the reach (GetRadius)
    crColorRGBA fSpecular;
    crMatrix44 fLightToLocal;
    crMatrix44 fLocalToLight;
    crMatrix44 fLocalToWorld;
    crMatrix44 fWorldToLocal;
    crMatrix44 fLightToWorld; // derived
    crMatrix44 fWorldToLight;
    voKey fSceneNode;
    std::unique_ptr<voLightProxy> fProxyGen; // the debug proxy, made with the light
    voSoftVolume* fSoftVolume = nullptr;     // not owned
    float fMaxStrength = 0.f;                // largest absolute diffuse component
    bool fRegisteredForRenderMsg = false;
    crBitVector fSlaveBits; // shadow slave indices, kept by the shadow code
};

// Parallel light, unbounded.
class voDirectionalLightInfo : public voLightInfo {
    VO_CREATABLE(voDirectionalLightInfo, voLightInfo)
public:
    voDirectionalLightInfo() = default;

    crVector3 GetWorldDirection() const;
};

// Parallel light inside a box of width x height x depth in light space,
// centred on the light's x and y and reaching depth along -Z.
class voLimitedDirLightInfo : public voDirectionalLightInfo {
    VO_CREATABLE(voLimitedDirLightInfo, voDirectionalLightInfo)
public:
    voLimitedDirLightInfo();
    ~voLimitedDirLightInfo() override;

    void IMakeIsect() override;
    voVolumeIsect* IGetIsect() const override;
    void IRefresh() override;
    voDrawableSpans* CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                 voDrawableSpans* addTo) override;

    float GetWidth() const { return fWidth; }
    float GetHeight() const { return fHeight; }
    float GetDepth() const { return fDepth; }
    void SetWidth(float w) {
        fWidth = w;
        SetDirty();
    }
    void SetHeight(float h) {
        fHeight = h;
        SetDirty();
    }
    void SetDepth(float d) {
        fDepth = d;
        SetDirty();
    }

    // Record: the light record, then width, height, depth.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    float fWidth = 0.f;
    float fHeight = 0.f;
    float fDepth = 0.f;
    crRef<voParallelIsect> fParPlanes; // owned; made at the first refresh
};

// Point light with constant, linear and quadratic attenuation, or a plain
// cutoff distance.
class voOmniLightInfo : public voLightInfo {
    VO_CREATABLE(voOmniLightInfo, voLightInfo)
public:
    voOmniLightInfo();
    ~voOmniLightInfo() override;

    void IMakeIsect() override;
    voVolumeIsect* IGetIsect() const override;
    void IRefresh() override;
    void GetStrengthAndScale(const crBounds3Ext& bnd, float& strength, float& scale) override;
    crVector3 GetNegativeWorldDirection(const crPoint3& pos) const override;
    voDrawableSpans* CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                 voDrawableSpans* addTo) override;

    // The distance at which the light stops counting (0: no finite reach).
    float GetRadius() const;
    crPoint3 GetWorldPosition() const;
    // Whether any factor bounds the light.
    bool IsAttenuated() const {
        return fAttenLinear != 0.f || fAttenQuadratic != 0.f || fAttenCutoff != 0.f;
    }

    void SetConstantAttenuation(float a) {
        fAttenConst = a;
        SetDirty();
    }
    void SetLinearAttenuation(float a) {
        fAttenLinear = a;
        SetDirty();
    }
    void SetQuadraticAttenuation(float a) {
        fAttenQuadratic = a;
        SetDirty();
    }
    void SetCutoffAttenuation(float a) {
        fAttenCutoff = a;
        SetDirty();
    }
    float GetConstantAttenuation() const { return fAttenConst; }
    float GetLinearAttenuation() const { return fAttenLinear; }
    float GetQuadraticAttenuation() const { return fAttenQuadratic; }
    float GetCutoffAttenuation() const { return fAttenCutoff; }

    // Record: the light record, then the constant, linear, quadratic and
    // cutoff factors.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    void IReadOmni(crStream* stream);
    void IWriteOmni(crStream* stream) const;

    float fAttenConst = 0.f;
    float fAttenLinear = 1.f;
    float fAttenQuadratic = 0.f;
    float fAttenCutoff = 0.f;
    crRef<voSphereIsect> fSphere; // owned; none while unbounded
};

// Omni light restricted to a cone around its -Z axis; strength fades from
// the inner to the outer half-angle.
class voSpotLightInfo : public voOmniLightInfo {
    VO_CREATABLE(voSpotLightInfo, voOmniLightInfo)
public:
    voSpotLightInfo();
    ~voSpotLightInfo() override;

    void IMakeIsect() override;
    voVolumeIsect* IGetIsect() const override;
    void IRefresh() override;
    void GetStrengthAndScale(const crBounds3Ext& bnd, float& strength, float& scale) override;
    crVector3 GetNegativeWorldDirection(const crPoint3& pos) const override;
    voDrawableSpans* CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                 voDrawableSpans* addTo) override;

    // The direction the spot shines in.
    crVector3 GetWorldDirection() const;

    // Half-angles from the axis, in radians.
    void SetSpotInner(float rads) {
        fSpotInner = rads;
        SetDirty();
    }
    void SetSpotOuter(float rads) {
        fSpotOuter = rads;
        SetDirty();
    }
    void SetFalloff(float f) {
        fFalloff = f;
        SetDirty();
    }
    float GetSpotInner() const { return fSpotInner; }
    float GetSpotOuter() const { return fSpotOuter; }
    float GetFalloff() const { return fFalloff; }

    // Record: the omni record, then falloff, inner and outer angle.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    float fFalloff = 1.f;
    float fSpotInner = 0.3926991f; // pi/8
    float fSpotOuter = 0.7853982f; // pi/4
    float fEffectiveFOV = 0.f;
    crRef<voConeIsect> fCone; // owned; made at the first refresh
};
