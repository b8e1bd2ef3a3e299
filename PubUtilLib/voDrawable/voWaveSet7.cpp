// voWaveSet7: construction, the record, the state setters, message routing
// and reference bookkeeping. The simulation, the target materials and the
// shore, decal and ripple materials live in the voWaveSet7*.cpp files
// beside this one.
#include "voDrawable/voWaveSet7.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crFastMath.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voDynaDecalMgr.h"
#include "voGImage/voBitmap.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPipeline/voRenderRequest.h"
#include "voPipeline/voRenderTarget.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voShader.h"

#include <algorithm>
#include <limits>

namespace {

// A reference message whose context holds at least one of these bits delivers an object; IOnRef
// treats every other context, such as the kOnRemove that RemoveBuoy sends, as a removal.
constexpr uint8_t kAttach = voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace;

// The message classes a read wave set listens to.
constexpr uint16_t kMessageClasses[] = {voEvalMsgIDX, voRenderMsgIDX, voInitialAgeStateLoadedMsgIDX,
                                        voAgeLoadedMsgIDX};

// Skips null, so an object that failed its class conversion never enters a list, and skips
// repeats, so an object announced twice is still listed once.
template <class T>
void IAddUnique(std::vector<T*>& list, T* obj) {
    if (obj && std::find(list.begin(), list.end(), obj) == list.end())
        list.push_back(obj);
}

// Removes one entry at most and does nothing when obj is not listed. In a list that may hold
// repeats, an object stored twice is still there once afterwards.
template <class T>
void IEraseFirst(std::vector<T*>& list, crKeyedObject* obj) {
    auto it = std::find(list.begin(), list.end(), obj);
    if (it != list.end())
        list.erase(it);
}

template <class T, size_t N>
void ISetSlot(std::array<T*, N>& slots, int32_t which, T* obj) {
    // The sign is tested before the cast because -1 would turn into a huge size_t. With N = 4,
    // indices 0 to 3 are stored and -1 or 4 is ignored.
    if (which >= 0 && static_cast<size_t>(which) < N)
        slots[static_cast<size_t>(which)] = obj;
}

} // namespace

voWaveSet7::voWaveSet7() {
    fTexWaveFade.fill(1.f);
    fFreqMod.fill(1.f);
    // Each row is wind speed, height and specular. The rows stand in rising order of wind speed,
    // from 0 to 20, while specular falls from 1.0 to 0.5.
    fWindDeps = {{{0.f, 0.01f, 1.0f},
                  {5.f, 0.05f, 0.8f},
                  {10.f, 0.05f, 0.7f},
                  {15.f, 0.1f, 0.6f},
                  {20.f, 0.1f, 0.5f}}};
    // The state must have its defaults before the loops below, since the waves are run from it.
    IInitState();
    for (uint32_t i = 0; i < kNumTexWaves; ++i)
        IInitTexWave(i);
    for (uint32_t i = 0; i < kNumWaves; ++i)
        IInitWave(i);
    // Both sets of waves have just been made, so no request to make them again may stay pending.
    fTrialUpdate &= ~kReInitWaves;
}

voWaveSet7::~voWaveSet7() {
    // Unregistering needs the key, so it comes first, while the base class part of the object is
    // still whole.
    IRegister(false);
    if (fBumpReq)
        fBumpReq->UnRef();
    if (fBumpReqMsg)
        fBumpReqMsg->UnRef();
    // Only the render requests and their messages are released here, one reference each. The
    // materials, shaders, textures and drawables are borrowed pointers and are left alone.
    for (uint32_t p = 0; p < kGraphShorePasses; ++p) {
        if (fGraphReq[p])
            fGraphReq[p]->UnRef();
        if (fGraphReqMsg[p])
            fGraphReqMsg[p]->UnRef();
    }
    fSceneNode = nullptr;
}

// Repeated calls with the same value do nothing. Without a key or a dispatcher it returns with
// fRegistered unchanged, so a later call can still do the work.
void voWaveSet7::IRegister(bool on) {
    if (on == fRegistered || !GetKey())
        return;
    voDispatchBase* dispatch = crgResMgr::Dispatch();
    if (!dispatch)
        return;
    for (uint16_t idx : kMessageClasses) {
        if (on)
            dispatch->RegisterForExactType(idx, GetKey());
        else
            dispatch->UnRegisterForExactType(idx, GetKey());
    }
    fRegistered = on;
}

// ---- State ----

void voWaveSet7::IInitState() {
    fState.SetDefaults();
    IUpdateWindDir();
}

void voWaveSet7::IUpdateWindDir() {
    // fWindDir is a derived copy pointing against the state's wind: a wind of (3, 4, 0) gives
    // about (-0.6, -0.8, 0). SetWindDir changes only the state, and the copy follows when this
    // method runs.
    crVector3 dir = -fState.fWindDir.Value();
    crFastMath::NormalizeAppr(dir);
    fWindDir = dir;
}

int32_t voWaveSet7::IWhole(double v) {
    // NaN is the one value that differs from itself. It must be caught here because clamp would
    // pass it on to the cast.
    if (!(v == v))
        return 0;
    // Casting a double outside the int range is undefined, so the limits are applied first: 3e9
    // becomes 2147483647. The cast then drops the fraction towards zero, so -0.9 gives 0.
    v = std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                   double(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(v);
}

uint32_t voWaveSet7::IChannel(double v) {
    // Goes through IWhole first, so 300.7 becomes 300 and then 255, -4.2 becomes -4 and then 0,
    // and a NaN gives 0.
    return static_cast<uint32_t>(std::clamp(IWhole(v), 0, 255));
}

void voWaveSet7::ISetX(voTimedValue<crVector3>& field, int comp, float v, float secs) {
    // Starts from the value of this moment, so the two components not named are aimed at where
    // they stand now. Setting component 0 to 3 on (1, 2, 5) aims the field at (3, 2, 5); a comp
    // other than 0 or 1 means z.
    crVector3 value = field.Value();
    (comp == 0 ? value.fX : comp == 1 ? value.fY : value.fZ) = v;
    field.Set(value, secs);
}

void voWaveSet7::SetWaterOpacity(float v, float secs) {
    // Opacity is the alpha of the water tint and has no field of its own, so this call and
    // SetWaterTint act on the same timed value.
    crColorRGBA tint = fState.fWaterTint.Value();
    tint.a = v;
    fState.fWaterTint.Set(tint, secs);
}

void voWaveSet7::SetSpecularMute(float v, float secs) {
    // The mute is likewise the alpha of the specular tint, shared with SetSpecularTint.
    crColorRGBA tint = fState.fSpecularTint.Value();
    tint.a = v;
    fState.fSpecularTint.Set(tint, secs);
}

void voWaveSet7::IReInitWaves() {
    for (uint32_t i = 0; i < kNumTexWaves; ++i)
        IInitTexWave(i);
    fTrialUpdate &= ~kReInitWaves;
    // Factors set through SetFreqMod are dropped here, before the geometric waves are made again.
    fFreqMod.fill(1.f);
    for (uint32_t i = 0; i < kNumWaves; ++i)
        IInitWave(i);
}

// ---- Buoys ----

void voWaveSet7::AddBuoy(const voKey& key) {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr || !key)
        return;
    // fBuoys does not change in this method. The message comes back to IOnRef, where kOnRequest
    // counts as an attach and IAddUnique keeps a buoy from being listed twice.
    mgr->AddViaNotify(key, new voGenRefMsg(GetKey(), voRefMsg::kOnRequest, 0, kRefBuoy),
                      voRefFlags::kPassiveRef);
}

void voWaveSet7::RemoveBuoy(const voKey& key) {
    if (!key || !GetKey())
        return;
    auto* msg = new voGenRefMsg(GetKey(), voRefMsg::kOnRemove, 0, kRefBuoy);
    // IOnRef finds the buoy by this pointer. If it is null nothing is erased, because fBuoys never
    // holds null.
    msg->SetRef(key->ObjectIsLoaded());
    msg->Send();
}

// ---- Record ----

void voWaveSet7::Read(crStream* stream, crResMgr* mgr) {
    voMultiModifier::Read(stream, mgr);

    // The checked reader and the resource manager take turns on the same stream, so every field
    // must be read in exactly the order Write puts it out.
    crCheckedReader in(stream);
    // A key reference takes at least its presence byte, so a count of keys
    // never asks for more than the bytes left.
    auto readKeys = [&](int type, voRefFlags::Type flags, const char* what) {
        uint32_t raw = 0;
        if (!in.LE32(&raw)) {
            voStatusLog::RefuseRecord(ClassName(), ST::format("{} count cut short", what));
            return false;
        }
        // The count is taken as signed: 0xFFFFFFFF becomes -1, the loop below does not run and the
        // list is read as empty.
        const int32_t count = static_cast<int32_t>(raw);
        // A count of 1000 with 40 bytes left is refused before a single key is requested.
        if (count > 0 && !in.Fits(static_cast<uint64_t>(count), 1)) {
            voStatusLog::RefuseRecord(ClassName(), ST::format("{} {} keys", count, what));
            return false;
        }
        for (int32_t i = 0; i < count; ++i) {
            // The objects arrive later through IOnRef, which picks the list from the type. These
            // lists have no slots, hence the index of -1.
            mgr->ReadKeyNotifyMe(
                stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, int8_t(type)), flags);
        }
        return true;
    };
    auto readKey = [&](int type, voRefFlags::Type flags) {
        mgr->ReadKeyNotifyMe(
            stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, int8_t(type)), flags);
    };

    bool ok = in.Float(&fMaxLen) && fState.Read(in);
    if (!ok)
        voStatusLog::RefuseRecord(ClassName(), "water state cut short");
    // Once one part is refused, ok stays false and the later lists are skipped, since the stream
    // no longer stands at a known field.
    ok = ok && readKeys(kRefShore, voRefFlags::kPassiveRef, "shore");
    ok = ok && readKeys(kRefDecal, voRefFlags::kPassiveRef, "decal");
    if (ok) {
        // The environment map is the only key here read with an active reference; the scene
        // objects are passive because the wave set does not hold them.
        readKey(kRefEnvMap, voRefFlags::kActiveRef);
        if (HasFlag(kHasRefObject))
            readKey(kRefRefObj, voRefFlags::kPassiveRef);
        if (HasFlag(kHasBuoys))
            readKeys(kRefBuoy, voRefFlags::kPassiveRef, "buoy");
    }

    // These steps run even after a refused record, so the wind direction and the waves match
    // whatever state is now in place. Registration comes last, when the waves are ready for the
    // first tick.
    IUpdateWindDir();
    IReInitWaves();
    IRegister(true);
}

void voWaveSet7::Write(crStream* stream, crResMgr* mgr) {
    voMultiModifier::Write(stream, mgr);
    stream->WriteLEFloat(fMaxLen);
    fState.Write(stream);
    // Writes the layout that readKeys expects: a 32-bit count, then that many keys.
    auto writeKeys = [&](const std::vector<voSceneObject*>& list) {
        stream->WriteLE32(static_cast<uint32_t>(list.size()));
        for (voSceneObject* so : list)
            mgr->WriteKey(stream, so);
    };
    writeKeys(fShores);
    writeKeys(fDecals);
    mgr->WriteKey(stream, fEnvMap);
    // Read tests the same two flags, so a flag and the presence of its keys in the record must
    // agree.
    if (HasFlag(kHasRefObject))
        mgr->WriteKey(stream, fRefObj);
    if (HasFlag(kHasBuoys))
        writeKeys(fBuoys);
}

// ---- Messages ----

bool voWaveSet7::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    return false;
}

bool voWaveSet7::MsgReceive(voMessage* msg) {
    // Evaluation and render messages end here and are not passed to the base class; the wave set
    // does its frame work in IOnEval and IOnRender.
    if (const voEvalMsg* eval = voEvalMsg::ConvertNoRef(msg)) {
        IOnEval(eval->DelSeconds());
        return true;
    }
    if (const voRenderMsg* render = voRenderMsg::ConvertNoRef(msg)) {
        IOnRender(render->Pipeline());
        return true;
    }
    const voAgeLoadedMsg* loaded = voAgeLoadedMsg::ConvertNoRef(msg);
    // An age-loaded message with fLoaded false does not match and goes on to the base class.
    if ((loaded && loaded->fLoaded) || voInitialAgeStateLoadedMsg::ConvertNoRef(msg)) {
        ICheckMaterials();
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg))
        return IOnRef(ref);
    return voMultiModifier::MsgReceive(msg);
}

bool voWaveSet7::IOnRef(voGenRefMsg* ref) {
    const bool attach = (ref->GetContext() & kAttach) != 0;
    crKeyedObject* obj = ref->GetRef();
    const int32_t which = ref->GetWhich();
    // On arrival an object of the wrong class is stored as null; a removal
    // clears the slot whatever object it names.
    auto as = [&]<class T>(T*) -> T* { return attach ? T::ConvertNoRef(obj) : nullptr; };

    switch (ref->GetType()) {
    case kRefDynaDecalMgr:
        if (attach)
            IAddUnique(fDecalMgrs, voDynaDecalMgr::ConvertNoRef(obj));
        else
            IEraseFirst(fDecalMgrs, obj);
        break;
    case kRefBuoy:
        if (attach)
            IAddUnique(fBuoys, voSceneObject::ConvertNoRef(obj));
        else
            IEraseFirst(fBuoys, obj);
        break;
    case kRefShore:
    case kRefDecal: {
        std::vector<voSceneObject*>& list = ref->GetType() == kRefShore ? fShores : fDecals;
        // Unlike buoys and decal managers, shores and decals are added without a check for
        // repeats. An object of another class is skipped, so neither list holds null.
        if (!attach)
            IEraseFirst(list, obj);
        else if (voSceneObject* so = voSceneObject::ConvertNoRef(obj))
            list.push_back(so);
        break;
    }
    case kRefBumpMat:
        // The typed null pointer carries no data; it only tells the lambda which class to convert
        // to.
        fBumpMat = as(static_cast<crGMaterial*>(nullptr));
        break;
    case kRefBumpDraw:
        fBumpDraw = as(static_cast<voDrawableSpans*>(nullptr));
        break;
    case kRefBumpVShader:
        // A removal must carry the same index as the arrival, because it clears just that slot. An
        // index outside the array changes nothing.
        ISetSlot(fBumpVShader, which, as(static_cast<voShader*>(nullptr)));
        break;
    case kRefBumpPShader:
        ISetSlot(fBumpPShader, which, as(static_cast<voShader*>(nullptr)));
        break;
    case kRefBiasVShader:
        fBiasVShader = as(static_cast<voShader*>(nullptr));
        break;
    case kRefBiasPShader:
        fBiasPShader = as(static_cast<voShader*>(nullptr));
        break;
    case kRefRipVShader:
        fRipVShader = as(static_cast<voShader*>(nullptr));
        break;
    case kRefRipPShader:
        fRipPShader = as(static_cast<voShader*>(nullptr));
        break;
    case kRefShoreVShader:
        fShoreVShader = as(static_cast<voShader*>(nullptr));
        break;
    case kRefShorePShader:
        fShorePShader = as(static_cast<voShader*>(nullptr));
        break;
    case kRefFixedVShader:
        fFixedVShader = as(static_cast<voShader*>(nullptr));
        break;
    case kRefFixedPShader:
        fFixedPShader = as(static_cast<voShader*>(nullptr));
        break;
    case kRefGraphShoreTex:
        fGraphShoreTex = as(static_cast<voMipmap*>(nullptr));
        break;
    case kRefBubbleShoreTex:
        fBubbleShoreTex = as(static_cast<voMipmap*>(nullptr));
        break;
    case kRefEdgeShoreTex:
        fEdgeShoreTex = as(static_cast<voMipmap*>(nullptr));
        break;
    case kRefGraphShoreMat:
        ISetSlot(fGraphShoreMat, which, as(static_cast<crGMaterial*>(nullptr)));
        break;
    case kRefGraphShoreDraw:
        ISetSlot(fGraphShoreDraw, which, as(static_cast<voDrawableSpans*>(nullptr)));
        break;
    case kRefGraphVShader:
        ISetSlot(fGraphVShader, which, as(static_cast<voShader*>(nullptr)));
        break;
    case kRefGraphPShader:
        ISetSlot(fGraphPShader, which, as(static_cast<voShader*>(nullptr)));
        break;
    case kRefGraphShoreRT:
        ISetSlot(fGraphShoreRT, which, as(static_cast<voRenderTarget*>(nullptr)));
        break;
    case kRefDecVShader:
        // The decal arrays are sized by the shader kinds, so indices 0 to 3 fit here and 0 to 10
        // fit the pixel shaders below.
        ISetSlot(fDecalVShaders, which, as(static_cast<voShader*>(nullptr)));
        break;
    case kRefDecPShader:
        ISetSlot(fDecalPShaders, which, as(static_cast<voShader*>(nullptr)));
        break;
    case kRefEnvMap:
        fEnvMap = as(static_cast<voBitmap*>(nullptr));
        break;
    case kRefCosineLUT:
        fCosineLUT = as(static_cast<voMipmap*>(nullptr));
        break;
    case kRefRefObj:
        fRefObj = as(static_cast<voSceneObject*>(nullptr));
        break;
    default:
        break;
    }
    // Every generic reference message counts as handled, even one of an unknown type, so the base
    // class never sees them.
    return true;
}
