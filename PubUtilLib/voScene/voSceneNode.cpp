#include "voScene/voSceneNode.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAudible.h"
#include "voDispatchBase.h"
#include "voDrawable.h"
#include "voDrawable/voSpaceTree.h"
#include "voDrawable/voSpaceTreeMaker.h"
#include "voGLight/voLightInfo.h"
#include "voMessage/voRenderMsg.h"
#include "voPhysical.h"
#include "voPipeline.h"
#include "voScene/voOccluder.h"
#include "voScene/voPageTreeMgr.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <utility>

namespace {

// A key reference needs at least its presence byte.
constexpr uint32_t kMinKeyBytes = 1;

// Scratch lists of CollectForRender and Harvest, kept so that their storage
// is reused frame after frame (main thread only).
std::vector<int16_t> sLeafScratch;
std::vector<int16_t> sSpanScratch;
crBitVector sBitScratch;
// Span storage of draw lists given back through RecycleDrawList.
std::vector<std::vector<int16_t>> sSpareSpanLists;

// Appends an entry for the drawable that takes over the span scratch; the
// scratch, empty again, gets recycled storage when there is some.
void HandOverSpans(std::vector<voDrawVisList>& levList, voDrawable* drawable) {
    levList.push_back({drawable, std::move(sSpanScratch)});
    sSpanScratch.clear();
    if (!sSpareSpanLists.empty()) {
        sSpanScratch.swap(sSpareSpanLists.back());
        sSpareSpanLists.pop_back();
    }
}

crKeyedObject* KeyedOf(crKeyedObject* obj) {
    return obj;
}
crKeyedObject* KeyedOf(voOccluder* occ) {
    return occ;
}
crKeyedObject* KeyedOf(voLightInfo* light) {
    return light;
}

voLightInfo* LightOf(crKeyedObject* obj) {
    return voLightInfo::ConvertNoRef(obj);
}

} // namespace

voSceneNode::voSceneNode() = default;

voSceneNode::~voSceneNode() {
    voPageTreeMgr::NodeGone(this);
    // The references the pools hold are the resource manager's business:
    // nothing is released here.
    if (fRegistered && GetKey()) {
        if (voDispatchBase* dispatch = vogDispatch::Dispatch())
            dispatch->UnRegisterForExactType(voNodeCleanupMsg::Index(), GetKey());
    }
}

void voSceneNode::ITrashTree() {
    fSpaceTree = nullptr;
    fTreeSynced = false;
}

void voSceneNode::RegisterForCleanup() {
    if (!GetKey())
        return;
    if (voDispatchBase* dispatch = vogDispatch::Dispatch()) {
        dispatch->RegisterForExactType(voNodeCleanupMsg::Index(), GetKey());
        fRegistered = true;
    }
}

// ---- Space tree ----------------------------------------------------------------------

voSpaceTree* voSceneNode::GetSpaceTree() {
    // Read once the pool's gaps are closed: the tree's leaves follow these
    // positions, and any removal drops the tree.
    const std::vector<voDrawable*>& pool = fDrawPool.Entries();
    if (!fSpaceTree) {
        voSpaceTreeMaker maker;
        for (voDrawable* drawable : pool) {
            if (drawable) {
                voSpaceTree* own = drawable->GetSpaceTree();
                maker.AddLeaf(own ? own->GetWorldBounds() : drawable->GetWorldBounds(), false);
            } else {
                maker.AddLeaf(crBounds3Ext(), true);
            }
        }
        fSpaceTree = crRef<voSpaceTree>(maker.MakeTree(), crStealRef);
        fSpaceTree->MakeDirty();
    }

    // Drawables whose own tree moved move their leaf. The counter is as wide
    // as the pool: a 16-bit one would wrap on a pool of 65536 drawables and
    // never finish.
    for (size_t i = 0; i < pool.size(); ++i) {
        voDrawable* drawable = pool[i];
        voSpaceTree* own = drawable ? drawable->GetSpaceTree() : nullptr;
        if (!own || !own->IsRootDirty())
            continue;
        if (!own->IsEmpty())
            own->Refresh();
        fSpaceTree->MoveLeaf(static_cast<int32_t>(i), own->GetWorldBounds());
    }
    return fSpaceTree.Get();
}

voSpaceTree* voSceneNode::SyncSpaceTree() {
    voSpaceTree* tree = GetSpaceTree();
    fTreeSynced = true;
    return tree;
}

// ---- Frame traversal -------------------------------------------------------------------

void voSceneNode::CollectForRender(voPipeline* pipe, std::vector<voDrawVisList>& levList,
                                   voVisMgr* visMgr) {
    if (!pipe)
        return;
    // The look at every drawable for a moved tree is what keeps this from
    // being a walk of the visible drawables alone: once a frame is enough.
    voSpaceTree* tree = fTreeSynced && fSpaceTree ? fSpaceTree.Get() : GetSpaceTree();
    fTreeSynced = false;
    sLeafScratch.clear();
    pipe->HarvestVisible(tree, sLeafScratch);

    sSpanScratch.clear();
    const std::vector<voDrawable*>& pool = fDrawPool.Entries();
    for (int16_t leaf : sLeafScratch) {
        if (leaf < 0 || static_cast<size_t>(leaf) >= pool.size())
            continue;
        voDrawable* drawable = pool[static_cast<size_t>(leaf)];
        if (!drawable)
            continue;
        if (pipe->PreRender(drawable, sSpanScratch, visMgr))
            HandOverSpans(levList, drawable);
    }
}

void voSceneNode::RecycleDrawList(std::vector<voDrawVisList>& levList) {
    for (voDrawVisList& entry : levList) {
        if (entry.fVisList.capacity() == 0)
            continue;
        entry.fVisList.clear();
        sSpareSpanLists.push_back(std::move(entry.fVisList));
    }
    levList.clear();
}

void voSceneNode::Harvest(voVolumeIsect* isect, std::vector<voDrawVisList>& levList) {
    sLeafScratch.clear();
    voSpaceTree* tree = GetSpaceTree();
    if (!tree->IsEmpty()) {
        sBitScratch.Clear();
        tree->HarvestLeaves(isect, sBitScratch);
        sBitScratch.Enumerate(sLeafScratch);
    }

    sSpanScratch.clear();
    const std::vector<voDrawable*>& pool = fDrawPool.Entries();
    for (int16_t leaf : sLeafScratch) {
        if (leaf < 0 || static_cast<size_t>(leaf) >= pool.size())
            continue;
        voDrawable* drawable = pool[static_cast<size_t>(leaf)];
        voSpaceTree* own = drawable ? drawable->GetSpaceTree() : nullptr;
        if (!own || own->IsEmpty())
            continue;
        sBitScratch.Clear();
        own->HarvestLeaves(isect, sBitScratch);
        sBitScratch.Enumerate(sSpanScratch);
        if (!sSpanScratch.empty())
            HandOverSpans(levList, drawable);
    }
}

void voSceneNode::SubmitOccluders(voPageTreeMgr* pageMgr) const {
    if (pageMgr)
        pageMgr->AddOccluderList(fOccluders.Entries());
}

voDrawable* voSceneNode::GetMatchingDrawable(const voDrawableCriteria& crit) {
    for (voDrawable* drawable : fDrawPool.Entries()) {
        if (drawable && drawable->DoIMatch(crit))
            return drawable;
    }
    return nullptr;
}

void voSceneNode::OptimizeDrawables() {
    for (voDrawable* drawable : fDrawPool.Entries()) {
        if (drawable)
            drawable->Optimize();
    }
}

// ---- Records ---------------------------------------------------------------------------

void voSceneNode::Read(crStream* stream, crResMgr* mgr) {
    fSceneObjects.Clear();
    fGenericPool.Clear();
    bool ok = false;
    try {
        ok = IRead(stream, mgr);
    } catch (...) {
        // A stream that ends inside a value throws; refused like any record
        // cut short.
        voStatusLog::RefuseRecord(ClassName(), "the record ends inside a value");
    }
    (void)ok;
}

bool voSceneNode::IRead(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    crCheckedReader in(stream);

    struct Pending {
        voKey fKey;
        int8_t fType;
        int32_t fWhich;
    };
    std::vector<Pending> pending;

    // Reads one list; nothing is asked for until the whole record is read,
    // so a refused record leaves no request behind.
    auto readList = [&](int8_t type, const char* what) -> bool {
        uint32_t count = 0;
        if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
            voStatusLog::RefuseRecord(
                ClassName(), ST::format("{} {} exceed the {} bytes left", count, what, in.Left()));
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (in.Left() < kMinKeyBytes) {
                voStatusLog::RefuseRecord(ClassName(), ST::format("{} {} cut short", what, i));
                return false;
            }
            voKey key = mgr->ReadKey(stream);
            if (!key)
                continue;
            // Holding a reference to itself would keep the node loaded for
            // ever.
            if (key == GetKey()) {
                voStatusLog::RefuseRecord(ClassName(),
                                          ST::format("{} {} names the node itself", what, i));
                return false;
            }
            if (!key->GetUoid().GetLoadMask().MatchesCurrent())
                continue;
            // Scene objects carry their stored position, as a signed byte.
            const int32_t which = type == voNodeRefMsg::kObject ? static_cast<int8_t>(i) : -1;
            pending.push_back({key, type, which});
        }
        return true;
    };

    if (!readList(voNodeRefMsg::kObject, "scene objects") ||
        !readList(voNodeRefMsg::kGeneric, "generic objects"))
        return false;

    for (const Pending& p : pending) {
        auto* msg = new voNodeRefMsg(GetKey(), voRefMsg::kOnCreate, p.fWhich, p.fType);
        mgr->AddViaNotify(p.fKey, msg, voRefFlags::kActiveRef);
    }
    return true;
}

void voSceneNode::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    const std::vector<voSceneObject*>& objects = fSceneObjects.Entries();
    stream->WriteLE32(static_cast<uint32_t>(objects.size()));
    for (voSceneObject* obj : objects)
        mgr->WriteKey(stream, obj);
    const std::vector<crKeyedObject*>& generics = fGenericPool.Entries();
    stream->WriteLE32(static_cast<uint32_t>(generics.size()));
    for (crKeyedObject* obj : generics)
        mgr->WriteKey(stream, obj);
}

// ---- Messages --------------------------------------------------------------------------

bool voSceneNode::MsgReceive(voMessage* msg) {
    if (voNodeRefMsg* ref = voNodeRefMsg::ConvertNoRef(msg)) {
        if (IOnNodeRef(ref))
            return true;
    } else if (voNodeCleanupMsg::ConvertNoRef(msg)) {
        IOnCleanup();
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}

bool voSceneNode::IOnNodeRef(voNodeRefMsg* ref) {
    const uint8_t context = ref->GetContext();
    crKeyedObject* obj = ref->GetRef();
    if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
        IAddRef(obj, ref->GetType());
        return true;
    }
    if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
        IRemoveRef(obj, ref->GetType());
        if (obj && (context & voRefMsg::kOnRemove))
            IReleaseObject(obj);
        return true;
    }
    return false;
}

void voSceneNode::IAddRef(crKeyedObject* ref, int8_t type) {
    // The node never holds itself: a reference to it would keep it loaded,
    // and releasing it would delete the node inside its own handler.
    if (!ref || ref == this)
        return;
    switch (type) {
    case voNodeRefMsg::kDrawable:
        if (fDrawPool.Add(voDrawable::ConvertNoRef(ref)))
            ITrashTree();
        break;
    case voNodeRefMsg::kPhysical:
        fSimulationPool.Add(voPhysical::ConvertNoRef(ref));
        break;
    case voNodeRefMsg::kAudible:
        fAudioPool.Add(voAudible::ConvertNoRef(ref));
        break;
    case voNodeRefMsg::kObject:
        if (voSceneObject* obj = voSceneObject::ConvertNoRef(ref)) {
            fSceneObjects.Add(obj);
            // Also for an object already held: it is moved here again.
            obj->SetNetGroup(obj->SelectNetGroup(GetKey()));
            obj->SetSceneNode(GetKey());
        }
        break;
    case voNodeRefMsg::kLight:
        fLightPool.Add(LightOf(ref));
        break;
    case voNodeRefMsg::kOccluder:
        fOccluders.Add(voOccluder::ConvertNoRef(ref));
        break;
    case voNodeRefMsg::kGeneric:
        fGenericPool.Add(ref);
        break;
    default: // kNeighbor and unknown types
        break;
    }
}

void voSceneNode::IRemoveRef(crKeyedObject* ref, int8_t type) {
    if (!ref)
        return;
    switch (type) {
    case voNodeRefMsg::kDrawable:
        fDrawPool.Remove(voDrawable::ConvertNoRef(ref));
        ITrashTree();
        break;
    case voNodeRefMsg::kPhysical:
        fSimulationPool.Remove(voPhysical::ConvertNoRef(ref));
        break;
    case voNodeRefMsg::kAudible:
        fAudioPool.Remove(voAudible::ConvertNoRef(ref));
        break;
    case voNodeRefMsg::kObject:
        fSceneObjects.Remove(voSceneObject::ConvertNoRef(ref));
        break;
    case voNodeRefMsg::kLight:
        fLightPool.Remove(LightOf(ref));
        break;
    case voNodeRefMsg::kOccluder:
        fOccluders.Remove(voOccluder::ConvertNoRef(ref));
        break;
    case voNodeRefMsg::kGeneric:
        fGenericPool.Remove(ref);
        break;
    default:
        break;
    }
}

void voSceneNode::IReleaseObject(crKeyedObject* obj) {
    if (obj == this || !GetKey() || !obj->GetKey())
        return;
    GetKey()->Release(obj->GetKey());
}

void voSceneNode::IOnCleanup() {
    OptimizeDrawables();
    if (fFilterGenerics) {
        // Pool by pool, each from its last entry to its first. A release may
        // end an object, whose destroy notice takes it out of its pool before
        // it goes (a queued notice holds it until then), so the live pool is
        // walked: its gaps stay open until the walk is done, and an object
        // that left is not visited.
        auto releaseAll = [this](auto& pool) {
            pool.WalkFromLast([this](auto* obj) { IReleaseObject(KeyedOf(obj)); });
        };
        releaseAll(fSceneObjects);
        releaseAll(fDrawPool);
        releaseAll(fSimulationPool);
        releaseAll(fAudioPool);
        releaseAll(fOccluders);
        releaseAll(fLightPool);
    }
    // Also drops a tree built during the walks: the draw pool's gaps closed
    // when its walk ended, and its positions moved with them.
    ITrashTree();
}
