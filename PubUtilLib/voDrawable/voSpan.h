// voSpan and its kinds: the units of drawing inside a drawable.
//
// A span is a run of triangles with one material (by index into the
// drawable's list), one transform, its own bounds, distance range,
// visibility sets and light lists. voVertexSpan adds where its vertices lie
// in one of the drawable's buffer groups; voIcicle adds its range of
// indices and, optionally, per-triangle sort data (icicles are the spans
// stored in pages); voParticleSpan is an icicle made at run time for one
// particle emitter and is never stored; voParticleSet describes the buffer
// space one particle system reserved and its particle spans share.
//
// Spans are plain values, not creatables: the drawable stores icicles and
// particle spans by value, streams icicles, and calls Destroy before it
// drops one. A span owns only its access snapshot and its sort data; the
// fog environment, lights, projectors and auxiliary spans belong to others.
// Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crBounds.h"
#include "CoreLib/crMatrix44.h"
#include "voDrawable/voGBufferGroup.h"

#include <cstdint>
#include <memory>
#include <vector>

class crGMaterial;
class crStream;
class voAccessSnapShot;
class voAuxSpan;
class voFogEnvironment;
class voLightInfo;
class voParticleEmitter;

// The values of a span's fTypeMask: each kind ORs its own bit onto its
// base's, so a vertex span carries 0x1, an icicle 0x3, a particle span 0xB.
enum voSpanType : uint16_t {
    kSpan = 0x0,
    kVertexSpan = 0x1,
    kIcicleSpan = 0x2,
    kParticleSpan = 0x8,
    kParticleSet = 0x10, // never set on a span
};

// Whether two span transforms are the same: both flagged identity (equal
// whatever the stored elements say), or every element equal (a NaN never
// is). Spans merge and palettes are shared only on this test.
bool voSameTransform(const crMatrix44& a, const crMatrix44& b);

class voSpan {
public:
    enum Props : uint32_t {
        kPropNoDraw = 0x1,
        kPropNoShadowCast = 0x2,
        kPropFacesSortable = 0x4, // an icicle's record holds its triangles
        kPropVolatile = 0x8,
        kWaterHeight = 0x10, // the record holds fWaterHeight
        kPropRunTimeLight = 0x20,
        kPropReverseSort = 0x40,
        kPropHasPermaLights = 0x80,
        kPropHasPermaProjs = 0x100,
        kLiteMaterial = 0x0,
        kLiteVtxPreshaded = 0x200,
        kLiteVtxNonPreshaded = 0x400,
        kLiteProjection = 0x800,
        kLiteShadowErase = 0x1000,
        kLiteShadow = 0x2000,
        kLiteMask = 0x3E00,
        kPropMatHasSpecular = 0x10000,
        kPropProjAsVtx = 0x20000,
        kPropSkipProjection = 0x40000,
        kPropNoShadow = 0x80000,
        kPropForceShadow = 0x100000,
        kPropDisableNormal = 0x200000,
        kPropCharacter = 0x400000,
        kPartialSort = 0x800000,
        kVisLOS = 0x1000000,
    };

    voSpan();
    virtual ~voSpan();
    voSpan(const voSpan&) = default;
    voSpan& operator=(const voSpan&) = default;

    // Stream record. Read returns false when the record is refused (a line
    // in the resources log); the span is then as constructed.
    virtual bool Read(crStream* stream);
    virtual void Write(crStream* stream) const;
    // True when this span may be drawn together with other as one run.
    virtual bool CanMergeInto(const voSpan* other) const;
    // Grows other so that it also covers this span.
    virtual void MergeInto(voSpan* other) const;
    // Releases what the span owns before the drawable drops it.
    virtual void Destroy();

    // Permanent lights (proj false) and projectors (proj true)
    void AddPermaLight(voLightInfo* light, bool proj);
    void RemovePermaLight(voLightInfo* light, bool proj);
    const std::vector<voLightInfo*>& GetPermaLights(bool proj) const {
        return proj ? fPermaProjs : fPermaLights;
    }

    // Per-frame lights and projectors, kept by the pipeline
    void AddLight(voLightInfo* light, float strength, float scale, bool proj);
    const std::vector<voLightInfo*>& GetLightList(bool proj) const {
        return proj ? fProjectors : fLights;
    }
    uint32_t GetNumLights(bool proj) const {
        return static_cast<uint32_t>(GetLightList(proj).size());
    }
    voLightInfo* GetLight(uint32_t i, bool proj) const { return GetLightList(proj)[i]; }
    float GetLightStrength(uint32_t i, bool proj) const {
        return proj ? fProjStrengths[i] : fLightStrengths[i];
    }
    float GetLightScale(uint32_t i, bool proj) const {
        return proj ? fProjScales[i] : fLightScales[i];
    }

    // Shadows
    void SetShadowBit(uint32_t which) { fShadowBits.SetBit(which); }
    void ClearShadowBits() { fShadowBits.Clear(); }
    bool IsShadowBitSet(uint32_t which) const { return fShadowBits.IsBitSet(which); }
    void AddShadowSlave(uint32_t which) { fShadowSlaveBits.SetBit(which); }

    // Visibility regions
    const crBitVector& GetVisSet() const { return fVisSet; }
    const crBitVector& GetVisNot() const { return fVisNot; }
    void SetVisBit(uint32_t which, bool on) { fVisSet.SetBit(which, on); }
    void SetVisNotBit(uint32_t which, bool on) { fVisNot.SetBit(which, on); }
    bool GetVisBit(uint32_t which) const { return fVisSet.IsBitSet(which); }
    bool GetVisNotBit(uint32_t which) const { return fVisNot.IsBitSet(which); }

    // Auxiliary spans
    void AddAuxSpan(voAuxSpan* aux) { fAuxSpans.push_back(aux); }
    uint32_t GetNumAuxSpans() const { return static_cast<uint32_t>(fAuxSpans.size()); }
    voAuxSpan* GetAuxSpan(uint32_t i) const { return fAuxSpans[i]; }

    // Distance range
    float GetMinDist() const { return fMinDist; }
    float GetMaxDist() const { return fMaxDist; }
    void SetMinDist(float dist) { fMinDist = dist; }
    void SetMaxDist(float dist) { fMaxDist = dist; }

    uint16_t fTypeMask = kSpan;
    uint32_t fSubType = 1;      // sub-drawable type mask
    intptr_t fMaterialIdx = -1; // into the drawable's material list, -1 for none
    crMatrix44 fLocalToWorld;
    crMatrix44 fWorldToLocal;
    uint32_t fBaseMatrix = 0;  // first palette entry of the skinning
    uint32_t fNumMatrices = 0; // palette entries used, 0 when unskinned
    uint16_t fLocalUVWChans = 0;
    uint16_t fMaxBoneIdx = 0;
    uint16_t fPenBoneIdx = 0;
    uint32_t fProps = 0;
    crBounds3Ext fLocalBounds;
    crBounds3Ext fWorldBounds;
    voFogEnvironment* fFogEnvironment = nullptr; // not owned
    float fMinDist = -1.f;
    float fMaxDist = -1.f;
    float fWaterHeight = 0.f;                    // with kWaterHeight
    crBitVector fVisSet;                         // regions the span belongs to
    crBitVector fVisNot;                         // regions that exclude it
    std::shared_ptr<voAccessSnapShot> fSnapShot; // owned

    std::vector<voLightInfo*> fLights; // not owned, parallel to the two lists below
    std::vector<float> fLightStrengths;
    std::vector<float> fLightScales;
    std::vector<voLightInfo*> fProjectors;
    std::vector<float> fProjStrengths;
    std::vector<float> fProjScales;

    crBitVector fShadowBits;                // shadows that fall on the span
    crBitVector fShadowSlaveBits;           // shadow slaves that include it
    std::vector<voAuxSpan*> fAuxSpans;      // not owned
    std::vector<voLightInfo*> fPermaLights; // not owned
    std::vector<voLightInfo*> fPermaProjs;  // not owned
};

class voVertexSpan : public voSpan {
public:
    static constexpr uint32_t kUnset = 0xFFFFFFFF;

    voVertexSpan();

    bool Read(crStream* stream) override;
    void Write(crStream* stream) const override;
    bool CanMergeInto(const voSpan* other) const override;
    void MergeInto(voSpan* other) const override;

    uint32_t fGroupIdx = kUnset;   // buffer group in the drawable
    uint32_t fVBufferIdx = kUnset; // vertex buffer in the group
    uint32_t fCellIdx = kUnset;    // cell in that vertex buffer
    uint32_t fCellOffset = kUnset; // first vertex inside the cell
    uint32_t fVStartIdx = 0;       // first vertex inside the vertex buffer
    uint32_t fVLength = 0;

protected:
    // Other's vertex range becomes the smallest that covers both.
    void IMergeVertexRange(voVertexSpan* other) const;
};

class voIcicle : public voVertexSpan {
public:
    voIcicle();

    bool Read(crStream* stream) override;
    void Write(crStream* stream) const override;
    bool CanMergeInto(const voSpan* other) const override;
    void MergeInto(voSpan* other) const override;
    void Destroy() override;

    uint32_t fIBufferIdx = 0;
    uint32_t fIStartIdx = 0;
    uint32_t fILength = 0;    // three per triangle
    uint32_t fIPackedIdx = 0; // first index in the packed order used by merging
    // With kPropFacesSortable, fILength / 3 entries (empty for none).
    std::vector<voGBufferTriangle> fSortData;

protected:
    bool ICanMergeIndices(const voSpan* other) const;
};

struct voParticleSet;

class voParticleSpan : public voIcicle {
public:
    voParticleSpan();

    // Particle spans are made at run time and never stored.
    bool Read(crStream*) override { return true; }
    void Write(crStream*) const override {}
    bool CanMergeInto(const voSpan* other) const override;
    void MergeInto(voSpan* other) const override;
    // As an icicle's; then lets go of the emitter and of its share of the
    // parent set, deleting the set when this span held the last share.
    void Destroy() override;

    voParticleEmitter* fSource = nullptr; // the emitter drawn now; not owned
    uint32_t fNumParticles = 0;
    uint32_t fSortCount = 0;             // capacity of the sort array
    uint32_t fSrcSpanIdx = 0;            // position in the drawable's span list
    voParticleSet* fParentSet = nullptr; // shared by the system's spans through fRefCount
};

// The buffer space one particle system reserved, shared by its particle
// spans; the last span to be destroyed deletes it.
struct voParticleSet {
    uint32_t fRefCount = 0; // particle spans that hold the set
    uint32_t fDIEntry = 0;  // display-interface entry of the system
    uint32_t fGroupIdx = 0;
    uint8_t fFormat = 0;
    uint32_t fVBufferIdx = 0;
    uint32_t fCellIdx = 0;
    uint32_t fCellOffset = 0;
    uint32_t fVStartIdx = 0;
    uint32_t fVLength = 0;
    uint32_t fIBufferIdx = 0;
    uint32_t fIStartIdx = 0;
    uint32_t fILength = 0;
    uint32_t fNumSpans = 0;
    crGMaterial* fMaterial = nullptr; // not owned
    // Where the next particle span of the set starts.
    uint32_t fNextVStartIdx = 0;
    uint32_t fNextCellOffset = 0;
    uint32_t fNextIStartIdx = 0;
};
