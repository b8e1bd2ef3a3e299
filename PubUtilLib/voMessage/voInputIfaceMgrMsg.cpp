/*
 * Streams the interface-manager command, whose three names are the only fields checked here: a bad
 * one is logged and turns the whole message inert, so half a command is not acted on.
 */
#include "voMessage/voInputIfaceMgrMsg.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voStatusLog/voStatusLog.h"

void voInputIfaceMgrMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fCommand = stream->ReadByte();
    fPageID = stream->ReadLE32();
    crCheckedReader in(stream);
    // The || chain stops at the first name that fails, so the later names and fAvKey keep their
    // former values.
    if (!in.SafeString(&fAgeName, ST::check_validity) ||
        !in.SafeString(&fAgeFileName, ST::check_validity) ||
        !in.SafeString(&fSpawnPoint, ST::check_validity)) {
        voStatusLog::RefuseRecord(ClassName(), "a name is cut short or not valid UTF-8");
        IMakeInert();
        return;
    }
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
