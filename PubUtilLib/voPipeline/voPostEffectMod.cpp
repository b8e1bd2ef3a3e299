/*
 * Renders a set of scene nodes as an extra pass by sending a render request for each render
 * message received while enabled. The constructor builds one request that is reused throughout;
 * reference messages fill the page manager it draws from, and animation commands switch the pass
 * on and off. Before each send, IUpdateRenderRequest brings the request's view and camera up to
 * date with the settings and the target object.
 */
#include "voPipeline/voPostEffectMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPipeline.h"
#include "voPipeline/voRenderRequest.h"
#include "voPipeline/voRenderTarget.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voSceneNode.h"
#include "voScene/voVisMgr.h"
#include "voStatusLog/voStatusLog.h"

#include <cmath>
#include <numbers>

voPostEffectMod::voPostEffectMod() : fPageMgr(std::make_unique<voPageTreeMgr>()) {
    fPageMgr->SetVisMgr(voGlobalVisMgr::Instance());
    fRenderRequest = new voRenderRequest;
    fRenderRequest->SetPerspective();
    fRenderRequest->SetDrawableMask(1);
    fRenderRequest->SetSubDrawableMask(0xFFFFFFFF);
    fRenderRequest->SetRenderState(voPipeline::kRenderClearDepth | voPipeline::kRenderNoProjection |
                                   voPipeline::kRenderNoLights);
    fRenderRequest->SetRenderTarget(fRenderTarget.get());
    fRenderRequest->SetPageTreeMgr(fPageMgr.get());
    fRenderRequest->SetPriority(1.f);
    IUpdateRenderRequest();
}

voPostEffectMod::~voPostEffectMod() {
    IRegisterForRenderMsg(false);
    // The client may still hold the request queued: release, not delete.
    fRenderRequest->UnRef();
}

void voPostEffectMod::IRegisterForRenderMsg(bool on) {
    // fRegistered changes only once the dispatcher has been called, so a call that returned early
    // for want of a key or dispatcher can be repeated later. Repeating the present state does
    // nothing, which avoids registering twice.
    if (on == fRegistered || !GetKey())
        return;
    voDispatchBase* dispatch = crgResMgr::Dispatch();
    if (!dispatch)
        return;
    if (on)
        dispatch->RegisterForExactType(voRenderMsg::Index(), GetKey());
    else
        dispatch->UnRegisterForExactType(voRenderMsg::Index(), GetKey());
    fRegistered = on;
}

void voPostEffectMod::ISetEnable(bool on) {
    IRegisterForRenderMsg(on);
    fState.SetBit(kEnabled, on);
}

void voPostEffectMod::IUpdateRenderRequest() {
    voViewTransform& view = fRenderRequest->GetViewTransform();
    view.SetHither(fHither);
    view.SetYon(fYon);
    // The fields of view are full angles in degrees, and the tangent of half the angle is the half
    // extent at distance 1. An angle of 90 gives tan 45 = 1, so the view spans -1 to 1 there.
    const float halfX = std::tan(fFovX * std::numbers::pi_v<float> / 180.f * 0.5f);
    const float halfY = std::tan(fFovY * std::numbers::pi_v<float> / 180.f * 0.5f);
    view.SetView(crPoint3(-halfX, -halfY, fHither), crPoint3(halfX, halfY, fYon));

    if (voSceneObject* target = GetTarget()) {
        // The depth axis reversed.
        crMatrix44 c2w = target->GetLocalToWorld();
        crMatrix44 w2c = target->GetWorldToLocal();
        // The entries are changed directly below, so both copies first lose their identity mark; a
        // target at the identity would otherwise keep it.
        c2w.NotIdentity();
        w2c.NotIdentity();
        // Negating column 2 of one matrix and row 2 of the other applies the same flip on the
        // camera side of both, so they remain inverses of each other. A point at depth 5 comes out
        // at -5.
        for (int i = 0; i < 4; ++i) {
            c2w.fMap[i][2] = -c2w.fMap[i][2];
            w2c.fMap[2][i] = -w2c.fMap[2][i];
        }
        fRenderRequest->SetCameraTransform(w2c, c2w);
    } else {
        fRenderRequest->SetCameraTransform(fDefaultW2C, fDefaultC2W);
    }
}

bool voPostEffectMod::MsgReceive(voMessage* msg) {
    if (voRenderMsg::ConvertNoRef(msg)) {
        // With no nodes or while disabled nothing is sent, and the message goes on through the
        // checks below.
        if (!fPageMgr->GetNodes().empty() && IsEnabled()) {
            // Updated before each send because the target may have moved since the last one.
            IUpdateRenderRequest();
            (new voRenderRequestMsg(GetKey(), fRenderRequest))->Send();
            return true;
        }
    }
    if (voAnimCmdMsg* cmd = voAnimCmdMsg::ConvertNoRef(msg)) {
        // The commands are tried in this order and the first match wins: a message carrying both
        // continue and stop enables the pass. One carrying none of the three still counts as
        // handled.
        if (cmd->Cmd(voAnimCmdMsg::kContinue))
            ISetEnable(true);
        else if (cmd->Cmd(voAnimCmdMsg::kStop))
            ISetEnable(false);
        else if (cmd->Cmd(voAnimCmdMsg::kToggleState))
            ISetEnable(!IsEnabled());
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (ref->GetType() != kNodeRef)
            return true;
        voSceneNode* node = voSceneNode::ConvertNoRef(ref->GetRef());
        const uint8_t context = ref->GetContext();
        // Context bits are tested in groups and only the first matching group acts. A replacement
        // takes the old node out before adding the new one, so the page manager does not go on
        // drawing the old one.
        if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest)) {
            if (node)
                fPageMgr->AddNode(node);
        } else if (context & voRefMsg::kOnReplace) {
            if (voSceneNode* old = voSceneNode::ConvertNoRef(ref->GetOldRef()))
                fPageMgr->RemoveNode(old);
            if (node)
                fPageMgr->AddNode(node);
        } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
            if (node)
                fPageMgr->RemoveNode(node);
        }
        return true;
    }
    return voModifier::MsgReceive(msg);
}

void voPostEffectMod::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    crCheckedReader in(stream);
    // The reads stop at the first failure. Resetting the state also clears kEnabled, and the early
    // return leaves the node key, the default matrices and the request as they were.
    if (!fState.Read(stream) || !in.Float(&fHither) || !in.Float(&fYon) || !in.Float(&fFovX) ||
        !in.Float(&fFovY)) {
        voStatusLog::RefuseRecord(ClassName(), "post-effect settings cut short");
        fState.Reset();
        return;
    }
    // The node itself is not added here. It arrives in MsgReceive through this message, whose
    // kNodeRef type is what gets it into the page manager.
    fNodeKey =
        mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kNodeRef),
                             voRefFlags::kPassiveRef);
    fDefaultW2C.Read(stream);
    fDefaultC2W.Read(stream);
    // The constructor filled the request before these settings were loaded, so it is brought up to
    // date here.
    IUpdateRenderRequest();
}

void voPostEffectMod::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    fState.Write(stream);
    stream->WriteLEFloat(fHither);
    stream->WriteLEFloat(fYon);
    stream->WriteLEFloat(fFovX);
    stream->WriteLEFloat(fFovY);
    mgr->WriteKey(stream, fNodeKey);
    // World-to-camera goes first, as Read expects. Both matrices are read the same way, so
    // swapping them would go unnoticed by the reader and exchange the two transforms.
    fDefaultW2C.Write(stream);
    fDefaultC2W.Write(stream);
}
