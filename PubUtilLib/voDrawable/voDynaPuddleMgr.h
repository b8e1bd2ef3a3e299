// voDynaPuddleMgr: rings under an avatar's feet where it walks through
// shallow water - a ripple manager that ripples on every foot message
// instead of waiting for its rest and distance tests. Main thread only.
#pragma once

#include "voDrawable/voDynaRippleMgr.h"

class voDynaPuddleMgr : public voDynaRippleMgr {
    VO_CREATABLE(voDynaPuddleMgr, voDynaRippleMgr)
public:
    // Body parts 9, 4 (the feet).
    voDynaPuddleMgr();

    // Record: the ripple record. Reading also registers for foot messages.
    void Read(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;
};
