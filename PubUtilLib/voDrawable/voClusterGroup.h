// voClusterGroup: many placements of one small mesh (grass tufts, pebbles,
// leaves) kept compactly in a page. The group holds one mesh template, one
// material and clusters of instances; each instance is a placement matrix
// with, optionally, per-vertex position offsets and colours in a quantised
// encoding. On the first evaluation after it loads, the group makes an
// ordinary drawable from itself (voDrawableSpans::UnPackCluster) and hands
// it to its scene node; the group stays as the owner of the compact data.
//
// Ownership: the group owns its template, its clusters and their instances.
// The material, the visibility regions and the lights are keyed objects
// that arrive by reference messages; the group never deletes them. Every
// instance's arrays hold exactly the bytes the cluster's encoding gives for
// the template's vertex count, and every template index names a template
// vertex (Read refuses records that break either). Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crMatrix44.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voDrawable.h"

#include <cstdint>
#include <memory>
#include <vector>

class crCheckedReader;
class crGMaterial;
class crStream;
class voClusterGroup;
class voLightInfo;
class voVisRegion;

// The instanced mesh: vertex count, format bits, the vertices (position,
// weights, weight index word, normal, colour, second colour, texture
// coordinates, each present by its format bit) and 16-bit triangle indices.
class voSpanTemplate {
public:
    enum Format : uint16_t {
        kPosMask = 0x1,
        kNormMask = 0x2,
        kColorMask = 0x4,
        kWgtIdxMask = 0x8,
        kUVWMask = 0xF0,     // texture-coordinate triples in bits 4-7
        kWeightMask = 0x300, // skin weights in bits 8-9
        kColor2Mask = 0x400,
    };
    enum Channel { kPosition, kWeight, kWgtIdx, kNormal, kColor, kColor2, kUVW };

    // Bytes per vertex of a format.
    static uint32_t CalcStride(uint16_t format);
    // Byte offset of a channel inside a vertex of the format (where it would
    // lie when the format lacks it).
    static uint32_t ChannelOffset(uint16_t format, Channel channel);
    uint32_t NumUVWs() const { return (fFormat & kUVWMask) >> 4; }
    uint32_t NumWeights() const { return (fFormat & kWeightMask) >> 8; }

    // Sizes the arrays for the counts and format (contents zero).
    void Alloc(uint16_t numVerts, uint16_t format, uint16_t numTris);
    // Record: u16 vertex count, u16 format, u16 triangle count, the vertex
    // bytes, the indices. False (the reason in why) for a record cut short
    // or an index past the vertices; the template is then empty.
    bool Read(crCheckedReader& in, const char*& why);
    void Write(crStream* stream) const;

    uint16_t fNumVerts = 0;
    uint16_t fFormat = 0;
    uint8_t fStride = 0; // from the format
    uint16_t fNumTris = 0;
    std::vector<uint8_t> fData;     // fNumVerts * fStride bytes
    std::vector<uint16_t> fIndices; // fNumTris * 3
};

// How a cluster's instances store their per-vertex offsets and colours.
struct voSpanEncoding {
    enum Code : uint32_t {
        kPosNone = 0x0,
        kPos888 = 0x1,
        kPos161616 = 0x2,
        kPos101010 = 0x4,
        kPos008 = 0x8,
        kPosMask = 0xF,
        kColNone = 0x0,
        kColA8 = 0x10,
        kColI8 = 0x20,
        kColAI88 = 0x40,
        kColRGB888 = 0x80,
        kColARGB8888 = 0x100,
        kColMask = 0x1F0,
    };

    // Bytes per vertex of the position offsets and of the colours; a part
    // of the code with no bit or more than one bit set stores nothing.
    static uint32_t PosStride(uint32_t code);
    static uint32_t ColStride(uint32_t code);
    uint32_t PosStride() const { return PosStride(fCode); }
    uint32_t ColStride() const { return ColStride(fCode); }

    uint32_t fCode = 0;
    float fPosScale = 1.f;
};

// One placement of the template.
struct voSpanInstance {
    // The placement with its constant last row.
    crMatrix44 LocalToWorld() const;
    void SetLocalToWorld(const crMatrix44& l2w);

    std::vector<uint8_t> fPosDelta; // position offsets, empty for none
    std::vector<uint8_t> fCol;      // colours, empty for none
    float fL2W[3][4] = {{1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}, {0.f, 0.f, 1.f, 0.f}};
};

// Instances that share one encoding; each becomes one icicle.
struct voCluster {
    voClusterGroup* fGroup = nullptr; // the owner
    std::vector<std::unique_ptr<voSpanInstance>> fInsts;
    voSpanEncoding fEncoding;
};

// The distance range in which the instances draw.
struct voLODDist {
    float fMinDist = 0.f;
    float fMaxDist = 0.f;
};

class voClusterGroup : public crKeyedObject {
    VO_CREATABLE(voClusterGroup, crKeyedObject)
public:
    // Types of the general reference messages that bring the parts.
    enum : int8_t { kRefMaterial = 0, kRefRegion = 1, kRefLight = 2 };
    // An unpacked group may fill at most this many bytes of vertex and index
    // storage. Each instance of a few dozen bytes copies the whole template,
    // so without a limit a small record could ask for gigabytes.
    static constexpr uint64_t kMaxUnpackedBytes = 64u << 20;

    voClusterGroup();
    ~voClusterGroup() override;
    voClusterGroup(const voClusterGroup&) = delete;
    voClusterGroup& operator=(const voClusterGroup&) = delete;

    // ---- Keyed object ----
    // A refused record (a line in the resources log) leaves the group
    // without template and clusters, and it never unpacks.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    // ---- Contents ----
    voSpanTemplate* GetTemplate() const { return fTemplate.get(); }
    // Gives the group a fresh template (the old one is freed).
    voSpanTemplate* MakeTemplate();
    crGMaterial* GetMaterial() const { return fMaterial; }
    const std::vector<voVisRegion*>& GetRegions() const { return fRegions; }
    const std::vector<voLightInfo*>& GetLights() const { return fLights; }
    const crBitVector& GetVisSet() const { return fVisSet; }
    const crBitVector& GetVisNot() const { return fVisNot; }
    const voLODDist& GetLOD() const { return fLOD; }
    void SetLOD(float minDist, float maxDist) { fLOD = {minDist, maxDist}; }
    uint32_t GetNumClusters() const { return static_cast<uint32_t>(fClusters.size()); }
    voCluster* GetCluster(size_t i) const { return fClusters[i].get(); }
    voCluster* AddCluster(uint32_t code, float posScale);
    // A new instance of a cluster, its arrays sized by the encoding for the
    // template's vertex count (zeroed).
    voSpanInstance* AddInstance(voCluster* cluster, const crMatrix44& l2w);
    const voRenderLevel& GetRenderLevel() const { return fRenderLevel; }
    void SetRenderLevel(const voRenderLevel& level) { fRenderLevel = level; }
    const voKey& GetSceneNode() const { return fSceneNode; }
    void SetSceneNode(const voKey& node) { fSceneNode = node; }

    // ---- State ----
    bool IsUnPacked() const { return fUnPacked != 0; }
    const voKey& GetDrawable() const { return fDrawable; }

private:
    bool IRead(crStream* stream, crResMgr* mgr);
    bool IReadClusters(crCheckedReader& in);
    void IClear();
    void IAddRegion(voVisRegion* region);
    void IRemoveRegion(voVisRegion* region);
    // Makes the drawable, hands it the clusters and the scene node.
    void IUnPack();

    std::unique_ptr<voSpanTemplate> fTemplate;
    crGMaterial* fMaterial = nullptr; // by reference message
    std::vector<voVisRegion*> fRegions;
    crBitVector fVisSet; // from the regions that are not kIsNot
    crBitVector fVisNot; // from the kIsNot regions
    std::vector<voLightInfo*> fLights;
    voLODDist fLOD;
    std::vector<std::unique_ptr<voCluster>> fClusters;
    uint32_t fUnPacked = 0;
    voKey fSceneNode; // receives the made drawable
    voKey fDrawable;  // the made drawable
    voRenderLevel fRenderLevel{voRenderLevel::kDefRendMajorLevel, 0};
    bool fRegistered = false; // for voEvalMsg
};
