#include "voSurface/voLayerInterface.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnKeyedObject/voKeyImp.h"
#include "voMessage/voMatRefMsg.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/voLayer.h"

#include <algorithm>
#include <vector>

namespace {

const crColorRGBA kGrey(0.5f, 0.5f, 0.5f, 1.f);
const crColorRGBA kBlack(0.f, 0.f, 0.f, 1.f);
const crGMatState kNoState;

// Whether the underlay requests already made, followed from `from` down,
// reach `target`. An underlay request is an active reference, so a request
// from `target` to `from` would then close a ring of layers holding each
// other loaded for ever. The requests are followed rather than the attached
// chain because a layer's underlay may not be attached yet (still loading,
// or waiting behind the stand-by default layer). A walk that passes
// `maxLayers` layers also counts as reaching: such a chain is refused when
// it is attached anyway.
bool UnderlayRequestsReach(const voKey& from, const voKey& target, int maxLayers) {
    auto* targetImp = dynamic_cast<voKeyImp*>(target.GetKeyData());
    auto* fromImp = dynamic_cast<voKeyImp*>(from.GetKeyData());
    if (!targetImp || !fromImp)
        return false;
    std::vector<voKeyImp*> seen{fromImp};
    std::vector<voKeyImp*> pending{fromImp};
    while (!pending.empty()) {
        voKeyImp* layerKey = pending.back();
        pending.pop_back();
        for (voKeyImp* asked : layerKey->GetRefs()) {
            bool isUnderlay = false;
            for (int i = 0; i < static_cast<int>(asked->GetNumNotifyCreated()) && !isUnderlay;
                 ++i) {
                const auto* req = voLayRefMsg::ConvertNoRef(asked->GetNotifyCreated(i));
                if (!req || req->GetType() != voLayRefMsg::kUnderLay)
                    continue;
                for (const voKey& receiver : req->GetReceivers())
                    isUnderlay = isUnderlay || receiver.GetKeyData() == layerKey;
            }
            if (!isUnderlay)
                continue;
            if (asked == targetImp)
                return true;
            if (std::find(seen.begin(), seen.end(), asked) != seen.end())
                continue;
            if (static_cast<int>(seen.size()) >= maxLayers)
                return true;
            seen.push_back(asked);
            pending.push_back(asked);
        }
    }
    return false;
}

} // namespace

voLayerInterface::voLayerInterface() : fStorage(std::make_unique<Storage>()) {}

voLayerInterface::~voLayerInterface() {
    // The layer above normally lets go first, through its underlay
    // reference. When it has not (a layer freed by its owner directly), it
    // must not keep pointers into this layer's storage.
    if (fOverLay && fOverLay->fUnderLay == this)
        fOverLay->IUnthread();
    if (fUnderLay && fUnderLay != this)
        IUnthread();
}

// ---------------------------------------------------------------------------
// Channels

void voLayerInterface::IOwnChannels(uint32_t chans) {
    fOwnedChannels |= chans;
    Storage& s = *fStorage;
    if (chans & kTransform) {
        s.fTransform = crMatrix44();
        s.fTransform.NotIdentity();
        fTransform = &s.fTransform;
    }
    if (chans & kPreshadeColor) {
        s.fPreshadeColor = crColorRGBA();
        fPreshadeColor = &s.fPreshadeColor;
    }
    if (chans & kRuntimeColor) {
        s.fRuntimeColor = crColorRGBA();
        fRuntimeColor = &s.fRuntimeColor;
    }
    if (chans & kAmbientColor) {
        s.fAmbientColor = crColorRGBA();
        fAmbientColor = &s.fAmbientColor;
    }
    if (chans & kSpecularColor) {
        s.fSpecularColor = crColorRGBA();
        fSpecularColor = &s.fSpecularColor;
    }
    if (chans & kOpacity) {
        s.fOpacity = 0.f;
        fOpacity = &s.fOpacity;
    }
    if (chans & kTexture) {
        s.fTexture = nullptr;
        fTexture = &s.fTexture;
    }
    if (chans & kState) {
        s.fState.Clear();
        fState = &s.fState;
    }
    if (chans & kUVWSrc) {
        s.fUVWSrc = 0;
        fUVWSrc = &s.fUVWSrc;
    }
    if (chans & kLODBias) {
        s.fLODBias = 0.f;
        fLODBias = &s.fLODBias;
    }
    if (chans & kSpecularPower) {
        s.fSpecularPower = 0.f;
        fSpecularPower = &s.fSpecularPower;
    }
    if (chans & kVertexShader) {
        s.fVertexShader = nullptr;
        fVertexShader = &s.fVertexShader;
    }
    if (chans & kPixelShader) {
        s.fPixelShader = nullptr;
        fPixelShader = &s.fPixelShader;
    }
    if (chans & kBumpEnvXfm) {
        s.fBumpEnvXfm = crMatrix44();
        s.fBumpEnvXfm.NotIdentity();
        fBumpEnvXfm = &s.fBumpEnvXfm;
    }
}

void voLayerInterface::ICopyUnownedChannels(const voLayerInterface* from) {
    // Order: state, preshade, runtime, ambient, specular, opacity, transform,
    // texture, UVW source, LOD bias, specular power, shaders, bump matrix.
    auto copy = [&](uint32_t bit, auto& mine, auto theirs) {
        if (!(fOwnedChannels & bit))
            mine = from ? theirs : nullptr;
    };
    copy(kState, fState, from ? from->fState : nullptr);
    copy(kPreshadeColor, fPreshadeColor, from ? from->fPreshadeColor : nullptr);
    copy(kRuntimeColor, fRuntimeColor, from ? from->fRuntimeColor : nullptr);
    copy(kAmbientColor, fAmbientColor, from ? from->fAmbientColor : nullptr);
    copy(kSpecularColor, fSpecularColor, from ? from->fSpecularColor : nullptr);
    copy(kOpacity, fOpacity, from ? from->fOpacity : nullptr);
    copy(kTransform, fTransform, from ? from->fTransform : nullptr);
    copy(kTexture, fTexture, from ? from->fTexture : nullptr);
    copy(kUVWSrc, fUVWSrc, from ? from->fUVWSrc : nullptr);
    copy(kLODBias, fLODBias, from ? from->fLODBias : nullptr);
    copy(kSpecularPower, fSpecularPower, from ? from->fSpecularPower : nullptr);
    copy(kVertexShader, fVertexShader, from ? from->fVertexShader : nullptr);
    copy(kPixelShader, fPixelShader, from ? from->fPixelShader : nullptr);
    copy(kBumpEnvXfm, fBumpEnvXfm, from ? from->fBumpEnvXfm : nullptr);
}

// What a channel that nobody in the chain owns reads as: the plain layer's
// defaults. Only a lone layer that owns nothing (or a chain that was taken
// apart) shows these.
const voLayerInterface::Storage& voLayerInterface::NoValue() {
    static const Storage kDefaults = [] {
        Storage s;
        s.fPreshadeColor = kGrey;
        s.fRuntimeColor = kGrey;
        s.fAmbientColor = kBlack;
        s.fSpecularColor = kBlack;
        s.fOpacity = 1.f;
        s.fLODBias = -1.f;
        s.fSpecularPower = 1.f;
        return s;
    }();
    return kDefaults;
}

const crMatrix44& voLayerInterface::GetTransform() const {
    return fTransform ? *fTransform : NoValue().fTransform;
}
const crColorRGBA& voLayerInterface::GetPreshadeColor() const {
    return fPreshadeColor ? *fPreshadeColor : NoValue().fPreshadeColor;
}
const crColorRGBA& voLayerInterface::GetRuntimeColor() const {
    return fRuntimeColor ? *fRuntimeColor : NoValue().fRuntimeColor;
}
const crColorRGBA& voLayerInterface::GetAmbientColor() const {
    return fAmbientColor ? *fAmbientColor : NoValue().fAmbientColor;
}
const crColorRGBA& voLayerInterface::GetSpecularColor() const {
    return fSpecularColor ? *fSpecularColor : NoValue().fSpecularColor;
}
float voLayerInterface::GetOpacity() const {
    return fOpacity ? *fOpacity : NoValue().fOpacity;
}
voBitmap* voLayerInterface::GetTexture() const {
    return fTexture ? *fTexture : nullptr;
}
const crGMatState& voLayerInterface::GetState() const {
    return fState ? *fState : kNoState;
}
uint32_t voLayerInterface::GetUVWSrc() const {
    return fUVWSrc ? *fUVWSrc : 0;
}
float voLayerInterface::GetLODBias() const {
    return fLODBias ? *fLODBias : NoValue().fLODBias;
}
float voLayerInterface::GetSpecularPower() const {
    return fSpecularPower ? *fSpecularPower : NoValue().fSpecularPower;
}
voShader* voLayerInterface::GetVertexShader() const {
    return fVertexShader ? *fVertexShader : nullptr;
}
voShader* voLayerInterface::GetPixelShader() const {
    return fPixelShader ? *fPixelShader : nullptr;
}
const crMatrix44& voLayerInterface::GetBumpEnvMatrix() const {
    return fBumpEnvXfm ? *fBumpEnvXfm : NoValue().fBumpEnvXfm;
}

// ---------------------------------------------------------------------------
// Chain

uint32_t voLayerInterface::Eval(double secs, uint32_t frame, uint32_t ignore) {
    return fUnderLay ? fUnderLay->Eval(secs, frame, ignore) : 0;
}

bool voLayerInterface::ICanAttach(const voLayerInterface* layer) const {
    // The new chain is this layer's whole chain, then `layer`'s chain from
    // `layer` down; no layer may appear in it twice.
    const voLayerInterface* top = this;
    int depth = 0;
    while (top->fOverLay) {
        top = top->fOverLay;
        if (++depth > kMaxChainDepth)
            return false;
    }
    depth = 0;
    for (const voLayerInterface* l = top; l; l = l->fUnderLay) {
        if (++depth > kMaxChainDepth)
            return false;
    }
    for (const voLayerInterface* l = layer; l; l = l->fUnderLay) {
        if (++depth > kMaxChainDepth)
            return false;
        for (const voLayerInterface* mine = top; mine; mine = mine->fUnderLay) {
            if (mine == l)
                return false;
        }
    }
    return true;
}

voLayerInterface* voLayerInterface::Attach(voLayerInterface* underLay) {
    if (!underLay || underLay == fUnderLay)
        return this;
    // The stand-by default layer only holds the place of the real underlay;
    // nothing goes under it.
    if (fUnderLay && voLayer::IsDefaultLayer(fUnderLay))
        IUnthread();
    if (!ICanAttach(underLay))
        return this;
    if (fUnderLay) {
        fUnderLay->Attach(underLay);
        ICopyUnownedChannels(fUnderLay);
        fUnderLay->fOverLay = this;
    } else {
        // Any number of layers lie over the process-wide default layer while
        // they wait for their own underlay; it never points back at them.
        const bool shared = voLayer::IsDefaultLayer(underLay);
        ICopyUnownedChannels(underLay);
        fUnderLay = underLay;
        if (!shared)
            underLay->fOverLay = this;
        for (voLayerInterface* above = fOverLay; above; above = above->fOverLay)
            above->ICopyUnownedChannels(above->fUnderLay);
    }
    return this;
}

void voLayerInterface::IUnthread() {
    if (!fUnderLay)
        return;
    ICopyUnownedChannels(nullptr);
    if (fUnderLay->fOverLay == this)
        fUnderLay->fOverLay = nullptr;
    fUnderLay = nullptr;
    // The layers above copied their unowned channels from this one; they
    // must not keep pointing into the part that went.
    for (voLayerInterface* above = fOverLay; above; above = above->fOverLay)
        above->ICopyUnownedChannels(above->fUnderLay);
}

voLayerInterface* voLayerInterface::Detach(voLayerInterface* layer) {
    if (layer == this)
        return nullptr;
    if (!fUnderLay) // not in this chain: nothing changes
        return this;
    if (layer == fUnderLay) {
        IUnthread();
        return this;
    }
    fUnderLay->Detach(layer);
    return this;
}

voLayerInterface* voLayerInterface::Remove(voLayerInterface* layer) {
    if (layer == this) {
        voLayerInterface* under = fUnderLay;
        IUnthread();
        return under;
    }
    if (!fUnderLay)
        return this;
    voLayerInterface* under = fUnderLay;
    IUnthread();
    Attach(under->Remove(layer));
    return this;
}

void voLayerInterface::AttachViaNotify(voLayerInterface* underLay) {
    if (!underLay)
        return;
    auto* msg = new voLayRefMsg(GetKey(), voRefMsg::kOnCreate, 0, voLayRefMsg::kUnderLay);
    if (crResMgr* mgr = crgResMgr::ResMgr())
        mgr->AddViaNotify(underLay->GetKey(), msg, voRefFlags::kActiveRef);
    else
        msg->UnRef();
}

void voLayerInterface::IAddPassThru(uint32_t chans) {
    fPassThruChannels |= chans;
    DirtySynchState(kSDLName, 0);
    if (fOverLay)
        fOverLay->IAddPassThru(chans);
}

void voLayerInterface::ClaimChannels(uint32_t chans) {
    if (fOverLay)
        fOverLay->IAddPassThru(chans);
    fPassThruChannels &= ~chans;
    DirtySynchState(kSDLName, 0);
}

voLayerInterface* voLayerInterface::TopOfStack() {
    voLayerInterface* top = this;
    while (top->fOverLay)
        top = top->fOverLay;
    return top;
}

voLayerInterface* voLayerInterface::BottomOfStack() {
    voLayerInterface* bottom = this;
    while (bottom->fUnderLay)
        bottom = bottom->fUnderLay;
    return bottom;
}

// ---------------------------------------------------------------------------
// Record and messages

void voLayerInterface::Read(crStream* stream, crResMgr* mgr) {
    IReadLayerRecord(stream, mgr);
}

bool voLayerInterface::IReadLayerRecord(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Read(stream, mgr);

    if (!crCheckedReader(stream).Fits(1, 1)) {
        voStatusLog::RefuseRecord(ClassName(), "underlay key is cut short");
        return false;
    }
    voKey underKey = mgr->ReadKey(stream);
    if (underKey && !underKey->GetUoid().GetLoadMask().MatchesCurrent())
        underKey = voKey();
    // The underlay is held by an active reference: one to the layer itself
    // would keep it loaded for ever.
    if (underKey && underKey == GetKey()) {
        voStatusLog::RefuseRecord(ClassName(), "the underlay is the layer itself");
        return false;
    }
    // Likewise for a ring through other layers (two layers naming each
    // other): refused before the reference is asked for, since a refusal
    // once the underlay arrives would leave the reference held.
    if (underKey && UnderlayRequestsReach(underKey, GetKey(), kMaxChainDepth)) {
        voStatusLog::RefuseRecord(ClassName(),
                                  ST::format("underlay {} would close a loop or pass {} layers",
                                             underKey->GetName(), kMaxChainDepth));
        return false;
    }
    if (underKey) {
        mgr->AddViaNotify(underKey,
                          new voLayRefMsg(GetKey(), voRefMsg::kOnCreate, 0, voLayRefMsg::kUnderLay),
                          voRefFlags::kActiveRef);
    }
    // Until the real underlay loads the layer lies over the default layer,
    // so that its unowned channels read something.
    if (underKey && !fUnderLay)
        Attach(voLayer::DefaultLayer());

    SetNetGroup(SelectNetGroup(GetKey()));
    return true;
}

void voLayerInterface::Write(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Write(stream, mgr);
    mgr->WriteKey(stream, fUnderLay);
}

bool voLayerInterface::MsgReceive(voMessage* msg) {
    if (voLayRefMsg* refMsg = voLayRefMsg::ConvertNoRef(msg)) {
        if (refMsg->GetType() == voLayRefMsg::kUnderLay) {
            const uint8_t context = refMsg->GetContext();
            if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
                voLayerInterface* layer = voLayerInterface::ConvertNoRef(refMsg->GetRef());
                if (fUnderLay)
                    Detach(fUnderLay);
                if (layer && !ICanAttach(layer)) {
                    voStatusLog::RefuseRecord(
                        ClassName(), ST::format("underlay {} would close a loop or pass {} layers",
                                                layer->GetKeyName(), kMaxChainDepth));
                } else {
                    Attach(layer);
                }
            } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
                if (fUnderLay)
                    Detach(fUnderLay);
            }
            return true;
        }
    }
    return voSynchedObject::MsgReceive(msg);
}
