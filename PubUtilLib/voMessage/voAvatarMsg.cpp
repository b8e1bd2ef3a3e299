/*
 * Streams the avatar messages for tasks, seeks, one-shots, pushed brains, seek results and generic
 * brain settings. The task family builds its records in layers: ITaskRead takes the base record
 * and an optional task, ISeekRead adds the seek fields, and voAvOneShotMsg adds its own. Each
 * layer stops when the one below returns false. The write side nests in the same way, so a change
 * to one layer shifts the data of the classes built on it. Tasks and brains are reference-counted,
 * and the message holds one reference on each.
 */
#include "voMessage/voAvatarMsg.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voNestedCreatable.h"
#include "voStatusLog/voStatusLog.h"

// ---- voAvatarSetTypeMsg ----

void voAvatarSetTypeMsg::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    // The flag is the whole record: neither Read nor Write handles the base record, so the two
    // must stay alike in this.
    fIsPlayer = stream->ReadBool();
}

void voAvatarSetTypeMsg::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    stream->WriteBool(fIsPlayer);
}

// ---- voAvTaskMsg ----

void voAvTaskMsg::ISetTask(voCreatable* task) {
    // The new task is referenced before the old one is released. Setting the task already held,
    // with a count of 1, goes 1, 2, 1; the other order would reach 0 while the pointer is still
    // needed.
    if (task)
        task->Ref();
    if (fTask)
        fTask->UnRef();
    fTask = task;
}

// Returns false when the base record or the nested task fails, which tells the derived readers to
// leave the rest of the stream alone.
bool voAvTaskMsg::ITaskRead(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return false;
    // The nested read below gets the address of fTask, so a task still held there is released
    // first or its reference would be lost. A record with a zero presence byte thus leaves the
    // message without a task.
    ISetTask(nullptr);
    // The task read comes with the reader's reference, which the message
    // keeps.
    if (stream->ReadByte() &&
        !voReadNestedCreatableAs(stream, mgr, ClassName(), voAvTaskIDX, &fTask)) {
        IMakeInert();
        return false;
    }
    return true;
}

void voAvTaskMsg::ITaskWrite(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    // This byte tells ITaskRead whether a creatable follows, so a message without a task costs one
    // byte here.
    stream->WriteByte(fTask ? 1 : 0);
    if (fTask)
        mgr->WriteCreatable(stream, fTask);
}

void voAvTaskMsg::Read(crStream* stream, crResMgr* mgr) {
    ITaskRead(stream, mgr);
}

void voAvTaskMsg::Write(crStream* stream, crResMgr* mgr) {
    ITaskWrite(stream, mgr);
}

// ---- voAvSeekMsg ----

voAvSeekMsg::voAvSeekMsg(const voKey& sender, const voKey& receiver, const voKey& seekKey,
                         float duration, bool smartSeek, voAvAlignment align,
                         const ST::string& animName, bool noSeek, uint8_t flags,
                         const voKey& finishKey)
    : voAvTaskMsg(sender, receiver), fSeekPoint(seekKey), fDuration(duration),
      fSmartSeek(smartSeek), fNoSeek(noSeek), fAnimName(animName), fAlignType(align), fFlags(flags),
      fFinishKey(finishKey) {}

bool voAvSeekMsg::ISeekRead(crStream* stream, crResMgr* mgr) {
    if (!ITaskRead(stream, mgr))
        return false;
    fSeekPoint = mgr->ReadKey(stream);
    // A null key in the record means that the target position and look-at point follow. With a key
    // they are absent, and both members keep what they held before.
    if (!fSeekPoint) {
        fTargetPos.Read(stream);
        fTargetLookAt.Read(stream);
    }
    fDuration = stream->ReadLEFloat();
    fSmartSeek = stream->ReadBool();
    // On refusal the alignment, no-seek flag, flags and finish key keep their earlier values, and
    // the false result stops voAvOneShotMsg::Read too.
    if (!crCheckedReader(stream).SafeString(&fAnimName, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "animation name is cut short or not valid UTF-8");
        IMakeInert();
        return false;
    }
    fAlignType = static_cast<voAvAlignment>(stream->ReadLE16());
    fNoSeek = stream->ReadBool();
    fFlags = stream->ReadByte();
    fFinishKey = mgr->ReadKey(stream);
    return true;
}

void voAvSeekMsg::ISeekWrite(crStream* stream, crResMgr* mgr) {
    ITaskWrite(stream, mgr);
    mgr->WriteKey(stream, fSeekPoint);
    // Must stay the same test as in ISeekRead; otherwise the reader would take the duration from
    // the wrong bytes.
    if (!fSeekPoint) {
        fTargetPos.Write(stream);
        fTargetLookAt.Write(stream);
    }
    stream->WriteLEFloat(fDuration);
    stream->WriteBool(fSmartSeek);
    stream->WriteSafeString(fAnimName);
    // The alignment takes 16 bits in the record, so its values have to fit in that width.
    stream->WriteLE16(static_cast<uint16_t>(fAlignType));
    stream->WriteBool(fNoSeek);
    stream->WriteByte(fFlags);
    mgr->WriteKey(stream, fFinishKey);
}

void voAvSeekMsg::Read(crStream* stream, crResMgr* mgr) {
    ISeekRead(stream, mgr);
}

void voAvSeekMsg::Write(crStream* stream, crResMgr* mgr) {
    ISeekWrite(stream, mgr);
}

// ---- voAvOneShotMsg ----

voAvOneShotMsg::voAvOneShotMsg(const voKey& sender, const voKey& receiver, const voKey& seekKey,
                               float duration, bool smartSeek, const ST::string& animName,
                               bool drivable, bool reversible)
    : voAvSeekMsg(sender, receiver, seekKey, duration, smartSeek, kAlignHandle, animName),
      fDrivable(drivable), fReversible(reversible) {}

void voAvOneShotMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!ISeekRead(stream, mgr))
        return;
    // The record carries a name here in addition to the one ISeekRead has already taken, so this
    // read is needed to reach the two flags.
    if (!crCheckedReader(stream).SafeString(&fAnimName, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "animation name is cut short or not valid UTF-8");
        IMakeInert();
        return;
    }
    fDrivable = stream->ReadBool();
    fReversible = stream->ReadBool();
}

void voAvOneShotMsg::Write(crStream* stream, crResMgr* mgr) {
    ISeekWrite(stream, mgr);
    stream->WriteSafeString(fAnimName);
    stream->WriteBool(fDrivable);
    stream->WriteBool(fReversible);
}

// ---- voAvPushBrainMsg ----

void voAvPushBrainMsg::ISetBrain(voCreatable* brain) {
    // Same order as in ISetTask, so that passing the brain already held does not release it first.
    if (brain)
        brain->Ref();
    if (fBrain)
        fBrain->UnRef();
    fBrain = brain;
}

void voAvPushBrainMsg::Read(crStream* stream, crResMgr* mgr) {
    // Runs before anything can fail, so a reused message does not keep its earlier brain even when
    // the task part is refused.
    ISetBrain(nullptr);
    if (!ITaskRead(stream, mgr))
        return;
    // The brain read comes with the reader's reference, which the message
    // keeps as its own.
    if (!voReadNestedCreatableAs(stream, mgr, ClassName(), voArmatureBrainIDX, &fBrain))
        IMakeInert();
}

void voAvPushBrainMsg::Write(crStream* stream, crResMgr* mgr) {
    // Unlike the task, the brain has no presence byte in front of it; Read expects a creatable
    // here every time.
    ITaskWrite(stream, mgr);
    mgr->WriteCreatable(stream, fBrain);
}

// ---- voAvTaskSeekDoneMsg ----

void voAvTaskSeekDoneMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fAborted = stream->ReadBool();
}

void voAvTaskSeekDoneMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteBool(fAborted);
}

// ---- voAvBrainGenericMsg ----

// Every field is present in the plain record.
void voAvBrainGenericMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    // The plain record has no field mask, so a full one is made up here to share IReadFields with
    // the versioned record. Set has to cover every bit through the transition time, the last
    // field.
    crBitVector contents;
    contents.Set(kAvBrainGenericTransTime);
    IReadFields(stream, contents);
}

void voAvBrainGenericMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    IWriteFields(stream);
}

void voAvBrainGenericMsg::ReadVersion(crStream* stream, crResMgr* mgr) {
    if (!IMsgReadVersion(stream, mgr))
        return;
    // Here the mask comes from the record, so a field whose bit is clear is skipped and keeps its
    // current value.
    crBitVector contents;
    if (!IReadBitVector(stream, contents))
        return;
    IReadFields(stream, contents);
}

void voAvBrainGenericMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    // The mask has every field's bit set because IWriteFields writes all of them; leaving one out
    // of either would misplace the fields after it.
    crBitVector contents;
    contents.Set(kAvBrainGenericTransTime);
    contents.Write(stream);
    IWriteFields(stream);
}

// Takes the fields in stream order, each only if its bit is set. With just the type and new-time
// bits set, it reads a 32-bit integer and then a float, and the other five members stay unchanged.
void voAvBrainGenericMsg::IReadFields(crStream* stream, const crBitVector& contents) {
    if (contents.IsBitSet(kAvBrainGenericType))
        fType = static_cast<Type>(stream->ReadLE32());
    if (contents.IsBitSet(kAvBrainGenericWhich))
        stream->ReadLE32(&fWhichStage);
    if (contents.IsBitSet(kAvBrainGenericSetTime))
        fSetTime = stream->ReadBool();
    if (contents.IsBitSet(kAvBrainGenericNewTime))
        fNewTime = stream->ReadLEFloat();
    if (contents.IsBitSet(kAvBrainGenericSetDir))
        fSetDirection = stream->ReadBool();
    if (contents.IsBitSet(kAvBrainGenericNewDir))
        fNewDirection = stream->ReadBool();
    if (contents.IsBitSet(kAvBrainGenericTransTime))
        fTransitionTime = stream->ReadLEFloat();
}

// Writes all seven fields unconditionally in the order IReadFields tests them: 4 + 4 + 1 + 4 + 1 +
// 1 + 4 = 19 bytes. Both record forms end with this block.
void voAvBrainGenericMsg::IWriteFields(crStream* stream) const {
    stream->WriteLE32(fType);
    stream->WriteLE32(static_cast<uint32_t>(fWhichStage));
    stream->WriteBool(fSetTime);
    stream->WriteLEFloat(fNewTime);
    stream->WriteBool(fSetDirection);
    stream->WriteBool(fNewDirection);
    stream->WriteLEFloat(fTransitionTime);
}
