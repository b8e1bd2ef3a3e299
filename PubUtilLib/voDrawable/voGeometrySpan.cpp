/*
 * Holds one piece of geometry as packed vertex bytes, parallel colour arrays and 16-bit indices,
 * filled either from a stream record or by a build-up that starts with BeginCreate and is packed
 * by EndCreate. The format byte decides the vertex layout, on which GetVertexSize, Position and
 * EndCreate must agree. Spans of one instance group share a list of plain pointers to its members,
 * so a span has to leave that list before its data or the span itself goes away. Static tables
 * record which group numbers are taken and which groups still expect members from the stream.
 */
#include "voDrawable/voGeometrySpan.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cstring>

// Entry g - 1 belongs to group g and is filled only while more members of it are expected from the
// stream. The pointers are weak: the members keep the list alive, not this table.
std::vector<std::weak_ptr<voGeometrySpan::InstanceList>> voGeometrySpan::fInstanceGroups;
// Bit g - 1 is set while group number g is taken.
crBitVector voGeometrySpan::fInstanceGroupIDFlags;
int voGeometrySpan::fHighestReadInstanceGroup = 0;

namespace {

constexpr uint32_t kColorRecordSize = 32; // multiply and add colours, four floats each
constexpr uint32_t kWaterMargin = 5;      // units the bounds cover below and above the water

void Refuse(const ST::string& reason) {
    voStatusLog::RefuseRecord("voGeometrySpan", reason);
}

// Moves p past what it wrote, so successive calls lay the fields back to back. The callers pass
// the address of a first component and rely on the others following it in memory.
void PutFloats(uint8_t*& p, const float* values, uint32_t count) {
    std::memcpy(p, values, 4 * count);
    p += 4 * count;
}

// A null source stays null, so an absent colour array remains absent in the copy. The source must
// hold at least count elements.
template <class T>
std::shared_ptr<T[]> CopyOf(const std::shared_ptr<T[]>& source, uint32_t count) {
    if (!source)
        return nullptr;
    auto copy = std::make_shared<T[]>(count);
    std::copy(source.get(), source.get() + count, copy.get());
    return copy;
}

} // namespace

// IClearMembers leaves the bounds alone, so they are emptied here.
voGeometrySpan::voGeometrySpan() {
    fLocalBounds.MakeEmpty();
    fWorldBounds.MakeEmpty();
    IClearMembers();
}

voGeometrySpan::~voGeometrySpan() {
    ClearBuffers();
}

// 24 bytes are position and normal, three floats each; then come 12 per UVW channel, 4 per weight
// and 4 for the packed bone indices. Two channels, three weights and indices make 24 + 24 + 12 + 4
// = 64.
uint32_t voGeometrySpan::GetVertexSize(uint8_t format) {
    uint32_t size = 24 + 12 * (format & kUVCountMask) + 4 * ((format & kSkinWeightMask) >> 4);
    if (format & kSkinIndices)
        size += 4;
    return size;
}

// The position is the first field in every format, so only the stride depends on fFormat. The
// index is not checked; it must be below fNumVerts.
crPoint3 voGeometrySpan::Position(uint32_t i) const {
    float xyz[3];
    std::memcpy(xyz, fVertexData.get() + i * GetVertexSize(fFormat), sizeof(xyz));
    return crPoint3(xyz[0], xyz[1], xyz[2]);
}

// ---- Releasing data ----

void voGeometrySpan::IClearMembers() {
    fVertexData.reset();
    fIndexData.clear();
    fMaterial = nullptr;
    fFogEnviron = nullptr;
    fBaseMatrix = 0;
    fNumMatrices = 0;
    fLocalUVWChans = 0;
    fMaxBoneIdx = 0;
    fPenBoneIdx = 0;
    fMinDist = -1.f;
    fMaxDist = -1.f;
    fWaterHeight = 0.f;
    fProps = 0;
    fNumVerts = 0;
    fNumIndices = 0;
    fDecalLevel = 0;
    fMultColor.reset();
    fAddColor.reset();
    fDiffuseRGBA.clear();
    fSpecularRGBA.clear();
    // This only lets go of the list and does not take the span out of it. ILeaveInstanceGroup must
    // have run before, or the other members would keep a pointer to this span.
    fInstanceRefs.reset();
    fInstanceGroupID = 0;
    fSpanRefIndex = 0xFFFFFFFF;
    fLocalToOBB.Reset();
    fOBBToLocal.Reset();
    fCreating = false;
    fMaxOwner = ST::string();
}

void voGeometrySpan::ClearBuffers() {
    // Whatever owns the arrays, a member must not stay in its group's list
    // once it no longer holds the group's data.
    if (fInstanceRefs)
        ILeaveInstanceGroup();
    // A user-owned span gets its members reset to their defaults as well; any other keeps its
    // material, properties and distances and loses only data and counts.
    if (fProps & kUserOwned) {
        IClearMembers();
        return;
    }
    // Shared vertex data and colours stay alive for the members that still
    // hold them; a copy this span holds alone is freed here.
    fVertexData.reset();
    fMultColor.reset();
    fAddColor.reset();
    fIndexData.clear();
    fDiffuseRGBA.clear();
    fSpecularRGBA.clear();
    // No count may describe data that is gone.
    fNumVerts = 0;
    fNumIndices = 0;
}

// Takes the lowest free number. Numbers are one above their bit because 0 means no group: with
// bits 0 and 1 set, bit 2 is taken and 3 returned.
uint32_t voGeometrySpan::ITakeFreeInstanceGroupID() {
    uint32_t bit = 0;
    while (fInstanceGroupIDFlags.IsBitSet(bit))
        ++bit;
    fInstanceGroupIDFlags.SetBit(bit);
    return bit + 1;
}

// Returns true when other members remain, which tells UnInstance that the arrays may still be
// shared. The last member to leave frees the group number and its table entry.
bool voGeometrySpan::ILeaveInstanceGroup() {
    std::shared_ptr<InstanceList> list = std::move(fInstanceRefs);
    const uint32_t group = fInstanceGroupID;
    fInstanceRefs.reset();
    fInstanceGroupID = 0;
    if (!list)
        return false;
    auto it = std::find(list->begin(), list->end(), this);
    if (it != list->end())
        list->erase(it);
    if (!list->empty())
        return true;
    if (group > 0)
        fInstanceGroupIDFlags.ClearBit(group - 1);
    // The entry counts as expired only once the last shared pointer is gone, so this local one has
    // to be released before the table is tidied.
    list.reset();
    IDropInstanceGroupEntry(group);
    return false;
}

// Only the tail of the table is cut, since an entry's place is its group number. With groups 2 and
// 5 filled, the end of 5 shrinks the table to 2 entries, and entry 1 stays as a gap. Group 0 skips
// the first step and just trims.
void voGeometrySpan::IDropInstanceGroupEntry(uint32_t group) {
    if (group > 0 && group <= fInstanceGroups.size() && fInstanceGroups[group - 1].expired())
        fInstanceGroups[group - 1].reset();
    // The highest group number whose entry is still filled; none left
    // empties the table.
    while (!fInstanceGroups.empty() && fInstanceGroups.back().expired())
        fInstanceGroups.pop_back();
    fHighestReadInstanceGroup = static_cast<int>(fInstanceGroups.size());
}

// False also for a living group whose members have all been read, because its entry is cleared on
// completion.
bool voGeometrySpan::HasInstanceGroupEntry(uint32_t group) {
    return group > 0 && group <= fInstanceGroups.size() && !fInstanceGroups[group - 1].expired();
}

// fNumVerts and fFormat must still describe the shared data here, as they give the sizes of the
// copies. The diffuse and specular words are vectors of this span and need no copy.
void voGeometrySpan::IUnShareData() {
    fVertexData = CopyOf(fVertexData, fNumVerts * GetVertexSize(fFormat));
    fMultColor = CopyOf(fMultColor, fNumVerts);
    fAddColor = CopyOf(fAddColor, fNumVerts);
}

void voGeometrySpan::UnInstance() {
    if (ILeaveInstanceGroup())
        IUnShareData();
    fProps &= ~kInstanced;
}

// ---- Stream record ----

bool voGeometrySpan::Read(crStream* stream) {
    ClearBuffers();
    if (IRead(stream))
        return true;
    // ClearBuffers can leave settings such as fProps and the distances standing, so the members
    // are reset after it to drop what a refused record has set.
    ClearBuffers();
    IClearMembers();
    return false;
}

bool voGeometrySpan::IRead(crStream* stream) {
    fCreating = false;
    crCheckedReader in(stream);

    fLocalToWorld.Read(stream);
    fWorldToLocal.Read(stream);
    fLocalBounds.Read(stream);
    // The world bounds are not in the record; they are derived from the local box, which is
    // transformed only when it is a normal one.
    fWorldBounds.Reset(&fLocalBounds);
    if (fWorldBounds.GetType() == kBoundsNormal)
        fWorldBounds.Transform(&fLocalToWorld);
    fOBBToLocal.Read(stream);
    fLocalToOBB.Read(stream);

    fBaseMatrix = stream->ReadLE32();
    fNumMatrices = stream->ReadByte();
    fLocalUVWChans = stream->ReadLE16();
    fMaxBoneIdx = stream->ReadLE16();
    fPenBoneIdx = stream->ReadLE16();
    fMinDist = stream->ReadLEFloat();
    fMaxDist = stream->ReadLEFloat();
    fFormat = stream->ReadByte();
    fProps = stream->ReadLE32();
    // The counts stay in locals until they pass the size test, so a refused record never leaves a
    // count without its data.
    const uint32_t numVerts = stream->ReadLE32();
    const uint32_t numIndices = stream->ReadLE32();
    stream->ReadLE32(); // reserved
    stream->ReadByte(); // reserved
    fDecalLevel = stream->ReadLE32();
    if (fProps & kWaterHeight)
        fWaterHeight = stream->ReadLEFloat();

    // With format 0 a vertex costs 24 + 32 + 8 = 64 bytes, so 640 bytes left admit at most 10
    // vertices. The test comes before the allocations, so an oversized count takes no memory.
    const uint32_t vertexSize = GetVertexSize(fFormat);
    // Per vertex: the vertex, two colours of four floats, two colour words.
    if (!in.Fits(numVerts, vertexSize + kColorRecordSize + 8)) {
        Refuse(ST::format("{} vertices exceed the {} bytes left", numVerts, in.Left()));
        return false;
    }
    if (numVerts > 0) {
        fNumVerts = numVerts;
        fVertexData = std::make_shared<uint8_t[]>(numVerts * vertexSize);
        stream->Read(numVerts * vertexSize, fVertexData.get());
        fMultColor = std::make_shared<crColorRGBA[]>(numVerts);
        fAddColor = std::make_shared<crColorRGBA[]>(numVerts);
        for (uint32_t i = 0; i < numVerts; ++i) {
            crColorRGBA& m = fMultColor[i];
            crColorRGBA& a = fAddColor[i];
            m.r = stream->ReadLEFloat();
            m.g = stream->ReadLEFloat();
            m.b = stream->ReadLEFloat();
            m.a = stream->ReadLEFloat();
            a.r = stream->ReadLEFloat();
            a.g = stream->ReadLEFloat();
            a.b = stream->ReadLEFloat();
            a.a = stream->ReadLEFloat();
        }
        fDiffuseRGBA.resize(numVerts);
        stream->ReadLE32(numVerts, fDiffuseRGBA.data());
        fSpecularRGBA.resize(numVerts);
        stream->ReadLE32(numVerts, fSpecularRGBA.data());
    }

    if (!in.Fits(numIndices, 2)) {
        Refuse(ST::format("{} indices exceed the {} bytes left", numIndices, in.Left()));
        return false;
    }
    if (numIndices > 0) {
        fNumIndices = numIndices;
        fIndexData.resize(numIndices);
        stream->ReadLE16(numIndices, fIndexData.data());
        // Every user of the span walks its triangles into the vertex data.
        const uint16_t highest = *std::max_element(fIndexData.begin(), fIndexData.end());
        if (highest >= fNumVerts) {
            Refuse(ST::format("index {} names one of only {} vertices", highest, fNumVerts));
            return false;
        }
    }

    uint32_t group = 0;
    if (!in.LE32(&group)) {
        Refuse(ST::string("the instance group number is cut short"));
        return false;
    }
    // Group 0 ends the record: no member count follows it, just as Write leaves it out.
    if (group == 0)
        return true;
    uint32_t count = 0;
    if (!in.LE32(&count)) {
        Refuse(ST::string("the instance count is cut short"));
        return false;
    }
    // The number becomes a table index and may grow the table up to its own size, so it is bounded
    // before joining. Joining comes last, which keeps a refused span out of every member list.
    if (group > kMaxInstanceGroupID) {
        Refuse(ST::format("instance group {} is beyond {}", group, kMaxInstanceGroupID));
        return false;
    }
    IJoinReadInstanceGroup(group, count);
    return true;
}

// Group 3 with count 3: the first span makes the list and fills entry 2, the second finds the list
// with one member (3 is not 2) and joins, the third finds two (3 is 2 + 1) and clears the entry.
// The group must be at least 1.
void voGeometrySpan::IJoinReadInstanceGroup(uint32_t group, uint32_t count) {
    std::shared_ptr<InstanceList> list;
    if (group <= fInstanceGroups.size())
        list = fInstanceGroups[group - 1].lock();
    if (!list) {
        list = std::make_shared<InstanceList>();
        fInstanceGroupIDFlags.SetBit(group - 1);
        // A group of one has no other member to come.
        if (count > 1) {
            if (fInstanceGroups.size() < group)
                fInstanceGroups.resize(group);
            fInstanceGroups[group - 1] = list;
            fHighestReadInstanceGroup = std::max(fHighestReadInstanceGroup, int(group));
        }
    } else if (count == list->size() + 1) {
        // This span completes the group: later pages start afresh.
        fInstanceGroups[group - 1].reset();
        IDropInstanceGroupEntry(0);
    }
    // The span is added after the comparison above, which therefore counts it as the + 1.
    list->push_back(this);
    fInstanceRefs = std::move(list);
    fInstanceGroupID = group;
}

// The order and widths must match IRead field by field, including the two reserved fields and the
// water height, which is present only with kWaterHeight.
void voGeometrySpan::Write(crStream* stream) const {
    fLocalToWorld.Write(stream);
    fWorldToLocal.Write(stream);
    fLocalBounds.Write(stream);
    fOBBToLocal.Write(stream);
    fLocalToOBB.Write(stream);
    stream->WriteLE32(fBaseMatrix);
    stream->WriteByte(fNumMatrices);
    stream->WriteLE16(fLocalUVWChans);
    stream->WriteLE16(fMaxBoneIdx);
    stream->WriteLE16(static_cast<uint16_t>(fPenBoneIdx));
    stream->WriteLEFloat(fMinDist);
    stream->WriteLEFloat(fMaxDist);
    stream->WriteByte(fFormat);
    stream->WriteLE32(fProps);
    stream->WriteLE32(fNumVerts);
    stream->WriteLE32(fNumIndices);
    stream->WriteLE32(0); // reserved
    stream->WriteByte(0); // reserved
    stream->WriteLE32(fDecalLevel);
    if (fProps & kWaterHeight)
        stream->WriteLEFloat(fWaterHeight);

    if (fNumVerts > 0) {
        stream->Write(fNumVerts * GetVertexSize(fFormat), fVertexData.get());
        // IRead expects both colours for every vertex, so a missing array is written as default
        // colours rather than left out. The colour words below are filled up with 0 for the same
        // reason.
        const crColorRGBA none;
        for (uint32_t i = 0; i < fNumVerts; ++i) {
            const crColorRGBA& m = fMultColor ? fMultColor[i] : none;
            const crColorRGBA& a = fAddColor ? fAddColor[i] : none;
            const float values[8] = {m.r, m.g, m.b, m.a, a.r, a.g, a.b, a.a};
            stream->WriteLEFloat(8, values);
        }
        for (uint32_t i = 0; i < fNumVerts; ++i)
            stream->WriteLE32(i < fDiffuseRGBA.size() ? fDiffuseRGBA[i] : 0);
        for (uint32_t i = 0; i < fNumVerts; ++i)
            stream->WriteLE32(i < fSpecularRGBA.size() ? fSpecularRGBA[i] : 0);
    }
    if (fNumIndices > 0)
        stream->WriteLE16(fNumIndices, fIndexData.data());

    stream->WriteLE32(fInstanceGroupID);
    // The member count lets the reader recognise the span that completes the group.
    if (fInstanceGroupID != 0)
        stream->WriteLE32(fInstanceRefs ? static_cast<uint32_t>(fInstanceRefs->size()) : 0);
}

// ---- Build-up path ----

void voGeometrySpan::BeginCreate(crGMaterial* material, const crMatrix44& localToWorld,
                                 uint8_t format) {
    fMaterial = material;
    fLocalToWorld = localToWorld;
    localToWorld.GetInverse(&fWorldToLocal);
    fFormat = format;
    fCreating = true;
}

void voGeometrySpan::AddVertexArray(uint32_t count, const crPoint3* positions,
                                    const crVector3* normals, const uint32_t* colors,
                                    const crPoint3* uvws, uint32_t uvwsPerVtx) {
    // Each call appends, so a span can be built from several arrays.
    fVertAccum.reserve(fVertAccum.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        TempVertex v;
        v.fPosition = positions[i];
        if (normals)
            v.fNormal.Set(normals[i].fX, normals[i].fY, normals[i].fZ);
        v.fColor = colors ? colors[i] : 0xFFFFFFFF;
        if (uvws && uvwsPerVtx > 0) {
            // Channels beyond kMaxNumUVChannels are dropped, but the source is still stepped by
            // uvwsPerVtx: with 2 per vertex, channel 1 of vertex 3 is uvws[7].
            const uint32_t kept = std::min<uint32_t>(uvwsPerVtx, kMaxNumUVChannels);
            for (uint32_t u = 0; u < kept; ++u)
                v.fUVs[u] = uvws[i * uvwsPerVtx + u];
        }
        fVertAccum.push_back(v);
    }
}

void voGeometrySpan::EndCreate() {
    if (fVertAccum.empty()) {
        // The bounds and colour arrays are left as they are.
        fVertexData.reset();
        fIndexData.clear();
        fNumVerts = 0;
        fNumIndices = 0;
        fVertAccum.clear();
        fIndexAccum.clear();
        fCreating = false;
        return;
    }

    const uint32_t n = static_cast<uint32_t>(fVertAccum.size());
    const uint32_t vertexSize = GetVertexSize(fFormat);
    // Reused only when this span alone holds it: instance members must not
    // see another member's new geometry.
    const bool reuse = fVertexData && fNumVerts >= n && fVertexData.use_count() == 1 &&
                       fMultColor && fAddColor && fDiffuseRGBA.size() >= n &&
                       fSpecularRGBA.size() >= n;
    if (!reuse) {
        fVertexData = std::make_shared<uint8_t[]>(n * vertexSize);
        fMultColor = std::make_shared<crColorRGBA[]>(n);
        fAddColor = std::make_shared<crColorRGBA[]>(n);
        fDiffuseRGBA.assign(n, 0);
        fSpecularRGBA.assign(n, 0);
    }
    // Arrays that are reused may be longer than n; fNumVerts alone says how many entries count.
    fNumVerts = n;

    const uint32_t numUVs = fFormat & kUVCountMask;
    const uint32_t numWeights = (fFormat & kSkinWeightMask) >> 4;
    crBounds3Ext box;
    box.MakeEmpty();
    for (uint32_t i = 0; i < n; ++i) {
        const TempVertex& v = fVertAccum[i];
        // The fields follow in the order GetVertexSize adds them up: position, normal, UVW
        // channels, weights, bone indices.
        uint8_t* p = fVertexData.get() + i * vertexSize;
        PutFloats(p, &v.fPosition.fX, 3);
        PutFloats(p, &v.fNormal.fX, 3);
        for (uint32_t u = 0; u < numUVs; ++u) {
            // A format may name more channels than a build-up vertex holds.
            const crPoint3 uvw = u < kMaxNumUVChannels ? v.fUVs[u] : crPoint3();
            PutFloats(p, &uvw.fX, 3);
        }
        PutFloats(p, v.fWeights, numWeights);
        if (fFormat & kSkinIndices) {
            std::memcpy(p, &v.fIndices, 4);
            p += 4;
        }
        fMultColor[i] = v.fMultColor;
        fAddColor[i] = v.fAddColor;
        fDiffuseRGBA[i] = v.fColor;
        fSpecularRGBA[i] = v.fSpecularColor;
        // The box is gathered in the space of fLocalToOBB and brought back to local space after
        // the loop, before AdjustBounds, which expects a local box.
        const crPoint3 inBox = fLocalToOBB * v.fPosition;
        box.Union(&inBox);
    }
    if (box.GetType() == kBoundsNormal)
        box.Transform(&fOBBToLocal);
    if (fProps & kWaterHeight)
        AdjustBounds(box);
    fLocalBounds.Reset(&box);
    fWorldBounds.Reset(&box);
    if (fWorldBounds.GetType() == kBoundsNormal)
        fWorldBounds.Transform(&fLocalToWorld);

    if (fIndexAccum.empty()) {
        fIndexData.clear();
        fNumIndices = 0;
    } else {
        fIndexData.assign(fIndexAccum.begin(), fIndexAccum.end());
        fNumIndices = static_cast<uint32_t>(fIndexAccum.size());
    }
    // Left filled, these would put this build-up's vertices and indices in front of the next
    // one's.
    fVertAccum.clear();
    fIndexAccum.clear();
    fCreating = false;
}

// Takes and returns a local box but widens it in world space, where the water height is a z value.
// At height 10 the box is made to reach from z 5 to 15; x and y keep their range and a taller box
// keeps its z range. fWorldToLocal must be the inverse of fLocalToWorld for the way back.
void voGeometrySpan::AdjustBounds(crBounds3Ext& bounds) const {
    crBounds3Ext world;
    world.Reset(&bounds);
    if (world.GetType() == kBoundsNormal)
        world.Transform(&fLocalToWorld);
    const crPoint3 lo(world.GetMins().fX, world.GetMins().fY, fWaterHeight - kWaterMargin);
    const crPoint3 hi(world.GetMaxs().fX, world.GetMaxs().fY, fWaterHeight + kWaterMargin);
    world.Union(&lo);
    world.Union(&hi);
    if (world.GetType() == kBoundsNormal)
        world.Transform(&fWorldToLocal);
    bounds.Reset(&world);
}
