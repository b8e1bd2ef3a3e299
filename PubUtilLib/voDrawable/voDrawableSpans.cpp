// The drawable's own state: construction and release, properties, transforms
// and bounds, and its registrations. The other concerns have files of their
// own beside this one: the record (voDrawableSpansRecord.cpp), editing,
// export, cluster unpacking, materials, particles, rendering and transforms.
#include "voDrawable/voDrawableSpans.h"

#include "crResMgr.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "vnMessage/voRefMsg.h"
#include "voDispatchBase.h"
#include "voDrawable/voSpaceTree.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline/voFogEnvironment.h"

#include <algorithm>

// ---- Construction ----

voDrawableSpans::voDrawableSpans() {
    // The three bounds stay uninitialized until spans or a record set them.
    fVisSet.SetBit(0);
}

// The contents go first, while the key still exists, because IClearContents needs it to release
// the materials and to drop the render registration. Without a key nothing was ever registered,
// and the dispatcher may already be gone at shutdown, so both are checked.
voDrawableSpans::~voDrawableSpans() {
    IClearContents();
    if (GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
            if (fRegisteredForRecreate) {
                dispatch->UnRegisterForExactType(voDeviceRecreateMsg::Index(), GetKey());
                dispatch->UnRegisterForExactType(voPipeGeoMakeMsg::Index(), GetKey());
            }
            if (fRegisteredForRender)
                dispatch->UnRegisterForExactType(voRenderMsg::Index(), GetKey());
        }
    }
    fRegisteredForRecreate = false;
    fRegisteredForRender = false;
    fSceneNode = nullptr;
}

// Empties the drawable but leaves its key, scene node and recreate registration in place, so the
// same object can be filled again afterwards.
void voDrawableSpans::IClearContents() {
    fGroups.clear();
    // fSpans points into fIcicles and fParticleSpans, so Destroy has to run through these pointers
    // before either storage list is cleared below.
    for (voSpan* span : fSpans)
        span->Destroy();
    fSpans.clear();
    fSpanSourceIndices.clear();
    // Destroy released what each span owns; their destructors free the rest.
    fIcicles.clear();
    fParticleSpans.clear();
    fSourceSpans.clear();
    // The table is emptied before the references go: a release may deliver
    // its leaving notice here at once.
    std::vector<voKey> materialKeys;
    // Only the keys are kept, since a material may go away once its reference is released. Slots
    // may be null, for instance when a material has not arrived yet, and those are skipped.
    for (crGMaterial* mat : fMaterials) {
        crKeyedObject* ko = IMaterialObject(mat);
        if (ko && ko->GetKey())
            materialKeys.push_back(ko->GetKey());
    }
    fMaterials.clear();
    if (GetKey()) {
        const voKey self = GetKey();
        for (const voKey& key : materialKeys)
            self->Release(key);
    }
    SetSpaceTree(nullptr);
    fDIIndices.clear();
    fLocalToWorlds.clear();
    fWorldToLocals.clear();
    fLocalToBones.clear();
    fBoneToLocals.clear();
    fParticleSpanVector.Clear();
    fBlendingSpanVector.Clear();
    fFakeBlendingSpanVector.Clear();
    // Dropping the render registration also resets its flag; otherwise a later
    // IRegisterForRender(true) would return early as already registered.
    IRegisterForRender(false);
    fNeedCleanup = false;
    fReadyToRender = false;
}

// ---- Properties ----

voDrawable& voDrawableSpans::SetProperty(int prop, bool on) {
    // Property 0, no-draw, is the only one handled here; other numbers leave the drawable
    // unchanged, and GetProperty answers false for them.
    if (prop != 0)
        return *this;
    for (voIcicle& icicle : fIcicles) {
        if (on)
            icicle.fProps |= voSpan::kPropNoDraw;
        else
            icicle.fProps &= ~uint32_t(voSpan::kPropNoDraw);
    }
    IQuickSpaceTree();
    // The drawable keeps the bit for itself too: UnPackCluster reads it to decide whether the
    // icicles it fills start hidden.
    return SetNativeProperty(kPropNoDraw, on);
}

bool voDrawableSpans::GetProperty(int prop) const {
    return prop == 0 ? GetNativeProperty(kPropNoDraw) : false;
}

voDrawable& voDrawableSpans::SetProperty(uint32_t index, int prop, bool on) {
    if (prop == 0)
        SetNativeProperty(index, kPropNoDraw, on);
    return *this;
}

bool voDrawableSpans::GetProperty(uint32_t index, int prop) const {
    return prop == 0 ? GetNativeProperty(index, kPropNoDraw) : false;
}

// prop is a bit mask, not a bit number, so one call can change several bits and the others keep
// their value. The getter is true when at least one bit of the mask is set: mask 0x3 against
// fProps 0x2 gives true.
voDrawable& voDrawableSpans::SetNativeProperty(int prop, bool on) {
    if (on)
        fProps |= static_cast<uint32_t>(prop);
    else
        fProps &= ~static_cast<uint32_t>(prop);
    return *this;
}

bool voDrawableSpans::GetNativeProperty(int prop) const {
    return (fProps & static_cast<uint32_t>(prop)) != 0;
}

// A mixed entry reads as set: one span carrying one of the bits is enough. An unknown, empty or
// matrix-only entry gives false.
bool voDrawableSpans::GetNativeProperty(uint32_t index, int prop) const {
    const uint32_t bits = static_cast<uint32_t>(prop);
    if (index == kAllIndices) {
        return std::any_of(fSpans.begin(), fSpans.end(),
                           [bits](const voSpan* s) { return (s->fProps & bits) != 0; });
    }
    // The indices of a matrix-only entry are palette slots. Read as span numbers, slot 5 would
    // wrongly answer for span 5.
    if (index >= fDIIndices.size() || fDIIndices[index]->IsMatrixOnly())
        return false;
    for (uint32_t s : fDIIndices[index]->fIndices) {
        if (s < fSpans.size() && (fSpans[s]->fProps & bits))
            return true;
    }
    return false;
}

voDrawable& voDrawableSpans::SetSubType(uint32_t index, voSubDrawableType type, bool on) {
    auto apply = [type, on](voSpan* s) {
        if (on)
            s->fSubType |= type;
        else
            s->fSubType &= ~uint32_t(type);
    };
    if (index == kAllIndices) {
        for (voSpan* s : fSpans)
            apply(s);
    } else if (index < fDIIndices.size() && !fDIIndices[index]->IsMatrixOnly()) {
        for (uint32_t s : fDIIndices[index]->fIndices) {
            if (s < fSpans.size())
                apply(fSpans[s]);
        }
    }
    return *this;
}

// The union of the spans' subtypes: spans with 0x1 and 0x4 give 0x5, so a set bit means that at
// least one span has it, not that they all do.
uint32_t voDrawableSpans::GetSubType(uint32_t index) const {
    uint32_t result = 0;
    if (index == kAllIndices) {
        for (const voSpan* s : fSpans)
            result |= s->fSubType;
    } else if (index < fDIIndices.size() && !fDIIndices[index]->IsMatrixOnly()) {
        for (uint32_t s : fDIIndices[index]->fIndices) {
            if (s < fSpans.size())
                result |= fSpans[s]->fSubType;
        }
    }
    return result;
}

// ---- Transforms and bounds ----

const crMatrix44& voDrawableSpans::GetLocalToWorld(uint32_t span) const {
    // The argument is a span number, not an entry index as in the bounds queries. A number past
    // the end falls back to the drawable's own matrix.
    if (span == kAllIndices || span >= fSpans.size())
        return fLocalToWorld;
    return fSpans[span]->fLocalToWorld;
}

const crMatrix44& voDrawableSpans::GetWorldToLocal(uint32_t span) const {
    if (span == kAllIndices || span >= fSpans.size())
        return fWorldToLocal;
    return fSpans[span]->fWorldToLocal;
}

const crBounds3Ext& voDrawableSpans::GetLocalBounds(uint32_t index) {
    if (index == kAllIndices)
        return fLocalBounds;
    // Starting from an empty box keeps the previous query's result out, and it is also the answer
    // for an unknown, matrix-only or empty entry. A caller comparing two entries must copy the
    // first box before asking for the second.
    fScratchLocalBounds.MakeEmpty();
    if (index < fDIIndices.size() && !fDIIndices[index]->IsMatrixOnly()) {
        for (uint32_t s : fDIIndices[index]->fIndices) {
            if (s < fSpans.size())
                fScratchLocalBounds.Union(&fSpans[s]->fLocalBounds);
        }
    }
    return fScratchLocalBounds;
}

const crBounds3Ext& voDrawableSpans::GetWorldBounds(uint32_t index) {
    if (index == kAllIndices)
        return fWorldBounds;
    fScratchWorldBounds.MakeEmpty();
    if (index < fDIIndices.size() && !fDIIndices[index]->IsMatrixOnly()) {
        for (uint32_t s : fDIIndices[index]->fIndices) {
            if (s < fSpans.size())
                fScratchWorldBounds.Union(&fSpans[s]->fWorldBounds);
        }
    }
    return fScratchWorldBounds;
}

// Shares its scratch box with GetWorldBounds, so a per-entry call to either overwrites the other's
// result.
const crBounds3Ext& voDrawableSpans::GetMaxWorldBounds(uint32_t index) {
    return GetWorldBounds(index);
}

// ---- Per span ----

crGMaterial* voDrawableSpans::GetSubMaterial(size_t span) const {
    if (span >= fSpans.size())
        return nullptr;
    // The index is signed because -1 stands for no material. Null can also mean a slot whose
    // material has not arrived, so callers must expect it even for a valid span.
    const intptr_t idx = fSpans[span]->fMaterialIdx;
    if (idx < 0 || static_cast<size_t>(idx) >= fMaterials.size())
        return nullptr;
    return fMaterials[static_cast<size_t>(idx)];
}

// The result says whether the span has a real distance range: 10 to 50 gives true, 0 to 0 gives
// false although both outputs are written. For an unknown span the outputs stay untouched.
bool voDrawableSpans::GetSubVisDists(size_t span, float& minDist, float& maxDist) const {
    if (span >= fSpans.size())
        return false;
    minDist = fSpans[span]->fMinDist;
    maxDist = fSpans[span]->fMaxDist;
    return minDist < maxDist;
}

bool voDrawableSpans::DoIMatch(const voDrawableCriteria& crit) const {
    return crit.fCriteria == fCriteria && crit.fLevel == fRenderLevel && crit.fType == fType &&
           crit.fLoadMask == fLoadMask;
}

// ---- Key, scene node and registrations ----

void voDrawableSpans::SetKey(voKey key) {
    // The base class stores the key first, since the registrations below are made under what
    // GetKey() returns.
    crKeyedObject::SetKey(key);
    if (!GetKey())
        return;
    fRegisteredForRecreate = true;
    if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
        dispatch->RegisterForExactType(voDeviceRecreateMsg::Index(), GetKey());
        dispatch->RegisterForExactType(voPipeGeoMakeMsg::Index(), GetKey());
    }
}

void voDrawableSpans::IRegisterForRender(bool on) {
    if (on == fRegisteredForRender)
        return;
    fRegisteredForRender = on;
    voDispatchBase* dispatch = crgResMgr::Dispatch();
    if (!dispatch || !GetKey())
        return;
    if (on)
        dispatch->RegisterForExactType(voRenderMsg::Index(), GetKey());
    else
        dispatch->UnRegisterForExactType(voRenderMsg::Index(), GetKey());
}

void voDrawableSpans::SetSceneNode(const voKey& newNode) {
    if (newNode == fSceneNode)
        return;
    // A drawable is never its own scene node: the active reference to
    // itself would keep it loaded for ever.
    if (newNode && newNode == GetKey())
        return;
    // The node holds the reference on the drawable, not the reverse. The new one is requested
    // before the old is released, so that moving between nodes does not leave the drawable
    // unreferenced in between.
    if (newNode && GetKey()) {
        auto* msg = new voNodeRefMsg(newNode, voRefMsg::kOnRequest, -1, voNodeRefMsg::kDrawable);
        crgResMgr::SendRef(GetKey(), msg, voRefFlags::kActiveRef);
    }
    // The member already names the new node when the old one lets go, so anything the release
    // triggers at once sees the final state.
    const voKey oldNode = fSceneNode;
    fSceneNode = newNode;
    if (oldNode && GetKey())
        oldNode->Release(GetKey());
}
