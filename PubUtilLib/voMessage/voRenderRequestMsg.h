// Render requests: voRenderRequestMsg asks the client object to render the
// scene once more into a target of the requester's (dynamic maps, wave sets,
// screen capture, post effects), and voRenderRequestAck answers the
// requester when that is done.
//
// The request itself is the renderer's voRenderRequest; this layer knows it
// only through its counted base voRenderRequestBase, so that it can travel
// in a message. The request message holds one reference to its request from
// construction to destruction (the client takes its own when it keeps the
// request). A request never travels in a record: a message read from a
// stream carries none.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voRenderRequest;

// The counted base of the renderer's render request; nothing of its own.
class voRenderRequestBase : public crRefCnt {};

class voRenderRequestMsg : public voMessage {
    VO_CREATABLE(voRenderRequestMsg, voMessage)
public:
    voRenderRequestMsg() = default;
    // Stamped with the current system seconds, addressed to the client
    // object's fixed key (when it is registered); takes a reference to the
    // request.
    voRenderRequestMsg(const voKey& sender, voRenderRequestBase* request);

    // The request as the renderer's class, compiled where that class is
    // known; no reference is added.
    template <class Req = voRenderRequest>
    Req* Request() const {
        return static_cast<Req*>(fReq.Get());
    }

    // Record: the base record alone. Reading drops the request.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }

private:
    crRef<voRenderRequestBase> fReq; // one reference held
};

// The answer to a rendered request: the request's user value and how many
// objects were drawn.
class voRenderRequestAck : public voMessage {
    VO_CREATABLE(voRenderRequestAck, voMessage)
public:
    voRenderRequestAck() = default;
    // No sender; stamped with the current system seconds.
    voRenderRequestAck(const voKey& receiver, uint32_t userData)
        : voMessage(voKey(), receiver, nullptr), fUserData(userData) {}

    uint32_t UserData() const { return fUserData; }
    uint32_t NumDrawn() const { return fNumDrawn; }
    void SetNumDrawn(uint32_t numDrawn) { fNumDrawn = numDrawn; }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }

private:
    uint32_t fUserData = 0;
    uint32_t fNumDrawn = 0;
};
