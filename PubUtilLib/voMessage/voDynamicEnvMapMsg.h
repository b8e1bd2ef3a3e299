// voDynamicEnvMapMsg: asks a dynamic environment map to render itself again
// or changes its settings (position, near and far planes, fog start, clear
// colour, refresh rate).
//
// Each command bit selects the value it sets; a sender sets the value
// together with its bit, and the map reads only the values whose bits are
// set. The record always carries every value.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/crGeometry3.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voDynamicEnvMapMsg : public voMessage {
    VO_CREATABLE(voDynamicEnvMapMsg, voMessage)
public:
    // Command bits (fCmd).
    enum {
        kReRender = 0x1,
        kSetPosition = 0x2,
        kSetHither = 0x4,
        kSetYon = 0x8,
        kSetColor = 0x10,
        kSetFogStart = 0x20,
        kSetRefresh = 0x40,
    };

    voDynamicEnvMapMsg() = default;

    uint32_t fCmd = 0;
    crPoint3 fPos;         // kSetPosition
    float fHither = 0.f;   // kSetHither: near plane
    float fYon = 0.f;      // kSetYon: far plane
    float fFogStart = 0.f; // kSetFogStart
    crColorRGBA fColor;    // kSetColor
    float fRefresh = 0.f;  // kSetRefresh: refresh rate

    // Record: base record, u32 commands, position, f32 hither, yon and fog
    // start, colour, f32 refresh.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
