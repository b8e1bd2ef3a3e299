// koSceneHelper: what the engine objects behind vtDraw, vtPhysics,
// vtParticle and vtAvatar share: the sender key of their messages, the keys
// of the objects they act on (their receivers) and the net-force flag.
//
// A vtSceneobject keeps these three in step with its own; the helpers hold
// counted references on the keys only, never on the objects, and look the
// objects up again at every call. Main thread only.
#pragma once

#include "vnKeyedObject/voKey.h"
#include "vnMessage/voMessage.h"

#include <cstdint>
#include <vector>

class koSceneHelper {
public:
    // The receivers, in the order added; an empty key is appended too.
    void AddRecvr(const voKey& key) { fRecvr.push_back(key); }

    // The flags that net forcing adds to a message.
    static constexpr uint32_t kNetForceFlags = voMessage::kNetPropagate | voMessage::kNetForce;

    voKey fSender;
    std::vector<voKey> fRecvr;
    bool fNetForce = false;

protected:
    // Adds the net-force flags (when set), the sender (when not empty) and
    // every receiver to a message.
    void IAddressMsg(voMessage* msg) const {
        if (fNetForce)
            msg->SetBCastFlag(kNetForceFlags);
        if (fSender)
            msg->SetSender(fSender);
        msg->AddReceivers(fRecvr);
    }
};
