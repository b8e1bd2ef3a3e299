// voLightSpace: a modifier of scene objects that keeps a reference to one
// light. The light is borrowed (the light's key keeps it alive) and arrives
// by a light reference message once it has loaded. Main thread only.
#pragma once

#include "vnModifier/voModifier.h"

class crKeyedObject;

class voLightSpace : public voMultiModifier {
    VO_CREATABLE(voLightSpace, voMultiModifier)
public:
    voLightSpace() = default;

    crKeyedObject* GetLightInfo() const { return fLightInfo; }

    // Nothing is evaluated.
    bool IEval(double, float, uint32_t) override { return false; }
    // Light references set or clear the light; a collision passes the light
    // on. Everything else is left unhandled (not handed to the bases).
    bool MsgReceive(voMessage* msg) override;

    // Record: the modifier record, then the light's key (none allowed).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crKeyedObject* fLightInfo = nullptr; // not owned
};
