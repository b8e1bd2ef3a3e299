/*
 * Converts morph weights to and from a state record, one entry per shared mesh plus one under a
 * nil key for the sequence's own layers. Saving packs each two-delta layer into a byte; restoring
 * unpacks it and hands the weights back through SetWeight, which also takes weights for meshes
 * still to attach. The sequence is looked up on the target for each operation, so nothing is
 * cached here between calls.
 */
#include "voDrawable/voMorphSequenceSDLMod.h"

#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable/voMorphSequence.h"
#include "voDrawable/voSharedMesh.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"

#include <vector>

// Only adds bits; the caller's flags pass through unchanged for non-avatars.
uint32_t voMorphSequenceSDLMod::IApplyModFlags(uint32_t sendFlags) {
    if (fIsAvatar)
        sendFlags |= voSynchedObject::kDontPersistOnServer | voSynchedObject::kIsAvatarState;
    return sendFlags;
}

// Null when the target carries no morph sequence; both state operations then return without
// touching anything.
voMorphSequence* voMorphSequenceSDLMod::ISequence() const {
    return voMorphSequence::FindOn(GetTarget());
}

void voMorphSequenceSDLMod::IPutCurrentStateIn(voStateDataRecord* dst) {
    voMorphSequence* seq = ISequence();
    voSDStateVariable* morphs = dst ? dst->FindSDVar("morphs") : nullptr;
    if (!seq || !morphs)
        return;
    std::vector<voKey> keys;
    for (const voSharedMeshInfo& m : seq->GetSharedMeshes()) {
        if (!(m.fMesh->fFlags & voSharedMesh::kDontSaveMorphState))
            keys.push_back(m.fMeshKey);
    }
    // The nil key stands for the own layers here and in every sequence call below, so they share
    // the meshes' path.
    if (seq->GetNumLayers() > 0)
        keys.push_back(voKey());
    if (morphs->GetCount() != static_cast<int>(keys.size()))
        morphs->Alloc(static_cast<int>(keys.size()));

    for (size_t i = 0; i < keys.size(); ++i) {
        voStateDataRecord* rec = morphs->GetStateDataRecord(static_cast<int>(i));
        voSimpleStateVariable* mesh = rec ? rec->FindVar("mesh") : nullptr;
        voSimpleStateVariable* weights = rec ? rec->FindVar("weights") : nullptr;
        if (!mesh || !weights)
            continue;
        mesh->Set(keys[i]);
        const uint32_t n = seq->GetNumLayers(keys[i]);
        if (weights->GetCount() != static_cast<int>(n))
            weights->Alloc(static_cast<int>(n));
        for (uint32_t j = 0; j < n; ++j) {
            if (seq->GetNumDeltas(j, keys[i]) != 2)
                continue;
            const float w0 = seq->GetWeight(j, 0, keys[i]);
            const float w1 = seq->GetWeight(j, 1, keys[i]);
            // Maps the difference from -1..1 onto 0..255, truncating: weights 0.5 and 0 give 1.5 *
            // 127.5 = 191.25, stored as 191. Weights 0.8 and 0.3 give about the same byte, since
            // only the difference is kept.
            const auto value = static_cast<int>((1.f + w0 - w1) * 255.f * 0.5f);
            weights->Set(static_cast<uint8_t>(value & 0xFF), static_cast<int>(j));
        }
    }
}

void voMorphSequenceSDLMod::ISetCurrentStateFrom(const voStateDataRecord* src) {
    if (!src || !src->GetDescriptor() || src->GetDescriptor()->GetName() != "MorphSequence")
        return;
    voMorphSequence* seq = ISequence();
    voSDStateVariable* morphs = src->FindSDVar("morphs");
    if (!seq || !morphs)
        return;
    for (int i = 0; i < morphs->GetCount(); ++i) {
        const voStateDataRecord* rec = morphs->GetStateDataRecord(i);
        voSimpleStateVariable* meshVar = rec ? rec->FindVar("mesh") : nullptr;
        voSimpleStateVariable* weights = rec ? rec->FindVar("weights") : nullptr;
        if (!meshVar || !weights)
            continue;
        voKey key;
        meshVar->Get(&key);
        if (key) {
            // The key comes from the record, so its class is checked before a reference is
            // requested for it as a shared mesh.
            if (key->GetUoid().GetClassType() != voSharedMesh::Index())
                continue;
            // Only meshes the object's instance draw interface holds are
            // taken; a record naming any other mesh cannot attach it.
            if (!seq->HoldsInstancedMesh(key))
                continue;
            // Passive, so the reference does not keep the mesh alive; the notice goes to the
            // sequence, not to this modifier.
            if (crResMgr* mgr = crgResMgr::ResMgr())
                mgr->AddViaNotify(key, new voGenRefMsg(seq->GetKey(), voRefMsg::kOnCreate, -1, -1),
                                  voRefFlags::kPassiveRef);
        }
        for (int layer = weights->GetCount() - 1; layer >= 0; --layer) {
            uint8_t b = 0;
            if (!weights->Get(&b, layer))
                continue;
            // Reverses the packing: 191 gives 382 / 255 - 1, about 0.498, so delta 0 gets 0.498
            // and delta 1 gets 0. A negative result goes to delta 1 with its sign dropped.
            const float v = static_cast<float>(b + b) / 255.f - 1.f;
            const float w1 = v < 0.f ? -v : 0.f;
            const float w0 = v < 0.f ? 0.f : v;
            const auto l = static_cast<uint32_t>(layer);
            // A layer that is not a pair of opposite targets was never
            // written; leave it as it is. (A mesh not attached yet is
            // checked when its weights are taken over.)
            if ((!key || seq->IsAttached(key)) && seq->GetNumDeltas(l, key) != 2)
                continue;
            // Both deltas are set, even the zero one, so an earlier weight on the opposite side is
            // cleared.
            seq->SetWeight(l, 1, w1, key);
            seq->SetWeight(l, 0, w0, key);
        }
    }
}
