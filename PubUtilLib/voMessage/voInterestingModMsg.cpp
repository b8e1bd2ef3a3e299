/*
 * Streams a point of interest field by field, in one fixed order shared by Read and Write.
 */
#include "voMessage/voInterestingModMsg.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"

void voInterestingModMsg::Read(crStream* stream, crResMgr* mgr) {
    // When the base record fails, a new message keeps zero weight, radius and size.
    if (!IMsgRead(stream, mgr))
        return;
    fWeight = stream->ReadLEFloat();
    fRadius = stream->ReadLEFloat();
    fSize = stream->ReadLEFloat();
    fPos.Read(stream);
    fObj = mgr->ReadKey(stream);
}

void voInterestingModMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteLEFloat(fWeight);
    stream->WriteLEFloat(fRadius);
    stream->WriteLEFloat(fSize);
    fPos.Write(stream);
    mgr->WriteKey(stream, fObj);
}
