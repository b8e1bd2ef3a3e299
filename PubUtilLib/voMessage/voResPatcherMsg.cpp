#include "voMessage/voResPatcherMsg.h"

// The update's result never travels.
void voResPatcherMsg::Read(crStream* stream, crResMgr* mgr) {
    (void)stream;
    (void)mgr;
}

void voResPatcherMsg::Write(crStream* stream, crResMgr* mgr) {
    (void)stream;
    (void)mgr;
}
