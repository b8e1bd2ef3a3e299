/*
 * Keeps a mipmap's size, format and pixel pointer in step with one level of a base mipmap that
 * belongs to someone else. Read asks for the base, MsgReceive takes it or drops it, and ISetup
 * copies the base's fields into the view. Calls that may replace the base's buffer are forwarded
 * first and followed by ISetup, because the copied pointers may no longer be valid. Without a
 * base, most forwarded calls do nothing or report failure.
 */
#include "voGImage/voLODMipmap.h"

#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"

voLODMipmap::voLODMipmap() {
    INilify();
}

voLODMipmap::~voLODMipmap() {
    // The view never owns the base's pixels; only forget them.
    IClearView();
}

// ---- Record ----

void voLODMipmap::Read(crStream* stream, crResMgr* mgr) {
    // Must come before the base is requested: its message may arrive during that request, and
    // clearing later would wipe the new view.
    INilify();
    crKeyedObject::Read(stream, mgr);
    // The base arrives later (or at once when it is loaded) in this message.
    auto* msg = new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefBase);
    fBaseKey = mgr->ReadKeyNotifyMe(stream, msg, voRefFlags::kActiveRef);
}

void voLODMipmap::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    // While the base has not arrived, the key read is written back, so that
    // saving the page keeps the reference.
    mgr->WriteKey(stream, fBase ? fBase->GetKey() : fBaseKey);
}

bool voLODMipmap::MsgReceive(voMessage* msg) {
    voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg);
    if (ref && ref->GetType() == kRefBase) {
        // Clearing first means a notice with none of the three contexts below leaves the view
        // empty. fBaseKey survives, so Write can still save the reference.
        IClearView();
        if (ref->GetContext() &
            (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
            fBase = voMipmap::ConvertNoRef(ref->GetRef());
            if (fBase)
                fBaseKey = fBase->GetKey();
            ISetup();
        } else {
            // IClearView leaves device references unmarked, so this branch marks them itself;
            // ISetup does so in the other one.
            IMarkDirty();
        }
        return true;
    }
    return voMipmap::MsgReceive(msg);
}

// ---- Device references ----

void voLODMipmap::SetDeviceRef(crGDeviceRef* ref) {
    // fLOD indexes the array directly, so it must stay within 0 to kNumLODs - 1.
    if (ref != fDeviceRefs[fLOD].Get())
        fDeviceRefs[fLOD] = ref;
}

void voLODMipmap::IMarkDirty() {
    for (auto& ref : fDeviceRefs) {
        if (ref)
            ref->SetDirty(true);
    }
}

// ---- Forwarding to the base ----

void voLODMipmap::Reset() {
    if (fBase) {
        fBase->Reset();
        // Resetting frees the base's pixels, so ISetup finds no image and empties the view but
        // keeps fBase.
        ISetup();
    }
}

voMipmap* voLODMipmap::Clone() const {
    return fBase ? fBase->Clone() : voMipmap::Clone();
}

void voLODMipmap::CopyFrom(const voMipmap* source) {
    if (fBase) {
        fBase->CopyFrom(source);
        ISetup();
    }
}

void voLODMipmap::Composite(voMipmap* source, uint32_t x, uint32_t y,
                            const CompositeOptions* options) {
    if (fBase)
        fBase->Composite(source, x, y, options);
    IMarkDirty();
}

bool voLODMipmap::ScaleNicely(uint32_t* destPtr, uint32_t destWidth, uint32_t destHeight,
                              uint32_t destStride, ScaleFilter filter) const {
    return fBase ? fBase->ScaleNicely(destPtr, destWidth, destHeight, destStride, filter) : false;
}

bool voLODMipmap::ResizeNicely(uint32_t newWidth, uint32_t newHeight, ScaleFilter filter) {
    if (!fBase)
        return false;
    const bool resized = fBase->ResizeNicely(newWidth, newHeight, filter);
    // Runs even when resizing failed, so the view always matches what the base now holds.
    ISetup();
    return resized;
}

void voLODMipmap::SetCurrLevel(uint8_t level) {
    if (!fBase) {
        voMipmap::SetCurrLevel(level);
        return;
    }
    // With fLOD 1, asking for level 2 selects level 3 in the base, and fCurrLevel then holds 3,
    // the base's numbering. This also moves the current level for everyone using the base.
    fBase->SetCurrLevel(static_cast<uint8_t>(level + fLOD));
    fCurrLevelPtr = fBase->GetCurrLevelPtr();
    fCurrLevel = fBase->GetCurrLevel();
    fCurrLevelWidth = fBase->GetCurrWidth();
    fCurrLevelHeight = fBase->GetCurrHeight();
    fCurrLevelRowBytes = fBase->GetCurrLevelRowBytes();
}

// ---- The view ----

void voLODMipmap::ISetup() {
    // A local copy is needed because IClearView nulls fBase.
    voMipmap* base = fBase;
    if (!base || !base->GetImage() || fLOD >= base->GetNumLevels()) {
        // Nothing to show (yet); the base stays known.
        IClearView();
        fBase = base;
        IMarkDirty();
        return;
    }

    // Must precede the GetCurr calls below, which describe whichever level is current in the base.
    base->SetCurrLevel(static_cast<uint8_t>(fLOD));
    fPixelSize = base->GetPixelSize();
    fSpace = base->GetSpace();
    fFlags = base->GetFlags();
    fCompressionType = base->GetCompressionType();
    if (IHasBlockInfo(fCompressionType))
        fDirectXInfo = base->GetDirectXInfo();
    else
        fUncompressedInfo.fType = base->GetUncompressedType();

    fImage = base->GetCurrLevelPtr();
    fWidth = base->GetCurrWidth();
    fHeight = base->GetCurrHeight();
    fRowBytes = base->GetCurrLevelRowBytes();

    // The table has one entry per base level, but only entry 0 is filled. For a 256x256 32-bit
    // uncompressed base with fLOD 1, that entry and fTotalSize are both 128 x 512 = 65536 bytes.
    fLevelSizes.assign(base->GetNumLevels(), 0);
    fNumLevels = 1;
    fLevelSizes[0] = base->GetLevelSize(static_cast<uint8_t>(fLOD));
    fTotalSize = fLevelSizes[0];

    fCurrLevelPtr = base->GetCurrLevelPtr();
    fCurrLevel = base->GetCurrLevel();
    fCurrLevelWidth = base->GetCurrWidth();
    fCurrLevelHeight = base->GetCurrHeight();
    fCurrLevelRowBytes = base->GetCurrLevelRowBytes();

    IMarkDirty();
}

void voLODMipmap::IClearView() {
    fBase = nullptr;
    fPixelSize = 0;
    fSpace = 0;
    fFlags = 0;
    fCompressionType = 0;
    fDirectXInfo.fCompressionType = 0;
    fDirectXInfo.fBlockSize = 0;
    IClearToEmpty();
    fWidth = fHeight = fRowBytes = 0;
}

// Unlike IClearView, this also forgets the base's key, so a later Write has no reference to save;
// fLOD is kept.
void voLODMipmap::INilify() {
    IClearView();
    fBaseKey = nullptr;
    for (auto& ref : fDeviceRefs)
        ref = nullptr;
}
