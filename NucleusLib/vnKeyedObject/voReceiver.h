// voReceiver: the interface of everything that can receive a message.
//
// The dispatcher offers a message to each resolved receiver key whose loaded
// object answers to this interface. No state; MsgReceive returns whether the
// message was handled, which nobody but the class itself relies on.
#pragma once

#include "voCreatable.h"

class voMessage;

class voReceiver : public voCreatable {
    VO_CREATABLE(voReceiver, voCreatable)

public:
    virtual bool MsgReceive(voMessage* msg) {
        (void)msg;
        return false;
    }
};
