// Transforms, per-entry properties, the space tree and the visibility cache
// of a drawable, and the messages it receives.
#include "voDrawable/voDrawableSpans.h"

#include "crResMgr.h"
#include "vnMessage/voDISpansMsg.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voSpaceTree.h"
#include "voDrawable/voSpaceTreeMaker.h"
#include "voGLight/voLightInfo.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline/voFogEnvironment.h"
#include "voScene/voVisMgr.h"
#include "voScene/voVisRegion.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// The scratch sets of SetVisSet, shared by every drawable: they stop
// allocating once they have grown to the largest region index.
crBitVector gChangedSet;
crBitVector gChangedNot;

// Masks, since a context is tested by bits; IHandleRefMsg treats one that matches both masks as
// arriving.
constexpr uint8_t kArriving = voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace;
constexpr uint8_t kLeaving = voRefMsg::kOnDestroy | voRefMsg::kOnRemove;

} // namespace

// ---- Transforms ----

bool voDrawableSpans::IBoundsValid(const crBounds3Ext& bnd) {
    // Only normal bounds hold a box whose corners can be tested, so other types pass.
    if (bnd.GetType() != kBoundsNormal)
        return true;
    const crPoint3& lo = bnd.GetMins();
    const crPoint3& hi = bnd.GetMaxs();
    // Written so that a NaN coordinate is not valid either.
    return lo.fX >= -kMaxValidCoord && lo.fY >= -kMaxValidCoord && lo.fZ >= -kMaxValidCoord &&
           hi.fX <= kMaxValidCoord && hi.fY <= kMaxValidCoord && hi.fZ <= kMaxValidCoord;
}

// Callers check the index against fSpans. World bounds are rebuilt from the local ones each time,
// so repeated moves do not make the box grow.
void voDrawableSpans::ITransformSpan(uint32_t index, const crMatrix44& l2w, const crMatrix44& w2l) {
    voSpan* span = fSpans[index];
    span->fLocalToWorld = l2w;
    span->fWorldToLocal = w2l;
    span->fWorldBounds = span->fLocalBounds;
    if (span->fWorldBounds.GetType() == kBoundsNormal)
        span->fWorldBounds.Transform(&l2w);
    // The source span follows along so that a span rebuilt from it keeps its place. An index
    // beyond the list is accepted quietly; a null entry is logged.
    if (index < fSourceSpans.size()) {
        if (voGeometrySpan* geo = fSourceSpans[index].get()) {
            geo->fLocalToWorld = l2w;
            geo->fWorldToLocal = w2l;
        } else {
            voStatusLog::AddLineS("pipeline.log", "Nil source spans found in SetTransform()");
        }
    }
    // Bounds far out (a bad transform) never reach the tree: the span hides
    // until a caller shows it again.
    if (!IBoundsValid(span->fWorldBounds)) {
        // The property is set even without a tree, since IQuickSpaceTree reads it when it builds
        // one. With a tree, the leaf keeps its last good box and is only disabled.
        span->fProps |= voSpan::kPropNoDraw;
        if (fSpaceTree)
            fSpaceTree->SetLeafFlag(static_cast<int32_t>(index), voSpaceTreeNode::kDisabled, true);
    } else if (fSpaceTree) {
        fSpaceTree->MoveLeaf(static_cast<int32_t>(index), span->fWorldBounds);
    }
}

voDrawable& voDrawableSpans::SetTransform(uint32_t index, const crMatrix44& l2w,
                                          const crMatrix44& w2l) {
    // This form changes only the drawable's own matrices and bounds; spans, palette and tree stay
    // as they are.
    if (index == kAllIndices) {
        fLocalToWorld = l2w;
        fWorldToLocal = w2l;
        fWorldBounds = fLocalBounds;
        if (fWorldBounds.GetType() == kBoundsNormal)
            fWorldBounds.Transform(&l2w);
        return *this;
    }
    if (index >= fDIIndices.size())
        return *this;
    const voDISpanIndex& entry = *fDIIndices[index];
    // The indices of a matrix-only entry are palette slots, not span numbers, which is why the
    // span-based methods here turn such entries away.
    if (entry.IsMatrixOnly()) {
        for (uint32_t m : entry.fIndices) {
            if (m >= fLocalToWorlds.size())
                continue;
            // The inverse is composed in reverse order: the inverse of l2w * localToBone is
            // boneToLocal * w2l. Spans that use these slots get their new bounds later, in
            // IHandleRenderMsg.
            fLocalToWorlds[m] = crMatrix44::IMatrixMul34(l2w, fLocalToBones[m]);
            fWorldToLocals[m] = crMatrix44::IMatrixMul34(fBoneToLocals[m], w2l);
        }
    } else if (!entry.DontTransform()) {
        for (uint32_t s : entry.fIndices) {
            if (s < fSpans.size())
                ITransformSpan(s, l2w, w2l);
        }
    }
    // The tree's root box as it holds it now; moved leaves make it dirty and
    // the next harvest refreshes it.
    fWorldBounds = GetSpaceTree()->GetWorldBounds();
    return *this;
}

void voDrawableSpans::SetNativeTransform(uint32_t span, const crMatrix44& l2w,
                                         const crMatrix44& w2l) {
    // Takes a span number directly, unlike SetTransform, whose index names an entry that may cover
    // many spans. The drawable's own fWorldBounds is not refreshed here.
    if (span == kAllIndices || span >= fSpans.size())
        return;
    ITransformSpan(span, l2w, w2l);
}

voDrawable& voDrawableSpans::SetNativeProperty(uint32_t index, int prop, bool on) {
    if (index == kAllIndices || index >= fDIIndices.size() || fDIIndices[index]->IsMatrixOnly())
        return *this;
    // prop is a mask, so one call can switch several properties of the entry's spans.
    const uint32_t bits = static_cast<uint32_t>(prop);
    for (uint32_t s : fDIIndices[index]->fIndices) {
        if (s >= fSpans.size())
            continue;
        if (on)
            fSpans[s]->fProps |= bits;
        else
            fSpans[s]->fProps &= ~bits;
        // The tree keeps its own copy of the hidden state, so the two must change together. With
        // no tree yet nothing is lost, because a later build takes the state from fProps.
        if ((bits & kPropNoDraw) && fSpaceTree)
            fSpaceTree->SetLeafFlag(static_cast<int32_t>(s), voSpaceTreeNode::kDisabled, on);
    }
    return *this;
}

// ---- Space tree ----

voSpaceTree* voDrawableSpans::GetSpaceTree() {
    // Built on first need from the spans' current bounds and properties, so callers need not check
    // whether a tree exists.
    if (!fSpaceTree)
        IQuickSpaceTree();
    return fSpaceTree;
}

// Leaves are added in span order. MoveLeaf, SetLeafFlag and SetVisSet are all called with the span
// number as the leaf number, so a tree with another leaf order would move or hide the wrong spans.
void voDrawableSpans::IQuickSpaceTree() {
    voSpaceTreeMaker maker;
    for (const voSpan* span : fSpans)
        maker.AddLeaf(span->fWorldBounds, (span->fProps & voSpan::kPropNoDraw) != 0);
    SetSpaceTree(maker.MakeTree());
}

// Takes over the caller's reference: none is added here, and the next call releases it. After a
// null tree, GetSpaceTree builds a fresh one.
void voDrawableSpans::SetSpaceTree(voSpaceTree* tree) {
    if (fSpaceTree)
        fSpaceTree->UnRef();
    fSpaceTree = tree;
    // The next SetVisSet rebuilds the cache for the new tree.
    fLastVisSet.Clear();
    fLastVisNot.Clear();
}

// ---- Visibility ----

void voDrawableSpans::SetDISpanVisSet(uint32_t index, crKeyedObject* ref, bool on) {
    if (index >= fDIIndices.size() || fDIIndices[index]->IsMatrixOnly())
        return;
    const voVisRegion* region = voVisRegion::ConvertNoRef(ref);
    // A ref that is not a region, or a region with no index yet, has no bit to set and is ignored.
    if (!region || region->GetIndex() < 0)
        return;
    const uint32_t bit = static_cast<uint32_t>(region->GetIndex());
    const bool isNot = region->IsNot();
    const bool replaceNormal = region->ReplaceNormal();
    // The drawable keeps the regions its spans use in these two masks; SetVisSet uses them to
    // ignore changes in regions that do not concern it.
    if (isNot)
        fVisNot.SetBit(bit, on);
    else
        fVisSet.SetBit(bit, on);
    for (uint32_t s : fDIIndices[index]->fIndices) {
        if (s >= fSpans.size())
            continue;
        voSpan* span = fSpans[s];
        if (isNot) {
            span->SetVisNotBit(bit, on);
        } else {
            span->SetVisBit(bit, on);
            // Without this, the span would still overlap a visible set that holds kNormal, and so
            // would show outside its region.
            if (replaceNormal)
                span->SetVisBit(voVisMgr::kNormal, false);
        }
    }
}

void voDrawableSpans::SetVisSet(voVisMgr* visMgr) {
    voSpaceTree* tree = GetSpaceTree();
    // With no manager the tree goes back to working without a cache; fVisCache and the last sets
    // are kept for the next call.
    if (!visMgr) {
        tree->SetCache(nullptr);
        return;
    }
    const crBitVector& visSet = visMgr->GetVisSet();
    const crBitVector& visNot = visMgr->GetVisNot();

    // XOR finds the regions that changed and AND keeps those this drawable uses. Going from {1, 2}
    // to {2, 5} changes {1, 5}: a drawable that uses {2, 5} rebuilds for region 5, while one that
    // uses only {2} keeps its cache.
    gChangedSet = visSet;
    gChangedSet ^= fLastVisSet;
    gChangedSet &= fVisSet;
    gChangedNot = visNot;
    gChangedNot ^= fLastVisNot;
    gChangedNot &= fVisNot;
    // Set before the early return, because an earlier call with no manager may have taken the
    // cache off the tree. That return also leaves the last sets alone, so they still describe the
    // sets the cache was built from.
    tree->SetCache(&fVisCache);
    if (gChangedSet.Empty() && gChangedNot.Empty())
        return;

    fVisCache.Clear();
    const int32_t numNodes = tree->GetNumNodes();
    for (uint32_t i = 0; i < fSpans.size(); ++i) {
        const voSpan* span = fSpans[i];
        // One overlap with the excluded regions hides a span whatever else it belongs to, and a
        // span that shares no region with the visible set is left unmarked.
        if (span->fVisNot.Overlap(visNot) || !span->fVisSet.Overlap(visSet))
            continue;
        // The leaf and every ancestor up to one already marked; a tree read
        // from a page was checked to be a tree, and the walk is bounded all
        // the same.
        int32_t node = static_cast<int32_t>(i);
        for (int32_t steps = 0; node >= 0 && node < numNodes && steps <= numNodes; ++steps) {
            // An earlier span's walk has already marked this node and those above it, so spans
            // under a common parent climb the shared path once.
            if (fVisCache.IsBitSet(static_cast<uint32_t>(node)))
                break;
            fVisCache.SetBit(static_cast<uint32_t>(node));
            node = tree->GetNode(node).fParent;
        }
    }
    fLastVisSet = visSet;
    fLastVisNot = visNot;
}

// ---- Messages ----

bool voDrawableSpans::IHandleRefMsg(voMessage* msg) {
    // MsgReceive has already made sure that this conversion succeeds, so ref is not null.
    voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg);
    const int8_t type = ref->GetType();
    const int32_t which = ref->GetWhich();
    const uint8_t context = ref->GetContext();
    const bool arriving = (context & kArriving) != 0;
    const bool leaving = !arriving && (context & kLeaving) != 0;
    const bool spanOk = which >= 0 && static_cast<size_t>(which) < fSpans.size();

    switch (type) {
    case kMsgMaterial:
        // A slot that does not exist still counts as handled, so the base class does not see the
        // message.
        if (which < 0 || static_cast<size_t>(which) >= fMaterials.size())
            return true;
        if (arriving) {
            fMaterials[which] = IAsMaterial(ref->GetRef());
            // While the lock is held, an arriving material fills its slot but leaves the spans'
            // specular state alone.
            if (!fSettingMatIdxLock) {
                for (voSpan* span : fSpans) {
                    if (span->fMaterialIdx == which)
                        ISetSpecularFromMaterial(span);
                }
            }
        } else if (leaving) {
            // Source spans name the material directly and pass it on to the
            // spans Optimize builds: they let go of it with the slot.
            const crGMaterial* gone =
                fMaterials[which] ? fMaterials[which] : IAsMaterial(ref->GetRef());
            // The slot is emptied, not erased, so the fMaterialIdx of the spans still names the
            // right slots. The old pointer had to be read first, as the source spans are matched
            // against it.
            fMaterials[which] = nullptr;
            for (const auto& geo : fSourceSpans) {
                if (geo && gone && geo->fMaterial == gone)
                    geo->fMaterial = nullptr;
            }
        }
        return true;
    case kMsgFogEnviron:
        if (arriving) {
            if (spanOk)
                fSpans[which]->fFogEnvironment = voFogEnvironment::ConvertNoRef(ref->GetRef());
        } else if (leaving) {
            // Leaving goes by the fog pointer and not by which, so it finds the holder even if the
            // span numbers have changed since the ref was made.
            const voFogEnvironment* fog = voFogEnvironment::ConvertNoRef(ref->GetRef());
            for (size_t s = 0; s < fSpans.size(); ++s) {
                if (fog && fSpans[s]->fFogEnvironment == fog) {
                    fSpans[s]->fFogEnvironment = nullptr;
                    // Its source span would hand the fog back to the span
                    // that Optimize or a refresh builds from it.
                    if (s < fSourceSpans.size() && fSourceSpans[s] &&
                        fSourceSpans[s]->fFogEnviron == fog)
                        fSourceSpans[s]->fFogEnviron = nullptr;
                    // One message lets go of one span's fog: the first that holds it.
                    break;
                }
            }
        }
        return true;
    case kMsgPermaLight:
    case kMsgPermaProj: {
        const bool proj = type == kMsgPermaProj;
        voLightInfo* light = voLightInfo::ConvertNoRef(ref->GetRef());
        // For these two types which is a span number; for the DI types below it is an entry
        // number, and the light goes to each valid span of the entry.
        if (spanOk && light) {
            if (arriving)
                fSpans[which]->AddPermaLight(light, proj);
            else if (leaving)
                fSpans[which]->RemovePermaLight(light, proj);
        }
        return true;
    }
    case kMsgPermaLightDI:
    case kMsgPermaProjDI: {
        const bool proj = type == kMsgPermaProjDI;
        voLightInfo* light = voLightInfo::ConvertNoRef(ref->GetRef());
        if (which < 0 || static_cast<size_t>(which) >= fDIIndices.size() ||
            fDIIndices[which]->IsMatrixOnly() || !light)
            return true;
        for (uint32_t s : fDIIndices[which]->fIndices) {
            if (s >= fSpans.size())
                continue;
            if (arriving)
                fSpans[s]->AddPermaLight(light, proj);
            else if (leaving)
                fSpans[s]->RemovePermaLight(light, proj);
        }
        return true;
    }
    default:
        // False lets MsgReceive pass ref types unknown here on to the base class.
        return false;
    }
}

// Refreshes the world bounds of spans placed by palette matrices, which SetTransform does not
// touch when it moves a matrix-only entry. Each box is the union of the local box placed by two of
// the span's bones.
void voDrawableSpans::IHandleRenderMsg() {
    for (uint32_t i = 0; i < fSpans.size(); ++i) {
        voSpan* span = fSpans[i];
        if (!span->fNumMatrices || (span->fProps & voSpan::kPropNoDraw))
            continue;
        // A palette slot past the palette (a bad record or edit) falls back
        // to the span's own transform.
        auto placeBy = [&](uint16_t bone) -> const crMatrix44& {
            // Bone 0 stands for the span's own transform. With a base of 10, bone 3 reads slot 13;
            // the sum is made in size_t so that it cannot wrap back into the palette.
            const size_t slot = size_t(span->fBaseMatrix) + bone;
            if (bone && slot < fLocalToWorlds.size())
                return fLocalToWorlds[slot];
            return span->fLocalToWorld;
        };
        // A copy, because Transform works in place and the local box is needed unchanged for the
        // second bone.
        crBounds3Ext b = span->fLocalBounds;
        if (b.GetType() == kBoundsNormal)
            b.Transform(&placeBy(span->fMaxBoneIdx));
        span->fWorldBounds = b;
        b = span->fLocalBounds;
        if (b.GetType() == kBoundsNormal)
            b.Transform(&placeBy(span->fPenBoneIdx));
        span->fWorldBounds.Union(&b);
        GetSpaceTree()->MoveLeaf(static_cast<int32_t>(i), span->fWorldBounds);
    }
    // The working copy starts again from the real blending set on each render message, so changes
    // made to it since the last one do not carry over.
    fFakeBlendingSpanVector = fBlendingSpanVector;
}

bool voDrawableSpans::MsgReceive(voMessage* msg) {
    // Ref messages come first, and those IHandleRefMsg declines go straight to the base class
    // without trying the other types.
    if (voGenRefMsg::ConvertNoRef(msg)) {
        if (IHandleRefMsg(msg))
            return true;
        return voDrawable::MsgReceive(msg);
    }
    if (voDeviceRecreateMsg::ConvertNoRef(msg)) {
        // Nothing is rebuilt at once; the next PrepForRender with a pipeline sends the storage
        // again.
        fReadyToRender = false;
        return true;
    }
    if (voRenderMsg::ConvertNoRef(msg)) {
        IHandleRenderMsg();
        return true;
    }
    if (const voDISpansMsg* di = voDISpansMsg::ConvertNoRef(msg)) {
        if (di->fType == voDISpansMsg::kRemovingSpan) {
            // While other entries remain, or the sender allows an empty drawable, only the entry
            // is removed; otherwise the whole drawable is given up.
            if (fDIIndices.size() > 1 || (di->fFlags & voDISpansMsg::kLeaveEmptyDrawable)) {
                if (di->fIndex >= 0)
                    RemoveDISpans(static_cast<uint32_t>(di->fIndex));
            } else if (fSceneNode && GetKey()) {
                // The drawable's last user is gone: the scene node lets go of
                // it, which may delete it here. Nothing of it is touched after.
                const voKey node = fSceneNode;
                // Both keys are copied to locals, since the members could be destroyed during the
                // Release call that uses them.
                const voKey self = GetKey();
                node->Release(self);
            }
        }
        return true;
    }
    if (const voPipeGeoMakeMsg* make = voPipeGeoMakeMsg::ConvertNoRef(msg)) {
        // Cleared first so that PrepForRender sends the storage even if it was sent before. With a
        // null pipeline the flag stays false, and the work is left for a later call.
        fReadyToRender = false;
        PrepForRender(make->Pipeline());
        return true;
    }
    return voDrawable::MsgReceive(msg);
}
