/*
 * Addresses a new render request message to the client object, and lets a message read from a
 * stream end up without a request.
 */
#include "voMessage/voRenderRequestMsg.h"

#include "crResMgr.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voUoid.h"

voRenderRequestMsg::voRenderRequestMsg(const voKey& sender, voRenderRequestBase* request)
    : voMessage(sender, voKey(), nullptr), fReq(request) {
    // The client object registers under a fixed key.
    crResMgr* mgr = crgResMgr::ResMgr();
    // Without a resource manager or a registered client the key is null and no receiver is added.
    if (voKey client = mgr ? mgr->FindKey(voUoid(kClient_KEY)) : voKey())
        AddReceiver(client);
}

void voRenderRequestMsg::Read(crStream* stream, crResMgr* mgr) {
    // Cleared before the base read, so no earlier request survives even if that read fails.
    fReq = nullptr;
    IMsgRead(stream, mgr);
}
