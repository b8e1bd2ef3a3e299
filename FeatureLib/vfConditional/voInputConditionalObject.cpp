/*
 * Turns key and control events into a held-down flag: each MsgReceive compares the event's code
 * with the stored one and hands a match to IFollow, which sets or clears bSatisfied. Messages of
 * other types go to the base class. Read and Write both put the base record first and the code
 * after it, and must keep the same order.
 */
#include "vfConditional/voInputConditionalObject.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voMessage/voInputEventMsg.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// Follows one code's down and up events on a condition's flag.
void IFollow(voConditionalObject* cond, bool down, bool* satisfied) {
    // The flag is written only on a change, so a second down event leaves it true and an up event
    // without an earlier down leaves it false.
    if (down && !cond->Satisfied())
        *satisfied = true;
    else if (!down && cond->Satisfied())
        *satisfied = false;
}

} // namespace

// ---- Key press ----

bool voKeyPressConditionalObject::MsgReceive(voMessage* msg) {
    const voKeyEventMsg* key = voKeyEventMsg::ConvertNoRef(msg);
    if (!key)
        return voConditionalObject::MsgReceive(msg);
    if (static_cast<uint32_t>(key->GetKeyCode()) == fKeyEvent)
        IFollow(this, key->GetKeyDown(), &bSatisfied);
    return true;
}

void voKeyPressConditionalObject::Read(crStream* stream, crResMgr* mgr) {
    voConditionalObject::Read(stream, mgr);
    if (!crCheckedReader(stream).LE32(&fKeyEvent))
        voStatusLog::RefuseRecord(ClassName(), "the key code is cut short");
}

void voKeyPressConditionalObject::Write(crStream* stream, crResMgr* mgr) {
    voConditionalObject::Write(stream, mgr);
    stream->WriteLE32(fKeyEvent);
}

// ---- Control event ----

bool voControlEventConditionalObject::MsgReceive(voMessage* msg) {
    const voControlEventMsg* control = voControlEventMsg::ConvertNoRef(msg);
    if (!control)
        return voConditionalObject::MsgReceive(msg);
    // Another control's event leaves the flag alone but is still reported as handled below.
    if (static_cast<uint32_t>(control->GetControlCode()) == fControlEvent)
        IFollow(this, control->ControlActivated(), &bSatisfied);
    return true;
}

void voControlEventConditionalObject::Read(crStream* stream, crResMgr* mgr) {
    voConditionalObject::Read(stream, mgr);
    if (!crCheckedReader(stream).LE32(&fControlEvent))
        voStatusLog::RefuseRecord(ClassName(), "the control code is cut short");
}

void voControlEventConditionalObject::Write(crStream* stream, crResMgr* mgr) {
    voConditionalObject::Write(stream, mgr);
    stream->WriteLE32(fControlEvent);
}
