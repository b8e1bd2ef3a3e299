/*
 * Lights of a scene as the pipeline sees them: a common base with colours, matrices and
 * references, and directional, box-shaped, omni and spot variants on top. IReadLight loads the
 * shared record, while projections, soft volumes and visibility regions arrive as reference
 * messages that MsgReceive passes to IOnGenRef. SetTransform combines the object's placement with
 * the light's own offset and marks the light dirty. IRefresh then derives the strength, the
 * bounding volume and the projection matrix from the current fields, each override starting with
 * the base version. GetStrengthAndScale works on that refreshed state to rate the light against a
 * bounding box.
 */
#include "voGLight/voLightInfo.h"

#include "CoreLib/crBounds.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crFastMath.h"
#include "CoreLib/crIntrusiveList.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "vnMessage/voRefMsg.h"
#include "voDispatchBase.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voGLight/voLightProxy.h"
#include "voIntersect/voSoftVolume.h"
#include "voIntersect/voVolumeIsect.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline.h"
#include "voScene/voVisRegion.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/voLayer.h"
#include "voSurface/voLayerInterface.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this the strongest diffuse component does not count as light.
constexpr float kMinStrength = 0.01f;
// How many times brighter than the cutoff a light of intensity 1 is at the
// distance where it stops counting.
constexpr float kFarPowerKonst = 15.f;
// A key reference needs at least its presence byte.
constexpr uint32_t kMinKeyBytes = 1;
// Key names of lights whose projection is always applied start with this.
constexpr const char kForceProjPrefix[] = "RTPatternLight";

// The context is tested as a bit mask, so one matching bit is enough. IOnGenRef tests this before
// Removes.
bool Adds(uint8_t context) {
    return context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace);
}
bool Removes(uint8_t context) {
    return context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove);
}

// The order red, green, blue, alpha is the record format; WriteColor has to keep the same one.
void ReadColor(crStream* s, crColorRGBA& c) {
    c.r = s->ReadLEFloat();
    c.g = s->ReadLEFloat();
    c.b = s->ReadLEFloat();
    c.a = s->ReadLEFloat();
}
void WriteColor(crStream* s, const crColorRGBA& c) {
    s->WriteLEFloat(c.r);
    s->WriteLEFloat(c.g);
    s->WriteLEFloat(c.b);
    s->WriteLEFloat(c.a);
}

// Takes the upper three rows only. Column 2 of a light-to-world matrix is therefore the light's
// local z axis in world space, not normalized here.
crVector3 Column(const crMatrix44& m, int col) {
    return crVector3(m.fMap[0][col], m.fMap[1][col], m.fMap[2][col]);
}

} // namespace

// ---- voLightInfo ------------------------------------------------------------------------

voLightInfo::voLightInfo() : fProxyGen(std::make_unique<voLightProxy>()) {
    fVisSet.SetBit(0); // the default visibility set
    // The proxy generator keeps company with this light from construction on; SetTransform and
    // SetProperty pass their changes on to it.
    fProxyGen->Init(this);
}

voLightInfo::~voLightInfo() {
    // The light leaves the device chain first, since its neighbours there point at it.
    if (IsLinked())
        Unlink();
    fDeviceRef = nullptr;
    // Has to run while the key is still available: without a key the call returns at once and the
    // registrations stay.
    ISetRenderMsgRegistration(false);
    fSceneNode = nullptr;
}

// The strength is the largest magnitude among the diffuse channels, so negative colours count too:
// (-0.5, 0.2, 0) gives 0.5. Below 0.01 the kVolZero flag is set and GetStrengthAndScale reports no
// light; the flag is cleared again as soon as the colour is strong enough.
void voLightInfo::IRefreshStrength() {
    fMaxStrength = std::max({std::fabs(fDiffuse.r), std::fabs(fDiffuse.g), std::fabs(fDiffuse.b)});
    if (fMaxStrength < kMinStrength)
        fVolFlags |= kVolZero;
    else
        fVolFlags &= ~uint8_t(kVolZero);
}

void voLightInfo::IRefresh() {
    IRefreshStrength();
    // The device's copy holds values derived from these fields, so it is marked for an update
    // whenever they are refreshed.
    if (fDeviceRef)
        fDeviceRef->SetDirty(true);
}

// Both results are zeroed before the tests, so a disabled, empty or black light reports 0 for
// each. The soft volume is sampled at the centre of the box only: a strength of 0.8 in a volume
// giving 0.5 there yields strength 0.4 and scale 0.5.
void voLightInfo::GetStrengthAndScale(const crBounds3Ext& bnd, float& strength, float& scale) {
    RefreshIfDirty();
    strength = 0.f;
    scale = 0.f;
    if (GetProperty(kDisable) || (fVolFlags & (kVolEmpty | kVolZero)))
        return;
    strength = fMaxStrength;
    scale = 1.f;
    if (fSoftVolume) {
        scale = fSoftVolume->GetStrength(bnd.GetCenter());
        strength *= scale;
    }
}

crVector3 voLightInfo::GetNegativeWorldDirection(const crPoint3& pos) const {
    (void)pos;
    // The light shines along its local -z axis, so +z points back towards it. The position does
    // not matter for parallel light.
    return Column(fLightToWorld, 2);
}

// The two matrices must be inverses of each other; nothing is checked. The combined world matrices
// are not rebuilt here but in SetTransform.
void voLightInfo::SetLightToLocal(const crMatrix44& l2l, const crMatrix44& inv) {
    fLightToLocal = l2l;
    fLocalToLight = inv;
    SetDirty();
}

// ---- Chain ----

void voLightInfo::Link(voLightInfo** link) {
    // A null chain head is accepted and leaves the light unlinked.
    if (link)
        crIntrusiveList<voLightInfo, &voLightInfo::fNextDevPtr, &voLightInfo::fPrevDevPtr>::Link(
            this, link);
}

void voLightInfo::Unlink() {
    crIntrusiveList<voLightInfo, &voLightInfo::fNextDevPtr, &voLightInfo::fPrevDevPtr>::Unlink(
        this);
}

// ---- Interface ----

void voLightInfo::SetProperty(int prop, bool on) {
    // The base stores the property first; only kDisable concerns the proxy as well, which is then
    // hidden or shown with the light.
    voObjInterface::SetProperty(prop, on);
    if (prop == kDisable && fProxyGen)
        fProxyGen->SetDisable(on);
}

voDrawableSpans* voLightInfo::CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                          voDrawableSpans* addTo) {
    (void)mat;
    (void)idx;
    // The base has no shape to show, so the caller's spans come back unchanged and no indices are
    // added.
    return addTo;
}

// Repeated calls with the same state do nothing. The flag changes only after the dispatcher was
// really told, so a call made without a key or dispatcher can be repeated later. Both message
// types lead to IRegisterWithPipeline.
void voLightInfo::ISetRenderMsgRegistration(bool on) {
    if (on == fRegisteredForRenderMsg || !GetKey())
        return;
    voDispatchBase* dispatch = crgResMgr::Dispatch();
    if (!dispatch)
        return;
    if (on) {
        dispatch->RegisterForExactType(voRenderMsg::Index(), GetKey());
        dispatch->RegisterForExactType(voPipeRTMakeMsg::Index(), GetKey());
    } else {
        dispatch->UnRegisterForExactType(voRenderMsg::Index(), GetKey());
        dispatch->UnRegisterForExactType(voPipeRTMakeMsg::Index(), GetKey());
    }
    fRegisteredForRenderMsg = on;
}

// Moves the light to another scene node, or to none. The new node gets its reference before the
// old one is released. The reference is passive, so the light does not keep its node loaded. With
// an unchanged node only the message registration is brought up to date.
void voLightInfo::ISetSceneNode(const voKey& node) {
    if (node != fSceneNode) {
        if (node && GetKey() && crgResMgr::ResMgr()) {
            auto* msg = new voNodeRefMsg(node, voRefMsg::kOnCreate, -1, voNodeRefMsg::kLight);
            crgResMgr::ResMgr()->AddViaNotify(GetKey(), msg, voRefFlags::kPassiveRef);
        }
        if (fSceneNode && GetKey())
            fSceneNode->Release(GetKey());
    }
    fSceneNode = node;
    ISetRenderMsgRegistration(static_cast<bool>(fSceneNode));
}

void voLightInfo::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    fLocalToWorld = l2w;
    fWorldToLocal = w2l;
    // The inverse is built from the inverses in reverse order: world-to-light first undoes the
    // object's placement (w2l), then the light's offset in it.
    fLightToWorld = l2w * fLightToLocal;
    fWorldToLight = fLocalToLight * w2l;
    // There is no volume before the first refresh; IMakeIsect gives a new one the matrices stored
    // above.
    if (voVolumeIsect* isect = IGetIsect())
        isect->SetTransform(fLightToWorld, fWorldToLight);
    if (fDeviceRef)
        fDeviceRef->SetDirty(true);
    if (fProxyGen)
        fProxyGen->SetTransform(fLightToWorld, fWorldToLight);
    SetDirty();

    // A projected texture follows the light at once; the projection matrix
    // needs the refreshed shape.
    if (!fProjection)
        return;
    // IRefresh computes the projection from fWorldToLight, so this must come after the new
    // matrices and SetDirty; otherwise the layer would get the projection of the previous
    // position.
    RefreshIfDirty();
    // Layers can be stacked. The matrix goes to the lowest one, and only if that is a plain
    // voLayer.
    voLayerInterface* bottom = fProjection;
    while (bottom->GetUnderLay())
        bottom = bottom->GetUnderLay();
    if (voLayer* layer = voLayer::ConvertNoRef(bottom))
        layer->SetTransform(IGetWorldToProj());
}

void voLightInfo::IRegisterWithPipeline(voPipeline* pipe) {
    // The device reference doubles as the sign that the light is registered, so further render
    // messages have no effect here. Shadow-only lights stay out of the pipeline.
    if (pipe && !fDeviceRef && !GetProperty(kLPShadowOnly))
        pipe->RegisterLight(this);
}

// The message type says which field the object belongs to, the context whether it arrives or goes.
// The types are the ones IReadLight puts into its messages.
void voLightInfo::IOnGenRef(voGenRefMsg* ref) {
    const uint8_t context = ref->GetContext();
    crKeyedObject* obj = ref->GetRef();
    if (Adds(context)) {
        switch (ref->GetType()) {
        case kSoftVolume:
            fSoftVolume = voSoftVolume::ConvertNoRef(obj);
            break;
        case kVisRegion: {
            voVisRegion* region = voVisRegion::ConvertNoRef(obj);
            // A region that is already listed is skipped, so each has one entry and a single
            // removal takes it out completely.
            if (!region ||
                std::find(fVisRegions.begin(), fVisRegions.end(), region) != fVisRegions.end())
                break;
            fVisRegions.push_back(region);
            const uint32_t bit = static_cast<uint32_t>(region->GetIndex());
            // Excluding regions go into a set of their own. An including region may also replace
            // the default visibility, which is bit 0 as set by the constructor.
            if (region->IsNot()) {
                fVisNot.SetBit(bit);
            } else {
                fVisSet.SetBit(bit);
                if (region->ReplaceNormal())
                    fVisSet.ClearBit(0);
            }
            break;
        }
        case kProjection:
            fProjection = voLayerInterface::ConvertNoRef(obj);
            if (GetKey()) {
                const ST::string name = GetKeyName();
                // The array size of 15 includes the terminating null, so names of 14 characters
                // and more pass, the bare prefix among them.
                if (name.size() > sizeof(kForceProjPrefix) - 2 &&
                    name.starts_with(kForceProjPrefix))
                    SetProperty(kLPForceProj, true);
            }
            break;
        default:
            break;
        }
    } else if (Removes(context)) {
        switch (ref->GetType()) {
        case kSoftVolume:
            fSoftVolume = nullptr;
            break;
        case kVisRegion: {
            voVisRegion* region = voVisRegion::ConvertNoRef(obj);
            auto it = std::find(fVisRegions.begin(), fVisRegions.end(), region);
            // A region that was never added, or is of another class, must not clear a bit.
            if (!region || it == fVisRegions.end())
                break;
            fVisRegions.erase(it);
            const uint32_t bit = static_cast<uint32_t>(region->GetIndex());
            if (region->IsNot())
                fVisNot.ClearBit(bit);
            else
                fVisSet.ClearBit(bit);
            break;
        }
        case kProjection:
            fProjection = nullptr;
            break;
        default:
            break;
        }
    }
}

bool voLightInfo::MsgReceive(voMessage* msg) {
    if (voRenderMsg* render = voRenderMsg::ConvertNoRef(msg)) {
        IRegisterWithPipeline(render->Pipeline());
        // The strength is recomputed at every render message, whether the light is dirty or not,
        // so a changed diffuse colour shows in that frame.
        IRefreshStrength();
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        IOnGenRef(ref);
        return true;
    }
    if (voPipeRTMakeMsg* make = voPipeRTMakeMsg::ConvertNoRef(msg)) {
        IRegisterWithPipeline(make->Pipeline());
        return true;
    }
    if (voEnableMsg* enable = voEnableMsg::ConvertNoRef(msg)) {
        // The property follows the disable command alone: an enable message without it switches
        // the light on.
        SetProperty(kDisable, enable->Cmd(voEnableMsg::kDisable));
        return true;
    }
    return voObjInterface::MsgReceive(msg);
}

// ---- Record ----

bool voLightInfo::IReadLight(crStream* s, crResMgr* mgr) {
    // Loads the part of the record that all lights share. On false the stream does not stand at
    // the derived class's fields, so callers must stop reading.
    fDeviceRef = nullptr;
    if (!IReadInterface(s, mgr))
        return false;
    ReadColor(s, fAmbient);
    ReadColor(s, fDiffuse);
    ReadColor(s, fSpecular);
    fLightToLocal.Read(s);
    fLocalToLight.Read(s);
    fLightToWorld.Read(s);
    fWorldToLight.Read(s);
    // The object's own placement is not in the record. As light-to-world is local-to-world times
    // light-to-local, multiplying by local-to-light cancels the offset again.
    fLocalToWorld = fLightToWorld * fLocalToLight;
    fWorldToLocal = fLightToLocal * fWorldToLight;

    // The keys follow in the order projection, soft volume, scene node. The first two objects come
    // back through IOnGenRef, perhaps only later, so their fields cannot be relied on here.
    mgr->ReadKeyNotifyMe(s, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kProjection),
                         voRefFlags::kActiveRef);
    mgr->ReadKeyNotifyMe(s, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kSoftVolume),
                         voRefFlags::kActiveRef);
    ISetSceneNode(mgr->ReadKey(s));

    // The regions arrive by message; only room for them is made here, and
    // only as much as the record can hold keys for.
    crCheckedReader in(s);
    uint32_t count = 0;
    // The count is checked against what is left before room is reserved: a count of 1000 with 20
    // bytes remaining is refused, as each key takes at least one byte.
    if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
        voStatusLog::RefuseRecord(ClassName(), "visibility region count larger than the record");
        // The fields read so far are kept, so the derived state needs a refresh even after a
        // failure.
        SetDirty();
        return false;
    }
    fVisRegions.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        mgr->ReadKeyNotifyMe(s, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kVisRegion),
                             voRefFlags::kActiveRef);
    }
    SetDirty();
    return true;
}

void voLightInfo::Read(crStream* s, crResMgr* mgr) {
    IReadLight(s, mgr);
}

// The order must match IReadLight. Local-to-world and its inverse are left out because reading
// derives them.
void voLightInfo::Write(crStream* s, crResMgr* mgr) {
    voObjInterface::Write(s, mgr);
    WriteColor(s, fAmbient);
    WriteColor(s, fDiffuse);
    WriteColor(s, fSpecular);
    fLightToLocal.Write(s);
    fLocalToLight.Write(s);
    fLightToWorld.Write(s);
    fWorldToLight.Write(s);
    mgr->WriteKey(s, fProjection);
    mgr->WriteKey(s, fSoftVolume);
    mgr->WriteKey(s, fSceneNode);
    s->WriteLE32(static_cast<uint32_t>(fVisRegions.size()));
    for (voVisRegion* region : fVisRegions)
        mgr->WriteKey(s, region);
}

// ---- voDirectionalLightInfo -------------------------------------------------------------

crVector3 voDirectionalLightInfo::GetWorldDirection() const {
    return -Column(fLightToWorld, 2);
}

// ---- voLimitedDirLightInfo --------------------------------------------------------------

voLimitedDirLightInfo::voLimitedDirLightInfo() = default;
voLimitedDirLightInfo::~voLimitedDirLightInfo() = default;

// Null until IMakeIsect has run; SetTransform allows for that.
voVolumeIsect* voLimitedDirLightInfo::IGetIsect() const {
    return fParPlanes.Get();
}

// Three pairs of parallel planes enclose the box, centred in x and y and reaching from the light
// along -z. A width of 10 gives x from -5 to 5, a depth of 20 gives z from 0 to -20. An existing
// volume is kept and gets new planes.
void voLimitedDirLightInfo::IMakeIsect() {
    if (!fParPlanes)
        fParPlanes = crRef<voParallelIsect>(new voParallelIsect, crStealRef);
    fParPlanes->SetNumPlanes(3);
    fParPlanes->SetPlane(0, crPoint3(-fWidth / 2, 0, 0), crPoint3(fWidth / 2, 0, 0));
    fParPlanes->SetPlane(1, crPoint3(0, -fHeight / 2, 0), crPoint3(0, fHeight / 2, 0));
    fParPlanes->SetPlane(2, crPoint3(0, 0, 0), crPoint3(0, 0, -fDepth));
    fParPlanes->SetTransform(fLightToWorld, fWorldToLight);
}

void voLimitedDirLightInfo::IRefresh() {
    voLightInfo::IRefresh();
    if (!fParPlanes)
        IMakeIsect();
    if (fProjection) {
        crMatrix44 m;
        // Maps the cross-section of the box to texture coordinates 0 to 1, with y turned over
        // because v runs downwards. With width and height 8, x = -4 gives 0 and x = 4 gives 1,
        // while y = 4 gives 0. No dimension may be 0.
        m.fMap[0][0] = 1.f / fWidth;
        m.fMap[0][3] = 0.5f;
        m.fMap[1][1] = -1.f / fHeight;
        m.fMap[1][3] = 0.5f;
        m.fMap[2][2] = 1.f / fDepth;
        m.NotIdentity();
        fWorldToProj = m * fWorldToLight;
    }
}

voDrawableSpans* voLimitedDirLightInfo::CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                                    voDrawableSpans* addTo) {
    // Spans the same box as the planes of IMakeIsect, from its far corner along three edges.
    return voDrawableGenerator::GenerateBoxDrawable(
        crPoint3(-fWidth / 2, -fHeight / 2, -fDepth), crVector3(fWidth, 0, 0),
        crVector3(0, fHeight, 0), crVector3(0, 0, fDepth), mat, fLightToWorld, true, nullptr, &idx,
        addTo);
}

void voLimitedDirLightInfo::Read(crStream* s, crResMgr* mgr) {
    // After a failed base record the dimensions keep their present values.
    if (!IReadLight(s, mgr))
        return;
    fWidth = s->ReadLEFloat();
    fHeight = s->ReadLEFloat();
    fDepth = s->ReadLEFloat();
}

void voLimitedDirLightInfo::Write(crStream* s, crResMgr* mgr) {
    voLightInfo::Write(s, mgr);
    s->WriteLEFloat(fWidth);
    s->WriteLEFloat(fHeight);
    s->WriteLEFloat(fDepth);
}

// ---- voOmniLightInfo --------------------------------------------------------------------

voOmniLightInfo::voOmniLightInfo() = default;
voOmniLightInfo::~voOmniLightInfo() = default;

// Null also means unbounded: IRefresh drops the sphere of a light without attenuation.
voVolumeIsect* voOmniLightInfo::IGetIsect() const {
    return fSphere.Get();
}

void voOmniLightInfo::IMakeIsect() {
    fSphere = crRef<voSphereIsect>(new voSphereIsect, crStealRef);
    fSphere->SetTransform(fLightToWorld, fWorldToLight);
}

void voOmniLightInfo::IRefresh() {
    voLightInfo::IRefresh();
    if (!IsAttenuated()) {
        fSphere = nullptr; // unbounded
        return;
    }
    if (!fSphere)
        IMakeIsect();
    // The radius depends on the diffuse alpha and the attenuations, so it is set at every refresh,
    // not just for a new sphere.
    fSphere->SetRadius(GetRadius());
}

// Distance at which the attenuation reaches 15 times its constant term, scaled by the intensity in
// the diffuse alpha; 0 stands for no usable radius. The highest positive term decides the formula.
// The quadratic case solves q*r*r + l*r + c*(1 - 15*m) = 0: c = 1, l = 0, q = 1, m = 1 give d = 56
// and r = 3.74. The linear case with l = 0.5 gives 14 / 0.5 = 28.
float voOmniLightInfo::GetRadius() const {
    const float c = fAttenConst;
    const float l = fAttenLinear;
    const float q = fAttenQuadratic;
    const float m = std::fabs(fDiffuse.a);
    if (q > 0.f) {
        const float d = l * l - 4.f * q * c * (1.f - m * kFarPowerKonst);
        // With no real solution above zero the light is too weak to reach the threshold at any
        // distance.
        if (d <= 0.f)
            return 0.f;
        const float r = (std::sqrt(d) - l) / (2.f * q);
        return r >= 0.f ? r : 0.f;
    }
    if (l > 0.f)
        return (m * kFarPowerKonst - 1.f) * c / l;
    if (fAttenCutoff > 0.f)
        return fAttenCutoff;
    return 0.f;
}

crPoint3 voOmniLightInfo::GetWorldPosition() const {
    const crVector3 t = fLightToWorld.GetTranslate();
    return crPoint3(t.fX, t.fY, t.fZ);
}

// Divides the base strength by the attenuation at the box centre; scale stays that of the soft
// volume. With c = 1, l = 0, q = 0.25 and distance 2 the attenuation is 2, so 0.8 becomes 0.4. The
// cutoff is a hard edge and counts only when none of the three terms is positive.
void voOmniLightInfo::GetStrengthAndScale(const crBounds3Ext& bnd, float& strength, float& scale) {
    voLightInfo::GetStrengthAndScale(bnd, strength, scale);
    if (strength == 0.f)
        return;
    const crVector3 v = bnd.GetCenter() - GetWorldPosition();
    const float d2 = v.MagnitudeSquared();
    // At the light's own position the distance is 0 (the approximation
    // would give infinity for its inverse).
    const float d = d2 > 0.f ? 1.f / crFastMath::InvSqrtAppr(d2) : 0.f;
    const float c = fAttenConst;
    const float l = fAttenLinear;
    const float q = fAttenQuadratic;
    float atten = 0.f;
    if (q > 0.f)
        atten = c + l * d + q * d * d;
    else if (l > 0.f)
        atten = c + l * d;
    else if (c > 0.f)
        atten = c;
    else if (fAttenCutoff > 0.f && d > fAttenCutoff)
        strength = 0.f;
    // A falloff that vanishes right at the light leaves it at full strength
    // rather than dividing by zero.
    if (atten > 0.f)
        strength /= atten;
}

// Unlike parallel light, the direction depends on the position: it runs from there to the light.
// Its length is only approximately 1.
crVector3 voOmniLightInfo::GetNegativeWorldDirection(const crPoint3& pos) const {
    crVector3 v = GetWorldPosition() - pos;
    crFastMath::NormalizeAppr(v);
    return v;
}

voDrawableSpans* voOmniLightInfo::CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                              voDrawableSpans* addTo) {
    // An unbounded light still shows a sphere of some size.
    float radius = GetRadius();
    // The sphere is built around the origin of light space; fLightToWorld puts it in place.
    if (radius == 0.f)
        radius = 50.f;
    return voDrawableGenerator::GenerateSphericalDrawable(crPoint3(), radius, mat, fLightToWorld,
                                                          true, nullptr, &idx, addTo);
}

// Spot lights share these four values in the same order, directly after the common part.
void voOmniLightInfo::IReadOmni(crStream* s) {
    fAttenConst = s->ReadLEFloat();
    fAttenLinear = s->ReadLEFloat();
    fAttenQuadratic = s->ReadLEFloat();
    fAttenCutoff = s->ReadLEFloat();
}

void voOmniLightInfo::IWriteOmni(crStream* s) const {
    s->WriteLEFloat(fAttenConst);
    s->WriteLEFloat(fAttenLinear);
    s->WriteLEFloat(fAttenQuadratic);
    s->WriteLEFloat(fAttenCutoff);
}

void voOmniLightInfo::Read(crStream* s, crResMgr* mgr) {
    if (IReadLight(s, mgr))
        IReadOmni(s);
}

void voOmniLightInfo::Write(crStream* s, crResMgr* mgr) {
    voLightInfo::Write(s, mgr);
    IWriteOmni(s);
}

// ---- voSpotLightInfo --------------------------------------------------------------------

voSpotLightInfo::voSpotLightInfo() = default;
voSpotLightInfo::~voSpotLightInfo() = default;

voVolumeIsect* voSpotLightInfo::IGetIsect() const {
    return fCone.Get();
}

void voSpotLightInfo::IMakeIsect() {
    fCone = crRef<voConeIsect>(new voConeIsect, crStealRef);
    fCone->SetTransform(fLightToWorld, fWorldToLight);
}

// Calls the base version rather than the omni one, so no sphere is made: the cone is the volume of
// this light.
void voSpotLightInfo::IRefresh() {
    voLightInfo::IRefresh();
    if (!fCone)
        IMakeIsect();
    fCone->SetAngle(fSpotOuter);
    if (IsAttenuated()) {
        const float r = GetRadius();
        // The linear formula of GetRadius turns negative for a weak light, for instance at
        // intensity 0.05, hence the clamp.
        fCone->SetLength(r > 0.f ? r : 0.f); // 0: uncapped
        fCone->SetTransform(fLightToWorld, fWorldToLight);
    }
    if (fProjection) {
        float yon = GetRadius();
        float hither;
        // An unbounded or very short light projects from 1 to 1000. Otherwise the near plane is
        // half the radius but at most 1: radius 1.5 gives 0.75, radius 20 gives 1. It stays below
        // the far plane, so the division further down has no zero divisor.
        if (yon < 1.f) {
            yon = 1000.f;
            hither = 1.f;
        } else {
            hither = std::min(yon / 2.f, 1.f);
        }
        float s, c;
        crFastMath::SinCos(fSpotOuter, s, c);
        // Half the cotangent of the outer half angle makes the cone fill the texture. At 45
        // degrees k is 0.5: the point (10, 0, -10) gets 5 + 5 = 10, divided by w = 10 that is 1,
        // and x = -10 gives 0. The angle must be above 0.
        const float k = 0.5f * c / s;
        crMatrix44 p;
        p.fMap[0][0] = k;
        p.fMap[0][2] = -0.5f;
        p.fMap[1][1] = -k;
        p.fMap[1][2] = -0.5f;
        p.fMap[2][2] = -yon / (yon - hither);
        // Makes w the distance in front of the light (-z), which the later division turns into
        // perspective.
        p.fMap[3][2] = -1.f;
        p.fMap[3][3] = 0.f;
        p.NotIdentity();
        fWorldToProj = p * fWorldToLight;
    }
}

crVector3 voSpotLightInfo::GetWorldDirection() const {
    return -Column(fLightToWorld, 2);
}

crVector3 voSpotLightInfo::GetNegativeWorldDirection(const crPoint3& pos) const {
    (void)pos;
    // Replaces the omni version: the whole cone counts as lit along its axis, whatever the
    // position.
    return Column(fLightToWorld, 2);
}

// Applies the cone to the distance-attenuated omni strength. Angles are compared through their
// cosines, which shrink as the angle grows.
void voSpotLightInfo::GetStrengthAndScale(const crBounds3Ext& bnd, float& strength, float& scale) {
    voOmniLightInfo::GetStrengthAndScale(bnd, strength, scale);
    if (strength == 0.f)
        return;
    const crVector3 v = bnd.GetCenter() - GetWorldPosition();
    const float v2 = v.MagnitudeSquared();
    if (v2 <= 0.f)
        return; // the box centre is the light itself: on its axis
    const float cosA = v.InnerProduct(GetWorldDirection()) * crFastMath::InvSqrtAppr(v2);
    float s, cosOuter, cosInner;
    crFastMath::SinCosInRangeAppr(fSpotOuter, s, cosOuter);
    // The box centre lies outside the outer cone. Only the centre counts, not the extent of the
    // box.
    if (cosOuter > cosA) {
        strength = 0.f;
        return;
    }
    crFastMath::SinCosInRangeAppr(fSpotInner, s, cosInner);
    // Fades linearly in the cosine between the cones: outer 0.5, inner 0.9 and cosA 0.7 give half
    // the strength. As cosA is at least cosOuter here, the divisor is positive; equal cones never
    // get this far.
    if (cosA < cosInner)
        strength *= (cosA - cosOuter) / (cosInner - cosOuter);
}

voDrawableSpans* voSpotLightInfo::CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                              voDrawableSpans* addTo) {
    float length = GetRadius();
    if (length == 0.f)
        length = 80.f;
    float s, c;
    crFastMath::SinCosAppr(fSpotOuter, s, c);
    return voDrawableGenerator::GenerateConicalDrawable(crPoint3(), crVector3(0, 0, -length),
                                                        s / c * length, mat, fLightToWorld, true,
                                                        nullptr, &idx, addTo);
}

void voSpotLightInfo::Read(crStream* s, crResMgr* mgr) {
    if (!IReadLight(s, mgr))
        return;
    IReadOmni(s);
    // These follow the omni values in the record. Both angles are stored as half angles in
    // radians, the form IRefresh uses directly.
    fFalloff = s->ReadLEFloat();
    fSpotInner = s->ReadLEFloat();
    fSpotOuter = s->ReadLEFloat();
}

void voSpotLightInfo::Write(crStream* s, crResMgr* mgr) {
    voLightInfo::Write(s, mgr);
    IWriteOmni(s);
    s->WriteLEFloat(fFalloff);
    s->WriteLEFloat(fSpotInner);
    s->WriteLEFloat(fSpotOuter);
}
