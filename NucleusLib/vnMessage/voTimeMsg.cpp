/*
 * Takes the frame time and step from the caller or the timer, and streams both after the base
 * record.
 */
#include "vnMessage/voTimeMsg.h"

#include "CoreLib/crStream.h"
#include "vnTimer/crTimer.h"

voTimeMsg::voTimeMsg() {
    SetTimeStamp(crTimer::GetSysSeconds());
}

voTimeMsg::voTimeMsg(const voKey& sender, const voKey& receiver, const double* seconds,
                     const float* delSecs)
    : voMessage(sender, receiver, seconds), fSeconds(seconds ? *seconds : crTimer::GetSysSeconds()),
      fDelSecs(delSecs ? *delSecs : crTimer::GetDelSysSeconds()) {
    SetBCastFlag(kBCastByExactType);
}

void voTimeMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fSeconds = stream->ReadLEDouble();
    fDelSecs = stream->ReadLEFloat();
}

void voTimeMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLEDouble(fSeconds);
    stream->WriteLEFloat(fDelSecs);
}
