/*
 * Ties the generic proxy generator to an occluder, passing its requests for mesh and scene node on
 * to the owner that Init stored.
 */
#include "voScene/voOccluderProxy.h"

#include "vnMessage/voProxyDrawMsg.h"
#include "voScene/voOccluder.h"

namespace {

const crColorRGBA kProxyAmbient(0.2f, 0.2f, 0.8f, 0.5f);
const crColorRGBA kProxyColor(1.f, 0.5f, 0.5f, 1.f);

} // namespace

voOccluderProxy::voOccluderProxy() : voProxyGen(kProxyAmbient, kProxyColor, kProxyAmbient.a) {}

void voOccluderProxy::Init(voOccluder* owner) {
    voProxyGen::Init(owner);
    // Must be set before a mesh or node is asked for; until then both come back empty.
    fOwner = owner;
    fProxyMsgType = voProxyDrawMsg::kOccluder;
}

voDrawableSpans* voOccluderProxy::ICreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                               voDrawableSpans* addTo) {
    return fOwner ? fOwner->CreateProxy(mat, idx, addTo) : nullptr;
}

voKey voOccluderProxy::IGetNode() const {
    return fOwner ? fOwner->GetSceneNode() : voKey();
}
