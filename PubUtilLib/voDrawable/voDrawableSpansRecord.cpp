// The drawable's record: the reader, which checks the whole record before
// it adopts any of it or sends any reference request, and the writer.
#include "voDrawable/voDrawableSpans.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voSpaceTree.h"
#include "voPipeline/voFogEnvironment.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

// The smallest records the reader can meet, for bounding counts by the
// bytes left before anything is sized by them.
constexpr uint32_t kMinIcicleBytes = 44;    // the common span part with identity matrices
constexpr uint32_t kMinSpanRefBytes = 4;    // an encoded storage reference
constexpr uint32_t kMinKeyBytes = 1;        // an absent key
constexpr uint32_t kMinMatrixSetBytes = 4;  // four identity matrices
constexpr uint32_t kMinDIEntryBytes = 8;    // flags and an empty index count
constexpr uint32_t kMinGroupBytes = 13;     // format, size, no vertex and no index buffers
constexpr uint32_t kMinSourceSpanBytes = 4; // well below any geometry span record

void Refuse(const ST::string& reason) {
    voStatusLog::RefuseRecord("voDrawableSpans", reason);
}

} // namespace

void voDrawableSpans::Read(crStream* stream, crResMgr* mgr) {
    IClearContents();
    bool ok = false;
    try {
        ok = IRead(stream, mgr);
    } catch (...) {
        // A stream that ends inside a value throws; the record is refused
        // like any other cut short.
        Refuse(ST::string("the record ends inside a value"));
    }
    if (!ok) {
        IClearContents();
        fLocalBounds.MakeEmpty();
        fWorldBounds.MakeEmpty();
        fMaxWorldBounds.MakeEmpty();
    }
}

// One record being read: the checked view of the stream, and the reference
// requests read from it, sent only once the whole record has been checked so
// that a refused record leaves no requests behind.
struct voDrawableSpans::RecordReader {
    struct PendingRef {
        voKey fKey;
        int8_t fType;
        int32_t fWhich;
        voRefFlags::Type fFlags;
    };

    RecordReader(const voDrawableSpans& owner, crStream* stream, crResMgr* mgr)
        : fOwner(owner), fStream(stream), fMgr(mgr), fIn(stream) {}

    // Reads one key and holds its request back; false (a refusal line
    // written) for a key cut short or one naming the drawable itself.
    bool ReadKey(int8_t type, int32_t which, voRefFlags::Type flags) {
        // A key needs at least its presence byte; a manager reads a missing
        // one as an absent key, which would let a cut record pass.
        if (fIn.Left() < kMinKeyBytes) {
            Refuse(ST::format("reference of type {} is cut short", int(type)));
            return false;
        }
        voKey key = fMgr->ReadKey(fStream);
        if (!key)
            return true;
        // A reference to the drawable itself would hold it loaded for ever.
        if (key == fOwner.GetKey()) {
            Refuse(ST::format("reference of type {} names the drawable itself", int(type)));
            return false;
        }
        if (key->GetUoid().GetLoadMask().MatchesCurrent())
            fRefs.push_back({key, type, which, flags});
        return true;
    }

    const voDrawableSpans& fOwner;
    crStream* fStream;
    crResMgr* fMgr;
    crCheckedReader fIn;
    std::vector<PendingRef> fRefs; // in record order: materials, fog, lights
};

bool voDrawableSpans::IRead(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    RecordReader r(*this, stream, mgr);

    uint32_t level = 0;
    if (!r.fIn.LE32(&fProps) || !r.fIn.LE32(&fCriteria) || !r.fIn.LE32(&level)) {
        Refuse(ST::string("the header is cut short"));
        return false;
    }
    fRenderLevel = voRenderLevel(level);

    bool skinned = false;
    if (!IReadMaterials(r) || !IReadSpans(r, skinned) || !IReadSpanReferences(r) ||
        !IReadSourceSpans(r) || !IReadPalette(r) || !IReadDIEntries(r) || !IReadBufferGroups(r))
        return false;

    const char* what = nullptr;
    uint32_t which = 0;
    if (!IValidateRead(what, which)) {
        Refuse(ST::format("{} {} is out of range", what, which));
        return false;
    }

    voSpaceTree* tree = nullptr;
    voKey node;
    if (!IReadSpaceTreeAndNode(r, tree, node))
        return false;

    // The record is whole: from here on nothing is refused.
    IAdoptRead(r, tree, node, skinned);
    return true;
}

bool voDrawableSpans::IReadMaterials(RecordReader& r) {
    crCheckedReader& in = r.fIn;
    uint32_t numMats = 0;
    if (!in.LE32(&numMats) || !in.Fits(numMats, kMinKeyBytes)) {
        Refuse(ST::format("{} materials exceed the {} bytes left", numMats, in.Left()));
        return false;
    }
    fMaterials.assign(numMats, nullptr);
    for (uint32_t i = 0; i < numMats; ++i) {
        if (!r.ReadKey(kMsgMaterial, static_cast<int32_t>(i), voRefFlags::kActiveRef))
            return false;
    }
    return true;
}

bool voDrawableSpans::IReadSpans(RecordReader& r, bool& skinned) {
    crCheckedReader& in = r.fIn;
    uint32_t numIcicles = 0;
    if (!in.LE32(&numIcicles) || !in.Fits(numIcicles, kMinIcicleBytes)) {
        Refuse(ST::format("{} icicles exceed the {} bytes left", numIcicles, in.Left()));
        return false;
    }
    fIcicles.reserve(numIcicles);
    for (uint32_t i = 0; i < numIcicles; ++i) {
        fIcicles.emplace_back();
        if (!fIcicles.back().Read(r.fStream)) {
            Refuse(ST::format("icicle {} was refused", i));
            return false;
        }
        skinned |= fIcicles.back().fNumMatrices != 0;
    }

    uint32_t ignored = 0;
    if (!in.LE32(&ignored)) {
        Refuse(ST::string("the particle span count is cut short"));
        return false;
    }

    uint32_t numSpans = 0;
    if (!in.LE32(&numSpans) || !in.Fits(numSpans, kMinSpanRefBytes)) {
        Refuse(ST::format("{} spans exceed the {} bytes left", numSpans, in.Left()));
        return false;
    }
    fSpans.reserve(numSpans);
    fSpanSourceIndices.reserve(numSpans);
    for (uint32_t i = 0; i < numSpans; ++i) {
        uint32_t ref = 0;
        in.LE32(&ref);
        const uint32_t type = ref & kSpanTypeMask;
        const uint32_t id = ref & kSpanIDMask;
        // Types 01 and 10 name no storage; particle spans are never stored,
        // so a reference of type 11 names nothing either.
        const bool inIcicles = type == kSpanTypeIcicle && id < fIcicles.size();
        const bool inParticles = type == kSpanTypeParticleSpan && id < fParticleSpans.size();
        if (!inIcicles && !inParticles) {
            Refuse(ST::format("span {} names storage {#x} that does not exist", i, ref));
            return false;
        }
        fSpanSourceIndices.push_back(ref);
        fSpans.push_back(inIcicles ? static_cast<voSpan*>(&fIcicles[id]) : &fParticleSpans[id]);
    }
    return true;
}

bool voDrawableSpans::IReadSpanReferences(RecordReader& r) {
    crCheckedReader& in = r.fIn;
    const auto numSpans = static_cast<uint32_t>(fSpans.size());
    if (numSpans == 0) {
        fLocalBounds.MakeEmpty();
        fWorldBounds.MakeEmpty();
        fMaxWorldBounds.MakeEmpty();
        return true;
    }
    if (!in.Fits(numSpans, kMinKeyBytes)) {
        Refuse(ST::format("{} fog keys exceed the {} bytes left", numSpans, in.Left()));
        return false;
    }
    for (uint32_t i = 0; i < numSpans; ++i) {
        if (!r.ReadKey(kMsgFogEnviron, static_cast<int32_t>(i), voRefFlags::kActiveRef))
            return false;
    }
    fLocalBounds.Read(r.fStream);
    fWorldBounds.Read(r.fStream);
    fMaxWorldBounds.Read(r.fStream);
    for (uint32_t i = 0; i < numSpans; ++i) {
        const uint32_t props = fSpans[i]->fProps;
        for (const uint32_t bit :
             {uint32_t(voSpan::kPropHasPermaLights), uint32_t(voSpan::kPropHasPermaProjs)}) {
            if (!(props & bit))
                continue;
            uint32_t count = 0;
            if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
                Refuse(ST::format("{} lights of span {} exceed the {} bytes left", count, i,
                                  in.Left()));
                return false;
            }
            const int8_t type = bit == voSpan::kPropHasPermaLights ? kMsgPermaLight : kMsgPermaProj;
            for (uint32_t k = 0; k < count; ++k) {
                if (!r.ReadKey(type, static_cast<int32_t>(i), voRefFlags::kPassiveRef))
                    return false;
            }
        }
    }
    return true;
}

bool voDrawableSpans::IReadSourceSpans(RecordReader& r) {
    crCheckedReader& in = r.fIn;
    uint32_t numSource = 0;
    if (!in.LE32(&numSource) || !in.Fits(numSource, kMinSourceSpanBytes)) {
        Refuse(ST::format("{} source spans exceed the {} bytes left", numSource, in.Left()));
        return false;
    }
    fSourceSpans.reserve(numSource);
    for (uint32_t i = 0; i < numSource; ++i) {
        auto geo = std::make_unique<voGeometrySpan>();
        if (!geo->Read(r.fStream)) {
            Refuse(ST::format("source span {} was refused", i));
            return false;
        }
        geo->fSpanRefIndex = i;
        fSourceSpans.push_back(std::move(geo));
    }
    return true;
}

bool voDrawableSpans::IReadPalette(RecordReader& r) {
    crCheckedReader& in = r.fIn;
    uint32_t numMatrices = 0;
    if (!in.LE32(&numMatrices) || !in.Fits(numMatrices, kMinMatrixSetBytes)) {
        Refuse(ST::format("{} matrix sets exceed the {} bytes left", numMatrices, in.Left()));
        return false;
    }
    fLocalToWorlds.resize(numMatrices);
    fWorldToLocals.resize(numMatrices);
    fLocalToBones.resize(numMatrices);
    fBoneToLocals.resize(numMatrices);
    for (uint32_t i = 0; i < numMatrices; ++i) {
        fLocalToWorlds[i].Read(r.fStream);
        fWorldToLocals[i].Read(r.fStream);
        fLocalToBones[i].Read(r.fStream);
        fBoneToLocals[i].Read(r.fStream);
    }
    return true;
}

bool voDrawableSpans::IReadDIEntries(RecordReader& r) {
    crCheckedReader& in = r.fIn;
    uint32_t numDI = 0;
    if (!in.LE32(&numDI) || !in.Fits(numDI, kMinDIEntryBytes)) {
        Refuse(
            ST::format("{} display-interface entries exceed the {} bytes left", numDI, in.Left()));
        return false;
    }
    fDIIndices.reserve(numDI);
    for (uint32_t i = 0; i < numDI; ++i) {
        auto entry = std::make_unique<voDISpanIndex>();
        uint32_t count = 0;
        if (!in.LE32(&entry->fFlags) || !in.LE32(&count) || !in.Fits(count, 4)) {
            Refuse(
                ST::format("entry {}: {} indices exceed the {} bytes left", i, count, in.Left()));
            return false;
        }
        entry->fIndices.resize(count);
        for (uint32_t& idx : entry->fIndices)
            in.LE32(&idx);
        fDIIndices.push_back(std::move(entry));
    }
    return true;
}

bool voDrawableSpans::IReadBufferGroups(RecordReader& r) {
    crCheckedReader& in = r.fIn;
    uint32_t numGroups = 0;
    if (!in.LE32(&numGroups) || !in.Fits(numGroups, kMinGroupBytes)) {
        Refuse(ST::format("{} buffer groups exceed the {} bytes left", numGroups, in.Left()));
        return false;
    }
    fGroups.reserve(numGroups);
    for (uint32_t i = 0; i < numGroups; ++i) {
        auto group = std::make_unique<voGBufferGroup>(0, (fProps & kPropVolatile) != 0,
                                                      (fProps & kPropSortFaces) != 0, 0);
        if (!group->Read(r.fStream)) {
            Refuse(ST::format("buffer group {} was refused", i));
            return false;
        }
        fGroups.push_back(std::move(group));
    }
    return true;
}

bool voDrawableSpans::IReadSpaceTreeAndNode(RecordReader& r, voSpaceTree*& tree, voKey& node) {
    // A space tree of another class, or one whose leaves are not the spans,
    // is dropped; a quick tree is built on first use.
    // The creatable's class word and the scene node's presence byte.
    if (r.fIn.Left() < 3) {
        Refuse(ST::string("the space tree and scene node are cut short"));
        return false;
    }
    voCreatable* cre = r.fMgr->ReadCreatable(r.fStream);
    tree = voSpaceTree::ConvertNoRef(cre);
    if (tree && tree->GetNumLeaves() != static_cast<int32_t>(fSpans.size()) && !tree->IsEmpty())
        tree = nullptr;
    if (tree && tree->IsEmpty() && !fSpans.empty())
        tree = nullptr;
    if (!tree && cre)
        cre->UnRef();

    if (r.fIn.Left() < kMinKeyBytes) {
        if (tree)
            tree->UnRef();
        tree = nullptr;
        Refuse(ST::string("the scene node is cut short"));
        return false;
    }
    node = r.fMgr->ReadKey(r.fStream);
    if (node && node == GetKey()) {
        if (tree)
            tree->UnRef();
        tree = nullptr;
        Refuse(ST::string("the scene node is the drawable itself"));
        return false;
    }
    return true;
}

void voDrawableSpans::IAdoptRead(RecordReader& r, voSpaceTree* tree, const voKey& node,
                                 bool skinned) {
    IBuildVectors();
    if (fProps & kPropSortFaces) {
        for (size_t i = 0; i < fSpans.size(); ++i)
            IMakeSpanSortable(i);
    }
    SetSpaceTree(tree);

    for (RecordReader::PendingRef& ref : r.fRefs) {
        auto* msg = new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, ref.fWhich, ref.fType);
        r.fMgr->AddViaNotify(ref.fKey, msg, ref.fFlags);
    }
    // Source spans take their span's material and fog as they are now; a
    // material that has not arrived yet leaves null.
    for (size_t j = 0; j < fSourceSpans.size(); ++j) {
        voGeometrySpan* geo = fSourceSpans[j].get();
        geo->fMaterial = j < fSpans.size() ? GetSubMaterial(j) : nullptr;
        geo->fFogEnviron = j < fSpans.size() ? fSpans[j]->fFogEnvironment : nullptr;
    }

    fSceneNode = node;
    if (fSceneNode && GetKey()) {
        auto* msg = new voNodeRefMsg(fSceneNode, voRefMsg::kOnCreate, -1, voNodeRefMsg::kDrawable);
        r.fMgr->AddViaNotify(GetKey(), msg, voRefFlags::kActiveRef);
    }

    if (fProps & kPropCharacter) {
        fVisSet.SetBit(1);
        for (voSpan* span : fSpans)
            span->SetVisBit(1, true);
    }
    if (skinned)
        IRegisterForRender(true);
    fReadyToRender = false;
}

bool voDrawableSpans::IValidateRead(const char*& what, uint32_t& which) const {
    for (const auto& entry : fDIIndices) {
        const size_t limit = entry->IsMatrixOnly() ? fLocalToWorlds.size() : fSpans.size();
        for (uint32_t idx : entry->fIndices) {
            if (idx >= limit) {
                what = entry->IsMatrixOnly() ? "palette index" : "display-interface span index";
                which = idx;
                return false;
            }
        }
    }
    for (uint32_t i = 0; i < fIcicles.size(); ++i) {
        const voIcicle& ic = fIcicles[i];
        if (ic.fMaterialIdx < -1 || ic.fMaterialIdx >= static_cast<intptr_t>(fMaterials.size())) {
            what = "material index of icicle";
            which = i;
            return false;
        }
        if (ic.fNumMatrices && (ic.fBaseMatrix > fLocalToWorlds.size() ||
                                ic.fNumMatrices > fLocalToWorlds.size() - ic.fBaseMatrix)) {
            what = "palette range of icicle";
            which = i;
            return false;
        }
        // Where the icicle's vertices and indices lie: the editing passes
        // walk the buffers through these.
        if (ic.fGroupIdx >= fGroups.size()) {
            what = "buffer group of icicle";
            which = i;
            return false;
        }
        const voGBufferGroup& g = *fGroups[ic.fGroupIdx];
        const bool vbOk =
            ic.fVBufferIdx < g.GetNumVertexBuffers() && ic.fCellIdx < g.GetNumCells(ic.fVBufferIdx);
        const bool ibOk = ic.fIBufferIdx < g.GetNumIndexBuffers() &&
                          ic.fIStartIdx <= g.GetIndexBufferCount(ic.fIBufferIdx) &&
                          ic.fILength <= g.GetIndexBufferCount(ic.fIBufferIdx) - ic.fIStartIdx;
        if (!vbOk || !ibOk) {
            what = "buffer range of icicle";
            which = i;
            return false;
        }
    }
    // A drawable that sorts its faces gives every icicle read without sort
    // data one sort triangle per three indices. The icicles of a drawable
    // use index ranges apart from each other, so together they never ask
    // for more triangles than the index buffers hold; many icicles naming
    // one long range would ask for their count times its length.
    if (fProps & kPropSortFaces) {
        uint64_t held = 0;
        for (const auto& group : fGroups) {
            for (uint32_t b = 0; b < group->GetNumIndexBuffers(); ++b)
                held += group->GetIndexBufferCount(b) / 3;
        }
        uint64_t asked = 0;
        for (uint32_t i = 0; i < fIcicles.size(); ++i) {
            if (fIcicles[i].fProps & voSpan::kPropFacesSortable)
                continue;
            asked += fIcicles[i].fILength / 3;
            if (asked > held) {
                what = "sort data of icicle";
                which = i;
                return false;
            }
        }
    }
    return true;
}

void voDrawableSpans::Write(crStream* stream, crResMgr* mgr) {
    if (fNeedCleanup)
        IRemoveGarbage();
    crKeyedObject::Write(stream, mgr);
    stream->WriteLE32(fProps);
    stream->WriteLE32(fCriteria);
    stream->WriteLE32(fRenderLevel.Level());

    stream->WriteLE32(static_cast<uint32_t>(fMaterials.size()));
    for (crGMaterial* mat : fMaterials)
        mgr->WriteKey(stream, IMaterialObject(mat));

    stream->WriteLE32(static_cast<uint32_t>(fIcicles.size()));
    for (const voIcicle& icicle : fIcicles)
        icicle.Write(stream);
    stream->WriteLE32(0); // particle spans are run-time objects

    // Only icicles are stored: each span is written as the icicle it is. A
    // particle span has no icicle and is left out of the list, and so out of
    // the entries that name it.
    std::vector<uint32_t> storedIndex(fSpans.size(), kSpanIDMask);
    std::vector<uint32_t> written;
    for (size_t i = 0; i < fSpans.size(); ++i) {
        if ((fSpanSourceIndices[i] & kSpanTypeMask) == kSpanTypeIcicle) {
            storedIndex[i] = static_cast<uint32_t>(written.size());
            written.push_back(static_cast<uint32_t>(i));
        }
    }
    stream->WriteLE32(static_cast<uint32_t>(written.size()));
    for (uint32_t i : written)
        stream->WriteLE32(fSpanSourceIndices[i] & kSpanIDMask);

    if (!written.empty()) {
        for (uint32_t i : written)
            mgr->WriteKey(stream, fSpans[i]->fFogEnvironment);
        fLocalBounds.Write(stream);
        fWorldBounds.Write(stream);
        fMaxWorldBounds.Write(stream);
        for (uint32_t i : written) {
            const voSpan* span = fSpans[i];
            if (span->fProps & voSpan::kPropHasPermaLights) {
                stream->WriteLE32(static_cast<uint32_t>(span->fPermaLights.size()));
                for (voLightInfo* light : span->fPermaLights)
                    mgr->WriteKey(stream, ILightObject(light));
            }
            if (span->fProps & voSpan::kPropHasPermaProjs) {
                stream->WriteLE32(static_cast<uint32_t>(span->fPermaProjs.size()));
                for (voLightInfo* light : span->fPermaProjs)
                    mgr->WriteKey(stream, ILightObject(light));
            }
        }
    }

    // Source spans: empty slots cannot be written, so the written ones must
    // still pair with their spans; a list with holes is left out whole.
    const bool sourceWhole = std::all_of(fSourceSpans.begin(), fSourceSpans.end(),
                                         [](const auto& g) { return g != nullptr; });
    const uint32_t numSource = sourceWhole ? static_cast<uint32_t>(fSourceSpans.size()) : 0;
    stream->WriteLE32(numSource);
    for (uint32_t i = 0; i < numSource; ++i)
        fSourceSpans[i]->Write(stream);

    stream->WriteLE32(static_cast<uint32_t>(fLocalToWorlds.size()));
    for (size_t i = 0; i < fLocalToWorlds.size(); ++i) {
        fLocalToWorlds[i].Write(stream);
        fWorldToLocals[i].Write(stream);
        fLocalToBones[i].Write(stream);
        fBoneToLocals[i].Write(stream);
    }

    stream->WriteLE32(static_cast<uint32_t>(fDIIndices.size()));
    for (const auto& entry : fDIIndices) {
        std::vector<uint32_t> indices;
        for (uint32_t idx : entry->fIndices) {
            if (entry->IsMatrixOnly() || idx >= storedIndex.size())
                indices.push_back(idx);
            else if (storedIndex[idx] != kSpanIDMask)
                indices.push_back(storedIndex[idx]);
        }
        stream->WriteLE32(entry->fFlags);
        stream->WriteLE32(static_cast<uint32_t>(indices.size()));
        for (uint32_t idx : indices)
            stream->WriteLE32(idx);
    }

    stream->WriteLE32(static_cast<uint32_t>(fGroups.size()));
    for (auto& group : fGroups)
        group->Write(stream);

    // The tree's leaves are the spans; with particle spans left out it would
    // not match, and a quick tree is built again on first use.
    mgr->WriteCreatable(stream, written.size() == fSpans.size() ? fSpaceTree : nullptr);
    mgr->WriteKey(stream, fSceneNode);
}
