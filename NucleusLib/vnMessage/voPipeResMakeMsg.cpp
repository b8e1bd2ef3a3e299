#include "vnMessage/voPipeResMakeMsg.h"

// A message read from a stream names no pipeline: the pointer means nothing
// outside the process that wrote it.
void voPipeResMakeMsg::Read(crStream* stream, crResMgr* mgr) {
    fPipe = nullptr;
    IMsgRead(stream, mgr);
}

void voPipeResMakeMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
}

void voPipeGeoMakeMsg::Read(crStream* stream, crResMgr* mgr) {
    fDefault = false;
    voPipeResMakeMsg::Read(stream, mgr);
}
