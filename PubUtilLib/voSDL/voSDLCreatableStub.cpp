/*
 * Carries an unread payload from one stream to another; the size held beforehand decides how much
 * is read, and a short read shrinks it.
 */
#include "voSDL/voSDLCreatableStub.h"

#include "CoreLib/crStream.h"

void voSDLCreatableStub::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    const uint32_t got = fData.empty() ? 0 : stream->Read(GetDataLen(), fData.data());
    if (got < fData.size())
        fData.resize(got);
}

void voSDLCreatableStub::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    if (!fData.empty())
        stream->Write(GetDataLen(), fData.data());
}
