// voArmatureModBase: the animation master of an avatar, with its stack of
// brains, its meshes by level of detail and the named reasons that hold its
// drawing and physics off.
//
// Each frame only the top brain is applied; a brain that answers false is
// popped and released, and the one below resumes. One mesh scene object per
// level of detail (index 0 the most detailed) is shown by camera distance,
// and the bone channel modifiers listed per level are switched with it.
// Drawing (or physics) is on exactly while no disable reason is set; each
// owner adds and removes only its own reason.
//
// The armature owns its capsule controller and its per-level bone lists, and
// holds references on its mesh keys. The stack holds one reference on each
// brain: released when the evaluation pops the brain, when the armature is
// detached, and for an armature that goes without ever being detached;
// PopBrain itself never releases one. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/voKey.h"
#include "voAnimation/voAGMasterMod.h"

#include <cstdint>
#include <memory>
#include <vector>

class voArmatureBrain;
class voDrawable;
class voMatrixDifferenceApp;
class voPhysicalControllerCore;

using voBrainStack = std::vector<voArmatureBrain*>;

class voArmatureModBase : public voAGMasterMod {
    VO_CREATABLE(voArmatureModBase, voAGMasterMod)
public:
    // Bits of fDisabledDraw and fDisabledPhysics.
    enum {
        kDisableReasonUnknown = 1,
        kDisableReasonRelRegion = 2,
        kDisableReasonLinking = 4,
        kDisableReasonQSA = 8,
        kDisableReasonVehicle = 16,
        kDisableReasonGenericBrain = 32,
        kDisableReasonKinematic = 64,
    };
    // Bits of fWaitFlags: work still to do before the armature is final.
    enum {
        kNeedMesh = 1,
        kNeedPhysics = 2,
        kNeedAudio = 4,
        kNeedCamera = 8,
        kNeedSpawn = 16,
        kNeedApplicator = 32,
        kNeedBrainActivation = 64,
    };

    voArmatureModBase();
    ~voArmatureModBase() override;

    // The lowest level of detail that distance may choose; set by others.
    inline static int32_t fMinLOD = 0;

    // The camera's position, asked once per evaluation for the level of
    // detail. The camera library installs its source (this library sits
    // below it); without one the level of detail is left alone.
    using CameraPositionFn = bool (*)(crPoint3& position);
    static void SetCameraPositionSource(CameraPositionFn source) { fCameraPosition = source; }

    // Brain stack
    virtual void PushBrain(voArmatureBrain* brain);
    virtual void PopBrain();
    // Pops the current brain and lets it go at the start of the next
    // evaluation (or when the armature goes): a brain's own task may pop
    // it while the brain is still running that task.
    void PopAndRetireBrain();
    voArmatureBrain* GetCurrentBrain() const { return fBrains.empty() ? nullptr : fBrains.back(); }
    size_t GetBrainCount() const { return fBrains.size(); }
    voArmatureBrain* GetBrain(size_t i) const { return i < fBrains.size() ? fBrains[i] : nullptr; }
    // The first brain from the bottom of exactly that class index.
    voArmatureBrain* FindBrainByClass(uint16_t classIndex) const;
    // The bottom brain when brain is on the stack above it; else null.
    voArmatureBrain* GetNextBrain(voArmatureBrain* brain) const;

    // Meshes and level of detail
    size_t GetNumMeshes() const { return fMeshKeys.size(); }
    const voKey& GetMeshKey(size_t i) const { return fMeshKeys[i]; }
    const std::vector<voKey>* GetBoneList(size_t i) const {
        return i < fUnusedBones.size() ? fUnusedBones[i].get() : nullptr;
    }
    // Appends a mesh level with its bone channel modifiers.
    void AddMesh(const voKey& mesh, std::vector<voKey> bones = {});
    int32_t GetCurrentLOD() const { return fCurLOD; }
    void SetLOD(int32_t level);
    voDrawable* FindDrawable() const;

    // Drawing and physics
    void EnableDrawing(bool enable, uint16_t reason);
    void EnablePhysics(bool enable, uint16_t reason);
    // Kinematic: the root animation alone moves the avatar (the root
    // animator on) and the controller is off for kDisableReasonKinematic;
    // leaving it turns the root animator off and the controller back on
    // only when no other reason holds it.
    void EnablePhysicsKinematic(bool kinematic);
    bool IsDrawEnabled() const { return fDisabledDraw == 0; }
    bool IsPhysicsEnabled() const { return fDisabledPhysics == 0; }
    uint16_t GetDisabledDraw() const { return fDisabledDraw; }
    uint16_t GetDisabledPhysics() const { return fDisabledPhysics; }
    // Shows or hides the object and everything below it.
    void EnableDrawingTree(voSceneObject* so, bool enable);
    virtual void ISetTransparentDrawOrder(bool transparent);

    // The capsule controller; the armature owns what it is given.
    voPhysicalControllerCore* GetController() const { return fController.get(); }
    void SetController(std::unique_ptr<voPhysicalControllerCore> controller);
    voMatrixDifferenceApp* GetRootAnimator() const { return fRootAnimator; }

    // Finalising
    bool IsFinal() const { return fWaitFlags == 0; }
    uint16_t GetWaitFlags() const { return fWaitFlags; }
    void ClearWaitFlags(uint16_t flags) { fWaitFlags &= static_cast<uint16_t>(~flags); }
    // True when the capsule controller (for the base: one that something
    // gave it) is ready; the base makes none, so without one it stays
    // unfinal.
    virtual bool ValidatePhysics();
    // True once every mesh level is loaded; each loaded level is shown when
    // it is the current one and hidden otherwise.
    virtual bool ValidateMesh();
    // Brains go with the age when they answer so and stand on top.
    virtual bool LeaveAge();

    // Modifier
    bool IEval(double time, float elapsed, uint32_t dirty) override;
    // An attached armature evaluates every frame, playing clips or not.
    void IRegForEval(bool on) override;
    void AddTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;
    bool MsgReceive(voMessage* msg) override;

    // Record: the master's record, then u32 mesh count with per mesh the key,
    // u32 bone count and the bone keys, then u32 brain count and the brains
    // as creatables, bottom first.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    // One finalisation attempt per frame while wait flags remain.
    virtual void IFinalize();
    virtual void ICustomizeApplicator();
    // Suspends each brain below the next and activates it, bottom first.
    void IActivateBrains();
    // The armature's own evaluation without finalising: the top brain, then
    // the level of detail.
    void IEvalBrainsAndLOD(double time, float elapsed);
    // Pops the top brain and releases it (evaluation and detaching).
    void IPopAndReleaseBrain();
    void IReleaseRetiredBrains();

    // Reading the mesh and bone lists shared by the base and LOD records;
    // false for a refused record.
    bool IReadMeshes(crStream* stream, crResMgr* mgr);
    void IWriteMeshes(crStream* stream, crResMgr* mgr);
    // Reads the brain count and brains; false for a refused record.
    bool IReadBrains(crStream* stream, crResMgr* mgr);
    void IWriteBrains(crStream* stream, crResMgr* mgr);
    void IReleaseMeshes();

    uint16_t fWaitFlags = kNeedMesh | kNeedPhysics | kNeedApplicator | kNeedBrainActivation;
    int32_t fCurLOD = -1; // -1: no level chosen since drawing was last switched on
    std::unique_ptr<voPhysicalControllerCore> fController;
    std::vector<voKey> fMeshKeys;                   // one per level of detail, 0 the most detailed
    voBrainStack fBrains;                           // bottom first; the last is current
    std::vector<voArmatureBrain*> fRetiredBrains;   // popped, one reference each, let go next pass
    voMatrixDifferenceApp* fRootAnimator = nullptr; // held by the root channel modifier
    // Per mesh level, the keys of the channel modifiers the level switches.
    std::vector<std::unique_ptr<std::vector<voKey>>> fUnusedBones;
    uint16_t fDisabledPhysics = 0;
    uint16_t fDisabledDraw = 0;

private:
    // Adds so and every descendant as receivers; the walk is bounded so
    // that a damaged hierarchy cannot loop.
    static void IAddressToDescendants(voMessage* msg, voSceneObject* so, int depth);

    inline static CameraPositionFn fCameraPosition = nullptr;
};
