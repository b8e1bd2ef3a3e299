/*
 * Streams the flag of the begin-loading and loaded messages; when the base read fails, the flag
 * keeps its earlier value, which is true in a newly built message.
 */
#include "voMessage/voAgeLoadedMsg.h"

#include "CoreLib/crStream.h"

void voAgeBeginLoadingMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fLoading = stream->ReadBool();
}

void voAgeBeginLoadingMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteBool(fLoading);
}

void voAgeLoadedMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fLoaded = stream->ReadBool();
}

void voAgeLoadedMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteBool(fLoaded);
}
