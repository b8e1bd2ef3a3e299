// voConsoleMsg: asks the console engine to run a console file, add a line
// to the console's output, or run one console line. It reaches whoever is
// registered for its class (the console); the age loader sends it for an
// age's console files, GUI controls and input layers for single lines.
#pragma once

#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voConsoleMsg : public voMessage {
    VO_CREATABLE(voConsoleMsg, voMessage)
public:
    enum {
        kExecuteFile = 0, // run the console file the string names
        kAddLine = 1,     // add the string to the console's output
        kExecuteLine = 2, // run the string as one console line
    };

    voConsoleMsg() { SetBCastFlag(kBCastByExactType); }
    voConsoleMsg(uint32_t cmd, const ST::string& text) : voConsoleMsg() {
        fCmd = cmd;
        fString = text;
    }

    uint32_t GetCmd() const { return fCmd; }
    void SetCmd(uint32_t cmd) { fCmd = cmd; }
    const ST::string& GetString() const { return fString; }
    void SetString(const ST::string& text) { fString = text; }

    // A line that a GUI control's stored handler sends (it came with a
    // page): the console runs only the commands a control may run. Known
    // on this client only; the record does not carry it.
    bool IsFromControlRecord() const { return fFromControlRecord; }
    void SetFromControlRecord(bool fromRecord) { fFromControlRecord = fromRecord; }

    // Record: base record, u32 command, the string in the message string
    // form (u16 length, Latin-1 bytes).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint32_t fCmd = kExecuteFile;
    ST::string fString; // the file name or the line
    bool fFromControlRecord = false;
};
