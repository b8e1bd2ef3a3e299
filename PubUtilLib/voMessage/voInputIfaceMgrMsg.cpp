#include "voMessage/voInputIfaceMgrMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"

void voInputIfaceMgrMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fCommand = stream->ReadByte();
    fPageID = stream->ReadLE32();
    fAgeName = stream->ReadSafeString();
    fAgeFileName = stream->ReadSafeString();
    fSpawnPoint = stream->ReadSafeString();
    fAvKey = mgr->ReadKey(stream);
}

void voInputIfaceMgrMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteByte(fCommand);
    stream->WriteLE32(fPageID);
    stream->WriteSafeString(fAgeName);
    stream->WriteSafeString(fAgeFileName);
    stream->WriteSafeString(fSpawnPoint);
    mgr->WriteKey(stream, fAvKey);
}
