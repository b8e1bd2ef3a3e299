/*
 * Keeps a material's two layer lists, streams them and passes evaluation on to the layers. A
 * record is read in two stages: the header gives both lists their full length in empty entries,
 * then each layer arrives as a reference message that names its slot. MsgReceive sorts these
 * messages by context into SetLayer, ReplaceLayer or a removal. The lists hold plain pointers, so
 * an entry has to go when its layer's reference goes.
 */
#include "voSurface/crGMaterial.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "voMessage/voMatRefMsg.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/voLayer.h"

#include <algorithm>

crGMaterial::crGMaterial() = default;

// The layers belong to their keys; only the lists go.
crGMaterial::~crGMaterial() = default;

// ---------------------------------------------------------------------------
// Layers

void crGMaterial::SetLayer(voLayerInterface* layer, int32_t which, bool insert, bool piggyBack) {
    // In a list of two, slot 5 without insert appends at index 2; with insert it is cut to 2,
    // which is also the end. Slot -1 appends without insert but goes to the front with it.
    std::vector<voLayerInterface*>& list = IList(piggyBack);
    const size_t size = list.size();
    if (!insert) {
        if (which < 0 || static_cast<size_t>(which) >= size)
            list.push_back(layer); // one entry, however far the slot lies
        else
            list[static_cast<size_t>(which)] = layer;
        return;
    }
    const size_t at = which < 0 ? 0 : std::min(static_cast<size_t>(which), size);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), layer);
}

void crGMaterial::ReplaceLayer(voLayerInterface* oldLay, voLayerInterface* newLay, bool piggyBack) {
    std::vector<voLayerInterface*>& list = IList(piggyBack);
    // Only the first match changes, so a layer listed twice keeps its second entry. A null oldLay
    // matches the first empty entry.
    auto it = std::find(list.begin(), list.end(), oldLay);
    if (it != list.end())
        *it = newLay;
}

void crGMaterial::AddLayerViaNotify(voLayerInterface* layer) {
    // The index is taken before sending, and the list is resized to n + 1 rather than pushed to.
    // If SendRef delivers at once, SetLayer has already appended at n and the resize adds nothing;
    // a later delivery overwrites slot n. A null layer sends no message and leaves an empty entry.
    const size_t n = fLayers.size();
    if (layer) {
        if (crResMgr* mgr = crgResMgr::ResMgr()) {
            auto* msg = new voMatRefMsg(GetKey(), voRefMsg::kOnRequest, static_cast<int32_t>(n),
                                        voMatRefMsg::kLayer);
            mgr->SendRef(layer->GetKey(), msg, voRefFlags::kActiveRef);
        }
    }
    // In place before the message is delivered; the delivery sets the same
    // entry.
    fLayers.resize(n + 1);
    fLayers[n] = layer;
}

voLayerInterface* crGMaterial::MakeBaseLayer() {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return nullptr; // a key is needed to hold the layer

    auto* layer = new voLayer; // its one reference goes to the key below
    layer->InitToDefault();
    // The old entries go before the key is made, so a failed NewKey returns null with the layer
    // list empty. The piggy-backs stay.
    fLayers.clear();

    const ST::string ownName = GetKey() ? GetKey()->GetName() : ST::string();
    const ST::string name = ownName.empty() ? ST::string("Layer") : ST::format("{}_Layer", ownName);
    const voLocation& loc =
        GetKey() ? GetKey()->GetUoid().GetLocation() : voLocation::kGlobalFixedLoc;
    if (!mgr->NewKey(name, layer, loc, voLoadMask::kAlways)) {
        layer->UnRef();
        return nullptr;
    }
    AddLayerViaNotify(layer);
    return layer;
}

// ---------------------------------------------------------------------------
// Copies

crGMaterial* crGMaterial::CloneNoLayers() {
    auto* mat = new crGMaterial;
    mat->fCompFlags = fCompFlags;
    mat->fLoadFlags = fLoadFlags;
    return mat;
}

crGMaterial* crGMaterial::Clone() {
    crGMaterial* mat = CloneNoLayers();
    // Slot i equals the copy's size on each pass, so SetLayer appends, and empty entries keep
    // their places.
    for (size_t i = 0; i < fLayers.size(); ++i)
        mat->SetLayer(fLayers[i], static_cast<int32_t>(i));
    return mat;
}

// ---------------------------------------------------------------------------
// Evaluation

void crGMaterial::Eval(double secs, uint32_t frame) {
    // By index: nothing here changes the lists, but a layer's evaluation
    // sends messages whose handlers might.
    for (size_t i = 0; i < fLayers.size(); ++i) {
        if (fLayers[i])
            fLayers[i]->Eval(secs, frame, 0);
    }
    for (size_t i = 0; i < fPiggyBacks.size(); ++i) {
        if (fPiggyBacks[i])
            fPiggyBacks[i]->Eval(secs, frame, 0);
    }
}

void crGMaterial::Reset() {
    for (size_t i = 0; i < fLayers.size(); ++i) {
        if (fLayers[i])
            fLayers[i]->Eval(0.0, 0, 0);
    }
}

// ---------------------------------------------------------------------------
// Record

bool crGMaterial::Read(crStream* stream) {
    crCheckedReader in(stream);
    uint32_t loadFlags = 0, compFlags = 0, numLayers = 0, numPiggyBacks = 0;
    if (!in.LE32(&loadFlags) || !in.LE32(&compFlags) || !in.LE32(&numLayers) ||
        !in.LE32(&numPiggyBacks))
        return false;
    // The flags are stored before the counts are tested, so a refused header can change them while
    // both lists stay as they were.
    fLoadFlags = loadFlags;
    fCompFlags = compFlags;
    // Every key takes at least its presence byte, so the lists are never
    // sized past what the record can hold.
    if (!in.Fits(uint64_t(numLayers) + numPiggyBacks, 1))
        return false;
    // The sum above is made in 64 bits, because 0xFFFFFFFF + 1 would wrap to 0 in 32 bits. With
    // all slots present, a layer that arrives first for slot 2 lands there; in an empty list
    // SetLayer would append it at 0.
    fLayers.assign(numLayers, nullptr);
    fPiggyBacks.assign(numPiggyBacks, nullptr);
    return true;
}

void crGMaterial::Write(crStream* stream) {
    stream->WriteLE32(fLoadFlags);
    stream->WriteLE32(fCompFlags);
    stream->WriteLE32(static_cast<uint32_t>(fLayers.size()));
    stream->WriteLE32(static_cast<uint32_t>(fPiggyBacks.size()));
}

void crGMaterial::Read(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Read(stream, mgr);

    if (!Read(stream)) {
        voStatusLog::RefuseRecord(ClassName(), "header or layer counts exceed the bytes left");
        return;
    }
    // The counts are fixed before the first key is read: a message delivered meanwhile may change
    // the lists, but not the number of keys in the record.
    const size_t numLayers = fLayers.size();
    const size_t numPiggyBacks = fPiggyBacks.size();
    for (size_t i = 0; i < numLayers; ++i) {
        auto* msg = new voMatRefMsg(GetKey(), voRefMsg::kOnCreate, static_cast<int32_t>(i),
                                    voMatRefMsg::kLayer);
        mgr->ReadKeyNotifyMe(stream, msg, voRefFlags::kActiveRef);
    }
    for (size_t i = 0; i < numPiggyBacks; ++i) {
        auto* msg = new voMatRefMsg(GetKey(), voRefMsg::kOnCreate, static_cast<int32_t>(i),
                                    voMatRefMsg::kPiggyBack);
        mgr->ReadKeyNotifyMe(stream, msg, voRefFlags::kActiveRef);
    }
}

void crGMaterial::Write(crStream* stream, crResMgr* mgr) {
    voSynchedObject::Write(stream, mgr);
    Write(stream);
    // Null entries go to WriteKey too, so the number of calls matches the header's counts.
    for (voLayerInterface* layer : fLayers)
        mgr->WriteKey(stream, layer);
    for (voLayerInterface* layer : fPiggyBacks)
        mgr->WriteKey(stream, layer);
}

// ---------------------------------------------------------------------------
// Messages

bool crGMaterial::MsgReceive(voMessage* msg) {
    voMatRefMsg* refMsg = voMatRefMsg::ConvertNoRef(msg);
    if (!refMsg)
        return voSynchedObject::MsgReceive(msg);

    voLayerInterface* layer = voLayerInterface::ConvertNoRef(refMsg->GetRef());
    const uint8_t context = refMsg->GetContext();
    const bool piggyBack = (refMsg->GetType() & voMatRefMsg::kPiggyBack) != 0;
    if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest)) {
        SetLayer(layer, refMsg->GetWhich(), (refMsg->GetType() & voMatRefMsg::kInsert) != 0,
                 piggyBack);
    } else if (context & voRefMsg::kOnReplace) {
        ReplaceLayer(voLayerInterface::ConvertNoRef(refMsg->GetOldRef()), layer, piggyBack);
    } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
        // A reference that was no layer was stored as an empty entry; its
        // going must not take some other empty entry with it.
        std::vector<voLayerInterface*>& list = IList(piggyBack);
        // Later entries move down one place: removing B from A, B, C leaves C at slot 1.
        auto it = layer ? std::find(list.begin(), list.end(), layer) : list.end();
        if (it != list.end())
            list.erase(it);
    } else {
        // Reached by a context with none of the bits tested above; the entry keeps its place but
        // now holds the default layer.
        ReplaceLayer(layer, voLayer::DefaultLayer(), piggyBack);
    }
    return true;
}
