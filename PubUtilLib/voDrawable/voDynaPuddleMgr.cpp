#include "voDrawable/voDynaPuddleMgr.h"

#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voDrawable/voPrintShape.h"
#include "voMessage/voAvatarMsg.h"
#include "vogDispatch.h"

voDynaPuddleMgr::voDynaPuddleMgr() {
    fPartIDs = {9, 4};
}

void voDynaPuddleMgr::Read(crStream* stream, crResMgr* mgr) {
    voDynaRippleMgr::Read(stream, mgr);
    if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && GetKey())
        dispatch->RegisterForExactType(voAvatarFootMsg::Index(), GetKey());
}

bool voDynaPuddleMgr::MsgReceive(voMessage* msg) {
    auto* foot = voAvatarFootMsg::ConvertNoRef(msg);
    if (!foot)
        return voDynaRippleMgr::MsgReceive(msg);
    voArmatureMod* avatar = foot->GetArmature();
    if (!avatar)
        return true;
    for (uint32_t id : std::vector<uint32_t>(fPartIDs)) {
        voSceneObject* bone = avatar->FindBone(id);
        auto* shape = voPrintShape::ConvertNoRef(
            bone ? bone->GetVolatileGenericInterface(voPrintShape::Index()) : nullptr);
        if (!shape)
            continue;
        voDynaDecalInfo& info = IGetDecalInfo(reinterpret_cast<uintptr_t>(shape), shape->GetKey());
        if (IRippleFromShape(shape, true))
            INotifyActive(info, avatar->GetKey(), id);
        else
            INotifyInactive(info, avatar->GetKey(), id);
    }
    return true;
}
