/*
 * Passes what happens to a scene object on to its physical body, through one pointer that may be
 * empty. Read requests the body by key, and the reference message that results comes back to
 * MsgReceive, which fills or clears the slot. Forwarding calls skip the body while the slot is
 * empty, though property changes still go to the base class.
 */
#include "vnSceneObject/voSimulationInterface.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voSimulationMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "voPhysical.h"

void voSimulationInterface::ISetSceneNode(const voKey& node) {
    if (fPhysical)
        fPhysical->SetSceneNode(node);
}

void voSimulationInterface::SetProperty(int prop, bool on) {
    voObjInterface::SetProperty(prop, on);
    if (fPhysical)
        fPhysical->SetProperty(prop, on);
}

void voSimulationInterface::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    if (fPhysical)
        fPhysical->SetTransform(l2w, w2l, false);
}

void voSimulationInterface::ReleaseData() {
    if (!fPhysical || !fPhysical->GetKey())
        return;
    // The key is copied out first, so nothing below reads through fPhysical once the releases
    // begin.
    const voKey physicalKey = fPhysical->GetKey();
    if (voKey node = fPhysical->GetSceneNode())
        node->Release(physicalKey);
    if (GetKey())
        GetKey()->Release(physicalKey);
}

bool voSimulationInterface::MsgReceive(voMessage* msg) {
    if (const voIntRefMsg* ref = voIntRefMsg::ConvertNoRef(msg)) {
        if (ref->GetType() == voIntRefMsg::kPhysical) {
            voPhysical* physical = voPhysical::ConvertNoRef(ref->GetRef());
            // A removal clears the slot only when the reference converts to a physical; other
            // contexts store the conversion's result, null included.
            if (ref->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
                if (physical)
                    fPhysical = nullptr;
            } else {
                fPhysical = physical;
            }
            return true;
        }
        return voObjInterface::MsgReceive(msg);
    }

    if (const voEnableMsg* enable = voEnableMsg::ConvertNoRef(msg)) {
        // A disabled body is also pinned in place.
        const bool disable = enable->Cmd(voEnableMsg::kDisable);
        // Both bits follow the command through SetProperty, so the body receives them too; a
        // message without kDisable clears both, including a pin set earlier.
        SetProperty(kDisable, disable);
        SetProperty(kPinned, disable);
        return true;
    }

    if (fPhysical) {
        if (const voWarpMsg* warp = voWarpMsg::ConvertNoRef(msg)) {
            crMatrix44 inverse;
            warp->GetTransform().GetInverse(&inverse);
            // After a warp or simulation message the base class still gets the message, unlike the
            // enable and physical-reference branches.
            SetTransform(warp->GetTransform(), inverse);
            if (warp->GetWarpFlags() & voWarpMsg::kZeroVelocity)
                fPhysical->ClearLinearVelocity();
        } else if (voSimulationMsg::ConvertNoRef(msg)) {
            fPhysical->MsgReceive(msg);
        }
    }
    return voObjInterface::MsgReceive(msg);
}

void voSimulationInterface::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadInterface(stream, mgr))
        return;
    if (!IReadProps(stream))
        return;
    // Read even though unused, because the physical's key starts right after these four bytes.
    stream->ReadLE32(); // always 0
    mgr->ReadKeyNotifyMe(
        stream, new voIntRefMsg(GetKey(), voRefMsg::kOnCreate, 0, voIntRefMsg::kPhysical, 0),
        voRefFlags::kActiveRef);
}

void voSimulationInterface::Write(crStream* stream, crResMgr* mgr) {
    voObjInterface::Write(stream, mgr);
    fProps.Write(stream);
    stream->WriteLE32(0);
    mgr->WriteKey(stream, fPhysical);
}
