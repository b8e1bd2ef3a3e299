// vogDispatch: static facade over the process's one dispatcher.
//
// The dispatcher belongs to the resource manager, which makes it when it
// starts; this facade only finds it. The resource manager exists before any
// message is sent, so the sending calls do not check for it; the
// registrations do, since objects register and let go as they load and
// unload, also before start-up and after shutdown.
#pragma once

#include "crResMgr.h"
#include "vnKeyedObject/voKey.h"
#include "voDispatchBase.h"

#include <cstdint>

class voMessage;

class vogDispatch {
public:
    static voDispatchBase* Dispatch() { return crgResMgr::Dispatch(); }

    // Takes over the caller's reference on msg (see voDispatchBase::MsgSend).
    static bool MsgSend(voMessage* msg, bool async = false) {
        return Dispatch()->MsgSend(msg, async);
    }

    // Registers receiver for exactly the message class hClass (on), or lets
    // that registration go. Nothing happens without a dispatcher (before
    // start-up, after shutdown) or without a key.
    static void RegisterForExactType(uint16_t hClass, const voKey& receiver, bool on) {
        voDispatchBase* dispatch = Dispatch();
        if (!dispatch || !receiver)
            return;
        if (on)
            dispatch->RegisterForExactType(hClass, receiver);
        else
            dispatch->UnRegisterForExactType(hClass, receiver);
    }

    // The same, remembered in registered, so that an object can ask for the
    // state it wants as often as it likes and undo its registration in its
    // destructor: a call asking for the state already held does nothing, and
    // one that reaches no dispatcher or has no key leaves registered as it
    // was.
    static void RegisterForExactType(uint16_t hClass, const voKey& receiver, bool on,
                                     bool& registered) {
        if (on == registered || !receiver || !Dispatch())
            return;
        RegisterForExactType(hClass, receiver, on);
        registered = on;
    }
};
