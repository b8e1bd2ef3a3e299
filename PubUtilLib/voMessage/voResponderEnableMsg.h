// voResponderEnableMsg: switches a responder on or off. A disabled responder
// refuses new triggers; a run already in progress goes on to its end.
// Responders also keep it among their commands, so its record is part of
// the responder's page record.
#pragma once

#include "vnMessage/voMessage.h"

class voResponderEnableMsg : public voMessage {
    VO_CREATABLE(voResponderEnableMsg, voMessage)
public:
    // No sender or receivers, kLocalPropagate, enabling.
    voResponderEnableMsg() = default;
    explicit voResponderEnableMsg(bool enable) : fEnable(enable) {}

    bool fEnable = true;

    // Record: base record, u8 enable (any non-zero byte reads as true).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
