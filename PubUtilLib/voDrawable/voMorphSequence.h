// voMorphSequence: blends morph targets into the vertex data of its target.
//
// Without shared meshes it applies its own layers to every span of its
// target's drawables. With shared meshes (instanced through an instance draw
// interface) it keeps one set of weights per attached mesh and applies the
// layers of each mesh's data set to the spans the mesh occupies. Weight
// changes only mark the sequence dirty; the vertex work is done once, on
// the next render message, after which the sequence stops listening.
//
// Weights set for a mesh that is not attached yet wait in a pending state
// and are taken over when it attaches. Layer and delta indices, wherever
// they come from, are checked before a weight is stored.
//
// Main thread only.
#pragma once

#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"

#include <cstdint>
#include <vector>

class voDrawable;
class voMorphArray;
class voSceneObject;
class voSharedMesh;

struct voMorphArrayWeights {
    std::vector<float> fDeltaWeights;
};

struct voSharedMeshInfo {
    voSharedMesh* fMesh = nullptr; // not owned
    // Taken when attached: meshes of an unloading page may go before their
    // notices reach the sequence, so finding and detaching never look
    // through fMesh.
    voKey fMeshKey;
    bool fGlobalLayer0 = false;
    std::vector<int32_t> fCurrIdx; // span indices in fCurrDraw, one per mesh span
    voDrawable* fCurrDraw = nullptr;
    std::vector<voMorphArrayWeights> fArrayWeights; // one per layer
};

struct voMorphState {
    voKey fSharedMeshKey;
    std::vector<voMorphArrayWeights> fArrayWeights;
};

struct voMorphTarget {
    uint16_t fLayer = 0;
    uint16_t fDelta = 0;
    float fWeight = 0.f;
};

class voMorphSequence : public voSingleModifier {
    VO_CREATABLE(voMorphSequence, voSingleModifier)
public:
    enum {
        kDirty = 0x1,
        kHaveSnap = 0x2,
        kHaveShared = 0x4,
        kDirtyIndices = 0x8,
    };

    voMorphSequence();
    ~voMorphSequence() override;

    // A mesh key of an attached mesh chooses its data set; any other key
    // (nil included) the own layers. Out-of-range indices give 0.
    uint32_t GetNumLayers(const voKey& meshKey = voKey()) const;
    uint32_t GetNumDeltas(uint32_t layer, const voKey& meshKey = voKey()) const;
    float GetWeight(uint32_t layer, uint32_t delta, const voKey& meshKey = voKey()) const;
    void SetWeight(uint32_t layer, uint32_t delta, float weight, const voKey& meshKey = voKey());

    bool IsAttached(const voKey& meshKey) const { return IFindShared(meshKey) >= 0; }
    // Whether the target's instance draw interface holds the mesh of key.
    bool HoldsInstancedMesh(const voKey& meshKey) const;

    void AddSharedMesh(voSharedMesh* mesh);
    void RemoveSharedMesh(voSharedMesh* mesh);

    // The object's first morph sequence, then those of its coordinate
    // children, depth first.
    static void FindMorphMods(const voSceneObject* so, std::vector<voMorphSequence*>& out);
    // The first modifier of so that is a morph sequence, or null.
    static voMorphSequence* FindOn(const voSceneObject* so);

    voSingleModifier* GetSDLMod() const { return fMorphSDLMod; }

    // Inspection.
    uint32_t GetMorphFlags() const { return fMorphFlags; }
    const std::vector<voSharedMeshInfo>& GetSharedMeshes() const { return fSharedMeshes; }
    const std::vector<voMorphState>& GetPendingStates() const { return fPendingStates; }
    const std::vector<voMorphTarget>& GetPendingTargets() const { return fTargets; }
    int8_t GetGlobalLayerRef() const { return fGlobalLayerRef; }
    std::vector<voMorphArray>& GetMorphs() { return fMorphs; }

    void AddTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;
    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

    // Record: the single-modifier record, u32 layer count and each layer,
    // u32 mesh count and each mesh's key reference.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    int32_t IFindShared(const voKey& meshKey) const;
    void IMarkDirty();
    void IStopRendering();
    void ICopyGlobalLayer(size_t mesh);
    void IFindIndices(size_t mesh);
    void IRender();
    void IApplyShared(size_t mesh);
    void IApplyOwn();
    // Lets go of a state modifier that no object lists any more.
    static void IReleaseSDLMod(voSingleModifier*& mod);

    uint32_t fMorphFlags = 0;
    std::vector<voMorphArray> fMorphs;
    std::vector<voSharedMeshInfo> fSharedMeshes;
    std::vector<voMorphState> fPendingStates;
    voSingleModifier* fMorphSDLMod = nullptr;   // owned (counted)
    voSingleModifier* fRetiredSDLMod = nullptr; // owned (counted); see RemoveTarget
    int8_t fGlobalLayerRef = -1;
    std::vector<voMorphTarget> fTargets;
};
