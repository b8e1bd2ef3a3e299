/*
 * Appends the spans of shared meshes to one instance drawable and keeps the mesh list in step with
 * the base class's drawable and entry lists. Adding a mesh stores the entry number the drawable
 * returns in a new slot; removing one finds the slot by pointer, tells the drawable by message,
 * then drops the slot. Both then broadcast the change and inform the owner's morph sequence if the
 * mesh has morph data. The drawable itself is requested in Read and arrives through MsgReceive, so
 * adds before that do nothing.
 */
#include "voDrawable/voInstanceDrawInterface.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voDISpansMsg.h"
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voMorphSequence.h"
#include "voDrawable/voSharedMesh.h"
#include "voMessage/voMatRefMsg.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

void voInstanceDrawInterface::SetSharedMesh(uint32_t slot, voSharedMesh* mesh) {
    ICheckDrawableIndex(slot);
    fMeshes[slot] = mesh;
}

void voInstanceDrawInterface::ICheckDrawableIndex(uint32_t slot) {
    // A list of one asked for slot 3 grows to four, with slots 1 to 3 null. The cast widens slot
    // before 1 is added.
    if (fMeshes.size() <= slot)
        fMeshes.resize(static_cast<size_t>(slot) + 1, nullptr);
    voDrawInterface::ICheckDrawableIndex(slot);
}

void voInstanceDrawInterface::IClearIndex(uint32_t slot) {
    // The message is built while the slot still names its entry, as the number is gone after the
    // removal below. Without a drawable or its key nobody is told, but the slot is dropped all the
    // same.
    if (voDrawableSpans::ConvertNoRef(GetDrawable(slot)) && fDrawable && fDrawable->GetKey()) {
        auto* msg = new voDISpansMsg(fDrawable->GetKey(), voDISpansMsg::kRemovingSpan,
                                     static_cast<int32_t>(GetDrawableMeshIndex(slot)),
                                     voDISpansMsg::kLeaveEmptyDrawable);
        msg->SetSender(GetKey());
        msg->Send();
    }
    IRemoveDrawableSlot(slot);
    if (slot < fMeshes.size())
        fMeshes.erase(fMeshes.begin() + slot);
}

void voInstanceDrawInterface::AddSharedMesh(voSharedMesh* mesh, crGMaterial* material,
                                            bool addToFront, int lod, bool partialSort) {
    if (!fDrawable || !mesh)
        return;
    std::vector<voGeometrySpan*> spans;
    spans.reserve(mesh->fSpans.size());
    for (const auto& span : mesh->fSpans) {
        // Material and sort flag go onto the mesh's own spans before the drawable copies them. The
        // flag is also cleared explicitly, since the same mesh may have been added earlier with
        // partial sorting.
        span->fMaterial = material;
        if (partialSort)
            span->fProps |= voGeometrySpan::kPartialSort;
        else
            span->fProps &= ~static_cast<uint32_t>(voGeometrySpan::kPartialSort);
        spans.push_back(span.get());
    }
    // The mesh keeps its spans as the pristine source that morphing resets
    // from; the drawable copies them.
    const uint32_t entry =
        fDrawable->AppendDISpans(spans, voDrawable::kAllIndices, false, true, addToFront, lod);

    // The count before the append is the new slot's number: with two drawables held, the mesh
    // takes slot 2.
    const auto slot = static_cast<uint32_t>(GetNumDrawables());
    ISetDrawable(slot, fDrawable);
    ICheckDrawableIndex(slot);
    ISetDrawableIndex(slot, entry);
    SetSharedMesh(slot, mesh);

    // A disabled interface hands its state on to the entry that has just been made.
    if (GetProperty(kDisable))
        fDrawable->SetNativeProperty(entry, voDrawable::kPropNoDraw, true);

    // The slot is complete by now, which matters because the sequence's AddSharedMesh looks it up
    // at once.
    IBroadcast(mesh, true);
    if (mesh->fMorphSet) {
        if (voMorphSequence* seq = voMorphSequence::FindOn(GetOwner()))
            seq->AddSharedMesh(mesh);
    }
}

void voInstanceDrawInterface::RemoveSharedMesh(voSharedMesh* mesh) {
    const int32_t slot = GetSharedMeshIndex(mesh);
    if (slot < 0)
        return;
    IClearIndex(static_cast<uint32_t>(slot));
    IBroadcast(mesh, false);
    if (mesh->fMorphSet) {
        if (voMorphSequence* seq = voMorphSequence::FindOn(GetOwner()))
            seq->RemoveSharedMesh(mesh);
    }
}

int32_t voInstanceDrawInterface::GetSharedMeshIndex(const voSharedMesh* mesh) const {
    // Empty slots hold null, so a search for null could return one of them as a match.
    if (!mesh)
        return -1;
    auto it = std::find(fMeshes.begin(), fMeshes.end(), mesh);
    return it == fMeshes.end() ? -1 : static_cast<int32_t>(it - fMeshes.begin());
}

void voInstanceDrawInterface::IBroadcast(voSharedMesh* mesh, bool adding) {
    auto* msg = new voSharedMeshBCMsg;
    msg->SetSender(GetKey());
    msg->fDraw = fDrawable;
    msg->fMesh = mesh;
    msg->fIsAdding = adding;
    msg->Send();
}

void voInstanceDrawInterface::ReleaseData() {
    fMeshes.clear();
    voDrawInterface::ReleaseData();
}

bool voInstanceDrawInterface::MsgReceive(voMessage* msg) {
    if (auto* swap = voSwapSpansRefMsg::ConvertNoRef(msg)) {
        if (swap->GetContext() &
            (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace))
            fDrawable = voDrawableSpans::ConvertNoRef(swap->GetRef());
        else if (swap->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove))
            fDrawable = nullptr;
        return true;
    }
    return voDrawInterface::MsgReceive(msg);
}

void voInstanceDrawInterface::Read(crStream* stream, crResMgr* mgr) {
    voDrawInterface::Read(stream, mgr);
    crCheckedReader in(stream);
    // Without the id the stream position means nothing, so the drawable's key is not read either.
    if (!in.LE32(&fTargetID)) {
        fTargetID = kNoTarget;
        voStatusLog::RefuseRecord("voInstanceDrawInterface", "target id missing");
        return;
    }
    mgr->ReadKeyNotifyMe(stream, new voSwapSpansRefMsg(GetKey(), voRefMsg::kOnCreate, -1, -1),
                         voRefFlags::kActiveRef);
}

void voInstanceDrawInterface::Write(crStream* stream, crResMgr* mgr) {
    voDrawInterface::Write(stream, mgr);
    stream->WriteLE32(fTargetID);
    mgr->WriteKey(stream, fDrawable);
}
