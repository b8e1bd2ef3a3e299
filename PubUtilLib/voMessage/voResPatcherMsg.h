// voResPatcherMsg: reports the end of a file update to the age loader: the
// updater sends it, broadcast by exact type, when it completes, with the
// error text of a failed update. Never leaves the process: its Read and
// Write do nothing, not even the base record.
#pragma once

#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"

class voResPatcherMsg : public voMessage {
    VO_CREATABLE(voResPatcherMsg, voMessage)
public:
    voResPatcherMsg() { SetBCastFlag(kBCastByExactType); }
    voResPatcherMsg(bool success, const ST::string& error) : fSuccess(success), fError(error) {
        SetBCastFlag(kBCastByExactType);
    }

    bool Success() const { return fSuccess; }
    // The error text of a failed update.
    const ST::string& GetError() const { return fError; }

    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    bool fSuccess = true;
    ST::string fError;
};
