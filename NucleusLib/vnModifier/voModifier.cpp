/*
 * Turns evaluation messages into IEval calls, looks up parts of a target, and streams the modifier
 * records. The message path and the lookups sit in the base and reach a target through the virtual
 * GetTarget, so they serve the one-slot and the list kind alike. Both kinds write the
 * synchronised-object part before the flags, and reading must keep that order.
 */
#include "vnModifier/voModifier.h"

#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

// A flag vector longer than the record is refused with a log line; the
// vector is left empty.
void IReadFlags(const char* className, crStream* stream, crBitVector& flags) {
    if (!flags.Read(stream))
        voStatusLog::RefuseRecord(className, "flag bit vector longer than the record");
}

} // namespace

bool voModifier::MsgReceive(voMessage* msg) {
    if (const voEvalMsg* eval = voEvalMsg::ConvertNoRef(msg)) {
        // IEval's result is dropped: the message counts as handled even when the modifier changed
        // nothing.
        IEval(eval->DSeconds(), eval->DelSeconds(), 0xFFFFFFFF);
        return true;
    }
    return voSynchedObject::MsgReceive(msg);
}

voCoordinateInterface* voModifier::IGetTargetCoordinateInterface(size_t index) const {
    voSceneObject* target = GetTarget(index);
    return target ? target->GetVolatileCoordinateInterface() : nullptr;
}

voAudioInterface* voModifier::IGetTargetAudioInterface(size_t index) const {
    voSceneObject* target = GetTarget(index);
    return target ? target->GetVolatileAudioInterface() : nullptr;
}

voObjInterface* voModifier::IGetTargetGenericInterface(size_t index, uint16_t classIdx) const {
    voSceneObject* target = GetTarget(index);
    return target ? target->GetVolatileGenericInterface(classIdx) : nullptr;
}

void voSingleModifier::Read(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Read(stream, mgr);
    IReadFlags(ClassName(), stream, fFlags);
}

void voSingleModifier::Write(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Write(stream, mgr);
    fFlags.Write(stream);
}

// One entry goes per call, so an object added twice needs two removals: with targets A, B, A,
// removing A leaves B, A. An object not in the list changes nothing.
void voMultiModifier::RemoveTarget(voSceneObject* so) {
    auto it = std::find(fTargets.begin(), fTargets.end(), so);
    if (it != fTargets.end())
        fTargets.erase(it);
}

void voMultiModifier::Read(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Read(stream, mgr);
    IReadFlags(ClassName(), stream, fFlags);
}

void voMultiModifier::Write(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Write(stream, mgr);
    fFlags.Write(stream);
}
