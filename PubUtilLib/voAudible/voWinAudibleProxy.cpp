/*
 * Ties the generic proxy generator to one audible: both overrides forward to the owner that Init
 * stores, so Init must run first.
 */
#include "voAudible/voWinAudibleProxy.h"

#include "vnMessage/voProxyDrawMsg.h"
#include "voAudible/voWinAudible.h"

voWinAudibleProxy::voWinAudibleProxy()
    : voProxyGen(crColorRGBA(0.2f, 0.2f, 0.8f, 0.2f), crColorRGBA(1.f, 0.5f, 0.5f, 1.f), 0.2f) {}

void voWinAudibleProxy::Init(voWinAudible* audible) {
    voProxyGen::Init(audible);
    fOwner = audible;
    fProxyMsgType = voProxyDrawMsg::kAudible;
}

voDrawableSpans* voWinAudibleProxy::ICreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                                 voDrawableSpans* addTo) {
    // Without an owner the result is null, even if addTo was given.
    return fOwner ? fOwner->CreateProxy(mat, idx, addTo) : nullptr;
}

voKey voWinAudibleProxy::IGetNode() const {
    return fOwner ? fOwner->GetSceneNode() : voKey();
}
