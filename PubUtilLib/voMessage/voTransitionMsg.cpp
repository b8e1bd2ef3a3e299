/*
 * Streams the callbacks record, then effect, length and a four-byte hold flag; a refused callbacks
 * record leaves these three fields as they were.
 */
#include "voMessage/voTransitionMsg.h"

#include "CoreLib/crStream.h"

void voTransitionMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgWithCallbacksRead(stream, mgr))
        return;
    fEffect = stream->ReadLE32();
    fLengthInSecs = stream->ReadLEFloat();
    fHoldUntilNext = stream->ReadBOOL();
}

void voTransitionMsg::Write(crStream* stream, crResMgr* mgr) {
    voMessageWithCallbacks::Write(stream, mgr);
    stream->WriteLE32(fEffect);
    stream->WriteLEFloat(fLengthInSecs);
    stream->WriteBOOL(fHoldUntilNext);
}
