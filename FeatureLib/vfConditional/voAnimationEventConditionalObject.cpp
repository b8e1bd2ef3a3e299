/*
 * Any voEventCallbackMsg sets bSatisfied, which then holds until Reset; unlike the activator
 * conditions, this one makes no trigger request itself.
 */
#include "vfConditional/voAnimationEventConditionalObject.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "voStatusLog/voStatusLog.h"

bool voAnimationEventConditionalObject::MsgReceive(voMessage* msg) {
    if (voEventCallbackMsg::ConvertNoRef(msg)) {
        bSatisfied = true;
        return true;
    }
    return voConditionalObject::MsgReceive(msg);
}

void voAnimationEventConditionalObject::Read(crStream* stream, crResMgr* mgr) {
    voConditionalObject::Read(stream, mgr);
    crCheckedReader in(stream);
    // Even an absent key takes one byte, so with nothing left there is no key to read. Returning
    // here keeps the target and event kind as they were.
    if (in.Left() < 1) {
        voStatusLog::RefuseRecord(ClassName(), "the target is cut short");
        return;
    }
    fTarget = mgr->ReadKey(stream);
    if (!in.LE32(&fAction))
        voStatusLog::RefuseRecord(ClassName(), "the event kind is cut short");
}

void voAnimationEventConditionalObject::Write(crStream* stream, crResMgr* mgr) {
    voConditionalObject::Write(stream, mgr);
    mgr->WriteKey(stream, fTarget);
    stream->WriteLE32(fAction);
}
