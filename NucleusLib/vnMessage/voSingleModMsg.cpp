#include "vnMessage/voSingleModMsg.h"

void voSingleModMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    if (!fCmd.Read(stream)) {
        IRefuseRecord(ClassName(), "command bit vector longer than the record");
        IMakeInert();
    }
}

void voSingleModMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fCmd.Write(stream);
}

void voMultiModMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    if (!fCmd.Read(stream)) {
        IRefuseRecord(ClassName(), "command bit vector longer than the record");
        IMakeInert();
    }
}

void voMultiModMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    fCmd.Write(stream);
}
