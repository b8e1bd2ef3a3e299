#include "vnMessage/voSetNetGroupIDMsg.h"

void voSetNetGroupIDMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    // A short group record has logged itself; the message must not then
    // move the object into a half-read group.
    voNetGroupId id;
    if (!id.Read(stream)) {
        IMakeInert();
        return;
    }
    fId = id;
}

void voSetNetGroupIDMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fId.Write(stream);
}
