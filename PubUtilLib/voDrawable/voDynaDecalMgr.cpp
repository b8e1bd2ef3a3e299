/*
 * Runs the life of decals from the record to their removal. Read requests materials, targets and
 * party objects by key, and IHandleRefMsg fills the members as the reference messages arrive.
 * Evaluation messages drive IAgeDecals, which ages the decals, packs the survivors, gives the
 * ranges of the dead back to their auxiliary spans and marks vertex buffers for upload. fAgeing
 * runs parallel to fDecals, entry for entry, with its opacities in fOpacities, so a change to one
 * must keep the others in step. Enable messages set the wetness in the per-source entries of
 * fDecalMap, and ICutoutCallback turns cuts into particle bursts.
 */
#include "voDrawable/voDynaDecalMgr.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/voRandom.h"
#include "crGDeviceRef.h"
#include "crGMatState.h"
#include "crResMgr.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDrawable/voAuxSpan.h"
#include "voDrawable/voDecalArmature.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voDynaDecal.h"
#include "voDrawable/voGBufferGroup.h"
#include "voDrawable/voPrintShape.h"
#include "voDrawable/voSpan.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voDynaDecalEnableMsg.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"
#include "vogDispatch.h"

#include <algorithm>
#include <cmath>

namespace {

// A key record is at least its presence byte.
constexpr uint32_t kMinKeyBytes = 1;

// Removes one entry only, so a pointer that was added twice stays in the list once.
template <class T>
void EraseFirst(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

} // namespace

voDynaDecalMgr::voDynaDecalMgr() : fCutter(std::make_unique<voCutter>()) {}

voDynaDecalMgr::~voDynaDecalMgr() {
    // The order matters: decals point at auxiliary spans, and those point at buffer groups. The
    // auxiliary spans are also taken off their drawables before they are freed, since a drawable's
    // span lists them by raw pointer.
    fDecals.clear();
    fAgeing.clear();
    fOpacities.clear();
    for (auto& aux : fAuxSpans)
        IDetachAux(aux.get());
    fAuxSpans.clear();
    fGroups.clear();
}

// ---- Keyed object -------------------------------------------------------------------------

void voDynaDecalMgr::SetKey(voKey key) {
    voSynchedObject::SetKey(key);
    // A null key leaves nothing to deliver messages to, so no registration is made for it.
    if (!GetKey())
        return;
    if (voDispatchBase* dispatch = vogDispatch::Dispatch()) {
        dispatch->RegisterForExactType(voEvalMsg::Index(), GetKey());
        dispatch->RegisterForExactType(voPipeGeoMakeMsg::Index(), GetKey());
        dispatch->RegisterForExactType(voAgeLoadedMsg::Index(), GetKey());
    }
}

bool voDynaDecalMgr::MsgReceive(voMessage* msg) {
    if (voEvalMsg::ConvertNoRef(msg)) {
        IAgeDecals(crTimer::GetSysSeconds());
        return true;
    }
    if (auto* enable = voDynaDecalEnableMsg::ConvertNoRef(msg)) {
        IHandleEnableMsg(enable);
        return true;
    }
    if (auto* make = voPipeGeoMakeMsg::ConvertNoRef(msg)) {
        for (auto& group : fGroups)
            group->ISendStorageToBuffers(make->Pipeline(), false);
        return true;
    }
    // An age message with fLoaded false falls through to the base class, as does a reference
    // message whose type lies outside the range tested below. That range test relies on the order
    // of the kRef values.
    if (auto* loaded = voAgeLoadedMsg::ConvertNoRef(msg); loaded && loaded->fLoaded) {
        IHandleAgeLoaded();
        return true;
    }
    if (auto* ref = voGenRefMsg::ConvertNoRef(msg);
        ref && ref->GetType() >= kRefMatPreShade && ref->GetType() <= kRefParticles) {
        IHandleRefMsg(ref);
        return true;
    }
    return voSynchedObject::MsgReceive(msg);
}

void voDynaDecalMgr::IHandleRefMsg(voGenRefMsg* ref) {
    // A context with none of these bits is taken as a removal, which clears a material pointer or
    // drops one entry from a list.
    const bool add = (ref->GetContext() &
                      (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) != 0;
    crKeyedObject* obj = ref->GetRef();
    switch (ref->GetType()) {
    case kRefMatPreShade:
        fMatPreShade = add ? crGMaterial::ConvertNoRef(obj) : nullptr;
        break;
    case kRefMatRTShade:
        fMatRTShade = add ? crGMaterial::ConvertNoRef(obj) : nullptr;
        break;
    case kRefTarget:
        if (auto* so = voSceneObject::ConvertNoRef(obj))
            add ? IAddTarget(so) : IRemoveTarget(so);
        break;
    case kRefPartyObject:
        if (auto* so = voSceneObject::ConvertNoRef(obj)) {
            if (add)
                fPartyObjects.push_back(so);
            else
                EraseFirst(fPartyObjects, so);
        }
        break;
    case kRefParticles:
        if (auto* sys = voParticleSystem::ConvertNoRef(obj)) {
            if (add)
                AddParticleSystem(sys);
            else
                EraseFirst(fParticles, sys);
        }
        break;
    default: // kRefAvatar: the reference only keeps the source's key in use
        break;
    }
}

void voDynaDecalMgr::IHandleAgeLoaded() {
    // Having as many systems as party objects is taken to mean that none is left to find: with
    // three party objects and two systems the scan runs, with three systems it is skipped.
    if (fParticles.size() >= fPartyObjects.size())
        return;
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr || !GetKey())
        return;
    for (voSceneObject* party : fPartyObjects) {
        auto* sys = voParticleSystem::ConvertNoRef(
            party ? party->GetModifierByType(voParticleSystem::Index()) : nullptr);
        // A system without a key cannot be requested, and one already in the list would otherwise
        // be added again and burst twice for a hit.
        if (!sys || !sys->GetKey() ||
            std::find(fParticles.begin(), fParticles.end(), sys) != fParticles.end())
            continue;
        // The system is requested rather than stored here, so it enters by the usual way: a
        // kRefParticles message that ends in AddParticleSystem.
        mgr->AddViaNotify(sys->GetKey(),
                          new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefParticles),
                          voRefFlags::kPassiveRef);
    }
}

void voDynaDecalMgr::AddParticleSystem(voParticleSystem* sys) {
    if (!sys)
        return;
    fParticles.push_back(sys);
    sys->SetMiscFlags(sys->GetMiscFlags() | voParticleSystem::kParticleSystemAlwaysUpdate);
}

void voDynaDecalMgr::IAddTarget(voSceneObject* so) {
    if (so)
        fTargets.push_back(so);
}

void voDynaDecalMgr::IRemoveTarget(voSceneObject* so) {
    // The decals on the target's spans stay alive (and age out) in their
    // auxiliary spans, which are no longer drawn with the target.
    for (auto& aux : fAuxSpans) {
        // IDetachAux erases from fAuxTargets and leaves fAuxSpans alone, so the loop stays valid,
        // but this iterator is dead after the call.
        auto it = fAuxTargets.find(aux.get());
        if (it != fAuxTargets.end() && it->second == so)
            IDetachAux(aux.get());
    }
    EraseFirst(fTargets, so);
}

void voDynaDecalMgr::IAttachAux(voAuxSpan* aux, voDrawableSpans* drawable, uint32_t spanIdx) {
    // fCutTarget must already name the object being cut, because the map entry made here is what
    // IRemoveTarget later matches. The drawable and the span index are kept so that IDetachAux can
    // find the way back.
    aux->fDrawable = drawable;
    aux->fBaseSpanIdx = spanIdx;
    drawable->GetSpan(spanIdx)->AddAuxSpan(aux);
    fAuxTargets[aux] = fCutTarget;
}

void voDynaDecalMgr::IDetachAux(voAuxSpan* aux) {
    // A second call on a detached span does nothing more: fDrawable is null by then and the
    // function ends early. Only the tie to the drawable is cut here; the vertices, the decals and
    // the buffer group stay as they are.
    fAuxTargets.erase(aux);
    voDrawableSpans* ds = aux->fDrawable;
    if (!ds)
        return;
    auto takeOff = [aux](voSpan* span) {
        // The last entry fills the gap, so the order is not kept: taking A from [A, B, C] leaves
        // [C, B].
        std::vector<voAuxSpan*>& list = span->fAuxSpans;
        auto it = std::find(list.begin(), list.end(), aux);
        if (it == list.end())
            return false;
        *it = list.back();
        list.pop_back();
        return true;
    };
    // The span it was put on, or any span of the drawable when the spans
    // were renumbered since.
    bool done = aux->fBaseSpanIdx < ds->GetNumSpans() && takeOff(ds->GetSpan(aux->fBaseSpanIdx));
    for (uint32_t i = 0; !done && i < ds->GetNumSpans(); ++i)
        done = takeOff(ds->GetSpan(i));
    aux->fDrawable = nullptr;
    aux->fBaseSpanIdx = 0;
}

// ---- Record -------------------------------------------------------------------------------

void voDynaDecalMgr::Read(crStream* stream, crResMgr* mgr) {
    // The order of the reads is the record format and must match Write: base data, two material
    // keys, the target and party object lists, fourteen settings, then the notify keys. A refusal
    // returns at once and undoes nothing, so references requested before it stay requested.
    voSynchedObject::Read(stream, mgr);
    crCheckedReader in(stream);

    // The object is not handed back here; it comes through MsgReceive as a reference message
    // carrying this type, which selects the case in IHandleRefMsg.
    auto readRef = [&](int8_t type, voRefFlags::Type flags) {
        mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, type),
                             flags);
    };
    // Counts are checked against the bytes left before any key is read.
    auto readRefList = [&](int8_t type) {
        uint32_t count = 0;
        // At one byte or more for a key, a count of 5000 with 40 bytes left cannot be true and is
        // refused before the loop starts.
        if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            readRef(type, voRefFlags::kPassiveRef);
        return true;
    };

    if (in.Left() < 2 * kMinKeyBytes) {
        voStatusLog::RefuseRecord("voDynaDecalMgr", "the materials are cut short");
        return;
    }
    readRef(kRefMatPreShade, voRefFlags::kActiveRef);
    readRef(kRefMatRTShade, voRefFlags::kActiveRef);
    if (!readRefList(kRefTarget) || !readRefList(kRefPartyObject)) {
        voStatusLog::RefuseRecord("voDynaDecalMgr", "a key count is larger than the record");
        return;
    }

    // The settings go into locals first, so a record that ends among them changes none of the
    // members.
    uint32_t maxVerts, maxIdx, waitOnEnable;
    float intensity, wetLength, rampEnd, decayStart, lifeSpan, gridU, gridV, partyTime;
    float scale[3];
    if (!in.LE32(&maxVerts) || !in.LE32(&maxIdx) || !in.LE32(&waitOnEnable) ||
        !in.Float(&intensity) || !in.Float(&wetLength) || !in.Float(&rampEnd) ||
        !in.Float(&decayStart) || !in.Float(&lifeSpan) || !in.Float(&gridU) || !in.Float(&gridV) ||
        !in.Float(&scale[0]) || !in.Float(&scale[1]) || !in.Float(&scale[2]) ||
        !in.Float(&partyTime)) {
        voStatusLog::RefuseRecord("voDynaDecalMgr", "the settings are cut short");
        return;
    }
    fMaxNumVerts = maxVerts;
    fMaxNumIdx = maxIdx;
    fWaitOnEnable = waitOnEnable;
    fIntensity = intensity;
    // The starting attenuation has no field of its own in the record and is taken from the
    // intensity.
    fInitAtten = intensity;
    fWetLength = wetLength;
    fRampEnd = rampEnd;
    fDecayStart = decayStart;
    fLifeSpan = lifeSpan;
    fGridSizeU = gridU;
    fGridSizeV = gridV;
    fScale.Set(scale[0], scale[1], scale[2]);
    fPartyTime = partyTime;

    uint32_t notifies = 0;
    if (!in.LE32(&notifies) || !in.Fits(notifies, kMinKeyBytes)) {
        voStatusLog::RefuseRecord("voDynaDecalMgr", "the notify count is larger than the record");
        return;
    }
    // These stay bare keys, with no reference message asked for, since they serve only as
    // addresses for the enable messages.
    fNotifies.resize(notifies);
    for (voKey& key : fNotifies)
        key = mgr->ReadKey(stream);
}

void voDynaDecalMgr::Write(crStream* stream, crResMgr* mgr) {
    // Mirrors Read field for field, so a field added to one must go into the other at the same
    // place. fInitAtten is left out because Read sets it from the intensity.
    voSynchedObject::Write(stream, mgr);
    mgr->WriteKey(stream, fMatPreShade);
    mgr->WriteKey(stream, fMatRTShade);
    stream->WriteLE32(static_cast<uint32_t>(fTargets.size()));
    for (voSceneObject* so : fTargets)
        mgr->WriteKey(stream, so);
    stream->WriteLE32(static_cast<uint32_t>(fPartyObjects.size()));
    for (voSceneObject* so : fPartyObjects)
        mgr->WriteKey(stream, so);
    stream->WriteLE32(fMaxNumVerts);
    stream->WriteLE32(fMaxNumIdx);
    stream->WriteLE32(fWaitOnEnable);
    stream->WriteLEFloat(fIntensity);
    stream->WriteLEFloat(fWetLength);
    stream->WriteLEFloat(fRampEnd);
    stream->WriteLEFloat(fDecayStart);
    stream->WriteLEFloat(fLifeSpan);
    stream->WriteLEFloat(fGridSizeU);
    stream->WriteLEFloat(fGridSizeV);
    stream->WriteLEFloat(fScale.fX);
    stream->WriteLEFloat(fScale.fY);
    stream->WriteLEFloat(fScale.fZ);
    stream->WriteLEFloat(fPartyTime);
    stream->WriteLE32(static_cast<uint32_t>(fNotifies.size()));
    for (const voKey& key : fNotifies)
        mgr->WriteKey(stream, key);
}

// ---- Ageing -------------------------------------------------------------------------------

bool voDynaDecalMgr::IAgePlainPrint(AgeEntry& e, voDynaDecal* decal, double now) const {
    // As voDynaSplot::Age, from the entry.
    float age, atten;
    // Returning true makes IAgeDecals remove the print. With a ramp end of 2, a decay start of 10
    // and a life of 20, age 1 gives half of fInitAtten and age 15 gives half as well, since (20 -
    // 15) / (20 - 10) is 0.5.
    if (!voDynaDecal::AgeAndAtten(e.fBirth, e.fInitAtten, e.fNumVerts, now, fRampEnd, fDecayStart,
                                  fLifeSpan, age, atten))
        return true;
    // In the steady phase the full attenuation is written once. The record's
    // flag is written only when it changes, so ageing a print in its ramp
    // never touches its record.
    if (age >= fRampEnd && age <= fDecayStart) {
        // e.fFresh mirrors the decal's kFresh bit. The two change together so that the decal's own
        // Age can take over correctly if the table is dropped.
        if (!e.fFresh)
            return false;
        e.fFresh = false;
        decal->fFlags &= ~voDynaDecal::kFresh;
    } else if (!e.fFresh) {
        e.fFresh = true;
        decal->fFlags |= voDynaDecal::kFresh;
    }
    // The opacities are found by offset and not by pointer, because fOpacities can move in memory
    // as it grows and IPackOpacities shifts its runs.
    voDynaDecal::WriteAttenRun(e.fVtx, fOpacities.data() + e.fOpacityAt, e.fNumVerts, atten,
                               static_cast<voDynaDecal::AttenMode>(e.fMode));
    return false;
}

void voDynaDecalMgr::IAgeDecals(double now) {
    // A decal added without IInitDecal leaves the table out of step: every
    // decal is then aged through its own Age, which needs no entry.
    const bool table = fAgeing.size() == fDecals.size();
    // Entries that no longer line up with the decals would age the wrong ones, so they are all
    // dropped. The table comes back into use when the sizes agree again, as they do once both are
    // empty.
    if (!table) {
        fAgeing.clear();
        fOpacities.clear();
        fDeadOpacities = 0;
    }
    // Live decals are packed to the front as the walk goes, keeping their
    // order, so a thousand deaths in one call move each survivor once.
    size_t kept = 0;
    for (size_t i = 0; i < fDecals.size(); ++i) {
        voDynaDecal* decal = fDecals[i].get();
        bool dead;
        // An entry with a null fVtx only keeps the indices aligned; its decal ages through the
        // virtual call.
        if (table && fAgeing[i].fVtx)
            dead = IAgePlainPrint(fAgeing[i], decal, now);
        else
            dead = decal->Age(now, fRampEnd, fDecayStart, fLifeSpan);
        if (!dead) {
            // With decals A, B, C and D and only B dead, C moves to slot 1 and D to slot 2, and
            // kept ends at 3.
            if (kept != i) {
                fDecals[kept] = std::move(fDecals[i]);
                if (table)
                    fAgeing[kept] = fAgeing[i];
            }
            ++kept;
            continue;
        }
        if (table && fAgeing[i].fVtx)
            fDeadOpacities += fAgeing[i].fNumVerts;
        // Decals of one span die in the order they were made, so the dead
        // one's range is the front of the span's live range.
        if (voAuxSpan* aux = decal->fAuxSpan) {
            // The lengths are unsigned, so the minimum keeps them from wrapping below zero. A span
            // with start 100 and length 12 that loses a decal of 4 vertices goes to start 104 and
            // length 8.
            const uint32_t nv = std::min<uint32_t>(decal->fNumVerts, aux->fVLength);
            const uint32_t ni = std::min<uint32_t>(decal->fNumIdx, aux->fILength);
            aux->fVStartIdx += nv;
            aux->fVLength -= nv;
            aux->fIStartIdx += ni;
            aux->fILength -= ni;
            if (aux->fGroup) {
                aux->fGroup->SetVertBufferStart(aux->fVBufferIdx, aux->fVStartIdx);
                aux->fGroup->SetIndexBufferStart(aux->fIBufferIdx, aux->fIStartIdx);
            }
            if (aux->fVLength == 0)
                IFreeAuxSpan(aux);
        }
        // This comes last because the steps above still read the decal. By the end of the loop the
        // slots from kept onwards are empty, either moved out or reset, so the resize destroys no
        // live decal.
        fDecals[i].reset();
    }
    fDecals.resize(kept);
    if (table) {
        fAgeing.resize(kept);
        // Packing waits until more than half the floats are dead, which spreads its cost over many
        // deaths: 501 dead out of 1000 trigger a pack that moves the other 499.
        if (fDeadOpacities > fOpacities.size() / 2)
            IPackOpacities();
    }
    // The faded colours go up with the next frame, from every span that
    // holds live decals. Those are the spans of the decals left, since a
    // span's live range is the sum of its decals' and it is freed when they
    // are gone; the table names them without a visit to each span. Decals of
    // one span mostly sit together, and a second mark is harmless.
    if (table) {
        const voGBufferGroup* last = nullptr;
        for (const AgeEntry& e : fAgeing) {
            if (e.fGroup == last || !e.fGroup)
                continue;
            last = e.fGroup;
            if (crGDeviceRef* ref = e.fGroup->GetVertexBufferRef(e.fVBufferIdx))
                ref->SetDirty(true);
        }
        return;
    }
    // Without the table the auxiliary spans themselves are asked; one with no live vertices has no
    // faded colours to send.
    for (auto& aux : fAuxSpans) {
        if (aux->fVLength > 0 && aux->fGroup) {
            if (crGDeviceRef* ref = aux->fGroup->GetVertexBufferRef(aux->fVBufferIdx))
                ref->SetDirty(true);
        }
    }
}

void voDynaDecalMgr::IPackOpacities() {
    // The live runs lie in the order of their decals, so each moves down
    // over the dead ones before it.
    size_t at = 0;
    for (AgeEntry& e : fAgeing) {
        if (!e.fVtx)
            continue;
        // The write position never passes the run's old offset, so a forward copy reads a float
        // before overwriting it. Runs of 4 at 0 and 5 at 10, with 6 dead floats between them, end
        // up at 0 and 4, and the size becomes 9.
        std::copy_n(fOpacities.begin() + e.fOpacityAt, e.fNumVerts, fOpacities.begin() + at);
        e.fOpacityAt = static_cast<uint32_t>(at);
        at += e.fNumVerts;
    }
    fOpacities.resize(at);
    fDeadOpacities = 0;
}

void voDynaDecalMgr::IFreeAuxSpan(voAuxSpan* aux) {
    // Both ranges go back to where the reservation began, and setting start and end to the same
    // number leaves an empty range: one reserved at 200 whose start had moved on to 260 returns to
    // 200 and 200. The object itself stays in fAuxSpans with its reservation.
    aux->fVStartIdx = aux->fVBufferInit;
    aux->fVLength = 0;
    aux->fIStartIdx = aux->fIBufferInit;
    aux->fILength = 0;
    if (aux->fGroup) {
        aux->fGroup->SetVertBufferStart(aux->fVBufferIdx, aux->fVStartIdx);
        aux->fGroup->SetVertBufferEnd(aux->fVBufferIdx, static_cast<int>(aux->fVStartIdx));
        aux->fGroup->SetIndexBufferStart(aux->fIBufferIdx, aux->fIStartIdx);
        aux->fGroup->SetIndexBufferEnd(aux->fIBufferIdx, static_cast<int>(aux->fIStartIdx));
    }
    IDetachAux(aux);
}

// ---- Sources and notices ------------------------------------------------------------------

voDynaDecalInfo& voDynaDecalMgr::IGetDecalInfo(uintptr_t id, const voKey& key) {
    // The first sight of an id creates its entry and requests a passive reference to the key's
    // object. Without a resource manager or either of the keys the entry is made all the same,
    // just without the reference.
    auto it = fDecalMap.find(id);
    if (it != fDecalMap.end())
        return it->second;
    voDynaDecalInfo info;
    info.fKey = key;
    crResMgr* mgr = crgResMgr::ResMgr();
    if (mgr && key && GetKey())
        mgr->AddViaNotify(key, new voGenRefMsg(GetKey(), voRefMsg::kOnRequest, 0, kRefAvatar),
                          voRefFlags::kPassiveRef);
    return fDecalMap.emplace(id, std::move(info)).first->second;
}

void voDynaDecalMgr::INotifyActive(voDynaDecalInfo& info, const voKey& armKey, uint32_t id) {
    // The flag limits the notices to one round for each active spell, however often this is
    // called. It is set even when fNotifies is empty.
    if (info.fFlags & voDynaDecalInfo::kActive)
        return;
    for (const voKey& key : fNotifies) {
        auto* msg = new voDynaDecalEnableMsg(key, armKey, crTimer::GetSysSeconds(), fWetLength,
                                             false, id, true);
        msg->Send();
    }
    info.fFlags |= voDynaDecalInfo::kActive;
}

void voDynaDecalMgr::INotifyInactive(voDynaDecalInfo& info, const voKey& armKey, uint32_t id) {
    // Nothing is sent unless INotifyActive set the flag before, so the two kinds of notice
    // alternate for a source.
    if (!(info.fFlags & voDynaDecalInfo::kActive))
        return;
    for (const voKey& key : fNotifies) {
        auto* msg = new voDynaDecalEnableMsg(key, armKey, crTimer::GetSysSeconds(), fWetLength,
                                             true, id, true);
        msg->Send();
    }
    info.fFlags &= ~voDynaDecalInfo::kActive;
}

void voDynaDecalMgr::IHandleEnableMsg(voDynaDecalEnableMsg* msg) {
    // An object that is not loaded gives null, and the message is then dropped rather than kept
    // for later.
    crKeyedObject* obj = msg->GetArmKey() ? msg->GetArmKey()->ObjectIsLoaded() : nullptr;
    if (!obj)
        return;
    if (msg->IsArmature()) {
        voDecalArmature* avatar = voDecalArmature::Of(obj);
        if (!avatar)
            return;
        // This ID stands for the whole list in fPartIDs; any other value names a single bone.
        if (msg->GetID() == 0xFFFFFFFF) {
            for (uint32_t id : fPartIDs)
                IWetParts(avatar->FindBone(id), msg);
        } else {
            IWetParts(avatar->FindBone(msg->GetID()), msg);
        }
        return;
    }
    IWetParts(voSceneObject::ConvertNoRef(obj), msg);
}

void voDynaDecalMgr::IWetParts(voSceneObject* bone, const voDynaDecalEnableMsg* msg) {
    // A null bone or one without a print shape is passed over, so callers can hand on a failed
    // lookup unchecked. The entry is found by the address of the print shape, not of the bone.
    auto* shape = voPrintShape::ConvertNoRef(
        bone ? bone->GetVolatileGenericInterface(voPrintShape::Index()) : nullptr);
    if (!shape)
        return;
    IWetInfo(IGetDecalInfo(reinterpret_cast<uintptr_t>(shape), shape->GetKey()), msg);
}

void voDynaDecalMgr::IWetInfo(voDynaDecalInfo& info, const voDynaDecalEnableMsg* msg) {
    // The time and the length both come from the message, so the sender decides how long the
    // source stays wet, not this manager's own fWetLength.
    info.fWetTime = msg->GetContactTime();
    info.fWetLength = msg->GetWetLength();
    if (msg->AtEnd())
        info.fFlags &= ~voDynaDecalInfo::kImmersed;
    else
        info.fFlags |= voDynaDecalInfo::kImmersed;
}

crVector3 voDynaDecalMgr::IRandomUp(crVector3 dir) {
    // One sequence for all managers, so bursts repeat run after run.
    static voRandom sRandom;
    // A zero or broken direction has no perpendicular; drawing for one
    // would never end.
    const float len2 = dir.MagnitudeSquared();
    // The negated test also catches a NaN length. The fixed answer is a unit vector, but it need
    // not be perpendicular to dir.
    if (!(len2 > 0.f) || !std::isfinite(len2))
        return crVector3(0.f, 0.f, 1.f);
    crVector3 up;
    do {
        const float r1 = sRandom.RandMinusOneToOne();
        const float r2 = sRandom.RandMinusOneToOne();
        const float r3 = sRandom.RandMinusOneToOne();
        // The cross product is perpendicular to dir: (0, 0, 2) with (0.5, 0.25, 0.1) gives (-0.5,
        // 1, 0). A draw that is zero or parallel to dir gives a zero vector and is repeated, since
        // that could not be normalised.
        up = dir % crVector3(r1, r2, r3);
    } while (!(up.MagnitudeSquared() > 0.f));
    up.Normalize();
    return up;
}

// ---- Bursts -------------------------------------------------------------------------------

bool voDynaDecalMgr::ICutoutCallback(const std::vector<voCutoutPoly>& cuts, bool hasWaterHeight,
                                     float waterHeight) {
    if (!(fPartyTime > 0.f) || fParticles.empty())
        return false;
    // The list is kept between calls to save allocations. It has to be cleared for each cut, and a
    // nested call would overwrite it.
    static std::vector<voCutoutHit> hits;
    hits.clear();
    if (!fCutter->FindHitPoints(cuts, hits))
        return false;
    // Puts the hits on the water surface by changing their height only; x and y stay where the cut
    // found them.
    if (hasWaterHeight) {
        for (voCutoutHit& hit : hits)
            hit.fPos.fZ = waterHeight;
    }

    for (const voCutoutHit& hit : hits) {
        for (voParticleSystem* sys : fParticles) {
            if (!sys || sys->GetNumValidEmitters() == 0)
                continue;
            voParticleEmitter* chosen = nullptr;
            float best = 1e33f;
            // Looks for the emitter with the least time left. Given 0.2, 0 and 0.5, the second
            // wins and, being idle, is reused. An emitter started for an earlier hit in this call
            // already holds fPartyTime, so the next hit prefers an idle one.
            for (uint32_t i = 0; i < sys->GetNumValidEmitters(); ++i) {
                voParticleEmitter* em = sys->GetEmitter(i);
                if (em && em->GetTimeToLive() < best) {
                    best = em->GetTimeToLive();
                    chosen = em;
                }
            }
            // A positive best means that no idle emitter was found, so another is added if there
            // is room. If none can be added, the one nearest its end is taken over and its running
            // burst is cut short.
            if (best > 0.f && sys->GetNumValidEmitters() < sys->GetMaxEmitters()) {
                if (voParticleEmitter* extra = sys->IAddBurstEmitter())
                    chosen = extra;
            }
            if (!chosen)
                continue;

            const crVector3& b = fCutter->GetBackDir();
            crVector3 n = hit.fNorm;
            n.Normalize();
            // This is the average of -n and the mirror image of b in the surface. For b = (1, 0,
            // 0) and n = (0, 0, 1) it gives (0.5, 0, -0.5).
            const crVector3 dir = b * 0.5f - n * (0.5f + b.InnerProduct(n));
            const crVector3 up = IRandomUp(dir);
            const crVector3 x = up % dir;
            crMatrix44 l2w;
            for (int r = 0; r < 3; ++r) {
                // The columns are the axes x, up and dir and then the position, so the local z
                // axis runs along dir and the origin lies at the hit point.
                l2w.fMap[r][0] = x[r];
                l2w.fMap[r][1] = up[r];
                l2w.fMap[r][2] = dir[r];
                l2w.fMap[r][3] = hit.fPos[r];
            }
            // The entries were written straight into fMap, so the matrix has to be told that it no
            // longer is the identity.
            l2w.NotIdentity();
            chosen->OverrideLocalToWorld(l2w);
            chosen->SetTimeToLive(fPartyTime);
        }
    }
    // True says that hit points were found, whether or not an emitter was started for them.
    return true;
}

// ---- Materials ----------------------------------------------------------------------------

void voDynaDecalMgr::ISetAuxMaterial(voAuxSpan* aux, bool rtLit) {
    // The first layer of the run-time material picks the way, tested in the order vertex shader,
    // bump channels, blending; rtLit counts only when none of these applies. Without that material
    // lay is null and rtLit alone decides.
    const voLayerInterface* lay = fMatRTShade ? fMatRTShade->GetLayer(0) : nullptr;
    uint32_t& flags = aux->fFlags;
    if (lay && lay->GetVertexShader()) {
        flags &= ~(voAuxSpan::kRTLit | voAuxSpan::kOverrideLiteModel | voAuxSpan::kAttenColor);
        flags |= voAuxSpan::kVertexShader;
        aux->fMaterial = fMatRTShade;
    } else if (lay && (lay->GetMiscFlags() & crGMatState::kMiscBumpChans)) {
        flags &= ~(voAuxSpan::kRTLit | voAuxSpan::kOverrideLiteModel | voAuxSpan::kVertexShader);
        flags |= voAuxSpan::kAttenColor;
        aux->fMaterial = fMatRTShade;
    } else if (lay && (lay->GetBlendFlags() & (crGMatState::kBlendMult | crGMatState::kBlendAdd |
                                               crGMatState::kBlendMADD))) {
        flags &= ~(voAuxSpan::kRTLit | voAuxSpan::kVertexShader);
        flags |= voAuxSpan::kOverrideLiteModel | voAuxSpan::kAttenColor;
        aux->fMaterial = fMatRTShade;
    } else if (rtLit) {
        flags &=
            ~(voAuxSpan::kOverrideLiteModel | voAuxSpan::kAttenColor | voAuxSpan::kVertexShader);
        // With kRTLit set, a decal on this span that lacks its own kAttenColor carries its
        // attenuation in the diffuse alpha.
        flags |= voAuxSpan::kRTLit;
        aux->fMaterial = fMatRTShade;
    } else {
        flags &= ~(voAuxSpan::kRTLit | voAuxSpan::kOverrideLiteModel | voAuxSpan::kAttenColor);
        // With kRTLit off, a decal without kAttenColor carries its attenuation in the second
        // coordinate channel instead.
        aux->fMaterial = fMatPreShade;
    }
}
