/*
 * Builds link requests and streams them and linking-manager commands, with a reader and writer for
 * each record that must keep the same field order. A reader starts with the base record and stops
 * at once if that is refused. After that, an age link, argument list or animation name that cannot
 * be read is logged and leaves the message inert. Fields read before the refusal keep their new
 * values, so an inert message may be half filled.
 */
#include "voMessage/voLinkToAgeMsg.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

voLinkToAgeMsg::voLinkToAgeMsg(const voAgeLinkStruct* link) {
    if (link)
        fAgeLink.CopyFrom(link);
}

// The arguments say play while the bits say mute, so true clears a bit and false sets it. From
// fFlags 0, PlayLinkSfx(true, false) leaves 0x2 clear and sets 0x1, giving 0x1. Any other bits are
// kept.
void voLinkToAgeMsg::PlayLinkSfx(bool linkIn, bool linkOut) {
    fFlags = linkIn ? static_cast<uint8_t>(fFlags & ~kMuteLinkInSfx)
                    : static_cast<uint8_t>(fFlags | kMuteLinkInSfx);
    fFlags = linkOut ? static_cast<uint8_t>(fFlags & ~kMuteLinkOutSfx)
                     : static_cast<uint8_t>(fFlags | kMuteLinkOutSfx);
}

void voLinkToAgeMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fFlags = stream->ReadByte();
    if (!fAgeLink.ReadChecked(stream, mgr)) {
        voStatusLog::RefuseRecord(ClassName(), "age link refused");
        IMakeInert();
        return;
    }
    if (!crCheckedReader(stream).SafeString(&fLinkInAnimName, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(),
                                  "link-in animation name is cut short or not valid UTF-8");
        IMakeInert();
    }
}

void voLinkToAgeMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteByte(fFlags);
    fAgeLink.Write(stream, mgr);
    stream->WriteSafeString(fLinkInAnimName);
}

void voLinkToAgeMsg::ReadVersion(crStream* stream, crResMgr* mgr) {
    if (!IMsgReadVersion(stream, mgr))
        return;
    crBitVector contents;
    if (!IReadBitVector(stream, contents))
        return;
    // The bit is tested first, so a record without an age link consumes no bytes here and is not
    // refused; the link then keeps the value it had.
    if (contents.IsBitSet(kLinkToAgeAgeLinkStruct) && !fAgeLink.ReadChecked(stream, mgr)) {
        voStatusLog::RefuseRecord(ClassName(), "age link refused");
        IMakeInert();
        return;
    }
    if (contents.IsBitSet(kLinkToAgeLinkAnimName) &&
        !crCheckedReader(stream).SafeString(&fLinkInAnimName, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(),
                                  "link-in animation name is cut short or not valid UTF-8");
        IMakeInert();
    }
}

void voLinkToAgeMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    crBitVector contents;
    // Both fields are written below without a condition, so both bits must be set: the reader
    // skips a field whose bit is clear and would take its bytes for the next one.
    contents.SetBit(kLinkToAgeAgeLinkStruct);
    contents.SetBit(kLinkToAgeLinkAnimName);
    contents.Write(stream);
    fAgeLink.Write(stream, mgr);
    stream->WriteSafeString(fLinkInAnimName);
}

void voLinkingMgrMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    crBitVector contents;
    if (!IReadBitVector(stream, contents))
        return;
    if (contents.IsBitSet(kLinkingMgrCmd))
        fLinkingMgrCmd = stream->ReadByte();
    // A clear bit leaves the arguments as they were. The command has already been stored when the
    // list is refused.
    if (contents.IsBitSet(kArgs) && !fArgs.ReadChecked(stream, mgr)) {
        voStatusLog::RefuseRecord(ClassName(), "argument list refused");
        IMakeInert();
    }
}

void voLinkingMgrMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    crBitVector contents;
    contents.SetBit(kLinkingMgrCmd);
    contents.SetBit(kArgs);
    contents.Write(stream);
    stream->WriteByte(fLinkingMgrCmd);
    fArgs.Write(stream, mgr);
}
