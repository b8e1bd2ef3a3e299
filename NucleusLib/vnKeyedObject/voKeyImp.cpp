#include "vnKeyedObject/voKeyImp.h"

#include "crResMgr.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voSelfDestructMsg.h"
#include "vnTimer/crTimer.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace {

voKeyImp* IImp(const voKey& key) {
    return static_cast<voKeyImp*>(key.GetKeyData());
}

bool IHasReceiver(const voMessage* msg, const voKeyImp* key) {
    for (size_t i = 0; i < msg->GetNumReceivers(); ++i) {
        if (msg->GetReceiver(i) == key)
            return true;
    }
    return false;
}

// Removes the first occurrence of key from list.
void IRemoveFirst(std::vector<voKeyImp*>& list, const voKeyImp* key) {
    auto it = std::find(list.begin(), list.end(), key);
    if (it != list.end())
        list.erase(it);
}

} // namespace

void voKeyImp::RefList::RemoveFirst(const voKeyImp* key) {
    const auto it = std::find(begin(), end(), key);
    if (it == end())
        return;
    if (it != begin()) {
        fKeys.erase(it);
        return;
    }
    // The entries gone from the front are dropped once they are half of
    // the list: each entry is moved at most about once on the way out.
    ++fStart;
    if (fStart == fKeys.size()) {
        fKeys.clear();
        fStart = 0;
    } else if (fStart * 2 >= fKeys.size()) {
        fKeys.erase(fKeys.begin(), fKeys.begin() + static_cast<std::ptrdiff_t>(fStart));
        fStart = 0;
    }
}

voKeyImp::voKeyImp(const voUoid& uoid, uint32_t startPos, uint32_t dataLen)
    : fUoid(uoid), fStartPos(startPos), fDataLen(dataLen) {}

voKeyImp::~voKeyImp() {
    if (fCloneOwner && fUoid.IsClone())
        IImp(fCloneOwner)->RemoveClone(this);

    // Our clones lose their handle on this record, which is going away (a
    // clone deleted later must not reach back into it), and then their
    // objects. The handle goes first: unregistering may release the clone's
    // last handle, which deletes the clone record, so nothing may touch the
    // clone after its UnRegister.
    std::vector<voKeyImp*> clones = std::move(fClones);
    fClones.clear();
    for (voKeyImp* clone : clones) {
        if (IImp(clone->fCloneOwner) == this)
            clone->fCloneOwner = nullptr;
        clone->UnRegister();
    }

    // Requesters keep plain pointers to this record in their fRefs; once it
    // is gone a later release or destruction on their side would reach into
    // freed memory. Dropping the requests takes it out of those lists.
    ClearNotifyCreated();
    fCloneOwner = nullptr;
}

// ---- The object ----

crKeyedObject* voKeyImp::VerifyLoaded() {
    if (!fObjectPtr) {
        if (crResMgr* mgr = crgResMgr::ResMgr())
            mgr->ReadObject(this);
    }
    return fObjectPtr;
}

crKeyedObject* voKeyImp::RefObject(voRefFlags::Type flags) {
    if (flags == voRefFlags::kPassiveRef && !fObjectPtr)
        return nullptr;
    ++fNumActiveRefs;
    return VerifyLoaded();
}

void voKeyImp::UnRefObject(voRefFlags::Type flags) {
    if (flags == voRefFlags::kPassiveRef && !fObjectPtr)
        return;
    if (fNumActiveRefs > 0)
        --fNumActiveRefs;
    if (fNumActiveRefs == 0)
        IDestroySequence();
}

void voKeyImp::Release(const voKey& targetKey) {
    IRelease(IImp(targetKey));
}

voRefMsg* voKeyImp::GetNotifyCreated(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= fNotifyCreated.size())
        return nullptr;
    return fNotifyCreated[static_cast<size_t>(i)];
}

void voKeyImp::SetObjectPtr(crKeyedObject* object) {
    voKey hold(this);
    if (!object && fObjectPtr)
        UnRegister();
    fObjectPtr = object;
    fObjectDying = false;
    // Back on its key, the object's references are the key's own again.
    if (object && object == fKeptFor)
        fKeptFor = nullptr;
}

void voKeyImp::UnRegister() {
    voKey hold(this);
    if (fObjectPtr) {
        INotifyDestroyed();
        crKeyedObject* object = fObjectPtr;
        fObjectPtr = nullptr;
        fNumActiveRefs = 0;
        // Still in its MsgReceive, the object keeps the key's reference
        // until that returns (one at a time; an object in its destructor is
        // past holding).
        const bool delivering =
            fDeliveries > 0 && !fHeldForDelivery && !fObjectDying && object->RefCnt() > 0;
        // Held elsewhere too, the object outlives this; what its references
        // hold must too, until it goes. An object in its destructor is done
        // with them.
        if (!fObjectDying && (delivering || object->RefCnt() > 1) && !fRefs.empty())
            fKeptFor = object;
        if (delivering)
            fHeldForDelivery = object;
        else
            object->UnRef(); // the key's reference; may delete the object
    }
    fObjectDying = false;
    if (!fKeptFor)
        IClearRefs();
    ClearNotifyCreated();
}

void voKeyImp::IReleaseHeldForDelivery() {
    voKey hold(this);
    crKeyedObject* object = std::exchange(fHeldForDelivery, nullptr);
    object->UnRef(); // may delete the object, which gives back what fKeptFor kept
}

void voKeyImp::ReleaseKeptRefs(const crKeyedObject* object) {
    if (!object || fKeptFor != object)
        return;
    voKey hold(this);
    fKeptFor = nullptr;
    if (!fObjectPtr)
        IClearRefs();
}

// ---- Reference requests ----

void voKeyImp::SetupNotify(voRefMsg* msg, voRefFlags::Type flags) {
    if (!msg)
        return;
    crKeyedObject* object = ObjectIsLoaded();
    const bool recorded = ISetupNotify(msg, flags);

    if (object) {
        // Deliver at once; the requester's context stays as it was set.
        object->Ref();
        msg->SetRef(object);
        msg->SetTimeStamp(crTimer::GetSysSeconds());
        if (recorded)
            fNotified.SetBit(static_cast<uint32_t>(fNotifyCreated.size() - 1));
        msg->HoldRef();
        msg->Ref();
        msg->Send();
        msg->UnRef(); // the caller gave its message away
        IReleaseIdleHolds();
        object->UnRef();
        return;
    }
    msg->UnRef(); // the caller gave its message away
}

bool voKeyImp::ISetupNotify(voRefMsg* msg, voRefFlags::Type flags) {
    msg->SetSender(nullptr);
    // Active requests each count towards the object's life and each is
    // released on its own; only passive ones are merged.
    if (flags == voRefFlags::kPassiveRef) {
        for (size_t i = 0; i < fNotifyCreated.size(); ++i) {
            if (!fActiveRefs.IsBitSet(static_cast<uint32_t>(i)) &&
                fNotifyCreated[i]->IsSameRequest(*msg))
                return false;
        }
    }
    if (flags == voRefFlags::kActiveRef) {
        ++fNumActiveRefs;
        fActiveRefs.SetBit(static_cast<uint32_t>(fNotifyCreated.size()));
    }
    msg->Ref();
    // An object of a page is mostly asked for by its node and by a
    // neighbour or two: room for a few from the start spares the list a
    // growth for each of them.
    if (fNotifyCreated.capacity() == 0)
        fNotifyCreated.reserve(4);
    fNotifyCreated.push_back(msg);
    for (size_t i = 0; i < msg->GetNumReceivers(); ++i) {
        if (voKeyImp* requester = IImp(msg->GetReceiver(i)))
            requester->fRefs.push_back(this);
    }
    return true;
}

void voKeyImp::NotifyCreated() {
    // Requests this object made earlier whose targets were already there but
    // that could not be delivered while this object was missing. The sends
    // may change the list, so they walk a copy; most objects asked for a
    // few references, whose copy needs no allocation.
    std::array<voKeyImp*, 8> few;
    std::vector<voKeyImp*> many;
    std::span<voKeyImp* const> targets;
    if (fRefs.size() <= few.size()) {
        std::copy(fRefs.begin(), fRefs.end(), few.begin());
        targets = std::span<voKeyImp* const>(few.data(), fRefs.size());
    } else {
        many.assign(fRefs.begin(), fRefs.end());
        targets = many;
    }
    for (voKeyImp* target : targets) {
        if (!target->ObjectIsLoaded())
            continue;
        for (size_t i = 0; i < target->fNotifyCreated.size(); ++i) {
            voRefMsg* msg = target->fNotifyCreated[i];
            const uint32_t bit = static_cast<uint32_t>(i);
            if (msg->GetRef() && !target->fNotified.IsBitSet(bit) && IHasReceiver(msg, this)) {
                target->fNotified.SetBit(bit);
                msg->HoldRef();
                msg->SendAndKeep();
            }
        }
        target->IReleaseIdleHolds();
    }

    // Requests aimed at this object, delivered to requesters that exist.
    for (size_t j = 0; j < fNotifyCreated.size(); ++j) {
        const uint32_t bit = static_cast<uint32_t>(j);
        if (fNotified.IsBitSet(bit))
            continue;
        voRefMsg* msg = fNotifyCreated[j];
        if (msg->GetNumReceivers() == 0 || !msg->GetReceiver(0) ||
            !msg->GetReceiver(0)->ObjectIsLoaded())
            continue;
        msg->SetContext(voRefMsg::kOnCreate);
        msg->SetRef(INoticeObject());
        msg->SetTimeStamp(crTimer::GetSysSeconds());
        msg->HoldRef();
        msg->Ref();
        fNotified.SetBit(bit);
        msg->Send();
    }
    IReleaseIdleHolds();
}

// ---- Destruction and release ----

void voKeyImp::IDestroySequence(IReleasing* releasing) {
    voKey hold(this); // the record outlives everything the sends below set off
    IReleasing* const outer = fReleasing;
    if (releasing)
        fReleasing = releasing;
    INotifyDestroyed();
    IClearRefs();
    ClearNotifyCreated();
    fReleasing = outer;

    auto* selfDestruct = new voSelfDestructMsg(hold); // the dispatcher takes it over
    selfDestruct->SetSender(hold);
    selfDestruct->SetTimeStamp(crTimer::GetSysSeconds());
    selfDestruct->Send();
}

void voKeyImp::INotifyDestroyed() {
    for (size_t i = 0; i < fNotifyCreated.size(); ++i) {
        voRefMsg* msg = fNotifyCreated[i];
        msg->SetRef(INoticeObject());
        msg->HoldRef();
        msg->SetContext(voRefMsg::kOnDestroy);
        msg->SetTimeStamp(crTimer::GetSysSeconds());
        msg->SendAndKeep();
    }
    fNotified.Clear();
    // Before the key lets the object go, notices already delivered stop
    // holding it: only those still on their way keep it.
    IReleaseIdleHolds();
}

void voKeyImp::IReleaseIdleHolds() {
    // A kept request whose only reference is this list's is not waiting in
    // any queue: its notice has been delivered.
    // By index: giving a reference back may delete an object, and what that
    // sets off may change the list.
    for (size_t i = 0; i < fNotifyCreated.size(); ++i) {
        voRefMsg* msg = fNotifyCreated[i];
        if (msg->IsRefHeld() && msg->RefCnt() == 1)
            msg->ReleaseRef();
    }
}

void voKeyImp::IClearRefs() {
    while (!fRefs.empty())
        IRelease(fRefs.front());
}

void voKeyImp::IRemoveFromRequesters() {
    for (voRefMsg* msg : fNotifyCreated) {
        for (size_t i = 0; i < msg->GetNumReceivers(); ++i) {
            voKeyImp* requester = IImp(msg->GetReceiver(i));
            if (!requester)
                continue;
            // The release that ended the object took this entry out already:
            // looking for it again would walk the whole list of a requester
            // giving up many references, once for each of them.
            if (fReleasing && !fReleasing->fDone && fReleasing->fMsg == msg &&
                fReleasing->fBy == requester) {
                fReleasing->fDone = true;
                continue;
            }
            requester->fRefs.RemoveFirst(this);
        }
    }
}

void voKeyImp::ClearNotifyCreated() {
    // The requesters' lists name this key once per request: a request
    // dropped here goes from there too, or a requester giving up its
    // references later would reach this record after it was deleted.
    IRemoveFromRequesters();
    // Take the list first: releasing a message releases its receiver keys,
    // which may run arbitrary resource-manager code.
    std::vector<voRefMsg*> requests = std::move(fNotifyCreated);
    fNotifyCreated.clear();
    fActiveRefs.Reset();
    fNotified.Reset();
    for (voRefMsg* msg : requests)
        msg->UnRef();
}

void voKeyImp::IRelease(voKeyImp* target) {
    if (!target)
        return;
    fRefs.RemoveFirst(target);

    for (size_t i = 0; i < target->fNotifyCreated.size(); ++i) {
        voRefMsg* msg = target->fNotifyCreated[i];
        if (!IHasReceiver(msg, this))
            continue;

        const uint32_t bit = static_cast<uint32_t>(i);
        if (target->fActiveRefs.IsBitSet(bit) && target->fNumActiveRefs > 0) {
            if (--target->fNumActiveRefs == 0) {
                IReleasing releasing{msg, this, false};
                target->IDestroySequence(&releasing);
                return;
            }
        }

        // The request goes; its bits follow it out, higher ones move down.
        // When its release ended the object already, its entry went then.
        if (target->fReleasing && target->fReleasing->fMsg == msg)
            target->fReleasing->fDone = true;
        msg->Ref();
        target->fNotifyCreated.erase(target->fNotifyCreated.begin() +
                                     static_cast<std::ptrdiff_t>(i));
        msg->UnRef(); // the list's reference
        target->fNotified.RemoveBit(bit);
        target->fActiveRefs.RemoveBit(bit);
        msg->SetRef(target->INoticeObject());
        msg->HoldRef(); // given back when the message goes, after its delivery
        msg->SetContext(voRefMsg::kOnRemove);
        msg->SetTimeStamp(crTimer::GetSysSeconds());
        msg->SendAndKeep();
        msg->UnRef();
        return;
    }
}

// ---- Clones ----

voKey voKeyImp::GetClone(uint32_t playerID, uint32_t cloneID) const {
    for (voKeyImp* clone : fClones) {
        const voUoid& uoid = clone->GetUoid();
        if (uoid.GetCloneID() == cloneID && uoid.GetClonePlayerID() == playerID)
            return voKey(clone);
    }
    return voKey();
}

void voKeyImp::AddClone(voKeyImp* clone) {
    if (clone)
        fClones.push_back(clone);
}

void voKeyImp::RemoveClone(voKeyImp* clone) {
    IRemoveFirst(fClones, clone);
}
