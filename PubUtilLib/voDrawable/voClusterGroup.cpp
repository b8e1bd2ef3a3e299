/*
 * Reads, writes and unpacks a group of instanced meshes. Counts in a record are checked against
 * the bytes left before they size any storage, and a refused record leaves neither template nor
 * clusters, so IUnPack later stops early. A good read registers the group's key for the evaluation
 * message; the first such message makes a drawable, fills it from the group and gives it the scene
 * node. Material, regions and lights come separately, through reference messages to MsgReceive.
 * The template has to be in place before clusters are read or instances added, because its vertex
 * count sizes their arrays.
 */
#include "voDrawable/voClusterGroup.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voDispatchBase.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGBufferGroup.h"
#include "voGLight/voLightInfo.h"
#include "voScene/voVisMgr.h"
#include "voScene/voVisRegion.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"

#include <algorithm>
#include <cstring>

namespace {

// A cluster's fixed part: code byte, position scale, instance count.
constexpr uint32_t kClusterMinBytes = 1 + 4 + 4;
// An instance's matrix: three rows of four floats.
constexpr uint32_t kMatrixBytes = 48;
// A key reference takes at least its presence byte.
constexpr uint32_t kKeyMinBytes = 1;

void Refuse(const ST::string& reason) {
    voStatusLog::RefuseRecord("voClusterGroup", reason);
}

// The stride of the buffer group that unpacked vertices of this template
// format go to (the unpacking's buffer format).
uint32_t UnpackedStride(uint16_t format) {
    // The count of coordinate triples lands in bits 0-3 of the buffer format and the weight count
    // in bits 4-5. Format 0x123 has two triples and one weight, which gives 0x12.
    const uint32_t uvws = (format & voSpanTemplate::kUVWMask) >> 4;
    const uint32_t weights = (format & voSpanTemplate::kWeightMask) >> 8;
    uint8_t bufFormat = static_cast<uint8_t>(uvws | (weights << 4));
    // Position, normal and colour bits are not carried over, so formats that differ only in those
    // unpack to the same stride.
    if (format & voSpanTemplate::kWgtIdxMask)
        bufFormat |= voVertexFormat::kSkinIndices;
    return voGBufferGroup::CalcStride(bufFormat);
}

} // namespace

// ---- voSpanTemplate ----

uint32_t voSpanTemplate::CalcStride(uint16_t format) {
    // kUVW is the last channel, so its offset is the size of everything before it, and each triple
    // adds three floats. Format 0x17 (position, normal, colour, one triple) gives 12 + 12 + 4 + 12
    // = 40.
    return ChannelOffset(format, kUVW) + 12 * ((format & kUVWMask) >> 4);
}

uint32_t voSpanTemplate::ChannelOffset(uint16_t format, Channel channel) {
    // Channels lie in the order of the enumeration; each adds its size when
    // the format has it.
    uint32_t offset = 0;
    // Stopping before the asked channel yields its start: for kColor in format 0x7, position and
    // normal give 24.
    for (int c = kPosition; c < channel; ++c) {
        switch (c) {
        case kPosition:
            offset += (format & kPosMask) ? 12 : 0;
            break;
        case kWeight:
            offset += 4 * ((format & kWeightMask) >> 8);
            break;
        case kWgtIdx:
            offset += (format & kWgtIdxMask) ? 4 : 0;
            break;
        case kNormal:
            offset += (format & kNormMask) ? 12 : 0;
            break;
        case kColor:
            offset += (format & kColorMask) ? 4 : 0;
            break;
        case kColor2:
            offset += (format & kColor2Mask) ? 4 : 0;
            break;
        default:
            break;
        }
    }
    return offset;
}

void voSpanTemplate::Alloc(uint16_t numVerts, uint16_t format, uint16_t numTris) {
    fNumVerts = numVerts;
    fFormat = format;
    // The byte is wide enough for every format: all channels before the coordinates take at most
    // 48 bytes and fifteen triples take 180, together 228.
    fStride = static_cast<uint8_t>(CalcStride(format));
    fNumTris = numTris;
    fData.assign(size_t(numVerts) * fStride, 0);
    fIndices.assign(size_t(numTris) * 3, 0);
}

bool voSpanTemplate::Read(crCheckedReader& in, const char*& why) {
    uint16_t numVerts = 0, format = 0, numTris = 0;
    // The reason is set before each step that can fail, so a plain false return already carries
    // the right text.
    why = "the template ends early";
    if (!in.LE16(&numVerts) || !in.LE16(&format) || !in.LE16(&numTris))
        return false;
    const uint32_t stride = CalcStride(format);
    why = "the template's vertices and indices exceed the record";
    // Each array may fit alone while both together do not, hence the sum. With 100 bytes left, 2
    // vertices of 40 bytes and 10 triangles of 6 each pass on their own, but need 140.
    if (!in.Fits(numVerts, stride) || !in.Fits(numTris, 6) ||
        uint64_t(numVerts) * stride + uint64_t(numTris) * 6 > in.Left())
        return false;
    // Allocation waits until the sizes are known to fit, so large counts in a short record reserve
    // nothing.
    Alloc(numVerts, format, numTris);
    // With no vertices, or a format without channels, there are no bytes to read and the call is
    // skipped.
    if (!fData.empty() && !in.Bytes(static_cast<uint32_t>(fData.size()), fData.data()))
        return false;
    for (uint16_t& idx : fIndices) {
        if (!in.LE16(&idx))
            return false;
        // With zero vertices every index fails this test, so a template with triangles but no
        // vertices is refused.
        if (idx >= fNumVerts) {
            // Unpacked, it would reach into another instance or past the
            // buffer.
            why = "a template index lies past the template's vertices";
            *this = voSpanTemplate();
            return false;
        }
    }
    return true;
}

void voSpanTemplate::Write(crStream* stream) const {
    stream->WriteLE16(fNumVerts);
    stream->WriteLE16(fFormat);
    stream->WriteLE16(fNumTris);
    // The stride is worked out from the format and short arrays are padded with zeros. The bytes
    // written therefore match the counts in the header even if the public fields were changed
    // without Alloc.
    const size_t bytes = size_t(fNumVerts) * CalcStride(fFormat);
    for (size_t i = 0; i < bytes; ++i)
        stream->WriteByte(i < fData.size() ? fData[i] : 0);
    for (size_t i = 0; i < size_t(fNumTris) * 3; ++i)
        stream->WriteLE16(i < fIndices.size() ? fIndices[i] : 0);
}

// ---- voSpanEncoding ----

uint32_t voSpanEncoding::PosStride(uint32_t code) {
    switch (code & kPosMask) {
    case kPos888:
        return 3;
    case kPos161616:
        return 6;
    case kPos101010:
        return 4;
    case kPos008:
        return 1;
    default:
        return 0;
    }
}

uint32_t voSpanEncoding::ColStride(uint32_t code) {
    switch (code & kColMask) {
    case kColA8:
    case kColI8:
        return 1;
    case kColAI88:
        return 2;
    case kColRGB888:
        return 3;
    // This code is bit 8, which a one-byte record code cannot hold, so only an encoding set in
    // memory gets here.
    case kColARGB8888:
        return 4;
    default:
        return 0;
    }
}

// ---- voSpanInstance ----

crMatrix44 voSpanInstance::LocalToWorld() const {
    crMatrix44 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.fMap[r][c] = fL2W[r][c];
    // The elements were written straight into fMap, so the matrix has to be told not to pass for
    // an identity.
    m.NotIdentity();
    return m;
}

// The last row of l2w is dropped, so only a matrix whose last row is the constant one survives the
// round trip.
void voSpanInstance::SetLocalToWorld(const crMatrix44& l2w) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            fL2W[r][c] = l2w.fMap[r][c];
}

// ---- voClusterGroup: contents ----

voClusterGroup::voClusterGroup() = default;

voClusterGroup::~voClusterGroup() {
    // The flag is still set only if no unpacking was tried, since IUnPack clears it.
    if (fRegistered && GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->UnRegisterForExactType(voEvalMsg::Index(), GetKey());
    }
}

// Instances that exist already keep arrays sized for the old vertex count, so call this before
// AddInstance. Pointers to the old template become invalid.
voSpanTemplate* voClusterGroup::MakeTemplate() {
    fTemplate = std::make_unique<voSpanTemplate>();
    return fTemplate.get();
}

// The returned pointer stays good while more clusters are added, because the vector holds owning
// pointers and not the clusters themselves. It ends with IClear.
voCluster* voClusterGroup::AddCluster(uint32_t code, float posScale) {
    auto cluster = std::make_unique<voCluster>();
    cluster->fGroup = this;
    cluster->fEncoding.fCode = code;
    cluster->fEncoding.fPosScale = posScale;
    fClusters.push_back(std::move(cluster));
    return fClusters.back().get();
}

voSpanInstance* voClusterGroup::AddInstance(voCluster* cluster, const crMatrix44& l2w) {
    auto inst = std::make_unique<voSpanInstance>();
    inst->SetLocalToWorld(l2w);
    // Without a template both arrays stay empty. With 10 vertices and code 0x82 (kPos161616 with
    // kColRGB888) they get 60 and 30 bytes.
    const size_t verts = fTemplate ? fTemplate->fNumVerts : 0;
    inst->fPosDelta.assign(verts * cluster->fEncoding.PosStride(), 0);
    inst->fCol.assign(verts * cluster->fEncoding.ColStride(), 0);
    cluster->fInsts.push_back(std::move(inst));
    return cluster->fInsts.back().get();
}

// Material, regions and lights stay, as they are not owned and change only through reference
// messages.
void voClusterGroup::IClear() {
    fClusters.clear();
    fTemplate.reset();
}

// ---- voClusterGroup: record ----

void voClusterGroup::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    // AddCluster appends, so a second Read would otherwise add to the clusters of the first.
    IClear();
    bool ok = false;
    try {
        ok = IRead(stream, mgr);
    } catch (...) {
        // A stream that ends inside a key throws.
        Refuse("the record ends early");
    }
    if (!ok) {
        // IRead may have stored the template and some clusters before it failed. Dropping them
        // keeps a half-read group from unpacking.
        IClear();
        return;
    }
    // The flag keeps a repeated Read from registering twice, and a group that has unpacked needs
    // no further evaluation message.
    if (GetKey() && !fRegistered && !fUnPacked) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
            dispatch->RegisterForExactType(voEvalMsg::Index(), GetKey());
            fRegistered = true;
        }
    }
}

bool voClusterGroup::IRead(crStream* stream, crResMgr* mgr) {
    crCheckedReader in(stream);
    auto tmpl = std::make_unique<voSpanTemplate>();
    const char* why = nullptr;
    if (!tmpl->Read(in, why)) {
        Refuse(why);
        return false;
    }
    // The template goes into place before the clusters are read, because IReadClusters takes its
    // vertex count and format from fTemplate.
    fTemplate = std::move(tmpl);

    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefMaterial),
                         voRefFlags::kActiveRef);

    if (!IReadClusters(in))
        return false;

    for (int8_t type : {kRefRegion, kRefLight}) {
        uint32_t count = 0;
        // One byte per key is only a lower bound, but it limits the loop: 1000 keys with 200 bytes
        // left are refused here. Keys that turn out longer and run off the end throw, which Read
        // catches.
        if (!in.LE32(&count) || !in.Fits(count, kKeyMinBytes)) {
            Refuse(ST::format("{} {} keys exceed the {} bytes left", count,
                              type == kRefRegion ? "region" : "light", in.Left()));
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, type),
                                 voRefFlags::kActiveRef);
        }
    }

    uint32_t level = 0;
    if (!in.Float(&fLOD.fMinDist) || !in.Float(&fLOD.fMaxDist) || !in.LE32(&level)) {
        Refuse("the record ends before the render level");
        return false;
    }
    fRenderLevel = voRenderLevel(level);
    fSceneNode = mgr->ReadKey(stream);
    return true;
}

bool voClusterGroup::IReadClusters(crCheckedReader& in) {
    const uint32_t numVerts = fTemplate->fNumVerts;
    const uint32_t numIdx = uint32_t(fTemplate->fNumTris) * 3;
    const uint64_t vertBytes = UnpackedStride(fTemplate->fFormat);

    uint32_t count = 0;
    if (!in.LE32(&count) || !in.Fits(count, kClusterMinBytes)) {
        Refuse(ST::format("{} clusters exceed the {} bytes left", count, in.Left()));
        return false;
    }
    // The check above bounds this reservation: at 9 bytes or more per cluster, 900 bytes left
    // allow at most 100.
    fClusters.reserve(count);
    uint64_t unpackedBytes = 0;
    for (uint32_t c = 0; c < count; ++c) {
        uint8_t code = 0;
        float scale = 0.f;
        uint32_t insts = 0;
        if (!in.Byte(&code) || !in.Float(&scale) || !in.LE32(&insts)) {
            Refuse(ST::format("the record ends inside cluster {}", c));
            return false;
        }
        voCluster* cluster = AddCluster(code, scale);
        // These sizes follow from the encoding and are not stored in the record. Four vertices
        // with code 0x41 (kPos888 with kColAI88) take 12 and 8 bytes, so an instance takes 68 with
        // its matrix.
        const uint32_t posBytes = cluster->fEncoding.PosStride() * numVerts;
        const uint32_t colBytes = cluster->fEncoding.ColStride() * numVerts;
        const uint32_t instBytes = kMatrixBytes + posBytes + colBytes;
        if (!in.Fits(insts, instBytes)) {
            Refuse(ST::format("{} instances of cluster {} exceed the {} bytes left", insts, c,
                              in.Left()));
            return false;
        }
        // What the drawable will hold: every instance copies the template.
        unpackedBytes += uint64_t(insts) * (numVerts * vertBytes + numIdx * 2);
        // The total runs over all clusters and is tested before this cluster's instances are
        // allocated. A template of 100 vertices at an unpacked stride of 40 and 100 triangles
        // costs 4600 bytes per instance, so 14588 instances pass and 14589 are refused.
        if (unpackedBytes > kMaxUnpackedBytes) {
            Refuse(
                ST::format("the clusters would unpack to more than {} bytes", kMaxUnpackedBytes));
            return false;
        }
        cluster->fInsts.reserve(insts);
        for (uint32_t i = 0; i < insts; ++i) {
            auto inst = std::make_unique<voSpanInstance>();
            for (auto& row : inst->fL2W) {
                for (float& v : row) {
                    if (!in.Float(&v))
                        return false; // counted above
                }
            }
            inst->fPosDelta.resize(posBytes);
            inst->fCol.resize(colBytes);
            if ((posBytes && !in.Bytes(posBytes, inst->fPosDelta.data())) ||
                (colBytes && !in.Bytes(colBytes, inst->fCol.data())))
                return false; // counted above
            cluster->fInsts.push_back(std::move(inst));
        }
    }
    return true;
}

void voClusterGroup::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    // A missing template is written as an empty one, three zero words, because the reader expects
    // a template first.
    if (fTemplate)
        fTemplate->Write(stream);
    else
        voSpanTemplate().Write(stream);
    // A missing material still writes an empty key, so that what follows stays where the reader
    // looks for it.
    mgr->WriteKey(stream, fMaterial ? fMaterial->GetKey() : voKey());

    const uint32_t numVerts = fTemplate ? fTemplate->fNumVerts : 0;
    stream->WriteLE32(static_cast<uint32_t>(fClusters.size()));
    for (const auto& cluster : fClusters) {
        // The record keeps one byte of the code; the arrays written are the
        // ones that byte announces, so the record always reads back (an
        // encoding above the byte, kColARGB8888, cannot be stored).
        const uint8_t code = static_cast<uint8_t>(cluster->fEncoding.fCode);
        // The strides come from the truncated byte and not from the full code. Code 0x101 is
        // stored as 0x01, so three position bytes per vertex are written and no colours.
        const uint32_t posBytes = voSpanEncoding::PosStride(code) * numVerts;
        const uint32_t colBytes = voSpanEncoding::ColStride(code) * numVerts;
        stream->WriteByte(code);
        stream->WriteLEFloat(cluster->fEncoding.fPosScale);
        stream->WriteLE32(static_cast<uint32_t>(cluster->fInsts.size()));
        for (const auto& inst : cluster->fInsts) {
            for (const auto& row : inst->fL2W)
                for (float v : row)
                    stream->WriteLEFloat(v);
            // Short arrays are filled up with zeros and long ones cut, since the reader derives
            // the length from code and vertex count.
            for (uint32_t i = 0; i < posBytes; ++i)
                stream->WriteByte(i < inst->fPosDelta.size() ? inst->fPosDelta[i] : 0);
            for (uint32_t i = 0; i < colBytes; ++i)
                stream->WriteByte(i < inst->fCol.size() ? inst->fCol[i] : 0);
        }
    }

    stream->WriteLE32(static_cast<uint32_t>(fRegions.size()));
    for (voVisRegion* region : fRegions)
        mgr->WriteKey(stream, region ? region->GetKey() : voKey());
    stream->WriteLE32(static_cast<uint32_t>(fLights.size()));
    for (voLightInfo* light : fLights)
        mgr->WriteKey(stream, light ? light->GetKey() : voKey());
    stream->WriteLEFloat(fLOD.fMinDist);
    stream->WriteLEFloat(fLOD.fMaxDist);
    stream->WriteLE32(fRenderLevel.fLevel);
    mgr->WriteKey(stream, fSceneNode);
}

// ---- voClusterGroup: messages ----

void voClusterGroup::IAddRegion(voVisRegion* region) {
    // A region is listed once however often it is announced, so the single erase in IRemoveRegion
    // is enough.
    if (!region || std::find(fRegions.begin(), fRegions.end(), region) != fRegions.end())
        return;
    fRegions.push_back(region);
    const int32_t idx = region->GetIndex();
    // A region with a negative index has no bit to set; it stays listed and is still written to
    // the record.
    if (idx < 0)
        return;
    if (region->IsNot()) {
        fVisNot.SetBit(static_cast<uint32_t>(idx));
    } else {
        fVisSet.SetBit(static_cast<uint32_t>(idx));
        // Only an including region can take the group out of the normal set; a region that is
        // kIsNot leaves that bit alone.
        if (region->ReplaceNormal())
            fVisSet.ClearBit(voVisMgr::kNormal);
    }
}

void voClusterGroup::IRemoveRegion(voVisRegion* region) {
    auto it = std::find(fRegions.begin(), fRegions.end(), region);
    if (!region || it == fRegions.end())
        return;
    fRegions.erase(it);
    // The normal bit stays off: the group joined a replacing region once.
    const int32_t idx = region->GetIndex();
    if (idx >= 0)
        (region->IsNot() ? fVisNot : fVisSet).ClearBit(static_cast<uint32_t>(idx));
}

bool voClusterGroup::MsgReceive(voMessage* msg) {
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        const int8_t type = ref->GetType();
        const uint8_t context = ref->GetContext();
        const bool adding =
            (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) != 0;
        // Adding wins when a context carries bits of both kinds, so one message never does both.
        const bool removing = !adding && (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove));
        switch (type) {
        case kRefMaterial:
            if (adding)
                fMaterial = crGMaterial::ConvertNoRef(ref->GetRef());
            else if (removing)
                fMaterial = nullptr;
            return true;
        case kRefRegion:
            if (adding)
                IAddRegion(voVisRegion::ConvertNoRef(ref->GetRef()));
            else if (removing)
                IRemoveRegion(voVisRegion::ConvertNoRef(ref->GetRef()));
            return true;
        case kRefLight: {
            voLightInfo* light = voLightInfo::ConvertNoRef(ref->GetRef());
            auto it = std::find(fLights.begin(), fLights.end(), light);
            // Null and repeated lights are ignored. Removing a light that is not listed does
            // nothing, and the message still counts as handled.
            if (adding && light && it == fLights.end())
                fLights.push_back(light);
            else if (removing && it != fLights.end())
                fLights.erase(it);
            return true;
        }
        default:
            break;
        }
    }
    if (voEvalMsg::ConvertNoRef(msg)) {
        // The flag guards against an evaluation message that arrives after the group has unpacked.
        if (!fUnPacked)
            IUnPack();
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}

void voClusterGroup::IUnPack() {
    // Only once, whatever happens below.
    if (fRegistered && GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->UnRegisterForExactType(voEvalMsg::Index(), GetKey());
    }
    // Cleared even if the steps below give up, so a failed attempt is not repeated by a later
    // broadcast and the destructor does not unregister again.
    fRegistered = false;

    crResMgr* mgr = crgResMgr::ResMgr();
    // A group whose record was refused has no template and ends here, with fUnPacked still 0.
    if (!mgr || !GetKey() || !fTemplate)
        return;
    auto* drawable = new voDrawableSpans; // its one reference goes to the key
    // The drawable takes the group's own name and location.
    const voKey key = mgr->NewKey(GetKey()->GetName(), drawable, GetKey()->GetUoid().GetLocation(),
                                  voLoadMask::kAlways);
    // Without a key nothing has taken over the new drawable's reference, so it is released here.
    if (!key) {
        drawable->UnRef();
        return;
    }
    fDrawable = key;
    // The spans are made before the scene node is set, so the node receives a drawable that is
    // already filled.
    drawable->UnPackCluster(this);
    drawable->SetSceneNode(fSceneNode);
    // Set last, so IsUnPacked is true only once the drawable is filled and handed over; from then
    // on Read does not register the group again.
    fUnPacked = 1;
}
