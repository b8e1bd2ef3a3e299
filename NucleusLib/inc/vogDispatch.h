// vogDispatch: static facade over the process's one dispatcher.
//
// The dispatcher belongs to the resource manager, which makes it when it
// starts; this facade only finds it. The resource manager exists before any
// message is sent, so neither call checks for it.
#pragma once

#include "crResMgr.h"
#include "voDispatchBase.h"

class voMessage;

class vogDispatch {
public:
    static voDispatchBase* Dispatch() { return crgResMgr::Dispatch(); }

    // Takes over the caller's reference on msg (see voDispatchBase::MsgSend).
    static bool MsgSend(voMessage* msg, bool async = false) {
        return Dispatch()->MsgSend(msg, async);
    }
};
