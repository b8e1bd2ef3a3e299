/*
 * Answers for the debug proxy by asking its owning light for the shape and the scene node; until
 * Init has stored that light, the answers are a null drawable and a default-constructed key.
 */
#include "voGLight/voLightProxy.h"

#include "vnMessage/voProxyDrawMsg.h"
#include "voGLight/voLightInfo.h"

voLightProxy::voLightProxy()
    : voProxyGen(crColorRGBA(0.f, 0.f, 0.f, 1.f), crColorRGBA(0.5f, 1.f, 0.5f, 1.f), 0.2f) {}

void voLightProxy::Init(voLightInfo* light) {
    voProxyGen::Init(light);
    fOwner = light;
    fProxyMsgType = voProxyDrawMsg::kLight;
}

voDrawableSpans* voLightProxy::ICreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                            voDrawableSpans* addTo) {
    return fOwner ? fOwner->CreateProxy(mat, idx, addTo) : nullptr;
}

voKey voLightProxy::IGetNode() const {
    return fOwner ? fOwner->GetSceneNode() : voKey();
}
