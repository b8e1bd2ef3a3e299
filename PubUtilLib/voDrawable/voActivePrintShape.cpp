/*
 * Answers each evaluation message with ripple-shape messages naming this shape, and leaves other
 * messages to the base class. Read loads the list of managers that decides between one broadcast
 * and single sends, then registers the shape for evaluation messages; without that registration
 * the dispatcher has no reason to deliver them.
 */
#include "voDrawable/voActivePrintShape.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voTimeMsg.h"
#include "voMessage/voReplaceGeometryMsg.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

bool voActivePrintShape::MsgReceive(voMessage* msg) {
    if (!voEvalMsg::ConvertNoRef(msg))
        return voPrintShape::MsgReceive(msg);
    auto makeMsg = [this] {
        auto* shapeMsg = new voRippleShapeMsg;
        shapeMsg->SetShape(this);
        return shapeMsg;
    };
    if (fDecalMgrs.empty()) {
        voRippleShapeMsg* shapeMsg = makeMsg();
        shapeMsg->SetBCastFlag(voMessage::kBCastByExactType);
        shapeMsg->Send();
        return true;
    }
    for (const voKey& key : fDecalMgrs) {
        voRippleShapeMsg* shapeMsg = makeMsg();
        // Broadcasting is switched off so that the message goes to this key alone.
        shapeMsg->SetBCastFlag(voMessage::kBCastByExactType, false);
        shapeMsg->Send(key);
    }
    return true;
}

void voActivePrintShape::Read(crStream* stream, crResMgr* mgr) {
    voPrintShape::Read(stream, mgr);
    crCheckedReader in(stream);
    uint32_t count = 0;
    // A key record is at least its presence byte.
    if (!in.LE32(&count) || !in.Fits(count, 1)) {
        voStatusLog::RefuseRecord("voActivePrintShape",
                                  "the manager count is larger than the record");
        fDecalMgrs.clear();
        return;
    }
    fDecalMgrs.resize(count);
    for (voKey& key : fDecalMgrs)
        key = mgr->ReadKey(stream);
    if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && GetKey())
        dispatch->RegisterForExactType(voEvalMsg::Index(), GetKey());
}

void voActivePrintShape::Write(crStream* stream, crResMgr* mgr) {
    voPrintShape::Write(stream, mgr);
    // Must mirror Read: the count, then the keys in list order.
    stream->WriteLE32(static_cast<uint32_t>(fDecalMgrs.size()));
    for (const voKey& key : fDecalMgrs)
        mgr->WriteKey(stream, key);
}
