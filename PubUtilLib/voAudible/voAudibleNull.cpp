#include "voAudible/voAudibleNull.h"

#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"

void voAudibleNull::SetSceneNode(const voKey& node) {
    if (node == fSceneNode)
        return;
    if (node && GetKey()) {
        auto* msg = new voNodeRefMsg(node, voRefMsg::kOnRequest, -1, voNodeRefMsg::kAudible);
        crgResMgr::SendRef(GetKey(), msg, voRefFlags::kActiveRef);
    }
    if (fSceneNode && GetKey())
        fSceneNode->Release(GetKey());
    fSceneNode = node;
}
