/*
 * Streams the span kinds, decides which neighbours may be drawn as one, joins them, and releases
 * what they hold. Each kind's Read, Write and merge calls its base's version first, so a record is
 * the base fields followed by the kind's own, and Read and Write must list them in the same order.
 * Merging takes two steps: CanMergeInto must have returned true before MergeInto is called,
 * because MergeInto casts and extends the other span without checking again. fProps links the
 * parts: its bits decide which optional fields a record holds and tell whether the permanent light
 * lists have entries.
 */
#include "voDrawable/voSpan.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voDrawable/voAccessSnapShot.h"
#include "voDrawable/voAuxSpan.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

bool voSameTransform(const crMatrix44& a, const crMatrix44& b) {
    // With the flag on one side only, the elements decide, so an unflagged matrix that holds
    // identity values can still match a flagged one.
    if ((a.fFlags & crMatrix44::kIsIdent) && (b.fFlags & crMatrix44::kIsIdent))
        return true;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(a.fMap[r][c] == b.fMap[r][c]))
                return false;
    return true;
}

// ---- voSpan ----

voSpan::voSpan() {
    fLocalBounds.MakeEmpty();
    fWorldBounds.MakeEmpty();
    // A new span belongs to visibility region 0 until told otherwise.
    fVisSet.SetBit(0);
}

voSpan::~voSpan() = default;

bool voSpan::Read(crStream* stream) {
    fSubType = stream->ReadLE32();
    // The cast to a signed 32-bit value comes before the widening to intptr_t: a stored 0xFFFFFFFF
    // becomes -1 (no material) and not 4294967295 where pointers have 64 bits.
    fMaterialIdx = static_cast<int32_t>(stream->ReadLE32());
    fLocalToWorld.Read(stream);
    fWorldToLocal.Read(stream);
    fProps = stream->ReadLE32();
    fLocalBounds.Read(stream);
    fWorldBounds.Read(stream);
    // The count comes before the base in the record.
    fNumMatrices = stream->ReadLE32();
    fBaseMatrix = stream->ReadLE32();
    fLocalUVWChans = stream->ReadLE16();
    fMaxBoneIdx = stream->ReadLE16();
    fPenBoneIdx = stream->ReadLE16();
    fMinDist = stream->ReadLEFloat();
    fMaxDist = stream->ReadLEFloat();
    // fProps has to be read by now, since it tells whether the four bytes of the height are in the
    // record at all.
    if (fProps & kWaterHeight)
        fWaterHeight = stream->ReadLEFloat();
    // The record carries no fog environment, so a pointer from before the read is dropped.
    fFogEnvironment = nullptr;
    return true;
}

void voSpan::Write(crStream* stream) const {
    stream->WriteLE32(fSubType);
    stream->WriteLE32(static_cast<uint32_t>(static_cast<int32_t>(fMaterialIdx)));
    fLocalToWorld.Write(stream);
    fWorldToLocal.Write(stream);
    stream->WriteLE32(fProps);
    fLocalBounds.Write(stream);
    fWorldBounds.Write(stream);
    stream->WriteLE32(fNumMatrices);
    stream->WriteLE32(fBaseMatrix);
    stream->WriteLE16(fLocalUVWChans);
    stream->WriteLE16(fMaxBoneIdx);
    stream->WriteLE16(fPenBoneIdx);
    stream->WriteLEFloat(fMinDist);
    stream->WriteLEFloat(fMaxDist);
    // Must test the same bit as Read, or everything after this field would be read four bytes off.
    if (fProps & kWaterHeight)
        stream->WriteLEFloat(fWaterHeight);
}

bool voSpan::CanMergeInto(const voSpan* other) const {
    // Equal type masks are what make the static_casts in the derived kinds' merge code valid, so
    // this test has to pass before those run.
    if (fTypeMask != other->fTypeMask)
        return false;
    // Only the kLite bits have to agree; a difference in the other properties does not prevent a
    // merge here.
    if ((fProps & kLiteMask) != (other->fProps & kLiteMask))
        return false;
    if (fNumMatrices != other->fNumMatrices || fBaseMatrix != other->fBaseMatrix ||
        fMaterialIdx != other->fMaterialIdx || fFogEnvironment != other->fFogEnvironment)
        return false;
    if (!voSameTransform(fLocalToWorld, other->fLocalToWorld))
        return false;
    // The lists are compared element by element, so the same lights added in a different order do
    // not match.
    if (fLights.size() != other->fLights.size() || fProjectors.size() != other->fProjectors.size())
        return false;
    // Strengths change from frame to frame; only the lights and their
    // scales must agree.
    if (!fLights.empty() && (fLights != other->fLights || fLightScales != other->fLightScales))
        return false;
    if (!fProjectors.empty() &&
        (fProjectors != other->fProjectors || fProjScales != other->fProjScales))
        return false;
    if (fShadowSlaveBits != other->fShadowSlaveBits)
        return false;
    return fSubType == other->fSubType;
}

void voSpan::MergeInto(voSpan* other) const {
    // The pointers are appended after other's own; this span keeps its list too.
    other->fAuxSpans.insert(other->fAuxSpans.end(), fAuxSpans.begin(), fAuxSpans.end());
}

void voSpan::Destroy() {
    // The reset makes a second Destroy skip the snapshot.
    if (fSnapShot) {
        fSnapShot->Destroy();
        fSnapShot.reset();
    }
    for (voAuxSpan* aux : fAuxSpans)
        aux->fDrawable = nullptr;
}

void voSpan::AddPermaLight(voLightInfo* light, bool proj) {
    if (!light)
        return;
    std::vector<voLightInfo*>& list = proj ? fPermaProjs : fPermaLights;
    // A light already in the list is not added twice, so a single RemovePermaLight takes it out
    // completely.
    if (std::find(list.begin(), list.end(), light) == list.end())
        list.push_back(light);
    if (!list.empty())
        fProps |= proj ? kPropHasPermaProjs : kPropHasPermaLights;
}

void voSpan::RemovePermaLight(voLightInfo* light, bool proj) {
    std::vector<voLightInfo*>& list = proj ? fPermaProjs : fPermaLights;
    auto it = std::find(list.begin(), list.end(), light);
    if (it == list.end())
        return;
    list.erase(it);
    // The property bit goes only with the last entry: with two lights, removing one leaves the bit
    // set.
    if (list.empty())
        fProps &= ~(proj ? kPropHasPermaProjs : kPropHasPermaLights);
}

// Pushes to all three lists together, since GetLight, GetLightStrength and GetLightScale use one
// index for them. Repeated lights are not filtered out.
void voSpan::AddLight(voLightInfo* light, float strength, float scale, bool proj) {
    if (proj) {
        fProjectors.push_back(light);
        fProjStrengths.push_back(strength);
        fProjScales.push_back(scale);
    } else {
        fLights.push_back(light);
        fLightStrengths.push_back(strength);
        fLightScales.push_back(scale);
    }
}

// ---- voVertexSpan ----

voVertexSpan::voVertexSpan() {
    fTypeMask |= kVertexSpan;
}

bool voVertexSpan::Read(crStream* stream) {
    voSpan::Read(stream);
    fGroupIdx = stream->ReadLE32();
    fVBufferIdx = stream->ReadLE32();
    fCellIdx = stream->ReadLE32();
    fCellOffset = stream->ReadLE32();
    fVStartIdx = stream->ReadLE32();
    fVLength = stream->ReadLE32();
    return true;
}

void voVertexSpan::Write(crStream* stream) const {
    voSpan::Write(stream);
    stream->WriteLE32(fGroupIdx);
    stream->WriteLE32(fVBufferIdx);
    stream->WriteLE32(fCellIdx);
    stream->WriteLE32(fCellOffset);
    stream->WriteLE32(fVStartIdx);
    stream->WriteLE32(fVLength);
}

bool voVertexSpan::CanMergeInto(const voSpan* other) const {
    if (!voSpan::CanMergeInto(other))
        return false;
    const auto* o = static_cast<const voVertexSpan*>(other); // same type mask
    return fGroupIdx == o->fGroupIdx && fVBufferIdx == o->fVBufferIdx && fCellIdx == o->fCellIdx;
}

// Works with the last vertex of each range, inclusive. Vertices 10 to 14 (start 10, length 5)
// merged into 20 to 29 (start 20, length 10) give start 10, end 29, length 20; the gap from 15 to
// 19 becomes part of the range.
void voVertexSpan::IMergeVertexRange(voVertexSpan* other) const {
    // Unsigned 32-bit arithmetic throughout, as the ranges are stored.
    const uint32_t start = std::min(fVStartIdx, other->fVStartIdx);
    const uint32_t end =
        std::max(fVStartIdx + fVLength - 1, other->fVStartIdx + other->fVLength - 1);
    other->fVStartIdx = start;
    other->fVLength = end - start + 1;
}

void voVertexSpan::MergeInto(voSpan* other) const {
    voSpan::MergeInto(other);
    IMergeVertexRange(static_cast<voVertexSpan*>(other));
}

// ---- voIcicle ----

voIcicle::voIcicle() {
    fTypeMask |= kIcicleSpan;
}

bool voIcicle::Read(crStream* stream) {
    voVertexSpan::Read(stream);
    fIBufferIdx = stream->ReadLE32();
    fIStartIdx = stream->ReadLE32();
    fILength = stream->ReadLE32();
    // Until it is repacked, the packed position equals the stored one.
    fIPackedIdx = fIStartIdx;
    fSortData.clear();
    if (fProps & kPropFacesSortable) {
        // Write derives the count by the same division, which keeps the two in step; a length of 7
        // gives 2 triangles.
        const uint32_t numTris = fILength / 3;
        const crCheckedReader in(stream);
        // The count comes from the stream, so it is held against the bytes left before the resize
        // allocates for it.
        if (!in.Fits(numTris, voGBufferTriangle::kRecordSize)) {
            voStatusLog::RefuseRecord(
                "voIcicle",
                ST::format("{} sort triangles exceed the {} bytes left", numTris, in.Left()));
            *this = voIcicle();
            // The stream stays just after the fixed fields, with the triangles unread.
            return false;
        }
        fSortData.resize(numTris);
        for (voGBufferTriangle& tri : fSortData)
            tri.Read(stream);
    }
    return true;
}

void voIcicle::Write(crStream* stream) const {
    voVertexSpan::Write(stream);
    stream->WriteLE32(fIBufferIdx);
    stream->WriteLE32(fIStartIdx);
    stream->WriteLE32(fILength);
    if (fProps & kPropFacesSortable) {
        // The record always holds fILength / 3 triangles; missing sort data
        // is written as zeroed entries so that the record stays readable.
        const voGBufferTriangle none;
        for (uint32_t i = 0; i < fILength / 3; ++i)
            (i < fSortData.size() ? fSortData[i] : none).Write(stream);
    }
}

// The test has a direction: other's packed indices must end exactly where this span's begin. With
// other at 30 and length 12, this span fits only at 42. The type masks are not checked here, so
// callers test voSpan::CanMergeInto first.
bool voIcicle::ICanMergeIndices(const voSpan* other) const {
    const auto* o = static_cast<const voIcicle*>(other); // same type mask
    return fGroupIdx == o->fGroupIdx && fVBufferIdx == o->fVBufferIdx && fCellIdx == o->fCellIdx &&
           fIBufferIdx == o->fIBufferIdx && fNumMatrices == o->fNumMatrices &&
           fBaseMatrix == o->fBaseMatrix && o->fIPackedIdx + o->fILength == fIPackedIdx;
}

bool voIcicle::CanMergeInto(const voSpan* other) const {
    // The vertex span's version can be bypassed because ICanMergeIndices compares group, vertex
    // buffer and cell itself.
    return voSpan::CanMergeInto(other) && ICanMergeIndices(other);
}

void voIcicle::MergeInto(voSpan* other) const {
    voVertexSpan::MergeInto(other);
    // Adding the length is enough because the ranges adjoin: 12 indices at 30 plus 6 at 42 become
    // 18 at 30, and the next span to merge must start at 48.
    static_cast<voIcicle*>(other)->fILength += fILength;
}

void voIcicle::Destroy() {
    voSpan::Destroy();
    fSortData.clear();
    // clear alone would keep the capacity allocated.
    fSortData.shrink_to_fit();
}

// ---- voParticleSpan ----

voParticleSpan::voParticleSpan() {
    fTypeMask |= kParticleSpan;
    fProps |= kPropProjAsVtx;
}

bool voParticleSpan::CanMergeInto(const voSpan* other) const {
    return voSpan::CanMergeInto(other) && ICanMergeIndices(other);
}

void voParticleSpan::MergeInto(voSpan* other) const {
    voIcicle::MergeInto(other);
}

// Each span that points to a set must be counted in fRefCount. Copying a span copies the pointer
// without raising the count, so only one of the copies may release the share.
void voParticleSpan::Destroy() {
    voIcicle::Destroy();
    fSource = nullptr;
    if (fParentSet) {
        // With two spans on a set, the first Destroy lowers the count to 1 and the second deletes
        // the set.
        if (fParentSet->fRefCount <= 1)
            delete fParentSet;
        else
            --fParentSet->fRefCount;
        // A second Destroy must not release the share again.
        fParentSet = nullptr;
    }
}
