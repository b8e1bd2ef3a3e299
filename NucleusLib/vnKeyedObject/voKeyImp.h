// voKeyImp: the one implementation of a key's identity record.
//
// The resource manager makes one per persistent object (from a page's key
// index, NewKey or CloneKey) and decides when it is deleted; handles (voKey)
// only count it. The record holds the unique id, the object once loaded (and
// with it one reference on the object), where the object's data lies in its
// page, and the reference bookkeeping between objects:
//   - fNotifyCreated: reference requests aimed at this key, in arrival order,
//     one message reference held on each; the requesters are the receivers.
//   - fActiveRefs / fNotified: bit i belongs to request i (active request;
//     delivered during the object's current life). Bits follow list
//     positions, so removing request i removes bit i from both.
//   - fRefs: the keys this key's object asked references of (one entry per
//     request, no count held).
// An object may outlive the key's hold on it (the key is unregistered while
// someone else still holds the object). It may keep plain copies of what
// its references name, which only those references keep alive; a
// notice that they leave can no longer reach it. So the key keeps those
// references until the object itself goes (ReleaseKeptRefs, from its
// destructor, also when it left the key on its own).
// When the last active reference goes, every requester is told with a
// destroy context, every reference this object holds is given up, and the
// object gets a self-destruct message. A notice holds the object it names
// while it waits in the dispatcher's queue (voRefMsg::HoldRef), so one
// queued behind a running handler still finds it; a notice delivered at once
// holds nothing afterwards, so the object still goes when the key lets it go.
//
// Everything runs on the thread that owns the engine objects; nothing locks.
#pragma once

#include "CoreLib/crBitVector.h"
#include "vnKeyedObject/voKey.h"
#include "vnKeyedObject/voUoid.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class crKeyedObject;
class voRefMsg;

class voKeyImp : public voKeyData {
public:
    // The keys this key's object asked references of: one entry per request,
    // oldest first. An object gives its references up oldest first, so an
    // entry taken off the front moves a start index instead of every entry
    // behind it: a room's node giving up the references to each of its
    // thousands of objects costs what asking for them did.
    class RefList {
    public:
        using const_iterator = std::vector<voKeyImp*>::const_iterator;

        bool empty() const { return fStart == fKeys.size(); }
        size_t size() const { return fKeys.size() - fStart; }
        voKeyImp* front() const { return fKeys[fStart]; }
        const_iterator begin() const { return fKeys.begin() + static_cast<std::ptrdiff_t>(fStart); }
        const_iterator end() const { return fKeys.end(); }
        void push_back(voKeyImp* key) { fKeys.push_back(key); }
        // Removes the first entry naming key, when there is one.
        void RemoveFirst(const voKeyImp* key);

    private:
        std::vector<voKeyImp*> fKeys; // the entries before fStart are gone
        size_t fStart = 0;
    };

    voKeyImp(const voUoid& uoid, uint32_t startPos = kUnknownPos, uint32_t dataLen = kUnknownPos);
    ~voKeyImp() override;

    // Place of an object's data in its page that is not known.
    static constexpr uint32_t kUnknownPos = 0xFFFFFFFF;

    // voKeyData
    const voUoid& GetUoid() const override { return fUoid; }
    ST::string GetName() const override { return fUoid.GetObjectName(); }
    crKeyedObject* GetObjectPtr() override { return fObjectPtr; }
    crKeyedObject* ObjectIsLoaded() const override { return fObjectPtr; }
    crKeyedObject* VerifyLoaded() override;
    crKeyedObject* RefObject(voRefFlags::Type flags = voRefFlags::kActiveRef) override;
    void UnRefObject(voRefFlags::Type flags = voRefFlags::kActiveRef) override;
    void Release(const voKey& targetKey) override;
    uint16_t GetActiveRefs() const override { return fNumActiveRefs; }
    uint16_t GetNumNotifyCreated() const override {
        return static_cast<uint16_t>(fNotifyCreated.size());
    }
    voRefMsg* GetNotifyCreated(int i) const override;
    const crBitVector& GetActiveBits() const override { return fActiveRefs; }

    // Reference requests. SetupNotify records the request and delivers it at
    // once when the object is loaded; ISetupNotify only records it. Both take
    // over the caller's reference on the message. A passive request the key
    // already holds from the same requester (IsSameRequest) is not recorded
    // again: a requester that asks each time it uses the object (a camera
    // pushed onto the stack) would otherwise grow the list without end.
    // SetupNotify still answers it when the object is loaded; ISetupNotify
    // returns whether it recorded the request.
    void SetupNotify(voRefMsg* msg, voRefFlags::Type flags);
    bool ISetupNotify(voRefMsg* msg, voRefFlags::Type flags);
    // Run by the resource manager right after it set a freshly read object.
    void NotifyCreated();
    const crBitVector& GetNotifiedBits() const { return fNotified; }
    // The keys this key's object asked references of, oldest first (a copy, for inspection).
    std::vector<voKeyImp*> GetRefs() const { return {fRefs.begin(), fRefs.end()}; }

    // The object. Setting null detaches the current object (UnRegister).
    void SetObjectPtr(crKeyedObject* object);
    void UnRegister();
    // The object the key let go of while others held it is going (or leaves
    // the key): the references kept for it go now, unless the key holds
    // another object by then, whose requests they are too.
    void ReleaseKeptRefs(const crKeyedObject* object);
    // The object whose references the key keeps past its life here.
    const crKeyedObject* GetKeptFor() const { return fKeptFor; }
    // Delivery. The dispatcher brackets each MsgReceive of the object with
    // these: an UnRegister meanwhile (a script paging out the object from a
    // pump inside that call) keeps the key's reference until the last
    // delivery returns, so the object never goes while it runs. Plain
    // counts, as cheap as a delivery needs: keys belong to the thread that
    // delivers.
    void BeginDelivery() { ++fDeliveries; }
    void EndDelivery() {
        if (--fDeliveries == 0 && fHeldForDelivery)
            IReleaseHeldForDelivery();
    }
    // The object is in its destructor: the destroy notices of its coming
    // UnRegister carry no object, since no message can hold it any longer.
    void SetObjectDying() { fObjectDying = true; }

    // Clones made from this key, and on a clone the key it was made from.
    voKey GetClone(uint32_t playerID, uint32_t cloneID) const;
    void AddClone(voKeyImp* clone);
    void RemoveClone(voKeyImp* clone);
    size_t GetNumClones() const { return fClones.size(); }
    voKeyImp* GetCloneByIdx(size_t i) const { return i < fClones.size() ? fClones[i] : nullptr; }
    void SetCloneOwner(const voKey& owner) { fCloneOwner = owner; }
    const voKey& GetCloneOwner() const { return fCloneOwner; }

    // Place of the object's data in its page file.
    uint32_t GetStartPos() const { return fStartPos; }
    void SetStartPos(uint32_t pos) { fStartPos = pos; }
    uint32_t GetDataLen() const { return fDataLen; }
    void SetDataLen(uint32_t len) { fDataLen = len; }

    // Identity changes, for the resource manager.
    void SetUoid(const voUoid& uoid) { fUoid = uoid; }
    void SetObjectID(uint32_t id) { fUoid.SetObjectID(id); }

    // Whether the resource manager's keeper of list-less records holds this
    // one (adopted, being deleted). The keeper sets it under its own lock
    // and reads it without one where a record's first or last handle only
    // asks (records are handled on two threads); it lives here so that the
    // check costs no lookup.
    uint8_t GetOwnerlessState() const { return fOwnerlessState.load(std::memory_order_acquire); }
    void SetOwnerlessState(uint8_t state) {
        fOwnerlessState.store(state, std::memory_order_release);
    }

    // Steps of the destruction sequence, public for the resource manager.
    void INotifyDestroyed();
    void IClearRefs();
    void ClearNotifyCreated();
    // This key's object gives up its reference to target's object.
    void IRelease(voKeyImp* target);

private:
    // A request whose release ended this key's object: the releasing key
    // took its entry for the request out of its list already, so dropping
    // the request takes none more (see IRemoveFromRequesters).
    struct IReleasing {
        const voRefMsg* fMsg;
        const voKeyImp* fBy;
        bool fDone;
    };

    // The destruction sequence: requesters told, references given up,
    // requests dropped, self-destruct message sent. releasing: the request
    // whose release set it off, if one did.
    void IDestroySequence(IReleasing* releasing = nullptr);
    // Removes this key once from the fRefs of every requester of every kept
    // request.
    void IRemoveFromRequesters();
    // Notices of kept requests that are no longer on their way give back
    // the reference they held on the object.
    void IReleaseIdleHolds();
    // The object a notice may carry: none once the object is in its
    // destructor.
    crKeyedObject* INoticeObject() const { return fObjectDying ? nullptr : fObjectPtr; }
    // The last delivery returned: the reference UnRegister kept goes.
    void IReleaseHeldForDelivery();

    crKeyedObject* fObjectPtr = nullptr; // loaded object; one reference held while set
    voUoid fUoid;
    uint32_t fStartPos = kUnknownPos;
    uint32_t fDataLen = kUnknownPos;
    uint16_t fNumActiveRefs = 0;
    crBitVector fActiveRefs;                 // bit i: request i is active
    crBitVector fNotified;                   // bit i: request i delivered in this object life
    std::vector<voRefMsg*> fNotifyCreated;   // requests, one message reference each
    RefList fRefs;                           // keys this object asked references of
    std::vector<voKeyImp*> fClones;          // clone records made from this key
    voKey fCloneOwner;                       // on a clone, the key it was made from
    bool fObjectDying = false;               // fObjectPtr is being destroyed
    const crKeyedObject* fKeptFor = nullptr; // let go of, still alive; fRefs kept for it
    std::atomic<uint8_t> fOwnerlessState{0}; // see GetOwnerlessState
    uint16_t fDeliveries = 0;                // MsgReceive calls of the object running now
    // Let go of during a delivery: the key's reference, given back when the
    // last delivery returns.
    crKeyedObject* fHeldForDelivery = nullptr;
    IReleasing* fReleasing = nullptr; // during IDestroySequence(releasing)
};
