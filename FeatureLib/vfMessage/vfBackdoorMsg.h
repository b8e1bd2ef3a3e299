// vfBackdoorMsg: a target name and a free text, which the script interface
// passes between scripts and the engine's debugging hooks.
#pragma once

#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"

class vfBackdoorMsg : public voMessage {
    VO_CREATABLE(vfBackdoorMsg, voMessage)
public:
    vfBackdoorMsg() = default;
    vfBackdoorMsg(const ST::string& target, const ST::string& text)
        : fTarget(target), fString(text) {}

    ST::string fTarget; // who the text is for
    ST::string fString; // the text

    // Record: base record, safe string target, safe string text.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
