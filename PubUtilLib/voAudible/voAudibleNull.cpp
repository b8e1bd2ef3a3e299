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
    // The node's reference may be the last one that keeps this audible:
    // letting it go is the last thing done here.
    const voKey old = fSceneNode;
    const voKey self = GetKey();
    fSceneNode = node;
    if (old && self)
        old->Release(self);
}
