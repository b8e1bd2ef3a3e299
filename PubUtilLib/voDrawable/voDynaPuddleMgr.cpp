/*
 * Turns each foot message into a forced ripple attempt for both listed parts, whichever foot it
 * reports, while armature updates still go to the base with its rest and distance tests.
 */
#include "voDrawable/voDynaPuddleMgr.h"

#include "voDrawable/voDecalArmature.h"
#include "voMessage/voAvatarMsg.h"
#include "vogDispatch.h"

voDynaPuddleMgr::voDynaPuddleMgr() {
    // Replaces the five parts that the base constructor set.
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
    voDecalArmature* avatar = voDecalArmature::OfSender(foot->GetArmature(), foot->GetSender());
    if (!avatar)
        return true;
    IRippleFromParts(avatar, true);
    return true;
}
