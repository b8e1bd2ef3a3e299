/*
 * Links scene objects into a transform tree and carries each move down it. Page references, attach
 * requests, warps and corrections enter through MsgReceive, which changes the child list or the
 * local-to-parent pair and leaves the object dirty. World matrices stay as they were until
 * ITransformChanged walks down from the root, from a flush or from a warp, recomputing a parent
 * before its children. So a world transform given between two walks is converted with the parent
 * matrices of the last walk. Every new link goes through ISetChild, which asks ICanHang first, and
 * the upward loops rely on that to end.
 */
#include "vnSceneObject/voCoordinateInterface.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "vnModifier/voModifier.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voDispatchBase.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

// The state description that a moved object marks dirty.
constexpr const char* kPhysicalState = "Physical";

void RefuseLoop(const voSceneObject* child) {
    voStatusLog::RefuseRecord("voCoordinateInterface",
                              ST::format("{} would become its own ancestor",
                                         child ? child->GetKeyName() : ST::string("(none)")));
}

// Marks the objects one walk below a child has reached: a page may list an
// object under two parents, and a walk that went down both would visit
// what lies below it twice for every such fork.
uint32_t gWalkMark = 0;

} // namespace

voCoordinateInterface::~voCoordinateInterface() {
    // A parent keeps only the owner's pointer; without an owner there is
    // nothing of this object in its list to remove.
    if (fParent && fOwner)
        fParent->IRemoveChild(fOwner);
    // Goes from last to first because each removal shifts the entries behind it. The index is
    // tested again since letting one child go may have shortened the list by more than one entry.
    for (size_t i = fChildren.size(); i-- > 0;) {
        if (i < fChildren.size())
            IRemoveChild(i);
    }
}

voCoordinateInterface* voCoordinateInterface::ICoordOf(voSceneObject* obj) {
    return obj ? obj->GetVolatileCoordinateInterface() : nullptr;
}

voCoordinateInterface* voCoordinateInterface::IGetRoot() {
    voCoordinateInterface* root = this;
    while (root->fParent)
        root = root->fParent;
    return root;
}

// ---------------------------------------------------------------------------
// Hierarchy

void voCoordinateInterface::ISetParent(voCoordinateInterface* parent) {
    // The parent is stored first so that IDirtyTransform climbs to the new root and registers that
    // one. With a null parent this object is its own root, and it keeps the net group it had.
    fParent = parent;
    if (parent)
        ISetNetGroupRecur(parent->GetNetGroup());
    IDirtyTransform();
    fReason |= kReasonUnknown;
}

bool voCoordinateInterface::ICanHang(voSceneObject* child,
                                     const voCoordinateInterface* childCI) const {
    if (!childCI)
        return true;
    // Up from here: the child met on the way would close the hierarchy into
    // a loop, which every walk would then follow for ever. No link that
    // passes the depth bound is made, so this walk ends within it.
    size_t above = 0;
    // Counts this interface as 1 and each ancestor as one more, so under a root above ends at 1.
    for (const voCoordinateInterface* ci = this; ci; ci = ci->GetParent(), ++above) {
        if (ci == childCI) {
            RefuseLoop(child);
            return false;
        }
    }
    // Down from the child: the levels its subtree adds, each object once.
    const uint32_t mark = ++gWalkMark;
    size_t deepest = 0;
    // The child itself counts as level 1, so a lone child under a root gives 1 + 1 = 2. The loop
    // stops as soon as the sum passes kMaxDepth, because the answer is then known. A new mark
    // value for each walk spares clearing the old marks.
    std::vector<std::pair<const voCoordinateInterface*, size_t>> todo{{childCI, 1}};
    while (!todo.empty() && above + deepest <= kMaxDepth) {
        const auto [ci, level] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, level);
        for (size_t i = 0; i < ci->GetNumChildren(); ++i) {
            const voCoordinateInterface* below = ci->GetChild(i);
            if (below && below->fWalkMark != mark) {
                below->fWalkMark = mark;
                todo.emplace_back(below, level + 1);
            }
        }
    }
    if (above + deepest > kMaxDepth) {
        voStatusLog::RefuseRecord("voCoordinateInterface",
                                  ST::format("{} would hang more than {} levels below its root",
                                             child ? child->GetKeyName() : ST::string("(none)"),
                                             kMaxDepth));
        return false;
    }
    return true;
}

void voCoordinateInterface::ISetChild(voSceneObject* child, int position) {
    voCoordinateInterface* childCI = ICoordOf(child);
    // Tested before either side is changed, so a refused link leaves both the child's parent and
    // this list untouched. A child without a coordinate interface passes the test and is listed,
    // but has no parent pointer to set.
    if (!ICanHang(child, childCI))
        return;
    if (childCI)
        childCI->ISetParent(this);

    if (position < 0) {
        fChildren.push_back(child);
    } else {
        // A position past the end fills the gap with nulls: position 3 in a list of one entry
        // makes it four long, with entries 1 and 2 null until their own children arrive. Hence
        // every loop over the list must accept null.
        const size_t pos = static_cast<size_t>(position);
        if (pos >= fChildren.size())
            fChildren.resize(pos + 1, nullptr);
        fChildren[pos] = child;
    }

    // A child that updates in the normal phase pulls every ancestor into it.
    if (!childCI || !childCI->GetProperty(kDelayedTransformEval)) {
        // Needed because ITransformChanged, when it checks for delay, turns back at a delayed
        // object. One delayed ancestor would keep this child from being reached in the normal
        // phase.
        for (voCoordinateInterface* ci = this; ci; ci = ci->fParent)
            ci->SetProperty(kDelayedTransformEval, false);
    }
}

void voCoordinateInterface::IAddChild(voSceneObject* child) {
    ISetChild(child, -1);
}

void voCoordinateInterface::IRemoveChild(voSceneObject* child) {
    // Removes the first matching entry, and does nothing when the object is not listed.
    auto it = std::find(fChildren.begin(), fChildren.end(), child);
    if (it != fChildren.end())
        IRemoveChild(static_cast<size_t>(it - fChildren.begin()));
}

void voCoordinateInterface::IRemoveChild(size_t index) {
    if (index >= fChildren.size())
        return;
    // Clearing the parent also registers the child as the root of its own hierarchy. Its
    // local-to-parent pair is unchanged and now counts as its world transform, so a caller that
    // wants it to stay in place must warp it afterwards.
    if (voCoordinateInterface* childCI = ICoordOf(fChildren[index]))
        childCI->ISetParent(nullptr);
    // Look again: letting go of the parent may have touched the list.
    if (index < fChildren.size())
        fChildren.erase(fChildren.begin() + static_cast<std::ptrdiff_t>(index));
}

void voCoordinateInterface::IAttachChild(voSceneObject* child, uint8_t flags) {
    voCoordinateInterface* childCI = ICoordOf(child);
    if (!childCI || childCI->fParent == this)
        return;
    // Refused before the child leaves its old parent.
    if (!ICanHang(child, childCI))
        return;

    // Copied by value before any link changes, because the warp at the end needs the place the
    // child had under its old parent.
    const crMatrix44 l2w = childCI->GetLocalToWorld();
    const crMatrix44 w2l = childCI->GetWorldToLocal();

    if (childCI->fParent)
        childCI->fParent->IDetachChild(child, flags | kAboutToAttach);

    // Only the root of a hierarchy is registered for transform messages.
    if (childCI->fOwner && childCI->fOwner->GetKey()) {
        // Comes after the detach, since letting go of the old parent may have just registered the
        // child as a root. From here on the root above this interface receives the message for it.
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->UnRegisterForExactType(voTransformMsg::Index(), childCI->fOwner->GetKey());
    }

    IAddChild(child);

    // Must follow IAddChild, as the warp converts through the parent the child has at that moment.
    // With plain translations, a child at world x = 12 under a parent at x = 10 gets local x = 2.
    if (flags & kMaintainWorldPosition)
        childCI->WarpToWorld(l2w, w2l);
}

void voCoordinateInterface::IDetachChild(voSceneObject* child, uint8_t flags) {
    if (!child)
        return;
    voCoordinateInterface* childCI = ICoordOf(child);
    crMatrix44 l2w;
    crMatrix44 w2l;
    if (childCI) {
        l2w = childCI->GetLocalToWorld();
        w2l = childCI->GetWorldToLocal();
    }

    if (child->GetKey()) {
        // Both this interface's key and its owner's key give up their reference to the child,
        // since either may be the one that holds it.
        if (GetKey())
            GetKey()->Release(child->GetKey());
        if (fOwner && fOwner->GetKey())
            fOwner->GetKey()->Release(child->GetKey());
    }

    IRemoveChild(child);

    if (childCI && (flags & kMaintainWorldPosition))
        childCI->WarpToWorld(l2w, w2l);

    // A child that was not delayed may have been the only one keeping this object in the normal
    // phase, so the choice is made again once it has left the list.
    if (!childCI || !childCI->GetProperty(kDelayedTransformEval))
        IUpdateDelayProp();
}

void voCoordinateInterface::IUpdateDelayProp() {
    if (!GetProperty(kCanEverDelayTransform))
        return;
    // One child in the normal phase is enough to keep this object there. Null entries and children
    // without a coordinate interface do not count, so an empty list leads to delayed.
    for (voSceneObject* child : fChildren) {
        voCoordinateInterface* childCI = ICoordOf(child);
        if (childCI && !childCI->GetProperty(kDelayedTransformEval))
            return;
    }
    SetProperty(kDelayedTransformEval, true);
    // The parent checks all its own children in turn, and the climb ends at the first ancestor
    // that has a normal child or may never be delayed.
    if (fParent && fParent->GetProperty(kCanEverDelayTransform))
        fParent->IUpdateDelayProp();
}

void voCoordinateInterface::ISetNetGroupRecur(const voNetGroupId& netGroup) {
    std::vector<voCoordinateInterface*> todo{this};
    while (!todo.empty()) {
        voCoordinateInterface* ci = todo.back();
        todo.pop_back();
        voSceneObject* owner = ci->fOwner;
        // Skipping here also leaves out everything below this object, because its children are
        // pushed only after the group has been set.
        if (!owner || (owner->GetSynchFlags() & kHasConstantNetGroup))
            continue;
        // Already in the group: so is what lies below it, and an attach
        // costs only what it adds, however deep the hierarchy it joins.
        const voNetGroupId& held = owner->GetNetGroup();
        if (held == netGroup && held.GetFlags() == netGroup.GetFlags())
            continue;
        // Stored directly: the scene object's own SetNetGroup would come back here.
        owner->voSynchedObject::SetNetGroup(netGroup);
        // Pushed from last to first so that the first child is taken off the stack next.
        for (size_t i = ci->fChildren.size(); i-- > 0;) {
            if (voCoordinateInterface* childCI = ICoordOf(ci->fChildren[i]))
                todo.push_back(childCI);
        }
    }
}

void voCoordinateInterface::ISetSceneNode(const voKey& node) {
    for (size_t i = 0; i < fChildren.size(); ++i) {
        if (voSceneObject* child = fChildren[i])
            child->SetSceneNode(node);
    }
}

void voCoordinateInterface::ISetOwner(voSceneObject* owner) {
    voObjInterface::ISetOwner(owner);
    // A change made while there was no owner, or an owner without a key, could only set the dirty
    // bit. Doing it again here gives the registration a key to use.
    IDirtyTransform();
    fReason |= kReasonUnknown;
}

// ---------------------------------------------------------------------------
// Transforms

void voCoordinateInterface::IDirtyTransform() {
    fState |= kTransformDirty;

    // Only this object gets the dirty bit, yet the message goes to the root, whose walk down finds
    // it. The phase is chosen by this object's own delay property, not the root's.
    voCoordinateInterface* root = IGetRoot();
    if (!root->fOwner || !root->fOwner->GetKey())
        return;
    const bool delayed =
        GetProperty(kDelayedTransformEval) || fTransformPhase == kTransformPhaseDelayed;
    if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
        dispatch->RegisterForExactType(delayed ? voDelayedTransformMsg::Index()
                                               : voTransformMsg::Index(),
                                       root->fOwner->GetKey());
    }
}

void voCoordinateInterface::SetLocalToParent(const crMatrix44& l2p, const crMatrix44& p2l) {
    fLocalToParent = l2p;
    fParentToLocal = p2l;
    fReason |= kReasonUnknown;
    IDirtyTransform();
}

void voCoordinateInterface::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    // The parent's world-to-local turns the world matrix into a local one, and the second product
    // is its inverse. Both arguments must already be inverses of each other, as neither is checked
    // or computed here.
    if (fParent)
        SetLocalToParent(fParent->GetWorldToLocal() * l2w, w2l * fParent->GetLocalToWorld());
    else
        SetLocalToParent(l2w, w2l);
}

void voCoordinateInterface::SetTransformPhysical(const crMatrix44& l2w, const crMatrix44& w2l) {
    // SetTransform adds kReasonUnknown, which must not stay. From 0 the reason becomes 0x1 and is
    // then stored as 0x2, which IPushMatrices takes as physics alone. If 0x1 was already pending
    // the result is 0x3, and the simulation is told.
    const uint16_t before = fReason;
    SetTransform(l2w, w2l);
    fReason = static_cast<uint16_t>(before | kReasonPhysics);
}

void voCoordinateInterface::MultTransformLocal(const crMatrix44& move, const crMatrix44& invMove) {
    // The move is applied in the parent's space, after local-to-parent. The inverse of a product
    // reverses its order, so invMove goes on the right.
    fLocalToParent = move * fLocalToParent;
    fParentToLocal = fParentToLocal * invMove;
    fReason |= kReasonUnknown;
    IDirtyTransform();
}

void voCoordinateInterface::WarpToLocal(const crMatrix44& l2p, const crMatrix44& p2l) {
    SetLocalToParent(l2p, p2l);
    if (fOwner)
        fOwner->DirtySynchState(ST::string(kPhysicalState), 0);
}

void voCoordinateInterface::WarpToWorld(const crMatrix44& l2w, const crMatrix44& w2l) {
    if (fParent)
        WarpToLocal(fParent->GetWorldToLocal() * l2w, w2l * fParent->GetLocalToWorld());
    else
        WarpToLocal(l2w, w2l);
}

void voCoordinateInterface::FlushTransform(bool fromRoot) {
    voCoordinateInterface* target = fromRoot ? IGetRoot() : this;
    // Without the delay check, so delayed subtrees are brought up to date too. Starting at this
    // object instead of the root uses the parent's stored world matrices, even if an ancestor is
    // still dirty.
    target->ITransformChanged(false, 0, false);
}

void voCoordinateInterface::IRecalcTransforms() {
    if (fParent) {
        // Reads the parent's stored matrices, so the parent must have been recomputed first. The
        // walk in ITransformChanged keeps that order.
        fLocalToWorld = crMatrix44::IMatrixMul34(fParent->fLocalToWorld, fLocalToParent);
        fWorldToLocal = crMatrix44::IMatrixMul34(fParentToLocal, fParent->fWorldToLocal);
    } else {
        fLocalToWorld = fLocalToParent;
        fWorldToLocal = fParentToLocal;
    }
}

void voCoordinateInterface::IPushMatrices() {
    voSceneObject* so = fOwner;
    if (!so)
        return;
    // Copies: a part's reaction may move this object again.
    const crMatrix44 l2w = fLocalToWorld;
    const crMatrix44 w2l = fWorldToLocal;

    if (voDrawInterface* draw = so->GetVolatileDrawInterface())
        draw->SetTransform(l2w, w2l);

    if (voSimulationInterface* sim = so->GetVolatileSimulationInterface()) {
        // A change that came from physics alone is not sent back to it.
        if (voCoordinateInterface* ci = so->GetVolatileCoordinateInterface()) {
            // The test is for equality, not for the bit: 0x3 means something besides physics also
            // moved the object, and the simulation must hear of it. The reasons are cleared only
            // in this branch, after they have been used.
            if (ci->fReason != kReasonPhysics)
                sim->SetTransform(l2w, w2l);
            ci->fReason = 0;
        }
    }

    if (voAudioInterface* audio = so->GetVolatileAudioInterface())
        audio->SetTransform(l2w, w2l);

    for (size_t i = 0; i < so->GetNumGenerics(); ++i) {
        if (voObjInterface* generic = so->GetGeneric(i))
            generic->SetTransform(l2w, w2l);
    }
    for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
        if (voModifier* mod = so->GetModifier(i))
            mod->SetTransform(l2w, w2l);
    }
}

void voCoordinateInterface::ITransformChanged(bool force, uint16_t reasons, bool checkForDelay) {
    fReason |= reasons;
    // Taken before IPushMatrices can clear fReason, so that the children still learn why their
    // parent moved. A child with 0x2 under a parent with 0x1 ends at 0x3, and its simulation
    // interface gets the new place.
    const uint16_t passOn = fReason;

    if (checkForDelay && GetProperty(kDelayedTransformEval)) {
        // This subtree waits for the delayed transform message.
        if (!force)
            return;
        // The parent moved, so this object follows at once, but its children are not visited.
        // Marking it dirty again makes the delayed walk recompute it and force the whole subtree.
        // If it stayed clean, that walk would pass over children that still hold old world
        // matrices.
        IRecalcTransforms();
        IPushMatrices();
        fState &= ~kTransformDirty;
        IDirtyTransform(); // visited once more in the delayed phase
        return;
    }

    // A clean object still visits its children, since a dirty one may lie deeper. Once an object
    // is recomputed, everything below it is forced, because each world matrix is built on the one
    // above.
    bool childForce = false;
    if ((fState & kTransformDirty) || force) {
        IRecalcTransforms();
        IPushMatrices();
        fState &= ~kTransformDirty;
        childForce = true;
    }

    // The size is read again at each step, so a list that changes during a child's visit is not
    // read past its end.
    for (size_t i = 0; i < fChildren.size(); ++i) {
        if (voCoordinateInterface* childCI = ICoordOf(fChildren[i]))
            childCI->ITransformChanged(childForce, passOn, checkForDelay);
    }
}

// ---------------------------------------------------------------------------
// Queries

crPoint3 voCoordinateInterface::GetWorldPos() const {
    // The translation is in the fourth column. It is the position of the last recompute, not of a
    // move still waiting.
    return crPoint3(fLocalToWorld.fMap[0][3], fLocalToWorld.fMap[1][3], fLocalToWorld.fMap[2][3]);
}

voCoordinateInterface* voCoordinateInterface::GetChild(size_t index) const {
    return ICoordOf(GetChildObject(index));
}

// ---------------------------------------------------------------------------
// Messages

bool voCoordinateInterface::MsgReceive(voMessage* msg) {
    if (const voWarpMsg* warp = voWarpMsg::ConvertNoRef(msg)) {
        crMatrix44 inverse;
        // The message carries only local-to-world, so the inverse is worked out here. With the
        // flush flag the walk starts at this object; otherwise the new place waits for the next
        // transform message.
        warp->GetTransform().GetInverse(&inverse);
        WarpToWorld(warp->GetTransform(), inverse);
        if (warp->GetWarpFlags() & voWarpMsg::kFlushTransform)
            ITransformChanged(false, kReasonUnknown, false);
        return true;
    }

    if (const voIntRefMsg* ref = voIntRefMsg::ConvertNoRef(msg)) {
        if (ref->GetType() != voIntRefMsg::kChildObject && ref->GetType() != voIntRefMsg::kChild)
            return voObjInterface::MsgReceive(msg);

        voSceneObject* child = nullptr;
        if (ref->GetType() == voIntRefMsg::kChildObject) {
            child = voSceneObject::ConvertNoRef(ref->GetRef());
        } else if (voCoordinateInterface* childCI =
                       voCoordinateInterface::ConvertNoRef(ref->GetRef())) {
            child = childCI->GetOwner();
        }
        // A reference that leads to no scene object still counts as handled, and the list stays as
        // it is.
        if (!child)
            return true;

        const uint8_t context = ref->GetContext();
        const uint8_t keepFlags = kMaintainWorldPosition | kMaintainSceneNode;
        // Created or replaced children keep their local-to-parent pair, so they are placed
        // relative to this object. Requests and removals instead keep the child where it stands in
        // the world. The first matching bit decides.
        if (context & (voRefMsg::kOnCreate | voRefMsg::kOnReplace))
            ISetChild(child, ref->GetWhich());
        else if (context & voRefMsg::kOnDestroy)
            IRemoveChild(child);
        else if (context & voRefMsg::kOnRequest)
            IAttachChild(child, keepFlags);
        else if (context & voRefMsg::kOnRemove)
            IDetachChild(child, keepFlags);
        return true;
    }

    if (const voCorrectionMsg* correction = voCorrectionMsg::ConvertNoRef(msg)) {
        // Set as a physics change, so that a correction with no other reason pending is not sent
        // back to the simulation interface.
        SetTransformPhysical(correction->GetLocalToWorld(), correction->GetWorldToLocal());
        if (correction->GetDirtySynch() && fOwner)
            fOwner->DirtySynchState(ST::string(kPhysicalState), 0);
        return true;
    }

    return voObjInterface::MsgReceive(msg);
}

// ---------------------------------------------------------------------------
// Record

void voCoordinateInterface::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadInterface(stream, mgr))
        return;

    fLocalToParent.Read(stream);
    fParentToLocal.Read(stream);
    fLocalToWorld.Read(stream);
    fWorldToLocal.Read(stream);

    // The count is checked before the loop, so a damaged one cannot start a huge run of reads. On
    // refusal the four matrices are already in place and no child is requested.
    const uint32_t count = stream->ReadLE32();
    // Every key reference takes at least its presence byte.
    if (!crCheckedReader(stream).Fits(count, 1)) {
        voStatusLog::RefuseRecord(
            ClassName(),
            ST::format("child count {} exceeds the {} bytes left", count, stream->GetSizeLeft()));
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Passive: a parent does not keep its children loaded.
        mgr->ReadKeyNotifyMe(
            stream, new voIntRefMsg(GetKey(), voRefMsg::kOnCreate, -1, voIntRefMsg::kChildObject),
            voRefFlags::kPassiveRef);
    }
}

void voCoordinateInterface::Write(crStream* stream, crResMgr* mgr) {
    voObjInterface::Write(stream, mgr);

    fLocalToParent.Write(stream);
    fParentToLocal.Write(stream);
    fLocalToWorld.Write(stream);
    fWorldToLocal.Write(stream);

    // Null entries are counted and written as well, so the count agrees with the number of
    // references that follow.
    stream->WriteLE32(static_cast<uint32_t>(fChildren.size()));
    for (voSceneObject* child : fChildren)
        mgr->WriteKey(stream, child);
}
