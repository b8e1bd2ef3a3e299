/*
 * Streams the proxy flags after the base record; when that is refused, the flags stay as they
 * were.
 */
#include "vnMessage/voProxyDrawMsg.h"

#include "CoreLib/crStream.h"

void voProxyDrawMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fProxyFlags = stream->ReadLE16();
}

void voProxyDrawMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLE16(fProxyFlags);
}
