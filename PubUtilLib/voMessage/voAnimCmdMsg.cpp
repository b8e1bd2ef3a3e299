/*
 * Streams the two animation command messages. Every streamed argument travels whichever command
 * bits are set, so a reader never has to consult the bits to find the next field. The names come
 * last, so the bits and numbers are already stored when a name is refused.
 */
#include "voMessage/voAnimCmdMsg.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

// ---- voAnimCmdMsg ----

bool voAnimCmdMsg::CmdChangesAnimTime() const {
    // Other commands in the same message do not matter: kSetSpeed alone gives false, kSetSpeed
    // with kContinue gives true. kRunForward and kRunBackward are not in the list.
    return Cmd(kContinue) || Cmd(kStop) || Cmd(kGoToTime) || Cmd(kToggleState) || Cmd(kGoToBegin) ||
           Cmd(kGoToEnd) || Cmd(kGoToLoopBegin) || Cmd(kGoToLoopEnd) || Cmd(kIncrementForward) ||
           Cmd(kIncrementBackward) || Cmd(kFastForward) || Cmd(kPlayToTime) ||
           Cmd(kPlayToPercentage);
}

void voAnimCmdMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgWithCallbacksRead(stream, mgr))
        return;
    if (!IReadBitVector(stream, fCmd, "command bit vector longer than the record")) {
        Clear();
        return;
    }
    fBegin = stream->ReadLEFloat();
    fEnd = stream->ReadLEFloat();
    // Loop end comes before loop begin here and in Write. Swapping them on one side would still
    // read cleanly, but with the two values exchanged.
    fLoopEnd = stream->ReadLEFloat();
    fLoopBegin = stream->ReadLEFloat();
    fSpeed = stream->ReadLEFloat();
    fSpeedChangeRate = stream->ReadLEFloat();
    fTime = stream->ReadLEFloat();
    crCheckedReader in(stream);
    // The loop name is not read once the animation name has failed.
    if (!in.SafeString(&fAnimName, ST::check_validity) ||
        !in.SafeString(&fLoopName, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "a name is cut short or not valid UTF-8");
        Clear();
        IMakeInert();
    }
}

void voAnimCmdMsg::Write(crStream* stream, crResMgr* mgr) {
    voMessageWithCallbacks::Write(stream, mgr);
    fCmd.Write(stream);
    stream->WriteLEFloat(fBegin);
    stream->WriteLEFloat(fEnd);
    stream->WriteLEFloat(fLoopEnd);
    stream->WriteLEFloat(fLoopBegin);
    stream->WriteLEFloat(fSpeed);
    stream->WriteLEFloat(fSpeedChangeRate);
    stream->WriteLEFloat(fTime);
    stream->WriteSafeString(fAnimName);
    stream->WriteSafeString(fLoopName);
}

// ---- voAGCmdMsg ----

void voAGCmdMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    if (!IReadBitVector(stream, fCmd, "command bit vector longer than the record"))
        return;
    fBlend = stream->ReadLEFloat();
    fBlendRate = stream->ReadLEFloat();
    fAmp = stream->ReadLEFloat();
    fAmpRate = stream->ReadLEFloat();
    // The name is the last field, so a refusal leaves nothing of this record unread but the name
    // itself.
    if (!crCheckedReader(stream).SafeString(&fAnimName, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "animation name is cut short or not valid UTF-8");
        IMakeInert();
    }
}

void voAGCmdMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fCmd.Write(stream);
    stream->WriteLEFloat(fBlend);
    stream->WriteLEFloat(fBlendRate);
    stream->WriteLEFloat(fAmp);
    stream->WriteLEFloat(fAmpRate);
    stream->WriteSafeString(fAnimName);
}
