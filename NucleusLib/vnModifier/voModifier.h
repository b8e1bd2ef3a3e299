// Modifiers: synchronised objects that act on scene objects.
//
// A modifier is attached to one or more target scene objects, is evaluated
// (every frame when it registers for evaluation messages, or on demand
// through its targets' Eval), is told its targets' new transforms, and
// receives the messages its targets pass on. Targets are plain pointers: a
// modifier holds no reference on them; the scene object calls AddTarget when
// it takes the modifier and RemoveTarget when it lets it go or is destroyed.
//
// voModifier is the abstract base; voSingleModifier has exactly one target
// slot (the last attached object wins), voMultiModifier a list of targets
// (the same object may be listed twice). The bits of fFlags belong to each
// derived class. All three are abstract: the factory knows them but makes
// none.
//
// Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crMatrix44.h"
#include "vnNetCommon/voSynchedObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class voAudioInterface;
class voCoordinateInterface;
class voObjInterface;
class voSceneObject;

class voModifier : public voSynchedObject {
    VO_CREATABLE(voModifier, voSynchedObject)
public:
    voModifier() = default;

    // One evaluation: the time in seconds, the step since the last, and the
    // dirty bits (0xFFFFFFFF from evaluation messages and from a target's
    // Eval). True when the modifier changed something.
    virtual bool IEval(double secs, float delSecs, uint32_t dirty) = 0;

    // Targets
    virtual size_t GetNumTargets() const = 0;
    virtual voSceneObject* GetTarget(size_t index) const = 0;
    virtual void AddTarget(voSceneObject* so) = 0;
    virtual void RemoveTarget(voSceneObject* so) = 0;

    // A target's new local-to-world and world-to-local; ignored unless a
    // derived class wants it.
    virtual void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
        (void)l2w;
        (void)w2l;
    }

    // An evaluation message runs IEval with dirty 0xFFFFFFFF; everything
    // else goes to the synchronised object.
    bool MsgReceive(voMessage* msg) override;

    // Parts of a target, null when the target or the part is missing.
    voCoordinateInterface* IGetTargetCoordinateInterface(size_t index) const;
    voAudioInterface* IGetTargetAudioInterface(size_t index) const;
    voObjInterface* IGetTargetGenericInterface(size_t index, uint16_t classIdx) const;
};

class voSingleModifier : public voModifier {
    VO_CREATABLE(voSingleModifier, voModifier)
public:
    voSingleModifier() = default;

    // One slot, counted as one target even while empty.
    size_t GetNumTargets() const override { return 1; }
    voSceneObject* GetTarget(size_t index) const override {
        (void)index;
        return fTarget;
    }
    virtual voSceneObject* GetTarget() const { return fTarget; }
    virtual void SetTarget(voSceneObject* so) { fTarget = so; }
    void AddTarget(voSceneObject* so) override { SetTarget(so); }
    // Empties the slot whichever object is named.
    void RemoveTarget(voSceneObject* so) override {
        (void)so;
        fTarget = nullptr;
    }

    // Flag bits of the derived class.
    bool HasFlag(int bit) const { return fFlags.IsBitSet(static_cast<uint32_t>(bit)); }
    void SetFlag(int bit) { fFlags.SetBit(static_cast<uint32_t>(bit)); }
    void ClearFlag(int bit) { fFlags.ClearBit(static_cast<uint32_t>(bit)); }

    // Record: the synchronised-object record, then fFlags (bit-vector form).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    voSceneObject* fTarget = nullptr; // not counted
    crBitVector fFlags;
};

class voMultiModifier : public voModifier {
    VO_CREATABLE(voMultiModifier, voModifier)
public:
    voMultiModifier() = default;

    size_t GetNumTargets() const override { return fTargets.size(); }
    voSceneObject* GetTarget(size_t index) const override {
        return index < fTargets.size() ? fTargets[index] : nullptr;
    }
    // Appends, also an object already listed.
    void AddTarget(voSceneObject* so) override { fTargets.push_back(so); }
    // Removes the first occurrence, if any.
    void RemoveTarget(voSceneObject* so) override;

    // Flag bits of the derived class.
    bool HasFlag(int bit) const { return fFlags.IsBitSet(static_cast<uint32_t>(bit)); }
    void SetFlag(int bit) { fFlags.SetBit(static_cast<uint32_t>(bit)); }

    // Record: the synchronised-object record, then fFlags (bit-vector form).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    std::vector<voSceneObject*> fTargets; // not counted
    crBitVector fFlags;
};
