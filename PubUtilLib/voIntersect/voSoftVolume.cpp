/*
 * Turns a point's place relative to a volume into a strength. Each kind supplies a raw value
 * through IGetStrength, and GetStrength maps it between the outside and the inside strength;
 * complex kinds ask their members through GetStrength, so they combine values already mapped. The
 * listener takes a second path: its message stores a position and marks the cached strength dirty,
 * and the next GetListenerStrength recomputes it. Sub-volumes named in a record come in through
 * MsgReceive, not through the read itself.
 */
#include "voIntersect/voSoftVolume.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voDispatchBase.h"
#include "voMessage/voListenerMsg.h"
#include "voNestedCreatable.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

// ---- voSoftVolume ----

float voSoftVolume::GetStrength(const crPoint3& pos) const {
    return IRemapStrength(IGetStrength(pos));
}

// Until a position has arrived the answer is the outside strength, whatever the dirty bit says.
// After that a dirty strength is recomputed once, however many positions came in since the last
// call.
float voSoftVolume::GetListenerStrength() {
    if (!(fListenState & kListenPosSet)) {
        fListenStrength = IRemapStrength(0.f);
        return fListenStrength;
    }
    if (fListenState & kListenDirty) {
        IUpdateListenerStrength();
        fListenState &= ~uint32_t(kListenDirty);
    }
    return fListenStrength;
}

void voSoftVolume::UpdateListenerPosition(const crPoint3& pos) {
    fListenPos = pos;
    fListenState |= kListenPosSet | kListenDirty;
}

float voSoftVolume::IUpdateListenerStrength() {
    fListenStrength = GetStrength(fListenPos);
    return fListenStrength;
}

// The bits change even when there is no dispatcher or key to register with. kListenPosSet is left
// alone, so a position already received stays usable.
void voSoftVolume::SetCheckListener(bool on) {
    voDispatchBase* dispatch = crgResMgr::Dispatch();
    if (on) {
        if (dispatch && GetKey())
            dispatch->RegisterForExactType(voListenerMsgIDX, GetKey());
        fListenState |= kListenCheck | kListenDirty | kListenRegistered;
    } else {
        if (dispatch && GetKey())
            dispatch->UnRegisterForExactType(voListenerMsgIDX, GetKey());
        fListenState &= ~uint32_t(kListenCheck | kListenDirty | kListenRegistered);
    }
}

bool voSoftVolume::MsgReceive(voMessage* msg) {
    if (const voListenerMsg* listener = voListenerMsg::ConvertNoRef(msg)) {
        UpdateListenerPosition(listener->GetPosition());
        return true;
    }
    return voRegionBase::MsgReceive(msg);
}

bool voSoftVolume::IReadSoftVolume(crStream* s, crResMgr* mgr) {
    if (!IReadInterface(s, mgr))
        return false;
    fListenState = s->ReadLE32();
    // The record cannot carry the registration itself, so the stored check bit is acted on again,
    // which also sets or clears the dirty and registered bits.
    SetCheckListener((fListenState & kListenCheck) != 0);
    fInsideStrength = s->ReadLEFloat();
    fOutsideStrength = s->ReadLEFloat();
    return true;
}

void voSoftVolume::Read(crStream* s, crResMgr* mgr) {
    IReadSoftVolume(s, mgr);
}

void voSoftVolume::Write(crStream* s, crResMgr* mgr) {
    voRegionBase::Write(s, mgr);
    s->WriteLE32(fListenState);
    s->WriteLEFloat(fInsideStrength);
    s->WriteLEFloat(fOutsideStrength);
}

// ---- Simple ----

void voSoftVolumeSimple::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    if (fVolume)
        fVolume->SetTransform(l2w, w2l);
}

float voSoftVolumeSimple::IGetStrength(const crPoint3& pos) const {
    // A missing or disabled volume counts as fully outside, so GetStrength then gives the outside
    // strength, which need not be 0.
    if (!fVolume || GetProperty(kDisable))
        return 0.f;
    const float dist = fVolume->Test(pos);
    if (dist <= 0.f)
        return 1.f;
    // Leaves only 0 < dist < fSoftDist for the division, so a width of 0 gives a hard edge. For a
    // width of 10, dist 2.5 gives 0.75; between strengths 0.2 and 1 GetStrength makes that 0.8.
    if (dist >= fSoftDist)
        return 0.f;
    return 1.f - dist / fSoftDist;
}

void voSoftVolumeSimple::Read(crStream* s, crResMgr* mgr) {
    if (!IReadSoftVolume(s, mgr))
        return;
    fSoftDist = s->ReadLEFloat();
    // The stored class decides what is made, so the volume may be another
    // soft volume holding one in turn: nesting past the bound keeps none.
    fVolume = nullptr;
    voCreatable* cre;
    if (!voReadNestedCreatable(s, mgr, ClassName(), &cre))
        return;
    fVolume = voVolumeIsect::ConvertNoRef(cre); // takes its own reference
    if (cre)
        cre->UnRef();
}

void voSoftVolumeSimple::Write(crStream* s, crResMgr* mgr) {
    voSoftVolume::Write(s, mgr);
    s->WriteLEFloat(fSoftDist);
    mgr->WriteCreatable(s, fVolume.Get());
}

// ---- Complex ----

void voSoftVolumeComplex::UpdateListenerPosition(const crPoint3& pos) {
    voSoftVolume::UpdateListenerPosition(pos);
    // Members cache listener strengths of their own, which the kinds below combine, so each needs
    // the position too.
    for (voSoftVolume* sub : fSubVolumes)
        sub->UpdateListenerPosition(pos);
}

void voSoftVolumeComplex::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    (void)l2w;
    (void)w2l;
}

bool voSoftVolumeComplex::MsgReceive(voMessage* msg) {
    if (const voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        const uint8_t context = ref->GetContext();
        if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest)) {
            if (voSoftVolume* sub = voSoftVolume::ConvertNoRef(ref->GetRef())) {
                if (IWouldLoop(sub)) {
                    voStatusLog::RefuseRecord(
                        ClassName(), "a sub-volume that holds this volume would close a loop");
                    return true;
                }
                fSubVolumes.push_back(sub);
            }
        } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
            // Takes out one entry only: a sub-volume that was added twice stays in once.
            auto it = std::find(fSubVolumes.begin(), fSubVolumes.end(),
                                voSoftVolume::ConvertNoRef(ref->GetRef()));
            if (it != fSubVolumes.end())
                fSubVolumes.erase(it);
        }
        return true;
    }
    return voSoftVolume::MsgReceive(msg);
}

// Walks from sub towards this volume: if A already holds B and B is offered A, the walk from A
// meets B and A is refused.
bool voSoftVolumeComplex::IWouldLoop(const voSoftVolume* sub) const {
    static const std::vector<voSoftVolume*> kNone;
    return voRegionReaches<voSoftVolume>(
        sub, this, [](const voSoftVolume* v) -> const auto& {
            const auto* complex = voSoftVolumeComplex::ConvertNoRef(v);
            return complex ? complex->fSubVolumes : kNone;
        });
}

void voSoftVolumeComplex::Read(crStream* s, crResMgr* mgr) {
    if (!IReadSoftVolume(s, mgr))
        return;
    const uint32_t count = s->ReadLE32();
    // Each key reference takes at least its presence byte.
    const crCheckedReader in(s);
    // Checked before the loop so that a damaged count cannot start a flood of key reads.
    if (!in.Fits(count, 1)) {
        voStatusLog::RefuseRecord(
            ClassName(), ST::format("{} sub-volumes exceed the {} bytes left", count, in.Left()));
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        // Nothing is appended here: the key is answered by a kOnCreate message, and MsgReceive
        // checks and stores the sub-volume.
        auto* refMsg = new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, 0);
        mgr->ReadKeyNotifyMe(s, refMsg, voRefFlags::kActiveRef); // takes the message
    }
}

void voSoftVolumeComplex::Write(crStream* s, crResMgr* mgr) {
    voSoftVolume::Write(s, mgr);
    s->WriteLE32(static_cast<uint32_t>(fSubVolumes.size()));
    for (voSoftVolume* sub : fSubVolumes)
        mgr->WriteKey(s, sub);
}

// ---- Union, intersect, invert ----

float voSoftVolumeUnion::IGetStrength(const crPoint3& pos) const {
    // An empty union stays at 0. Strengths of 0.3 and 0.7 give 0.7, and a member at 1 or more
    // settles it without asking the rest.
    float retVal = 0.f;
    for (const voSoftVolume* sub : fSubVolumes) {
        const float strength = sub->GetStrength(pos);
        if (strength >= 1.f)
            return 1.f;
        retVal = std::max(retVal, strength);
    }
    return retVal;
}

// Works on the members' cached strengths; those after the break are not asked and keep their dirty
// bit.
float voSoftVolumeUnion::IUpdateListenerStrength() {
    float retVal = 0.f;
    for (voSoftVolume* sub : fSubVolumes) {
        const float strength = sub->GetListenerStrength();
        if (strength >= 1.f) {
            retVal = 1.f;
            break;
        }
        retVal = std::max(retVal, strength);
    }
    fListenStrength = IRemapStrength(retVal);
    return fListenStrength;
}

// Starts at 1, so an empty intersection is fully inside. Strengths of 0.3 and 0.7 give 0.3.
float voSoftVolumeIntersect::IGetStrength(const crPoint3& pos) const {
    float retVal = 1.f;
    for (const voSoftVolume* sub : fSubVolumes) {
        const float strength = sub->GetStrength(pos);
        if (strength <= 0.f)
            return 0.f;
        retVal = std::min(retVal, strength);
    }
    return retVal;
}

float voSoftVolumeIntersect::IUpdateListenerStrength() {
    float retVal = 1.f;
    for (voSoftVolume* sub : fSubVolumes) {
        const float strength = sub->GetListenerStrength();
        if (strength <= 0.f) {
            retVal = 0.f;
            break;
        }
        retVal = std::min(retVal, strength);
    }
    fListenStrength = IRemapStrength(retVal);
    return fListenStrength;
}

// Only the first member counts: 0.25 there gives a raw 0.75 here. Without one the raw strength is
// 1.
float voSoftVolumeInvert::IGetStrength(const crPoint3& pos) const {
    if (fSubVolumes.empty())
        return 1.f;
    return 1.f - fSubVolumes[0]->GetStrength(pos);
}

float voSoftVolumeInvert::IUpdateListenerStrength() {
    const float raw = fSubVolumes.empty() ? 1.f : 1.f - fSubVolumes[0]->GetListenerStrength();
    fListenStrength = IRemapStrength(raw);
    return fListenStrength;
}
