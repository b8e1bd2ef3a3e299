/*
 * Reads and writes the AI message records in layers: base message, brain text, then what the
 * derived class adds. Derived Read methods call IAIRead rather than Read because its result tells
 * them whether their own fields may be read.
 */
#include "voMessage/voAIMsg.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voStatusLog/voStatusLog.h"

// ---- voAIMsg ----

const voCreatable* voAIMsg::FindLoadedArmature(const voKey& key) {
    // A null key and an object that is not loaded both give null, so the caller cannot tell them
    // apart.
    if (!key)
        return nullptr;
    crKeyedObject* object = key->ObjectIsLoaded();
    return object ? object->GetInterface(voArmatureModIDX) : nullptr;
}

bool voAIMsg::IAIRead(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return false;
    if (!crCheckedReader(stream).SafeString(&fBrainUserStr, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "brain text is cut short or not valid UTF-8");
        IMakeInert();
        return false;
    }
    return true;
}

void voAIMsg::IAIWrite(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteSafeString(fBrainUserStr);
}

void voAIMsg::Read(crStream* stream, crResMgr* mgr) {
    // The result can be dropped because this class reads nothing after the brain text.
    IAIRead(stream, mgr);
}

void voAIMsg::Write(crStream* stream, crResMgr* mgr) {
    IAIWrite(stream, mgr);
}

// ---- voAIArrivedAtGoalMsg ----

void voAIArrivedAtGoalMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IAIRead(stream, mgr))
        return;
    // The goal starts where the brain text ends, so it is read only after that text was accepted.
    fGoal.Read(stream);
}

void voAIArrivedAtGoalMsg::Write(crStream* stream, crResMgr* mgr) {
    IAIWrite(stream, mgr);
    fGoal.Write(stream);
}

// ---- voAIGoToGoalMsg ----

void voAIGoToGoalMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IAIRead(stream, mgr))
        return;
    fGoal.Read(stream);
    // The flag follows the goal in Write too; both sides must change together.
    fAvoidingAvatars = stream->ReadBool();
}

void voAIGoToGoalMsg::Write(crStream* stream, crResMgr* mgr) {
    IAIWrite(stream, mgr);
    fGoal.Write(stream);
    stream->WriteBool(fAvoidingAvatars);
}
