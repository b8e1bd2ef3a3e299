/*
 * Keeps a list of drawables and a parallel list of span-set indices, and passes scene node,
 * properties, transforms and visibility regions from the owner on to those drawables. Read sizes
 * both lists and stores the indices, then the drawables and regions come in one by one through
 * MsgReceive, in whatever order they load. Because of that, ISetDrawable replays the known regions
 * on a new drawable, and ISetVisRegion applies a new region to the drawables already there.
 * ReleaseData gives the span sets back and empties both lists.
 */
#include "vnSceneObject/voDrawInterface.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voDISpansMsg.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

// Grows the lists but never shrinks them. With 2 slots and index 4 both lists go to 5 entries, and
// slots 2 to 4 start out empty.
void voDrawInterface::ICheckDrawableIndex(uint32_t index) {
    if (index < fDrawables.size())
        return;
    // Widened before the addition: in 32 bits, 0xFFFFFFFF + 1 would wrap to 0.
    fDrawables.resize(static_cast<size_t>(index) + 1, nullptr);
    fDrawableIndices.resize(static_cast<size_t>(index) + 1, kNoSpanSet);
}

void voDrawInterface::ISetDrawable(uint32_t position, voDrawable* drawable) {
    ICheckDrawableIndex(position);
    fDrawables[position] = drawable;
    // The node is null while no owner is linked. The drawable gets the real one later, when the
    // owner takes this part and calls ISetSceneNode.
    if (drawable)
        drawable->SetSceneNode(GetSceneNode());
    ISetVisRegions(position);
}

void voDrawInterface::ISetVisRegions(uint32_t position) {
    if (position >= fDrawables.size())
        return;
    voDrawable* drawable = fDrawables[position];
    const uint32_t spanSet = fDrawableIndices[position];
    // Visibility is set per span set, so a slot without one has nothing to apply the regions to.
    if (!drawable || spanSet == kNoSpanSet)
        return;
    for (crKeyedObject* region : fRegions)
        drawable->SetDISpanVisSet(spanSet, region, true);
}

void voDrawInterface::ISetVisRegion(crKeyedObject* region, bool on) {
    // The drawables are told on every call, even for a region already listed. The list below
    // matters for drawables that arrive later.
    for (size_t i = 0; i < fDrawables.size(); ++i) {
        if (fDrawables[i] && fDrawableIndices[i] != kNoSpanSet)
            fDrawables[i]->SetDISpanVisSet(fDrawableIndices[i], region, on);
    }
    auto it = std::find(fRegions.begin(), fRegions.end(), region);
    // A region that is announced twice is stored once, so a single removal is enough to forget it.
    if (on && it == fRegions.end())
        fRegions.push_back(region);
    else if (!on && it != fRegions.end())
        fRegions.erase(it);
}

crBounds3Ext voDrawInterface::GetLocalBounds() const {
    crBounds3Ext bounds;
    // Union needs an empty box to start from. With no drawables the result stays empty.
    bounds.MakeEmpty();
    for (size_t i = 0; i < fDrawables.size(); ++i) {
        if (fDrawables[i])
            bounds.Union(&fDrawables[i]->GetLocalBounds(fDrawableIndices[i]));
    }
    return bounds;
}

crBounds3Ext voDrawInterface::GetWorldBounds() const {
    crBounds3Ext bounds;
    bounds.MakeEmpty();
    for (size_t i = 0; i < fDrawables.size(); ++i) {
        if (fDrawables[i])
            bounds.Union(&fDrawables[i]->GetWorldBounds(fDrawableIndices[i]));
    }
    return bounds;
}

void voDrawInterface::ISetSceneNode(const voKey& node) {
    for (voDrawable* drawable : fDrawables) {
        if (drawable)
            drawable->SetSceneNode(node);
    }
}

void voDrawInterface::SetProperty(int prop, bool on) {
    // The base stores the bit first, so GetProperty already gives the new value while the
    // drawables are being told.
    voObjInterface::SetProperty(prop, on);
    for (size_t i = 0; i < fDrawables.size(); ++i) {
        if (fDrawables[i])
            fDrawables[i]->SetProperty(fDrawableIndices[i], prop, on);
    }
}

void voDrawInterface::SetTransform(const crMatrix44& l2w, const crMatrix44& w2l) {
    // The matrices are not kept here. The enable branch of MsgReceive fetches them from the owner
    // again once the part is switched back on.
    if (GetProperty(kDisable))
        return;
    for (size_t i = 0; i < fDrawables.size(); ++i) {
        if (fDrawables[i])
            fDrawables[i]->SetTransform(fDrawableIndices[i], l2w, w2l);
    }
}

void voDrawInterface::ReleaseData() {
    for (size_t i = 0; i < fDrawables.size(); ++i) {
        voDrawable* drawable = fDrawables[i];
        if (!drawable || fDrawableIndices[i] == kNoSpanSet)
            continue;
        // The message goes to the drawable's key with the span-set index as its argument, since
        // the drawable is shared and must give up just this object's spans.
        auto* msg = new voDISpansMsg(drawable->GetKey(), voDISpansMsg::kRemovingSpan,
                                     static_cast<int32_t>(fDrawableIndices[i]), 0);
        msg->SetSender(GetKey());
        msg->Send();
    }
    // Both lists are emptied together to keep their lengths equal. Slots have to be made again
    // before a span-set index can be stored.
    fDrawables.clear();
    fDrawableIndices.clear();
}

bool voDrawInterface::MsgReceive(voMessage* msg) {
    if (const voIntRefMsg* intRef = voIntRefMsg::ConvertNoRef(msg)) {
        if (intRef->GetType() == voIntRefMsg::kDrawable) {
            voDrawable* drawable = voDrawable::ConvertNoRef(intRef->GetRef());
            if (intRef->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
                // The slot is emptied, not erased, because messages still on their way name
                // drawables by position. With A, B, C and B removed, the lists keep three slots
                // and C is still found at position 2.
                auto it = std::find(fDrawables.begin(), fDrawables.end(), drawable);
                if (drawable && it != fDrawables.end()) {
                    const size_t i = static_cast<size_t>(it - fDrawables.begin());
                    fDrawables[i] = nullptr;
                    fDrawableIndices[i] = kNoSpanSet;
                }
            } else if (intRef->GetWhich() >= 0) {
                // A position that did not fit the message's 16 bits arrives
                // negative and is dropped.
                ISetDrawable(static_cast<uint32_t>(intRef->GetWhich()), drawable);
            }
            return true;
        }
        // Other references of this message class, such as the owner's, are handled by the base.
        return voObjInterface::MsgReceive(msg);
    }

    if (const voGenRefMsg* genRef = voGenRefMsg::ConvertNoRef(msg)) {
        if (genRef->GetType() == kRefVisRegion && genRef->GetRef()) {
            const uint8_t context = genRef->GetContext();
            // Contexts other than these three take the region out, which covers both destroy and
            // remove.
            ISetVisRegion(genRef->GetRef(), (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest |
                                                        voRefMsg::kOnReplace)) != 0);
        }
        return true;
    }

    if (const voEnableMsg* enable = voEnableMsg::ConvertNoRef(msg)) {
        // The bit must change before SetTransform is called: when enabling, the cleared bit lets
        // the matrices through, and when disabling, the set bit makes that call return at once.
        SetProperty(kDisable, enable->Cmd(voEnableMsg::kDisable));
        // Transforms were not passed on while disabled: catch up at once.
        if (fOwner)
            SetTransform(fOwner->GetLocalToWorld(), fOwner->GetWorldToLocal());
        return true;
    }

    return voObjInterface::MsgReceive(msg);
}

void voDrawInterface::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadInterface(stream, mgr))
        return;

    // Each drawable entry is a u32 index and at least a key's presence byte.
    const uint32_t count = stream->ReadLE32();
    // Tested before the lists grow, so that a count larger than the record cannot ask for a huge
    // allocation. A count of 12, for example, needs at least 60 bytes.
    if (!crCheckedReader(stream).Fits(count, 5)) {
        voStatusLog::RefuseRecord(ClassName(),
                                  ST::format("drawable count {} exceeds the {} bytes left", count,
                                             stream->GetSizeLeft()));
        return;
    }
    // A count of 0 must not get here: count - 1 would wrap to 0xFFFFFFFF.
    if (count)
        ICheckDrawableIndex(count - 1);
    for (uint32_t i = 0; i < count; ++i) {
        // The index is stored before the drawable is asked for, because ISetDrawable keeps the
        // slot's index and needs it to apply the regions.
        fDrawableIndices[i] = stream->ReadLE32();
        auto* refMsg = new voIntRefMsg(GetKey(), voRefMsg::kOnCreate, static_cast<int16_t>(i),
                                       voIntRefMsg::kDrawable);
        mgr->ReadKeyNotifyMe(stream, refMsg, voRefFlags::kActiveRef);
    }

    const uint32_t numRegions = stream->ReadLE32();
    if (!crCheckedReader(stream).Fits(numRegions, 1)) {
        voStatusLog::RefuseRecord(ClassName(),
                                  ST::format("region count {} exceeds the {} bytes left",
                                             numRegions, stream->GetSizeLeft()));
        return;
    }
    // The list is filled by the reference messages, not by this loop, so it starts empty and takes
    // the regions in order of arrival.
    fRegions.clear();
    for (uint32_t i = 0; i < numRegions; ++i) {
        mgr->ReadKeyNotifyMe(stream,
                             new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefVisRegion),
                             voRefFlags::kActiveRef);
    }
}

void voDrawInterface::Write(crStream* stream, crResMgr* mgr) {
    voObjInterface::Write(stream, mgr);

    stream->WriteLE32(static_cast<uint32_t>(fDrawables.size()));
    // Empty slots are written as well, so the entries match the count and the positions stay the
    // same when the record is read again.
    for (size_t i = 0; i < fDrawables.size(); ++i) {
        stream->WriteLE32(fDrawableIndices[i]);
        mgr->WriteKey(stream, fDrawables[i]);
    }

    stream->WriteLE32(static_cast<uint32_t>(fRegions.size()));
    for (crKeyedObject* region : fRegions)
        mgr->WriteKey(stream, region);
}
