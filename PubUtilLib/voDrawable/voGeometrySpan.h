// voGeometrySpan: a mesh piece in its source form, before a drawable packs
// it into buffer groups as an icicle.
//
// One material, transforms, bounds, a block of vertices in a fixed
// per-format layout (position, normal, UVW channels, weights, skin index
// word), 16-bit triangle indices and four per-vertex colour arrays. Made
// empty, then read from a page, built up (BeginCreate, AddVertexArray,
// EndCreate), cut out of another span by the dicer, or filled by its maker.
//
// Members of an instance group share one list of the group's spans
// (fInstanceRefs) and may share their vertex data and multiply and add
// colours; those arrays are therefore held by shared ownership, so that a
// member that leaves frees exactly the copies nobody else holds. Index data
// and the diffuse and specular colours are always the span's own.
//
// Reading a page keeps process-wide instance bookkeeping (the lists of
// groups whose members are still to come), so spans are read, made and
// destroyed on the main thread only. Not copyable: instance lists point at
// their members.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crBounds.h"
#include "CoreLib/crColor.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/stString.h"
#include "voDrawable/voVertexFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

class crGMaterial;
class crStream;
class voFogEnvironment;

class voGeometrySpan : public voVertexFormat {
public:
    enum { kMaxNumUVChannels = 8 };

    enum Properties : uint32_t {
        kPropRunTimeLight = 0x1,
        kPropNoPreShade = 0x2,
        kLiteMaterial = 0x0,
        kLiteVtxPreshaded = 0x4,
        kLiteVtxNonPreshaded = 0x8,
        kLiteMask = 0xC,
        kRequiresBlending = 0x10,
        kInstanced = 0x20,
        kUserOwned = 0x40,
        kPropNoShadow = 0x80,
        kPropForceShadow = 0x100,
        kDiffuseFoldedIn = 0x200,
        kPropReverseSort = 0x400,
        kWaterHeight = 0x800,
        kFirstInstance = 0x1000,
        kPartialSort = 0x2000,
        kVisLOS = 0x4000,
        kPropNoShadowCast = 0x8000,
    };

    // Group numbers read from a page above this are refused: the process-wide
    // table and flags are indexed by them.
    static constexpr uint32_t kMaxInstanceGroupID = 0xFFFF;

    // One vertex of the build-up path.
    struct TempVertex {
        crPoint3 fPosition;
        crPoint3 fNormal;
        uint32_t fColor = 0;
        uint32_t fSpecularColor = 0;
        crColorRGBA fMultColor;
        crColorRGBA fAddColor;
        crPoint3 fUVs[kMaxNumUVChannels];
        float fWeights[3] = {};
        uint32_t fIndices = 0;
    };

    using InstanceList = std::vector<voGeometrySpan*>;

    voGeometrySpan();
    voGeometrySpan(const voGeometrySpan&) = delete;
    voGeometrySpan& operator=(const voGeometrySpan&) = delete;
    ~voGeometrySpan();

    // Stream record. Read refuses a record whose counts exceed the bytes
    // left, whose indices name missing vertices or whose group number is
    // out of range (false, span left empty, a line in the resources log).
    bool Read(crStream* stream);
    void Write(crStream* stream) const;

    // Bytes of one vertex of a format in fVertexData.
    static uint32_t GetVertexSize(uint8_t format);

    // Releasing data
    void ClearBuffers();
    void IClearMembers();
    // Replaces the shared arrays by private copies.
    void IUnShareData();
    // Leaves the instance group, keeping private copies of shared data.
    void UnInstance();

    // Build-up path
    void BeginCreate(crGMaterial* material, const crMatrix44& localToWorld, uint8_t format);
    // uvws holds uvwsPerVtx points per vertex; channels past the eight a
    // build-up vertex holds are skipped.
    void AddVertexArray(uint32_t count, const crPoint3* positions, const crVector3* normals,
                        const uint32_t* colors, const crPoint3* uvws, uint32_t uvwsPerVtx);
    void AddIndex(uint16_t index) { fIndexAccum.push_back(index); }
    void EndCreate();

    // Widens bounds of a water-height span to 5 units below and above the
    // water surface (in world space).
    void AdjustBounds(crBounds3Ext& bounds) const;

    // Position of vertex i, the first three floats of the vertex (no bounds
    // check).
    crPoint3 Position(uint32_t i) const;

    // Process-wide instance bookkeeping of page reading.
    static int GetHighestReadInstanceGroup() { return fHighestReadInstanceGroup; }
    static bool HasInstanceGroupEntry(uint32_t group);
    static const crBitVector& GetInstanceGroupIDFlags() { return fInstanceGroupIDFlags; }
    // Marks the lowest free instance-group id used and returns it (ids start
    // at 1).
    static uint32_t ITakeFreeInstanceGroupID();

    crGMaterial* fMaterial = nullptr; // not owned
    crMatrix44 fLocalToWorld;
    crMatrix44 fWorldToLocal;
    crBounds3Ext fLocalBounds;
    crBounds3Ext fWorldBounds;
    voFogEnvironment* fFogEnviron = nullptr; // not owned

    uint32_t fBaseMatrix = 0;
    uint8_t fNumMatrices = 0;
    uint16_t fLocalUVWChans = 0;
    uint16_t fMaxBoneIdx = 0;
    uint32_t fPenBoneIdx = 0; // stored as 16 bits

    float fMinDist = -1.f;
    float fMaxDist = -1.f;
    float fWaterHeight = 0.f;

    uint8_t fFormat = 0;
    uint32_t fProps = 0;
    uint32_t fNumVerts = 0;
    uint32_t fNumIndices = 0;

    std::shared_ptr<uint8_t[]> fVertexData; // fNumVerts x GetVertexSize(fFormat) bytes
    std::vector<uint16_t> fIndexData;       // fNumIndices entries, empty for none
    uint32_t fDecalLevel = 0;

    std::shared_ptr<crColorRGBA[]> fMultColor; // one per vertex
    std::shared_ptr<crColorRGBA[]> fAddColor;  // one per vertex
    std::vector<uint32_t> fDiffuseRGBA;        // one ARGB word per vertex, empty for none
    std::vector<uint32_t> fSpecularRGBA;

    std::shared_ptr<InstanceList> fInstanceRefs; // the members of this span's group, or none
    uint32_t fInstanceGroupID = 0;               // 0 for none

    ST::string fMaxOwner;
    uint32_t fSpanRefIndex = 0xFFFFFFFF;

    crMatrix44 fLocalToOBB;
    crMatrix44 fOBBToLocal;

    bool fCreating = false;
    std::vector<TempVertex> fVertAccum;
    std::vector<uint16_t> fIndexAccum;

private:
    bool IRead(crStream* stream);
    void IJoinReadInstanceGroup(uint32_t group, uint32_t count);
    // Removes this span from its instance list; when the list is then empty
    // the group is over: its flag is cleared and its table entry dropped.
    // Returns true when other members remain.
    bool ILeaveInstanceGroup();
    static void IDropInstanceGroupEntry(uint32_t group);

    // Instance lists of groups read in part, entry g - 1 for group g. The
    // members own their list; an entry lapses when the last member goes, so
    // a group that never completes leaves nothing behind for the next page.
    static std::vector<std::weak_ptr<InstanceList>> fInstanceGroups;
    static crBitVector fInstanceGroupIDFlags; // bit g - 1 while group g is in use
    static int fHighestReadInstanceGroup;
};
