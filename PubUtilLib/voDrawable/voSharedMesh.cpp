/*
 * Loads, stores and links a shared mesh, with Read and Write keeping one field order: base object,
 * span count, spans, morph set key, flag byte. Read only requests the morph set; MsgReceive fills
 * in the pointer when the reference message arrives.
 */
#include "voDrawable/voSharedMesh.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voMorphDelta.h"
#include "voStatusLog/voStatusLog.h"

namespace {

constexpr uint32_t kMinGeoSpanBytes = 4; // well below any geometry span record

void Refuse(const ST::string& reason) {
    voStatusLog::RefuseRecord("voSharedMesh", reason);
}

} // namespace

voSharedMesh::voSharedMesh() = default;
voSharedMesh::~voSharedMesh() = default;

void voSharedMesh::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);

    fSpans.clear();
    crCheckedReader in(stream);
    uint32_t count = 0;
    // Checked before the resize, so a damaged count cannot force a huge allocation: with 40 bytes
    // left, at most 10 spans pass.
    if (!in.LE32(&count) || !in.Fits(count, kMinGeoSpanBytes)) {
        Refuse("span count larger than the record");
        return;
    }
    fSpans.resize(count);
    for (auto& span : fSpans) {
        span = std::make_unique<voGeometrySpan>();
        if (!span->Read(stream)) {
            // Entries after the damaged one are still null, and Write dereferences each entry, so
            // the whole list goes.
            fSpans.clear();
            Refuse("a geometry span is damaged");
            return;
        }
    }
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, -1),
                         voRefFlags::kActiveRef);
    // Unlike the failures above, a missing flag byte keeps the spans already read.
    if (!in.Byte(&fFlags)) {
        fFlags = 0;
        Refuse("flags missing");
    }
}

void voSharedMesh::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fSpans.size()));
    for (const auto& span : fSpans)
        span->Write(stream);
    mgr->WriteKey(stream, fMorphSet);
    stream->WriteByte(fFlags);
}

bool voSharedMesh::MsgReceive(voMessage* msg) {
    if (auto* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (auto* set = voMorphDataSet::ConvertNoRef(ref->GetRef())) {
            // Contexts are tested as bits. The set is not owned, so the pointer must be dropped
            // when the set goes away.
            if (ref->GetContext() &
                (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace))
                fMorphSet = set;
            else if (ref->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove))
                fMorphSet = nullptr;
            return true;
        }
    }
    return crKeyedObject::MsgReceive(msg);
}

voSharedMeshBCMsg::voSharedMeshBCMsg() {
    SetBCastFlag(kBCastByExactType);
    SetBCastFlag(kLocalPropagate);
}
