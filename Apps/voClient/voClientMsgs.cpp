// voClient: the messages the client object takes.
//
// Other parts of the engine address the application only through messages:
// client commands (load and unload rooms, hold an age's keys, quit, change
// the display), the references that bring loaded rooms, the two start-up
// results (log-in, then the update of the global ages) and display-scale
// changes. Everything arrives through the dispatcher on the main thread.
// Client messages never come from a peer: the net screener refuses them.
#include "Apps/voClient/voClient.h"

#include "crResMgr.h"
#include "vfGameGUIMgr/vfGameGUIMgrView.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "voAgeLoader/voResPatcher.h"
#include "voAudible.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voMovieMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voMessage/voResPatcherMsg.h"
#include "voModifier/voSimpleModifier.h"
#include "voNetApp.h"
#include "voPipeline.h"
#include "voPipeline/voRenderRequest.h"
#include "voResMgr/voResManager.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voSceneNode.h"
#include "vogDispatch.h"

namespace {

// The ages the updater brings up to date before the game starts, in the
// order they are asked for.
const std::vector<ST::string> kGlobalAges = {
    "CustomAvatars", "GlobalAnimations", "GlobalAvatars", "GlobalClothing", "GlobalMarkers",
    "GUI",           "StartUp",
};

// Event callbacks seen since the last hand-back (process-wide).
int gEventCallbackCount = 0;

voResManager* IResManager() {
    return dynamic_cast<voResManager*>(crgResMgr::ResMgr());
}

} // namespace

bool voClient::MsgReceive(voMessage* msg) {
    if (!msg)
        return false;

    if (voGenRefMsg::ConvertNoRef(msg))
        return true;

    // A room reference is acted on and then left to the base handling: it
    // matches none of the cases below.
    if (auto* ref = voClientRefMsg::ConvertNoRef(msg)) {
        IHandleClientRefMsg(ref);
        return crKeyedObject::MsgReceive(msg);
    }

    if (auto* cmd = voClientMsg::ConvertNoRef(msg)) {
        IHandleClientMsg(cmd);
        return true;
    }

    if (auto* scale = voDisplayScaleChangedMsg::ConvertNoRef(msg)) {
        IHandleDisplayScaleChanged(scale);
        return true;
    }

    if (auto* request = voRenderRequestMsg::ConvertNoRef(msg)) {
        IAddRenderRequest(request->Request());
        return true;
    }

    if (auto* callback = voEventCallbackMsg::ConvertNoRef(msg)) {
        IHandleEventCallback(callback);
        return true;
    }

    if (auto* movie = voMovieMsg::ConvertNoRef(msg))
        return IHandleMovieMsg(movie);

    if (voLinkEffectsTriggerMsg::ConvertNoRef(msg))
        return true;

    if (auto* patched = voResPatcherMsg::ConvertNoRef(msg)) {
        vogDispatch::RegisterForExactType(voResPatcherMsg::Index(), GetKey(), false);
        if (patched->Success())
            IOnAsyncInitComplete();
        else if (voNetClientApp* app = voNetClientApp::GetInstance())
            app->QueueDisableNet(true, patched->GetError().c_str());
        return true;
    }

    if (auto* auth = voNetCommAuthMsg::ConvertNoRef(msg)) {
        vogDispatch::RegisterForExactType(voNetCommAuthMsg::Index(), GetKey(), false);
        if (auth->result == kNetSuccess) {
            vogDispatch::RegisterForExactType(voResPatcherMsg::Index(), GetKey(), true);
            voResPatcher::GetInstance()->Update(kGlobalAges);
        }
        return true;
    }

    return crKeyedObject::MsgReceive(msg);
}

void voClient::IHandleClientRefMsg(voClientRefMsg* msg) {
    const uint8_t context = msg->GetContext();
    voSceneNode* node = voSceneNode::ConvertNoRef(msg->GetRef());

    switch (msg->GetType()) {
    case voClientRefMsg::kLoadRoom:
        // A refused page-in comes back with no object and kOnRemove; the
        // page-in's own result has already taken it off the loading rooms.
        if (!node)
            return;
        if (context & voRefMsg::kOnCreate) {
            node->Ref(); // the reference IRoomLoaded lets go
            IRoomLoaded(node, false);
        } else if (context & voRefMsg::kOnDestroy) {
            IRoomUnloaded(node);
        }
        return;
    case voClientRefMsg::kLoadRoomHold:
        if (node && (context & voRefMsg::kOnCreate)) {
            node->Ref();
            IRoomLoaded(node, true);
        }
        return;
    case voClientRefMsg::kManualRoom:
        if (!node)
            return;
        if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest)) {
            // A node already listed stays listed once.
            for (const voRoomRec& room : fRooms)
                if (room.fNode == node)
                    return;
            fRooms.push_back({node, 0});
            if (fPageMgr)
                fPageMgr->AddNode(node);
        } else {
            for (auto it = fRooms.begin(); it != fRooms.end(); ++it) {
                if (it->fNode && it->fNode->GetKey() == node->GetKey()) {
                    fRooms.erase(it);
                    break;
                }
            }
            if (fPageMgr)
                fPageMgr->RemoveNode(node);
        }
        return;
    default:
        return;
    }
}

void voClient::IHandleClientMsg(voClientMsg* msg) {
    switch (msg->GetClientMsgFlag()) {
    case voClientMsg::kLoadRoom:
    case voClientMsg::kLoadRoomHold:
        IQueueRoomLoad(msg->GetRoomLocs(), msg->GetClientMsgFlag() == voClientMsg::kLoadRoomHold);
        if (!fHoldLoadRequests)
            ILoadNextRoom();
        break;
    case voClientMsg::kUnloadRoom:
        IUnloadRooms(msg->GetRoomLocs());
        break;
    case voClientMsg::kLoadNextRoom:
        ILoadNextRoom();
        break;
    case voClientMsg::kLoadAgeKeys:
        if (voResManager* mgr = IResManager())
            mgr->LoadAgeKeys(msg->GetAgeName());
        break;
    case voClientMsg::kReleaseAgeKeys:
        if (voResManager* mgr = IResManager())
            mgr->DropAgeKeys(msg->GetAgeName());
        break;
    case voClientMsg::kQuit:
        fDone = true;
        break;
    case voClientMsg::kInitComplete:
        // The age loader acts on it; the client has nothing to do.
        break;
    case voClientMsg::kDisableRenderScene:
        fFlags.SetBit(kFlagDBGDisableRender);
        break;
    case voClientMsg::kEnableRenderScene:
        fFlags.ClearBit(kFlagDBGDisableRender);
        break;
    case voClientMsg::kResetGraphicsDevice: {
        const voClientMsg::GraphicsSettings& gs = msg->GetGraphicsSettings();
        ResetDisplayDevice(gs.fWidth, gs.fHeight, gs.fColorDepth, gs.fWindowed, gs.fNumAASamples,
                           gs.fMaxAnisoSamples, gs.fVSync);
        break;
    }
    case voClientMsg::kSetGraphicsDefaults: {
        ISetGraphicsDefaults();
        const voPipeline::PipelineParams& def = voPipeline::GetDefaultParams();
        ResetDisplayDevice(def.Width, def.Height, def.ColorDepth, def.Windowed,
                           def.AntiAliasingAmount, def.AnisotropicLevel, def.VSync);
        break;
    }
    case voClientMsg::kFlashWindow:
        if (gWindow)
            gWindow->FlashWindow();
        break;
    default:
        // Unknown commands are accepted and ignored.
        break;
    }
}

void voClient::IHandleDisplayScaleChanged(voDisplayScaleChangedMsg* msg) {
    if (fPipeline)
        fPipeline->SetBackingScale(msg->GetScale());
    const auto& location = msg->GetSuggestedLocation();
    if (!location)
        return;
    const int width = location->fRight - location->fLeft;
    const int height = location->fBottom - location->fTop;

    // The window's dependants follow the new size; the window itself was
    // already moved by whoever reported the change.
    if (voMouseDevice::GetInstance())
        voMouseDevice::SetDisplayResolution(float(width), float(height));
    // A rectangle without height has no aspect ratio to give.
    if (vfGameGUIMgrView* gui = vfGameGUIMgrView::Instance(); gui && height != 0)
        gui->SetAspectRatio(float(width) / float(height));

    if (fPipeline) {
        const int depth = static_cast<int>(fPipeline->ColorDepth());
        fPipeline->ResetDisplayDevice(width, height, depth, !fPipeline->IsFullScreen(),
                                      fPipeline->GetMaxAntiAlias(width, height, depth),
                                      fPipeline->GetMaxAnisotropicSamples(), true);
    }
}

void voClient::IHandleEventCallback(voEventCallbackMsg* msg) {
    // Every sixth callback, the object that sent it is asked to stop sending
    // this one. The command takes a reference of its own on the callback
    // (AddCallback), so the dispatcher's release of the delivered message
    // stays balanced.
    if (++gEventCallbackCount <= 5)
        return;
    gEventCallbackCount = 0;

    const voKey& sender = msg->GetSender();
    crKeyedObject* object = sender ? sender->ObjectIsLoaded() : nullptr;
    if (!object)
        return;
    if (auto* mod = voSimpleModifier::ConvertNoRef(object)) {
        auto* cmd = new voAnimCmdMsg;
        cmd->SetCmd(voAnimCmdMsg::kRemoveCallbacks);
        cmd->AddCallback(msg);
        cmd->Send(mod->GetKey());
    } else if (auto* audible = voAudible::ConvertNoRef(object)) {
        auto* cmd = new voSoundMsg;
        cmd->SetCmd(voSoundMsg::kRemoveCallbacks);
        cmd->AddCallback(msg);
        cmd->Send(audible->GetKey());
    }
}
