/*
 * Renders the scene into itself as a texture, seen either from a camera or mirrored at a root
 * object. Read asks for the objects by key and MsgReceive collects them as they arrive. A render
 * message then leads to IOnRender, which decides whether a new picture is due, and on to
 * ISubmitRenderRequest, which fills the one reused request and sends it. fOutStanding and
 * fLastRefresh carry the state between frames and are also handed to the message handling shared
 * with other dynamic maps. Without a camera, IOnRender also switches the material layers between
 * this map and the substitute texture.
 */
#include "vfCamera/voDynamicCamMap.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfCamera/voCameraModifier1.h"
#include "vfCamera/voVirtualCam1.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDispatchBase.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voDynamicEnvMapMsg.h"
#include "voMessage/voMatRefMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPipeline.h"
#include "voPipeline/voDynamicEnvMap.h"
#include "voPipeline/voRenderRequest.h"
#include "voScene/voVisRegion.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/voLayer.h"

#include <algorithm>
#include <cmath>

namespace {

// Reference contexts that count as attaching; MsgReceive treats any other context as a detach.
constexpr uint8_t kAttach = voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace;
constexpr uint32_t kMiscCam2ScreenPersp = 0x402000;
constexpr float kDegToRad = 0.017453292f;

// Keeps the list free of duplicates: attaching an object twice leaves one entry, and detaching an
// absent one does nothing. Null, as from a failed conversion, is ignored. The list holds plain
// pointers, so the detach message is what removes an object.
template <class T>
void IListRef(std::vector<T*>& list, T* obj, bool attach) {
    if (!obj)
        return;
    auto it = std::find(list.begin(), list.end(), obj);
    if (attach && it == list.end())
        list.push_back(obj);
    else if (!attach && it != list.end())
        list.erase(it);
}

} // namespace

voDynamicCamMap::voDynamicCamMap() : fReq(new voRenderRequest) {}

voDynamicCamMap::voDynamicCamMap(uint16_t width, uint16_t height, uint8_t bitDepth, uint8_t zDepth,
                                 uint8_t stencilDepth)
    : voRenderTarget(kIsTexture, width, height, bitDepth, zDepth, stencilDepth),
      fReq(new voRenderRequest) {}

voDynamicCamMap::~voDynamicCamMap() {
    // Undoes IRegister for the same four message types; the two lists must stay alike. Without a
    // key nothing could have been registered.
    if (GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
            for (uint16_t idx : {voPipeRTMakeMsg::Index(), voInitialAgeStateLoadedMsg::Index(),
                                 voAgeLoadedMsg::Index(), voRenderMsg::Index()})
                dispatch->UnRegisterForExactType(idx, GetKey());
        }
    }
    // Released instead of deleted, because a render request message that was sent may still refer
    // to it.
    fReq->UnRef();
}

void voDynamicCamMap::IRegister() {
    if (!GetKey())
        return;
    if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
        for (uint16_t idx : {voPipeRTMakeMsg::Index(), voInitialAgeStateLoadedMsg::Index(),
                             voAgeLoadedMsg::Index(), voRenderMsg::Index()})
            dispatch->RegisterForExactType(idx, GetKey());
    }
}

void voDynamicCamMap::ISetupRenderRequest(voPipeline* pipe) {
    // Without a camera the picture is a reflection of the main view, so the virtual camera's field
    // of view is used.
    const float fovW = fCamera ? fCamera->GetFOVw() : voVirtualCam1::fFOVw;
    const float fovH = fCamera ? fCamera->GetFOVh() : voVirtualCam1::fFOVh;
    // Half the angle, in radians, gives the half extent of the view at distance one. A field of
    // view of 90 degrees gives tan(45 degrees) = 1, so the view runs from -1 to 1.
    const float x = std::tan(fovW * kDegToRad * 0.5f);
    const float y = std::tan(fovH * kDegToRad * 0.5f);
    fReq->GetViewTransform().SetView(crPoint3(-x, -y, fHither), crPoint3(x, y, fYon));
    fReq->SetRenderState(voPipeline::kRenderClearColor | voPipeline::kRenderClearDepth);
    fReq->SetDrawableMask(1);
    fReq->SetSubDrawableMask(0xFFFFFFFF);
    fReq->SetFogStart(fFogStart);
    fReq->SetClearDepth(1.f);
    fReq->SetClearDrawable(nullptr);
    fReq->SetClearColor(fColor);
    // The request is reused from frame to frame, so target and screen size are set only when it
    // does not point at this map yet.
    if (fReq->GetRenderTarget() != this) {
        fReq->SetRenderTarget(this);
        fReq->GetViewTransform().SetScreenSize(GetWidth(), GetHeight());
    }
    fReq->SetVisForce(fVisSet.Empty() ? crBitVector() : fVisSet);
    fReq->SetIgnoreOccluders(true);
    fReq->RequestAck(GetKey());

    // The camera takes precedence over the root node. With neither, or with a root node but no
    // pipeline, the request keeps the camera transform it already had.
    if (fCamera) {
        crMatrix44 w2c, c2w;
        crMatrix44::MakeCameraMatrices(fCamera->GetFrom(), fCamera->GetAt(),
                                       crVector3(0.f, 0.f, 1.f), w2c, c2w);
        fReq->SetCameraTransform(w2c, c2w);
    } else if (fRootNode && pipe) {
        // A mirror in the root object's local XY plane.
        crMatrix44 flip;
        // Negates local z alone: the point (2, 3, 5) in the root object's space becomes (2, 3,
        // -5).
        flip.fMap[2][2] = -1.f;
        flip.NotIdentity();
        // Reads from right to left: world to the root's local space, flip, and back to world.
        const crMatrix44 mirror =
            fRootNode->GetLocalToWorld() * flip * fRootNode->GetWorldToLocal();
        // Mirroring twice changes nothing, so the mirror is its own inverse. That makes the second
        // matrix the inverse of the first without computing one.
        fReq->SetCameraTransform(pipe->GetWorldToCamera() * mirror,
                                 mirror * pipe->GetCameraToWorld());
    }
}

void voDynamicCamMap::ISubmitRenderRequest(voPipeline* pipe) {
    ISetupRenderRequest(pipe);
    (new voRenderRequestMsg(voKey(), fReq))->Send();
    // The time stamp taken with the count is what IOnRender measures the refresh interval from.
    ++fOutStanding;
    fLastRefresh = crTimer::GetSysSeconds();
}

// A null texture, or one without a key, changes just the coordinate source and flags. The texture
// itself is handed over by a reference message to the layer, not set directly.
void voDynamicCamMap::ISwitchLayers(voBitmap* texture, uint32_t uvwSrc, uint32_t miscFlags) {
    for (voLayer* layer : fMatLayers) {
        layer->SetUVWSrc(uvwSrc);
        layer->SetMiscFlags(miscFlags);
        if (texture && texture->GetKey() && layer->GetKey()) {
            crgResMgr::ResMgr()->AddViaNotify(
                texture->GetKey(),
                new voLayRefMsg(layer->GetKey(), voRefMsg::kOnRequest, 0, voLayRefMsg::kTexture),
                voRefFlags::kActiveRef);
        }
    }
}

void voDynamicCamMap::IOnRender(voPipeline* pipe) {
    if (fOutStanding != 0)
        IResetRefresh();

    // The first layer stands for the rest, as ISwitchLayers treats them alike. Comparing its
    // texture first avoids sending new references on frames where nothing has changed.
    if (!fCamera && !fMatLayers.empty() && fDisableTexture) {
        const voBitmap* shown = fMatLayers.front()->GetTexture();
        if (ReflectionsOn() && shown != this)
            ISwitchLayers(this, voLayerInterface::kUVWPosition, kMiscCam2ScreenPersp);
        else if (!ReflectionsOn() && shown != fDisableTexture)
            ISwitchLayers(fDisableTexture, 0, 0);
    }

    // The target nodes are the objects that show the map; with none attached there is nothing to
    // render for.
    if (fTargetNodes.empty())
        return;
    // With reflections off the substitute texture is shown, so rendering would be wasted. A map
    // without a substitute goes on rendering.
    if (!ReflectionsOn() && fDisableTexture)
        return;
    if (!pipe)
        return;
    // One visible target is enough, so the search stops at the first.
    bool seen = false;
    for (voSceneObject* so : fTargetNodes) {
        if (pipe->TestVisibleWorld(so)) {
            seen = true;
            break;
        }
    }
    if (!seen)
        return;
    // A time stamp of zero lets the first picture through at once. After that a rate of zero or
    // less blocks further ones while the stamp stands. With a stamp of 100.0 and a rate of 0.5,
    // the next picture is due once the clock is past 100.5. The negated comparison also holds back
    // a rate that is not a number.
    if (fLastRefresh > 0.0 &&
        (fRefreshRate <= 0.f || !(crTimer::GetSysSeconds() > fLastRefresh + fRefreshRate)))
        return;
    ISubmitRenderRequest(pipe);
}

bool voDynamicCamMap::MsgReceive(voMessage* msg) {
    // The shared handling goes first and may finish the message or send it straight to the base
    // class; only what it does not know reaches the code below.
    switch (voDynamicMapSharedMsg(msg, fOutStanding, fLastRefresh)) {
    case voDynamicMapShared::kDone:
        return true;
    case voDynamicMapShared::kPassToBase:
        return voRenderTarget::MsgReceive(msg);
    case voDynamicMapShared::kNotShared:
        break;
    }
    if (voRenderMsg* render = voRenderMsg::ConvertNoRef(msg)) {
        IOnRender(render->Pipeline());
        return true;
    }
    if (voDynamicEnvMapMsg* cmd = voDynamicEnvMapMsg::ConvertNoRef(msg)) {
        // The command bits are tested one by one, so a single message may change several settings.
        if (cmd->fCmd & voDynamicEnvMapMsg::kSetFogStart)
            fFogStart = cmd->fFogStart;
        if (cmd->fCmd & voDynamicEnvMapMsg::kSetColor)
            fColor = cmd->fColor;
        if (cmd->fCmd & voDynamicEnvMapMsg::kSetRefresh) {
            fRefreshRate = cmd->fRefresh;
            // The new rate is only looked at when a render message arrives, so the map makes sure
            // that it is registered for them.
            if (GetKey()) {
                if (voDispatchBase* dispatch = crgResMgr::Dispatch())
                    dispatch->RegisterForExactType(voRenderMsg::Index(), GetKey());
            }
        }
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        const bool attach = (ref->GetContext() & kAttach) != 0;
        crKeyedObject* obj = ref->GetRef();
        switch (ref->GetType()) {
        case kRefVisSet:
            if (voVisRegion* region = voVisRegion::ConvertNoRef(obj)) {
                IListRef(fVisRegions, region, attach);
                // A region with a negative index has no bit in the visibility set, but it stays in
                // the list and is written with the record.
                if (region->GetIndex() >= 0)
                    fVisSet.SetBit(uint32_t(region->GetIndex()), attach);
            }
            return true;
        case kRefCamera:
            // Detaching clears the pointer, and the next request then falls back to the mirror if
            // there is a root node.
            fCamera = attach ? voCameraModifier1::ConvertNoRef(obj) : nullptr;
            return true;
        case kRefRootNode:
            fRootNode = attach ? voSceneObject::ConvertNoRef(obj) : nullptr;
            return true;
        case kRefTargetNode:
            IListRef(fTargetNodes, voSceneObject::ConvertNoRef(obj), attach);
            return true;
        case kRefDisableTexture:
            fDisableTexture = attach ? voBitmap::ConvertNoRef(obj) : nullptr;
            return true;
        case kRefMatLayer:
            IListRef(fMatLayers, voLayer::ConvertNoRef(obj), attach);
            return true;
        default:
            break;
        }
    }
    return voRenderTarget::MsgReceive(msg);
}

// Takes the fields in the order Write puts them. A refusal returns early, so the references asked
// for until then remain, while IRegister at the end is not reached.
void voDynamicCamMap::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    voRenderTarget::Read(stream);

    crCheckedReader in(stream);
    float color[4] = {};
    uint8_t incChars = 0;
    if (!in.Float(&fHither) || !in.Float(&fYon) || !in.Float(&fFogStart) || !in.Float(&color[0]) ||
        !in.Float(&color[1]) || !in.Float(&color[2]) || !in.Float(&color[3]) ||
        !in.Float(&fRefreshRate) || !in.Byte(&incChars)) {
        voStatusLog::RefuseRecord(ClassName(), "camera map settings cut short");
        return;
    }
    fColor = crColorRGBA(color[0], color[1], color[2], color[3]);
    fIncCharacters = incChars != 0;
    // The character setting is held twice, as the flag that is written and as a bit of the set
    // used for rendering; both must change together.
    fVisSet.SetBit(kCharacterVisBit, fIncCharacters);

    // Each key read asks for a notification that carries its type, by which MsgReceive knows where
    // the object belongs.
    auto ref = [&](int type, int32_t which, voRefFlags::Type flags) {
        mgr->ReadKeyNotifyMe(
            stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, which, int8_t(type)), flags);
    };
    ref(kRefCamera, 0, voRefFlags::kActiveRef);
    ref(kRefRootNode, 0, voRefFlags::kPassiveRef);

    // Every key takes at least one byte, a safe string two.
    uint8_t numTargets = 0;
    if (!in.Byte(&numTargets) || !in.Fits(numTargets, 1)) {
        voStatusLog::RefuseRecord(ClassName(), "target keys cut short");
        return;
    }
    for (uint8_t i = 0; i < numTargets; ++i)
        ref(kRefTargetNode, i, voRefFlags::kActiveRef);

    uint32_t numRegions = 0;
    if (!in.LE32(&numRegions) || !in.Fits(numRegions, 1)) {
        voStatusLog::RefuseRecord(ClassName(), ST::format("{} region keys", numRegions));
        return;
    }
    for (uint32_t i = 0; i < numRegions; ++i)
        ref(kRefVisSet, 0, voRefFlags::kPassiveRef);

    if (!voDynamicMapReadRegionNames(in, mgr, GetKey(), kRefVisSet, ClassName(), &fVisRegionNames))
        return;

    ref(kRefDisableTexture, 0, voRefFlags::kPassiveRef);
    uint8_t numLayers = 0;
    if (!in.Byte(&numLayers) || !in.Fits(numLayers, 1)) {
        voStatusLog::RefuseRecord(ClassName(), "layer keys cut short");
        return;
    }
    for (uint8_t i = 0; i < numLayers; ++i)
        ref(kRefMatLayer, 0, voRefFlags::kActiveRef);

    // Comes last, so that this call registers the map for render messages only after the whole
    // record has been taken.
    IRegister();
}

void voDynamicCamMap::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    voRenderTarget::Write(stream);
    stream->WriteLEFloat(fHither);
    stream->WriteLEFloat(fYon);
    stream->WriteLEFloat(fFogStart);
    const float color[4] = {fColor.r, fColor.g, fColor.b, fColor.a};
    stream->WriteLEFloat(4, color);
    stream->WriteLEFloat(fRefreshRate);
    stream->WriteBool(fIncCharacters);
    mgr->WriteKey(stream, fCamera);
    mgr->WriteKey(stream, fRootNode);
    // The count is a single byte, so count and loop share the limit of 255. With 300 nodes, 255
    // keys are written; a 256th would be read as the start of the region count.
    stream->WriteByte(uint8_t(std::min<size_t>(fTargetNodes.size(), 255)));
    for (size_t i = 0; i < fTargetNodes.size() && i < 255; ++i)
        mgr->WriteKey(stream, fTargetNodes[i]);
    // Writes in one call what Read takes in two steps: the region keys, then the region names.
    voDynamicMapWriteRegions(stream, mgr, fVisRegions, fVisRegionNames);
    mgr->WriteKey(stream, fDisableTexture);
    stream->WriteByte(uint8_t(std::min<size_t>(fMatLayers.size(), 255)));
    for (size_t i = 0; i < fMatLayers.size() && i < 255; ++i)
        mgr->WriteKey(stream, fMatLayers[i]);
}
