/*
 * Saves and restores a condition's raw state, not Satisfied's answer: under kNOT a stored false
 * still answers true.
 */
#include "vnModifier/voConditionalObject.h"

#include "CoreLib/crStream.h"

void voConditionalObject::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    bSatisfied = stream->ReadBool();
    fToggle = stream->ReadBool();
}

void voConditionalObject::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    stream->WriteBool(bSatisfied);
    stream->WriteBool(fToggle);
}
