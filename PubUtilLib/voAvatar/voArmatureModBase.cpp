/*
 * Runs an avatar's per-frame work: once the setup tracked in the wait flags is finished, each pass
 * applies the top brain and then picks a mesh level from the camera distance. The brain stack, the
 * mesh list and the two masks of disable reasons are the state that the evaluation, messages,
 * attaching and record code share. Reading a record fills meshes and brains before there is a
 * target, so activating those brains waits for a finalising pass. Brains leave the stack through
 * one pop routine, and its callers decide whether the stack's reference is dropped at once, kept
 * for the next pass or left to them.
 */
#include "voAvatar/voArmatureModBase.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voEnableMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voAGModifier.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voArmatureBrain.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voDrawable.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voInstanceDrawInterface.h"
#include "voNestedCreatable.h"
#include "voStatusLog/voStatusLog.h"

namespace {
// Deeper than any avatar's scene hierarchy; a damaged one stops here.
constexpr int kMaxTreeDepth = 256;
// Squared camera distances of the level-of-detail steps (50 and 100 units).
constexpr float kLOD1DistSq = 2500.f;
constexpr float kLOD2DistSq = 10000.f;
} // namespace

voArmatureModBase::voArmatureModBase() = default;

voArmatureModBase::~voArmatureModBase() {
    // Detaching releases the brains of an attached armature; these are the
    // brains of one that never was (read from a record and dropped), which
    // nothing else would release. They were never activated, or were
    // deactivated with the detach, so they are only let go.
    for (voArmatureBrain* brain : fBrains) {
        if (brain)
            brain->UnRef();
    }
    fBrains.clear();
    IReleaseRetiredBrains();
    IReleaseMeshes();
}

// Takes ownership; a controller held before is destroyed by the assignment, so pointers obtained
// from GetController must not be kept across this call.
void voArmatureModBase::SetController(std::unique_ptr<voPhysicalControllerCore> controller) {
    fController = std::move(controller);
}

// ---- Brain stack ---------------------------------------------------------------

void voArmatureModBase::PushBrain(voArmatureBrain* brain) {
    // The old top is suspended before the new brain is activated, so two brains are not both
    // running. Null entries are tolerated on the stack, which is why each use checks for one.
    if (!fBrains.empty() && fBrains.back())
        fBrains.back()->Suspend();
    fBrains.push_back(brain);
    // Without a target there is nothing to activate on; a brain pushed then is activated by
    // IActivateBrains once a target exists.
    if (brain && GetTarget(0))
        brain->Activate(this);
    DirtySynchState("Avatar", 0);
}

// Leaves the popped brain's reference untouched, so a caller that wants it released must take the
// pointer before popping, as the two wrappers below do.
void voArmatureModBase::PopBrain() {
    if (!fBrains.empty()) {
        if (voArmatureBrain* top = fBrains.back())
            top->Deactivate();
        fBrains.pop_back();
        // The brain beneath resumes only after the old top has been deactivated and removed, so
        // GetCurrentBrain already returns the resuming brain during Resume.
        if (!fBrains.empty() && fBrains.back())
            fBrains.back()->Resume();
    }
    DirtySynchState("Avatar", 0);
}

void voArmatureModBase::PopAndRetireBrain() {
    voArmatureBrain* top = fBrains.empty() ? nullptr : fBrains.back();
    PopBrain();
    // The stack's reference moves to this list unchanged; the brain stays valid until
    // IReleaseRetiredBrains runs.
    if (top)
        fRetiredBrains.push_back(top);
}

void voArmatureModBase::IReleaseRetiredBrains() {
    if (fRetiredBrains.empty()) // every frame, and almost always so
        return;
    std::vector<voArmatureBrain*> retired;
    // The list is emptied into a local first: if letting a brain go retires another one, that one
    // is appended to the member and not to the vector being walked, and it waits for the next
    // call.
    retired.swap(fRetiredBrains);
    for (voArmatureBrain* brain : retired)
        brain->UnRef();
}

void voArmatureModBase::IPopAndReleaseBrain() {
    voArmatureBrain* top = fBrains.empty() ? nullptr : fBrains.back();
    PopBrain();
    // The release comes last because PopBrain still calls Deactivate on this brain.
    if (top)
        top->UnRef();
}

voArmatureBrain* voArmatureModBase::FindBrainByClass(uint16_t classIndex) const {
    for (voArmatureBrain* brain : fBrains) {
        // The class index must match exactly, so a brain of a derived class is not found under its
        // base's index.
        if (brain && brain->ClassIndex() == classIndex)
            return brain;
    }
    return nullptr;
}

voArmatureBrain* voArmatureModBase::GetNextBrain(voArmatureBrain* brain) const {
    // Starts at 1, so asking about the bottom brain itself gives null, as does a brain that is not
    // on the stack.
    for (size_t i = 1; i < fBrains.size(); ++i) {
        if (fBrains[i] == brain)
            return fBrains[0];
    }
    return nullptr;
}

void voArmatureModBase::IActivateBrains() {
    // Replays what a series of pushes would have done with a target present. With brains A, B and
    // C the order is A activated, A suspended, B activated, B suspended, C activated, which leaves
    // only the top one running.
    for (size_t i = 0; i < fBrains.size(); ++i) {
        if (i > 0 && fBrains[i - 1])
            fBrains[i - 1]->Suspend();
        if (fBrains[i])
            fBrains[i]->Activate(this);
    }
}

bool voArmatureModBase::ValidateMesh() {
    if (!(fWaitFlags & kNeedMesh))
        return true;
    // Cleared up front and set again by the first level that is not loaded, so an armature without
    // meshes counts as valid.
    fWaitFlags &= static_cast<uint16_t>(~kNeedMesh);
    for (size_t i = 0; i < fMeshKeys.size(); ++i) {
        voSceneObject* mesh = voSceneObject::FromLoadedKey(fMeshKeys[i]);
        if (!mesh) {
            // The levels before it are already shown or hidden.
            fWaitFlags |= kNeedMesh;
            break;
        }
        // While fCurLOD is still -1 no index matches and every loaded level is hidden; the first
        // SetLOD then shows one.
        EnableDrawingTree(mesh, static_cast<int32_t>(i) == fCurLOD);
    }
    return !(fWaitFlags & kNeedMesh);
}

bool voArmatureModBase::ValidatePhysics() {
    if (!GetTarget(0))
        return false;
    // With no controller the answer depends on the flag alone: false while physics is still
    // awaited, true once something has cleared kNeedPhysics.
    if (!fController)
        return !(fWaitFlags & kNeedPhysics);
    // The unknown reason ends here, but other reasons stay in force: a mask of 5 (unknown and
    // linking) becomes 4, and the controller is readied yet stays disabled.
    fDisabledPhysics &= static_cast<uint16_t>(~kDisableReasonUnknown);
    fController->Enable(fDisabledPhysics == 0);
    fWaitFlags &= static_cast<uint16_t>(~kNeedPhysics);
    return true;
}

bool voArmatureModBase::LeaveAge() {
    // From the top down; a brain that wants to go and stands on top leaves.
    for (size_t i = fBrains.size(); i-- > 0;) {
        // Each brain is asked, but only the current top may go. If brain 2 agrees, brain 1
        // declines and brain 0 agrees, only brain 2 is popped, since brain 0 then has brain 1
        // above it. Counting down keeps the index valid as the stack shrinks.
        voArmatureBrain* brain = fBrains[i];
        if (brain && brain->LeaveAge() && i == fBrains.size() - 1)
            IPopAndReleaseBrain();
    }
    return true;
}

// ---- Evaluation ----------------------------------------------------------------

void voArmatureModBase::IFinalize() {
    // Every step runs each pass; one that fails keeps its flag for the next.
    if (fWaitFlags & kNeedMesh)
        ValidateMesh();
    if (fWaitFlags & kNeedPhysics)
        ValidatePhysics();
    if (fWaitFlags & kNeedApplicator)
        ICustomizeApplicator();
    // Runs last, so the mesh, physics and applicator steps have each had a try in this pass before
    // brains are activated. They may still be pending, as activation waits only for a target.
    if ((fWaitFlags & kNeedBrainActivation) && GetTarget(0)) {
        IActivateBrains();
        fWaitFlags &= static_cast<uint16_t>(~kNeedBrainActivation);
    }
}

void voArmatureModBase::IEvalBrainsAndLOD(double time, float elapsed) {
    voArmatureBrain* top = fBrains.empty() ? nullptr : fBrains.back();
    // A finished brain is popped here, and the one beneath is resumed at once but first applied in
    // the next pass.
    if (top && !top->Apply(time, elapsed))
        IPopAndReleaseBrain();

    // SetLOD switches a mesh on, so choosing a level while a reason holds drawing off would show
    // the avatar again.
    if (fDisabledDraw != 0)
        return;
    voSceneObject* target = GetTarget(0);
    crPoint3 camera;
    if (!target || !fCameraPosition || !fCameraPosition(camera))
        return;
    const crVector3 d = crPoint3(target->GetLocalToWorld().GetTranslate()) - camera;
    const float distSq = d.MagnitudeSquared();
    // Distances are compared squared, which spares a square root. At 60 units the square is 3600,
    // between 2500 and 10000, so level 1 is chosen, or fMinLOD if that is higher. From 100 units
    // on the level is 2 whatever fMinLOD says.
    int32_t level = 2;
    if (distSq < kLOD1DistSq)
        level = std::max(fMinLOD, 0);
    else if (distSq < kLOD2DistSq)
        level = std::max(fMinLOD, 1);
    SetLOD(level);
}

bool voArmatureModBase::IEval(double time, float elapsed, uint32_t) {
    // Retired objects are let go before any brain is applied, when no brain task started by this
    // evaluation can still be running.
    IReleaseRetiredConverters();
    IReleaseRetiredBrains();
    // Until the flags are clear, no brain is applied and no level chosen; the pass that clears the
    // last one also ends here, so normal evaluation starts a frame later.
    if (!IsFinal()) {
        IFinalize();
        return true;
    }
    IEvalBrainsAndLOD(time, elapsed);
    return true;
}

void voArmatureModBase::SetLOD(int32_t level) {
    const int32_t n = static_cast<int32_t>(fMeshKeys.size());
    if (n == 0)
        return;
    // Out-of-range levels fall back to the coarsest mesh: with two meshes, a request for level 2
    // gives level 1.
    if (level >= n || level < 0)
        level = n - 1;
    // The evaluation calls this each frame, so an unchanged level must return before messages are
    // sent to whole object trees.
    if (level == fCurLOD)
        return;

    // With no current level on record, any mesh may be visible, so the others are all hidden;
    // otherwise only the previous level needs hiding.
    if (fCurLOD == -1) {
        for (int32_t i = 0; i < n; ++i) {
            if (i != level)
                EnableDrawingTree(voSceneObject::FromLoadedKey(fMeshKeys[i]), false);
        }
    } else if (fCurLOD < n) {
        EnableDrawingTree(voSceneObject::FromLoadedKey(fMeshKeys[fCurLOD]), false);
    }
    fCurLOD = level;
    EnableDrawingTree(voSceneObject::FromLoadedKey(fMeshKeys[level]), true);

    // The bones of the coarser levels run; those of the drawn and finer ones
    // are switched off.
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(fUnusedBones.size()); ++i) {
        // With three levels and level 1 chosen, the modifiers in lists 0 and 1 are disabled and
        // those in list 2 enabled. Keys not loaded now are skipped.
        if (!fUnusedBones[i])
            continue;
        for (const voKey& key : *fUnusedBones[i]) {
            crKeyedObject* obj = key ? key->ObjectIsLoaded() : nullptr;
            if (voAGModifier* mod = voAGModifier::ConvertNoRef(obj))
                mod->Enable(level < i);
        }
    }
}

// ---- Drawing and physics ---------------------------------------------------------

void voArmatureModBase::EnableDrawing(bool enable, uint16_t reason) {
    const bool wasOn = fDisabledDraw == 0;
    if (enable)
        fDisabledDraw &= static_cast<uint16_t>(~reason);
    else
        fDisabledDraw |= reason;
    // Removing one reason is not enough while another remains: with 4 and 32 set, clearing 4
    // leaves 32 and drawing stays off. Messages go out only when the overall state changes.
    const bool isOn = enable && fDisabledDraw == 0;
    if (isOn == wasOn)
        return;
    for (const voKey& key : fMeshKeys)
        EnableDrawingTree(voSceneObject::FromLoadedKey(key), isOn);
    if (isOn)
        fCurLOD = -1; // the next evaluation hides all levels but one again
}

void voArmatureModBase::EnablePhysics(bool enable, uint16_t reason) {
    if (enable)
        fDisabledPhysics &= static_cast<uint16_t>(~reason);
    else
        fDisabledPhysics |= reason;
    // The controller is told on each call, even if the state is unchanged. Without one the mask is
    // still kept, and ValidatePhysics applies it later.
    if (fController)
        fController->Enable(enable && fDisabledPhysics == 0);
}

void voArmatureModBase::EnablePhysicsKinematic(bool kinematic) {
    // Null until ICustomizeApplicator has found or made the animator; the physics reason below is
    // recorded either way.
    if (fRootAnimator)
        fRootAnimator->Enable(kinematic);
    EnablePhysics(!kinematic, kDisableReasonKinematic);
}

void voArmatureModBase::IAddressToDescendants(voMessage* msg, voSceneObject* so, int depth) {
    if (!so || depth > kMaxTreeDepth)
        return;
    msg->AddReceiver(so->GetKey());
    const voCoordinateInterface* ci = so->GetCoordinateInterface();
    if (!ci)
        return;
    // Children hang off coordinate interfaces, not scene objects, so the walk goes through each
    // child's owner; an object without a coordinate interface is a leaf.
    for (size_t i = 0; i < ci->GetNumChildren(); ++i) {
        if (voCoordinateInterface* child = ci->GetChild(i))
            IAddressToDescendants(msg, child->GetOwner(), depth + 1);
    }
}

void voArmatureModBase::EnableDrawingTree(voSceneObject* so, bool enable) {
    if (!so)
        return;
    // One message carries the whole tree as receivers, limited to the drawable part, so other
    // parts of the objects are not addressed.
    auto* msg = new voEnableMsg(enable ? voEnableMsg::kEnable : voEnableMsg::kDisable,
                                voEnableMsg::kDrawable);
    IAddressToDescendants(msg, so, 0);
    msg->Send();
}

voDrawable* voArmatureModBase::FindDrawable() const {
    if (fMeshKeys.empty())
        return nullptr;
    // Only the most detailed mesh is consulted, so the result is null while that one is not
    // loaded, even if coarser levels are.
    voSceneObject* so = voSceneObject::FromLoadedKey(fMeshKeys[0]);
    if (!so)
        return nullptr;
    const voDrawInterface* di = so->GetDrawInterface();
    if (!di)
        return nullptr;
    if (di->GetNumDrawables() > 0 && di->GetDrawable(0))
        return di->GetDrawable(0);
    // An instanced mesh may have no entry in the ordinary drawable list, so its instance drawable
    // is the fallback.
    if (auto* idi = voInstanceDrawInterface::ConvertNoRef(const_cast<voDrawInterface*>(di)))
        return idi->GetInstanceDrawable();
    return nullptr;
}

void voArmatureModBase::ISetTransparentDrawOrder(bool transparent) {
    (void)transparent; // the drawing order lives on the full avatar's fOpaque
    voDrawableSpans* spans = voDrawableSpans::ConvertNoRef(FindDrawable());
    if (!spans)
        return;
    spans->SetNativeProperty(voDrawable::kPropPartialSort, true);
    spans->SetNativeProperty(voDrawable::kPropSortAsOne, true);
    if (transparent) {
        spans->SetNativeProperty(voDrawable::kPropSortSpans, true);
        spans->SetRenderLevel(voRenderLevel(voRenderLevel::kBlendRendMajorLevel, 0));
    } else {
        spans->SetNativeProperty(voDrawable::kPropSortSpans, false);
        spans->SetRenderLevel(
            voRenderLevel(voRenderLevel::kOpaqueMajorLevel, voRenderLevel::kAvatarRendMinorLevel));
    }
}

// ---- Applicators ----------------------------------------------------------------

void voArmatureModBase::ICustomizeApplicator() {
    voSceneObject* target = GetTarget(0);
    if (!target)
        return;
    voAGModifier* root = nullptr;
    for (size_t i = 0; i < target->GetNumModifiers() && !root; ++i) {
        voModifier* mod = target->GetModifier(i);
        // Compares the exact class, so modifiers of derived classes are passed over; the first
        // match ends the loop.
        if (mod && mod->ClassIndex() == voAGModifier::Index())
            root = static_cast<voAGModifier*>(mod);
    }
    if (!root)
        return; // tried again next frame
    voAGApplicator* app = root->GetApplicator(kAGPinTransform);
    // An applicator of the right kind already on the pin transform is reused with its enabled
    // state as it stands.
    if (auto* diff = voMatrixDifferenceApp::ConvertNoRef(app)) {
        fRootAnimator = diff;
    } else {
        auto* made = new voMatrixDifferenceApp();
        fRootAnimator = made;
        root->SetApplicator(made);
        // A newly made animator starts disabled, so root animation does not move the avatar until
        // EnablePhysicsKinematic turns it on.
        made->Enable(false);
    }
    fWaitFlags &= static_cast<uint16_t>(~kNeedApplicator);
}

// ---- Modifier ------------------------------------------------------------------

void voArmatureModBase::IRegForEval(bool on) {
    // A request to stop is overridden while a target is attached, because brains and level of
    // detail need the pass even when no clip plays.
    voAGMasterMod::IRegForEval(on || GetTarget(0) != nullptr);
}

void voArmatureModBase::AddTarget(voSceneObject* so) {
    voAGMasterMod::AddTarget(so);
    IRegForEval(true);
}

void voArmatureModBase::RemoveTarget(voSceneObject* so) {
    // From the top down, each brain is deactivated and released.
    while (!fBrains.empty())
        IPopAndReleaseBrain();
    // Brains popped this frame may still hold animation instances, which
    // the master frees below.
    IReleaseRetiredBrains();
    voAGMasterMod::RemoveTarget(so);
    // Calls the master's version directly, since the override above could turn a stop into a
    // start.
    voAGMasterMod::IRegForEval(false);
}

bool voArmatureModBase::MsgReceive(voMessage* msg) {
    // The current brain sees messages first, and answering true keeps them from the master;
    // suspended brains are not offered them.
    if (voArmatureBrain* top = GetCurrentBrain()) {
        if (top->MsgReceive(msg))
            return true;
    }
    return voAGMasterMod::MsgReceive(msg);
}

// ---- Record --------------------------------------------------------------------

void voArmatureModBase::AddMesh(const voKey& mesh, std::vector<voKey> bones) {
    // Both vectors grow together, so index i names the same level in each; SetLOD and IWriteMeshes
    // rely on that.
    fMeshKeys.push_back(mesh);
    fUnusedBones.push_back(std::make_unique<std::vector<voKey>>(std::move(bones)));
}

void voArmatureModBase::IReleaseMeshes() {
    fMeshKeys.clear();
    fUnusedBones.clear();
}

bool voArmatureModBase::IReadMeshes(crStream* stream, crResMgr* mgr) {
    crCheckedReader in(stream);
    uint32_t count = 0;
    // A mesh takes at least its key's presence byte and its bone count.
    if (!in.LE32(&count) || !in.Fits(count, 5)) {
        voStatusLog::RefuseRecord(ClassName(), "mesh count longer than the record");
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        voKey mesh = mgr->ReadKey(stream);
        uint32_t boneCount = 0;
        // Checked before the reserve below, so a damaged count cannot ask for a huge allocation.
        // Meshes added before a refusal stay in the list.
        if (!in.LE32(&boneCount) || !in.Fits(boneCount, 1)) {
            voStatusLog::RefuseRecord(ClassName(), "bone count longer than the record");
            return false;
        }
        std::vector<voKey> bones;
        bones.reserve(boneCount);
        for (uint32_t b = 0; b < boneCount; ++b)
            bones.push_back(mgr->ReadKey(stream));
        AddMesh(mesh, std::move(bones));
    }
    return true;
}

void voArmatureModBase::IWriteMeshes(crStream* stream, crResMgr* mgr) {
    stream->WriteLE32(static_cast<uint32_t>(fMeshKeys.size()));
    for (size_t i = 0; i < fMeshKeys.size(); ++i) {
        mgr->WriteKey(stream, fMeshKeys[i]);
        const std::vector<voKey>* bones = GetBoneList(i);
        // A level without a list is written with count 0 and reads back as an empty list.
        stream->WriteLE32(bones ? static_cast<uint32_t>(bones->size()) : 0);
        if (bones) {
            for (const voKey& bone : *bones)
                mgr->WriteKey(stream, bone);
        }
    }
}

bool voArmatureModBase::IReadBrains(crStream* stream, crResMgr* mgr) {
    crCheckedReader in(stream);
    uint32_t count = 0;
    // A brain takes at least its class index.
    if (!in.LE32(&count) || !in.Fits(count, 2)) {
        voStatusLog::RefuseRecord(ClassName(), "brain count longer than the record");
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        voCreatable* cre = nullptr;
        if (!voReadNestedCreatableAs(stream, mgr, ClassName(), voArmatureBrain::Index(), &cre))
            return false;
        // Pushed, not activated: the armature has no target yet.
        if (cre)
            PushBrain(static_cast<voArmatureBrain*>(cre));
    }
    return true;
}

void voArmatureModBase::IWriteBrains(crStream* stream, crResMgr* mgr) {
    // Null entries are left out of both the count and the loop below; the two must agree or a
    // reader would lose its place in the record.
    uint32_t count = 0;
    for (voArmatureBrain* brain : fBrains)
        count += brain ? 1 : 0;
    stream->WriteLE32(count);
    for (voArmatureBrain* brain : fBrains) {
        if (brain)
            mgr->WriteCreatable(stream, brain);
    }
}

void voArmatureModBase::Read(crStream* stream, crResMgr* mgr) {
    voAGMasterMod::Read(stream, mgr);
    // After refused meshes the stream no longer stands at the brain count, so brains are not read.
    if (IReadMeshes(stream, mgr))
        IReadBrains(stream, mgr);
}

void voArmatureModBase::Write(crStream* stream, crResMgr* mgr) {
    voAGMasterMod::Write(stream, mgr);
    IWriteMeshes(stream, mgr);
    IWriteBrains(stream, mgr);
}
