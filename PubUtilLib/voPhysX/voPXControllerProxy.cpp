// The controller's debug capsule: a drawable capsule of the controller's
// size, drawn where the controller last stood.
#include "voPhysX/voPXPhysicalControllerCore.h"

#include "vnMessage/voProxyDrawMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voPhysX/voPhysicalProxy.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

// Gives the voProxyGen base what it needs to show a controller: colours here, the message type in
// Init, the mesh in ICreateProxy and the scene node in IGetNode. Size, position and owner are read
// through fController when asked for, so the controller must still exist at each of those calls.
voPXControllerProxy::voPXControllerProxy(voPXPhysicalControllerCore* controller)
    : voProxyGen(crColorRGBA(0.f, 0.f, 0.f, 0.8f), crColorRGBA(0.2f, 0.1f, 0.2f, 1.f), 0.8f),
      fController(controller) {}

void voPXControllerProxy::Init(const crKeyedObject* owner) {
    voProxyGen::Init(owner);
    // Set after the base's Init, so this value is the one that stands.
    fProxyMsgType = voProxyDrawMsg::kPhysical;
}

voDrawableSpans* voPXControllerProxy::ICreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                                   voDrawableSpans* addTo) {
    std::vector<crPoint3> verts;
    std::vector<uint16_t> indices;
    voPhysicalProxy::MakeCapsule(fController->GetRadius(), fController->GetHeight(), verts,
                                 indices);
    const voLayerInterface* layer = mat ? mat->GetLayer(0) : nullptr;
    // One bit of the mask is enough: flags 0x2 give true, 0x1 false. Without a material or bottom
    // layer it is false.
    const bool blended = layer && (layer->GetBlendFlags() & 0xF5E);
    return voDrawableGenerator::GenerateDrawable(
        uint32_t(verts.size()), verts.data(), nullptr, nullptr, 0, nullptr, true, nullptr,
        uint32_t(indices.size()), indices.data(), mat, fController->GetLastGlobalLoc(), blended,
        &idx, addTo);
}

voKey voPXControllerProxy::IGetNode() const {
    const voSceneObject* owner = voSceneObject::FromLoadedKey(fController->GetOwner());
    // An owner that yields no scene object gives an empty key.
    return owner ? owner->GetSceneNode() : voKey();
}
