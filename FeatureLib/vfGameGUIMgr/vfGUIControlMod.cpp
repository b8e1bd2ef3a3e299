/*
 * Gives GUI controls their common record, state, handler calls, sounds, animation commands, text
 * map and screen bounds. Reading stores keys and asks for notification; the objects behind them
 * arrive through MsgReceive, which fills or clears the matching pointers. A text map's arrival
 * registers the control for a render message, and that message builds the map. Bounds are computed
 * on demand: SetTransform marks them stale, and hit tests and coordinate conversion call
 * UpdateBounds first, which needs a dialog with a render module and a target that can be drawn.
 */
#include "vfGameGUIMgr/vfGUIControlMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUICtrlProcObject.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIRecord.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voDrawable/voAccessGeometry.h"
#include "voGImage/voDynamicTextMap.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/voLayer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Corners whose angle lies outside 2 .. 178 degrees are dropped from the
// hit polygon: they make it concave or add nothing to it.
constexpr float kMinCornerAngle = 0.034906585f;
constexpr float kMaxCornerAngle = 3.1066861f;

// The screen the text map is sized for with kScaleTextWithResolution.
constexpr uint32_t kScaledScreenWidth = 1024;
constexpr uint32_t kScaledScreenHeight = 768;

} // namespace

vfGUIControlMod::~vfGUIControlMod() {
    // The dialog is told first, while the control still has its handlers. Then the message
    // registrations are dropped and the references to both handlers are given back.
    if (fDialog)
        fDialog->IControlGone(this);
    IRegisterForRender(false, false);
    ISetHandler(nullptr, false);
    SetDropTargetHdlr(nullptr);
}

// ---- Records ---------------------------------------------------------------

void vfGUIControlMod::Read(crStream* stream, crResMgr* mgr) {
    IReadControlRecord(stream, mgr);
}

// Reads the part of the record that control classes share. On false the refusal is already logged
// and the caller must stop reading. Fields are stored as they arrive, so a refusal halfway leaves
// the earlier ones changed.
bool vfGUIControlMod::IReadControlRecord(crStream* stream, crResMgr* mgr) {
    // A base record that was refused has its line already.
    const uint32_t refusals = voStatusLog::RefusalsOnThisThread();
    voSingleModifier::Read(stream, mgr);
    // The base Read returns nothing, so a changed refusal count is how its failure shows.
    if (voStatusLog::RefusalsOnThisThread() != refusals)
        return false;
    const auto refuse = [this](const char* why) {
        voStatusLog::RefuseRecord(ClassName(), why);
        return false;
    };
    crCheckedReader in(stream);
    uint32_t tag = 0;
    uint8_t visible = 0;
    if (!in.LE32(&tag) || !in.Byte(&visible))
        return refuse("control record cut short");
    fTagID = tag;
    fVisible = visible != 0;

    vfGUICtrlProcWriteableObject* handler = nullptr;
    if (!vfGUICtrlProcWriteableObject::Read(stream, ClassName(), &handler))
        return false; // refused where it failed
    // The stored flag decides inheritance, not the handler read here.
    ISetHandler(handler, false);

    uint8_t hasDynText = 0;
    if (!in.Byte(&hasDynText))
        return refuse("control record cut short");
    fHasDynText = hasDynText != 0;
    if (fHasDynText) {
        // The key is kept beside the request. The object itself comes in through MsgReceive under
        // the reference type given here, and until then Write can still save the key.
        fDynTextLayerKey = mgr->ReadKeyNotifyMe(
            stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefDynTextLayer),
            voRefFlags::kActiveRef);
        if (!vfGUIKeyRefFits(stream))
            return refuse("text layer key cut short");
        fDynTextMapKey = mgr->ReadKeyNotifyMe(
            stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefDynTextMap),
            voRefFlags::kActiveRef);
        if (!vfGUIKeyRefFits(stream))
            return refuse("text map key cut short");
    } else {
        fDynTextLayer = nullptr;
        fDynTextMap = nullptr;
    }

    uint8_t hasScheme = 0;
    if (!in.Byte(&hasScheme))
        return refuse("control record cut short");
    if (hasScheme != 0) {
        // A control class may react to losing its scheme; the new one is
        // stored directly.
        SetColorScheme(crRef<vfGUIColorScheme>());
        // A new scheme already holds one reference. crStealRef takes that one over; adding another
        // would leave a count that nobody releases.
        crRef<vfGUIColorScheme> scheme(new vfGUIColorScheme, crStealRef);
        if (!scheme->Read(stream))
            return refuse("colour scheme cut short or its face not UTF-8");
        fColorScheme = scheme;
    }

    uint8_t numSounds = 0;
    // Room for the whole array is checked before the vector is sized: 3 sounds need 12 bytes. That
    // is why the loop below doesn't test its reads.
    if (!in.Byte(&numSounds) || !in.Fits(numSounds, 4))
        return refuse("sound indices cut short");
    fSoundIndices.assign(numSounds, 0);
    for (int32_t& index : fSoundIndices) {
        uint32_t value = 0;
        in.LE32(&value);
        index = static_cast<int32_t>(value);
    }

    if (HasFlag(kHasProxy)) {
        fProxyKey = mgr->ReadKeyNotifyMe(
            stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefProxy),
            voRefFlags::kActiveRef);
        if (!vfGUIKeyRefFits(stream))
            return refuse("proxy key cut short");
    }
    // The skin key has no presence byte. It is read from each record, and Write stores it even
    // when it is null.
    fSkinKey =
        mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefSkin),
                             voRefFlags::kActiveRef);
    if (!vfGUIKeyRefFits(stream))
        return refuse("skin key cut short");
    return true;
}

namespace {

// A loaded object's own key wins. Without the object the key from the record is used, so saving
// before a reference has arrived doesn't lose it.
voKey KeyOr(const crKeyedObject* obj, const voKey& stored) {
    return obj ? obj->GetKey() : stored;
}

} // namespace

void vfGUIControlMod::Write(crStream* stream, crResMgr* mgr) {
    // A proxy flag without a proxy would make the reader look for a key
    // that is not there.
    if (HasFlag(kHasProxy) && !fProxy && !fProxyKey)
        ClearFlag(kHasProxy);
    voSingleModifier::Write(stream, mgr);
    stream->WriteLE32(fTagID);
    stream->WriteByte(fVisible ? 1 : 0);
    // A handler that isn't of the writeable kind makes the cast give null, so the object itself is
    // not passed on for saving.
    vfGUICtrlProcWriteableObject::Write(dynamic_cast<vfGUICtrlProcWriteableObject*>(fHandler),
                                        stream);
    const voKey layerKey = KeyOr(fDynTextLayer, fDynTextLayerKey);
    const voKey mapKey = KeyOr(fDynTextMap, fDynTextMapKey);
    // One known key is enough to set the byte. Both keys are then written, even if one is null,
    // because the reader takes two once the byte is set.
    const bool hasDynText = fHasDynText || layerKey || mapKey;
    stream->WriteByte(hasDynText ? 1 : 0);
    if (hasDynText) {
        mgr->WriteKey(stream, layerKey);
        mgr->WriteKey(stream, mapKey);
    }
    stream->WriteByte(fColorScheme ? 1 : 0);
    if (fColorScheme)
        fColorScheme->Write(stream);
    // The count is stored in one byte, so with 300 sounds the first 255 are written and the rest
    // are left out.
    const size_t numSounds = std::min<size_t>(fSoundIndices.size(), 0xFF);
    stream->WriteByte(static_cast<uint8_t>(numSounds));
    for (size_t i = 0; i < numSounds; ++i)
        stream->WriteLE32(static_cast<uint32_t>(fSoundIndices[i]));
    if (HasFlag(kHasProxy))
        mgr->WriteKey(stream, KeyOr(fProxy, fProxyKey));
    mgr->WriteKey(stream, KeyOr(fSkin, fSkinKey));
}

// ---- Messages --------------------------------------------------------------

void vfGUIControlMod::IRegisterForRender(bool render, bool device) {
    voDispatchBase* dispatch = crgResMgr::Dispatch();
    // Without a dispatcher or a key there is nothing to register with. Both marks are cleared, so
    // a later call that asks for messages registers afresh.
    if (!dispatch || !GetKey()) {
        fRenderRegistered = fDeviceRegistered = false;
        return;
    }
    // The arguments are the wanted state, not a change to it. Comparing with the marks keeps
    // repeated calls from registering or unregistering twice.
    if (render != fRenderRegistered) {
        if (render)
            dispatch->RegisterForExactType(voRenderMsg::Index(), GetKey());
        else
            dispatch->UnRegisterForExactType(voRenderMsg::Index(), GetKey());
        fRenderRegistered = render;
    }
    if (device != fDeviceRegistered) {
        if (device)
            dispatch->RegisterForExactType(voDeviceRecreateMsg::Index(), GetKey());
        else
            dispatch->UnRegisterForExactType(voDeviceRecreateMsg::Index(), GetKey());
        fDeviceRegistered = device;
    }
}

bool vfGUIControlMod::MsgReceive(voMessage* msg) {
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        // A context with none of these bits counts as losing the object, and the pointer is
        // cleared.
        const bool create = (ref->GetContext() & (voRefMsg::kOnCreate | voRefMsg::kOnRequest |
                                                  voRefMsg::kOnReplace)) != 0;
        switch (ref->GetType()) {
        case kRefDynTextMap:
            if (create) {
                fDynTextMap = voDynamicTextMap::ConvertNoRef(ref->GetRef());
                // A new map has to be filled, so the next render message is requested, along with
                // device messages for later rebuilds.
                IRegisterForRender(true, true);
            } else {
                fDynTextMap = nullptr;
                // Passing the current render mark leaves that registration alone; only the device
                // registration is dropped.
                IRegisterForRender(fRenderRegistered, false);
            }
            return true;
        case kRefDynTextLayer:
            fDynTextLayer = create ? voLayerInterface::ConvertNoRef(ref->GetRef()) : nullptr;
            return true;
        case kRefProxy:
            fProxy = create ? voSceneObject::ConvertNoRef(ref->GetRef()) : nullptr;
            return true;
        case kRefSkin:
            // The interface test guards the type: an object that doesn't offer the skin interface
            // leaves fSkin null.
            fSkin = create && ref->GetRef() && ref->GetRef()->GetInterface(vfGUISkinIDX)
                        ? ref->GetRef()
                        : nullptr;
            return true;
        default:
            return voSingleModifier::MsgReceive(msg);
        }
    }
    if (voRenderMsg* render = voRenderMsg::ConvertNoRef(msg)) {
        ISetUpDynTextMap(render->Pipeline());
        // One render message is enough to build the map; after that only a
        // new device rebuilds it.
        IRegisterForRender(false, fDeviceRegistered);
        return true;
    }
    if (voDeviceRecreateMsg* device = voDeviceRecreateMsg::ConvertNoRef(msg)) {
        ISetUpDynTextMap(device->Pipeline());
        return true;
    }
    return voSingleModifier::MsgReceive(msg);
}

void vfGUIControlMod::ISetUpDynTextMap(voPipeline* pipe) {
    // The map, its layer and the initial bounds are all needed, since the bounds give the size and
    // the layer shows the result.
    if (!fDynTextMap || !fDynTextLayer || fInitialBounds.GetType() == kBoundsUninitialized)
        return;
    uint32_t screenW = kScaledScreenWidth, screenH = kScaledScreenHeight;
    // With the scaling flag the map is sized for the fixed screen and no pipeline is needed.
    // Otherwise the real screen size is required, and a null pipeline ends the setup.
    if (!HasFlag(kScaleTextWithResolution)) {
        if (!pipe)
            return;
        screenW = pipe->Width();
        screenH = pipe->Height();
    }
    // Converting a float outside the 16-bit range would be undefined behaviour, so the value is
    // clamped first: -3 becomes 0 and 70000 becomes 65535.
    const auto toU16 = [](float v) {
        return v <= 0.f ? uint16_t(0) : v >= 65535.f ? uint16_t(65535) : static_cast<uint16_t>(v);
    };
    // The initial bounds are treated as fractions of the screen: a control from 0.25 to 0.5 on a
    // screen 1024 wide gets a map 256 pixels wide.
    const uint16_t width = toU16((fInitialBounds.GetMaxs().fX - fInitialBounds.GetMins().fX) *
                                 static_cast<float>(screenW));
    const uint16_t height = toU16((fInitialBounds.GetMaxs().fY - fInitialBounds.GetMins().fY) *
                                  static_cast<float>(screenH));
    uint16_t grownW = width, grownH = height;
    IGrowDTMDimsToDesiredSize(grownW, grownH);
    // Only growth counts as extra. A width of 200 grown to 256 gives 56, while a smaller result
    // gives 0 instead of wrapping round to a huge unsigned number.
    const uint32_t extraW = grownW > width ? grownW - width : 0;
    const uint32_t extraH = grownH > height ? grownH - height : 0;

    const bool xparent = HasFlag(kXparentBgnd);
    fDynTextMap->Reset();
    fDynTextMap->Create(width, height, xparent, extraW, extraH, true);
    if (vfGUIColorScheme* scheme = GetColorScheme()) {
        fDynTextMap->SetFont(scheme->fFontFace, scheme->fFontSize, scheme->fFontFlags, !xparent);
        fDynTextMap->SetTextColor(scheme->fForeColor, xparent && scheme->fBackColor.a == 0.f);
    }
    if (voLayer* layer = voLayer::ConvertNoRef(fDynTextLayer)) {
        // The map's full size may exceed what is shown.
        crMatrix44 scale;
        scale.Reset();
        if (fDynTextMap->GetWidth() > 0 && fDynTextMap->GetHeight() > 0) {
            // The transform limits the layer to the visible part of the map: 200 visible of 256
            // pixels gives a scale of 0.78125. The size test above prevents a division by zero,
            // and the identity matrix then stays.
            scale.fMap[0][0] = static_cast<float>(fDynTextMap->GetVisibleWidth()) /
                               static_cast<float>(fDynTextMap->GetWidth());
            scale.fMap[1][1] = static_cast<float>(fDynTextMap->GetVisibleHeight()) /
                               static_cast<float>(fDynTextMap->GetHeight());
        }
        layer->SetTransform(scale);
        layer->SetBlendFlags(layer->GetBlendFlags() | crGMatState::kBlendAlphaPremultiplied);
    }
    // The hook runs once size, font, colours and layer are set, and before the update, so what it
    // adds to the map is there when IUpdate runs.
    IPostSetUpDynTextMap();
    IUpdate();
}

void vfGUIControlMod::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    (void)l2w;
    (void)w2l;
    // The matrices aren't used here. The bounds are only marked stale, so several moves between
    // two queries cost one recalculation.
    fBoundsValid = false;
}

void vfGUIControlMod::SetTarget(voSceneObject* so) {
    voSingleModifier::SetTarget(so);
    UpdateBounds(nullptr, false);
}

// ---- State -----------------------------------------------------------------

void vfGUIControlMod::SetEnabled(bool e) {
    // Setting the same state again returns early and so causes no update.
    if (e == fEnabled)
        return;
    fEnabled = e;
    IUpdate();
}

void vfGUIControlMod::SetFocused(bool e) {
    if (e == fFocused)
        return;
    fFocused = e;
    IUpdate();
}

void vfGUIControlMod::SetInteresting(bool i) {
    if (i == fInteresting)
        return;
    fInteresting = i;
    IUpdate();
    // The new state is stored and the update done before the dialog's handler hears of it, so the
    // handler can query the control.
    if (fNotifyOnInteresting && fDialog) {
        if (vfGUIDialogProc* handler = fDialog->GetHandler())
            handler->OnInterestingEvent(this);
    }
}

void vfGUIControlMod::SetVisible(bool visible) {
    if (visible == fVisible)
        return;
    fVisible = visible;
    // The flag alone doesn't hide the object; the message switches its drawing on or off. Without
    // a target just the flag changes.
    if (voSceneObject* target = GetTarget()) {
        auto* msg = new voEnableMsg(visible ? voEnableMsg::kEnable : voEnableMsg::kDisable,
                                    voEnableMsg::kDrawable);
        msg->AddReceiver(target->GetKey());
        msg->Send();
    }
    // A hidden control must not keep the focus. fVisible is already false when the dialog is
    // called.
    if (!fVisible && fFocused && fDialog)
        fDialog->SetFocus(nullptr);
}

// The control's own scheme comes before the dialog's. The result is null when there is neither, so
// callers must check it or use GetDrawingScheme.
vfGUIColorScheme* vfGUIControlMod::GetColorScheme() const {
    if (fColorScheme)
        return fColorScheme.Get();
    return fDialog ? fDialog->GetColorScheme() : nullptr;
}

const vfGUIColorScheme& vfGUIControlMod::GetDrawingScheme() const {
    // Shared by controls that find no scheme. It is static so that the returned reference outlives
    // the call.
    static const vfGUIColorScheme defaults;
    const vfGUIColorScheme* scheme = GetColorScheme();
    return scheme ? *scheme : defaults;
}

// ---- Handlers --------------------------------------------------------------

void vfGUIControlMod::ISetHandler(vfGUICtrlProcObject* handler, bool clearInherit) {
    // The new reference is taken before the old one is dropped. If the same handler is set again
    // while its count is 1, the count goes to 2 and back to 1; in the other order it would reach 0
    // first.
    if (handler)
        handler->IncRef();
    if (fHandler)
        fHandler->DecRef();
    fHandler = handler;
    // Reading a record passes false so that the stored inheritance flag survives.
    if (clearInherit)
        ClearFlag(kInheritProcFromDlg);
}

void vfGUIControlMod::SetDropTargetHdlr(vfGUIDropTargetProc* handler) {
    // As in ISetHandler, the new reference is taken first, so setting the current handler again
    // can't release it.
    if (handler)
        handler->IncRef();
    if (fDropTargetHdlr)
        fDropTargetHdlr->DecRef();
    fDropTargetHdlr = handler;
}

void vfGUIControlMod::DoSomething() {
    // A disabled control stays silent even though its mouse code still runs, and a control without
    // a handler does nothing.
    if (fEnabled && fHandler)
        fHandler->DoSomething(this);
}

void vfGUIControlMod::HandleExtendedEvent(uint32_t event) {
    if (fEnabled && fHandler)
        fHandler->HandleExtendedEvent(this, event);
}

// ---- Animations -------------------------------------------------------------

namespace {
// Addresses msg to the animation name on every key and sends it.
void ISendToAnimKeys(voAnimCmdMsg* msg, const std::vector<voKey>& keys, const ST::string& name) {
    msg->SetAnimName(name);
    msg->AddReceivers(keys);
    msg->Send();
}
} // namespace

void vfGUIControlMod::ISendAnimCmd(const std::vector<voKey>& keys, const ST::string& name,
                                   std::initializer_list<int> cmds) {
    if (keys.empty())
        return;
    // All commands travel in one message, so a receiver gets direction and position together. With
    // no keys the message is not even created.
    auto* msg = new voAnimCmdMsg;
    for (int cmd : cmds)
        msg->SetCmd(cmd);
    ISendToAnimKeys(msg, keys, name);
}

void vfGUIControlMod::ISendAnimTime(const std::vector<voKey>& keys, const ST::string& name,
                                    float time) {
    if (keys.empty())
        return;
    auto* msg = new voAnimCmdMsg;
    msg->SetCmd(voAnimCmdMsg::kGoToTime);
    msg->fTime = time;
    ISendToAnimKeys(msg, keys, name);
}

// ---- Sounds ----------------------------------------------------------------

void vfGUIControlMod::SetSoundIndex(uint32_t event, int32_t index) {
    // Missing entries are filled with 0, which means no sound: setting event 3 to 5 on an empty
    // list gives 0, 0, 0, 5.
    if (event >= fSoundIndices.size())
        fSoundIndices.resize(event + 1, 0);
    fSoundIndices[event] = index;
}

void vfGUIControlMod::IPlaySound(uint32_t event, bool loop) {
    // Stored indices count from one so that 0 can mean silence; a stored 1 is sent as index 0
    // below.
    if (event >= fSoundIndices.size() || fSoundIndices[event] == 0)
        return;
    voSceneObject* target = GetTarget();
    const voAudioInterface* audio = target ? target->GetAudioInterface() : nullptr;
    if (!audio)
        return;
    auto* msg = new voSoundMsg;
    msg->AddReceiver(audio->GetKey());
    // The sound is set back to time 0 along with the play command, so a repeated event starts it
    // from the beginning.
    msg->SetCmd(voSoundMsg::kGoToTime);
    msg->fTime = 0.0;
    msg->SetCmd(voSoundMsg::kPlay);
    msg->fIndex = fSoundIndices[event] - 1;
    if (loop) {
        msg->SetCmd(voSoundMsg::kSetLooping);
        msg->fLoop = true;
    }
    msg->Send();
}

// ---- Bounds ----------------------------------------------------------------

float vfGUIControlMod::GetVectorAngle(const crPoint3& base, const crPoint3& a, const crPoint3& b) {
    const float ax = a.fX - base.fX, ay = a.fY - base.fY, az = a.fZ - base.fZ;
    const float bx = b.fX - base.fX, by = b.fY - base.fY, bz = b.fZ - base.fZ;
    // The cross product uses x and y only and gives the angle its sign. From base (0,0), a = (1,0)
    // and b = (0,1) give cross 1 and dot 0, so +90 degrees; swapping a and b gives -90.
    const float cross = ax * by - ay * bx;
    const float dot = ax * bx + ay * by + az * bz;
    return std::atan2(cross, dot);
}

bool vfGUIControlMod::PointsOnSameSide(const crPoint3& start, const crPoint3& end,
                                       const crPoint3& p, const crPoint3& q) {
    const float dx = end.fX - start.fX, dy = end.fY - start.fY;
    // The sign tells on which side of the line a point lies. For a line from (0,0) to (1,0), the
    // point (0,1) gives 1 and (0,-1) gives -1, so they are on different sides. A point on the line
    // gives 0 and never counts as on the same side.
    const float cp = dx * (p.fY - start.fY) - dy * (p.fX - start.fX);
    const float cq = dx * (q.fY - start.fY) - dy * (q.fX - start.fX);
    return cp != 0.f && cq != 0.f && ((cp > 0.f) == (cq > 0.f));
}

// Builds the hit polygon from the target's vertices: project them to the screen, sort them around
// their centre, then drop unsuitable corners. fDialog must be set, which UpdateBounds checks. On
// false, fBoundsPoints and fBounds keep their former values.
bool vfGUIControlMod::IPolygonBounds(voSceneObject* target) {
    voAccessGeometry* access = voAccessGeometry::Instance();
    if (!access)
        return false;
    const crMatrix44 l2w = target->GetLocalToWorld();
    std::vector<crPoint3> pts;
    std::vector<voAccessSpan> spans;
    access->OpenRO(target->GetVolatileDrawInterface(), spans);
    for (voAccessSpan& span : spans) {
        // An undefined span has no vertices read from it but is still closed below, like the
        // others.
        if (span.GetType() != voAccessSpan::kUndefined) {
            const voAccessVtxSpan& vtx = span.AccessVtx();
            for (uint32_t i = 0; i < vtx.fNumVerts; ++i)
                pts.push_back(fDialog->WorldToScreenPoint(l2w * vtx.Position(i)));
        }
        access->Close(span);
    }
    if (pts.size() < 3)
        return false;

    crPoint3 center(0.f, 0.f, 0.f);
    for (const crPoint3& p : pts) {
        center.fX += p.fX;
        center.fY += p.fY;
        center.fZ += p.fZ;
    }
    const float n = static_cast<float>(pts.size());
    center = crPoint3(center.fX / n, center.fY / n, center.fZ / n);
    // With one common depth, the corner angles below depend on x and y alone.
    for (crPoint3& p : pts)
        p.fZ = pts[0].fZ;

    // Around the centre, by angle.
    const crPoint3 right(center.fX + 1.f, center.fY, center.fZ);
    std::vector<std::pair<float, crPoint3>> byAngle;
    byAngle.reserve(pts.size());
    // The angle runs from the point to the right-hand axis, so a point at (0,1) from the centre
    // gets -90 degrees and one at (0,-1) gets +90. The corner test below relies on this direction
    // of travel.
    for (const crPoint3& p : pts)
        byAngle.emplace_back(GetVectorAngle(center, p, right), p);
    // Only the angle is compared, and points with equal angles keep their vertex order.
    std::stable_sort(byAngle.begin(), byAngle.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i] = byAngle[i].second;

    // Walk corners A, B, C (cyclic); drop B where the polygon turns the
    // wrong way or not at all, then look at the previous corner again.
    size_t a = 0;
    while (pts.size() > 3 && a < pts.size()) {
        const size_t count = pts.size();
        const size_t ia = a % count, ib = (a + 1) % count, ic = (a + 2) % count;
        // A good corner comes out positive: for A (0,1), B (1,0) and C (0,-1) the angle at B is
        // +90 degrees. A straight run gives about 180 and a dent gives a negative angle, so B is
        // dropped. Three points are always left, enough for one triangle.
        const float angle = GetVectorAngle(pts[ib], pts[ia], pts[ic]);
        if (angle > kMinCornerAngle && angle < kMaxCornerAngle) {
            ++a;
            continue;
        }
        pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(ib));
        // This happens at the wrap. With 5 points and a = 4, B is index 0; erasing it moves A to
        // index 3, and the step back below then makes a 2.
        if (ia > ib)
            --a; // A keeps its point, which moved down by one
        if (a > 0)
            --a;
    }

    fBoundsPoints = pts;
    // The box around the polygon lets PointInBounds reject most distant points before it tests
    // triangles.
    fBounds.Reset(static_cast<int>(pts.size()), pts.data());
    return true;
}

void vfGUIControlMod::UpdateBounds(const crMatrix44* invXformMatrix, bool force) {
    (void)invXformMatrix;
    // Bounds that are still valid are kept, which makes the calls at the start of each query
    // cheap. The force flag recalculates them regardless.
    if (fBoundsValid && !force)
        return;
    voSceneObject* target = GetTarget();
    // Screen positions need the dialog's camera.
    if (!fDialog || !fDialog->GetRenderMod() || !target || !target->GetDrawInterface())
        return;

    if (HasFlag(kBetterHitTesting)) {
        if (!IPolygonBounds(target))
            return;
    } else {
        crBounds3Ext local = target->GetDrawInterface()->GetLocalBounds();
        if (local.GetType() == kBoundsNormal) {
            // All eight corners are projected, because after rotation and perspective two opposite
            // ones need not span the screen area.
            const crMatrix44 l2w = target->GetLocalToWorld();
            local.Transform(&l2w);
            crPoint3 corners[8];
            local.GetCorners(corners);
            for (crPoint3& c : corners)
                c = fDialog->WorldToScreenPoint(c);
            fBounds.Reset(8, corners);
        } else {
            // Bounds that aren't a normal box have no corners to project and are copied as they
            // are, so PointInBounds can still recognise empty ones.
            fBounds = local;
        }
    }

    const crMatrix44 l2w = target->GetLocalToWorld();
    // The centre is the projected origin of the object, not the middle of its box. SetObjectCenter
    // uses its depth when it moves the object.
    fScreenCenter = fDialog->WorldToScreenPoint(crPoint3(l2w.GetTranslate()));
    fCenterValid = true;
    // Taken before the union below, which would pull the minimum depth down to -1 or less.
    fScreenMinZ = fBounds.GetMins().fZ;

    // A screen hit point has depth 0: the box takes in depths -1 to 1.
    if (fBounds.GetType() == kBoundsNormal) {
        const crPoint3 mid((fBounds.GetMins().fX + fBounds.GetMaxs().fX) * 0.5f,
                           (fBounds.GetMins().fY + fBounds.GetMaxs().fY) * 0.5f, -1.f);
        const crPoint3 far(mid.fX, mid.fY, 1.f);
        fBounds.Union(&mid);
        fBounds.Union(&far);
    }
    // The early returns above skip this line, so bounds that couldn't be computed yet are tried
    // again at the next query.
    fBoundsValid = true;
}

const crBounds3& vfGUIControlMod::GetBounds() {
    UpdateBounds(nullptr, false);
    return fBounds;
}

bool vfGUIControlMod::PointInBounds(const crPoint3& point) {
    UpdateBounds(nullptr, false);
    // The box test comes first, as it is cheap and also settles controls that have no polygon.
    if (fBounds.GetType() == kBoundsEmpty || fBounds.GetType() == kBoundsUninitialized ||
        !fBounds.IsInside(&point))
        return false;
    if (fBoundsPoints.empty())
        return true;
    // The polygon is split into a fan of triangles that share point 0: five points give (0,1,2),
    // (0,2,3) and (0,3,4). The point is inside a triangle when, for each edge, it lies on the same
    // side as the opposite corner.
    for (size_t i = 1; i + 1 < fBoundsPoints.size(); ++i) {
        const crPoint3& p0 = fBoundsPoints[0];
        const crPoint3& p1 = fBoundsPoints[i];
        const crPoint3& p2 = fBoundsPoints[i + 1];
        if (PointsOnSameSide(p0, p1, point, p2) && PointsOnSameSide(p1, p2, point, p0) &&
            PointsOnSameSide(p0, p2, point, p1))
            return true;
    }
    return false;
}

void vfGUIControlMod::IScreenToLocalPt(crPoint3& pt) {
    UpdateBounds(nullptr, false);
    // For a box from 0.2 to 0.6, a point at 0.5 becomes 0.3 / 0.4 = 0.75. A box without width or
    // height gives 0 instead of a division by zero. The result isn't clamped, so points outside
    // fall below 0 or above 1, and the depth is left as it was.
    const float w = fBounds.GetMaxs().fX - fBounds.GetMins().fX;
    const float h = fBounds.GetMaxs().fY - fBounds.GetMins().fY;
    pt.fX = w != 0.f ? (pt.fX - fBounds.GetMins().fX) / w : 0.f;
    pt.fY = h != 0.f ? (pt.fY - fBounds.GetMins().fY) / h : 0.f;
}

void vfGUIControlMod::SetObjectCenter(float x, float y) {
    // Clamping keeps the centre on the screen: an x of 1.2 is placed at 1.
    x = std::clamp(x, 0.f, 1.f);
    y = std::clamp(y, 0.f, 1.f);
    voSceneObject* target = GetTarget();
    voCoordinateInterface* ci = target ? target->GetVolatileCoordinateInterface() : nullptr;
    if (!fDialog || !ci)
        return;
    crPoint3 world;
    // The object keeps the depth of its last known centre, so it moves across the screen and not
    // towards the viewer. If no world point can be found, nothing is changed.
    if (!fDialog->ScreenToWorldPoint(x, y, fScreenCenter.fZ, world))
        return;
    crMatrix44 l2w = target->GetLocalToWorld();
    // Only the translation is replaced, so rotation and scale survive the move. The inverse is
    // recalculated because the interface takes both matrices.
    l2w.SetTranslate(world);
    crMatrix44 w2l;
    l2w.GetInverse(&w2l);
    ci->SetTransform(l2w, w2l);
    // The dialog's controls recompute their bounds right after a move (a
    // drag bar forces it), so the new placement is brought up to date now
    // rather than at the next frame.
    ci->FlushTransform();
    // The centre is stored as requested, without waiting for the next bounds update; its depth
    // stays the same.
    fScreenCenter.fX = x;
    fScreenCenter.fY = y;
}
