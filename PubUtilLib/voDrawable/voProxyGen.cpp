#include "voDrawable/voProxyGen.h"

#include "CoreLib/stFormat.h"
#include "crGMatState.h"
#include "crResMgr.h"
#include "vnMessage/voProxyDrawMsg.h"
#include "vnMessage/voRefMsg.h"
#include "voDispatchBase.h"
#include "voDrawable/voDrawableSpans.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <algorithm>

namespace {

// The lists are made on first use and never destroyed: a generator may
// outlive any file-level object (one held by a static owner goes at exit,
// in no set order), and its destructor still reads them.
// Drawables by proxy index; null entries are free.
std::vector<voDrawableSpans*>& ProxyDrawables() {
    static auto* const list = new std::vector<voDrawableSpans*>;
    return *list;
}
// Materials of the proxies; null entries are free.
std::vector<crGMaterial*>& ProxyMaterials() {
    static auto* const list = new std::vector<crGMaterial*>;
    return *list;
}
// Every generator that exists.
std::vector<voProxyGen*>& LiveGens() {
    static auto* const list = new std::vector<voProxyGen*>;
    return *list;
}
uint32_t gProxyCounter = 0; // numbers the generators' keys

struct KindType {
    uint32_t fKind;
    uint32_t fType;
};

constexpr KindType kKindTypes[] = {
    {voProxyDrawMsg::kLight, voDrawable::kLightProxy},
    {voProxyDrawMsg::kPhysical, voDrawable::kPhysicalProxy},
    {voProxyDrawMsg::kOccluder, voDrawable::kOccluderProxy},
    {voProxyDrawMsg::kAudible, voDrawable::kAudibleProxy},
    {voProxyDrawMsg::kCoordinate, voDrawable::kCoordinateProxy},
    {voProxyDrawMsg::kCamera, voDrawable::kCameraProxy},
};

template <class T>
void INullEntries(std::vector<T*>& list, const crKeyedObject* obj) {
    for (T*& entry : list) {
        if (entry && entry == obj)
            entry = nullptr;
    }
}

} // namespace

voProxyGen::voProxyGen(const crColorRGBA& amb, const crColorRGBA& dif, float opaque)
    : fAmbient(amb), fColor(dif) {
    fAmbient.a = opaque;
    LiveGens().push_back(this);
}

voProxyGen::~voProxyGen() {
    LiveGens().erase(std::remove(LiveGens().begin(), LiveGens().end(), this), LiveGens().end());
    const crKeyedObject* draw = fProxyDraw;
    const crKeyedObject* mat = fProxyMat;
    fProxyDraw = nullptr;
    fProxyMat = nullptr;
    IForgetUnheld(draw);
    IForgetUnheld(mat);
    // The references themselves go when the keyed-object base leaves the
    // key: the key gives up everything it holds, and the notices of that
    // find no object to reach, instead of one half destroyed.
}

const std::vector<voDrawableSpans*>& voProxyGen::GetProxyDrawables() {
    return ProxyDrawables();
}

const std::vector<crGMaterial*>& voProxyGen::GetProxyMaterials() {
    return ProxyMaterials();
}

ST::string voProxyGen::IKeyName() const {
    return GetKey() ? GetKey()->GetName() : ST::string();
}

const voLocation& voProxyGen::ILocation() const {
    return GetKey() ? GetKey()->GetUoid().GetLocation() : voLocation::kGlobalFixedLoc;
}

void voProxyGen::IForgetUnheld(const crKeyedObject* obj) {
    if (!obj)
        return;
    // The lists name obj without holding it. While some generator holds it,
    // that one hears of its going and clears the entry; once none does, an
    // entry left behind would outlive obj.
    const bool held = std::any_of(LiveGens().begin(), LiveGens().end(), [obj](voProxyGen* g) {
        return g->fProxyDraw == obj || g->fProxyMat == obj;
    });
    if (!held) {
        INullEntries(ProxyDrawables(), obj);
        INullEntries(ProxyMaterials(), obj);
    }
}

// ---- Init and kinds ----

void voProxyGen::Init(const crKeyedObject* owner) {
    if (GetKey())
        return;
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return;
    const uint32_t counter = gProxyCounter++;

    ST::string name;
    voLocation loc = voLocation::kGlobalFixedLoc;
    if (owner && owner->GetKey()) {
        const voUoid& uoid = owner->GetKey()->GetUoid();
        name = ST::format("{}_ProxyGen_{}_{}", owner->GetKey()->GetName(), uoid.GetClonePlayerID(),
                          counter);
        loc = uoid.GetLocation();
    } else {
        name = ST::format("ProxyGen{}", counter);
    }
    // The generator belongs to its owner, not to the key: the owner deletes
    // it, and its destructor lets the key go. The key takes a reference of
    // its own for as long as it points here.
    Ref();
    mgr->NewKey(name, this, loc, voLoadMask::kAlways);
    if (GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->RegisterForExactType(voProxyDrawMsg::Index(), GetKey());
    } else {
        UnRef();
    }
}

uint32_t voProxyGen::IGetDrawableType() const {
    const uint32_t kind = fProxyMsgType & voProxyDrawMsg::kAllTypes;
    for (const KindType& kt : kKindTypes) {
        if (kind == kt.fKind)
            return kt.fType;
    }
    return voDrawable::kGenericProxy;
}

uint32_t voProxyGen::IGetProxyIndex() const {
    const uint32_t type = IGetDrawableType();
    const voKey node = IGetNode();
    for (size_t i = 0; i < ProxyDrawables().size(); ++i) {
        voDrawableSpans* d = ProxyDrawables()[i];
        if (d && (d->GetType() & type) && d->GetSceneNode() == node)
            return static_cast<uint32_t>(i);
    }
    for (size_t i = 0; i < ProxyDrawables().size(); ++i) {
        if (!ProxyDrawables()[i])
            return static_cast<uint32_t>(i);
    }
    ProxyDrawables().push_back(nullptr);
    return static_cast<uint32_t>(ProxyDrawables().size() - 1);
}

// ---- Material ----

crGMaterial* voProxyGen::IGetProxyMaterial() {
    if (fProxyMat)
        return fProxyMat;
    for (crGMaterial* mat : ProxyMaterials()) {
        voLayerInterface* base = mat ? mat->GetLayer(0) : nullptr;
        if (base && base->GetAmbientColor() == fAmbient && base->GetRuntimeColor() == fColor &&
            base->GetOpacity() == fAmbient.a)
            return mat;
    }
    crGMaterial* mat = IMakeProxyMaterial();
    if (mat)
        ProxyMaterials().push_back(mat);
    return mat;
}

crGMaterial* voProxyGen::IMakeProxyMaterial() {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return nullptr; // only a key can own it

    auto* mat = new crGMaterial; // its one reference goes to the key
    const ST::string own = IKeyName();
    const ST::string name =
        own.empty() ? ST::string("ProxyMaterial") : ST::format("{}_Material", own);
    if (!mgr->NewKey(name, mat, ILocation(), voLoadMask::kAlways)) {
        mat->UnRef();
        return nullptr;
    }

    voLayer* layer = voLayer::ConvertNoRef(mat->MakeBaseLayer());
    if (layer) {
        layer->SetPreshadeColor(fColor);
        layer->SetRuntimeColor(fColor);
        layer->SetAmbientColor(fAmbient);
        layer->SetOpacity(fAmbient.a);
        if (fAmbient.a < 1.f) {
            layer->SetBlendFlags(layer->GetBlendFlags() | crGMatState::kBlendAlpha);
            layer->SetZFlags(crGMatState::kZNoZWrite);
            layer->SetMiscFlags(crGMatState::kMiscTwoSided);
        }
    }
    return mat;
}

// ---- Showing ----

void voProxyGen::IGenerateProxy() {
    const voKey node = IGetNode();
    // Without a key the references below would have no holder.
    if (!node || !GetKey())
        return;

    const uint32_t index = IGetProxyIndex();
    crGMaterial* mat = IGetProxyMaterial();
    fProxyIndex.clear();

    voDrawableSpans* draw = ICreateProxy(mat, fProxyIndex, ProxyDrawables()[index]);
    ProxyDrawables()[index] = draw;
    if (!draw) {
        IForgetUnheld(mat);
        return;
    }

    if (!draw->GetKey()) {
        crResMgr* mgr = crgResMgr::ResMgr();
        const ST::string own = IKeyName();
        const ST::string name =
            own.empty() ? ST::string("ProxyDrawable") : ST::format("{}_ProxyDrawable", own);
        if (!mgr || !mgr->NewKey(name, draw, ILocation(), voLoadMask::kAlways)) {
            // Nothing can hold an unkeyed drawable: it is the subclass's
            // new one, given to us.
            ProxyDrawables()[index] = nullptr;
            draw->UnRef();
            IForgetUnheld(mat);
            return;
        }
    }

    draw->SetType(IGetDrawableType());
    IApplyProxy(index);

    crResMgr* mgr = crgResMgr::ResMgr();
    if (mat && mat->GetKey()) {
        mgr->AddViaNotify(
            mat->GetKey(),
            new voGenRefMsg(GetKey(), voRefMsg::kOnRequest, static_cast<int32_t>(index), 0),
            voRefFlags::kActiveRef);
    }
    // The index travels as a signed byte; a release that comes back with a
    // negative one changes nothing.
    mgr->AddViaNotify(draw->GetKey(),
                      new voNodeRefMsg(GetKey(), voRefMsg::kOnRequest, static_cast<int8_t>(index),
                                       voNodeRefMsg::kDrawable),
                      voRefFlags::kActiveRef);
    fProxyMat = mat;
    fProxyDraw = draw;
}

void voProxyGen::IApplyProxy(uint32_t idx) {
    if (idx >= ProxyDrawables().size() || !ProxyDrawables()[idx])
        return;
    const voKey node = IGetNode();
    if (node && ProxyDrawables()[idx]->GetSceneNode() != node)
        ProxyDrawables()[idx]->SetSceneNode(node);
}

void voProxyGen::IRemoveProxy(uint32_t idx) {
    if (idx < ProxyDrawables().size() && ProxyDrawables()[idx])
        ProxyDrawables()[idx]->SetSceneNode(voKey());
}

void voProxyGen::IDestroyProxy() {
    if (voDrawableSpans* draw = fProxyDraw) {
        if (draw->GetSceneNode())
            draw->SetSceneNode(voKey());
        fProxyDraw = nullptr;
        const voKey target = draw->GetKey(); // a copy: the release may delete draw
        if (GetKey() && target)
            GetKey()->Release(target);
    }
    if (crGMaterial* mat = fProxyMat) {
        fProxyMat = nullptr;
        const voKey target = mat->GetKey();
        if (GetKey() && target)
            GetKey()->Release(target);
    }
    ProxyDrawables().clear();
    ProxyMaterials().clear();
}

// ---- Following the owner ----

// The entries are this generator's only in the drawable it shows: the one
// listed at its index may be another generator's since (the lists were
// emptied and a new drawable made), whose entries of the same numbers it must
// not move.
void voProxyGen::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    if (!fProxyDraw || ProxyDrawables()[IGetProxyIndex()] != fProxyDraw)
        return;
    voDrawableSpans* draw = fProxyDraw;
    for (uint32_t idx : fProxyIndex)
        draw->SetTransform(idx, l2w, w2l);
}

void voProxyGen::SetDisable(bool on) {
    if (!fProxyDraw || ProxyDrawables()[IGetProxyIndex()] != fProxyDraw)
        return;
    voDrawableSpans* draw = fProxyDraw;
    for (uint32_t idx : fProxyIndex)
        draw->SetNativeProperty(idx, voDrawable::kPropNoDraw, on);
}

// ---- Messages ----

bool voProxyGen::MsgReceive(voMessage* msg) {
    if (auto* proxy = voProxyDrawMsg::ConvertNoRef(msg)) {
        const uint16_t flags = proxy->GetProxyFlags();
        if (!(flags & fProxyMsgType & voProxyDrawMsg::kAllTypes))
            return crKeyedObject::MsgReceive(msg); // another kind's message
        if (flags & voProxyDrawMsg::kCreate) {
            if (!fProxyDraw)
                IGenerateProxy();
        } else if (flags & voProxyDrawMsg::kDestroy) {
            if (fProxyDraw)
                IDestroyProxy();
        } else if (flags & voProxyDrawMsg::kToggle) {
            if (fProxyDraw)
                IDestroyProxy();
            else
                IGenerateProxy();
        }
        return true;
    }

    // Scene-node references before generic ones: the first is a kind of the
    // second.
    if (auto* nodeRef = voNodeRefMsg::ConvertNoRef(msg)) {
        if (nodeRef->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
            const int32_t which = nodeRef->GetWhich();
            if (which >= 0 && static_cast<size_t>(which) < ProxyDrawables().size())
                ProxyDrawables()[static_cast<size_t>(which)] = nullptr;
            // A drawable that is going must not be released again later.
            if (nodeRef->GetRef() && nodeRef->GetRef() == fProxyDraw)
                fProxyDraw = nullptr;
        }
        return true;
    }
    if (auto* genRef = voGenRefMsg::ConvertNoRef(msg)) {
        if (genRef->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
            if (crKeyedObject* gone = genRef->GetRef()) {
                auto it = std::find(ProxyMaterials().begin(), ProxyMaterials().end(), gone);
                if (it != ProxyMaterials().end())
                    *it = nullptr;
                if (gone == fProxyMat)
                    fProxyMat = nullptr;
            }
        }
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}
